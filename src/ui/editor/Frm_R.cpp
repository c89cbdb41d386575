/*
 * Edits one person, either adding a new one or changing a stored one; the shared state's EditMode
 * of 2 means changing. The constructor lays the window out in twips, attaches reading suggestions
 * to the name and its reading, then Form_Load fills the fields with m_loading set, so filling is
 * not a change. Edits set WK_Up through markChanged. OK validates, asks and saves through
 * ContactStore, emitting saved before closing; Cancel asks only when WK_Up is set. Photo paths
 * live in the shared state's PhotoPath slots and are chosen in Frm_Setting.
 */
#include "ui/editor/Frm_R.h"
#include "db/ReadingSuggester.h"
#include "ui/Named.h"
#include "ui/PictureButton.h"
#include "ui/editor/ReadingCompleter.h"

#include "core/Clock.h"
#include "core/DateText.h"
#include "core/Log.h"
#include "core/PersonFields.h"
#include "core/StorableText.h"
#include "db/ContactDb.h"
#include "db/ContactStore.h"
#include "db/Listing.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/Twips.h"
#include "ui/AppState.h"
#include "ui/Artwork.h"
#include "ui/CentreOverMain.h"
#include "ui/PhotoRepair.h"
#include "ui/editor/Frm_Setting.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextDocument>
#include <QToolButton>

namespace
{

// Cmd_OK starts with this caption; Form_Load replaces it with ModifyCaption when changing a stored
// person.
const QString AddCaption = QStringLiteral("追　加");

const QString ModifyCaption = QStringLiteral("修　正");

} // namespace

Frm_R::Frm_R(AppState& state, QWidget& main, std::optional<ContactId> edited, QWidget* parent)
    : QDialog(parent), m_state(state), m_main(main), m_edited(edited)
{
    setObjectName(QStringLiteral("Frm_R"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    buildWindow();
    // The window cannot be resized, since every child is placed at a fixed twip position.
    setFixedSize(Twips::size(9015, 7575));
    // Readings offered for the name; the dictionaries start loading now, off this thread.
    m_readingSuggester = std::make_unique<ReadingSuggester>(*m_state.ContactDb);
    ReadingSuggester::dictionaries();
    auto* readings = new ReadingCompleter(
        Txt_Name, Txt_Furigana,
        [this](const QString& name, const QString& typed) {
            // The completer is a child of this window and reaches m_readingSuggester through this,
            // so the suggester must outlive it.
            return m_readingSuggester->suggest(name, typed);
        },
        this);
    // Taking a suggested reading counts as a change.
    connect(readings, &ReadingCompleter::readingChosen, this, &Frm_R::markChanged);
    Form_Load();
}

// Without the disconnect, contentsChange would call markChanged on a window whose members are
// already being destroyed.
Frm_R::~Frm_R()
{
    // The text boxes' documents report their own clearing while the window is torn down.
    for (QPlainTextEdit* t : {Txt_Address, Txt_Bikou})
        t->document()->disconnect(this);
}

void Frm_R::buildWindow()
{
    // Every widget goes through place: it becomes a child of the window with its geometry given in
    // twips.
    auto place = [this](QWidget* w, int left, int top, int width, int height) {
        w->setParent(this);
        w->setGeometry(Twips::rect(left, top, width, height));
    };
    // A label right-aligned in the gap just left of its field, a little smaller than the
    // fields' text so that the longest captions fit their gaps.
    QFont labelFont = font();
    labelFont.setPixelSize(11);
    auto label = [&](const QString& text, int right, int top, int left = 0) {
        auto* l = new QLabel(text);
        l->setFont(labelFont);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The label runs from left to 15 twips short of the field's left edge: the nickname
        // caption, with left 0 and right 1305, gets 1290 twips.
        place(l, left, top, right - left - 15, 270);
        // A caption wider than its gap would be cut off at its left end (メールアドレス： runs
        // to the window's edge): it is set smaller instead, as the maintenance window does.
        QFont fitted = labelFont;
        // The font shrinks one pixel at a time and stops at 7 pixels.
        while (l->sizeHint().width() > l->width() && fitted.pixelSize() > 7) {
            fitted.setPixelSize(fitted.pixelSize() - 1);
            l->setFont(fitted);
        }
        return l;
    };
    // Where each one-line field stands and what its tip says; its name and whether it takes
    // the input method come from the table of a person's fields.
    struct LineField {
        QLineEdit** edit;
        Field field;
        int left, top, width;
        const char* toolTip;
    };
    const LineField lineFields[] = {
        {&Txt_NickName, Field::NickName, 1305, 90, 3705, "ニックネームを入力してください。"},
        {&Txt_Birth, Field::Birthday, 6075, 90, 1050, "生年月日を入力してください。"},
        {&Txt_ContactEtc, Field::ContactEtc, 6210, 450, 2760,
         "出会った場所の追加項目を入力してください。"},
        {&Txt_Name, Field::Name, 1305, 1260, 7665, "本名を入力してください。"},
        {&Txt_Furigana, Field::Furigana, 1305, 990, 7665, "本名のふりがなを入力してください。"},
        {&Txt_Tel, Field::Tel, 1305, 1665, 1275, "電話番号を入力してください。"},
        {&Txt_PHS, Field::PHS, 3240, 1665, 1275, "ＰＨＳ番号を入力してください。"},
        {&Txt_PB, Field::PB, 5715, 1665, 1275, "ＰＢ番号を入力してください。"},
        {&Txt_Handy, Field::Handy, 7515, 1665, 1275, "携帯電話番号を入力してください。"},
        {&Txt_MailAddress, Field::MailAddress, 1305, 1980, 7665,
         "メールアドレスを入力してください。"},
        {&Txt_MailAddress2, Field::MailAddress2, 1305, 2250, 7665,
         "メールアドレスを入力してください。"},
        {&Txt_HP, Field::HP, 1305, 2610, 7665, "ホームページアドレスを入力してください。"},
        {&Txt_HP2, Field::HP2, 1305, 2880, 7665, "ホームページアドレスを入力してください。"},
        {&Txt_Yubin, Field::Yubin, 1305, 3195, 1185, "郵便番号を入力してください。"},
    };
    for (const LineField& f : lineFields) {
        const FieldInfo& info = fieldInfo(f.field);
        // The object name comes from the field table; fieldWidget later finds the widget by that
        // name.
        auto* edit = named(new QLineEdit, info.editor);
        edit->setToolTip(QString::fromUtf8(f.toolTip));
        // Numbers and addresses are typed with the Japanese input method off.
        edit->setAttribute(Qt::WA_InputMethodEnabled, info.inputMethod);
        place(edit, f.left, f.top, f.width, 270);
        *f.edit = edit;
    }
    // The Part switches the input method off in the birthday field, but the date recognition
    // also reads era forms (昭和55年3月25日) that only the input method can type, and Qt cannot
    // switch an input method off: it stays allowed, asked to start in Latin input.
    Txt_Birth->setInputMethodHints(Qt::ImhPreferLatin);
    Txt_Address = named(new QPlainTextEdit, "Txt_Address");
    Txt_Address->setToolTip(QStringLiteral("住所を入力してください。"));
    place(Txt_Address, 1305, 3465, 7665, 630);
    Txt_Bikou = named(new QPlainTextEdit, "Txt_Bikou");
    Txt_Bikou->setToolTip(QStringLiteral("備考を入力してください。"));
    place(Txt_Bikou, 1305, 4095, 7665, 630);
    for (QPlainTextEdit* t : {Txt_Address, Txt_Bikou}) {
        // Tab moves on to the next field instead of typing a tab.
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        t->setTabChangesFocus(true);
    }

    Op_1 = named(new QRadioButton(QStringLiteral("男")), "Op_1");
    Op_0 = named(new QRadioButton(QStringLiteral("女")), "Op_0");
    place(Op_1, 7785, 90, 645, 285);
    place(Op_0, 8370, 90, 600, 285);
    // The group makes the two options exclusive; neither is checked until loading or clearing
    // checks one.
    auto* sexGroup = new QButtonGroup(this);
    sexGroup->addButton(Op_1);
    sexGroup->addButton(Op_0);

    Cmb_ContactPosition = named(new QComboBox, "Cmb_ContactPosition");
    Cmb_ContactPosition->setEditable(true);
    // Typed text never becomes a new row; a place code comes only from the rows, through
    // chosenPlaceCode.
    Cmb_ContactPosition->setInsertPolicy(QComboBox::NoInsert);
    Cmb_ContactPosition->setToolTip(QStringLiteral("出会った場所を選択してください。"));
    // The box's own text field is what a screen reader lands on: it says what it is for too.
    if (QLineEdit* text = Cmb_ContactPosition->lineEdit())
        text->setAccessibleDescription(Cmb_ContactPosition->toolTip());
    Cmb_ContactPosition->setAttribute(Qt::WA_InputMethodEnabled, false);
    place(Cmb_ContactPosition, 1305, 450, 2220, 300);

    label(QStringLiteral("ニックネーム："), 1305, 90);
    label(QStringLiteral("生年月日："), 6075, 90, 5010);
    label(QStringLiteral("性別："), 7785, 90, 7125);
    label(QStringLiteral("出会った場所："), 1305, 465);
    label(QStringLiteral("出会った場所の追記項目："), 6210, 450, 3525);
    label(QStringLiteral("ふりがな："), 1305, 990);
    label(QStringLiteral("名前（本名）："), 1305, 1260);
    label(QStringLiteral("電話番号："), 1305, 1665);
    label(QStringLiteral("ＰＨＳ："), 3240, 1665, 2580);
    label(QStringLiteral("ポケットベル："), 5715, 1665, 4515);
    label(QStringLiteral("携帯："), 7515, 1665, 6990);
    label(QStringLiteral("メールアドレス："), 1305, 1980);
    label(QStringLiteral("ホームページ："), 1305, 2610);
    label(QStringLiteral("郵便番号："), 1305, 3195);
    label(QStringLiteral("住所："), 1305, 3465);
    label(QStringLiteral("備考："), 1305, 4095);
    label(QStringLiteral("写真："), 1305, 4770);

    // Left, top, width and height in twips of the three photo boxes.
    const int boxes[3][4] = {
        {1305, 4770, 2490, 1965}, {3825, 4770, 2535, 1950}, {6390, 4770, 2535, 1950}};
    for (int k = 0; k < 3; ++k) {
        auto* photo = new QLabel;
        photo->setObjectName(QStringLiteral("Ima_Syasin_%1").arg(k));
        photo->setFrameShape(QFrame::Box);
        photo->setScaledContents(true);
        photo->setToolTip(QStringLiteral("編集したい場合はクリックしてください。"));
        photo->setCursor(Artwork::cursor(Artwork::Pointer::CardIndex));
        // The filter turns a press on a photo into Ima_Syasin_MouseDown.
        photo->installEventFilter(this);
        place(photo, boxes[k][0], boxes[k][1], boxes[k][2], boxes[k][3]);
        Ima_Syasin[size_t(k)] = photo;
    }

    Frm_Date = named(new QFrame, "Frm_Date");
    Frm_Date->setFrameShape(QFrame::StyledPanel);
    place(Frm_Date, 1305, 6795, 2175, 645);
    Lab_LastUpdateTime = named(new QLabel(Frm_Date), "Lab_LastUpdateTime");
    Lab_InsertTime = named(new QLabel(Frm_Date), "Lab_InsertTime");
    for (QLabel* l : {Lab_LastUpdateTime, Lab_InsertTime}) {
        l->setFont(labelFont);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
    }
    Lab_LastUpdateTime->setGeometry(Twips::rect(45, 135, 2085, 240));
    Lab_InsertTime->setGeometry(Twips::rect(45, 360, 2085, 240));
    // Shown only when changing a stored person, by Form_Load.
    Frm_Date->hide();

    // Only OK is reached with the Tab key.
    auto button = [&](const char* name, const QString& caption, Artwork::Picture picture,
                      int left) {
        QToolButton* b =
            pictureButton(this, name, caption, picture, Twips::rect(left, 6795, 825, 780));
        // Click focus keeps the buttons out of the Tab chain; OK alone is given strong focus
        // below.
        b->setFocusPolicy(Qt::ClickFocus);
        return b;
    };
    Cmd_Back = button("Cmd_Back", QStringLiteral("元に戻す"), Artwork::Picture::Back, 5355);
    Cmd_Clear = button("Cmd_Clear", QStringLiteral("クリア"), Artwork::Picture::Clear, 6210);
    Cmd_OK = button("Cmd_OK", AddCaption, Artwork::Picture::Ok, 7245);
    Cmd_Cancel = button("Cmd_Cancel", QStringLiteral("Cancel"), Artwork::Picture::Cancel, 8100);
    Cmd_OK->setFocusPolicy(Qt::StrongFocus);
    Cmd_Back->hide();
    connect(Cmd_OK, &QToolButton::clicked, this, &Frm_R::Cmd_OK_Click);
    connect(Cmd_Back, &QToolButton::clicked, this, &Frm_R::Cmd_Back_Click);
    connect(Cmd_Cancel, &QToolButton::clicked, this, &Frm_R::Cmd_Cancel_Click);
    connect(Cmd_Clear, &QToolButton::clicked, this, &Frm_R::Cmd_Clear_Click);

    // Keyboard order: the reading lies below the name on screen but comes after it.
    QWidget* order[] = {Txt_NickName,
                        Txt_Birth,
                        Op_1,
                        Op_0,
                        Cmb_ContactPosition,
                        Txt_ContactEtc,
                        Txt_Name,
                        Txt_Furigana,
                        Txt_Tel,
                        Txt_PHS,
                        Txt_PB,
                        Txt_Handy,
                        Txt_MailAddress,
                        Txt_MailAddress2,
                        Txt_HP,
                        Txt_HP2,
                        Txt_Yubin,
                        Txt_Address,
                        Txt_Bikou,
                        Cmd_OK};
    // Each call chains one widget to the next, giving the order listed.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    // What counts as a change: a key in any text box, a sex option, the place's text, a slot;
    // and every edit of a text box whatever brought it (the input method's committed text, a
    // paste from the keys, the context menu or the middle button, a drop, undo and redo),
    // told by the boxes' own edit notifications, as the place box's text change already is.
    // The window's own filling does not count.
    const QList<QLineEdit*> lines = {Txt_NickName, Txt_Birth,       Txt_ContactEtc,   Txt_Name,
                                     Txt_Furigana, Txt_Tel,         Txt_PHS,          Txt_PB,
                                     Txt_Handy,    Txt_MailAddress, Txt_MailAddress2, Txt_HP,
                                     Txt_HP2,      Txt_Yubin};
    for (QLineEdit* e : lines) {
        e->installEventFilter(this);
        // textEdited fires only for the user's edits, not for setText.
        connect(e, &QLineEdit::textEdited, this, &Frm_R::markChanged);
    }
    for (QPlainTextEdit* t : {Txt_Address, Txt_Bikou}) {
        t->installEventFilter(this);
        connect(t->document(), &QTextDocument::contentsChange, this,
                [this](int, int removed, int added) {
                    // contentsChange also fires with nothing removed or added, which is not a
                    // change; setPlainText and clear do fire it, so loading relies on m_loading.
                    if (removed > 0 || added > 0)
                        markChanged();
                });
    }
    // toggled also fires when the code checks an option, so m_loading guards loading; clicked
    // catches a click on the option already checked, which toggles nothing.
    connect(Op_0, &QRadioButton::toggled, this, [this] { markChanged(); });
    connect(Op_1, &QRadioButton::toggled, this, [this] { markChanged(); });
    connect(Op_0, &QRadioButton::clicked, this, [this] { markChanged(); });
    connect(Op_1, &QRadioButton::clicked, this, [this] { markChanged(); });
    connect(Cmb_ContactPosition, &QComboBox::editTextChanged, this, [this] { markChanged(); });
    // The row picked from the list is remembered; typing in the box forgets it, so chosenPlaceCode
    // then matches by name.
    connect(Cmb_ContactPosition, &QComboBox::activated, this,
            [this](int row) { m_pickedPlace = row; });
    connect(Cmb_ContactPosition->lineEdit(), &QLineEdit::textEdited, this,
            [this] { m_pickedPlace = -1; });
}

void Frm_R::markChanged()
{
    // Changes made while the window fills its own fields are ignored.
    if (!m_loading)
        WK_Up = true;
}

bool Frm_R::eventFilter(QObject* watched, QEvent* event)
{
    // Any key in a watched field counts as a change, even one that edits nothing; keys on a photo
    // box do not.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && watched != this) {
        for (QLabel* photo : Ima_Syasin) {
            if (watched == photo)
                return QDialog::eventFilter(watched, event);
        }
        markChanged();
    }
    // A press on a photo box opens the picker and is consumed.
    if (event->type() == QEvent::MouseButtonPress) {
        for (int k = 0; k < 3; ++k) {
            if (watched == Ima_Syasin[size_t(k)]) {
                Ima_Syasin_MouseDown(k);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Frm_R::keyPressEvent(QKeyEvent* event)
{
    // Enter and Esc have no command meaning in this window: Esc neither cancels nor
    // closes it, and Enter presses no button. The close box and Cancel stay the ways out.
    if (event->matches(QKeySequence::Cancel) || event->key() == Qt::Key_Escape ||
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Frm_R::changeEvent(QEvent* event)
{
    // When the window becomes active again, a busy cursor left on, for instance while the picker
    // was open, is turned off.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        BusyCursor::off();
    QDialog::changeEvent(event);
}

std::optional<ContactId> Frm_R::editedId() const
{
    return m_edited;
}

void Frm_R::Form_Load()
{
    // The window's own filling of its fields is no change by the user.
    m_loading = true;
    // WK_Up is reset before and after filling, so nothing set during filling survives.
    WK_Up = false;
    CentreOverMain(this, &m_main);
    if (m_state.EditMode == 2) {
        setWindowTitle(m_state.AppTitle + QStringLiteral("　～　データ修正　～"));
        Cmd_OK->setText(ModifyCaption);
        Cmd_Back->show();
        Frm_Date->show();
        // Changing without an id leaves the fields as they are.
        if (const auto id = editedId())
            LoadEditorContact(*id);
    } else {
        setWindowTitle(m_state.AppTitle + QStringLiteral("　～　新規追加　～"));
        ClearEditor();
    }
    // The places are listed after loading; FillEditorPlaceCombo keeps the loaded place name as the
    // box's text.
    FillEditorPlaceCombo();
    m_loading = false;
    WK_Up = false;
}

void Frm_R::FillEditorPlaceCombo()
{
    const QString text = Cmb_ContactPosition->currentText();
    // Blocking the box's signals keeps adding rows and resetting the text from reporting changes
    // or picks.
    const QSignalBlocker block(Cmb_ContactPosition);
    // Without the places the box stays empty, and saving asks for a place from the list.
    if (!Listing::forEachPlace(*m_state.ContactDb,
                               [this](const QString& name, const QString& code) {
                                   // Each row carries its place code as data, which
                                   // chosenPlaceCode reads back.
                                   Cmb_ContactPosition->addItem(name, code.toLongLong());
                               }))
        qCWarning(lcWindows) << "places not read for the editor:" << m_state.ContactDb->lastError();
    // The box keeps the stored place's name as its text; no row counts as picked.
    Cmb_ContactPosition->setCurrentIndex(-1);
    // Setting the index to -1 empties the text, so the saved text is put back.
    Cmb_ContactPosition->setEditText(text);
    m_pickedPlace = -1;
}

QWidget* Frm_R::fieldWidget(const FieldInfo& info) const
{
    // With no widget of that name the result is null, and the callers' casts then match nothing.
    return findChild<QWidget*>(QLatin1String(info.editor));
}

void Frm_R::LoadEditorContact(ContactId id)
{
    const auto found = ContactStore(*m_state.ContactDb).person(id);
    if (!found || !*found)
        return; // gone meanwhile, or unreadable: the window stays empty
    const Person& person = **found;

    Txt_NickName->setText(person.text(Field::NickName));
    const QVariant sex = person.value(Field::Sex);
    (!sex.isNull() && sex.toString() == u"0" ? Op_0 : Op_1)->setChecked(true);
    if (const QString v = person.text(Field::InsertTime); !v.isEmpty())
        Lab_InsertTime->setText(QStringLiteral("データ作成日：") + v);
    if (const QString v = person.text(Field::LastUpdateTime); !v.isEmpty())
        Lab_LastUpdateTime->setText(QStringLiteral("最終更新日：") + v);
    // m_pickedPlace stays -1, so the place code is found by matching the name.
    if (!person.placeName.isEmpty()) {
        Cmb_ContactPosition->setEditText(person.placeName);
        m_pickedPlace = -1;
    }
    if (const QString v = person.text(Field::Birthday); !v.isEmpty()) {
        // A birthday that parses is shown in the standard format; one that does not is shown as
        // stored, so it can be corrected.
        const auto date = DateText::parse(v);
        Txt_Birth->setText(date ? DateText::format(*date) : v);
    }
    // Every other text field of the editor shows its stored text as it stands.
    for (const FieldInfo* f : fieldsInEntryOrder()) {
        const QString v = person.text(f->field);
        // The nickname and birthday have been set above.
        if (v.isEmpty() || f->field == Field::NickName || f->field == Field::Birthday)
            continue;
        if (auto* line = qobject_cast<QLineEdit*>(fieldWidget(*f)))
            line->setText(v);
        else if (auto* box = qobject_cast<QPlainTextEdit*>(fieldWidget(*f)))
            box->setPlainText(linesForTheBox(v));
    }
    for (int k = 0; k < 3; ++k) {
        // An empty stored path leaves that slot's shared path as it was.
        if (const QString v = person.text(photoField(k)); !v.isEmpty())
            m_state.PhotoPath[size_t(k)] = v;
    }
    LoadEditorPhotos();
}

QSize Frm_R::photoSlotSize(int slot) const
{
    return Ima_Syasin[size_t(slot)]->size();
}

void Frm_R::LoadEditorPhotos()
{
    for (int k = 0; k < 3; ++k) {
        const QString path = m_state.PhotoPath[size_t(k)];
        if (path.isEmpty()) {
            Ima_Syasin[size_t(k)]->clear();
            continue;
        }
        // The slot's current size is passed to the loader.
        const QImage picture = PhotoRepair::load(path, photoSlotSize(k));
        if (picture.isNull()) {
            // Only a file that is really gone loses its path, and only a stored person has a
            // row to repair; a file that is there but cannot be shown keeps its path.
            if (PhotoRepair::isGone(path))
                PhotoRepair::repair(m_state, this, k,
                                    m_state.EditMode == 2 ? editedId() : std::nullopt);
            else
                PhotoRepair::tellUnshowable(this, path);
            // A photo that cannot be shown leaves its box empty, whichever branch was taken.
            Ima_Syasin[size_t(k)]->clear();
            continue;
        }
        Ima_Syasin[size_t(k)]->setPixmap(QPixmap::fromImage(picture));
    }
}

void Frm_R::ClearEditor()
{
    // A new person's sex follows SexFilter: 1 checks 男, 2 or 3 checks 女, and any other value
    // leaves the options as they are.
    if (m_state.SexFilter == 1)
        Op_1->setChecked(true);
    else if (m_state.SexFilter == 2 || m_state.SexFilter == 3)
        Op_0->setChecked(true);
    Cmb_ContactPosition->setEditText(QString());
    m_pickedPlace = -1;
    // Only line edits and text boxes are cleared here; the place box matches neither cast, which
    // is why it is emptied above.
    for (const FieldInfo* f : fieldsInEntryOrder()) {
        if (auto* line = qobject_cast<QLineEdit*>(fieldWidget(*f)))
            line->clear();
        else if (auto* box = qobject_cast<QPlainTextEdit*>(fieldWidget(*f)))
            box->clear();
    }
    for (QLabel* photo : Ima_Syasin)
        photo->clear();
    // The shared photo paths are cleared too, so a save after clearing stores no photos.
    for (QString& path : m_state.PhotoPath)
        path.clear();
}

QString Frm_R::fieldText(const FieldInfo& info) const
{
    QWidget* w = fieldWidget(info);
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text();
    if (auto* box = qobject_cast<QPlainTextEdit*>(w))
        return box->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    // A widget of any other kind, or none, reads as empty text.
    return QString();
}

bool Frm_R::inputIsValid()
{
    // refuse shows the error, puts the cursor in the field and returns false, so each check can
    // return it directly.
    auto refuse = [this](QWidget* field, const QString& message) {
        Dialogs::message(this, message, Dialogs::Icon::Critical, Dialogs::Buttons::Ok,
                         Dialogs::Answer::Ok);
        field->setFocus();
        return false;
    };
    const QString birth = Txt_Birth->text();
    // The checks run in this order and stop at the first failure: nickname, place, birthday,
    // lengths, then characters that cannot be stored.
    if (Txt_NickName->text().isEmpty())
        return refuse(Txt_NickName, QStringLiteral("ニックネームが入力されていません。"));
    if (Cmb_ContactPosition->currentText().isEmpty())
        return refuse(Cmb_ContactPosition, QStringLiteral("出会った場所が選択されていません。"));
    // An empty birthday is allowed.
    if (!birth.isEmpty() && !DateText::parse(birth))
        return refuse(Txt_Birth,
                      QStringLiteral("誕生日が不正です。\n****/**/**　の形式で入力してください。"));
    for (const FieldInfo* f : fieldsInLengthOrder()) {
        // Length is counted in UTF-16 code units.
        if (fieldText(*f).size() > f->maxLength)
            return refuse(fieldWidget(*f), QString::fromUtf16(f->tooLong));
    }
    for (const FieldInfo* f : fieldsInEntryOrder()) {
        if (!storableText(fieldText(*f)))
            return refuse(fieldWidget(*f),
                          QString::fromUtf16(f->label) +
                              QStringLiteral("に保存できない文字が含まれています。"));
    }
    return true;
}

std::optional<qint64> Frm_R::chosenPlaceCode() const
{
    // The picked row is trusted only while it is still in range and its text still equals the
    // box's text; otherwise the first row with the same name is used, so of two places with the
    // same name the first wins.
    if (m_pickedPlace >= 0 && m_pickedPlace < Cmb_ContactPosition->count() &&
        Cmb_ContactPosition->itemText(m_pickedPlace) == Cmb_ContactPosition->currentText())
        return Cmb_ContactPosition->itemData(m_pickedPlace).toLongLong();
    const QString text = Cmb_ContactPosition->currentText();
    for (int i = 0; i < Cmb_ContactPosition->count(); ++i) {
        if (Cmb_ContactPosition->itemText(i) == text)
            return Cmb_ContactPosition->itemData(i).toLongLong();
    }
    return std::nullopt;
}

void Frm_R::Cmd_OK_Click()
{
    // Any EditMode other than 2 adds a new person.
    const bool add = m_state.EditMode != 2;
    if (!inputIsValid()) {
        BusyCursor::off();
        return;
    }
    // Changing with nothing changed closes the window without saving and without emitting saved.
    if (!add && !WK_Up) {
        BusyCursor::off();
        accept();
        return;
    }
    // Only a new person must have a place from the list; a change may keep a place text that
    // matches no row.
    if (add && !chosenPlaceCode()) {
        Dialogs::message(
            this, QStringLiteral("出会った場所が一覧にありません。一覧から選択してください。"),
            Dialogs::Icon::Critical, Dialogs::Buttons::Ok, Dialogs::Answer::Ok);
        Cmb_ContactPosition->setFocus();
        return;
    }
    const QString question = add ? QStringLiteral("データを新規作成しますがよろしいですか？")
                                 : QStringLiteral("データを修正しますがよろしいですか？");
    if (!Dialogs::askYesNo(this, question, Dialogs::Icon::Question, Dialogs::Answer::Yes)) {
        BusyCursor::off();
        return;
    }
    // The busy cursor stays on after a successful save and is turned off when saving fails.
    BusyCursor::on();
    if (!(add ? saveNew() : saveChanges()))
        BusyCursor::off();
}

Person Frm_R::enteredPerson() const
{
    Person person;
    for (const FieldInfo* f : fieldsInEntryOrder()) {
        // The place is skipped here and set below only from a matching row, so unmatched text sets
        // no place.
        if (f->field == Field::Place)
            continue;
        const QString text = fieldText(*f);
        person.set(f->field, f->lines ? linesForTheFile(text) : text);
    }
    // Op_0 unchecked stores 1, even when neither option is checked.
    person.set(Field::Sex, Op_0->isChecked() ? 0 : 1);
    if (const auto code = chosenPlaceCode())
        person.set(Field::Place, *code);
    for (int k = 0; k < 3; ++k)
        person.set(photoField(k), m_state.PhotoPath[size_t(k)]);
    return person;
}

bool Frm_R::saveNew()
{
    ContactStore people(*m_state.ContactDb);
    const auto id = people.nextId();
    // An id lookup that succeeded but gave no id means no id is left.
    if (id && !*id) {
        Dialogs::notice(this, QStringLiteral("登録できる人数（３２７６７人）に達しているため、"
                                             "データを追加できません。"));
        return false;
    }
    // A failed lookup becomes a failed status, so one message covers both failures.
    const DbStatus saved = id ? people.insert(**id, enteredPerson(), Clock::todayText())
                              : DbStatus(DbFailure{id.error()});
    if (!saved) {
        Dialogs::notice(this, QStringLiteral("データを保存できませんでした。\n") + saved.error());
        return false;
    }
    // A successful insert means the lookup gave an id, so it can be taken here.
    savedAndClose(**id);
    return true;
}

bool Frm_R::saveChanges()
{
    const std::optional<ContactId> id = editedId();
    // Changing without an id saves nothing; the false return turns the busy cursor off.
    if (!id)
        return false;
    const DbStatus saved =
        ContactStore(*m_state.ContactDb)
            .update(*id, enteredPerson(), chosenPlaceCode().has_value(), Clock::todayText());
    if (!saved) {
        Dialogs::notice(this, QStringLiteral("データを保存できませんでした。\n") + saved.error());
        return false;
    }
    savedAndClose(*id);
    return true;
}

void Frm_R::savedAndClose(ContactId id)
{
    // saved is emitted before accept, while the window is still open.
    emit saved(id);
    accept();
}

void Frm_R::Cmd_Back_Click()
{
    if (!Dialogs::askYesNo(this, QStringLiteral("データの再読み込みを行いますがよろしいですか？"),
                           Dialogs::Icon::Warning, Dialogs::Answer::No))
        return;
    BusyCursor::on();
    // Reloading is not a change: m_loading is set around it and WK_Up is reset afterwards.
    m_loading = true;
    ClearEditor();
    if (const auto id = editedId())
        LoadEditorContact(*id);
    m_loading = false;
    WK_Up = false;
    BusyCursor::off();
}

void Frm_R::Cmd_Cancel_Click()
{
    // With nothing changed the window closes without asking, and changesDropped is not emitted.
    if (WK_Up) {
        const QString question = m_state.EditMode == 2
                                     ? QStringLiteral("データは変更されませんがよろしいですか？")
                                     : QStringLiteral("データは追加されませんがよろしいですか？");
        if (!Dialogs::askYesNo(this, question, Dialogs::Icon::Warning, Dialogs::Answer::No))
            return;
        // The busy cursor is left on when the window closes after the signal.
        BusyCursor::on();
        emit changesDropped();
    }
    reject();
}

void Frm_R::Cmd_Clear_Click()
{
    if (!Dialogs::askYesNo(this, QStringLiteral("項目をクリアしますがよろしいですか？"),
                           Dialogs::Icon::Warning, Dialogs::Answer::No))
        return;
    BusyCursor::on();
    // m_loading is not set, so emptying fields that held text counts as a change.
    ClearEditor();
    BusyCursor::off();
}

void Frm_R::Ima_Syasin_MouseDown(int slot)
{
    // Opening the picker counts as a change, even if nothing is picked.
    WK_Up = true;
    BusyCursor::on();
    // PhotoIndex tells the picker which slot it edits.
    m_state.PhotoIndex = qint16(slot);
    Frm_Setting picker(
        m_state, &m_main, m_state.EditMode == 2 ? editedId() : std::nullopt,
        [this] { LoadEditorPhotos(); }, [this](int k) { Ima_Syasin[size_t(k)]->clear(); }, this);
    // exec blocks until the picker closes.
    picker.exec();
}
