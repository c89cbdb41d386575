#include "ui/preferences/Frm_Set.h"
#include "ui/Named.h"
#include "ui/PictureButton.h"

#include "core/Password.h"
#include "core/Settings.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/Twips.h"
#include "ui/AppState.h"
#include "ui/Artwork.h"
#include "ui/CentreOverMain.h"
#include "ui/FileChooser.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProxyStyle>
#include <QRadioButton>
#include <QToolButton>

namespace
{

const QString Security = QStringLiteral("Security");
const QString ProgramPattern = QStringLiteral("*.exe");

const QString NoPassword = QStringLiteral("パスワードが入力されていません。");
const QString Mismatch = QStringLiteral("パスワードがパスワードの確認と違います。");
const QString SaveQuestion = QStringLiteral("設定を変更しますがよろしいですか？");
const QString CancelQuestion = QStringLiteral("設定は更新されませんがよろしいですか？");
const QString HashFailed = QStringLiteral("パスワードを保存できませんでした。");
const QString SaveFailed =
    QStringLiteral("設定を保存できませんでした。設定は元のままです。\n書き込めないファイル：");

// The grey of a password box while the lock is switched off, and the darker grey its kept
// text is drawn in, so that the text stays readable on it.
const QColor Greyed(192, 192, 192);
const QColor GreyedText(128, 128, 128);

// An asterisk for every character of a password, whatever the desktop's style would draw.
class AsteriskStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

void paintBase(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::All, QPalette::Base, colour);
    palette.setColor(QPalette::Disabled, QPalette::Text, GreyedText);
    widget->setPalette(palette);
}

} // namespace

Frm_Set::Frm_Set(AppState& state, SettingsStore& settings, QWidget& main, QWidget* parent)
    : QDialog(parent), m_state(state), m_settings(settings), m_main(main)
{
    setObjectName(QStringLiteral("Frm_Set"));
    // A fixed dialog frame with a close box and neither a minimise nor a maximise box.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    buildWindow();
    setFixedSize(Twips::size(6720, 7740));
    Form_Load();
}

Frm_Set::~Frm_Set() = default;

void Frm_Set::buildWindow()
{
    auto place = [](QWidget* w, QWidget* parent, int left, int top, int width, int height) {
        w->setParent(parent);
        w->setGeometry(Twips::rect(left, top, width, height));
    };

    Fra_Security = named(new QGroupBox(QStringLiteral("セキュリティ管理")), "Fra_Security");
    place(Fra_Security, this, 120, 60, 6480, 1380);
    Op_1 = named(new QRadioButton(QStringLiteral("行う")), "Op_1");
    Op_2 = named(new QRadioButton(QStringLiteral("行わない")), "Op_2");
    place(Op_1, Fra_Security, 300, 330, 1200, 270);
    place(Op_2, Fra_Security, 1560, 330, 1400, 270);
    Op_2->setChecked(true);

    auto passwordBox = [&](const char* name, const QString& caption, const QString& toolTip,
                           int top, QLabel** label) {
        auto* edit = named(new QLineEdit, name);
        edit->setToolTip(toolTip);
        auto* style = new AsteriskStyle;
        style->setParent(edit);
        edit->setStyle(style);
        edit->setEchoMode(QLineEdit::Password);
        // A password is typed in plain letters: no input method, no predictions kept.
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                  Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
        place(edit, Fra_Security, 1920, top, 2700, 300);
        auto* l = new QLabel(caption);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setBuddy(edit);
        place(l, Fra_Security, 120, top, 1770, 300);
        *label = l;
        edit->installEventFilter(this);
        return edit;
    };
    Txt_Pass = passwordBox("Txt_Pass", QStringLiteral("パスワード："),
                           QStringLiteral("パスワードを入力してください。"), 690, &Lab_Pass);
    Txt_Pass2 =
        passwordBox("Txt_Pass2", QStringLiteral("パスワードの確認："),
                    QStringLiteral("パスワードをもう一度入力してください。"), 1020, &Lab_Pass2);
    Lab_Pass->setObjectName(QStringLiteral("Lab_Pass"));
    Lab_Pass2->setObjectName(QStringLiteral("Lab_Pass2"));

    // The two program choosers share one layout: drive above folders, files beside them.
    auto chooser = [&](QGroupBox* frame, const char* drive, const char* folder, const char* file) {
        auto* c = new FileChooser(
            {QString::fromLatin1(drive), QString::fromLatin1(folder), QString::fromLatin1(file)},
            ProgramPattern, frame);
        c->driveList()->setGeometry(Twips::rect(180, 300, 3000, 315));
        c->folderList()->setGeometry(Twips::rect(180, 660, 3000, 1650));
        c->fileList()->setGeometry(Twips::rect(3300, 300, 3000, 2010));
        return c;
    };
    Fra_Mailer = named(new QGroupBox(QStringLiteral("メーラーの設定")), "Fra_Mailer");
    place(Fra_Mailer, this, 120, 1500, 6480, 2820);
    m_mail = chooser(Fra_Mailer, "Dr1", "Dir1", "File1");
    Dr1 = m_mail->driveList();
    Dir1 = m_mail->folderList();
    File1 = m_mail->fileList();
    Txt_MailAdd = named(new QLineEdit(QStringLiteral("mailto:")), "Txt_MailAdd");
    place(Txt_MailAdd, Fra_Mailer, 180, 2400, 6120, 300);
    Txt_MailAdd->installEventFilter(this);

    Fra_Browser = named(new QGroupBox(QStringLiteral("ブラウザの設定")), "Fra_Browser");
    place(Fra_Browser, this, 120, 4380, 6480, 2430);
    m_browser = chooser(Fra_Browser, "Dr2", "Dir2", "File2");
    Dr2 = m_browser->driveList();
    Dir2 = m_browser->folderList();
    File2 = m_browser->fileList();

    auto button = [&](const char* name, const QString& caption, Artwork::Picture picture,
                      int left) {
        return pictureButton(this, name, caption, picture, Twips::rect(left, 6870, 825, 780));
    };
    Cmd_OK = button("Cmd_OK", QStringLiteral("更　新"), Artwork::Picture::Ok, 4860);
    Cmd_Cancel = button("Cmd_Cancel", QStringLiteral("Cancel"), Artwork::Picture::Cancel, 5775);

    QWidget* order[] = {Op_1,        Op_2, Txt_Pass, Txt_Pass2, Dr1,    Dir1,      File1,
                        Txt_MailAdd, Dr2,  Dir2,     File2,     Cmd_OK, Cmd_Cancel};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(Op_1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Op_1_Click();
    });
    connect(Op_2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Op_2_Click();
    });
    connect(m_mail, &FileChooser::driveChanged, this, &Frm_Set::Dr1_Change);
    connect(m_mail, &FileChooser::folderChanged, this, &Frm_Set::Dir1_Change);
    connect(m_mail, &FileChooser::fileClicked, this, &Frm_Set::File1_Click);
    connect(m_browser, &FileChooser::driveChanged, this, &Frm_Set::Dr2_Change);
    connect(m_browser, &FileChooser::folderChanged, this, &Frm_Set::Dir2_Change);
    connect(m_browser, &FileChooser::fileClicked, this, &Frm_Set::File2_Click);
    // A paste or the input method changes a text without a key of its own.
    for (QLineEdit* edit : {Txt_Pass, Txt_Pass2, Txt_MailAdd})
        connect(edit, &QLineEdit::textEdited, this, [this] { WK_Up = true; });
    connect(Cmd_OK, &QToolButton::clicked, this, &Frm_Set::Cmd_OK_Click);
    connect(Cmd_Cancel, &QToolButton::clicked, this, &Frm_Set::Cmd_Cancel_Click);
}

void Frm_Set::Form_Load()
{
    WK_Up = false;
    CentreOverMain(this, &m_main);
    setWindowTitle(m_state.AppTitle + QStringLiteral("　～　設　定　～"));

    // The password boxes start empty: what is stored is a hash, and even an old password
    // kept in the clear is never shown. Empty boxes at saving keep the stored one.
    Txt_Pass->clear();
    Txt_Pass2->clear();

    // Read as at start-up: an absent or unreadable switch is off. Choosing the option has
    // the effects of a click, the change flag included, even when it is already chosen.
    const bool on = lockStateFromSeq(
                        m_settings.read(Security, QStringLiteral("Seq"), QStringLiteral("0"))) != 0;
    QRadioButton* chosen = on ? Op_1 : Op_2;
    if (chosen->isChecked())
        on ? Op_1_Click() : Op_2_Click();
    else
        chosen->setChecked(true);

    showSavedProgram(m_mail, m_state.MailFPath, m_state.MailFName);
    if (!m_state.MailAdd.isEmpty())
        Txt_MailAdd->setText(m_state.MailAdd);
    showSavedProgram(m_browser, m_state.WWWFPath, m_state.WWWFName);
}

void Frm_Set::showSavedProgram(FileChooser* chooser, const QString& folder, const QString& file)
{
    if (folder.trimmed().isEmpty())
        return;
    chooser->setDrive(chooser->driveOf(folder));
    if (chooser->setOpenFolder(folder)) {
        chooser->selectFile(file.trimmed());
        return;
    }
    // The folder was deleted or its drive removed since it was saved: the lists open on the
    // nearest folder above it that is still there, with no program chosen, so that the user
    // can pick another. Nothing is said; the empty choice shows it.
    QString up = QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(folder)).absoluteFilePath());
    for (;;) {
        const QString parent = QFileInfo(up).absolutePath();
        if (parent == up)
            return;
        up = parent;
        if (chooser->setOpenFolder(up))
            return;
    }
}

void Frm_Set::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred again now that the frame around the window is known.
    if (!event->spontaneous())
        CentreOverMain(this, &m_main);
}

bool Frm_Set::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        if (watched == Txt_MailAdd && !static_cast<QKeyEvent*>(event)->text().isEmpty())
            Txt_MailAdd_KeyPress();
        else if (watched == Txt_Pass)
            Txt_Pass_KeyDown();
        else if (watched == Txt_Pass2)
            Txt_Pass2_KeyDown();
    }
    return QDialog::eventFilter(watched, event);
}

void Frm_Set::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Cancel asks before it throws changes away; Esc must not skip that question.
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // 更新 is the default button; a button that has the focus takes Enter itself.
        if (auto* button = qobject_cast<QToolButton*>(focusWidget());
            button && button->window() == this)
            button->click();
        else
            Cmd_OK->click();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void Frm_Set::Op_1_Click()
{
    WK_Up = true;
    for (QLineEdit* edit : {Txt_Pass, Txt_Pass2}) {
        edit->setEnabled(true);
        paintBase(edit, QApplication::palette(edit).color(QPalette::Active, QPalette::Base));
    }
    // While the window loads it is not on screen yet: the focus stays where it starts.
    if (isVisible())
        Txt_Pass->setFocus();
}

void Frm_Set::Op_2_Click()
{
    WK_Up = true;
    // The texts stay: switching back on offers them again.
    for (QLineEdit* edit : {Txt_Pass, Txt_Pass2}) {
        edit->setEnabled(false);
        paintBase(edit, Greyed);
    }
}

// The choosers chain their own lists (a drive opens its folder, a folder lists its files);
// here every change only counts as one.
void Frm_Set::Dr1_Change()
{
    WK_Up = true;
}

void Frm_Set::Dir1_Change()
{
    WK_Up = true;
}

void Frm_Set::File1_Click()
{
    WK_Up = true;
}

void Frm_Set::Dr2_Change()
{
    WK_Up = true;
}

void Frm_Set::Dir2_Change()
{
    WK_Up = true;
}

void Frm_Set::File2_Click()
{
    WK_Up = true;
}

void Frm_Set::Txt_MailAdd_KeyPress()
{
    WK_Up = true;
}

void Frm_Set::Txt_Pass_KeyDown()
{
    WK_Up = true;
}

void Frm_Set::Txt_Pass2_KeyDown()
{
    WK_Up = true;
}

bool Frm_Set::passwordAcceptable(const QString& stored)
{
    // Switched off, the boxes are greyed and nothing in them is checked.
    if (!Op_1->isChecked())
        return true;
    // Both boxes empty keep the stored password, as long as there is one to keep.
    if (Txt_Pass->text().isEmpty() && (!Txt_Pass2->text().isEmpty() || stored.isEmpty())) {
        Dialogs::notice(this, NoPassword, Dialogs::Icon::Warning);
        return false;
    }
    if (Txt_Pass2->text() != Txt_Pass->text()) {
        Dialogs::notice(this, Mismatch, Dialogs::Icon::Warning);
        Txt_Pass2->clear();
        Txt_Pass2->setFocus();
        return false;
    }
    return true;
}

std::optional<QString> Frm_Set::passwordToStore(const QString& stored)
{
    const QString typed = Txt_Pass->text();
    // With the lock switched off the boxes are not checked, so what they hold is stored only
    // when it passes the check the lock would make: a slip typed there would otherwise become
    // the password that the lock asks for once switched on with empty boxes.
    const bool typedUsable = !typed.isEmpty() && (Op_1->isChecked() || Txt_Pass2->text() == typed);
    // A password left in the clear by an older version is kept, but only as its hash.
    const QString clear = typedUsable                                      ? typed
                          : !stored.isEmpty() && !Password::isHash(stored) ? stored
                                                                           : QString();
    if (clear.isEmpty())
        return stored;
    BusyCursor::on();
    const QString hash = Password::hash(clear);
    BusyCursor::off();
    if (hash.isEmpty()) {
        Dialogs::notice(this, HashFailed, Dialogs::Icon::Critical);
        return std::nullopt;
    }
    return hash;
}

void Frm_Set::Cmd_OK_Click()
{
    const QString mailFolder = m_mail->openFolder();
    const QString mailFile = m_mail->selectedFile();
    const QString mailPrefix = Txt_MailAdd->text();
    const QString wwwFolder = m_browser->openFolder();
    const QString wwwFile = m_browser->selectedFile();

    if (!WK_Up) {
        accept();
        return;
    }
    const QString stored = m_settings.read(Security, QStringLiteral("Pass"), QString());
    if (!passwordAcceptable(stored))
        return;
    if (!Dialogs::askYesNo(this, SaveQuestion, Dialogs::Icon::Warning, Dialogs::Answer::Yes))
        return;
    // The hash is made before anything changes: a failure leaves everything as it was.
    const std::optional<QString> password = passwordToStore(stored);
    if (!password)
        return;

    // Nothing changes in the running program unless the settings reached the file: the next
    // start must find what this one goes on with.
    const bool on = Op_1->isChecked();
    if (!m_settings.SavePreferences({.securityOnOff = on ? qint16(-1) : qint16(0),
                                     .password = *password,
                                     .mailFolder = mailFolder,
                                     .mailFile = mailFile,
                                     .mailPrefix = mailPrefix,
                                     .browserFolder = wwwFolder,
                                     .browserFile = wwwFile})) {
        Dialogs::notice(this, SaveFailed + SettingsStore::filePath(), Dialogs::Icon::Critical);
        return;
    }

    // Saving never locks the window; it only offers the lock button or takes it away.
    m_state.SeqText = on ? QStringLiteral("-1") : QStringLiteral("0");
    m_state.Password = on ? *password : QString();

    emit lockSwitched(on);

    m_state.MailFPath = mailFolder;
    m_state.MailFName = mailFile;
    m_state.MailAdd = mailPrefix;
    m_state.WWWFPath = wwwFolder;
    m_state.WWWFName = wwwFile;
    accept();
}

void Frm_Set::Cmd_Cancel_Click()
{
    if (WK_Up &&
        !Dialogs::askYesNo(this, CancelQuestion, Dialogs::Icon::Warning, Dialogs::Answer::No))
        return;
    reject();
}
