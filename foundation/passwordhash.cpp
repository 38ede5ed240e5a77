/*
 * Wraps libsodium's password hashing, with the library initialised once, and adds the checks for
 * passwords kept as plain text in older tables and for what the login can take. hash() and
 * verify() work on the UTF-8 bytes of the password and on Latin-1 hash strings; the plain-text
 * checks drop only trailing blanks from the stored value.
 */
#include "foundation/passwordhash.h"

#include <QByteArray>
#include <sodium.h>

namespace passwordhash {
namespace {
bool sodiumReady()
{
    // A function-local static: sodium_init runs once, on first use, and its failure makes every
    // later hash or verify fail.
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

QString hash(const QString &password)
{
    if (!sodiumReady())
        return QString();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool verify(const QString &password, const QString &storedHash)
{
    if (storedHash.isEmpty() || !sodiumReady())
        return false;
    const QByteArray h = storedHash.toLatin1();
    // The hash must fit in crypto_pwhash_STRBYTES with its terminating zero; a longer one is
    // refused before libsodium reads it.
    if (h.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), bytes.constData(), quint64(bytes.size())) == 0;
}

QString noneHash()
{
    // The hash of a random text that was thrown away; interactive limits, as
    // hash() makes them.
    return QStringLiteral(
        "$argon2id$v=19$m=65536,t=2,p=1$Hw1wJppErLTVO3Wnuq0i3w$JYA+7dGL+KKPKRrAD0Wl8s5mRPUgN9hr74vxnk/BPlw");
}

bool verifyNone(const QString &password)
{
    // The answer is dropped: only the time spent counts, and the result is false whatever was
    // typed.
    verify(password, noneHash());
    return false;
}

namespace {
QString withoutTrailingBlanks(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return text.left(n);
}
} // namespace

bool isPlainText(const QString &stored)
{
    // Example: a stored "abc" padded with blanks counts 3 and is plain text; an empty or all-blank
    // value counts 0 and is not.
    const qsizetype n = withoutTrailingBlanks(stored).size();
    return n >= 1 && n <= kMaxLoginLength;
}

bool matchesPlainText(const QString &typed, const QString &stored)
{
    return isPlainText(stored) && typed == withoutTrailingBlanks(stored);
}

QString loginRuleRefusal(const QString &password)
{
    if (password.isEmpty())
        return QStringLiteral("the password is empty");
    if (password.size() > kMaxLoginLength)
        return QStringLiteral("the password has more than %1 characters: the login takes at most %1")
            .arg(kMaxLoginLength);
    if (password.trimmed() != password)
        return QStringLiteral("the password begins or ends with a blank: the login drops those");
    return QString();
}

} // namespace passwordhash
