/*
 * Hashes the lock's password with libsodium's Argon2id string format, and checks typed text
 * against a stored value that may be such a hash, a password kept in the clear, or empty.
 * libsodium is initialised on the first call that needs it. A test hook can replace hashing, but
 * verify() always goes through libsodium.
 */
#include "core/Password.h"

#include <sodium.h>

namespace Password
{

namespace
{
std::function<QString(const QString&)> hashHook;

bool ready()
{
    // The static is set once, on first use; if sodium_init fails, hash() without a hook returns
    // empty and verify() returns false for the rest of the run.
    static const bool initialised = sodium_init() >= 0;
    return initialised;
}
} // namespace

QString hash(const QString& password)
{
    if (hashHook)
        return hashHook(password);
    if (!ready())
        return {};
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Interactive limits: unlocking stays quick while guessing stays expensive.
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool verify(const QString& typed, const QString& storedHash)
{
    if (!ready() || !isHash(storedHash))
        return false;
    const QByteArray utf8 = typed.toUtf8();
    const QByteArray stored = storedHash.toLatin1();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(), quint64(utf8.size())) ==
           0;
}

bool isHash(const QString& stored)
{
    // The length must stay below the buffer size, because that size also counts the terminating
    // NUL.
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX)) &&
           stored.size() < crypto_pwhash_STRBYTES;
}

bool matches(const QString& typed, const QString& stored)
{
    if (stored.isEmpty())
        return typed.isEmpty();
    return isHash(stored) ? verify(typed, stored) : typed == stored;
}

void setHashHook(std::function<QString(const QString&)> hook)
{
    hashHook = std::move(hook);
}

} // namespace Password
