#pragma once

#include <QString>
#include <functional>

// The lock's password is kept only as a salted, slow hash (Argon2id), never in the clear.
namespace Password
{

// The hash to store for a password.
QString hash(const QString& password);
// Whether a typed text is the password a stored hash was made from. The comparison is exact:
// letter case, blanks and character width all count.
bool verify(const QString& typed, const QString& storedHash);
// Whether a stored value is such a hash (and not a password left in the clear by an older
// version).
bool isHash(const QString& stored);
// Whether a typed text unlocks a stored password: checked against the hash, or compared exactly
// with a password still in the clear (hashing it failed); an empty stored password takes only
// an empty answer.
bool matches(const QString& typed, const QString& stored);

// For tests: hash through `hook` instead (an empty result stands for a failure to hash).
void setHashHook(std::function<QString(const QString&)> hook);

} // namespace Password
