/*
 * Reads and writes the sync account as keys of one settings section, each kept as text. read turns
 * the stored text back into values and brings numbers into range, so any file yields a usable
 * account. write sends every key in one call, and the certificate digest goes out as
 * colon-separated upper-case hex, the form digestFrom reads back.
 */
#include "ui/sync/SyncAccount.h"

#include "core/Settings.h"

namespace
{

const QString Server = QStringLiteral("Server");
const QString User = QStringLiteral("User");
const QString Book = QStringLiteral("Book");
const QString BookName = QStringLiteral("BookName");
const QString Sex = QStringLiteral("Sex");
const QString Place = QStringLiteral("Place");
const QString Minutes = QStringLiteral("Minutes");
const QString AtStart = QStringLiteral("AtStart");
const QString Fingerprint = QStringLiteral("Fingerprint");

// "AB:CD:…" as the user saw it, read back; anything that is not 32 bytes of hex accepts none.
QByteArray digestFrom(const QString& text)
{
    // Colons and outer blanks go before decoding. Requiring 64 hex characters as well as 32
    // decoded bytes refuses any text that decodes to a shorter digest: "AB:CD" gives 4 characters
    // and 2 bytes, so no digest is accepted.
    const QByteArray hex = text.trimmed().remove(u':').toLatin1();
    const QByteArray digest = QByteArray::fromHex(hex);
    return digest.size() == 32 && hex.size() == 64 ? digest : QByteArray();
}

} // namespace

SyncAccount SyncAccount::read(const SettingsStore& settings)
{
    const QString s = section();
    SyncAccount a;
    a.server = settings.read(s, Server, QString());
    a.user = settings.read(s, User, QString());
    a.book = settings.read(s, Book, QString());
    a.bookName = settings.read(s, BookName, QString());
    // Only a value read as 0 gives 0 and every other number gives 1, so sex is always 0 or 1.
    a.sex = readInt16(settings.read(s, Sex, QStringLiteral("1")), 1) == 0 ? 0 : 1;
    a.placeCode = settings.read(s, Place, QString()).trimmed();
    // Kept within 0..MaxMinutes (1440): a stored -5 reads as 0, and 5000 reads as 1440.
    a.minutes = std::clamp(int(readInt16(settings.read(s, Minutes, QStringLiteral("0")), 0)), 0,
                           MaxMinutes);
    a.atStartAndClose = readInt16(settings.read(s, AtStart, QStringLiteral("0")), 0) != 0;
    a.acceptedCertificate = digestFrom(settings.read(s, Fingerprint, QString()));
    return a;
}

bool SyncAccount::write(SettingsStore& settings) const
{
    const QString s = section();
    return settings.write(QList<SettingsStore::Entry>{
        {s, Server, server},
        {s, User, user},
        {s, Book, book},
        {s, BookName, bookName},
        {s, Sex, QString::number(sex)},
        {s, Place, placeCode},
        {s, Minutes, QString::number(minutes)},
        {s, AtStart, atStartAndClose ? QStringLiteral("1") : QStringLiteral("0")},
        {s, Fingerprint,
         acceptedCertificate.isEmpty()
             ? QString()
             : QString::fromLatin1(acceptedCertificate.toHex(':')).toUpper()},
    });
}
