/*
 * Turns a certificate digest into colon-separated uppercase hex pairs for the user.
 */
#include "sync/DavResult.h"

QString fingerprintText(const QByteArray& digest)
{
    // Bytes 0xab 0xcd become "ab:cd", then "AB:CD"; an empty digest gives an empty string.
    return QString::fromLatin1(digest.toHex(':').toUpper());
}
