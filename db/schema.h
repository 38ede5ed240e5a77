#pragma once
// The schema of the three kinds of budget database, for SQLite and PostgreSQL.
//
// A year database ("DB_MIS1" for the current year, "DB_MIS"+yy for an archived
// year) holds the plan tree, the movements, the finance-side tables and the
// views of schema "mis", and the login table Operator outside the schema. The
// budget-request database ("DB_MIS2") holds the requests, the strategy tables
// and the recording switch.
//
// The statements come from one description (schema.cpp): the tables are
// rendered for each dialect, and the view bodies are written once with the
// "mis." qualifier, which the SQLite rendering drops (a view stored in the
// attached file may only name objects of that file).
#include "foundation/dbaccess/connection.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace budgetdb {

enum class Kind { Year, Request };

// "current", "archive" (both Year) or "request"; false when the text is none of them.
bool kindFromText(const QString &text, Kind *kind);
QString kindText(Kind kind);

// The kind that a connection name stands for: "DB_MIS2" is the request
// database, every other name a year database.
Kind kindForConnection(const QString &name);

// The budget year that a year connection name holds by default: "DB_MIS1" the
// current year "2562", "DB_MIS"+yy the year 25yy. Empty for anything else.
QString defaultYearFor(const QString &name);

// The statements that create a database of this kind, in order. The first
// block is a comment for readers of a dumped script (see ddlScript).
QStringList ddl(Kind kind, dbconn::Dialect dialect);

// The same as one script text, with the notes on the dialect choices on top.
QString ddlScript(Kind kind, dbconn::Dialect dialect);

// The names of the views of a kind, as the program spells them.
QStringList viewNames(Kind kind);
// The names of the tables of schema mis of a kind.
QStringList misTableNames(Kind kind);

// Runs ddl() on an open connection, in one transaction where the backend
// allows it. For a year database the counter row of mis.RunNo gets the
// budget year (empty: no row); a request database gets its one
// mis.ProjectLock1 row. Returns false and sets *error on the first failure.
bool createSchema(QSqlDatabase &db, Kind kind, dbconn::Dialect dialect, const QString &budgetYear,
                  QString *error);

// Empties every table of a database made by createSchema and puts back its
// first rows, in one transaction.
bool resetData(QSqlDatabase &db, Kind kind, dbconn::Dialect dialect, const QString &budgetYear, QString *error);

// True when the connection already holds schema objects of ours.
bool hasSchema(QSqlDatabase &db, dbconn::Dialect dialect);

// One step that brings a database made by an earlier version of this schema
// to the current one: what it does, for people, and its statements.
// mayBeRefused: a key added to rows that other sessions may write in the
// meantime; upgradeSchema takes it in a savepoint of its own and leaves it
// off, with a note, when the database refuses it.
struct SchemaChange
{
    QString what;
    QStringList statements;
    bool mayBeRefused = false;
};

// The steps that upgradeSchema would take, read from the database's
// catalogue against the same lists that create a new database (nothing is
// changed): code columns of PostgreSQL still of type citext (the views are
// then all made again); column defaults missing or other than a new
// database's (also those still cast to citext); views whose text differs
// from the current one or that are missing (except the site's own: a view
// of our name that reads a table, view or function that is not ours, or a
// view kept so, is kept, and on PostgreSQL dropped for the while and made
// again from its own definition where the code columns change type or a
// view of ours that it reads is made again); indexes missing or on other
// columns than the current ones (by name); keys (primary keys and unique
// constraints) missing. Empty when the database is current. Tables missing
// altogether, columns otherwise, triggers other than those of the codes,
// and rows are not compared.
// *leftOff (when given) gets what differs and that the upgrade leaves as it
// is, one line each with the reason: a view of the site's own ("view kept:
// ..."), a key that the rows do not allow
// (several rows share a value: natural where the table had no key; every
// row is kept), and on SQLite the defaults of a table whose columns differ
// from the list's.
bool schemaChanges(QSqlDatabase &db, Kind kind, dbconn::Dialect dialect, QList<SchemaChange> *changes,
                   QString *error, QStringList *leftOff = nullptr);

// Takes the steps of schemaChanges in one transaction (both backends keep
// table, view and index changes transactional): all or nothing, the rows
// stay, except that a key that the database refuses at that moment is left
// off alone (SchemaChange::mayBeRefused). *done gets what was done, one line
// per step; nothing when the database was current, so a second run changes
// nothing; *leftOff what was left as it is and why. The caller gathers
// statistics afterwards (analyze) when something was done.
bool upgradeSchema(QSqlDatabase &db, Kind kind, dbconn::Dialect dialect, QStringList *done, QString *error,
                   QStringList *leftOff = nullptr);

} // namespace budgetdb
