#pragma once

#include "core/ContactId.h"
#include "db/Listing.h"
#include "db/SearchIndex.h"
#include "sync/SyncEngine.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QListWidget;
class ContactList;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QLineEdit;
class QActionGroup;
class Frm_Birthdays;
class QToolButton;
struct AppState;
class SettingsStore;
class Frm_R;
class Frm_ContactPosition;
class Frm_Disk;
class Frm_Set;
class Frm_SyncProgress;
class QTimer;

// The program's main window: the filtered list of people on the left, the card of the
// selected person on the right and below.
class Frm_Main : public QMainWindow
{
    Q_OBJECT

public:
    Frm_Main(AppState& state, SettingsStore& settings, QWidget* parent = nullptr);
    ~Frm_Main() override;

    enum class LoadResult { Loaded, EndProgram };
    // The load sequence: place the window, open the database, fill the filters and the list,
    // then lock the window or announce today's birthdays. EndProgram when no database could
    // be opened: the window must then be discarded without being shown or saved.
    LoadResult Form_Load();

    AppState& state() { return m_state; }

    // The list of people for a filter and a meeting-place code, in the chosen order and
    // narrowed by the search field.
    void FillContactList(qint16 filter, qint16 placeCode);
    // The people changed in the file: what the search looks in is read again when next needed.
    void peopleChanged();
    // Makes the person the selected row of the list, clearing the search and then widening
    // the filters when they hide them. False when the person is not stored.
    bool selectPerson(ContactId id);
    void FillMainPlaceCombo();
    // Rebuilds the meeting-place filter from the file, for when the places under it may have
    // changed (a restored database): the chosen place stays chosen when a place of the same
    // code and name is still stored, else "全て" is chosen; the list is refilled either way.
    void RebuildPlaceFilter();
    // The code of the meeting place chosen in the filter (the all-places code for "全て").
    qint16 selectedPlaceCode() const;
    // The row of the list that is selected, or -1.
    int selectedContactRow() const;
    // The ID of the selected person, or nothing.
    std::optional<ContactId> selectedContactId() const;

    // The card: one person's data, age and photos. A person that is no longer stored (or
    // whose meeting place is gone) leaves the card empty.
    void ShowContactCard(ContactId id);
    void ClearContactCard();
    // Empties the card when the person it shows is no longer stored (or their place is gone).
    void ClearCardIfGone();
    void LoadCardPhotos(ContactId id);
    // A click on photo 0, 1 or 2 of the card.
    void Ima_Syasin_Click(int index);

    // The box in which the card shows a photo, in pixels.
    static QSize photoBoxSize() { return {166, 131}; }

    void LockMainWindow();
    void UnlockMainWindow();

    // The dialogs this window opens, each with what it reports wired to what this window
    // then shows: a saved person, changed places, a replaced database, a switched lock.
    // The editor works in the state's edit mode, on the selected person in modify mode.
    std::unique_ptr<Frm_R> makeEditor();
    std::unique_ptr<Frm_ContactPosition> makePlaceManager();
    std::unique_ptr<Frm_Disk> makeMaintenanceWindow();
    std::unique_ptr<Frm_Set> makePreferencesWindow();

    // Controls, named as the rest of the program refers to them.
    QToolButton* Cmd_SEX = nullptr;
    QToolButton* Cmd_Sec = nullptr;
    QToolButton* Cmd_ContactPosition = nullptr;
    QToolButton* Cmd_Exit = nullptr;
    QComboBox* Cmb_ContactPosition = nullptr;
    ContactList* Lst_Name = nullptr;
    QListWidget* Lst_CD = nullptr;
    // The IDs of the list's rows, row for row. Kept as plain numbers rather than a hidden list
    // widget: the list is refilled with tens of thousands of rows.
    QList<ContactId> Lst_ID;
    // Narrows the list as the user types; the index jumps to the first person of a kana row.
    QLineEdit* Txt_Search = nullptr;
    std::array<QToolButton*, 12> Cmd_Index{};

    QLabel* Lab_Birth = nullptr;
    QLabel* Lab_LastUpdateTime = nullptr;
    QLabel* Lab_InsertTime = nullptr;
    QLabel* Lab_NickName = nullptr;
    QLabel* Lab_Age = nullptr;
    QLabel* Lab_SEX = nullptr;
    QLabel* Lab_ContactPosition = nullptr;
    QLabel* Lab_ContactEtc = nullptr;
    QToolButton* Cmd_PstTuiki = nullptr;
    QLabel* Lab_MailAddress = nullptr;
    QLabel* Lab_MailAddress2 = nullptr;
    QLabel* Lab_HP = nullptr;
    QLabel* Lab_HP2 = nullptr;
    QToolButton* Cmd_PstMail = nullptr;
    QToolButton* Cmd_PstMail2 = nullptr;
    QToolButton* Cmd_PstHP = nullptr;
    QToolButton* Cmd_PstHP2 = nullptr;
    QLabel* Lab_Furigana = nullptr;
    QLabel* Lab_Name = nullptr;
    QLabel* Lab_Tel = nullptr;
    QLabel* Lab_PHS = nullptr;
    QLabel* Lab_PB = nullptr;
    QLabel* Lab_Handy = nullptr;
    QPlainTextEdit* Txt_Address = nullptr;
    QPlainTextEdit* Txt_Bikou = nullptr;
    std::array<QLabel*, 3> Ima_Syasin{};

    QMenu* Mnu_Setting = nullptr;
    QAction* Mnu_Set = nullptr;
    QAction* Mnu_SetData = nullptr;
    QAction* Mnu_Readings = nullptr;
    QAction* Mnu_Import = nullptr;
    QAction* Mnu_ExportVCard = nullptr;
    QAction* Mnu_SyncAccount = nullptr;
    QAction* Mnu_Sync = nullptr;
    QAction* Mnu_About = nullptr;
    QMenu* Mnu_Data = nullptr;
    QAction* Mnu_Ins = nullptr;
    QAction* Mnu_Up = nullptr;
    QAction* Mnu_Del = nullptr;
    QMenu* Mnu_View = nullptr;
    QAction* Mnu_Birthdays = nullptr;
    QAction* Mnu_OrderByNickname = nullptr;
    QAction* Mnu_OrderByReading = nullptr;

public slots:
    void Cmb_ContactPosition_Click();
    void Cmd_SEX_Click();
    void Lst_Name_Click();
    void Mnu_Ins_Click();
    void Mnu_Up_Click();
    void Mnu_Del_Click();
    void Mnu_Set_Click();
    void Mnu_SetData_Click();
    void Mnu_Readings_Click();
    void Mnu_Import_Click();
    void Mnu_ExportVCard_Click();
    void Mnu_SyncAccount_Click();
    // Syncs the book with the account's address book; the window stays usable meanwhile.
    void Mnu_Sync_Click();
    void Mnu_About_Click();
    void Cmd_ContactPosition_Click();
    void Cmd_Sec_Click();
    void Cmd_Exit_Click();
    void Txt_Search_Change();
    void Cmd_Index_Click(int section);
    void Mnu_Order_Click(Listing::ListOrder order);
    void Mnu_Birthdays_Click();

signals:
    // A sync has ended and what it found was shown (behind the lock: once it was lifted).
    void syncEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    // The search field and the index beside the list.
    QWidget* buildIndex();
    void buildSearch();
    // Shows the rows of the filter that the search words let through.
    void showListed();
    // Reads what the search looks in, unless it is read already: when the search field takes
    // the focus, so that the first key typed does not wait for it.
    void prepareSearch();
    void setListViewsEnabled(bool enabled);
    QWidget* buildCard();
    // The card's headings take their bold face once, with the first person shown.
    void boldenCardHeadings();
    // Opens the pop-up menu of the list at a point of the screen.
    void Lst_Name_MouseDown(const QPoint& globalPos);
    // Where the keyboard opens the pop-up menu: under the selected row, else the list's corner.
    QPoint keyboardMenuPoint() const;
    bool isLocked() const;
    // Whether a window whose frame stands at `framePos` shows enough of its title bar on one
    // of the screens for the user to grab it.
    static bool titleBarReachable(const QPoint& framePos, int width);
    void setSexPicture(qint16 filter);
    void setButtonPictureFromFile(QToolButton* button, const QString& fileName);
    void announceBirthdays();
    void Form_Unload();

    // Syncing (MainSync.cpp). Only the menu's sync reports everything; the others speak when
    // there is something to look at or a new failure.
    enum class SyncTrigger { Menu, Start, Timer, Close };
    // Starts or stops the timer as the account asks.
    void scheduleSyncs();
    // The timer, and the sync at start when the account asks for it.
    void syncAtStart();
    void startSync(SyncTrigger trigger);
    void syncFinished(SyncTrigger trigger, SyncEngine::Summary summary);
    void showSyncResults(SyncTrigger trigger, SyncEngine::Summary summary);
    // What waited behind the lock: a sync that was due, what a sync found.
    void syncAfterUnlock();
    // True when the window must wait for a last sync before it closes.
    bool syncBeforeClosing();

    AppState& m_state;
    SettingsStore& m_settings;
    bool m_unloaded = false;
    // The person the card shows, if any.
    std::optional<ContactId> m_cardId;
    bool m_cardHeadingsBold = false;
    // Everybody of the sex and place filters, in list order; the list shows those of them
    // that the search words let through.
    Listing::ContactRows m_listed;
    QByteArray m_shownSections;
    QStringList m_searchWords;
    SearchIndex m_searchIndex;
    QPointer<Frm_Birthdays> m_birthdays;
    // The address label the left button went down on, so that only a click starts a program.
    QLabel* m_pressedLabel = nullptr;
    // The sync under way, if any; one at a time.
    QPointer<SyncEngine> m_sync;
    QPointer<Frm_SyncProgress> m_syncProgress;
    QTimer* m_syncTimer = nullptr;
    // A sync that was due while the window was locked, and how it was started.
    std::optional<SyncTrigger> m_syncDue;
    struct SyncResults {
        SyncTrigger trigger;
        SyncEngine::Summary summary;
    };
    // What a sync that ended behind the lock found.
    std::optional<SyncResults> m_syncResults;
    // The last failure of a sync the user did not start, said once.
    QString m_lastSyncError;
    bool m_closeSyncDone = false;
    bool m_closeAfterSync = false;
    // The password typed for the sync when the secret store holds none: kept for this run.
    QString m_syncPassword;
};
