#pragma once
// Text files and settings pairs. Files hold Windows-874 text; the routines
// convert at the file's edge and hand Unicode texts to the program.
#include "foundation/value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryFile;

// Replaces a file with the bytes, whole or not at all: the old file stays
// unless every byte reached the disk (a full disk, a failing write, sync or
// rename answers false, with *error, and leaves no temporary file). A file
// that this user may not write is refused (EACCES) and stays. The file
// is replaced as named (replaceWithTemporary): a symbolic link there is
// replaced by the file, never written through.
// *errorNumber (when given) is the errno of the step that failed, 0 when
// written; writeFailureOf tells what kind of failure it is.
bool writeWholeFile(const QString &fileName, const QByteArray &bytes, QString *error = nullptr,
                    int *errorNumber = nullptr);
// Whether an errno value says that a file found no room (ENOSPC, EDQUOT, EFBIG).
bool isNoRoomError(int error);

// What the errno of a file that could not be written says, for the box that
// tells the user: the file or its folder may not be written here (no rights:
// EACCES, EPERM; a read-only file system, EROFS; or no such folder), there is
// no room (isNoRoomError), or anything else (an I/O error ...), told with
// its own reason.
enum class WriteFailure { NotWritable, NoRoom, Other };
WriteFailure writeFailureOf(int error);

// A new, empty temporary file beside the file at path, named ".<name>.XXXXXX"
// in the folder that the path names, so that renaming it over the path
// replaces the file in one step. It is open for writing and removed when
// destroyed unless its auto-remove is turned off (once it replaced the file).
// nullptr when it cannot be made, with *error (the errno) and *errorText.
std::unique_ptr<QTemporaryFile> temporaryFileBeside(const QString &path, int *error, QString *errorText);
// Puts the temporary file that fd holds open (made by temporaryFileBeside)
// in the place of the file at path: the temporary gets the permissions of
// the file it replaces (when there is none, those that the user's umask
// leaves of rw-rw-rw-, as any new file gets), reaches the disk
// (fsync), is renamed over the path as named (a symbolic link there is
// replaced itself, so nothing is written where it points) and the folder is
// synced, so that a power cut after the return does not bring the old file
// back. 0 when done; else the errno of the step that failed, and the file at
// path stays as it was (the temporary is the caller's to remove).
int replaceWithTemporary(int fd, const QString &temporaryPath, const QString &path);

// Writes the texts one after the other, with nothing between or after them,
// replacing the file. The file is replaced whole or not at all; the result
// says whether it was written.
bool QZ_TEXTFILEWRITEARRAY(const QString &fileName, const QStringList &texts);
// The same, with carriage return and line feed after each row's texts.
bool QZ_TEXTFILEWRITEARRAY2(const QString &fileName, const QList<QStringList> &rows);

// The lines of a text file, each trimmed (a list of texts); with pairs TRUE,
// the key and value pairs of its "key = value" lines (a list of two-text
// lists; lines without "=", or starting with it, give none). A missing file
// gives an empty list.
QVariantList QZ_TEXTFILEREAD(const QString &fileName, const Value &pairs = Value());

// The value of the first pair whose key equals the wanted key, ignoring case;
// the empty text when none does.
QString QZ_GETDATAKEY(const QVariantList &pairs, const QString &key);

// A record store that QZ_TEXTFILETODB fills: remove every record, add an
// empty record and make it current, set field n (from 1) of the current one.
class TableServer
{
public:
    virtual ~TableServer() = default;
    virtual void zap() = 0;
    virtual bool append() = 0;
    virtual void fieldPut(int field, const QString &value) = 0;
};

// Imports the non-empty lines of a delimited text file (delimiter: the given
// text, else one blank) as records, after removing every record when zap is
// TRUE; returns the number of non-empty lines.
int QZ_TEXTFILETODB(const QString &fileName, TableServer &server,
                    const Value &delimiter = Value(), const Value &zap = Value());
