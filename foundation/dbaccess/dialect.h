#pragma once
// Adaptation of the program's SQL texts to the connected database.
//
// The SQL texts of the forms and reports are written in SQL Server's dialect
// and stay so in the code. This is the one place that turns them into the
// dialect of the connection. It works on tokens, so nothing inside string
// literals, quoted names or comments is touched. For SQL Server (and ODBC
// sources of unknown kind) the text passes unchanged.
//
// SQLite and PostgreSQL:
//   isnull(a,b)          -> coalesce(a,b)
//   left(a,n)            -> substr(a,1,n)
//   substring(a,s,n)     -> substr(a,s,n)
//   len(a)               -> length(rtrim(a))          (len ignores trailing blanks)
//   a + b                -> a || b  when either side is a text: a string literal,
//                           a call of a text function (left, substring, rtrim ...),
//                           or a parenthesised text expression
//   select top n ...     -> select ... limit n         (end of the same query)
//   getdate()            -> the local date and time of the server
//   N'text'              -> 'text'
//   'AB  ' (a literal compared or stored, not a LIKE pattern and not joined by +)
//                        -> 'AB': trailing blanks are dropped (a literal of blanks
//                           only stays), so that stored codes carry none and
//                           comparisons ignore them as SQL Server's do; the code
//                           columns of the schema hold upper-case codes (SQLite
//                           compares them without case, PostgreSQL as they are:
//                           a code the user typed goes through typedCode)
// SQLite only:
//   (select ...) union (select ...)  -> select ... union select ...
//   sum(x)               -> round(sum(x),2)            amounts are binary fractions
//   (a+b-c) >= 100.00    -> round((a+b-c),2) >= 100.00 in SQLite: totals and
//                           guards are taken to whole satang
// PostgreSQL only:
//   order by x [asc]     -> order by x nulls first     (SQL Server sorts NULL lowest)
//   order by x desc      -> order by x desc nulls last
//   a like b             -> a ilike b                  (case-insensitive, as SQL Server)
//   [name]               -> name
//
// Every dialect: NUL characters are removed, and a text holding more than one
// statement is refused (adaptSql answers an empty text and sets *error).
#include "foundation/dbaccess/connection.h"

#include <QString>

namespace dbaccess {

QString adaptSql(const QString &sql, dbconn::Dialect dialect, QString *error = nullptr);

// A select that reads rows to change them in the same transaction, with the
// row lock of the dialect: " for update" after it on PostgreSQL; on SQL Server
// the table hint " WITH (UPDLOCK, ROWLOCK)" after the first table of its FROM,
// so that a second reader of the same rows waits instead of reading them
// too. SQLite (the transaction holds the database from its start) and other
// sources get the select unchanged.
QString lockedSelect(const QString &select, dbconn::Dialect dialect);

// Whether an UPDATE can answer the rows it changed ("update ... returning
// <columns>"): PostgreSQL, and SQLite through Qt's own driver (the SQLite
// library linked here, from version 3.35 on); not SQL Server (whose form
// differs), nor SQLite through ODBC, whose driver may carry an older library
// than the one linked here, nor other ODBC sources.
bool updateReturnsRows(dbconn::Dialect dialect, bool throughOdbc);

// A code as a user typed it (an id, a document number), in the case that the
// stored codes are in: upper case. Compared by plain equality it meets the
// rows that a comparison without regard to case meets (PostgreSQL compares
// the code columns as they are), and saved it keeps the stored codes upper
// case. Blanks are left as typed.
QString typedCode(const QString &typed);

} // namespace dbaccess
