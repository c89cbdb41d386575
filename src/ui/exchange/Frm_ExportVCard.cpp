/*
 * Dialog that writes contacts to a .vcf file. Its options cover who is written (everybody, the
 * people the list shows, or the selected one) and the vCard version; a folder and file chooser and
 * a file-name field complete it. Clicking a file in the chooser copies its name into the field.
 * Cmd_OK_Click checks the name, asks before replacing an existing file and reads every person from
 * the database. It then picks and orders the wanted people, turns each into a card with its
 * photos, writes all cards in one write, reports the count and closes.
 */
#include "ui/exchange/Frm_ExportVCard.h"

#include "core/FileOps.h"
#include "core/PersonFields.h"
#include "db/ContactStore.h"
#include "exchange/PersonVCard.h"
#include "exchange/VCard.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "ui/AppState.h"
#include "ui/DialogButtons.h"
#include "ui/FileChooser.h"
#include "ui/Named.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QVBoxLayout>

Frm_ExportVCard::Frm_ExportVCard(AppState& state, QList<ContactId> shown,
                                 std::optional<ContactId> selected, QWidget* parent)
    : QDialog(parent), m_state(state), m_shown(std::move(shown)), m_selected(selected)
{
    setObjectName(QStringLiteral("Frm_ExportVCard"));
    setWindowTitle(QStringLiteral("vCardの書き出し"));
    auto* all = new QVBoxLayout(this);

    auto* who = new QGroupBox(QStringLiteral("書き出す人"));
    auto* whoLayout = new QVBoxLayout(who);
    Op_Everybody = named(new QRadioButton(QStringLiteral("全員")), "Op_Everybody");
    Op_Shown =
        named(new QRadioButton(QStringLiteral("一覧に表示している人（%1人）").arg(m_shown.size())),
              "Op_Shown");
    Op_Selected = named(new QRadioButton(QStringLiteral("選んでいる人")), "Op_Selected");
    // Without a selected person the option is disabled, and Everybody starts checked so one choice
    // is set from the start.
    Op_Selected->setEnabled(m_selected.has_value());
    Op_Everybody->setChecked(true);
    for (QRadioButton* b : {Op_Everybody, Op_Shown, Op_Selected})
        whoLayout->addWidget(b);

    auto* version = new QGroupBox(QStringLiteral("形式"));
    auto* versionLayout = new QVBoxLayout(version);
    Op_Version4 = named(new QRadioButton(QStringLiteral("vCard 4.0")), "Op_Version4");
    Op_Version3 =
        named(new QRadioButton(QStringLiteral("vCard 3.0（古いプログラム向け）")), "Op_Version3");
    Op_Version4->setChecked(true);
    versionLayout->addWidget(Op_Version4);
    versionLayout->addWidget(Op_Version3);
    versionLayout->addStretch();

    auto* choices = new QHBoxLayout;
    choices->addWidget(who);
    choices->addWidget(version);
    all->addLayout(choices);

    m_chooser = new FileChooser(
        {QStringLiteral("BoxDrive"), QStringLiteral("BoxDir"), QStringLiteral("BoxFile")},
        QStringLiteral("*.vcf"), this);
    // The three chooser widgets are exposed under the names the rest of the program uses, and the
    // layout below places them.
    BoxDrive = m_chooser->driveList();
    BoxDir = m_chooser->folderList();
    BoxFile = m_chooser->fileList();
    BoxDir->setAccessibleName(QStringLiteral("書き出すフォルダ"));
    BoxFile->setAccessibleName(QStringLiteral("フォルダにあるvCardファイル"));
    auto* files = new QHBoxLayout;
    auto* folders = new QVBoxLayout;
    folders->addWidget(BoxDrive);
    folders->addWidget(BoxDir, 1);
    files->addLayout(folders, 1);
    files->addWidget(BoxFile, 1);
    all->addLayout(files, 1);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("ファイル名")));
    Txt_FileName = named(new QLineEdit(QStringLiteral("ピポラ帳.vcf")), "Txt_FileName");
    Txt_FileName->setAccessibleName(QStringLiteral("ファイル名"));
    nameRow->addWidget(Txt_FileName, 1);
    all->addLayout(nameRow);

    const DialogButtons buttons = dialogButtons(QStringLiteral("書き出す"));
    Cmd_OK = buttons.ok;
    Cmd_Cancel = buttons.cancel;
    all->addLayout(buttons.row);
    resize(560, 460);

    // A click on an existing file only fills in the name; the file is replaced only after the
    // question in Cmd_OK_Click.
    connect(m_chooser, &FileChooser::fileClicked, this,
            [this](const QString& name) { Txt_FileName->setText(name); });
    connect(Cmd_OK, &QPushButton::clicked, this, &Frm_ExportVCard::Cmd_OK_Click);
    connect(Cmd_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

Frm_ExportVCard::~Frm_ExportVCard() = default;

// The folder is opened only when its drive can be chosen first. If setDrive fails, the chooser
// stays where it is.
void Frm_ExportVCard::openFolder(const QString& folder)
{
    if (m_chooser->setDrive(m_chooser->driveOf(folder)))
        m_chooser->setOpenFolder(folder);
}

void Frm_ExportVCard::Cmd_OK_Click()
{
    QString name = Txt_FileName->text().trimmed();
    // A slash is refused because the folder comes from the chooser, so the field must hold a bare
    // file name. The focus goes back to the field for correction.
    if (name.isEmpty() || name.contains(u'/')) {
        Txt_FileName->setFocus();
        Dialogs::notice(
            this, QStringLiteral("ファイル名を入力してください（フォルダは上の一覧で選びます）。"));
        return;
    }
    // .vcf is added unless the name already ends in it in any case. So "list" becomes "list.vcf",
    // and "LIST.VCF" stays as it is.
    if (!name.endsWith(QStringLiteral(".vcf"), Qt::CaseInsensitive))
        name += QStringLiteral(".vcf");
    const QString path = QDir(m_chooser->openFolder()).filePath(name);
    // Replacing an existing file needs an explicit Yes, because the question's default answer is
    // No.
    if (QFileInfo::exists(path) &&
        !Dialogs::askYesNo(this,
                           QStringLiteral("ファイル「") + QDir::toNativeSeparators(path) +
                               QStringLiteral("」はすでにあります。置き換えますか？"),
                           Dialogs::Icon::Question, Dialogs::Answer::No))
        return;

    // Each return path from here turns the busy cursor off before showing a message.
    BusyCursor::on();
    // Everybody is read even for a partial export; the subset is picked from this result below. An
    // id that no longer has a stored person is therefore simply left out.
    const auto everybody = ContactStore(*m_state.ContactDb).everybody();
    if (!everybody) {
        BusyCursor::off();
        Dialogs::notice(this,
                        QStringLiteral("データを読み込めませんでした。\n") + everybody.error());
        return;
    }
    // wanted stays empty for Everybody. For Selected it holds at most one id.
    QSet<ContactId> wanted;
    if (Op_Shown->isChecked())
        wanted = QSet<ContactId>(m_shown.cbegin(), m_shown.cend());
    else if (Op_Selected->isChecked() && m_selected)
        wanted.insert(*m_selected);
    const QString version =
        Op_Version3->isChecked() ? QStringLiteral("3.0") : QStringLiteral("4.0");

    QList<VCard::Card> cards;
    int missingPhotos = 0;
    // People come in the list's order when they are the list's.
    QList<const Person*> people;
    // Everybody keeps the store's order. Shown follows m_shown's order. Selected goes through the
    // set, which has at most one element.
    if (Op_Everybody->isChecked()) {
        for (const Person& p : *everybody)
            people << &p;
    } else {
        QHash<ContactId, const Person*> byId;
        for (const Person& p : *everybody)
            byId.insert(ContactId(p.value(Field::Id).toLongLong()), &p);
        const QList<ContactId> order =
            Op_Shown->isChecked() ? m_shown : QList<ContactId>(wanted.cbegin(), wanted.cend());
        for (ContactId id : order) {
            if (const Person* p = byId.value(id))
                people << p;
        }
    }
    for (const Person* p : std::as_const(people)) {
        // photoFiles adds each photo it could not read to missingPhotos, so the count covers all
        // people written.
        cards << PersonVCard::toCard(*p, PersonVCard::photoFiles(*p, &missingPhotos), version);
    }
    // All cards are serialized first and written in one call, so the file is touched only after
    // every card is built.
    const QByteArray bytes = VCard::write(cards, version);
    const bool written = FileOps::current().writeFile(path, bytes);
    BusyCursor::off();
    // On a failed write the dialog stays open with the same settings, so the user can pick another
    // folder or name.
    if (!written) {
        Dialogs::notice(this, QStringLiteral("ファイル「") + QDir::toNativeSeparators(path) +
                                  QStringLiteral("」を書き込めませんでした。\n") +
                                  FileOps::current().errorString());
        return;
    }
    QString text = QString::number(cards.size()) + QStringLiteral("人をファイル「") +
                   QDir::toNativeSeparators(path) + QStringLiteral("」に書き出しました。");
    // Unreadable photos do not stop the export; they are only counted in the final message.
    if (missingPhotos > 0)
        text += QStringLiteral("\n読めなかった写真%1枚は書き出していません。").arg(missingPhotos);
    Dialogs::notice(this, text, Dialogs::Icon::Information);
    // The dialog closes only after a successful write.
    accept();
}
