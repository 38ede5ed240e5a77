#include "foundation/textfile.h"

#include "foundation/cp874.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder that holds path, synced: its entries reach the disk, so that a
// file renamed there stays renamed after a power cut. Only a help: the file
// is in its place already, and some file systems refuse to sync a folder.
void syncFolderOf(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The permissions of a new file of this process: rw-rw-rw- less the umask.
// The umask is read from the kernel's status of the process, which leaves it
// as it is; only where that cannot be read is it set and put back at once.
mode_t newFileMode()
{
    mode_t mask = 0;
    bool found = false;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok && value <= 0777) {
                mask = mode_t(value);
                found = true;
            }
            break;
        }
    }
    if (!found) {
        mask = ::umask(022);
        ::umask(mask);
    }
    return 0666 & ~mask;
}

} // namespace

bool isNoRoomError(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

WriteFailure writeFailureOf(int error)
{
    if (isNoRoomError(error))
        return WriteFailure::NoRoom;
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR:
        return WriteFailure::NotWritable;
    default:
        return WriteFailure::Other;
    }
}

std::unique_ptr<QTemporaryFile> temporaryFileBeside(const QString &path, int *error, QString *errorText)
{
    const QFileInfo target(path);
    // In the folder the path names (a link there is not followed), so that
    // the final rename stays on one file system and in that folder.
    auto temp = std::make_unique<QTemporaryFile>(target.absolutePath()
                                                 + QStringLiteral("/.%1.XXXXXX").arg(target.fileName()));
    errno = 0;
    if (temp->open())
        return temp;
    *error = errno;
    *errorText = temp->errorString();
    return nullptr;
}

int replaceWithTemporary(int fd, const QString &temporaryPath, const QString &path)
{
    const QByteArray target = QFile::encodeName(path);
    // The temporary file is private to the user; the new file gets the
    // permissions of the file it replaces (of the file a link there points
    // to), or those of any new file of the user (the umask's) where there is
    // none. Where the file system keeps no permissions, its own stand.
    struct stat old{};
    const mode_t mode = ::stat(target.constData(), &old) == 0 ? (old.st_mode & 0777) : newFileMode();
    ::fchmod(fd, mode);
    // Every byte on the disk before the new file replaces the old one.
    if (::fsync(fd) != 0)
        return errno ? errno : EIO;
    // Over the name itself: a link there is replaced, not followed.
    if (std::rename(QFile::encodeName(temporaryPath).constData(), target.constData()) != 0)
        return errno ? errno : EIO;
    syncFolderOf(path);
    return 0;
}

bool writeWholeFile(const QString &fileName, const QByteArray &bytes, QString *error, int *errorNumber)
{
    // Unbuffered, written straight to the descriptor: a write that fails (a
    // full disk) fails at once, where the check sees it and its errno tells
    // why, and not in a buffer flushed at close. The temporary file lies
    // beside the file as named and replaces that name: a link there is
    // replaced, so a file in the report folder is never written outside it.
    if (errorNumber)
        *errorNumber = 0;
    const auto fail = [&](const QString &why, int failedWith) {
        if (error)
            *error = why;
        if (errorNumber)
            *errorNumber = failedWith ? failedWith : EIO;
        return false;
    };
    const auto failWithErrno = [&](int failedWith) {
        return fail(QString::fromLocal8Bit(std::strerror(failedWith)), failedWith);
    };
    // A file that this user may not write (a read-only page) is refused,
    // not replaced, though the rename in a folder that may be written would
    // replace it; a missing file (or a link to one) is simply made.
    const QByteArray encoded = QFile::encodeName(fileName);
    if (::faccessat(AT_FDCWD, encoded.constData(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        return failWithErrno(errno);
    int openError = 0;
    QString openErrorText;
    // Removed when it goes out of scope, unless it replaced the file.
    const std::unique_ptr<QTemporaryFile> file = temporaryFileBeside(fileName, &openError, &openErrorText);
    if (!file)
        return fail(openErrorText, openError);
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(file->handle(), at, size_t(std::min<qsizetype>(left, qsizetype(1) << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return failWithErrno(n < 0 ? errno : EIO);
        at += n;
        left -= n;
    }
    if (const int replaceError = replaceWithTemporary(file->handle(), file->fileName(), fileName))
        return failWithErrno(replaceError);
    file->setAutoRemove(false); // its name is the file's now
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
