/*
 * Creates, upgrades, drops and fills the budget databases by connection name, and manages the
 * login passwords. Each name goes through dbconn::resolve against a working folder, giving a spec
 * with the dialect and either two SQLite files (database and misDatabase) or a PostgreSQL
 * database. PostgreSQL databases are created and dropped through a separate connection to the
 * server's "postgres" database. Functions that touch a database open their own connection, close
 * it before returning and put the connection name in front of errors. The admin password hash is
 * kept in budgetcontrol.ini in the working folder rather than in a database.
 */
#include "db/setup.h"

#include "foundation/dbaccess/connectionpool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "foundation/dbaccess/dialect.h"
#include "foundation/passwordhash.h"

namespace budgetdb {
namespace {


using dbconn::Dialect;

// An empty working folder stands for the process's current directory.
QString folderOf(const QString &workdir)
{
    return workdir.isEmpty() ? QDir::currentPath() : workdir;
}

// Doubles embedded quotes and wraps the name, e.g. my"db becomes "my""db", so a database name can
// be spliced into CREATE/DROP DATABASE, which take no bound parameters.
QString quoteIdent(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// A connection to the maintenance database of the server behind spec.
QSqlDatabase openServer(const dbconn::Spec &spec, QString *error)
{
    // The server connection gets a name of its own (spec.name plus "#server") and targets the
    // "postgres" database, because a database cannot be created or dropped from a connection to
    // itself.
    dbconn::Spec server = spec;
    server.name = spec.name + QStringLiteral("#server");
    server.database = QStringLiteral("postgres");
    return dbconn::open(server, error, true);
}

// Looks the name up in the pg_database catalogue; a failed query counts as "does not exist".
bool databaseExists(QSqlDatabase &server, const QString &database)
{
    QSqlQuery q(server);
    q.prepare(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"));
    q.addBindValue(database);
    return q.exec() && q.next();
}

// Creates an empty file that only its owner may read and write.
bool createPrivateFile(const QString &path, QString *error)
{
    // O_EXCL makes the call fail when the path already exists, so the file is always freshly made
    // with mode 0600 and never an older file with wider permissions.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::close(fd);
    return true;
}

// Runs one statement without parameters; on failure *error gets the driver's text.
bool runOn(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

} // namespace

// The hash of a password; empty with *error otherwise.
// Passwords the login cannot take are refused (passwordhash::loginRuleRefusal).
static QString checkedHash(const QString &password, QString *error)
{
    // An empty refusal means the password is acceptable; only then is it hashed.
    const QString refusal = passwordhash::loginRuleRefusal(password);
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return QString();
    }
    const QString hash = passwordhash::hash(password);
    // Callers treat an empty hash as failure, so an empty result here always comes with *error
    // set.
    if (hash.isEmpty() && error)
        *error = QStringLiteral("the password could not be hashed");
    return hash;
}

QSqlDatabase openExisting(const QString &name, const QString &workdir, Dialect *dialect, QString *error)
{
    // The dialect is reported even when the open below fails.
    const dbconn::Spec spec = dbconn::resolve(name, folderOf(workdir));
    if (dialect)
        *dialect = spec.dialect;
    return dbconn::open(spec, error, false);
}

bool upgradeDatabase(const QString &name, const QString &workdir, Kind kind, bool checkOnly, QStringList *steps,
                     QString *error, QStringList *leftOff)
{
    // The outputs are cleared first so that results of an earlier call never mix with this one.
    steps->clear();
    if (leftOff)
        leftOff->clear();
    // A name with nothing of ours is refused up front with a clear message instead of being opened
    // and compared.
    if (!schemaExists(name, workdir)) {
        if (error)
            *error = QStringLiteral("%1: no database of ours to upgrade").arg(name);
        return false;
    }
    Dialect dialect;
    QSqlDatabase db = openExisting(name, workdir, &dialect, error);
    if (!db.isOpen())
        return false;
    bool ok = true;
    if (dialect != Dialect::SQLite && dialect != Dialect::PostgreSQL) {
        if (error)
            *error = QStringLiteral("%1: upgrade runs on SQLite and PostgreSQL databases only").arg(name);
        ok = false;
    } else if (checkOnly) {
        QList<SchemaChange> changes;
        ok = schemaChanges(db, kind, dialect, &changes, error, leftOff);
        for (const SchemaChange &c : std::as_const(changes))
            *steps << c.what;
    } else {
        ok = upgradeSchema(db, kind, dialect, steps, error, leftOff);
        // New indexes and columns of a new type start without statistics.
        if (ok && !steps->isEmpty())
            ok = analyze(db, dialect, error);
    }
    // Puts the name in front of the error once, e.g. "no such column" becomes "DB_MIS1: no such
    // column"; a text that already starts with the name stays as it is.
    if (!ok && error && !error->startsWith(name))
        *error = QStringLiteral("%1: %2").arg(name, *error);
    dbconn::close(db);
    return ok;
}

bool schemaExists(const QString &name, const QString &workdir)
{
    const dbconn::Spec spec = dbconn::resolve(name, folderOf(workdir));
    // For SQLite either file counts, and only their existence is checked, with no connection
    // opened.
    if (spec.dialect == Dialect::SQLite)
        return QFileInfo::exists(spec.database) || QFileInfo::exists(spec.misDatabase);
    // Other dialects are opened and asked through hasSchema; a failed open counts as no schema and
    // its error is dropped.
    QString ignored;
    QSqlDatabase db = dbconn::open(spec, &ignored, false);
    const bool exists = db.isOpen() && hasSchema(db, spec.dialect);
    dbconn::close(db);
    return exists;
}

bool dropDatabase(const QString &name, const QString &workdir, QString *error)
{
    const dbconn::Spec spec = dbconn::resolve(name, folderOf(workdir));
    // No connection kept open on the old database is handed out again.
    dbconn::forgetIdle();
    if (spec.dialect == Dialect::SQLite) {
        // With each file go its journal, write-ahead log and shared-memory
        // index: one left behind would be played into a new file of that name.
        QStringList files;
        // For a database "x.db" the list is x.db, x.db-wal, x.db-shm and x.db-journal, then the
        // same four for misDatabase; absent files are skipped and the first failed removal stops
        // the drop.
        for (const QString &f : {spec.database, spec.misDatabase})
            files << f << f + QStringLiteral("-wal") << f + QStringLiteral("-shm") << f + QStringLiteral("-journal");
        for (const QString &f : std::as_const(files)) {
            if (QFileInfo::exists(f) && !QFile::remove(f)) {
                if (error)
                    *error = QStringLiteral("%1: cannot remove %2").arg(name, f);
                return false;
            }
        }
        return true;
    }
    if (spec.dialect != Dialect::PostgreSQL) {
        if (error)
            *error = QStringLiteral("%1: only SQLite and PostgreSQL databases are set up by this tool").arg(name);
        return false;
    }
    QSqlDatabase server = openServer(spec, error);
    if (!server.isOpen())
        return false;
    // IF EXISTS lets dropping an absent database succeed; WITH (FORCE) ends other sessions still
    // connected to it.
    const bool ok = runOn(server, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdent(spec.database)),
                          error);
    dbconn::close(server);
    return ok;
}

bool createDatabase(const QString &name, const QString &workdir, Kind kind, const QString &year, bool replace,
                    QString *error)
{
    const QString folder = folderOf(workdir);
    const dbconn::Spec spec = dbconn::resolve(name, folder);
    dbconn::forgetIdle();
    // Request databases have no year. A year database takes the given year or
    // defaultYearFor(name): "DB_MIS1" with no year gives "2562", while a name without a default
    // gives an empty year, which the check below refuses.
    const QString budgetYear = kind == Kind::Year ? (year.isEmpty() ? defaultYearFor(name) : year) : QString();
    // The year must be four characters and at least 2400; text that is not a number converts to 0
    // and is refused.
    if (kind == Kind::Year && (budgetYear.size() != 4 || budgetYear.toInt() < 2400)) {
        if (error)
            *error = QStringLiteral("%1: give the budget year of the database (four digits, e.g. 2562)").arg(name);
        return false;
    }
    if (spec.dialect == Dialect::SQLite) {
        // Either file existing counts as taken; with replace the pair is removed below.
        const bool exists = QFileInfo::exists(spec.database) || QFileInfo::exists(spec.misDatabase);
        if (exists && !replace) {
            if (error)
                *error = QStringLiteral("%1: %2 already exists").arg(name, spec.database);
            return false;
        }
        // Also clears a log or journal that a removed file left behind.
        if (!dropDatabase(name, folder, error))
            return false;
        // The two files may lie in different folders, so each folder is made.
        QDir().mkpath(QFileInfo(spec.database).absolutePath());
        QDir().mkpath(QFileInfo(spec.misDatabase).absolutePath());
        // The files hold the year's money and the users' password hashes:
        // readable by their owner only (SQLite gives its journal files the
        // same permissions).
        if (!createPrivateFile(spec.database, error) || !createPrivateFile(spec.misDatabase, error))
            return false;
    } else if (spec.dialect == Dialect::PostgreSQL) {
        QSqlDatabase server = openServer(spec, error);
        if (!server.isOpen())
            return false;
        bool ok = true;
        // An existing database is dropped with replace; otherwise it is used as it stands, as long
        // as it holds no schema of ours, so an empty database prepared beforehand gets filled.
        if (databaseExists(server, spec.database)) {
            if (replace) {
                ok = runOn(server,
                           QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(quoteIdent(spec.database)), error);
            } else {
                QString ignored;
                QSqlDatabase probe = dbconn::open(spec, &ignored, false);
                const bool taken = probe.isOpen() && hasSchema(probe, spec.dialect);
                dbconn::close(probe);
                if (taken) {
                    if (error)
                        *error = QStringLiteral("%1: database %2 already holds schema mis").arg(name, spec.database);
                    dbconn::close(server);
                    return false;
                }
            }
        }
        // Creates the database only when it is absent now, either never made or just dropped;
        // template0 is needed to ask for UTF8 whatever encoding template1 has.
        if (ok && !databaseExists(server, spec.database))
            ok = runOn(server,
                       QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(quoteIdent(spec.database)),
                       error);
        dbconn::close(server);
        if (!ok)
            return false;
    } else {
        if (error)
            *error = QStringLiteral("%1: only SQLite and PostgreSQL databases are set up by this tool").arg(name);
        return false;
    }
    // The schema is made on a fresh connection to the new database; its error is collected in err
    // so the name can be put in front.
    QSqlDatabase db = dbconn::open(spec, error, true);
    if (!db.isOpen())
        return false;
    QString err;
    const bool ok = createSchema(db, kind, spec.dialect, budgetYear, &err);
    dbconn::close(db);
    if (!ok) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(name, err);
        if (spec.dialect == Dialect::SQLite) {
            QString ignored;
            dropDatabase(name, folder, &ignored); // nothing half-made stays behind
        }
    }
    return ok;
}

bool loadDemoInto(const QString &name, const QString &workdir, Kind kind, const DemoOptions &options, QString *error,
                  DemoCounts *counts)
{
    Dialect dialect;
    QSqlDatabase db = openExisting(name, workdir, &dialect, error);
    if (!db.isOpen())
        return false;
    QString err;
    const bool ok = loadDemo(db, kind, dialect, options, &err, counts);
    dbconn::close(db);
    if (!ok && error)
        *error = QStringLiteral("%1: %2").arg(name, err);
    return ok;
}

QString demoUserHash()
{
    // The hash is computed once, on the first call, and the same text is returned afterwards.
    static const QString hash = passwordhash::hash(QLatin1String(kDemoUserPassword));
    return hash;
}

bool setUserPassword(const QString &name, const QString &workdir, const QString &userId, const QString &password,
                     const QString &userName, const QString &rights, QString *error)
{
    // User codes are stored in upper case, as the login looks them up.
    const QString id = dbaccess::typedCode(userId.trimmed());
    // The length rule applies to the code after typedCode, not to the text as given.
    if (id.isEmpty() || id.size() > 5) {
        if (error)
            *error = QStringLiteral("a user code has 1 to 5 characters");
        return false;
    }
    // The password is checked and hashed before the database is opened, so a refused password
    // never opens it.
    const QString hash = checkedHash(password, error);
    if (hash.isEmpty())
        return false;
    Dialect dialect;
    QSqlDatabase db = openExisting(name, workdir, &dialect, error);
    if (!db.isOpen())
        return false;
    // All statements run in one transaction, and each one runs only while every earlier step
    // succeeded.
    bool ok = db.transaction();
    QSqlQuery q(db);
    if (ok) {
        q.prepare(QStringLiteral("UPDATE Operator SET user_password = ? WHERE user_id = ?"));
        q.addBindValue(hash);
        q.addBindValue(id);
        ok = q.exec();
    }
    // No updated row means the user is new: it is inserted with the name defaulting to the code
    // and the rights as given.
    if (ok && q.numRowsAffected() == 0) {
        q.prepare(QStringLiteral("INSERT INTO Operator (user_id, user_password, user_name, user_right) VALUES (?, ?, ?, ?)"));
        q.addBindValue(id);
        q.addBindValue(hash);
        q.addBindValue(userName.isEmpty() ? id : userName);
        q.addBindValue(rights);
        ok = q.exec();
    }
    // For an existing user the name and rights are replaced only when given, so empty arguments
    // keep the stored values; for a new user these writes repeat the inserted values.
    if (ok && !userName.isEmpty()) {
        q.prepare(QStringLiteral("UPDATE Operator SET user_name = ? WHERE user_id = ?"));
        q.addBindValue(userName);
        q.addBindValue(id);
        ok = q.exec();
    }
    if (ok && !rights.isEmpty()) {
        q.prepare(QStringLiteral("UPDATE Operator SET user_right = ? WHERE user_id = ?"));
        q.addBindValue(rights);
        q.addBindValue(id);
        ok = q.exec();
    }
    // The query's error text is read before finish(); when only the commit fails, the database's
    // error is used instead.
    QString err = ok ? QString() : q.lastError().text();
    q.finish();
    if (ok)
        ok = db.commit();
    if (!ok) {
        if (err.isEmpty())
            err = db.lastError().text();
        // Any failure rolls back, so a user row is never left half-written.
        db.rollback();
        if (error)
            *error = QStringLiteral("%1: %2").arg(name, err);
    }
    dbconn::close(db);
    return ok;
}

QString settingsFile(const QString &workdir)
{
    return QDir(folderOf(workdir)).filePath(QStringLiteral("budgetcontrol.ini"));
}

bool setAdminPassword(const QString &workdir, const QString &password, QString *error)
{
    const QString hash = checkedHash(password, error);
    if (hash.isEmpty())
        return false;
    // The file holds a password hash: readable by its owner only, from its
    // creation on (the settings are written by replacing the file, which keeps
    // the permissions of the file it replaces).
    const QString file = settingsFile(workdir);
    // The file is created owner-only when absent; an existing file is narrowed to owner read/write
    // below.
    if (!QFileInfo::exists(file) && !createPrivateFile(file, error))
        return false;
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue(QLatin1String(kAdminHashKey), hash);
    ini.sync();
    // The permissions are set again after sync, on the file as QSettings left it.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Only the status after sync shows whether the write reached the file.
    if (ini.status() != QSettings::NoError) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(settingsFile(workdir));
        return false;
    }
    return true;
}

bool hasAdminPassword(const QString &workdir)
{
    QSettings ini(settingsFile(workdir), QSettings::IniFormat);
    // A missing key and an empty value both count as no admin password.
    return !ini.value(QLatin1String(kAdminHashKey)).toString().isEmpty();
}

} // namespace budgetdb
