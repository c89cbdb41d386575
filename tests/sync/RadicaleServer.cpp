#include "RadicaleServer.h"

#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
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
    if (QStandardPaths::findExecutable(QStringLiteral("radicale")).isEmpty())
        return QStringLiteral("radicale is not installed (Debian package radicale)");
    if (QStandardPaths::findExecutable(QStringLiteral("htpasswd")).isEmpty())
        return QStringLiteral("htpasswd is not installed (Debian package apache2-utils)");
    return QString();
}

bool RadicaleServer::start(QString* error)
{
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString users = m_dir.filePath(QStringLiteral("users"));
    QProcess htpasswd;
    htpasswd.start(QStringLiteral("htpasswd"), {QStringLiteral("-Bbc"), users, user(), password()});
    if (!htpasswd.waitForFinished(-1) || htpasswd.exitCode() != 0) {
        *error = QStringLiteral("htpasswd failed: ") +
                 QString::fromLocal8Bit(htpasswd.readAllStandardError());
        return false;
    }

    // A free port: the system picks one for a listener that is then closed again.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    m_port = probe.serverPort();
    probe.close();

    const QString config = m_dir.filePath(QStringLiteral("config"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write ") + config;
        return false;
    }
    file.write(QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n"
                              "[auth]\ntype = htpasswd\nhtpasswd_filename = %2\n"
                              "htpasswd_encryption = bcrypt\ndelay = 0\n"
                              "[storage]\nfilesystem_folder = %3\n"
                              "[web]\ntype = none\n"
                              "[logging]\nlevel = warning\n")
                   .arg(m_port)
                   .arg(users, m_dir.filePath(QStringLiteral("storage")))
                   .toUtf8());
    file.close();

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
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(-1))
        m_process.kill();
}

QUrl RadicaleServer::root() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
}

QUrl RadicaleServer::createAddressBook(const QString& name, const QString& displayName,
                                       QString* error)
{
    const QUrl url = root().resolved(QUrl(user() + QLatin1Char('/') + name + QLatin1Char('/')));
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    const QString credentials = user() + QLatin1Char(':') + password();
    request.setRawHeader("Authorization", "Basic " + credentials.toUtf8().toBase64());
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray("application/xml; charset=utf-8"));
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<d:mkcol xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:set><d:prop>"
        "<d:resourcetype><d:collection/><c:addressbook/></d:resourcetype><d:displayname>" +
        displayName.toHtmlEscaped().toUtf8() + "</d:displayname></d:prop></d:set></d:mkcol>";
    QNetworkReply* reply = network.sendCustomRequest(request, "MKCOL", body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    if (status != 201) {
        *error = QStringLiteral("MKCOL answered %1: %2").arg(status).arg(reply->errorString());
        return QUrl();
    }
    return url;
}

QByteArray RadicaleServer::storedCard(const QString& book, const QString& fileName) const
{
    QFile file(m_dir.filePath(QStringLiteral("storage/collection-root/") + user() +
                              QLatin1Char('/') + book + QLatin1Char('/') + fileName));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}
