// The sync password where no secret store runs: no session bus, so the keyring fails at once
// and the password is kept in memory for this run, never in a file.
#include "TestSupport.h"

#include "platform/SecretStore.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Set in a child run of this program: it prints what the store gives for this key, then ends.
const char* const ProbeVariable = "PIPORA_SECRET_PROBE";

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
};

int main(int argc, char** argv)
{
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
