/*
 * Runs a Radicale server as a child process for the tests, with all its files in one temporary
 * folder that goes away with the object. startServer() writes an htpasswd file with one user, a
 * self-signed certificate when TLS is wanted, and a config naming a free port. It then launches
 * radicale and polls until the port accepts a connection. createAddressBook() talks to the running
 * server over HTTP(S), while storedCount() and storedCard() read the server's storage folder
 * directly, so tests can check what was stored without going through the client under test.
 * root(), port() and certificateSha256() only mean something after a successful start, because
 * m_port is 0 and m_tls false until then.
 */
#include "RadicaleServer.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslError>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

RadicaleServer::RadicaleServer() = default;

RadicaleServer::~RadicaleServer()
{
    stop();
}

QString RadicaleServer::missing()
{
    // Looks both programs up on PATH; the first one missing is the only one named.
    if (QStandardPaths::findExecutable(QStringLiteral("radicale")).isEmpty())
        return QStringLiteral("radicale is not installed (Debian package radicale)");
    if (QStandardPaths::findExecutable(QStringLiteral("htpasswd")).isEmpty())
        return QStringLiteral("htpasswd is not installed (Debian package apache2-utils)");
    return QString();
}

QString RadicaleServer::missingTls()
{
    // The plain-server requirements come first, so a missing radicale is reported even when
    // openssl is also absent.
    if (const QString why = missing(); !why.isEmpty())
        return why;
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        return QStringLiteral("openssl is not installed (Debian package openssl)");
    return QString();
}

bool RadicaleServer::start(QString* error)
{
    return startServer(false, error);
}

bool RadicaleServer::startTls(QString* error)
{
    return startServer(true, error);
}

bool RadicaleServer::makeCertificate(QString* error)
{
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   m_dir.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                   m_dir.filePath(QStringLiteral("cert.pem")), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // waitForFinished(-1) waits without a time limit; the merged output is appended to the error
    // so openssl's own complaint is visible.
    if (!openssl.waitForFinished(-1) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        *error = QStringLiteral("openssl failed: ") + openssl.errorString() + QLatin1Char(' ') +
                 QString::fromLocal8Bit(openssl.readAll());
        return false;
    }
    // Reading the file back proves Qt can parse it; this relies on m_tls already being true, since
    // certificateSha256() returns empty otherwise.
    if (certificateSha256().isEmpty()) {
        *error = QStringLiteral("openssl made no certificate that Qt can read");
        return false;
    }
    return true;
}

bool RadicaleServer::startServer(bool tls, QString* error)
{
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // Set before makeCertificate() for that reason, and kept for root() to choose the scheme.
    m_tls = tls;
    if (tls && !makeCertificate(error))
        return false;
    const QString users = m_dir.filePath(QStringLiteral("users"));
    QProcess htpasswd;
    // -B hashes with bcrypt, matching htpasswd_encryption in the config. -b takes the password
    // from the command line, and -c creates the file anew.
    htpasswd.start(QStringLiteral("htpasswd"), {QStringLiteral("-Bbc"), users, user(), password()});
    if (!htpasswd.waitForFinished(-1) || htpasswd.exitCode() != 0) {
        *error = QStringLiteral("htpasswd failed: ") +
                 QString::fromLocal8Bit(htpasswd.readAllStandardError());
        return false;
    }

    // A free port: the system picks one for a listener that is then closed again.
    QTcpServer probe;
    // Port 0 lets the system choose; serverPort() then reports the chosen number before the probe
    // gives it up.
    probe.listen(QHostAddress::LocalHost, 0);
    m_port = probe.serverPort();
    probe.close();

    const QString config = m_dir.filePath(QStringLiteral("config"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write ") + config;
        return false;
    }
    QString text = QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n").arg(m_port);
    if (tls) {
        text += QStringLiteral("ssl = True\ncertificate = %1\nkey = %2\n")
                    .arg(m_dir.filePath(QStringLiteral("cert.pem")),
                         m_dir.filePath(QStringLiteral("key.pem")));
    }
    // delay = 0 answers a failed login without a pause, so wrong-password tests stay fast. The web
    // interface is off, and storage sits inside the temporary folder, where storedCount() and
    // storedCard() look for it.
    text += QStringLiteral("[auth]\ntype = htpasswd\nhtpasswd_filename = %1\n"
                           "htpasswd_encryption = bcrypt\ndelay = 0\n"
                           "[storage]\nfilesystem_folder = %2\n"
                           "[web]\ntype = none\n"
                           "[logging]\nlevel = warning\n")
                .arg(users, m_dir.filePath(QStringLiteral("storage")));
    file.write(text.toUtf8());
    file.close();

    // Merged channels let readAll() below return radicale's log, whichever stream it used.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("radicale"), {QStringLiteral("--config"), config});
    if (!m_process.waitForStarted(-1)) {
        *error = QStringLiteral("radicale did not start: ") + m_process.errorString();
        return false;
    }
    // Ready when it accepts a connection; a server that ends instead has said why.
    for (;;) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (socket.waitForConnected(200))
            return true;
        if (m_process.state() == QProcess::NotRunning || m_process.waitForFinished(100)) {
            *error =
                QStringLiteral("radicale ended: ") + QString::fromLocal8Bit(m_process.readAll());
            return false;
        }
    }
}

void RadicaleServer::stop()
{
    // Returns at once when nothing runs, so the destructor after an explicit stop() does nothing.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // terminate() asks radicale to end; kill() is used only if the wait does not report that it
    // finished.
    m_process.terminate();
    if (!m_process.waitForFinished(-1))
        m_process.kill();
}

QUrl RadicaleServer::root() const
{
    // The trailing slash makes resolved() append relative paths under the root instead of
    // replacing its last segment.
    return QUrl(
        (m_tls ? QStringLiteral("https://127.0.0.1:%1/") : QStringLiteral("http://127.0.0.1:%1/"))
            .arg(m_port));
}

QByteArray RadicaleServer::certificateSha256() const
{
    if (!m_tls)
        return QByteArray();
    const QList<QSslCertificate> certificates =
        QSslCertificate::fromPath(m_dir.filePath(QStringLiteral("cert.pem")));
    // Empty unless the file holds exactly one certificate.
    return certificates.size() == 1 ? certificates.first().digest(QCryptographicHash::Sha256)
                                    : QByteArray();
}

QUrl RadicaleServer::createAddressBook(const QString& name, const QString& displayName,
                                       QString* error)
{
    const QUrl url = root().resolved(QUrl(user() + QLatin1Char('/') + name + QLatin1Char('/')));
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    const QString credentials = user() + QLatin1Char(':') + password();
    // The Basic credentials are sent with the first request instead of waiting for a 401
    // challenge.
    request.setRawHeader("Authorization", "Basic " + credentials.toUtf8().toBase64());
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("application/xml; charset=utf-8"));
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<d:mkcol xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:set><d:prop>"
        "<d:resourcetype><d:collection/><c:addressbook/></d:resourcetype><d:displayname>" +
        displayName.toHtmlEscaped().toUtf8() + "</d:displayname></d:prop></d:set></d:mkcol>";
    QNetworkReply* reply = network.sendCustomRequest(request, "MKCOL", body);
    // The fixture trusts its own certificate, and that one alone.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [this, reply] {
        if (reply->sslConfiguration().peerCertificate().digest(QCryptographicHash::Sha256) ==
            certificateSha256())
            reply->ignoreSslErrors();
    });
    // Blocks here until the reply finishes, so the manager on the stack outlives the request.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    // Only 201 Created counts as success; a request that got no HTTP answer reads as status 0.
    if (status != 201) {
        *error = QStringLiteral("MKCOL answered %1: %2").arg(status).arg(reply->errorString());
        return QUrl();
    }
    return url;
}

int RadicaleServer::storedCount(const QString& book) const
{
    // Reads radicale's storage layout directly; a missing folder yields an empty list and so a
    // count of 0.
    const QDir folder(m_dir.filePath(QStringLiteral("storage/collection-root/") + user() +
                                     QLatin1Char('/') + book));
    return int(folder.entryList({QStringLiteral("*.vcf")}, QDir::Files).size());
}

QByteArray RadicaleServer::storedCard(const QString& book, const QString& fileName) const
{
    QFile file(m_dir.filePath(QStringLiteral("storage/collection-root/") + user() +
                              QLatin1Char('/') + book + QLatin1Char('/') + fileName));
    // An absent file, such as a card just deleted, gives empty bytes, which the tests use as "not
    // stored".
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}
