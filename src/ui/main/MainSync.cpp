// The main window's part in syncing: the account window, syncs asked for from the menu, at
// start and close and on the timer, their progress, and what they found.
#include "ui/main/Frm_Main.h"

#include "core/Clock.h"
#include "core/Settings.h"
#include "db/ContactDb.h"
#include "platform/Dialogs.h"
#include "platform/SecretStore.h"
#include "sync/CardDavClient.h"
#include "sync/ClientThread.h"
#include "sync/SyncEngine.h"
#include "ui/AppState.h"
#include "ui/sync/Frm_SyncAccount.h"
#include "ui/sync/Frm_SyncConflicts.h"
#include "ui/sync/Frm_SyncProgress.h"
#include "ui/sync/SyncAccount.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace
{

// What a guarded sync is about to do, for the user to allow.
QString syncQuestion(const SyncEngine::Guard& guard)
{
    const QString what =
        guard.firstSync
            ? QStringLiteral("このアドレス帳をサーバーのアドレス帳と初めて同期します。"
                             "両方の人が一つにまとめられます。")
            : QStringLiteral("サーバーで多くの人が削除されています。同期するとこのアドレス帳"
                             "からも削除されます。");
    return what + QStringLiteral("\n\nサーバーから受け取る人: %1 人\n"
                                 "このアドレス帳から削除する人: %2 人\n"
                                 "サーバーへ送る人: %3 人\n\n"
                                 "同期の前にアドレス帳の写しを作ります。同期しますか？")
                      .arg(guard.fromServer)
                      .arg(guard.deletedHere)
                      .arg(guard.toServer);
}

QString syncReport(const SyncEngine::Summary& s)
{
    QString text = QStringLiteral("同期しました。\n\n"
                                  "受け取った人: 新しい人 %1 人、変わった人 %2 人、削除 %3 人\n"
                                  "送った人: 新しい人 %4 人、変わった人 %5 人、削除 %6 人")
                       .arg(s.receivedNew)
                       .arg(s.receivedChanged)
                       .arg(s.receivedDeleted)
                       .arg(s.sentNew)
                       .arg(s.sentChanged)
                       .arg(s.sentDeleted);
    if (!s.conflicts.isEmpty())
        text += QStringLiteral("\n\nこのパソコンとサーバーの両方で変えられた人: %1 人"
                               "（どちらの値にするかを次の画面で選んでください）")
                    .arg(s.conflicts.size());
    if (!s.newcomers.isEmpty())
        text += QStringLiteral("\n\n性別か出会った場所が書かれていなかったため、"
                               "同期の設定の値にした人: ") +
                s.newcomers.join(QStringLiteral("、"));
    if (!s.safetyCopy.isEmpty())
        text += QStringLiteral("\n\n同期の前のアドレス帳の写し: ") +
                QDir::toNativeSeparators(s.safetyCopy);
    return text;
}

bool configured(const SyncAccount& account)
{
    return !account.server.isEmpty() && !account.book.isEmpty() && QUrl(account.book).isValid();
}

// How long a sync runs before its progress window shows: one with nothing to do is over
// sooner, and no window flashes up for it.
constexpr int ProgressDelayMs = 400;

} // namespace

void Frm_Main::Mnu_SyncAccount_Click()
{
    // The account's password and the server's copy of the book: locked like the maintenance.
    if (isLocked())
        return;
    Frm_SyncAccount account(m_state, m_settings, this);
    account.exec();
    // The minutes between syncs may have changed.
    scheduleSyncs();
}

void Frm_Main::Mnu_Sync_Click()
{
    // The server's copy of the book is everybody's data: locked like the account itself.
    if (isLocked())
        return;
    startSync(SyncTrigger::Menu);
}

void Frm_Main::scheduleSyncs()
{
    if (!m_syncTimer) {
        m_syncTimer = new QTimer(this);
        m_syncTimer->setObjectName(QStringLiteral("Tmr_Sync"));
        connect(m_syncTimer, &QTimer::timeout, this, [this] { startSync(SyncTrigger::Timer); });
    }
    const SyncAccount account = SyncAccount::read(m_settings);
    if (configured(account) && account.minutes > 0) {
        const int interval = std::min(account.minutes, SyncAccount::MaxMinutes) * 60 * 1000;
        if (!m_syncTimer->isActive() || m_syncTimer->interval() != interval)
            m_syncTimer->start(interval);
    } else {
        m_syncTimer->stop();
    }
}

void Frm_Main::syncAtStart()
{
    scheduleSyncs();
    if (SyncAccount::read(m_settings).atStartAndClose)
        QTimer::singleShot(0, this, [this] { startSync(SyncTrigger::Start); });
}

void Frm_Main::startSync(SyncTrigger trigger)
{
    if (m_sync || !m_state.ContactDb || m_unloaded)
        return;
    const bool asked = trigger == SyncTrigger::Menu;
    // Nothing of the sync runs behind the lock: one that was due goes once it is lifted.
    if (isLocked()) {
        if (!asked)
            m_syncDue = trigger;
        return;
    }
    m_syncDue.reset();
    const SyncAccount account = SyncAccount::read(m_settings);
    if (!configured(account)) {
        if (asked)
            Dialogs::notice(this,
                            QStringLiteral("同期するアドレス帳が設定されていません。\n"
                                           "設定メニューの「同期の設定...」で設定してください。"),
                            Dialogs::Icon::Information);
        return;
    }
    QString password = SecretStore::read(SyncAccount::passwordKey()).value_or(QString());
    if (password.isEmpty())
        password = m_syncPassword;
    if (password.isEmpty()) {
        // Asked once a run, by a sync the user started or expects; the timer does not ask
        // again after the question was turned down.
        if (trigger == SyncTrigger::Timer || QApplication::activeModalWidget())
            return;
        const std::optional<QString> typed =
            Dialogs::input(this, QStringLiteral("同期のパスワードを入力して下さい。"), true);
        if (!typed || typed->isEmpty() || m_sync || isLocked())
            return;
        m_syncPassword = *typed;
        password = *typed;
    }

    // The client works on a thread of its own and goes with the engine.
    auto* network = new ClientThread;
    network->client().setCredentials(account.user, password);
    network->client().setAcceptedCertificate(account.acceptedCertificate);
    SyncEngine::Settings settings;
    settings.book = QUrl(account.book);
    settings.newcomerSex = account.sex;
    bool placeOk = false;
    const int place = account.placeCode.toInt(&placeOk);
    settings.newcomerPlace = placeOk ? QVariant(place) : QVariant();
    settings.photoFolder =
        QFileInfo(m_state.ContactDb->path()).dir().filePath(QStringLiteral("photos"));
    settings.today = Clock::todayText();
    settings.confirm = [this, trigger](const SyncEngine::Guard& guard) {
        // Behind the lock nobody is asked: the sync stops, and runs again once it is lifted.
        if (isLocked()) {
            m_syncDue = trigger == SyncTrigger::Close ? SyncTrigger::Timer : trigger;
            return false;
        }
        return Dialogs::askYesNo(this, syncQuestion(guard), Dialogs::Icon::Warning,
                                 Dialogs::Answer::No);
    };
    // The editor, the place manager, an import and the like hold the book while they are
    // open: the server's changes wait for them to close.
    settings.holdWrites = [] { return QApplication::activeModalWidget() != nullptr; };
    auto* engine = new SyncEngine(*m_state.ContactDb, network->client(), settings, this);
    network->setParent(engine);
    m_sync = engine;

    auto* progress = new Frm_SyncProgress(this);
    m_syncProgress = progress;
    connect(engine, &SyncEngine::progress, progress, &Frm_SyncProgress::showProgress);
    connect(progress, &Frm_SyncProgress::cancelRequested, engine, &SyncEngine::cancel);
    QTimer::singleShot(ProgressDelayMs, progress, [progress] {
        progress->show();
        progress->raise();
    });

    engine->run([this, engine, progress, trigger](SyncEngine::Summary summary) {
        // The engine is still in its own call: it goes once that has returned.
        engine->deleteLater();
        progress->deleteLater();
        m_sync = nullptr;
        syncFinished(trigger, std::move(summary));
    });
}

void Frm_Main::syncFinished(SyncTrigger trigger, SyncEngine::Summary summary)
{
    if (m_state.ContactDb) {
        peopleChanged();
        FillContactList(m_state.SexFilter, selectedPlaceCode());
        // A person the server deleted leaves the card empty.
        if (m_cardId)
            ShowContactCard(*m_cardId);
    }
    if (m_closeAfterSync) {
        // The window was closing: a failure is said, and then it closes.
        if (!summary.ok && !summary.cancelled)
            Dialogs::notice(this,
                            QStringLiteral("終了前の同期ができませんでした。\n") + summary.error);
        close();
        return;
    }
    // What the sync found shows people: behind the lock it waits for the lock to lift.
    if (isLocked()) {
        m_syncResults = SyncResults{trigger, std::move(summary)};
        return;
    }
    showSyncResults(trigger, std::move(summary));
}

void Frm_Main::showSyncResults(SyncTrigger trigger, SyncEngine::Summary summary)
{
    if (trigger == SyncTrigger::Menu) {
        if (summary.ok)
            Dialogs::notice(this, syncReport(summary), Dialogs::Icon::Information);
        else if (summary.cancelled)
            Dialogs::notice(this, summary.error, Dialogs::Icon::Information);
        else
            Dialogs::notice(this, QStringLiteral("同期できませんでした。\n") + summary.error);
        m_lastSyncError.clear();
    } else if (!summary.ok) {
        // A sync the user did not start says why it failed once, not every few minutes.
        if (!summary.cancelled && summary.error != m_lastSyncError)
            Dialogs::notice(this,
                            QStringLiteral("自動の同期ができませんでした。\n") + summary.error);
        if (!summary.cancelled)
            m_lastSyncError = summary.error;
    } else {
        m_lastSyncError.clear();
        // Quiet unless there is something to look at.
        if (!summary.conflicts.isEmpty() || !summary.newcomers.isEmpty() ||
            !summary.safetyCopy.isEmpty())
            Dialogs::notice(this, syncReport(summary), Dialogs::Icon::Information);
    }
    // Nothing is decided for the user: the conflicts wait for their choice, or for the next
    // sync.
    if (!summary.conflicts.isEmpty() && m_state.ContactDb && !isLocked()) {
        Frm_SyncConflicts conflicts(*m_state.ContactDb, summary.conflicts, Clock::todayText(),
                                    this);
        connect(&conflicts, &Frm_SyncConflicts::peopleChanged, this, [this] {
            peopleChanged();
            FillContactList(m_state.SexFilter, selectedPlaceCode());
            if (m_cardId)
                ShowContactCard(*m_cardId);
        });
        conflicts.exec();
    }
    emit syncEnded();
}

void Frm_Main::syncAfterUnlock()
{
    if (m_syncResults) {
        SyncResults waiting = std::move(*m_syncResults);
        m_syncResults.reset();
        showSyncResults(waiting.trigger, std::move(waiting.summary));
    }
    if (m_syncDue) {
        const SyncTrigger due = *m_syncDue;
        QTimer::singleShot(0, this, [this, due] { startSync(due); });
    }
}

bool Frm_Main::syncBeforeClosing()
{
    if (m_closeSyncDone)
        return false;
    const SyncAccount account = SyncAccount::read(m_settings);
    if (!account.atStartAndClose || !configured(account))
        return false;
    m_closeSyncDone = true;
    // A sync under way is the last one; else one more, unless the lock is on (nothing of the
    // sync runs behind it: the changes go with the next start).
    if (!m_sync && !isLocked())
        startSync(SyncTrigger::Close);
    if (!m_sync)
        return false;
    m_closeAfterSync = true;
    return true;
}
