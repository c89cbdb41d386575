#pragma once

#include <QString>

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

} // namespace Password
