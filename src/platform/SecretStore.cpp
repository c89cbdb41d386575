#include "platform/SecretStore.h"

#include <QEventLoop>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QTimer>
#include <qt6keychain/keychain.h>

// Silent unless switched on, as the program's other categories.
Q_LOGGING_CATEGORY(lcSecrets, "pipora.secrets", QtCriticalMsg)

namespace SecretStore
{

namespace
{

const QString Service = QStringLiteral("pipora");

struct State {
    QMutex mutex;
    bool keyringRuns = true;
    // The secrets of this run while no keyring runs.
    QHash<QString, QString> memory;
};

State& state()
{
    static State s;
    return s;
}

bool keyringStillRuns()
{
    QMutexLocker lock(&state().mutex);
    return state().keyringRuns;
}

void giveUpKeyring(const QString& why)
{
    QMutexLocker lock(&state().mutex);
    if (state().keyringRuns)
        qCWarning(lcSecrets) << "no secret store, secrets are kept for this run only:" << why;
    state().keyringRuns = false;
}

struct Outcome {
    bool answered = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString text;
};

// Starts the job and waits for its answer, at most TimeoutMs. A job that never answers is left
// to itself: it deletes itself should it finish after all.
Outcome run(QKeychain::Job* job)
{
    Outcome outcome;
    QEventLoop loop;
    // The loop is the connections' context: an answer after the timeout reaches nothing.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        outcome.answered = true;
        outcome.error = done->error();
        outcome.errorText = done->errorString();
        if (auto* reading = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            outcome.text = reading->textData();
        loop.quit();
    });
    QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
    job->setAutoDelete(true);
    job->start();
    if (!outcome.answered)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return outcome;
}

// Whether the keyring did what was asked (or had no such entry); gives it up otherwise.
bool keyringAnswered(const Outcome& outcome)
{
    if (!outcome.answered) {
        giveUpKeyring(QStringLiteral("no answer within %1 ms").arg(TimeoutMs));
        return false;
    }
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound) {
        giveUpKeyring(outcome.errorText);
        return false;
    }
    return true;
}

void keepInMemory(const QString& key, const std::optional<QString>& secret)
{
    QMutexLocker lock(&state().mutex);
    if (secret)
        state().memory.insert(key, *secret);
    else
        state().memory.remove(key);
}

std::optional<QString> fromMemory(const QString& key)
{
    QMutexLocker lock(&state().mutex);
    const auto found = state().memory.constFind(key);
    return found == state().memory.cend() ? std::nullopt : std::optional<QString>(*found);
}

} // namespace

Where write(const QString& key, const QString& secret)
{
    if (keyringStillRuns()) {
        auto* job = new QKeychain::WritePasswordJob(Service);
        job->setInsecureFallback(false);
        job->setKey(key);
        job->setTextData(secret);
        if (keyringAnswered(run(job)))
            return Where::Keyring;
    }
    keepInMemory(key, secret);
    return Where::Memory;
}

std::optional<QString> read(const QString& key)
{
    if (keyringStillRuns()) {
        auto* job = new QKeychain::ReadPasswordJob(Service);
        job->setInsecureFallback(false);
        job->setKey(key);
        const Outcome outcome = run(job);
        if (keyringAnswered(outcome)) {
            if (outcome.error == QKeychain::EntryNotFound)
                return std::nullopt;
            return outcome.text;
        }
    }
    return fromMemory(key);
}

void remove(const QString& key)
{
    keepInMemory(key, std::nullopt);
    if (!keyringStillRuns())
        return;
    auto* job = new QKeychain::DeletePasswordJob(Service);
    job->setInsecureFallback(false);
    job->setKey(key);
    keyringAnswered(run(job));
}

bool keyringRuns()
{
    return keyringStillRuns();
}

} // namespace SecretStore
