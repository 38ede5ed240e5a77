#pragma once
// The query routines: the short road from forms and reports to the database.
//
// Ownership: `db` is a connection object that the caller created. With the
// destroy flag TRUE the routine deletes it before returning, so it must have
// been created with new (or released from a std::unique_ptr) and must not be
// used afterwards:
//
//     RowSet rows = QZ_SQLSELECTDBTOARRAY(sql, new DB_MIS1, {}, true);
//
// With FALSE the caller keeps it for further calls and deletes it (or lets it
// go out of scope) itself:
//
//     DB_MIS1 db;
//     RowSet rows = QZ_SQLSELECTDBTOARRAY(sql, &db, {}, false);
//     int n = QZ_SQLEXECUTE(update, &db, false);
//
// A null `db` reads as an unconnected object. A failed select gives an empty
// result, is reported to standard error (sqlerrors.h) and, outside a
// transaction, is told to the user once per operation (readfailure.h).
#include "foundation/dbaccess/db_keld1.h"

#include <QStringList>

// Rows of result table 0: the named fields in the order named (names matched
// without regard to case, or positions from 0), or every selected column when
// `fields` is empty. With a temporary-file name the select runs through
// SQLSELECTTEMP (the file is not used by this component).
RowSet QZ_SQLSELECTDBTOARRAY(const QString &sql, DB_KELD1 *db, const QVariantList &fields = {},
                             bool destroy = true, const QString &tempFile = QString());

// The first row of result table 0 as one flat list; empty when no row.
Row QZ_SQLSELECTTOARRAY(const QString &sql, DB_KELD1 *db, const QVariantList &fields = {},
                        bool destroy = true, const QString &tempFile = QString());

// Runs one statement; the component's count: rows changed, 0 when none
// matched, -1 on failure. Callers read above zero as success.
int QZ_SQLEXECUTE(const QString &sql, DB_KELD1 *db, bool destroy = false);

// On a DB_MIS1 of their own (opened and closed here): the first row / all rows,
// every value as text (DB_KELD1::valueText).
QStringList QZ_SQLXMLTOARRAY(const QString &sql);
QList<QStringList> QZ_SQLDBXMLTOARRAY(const QString &sql);
