/*
 * Builds the finance-side tables and the five views over them as SQL text, then runs that text on
 * DB_MIS1. tables() lists each table's columns with a one-letter kind, typeOf() turns a kind into
 * a column type for the backend, and views() gives each view's SELECT with a schema prefix.
 * install() first creates every table, then drops and creates each view in turn, stopping at the
 * first statement that fails. viewNames() reuses views(), so its order follows views().
 */
#include "siteviews.h"

namespace siteviews {

namespace {

// The twelve code-name columns, shared by fin_Activity's definition and by both activity views, so
// the table and the views list them in the same order.
const char *const kActivityNames[] = {"BudgetType_Name", "ActivityType_Name", "ProjectType_Name", "PlanSubType_Name",
                                      "PlanType_Name",   "PaidSubType_Name",  "PaidType_Name",    "Dep_Name",
                                      "DepType_Name",    "DepSubType_Name",   "Fund_Name",        "FundType_Name"};

// One table of the finance side: columns as (name, kind) with kind c (a
// code), t (a name or text), a (an amount) or i (an integer).
struct Table
{
    const char *name;
    QList<QPair<QString, char>> columns;
};

QList<Table> tables()
{
    // The first thirteen are the leading columns both activity views select; Project_Id and then
    // the names from kActivityNames follow.
    QList<QPair<QString, char>> activity = {
        {"Budget_Year", 'c'},    {"Act_Id", 'c'},          {"Act_Name", 't'},   {"Dep_Id", 'c'},
        {"Fund_Id", 'c'},        {"Budget_Amt", 'a'},      {"Income_Amt", 'a'}, {"Paid_Amt", 'a'},
        {"ChangeDue_Amt", 'a'},  {"TransferIn_Amt", 'a'},  {"TransferOut_Amt", 'a'}, {"Remark", 't'},
        {"ScheduleMonth", 'c'},  {"Project_Id", 'c'}};
    for (const char *name : kActivityNames)
        activity.append({QLatin1String(name), 't'});
    return {
        {"fin_Activity", activity},
        {"fin_Voucher",
         {{"PaidVC_No", 'c'}, {"Item_No", 'i'}, {"VC_No", 'c'}, {"CutPaid_No", 'c'}, {"Act_Id", 'c'}, {"Dep_Id", 'c'},
          {"PGI_ID", 'c'}, {"Account_No", 'c'}, {"Amount", 'a'}, {"Paid_Date", 't'}, {"Mark", 'c'}}},
        {"fin_Posting", {{"CutPaid_No", 'c'}, {"Act_Id", 'c'}, {"Amount", 'a'}, {"Mark", 'c'}, {"Post_Date", 't'}}},
        {"fin_GfCode",
         {{"Act_Id", 'c'}, {"Budget_Id", 'c'}, {"Budget_Name", 't'}, {"Func_Id", 'c'}, {"Func_Name", 't'},
          {"Fund_Id", 'c'}, {"Fund_Name", 't'}, {"Limit_Amount", 'a'}, {"Budget_Amt", 'a'}}},
    };
}

// On SQLite a code column gets NOCASE so codes compare without regard to case, and on PostgreSQL
// it gets plain text. Any kind other than c, a or i, such as 't', falls to VARCHAR(255).
QString typeOf(char kind, bool pg)
{
    switch (kind) {
    case 'c':
        return pg ? QStringLiteral("text") : QStringLiteral("TEXT COLLATE NOCASE");
    case 'a':
        return QStringLiteral("NUMERIC(15,2)");
    case 'i':
        return QStringLiteral("INTEGER");
    default:
        return QStringLiteral("VARCHAR(255)");
    }
}

// The view bodies, their tables named with the prefix `mis` (PostgreSQL's
// schema; a view of SQLite's attached file names its tables bare).
QList<QPair<QString, QString>> views(const QString &mis)
{
    QStringList names;
    for (const char *name : kActivityNames)
        names << QLatin1String(name);
    const QString activity = QStringLiteral(
        "Budget_Year, Act_Id, Act_Name, Dep_Id, Fund_Id, Budget_Amt, Income_Amt, Paid_Amt, ChangeDue_Amt,"
        " TransferIn_Amt, TransferOut_Amt, Remark, ScheduleMonth");
    // v_Activity1 puts ActivityType_Name in fourteenth place, so it is taken out of the rest to
    // avoid naming it twice: 13 + 1 + 11 = 25 columns, against v_Activity2's 13 + Project_Id + 12
    // = 26.
    QStringList afterMain = names;
    afterMain.removeAll(QStringLiteral("ActivityType_Name"));
    // v_VCPaid_Item derives BudgetType_Id as the first character of Act_Id.
    return {
        // The first thirteen columns of a sub-activity, then the name of its
        // main activity, as the positions of v_Activity1 are read.
        {QStringLiteral("v_Activity1"), QStringLiteral("SELECT %1, ActivityType_Name, %2 FROM %3fin_Activity")
                                            .arg(activity, afterMain.join(QStringLiteral(", ")), mis)},
        {QStringLiteral("v_Activity2"), QStringLiteral("SELECT %1, Project_Id, %2 FROM %3fin_Activity")
                                            .arg(activity, names.join(QStringLiteral(", ")), mis)},
        {QStringLiteral("v_VCPaid_Item"),
         QStringLiteral("SELECT PaidVC_No, Item_No, VC_No, CutPaid_No, Act_Id, Dep_Id, substr(Act_Id, 1, 1) AS BudgetType_Id,"
                        " PGI_ID, Account_No, Amount AS VC_Amount2, Paid_Date, Mark AS h_Chk FROM %1fin_Voucher")
             .arg(mis)},
        {QStringLiteral("v_ActivityPaid2"),
         QStringLiteral("SELECT CutPaid_No, Act_Id, Amount AS Cut_Amt, Mark AS chk, Post_Date FROM %1fin_Posting").arg(mis)},
        {QStringLiteral("v_gf_Activity"),
         QStringLiteral("SELECT Act_Id, Budget_Id, Fund_Id, Func_Id, Budget_Name, Limit_Amount, Budget_Amt, Func_Name,"
                        " Fund_Name FROM %1fin_GfCode")
             .arg(mis)},
    };
}

} // namespace

QStringList viewNames()
{
    QStringList out;
    // An empty prefix is enough here because only the view names are read.
    for (const auto &v : views(QString()))
        out << v.first;
    return out;
}

bool install(budgetdb::TestDb &db, QString *error)
{
    // Called before any statement runs, so it holds even when install returns false part way
    // through.
    db.dropAtEnd();
    const bool pg = db.dialect() == dbconn::Dialect::PostgreSQL;
    QStringList statements;
    for (const Table &t : tables()) {
        QStringList columns;
        for (const auto &c : t.columns)
            columns << c.first + QLatin1Char(' ') + typeOf(c.second, pg);
        // Tables are created under mis. on both backends; only the view bodies differ in how they
        // name them.
        statements << QStringLiteral("CREATE TABLE mis.%1 (%2)").arg(QLatin1String(t.name), columns.join(QStringLiteral(", ")));
    }
    const QString mis = pg ? QStringLiteral("mis.") : QString();
    for (const auto &v : views(mis)) {
        // The view is dropped first and then created again over the new tables.
        statements << QStringLiteral("DROP VIEW mis.%1").arg(v.first);
        statements << QStringLiteral("CREATE VIEW mis.%1 AS %2").arg(v.first, v.second);
    }
    // Statements run in list order, tables before views, so each view's tables exist when it is
    // created. The first failure stops the loop with the driver's message and the failing SQL
    // joined by " -- in -- ", and the later statements are not run.
    for (const QString &sql : std::as_const(statements)) {
        QString why;
        if (!db.exec(QStringLiteral("DB_MIS1"), sql, &why)) {
            if (error)
                *error = why + QStringLiteral(" -- in -- ") + sql;
            return false;
        }
    }
    return true;
}

} // namespace siteviews
