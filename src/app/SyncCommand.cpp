/*
 * Runs one headless sync: parses the arguments, finds the database, takes its lock, reads the
 * account settings, takes the password from a file or the secret store, opens the book, then
 * drives SyncEngine inside a local event loop until its callback delivers the summary. Failures go
 * to standard error through failed(), with exit code 2 for bad usage and 1 otherwise; success
 * prints the counts and returns 0.
 */
#include "app/SyncCommand.h"

#include "core/Clock.h"
#include "core/Settings.h"
#include "db/ContactDb.h"
#include "platform/DataLocation.h"
#include "platform/SecretStore.h"
#include "sync/CardDavClient.h"
#include "sync/SyncEngine.h"
#include "ui/sync/SyncAccount.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTextStream>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Prefixes the program's name and gives back the exit code, 1 unless stated.
int failed(const QString& message, int code = 1)
{
    QTextStream(stderr) << "ピポラ帳: " << message << '\n';
    return code;
}

// The first line of a file that only its owner, who runs this, can read or write.
std::optional<QString> passwordFromFile(const QString& path, QString* why)
{
    struct stat st {
    };
    // stat() follows links; a directory or other non-regular file is refused as missing.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = QStringLiteral("パスワードのファイル「") + path + QStringLiteral("」がありません。");
        return std::nullopt;
    }
    // Mode 0600 passes; 0640 fails because 0640 & 077 is 040.
    if (st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        *why = QStringLiteral("パスワードのファイル「") + path +
               QStringLiteral("」は持ち主だけが読めるようにしてください（chmod 600）。");
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("パスワードのファイル「") + path + QStringLiteral("」を読めません。");
        return std::nullopt;
    }
    // Only the first line counts; CR and LF are stripped so a trailing newline or Windows line end
    // is not part of the password. An empty file gives an empty password.
    return QString::fromUtf8(file.readLine()).remove(u'\r').remove(u'\n');
}

} // namespace

int runSyncCommand(const QStringList& arguments)
{
    QString passwordFile;
    // Index 0 is the program; --password-file as the last argument, or any other word, gives the
    // usage message and exit code 2.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == u"--sync")
            continue;
        if (arguments[i] == u"--password-file" && i + 1 < arguments.size()) {
            passwordFile = arguments[++i];
            continue;
        }
        return failed(QStringLiteral("使い方: pipora --sync [--password-file ファイル]"), 2);
    }

    const DataLocation::Places places =
        DataLocation::resolve(QCoreApplication::applicationDirPath());
    const QString database = QDir(places.dataDir).filePath(QStringLiteral("Memora.mdb"));
    if (!QFileInfo::exists(database))
        return failed(QStringLiteral("アドレス帳「") + QDir::toNativeSeparators(database) +
                      QStringLiteral("」がありません。"));
    // The book is the window's while it is open, and the window cannot open during the sync.
    QLockFile lock(database + QStringLiteral(".lock"));
    // A zero timeout fails at once while another process holds the lock; QLockFile releases it
    // when it goes out of scope at return, so it covers the whole sync.
    if (!lock.tryLock(0))
        return failed(QStringLiteral("ピポラ帳が開いているため同期できません。ウィンドウの「同期"
                                     "する」を使うか、閉じてからもう一度実行してください。"));

    SettingsStore settings;
    const SyncAccount account = SyncAccount::read(settings);
    if (account.book.isEmpty() || account.user.isEmpty())
        return failed(QStringLiteral("同期の設定がありません。ウィンドウの「設定」→「同期の設定」"
                                     "でサーバーを設定してください。"));
    QString password;
    if (!passwordFile.isEmpty()) {
        QString why;
        const auto read = passwordFromFile(passwordFile, &why);
        if (!read)
            return failed(why);
        password = *read;
    } else if (const auto stored = SecretStore::read(SyncAccount::passwordKey())) {
        password = *stored;
    } else {
        return failed(QStringLiteral("パスワードがありません。--password-file で持ち主だけが読める"
                                     "ファイルを指定してください。"));
    }

    ContactDb db;
    if (db.open(database) != ContactDb::OpenStatus::Ok)
        return failed(QStringLiteral("アドレス帳「") + QDir::toNativeSeparators(database) +
                      QStringLiteral("」を開けませんでした。") + db.lastError());
    CardDavClient client;
    client.setCredentials(account.user, password);
    client.setAcceptedCertificate(account.acceptedCertificate);
    SyncEngine::Settings run;
    run.book = QUrl(account.book);
    run.newcomerSex = account.sex;
    // An empty place code becomes a null QVariant.
    run.newcomerPlace =
        account.placeCode.isEmpty() ? QVariant() : QVariant(account.placeCode.toInt());
    run.photoFolder = QDir(places.dataDir).filePath(QStringLiteral("photos"));
    run.today = Clock::todayText();
    // No one to ask here: a guarded sync stops and changes nothing.
    SyncEngine engine(db, client, run);
    SyncEngine::Summary summary;
    // engine.run() finishes through its callback; the local loop runs until the callback stores
    // the summary and quits it.
    QEventLoop loop;
    engine.run([&](SyncEngine::Summary s) {
        summary = std::move(s);
        loop.quit();
    });
    loop.exec();
    if (!summary.ok) {
        QString message = summary.error;
        // Exact text comparison with the engine's message for a stopped guarded sync; only then is
        // the hint about the window added.
        if (message == u"同期を取りやめました。アドレス帳は元のままです。")
            message += QStringLiteral("\n初めての同期や多くの削除は、ウィンドウの「同期する」で"
                                      "確かめてから行ってください。");
        return failed(message);
    }
    QTextStream out(stdout);
    out << "受信: 追加 " << summary.receivedNew << "、変更 " << summary.receivedChanged << "、削除 "
        << summary.receivedDeleted << "\n送信: 追加 " << summary.sentNew << "、変更 "
        << summary.sentChanged << "、削除 " << summary.sentDeleted
        << "\nサーバーへの要求: " << summary.requests << " 回\n";
    // Conflicts are only counted here and left for the window; the exit code stays 0.
    if (!summary.conflicts.isEmpty()) {
        out << "食い違い: " << summary.conflicts.size()
            << " 人（ウィンドウの「同期する」で選んでください）\n";
    }
    return 0;
}
