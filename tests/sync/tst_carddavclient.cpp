/*
 * Tests CardDavClient against a real Radicale server and against small canned local servers.
 * initTestCase() starts one shared RadicaleServer when radicale is installed; each Radicale test
 * then makes its own address book through newBook() and drives the client with await(), which runs
 * the event loop until the client's callback delivers a DavResult. The Radicale tests cover
 * discovery, authentication, conditional PUT and DELETE, sync tokens and multiget. Results are
 * checked both through the client's answers and through the files radicale stored.
 * refusedAnswers() and certificate() need no Radicale: CannedServer plays one fixed HTTP or HTTPS
 * response, to check the error kinds and the messages the client gives for answers it refuses.
 */
#include "RadicaleServer.h"
#include "sync/CardDavClient.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslKey>
#include <QSslServer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace
{

// Runs the client's call and the event loop until it calls back.
template <typename T, typename Start> DavResult<T> await(Start start)
{
    // Held in an optional because DavResult is only built once the callback delivers one.
    std::optional<DavResult<T>> result;
    QEventLoop loop;
    start([&](DavResult<T> r) {
        result.emplace(std::move(r));
        loop.quit();
    });
    // A client that calls back before start() returns has already set the result. Calling exec()
    // then would wait forever, since the earlier quit() had no loop to end.
    if (!result)
        loop.exec();
    return std::move(*result);
}

QByteArray card(const QString& uid, const QString& name)
{
    // Lines end in CRLF as vCard requires; the name fills both FN and the family part of N.
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1\r\nFN:%2\r\nN:%2;;;;\r\n"
                          "TEL;TYPE=CELL:090-1234-5678\r\nEND:VCARD\r\n")
        .arg(uid, name)
        .toUtf8();
}

// A server of one canned answer: the head as given, then either nothing more or, with
// `endless`, body bytes for as long as the client reads. An empty answer is never given: the
// server stays silent. With a TLS configuration it speaks HTTPS.
class CannedServer
{
public:
    // The server listens on a port the system chooses; url() reports it. Each connection it
    // accepts is answered on its own by serve().
    CannedServer(QByteArray head, bool endless, const QSslConfiguration* tls = nullptr)
        : m_head(std::move(head)), m_endless(endless)
    {
        if (tls) {
            auto* server = new QSslServer;
            server->setSslConfiguration(*tls);
            m_server.reset(server);
        } else {
            // Stored as the QTcpServer base, so the plain and TLS cases share the code below.
            m_server = std::make_unique<QTcpServer>();
        }
        m_server->listen(QHostAddress::LocalHost, 0);
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, m_server.get(),
                         [this] {
                             // Drains every queued connection, since one signal may stand for
                             // several.
                             while (QTcpSocket* socket = m_server->nextPendingConnection())
                                 serve(socket);
                         });
        m_scheme = tls ? QStringLiteral("https") : QStringLiteral("http");
    }
    bool isListening() const { return m_server->isListening(); }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(m_scheme)
                        .arg(m_server->serverPort())
                        .arg(path));
    }

private:
    void serve(QTcpSocket* socket)
    {
        // Shared by the lambda copies so the request accumulates across readyRead calls.
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            *request += socket->readAll();
            const qsizetype end = request->indexOf("\r\n\r\n");
            // An empty head means never answering: the client is left to hit its transfer timeout.
            if (end < 0 || m_head.isEmpty())
                return;
            // The whole request first, as a server would.
            const qsizetype at = request->toLower().indexOf("content-length:");
            // 15 is the length of "content-length:". Example: "Content-Length: 42\r\n" gives "
            // 42", trimmed to 42. The lowered copy has the same offsets, so positions found in it
            // index the original.
            const qsizetype length =
                at < 0 ? 0
                       : request->mid(at + 15, request->indexOf('\r', at) - at - 15)
                             .trimmed()
                             .toLongLong();
            if (request->size() < end + 4 + length)
                return;
            // Dropping the handler keeps later reads from sending the answer a second time.
            QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
            socket->write(m_head);
            if (!m_endless) {
                socket->disconnectFromHost();
                return;
            }
            const QByteArray chunk(64 * 1024, 'x');
            socket->write(chunk);
            // The next 64 KiB chunk is queued only once less than one chunk is still waiting to go
            // out. The buffer stays near two chunks while the body never ends, for as long as the
            // client reads.
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, chunk] {
                if (socket->bytesToWrite() < chunk.size())
                    socket->write(chunk);
            });
        });
        // Each accepted socket deletes itself when the client goes away.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    std::unique_ptr<QTcpServer> m_server;
    QString m_scheme;
    QByteArray m_head;
    bool m_endless;
};

QByteArray multistatus(const QByteArray& responses)
{
    const QByteArray body = "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\" "
                            "xmlns:C=\"urn:ietf:params:xml:ns:carddav\">" +
                            responses + "</multistatus>";
    // Content-Length is computed from the finished body, and Connection: close ends the exchange
    // after one answer.
    return "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

class TestCardDavClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void discovery_data();
    void discovery();
    void wrongPassword();
    void createTwice();
    void changesSinceToken();
    void expiredToken();
    void multigetGivesStoredBytes();
    void deleteWithStaleEtag();
    void serverStopped();
    void refusedAnswers_data();
    void refusedAnswers();
    void certificate_data();
    void certificate();

private:
    // An address book of its own for each test, so tests do not see each other's cards.
    QUrl newBook(const QString& name);
    void useServer(CardDavClient& client) const;

    // Null when radicale is missing; REQUIRE_RADICALE tests this to skip.
    std::unique_ptr<RadicaleServer> m_server;
    // The reason each skipped test reports.
    QString m_missing;
};

// The tests against Radicale are skipped, with the reason, where it is not installed.
#define REQUIRE_RADICALE()                                                                         \
    do {                                                                                           \
        if (!m_server)                                                                             \
            QSKIP(qPrintable(m_missing));                                                          \
    } while (false)

void TestCardDavClient::initTestCase()
{
    m_missing = RadicaleServer::missing();
    // Leaving m_server null makes each Radicale test skip, instead of failing, when the programs
    // are absent.
    if (!m_missing.isEmpty())
        return;
    m_server = std::make_unique<RadicaleServer>();
    QString error;
    // A server that is installed but does not start fails the whole run here.
    QVERIFY2(m_server->start(&error), qPrintable(error));
}

QUrl TestCardDavClient::newBook(const QString& name)
{
    QString error;
    // The display name mixes Japanese text with the name so discovery's check on displayName
    // covers non-ASCII text.
    const QUrl url = m_server->createAddressBook(name, QStringLiteral("連絡先 ") + name, &error);
    // Only a warning here; each caller checks for the empty URL itself.
    if (url.isEmpty())
        qWarning("%s", qPrintable(error));
    return url;
}

void TestCardDavClient::useServer(CardDavClient& client) const
{
    // The fixture's single user, whose bcrypt entry startServer() wrote.
    client.setCredentials(RadicaleServer::user(), RadicaleServer::password());
}

void TestCardDavClient::discovery_data()
{
    QTest::addColumn<QString>("path");
    // The root goes through the well-known address and the principal to the home.
    QTest::newRow("server root") << QStringLiteral("/");
    // The other two rows start discovery further along the same path.
    QTest::newRow("principal") << QStringLiteral("/anna/");
    QTest::newRow("the book itself") << QStringLiteral("/anna/found/");
}

void TestCardDavClient::discovery()
{
    REQUIRE_RADICALE();
    QFETCH(QString, path);
    // A static is initialised once, so all three rows share one book named "found" and it is
    // created only once.
    static const QUrl book = newBook(QStringLiteral("found"));
    QVERIFY(!book.isEmpty());

    CardDavClient client;
    useServer(client);
    const auto books = await<QList<AddressBookInfo>>(
        [&](auto done) { client.discover(m_server->root().resolved(QUrl(path)), done); });
    QVERIFY2(books.ok(), qPrintable(books.message()));
    // Other tests' books may be listed too, so the test searches for its own book by URL.
    const auto found = std::find_if(books->begin(), books->end(),
                                    [](const AddressBookInfo& b) { return b.url == book; });
    QVERIFY(found != books->end());
    QCOMPARE(found->displayName, QStringLiteral("連絡先 found"));
    // Radicale supports sync-collection and reports a ctag, and the client must pass both on.
    QVERIFY(found->syncCollection);
    QVERIFY(!found->ctag.isEmpty());
}

void TestCardDavClient::wrongPassword()
{
    REQUIRE_RADICALE();
    CardDavClient client;
    // Right user, wrong password: Radicale answers 401, which must map to Unauthorized with the
    // status kept.
    client.setCredentials(RadicaleServer::user(), QStringLiteral("wrong"));
    const auto books =
        await<QList<AddressBookInfo>>([&](auto done) { client.discover(m_server->root(), done); });
    QVERIFY(!books.ok());
    QCOMPARE(books.error(), DavError::Unauthorized);
    QCOMPARE(books.failure().httpStatus, 401);
    QCOMPARE(books.message(),
             QStringLiteral("アドレス帳の検索に失敗しました。ユーザー名かパスワードが違います。"));
}

void TestCardDavClient::createTwice()
{
    REQUIRE_RADICALE();
    const QUrl book = newBook(QStringLiteral("twice"));
    CardDavClient client;
    useServer(client);
    const QUrl href = book.resolved(QUrl(QStringLiteral("sato.vcf")));
    // PutCondition::create() asks to store only when no card exists at that address yet.
    const auto first = await<PutAnswer>([&](auto done) {
        client.put(href, card(QStringLiteral("sato"), QStringLiteral("佐藤 花子")),
                   PutCondition::create(), done);
    });
    QVERIFY2(first.ok(), qPrintable(first.message()));
    QVERIFY(first->etag && !first->etag->isEmpty());
    QVERIFY(m_server->storedCard(QStringLiteral("twice"), QStringLiteral("sato.vcf"))
                .contains("佐藤 花子"));

    // The same href again under create() must be refused with 412.
    const auto second = await<PutAnswer>([&](auto done) {
        client.put(href, card(QStringLiteral("sato"), QStringLiteral("佐藤 次郎")),
                   PutCondition::create(), done);
    });
    QVERIFY(!second.ok());
    QCOMPARE(second.error(), DavError::PreconditionFailed);
    QCOMPARE(second.failure().httpStatus, 412);
    QCOMPARE(second.message(), QStringLiteral("連絡先の送信に失敗しました。サーバーの連絡先が、"
                                              "こちらの知っている版と違います（412）。"));
    // The first card stays.
    QVERIFY(m_server->storedCard(QStringLiteral("twice"), QStringLiteral("sato.vcf"))
                .contains("佐藤 花子"));
}

void TestCardDavClient::changesSinceToken()
{
    REQUIRE_RADICALE();
    const QUrl book = newBook(QStringLiteral("changes"));
    CardDavClient client;
    useServer(client);
    QMap<QUrl, QString> etags;
    // Three new cards; the etag of each PUT is kept to compare with what sync and PROPFIND report.
    for (const QString& uid : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
        const QUrl href = book.resolved(QUrl(uid + QStringLiteral(".vcf")));
        const auto put = await<PutAnswer>([&](auto done) {
            client.put(href, card(uid, QStringLiteral("山田 ") + uid), PutCondition::create(),
                       done);
        });
        QVERIFY2(put.ok(), qPrintable(put.message()));
        etags[href] = *put->etag;
    }

    // An empty token asks for the whole collection: every card as changed, nothing removed, and a
    // token for next time.
    const auto all =
        await<SyncChanges>([&](auto done) { client.syncCollection(book, QString(), done); });
    QVERIFY2(all.ok(), qPrintable(all.message()));
    QMap<QUrl, QString> listed;
    for (const CardEtag& c : all->changed)
        listed[c.href] = c.etag;
    QCOMPARE(listed, etags);
    QVERIFY(all->removed.isEmpty());
    QVERIFY(!all->token.isEmpty());

    // The PROPFIND listing must agree with the full sync card for card.
    const auto everyEtag = await<QList<CardEtag>>([&](auto done) { client.listEtags(book, done); });
    QVERIFY2(everyEtag.ok(), qPrintable(everyEtag.message()));
    QMap<QUrl, QString> propfound;
    for (const CardEtag& c : *everyEtag)
        propfound[c.href] = c.etag;
    QCOMPARE(propfound, etags);

    // One card changed, one removed: only those come back.
    const QUrl changed = book.resolved(QUrl(QStringLiteral("b.vcf")));
    const auto put = await<PutAnswer>([&](auto done) {
        // ifMatch with the current etag allows the update; the etag it returns is the one the next
        // sync must show.
        client.put(changed, card(QStringLiteral("b"), QStringLiteral("山田 太郎")),
                   PutCondition::ifMatch(etags[changed]), done);
    });
    QVERIFY2(put.ok(), qPrintable(put.message()));
    const QUrl gone = book.resolved(QUrl(QStringLiteral("c.vcf")));
    const auto removed = await<Removed>([&](auto done) { client.remove(gone, etags[gone], done); });
    QVERIFY2(removed.ok(), qPrintable(removed.message()));

    // Syncing from the earlier token reports just b as changed and c as removed, and a new token.
    const auto since =
        await<SyncChanges>([&](auto done) { client.syncCollection(book, all->token, done); });
    QVERIFY2(since.ok(), qPrintable(since.message()));
    QCOMPARE(since->changed.size(), 1);
    QCOMPARE(since->changed.first().href, changed);
    QCOMPARE(since->changed.first().etag, *put->etag);
    QCOMPARE(since->removed, QList<QUrl>{gone});
    QVERIFY(since->token != all->token);
}

void TestCardDavClient::expiredToken()
{
    REQUIRE_RADICALE();
    const QUrl book = newBook(QStringLiteral("expired"));
    CardDavClient client;
    useServer(client);
    const auto changes = await<SyncChanges>([&](auto done) {
        // A token in the server's own form that it never issued, which it refuses with 403.
        client.syncCollection(book, QStringLiteral("http://radicale.org/ns/sync/0123456789abcdef"),
                              done);
    });
    QVERIFY(!changes.ok());
    QCOMPARE(changes.error(), DavError::SyncTokenInvalid);
    QCOMPARE(changes.failure().httpStatus, 403);
    QCOMPARE(changes.message(),
             QStringLiteral("変更の取得に失敗しました。サーバーが前回の同期の記録を受け付けません。"
                            "全件を照らし合わせ直します。"));
}

void TestCardDavClient::multigetGivesStoredBytes()
{
    REQUIRE_RADICALE();
    const QUrl book = newBook(QStringLiteral("multiget"));
    CardDavClient client;
    useServer(client);
    // Two to a batch, so three cards take two requests.
    CardDavClient::Limits limits;
    limits.multigetBatch = 2;
    client.setLimits(limits);
    QList<QUrl> hrefs;
    for (const QString& uid : {QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3")}) {
        hrefs.append(book.resolved(QUrl(uid + QStringLiteral(".vcf"))));
        // A line Radicale folds, so what it stores differs from what was sent.
        const QByteArray bytes =
            card(uid, QStringLiteral("鈴木 ") + uid)
                .replace("END:VCARD", QByteArray("NOTE:" + QByteArray(120, 'n') + "\r\nEND:VCARD"));
        const auto put = await<PutAnswer>(
            [&](auto done) { client.put(hrefs.last(), bytes, PutCondition::create(), done); });
        QVERIFY2(put.ok(), qPrintable(put.message()));
    }
    const QUrl absent = book.resolved(QUrl(QStringLiteral("nobody.vcf")));

    const auto got = await<MultigetAnswer>(
        [&](auto done) { client.multiget(book, hrefs + QList<QUrl>{absent}, done); });
    QVERIFY2(got.ok(), qPrintable(got.message()));
    QCOMPARE(got->cards.size(), 3);
    for (const RemoteCard& c : got->cards) {
        QVERIFY(hrefs.contains(c.href));
        QVERIFY(!c.etag.isEmpty());
        // The client must hand back the bytes as radicale stored them, folded line included, not
        // the bytes it sent.
        QCOMPARE(c.vcard, m_server->storedCard(QStringLiteral("multiget"), c.href.fileName()));
    }
    // An href the server has no card for is reported in missing, not dropped.
    QCOMPARE(got->missing, QList<QUrl>{absent});
}

void TestCardDavClient::deleteWithStaleEtag()
{
    REQUIRE_RADICALE();
    const QUrl book = newBook(QStringLiteral("stale"));
    CardDavClient client;
    useServer(client);
    const QUrl href = book.resolved(QUrl(QStringLiteral("ito.vcf")));
    const auto first = await<PutAnswer>([&](auto done) {
        client.put(href, card(QStringLiteral("ito"), QStringLiteral("伊藤")),
                   PutCondition::create(), done);
    });
    QVERIFY2(first.ok(), qPrintable(first.message()));
    // This update changes the etag, so first->etag is stale from here on.
    const auto second = await<PutAnswer>([&](auto done) {
        client.put(href, card(QStringLiteral("ito"), QStringLiteral("伊藤 一郎")),
                   PutCondition::ifMatch(*first->etag), done);
    });
    QVERIFY2(second.ok(), qPrintable(second.message()));

    // Removing with the stale etag must fail with 412 and leave the card in place.
    const auto stale = await<Removed>([&](auto done) { client.remove(href, *first->etag, done); });
    QVERIFY(!stale.ok());
    QCOMPARE(stale.error(), DavError::PreconditionFailed);
    QCOMPARE(stale.message(), QStringLiteral("連絡先の削除に失敗しました。サーバーの連絡先が、"
                                             "こちらの知っている版と違います（412）。"));
    QVERIFY(!m_server->storedCard(QStringLiteral("stale"), QStringLiteral("ito.vcf")).isEmpty());

    const auto current =
        await<Removed>([&](auto done) { client.remove(href, *second->etag, done); });
    QVERIFY2(current.ok(), qPrintable(current.message()));
    QVERIFY(m_server->storedCard(QStringLiteral("stale"), QStringLiteral("ito.vcf")).isEmpty());
}

void TestCardDavClient::serverStopped()
{
    REQUIRE_RADICALE();
    // A server of its own, so stopping it leaves the shared one running for the other tests.
    RadicaleServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    const QUrl book =
        server.createAddressBook(QStringLiteral("soon"), QStringLiteral("じき"), &error);
    QVERIFY2(!book.isEmpty(), qPrintable(error));
    CardDavClient client;
    useServer(client);
    const auto before =
        await<SyncChanges>([&](auto done) { client.syncCollection(book, QString(), done); });
    QVERIFY2(before.ok(), qPrintable(before.message()));

    // After stop() the port refuses connections: NoConnection with status 0, and the message names
    // the host and port.
    server.stop();
    const auto after =
        await<SyncChanges>([&](auto done) { client.syncCollection(book, before->token, done); });
    QVERIFY(!after.ok());
    QCOMPARE(after.error(), DavError::NoConnection);
    QCOMPARE(after.failure().httpStatus, 0);
    QCOMPARE(after.message(),
             QStringLiteral("変更の取得に失敗しました。サーバー「127.0.0.1:%1」に"
                            "接続できません。サーバーが動いているか確かめてください。")
                 .arg(server.port()));
}

void TestCardDavClient::refusedAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("endless");
    QTest::addColumn<DavError>("error");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("timeoutMs");

    const QString op = QStringLiteral("アドレス帳の検索に失敗しました。");
    // No Content-Length and an endless body, so only the client's size limit ends the transfer.
    QTest::newRow("endless body")
        << QByteArray("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n"
                      "Connection: close\r\n\r\n<multistatus xmlns=\"DAV:\">")
        << true << DavError::TooLarge
        << op + QStringLiteral("サーバーの応答が大きすぎるため中止しました（上限 1024 KiB）。")
        << 0;
    // The announced length alone exceeds the limit, so the client can stop before reading the
    // body.
    QTest::newRow("announced length over the limit")
        << QByteArray("HTTP/1.1 207 Multi-Status\r\nContent-Length: 999999999\r\n\r\n<m") << false
        << DavError::TooLarge
        << op + QStringLiteral("サーバーの応答が大きすぎるため中止しました（上限 1024 KiB）。")
        << 0;
    QTest::newRow("redirect to another host")
        << QByteArray("HTTP/1.1 301 Moved\r\nLocation: http://elsewhere.example/dav/\r\n"
                      "Content-Length: 0\r\n\r\n")
        << false << DavError::RedirectElsewhere
        << op +
               QStringLiteral("サーバーが別の場所（http://elsewhere.example）へ転送しようとしたため"
                              "中止しました。")
        << 0;
    // </propstat> closes an element that was never opened, giving the parser error quoted in the
    // message.
    QTest::newRow("malformed XML")
        << multistatus("<response><href>/book/</href></propstat></response>") << false
        << DavError::Malformed
        << op + QStringLiteral("サーバーの応答を読めません（XML の誤り: line 1: Opening and ending "
                               "tag mismatch.）。")
        << 0;
    // A well-formed answer whose href points off the server must be refused, not followed.
    QTest::newRow("href on another host")
        << multistatus("<response><href>http://elsewhere.example/book/</href><propstat><prop>"
                       "<resourcetype><collection/><C:addressbook/></resourcetype></prop>"
                       "<status>HTTP/1.1 200 OK</status></propstat></response>")
        << false << DavError::HrefElsewhere
        << op + QStringLiteral("サーバーが別の場所（http://elsewhere.example/book/）を示したため"
                               "中止しました。")
        << 0;
    // Nothing said for longer than the transfer timeout.
    QTest::newRow("no answer")
        << QByteArray() << false << DavError::Timeout
        << op + QStringLiteral("サーバー「127.0.0.1:{port}」から応答がありません（時間切れ）。")
        << 300;
}

void TestCardDavClient::refusedAnswers()
{
    // These rows need no Radicale, so there is no REQUIRE_RADICALE.
    QFETCH(QByteArray, answer);
    QFETCH(bool, endless);
    QFETCH(DavError, error);
    QFETCH(QString, message);
    QFETCH(int, timeoutMs);

    CannedServer server(answer, endless);
    QVERIFY(server.isListening());
    CardDavClient client;
    client.setCredentials(QStringLiteral("anna"), QStringLiteral("kagi"));
    // Rows with 0 keep the client's default limits.
    if (timeoutMs > 0) {
        CardDavClient::Limits limits;
        limits.transferTimeoutMs = timeoutMs;
        client.setLimits(limits);
    }
    // The port is known only once the server listens, so the placeholder is replaced here.
    message.replace(QStringLiteral("{port}"), QString::number(server.url(QString()).port()));
    const auto books = await<QList<AddressBookInfo>>(
        [&](auto done) { client.discover(server.url(QStringLiteral("/book/")), done); });
    QVERIFY(!books.ok());
    QCOMPARE(books.error(), error);
    QCOMPARE(books.message(), message);
}

void TestCardDavClient::certificate_data()
{
    QTest::addColumn<QString>("accepted");
    QTest::addColumn<bool>("found");
    QTest::newRow("none accepted") << QStringLiteral("none") << false;
    QTest::newRow("this one accepted by its fingerprint") << QStringLiteral("this") << true;
    QTest::newRow("another one accepted") << QStringLiteral("another") << false;
}

void TestCardDavClient::certificate()
{
    QFETCH(QString, accepted);
    QFETCH(bool, found);
    // Only openssl is needed: the canned server speaks HTTPS itself.
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        QSKIP("openssl is not installed (Debian package openssl)");

    // A self-signed certificate that no system trusts.
    QTemporaryDir dir;
    QProcess openssl;
    // An EC key on prime256v1, with the IP subjectAltName matching the address the client connects
    // to.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")),
                   QStringLiteral("-out"), dir.filePath(QStringLiteral("cert.pem")),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1")});
    QVERIFY(openssl.waitForFinished(-1));
    QCOMPARE(openssl.exitCode(), 0);
    const QList<QSslCertificate> certificates =
        QSslCertificate::fromPath(dir.filePath(QStringLiteral("cert.pem")));
    QCOMPARE(certificates.size(), 1);
    QFile keyFile(dir.filePath(QStringLiteral("key.pem")));
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    // The key must be read as EC to match the certificate made above.
    const QSslKey key(&keyFile, QSsl::Ec);
    QVERIFY(!key.isNull());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificates.first());
    tls.setPrivateKey(key);
    const QByteArray digest = certificates.first().digest(QCryptographicHash::Sha256);

    CannedServer server(
        multistatus("<response><href>/book/</href><propstat><prop><resourcetype><collection/>"
                    "<C:addressbook/></resourcetype><displayname>会社</displayname></prop>"
                    "<status>HTTP/1.1 200 OK</status></propstat></response>"),
        false, &tls);
    QVERIFY(server.isListening());
    CardDavClient client;
    client.setCredentials(QStringLiteral("anna"), QStringLiteral("kagi"));
    // "none" sets no accepted certificate; "another" sets the digest of an unrelated byte string,
    // which cannot match this certificate.
    if (accepted == QLatin1String("this"))
        client.setAcceptedCertificate(digest);
    else if (accepted == QLatin1String("another"))
        client.setAcceptedCertificate(
            QCryptographicHash::hash("another", QCryptographicHash::Sha256));
    const QUrl book = server.url(QStringLiteral("/book/"));
    const auto books =
        await<QList<AddressBookInfo>>([&](auto done) { client.discover(book, done); });
    if (found) {
        QVERIFY2(books.ok(), qPrintable(books.message()));
        QCOMPARE(books->size(), 1);
        QCOMPARE(books->first().url, book);
        QCOMPARE(books->first().displayName, QStringLiteral("会社"));
        return;
    }
    // Refused certificates must report their own digest so the user can accept them by
    // fingerprint.
    QVERIFY(!books.ok());
    QCOMPARE(books.error(), DavError::Certificate);
    QCOMPARE(books.failure().certificateSha256, digest);
    // The expected text is built from Qt's own self-signed error string and fingerprintText(), so
    // it follows the platform's wording.
    QCOMPARE(
        books.message(),
        QStringLiteral("アドレス帳の検索に失敗しました。サーバー「127.0.0.1:%1」の証明書を"
                       "確かめられません（%2）。証明書の SHA-256 指紋: %3")
            .arg(book.port())
            .arg(QSslError(QSslError::SelfSignedCertificate, certificates.first()).errorString(),
                 fingerprintText(digest)));
}

// No GUI objects are needed, so a QCoreApplication runs the tests.
QTEST_GUILESS_MAIN(TestCardDavClient)
#include "tst_carddavclient.moc"
