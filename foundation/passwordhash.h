#pragma once
// Password hashes as stored in Operator.user_password and in the
// administrator password setting: libsodium crypto_pwhash_str strings
// (interactive limits). Passwords themselves are never stored.
#include <QString>

namespace passwordhash {

// The hash of a password; empty when hashing failed (out of memory).
QString hash(const QString &password);

// True when the password matches the stored hash; false for an empty or
// malformed hash.
bool verify(const QString &password, const QString &storedHash);

} // namespace passwordhash
