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

// The choices of SQL that a report makes by the database it reads, each
// answered here, so that a report's body asks instead of naming databases.
// The connection hands it out (DbComponent::sqlDialect()).
class SqlDialect
{
public:
    explicit SqlDialect(dbconn::Dialect dialect = dbconn::Dialect::SQLite) : m_dialect(dialect) {}

    dbconn::Dialect kind() const { return m_dialect; }

    // The sum of an amount expression per group, as the adaptation's
    // round(sum(x),2) gives it on SQLite, for selects with many groups.
    // SQLite's round(x,2) prints the total as text and reads that back (about
    // 1,700 instructions per group, 8 % of the disbursed sums per
    // sub-activity). A total within a thousandth of a satang of a whole
    // number of satang k, below 1e11 baht (what amounts with two decimals add
    // up to), is k/100 either way, and round(x*100)/100 takes it without a
    // text; a total between -0.005 and 0 (whose text "-0.00" reads back as
    // minus zero), and any other, still goes through round(x,2). total() is
    // sum() as a double, which is what round() takes of either. Other
    // databases: sum(x) as written. The expression holds no sum( for the
    // adaptation to wrap again.
    QString satangSum(const QString &expr) const;

    // The condition "<column> like '<prefix>%'", the prefix taken literally.
    // PostgreSQL makes every "like" an "ilike", which folds the case of each
    // row it tests; a prefix of digits alone has no case to fold, so there
    // the text's beginning is compared as it is (starts_with), the same rows
    // at a fifth less of the select's time. Not "left(...)=": the planner
    // guesses such a comparison keeps one row in 200 and plans the sums for
    // that.
    QString beginsWith(const QString &column, const QString &prefix) const;

    // What follows "group by <code column>" so that the grouping compares
    // the codes as they are written: " collate binary" on SQLite, whose
    // code columns compare without case (the sort then compares bytes
    // instead of folding the case of every code it compares); nothing
    // elsewhere, where the columns compare as they are already. Codes that
    // differ only in the case of an ASCII letter may then come as groups of
    // their own: the reader adds them up under one key.
    QString groupedAsWritten() const;

    // Whether sums over many groups (tens of thousands of sub-activities)
    // are better read item by item and added up by the client: on
    // PostgreSQL such a grouping outgrows the memory a grouping may take
    // and goes to disk, and the select took twice as long as reading the
    // items.
    bool sumsManyGroupsOnClient() const;

    // The select that answers, in a column n, 1 when the database holds the
    // table of saves' marks (mis.SaveMark) and this login may write and read
    // it, else 0; empty where that cannot be asked (ODBC sources of unknown
    // kind), which then save without a mark.
    QString markTableQuestion() const;

    // The delete of the marks older than a day by the database's own clock;
    // empty where there is no mark table to keep.
    QString oldMarksRemoval() const;

private:
    dbconn::Dialect m_dialect;
};

// A code as a user typed it (an id, a document number), in the case that the
// stored codes are in: upper case. Compared by plain equality it meets the
// rows that a comparison without regard to case meets (PostgreSQL compares
// the code columns as they are), and saved it keeps the stored codes upper
// case. Blanks are left as typed.
QString typedCode(const QString &typed);

} // namespace dbaccess
