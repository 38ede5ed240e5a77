/*
 * Finds the lock file that a spreadsheet program leaves beside a workbook and reads who holds it.
 * FileLock::of looks first for a LibreOffice lock, splits its escaped fields into user, login and
 * host, and sets heldHere by matching the host against this machine and scanning /proc for a
 * process with the workbook open. Failing that, it tries up to three Excel lock names and reads
 * only a user name. clearStale calls of, deletes a LibreOffice lock only when it names this
 * machine and has no live holder, and then looks again.
 */
#include "foundation/xlsx/filelock.h"

#include "foundation/cp874.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QSysInfo>

#include <cerrno>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xlsx {
namespace {

// A lock file is a few dozen bytes; anything much longer is no lock.
constexpr qint64 kLargestLock = 4096;

// Reads at most kLargestLock bytes; a missing or unreadable file gives an empty array, which the
// readers below turn into empty fields.
QByteArray readLock(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.read(kLargestLock);
}

// The fields of LibreOffice's lock line: "," between fields, ";" at the end,
// "\" before a character that stands for itself.
QStringList libreOfficeFields(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    // Starts with one empty field so that text without a comma still yields one field: "a\,b,c;x"
    // gives "a,b" and "c", and everything after ";" is dropped.
    QStringList fields{QString()};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && i + 1 < text.size())
            fields.last() += text.at(++i);
        else if (c == u',')
            fields << QString();
        else if (c == u';')
            break;
        else
            fields.last() += c;
    }
    return fields;
}

void readLibreOffice(FileLock &lock)
{
    const QStringList fields = libreOfficeFields(readLock(lock.lockPath));
    // value() gives an empty string for a missing field, so a short line leaves login or host
    // empty instead of failing.
    lock.user = fields.value(0).trimmed();
    lock.login = fields.value(1).trimmed();
    lock.host = fields.value(2).trimmed();
    if (lock.user.isEmpty())
        lock.user = lock.login;
}

void readExcel(FileLock &lock)
{
    const QByteArray b = readLock(lock.lockPath);
    // The UTF-16 name comes first: bytes 54-55 hold its length in 16-bit units, little-endian, and
    // its text starts at byte 56, so a length of 5 needs at least 66 bytes.
    if (b.size() >= 56) {
        const int units = quint8(b[54]) | (quint8(b[55]) << 8);
        if (units > 0 && b.size() >= 56 + 2 * units) {
            lock.user = QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData() + 56), units).trimmed();
            return;
        }
    }
    // Otherwise the first byte is the length of the code-page name after it, which is taken only
    // when all of its bytes were read.
    if (!b.isEmpty()) {
        const int length = quint8(b[0]);
        if (length > 0 && b.size() > length)
            lock.user = fromCp874(b.mid(1, length)).trimmed();
    }
}

// The user id of a login name on this machine, or -1.
long long uidOf(const QString &login)
{
    if (login.isEmpty())
        return -1;
    const QByteArray name = login.toLocal8Bit();
    // sysconf can report no limit (-1); the buffer is then 16384 bytes.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buffer(size > 0 ? size : 16384, '\0');
    passwd entry{};
    passwd *found = nullptr;
    if (getpwnam_r(name.constData(), &entry, buffer.data(), size_t(buffer.size()), &found) != 0 || !found)
        return -1;
    return found->pw_uid;
}

bool isNumber(const char *name)
{
    // An empty name is no process id; the check also keeps "." and ".." out.
    if (!*name)
        return false;
    for (; *name; ++name)
        if (*name < '0' || *name > '9')
            return false;
    return true;
}

} // namespace

QString FileLock::holder() const
{
    // User "Somchai" with login "somchai" gives "Somchai (somchai)"; when they are equal or one is
    // empty, only the known one is given.
    if (!user.isEmpty() && !login.isEmpty() && user != login)
        return QStringLiteral("%1 (%2)").arg(user, login);
    return user.isEmpty() ? login : user;
}

FileLock FileLock::of(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QDir dir = info.absoluteDir();
    FileLock lock;
    // A LibreOffice lock is taken before any Excel lock; only it carries a host and login, so only
    // it can set heldHere.
    const QString libreOffice = dir.filePath(QStringLiteral(".~lock.%1#").arg(name));
    if (QFileInfo::exists(libreOffice)) {
        lock.program = Program::LibreOffice;
        lock.lockPath = libreOffice;
        readLibreOffice(lock);
        lock.heldHere = isThisMachine(lock.host) && openByProcessHere(path, lock.login);
        return lock;
    }
    // Tries the full name, then the name without its first character, then without its first two;
    // the first that exists is used.
    QStringList excel{QStringLiteral("~$") + name};
    if (name.size() > 1)
        excel << QStringLiteral("~$") + name.mid(1);
    if (name.size() > 2)
        excel << QStringLiteral("~$") + name.mid(2);
    for (const QString &candidate : excel) {
        if (QFileInfo::exists(dir.filePath(candidate))) {
            lock.program = Program::Excel;
            lock.lockPath = dir.filePath(candidate);
            readExcel(lock);
            return lock;
        }
    }
    return lock;
}

FileLock FileLock::clearStale(const QString &path)
{
    const FileLock lock = of(path);
    // Anything other than a LibreOffice lock that names this machine and has no live holder is
    // returned untouched.
    if (lock.program != Program::LibreOffice || lock.heldHere || !isThisMachine(lock.host))
        return lock;
    if (!QFile::remove(lock.lockPath))
        return lock;
    // An Excel lock beside it still counts.
    return of(path);
}

bool isThisMachine(const QString &host)
{
    const QString here = QSysInfo::machineHostName();
    if (host.isEmpty() || here.isEmpty())
        return false;
    // Equal names match. Otherwise a bare name is compared with the first dot-separated label of
    // the other, so "pc-finance" matches "pc-finance.local", but two different full names never
    // match.
    if (host.compare(here, Qt::CaseInsensitive) == 0)
        return true;
    const auto firstLabel = [](const QString &name) { return name.section(QLatin1Char('.'), 0, 0); };
    if (!host.contains(QLatin1Char('.')))
        return host.compare(firstLabel(here), Qt::CaseInsensitive) == 0;
    if (!here.contains(QLatin1Char('.')))
        return here.compare(firstLabel(host), Qt::CaseInsensitive) == 0;
    return false;
}

bool openByProcessHere(const QString &path, const QString &login)
{
    struct stat file;
    // The file is identified by device and inode, so any path to the same file counts.
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return false; // no file, nothing holds it
    const long long loginUid = uidOf(login);
    DIR *proc = opendir("/proc");
    if (!proc)
        return true; // cannot look: take the lock for live
    bool held = false;
    while (!held) {
        const dirent *process = readdir(proc);
        if (!process)
            break;
        if (!isNumber(process->d_name))
            continue;
        const QByteArray fdDir = QByteArray("/proc/") + process->d_name + "/fd";
        DIR *fds = opendir(fdDir.constData());
        if (!fds) {
            struct stat owner;
            // When permission is denied, ownership of /proc/<pid> by the login's uid stands in; an
            // unknown login gives -1 and never matches.
            if (errno == EACCES && loginUid >= 0
                && ::stat((QByteArray("/proc/") + process->d_name).constData(), &owner) == 0
                && owner.st_uid == uid_t(loginUid))
                held = true;
            continue;
        }
        while (const dirent *fd = readdir(fds)) {
            if (!isNumber(fd->d_name))
                continue;
            struct stat target;
            // stat follows each fd link to the opened file; the first match ends both loops.
            if (::stat((fdDir + '/' + fd->d_name).constData(), &target) == 0 && target.st_dev == file.st_dev
                && target.st_ino == file.st_ino) {
                held = true;
                break;
            }
        }
        closedir(fds);
    }
    closedir(proc);
    return held;
}

} // namespace xlsx
