/*
 * Dialog that reads people from a vCard or CSV file, previews them in a table and stores the
 * chosen ones in the contact database. Clicking a file runs readFile, which parses it, suggests
 * missing readings and marks look-alikes of stored people. fillPreview builds one row per person
 * with an editable nickname and, for look-alikes, a skip/add/fill combo. The place and sex
 * controls update the preview through refreshChosenColumns. Cmd_OK_Click validates the rows and
 * asks. import then writes pictures and stores the batch under a progress bar that reject can
 * cancel.
 */
#include "ui/exchange/Frm_Import.h"

#include "core/Clock.h"
#include "core/FileOps.h"
#include "core/NameReadings.h"
#include "core/PersonFields.h"
#include "core/StorableText.h"
#include "db/ContactDb.h"
#include "db/ContactStore.h"
#include "db/Listing.h"
#include "db/PeopleImport.h"
#include "db/ReadingSuggester.h"
#include "exchange/CsvImport.h"
#include "exchange/PersonVCard.h"
#include "exchange/VCard.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "ui/AppState.h"
#include "ui/DialogButtons.h"
#include "ui/FileChooser.h"
#include "ui/Named.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

// Column indexes of Lst_Import, in display order. ColumnCount is their number and sizes the table.
enum Column {
    NickNameColumn,
    NameColumn,
    ReadingColumn,
    SexColumn,
    PlaceColumn,
    FieldsColumn,
    ChoiceColumn,
    NotesColumn,
    ColumnCount
};

// Label of Cmb_Place's last entry, which is added after every stored place. Choosing it enables
// Txt_NewPlace.
const QString NewPlaceText = QStringLiteral("（新しい場所）");

// The fields a person brings, by their short names, for the preview.
QString fieldsBrought(const Incoming& in)
{
    // Fields named in this order when the incoming person has non-empty text for them. With phone,
    // mail and two photos, the result is 電話・メール・写真2.
    static const std::pair<Field, const char16_t*> shown[] = {
        {Field::Tel, u"電話"},       {Field::Handy, u"携帯"},         {Field::PHS, u"PHS"},
        {Field::PB, u"ポケベル"},    {Field::MailAddress, u"メール"}, {Field::HP, u"ホームページ"},
        {Field::Yubin, u"郵便番号"}, {Field::Address, u"住所"},       {Field::Birthday, u"誕生日"},
        {Field::Bikou, u"備考"},     {Field::ContactEtc, u"追記"},
    };
    QStringList names;
    for (const auto& [field, name] : shown) {
        if (!in.person.text(field).isEmpty())
            names << QString::fromUtf16(name);
    }
    if (!in.photos.isEmpty())
        names << QStringLiteral("写真") + QString::number(in.photos.size());
    return names.join(u'・');
}

// Items without ItemIsEditable. Only the nickname cell, created separately in fillPreview, can be
// edited.
QTableWidgetItem* fixedItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

Frm_Import::Frm_Import(AppState& state, QWidget* parent) : QDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("Frm_Import"));
    setWindowTitle(QStringLiteral("vCard・CSVの取り込み"));
    auto* all = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    m_chooser = new FileChooser(
        {QStringLiteral("BoxDrive"), QStringLiteral("BoxDir"), QStringLiteral("BoxFile")},
        QStringLiteral("*.vcf;*.vcard;*.csv"), this);
    BoxDrive = m_chooser->driveList();
    BoxDir = m_chooser->folderList();
    BoxFile = m_chooser->fileList();
    BoxDir->setAccessibleName(QStringLiteral("フォルダ"));
    BoxFile->setAccessibleName(QStringLiteral("取り込むファイル"));
    auto* folders = new QVBoxLayout;
    folders->addWidget(BoxDrive);
    folders->addWidget(BoxDir, 1);
    top->addLayout(folders, 1);
    top->addWidget(BoxFile, 1);

    auto* choices = new QGroupBox(QStringLiteral("ファイルに書かれていない人には"));
    auto* grid = new QGridLayout(choices);
    grid->addWidget(new QLabel(QStringLiteral("出会った場所")), 0, 0);
    Cmb_Place = named(new QComboBox, "Cmb_Place");
    Cmb_Place->setAccessibleName(QStringLiteral("出会った場所"));
    grid->addWidget(Cmb_Place, 0, 1);
    Txt_NewPlace = named(new QLineEdit, "Txt_NewPlace");
    Txt_NewPlace->setAccessibleName(QStringLiteral("新しい場所の名前"));
    Txt_NewPlace->setPlaceholderText(QStringLiteral("新しい場所の名前"));
    Txt_NewPlace->setAttribute(Qt::WA_InputMethodEnabled, true);
    grid->addWidget(Txt_NewPlace, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("性別")), 2, 0);
    Op_Male = named(new QRadioButton(QStringLiteral("男")), "Op_Male");
    Op_Female = named(new QRadioButton(QStringLiteral("女")), "Op_Female");
    Op_Male->setChecked(true);
    auto* sexes = new QHBoxLayout;
    sexes->addWidget(Op_Male);
    sexes->addWidget(Op_Female);
    sexes->addStretch();
    grid->addLayout(sexes, 2, 1);
    top->addWidget(choices, 1);
    all->addLayout(top);

    Lab_Summary =
        named(new QLabel(QStringLiteral("取り込むファイルを選んでください。")), "Lab_Summary");
    Lab_Summary->setWordWrap(true);
    all->addWidget(Lab_Summary);

    Lst_Import = named(new QTableWidget(0, ColumnCount), "Lst_Import");
    Lst_Import->setAccessibleName(QStringLiteral("取り込む人"));
    Lst_Import->setHorizontalHeaderLabels(
        {QStringLiteral("ニックネーム"), QStringLiteral("名前"), QStringLiteral("ふりがな"),
         QStringLiteral("性別"), QStringLiteral("出会った場所"), QStringLiteral("項目"),
         QStringLiteral("登録済みの人に似ているとき"), QStringLiteral("注意")});
    Lst_Import->verticalHeader()->hide();
    Lst_Import->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lst_Import->setSelectionMode(QAbstractItemView::SingleSelection);
    Lst_Import->setEditTriggers(QAbstractItemView::DoubleClicked |
                                QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    Lst_Import->horizontalHeader()->setSectionResizeMode(NotesColumn, QHeaderView::Stretch);
    all->addWidget(Lst_Import, 1);
    Lab_Notes = named(new QLabel, "Lab_Notes");
    Lab_Notes->setAccessibleName(QStringLiteral("選んだ人の注意"));
    Lab_Notes->setWordWrap(true);
    Lab_Notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    all->addWidget(Lab_Notes);
    // The Notes cell joins the notes on one line, so Lab_Notes shows the current row's notes in
    // full. Row -1 (no current cell) empties it.
    connect(Lst_Import, &QTableWidget::currentCellChanged, this, [this](int row) {
        const QTableWidgetItem* notes = row >= 0 ? Lst_Import->item(row, NotesColumn) : nullptr;
        Lab_Notes->setText(notes ? notes->text() : QString());
    });

    Prg_Import = named(new QProgressBar, "Prg_Import");
    Prg_Import->setAccessibleName(QStringLiteral("取り込みの進み具合"));
    Prg_Import->setVisible(false);
    all->addWidget(Prg_Import);

    const DialogButtons buttons = dialogButtons(QStringLiteral("取り込む"));
    Cmd_OK = buttons.ok;
    Cmd_Cancel = buttons.cancel;
    Cmd_OK->setEnabled(false);
    all->addLayout(buttons.row);
    resize(900, 600);

    connect(m_chooser, &FileChooser::fileClicked, this, &Frm_Import::BoxFile_Click);
    connect(Cmd_OK, &QPushButton::clicked, this, &Frm_Import::Cmd_OK_Click);
    connect(Cmd_Cancel, &QPushButton::clicked, this, &Frm_Import::reject);
    // Txt_NewPlace is usable only while the last entry, the new place, is chosen.
    connect(Cmb_Place, &QComboBox::currentIndexChanged, this, [this] {
        Txt_NewPlace->setEnabled(Cmb_Place->currentIndex() == Cmb_Place->count() - 1);
        refreshChosenColumns();
    });
    connect(Txt_NewPlace, &QLineEdit::textChanged, this, &Frm_Import::refreshChosenColumns);
    connect(Op_Male, &QRadioButton::toggled, this, &Frm_Import::refreshChosenColumns);

    // Each stored place is kept in m_places with its code as an int QVariant, in the same order as
    // the combo entries. A combo index below m_places.size() therefore indexes m_places directly,
    // as placeCodeOf relies on.
    if (m_state.ContactDb) {
        Listing::forEachPlace(*m_state.ContactDb, [this](const QString& name, const QString& code) {
            m_places.append({QVariant(code.toInt()), name});
            Cmb_Place->addItem(name);
        });
    }
    Cmb_Place->addItem(NewPlaceText);
    // With no stored places, the new-place entry is the only one and the field starts enabled.
    // Otherwise the first stored place is current and the field starts disabled.
    Txt_NewPlace->setEnabled(Cmb_Place->count() == 1);
}

Frm_Import::~Frm_Import() = default;

void Frm_Import::openFolder(const QString& folder)
{
    if (m_chooser->setDrive(m_chooser->driveOf(folder)))
        m_chooser->setOpenFolder(folder);
}

void Frm_Import::BoxFile_Click(const QString& name)
{
    // Clicks are ignored while an import runs, because processEvents in the progress callback
    // still delivers them.
    if (m_importing || name.isEmpty())
        return;
    readFile(QDir(m_chooser->openFolder()).filePath(name));
}

void Frm_Import::readFile(const QString& path)
{
    // The previous preview is cleared before the file is opened. A file that cannot be read
    // therefore leaves an empty table with OK disabled.
    m_rows.clear();
    Lst_Import->setRowCount(0);
    Cmd_OK->setEnabled(false);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Lab_Summary->setText(QStringLiteral("取り込むファイルを選んでください。"));
        Dialogs::notice(this, QStringLiteral("ファイル「") + QDir::toNativeSeparators(path) +
                                  QStringLiteral("」を読めませんでした。\n") + file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    BusyCursor::on();
    QList<Incoming> people;
    QStringList problems;
    // Files ending in .csv in any case go through CsvImport, and any other file is read as vCard.
    // Only CSV people are passed through fitToFields here.
    if (path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
        CsvImport::Result read = CsvImport::read(bytes);
        if (!read.error.isEmpty())
            problems << read.error;
        people = std::move(read.people);
        for (Incoming& in : people)
            fitToFields(in);
    } else {
        const VCard::ReadResult read = VCard::read(bytes);
        problems = read.problems;
        people = PersonVCard::fromCards(read.cards);
    }

    // Readings the file lacks are suggested from the name, marked as such.
    ReadingSuggester::dictionaries().waitUntilLoaded(30000);
    std::optional<ReadingSuggester> suggester;
    if (m_state.ContactDb)
        suggester.emplace(*m_state.ContactDb);
    for (Incoming& in : people) {
        const QString name = in.person.text(Field::Name);
        // A suggestion is made only for a person with no reading whose name contains kanji. Only
        // the first candidate is used, and only if it fits the reading field's maximum length.
        // readingSuggested then marks it as a candidate in the preview.
        if (suggester && in.person.text(Field::Furigana).isEmpty() &&
            ReadingSuggester::hasKanji(name)) {
            if (const QString reading = suggester->suggest(name, QString(), 1).value(0);
                !reading.isEmpty() && reading.size() <= fieldInfo(Field::Furigana).maxLength) {
                in.person.set(Field::Furigana, reading);
                in.readingSuggested = true;
            }
        }
    }

    // Stored people are read once per dialog and reused for later files. A failed read leaves
    // m_stored empty: no look-alikes are found this time, and the read is tried again for the next
    // file.
    if (m_stored.isEmpty() && m_state.ContactDb) {
        if (const auto everybody = ContactStore(*m_state.ContactDb).everybody()) {
            for (const Person& p : *everybody)
                m_stored.append({ContactId(p.value(Field::Id).toLongLong()), p});
        }
    }
    const LookAlikes lookAlikes(m_stored);
    // People are moved into rows, so the local list holds only moved-from entries afterwards.
    for (Incoming& in : people)
        m_rows.append({std::move(in), {}});
    // Each row's look-alikes are the ids of stored people; they drive the choice combo and the
    // Fill target.
    for (Row& row : m_rows)
        row.lookAlikes = lookAlikes.of(row.incoming);
    fillPreview();
    BusyCursor::off();

    // An empty result still reports any parse problems. Otherwise at most the first 10 problems
    // are shown, and the people that were read are kept.
    if (m_rows.isEmpty()) {
        Dialogs::notice(this, QStringLiteral("このファイルから取り込める人はいません。") +
                                  (problems.isEmpty() ? QString() : u'\n' + problems.join(u'\n')));
        return;
    }
    if (!problems.isEmpty()) {
        Dialogs::notice(
            this,
            QStringLiteral("ファイルの一部を読めませんでした。読めたところだけを取り込みます。\n") +
                problems.mid(0, 10).join(u'\n'),
            Dialogs::Icon::Information);
    }
}

void Frm_Import::fillPreview()
{
    // The table gets one row per entry of m_rows, so row index r always refers to m_rows[r] in
    // every later step.
    Lst_Import->setRowCount(int(m_rows.size()));
    int suggested = 0;
    int alike = 0;
    int noted = 0;
    int nameless = 0;
    // Look-alikes are shown by their stored nickname. An id missing from the map shows as empty
    // quotes.
    QHash<ContactId, QString> nickOf;
    for (const Stored& s : std::as_const(m_stored))
        nickOf.insert(s.id, s.person.text(Field::NickName));
    for (int r = 0; r < m_rows.size(); ++r) {
        const Row& row = m_rows[r];
        const Incoming& in = row.incoming;
        auto* nick = new QTableWidgetItem(in.person.text(Field::NickName));
        nick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        Lst_Import->setItem(r, NickNameColumn, nick);
        Lst_Import->setItem(r, NameColumn, fixedItem(in.person.text(Field::Name)));
        QString reading = in.person.text(Field::Furigana);
        // The candidate mark is added only to the table text; the person keeps the plain suggested
        // reading.
        if (in.readingSuggested) {
            reading += QStringLiteral("（候補）");
            ++suggested;
        }
        Lst_Import->setItem(r, ReadingColumn, fixedItem(reading));
        Lst_Import->setItem(r, SexColumn, fixedItem(QString()));
        Lst_Import->setItem(r, PlaceColumn, fixedItem(QString()));
        Lst_Import->setItem(r, FieldsColumn, fixedItem(fieldsBrought(in)));

        // Notes start from the file's own notes. The missing-nickname and look-alike notes are put
        // in front, so the look-alike note comes first when both apply.
        QStringList notes = in.notes;
        if (!in.hasNickname()) {
            notes.prepend(QStringLiteral("ニックネームがありません。入力しないと取り込みません"));
            ++nameless;
        }
        // Only rows with look-alikes get a combo, and it starts at its first entry, 取り込まない.
        // Cmd_OK_Click and import cast the combo index to Choice, so these entries must stay in
        // Choice's order.
        if (!row.lookAlikes.isEmpty()) {
            QStringList names;
            for (ContactId id : row.lookAlikes)
                names << QStringLiteral("「") + nickOf.value(id) + QStringLiteral("」");
            notes.prepend(QStringLiteral("登録済みの") + names.join(QString()) +
                          QStringLiteral("に似ています"));
            auto* choice = new QComboBox;
            choice->setObjectName(QStringLiteral("Cmb_Choice%1").arg(r));
            choice->setAccessibleName(QStringLiteral("%1 行目の扱い").arg(r + 1));
            choice->addItems({QStringLiteral("取り込まない"), QStringLiteral("別人として追加"),
                              QStringLiteral("空欄を補う")});
            Lst_Import->setCellWidget(r, ChoiceColumn, choice);
            ++alike;
        } else {
            Lst_Import->setItem(r, ChoiceColumn, fixedItem(QString()));
        }
        // noted counts only rows whose file brought notes, not the notes added here.
        if (!in.notes.isEmpty())
            ++noted;
        auto* notesItem = fixedItem(notes.join(QStringLiteral("／")));
        notesItem->setToolTip(notes.join(u'\n'));
        Lst_Import->setItem(r, NotesColumn, notesItem);
    }
    // The sex and place cells are created empty above and filled here from the current options.
    refreshChosenColumns();
    Lst_Import->resizeColumnsToContents();
    // resizeColumnsToContents changes the section sizes, so the Notes column is set to stretch
    // again afterwards.
    Lst_Import->horizontalHeader()->setSectionResizeMode(NotesColumn, QHeaderView::Stretch);
    if (!m_rows.isEmpty())
        Lst_Import->setCurrentCell(0, NickNameColumn);

    // For example, "12人を読みました。" is followed by a bracketed list of only the non-zero counts.
    QString summary = QString::number(m_rows.size()) + QStringLiteral("人を読みました。");
    QStringList parts;
    if (suggested)
        parts << QStringLiteral("ふりがなが候補の人 ") + QString::number(suggested) + u'人';
    if (alike)
        parts << QStringLiteral("登録済みの人に似ている人 ") + QString::number(alike) + u'人';
    if (noted)
        parts << QStringLiteral("切り詰めや備考への移動がある人 ") + QString::number(noted) + u'人';
    if (nameless)
        parts << QStringLiteral("ニックネームのない人 ") + QString::number(nameless) + u'人';
    if (!parts.isEmpty())
        summary += QStringLiteral("（") + parts.join(QStringLiteral("、")) + QStringLiteral("）");
    Lab_Summary->setText(summary);
    Cmd_OK->setEnabled(!m_rows.isEmpty());
}

// The last entry means a new place, so the typed name, trimmed, is used. Otherwise the combo text
// is used.
QString Frm_Import::chosenPlaceText() const
{
    if (Cmb_Place->currentIndex() == Cmb_Place->count() - 1)
        return Txt_NewPlace->text().trimmed();
    return Cmb_Place->currentText();
}

// The first of the person's own places, in their order, that matches a stored place name wins. For
// example, with A and B stored and the person bringing C then B, B's code is returned. Otherwise
// the code of the combo's stored place is returned, and nothing when the new-place entry is
// chosen, since its index equals m_places.size().
std::optional<QVariant> Frm_Import::placeCodeOf(const Incoming& incoming) const
{
    for (const QString& name : incoming.places) {
        for (const auto& [code, placeName] : m_places) {
            if (placeName == name)
                return code;
        }
    }
    const int chosen = Cmb_Place->currentIndex();
    if (chosen >= 0 && chosen < m_places.size())
        return m_places[chosen].first;
    return std::nullopt;
}

void Frm_Import::refreshChosenColumns()
{
    const QString sex = Op_Female->isChecked() ? QStringLiteral("女") : QStringLiteral("男");
    // The loop stops at whichever is shorter, m_rows or the table's rows, so it never asks for
    // cells of rows the table does not have yet.
    for (int r = 0; r < m_rows.size() && r < Lst_Import->rowCount(); ++r) {
        const Incoming& in = m_rows[r].incoming;
        // A sex given by the file wins over the option: 0 shows 女, and any other value shows 男.
        // Only a null value takes the chosen option.
        const QVariant given = in.person.value(Field::Sex);
        Lst_Import->item(r, SexColumn)
            ->setText(given.isNull()
                          ? sex
                          : (given.toInt() == 0 ? QStringLiteral("女") : QStringLiteral("男")));
        QString place;
        // The first of the person's places that matches a stored place name is shown. Otherwise
        // the chosen place text is shown, which may be the typed new name.
        for (const QString& name : in.places) {
            for (const auto& known : m_places) {
                if (known.second == name && place.isEmpty())
                    place = name;
            }
        }
        Lst_Import->item(r, PlaceColumn)->setText(place.isEmpty() ? chosenPlaceText() : place);
    }
}

void Frm_Import::Cmd_OK_Click()
{
    // Nothing happens during a running import or without rows.
    if (m_importing || m_rows.isEmpty())
        return;
    const FieldInfo& nickField = fieldInfo(Field::NickName);
    int taking = 0;
    // Every row that is not skipped must have a nickname that is within the maximum length and
    // storable. A Fill row may have none, because import writes a nickname only when it is
    // non-empty. The first failing row is selected, and the check stops there.
    for (int r = 0; r < m_rows.size(); ++r) {
        auto* choice = qobject_cast<QComboBox*>(Lst_Import->cellWidget(r, ChoiceColumn));
        if (choice && Choice(choice->currentIndex()) == Choice::Skip)
            continue;
        const QString nick = Lst_Import->item(r, NickNameColumn)->text().trimmed();
        if (nick.isEmpty() && !(choice && Choice(choice->currentIndex()) == Choice::Fill)) {
            Lst_Import->selectRow(r);
            Dialogs::notice(this, QStringLiteral("ニックネームのない人がいます。\n"
                                                 "ニックネームを入力するか、"
                                                 "ファイルから取り除いてください。"));
            return;
        }
        if (nick.size() > nickField.maxLength) {
            Lst_Import->selectRow(r);
            Dialogs::notice(this, QString::fromUtf16(nickField.tooLong));
            return;
        }
        if (!storableText(nick)) {
            Lst_Import->selectRow(r);
            Dialogs::notice(this, QStringLiteral("ニックネームに保存できない文字があります。"));
            return;
        }
        ++taking;
    }
    // Only people added as new need a place; those left out or filled in keep theirs.
    bool needsNewPlace = false;
    for (int r = 0; r < m_rows.size(); ++r) {
        // Rows without a combo are added just like those set to Add, and any of them without a
        // stored place needs the typed new name.
        auto* choice = qobject_cast<QComboBox*>(Lst_Import->cellWidget(r, ChoiceColumn));
        if (!choice || Choice(choice->currentIndex()) == Choice::Add)
            needsNewPlace = needsNewPlace || !placeCodeOf(m_rows[r].incoming);
    }
    if (needsNewPlace && Txt_NewPlace->text().trimmed().isEmpty()) {
        Txt_NewPlace->setFocus();
        Dialogs::notice(this, QStringLiteral("新しい出会った場所の名前を入力してください。"));
        return;
    }
    // This is checked after the place check, so an all-skipped table reports no people rather than
    // a missing place.
    if (taking == 0) {
        Dialogs::notice(this, QStringLiteral("取り込む人がいません。"));
        return;
    }
    // The question defaults to Yes; import runs only after it is answered Yes.
    if (!Dialogs::askYesNo(
            this, QString::number(taking) + QStringLiteral("人を取り込みますがよろしいですか？"),
            Dialogs::Icon::Question, Dialogs::Answer::Yes))
        return;
    import();
}

// Returns true only when the store succeeds. Every failure removes the pictures written by this
// run and leaves the dialog open.
bool Frm_Import::import()
{
    PeopleImport::Batch batch;
    const bool female = Op_Female->isChecked();
    QString newPlace = Txt_NewPlace->text().trimmed();
    // A "new" place the book already has is that place.
    std::optional<QVariant> existingNew;
    // If several stored places share the typed name, the last one wins.
    for (const auto& [code, name] : m_places) {
        if (name == newPlace)
            existingNew = code;
    }

    // Pictures go into a folder beside the database, named so that no file there is replaced.
    const QString photoFolder =
        QFileInfo(m_state.databasePath()).dir().filePath(QStringLiteral("photos"));
    // The timestamp to the second, plus row and photo numbers, names each picture; the second
    // photo of row 3 becomes <stem>-3-2.<suffix>. A name that already exists fails the import
    // rather than being replaced.
    const QString stem = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QStringList written;
    // Removes every picture written so far in this run. It is called on each failure path and on
    // cancel.
    const auto dropPictures = [&written] {
        for (const QString& path : std::as_const(written))
            FileOps::current().remove(path);
    };

    QList<int> addedRows;
    for (int r = 0; r < m_rows.size(); ++r) {
        auto* choiceBox = qobject_cast<QComboBox*>(Lst_Import->cellWidget(r, ChoiceColumn));
        // Rows without a combo count as Add.
        const Choice choice = choiceBox ? Choice(choiceBox->currentIndex()) : Choice::Add;
        if (choice == Choice::Skip)
            continue;
        Person person = m_rows[r].incoming.person;
        const QString nick = Lst_Import->item(r, NickNameColumn)->text().trimmed();
        // An edited nickname replaces the file's one. An empty one leaves the person's own value,
        // which a Fill row relies on.
        if (!nick.isEmpty())
            person.set(Field::NickName, nick);
        // The default sex follows the option: 0 for 女 and 1 for 男, matching how
        // refreshChosenColumns reads the value.
        if (person.value(Field::Sex).isNull())
            person.set(Field::Sex, female ? 0 : 1);
        const auto code = placeCodeOf(m_rows[r].incoming);
        // The place is a matching stored place, else a stored place with the typed new name, else
        // null. Null leads to batch.newPlace below.
        person.set(Field::Place, code ? *code : existingNew ? *existingNew : QVariant());

        const QList<Incoming::Photo>& photos = m_rows[r].incoming.photos;
        // At most 3 photos per person, one per photo field. Bytes held in memory are preferred,
        // and a photo given only as a path is read from that file. A photo with no bytes leaves
        // its slot k empty, and the next photo still goes to slot k+1.
        for (int k = 0; k < photos.size() && k < 3; ++k) {
            QByteArray picture = photos[k].data;
            if (picture.isEmpty() && !photos[k].path.isEmpty()) {
                QFile source(photos[k].path);
                if (source.open(QIODevice::ReadOnly))
                    picture = source.readAll();
            }
            if (picture.isEmpty())
                continue;
            // The folder is created only when there is a picture to write, so importing without
            // photos never creates it.
            if (!QDir().mkpath(photoFolder)) {
                dropPictures();
                Dialogs::notice(this, QStringLiteral("写真のフォルダ「") +
                                          QDir::toNativeSeparators(photoFolder) +
                                          QStringLiteral("」を作れませんでした。"));
                return false;
            }
            const QString path =
                QDir(photoFolder)
                    .filePath(stem + QStringLiteral("-%1-%2.").arg(r + 1).arg(k + 1) +
                              photos[k].suffix);
            if (QFileInfo::exists(path) || !FileOps::current().writeFile(path, picture)) {
                const QString error = FileOps::current().errorString();
                dropPictures();
                Dialogs::notice(this, QStringLiteral("写真「") + QDir::toNativeSeparators(path) +
                                          QStringLiteral("」を書き込めませんでした。\n") + error);
                return false;
            }
            written << path;
            person.set(photoField(k), path);
        }

        // Fill completes the first look-alike. Only rows with look-alikes have a Fill choice, so
        // first() has an element.
        if (choice == Choice::Fill) {
            const ContactId id = m_rows[r].lookAlikes.first();
            batch.filled.append({id, person});
        } else {
            batch.added << person;
            addedRows << r;
        }
    }
    // A new place is requested only when some added person still has no place and the typed name
    // is not a stored place. Filled people do not count here.
    const bool placeNeeded =
        std::any_of(batch.added.cbegin(), batch.added.cend(),
                    [](const Person& p) { return p.value(Field::Place).isNull(); });
    if (placeNeeded && !existingNew)
        batch.newPlace = newPlace;

    // While m_importing is set, reject only requests a cancel and file clicks are ignored.
    m_importing = true;
    m_cancelRequested = false;
    Cmd_OK->setEnabled(false);
    Lst_Import->setEnabled(false);
    // The range counts added and filled people together, which matches the done value the callback
    // receives.
    Prg_Import->setRange(0, int(batch.added.size() + batch.filled.size()));
    Prg_Import->setValue(0);
    Prg_Import->setVisible(true);
    // The callback returns false once a cancel has been requested, which asks the store to stop.
    const auto stored =
        PeopleImport::store(*m_state.ContactDb, batch, Clock::todayText(), [this](int done, int) {
            Prg_Import->setValue(done);
            // Keeps the window painting and キャンセル clickable.
            QApplication::processEvents();
            return !m_cancelRequested;
        });
    // The controls are restored before any message, whatever the outcome.
    m_importing = false;
    Prg_Import->setVisible(false);
    Lst_Import->setEnabled(true);
    Cmd_OK->setEnabled(true);

    // A failed or cancelled store leaves no pictures from this run behind and keeps the dialog
    // open.
    if (!stored || stored->cancelled) {
        dropPictures();
        if (!stored) {
            Dialogs::notice(this,
                            QStringLiteral("取り込めませんでした。データベースは元のままです。\n") +
                                stored.error());
        } else {
            Dialogs::notice(
                this, QStringLiteral("取り込みを取り消しました。データベースは元のままです。"),
                Dialogs::Icon::Information);
        }
        return false;
    }
    QString text = QString::number(stored->added.size()) + QStringLiteral("人を取り込みました。");
    if (stored->filled > 0)
        text += u'\n' + QString::number(stored->filled) + QStringLiteral("人の空欄を補いました。");
    Dialogs::notice(this, text, Dialogs::Icon::Information);
    // The counts come from the store's result rather than from the batch.
    emit peopleImported(int(stored->added.size()), stored->filled);
    accept();
    return true;
}

// While a store runs, Cancel, or any other reject such as Escape, only asks the progress callback
// to stop; otherwise the dialog closes as usual.
void Frm_Import::reject()
{
    if (m_importing) {
        m_cancelRequested = true;
        return;
    }
    QDialog::reject();
}
