#include "ui/main/Frm_Main.h"
#include "ui/Named.h"

#include "core/Clock.h"
#include "core/DateText.h"
#include "core/Log.h"
#include "core/Password.h"
#include "core/Settings.h"
#include "db/ContactDb.h"
#include "db/ContactStore.h"
#include "db/Listing.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/Twips.h"
#include "platform/UiFont.h"
#include "sync/SyncEngine.h"
#include "ui/AppState.h"
#include "ui/Artwork.h"
#include "ui/about/Frm_About.h"
#include "ui/editor/Frm_R.h"
#include "ui/exchange/Frm_ExportVCard.h"
#include "ui/exchange/Frm_Import.h"
#include "ui/main/ContactList.h"
#include "ui/main/DatabaseSession.h"
#include "ui/main/Launch.h"
#include "ui/maintenance/Frm_Disk.h"
#include "ui/places/Frm_ContactPosition.h"
#include "ui/preferences/Frm_Set.h"
#include "ui/readings/Frm_Readings.h"
#include "ui/sync/Frm_SyncProgress.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace
{

QToolButton* pictureButton(const char* name, const QString& toolTip, int size)
{
    auto* b = named(new QToolButton, name);
    b->setToolTip(toolTip);
    b->setFixedSize(size, size);
    b->setIconSize(QSize(size - 12, size - 12));
    b->setAutoRaise(false);
    return b;
}

QLabel* fieldLabel(const char* name)
{
    auto* l = named(new QLabel, name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setTextFormat(Qt::PlainText);
    l->setMinimumWidth(20);
    l->setFixedHeight(20);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return l;
}

QLabel* captionLabel(const QString& text)
{
    auto* l = new QLabel(text);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QToolButton* copyButton(const char* name, const QString& toolTip)
{
    auto* b = named(new QToolButton, name);
    b->setToolTip(toolTip);
    b->setIcon(Artwork::icon(Artwork::Picture::Copy));
    b->setIconSize(QSize(14, 14));
    b->setFixedSize(20, 20);
    return b;
}

QPlainTextEdit* cardText(const char* name)
{
    auto* t = named(new QPlainTextEdit, name);
    t->setReadOnly(true);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setFixedHeight(42);
    return t;
}

} // namespace

Frm_Main::Frm_Main(AppState& state, SettingsStore& settings, QWidget* parent)
    : QMainWindow(parent), m_state(state), m_settings(settings)
{
    setObjectName(QStringLiteral("Frm_Main"));
    setWindowTitle(m_state.AppTitle);
    setWindowIcon(Artwork::icon(Artwork::Picture::AppIcon));
    // A fixed single border with no maximise button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    buildWindow();
    setFixedSize(Twips::size(9915, 8145));
}

Frm_Main::~Frm_Main()
{
    // A window discarded at start (no database) never unloads, but lets the database go too.
    DatabaseSession::ReleaseDatabase();
}

void Frm_Main::buildWindow()
{
    // Menus: the bar, and the list's pop-up menu that never shows in the bar.
    Mnu_Setting = named(menuBar()->addMenu(QStringLiteral("設定")), "Mnu_Setting");
    Mnu_Set = named(Mnu_Setting->addAction(QStringLiteral("システム設定")), "Mnu_Set");
    Mnu_SetData = named(Mnu_Setting->addAction(QStringLiteral("データ")), "Mnu_SetData");
    Mnu_Readings =
        named(Mnu_Setting->addAction(QStringLiteral("ふりがなの一括入力...")), "Mnu_Readings");
    connect(Mnu_Readings, &QAction::triggered, this, &Frm_Main::Mnu_Readings_Click);
    Mnu_Setting->addSeparator();
    Mnu_Import =
        named(Mnu_Setting->addAction(QStringLiteral("vCard・CSVの取り込み...")), "Mnu_Import");
    Mnu_ExportVCard =
        named(Mnu_Setting->addAction(QStringLiteral("vCardの書き出し...")), "Mnu_ExportVCard");
    connect(Mnu_Import, &QAction::triggered, this, &Frm_Main::Mnu_Import_Click);
    connect(Mnu_ExportVCard, &QAction::triggered, this, &Frm_Main::Mnu_ExportVCard_Click);
    Mnu_Setting->addSeparator();
    Mnu_SyncAccount =
        named(Mnu_Setting->addAction(QStringLiteral("同期の設定...")), "Mnu_SyncAccount");
    connect(Mnu_SyncAccount, &QAction::triggered, this, &Frm_Main::Mnu_SyncAccount_Click);
    Mnu_Sync = named(Mnu_Setting->addAction(QStringLiteral("同期する")), "Mnu_Sync");
    Mnu_Sync->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(Mnu_Sync, &QAction::triggered, this, &Frm_Main::Mnu_Sync_Click);
    // The list's own view: its order, and the people whose birthday is coming.
    Mnu_View = named(menuBar()->addMenu(QStringLiteral("表示")), "Mnu_View");
    Mnu_OrderByNickname =
        named(Mnu_View->addAction(QStringLiteral("ニックネーム順")), "Mnu_OrderByNickname");
    Mnu_OrderByReading =
        named(Mnu_View->addAction(QStringLiteral("ふりがな順")), "Mnu_OrderByReading");
    auto* orders = new QActionGroup(this);
    for (QAction* a : {Mnu_OrderByNickname, Mnu_OrderByReading}) {
        a->setCheckable(true);
        orders->addAction(a);
    }
    Mnu_OrderByNickname->setChecked(m_state.ListOrder == Listing::ListOrder::ByNickname);
    Mnu_OrderByReading->setChecked(m_state.ListOrder == Listing::ListOrder::ByReading);
    Mnu_View->addSeparator();
    Mnu_Birthdays = named(Mnu_View->addAction(QStringLiteral("近日の誕生日...")), "Mnu_Birthdays");
    connect(Mnu_OrderByNickname, &QAction::triggered, this,
            [this] { Mnu_Order_Click(Listing::ListOrder::ByNickname); });
    connect(Mnu_OrderByReading, &QAction::triggered, this,
            [this] { Mnu_Order_Click(Listing::ListOrder::ByReading); });
    connect(Mnu_Birthdays, &QAction::triggered, this, &Frm_Main::Mnu_Birthdays_Click);
    Mnu_About = named(menuBar()->addAction(QStringLiteral("About")), "Mnu_About");
    Mnu_Data = named(new QMenu(QStringLiteral("データ"), this), "Mnu_Data");
    Mnu_Ins = named(Mnu_Data->addAction(QStringLiteral("追加")), "Mnu_Ins");
    Mnu_Up = named(Mnu_Data->addAction(QStringLiteral("修正")), "Mnu_Up");
    Mnu_Del = named(Mnu_Data->addAction(QStringLiteral("削除")), "Mnu_Del");
    connect(Mnu_Set, &QAction::triggered, this, &Frm_Main::Mnu_Set_Click);
    connect(Mnu_SetData, &QAction::triggered, this, &Frm_Main::Mnu_SetData_Click);
    connect(Mnu_About, &QAction::triggered, this, &Frm_Main::Mnu_About_Click);
    connect(Mnu_Ins, &QAction::triggered, this, &Frm_Main::Mnu_Ins_Click);
    connect(Mnu_Up, &QAction::triggered, this, &Frm_Main::Mnu_Up_Click);
    connect(Mnu_Del, &QAction::triggered, this, &Frm_Main::Mnu_Del_Click);

    auto* central = new QWidget;
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(3);

    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    outer->addLayout(top);

    // Left strip: four square picture buttons.
    auto* strip = new QVBoxLayout;
    strip->setSpacing(4);
    Cmd_SEX = pictureButton("Cmd_SEX", QStringLiteral("性別を切り替えます。"), 46);
    Cmd_Sec = pictureButton("Cmd_Sec", QStringLiteral("セキュリティ設定を行います。"), 46);
    Cmd_Sec->setIcon(Artwork::icon(Artwork::Picture::PadlockClosed));
    Cmd_ContactPosition =
        pictureButton("Cmd_ContactPosition", QStringLiteral("出会った場所を変更します。"), 46);
    Cmd_ContactPosition->setIcon(Artwork::icon(Artwork::Picture::Handshake));
    Cmd_Exit = pictureButton("Cmd_Exit", QStringLiteral("プログラムを終了します。"), 46);
    Cmd_Exit->setText(QStringLiteral("Bye!"));
    Cmd_Exit->setIcon(Artwork::icon(Artwork::Picture::Match));
    Cmd_Exit->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Cmd_Exit->setIconSize(QSize(26, 26));
    for (QToolButton* b : {Cmd_SEX, Cmd_Sec, Cmd_ContactPosition, Cmd_Exit})
        strip->addWidget(b);
    strip->addStretch();
    top->addLayout(strip);
    connect(Cmd_SEX, &QToolButton::clicked, this, &Frm_Main::Cmd_SEX_Click);
    connect(Cmd_Sec, &QToolButton::clicked, this, &Frm_Main::Cmd_Sec_Click);
    connect(Cmd_ContactPosition, &QToolButton::clicked, this, &Frm_Main::Cmd_ContactPosition_Click);
    connect(Cmd_Exit, &QToolButton::clicked, this, &Frm_Main::Cmd_Exit_Click);

    // List column: the meeting-place filter over the list of people.
    auto* listColumn = new QVBoxLayout;
    listColumn->setSpacing(3);
    Cmb_ContactPosition = named(new QComboBox, "Cmb_ContactPosition");
    Cmb_ContactPosition->setToolTip(QStringLiteral("出会った場所を切り替えます。"));
    Cmb_ContactPosition->setEditable(false);
    Cmb_ContactPosition->setMaxVisibleItems(20);
    // The box has a fixed width: measuring every place name for a size hint is wasted work.
    Cmb_ContactPosition->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Cmb_ContactPosition->setMinimumContentsLength(8);
    Lst_Name = named(new ContactList, "Lst_Name");
    Lst_Name->setToolTip(QStringLiteral("データ変更したい場合は右クリックして下さい。"));
    // Item views take no description from their tool tip: a screen reader is told both.
    Lst_Name->setAccessibleName(QStringLiteral("人の一覧"));
    Lst_Name->setAccessibleDescription(Lst_Name->toolTip());
    Lst_Name->setFixedWidth(196 - 18);
    Lst_Name->viewport()->installEventFilter(this);
    Lst_Name->installEventFilter(this);
    // The hidden twins: the codes of the filter's rows and the IDs of the list's rows.
    Lst_CD = named(new QListWidget(this), "Lst_CD");
    Lst_CD->hide();
    Cmb_ContactPosition->setFixedWidth(196);
    listColumn->addWidget(Cmb_ContactPosition);
    buildSearch();
    listColumn->addWidget(Txt_Search);
    auto* listAndIndex = new QHBoxLayout;
    listAndIndex->setSpacing(0);
    listAndIndex->addWidget(Lst_Name, 1);
    listAndIndex->addWidget(buildIndex());
    listColumn->addLayout(listAndIndex, 1);
    top->addLayout(listColumn);
    connect(Cmb_ContactPosition, &QComboBox::activated, this, [this] {
        if (!isLocked())
            Cmb_ContactPosition_Click();
    });
    connect(Lst_Name, &ContactList::rowSelected, this, &Frm_Main::Lst_Name_Click);
    // A click on the row that is already selected shows it again when the card shows somebody
    // else (the card keeps a saved person that the filter leaves out of the list).
    connect(Lst_Name, &QAbstractItemView::clicked, this, [this] {
        if (selectedContactId() != m_cardId)
            Lst_Name_Click();
    });

    top->addWidget(buildCard(), 1);
    outer->setStretchFactor(top, 1);

    // Full width: personal data, then the photos.
    auto* personal = new QGroupBox(QStringLiteral("個人情報"));
    auto* pg = new QGridLayout(personal);
    pg->setContentsMargins(6, 2, 6, 4);
    pg->setHorizontalSpacing(4);
    pg->setVerticalSpacing(2);
    Lab_Furigana = fieldLabel("Lab_Furigana");
    Lab_Name = fieldLabel("Lab_Name");
    Lab_Tel = fieldLabel("Lab_Tel");
    Lab_PHS = fieldLabel("Lab_PHS");
    Lab_PB = fieldLabel("Lab_PB");
    Lab_Handy = fieldLabel("Lab_Handy");
    Txt_Address = cardText("Txt_Address");
    Txt_Bikou = cardText("Txt_Bikou");
    pg->addWidget(captionLabel(QStringLiteral("ふりがな：")), 0, 0);
    pg->addWidget(Lab_Furigana, 0, 1, 1, 3);
    pg->addWidget(captionLabel(QStringLiteral("名前（本名）：")), 1, 0);
    pg->addWidget(Lab_Name, 1, 1, 1, 3);
    pg->addWidget(captionLabel(QStringLiteral("電話番号：")), 2, 0);
    pg->addWidget(Lab_Tel, 2, 1);
    pg->addWidget(captionLabel(QStringLiteral("ＰＨＳ：")), 2, 2);
    pg->addWidget(Lab_PHS, 2, 3);
    pg->addWidget(captionLabel(QStringLiteral("ポケットベル：")), 3, 0);
    pg->addWidget(Lab_PB, 3, 1);
    pg->addWidget(captionLabel(QStringLiteral("携帯：")), 3, 2);
    pg->addWidget(Lab_Handy, 3, 3);
    pg->addWidget(captionLabel(QStringLiteral("住所：")), 0, 4);
    pg->addWidget(Txt_Address, 0, 5, 2, 1);
    pg->addWidget(captionLabel(QStringLiteral("備考：")), 2, 4);
    pg->addWidget(Txt_Bikou, 2, 5, 2, 1);
    pg->setColumnStretch(1, 1);
    pg->setColumnStretch(3, 1);
    pg->setColumnStretch(5, 2);
    personal->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    outer->addWidget(personal);

    auto* photos = new QGroupBox(QStringLiteral("写真"));
    auto* ph = new QHBoxLayout(photos);
    ph->setContentsMargins(6, 2, 6, 4);
    for (int i = 0; i < 3; ++i) {
        auto* p = new QLabel;
        p->setObjectName(QStringLiteral("Ima_Syasin_%1").arg(i));
        p->setFixedSize(166, 131);
        p->setScaledContents(true);
        p->setFrameShape(QFrame::Panel);
        p->setFrameShadow(QFrame::Sunken);
        p->setToolTip(QStringLiteral("クリックすると拡大表示します。"));
        p->setCursor(Artwork::cursor(Artwork::Pointer::Magnifier));
        p->installEventFilter(this);
        Ima_Syasin[size_t(i)] = p;
        ph->addWidget(p);
    }
    photos->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    outer->addWidget(photos);

    setCentralWidget(central);

    // What each field of the card is, for a screen reader: the labels' own text is the value
    // (and is empty until somebody is shown), so the field's caption goes into the description.
    const std::pair<QWidget*, const char*> fields[] = {
        {Lab_Birth, "誕生日"},
        {Lab_LastUpdateTime, "最終更新日"},
        {Lab_InsertTime, "データ作成日"},
        {Lab_NickName, "ニックネーム"},
        {Lab_Age, "年齢"},
        {Lab_SEX, "性別"},
        {Lab_ContactPosition, "出会った場所"},
        {Lab_ContactEtc, "出会った場所の追記"},
        {Lab_MailAddress, "メールアドレス１"},
        {Lab_MailAddress2, "メールアドレス２"},
        {Lab_HP, "ホームページ１"},
        {Lab_HP2, "ホームページ２"},
        {Lab_Furigana, "ふりがな"},
        {Lab_Name, "名前（本名）"},
        {Lab_Tel, "電話番号"},
        {Lab_PHS, "ＰＨＳ"},
        {Lab_PB, "ポケットベル"},
        {Lab_Handy, "携帯"},
        {Txt_Address, "住所"},
        {Txt_Bikou, "備考"},
    };
    for (const auto& [widget, caption] : fields)
        widget->setAccessibleDescription(QString::fromUtf8(caption));
    // The photos have no text; their tool tip stays their description.
    for (int i = 0; i < 3; ++i)
        Ima_Syasin[size_t(i)]->setAccessibleName(QStringLiteral("写真") + QChar(u'１' + i));
}

QWidget* Frm_Main::buildCard()
{
    auto* card = new QWidget;
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);

    auto* dates = new QHBoxLayout;
    dates->setSpacing(8);
    const QFont small = scaledFont(font(), 0.85);
    Lab_Birth = named(new QLabel, "Lab_Birth");
    Lab_LastUpdateTime = named(new QLabel, "Lab_LastUpdateTime");
    Lab_InsertTime = named(new QLabel, "Lab_InsertTime");
    dates->addStretch();
    for (QLabel* l : {Lab_Birth, Lab_LastUpdateTime, Lab_InsertTime}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setTextFormat(Qt::PlainText);
        l->setFont(small);
        dates->addWidget(l);
    }
    v->addLayout(dates);

    // The headings are drawn bold, in a face loaded with the first card (see
    // boldenCardHeadings): at start they are empty, and the face would only hold memory.
    const QFont big = scaledFont(font(), 1.6);
    auto* heading = new QHBoxLayout;
    Lab_NickName = named(new QLabel, "Lab_NickName");
    Lab_Age = named(new QLabel, "Lab_Age");
    Lab_SEX = named(new QLabel, "Lab_SEX");
    for (QLabel* l : {Lab_NickName, Lab_Age, Lab_SEX}) {
        l->setFont(big);
        l->setTextFormat(Qt::PlainText);
    }
    Lab_NickName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    heading->addWidget(Lab_NickName, 1);
    heading->addWidget(Lab_Age);
    heading->addWidget(Lab_SEX);
    v->addLayout(heading);

    auto* meeting = new QGroupBox(QStringLiteral("出会い"));
    auto* mh = new QHBoxLayout(meeting);
    mh->setContentsMargins(6, 2, 6, 4);
    const QFont bold = scaledFont(font(), 1.2);
    Lab_ContactPosition = named(new QLabel, "Lab_ContactPosition");
    Lab_ContactEtc = named(new QLabel, "Lab_ContactEtc");
    for (QLabel* l : {Lab_ContactPosition, Lab_ContactEtc}) {
        l->setFont(bold);
        l->setTextFormat(Qt::PlainText);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    Cmd_PstTuiki = copyButton(
        "Cmd_PstTuiki", QStringLiteral("出会った場所の追記項目をクリップボードにコピーします。"));
    mh->addWidget(Lab_ContactPosition, 1);
    mh->addWidget(Lab_ContactEtc, 1);
    mh->addWidget(Cmd_PstTuiki);
    v->addWidget(meeting);

    auto* internet = new QGroupBox(QStringLiteral("インターネット関連情報"));
    auto* ig = new QGridLayout(internet);
    ig->setContentsMargins(6, 2, 6, 4);
    ig->setVerticalSpacing(2);
    ig->setHorizontalSpacing(4);
    Lab_MailAddress = fieldLabel("Lab_MailAddress");
    Lab_MailAddress2 = fieldLabel("Lab_MailAddress2");
    Lab_HP = fieldLabel("Lab_HP");
    Lab_HP2 = fieldLabel("Lab_HP2");
    for (QLabel* l : {Lab_MailAddress, Lab_MailAddress2})
        l->setCursor(Artwork::cursor(Artwork::Pointer::MailPen));
    for (QLabel* l : {Lab_HP, Lab_HP2})
        l->setCursor(Artwork::cursor(Artwork::Pointer::Globe));
    const QString mailTip = QStringLiteral("メールアドレスをクリップボードにコピーします。");
    const QString hpTip = QStringLiteral("ホームページをクリップボードにコピーします。");
    Cmd_PstMail = copyButton("Cmd_PstMail", mailTip);
    Cmd_PstMail2 = copyButton("Cmd_PstMail2", mailTip);
    Cmd_PstHP = copyButton("Cmd_PstHP", hpTip);
    Cmd_PstHP2 = copyButton("Cmd_PstHP2", hpTip);
    ig->addWidget(captionLabel(QStringLiteral("メールアドレス：")), 0, 0);
    ig->addWidget(Lab_MailAddress, 0, 1);
    ig->addWidget(Cmd_PstMail, 0, 2);
    ig->addWidget(Lab_MailAddress2, 1, 1);
    ig->addWidget(Cmd_PstMail2, 1, 2);
    ig->addWidget(captionLabel(QStringLiteral("ホームページ：")), 2, 0);
    ig->addWidget(Lab_HP, 2, 1);
    ig->addWidget(Cmd_PstHP, 2, 2);
    ig->addWidget(Lab_HP2, 3, 1);
    ig->addWidget(Cmd_PstHP2, 3, 2);
    ig->setColumnStretch(1, 1);
    v->addWidget(internet);

    const QString mailKind = QStringLiteral("メールアドレス「 ");
    const QString hpKind = QStringLiteral("ホームページアドレス「 ");
    const std::tuple<QToolButton*, QLabel*, QString> copies[] = {
        {Cmd_PstMail, Lab_MailAddress, mailKind},
        {Cmd_PstMail2, Lab_MailAddress2, mailKind},
        {Cmd_PstHP, Lab_HP, hpKind},
        {Cmd_PstHP2, Lab_HP2, hpKind},
        {Cmd_PstTuiki, Lab_ContactEtc, QStringLiteral("出会った場所の追記項目「 ")},
    };
    for (const auto& [button, label, kind] : copies) {
        connect(button, &QToolButton::clicked, this, [this, label = label, kind = kind] {
            Launch::CopyLabelToClipboard(this, label, kind);
        });
    }
    for (QLabel* l : {Lab_MailAddress, Lab_MailAddress2, Lab_HP, Lab_HP2})
        l->installEventFilter(this);
    v->addStretch();
    return card;
}

Frm_Main::LoadResult Frm_Main::Form_Load()
{
    // Place the window at its saved position (twips, frame included), unless that would leave
    // its title bar on no screen (a monitor unplugged since): then where a first run puts it.
    const QPoint saved(Twips::toPx(m_state.StartLeft), Twips::toPx(m_state.StartTop));
    move(titleBarReachable(saved, width()) ? saved : QPoint(0, 0));
    setSexPicture(m_state.SexFilter);

    if (!DatabaseSession::ClaimDatabase(m_state, this))
        return LoadResult::EndProgram;
    switch (DatabaseSession::OpenContactDb(m_state, this)) {
    case DatabaseSession::OpenOutcome::EndProgram:
        return LoadResult::EndProgram;
    case DatabaseSession::OpenOutcome::Recovered:
        // After a recovery the window appears at once, before its lists are filled.
        setWindowTitle(m_state.AppTitle);
        show();
        break;
    case DatabaseSession::OpenOutcome::Opened:
        break;
    }

    FillMainPlaceCombo();
    if (DatabaseSession::UpgradeSchema(m_state, this) ==
        DatabaseSession::UpgradeOutcome::EndProgram)
        return LoadResult::EndProgram;

    // Choosing "全て" lists everybody of the current sex filter.
    Cmb_ContactPosition->setCurrentIndex(0);
    Cmb_ContactPosition_Click();

    syncAtStart();
    if (m_state.SecurityLocked == -1) {
        LockMainWindow();
        return LoadResult::Loaded;
    }
    Cmd_Sec->setEnabled(false);
    announceBirthdays();
    return LoadResult::Loaded;
}

void Frm_Main::announceBirthdays()
{
    const auto names = ContactStore(*m_state.ContactDb).birthdaysOn(Clock::today());
    if (!names) {
        qCWarning(lcWindows) << "birthdays not read:" << names.error();
        return;
    }
    for (const QString& name : *names)
        Dialogs::notice(this,
                        QStringLiteral("今日は [ ") + name + QStringLiteral(" ]　さんの誕生日です"),
                        Dialogs::Icon::Information);
}

void Frm_Main::FillContactList(qint16 filter, qint16 placeCode)
{
    QString error;
    auto rows = Listing::contacts(*m_state.ContactDb, filter, placeCode, m_state.ListOrder, &error);
    m_listed = rows ? std::move(*rows) : Listing::ContactRows();
    showListed();
    if (!rows)
        Dialogs::notice(this, QStringLiteral("一覧を読み込めませんでした。\n") + error);
}

void Frm_Main::FillMainPlaceCombo()
{
    const QSignalBlocker block(Cmb_ContactPosition);
    Cmb_ContactPosition->clear();
    Lst_CD->clear();
    Cmb_ContactPosition->addItem(QStringLiteral("全て"));
    Lst_CD->addItem(QString::number(AllPlacesCode));
    // Without the places the filter offers 全て alone.
    if (!Listing::forEachPlace(*m_state.ContactDb,
                               [this](const QString& name, const QString& code) {
                                   Cmb_ContactPosition->addItem(name);
                                   Lst_CD->addItem(code);
                               }))
        qCWarning(lcWindows) << "places not read for the filter:" << m_state.ContactDb->lastError();
    Cmb_ContactPosition->setCurrentIndex(0);
}

void Frm_Main::RebuildPlaceFilter()
{
    const int row = Cmb_ContactPosition->currentIndex();
    const QString name = Cmb_ContactPosition->currentText();
    const QListWidgetItem* item = row > 0 ? Lst_CD->item(row) : nullptr;
    const bool placeChosen = item != nullptr;
    const QString code = placeChosen ? item->text() : QString();
    FillMainPlaceCombo();
    if (placeChosen) {
        // A code may name another place in the file now, or none: only the same code under
        // the same name is the same place.
        for (int i = 1; i < Lst_CD->count(); ++i) {
            if (Lst_CD->item(i)->text() == code && Cmb_ContactPosition->itemText(i) == name) {
                Cmb_ContactPosition->setCurrentIndex(i);
                break;
            }
        }
    }
    Cmb_ContactPosition_Click();
}

qint16 Frm_Main::selectedPlaceCode() const
{
    const int row = Cmb_ContactPosition->currentIndex();
    const QListWidgetItem* item = row >= 0 ? Lst_CD->item(row) : nullptr;
    if (!item)
        return AllPlacesCode;
    bool ok = false;
    const double code = std::floor(item->text().toDouble(&ok));
    if (!ok || code < -32768 || code > 32767)
        return AllPlacesCode;
    return qint16(code);
}

int Frm_Main::selectedContactRow() const
{
    return Lst_Name->selectedRow();
}

std::optional<ContactId> Frm_Main::selectedContactId() const
{
    const int row = selectedContactRow();
    if (row < 0 || row >= Lst_ID.size())
        return std::nullopt;
    return Lst_ID.at(row);
}

void Frm_Main::Cmb_ContactPosition_Click()
{
    BusyCursor::on();
    FillContactList(m_state.SexFilter, selectedPlaceCode());
    BusyCursor::off();
}

void Frm_Main::setButtonPictureFromFile(QToolButton* button, const QString& fileName)
{
    const QString path = m_state.programFile(fileName);
    const QIcon icon(path);
    // A missing icon file leaves the button as it was; the filter itself still changes.
    if (QFileInfo::exists(path) && !icon.isNull())
        button->setIcon(icon);
}

void Frm_Main::setSexPicture(qint16 filter)
{
    switch (filter) {
    case 1:
        setButtonPictureFromFile(Cmd_SEX, QStringLiteral("Misc27.ico"));
        break;
    case 2:
        setButtonPictureFromFile(Cmd_SEX, QStringLiteral("Misc26.ico"));
        break;
    case 3:
        setButtonPictureFromFile(Cmd_SEX, QStringLiteral("Misc28.ico"));
        break;
    default:
        break;
    }
}

void Frm_Main::Cmd_SEX_Click()
{
    if (isLocked())
        return;
    BusyCursor::on();
    // men only -> women only -> everybody -> men only; the picture shows the new filter.
    switch (m_state.SexFilter) {
    case 1:
        m_state.SexFilter = 2;
        break;
    case 2:
        m_state.SexFilter = 3;
        break;
    case 3:
        m_state.SexFilter = 1;
        break;
    default:
        break;
    }
    setSexPicture(m_state.SexFilter);
    FillContactList(m_state.SexFilter, selectedPlaceCode());
    BusyCursor::off();
}

void Frm_Main::Lst_Name_Click()
{
    if (isLocked())
        return;
    const std::optional<ContactId> id = selectedContactId();
    if (!id)
        return;
    BusyCursor::on();
    ShowContactCard(*id);
    BusyCursor::off();
}

bool Frm_Main::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Lst_Name->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            // The right button opens the pop-up menu and leaves the selection alone.
            Lst_Name_MouseDown(mouse->globalPosition().toPoint());
            return true;
        }
    }
    if ((watched == Lst_Name->viewport() || watched == Lst_Name) &&
        event->type() == QEvent::ContextMenu) {
        // The mouse's menu opened at the press; the keyboard's opens at the selected row.
        if (static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard)
            Lst_Name_MouseDown(keyboardMenuPoint());
        return true;
    }
    if (watched == Lst_Name && event->type() == QEvent::KeyPress) {
        // The menu key and Shift+F10 open the pop-up menu, as on the rest of the desktop.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Menu ||
            (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            Lst_Name_MouseDown(keyboardMenuPoint());
            return true;
        }
    }
    if (watched == Txt_Search && event->type() == QEvent::FocusIn && !isLocked())
        prepareSearch();
    if (watched == Txt_Search && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !Txt_Search->text().isEmpty()) {
        // Esc empties the search: everybody of the filters is listed again.
        Txt_Search->clear();
        return true;
    }
    const bool addressLabel = watched == Lab_MailAddress || watched == Lab_MailAddress2 ||
                              watched == Lab_HP || watched == Lab_HP2;
    if (addressLabel && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        m_pressedLabel = static_cast<QLabel*>(watched);
    if (addressLabel && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        auto* label = static_cast<QLabel*>(watched);
        // Only a click starts the program: pressed and released on the same label, as a button.
        const bool click =
            m_pressedLabel == label &&
            label->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
        m_pressedLabel = nullptr;
        if (click && (label == Lab_MailAddress || label == Lab_MailAddress2))
            Launch::LaunchMailer(m_state, this, label->text());
        else if (click)
            Launch::LaunchBrowser(m_state, this, label->text());
    }
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < 3; ++i) {
            if (watched == Ima_Syasin[size_t(i)]) {
                Ima_Syasin_Click(i);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

QPoint Frm_Main::keyboardMenuPoint() const
{
    const int row = selectedContactRow();
    const QRect r = row >= 0 ? Lst_Name->rowRect(row) : QRect();
    const QPoint local =
        r.isValid() && Lst_Name->viewport()->rect().intersects(r) ? r.bottomLeft() : QPoint(0, 0);
    return Lst_Name->viewport()->mapToGlobal(local);
}

bool Frm_Main::isLocked() const
{
    return m_state.SecurityLocked == -1;
}

bool Frm_Main::titleBarReachable(const QPoint& framePos, int width)
{
    // The strip the title bar takes: enough of it must lie on a screen's free area for the
    // user to grab it with the mouse.
    const QRect titleBar(framePos, QSize(width, 24));
    const int needed = std::min(100, width);
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect seen = screen->availableGeometry().intersected(titleBar);
        if (seen.width() >= needed && seen.height() >= titleBar.height() / 2)
            return true;
    }
    return false;
}

void Frm_Main::Lst_Name_MouseDown(const QPoint& globalPos)
{
    // The list is disabled while locked, but a disabled widget still passes mouse events to
    // its event filters: the lock is checked here, not left to the enabled state.
    if (isLocked())
        return;
    const bool selected = selectedContactRow() >= 0;
    Mnu_Up->setVisible(selected);
    Mnu_Del->setVisible(selected);
    Mnu_Ins->setVisible(true);
    Mnu_Data->popup(globalPos);
}

void Frm_Main::Mnu_Ins_Click()
{
    if (isLocked())
        return;
    BusyCursor::on();
    m_state.EditMode = 1;
    makeEditor()->exec();
}

void Frm_Main::Mnu_Up_Click()
{
    if (isLocked() || selectedContactRow() < 0)
        return;
    BusyCursor::on();
    m_state.EditMode = 2;
    makeEditor()->exec();
}

void Frm_Main::Mnu_Del_Click()
{
    if (isLocked())
        return;
    const int row = selectedContactRow();
    const std::optional<ContactId> id = selectedContactId();
    if (row < 0 || !id)
        return;
    const QString question =
        Lst_Name->text(row) + QStringLiteral(" さんを削除します。よろしいですか？");
    if (!Dialogs::askYesNo(this, question, Dialogs::Icon::Warning, Dialogs::Answer::No))
        return;
    if (const DbStatus removed = ContactStore(*m_state.ContactDb).remove(*id); !removed)
        Dialogs::notice(this, QStringLiteral("データを削除できませんでした。\n") + removed.error());
    peopleChanged();
    FillContactList(m_state.SexFilter, selectedPlaceCode());
    ClearContactCard();
}

void Frm_Main::Mnu_Set_Click()
{
    if (isLocked())
        return;
    makePreferencesWindow()->exec();
}

void Frm_Main::Mnu_SetData_Click()
{
    if (isLocked())
        return;
    // Compaction and restore replace the file under a running sync: they wait for its end.
    if (m_sync) {
        Dialogs::notice(this,
                        QStringLiteral("同期しています。終わってからもう一度選んでください。"),
                        Dialogs::Icon::Information);
        return;
    }
    makeMaintenanceWindow()->exec();
}

void Frm_Main::Mnu_Readings_Click()
{
    if (isLocked())
        return;
    Frm_Readings readings(*m_state.ContactDb, this);
    connect(&readings, &Frm_Readings::readingsStored, this, [this] {
        peopleChanged();
        FillContactList(m_state.SexFilter, selectedPlaceCode());
        if (m_cardId)
            ShowContactCard(*m_cardId);
    });
    readings.exec();
}

void Frm_Main::Mnu_Import_Click()
{
    if (isLocked() || !m_state.ContactDb)
        return;
    Frm_Import import(m_state, this);
    import.openFolder(QDir::homePath());
    // The import may have made a place: the filter is rebuilt and everybody of the current
    // sex filter listed, as after the place manager.
    connect(&import, &Frm_Import::peopleImported, this, [this] {
        peopleChanged();
        FillMainPlaceCombo();
        Cmb_ContactPosition->setCurrentIndex(0);
        Cmb_ContactPosition_Click();
    });
    import.exec();
}

void Frm_Main::Mnu_ExportVCard_Click()
{
    if (isLocked() || !m_state.ContactDb)
        return;
    Frm_ExportVCard exporter(m_state, Lst_ID, selectedContactId(), this);
    exporter.openFolder(QDir::homePath());
    exporter.exec();
}

void Frm_Main::Mnu_About_Click()
{
    Frm_About about(m_state, this, this);
    about.exec();
}

void Frm_Main::Cmd_ContactPosition_Click()
{
    if (isLocked())
        return;
    makePlaceManager()->exec();
}

std::unique_ptr<Frm_R> Frm_Main::makeEditor()
{
    auto editor = std::make_unique<Frm_R>(
        m_state, *this, m_state.EditMode == 2 ? selectedContactId() : std::nullopt, this);
    connect(editor.get(), &Frm_R::saved, this, [this](ContactId id) {
        peopleChanged();
        FillContactList(m_state.SexFilter, selectedPlaceCode());
        // The saved person is shown even when the filter leaves them out of the list.
        ShowContactCard(id);
    });
    connect(editor.get(), &Frm_R::changesDropped, this, [this] {
        if (const auto id = selectedContactId())
            ShowContactCard(*id);
    });
    return editor;
}

std::unique_ptr<Frm_ContactPosition> Frm_Main::makePlaceManager()
{
    auto manager = std::make_unique<Frm_ContactPosition>(m_state, *this, this);
    // The card may show someone who has just gone with a place.
    connect(manager.get(), &Frm_ContactPosition::peopleRemoved, this, &Frm_Main::ClearCardIfGone);
    // The list must reflect every change made there, and a filter row may name a place that
    // is gone: the filter is rebuilt and everybody of the current sex filter listed.
    connect(manager.get(), &Frm_ContactPosition::closed, this, [this] {
        peopleChanged();
        FillMainPlaceCombo();
        Cmb_ContactPosition->setCurrentIndex(0);
        Cmb_ContactPosition_Click();
    });
    return manager;
}

std::unique_ptr<Frm_Disk> Frm_Main::makeMaintenanceWindow()
{
    auto window = std::make_unique<Frm_Disk>(m_state, *this, this);
    // The places are those of the restored file now: the filter is built from them, keeping
    // the chosen place only when the file still holds it under the same code and name (a
    // code alone may name another place there, or none), else choosing 全て; the list
    // follows the filter.
    connect(window.get(), &Frm_Disk::databaseReplaced, this, [this] {
        peopleChanged();
        ClearContactCard();
        RebuildPlaceFilter();
    });
    return window;
}

std::unique_ptr<Frm_Set> Frm_Main::makePreferencesWindow()
{
    auto window = std::make_unique<Frm_Set>(m_state, m_settings, *this, this);
    // Saving never locks the window; it only offers the lock button or takes it away.
    connect(window.get(), &Frm_Set::lockSwitched, Cmd_Sec, &QToolButton::setEnabled);
    return window;
}

void Frm_Main::Cmd_Sec_Click()
{
    if (m_state.SecurityLocked == 0) {
        if (!Dialogs::askYesNo(this,
                               QStringLiteral("セキュリティ機能を起動します。\n"
                                              "解除するにはパスワードが必要ですがよろしいですか？"),
                               Dialogs::Icon::Warning, Dialogs::Answer::Yes))
            return;
        m_state.SecurityLocked = -1;
        LockMainWindow();
    } else if (m_state.SecurityLocked == -1) {
        // What is typed is masked; Cancel counts as an empty answer.
        const QString typed =
            Dialogs::input(this,
                           QStringLiteral("セキュリティを解除します。パスワードを入力して下さい。"),
                           true)
                .value_or(QString());
        if (!Password::matches(typed, m_state.Password)) {
            Dialogs::notice(this, QStringLiteral("パスワードが違います！"));
            return;
        }
        m_state.SecurityLocked = 0;
        UnlockMainWindow();
        syncAfterUnlock();
    }
}

void Frm_Main::LockMainWindow()
{
    Lst_Name->setEnabled(false);
    Cmd_SEX->setEnabled(false);
    Mnu_Set->setEnabled(false);
    Mnu_SetData->setEnabled(false);
    Mnu_Readings->setEnabled(false);
    Mnu_Import->setEnabled(false);
    Mnu_ExportVCard->setEnabled(false);
    Mnu_SyncAccount->setEnabled(false);
    Mnu_Sync->setEnabled(false);
    Cmb_ContactPosition->setEnabled(false);
    // The meeting-place manager lists and deletes everybody: it is locked too.
    Cmd_ContactPosition->setEnabled(false);
    // The search, the index, the order and the birthdays show people as the list does.
    setListViewsEnabled(false);
    setButtonPictureFromFile(Cmd_Sec, QStringLiteral("Secur02b.ico"));
}

void Frm_Main::UnlockMainWindow()
{
    Lst_Name->setEnabled(true);
    Cmd_SEX->setEnabled(true);
    Mnu_Set->setEnabled(true);
    Mnu_SetData->setEnabled(true);
    Mnu_Readings->setEnabled(true);
    Mnu_Import->setEnabled(true);
    Mnu_ExportVCard->setEnabled(true);
    Mnu_SyncAccount->setEnabled(true);
    Mnu_Sync->setEnabled(true);
    Cmb_ContactPosition->setEnabled(true);
    Cmd_ContactPosition->setEnabled(true);
    setListViewsEnabled(true);
    setButtonPictureFromFile(Cmd_Sec, QStringLiteral("Secur02a.ico"));
}

void Frm_Main::Cmd_Exit_Click()
{
    const QString question = QStringLiteral("「　") + m_state.AppTitle +
                             QStringLiteral("　」を終了します。よろしいですか？");
    if (Dialogs::message(this, question, Dialogs::Icon::Warning, Dialogs::Buttons::YesNo,
                         Dialogs::Answer::No) == Dialogs::Answer::No)
        return;
    close();
}

void Frm_Main::changeEvent(QEvent* event)
{
    // Whenever the window becomes active again the normal pointer returns.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        BusyCursor::off();
    QMainWindow::changeEvent(event);
}

void Frm_Main::closeEvent(QCloseEvent* event)
{
    // A last sync first, when the account asks for one: the window closes once it has ended.
    if (!m_unloaded && syncBeforeClosing()) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

void Frm_Main::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    // A sync still under way stops before the book closes, between two of its steps: what it
    // applied is committed, and the next sync goes on from there.
    delete m_sync;
    delete m_syncProgress;
    // The position is stored as 16-bit twips; a window far off the screen is clamped.
    auto clamp16 = [](int px) {
        const double twips = std::round(Twips::fromPx(px));
        return qint16(std::clamp(twips, -32768.0, 32767.0));
    };
    m_settings.SaveOnClosing(clamp16(pos().y()), clamp16(pos().x()), m_state.SexFilter);
    DatabaseSession::CloseContactDb(m_state);
    DatabaseSession::ReleaseDatabase();
}
