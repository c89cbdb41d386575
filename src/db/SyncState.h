#pragma once

#include "core/ContactId.h"
#include "core/Person.h"
#include "db/DbResult.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class ContactDb;

// What the address-book sync knows of each person, in tables of its own beside the book's
// two: TB_SyncPerson (a person's UID, where the server keeps them, the card last seen there
// and whether they changed since), TB_SyncDeleted (people deleted here that the server still
// has) and TB_SyncInfo (the collection and its sync token). The book's own tables stay as the
// earlier versions made them, so that they can still read and write the file.
//
// The tables are made when the sync is first used (setUp(), or any call that reads for the
// sync); until then the marks of the writers cost one look at the schema, and the file stays
// exactly as an earlier version would have written it. Every writer of the book marks the
// people it changes or deletes inside its own transaction: a change and its mark are stored
// together or not at all.
//
// An earlier version writing the file marks nothing: ensureUids() at the start of a sync
// catches the people it added or deleted.
namespace SyncState
{

// The keys of TB_SyncInfo.
inline constexpr char16_t SyncTokenKey[] = u"SyncToken";
inline constexpr char16_t CollectionKey[] = u"Collection";

// Whether the sync has ever been set up in this file.
DbResult<bool> isSetUp(ContactDb& db);
// Makes the sync's tables where they are missing. Safe inside a transaction and outside one.
DbStatus setUp(ContactDb& db);

// The marks of one writer: whether the sync is set up is read once, and the statements are
// prepared once, for writers that change thousands of people. Used inside the writer's
// transaction; both do nothing while the sync has never been set up.
class Marks
{
public:
    explicit Marks(ContactDb& db);
    ~Marks();
    Marks(const Marks&) = delete;
    Marks& operator=(const Marks&) = delete;

    // The failure of reading whether the sync is set up, which the writer reports as its own.
    DbStatus status() const;
    bool active() const { return m_active; }

    // The person is to be sent again; a person without a UID gets one.
    DbStatus changed(ContactId id);
    // The person is gone: when the server has them, their deletion is queued for it.
    DbStatus deleted(ContactId id);
    // The same for everybody filed under a meeting place: its name is part of their card.
    DbStatus changedAt(const QVariant& placeCode);
    DbStatus deletedAt(const QVariant& placeCode);

private:
    DbStatus eachAt(const QVariant& placeCode, DbStatus (Marks::*mark)(ContactId));

    struct Statements;
    ContactDb& m_db;
    bool m_active = false;
    QString m_error;
    std::unique_ptr<Statements> m_statements;
};

// One mark, for writers of a single person.
DbStatus markChanged(ContactDb& db, ContactId id);
DbStatus markDeleted(ContactDb& db, ContactId id);

// A person's UID, given now when they have none (and then to be sent): lower-case, without
// braces. Empty when nobody has the ID. Sets the sync up.
DbResult<QString> uidOf(ContactDb& db, ContactId id);
// In one transaction of its own: a UID for everybody who has none (to be sent), and the
// deletion queued of people the server has who are gone without a mark. Sets the sync up.
DbStatus ensureUids(ContactDb& db);

// A person whose change the server has not had yet.
struct ChangedPerson {
    ContactId id = 0;
    QString uid;
    QString href; // empty while the server has never had them
    QString etag;
    QByteArray serverCard; // the card last read from or sent to the server; empty when none
    qint64 change = 0;     // which change this is: see recordServerCopy()
};
// In the order of their IDs.
DbResult<QList<ChangedPerson>> changedPeople(ContactDb& db);

// Everybody the server has a card of (an href), changed here or not, in the order of their IDs;
// `change` is 0 for those with nothing to send.
DbResult<QList<ChangedPerson>> serverCopies(ContactDb& db);

// A person deleted here whom the server still has.
struct DeletedPerson {
    QString uid;
    QString href;
    QString etag;
};
// In the order of their UIDs.
DbResult<QList<DeletedPerson>> deletedPeople(ContactDb& db);
// The server has let the deletion go (or never had the card).
DbStatus forgetDeleted(ContactDb& db, const QString& uid);

// The server's copy of a person after it was sent or read: where it is, its ETag and the card.
// The person counts as sent unless they changed again after `change` (the value read with
// changedPeople(); nothing when the card came from the server and every change here is
// settled by it). To be called inside the sync's transaction.
DbStatus recordServerCopy(ContactDb& db, ContactId id, const QString& href, const QString& etag,
                          const QByteArray& serverCard, std::optional<qint64> change = {});
// Stores the user's choice for a person whose fields changed on both sides: the person as
// chosen, and the server's card they were merged with as the one the next sync sends over, in
// one transaction; the person stays marked to be sent.
DbStatus keepChosen(ContactDb& db, ContactId id, const Person& person, const QString& today,
                    const QString& href, const QString& etag, const QByteArray& serverCard);
// Gives a person the UID the server knows them by: for a person made here from a server's card.
DbStatus adoptUid(ContactDb& db, ContactId id, const QString& uid);
// The person the server knows by this UID; nothing when nobody here has it.
DbResult<std::optional<ContactId>> personOfUid(ContactDb& db, const QString& uid);

// A value of TB_SyncInfo; empty when not set or the sync was never set up.
DbResult<QString> info(ContactDb& db, const QString& key);
// Sets the sync up and stores the value.
DbStatus setInfo(ContactDb& db, const QString& key, const QString& value);
inline DbResult<QString> syncToken(ContactDb& db)
{
    return info(db, QString::fromUtf16(SyncTokenKey));
}
inline DbStatus setSyncToken(ContactDb& db, const QString& token)
{
    return setInfo(db, QString::fromUtf16(SyncTokenKey), token);
}

} // namespace SyncState
