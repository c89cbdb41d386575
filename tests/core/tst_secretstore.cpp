// The sync password where no secret store runs: no session bus, so the keyring fails at once
// and the password is kept in memory for this run, never in a file. Then, on a private session
// bus, a secret service that takes the request and never answers, and the desktop's real
// keyring: each in a child run of this program, as the store decides once per run.
#include "TestSupport.h"

#include "platform/SecretStore.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Set in a child run of this program: it prints what the store gives for this key, then ends.
const char* const ProbeVariable = "PIPORA_SECRET_PROBE";
// Set in a child run of this program: the steps it takes, "write", "read" and "runs" separated
// by commas, on the key and secret in the next two; it prints what the store reports of each.
const char* const StepsVariable = "PIPORA_SECRET_STEPS";
const char* const KeyVariable = "PIPORA_SECRET_KEY";
const char* const SecretVariable = "PIPORA_SECRET_TEXT";

const QString SecretService = QStringLiteral("org.freedesktop.secrets");

// The files under a folder whose bytes hold the text, in UTF-8 or UTF-16.
QStringList filesHolding(const QString& folder, const QString& text)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()),
                               text.size() * qsizetype(sizeof(char16_t)));
        if (bytes.contains(text.toUtf8()) || bytes.contains(utf16))
            found << path;
    }
    return found;
}

// A session bus of the test's own, which starts no service by itself: only what the test
// runs on it answers there.
class PrivateBus
{
public:
    PrivateBus()
    {
        if (!m_dir.isValid())
            return;
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QStringLiteral("<busconfig><type>session</type>"
                                  "<listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                                  "<policy context=\"default\">"
                                  "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                                  "</busconfig>")
                       .arg(m_dir.path())
                       .toUtf8());
        file.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        // The address is its first line, printed once it listens.
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(-1)) {
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(-1))
            m_daemon.kill();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon did not start.
    QString address() const { return m_address; }
    QString errors() { return QString::fromLocal8Bit(m_daemon.readAllStandardError()); }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

// A secret service that takes every call, holds back its reply and never gives it, as a
// keyring waiting for its unlocking prompt that nobody answers.
class SilentSecretService : public QDBusVirtualObject
{
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        message.setDelayedReply(true);
        held << message;
        calls << message.interface() + u'.' + message.member();
        return true;
    }
    QString introspect(const QString&) const override { return QString(); }

    // The calls taken, kept unanswered, and their names.
    QList<QDBusMessage> held;
    QStringList calls;
};

// What a child run of this program reported, one line a step, and its log.
struct ProbeRun {
    QStringList lines;
    QString log;
};

// Runs this program once more with the steps on the given bus, with HOME and the desktop's
// folders under `home` and the settings' folder in `config`; the event loop runs meanwhile,
// so that a service of this process on that bus is called.
ProbeRun probe(const QString& steps, const QString& bus, const QString& home, const QString& config,
               const QString& key, const QString& secret)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(StepsVariable), steps);
    env.insert(QString::fromLatin1(KeyVariable), key);
    env.insert(QString::fromLatin1(SecretVariable), secret);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    // Whatever desktop this test runs on, the keychain library looks for the secret service.
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    env.remove(QStringLiteral("DESKTOP_SESSION"));
    env.remove(QStringLiteral("KDE_FULL_SESSION"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("pipora.secrets.warning=true"));
    child.setProcessEnvironment(env);
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&child, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    child.start(QCoreApplication::applicationFilePath(), {});
    loop.exec();
    ProbeRun run;
    run.lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    run.log = QString::fromUtf8(child.readAllStandardError());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        run.lines << QStringLiteral("ended with %1: %2").arg(child.exitCode()).arg(run.log);
    return run;
}

// The child run's side: each step and what the store reported.
int runSteps()
{
    const QString key = qEnvironmentVariable(KeyVariable);
    const QString secret = qEnvironmentVariable(SecretVariable);
    QTextStream out(stdout);
    for (const QString& step : qEnvironmentVariable(StepsVariable).split(u',')) {
        if (step == u"write") {
            out << "write: "
                << (SecretStore::write(key, secret) == SecretStore::Where::Keyring ? "keyring"
                                                                                   : "memory")
                << '\n';
        } else if (step == u"read") {
            const std::optional<QString> found = SecretStore::read(key);
            out << "read: " << (found ? *found : QStringLiteral("nothing")) << '\n';
        } else if (step == u"runs") {
            out << "keyring runs: " << (SecretStore::keyringRuns() ? "yes" : "no") << '\n';
        } else {
            out << "no such step: " << step << '\n';
        }
    }
    return 0;
}

} // namespace

class TstSecretStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> f;

private slots:
    void init() { f = std::make_unique<AppFixture>(); }
    void cleanup()
    {
        verifyNothingLeftOver(*f);
        f.reset();
    }

    void keptInMemoryNeverInAFile()
    {
        // Settings written before and after, as the account window does.
        QVERIFY(f->settings.write(QStringLiteral("Sync"), QStringLiteral("User"),
                                  QStringLiteral("anna")));
        const QString secret = QStringLiteral("kagi-秘密-2468");
        QCOMPARE(SecretStore::write(QStringLiteral("sync"), secret), SecretStore::Where::Memory);
        QVERIFY(!SecretStore::keyringRuns());
        QVERIFY(f->settings.write(QStringLiteral("Sync"), QStringLiteral("Server"),
                                  QStringLiteral("http://127.0.0.1/")));
        QCOMPARE(SecretStore::read(QStringLiteral("sync")), std::optional<QString>(secret));
        QVERIFY(QFile::exists(SettingsStore::filePath()));
        QVERIFY(SettingsStore::filePath().startsWith(f->programDir()));
        QCOMPARE(filesHolding(f->programDir(), secret), QStringList());
        QCOMPARE(filesHolding(QDir::homePath() + QStringLiteral("/.config"), secret),
                 QStringList());
        QCOMPARE(filesHolding(QDir::homePath() + QStringLiteral("/.local/share"), secret),
                 QStringList());
    }

    void replacedRemovedAndKeptApart()
    {
        const QString a = QStringLiteral("account a");
        const QString b = QStringLiteral("account b");
        QCOMPARE(SecretStore::read(a), std::nullopt);
        QCOMPARE(SecretStore::write(a, QStringLiteral("first")), SecretStore::Where::Memory);
        QCOMPARE(SecretStore::write(b, QStringLiteral("other")), SecretStore::Where::Memory);
        QCOMPARE(SecretStore::write(a, QStringLiteral("second")), SecretStore::Where::Memory);
        QCOMPARE(SecretStore::read(a), std::optional<QString>(QStringLiteral("second")));
        SecretStore::remove(a);
        QCOMPARE(SecretStore::read(a), std::nullopt);
        QCOMPARE(SecretStore::read(b), std::optional<QString>(QStringLiteral("other")));
        // An empty password is a password.
        QCOMPARE(SecretStore::write(a, QString()), SecretStore::Where::Memory);
        QCOMPARE(SecretStore::read(a), std::optional<QString>(QString()));
    }

    // The memory lasts this run only: the next run of the program finds nothing.
    void nextRunFindsNothing()
    {
        QCOMPARE(SecretStore::write(QStringLiteral("sync"), QStringLiteral("kagi")),
                 SecretStore::Where::Memory);
        QProcess next;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(ProbeVariable), QStringLiteral("sync"));
        next.setProcessEnvironment(env);
        next.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(next.waitForFinished(-1));
        QCOMPARE(next.exitCode(), 0);
        QCOMPARE(next.readAllStandardOutput(), QByteArray("nothing\n"));
    }

    // A secret service that takes the request and never answers: after its time the store
    // gives up on it, keeps the password for this run, and asks it no more.
    void silentSecretServiceKeepsThePasswordInMemory()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("dbus-daemon is not installed (Debian package dbus-daemon)");
        PrivateBus bus;
        QVERIFY2(!bus.address().isEmpty(), qPrintable(bus.errors()));
        const QString name = QStringLiteral("silent secret service");
        SilentSecretService service;
        {
            QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), name);
            QVERIFY2(connection.isConnected(), qPrintable(connection.lastError().message()));
            QVERIFY(connection.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"),
                                                     &service, QDBusConnection::SubPath));
            QVERIFY(connection.registerService(SecretService));
        }
        const auto disconnect = qScopeGuard([&name] { QDBusConnection::disconnectFromBus(name); });
        QTemporaryDir home;
        const QString secret = QStringLiteral("kagi-秘密-2468");
        const ProbeRun run =
            probe(QStringLiteral("write,runs,read"), bus.address(), home.path(),
                  f->path(QStringLiteral("config")), QStringLiteral("sync"), secret);
        QCOMPARE(run.lines,
                 (QStringList{QStringLiteral("write: memory"), QStringLiteral("keyring runs: no"),
                              QStringLiteral("read: ") + secret}));
        // The service was asked and left the call unanswered: the store stopped waiting.
        QVERIFY(!service.calls.isEmpty());
        QVERIFY2(
            run.log.contains(QStringLiteral("no answer within %1 ms").arg(SecretStore::TimeoutMs)),
            qPrintable(run.log));
        // Its only call: the read went to the memory without asking again.
        QVERIFY2(service.calls.size() == 1, qPrintable(service.calls.join(u", ")));
        QCOMPARE(filesHolding(f->programDir(), secret), QStringList());
        QCOMPARE(filesHolding(home.path(), secret), QStringList());
    }

    // The desktop's keyring, unlocked: the password written by one run is read by the next.
    void keyringKeepsThePasswordForTheNextRun()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("dbus-daemon is not installed (Debian package dbus-daemon)");
        if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
            QSKIP("gnome-keyring-daemon is not installed (Debian package gnome-keyring)");
        PrivateBus bus;
        QVERIFY2(!bus.address().isEmpty(), qPrintable(bus.errors()));
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("run")));
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".local/share")));

        // The keyring's daemon on that bus, its login keyring made and unlocked with a password
        // given on its input.
        QProcess keyring;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/run"));
        keyring.setProcessEnvironment(env);
        const QString name = QStringLiteral("keyring watcher");
        QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), name);
        const auto disconnect = qScopeGuard([&name] { QDBusConnection::disconnectFromBus(name); });
        QVERIFY(connection.isConnected());
        QDBusServiceWatcher watcher(SecretService, connection,
                                    QDBusServiceWatcher::WatchForRegistration);
        QEventLoop ready;
        connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &ready, &QEventLoop::quit);
        connect(&keyring, &QProcess::finished, &ready, &QEventLoop::quit);
        keyring.start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--unlock"), QStringLiteral("--foreground"),
                       QStringLiteral("--components=secrets")});
        const auto stopKeyring = qScopeGuard([&keyring] {
            keyring.terminate();
            if (!keyring.waitForFinished(-1))
                keyring.kill();
        });
        QVERIFY(keyring.waitForStarted(-1));
        keyring.write("schloss-1357");
        keyring.closeWriteChannel();
        if (!connection.interface()->isServiceRegistered(SecretService))
            ready.exec();
        QVERIFY2(connection.interface()->isServiceRegistered(SecretService),
                 qPrintable(QString::fromLocal8Bit(keyring.readAllStandardError())));

        const QString secret = QStringLiteral("kagi-秘密-2468");
        const QString config = f->path(QStringLiteral("config"));
        const ProbeRun writing = probe(QStringLiteral("write,runs"), bus.address(), home.path(),
                                       config, QStringLiteral("sync"), secret);
        QCOMPARE(writing.lines, (QStringList{QStringLiteral("write: keyring"),
                                             QStringLiteral("keyring runs: yes")}));
        const ProbeRun reading = probe(QStringLiteral("read,runs"), bus.address(), home.path(),
                                       config, QStringLiteral("sync"), QString());
        QCOMPARE(reading.lines, (QStringList{QStringLiteral("read: ") + secret,
                                             QStringLiteral("keyring runs: yes")}));
        // In the keyring's own file, and in the clear nowhere.
        QCOMPARE(filesHolding(f->programDir(), secret), QStringList());
        QCOMPARE(filesHolding(home.path(), secret), QStringList());
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(StepsVariable)) {
        // A child run: on the bus its parent chose.
        QCoreApplication app(argc, argv);
        return runSteps();
    }
    // No session bus, and none that the keyring libraries could find or start on their own:
    // the keyring fails at once, whatever the desktop this test runs on.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QApplication app(argc, argv);
    if (const QByteArray key = qgetenv(ProbeVariable); !key.isEmpty()) {
        const std::optional<QString> secret = SecretStore::read(QString::fromUtf8(key));
        QTextStream(stdout) << (secret ? *secret : QStringLiteral("nothing")) << '\n';
        return 0;
    }
    TstSecretStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_secretstore.moc"
