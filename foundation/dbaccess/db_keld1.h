#pragma once
// DB_KELD1 and the connection classes.
//
// Creating a DB_MIS1, DB_MIS0, DB_MIS2, DB_TABIAN, DB_FINANCE or DB_TABIAN_SQL
// opens a connection: the constructor picks the connection name and connects
// (OPEN). A failed connect raises nothing: CONNECTED() is false, the readers
// answer empty results and the runs answer -1.
//
// Ownership (the old "Destroy"): a connection object lives for one operation.
// Create it on the stack or with std::make_unique, or with new and hand it to a
// query routine with the destroy flag TRUE, which deletes it (query.h). Never
// use a pointer after handing it over with TRUE. DESTROY() closes the
// connection at once; the destructor does the same. Objects are never pooled
// or shared.
//
// The working budget year: DB_MIS1 opens "DB_MIS53" when the working year is
// exactly "2553", "DB_MIS54" for exactly "2554", otherwise "DB_MIS1". The year
// comes from dbaccess::workingBudgetYear(); the shell, which owns the shared
// state, installs its source once at start:
//
//     dbaccess::setBudgetYearSource([] { return state().gcBudgetYear; });
//
// Tests may install a lambda of their own (setBudgetYearSource({}) resets it to
// the default, which answers an empty year).
#include "foundation/dbaccess/dbcomponent.h"

#include <QStringList>
#include <functional>

namespace dbaccess {

void setBudgetYearSource(std::function<QString()> source);
QString workingBudgetYear();

} // namespace dbaccess

// The settings every connection passes to CONNECT. Set once at start (see
// loadConnectSettings), never changed afterwards. gcConnectPort defaults to
// "0". Our component runs inside the program: it needs neither value to reach
// the database, and the key, kept for the installation, is never logged.
extern QString gcConnectPort;
extern QString gcConnectKey;

namespace dbaccess {
// Reads [database] connectPort / connectKey of "budgetcontrol.ini" in the
// folder (default: the working folder) into gcConnectPort / gcConnectKey,
// and lockWaitSeconds / statementSeconds / connectSeconds / answerWaitSeconds /
// keepAliveSeconds / networkTimeoutSeconds / idleInTransactionSeconds into the
// wait limits of every connection (dbconn::Limits, dbconn::setLimits),
// idleConnectionSeconds into the time a kept connection may lie idle
// (dbconn::setIdleLimitSeconds); missing keys, and values that are not whole
// numbers above zero, keep their values.
void loadConnectSettings(const QString &folder = QString());
} // namespace dbaccess

class DB_KELD1 : public DbComponent
{
public:
    DB_KELD1() = default;

    // Connect under a name with gcConnectPort / gcConnectKey; the answer is
    // kept and returned. RECONNECT does the same.
    bool OPEN(const QString &name);
    bool RECONNECT(const QString &name);
    bool CONNECTED() const { return m_lConnected; }

    // Readers of the held result (table 0 after a select). Out-of-range
    // tables or rows, or an unconnected object, give empty results. A field
    // list entry is a column name (text, any case) or a position from 0; an
    // empty list means every column in the select's order.
    Row DATAROW(int table, int row = 0, const QVariantList &fields = {});
    QStringList DATAROWSTRING(int table, int row = 0, const QVariantList &fields = {});
    QString DATAROWTEXT(int table, int row = 0, const QVariantList &fields = {},
                        const QString &separator = QStringLiteral(" "));
    RowSet DATATABLE(int table, const QVariantList &fields = {});
    QList<QStringList> DATATABLESTRING(int table, const QVariantList &fields = {});
    QStringList DATATABLETEXT(int table, const QVariantList &fields = {},
                              const QString &separator = QStringLiteral(" "));

    // The text form of a value in the *STRING / *TEXT readers: texts as they
    // are, whole numbers without decimals, other numbers in the shortest exact
    // form ("1234.5"), dates yyyy-mm-dd, logical "TRUE"/"FALSE", empty "".
    static QString valueText(const Value &v);

private:
    bool readable(int table) const;
    QList<int> columnsOf(const QVariantList &fields) const; // -1 for an unknown field
    Row rowOf(int row, const QList<int> &columns) const;

    bool m_lConnected = false;
};

class DB_MIS1 : public DB_KELD1
{
public:
    DB_MIS1();
    // The name DB_MIS1 connects under for a working year.
    static QString connectionNameFor(const QString &budgetYear);
};

class DB_MIS0 : public DB_KELD1
{
public:
    // yy: the third and fourth characters of a budget year ("61" for "2561").
    explicit DB_MIS0(const QString &yy);
};

class DB_MIS2 : public DB_KELD1
{
public:
    DB_MIS2();
};

class DB_TABIAN : public DB_KELD1
{
public:
    DB_TABIAN();
};

class DB_FINANCE : public DB_KELD1
{
public:
    DB_FINANCE();
};

class DB_TABIAN_SQL : public DB_KELD1
{
public:
    DB_TABIAN_SQL();
};
