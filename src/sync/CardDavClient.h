#pragma once

#include "sync/DavResult.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// An address book the server offers.
struct AddressBookInfo {
    QUrl url;
    QString displayName;
    // Whether the server lists sync-collection among its reports for it.
    bool syncCollection = false;
    // The collection's tag (changes with every change), when the server keeps one.
    QString ctag;
};

// A card on the server and its ETag. ETags are kept exactly as the server writes them, quotes
// included, since that is what If-Match must send back.
struct CardEtag {
    QUrl href;
    QString etag;
};

// What changed in a collection since a token.
struct SyncChanges {
    QList<CardEtag> changed;
    QList<QUrl> removed;
    QString token;
    // The server gave only part of the changes: ask again with the new token.
    bool truncated = false;
};

struct RemoteCard {
    QUrl href;
    QString etag;
    // The card as the server stores it (it may have rewritten what was sent).
    QByteArray vcard;
};

struct MultigetAnswer {
    QList<RemoteCard> cards;
    // Asked for but not on the server (any more).
    QList<QUrl> missing;
};

// The condition of a PUT: replace only the version we know, or create only when nothing is
// there yet.
struct PutCondition {
    static PutCondition ifMatch(const QString& etag) { return {etag}; }
    static PutCondition create() { return {}; }
    // Empty: If-None-Match: *.
    QString etag;
};

struct PutAnswer {
    // The new ETag, when the server gives one (some rewrite the card and give none).
    std::optional<QString> etag;
};

struct Removed {
};

// Talks CardDAV (WebDAV with the address-book reports) to one server as one user. Every call
// is asynchronous: it returns at once and calls `done` later on this object's thread, also
// when it fails before anything was sent. The client can live on a worker thread (create it
// there, or move it there before the first call).
//
// Answers are read with a size limit and refused beyond it; redirects and card addresses that
// leave the server's host are refused, so neither the password nor the caller is sent
// elsewhere. The password is sent with each request and never logged.
class CardDavClient : public QObject
{
    Q_OBJECT
public:
    template <typename T> using Done = std::function<void(DavResult<T>)>;

    struct Limits {
        // Discovery, PUT and DELETE answers.
        qint64 smallAnswer = 1 << 20;
        // A multiget batch, an ETag listing, a list of changes.
        qint64 cardsAnswer = 32 << 20;
        // Hrefs per multiget request.
        int multigetBatch = 100;
        // No byte for this long ends the request.
        int transferTimeoutMs = 30000;
    };

    explicit CardDavClient(QObject* parent = nullptr);
    ~CardDavClient() override;

    void setCredentials(const QString& user, const QString& password);
    // The SHA-256 digest of a certificate the user accepted although the system does not trust
    // it; SSL errors are ignored for exactly that certificate. Empty accepts none.
    void setAcceptedCertificate(const QByteArray& sha256);
    void setLimits(const Limits& limits);
    const Limits& limits() const { return m_limits; }

    // The address books reachable from a server's address (its root, a principal, a home
    // collection) or an address book's own address.
    void discover(const QUrl& address, Done<QList<AddressBookInfo>> done);
    // Changes since `token` (empty: everything). A token the server no longer knows gives
    // DavError::SyncTokenInvalid.
    void syncCollection(const QUrl& book, const QString& token, Done<SyncChanges> done);
    // Every card of the book with its ETag.
    void listEtags(const QUrl& book, Done<QList<CardEtag>> done);
    // The cards at these addresses, fetched in batches.
    void multiget(const QUrl& book, const QList<QUrl>& hrefs, Done<MultigetAnswer> done);
    void put(const QUrl& href, const QByteArray& vcard, const PutCondition& condition,
             Done<PutAnswer> done);
    // Deletes the card if its ETag is still `etag` (empty: unconditionally).
    void remove(const QUrl& href, const QString& etag, Done<Removed> done);
    // Drops every request on its way; none of their callers is called back.
    void abortAll();

private:
    struct Request;
    struct Answer;
    struct Call;
    void send(std::shared_ptr<Request> request, std::function<void(DavResult<Answer>)> done);
    void finish(QNetworkReply* reply, const std::shared_ptr<Call>& call);
    template <typename T> void failLater(Done<T> done, DavFailure failure);

    void discoverFrom(const QUrl& url, bool principalSeen, Done<QList<AddressBookInfo>> done);
    void listHome(const QUrl& home, Done<QList<AddressBookInfo>> done);
    void multigetBatch(const QUrl& book, QList<QUrl> rest, MultigetAnswer sofar,
                       Done<MultigetAnswer> done);

    QNetworkAccessManager* m_network;
    QString m_user;
    QString m_password;
    QByteArray m_acceptedSha256;
    Limits m_limits;
    QSet<QNetworkReply*> m_pending;
};
