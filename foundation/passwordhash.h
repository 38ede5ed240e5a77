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

// The same work as verify() against a hash that no password matches, for a
// user code that does not exist: the login then answers as slowly for an
// unknown code as for a wrong password. Always false.
bool verifyNone(const QString &password);
// The hash verifyNone() checks against (made with hash()'s limits).
QString noneHash();

// The login takes a password of at most kMaxLoginLength characters and trims
// it: a password that can be set must be one the login can take.
inline constexpr int kMaxLoginLength = 10;

// A table brought from an earlier system may hold passwords as plain text
// (at most kMaxLoginLength characters). Such a value is told from a hash by
// its length: the blanks a fixed-width column adds after it not counted, it
// holds 1 to kMaxLoginLength characters; a hash is always longer. Anything
// else (a hash, an empty value) is checked with verify() and never compared
// as text.
bool isPlainText(const QString &stored);
// True when the typed password (trimmed, as the login takes it) is the
// plain-text password stored: every character the same, in the same case,
// the blanks after the stored text not counted. False for a stored value
// that is not plain text (isPlainText), so that a hash typed in as the
// password never matches it.
bool matchesPlainText(const QString &typed, const QString &stored);
// Empty when the password can be typed at the login; else why not (English,
// for the set-up tool).
QString loginRuleRefusal(const QString &password);

} // namespace passwordhash
