#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

// Debian's Radicale on a free port of 127.0.0.1, with its storage in a temporary folder and one
// user (bcrypt in an htpasswd file), for as long as this object lives or until stop(). Over
// plain HTTP, or over HTTPS with a self-signed certificate of its own that no system trusts.
class RadicaleServer
{
public:
    RadicaleServer();
    ~RadicaleServer();
    RadicaleServer(const RadicaleServer&) = delete;
    RadicaleServer& operator=(const RadicaleServer&) = delete;

    // Why the server cannot run here (radicale or htpasswd missing); empty when it can.
    static QString missing();
    // Why it cannot run with TLS here (openssl missing as well); empty when it can.
    static QString missingTls();

    // Starts the server and returns once it accepts connections; false with `error` filled
    // when it could not start or ended before answering.
    bool start(QString* error);
    // The same over HTTPS, with a certificate made for 127.0.0.1 just now: each server has
    // another one.
    bool startTls(QString* error);
    void stop();

    QUrl root() const;
    int port() const { return m_port; }
    // The SHA-256 digest of the server's certificate; empty without TLS.
    QByteArray certificateSha256() const;
    static QString user() { return QStringLiteral("anna"); }
    static QString password() { return QStringLiteral("kagi-2468"); }

    // Makes an address book under the user's home with an extended MKCOL; its address, or an
    // empty URL with `error` filled.
    QUrl createAddressBook(const QString& name, const QString& displayName, QString* error);
    // What the server stored for a card of that address book: the file's bytes.
    QByteArray storedCard(const QString& book, const QString& file) const;
    // How many cards the server has stored in that address book.
    int storedCount(const QString& book) const;

private:
    bool startServer(bool tls, QString* error);
    bool makeCertificate(QString* error);

    QTemporaryDir m_dir;
    bool m_tls = false;
    QProcess m_process;
    int m_port = 0;
};
