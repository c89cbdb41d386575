#pragma once

#include "core/ContactId.h"
#include "exchange/CardMerge.h"
#include "sync/CardDavClient.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

class ContactDb;

// One two-way sync of the book with one address book on a CardDAV server. Only changes travel:
// the server's since the last sync token (or, without one, by comparing ETags), the book's as
// marked by its writers. A card from the server is merged field by field with the person here;
// a field changed on both sides to different values is a conflict that keeps the local value,
// is not sent, and is listed for the user. What the book has no field for stays on the server's
// card. Each batch of the server's changes is applied in one transaction, and the sync token
// only once everything it covers is applied, so that a sync cut off anywhere loses nothing and
// the next one converges.
//
// The client may live on a thread of its own (ClientThread): every call is handed over to it and
// every answer comes back to this object's thread, where the book is written.
class SyncEngine : public QObject
{
    Q_OBJECT
public:
    // What a sync is about to do, for the user to allow: asked before the first sync with an
    // address book that already holds people while the book holds some, and before deleting
    // more than 20 people or a tenth of the book.
    struct Guard {
        bool firstSync = false;
        int fromServer = 0;  // cards new or changed on the server
        int deletedHere = 0; // people the server no longer has
        int toServer = 0;    // people of the book to send
    };

    struct Settings {
        QUrl book;
        // The version of the cards sent.
        QString version = QStringLiteral("3.0");
        // For people whose card gives no sex or names no meeting place of the book.
        int newcomerSex = 1;
        QVariant newcomerPlace;
        // Where pictures that come with cards are written; never a name from the card.
        QString photoFolder;
        // The date of changes written here.
        QString today;
        // Answers a guard; without it such a sync stops and changes nothing.
        std::function<bool(const Guard&)> confirm;
        // While this answers true the server's changes wait before they are written to the
        // book: another window is changing it, and a person it holds must not change under it.
        std::function<bool()> holdWrites;
    };

    struct PersonConflict {
        ContactId id = 0;
        QString nickName;
        QList<CardMerge::Conflict> fields;
        // The person with the changes that did not conflict merged in and the book's values in
        // the conflicting fields, and the server's card they were merged with: what the
        // user's choice is stored over, so that neither side's other changes are lost.
        Person merged;
        QString href;
        QString etag;
        QByteArray card;
    };

    struct Summary {
        bool ok = false;
        QString error; // what failed, for the user
        int requests = 0;
        int receivedNew = 0;
        int receivedChanged = 0;
        int receivedDeleted = 0;
        int sentNew = 0;
        int sentChanged = 0;
        int sentDeleted = 0;
        QList<PersonConflict> conflicts;
        // People from the server given the newcomers' sex or place: to be looked at.
        QStringList newcomers;
        // The copy of the book made before a guarded sync, beside the database.
        QString safetyCopy;
        // Stopped by cancel(): what was applied before stays, the rest waits for the next sync.
        bool cancelled = false;
    };

    SyncEngine(ContactDb& db, CardDavClient& client, Settings settings, QObject* parent = nullptr);

    void run(std::function<void(Summary)> done);
    // Stops the sync between two of its steps and reports it as cancelled at once. Every batch
    // written so far is whole, with its marks; what is left goes with the next sync.
    void cancel();
    bool isRunning() const { return bool(m_done); }

signals:
    // What the sync is doing, and how many of how many cards (total 0: not known yet).
    void progress(const QString& what, int done, int total);

private:
    // Hands `call` to the client on its thread; its answer comes to `done` on this object's
    // thread, and not at all once this run has ended.
    template <typename T>
    void ask(std::function<void(CardDavClient&, CardDavClient::Done<T>)> call,
             CardDavClient::Done<T> done);
    // Runs `next` once no other window holds the book.
    void whenFree(std::function<void()> next);
    void downloadBatch(QList<QUrl> rest, QList<QUrl> removed, QString token);
    struct Known;
    void fetchChanges();
    void compareEtags();
    // The ETag of every card the server had at the last sync, by its path; nothing (and the
    // sync ended) when they cannot be read.
    std::optional<QHash<QString, QString>> knownEtags();
    bool guarded(const QList<QUrl>& hrefs, const QList<QUrl>& removed);
    void download(QList<QUrl> hrefs, QList<QUrl> removed, QString token);
    bool apply(const QList<RemoteCard>& cards);
    bool removeHere(const QList<QUrl>& removed);
    void upload();
    // Puts the changed people (or only this one, first) in the queue of cards to send.
    bool queueUploads(std::optional<ContactId> only = std::nullopt);
    void uploadNext();
    void refreshUploaded();
    // Keeps the server's version of the cards just sent as what the next sync compares with.
    void recordUploaded(const QList<RemoteCard>& cards);
    void deleteThere();
    void finish(bool ok, const QString& error = {});
    bool fail(const QString& error);

    ContactDb& m_db;
    CardDavClient& m_client;
    Settings m_settings;
    std::function<void(Summary)> m_done;
    Summary m_summary;
    // Counts the runs, so that an answer to an earlier one is known.
    quint64 m_run = 0;
    int m_cardsDone = 0;
    int m_cardsTotal = 0;
    QString m_token;
    QSet<ContactId> m_conflicted;
    QSet<ContactId> m_retried;
    QList<std::tuple<ContactId, QUrl, qint64>> m_uploaded;
    // A card on its way up: whose, the ETag it replaces, where, the card, which change it carries
    // and whether the server has none yet.
    struct Outgoing {
        ContactId id;
        QString etag;
        QUrl href;
        QByteArray card;
        qint64 change;
        bool isNew;
    };
    QList<Outgoing> m_toSend;
};
