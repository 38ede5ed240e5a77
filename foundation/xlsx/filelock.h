#pragma once
// The lock file that a spreadsheet program leaves beside a workbook it has
// open, read to say who holds the workbook, and removed when the program that
// wrote it is gone.
//
// LibreOffice writes ".~lock.<name>#", one line of comma-separated fields
// ending in ";": its own user name (often empty), the login name, the host,
// the time and the URL of its profile, with "\" escaping ",", ";" and "\":
//     ,somchai,pc-finance,15.12.2026 18:34,file:///home/somchai/.config/libreoffice/4;
// While it has the document open it keeps the workbook itself open as well.
// A crashed LibreOffice leaves the lock behind; such a lock is stale when it
// names this machine and no process here has the workbook open (a process
// whose open files cannot be read counts as holding it when it runs as the
// lock's login name).
//
// Excel writes "~$<name>" (with the first one or two characters of a longer
// name left out): the user name, first in the legacy code page after a length
// byte, then at byte 54 a 16-bit length and the name in UTF-16. It names no
// machine, so an Excel lock is never taken for stale.
#include <QString>

namespace xlsx {

struct FileLock
{
    enum class Program
    {
        None,        // no lock beside the workbook
        LibreOffice, // ".~lock.<name>#"
        Excel,       // "~$<name>"
    };

    Program program = Program::None;
    QString lockPath; // the lock file
    QString user;     // the user name the lock gives (its own name, else the login name); empty when unknown
    QString login;    // the login name (LibreOffice only)
    QString host;     // the machine (LibreOffice only)
    // The lock names this machine and a process here has the workbook open
    // (openByProcessHere with the lock's login): the lock is live.
    bool heldHere = false;

    bool locked() const { return program != Program::None; }
    // For the user: the name and the login in brackets when both are known
    // and differ ("สมชาย ใจดี (somchai)"), else whichever is known.
    QString holder() const;

    // The lock beside the workbook at path, as it stands (none when there is none).
    static FileLock of(const QString &path);
    // The lock beside the workbook after a stale one was removed: none when
    // there was none or it was stale and is gone. A stale lock that cannot be
    // removed is answered as it stands.
    static FileLock clearStale(const QString &path);
};

// Whether the host named by a lock is this machine (the same name regardless
// of case; a name without a domain matches the first label of a full one).
bool isThisMachine(const QString &host);

// Whether a process on this machine has the file open: one whose open files
// name it, or, when login is given, one running as that login whose open
// files cannot be read.
bool openByProcessHere(const QString &path, const QString &login = QString());

} // namespace xlsx
