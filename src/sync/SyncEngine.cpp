/*
 * Runs one two-way sync of the local address book with a CardDAV collection as a chain of
 * asynchronous steps, each of which either calls the next or ends in finish. fetchChanges (or
 * compareEtags as a fallback) finds what changed on the server. guarded may ask the user and make
 * a copy, and downloadBatch feeds batches to apply, which merges three ways. removeHere then
 * deletes what the server dropped and stores the token. upload, uploadNext and refreshUploaded
 * send local changes and record the form the server kept, and deleteThere sends local deletions.
 * m_run and m_done together let answers that arrive for an ended or cancelled run be dropped, and
 * database writes wait in whenFree while holdWrites says so.
 */
#include "sync/SyncEngine.h"

#include "core/FileOps.h"
#include "core/PersonFields.h"
#include "db/ContactDb.h"
#include "db/ContactStore.h"
#include "db/Listing.h"
#include "db/PeopleImport.h"
#include "db/SyncState.h"
#include "exchange/PersonVCard.h"
#include "exchange/VCard.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <QTimer>

namespace
{

// More deletions than this from the server in one sync are not taken without the user's word.
constexpr int DeletionsAsked = 20;

// A card's address as the book keeps it: its path alone, so that the cards follow the address
// book when the server's address changes, and a request never goes to a host the account does
// not name.
QString hrefKey(const QUrl& href)
{
    return href.adjusted(QUrl::NormalizePathSegments).path();
}

// Where a kept card address is on the account's server.
QUrl onServer(const QUrl& book, const QString& kept)
{
    QUrl path;
    path.setPath(hrefKey(QUrl(kept)), QUrl::DecodedMode);
    return book.resolved(path);
}

// Collects every CATEGORIES property, whatever the case of its name, with each list item trimmed,
// in card order.
QStringList categoriesOf(const VCard::Card& card)
{
    QStringList out;
    for (const VCard::Property& p : card.properties) {
        if (p.name.compare(u"CATEGORIES", Qt::CaseInsensitive) == 0) {
            for (const QString& c : p.list())
                out << c.trimmed();
        }
    }
    return out;
}

// The first UID whose value is not blank wins, trimmed.
QString uidOfCard(const VCard::Card& card, const QUrl& href)
{
    for (const VCard::Property& p : card.properties) {
        if (p.name.compare(u"UID", Qt::CaseInsensitive) == 0 && !p.value.trimmed().isEmpty())
            return p.value.trimmed();
    }
    // A card without a UID is known by its address.
    return hrefKey(href);
}

} // namespace

SyncEngine::SyncEngine(ContactDb& db, CardDavClient& client, Settings settings, QObject* parent)
    : QObject(parent), m_db(db), m_client(client), m_settings(std::move(settings))
{
}

template <typename T>
void SyncEngine::ask(std::function<void(CardDavClient&, CardDavClient::Done<T>)> call,
                     CardDavClient::Done<T> done)
{
    // m_run is captured when the request is made, so an answer is tied to the run that asked for
    // it.
    CardDavClient::Done<T> back = [this, run = m_run, done = std::move(done)](DavResult<T> result) {
        // Comes on the client's thread; goes on on this one. A queued call to this object is
        // dropped with it, and an answer to a run that has ended is dropped here.
        QMetaObject::invokeMethod(
            this,
            [this, run, done, result = std::move(result)]() mutable {
                // Both checks are needed: a changed run number means a newer run has started, and
                // an empty m_done means finish has already run for this run.
                if (run == m_run && m_done)
                    done(std::move(result));
            },
            Qt::QueuedConnection);
    };
    // On the client's own thread the call is made directly, without a queued hop.
    if (m_client.thread() == QThread::currentThread()) {
        call(m_client, std::move(back));
        return;
    }
    QMetaObject::invokeMethod(
        &m_client,
        [client = &m_client, call = std::move(call), back = std::move(back)]() mutable {
            call(*client, std::move(back));
        },
        Qt::QueuedConnection);
}

void SyncEngine::whenFree(std::function<void()> next)
{
    // An unset holdWrites never holds. While it returns true, the check repeats every 250 ms, and
    // it stops once the run has ended or been replaced.
    if (m_settings.holdWrites && m_settings.holdWrites()) {
        QTimer::singleShot(250, this, [this, run = m_run, next = std::move(next)]() mutable {
            if (run == m_run && m_done)
                whenFree(std::move(next));
        });
        return;
    }
    next();
}

void SyncEngine::cancel()
{
    // With no run active there is nothing to cancel.
    if (!m_done)
        return;
    if (m_client.thread() == QThread::currentThread())
        m_client.abortAll();
    else
        QMetaObject::invokeMethod(
            &m_client, [client = &m_client] { client->abortAll(); }, Qt::QueuedConnection);
    // Set before finish, so the summary handed to done carries it. Batches already committed stay
    // in the book.
    m_summary.cancelled = true;
    finish(false, QStringLiteral("同期を途中で取り消しました。ここまでに受け取った変更は"
                                 "アドレス帳に入っています。残りは次の同期で続けます。"));
}

void SyncEngine::run(std::function<void(Summary)> done)
{
    // Incremented first, so answers still queued from an earlier run fail the run check in ask and
    // whenFree.
    ++m_run;
    m_done = std::move(done);
    m_summary = Summary{};
    m_cardsDone = 0;
    m_cardsTotal = 0;
    m_conflicted.clear();
    m_retried.clear();
    m_uploaded.clear();
    m_toSend.clear();
    // People an earlier version added or deleted are caught up first.
    if (const DbStatus uids = SyncState::ensureUids(m_db); !uids) {
        finish(false, QStringLiteral("同期の準備ができませんでした。\n") + uids.error());
        return;
    }
    const auto token = SyncState::syncToken(m_db);
    if (!token) {
        finish(false, token.error());
        return;
    }
    // An empty token is passed on as is, and guarded reads it as a sign of a first sync.
    m_token = *token;
    fetchChanges();
}

void SyncEngine::fetchChanges()
{
    ++m_summary.requests;
    emit progress(QStringLiteral("サーバーの変更を調べています"), 0, 0);
    // emit may run slots synchronously, and one of them can call cancel, which clears m_done
    // through finish. This is why the check comes after the emit, and the same pattern recurs
    // before each later request.
    if (!m_done)
        return; // cancelled from the progress display
    ask<SyncChanges>(
        [book = m_settings.book, token = m_token](CardDavClient& c,
                                                  CardDavClient::Done<SyncChanges> done) {
            c.syncCollection(book, token, std::move(done));
        },
        [this](DavResult<SyncChanges> changes) {
            if (!changes) {
                // A forgotten token, or a server without the report: compare ETags instead.
                const DavError kind = changes.failure().kind;
                // These four kinds fall back to a full ETag listing. Any other failure ends the
                // run.
                if (kind == DavError::SyncTokenInvalid || kind == DavError::NotAllowed ||
                    kind == DavError::Forbidden || kind == DavError::OtherStatus) {
                    compareEtags();
                    return;
                }
                finish(false, changes.failure().message);
                return;
            }
            const auto etags = knownEtags();
            if (!etags)
                return;
            QList<QUrl> fetch;
            // A card whose path has no stored ETag gets an empty value, so it is fetched too.
            for (const CardEtag& c : changes->changed) {
                // What this program sent last time comes back with the ETag it already has.
                if (etags->value(hrefKey(c.href)) != c.etag)
                    fetch << c.href;
            }
            QList<QUrl> removed;
            for (const QUrl& href : changes->removed) {
                // Removals of cards that were never stored are ignored.
                if (etags->contains(hrefKey(href)))
                    removed << href;
            }
            // The new token travels along, and it is stored only after everything has been
            // applied.
            download(fetch, removed, changes->token);
        });
}

std::optional<QHash<QString, QString>> SyncEngine::knownEtags()
{
    // On failure, knownEtags finishes the run itself and returns nullopt, so its callers only need
    // to return.
    const auto known = SyncState::serverCopies(m_db);
    if (!known) {
        finish(false, known.error());
        return std::nullopt;
    }
    QHash<QString, QString> etags;
    for (const SyncState::ChangedPerson& p : *known)
        etags.insert(hrefKey(QUrl(p.href)), p.etag);
    return etags;
}

void SyncEngine::compareEtags()
{
    ++m_summary.requests;
    ask<QList<CardEtag>>(
        [book = m_settings.book](CardDavClient& c, CardDavClient::Done<QList<CardEtag>> done) {
            c.listEtags(book, std::move(done));
        },
        [this](DavResult<QList<CardEtag>> listing) {
            if (!listing) {
                finish(false, listing.failure().message);
                return;
            }
            const auto etags = knownEtags();
            if (!etags)
                return;
            QList<QUrl> fetch;
            QSet<QString> there;
            // Any stored path missing from this full listing counts as removed on the server.
            for (const CardEtag& c : *listing) {
                there.insert(hrefKey(c.href));
                if (etags->value(hrefKey(c.href)) != c.etag)
                    fetch << c.href;
            }
            QList<QUrl> removed;
            for (auto it = etags->cbegin(); it != etags->cend(); ++it) {
                if (!there.contains(it.key()))
                    removed << onServer(m_settings.book, it.key());
            }
            // With an empty token, no token is stored after this kind of pass.
            download(fetch, removed, QString());
        });
}

bool SyncEngine::guarded(const QList<QUrl>& hrefs, const QList<QUrl>& removed)
{
    // The caller goes on only on true. On false, the run has already been finished here.
    const auto known = SyncState::serverCopies(m_db);
    const auto room = PeopleImport::room(m_db);
    const auto toSend = SyncState::changedPeople(m_db);
    if (!known || !room || !toSend) {
        finish(false, !known ? known.error() : !room ? room.error() : toSend.error());
        return false;
    }
    // With room 32700, people is 67.
    const int people = 32767 - *room;
    Guard guard;
    // A first sync is assumed only when nothing has a stored server copy, there is no token, the
    // server offers cards and the book already holds people.
    guard.firstSync = known->isEmpty() && m_token.isEmpty() && !hrefs.isEmpty() && people > 0;
    guard.fromServer = int(hrefs.size());
    guard.deletedHere = int(removed.size());
    guard.toServer = int(toSend->size());
    // Worked through with people 67: 7 removals give 70 > 67, so the user is asked, while 6 give
    // 60 and are not asked about. With people 0, max makes the limit 1, so a single removal (10 >
    // 1) is asked about.
    const bool manyDeletions =
        guard.deletedHere > DeletionsAsked || guard.deletedHere * 10 > std::max(people, 1);
    if (!guard.firstSync && !(manyDeletions && guard.deletedHere > 0))
        return true;
    // A missing confirm callback counts as a no.
    if (!m_settings.confirm || !m_settings.confirm(guard)) {
        finish(false, QStringLiteral("同期を取りやめました。アドレス帳は元のままです。"));
        return false;
    }
    // A copy of the book of its own, never over the user's one backup.
    const QString copy =
        QFileInfo(m_db.path())
            .dir()
            .filePath(
                QStringLiteral("Memora.sync-%1.mdb")
                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"))));
    // If this fails, the sync stops before any change is made.
    if (!m_db.compactInto(copy)) {
        finish(false, QStringLiteral("同期の前にアドレス帳の写しを作れませんでした。\n") +
                          m_db.lastError());
        return false;
    }
    QFile::setPermissions(copy, QFile::permissions(m_db.path()));
    m_summary.safetyCopy = copy;
    return true;
}

void SyncEngine::download(QList<QUrl> hrefs, QList<QUrl> removed, QString token)
{
    // A guard's question and copy wait, as the writes do, for the other window to close.
    whenFree([this, hrefs = std::move(hrefs), removed = std::move(removed),
              token = std::move(token)]() mutable {
        // guarded may have finished the run, in which case nothing follows.
        if (!guarded(hrefs, removed))
            return;
        m_cardsDone = 0;
        m_cardsTotal = int(hrefs.size());
        downloadBatch(std::move(hrefs), std::move(removed), std::move(token));
    });
}

void SyncEngine::downloadBatch(QList<QUrl> rest, QList<QUrl> removed, QString token)
{
    if (rest.isEmpty()) {
        // After the last batch the order is fixed: removals, then the token, then uploads.
        whenFree([this, removed, token] {
            if (!removeHere(removed))
                return;
            // The token covers what was just applied: stored only now, and not while a
            // conflict holds back a card of the server's, which the next sync must see again.
            if (!token.isEmpty() && m_conflicted.isEmpty()) {
                if (const DbStatus saved = SyncState::setSyncToken(m_db, token); !saved) {
                    finish(false, saved.error());
                    return;
                }
            }
            upload();
        });
        return;
    }
    // One batch at a time, each written in a transaction of its own as it comes.
    const QList<QUrl> batch = rest.mid(0, std::max(1, m_client.limits().multigetBatch));
    rest.remove(0, batch.size());
    ++m_summary.requests;
    emit progress(QStringLiteral("サーバーから受け取っています"), m_cardsDone, m_cardsTotal);
    if (!m_done)
        return; // cancelled from the progress display
    ask<MultigetAnswer>(
        [book = m_settings.book, batch](CardDavClient& c,
                                        CardDavClient::Done<MultigetAnswer> done) {
            c.multiget(book, batch, std::move(done));
        },
        [this, rest = std::move(rest), removed = std::move(removed), token = std::move(token),
         count = int(batch.size())](DavResult<MultigetAnswer> got) {
            if (!got) {
                finish(false, got.failure().message);
                return;
            }
            // The cards are copied into the lambda, because the writes may wait in whenFree.
            whenFree([this, rest, removed, token, count, cards = got->cards] {
                if (!apply(cards))
                    return;
                // Counts the hrefs asked for, not the cards that came back.
                m_cardsDone += count;
                downloadBatch(rest, removed, token);
            });
        });
}

bool SyncEngine::fail(const QString& error)
{
    // Rolls back the transaction that is open, then finishes. It returns false so callers can
    // return its result directly.
    m_db.rollback();
    finish(false, error);
    return false;
}

bool SyncEngine::apply(const QList<RemoteCard>& cards)
{
    // Category names map to place codes, and a card's place is the first of its categories that
    // names a place.
    QHash<QString, int> placeCodes;
    QStringList placeNames;
    Listing::forEachPlace(m_db, [&](const QString& name, const QString& code) {
        placeCodes.insert(name, code.toInt());
        placeNames << name;
    });
    const auto known = SyncState::serverCopies(m_db);
    if (!known) {
        finish(false, known.error());
        return false;
    }
    QHash<ContactId, SyncState::ChangedPerson> copies;
    for (const SyncState::ChangedPerson& p : *known)
        copies.insert(p.id, p);
    const auto placeOf = [&](const VCard::Card& card) -> std::optional<int> {
        for (const QString& c : categoriesOf(card)) {
            if (placeCodes.contains(c))
                return placeCodes.value(c);
        }
        return std::nullopt;
    };
    int pictures = 0;
    // Fills up to three photo slots and clears the slots the card has no photo for. A photo whose
    // media type gives no suffix leaves its slot as it was. Names use the time in milliseconds
    // plus a counter, so two pictures written in the same millisecond differ.
    const auto writePhotos = [&](const QList<QByteArray>& photos, Person& person) -> bool {
        for (int k = 0; k < 3; ++k) {
            if (k >= photos.size()) {
                person.set(photoField(k), QString());
                continue;
            }
            const QString suffix = PersonVCard::suffixFor(PersonVCard::mediaTypeOf(photos[k]));
            if (suffix.isEmpty())
                continue;
            QDir().mkpath(m_settings.photoFolder);
            // The picture's name is ours: nothing of the card becomes a path.
            const QString path = QDir(m_settings.photoFolder)
                                     .filePath(QStringLiteral("sync-%1-%2.%3")
                                                   .arg(QDateTime::currentMSecsSinceEpoch())
                                                   .arg(++pictures)
                                                   .arg(suffix));
            if (!FileOps::current().writeFile(path, photos[k]))
                return false;
            person.set(photoField(k), path);
        }
        return true;
    };

    ContactStore people(m_db);
    // All cards of one answer share this transaction, so any failure below rolls back the whole
    // batch.
    if (!m_db.beginTransaction()) {
        finish(false, m_db.lastError());
        return false;
    }
    for (const RemoteCard& remote : cards) {
        const VCard::ReadResult read = VCard::read(remote.vcard);
        // A card that cannot be read rolls back the whole batch.
        if (read.cards.isEmpty())
            return fail(QStringLiteral("サーバーのカード「") + remote.href.toString() +
                        QStringLiteral("」を読めませんでした。"));
        const VCard::Card& card = read.cards.first();
        const QString uid = uidOfCard(card, remote.href);
        const CardMerge::Fields fields = CardMerge::fieldsOf(card);
        Person server = fields.person;
        const std::optional<int> place = placeOf(card);
        const auto id = SyncState::personOfUid(m_db, uid);
        if (!id)
            return fail(id.error());

        // No person holds this UID, so the card becomes a new person.
        if (!*id) {
            Person person = server;
            bool defaulted = false;
            // A missing Sex or Place is taken from the settings, and defaulted puts the person's
            // nickname into the summary's newcomers.
            if (person.value(Field::Sex).isNull()) {
                person.set(Field::Sex, m_settings.newcomerSex);
                defaulted = true;
            }
            if (place) {
                person.set(Field::Place, *place);
            } else {
                person.set(Field::Place, m_settings.newcomerPlace);
                defaulted = true;
            }
            if (!writePhotos(fields.photos, person))
                return fail(FileOps::current().errorString());
            // The new person's ID is taken inside the transaction that stores them.
            const auto newId = people.nextId();
            if (!newId)
                return fail(newId.error());
            // An empty ID here means the book is full.
            if (!*newId)
                return fail(QStringLiteral("登録できる人数（３２７６７人）に達しているため、"
                                           "サーバーの人を追加できません。"));
            // The insert, the UID and the server copy are chained, and each runs only if the step
            // before succeeded.
            DbStatus stored = people.insert(**newId, person, m_settings.today);
            if (stored)
                stored = SyncState::adoptUid(m_db, **newId, uid);
            if (stored)
                stored = SyncState::recordServerCopy(m_db, **newId, hrefKey(remote.href),
                                                     remote.etag, remote.vcard);
            if (!stored)
                return fail(stored.error());
            ++m_summary.receivedNew;
            if (defaulted)
                m_summary.newcomers << person.text(Field::NickName);
            continue;
        }

        const ContactId here = **id;
        const auto found = people.person(here);
        if (!found)
            return fail(found.error());
        if (!*found)
            continue; // gone meanwhile: its deletion goes up
        Person local = **found;
        // A person with no stored copy gets an empty default, and then base stays equal to local.
        const SyncState::ChangedPerson copy = copies.value(here);
        Person base = local;
        QList<QByteArray> basePhotos;
        if (!copy.serverCard.isEmpty()) {
            const VCard::ReadResult before = VCard::read(copy.serverCard);
            if (!before.cards.isEmpty()) {
                const CardMerge::Fields was = CardMerge::fieldsOf(before.cards.first());
                base = was.person;
                basePhotos = was.photos;
                const std::optional<int> basePlace = placeOf(before.cards.first());
                // Place and Sex in base are filled the same way as in server below, so a field the
                // card never carries does not look changed.
                base.set(Field::Place,
                         basePlace ? QVariant(*basePlace) : local.value(Field::Place));
                if (base.value(Field::Sex).isNull())
                    base.set(Field::Sex, local.value(Field::Sex));
            }
        }
        // What the card does not say stays as the book has it.
        server.set(Field::Place, place ? QVariant(*place) : base.value(Field::Place));
        if (server.value(Field::Sex).isNull())
            server.set(Field::Sex, base.value(Field::Sex));
        const CardMerge::Merged merged = CardMerge::threeWay(base, local, server);
        // Nothing is written for this person and no server copy is recorded, so the card comes
        // back in the next sync. m_conflicted also keeps the token from being stored and keeps the
        // person out of the uploads.
        if (!merged.conflicts.isEmpty()) {
            // The local version stays and is not sent; the user chooses after the sync.
            m_conflicted.insert(here);
            Person both = merged.person;
            both.set(Field::Id, QVariant());
            m_summary.conflicts.append({here, local.text(Field::NickName), merged.conflicts, both,
                                        hrefKey(remote.href), remote.etag, remote.vcard});
            continue;
        }
        Person result = merged.person;
        result.set(Field::Id, QVariant());
        // Photos are compared as bytes with those of the last stored server card.
        const bool photosChanged = fields.photos != basePhotos;
        if (photosChanged && !writePhotos(fields.photos, result))
            return fail(FileOps::current().errorString());
        // The book is written only when the merge changes the local person or the photos differ.
        if (merged.localChanged || photosChanged) {
            if (const DbStatus updated = people.update(here, result, true, m_settings.today);
                !updated)
                return fail(updated.error());
            ++m_summary.receivedChanged;
        }
        // Still to be sent when the book had changes the server lacks.
        const std::optional<qint64> keep =
            merged.serverChanged ? std::optional<qint64>(-1) : std::nullopt;
        if (const DbStatus recorded = SyncState::recordServerCopy(m_db, here, hrefKey(remote.href),
                                                                  remote.etag, remote.vcard, keep);
            !recorded)
            return fail(recorded.error());
    }
    // The batch becomes visible only here, all at once.
    if (!m_db.commit())
        return fail(m_db.lastError());
    return true;
}

bool SyncEngine::removeHere(const QList<QUrl>& removed)
{
    // Runs in one transaction. Every stored person whose server path is among the removed paths is
    // deleted.
    if (removed.isEmpty())
        return true;
    const auto known = SyncState::serverCopies(m_db);
    if (!known) {
        finish(false, known.error());
        return false;
    }
    QSet<QString> gone;
    for (const QUrl& href : removed)
        gone.insert(hrefKey(href));
    ContactStore people(m_db);
    if (!m_db.beginTransaction()) {
        finish(false, m_db.lastError());
        return false;
    }
    for (const SyncState::ChangedPerson& p : *known) {
        if (!gone.contains(hrefKey(QUrl(p.href))))
            continue;
        DbStatus done = people.remove(p.id);
        // The server has let it go already.
        if (done)
            done = SyncState::forgetDeleted(m_db, p.uid);
        if (!done)
            return fail(done.error());
        ++m_summary.receivedDeleted;
    }
    if (!m_db.commit())
        return fail(m_db.lastError());
    return true;
}

void SyncEngine::upload()
{
    if (!queueUploads())
        return;
    m_cardsDone = 0;
    m_cardsTotal = int(m_toSend.size());
    uploadNext();
}

// Builds Outgoing items from changedPeople and skips people held back by a conflict. With only
// set, just that person is queued, and they are put at the front so they go next.
bool SyncEngine::queueUploads(std::optional<ContactId> only)
{
    const auto changed = SyncState::changedPeople(m_db);
    if (!changed) {
        finish(false, changed.error());
        return false;
    }
    QStringList placeNames;
    Listing::forEachPlace(m_db, [&](const QString& name, const QString&) { placeNames << name; });
    ContactStore people(m_db);
    for (const SyncState::ChangedPerson& p : *changed) {
        if (m_conflicted.contains(p.id) || (only && p.id != *only))
            continue;
        const auto found = people.person(p.id);
        if (!found) {
            finish(false, found.error());
            return false;
        }
        if (!*found)
            continue;
        int unreadable = 0;
        QList<QByteArray> photos = PersonVCard::photoFiles(**found, &unreadable);
        VCard::Card serverCard;
        if (!p.serverCard.isEmpty())
            serverCard = VCard::read(p.serverCard).cards.value(0);
        // A photo file that cannot be read here is not a photo taken away: the server's
        // pictures stay as they are until every file can be read again.
        if (unreadable && !serverCard.properties.isEmpty())
            photos = CardMerge::fieldsOf(serverCard).photos;
        VCard::Card card =
            CardMerge::forUpload(serverCard, **found, photos, placeNames, m_settings.version);
        // Nothing of the book's differs from the server's card: nothing to send.
        if (!p.href.isEmpty() && !serverCard.properties.isEmpty() &&
            VCard::write({card}, m_settings.version) ==
                VCard::write({serverCard}, m_settings.version)) {
            if (const DbStatus settled =
                    SyncState::recordServerCopy(m_db, p.id, p.href, p.etag, p.serverCard, p.change);
                !settled) {
                finish(false, settled.error());
                return false;
            }
            continue;
        }
        bool hasUid = false;
        for (const VCard::Property& prop : card.properties)
            hasUid = hasUid || prop.name.compare(u"UID", Qt::CaseInsensitive) == 0;
        // A UID is added only when the card lacks one, and it is the person's own.
        if (!hasUid)
            card.properties << VCard::Property::makeText(QStringLiteral("UID"), p.uid);
        const QUrl href = p.href.isEmpty()
                              ? m_settings.book.resolved(QUrl(p.uid + QStringLiteral(".vcf")))
                              : onServer(m_settings.book, p.href);
        const Outgoing item{p.id,     p.etag,
                            href,     VCard::write({card}, m_settings.version),
                            p.change, p.href.isEmpty()};
        if (only)
            m_toSend.prepend(item);
        else
            m_toSend.append(item);
    }
    return true;
}

void SyncEngine::uploadNext()
{
    // Uploads go one PUT at a time, and an empty queue moves on to refreshUploaded.
    if (m_toSend.isEmpty()) {
        refreshUploaded();
        return;
    }
    emit progress(QStringLiteral("サーバーへ送っています"), m_cardsDone, m_cardsTotal);
    if (!m_done)
        return; // cancelled from the progress display
    const auto [id, etag, href, bytes, change, isNew] = m_toSend.takeFirst();
    ++m_summary.requests;
    ask<PutAnswer>(
        [href = href, bytes = bytes,
         condition = isNew ? PutCondition::create() : PutCondition::ifMatch(etag)](
            CardDavClient& c, CardDavClient::Done<PutAnswer> done) {
            c.put(href, bytes, condition, std::move(done));
        },
        [this, id = id, href = href, change = change, isNew = isNew](DavResult<PutAnswer> put) {
            if (!put) {
                if (put.failure().kind != DavError::PreconditionFailed) {
                    finish(false, put.failure().message);
                    return;
                }
                // Changed on the server meanwhile: its card is fetched and merged, and the
                // person sent once more over it. A second refusal waits for the next sync.
                if (!m_retried.contains(id)) {
                    m_retried.insert(id);
                    ++m_summary.requests;
                    ask<MultigetAnswer>(
                        [book = m_settings.book, href](CardDavClient& c,
                                                       CardDavClient::Done<MultigetAnswer> done) {
                            c.multiget(book, {href}, std::move(done));
                        },
                        [this, id](DavResult<MultigetAnswer> got) {
                            if (!got) {
                                finish(false, got.failure().message);
                                return;
                            }
                            whenFree([this, id, cards = got->cards] {
                                // apply merges the fetched card, and queueUploads(id) puts the
                                // merged person at the front of the queue. A conflict found here
                                // skips them, because m_conflicted now holds their id.
                                if (!apply(cards) || !queueUploads(id))
                                    return;
                                uploadNext();
                            });
                        });
                    return;
                }
            } else {
                // Recorded for refreshUploaded. A second refusal skips this line, counts as done
                // and moves on.
                m_uploaded.append({id, href, change});
                ++(isNew ? m_summary.sentNew : m_summary.sentChanged);
            }
            ++m_cardsDone;
            uploadNext();
        });
}

void SyncEngine::refreshUploaded()
{
    if (m_uploaded.isEmpty()) {
        deleteThere();
        return;
    }
    // The server's version of what was sent, not what was sent: servers rewrite cards.
    QList<QUrl> hrefs;
    for (const auto& [id, href, change] : std::as_const(m_uploaded))
        hrefs << href;
    // Counted as the number of hrefs divided by the batch size, rounded up: 120 hrefs with a batch
    // size of 50 count as 3.
    m_summary.requests +=
        int((hrefs.size() + m_client.limits().multigetBatch - 1) / m_client.limits().multigetBatch);
    emit progress(QStringLiteral("サーバーに保存された形を受け取っています"), 0, 0);
    if (!m_done)
        return; // cancelled from the progress display
    ask<MultigetAnswer>(
        [book = m_settings.book, hrefs](CardDavClient& c,
                                        CardDavClient::Done<MultigetAnswer> done) {
            c.multiget(book, hrefs, std::move(done));
        },
        [this](DavResult<MultigetAnswer> got) {
            if (!got) {
                finish(false, got.failure().message);
                return;
            }
            whenFree([this, cards = got->cards] { recordUploaded(cards); });
        });
}

void SyncEngine::recordUploaded(const QList<RemoteCard>& cards)
{
    // Matched by path alone, because the server may answer with another host or form of the
    // address.
    QHash<QString, RemoteCard> byHref;
    for (const RemoteCard& c : cards)
        byHref.insert(hrefKey(c.href), c);
    if (!m_db.beginTransaction()) {
        finish(false, m_db.lastError());
        return;
    }
    for (const auto& [id, href, change] : std::as_const(m_uploaded)) {
        const RemoteCard c = byHref.value(hrefKey(href));
        // A card missing from the answer is skipped, which leaves that person's stored state as it
        // was.
        if (c.vcard.isEmpty())
            continue;
        if (const DbStatus recorded =
                SyncState::recordServerCopy(m_db, id, hrefKey(href), c.etag, c.vcard, change);
            !recorded) {
            fail(recorded.error());
            return;
        }
    }
    if (!m_db.commit()) {
        fail(m_db.lastError());
        return;
    }
    // Cleared only after the commit, so a failure leaves the list as it was.
    m_uploaded.clear();
    deleteThere();
}

void SyncEngine::deleteThere()
{
    // Sends one deletion per call and calls itself again through whenFree until no deletions
    // remain, then finishes successfully.
    const auto deleted = SyncState::deletedPeople(m_db);
    if (!deleted) {
        finish(false, deleted.error());
        return;
    }
    if (deleted->isEmpty()) {
        finish(true);
        return;
    }
    emit progress(QStringLiteral("削除した人をサーバーに伝えています"), m_summary.sentDeleted,
                  m_summary.sentDeleted + int(deleted->size()));
    if (!m_done)
        return; // cancelled from the progress display
    const SyncState::DeletedPerson first = deleted->first();
    ++m_summary.requests;
    ask<Removed>([href = onServer(m_settings.book, first.href), etag = first.etag](
                     CardDavClient& c,
                     CardDavClient::Done<Removed> done) { c.remove(href, etag, std::move(done)); },
                 [this, first](DavResult<Removed> removed) {
                     // NotFound counts as done, because the card is already gone from the server.
                     if (!removed && removed.failure().kind != DavError::NotFound) {
                         finish(false, removed.failure().message);
                         return;
                     }
                     whenFree([this, first] {
                         if (const DbStatus forgot = SyncState::forgetDeleted(m_db, first.uid);
                             !forgot) {
                             finish(false, forgot.error());
                             return;
                         }
                         ++m_summary.sentDeleted;
                         deleteThere();
                     });
                 });
}

void SyncEngine::finish(bool ok, const QString& error)
{
    m_summary.ok = ok;
    m_summary.error = error;
    if (m_done) {
        // m_done is moved out and cleared before it is called. A second finish or a late answer
        // then does nothing, and done may start a new run.
        auto done = std::move(m_done);
        m_done = nullptr;
        done(m_summary);
    }
}
