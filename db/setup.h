#pragma once
// Set-up operations on the database behind a connection name of a working
// folder: create, load the demo data, set passwords. Used by the budgetdb
// tool and by the test fixture.
#include "db/demo.h"
#include "db/schema.h"

#include <QString>

namespace budgetdb {

// Creates the database of a connection name and its schema. SQLite: the two
// files (refused when they exist, unless replace). PostgreSQL: the database
// is created when missing (refused when it already holds schema mis, unless
// replace, which drops and re-creates it). year: the counter row's budget
// year of a year database; empty means the name's default (defaultYearFor).
bool createDatabase(const QString &name, const QString &workdir, Kind kind, const QString &year, bool replace,
                    QString *error);

// True when the database of a connection name exists with our schema
// (SQLite: either of its files exists).
bool schemaExists(const QString &name, const QString &workdir);

// Drops the database of a PostgreSQL connection name, or deletes the SQLite
// files of the name.
bool dropDatabase(const QString &name, const QString &workdir, QString *error);

// Opens the existing database of a connection name.
QSqlDatabase openExisting(const QString &name, const QString &workdir, dbconn::Dialect *dialect, QString *error);

// Brings the database of a connection name to the current schema
// (upgradeSchema: PostgreSQL code columns, defaults, views, indexes, keys),
// then gathers the statistics when something changed. With checkOnly
// nothing is changed and *steps gets what would be done. *leftOff gets what
// differs and is left as it is, with the reason (schemaChanges). Refused for
// sources other than SQLite and PostgreSQL (their schema is kept by their
// own administrators).
bool upgradeDatabase(const QString &name, const QString &workdir, Kind kind, bool checkOnly, QStringList *steps,
                     QString *error, QStringList *leftOff = nullptr);

bool loadDemoInto(const QString &name, const QString &workdir, Kind kind, const DemoOptions &options, QString *error,
                  DemoCounts *counts = nullptr);

// The demo user's hash, computed once per process.
QString demoUserHash();

// Sets (adds or replaces) the password hash of a user in Operator of a year
// database. userName and rights are written when not empty; a new user
// without a given rights text gets none ("").
bool setUserPassword(const QString &name, const QString &workdir, const QString &userId, const QString &password,
                     const QString &userName, const QString &rights, QString *error);

// The settings file of the program in a working folder, and the key of the
// administrator password hash in it.
QString settingsFile(const QString &workdir);
inline constexpr const char *kAdminHashKey = "security/adminPasswordHash";

bool setAdminPassword(const QString &workdir, const QString &password, QString *error);
bool hasAdminPassword(const QString &workdir);

} // namespace budgetdb
