#include "foundation/textfile.h"

#include "foundation/cp874.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

bool isNoRoomError(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

bool writeWholeFile(const QString &fileName, const QByteArray &bytes, QString *error, bool *noRoom)
{
    // Unbuffered, written straight to the descriptor: a write that fails (a
    // full disk) fails at once, where the check sees it and its errno tells
    // why, and not in a buffer flushed at close, whose failure
    // QSaveFile::commit() does not notice. The data must reach the disk
    // (fsync) before the new file replaces the old one.
    QSaveFile file(fileName);
    if (noRoom)
        *noRoom = false;
    const auto fail = [&](const QString &why, int errorNumber) {
        if (error)
            *error = why;
        if (noRoom)
            *noRoom = isNoRoomError(errorNumber);
        file.cancelWriting();
        return false;
    };
    const auto failWithErrno = [&](int errorNumber) {
        return fail(QString::fromLocal8Bit(std::strerror(errorNumber)), errorNumber);
    };
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int errorNumber = errno; // creating the temporary file
        return fail(file.errorString(), errorNumber);
    }
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(file.handle(), at, size_t(std::min<qsizetype>(left, qsizetype(1) << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return failWithErrno(n < 0 ? errno : EIO);
        at += n;
        left -= n;
    }
    if (::fsync(file.handle()) != 0)
        return failWithErrno(errno);
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

namespace {

bool writeWhole(const QString &fileName, const QString &text)
{
    return writeWholeFile(fileName, toCp874(text));
}

// The file's lines, decoded and trimmed; no lines for a missing file.
QStringList readLines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    const QByteArray all = file.readAll();
    if (all.isEmpty())
        return lines;
    const QList<QByteArray> raw = all.split('\n');
    const qsizetype count = all.endsWith('\n') ? raw.size() - 1 : raw.size();
    for (qsizetype i = 0; i < count; ++i)
        lines << fromCp874(raw[i]).trimmed();
    return lines;
}

} // namespace

bool QZ_TEXTFILEWRITEARRAY(const QString &fileName, const QStringList &texts)
{
    return writeWhole(fileName, texts.join(QString()));
}

bool QZ_TEXTFILEWRITEARRAY2(const QString &fileName, const QList<QStringList> &rows)
{
    QString text;
    for (const QStringList &row : rows)
        text += row.join(QString()) + QStringLiteral("\r\n");
    return writeWhole(fileName, text);
}

QVariantList QZ_TEXTFILEREAD(const QString &fileName, const Value &pairs)
{
    const bool asPairs = isLogical(pairs) && pairs.toBool();
    QVariantList out;
    for (const QString &line : readLines(fileName)) {
        if (!asPairs) {
            out << line;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 1)
            continue;
        QString key = line.left(eq);
        while (key.endsWith(u' ') || key.endsWith(u'\t'))
            key.chop(1);
        QString value = line.mid(eq + 1);
        qsizetype lead = 0;
        while (lead < value.size() && (value[lead] == u' ' || value[lead] == u'\t'))
            ++lead;
        out << QVariant(QVariantList{key, value.mid(lead)});
    }
    return out;
}

QString QZ_GETDATAKEY(const QVariantList &pairs, const QString &key)
{
    const QString wanted = key.toUpper();
    for (const QVariant &p : pairs) {
        const QVariantList pair = p.toList();
        if (pair.size() >= 2 && pair[0].toString().toUpper() == wanted)
            return pair[1].toString();
    }
    return QString();
}

int QZ_TEXTFILETODB(const QString &fileName, TableServer &server, const Value &delimiter,
                    const Value &zap)
{
    if (isLogical(zap) && zap.toBool())
        server.zap();
    if (!QFile::exists(fileName))
        return 0;
    const QString delim = isText(delimiter) ? delimiter.toString() : QStringLiteral(" ");
    int count = 0;
    for (const QString &line : readLines(fileName)) {
        if (line.isEmpty())
            continue;
        ++count;
        if (!server.append())
            continue;
        QString rest = line;
        int field = 1;
        while (!rest.isEmpty()) {
            const qsizetype at = delim.isEmpty() ? -1 : rest.indexOf(delim);
            if (at < 1) {
                server.fieldPut(field, rest);
                break;
            }
            server.fieldPut(field++, rest.left(at));
            rest = rest.mid(at + delim.size()).trimmed();
        }
    }
    return count;
}
