// Schema of the budget databases.
//
// Choices the SQL texts of the program rely on (read this before adapting a
// SQL Server text to SQLite or PostgreSQL):
//
// * Names are created unquoted. PostgreSQL folds them to lower case, so its
//   result columns come back in lower case; readers match names without regard
//   to case. Operator lives outside schema mis: the main SQLite file, the
//   public schema on PostgreSQL.
// * Code columns (ids, marks, document numbers) hold upper-case codes. SQLite
//   declares them VARCHAR(n) COLLATE NOCASE, so =, IN, joins and GROUP BY on
//   them ignore case there, as on SQL Server. PostgreSQL declares them text
//   and compares them as they are: plain equality lets joins, sums and sorts
//   use the code indexes without folding case (citext cost the reports about
//   half their time). The case rule is kept where users type codes: entry
//   fields upper-case what is typed, and a typed code is upper-cased before
//   it is looked up or saved (dbaccess::typedCode), which finds the rows a
//   comparison without case would find, since the stored codes are upper
//   case. Marks compared against letters list both cases ('x','X'). LIKE
//   becomes ILIKE on PostgreSQL (dialect.h), so patterns still ignore case.
//   Databases made with citext columns are brought to text by
//   upgradeSchema (budgetdb upgrade).
//   Name columns are plain VARCHAR; LIKE on them ignores case on every
//   backend (ILIKE on PostgreSQL).
// * Trailing blanks: codes are stored without them. Activity.Dep_Id and
//   Activity.Fund_Id, which the sub-activity save writes untrimmed, are
//   right-trimmed by a trigger on every insert and update.
// * Amounts: NUMERIC(15,2) on PostgreSQL (exact). SQLite stores fractions as
//   binary doubles (NUMERIC affinity); the running sums of Activity are rounded
//   to two places by a trigger after every write, and comparisons and sums on
//   SQLite should be rounded to two places (round(x,2)) by the adaptation.
// * Dates: DATE on PostgreSQL; on SQLite a text 'YYYY-MM-DD', and a CHECK
//   refuses anything else (a time part would break "<=" on the last day).
//   Buddhist-era date texts of the finance side (Paid_Date, Post_Date,
//   Post1_Date ...) are texts "dd/mm/yyyy".
// * View bodies use only COALESCE, substr, ||, CASE and LEFT JOIN, which both
//   backends accept; no isnull, left or + between texts.
// * PostgreSQL sorts NULLs last in ascending order (SQL Server and SQLite
//   first): NULLS FIRST is the adaptation where a text relies on it.
// * mis.RunNo and mis.ProjectLock1 hold exactly one row: a second row is
//   refused. Document numbers are unique per movement table and year.
#include "db/schema.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <functional>
#include <vector>

namespace budgetdb {
namespace {

using dbconn::Dialect;

enum class T {
    Code,   // id, mark or document number: compared without case
    Text,   // name or free text of a given width
    Memo,   // long text
    Int,
    Amount, // money, two decimals
    Num,    // a quantity of unstated scale
    Date,
    Serial, // row number given by the database
    Stamp   // a point in time, set by the database's clock
};

struct Col
{
    const char *name;
    T type;
    int len = 0;
    const char *tail = ""; // NOT NULL, DEFAULT ... (same text on both backends)
};

struct Table
{
    const char *name;
    bool inMis;
    std::vector<Col> cols;
    const char *keys = ""; // table constraints, same text on both backends
    bool madeByUpgrade = false; // a database that lacks it gets it from upgradeSchema
    // SQLite: the rows are kept in the key's own tree (WITHOUT ROWID), one
    // tree instead of the table's and its key's: an insert changes one page
    // less, which for a table written by every save is a page less to
    // journal and sync at each commit.
    bool keyedRows = false;
};

constexpr const char *kActive = "NOT NULL DEFAULT ' '";
// Operator.user_password holds a crypto_pwhash_str hash (under 128 characters).
constexpr int kPasswordWidth = 128;
constexpr const char *kZero = "NOT NULL DEFAULT 0";

// Code tables present in both kinds.
std::vector<Table> sharedCodeTables()
{
    return {
        {"BudgetType", true,
         {{"BudgetType_Id", T::Code, 1, "NOT NULL"},
          {"BudgetType_Name", T::Text, 50},
          {"BudgetType_Stt", T::Code, 1},
          {"BudgetSubType_Id", T::Code, 1}},
         "PRIMARY KEY (BudgetType_Id)"},
        {"PlanType", true,
         {{"PlanType_Id", T::Code, 2, "NOT NULL"}, {"PlanType_Name", T::Text, 255}},
         "PRIMARY KEY (PlanType_Id)"},
        {"PlanSubType", true,
         {{"PlanSubType_Id", T::Code, 3, "NOT NULL"}, {"PlanSubType_Name", T::Text, 255}},
         "PRIMARY KEY (PlanSubType_Id)"},
        {"ProjectType", true,
         {{"ProjectType_Id", T::Code, 5, "NOT NULL"}, {"ProjectType_Name", T::Text, 255}},
         "PRIMARY KEY (ProjectType_Id)"},
        {"Department", true,
         {{"Dep_Id", T::Code, 5, "NOT NULL"}, {"Dep_Name", T::Text, 255}},
         "PRIMARY KEY (Dep_Id)"},
    };
}

// The procurement heads of the finance side share one layout.
Table buyHead(const char *name)
{
    return {name, true,
            {{"Budget_Year", T::Code, 4, "NOT NULL"},
             {"CutPaid_No", T::Code, 8, "NOT NULL"},
             {"CutPaid_Date", T::Date},
             {"Act_Id", T::Code, 12},
             {"Dep_Id", T::Code, 5},
             {"Buy_Type", T::Text, 50},
             {"Buy_Name1", T::Text, 255},
             {"Buy_Rem1", T::Text, 255},
             {"CutPaid_Order", T::Text, 50},
             {"Income_amt", T::Amount, 0, kZero},
             {"Paid_Amt", T::Amount, 0, kZero},
             {"Balance_Amt", T::Amount, 0, kZero},
             {"Budget_Id", T::Code, 16},
             {"Chk", T::Code, 1, kActive}}};
}

std::vector<Table> yearTables()
{
    std::vector<Table> t = sharedCodeTables();
    const std::vector<Table> more = {
        {"Operator", false,
         {{"user_id", T::Code, 5, "NOT NULL"},
          {"user_password", T::Text, kPasswordWidth, "NOT NULL"},
          {"user_name", T::Text, 100},
          {"user_right", T::Text, 50}},
         "PRIMARY KEY (user_id)"},
        {"ActivityType", true,
         {{"ActivityType_Id", T::Code, 8, "NOT NULL"}, {"ActivityType_Name", T::Text, 255}},
         "PRIMARY KEY (ActivityType_Id)"},
        {"Activity", true,
         {{"Budget_Year", T::Code, 4, "NOT NULL"},
          {"Act_Id", T::Code, 12, "NOT NULL"},
          {"Act_Name", T::Text, 255},
          {"Dep_Id", T::Code, 5},
          {"Fund_Id", T::Code, 10},
          {"Budget_Amt", T::Amount, 0, kZero},
          {"Income_Amt", T::Amount, 0, kZero},
          {"Paid_Amt", T::Amount, 0, kZero},
          {"ChangeDue_Amt", T::Amount, 0, kZero},
          {"TransferIn_Amt", T::Amount, 0, kZero},
          {"TransferOut_Amt", T::Amount, 0, kZero},
          {"Remark", T::Text, 255},
          {"ScheduleMonth", T::Code, 12, "DEFAULT '000000000000'"},
          {"BudgetSubType", T::Code, 1, "DEFAULT ' '"},
          {"Project_Id", T::Code, 20, "DEFAULT ' '"},
          {"Chk", T::Code, 1, kActive}},
         "PRIMARY KEY (Budget_Year, Act_Id)"},
        {"PaidType", true,
         {{"PaidType_Id", T::Code, 1, "NOT NULL"}, {"PaidType_Name", T::Text, 255}},
         "PRIMARY KEY (PaidType_Id)"},
        {"PaidSubType", true,
         {{"PaidSubType_id", T::Code, 2, "NOT NULL"}, {"PaidSubType_name", T::Text, 255}},
         "PRIMARY KEY (PaidSubType_id)"},
        {"DepType", true,
         {{"DepType_Id", T::Code, 2, "NOT NULL"}, {"DepType_Name", T::Text, 255}},
         "PRIMARY KEY (DepType_Id)"},
        {"fund", true,
         {{"fund_id", T::Code, 10, "NOT NULL"}, {"fund_name", T::Text, 255}},
         "PRIMARY KEY (fund_id)"},
        {"Paid_GItem", true,
         {{"PGI_ID", T::Code, 10, "NOT NULL"}, {"PGI_NAME", T::Text, 255}},
         "PRIMARY KEY (PGI_ID)"},
        {"StoreClerk", true,
         {{"sc_id", T::Code, 10, "NOT NULL"},
          {"dep_id", T::Code, 5},
          {"PNAME", T::Text, 100},
          {"FNAME", T::Text, 100},
          {"LNAME", T::Text, 100}},
         "PRIMARY KEY (sc_id)"},
        {"gf_Account", true,
         {{"Account_No", T::Code, 10, "NOT NULL"}, {"Account_Name", T::Text, 255}},
         "PRIMARY KEY (Account_No)"},
        {"gf_Paid_GItem", true,
         {{"PGI_ID", T::Code, 10, "NOT NULL"},
          {"PGI_Name", T::Text, 255},
          {"ChkItem", T::Code, 1, "NOT NULL DEFAULT '1'"}},
         "PRIMARY KEY (PGI_ID)"},
        // GF codes: every save adds rows; the view takes the newest per id.
        // A GF budget code has one row of gf_Budget (saves update it).
        {"gf_Activity", true,
         {{"act_id", T::Code, 12, "NOT NULL"},
          {"budget_id", T::Code, 16},
          {"fund_id", T::Code, 7},
          {"limit_amount", T::Amount, 0, kZero},
          {"cut_amount", T::Amount, 0, kZero},
          {"chk", T::Code, 1, kActive},
          {"Seq_No", T::Serial}}},
        {"gf_Budget", true,
         {{"budget_id", T::Code, 16, "NOT NULL"},
          {"budget_name", T::Text, 255},
          {"fund_id", T::Code, 7},
          {"func_id", T::Code, 14},
          {"Budget_Amt", T::Amount, 0, kZero},
          {"Phase1_Amt", T::Amount, 0, kZero},
          {"Phase2_Amt", T::Amount, 0, kZero},
          {"Phase3_Amt", T::Amount, 0, kZero},
          {"paid_group", T::Code, 1, "DEFAULT ' '"},
          {"chk", T::Code, 1, kActive},
          {"Seq_No", T::Serial}},
         "UNIQUE (budget_id)"},
        {"ActivityPaid", true,
         {{"Budget_Year", T::Code, 4, "NOT NULL"},
          {"CutPaid_No", T::Code, 8, "NOT NULL"},
          {"CutPaid_Date", T::Date},
          {"Act_Id", T::Code, 12, "NOT NULL"},
          {"Item", T::Memo},
          {"Remark", T::Memo},
          {"ProcessType", T::Code, 1},
          {"PGI_ID", T::Code, 10},
          {"SC_ID", T::Code, 10},
          {"Income_Amt", T::Amount, 0, kZero},
          {"Cut_Amt", T::Amount, 0, "NOT NULL"},
          {"Balance_Amt", T::Amount, 0, kZero},
          {"Actual_Amt", T::Amount, 0, kZero},
          {"User_ID", T::Code, 5},
          {"chk", T::Code, 1, kActive},
          {"financechk", T::Code, 1},
          {"planchk", T::Code, 1}},
         "PRIMARY KEY (Budget_Year, CutPaid_No)"},
        {"ActivityIncome", true,
         {{"Budget_Year", T::Code, 4, "NOT NULL"},
          {"Income_No", T::Code, 8, "NOT NULL"},
          {"Income_Date", T::Date},
          {"Act_Id", T::Code, 12, "NOT NULL"},
          {"Item", T::Memo},
          {"Income_Amt", T::Amount, 0, "NOT NULL"},
          {"User_ID", T::Code, 5},
          {"Chk", T::Code, 1, kActive}},
         "PRIMARY KEY (Budget_Year, Income_No)"},
        {"ActivityTransfer", true,
         {{"Budget_Year", T::Code, 4, "NOT NULL"},
          {"Transfer_No", T::Code, 8, "NOT NULL"},
          {"Transfer_Date", T::Date},
          {"Act_Id", T::Code, 12, "NOT NULL"},
          {"Act_Id2", T::Code, 12, "NOT NULL"},
          {"Item", T::Memo},
          {"Transfer_Amt", T::Amount, 0, "NOT NULL"},
          {"User_ID", T::Code, 5},
          {"Chk", T::Code, 1, kActive}},
         "PRIMARY KEY (Budget_Year, Transfer_No)"},
        {"RunNo", true,
         {{"Budget_Year", T::Code, 4, "NOT NULL"},
          {"CutPaid_No", T::Int, 0, kZero},
          {"Income_No", T::Int, 0, "NOT NULL DEFAULT 1"},
          {"Transfer_No", T::Int, 0, "NOT NULL DEFAULT 1"}},
         "PRIMARY KEY (Budget_Year)"},
        // Written by a positional INSERT: exactly these five columns, no key.
        {"ActivityBlock1", true,
         {{"Act_Id", T::Code, 12, "NOT NULL"},
          {"Remark", T::Text, 512},
          {"Balan_Amt", T::Amount, 0, kZero},
          {"Block_Amt", T::Amount, 0, kZero},
          {"Chk", T::Code, 1, kActive}}},
        // Written by positional INSERTs: exactly these three columns.
        {"ActivityLock", true,
         {{"Act_Id", T::Code, 12, "NOT NULL"}, {"Remark", T::Text, 128}, {"Lock_Stt", T::Code, 1, "DEFAULT '1'"}},
         "PRIMARY KEY (Act_Id)"},
        {"ActivityUnLock", true,
         {{"Act_Id", T::Code, 12, "NOT NULL"}, {"Remark", T::Text, 128}, {"Lock_Stt", T::Code, 1, "DEFAULT '1'"}},
         "PRIMARY KEY (Act_Id)"},
        // Quarter plans of a sub-activity (read through v_ActivityPJ).
        {"ActivityPlan", true,
         {{"Budget_Year", T::Code, 4, "NOT NULL"},
          {"Act_Id", T::Code, 12, "NOT NULL"},
          {"BT_Amt1", T::Amount, 0, kZero},
          {"BT_Amt2", T::Amount, 0, kZero},
          {"BT_Amt3", T::Amount, 0, kZero},
          {"BT_Amt4", T::Amount, 0, kZero}},
         "PRIMARY KEY (Budget_Year, Act_Id)"},
        // Kept by the finance side: posting dates of a disbursement.
        {"ActivityPaid2", true,
         {{"CutPaid_No", T::Code, 8, "NOT NULL"},
          {"Post1_Date", T::Text, 10, "DEFAULT ' '"},
          {"Post2_Date", T::Text, 10, "DEFAULT ' '"},
          {"Post3_Date", T::Text, 10, "DEFAULT ' '"},
          {"Post6_Date", T::Text, 10, "DEFAULT ' '"}},
         "PRIMARY KEY (CutPaid_No)"},
        buyHead("gf_buy_head"),
        buyHead("gf_buy2_head"),
        buyHead("gf_buy3_head"),
        {"gf_PO_head", true,
         {{"Budget_Year", T::Code, 4, "NOT NULL"},
          {"CutPaid_No", T::Code, 8, "NOT NULL"},
          {"PO_No", T::Code, 20},
          {"PO_Date", T::Date},
          {"PO_Amt", T::Amount, 0, kZero},
          {"chk", T::Code, 1, kActive}}},
        // Paid vouchers of the finance side (read through v_VCPaid_Item).
        {"VCPaid_Head", true,
         {{"PaidVC_No", T::Code, 10, "NOT NULL"},
          {"Paid_Date", T::Text, 10},
          {"Chk", T::Code, 1, kActive}},
         "PRIMARY KEY (PaidVC_No)"},
        {"VCPaid_Item", true,
         {{"PaidVC_No", T::Code, 10, "NOT NULL"},
          {"Item_No", T::Int, 0, "NOT NULL"},
          {"VC_No", T::Code, 10},
          {"CutPaid_No", T::Code, 8},
          {"Act_Id", T::Code, 12},
          {"Dep_Id", T::Code, 5},
          {"PGI_ID", T::Code, 10},
          {"Account_No", T::Code, 10},
          {"VC_Amount2", T::Amount, 0, kZero}},
         "PRIMARY KEY (PaidVC_No, Item_No)"},
        // The marks of the saves' transactions (foundation/dbaccess/
        // transactionguard.h): a row per transaction under a token of its
        // own, which tells whether a transaction whose COMMIT answer was
        // lost is stored; removed after a day.
        {"SaveMark", true,
         {{"Token", T::Text, 32, "NOT NULL"}, {"Made", T::Stamp, 0, "NOT NULL DEFAULT CURRENT_TIMESTAMP"}},
         "PRIMARY KEY (Token)", true, true},
    };
    t.insert(t.end(), more.begin(), more.end());
    return t;
}

std::vector<Table> requestTables()
{
    std::vector<Table> t = sharedCodeTables();
    const std::vector<Table> more = {
        {"Strategic", true,
         {{"Strategic_Id", T::Code, 2, "NOT NULL"}, {"Strategic_Name", T::Text, 255}},
         "PRIMARY KEY (Strategic_Id)"},
        {"Goals", true,
         {{"Strategic_Id", T::Code, 2, "NOT NULL"}, {"Goals_Id", T::Code, 10, "NOT NULL"}, {"Goals_Name", T::Text, 255}},
         "PRIMARY KEY (Strategic_Id, Goals_Id)"},
        // Read by position: exactly these two columns.
        {"Tactic", true,
         {{"Tactic_Id", T::Code, 6, "NOT NULL"}, {"Tactic_Name", T::Text, 255}},
         "PRIMARY KEY (Tactic_Id)"},
        {"KPI1", true,
         {{"kpi_id", T::Code, 10, "NOT NULL"}, {"kpi_name", T::Text, 255}},
         "PRIMARY KEY (kpi_id)"},
        {"ProjectJobs", true,
         {{"Project_Id", T::Code, 20, "NOT NULL"},
          {"Project_name", T::Text, 255},
          {"Strategic_id", T::Code, 2, "NOT NULL DEFAULT ''"},
          {"Goals_id", T::Code, 10, "NOT NULL DEFAULT ''"},
          {"Tactic_id", T::Code, 6, "NOT NULL DEFAULT ''"},
          {"kpi_id", T::Code, 10, "NOT NULL DEFAULT ''"},
          {"GuideLine_id", T::Code, 10, "NOT NULL DEFAULT ''"},
          {"ProjectGroup_id", T::Code, 10, "NOT NULL DEFAULT ''"},
          {"PlanType_id", T::Code, 2, "NOT NULL DEFAULT ''"},
          {"PlanSubType_id", T::Code, 3, "NOT NULL DEFAULT ''"},
          {"ProjectType_id", T::Code, 5, "NOT NULL DEFAULT ''"},
          {"Dep_id", T::Code, 5, "NOT NULL DEFAULT ''"},
          {"Project_stt1", T::Text, 255},
          {"Project_stt2", T::Text, 255},
          {"P_Assessment", T::Memo},
          {"P_WorkLocation", T::Text, 255},
          {"P_Author", T::Text, 255},
          {"P_TimeYear", T::Text, 50},
          {"P_StartDate", T::Text, 50},
          {"P_StopDate", T::Text, 50},
          {"P_Popula", T::Text, 255},
          {"P_SubDep", T::Text, 255},
          {"STT", T::Text, 50},
          {"Remark", T::Memo},
          {"CHK", T::Code, 1, kActive}},
         "PRIMARY KEY (Project_Id)"},
        {"ProjectACT", true,
         {{"Project_id", T::Code, 20, "NOT NULL"},
          {"Act_no", T::Int, 0, "NOT NULL"},
          {"Act_name", T::Text, 255},
          {"AResult_num", T::Num, 0, kZero},
          {"AResult_unit", T::Text, 50},
          {"BudgetType_id", T::Code, 1, "NOT NULL DEFAULT ''"},
          {"Strategic_id", T::Code, 2, "NOT NULL DEFAULT ''"},
          {"Tactic_id", T::Code, 6, "NOT NULL DEFAULT ''"},
          {"BAmount1", T::Amount, 0, kZero},
          {"BAmount2", T::Amount, 0, kZero},
          {"BAmount3", T::Amount, 0, kZero},
          {"BAmount4", T::Amount, 0, kZero},
          {"BAmount5", T::Amount, 0, kZero},
          {"BAmount6", T::Amount, 0, kZero},
          {"BAmount7", T::Amount, 0, kZero},
          {"BAmount8", T::Amount, 0, kZero},
          {"BAmount9", T::Amount, 0, kZero},
          {"BA4_2", T::Code, 1, "NOT NULL DEFAULT '0'"},
          {"BT_Num1", T::Num, 0, kZero},
          {"BT_Amt1", T::Amount, 0, kZero},
          {"BT_Num2", T::Num, 0, kZero},
          {"BT_Amt2", T::Amount, 0, kZero},
          {"BT_Num3", T::Num, 0, kZero},
          {"BT_Amt3", T::Amount, 0, kZero},
          {"BT_Num4", T::Num, 0, kZero},
          {"BT_Amt4", T::Amount, 0, kZero},
          {"Detail", T::Memo},
          {"GPaid", T::Code, 1, "NOT NULL DEFAULT '0'"}},
         "PRIMARY KEY (Project_id, Act_no)"},
        {"ProjectLock1", true, {{"Lock1", T::Code, 1, "NOT NULL DEFAULT '0'"}}},
    };
    t.insert(t.end(), more.begin(), more.end());
    return t;
}

std::vector<Table> tablesOf(Kind kind)
{
    return kind == Kind::Year ? yearTables() : requestTables();
}

QString typeText(const Col &c, Dialect d)
{
    const bool pg = d == Dialect::PostgreSQL;
    switch (c.type) {
    case T::Code:
        return pg ? QStringLiteral("text") : QStringLiteral("VARCHAR(%1) COLLATE NOCASE").arg(c.len);
    case T::Text:
        return QStringLiteral("VARCHAR(%1)").arg(c.len);
    case T::Memo:
        return QStringLiteral("TEXT");
    case T::Int:
        return QStringLiteral("INTEGER");
    case T::Amount:
        return QStringLiteral("NUMERIC(15,2)");
    case T::Num:
        return pg ? QStringLiteral("NUMERIC(18,4)") : QStringLiteral("NUMERIC");
    case T::Date:
        return QStringLiteral("DATE");
    case T::Serial:
        return pg ? QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                  : QStringLiteral("INTEGER PRIMARY KEY");
    case T::Stamp: // SQLite: CURRENT_TIMESTAMP's text, UTC
        return pg ? QStringLiteral("TIMESTAMP WITH TIME ZONE") : QStringLiteral("TEXT");
    }
    return {};
}

QString qualified(const Table &t)
{
    return t.inMis ? QStringLiteral("mis.") + QLatin1String(t.name) : QString::fromLatin1(t.name);
}

// The column definitions of a table, one line each.
QStringList columnLines(const Table &t, Dialect d)
{
    QStringList parts;
    for (const Col &c : t.cols) {
        QString line = QStringLiteral("    %1 %2").arg(QLatin1String(c.name), typeText(c, d));
        if (*c.tail)
            line += QLatin1Char(' ') + QLatin1String(c.tail);
        if (c.type == T::Date && d == Dialect::SQLite)
            line += QStringLiteral(" CHECK (%1 IS NULL OR %1 = date(%1))").arg(QLatin1String(c.name));
        parts << line;
    }
    return parts;
}

// withKeys false: without the table's key constraints (an upgrade that
// cannot take them yet).
QString createTable(const Table &t, Dialect d, bool withKeys = true)
{
    QStringList parts = columnLines(t, d);
    if (*t.keys && withKeys)
        parts << QStringLiteral("    ") + QLatin1String(t.keys);
    QString sql = QStringLiteral("CREATE TABLE %1 (\n%2\n)").arg(qualified(t), parts.join(QStringLiteral(",\n")));
    if (t.keyedRows && *t.keys && withKeys && d == Dialect::SQLite)
        sql += QStringLiteral(" WITHOUT ROWID");
    return sql;
}

// Indexes for the lookups the forms and reports make.
struct Index
{
    const char *table;
    const char *name;
    const char *cols;
};

const std::vector<Index> &yearIndexes()
{
    static const std::vector<Index> list = {
        {"Activity", "ix_activity_act", "Act_Id"},
        // Also covers the reports' sums per department, type and main
        // activity: SQLite reads the index instead of every table row.
        {"Activity", "ix_activity_dep", "Dep_Id, Act_Id, Budget_Amt, TransferIn_Amt, TransferOut_Amt"},
        {"ActivityPaid", "ix_activitypaid_act", "Act_Id, Budget_Year"},
        {"ActivityPaid", "ix_activitypaid_no", "CutPaid_No"},
        {"ActivityPaid", "ix_activitypaid_date", "CutPaid_Date"},
        // Covers the disbursed sums as of a date per sub-activity: the
        // reports read it alone, without the table.
        {"ActivityPaid", "ix_activitypaid_sums", "Budget_Year, Act_Id, CutPaid_Date, chk, Cut_Amt"},
        {"ActivityIncome", "ix_activityincome_act", "Act_Id, Budget_Year"},
        {"ActivityTransfer", "ix_activitytransfer_act", "Act_Id, Budget_Year"},
        {"ActivityTransfer", "ix_activitytransfer_act2", "Act_Id2, Budget_Year"},
        {"ActivityBlock1", "ix_activityblock1_act", "Act_Id"},
        {"gf_Activity", "ix_gf_activity_act", "act_id, Seq_No"},
        {"gf_Budget", "ix_gf_budget_id", "budget_id, Seq_No"},
        {"gf_buy_head", "ix_gf_buy_head_no", "Budget_Year, CutPaid_No"},
        {"gf_buy2_head", "ix_gf_buy2_head_no", "Budget_Year, CutPaid_No"},
        {"gf_buy3_head", "ix_gf_buy3_head_no", "Budget_Year, CutPaid_No"},
        {"gf_PO_head", "ix_gf_po_head_no", "Budget_Year, CutPaid_No"},
        {"VCPaid_Item", "ix_vcpaid_item_cutpaid", "CutPaid_No"},
        {"VCPaid_Item", "ix_vcpaid_item_act", "Act_Id"},
    };
    return list;
}

const std::vector<Index> &requestIndexes()
{
    static const std::vector<Index> list = {
        {"ProjectJobs", "ix_projectjobs_dep", "Dep_id"},
    };
    return list;
}

struct View
{
    const char *name;
    QString body; // written with "mis." qualifiers
};

// Buddhist-era text "dd/mm/yyyy" of a date column.
QString beDateText(const QString &col, Dialect d)
{
    if (d == Dialect::PostgreSQL)
        return QStringLiteral("to_char(%1, 'DD/MM/') || CAST(CAST(extract(year FROM %1) AS INTEGER) + 543 AS VARCHAR(4))")
            .arg(col);
    return QStringLiteral("substr(%1, 9, 2) || '/' || substr(%1, 6, 2) || '/' || CAST(CAST(substr(%1, 1, 4) AS INTEGER) + 543 AS TEXT)")
        .arg(col);
}

// A part of a code column. Codes are stored in upper case on every backend,
// so the part joins the code tables by plain equality (and on PostgreSQL by
// the code's index).
QString codePart(const char *col, int from, int n)
{
    return QStringLiteral("substr(%1, %2, %3)").arg(QLatin1String(col)).arg(from).arg(n);
}

// The name columns that v_Activity1 and v_Activity2 add to a sub-activity.
QString activityNameJoins()
{
    return QStringLiteral(" FROM mis.Activity a"
                          " LEFT JOIN mis.BudgetType bt ON bt.BudgetType_Id = %1"
                          " LEFT JOIN mis.PlanType pt ON pt.PlanType_Id = %2"
                          " LEFT JOIN mis.PlanSubType ps ON ps.PlanSubType_Id = %3"
                          " LEFT JOIN mis.ProjectType pj ON pj.ProjectType_Id = %4"
                          " LEFT JOIN mis.ActivityType ak ON ak.ActivityType_Id = %5"
                          " LEFT JOIN mis.PaidType pd ON pd.PaidType_Id = %6"
                          " LEFT JOIN mis.PaidSubType pds ON pds.PaidSubType_id = %7"
                          " LEFT JOIN mis.Department dp ON dp.Dep_Id = a.Dep_Id"
                          " LEFT JOIN mis.DepType dt ON dt.DepType_Id = %8"
                          " LEFT JOIN mis.fund fd ON fd.fund_id = a.Fund_Id")
        .arg(codePart("a.Act_Id", 1, 1), codePart("a.Act_Id", 2, 2), codePart("a.Act_Id", 2, 3),
             codePart("a.Act_Id", 2, 5), codePart("a.Act_Id", 1, 8), codePart("a.Act_Id", 11, 1),
             codePart("a.Act_Id", 11, 2), codePart("a.Dep_Id", 1, 2));
}

// The same names as one look-up each by primary key, for v_Activity2 on
// SQLite: every code table is keyed on the code, so a look-up meets the same
// row as the join, or none. The view is then one table, which SQLite merges
// into the selects that join it (also on the right of a left join), and a
// reader that names a few columns costs only those. PostgreSQL runs each
// look-up as a plan of its own for every row: the names of the 50,000
// sub-activities of the large year took 0.6 to 0.8 s there, against 0.1 s
// as joins, which PostgreSQL also leaves out where a reader does not name
// their columns. The joins take 3 to 5 ms to plan for a one-row look-up
// instead of about 1 ms (the disbursement form's look-up, median of 50:
// 2.4 to 2.7 ms instead of 1.4 to 1.6 ms).
QString activityNameLookups()
{
    const auto name = [](const char *column, const char *table, const char *key, const QString &code,
                         const char *as) {
        return QStringLiteral("(SELECT x.%1 FROM mis.%2 x WHERE x.%3 = %4) AS %5")
            .arg(QLatin1String(column), QLatin1String(table), QLatin1String(key), code, QLatin1String(as));
    };
    const QStringList names = {
        name("ActivityType_Name", "ActivityType", "ActivityType_Id", codePart("a.Act_Id", 1, 8), "ActivityType_Name"),
        name("BudgetType_Name", "BudgetType", "BudgetType_Id", codePart("a.Act_Id", 1, 1), "BudgetType_Name"),
        name("PlanType_Name", "PlanType", "PlanType_Id", codePart("a.Act_Id", 2, 2), "PlanType_Name"),
        name("PlanSubType_Name", "PlanSubType", "PlanSubType_Id", codePart("a.Act_Id", 2, 3), "PlanSubType_Name"),
        name("ProjectType_Name", "ProjectType", "ProjectType_Id", codePart("a.Act_Id", 2, 5), "ProjectType_Name"),
        name("PaidType_Name", "PaidType", "PaidType_Id", codePart("a.Act_Id", 11, 1), "PaidType_Name"),
        name("PaidSubType_name", "PaidSubType", "PaidSubType_id", codePart("a.Act_Id", 11, 2), "PaidSubType_Name"),
        name("Dep_Name", "Department", "Dep_Id", QStringLiteral("a.Dep_Id"), "Dep_Name"),
        name("DepType_Name", "DepType", "DepType_Id", codePart("a.Dep_Id", 1, 2), "DepType_Name"),
        QStringLiteral("CAST(NULL AS VARCHAR(255)) AS DepSubType_Name"),
        name("fund_name", "fund", "fund_id", QStringLiteral("a.Fund_Id"), "Fund_Name"),
        QStringLiteral("CAST(NULL AS VARCHAR(255)) AS FundType_Name"),
    };
    return names.join(QStringLiteral(", "));
}

const char *kActivityNames =
    "bt.BudgetType_Name, pt.PlanType_Name, ps.PlanSubType_Name, pj.ProjectType_Name,"
    " pd.PaidType_Name, pds.PaidSubType_name AS PaidSubType_Name, dp.Dep_Name, dt.DepType_Name,"
    " CAST(NULL AS VARCHAR(255)) AS DepSubType_Name, fd.fund_name AS Fund_Name,"
    " CAST(NULL AS VARCHAR(255)) AS FundType_Name";

std::vector<View> yearViews(Dialect d)
{
    const QString activityCols = QStringLiteral(
        "a.Budget_Year, a.Act_Id, a.Act_Name, a.Dep_Id, a.Fund_Id, a.Budget_Amt, a.Income_Amt, a.Paid_Amt,"
        " a.ChangeDue_Amt, a.TransferIn_Amt, a.TransferOut_Amt, a.Remark, a.ScheduleMonth");
    std::vector<View> v;
    // One row per sub-activity with the names of its codes; a missing name
    // never hides the sub-activity.
    v.push_back({"v_Activity2",
                 QStringLiteral("SELECT ") + activityCols + QStringLiteral(", a.BudgetSubType, a.Project_Id, a.Chk, ")
                     + (d == Dialect::PostgreSQL
                            ? QStringLiteral("ak.ActivityType_Name, ") + QLatin1String(kActivityNames) + activityNameJoins()
                            : activityNameLookups() + QStringLiteral(" FROM mis.Activity a"))});
    // Read by position: the first 13 columns of Activity, then the main
    // activity's name.
    v.push_back({"v_Activity1",
                 QStringLiteral("SELECT ") + activityCols + QStringLiteral(", ak.ActivityType_Name, ")
                     + QLatin1String(kActivityNames) + activityNameJoins()});
    v.push_back({"v_ProjectType",
                 QStringLiteral("SELECT p.ProjectType_Id, p.ProjectType_Name, ps.PlanSubType_Name, pt.PlanType_Name"
                                " FROM mis.ProjectType p"
                                " LEFT JOIN mis.PlanSubType ps ON ps.PlanSubType_Id = substr(p.ProjectType_Id, 1, 3)"
                                " LEFT JOIN mis.PlanType pt ON pt.PlanType_Id = substr(p.ProjectType_Id, 1, 2)")});
    // Active disbursements only, so that the reports agree with Paid_Amt.
    v.push_back({"v_ActivityPaid",
                 QStringLiteral("SELECT p.Budget_Year, p.CutPaid_No, p.CutPaid_Date, p.Act_Id, a.Dep_Id, p.Cut_Amt,"
                                " p.PGI_ID, p.chk"
                                " FROM mis.ActivityPaid p"
                                " LEFT JOIN mis.Activity a ON a.Budget_Year = p.Budget_Year AND a.Act_Id = p.Act_Id"
                                " WHERE p.chk NOT IN ('x', 'X')")});
    // Every disbursement with its posting date: the first posting date of
    // the finance side that is not blank, the disbursement date when the
    // finance side has no row, "-" when all its dates are blank.
    v.push_back({"v_ActivityPaid2",
                 QStringLiteral("SELECT p.Budget_Year, p.CutPaid_No, p.CutPaid_Date, p.Act_Id, p.Cut_Amt, p.chk,"
                                " CASE WHEN p2.CutPaid_No IS NULL THEN %1"
                                " WHEN trim(COALESCE(p2.Post1_Date, '')) <> '' THEN p2.Post1_Date"
                                " WHEN trim(COALESCE(p2.Post2_Date, '')) <> '' THEN p2.Post2_Date"
                                " WHEN trim(COALESCE(p2.Post3_Date, '')) <> '' THEN p2.Post3_Date"
                                " WHEN trim(COALESCE(p2.Post6_Date, '')) <> '' THEN p2.Post6_Date"
                                " ELSE '-' END AS Post_Date"
                                " FROM mis.ActivityPaid p"
                                " LEFT JOIN mis.ActivityPaid2 p2 ON p2.CutPaid_No = p.CutPaid_No")
                     .arg(beDateText(QStringLiteral("p.CutPaid_Date"), d))});
    v.push_back({"v_ActivityPJ",
                 QStringLiteral("SELECT a.Budget_Year, a.Act_Id, a.Act_Name, a.Dep_Id, a.Project_Id, a.Budget_Amt,"
                                " a.TransferIn_Amt, a.TransferOut_Amt, a.Paid_Amt,"
                                " COALESCE(q.BT_Amt1, 0) AS BT_Amt1, COALESCE(q.BT_Amt2, 0) AS BT_Amt2,"
                                " COALESCE(q.BT_Amt3, 0) AS BT_Amt3, COALESCE(q.BT_Amt4, 0) AS BT_Amt4,"
                                " a.ScheduleMonth"
                                " FROM mis.Activity a"
                                " LEFT JOIN mis.ActivityPlan q ON q.Budget_Year = a.Budget_Year AND q.Act_Id = a.Act_Id")});
    // One row per sub-activity: its newest GF codes, with the newest row of
    // its GF budget code.
    v.push_back({"v_gf_Activity",
                 QStringLiteral("SELECT g.act_id, g.budget_id, g.fund_id, b.func_id, b.budget_name AS Budget_Name,"
                                " g.limit_amount AS Limit_Amount, b.Budget_Amt,"
                                " CAST(NULL AS VARCHAR(255)) AS Func_Name, CAST(NULL AS VARCHAR(255)) AS Fund_Name,"
                                " g.cut_amount, g.chk"
                                " FROM mis.gf_Activity g"
                                " JOIN (SELECT act_id, max(Seq_No) AS Seq_No FROM mis.gf_Activity GROUP BY act_id) gl"
                                " ON gl.Seq_No = g.Seq_No"
                                " LEFT JOIN (SELECT x.budget_id, x.func_id, x.budget_name, x.Budget_Amt FROM mis.gf_Budget x"
                                " JOIN (SELECT budget_id, max(Seq_No) AS Seq_No FROM mis.gf_Budget GROUP BY budget_id) xl"
                                " ON xl.Seq_No = x.Seq_No) b ON b.budget_id = g.budget_id")});
    v.push_back({"v_VCPaid_Item",
                 QStringLiteral("SELECT i.PaidVC_No, i.Item_No, i.VC_No, i.CutPaid_No, i.Act_Id, i.Dep_Id,"
                                " substr(i.Act_Id, 1, 1) AS BudgetType_Id, i.PGI_ID, i.Account_No, i.VC_Amount2,"
                                " h.Paid_Date, h.Chk AS h_Chk"
                                " FROM mis.VCPaid_Item i"
                                " JOIN mis.VCPaid_Head h ON h.PaidVC_No = i.PaidVC_No")});
    return v;
}

QString stripMis(QString body)
{
    static const QRegularExpression re(QStringLiteral("\\bmis\\."), QRegularExpression::CaseInsensitiveOption);
    return body.replace(re, QString());
}

const std::vector<Index> &indexesOf(Kind kind)
{
    return kind == Kind::Year ? yearIndexes() : requestIndexes();
}

std::vector<View> viewsOf(Kind kind, Dialect d)
{
    return kind == Kind::Year ? yearViews(d) : std::vector<View>{};
}

QString createIndex(const Index &i, Dialect d)
{
    return (d == Dialect::PostgreSQL ? QStringLiteral("CREATE INDEX %1 ON mis.%2 (%3)")
                                     : QStringLiteral("CREATE INDEX mis.%1 ON %2 (%3)"))
        .arg(QLatin1String(i.name), QLatin1String(i.table), QLatin1String(i.cols));
}

QString createView(const View &v, Dialect d)
{
    return QStringLiteral("CREATE VIEW mis.%1 AS %2")
        .arg(QLatin1String(v.name), d == Dialect::PostgreSQL ? v.body : stripMis(v.body));
}

// PostgreSQL compares code columns as stored: a trigger per table turns the
// codes of every row written upper case, whoever writes it (the program,
// another program, COPY), so that comparisons, joins and keys meet codes
// written in another case as SQL Server's and SQLite's case-blind
// comparisons do. An UPDATE fires it only when it sets a code column (the
// running sums of the saves do not).
struct CodeTrigger
{
    QString name;
    QStringList statements;
};

std::vector<CodeTrigger> codeTriggers(Kind kind)
{
    std::vector<CodeTrigger> out;
    for (const Table &t : tablesOf(kind)) {
        QStringList sets, columns;
        for (const Col &c : t.cols) {
            if (c.type != T::Code)
                continue;
            sets << QStringLiteral("    NEW.%1 := upper(NEW.%1);\n").arg(QLatin1String(c.name));
            columns << QLatin1String(c.name);
        }
        if (columns.isEmpty())
            continue;
        const QString name = QString::fromLatin1(t.name).toLower() + QStringLiteral("_codes");
        out.push_back({name,
                       {QStringLiteral("CREATE OR REPLACE FUNCTION mis.%1() RETURNS trigger LANGUAGE plpgsql AS $$\n"
                                       "BEGIN\n%2    RETURN NEW;\nEND\n$$")
                            .arg(name, sets.join(QString())),
                        QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT OR UPDATE OF %2 ON %3"
                                       " FOR EACH ROW EXECUTE FUNCTION mis.%1()")
                            .arg(name, columns.join(QStringLiteral(", ")), qualified(t))}});
    }
    return out;
}

// Triggers that keep the stored data tidy and the one-row tables single.
QStringList triggers(Kind kind, Dialect d)
{
    QStringList out;
    const QStringList singles = kind == Kind::Year ? QStringList{QStringLiteral("RunNo")}
                                                   : QStringList{QStringLiteral("ProjectLock1")};
    if (d == Dialect::SQLite) {
        for (const QString &t : singles)
            out << QStringLiteral("CREATE TRIGGER mis.%1_one_row BEFORE INSERT ON %1"
                                  " WHEN EXISTS (SELECT 1 FROM %1)"
                                  " BEGIN SELECT RAISE(ABORT, '%1 holds exactly one row'); END")
                       .arg(t);
        if (kind == Kind::Year) {
            const QString tidy = QStringLiteral(
                " BEGIN UPDATE Activity SET Dep_Id = rtrim(Dep_Id), Fund_Id = rtrim(Fund_Id),"
                " Budget_Amt = round(Budget_Amt, 2), Income_Amt = round(Income_Amt, 2),"
                " Paid_Amt = round(Paid_Amt, 2), ChangeDue_Amt = round(ChangeDue_Amt, 2),"
                " TransferIn_Amt = round(TransferIn_Amt, 2), TransferOut_Amt = round(TransferOut_Amt, 2)"
                " WHERE rowid = NEW.rowid; END");
            const QString untidy = QStringLiteral(
                " WHEN NEW.Dep_Id <> rtrim(NEW.Dep_Id) OR NEW.Fund_Id <> rtrim(NEW.Fund_Id)"
                " OR NEW.Budget_Amt <> round(NEW.Budget_Amt, 2) OR NEW.Income_Amt <> round(NEW.Income_Amt, 2)"
                " OR NEW.Paid_Amt <> round(NEW.Paid_Amt, 2) OR NEW.ChangeDue_Amt <> round(NEW.ChangeDue_Amt, 2)"
                " OR NEW.TransferIn_Amt <> round(NEW.TransferIn_Amt, 2)"
                " OR NEW.TransferOut_Amt <> round(NEW.TransferOut_Amt, 2)");
            out << QStringLiteral("CREATE TRIGGER mis.activity_tidy_insert AFTER INSERT ON Activity") + untidy + tidy;
            out << QStringLiteral("CREATE TRIGGER mis.activity_tidy_update AFTER UPDATE ON Activity") + untidy + tidy;
        }
    } else {
        for (const QString &t : singles)
            out << QStringLiteral("CREATE UNIQUE INDEX %1_one_row ON mis.%1 ((true))").arg(t.toLower());
        if (kind == Kind::Year) {
            out << QStringLiteral(
                "CREATE FUNCTION mis.activity_tidy() RETURNS trigger LANGUAGE plpgsql AS $$\n"
                "BEGIN\n"
                "    NEW.Dep_Id := rtrim(NEW.Dep_Id);\n"
                "    NEW.Fund_Id := rtrim(NEW.Fund_Id);\n"
                "    RETURN NEW;\n"
                "END\n"
                "$$");
            out << QStringLiteral("CREATE TRIGGER activity_tidy BEFORE INSERT OR UPDATE ON mis.Activity"
                                  " FOR EACH ROW EXECUTE FUNCTION mis.activity_tidy()");
        }
    }
    return out;
}

const char *kNotes =
    "-- Budget database schema (%1, %2).\n"
    "-- Codes are stored in upper case (SQLite COLLATE NOCASE, PostgreSQL text);\n"
    "-- amounts NUMERIC(15,2); dates DATE (SQLite: text 'YYYY-MM-DD');\n"
    "-- Buddhist-era date texts 'dd/mm/yyyy'; mis.RunNo and mis.ProjectLock1 hold one row.\n"
    "-- SQLite: Operator lives in the main file, schema mis in the file attached as \"mis\".\n";

} // namespace

bool kindFromText(const QString &text, Kind *kind)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("current") || t == QLatin1String("archive") || t == QLatin1String("year"))
        *kind = Kind::Year;
    else if (t == QLatin1String("request"))
        *kind = Kind::Request;
    else
        return false;
    return true;
}

QString kindText(Kind kind)
{
    return kind == Kind::Year ? QStringLiteral("year") : QStringLiteral("request");
}

Kind kindForConnection(const QString &name)
{
    return name.compare(QLatin1String("DB_MIS2"), Qt::CaseInsensitive) == 0 ? Kind::Request : Kind::Year;
}

QString defaultYearFor(const QString &name)
{
    const QString n = name.toUpper();
    if (n == QLatin1String("DB_MIS1"))
        return QStringLiteral("2562");
    static const QRegularExpression archive(QStringLiteral("^DB_MIS(\\d\\d)$"));
    const auto m = archive.match(n);
    if (m.hasMatch())
        return QStringLiteral("25") + m.captured(1);
    return {};
}

QStringList ddl(Kind kind, Dialect dialect)
{
    const bool pg = dialect == Dialect::PostgreSQL;
    QStringList out;
    if (pg)
        out << QStringLiteral("CREATE SCHEMA mis");
    for (const Table &t : tablesOf(kind))
        out << createTable(t, dialect);
    for (const Index &i : indexesOf(kind))
        out << createIndex(i, dialect);
    out << triggers(kind, dialect);
    if (pg) {
        for (const CodeTrigger &t : codeTriggers(kind))
            out << t.statements;
    }
    for (const View &v : viewsOf(kind, dialect))
        out << createView(v, dialect);
    return out;
}

QString ddlScript(Kind kind, Dialect dialect)
{
    QString s = QString::fromLatin1(kNotes)
                    .arg(kindText(kind), dialect == Dialect::PostgreSQL ? QStringLiteral("PostgreSQL")
                                                                         : QStringLiteral("SQLite"));
    if (dialect == Dialect::SQLite)
        s += QStringLiteral("ATTACH DATABASE 'data/NAME.mis.sqlite' AS mis;\n");
    for (const QString &stmt : ddl(kind, dialect))
        s += QLatin1Char('\n') + stmt + QStringLiteral(";\n");
    return s;
}

QStringList viewNames(Kind kind)
{
    QStringList names;
    if (kind == Kind::Year) {
        for (const View &v : yearViews(Dialect::SQLite))
            names << QLatin1String(v.name);
    }
    return names;
}

QStringList misTableNames(Kind kind)
{
    QStringList names;
    for (const Table &t : tablesOf(kind)) {
        if (t.inMis)
            names << QLatin1String(t.name);
    }
    return names;
}

namespace {

// The rows that a new database starts with.
QStringList seedStatements(Kind kind, const QString &budgetYear)
{
    QStringList out;
    if (kind == Kind::Year && !budgetYear.isEmpty())
        out << QStringLiteral("INSERT INTO mis.RunNo (Budget_Year, CutPaid_No, Income_No, Transfer_No)"
                              " VALUES ('%1', 0, 1, 1)")
                   .arg(budgetYear.left(4).remove(QLatin1Char('\'')));
    if (kind == Kind::Request)
        out << QStringLiteral("INSERT INTO mis.ProjectLock1 (Lock1) VALUES ('0')");
    return out;
}

// Runs statements in one transaction: all or nothing.
bool runAll(QSqlDatabase &db, const QStringList &statements, QString *error)
{
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    for (const QString &stmt : statements) {
        if (!q.exec(stmt)) {
            if (error)
                *error = QStringLiteral("%1\n-- in --\n%2").arg(q.lastError().text(), stmt);
            q.finish();
            db.rollback();
            return false;
        }
    }
    q.finish();
    if (!db.commit()) {
        if (error)
            *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

} // namespace

bool createSchema(QSqlDatabase &db, Kind kind, Dialect dialect, const QString &budgetYear, QString *error)
{
    QStringList statements = ddl(kind, dialect) + seedStatements(kind, budgetYear);
    if (dialect == Dialect::SQLite) {
        // Mark both files so that a tool can tell what they are.
        const int version = kind == Kind::Year ? 1 : 2;
        statements << QStringLiteral("PRAGMA main.user_version = %1").arg(version)
                   << QStringLiteral("PRAGMA mis.user_version = %1").arg(version);
    }
    return runAll(db, statements, error);
}

bool resetData(QSqlDatabase &db, Kind kind, Dialect dialect, const QString &budgetYear, QString *error)
{
    QStringList tables;
    for (const Table &t : tablesOf(kind))
        tables << qualified(t);
    QStringList statements;
    if (dialect == Dialect::PostgreSQL) {
        statements << QStringLiteral("TRUNCATE %1 RESTART IDENTITY").arg(tables.join(QStringLiteral(", ")));
    } else {
        for (const QString &t : tables)
            statements << QStringLiteral("DELETE FROM %1").arg(t);
    }
    return runAll(db, statements + seedStatements(kind, budgetYear), error);
}

bool hasSchema(QSqlDatabase &db, Dialect dialect)
{
    QSqlQuery q(db);
    if (dialect == Dialect::PostgreSQL) {
        q.exec(QStringLiteral("SELECT 1 FROM information_schema.schemata WHERE schema_name = 'mis'"));
        return q.next();
    }
    q.exec(QStringLiteral("SELECT count(*) FROM mis.sqlite_master"));
    return q.next() && q.value(0).toInt() > 0;
}

namespace {

// An index's column list or a view's body, compared without blanks, quotes
// and letter case.
QString comparable(QString text)
{
    text.remove(QLatin1Char('"'));
    text.remove(QRegularExpression(QStringLiteral("\\s+")));
    return text.toLower();
}

// The column list of an index's stored definition: what stands between its
// first "(" and the last ")".
QString indexColumns(const QString &definition)
{
    const qsizetype open = definition.indexOf(QLatin1Char('('));
    const qsizetype close = definition.lastIndexOf(QLatin1Char(')'));
    return open >= 0 && close > open ? comparable(definition.mid(open + 1, close - open - 1)) : QString();
}

bool readPairs(QSqlDatabase &db, const QString &sql, QHash<QString, QString> *out, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        if (error)
            *error = QStringLiteral("%1\n-- in --\n%2").arg(q.lastError().text(), sql);
        return false;
    }
    while (q.next())
        out->insert(q.value(0).toString().toLower(), q.value(1).toString());
    return true;
}

// A view's definition as the database gives it back. PostgreSQL rewrites a
// view's text, so the current body is compared through a temporary view of
// the same text; SQLite keeps the text as it was written.
bool viewIsCurrent(QSqlDatabase &db, Dialect d, const View &v, const QString &stored, QString *error)
{
    if (d != Dialect::PostgreSQL)
        return comparable(stored).endsWith(comparable(QStringLiteral(" AS ") + stripMis(v.body)));
    QSqlQuery q(db);
    const QString probe = QStringLiteral("budget_upgrade_probe");
    bool ok = q.exec(QStringLiteral("CREATE TEMPORARY VIEW %1 AS %2").arg(probe, v.body))
              && q.exec(QStringLiteral("SELECT pg_get_viewdef('%1'::regclass)").arg(probe)) && q.next();
    const QString current = ok ? q.value(0).toString() : QString();
    if (!ok && error)
        *error = q.lastError().text();
    q.finish();
    q.exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(probe));
    return ok && comparable(current) == comparable(stored);
}

// A key constraint of a table's list: "PRIMARY KEY" or "UNIQUE" and its
// columns.
struct Key
{
    QString kind;
    QStringList cols;
};

QList<Key> keysOf(const Table &t)
{
    QList<Key> out;
    static const QRegularExpression re(QStringLiteral("(PRIMARY KEY|UNIQUE)\\s*\\(([^)]*)\\)"));
    for (auto it = re.globalMatch(QLatin1String(t.keys)); it.hasNext();) {
        const auto m = it.next();
        Key k{m.captured(1), {}};
        for (const QString &c : m.captured(2).split(QLatin1Char(',')))
            k.cols << c.trimmed();
        out << k;
    }
    return out;
}

// The columns of a key as compared: lower case, in name order.
QString keyColumns(QStringList cols)
{
    for (QString &c : cols)
        c = c.trimmed().toLower();
    cols.sort();
    return cols.join(QLatin1Char(','));
}

// The default of a column in its list ("NOT NULL DEFAULT ' '" gives "' '");
// empty when it has none.
QString listedDefault(const Col &c)
{
    static const QRegularExpression re(QStringLiteral("\\bDEFAULT\\s+(.+)$"));
    const auto m = re.match(QLatin1String(c.tail));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// A default expression as compared: without blanks around it and without
// parentheses around the whole of it.
QString comparableDefault(QString text)
{
    text = text.trimmed();
    while (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')')))
        text = text.mid(1, text.size() - 2).trimmed();
    return text;
}

// A column of a table as the catalogue gives it.
struct LiveColumn
{
    QString name;
    QString type;       // as declared (SQLite), as formatted (PostgreSQL)
    bool notNull = false;
    QString defaultText; // empty: no default
};

// A table as the catalogue gives it: its columns in order; its keys (the
// unique indexes without a condition, and the primary key), each with
// whether the table's own definition holds it (SQLite: made by CREATE
// TABLE, not by CREATE UNIQUE INDEX); and on SQLite the texts of its
// indexes and triggers, which go with the table when it is dropped.
struct LiveTable
{
    bool exists = false;
    QList<LiveColumn> columns;
    QHash<QString, bool> keys; // keyColumns -> in the table's definition
    QStringList indexAndTriggerSql;
};

bool queryFailed(QSqlQuery &q, const QString &sql, QString *error)
{
    if (error)
        *error = QStringLiteral("%1\n-- in --\n%2").arg(q.lastError().text(), sql);
    return false;
}

// The columns of a table: schema is "mis", "main" or "temp" on SQLite, a
// schema name on PostgreSQL ("pg_temp" for the temporary ones).
bool readColumns(QSqlDatabase &db, Dialect d, const QString &schema, const QString &table,
                 QList<LiveColumn> *out, QString *error)
{
    out->clear();
    const QString sql = d == Dialect::PostgreSQL
        ? QStringLiteral("SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull,"
                         " pg_get_expr(x.adbin, x.adrelid)"
                         " FROM pg_attribute a LEFT JOIN pg_attrdef x ON x.adrelid = a.attrelid AND x.adnum = a.attnum"
                         " WHERE a.attrelid = to_regclass('%1.%2') AND a.attnum > 0 AND NOT a.attisdropped"
                         " ORDER BY a.attnum")
              .arg(schema, table.toLower())
        : QStringLiteral("SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info('%2', '%1') ORDER BY cid")
              .arg(schema, table);
    QSqlQuery q(db);
    if (!q.exec(sql))
        return queryFailed(q, sql, error);
    while (q.next())
        out->append({q.value(0).toString(), q.value(1).toString(), q.value(2).toBool(), q.value(3).toString()});
    return true;
}

bool readLiveTable(QSqlDatabase &db, Dialect d, const Table &t, LiveTable *out, QString *error)
{
    *out = LiveTable();
    const bool pg = d == Dialect::PostgreSQL;
    const QString schema = t.inMis ? QStringLiteral("mis") : (pg ? QStringLiteral("public") : QStringLiteral("main"));
    const QString name = QLatin1String(t.name);
    if (!readColumns(db, d, schema, name, &out->columns, error))
        return false;
    out->exists = !out->columns.isEmpty();
    if (!out->exists)
        return true;
    QSqlQuery q(db);
    QString sql;
    // (index, column, in the table's definition), ordered by index.
    if (pg) {
        sql = QStringLiteral("SELECT i.indexrelid::text, a.attname, true FROM pg_index i"
                             " CROSS JOIN LATERAL unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord)"
                             " JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum"
                             " WHERE i.indrelid = to_regclass('%1.%2') AND i.indisunique AND i.indpred IS NULL"
                             " ORDER BY i.indexrelid, k.ord")
                  .arg(schema, name.toLower());
    } else {
        sql = QStringLiteral("SELECT il.name, ii.name, il.origin <> 'c' FROM pragma_index_list('%2', '%1') il"
                             " JOIN pragma_index_info(il.name, '%1') ii"
                             " WHERE il.\"unique\" = 1 AND il.partial = 0 ORDER BY il.name, ii.seqno")
                  .arg(schema, name);
    }
    if (!q.exec(sql))
        return queryFailed(q, sql, error);
    QMap<QString, QPair<QStringList, bool>> indexes;
    while (q.next()) {
        auto &entry = indexes[q.value(0).toString()];
        entry.first << q.value(1).toString();
        entry.second = q.value(2).toBool();
    }
    for (auto it = indexes.cbegin(); it != indexes.cend(); ++it)
        out->keys.insert(keyColumns(it->first), it->second);
    if (!pg) {
        // A primary key on an INTEGER column is the row id: no index.
        sql = QStringLiteral("SELECT name FROM pragma_table_info('%2', '%1') WHERE pk > 0 ORDER BY pk").arg(schema, name);
        if (!q.exec(sql))
            return queryFailed(q, sql, error);
        QStringList pk;
        while (q.next())
            pk << q.value(0).toString();
        if (!pk.isEmpty())
            out->keys.insert(keyColumns(pk), true);
        sql = QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type IN ('index', 'trigger')"
                             " AND tbl_name = '%2' COLLATE NOCASE AND sql IS NOT NULL ORDER BY type, name")
                  .arg(schema, name);
        if (!q.exec(sql))
            return queryFailed(q, sql, error);
        // The stored text names the object without its schema: made again
        // in the table's own file.
        static const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+(UNIQUE\\s+)?(INDEX|TRIGGER)\\s+"
                                                            "(IF\\s+NOT\\s+EXISTS\\s+)?"),
                                             QRegularExpression::CaseInsensitiveOption);
        while (q.next()) {
            QString text = q.value(0).toString();
            const auto m = head.match(text);
            if (m.hasMatch())
                text.insert(m.capturedEnd(), schema + QLatin1Char('.'));
            out->indexAndTriggerSql << text;
        }
    }
    return true;
}

// The columns of a table as a new database has them, read back from a
// temporary table made from the same list: the defaults in the very form
// the catalogue gives them.
bool probeColumns(QSqlDatabase &db, Dialect d, const Table &t, QList<LiveColumn> *out, QString *error)
{
    const bool pg = d == Dialect::PostgreSQL;
    const QString probe = QStringLiteral("budget_upgrade_probe");
    const QString drop = QStringLiteral("DROP TABLE %1.%2").arg(pg ? QStringLiteral("pg_temp") : QStringLiteral("temp"), probe);
    const QString create = QStringLiteral("CREATE TEMPORARY TABLE %1 (\n%2\n)")
                               .arg(probe, columnLines(t, d).join(QStringLiteral(",\n")));
    QSqlQuery q(db);
    if (!q.exec(create))
        return queryFailed(q, create, error);
    q.finish();
    const bool ok = readColumns(db, d, pg ? QStringLiteral("pg_temp") : QStringLiteral("temp"), probe, out, error);
    if (!q.exec(drop) && ok)
        return queryFailed(q, drop, error);
    return ok;
}

const LiveColumn *columnNamed(const QList<LiveColumn> &columns, const QString &name)
{
    for (const LiveColumn &c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The same columns, in the same order, of the same declared types and
// nullability.
bool sameColumns(const QList<LiveColumn> &a, const QList<LiveColumn> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].name.compare(b[i].name, Qt::CaseInsensitive) != 0 || comparable(a[i].type) != comparable(b[i].type)
            || a[i].notNull != b[i].notNull)
            return false;
    }
    return true;
}

// The defaults that the live table lacks or holds otherwise than a new
// database: one step per table. PostgreSQL sets them in place (a code
// column made text from citext keeps a default cast to citext until then).
// SQLite cannot change a column's default in place: the table is made
// again from the list, its rows copied by column name, and its indexes and
// triggers made again from their stored texts; only where its columns are
// those of the list, else the defaults are left with a note.
void defaultChanges(const Table &t, Dialect d, const LiveTable &live, const QList<LiveColumn> &wanted,
                    QList<SchemaChange> *changes, QStringList *leftOff)
{
    QStringList names, sets;
    for (const Col &c : t.cols) {
        const QString listed = listedDefault(c);
        const LiveColumn *want = columnNamed(wanted, QLatin1String(c.name));
        const LiveColumn *have = columnNamed(live.columns, QLatin1String(c.name));
        if (listed.isEmpty() || !want || !have
            || comparableDefault(have->defaultText) == comparableDefault(want->defaultText))
            continue;
        names << QLatin1String(c.name);
        sets << QStringLiteral("ALTER COLUMN %1 SET DEFAULT %2").arg(QLatin1String(c.name), listed);
    }
    if (names.isEmpty())
        return;
    const QString which = QStringLiteral("%1 (%2)").arg(qualified(t), names.join(QStringLiteral(", ")));
    if (d == Dialect::PostgreSQL) {
        changes->append({QStringLiteral("defaults set: ") + which,
                         {QStringLiteral("ALTER TABLE %1 %2").arg(qualified(t), sets.join(QStringLiteral(", ")))}});
        return;
    }
    if (!sameColumns(live.columns, wanted)) {
        if (leftOff)
            *leftOff << QStringLiteral("defaults left as they are: %1: the table's columns differ from those of a"
                                       " new database")
                            .arg(which);
        return;
    }
    // The table's own key constraints come along only where it has them
    // now; a key it lacks is the key step's (a unique index).
    bool keysInTable = false;
    for (const Key &k : keysOf(t))
        keysInTable = keysInTable || live.keys.value(keyColumns(k.cols), false);
    QStringList columns;
    for (const Col &c : t.cols)
        columns << QLatin1String(c.name);
    const QString copy = QStringLiteral("temp.budget_upgrade_rows");
    QStringList statements{QStringLiteral("DROP TABLE IF EXISTS %1").arg(copy),
                           QStringLiteral("CREATE TEMPORARY TABLE budget_upgrade_rows AS SELECT * FROM %1").arg(qualified(t)),
                           QStringLiteral("DROP TABLE %1").arg(qualified(t)),
                           createTable(t, d, keysInTable),
                           QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                               .arg(qualified(t), columns.join(QStringLiteral(", ")), copy),
                           QStringLiteral("DROP TABLE %1").arg(copy)};
    statements << live.indexAndTriggerSql;
    changes->append({QStringLiteral("table made again for its defaults: ") + which, statements});
}

// A key of the list that the live table lacks: added where its rows allow
// it (in a savepoint of its own, so that rows written meanwhile that break
// it leave it off instead of failing the upgrade); where several rows share
// a value, or a primary key's column is empty, every row is kept and the key
// left off with a note.
bool keyChanges(QSqlDatabase &db, const Table &t, Dialect d, const LiveTable &live, QList<SchemaChange> *changes,
                QStringList *leftOff, QString *error)
{
    for (const Key &k : keysOf(t)) {
        if (live.keys.contains(keyColumns(k.cols)))
            continue;
        bool missingColumn = false;
        for (const QString &c : k.cols)
            missingColumn = missingColumn || !columnNamed(live.columns, c);
        const QString cols = k.cols.join(QStringLiteral(", "));
        const QString which = QStringLiteral("%1 %2 (%3)").arg(qualified(t), k.kind, cols);
        if (missingColumn) {
            if (leftOff)
                *leftOff << QStringLiteral("key left off: %1: the table lacks its columns").arg(which);
            continue;
        }
        QStringList empty;
        for (const QString &c : k.cols)
            empty << QStringLiteral("%1 IS NULL").arg(c);
        const QString sql =
            QStringLiteral("SELECT (SELECT count(*) FROM (SELECT 1 FROM %1 GROUP BY %2 HAVING count(*) > 1) s), %3")
                .arg(qualified(t), cols,
                     k.kind == QLatin1String("PRIMARY KEY")
                         ? QStringLiteral("(SELECT count(*) FROM %1 WHERE %2)").arg(qualified(t), empty.join(QStringLiteral(" OR ")))
                         : QStringLiteral("0"));
        QSqlQuery q(db);
        if (!q.exec(sql) || !q.next())
            return queryFailed(q, sql, error);
        const qint64 shared = q.value(0).toLongLong();
        const qint64 emptyRows = q.value(1).toLongLong();
        if (shared > 0 || emptyRows > 0) {
            if (leftOff)
                *leftOff << (shared > 0 ? QStringLiteral("key left off: %1: more than one row holds the same value"
                                                         " (%2 such %3); every row is kept")
                                              .arg(which)
                                              .arg(shared)
                                              .arg(shared == 1 ? QStringLiteral("value") : QStringLiteral("values"))
                                        : QStringLiteral("key left off: %1: rows without a value in it (%2 %3);"
                                                         " every row is kept")
                                              .arg(which)
                                              .arg(emptyRows)
                                              .arg(emptyRows == 1 ? QStringLiteral("row") : QStringLiteral("rows")));
            continue;
        }
        const QString add = d == Dialect::PostgreSQL
            ? QStringLiteral("ALTER TABLE %1 ADD %2 (%3)").arg(qualified(t), k.kind, cols)
            : QStringLiteral("CREATE UNIQUE INDEX %1.%2_key ON %3 (%4)")
                  .arg(t.inMis ? QStringLiteral("mis") : QStringLiteral("main"), QString::fromLatin1(t.name).toLower(),
                       QLatin1String(t.name), cols);
        SchemaChange change{QStringLiteral("key added: ") + which, {add}};
        change.mayBeRefused = true;
        changes->append(change);
    }
    return true;
}

// A login table brought from an earlier system may keep passwords in a
// column too narrow for the hash that replaces each at its user's first
// login: such a column (PostgreSQL; SQLite does not hold texts to their
// declared width) is widened to the width of ours.
bool passwordColumnChange(QSqlDatabase &db, QList<SchemaChange> *changes, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT data_type, character_maximum_length FROM information_schema.columns"
                               " WHERE table_schema = 'public' AND table_name = 'operator'"
                               " AND column_name = 'user_password'"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    if (!q.next() || q.value(1).isNull() || q.value(1).toInt() >= kPasswordWidth)
        return true;
    changes->append({QStringLiteral("password column widened for hashes: Operator.user_password (%1 characters)")
                         .arg(kPasswordWidth),
                     {QStringLiteral("ALTER TABLE Operator ALTER COLUMN user_password TYPE VARCHAR(%1)"
                                     " USING rtrim(user_password)")
                          .arg(kPasswordWidth)}});
    return true;
}

// What a view of schema mis reads, from the database's own record of it
// (PostgreSQL: the dependencies of its rule; SQLite: the tables that its
// query opens), never from its text.
struct ViewReads
{
    // "schema.name" of the tables and views it reads (SQLite: the tables
    // under the views it reads), and on PostgreSQL "schema.name()" of the
    // functions it calls that are neither the system's nor an extension's.
    QStringList objects;
    // PostgreSQL: "schema.table.column", lower case, of the columns it reads.
    QStringList columns;
    // SQLite: why its query could not be made (a table it names is missing).
    QString problem;
};

// The reads of every view of schema mis, by lower-case name.
bool postgresViewReads(QSqlDatabase &db, QHash<QString, ViewReads> *out, QString *error)
{
    const QString sql = QStringLiteral(
        "SELECT DISTINCT lower(v.relname),"
        " COALESCE(rn.nspname || '.' || rc.relname, pn.nspname || '.' || p.proname || '()'),"
        " lower(rn.nspname || '.' || rc.relname || '.' || a.attname)"
        " FROM pg_class v JOIN pg_namespace vn ON vn.oid = v.relnamespace"
        " JOIN pg_rewrite r ON r.ev_class = v.oid"
        " JOIN pg_depend d ON d.classid = 'pg_rewrite'::regclass AND d.objid = r.oid AND d.refobjid <> v.oid"
        " LEFT JOIN pg_class rc ON d.refclassid = 'pg_class'::regclass AND rc.oid = d.refobjid"
        " LEFT JOIN pg_namespace rn ON rn.oid = rc.relnamespace"
        " LEFT JOIN pg_attribute a ON a.attrelid = rc.oid AND a.attnum = d.refobjsubid AND d.refobjsubid > 0"
        " LEFT JOIN pg_proc p ON d.refclassid = 'pg_proc'::regclass AND p.oid = d.refobjid"
        " AND NOT EXISTS (SELECT 1 FROM pg_depend e WHERE e.classid = 'pg_proc'::regclass AND e.objid = p.oid"
        " AND e.deptype = 'e')"
        " LEFT JOIN pg_namespace pn ON pn.oid = p.pronamespace"
        " AND pn.nspname NOT IN ('pg_catalog', 'information_schema')"
        " WHERE vn.nspname = 'mis' AND v.relkind = 'v' AND (rc.oid IS NOT NULL OR pn.oid IS NOT NULL)");
    QSqlQuery q(db);
    if (!q.exec(sql))
        return queryFailed(q, sql, error);
    while (q.next()) {
        ViewReads &r = (*out)[q.value(0).toString()];
        const QString object = q.value(1).toString();
        if (!r.objects.contains(object))
            r.objects << object;
        if (!q.value(2).isNull())
            r.columns << q.value(2).toString();
    }
    return true;
}

QString quotedName(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The reads of the views of schema mis named (lower case). SQLite keeps no
// record of what a view reads, but the program of a query over the view
// opens every table under it (and the indexes it uses instead) by root page
// and database number: those are named through each database's catalogue.
bool sqliteViewReads(QSqlDatabase &db, const QStringList &views, QHash<QString, ViewReads> *out, QString *error)
{
    QSqlQuery q(db);
    QHash<int, QString> databases;
    const QString list = QStringLiteral("PRAGMA database_list");
    if (!q.exec(list))
        return queryFailed(q, list, error);
    while (q.next())
        databases.insert(q.value(0).toInt(), q.value(1).toString());
    QHash<QString, QString> tables; // "number/root page" -> "database.table"
    for (auto it = databases.cbegin(); it != databases.cend(); ++it) {
        const QString sql = QStringLiteral("SELECT rootpage, tbl_name FROM %1.sqlite_master WHERE rootpage > 0")
                                .arg(quotedName(it.value()));
        if (!q.exec(sql))
            return queryFailed(q, sql, error);
        while (q.next())
            tables.insert(QStringLiteral("%1/%2").arg(it.key()).arg(q.value(0).toLongLong()),
                          it.value() + QLatin1Char('.') + q.value(1).toString());
    }
    for (const QString &view : views) {
        ViewReads &r = (*out)[view];
        if (!q.exec(QStringLiteral("EXPLAIN SELECT * FROM mis.%1").arg(quotedName(view)))) {
            r.problem = q.lastError().databaseText();
            continue;
        }
        while (q.next()) {
            const QString opcode = q.value(1).toString();
            QString object;
            if (opcode == QLatin1String("OpenRead") || opcode == QLatin1String("ReopenIdx")) {
                const int database = q.value(4).toInt();
                const qint64 page = q.value(3).toLongLong();
                object = tables.value(QStringLiteral("%1/%2").arg(database).arg(page),
                                      QStringLiteral("%1.page %2").arg(databases.value(database)).arg(page));
            } else if (opcode == QLatin1String("VOpen")) {
                object = QStringLiteral("a virtual table");
            }
            if (!object.isEmpty() && !r.objects.contains(object))
                r.objects << object;
        }
    }
    return true;
}

// The tables and views that the lists make for a kind, "schema.name" in
// lower case (the tables outside mis: "public" on PostgreSQL, "main" on
// SQLite).
QSet<QString> objectsOfOurs(Kind kind, Dialect d)
{
    QSet<QString> out;
    const QString outside = d == Dialect::PostgreSQL ? QStringLiteral("public.") : QStringLiteral("main.");
    for (const Table &t : tablesOf(kind))
        out.insert(((t.inMis ? QStringLiteral("mis.") : outside) + QLatin1String(t.name)).toLower());
    for (const View &v : viewsOf(kind, d))
        out.insert((QStringLiteral("mis.") + QLatin1String(v.name)).toLower());
    return out;
}

// Which of the views named ("mis.name", lower case) are the site's own: a
// view that reads a table or view that is not ours, or a view of ours that
// is itself the site's, or that cannot be read. "mis.name" -> why.
QMap<QString, QString> siteViews(const QStringList &names, const QHash<QString, ViewReads> &reads,
                                 const QSet<QString> &ours)
{
    QMap<QString, QString> site;
    for (bool grew = true; grew;) {
        grew = false;
        for (const QString &name : names) {
            if (site.contains(name))
                continue;
            const ViewReads r = reads.value(name.section(QLatin1Char('.'), 1));
            QStringList others;
            for (const QString &o : r.objects) {
                if (!ours.contains(o.toLower()) || site.contains(o.toLower()))
                    others << o;
            }
            others.sort();
            if (!r.problem.isEmpty())
                site.insert(name, QStringLiteral("cannot be read (%1)").arg(r.problem.simplified()));
            else if (!others.isEmpty())
                site.insert(name, QStringLiteral("reads objects of the site's own (%1)")
                                      .arg(others.join(QStringLiteral(", "))));
            else
                continue;
            grew = true;
        }
    }
    return site;
}

// PostgreSQL: the site's views that the upgrade must drop for a while,
// because they read a column whose type changes (changedColumns,
// "schema.table.column"), a view that is dropped to be made again
// (dropped, "mis.name"), or another such view; in the order to make them
// again (a view after those it reads). All names lower case.
QStringList viewsSetAside(const QStringList &site, const QHash<QString, ViewReads> &reads,
                          const QSet<QString> &changedColumns, const QSet<QString> &dropped)
{
    const auto readsOf = [&reads](const QString &name) { return reads.value(name.section(QLatin1Char('.'), 1)); };
    QSet<QString> aside;
    for (bool grew = true; grew;) {
        grew = false;
        for (const QString &name : site) {
            if (aside.contains(name))
                continue;
            const ViewReads r = readsOf(name);
            bool affected = false;
            for (const QString &c : r.columns)
                affected = affected || changedColumns.contains(c);
            for (const QString &o : r.objects)
                affected = affected || dropped.contains(o.toLower()) || aside.contains(o.toLower());
            if (affected) {
                aside.insert(name);
                grew = true;
            }
        }
    }
    QStringList order;
    QSet<QString> placing;
    const std::function<void(const QString &)> place = [&](const QString &name) {
        if (placing.contains(name))
            return;
        placing.insert(name);
        for (const QString &o : readsOf(name).objects) {
            if (aside.contains(o.toLower()))
                place(o.toLower());
        }
        order << name;
    };
    for (const QString &name : site) {
        if (aside.contains(name))
            place(name);
    }
    return order;
}

// PostgreSQL: the statements that make a view of schema mis (lower-case
// name) again as it is now: its own definition and options, then its owner,
// the rights given on it and its comments. Read before it is dropped; the
// server quotes every name and text (format).
bool remakeStatements(QSqlDatabase &db, const QString &view, QStringList *out, QString *error)
{
    const QString sql = QStringLiteral(
        "WITH v AS (SELECT c.oid, c.relname, c.relowner, c.relacl, c.reloptions, n.nspname FROM pg_class c"
        " JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'mis' AND c.relkind = 'v'"
        " AND lower(c.relname) = ?)"
        " SELECT 1, format('CREATE VIEW %I.%I%s AS %s', nspname, relname,"
        " COALESCE(' WITH (' || array_to_string(reloptions, ', ') || ')', ''),"
        " rtrim(pg_get_viewdef(oid), E'; \\n')) FROM v"
        " UNION ALL SELECT 2, format('ALTER VIEW %I.%I OWNER TO %I', nspname, relname, pg_get_userbyid(relowner))"
        " FROM v WHERE pg_get_userbyid(relowner) <> current_user"
        " UNION ALL SELECT 3, format('GRANT %s ON %I.%I TO %s%s', a.privilege_type, nspname, relname,"
        " CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(a.grantee)) END,"
        " CASE WHEN a.is_grantable THEN ' WITH GRANT OPTION' ELSE '' END)"
        " FROM v CROSS JOIN LATERAL aclexplode(v.relacl) a WHERE a.grantee <> v.relowner"
        " UNION ALL SELECT 4, format('COMMENT ON %s %I.%I%s IS %L',"
        " CASE WHEN d.objsubid = 0 THEN 'VIEW' ELSE 'COLUMN' END, nspname, relname,"
        " CASE WHEN d.objsubid = 0 THEN '' ELSE '.' || quote_ident(t.attname) END, d.description)"
        " FROM v JOIN pg_description d ON d.classoid = 'pg_class'::regclass AND d.objoid = v.oid"
        " LEFT JOIN pg_attribute t ON t.attrelid = v.oid AND t.attnum = d.objsubid"
        " ORDER BY 1");
    QSqlQuery q(db);
    q.prepare(sql);
    q.addBindValue(view);
    if (!q.exec())
        return queryFailed(q, sql, error);
    while (q.next())
        *out << q.value(1).toString();
    if (out->isEmpty() && error)
        *error = QStringLiteral("the definition of mis.%1 could not be read").arg(view);
    return !out->isEmpty();
}

// The steps of the views of ours that the database holds (views: lower-case
// name -> stored text) or lacks: a missing view is added; one whose text
// differs from ours (every one, where code columns change type:
// columnsChange) is dropped (*drops) and made again from ours (*makes),
// unless it is the site's own (siteViews): that one is kept, with a line in
// *leftOff, and on PostgreSQL, where the upgrade would take it away
// (viewsSetAside), dropped for the while and made again from its own
// definition after ours.
bool viewChanges(QSqlDatabase &db, Kind kind, Dialect dialect, const QHash<QString, QString> &views,
                 bool columnsChange, const QSet<QString> &changedColumns, QList<SchemaChange> *drops,
                 QList<SchemaChange> *makes, QStringList *leftOff, QString *error)
{
    const bool pg = dialect == Dialect::PostgreSQL;
    const std::vector<View> ours = viewsOf(kind, dialect);
    QStringList differing;
    for (const View &v : ours) {
        const QString name = QString::fromLatin1(v.name).toLower();
        const auto stored = views.constFind(name);
        if (stored == views.constEnd())
            continue;
        QString why;
        if (columnsChange || !viewIsCurrent(db, dialect, v, stored.value(), &why))
            differing << QStringLiteral("mis.") + name;
    }
    QHash<QString, ViewReads> reads;
    if (!differing.isEmpty()) {
        QStringList bare;
        for (const QString &n : std::as_const(differing))
            bare << n.section(QLatin1Char('.'), 1);
        if (!(pg ? postgresViewReads(db, &reads, error) : sqliteViewReads(db, bare, &reads, error)))
            return false;
    }
    const QMap<QString, QString> site = siteViews(differing, reads, objectsOfOurs(kind, dialect));
    QStringList dropped, droppedNames;
    QSet<QString> droppedSet;
    for (const View &v : ours) {
        const QString name = QLatin1String(v.name);
        const QString key = QStringLiteral("mis.") + name.toLower();
        const bool stored = views.contains(name.toLower());
        if (stored && !differing.contains(key))
            continue;
        if (site.contains(key)) {
            if (leftOff)
                *leftOff << QStringLiteral("view kept: mis.%1 %2").arg(name, site.value(key));
            continue;
        }
        if (stored) {
            dropped << QStringLiteral("DROP VIEW mis.%1").arg(name);
            droppedNames << QStringLiteral("mis.") + name;
            droppedSet.insert(key);
        }
        makes->append({(stored ? QStringLiteral("view made again: mis.%1") : QStringLiteral("view added: mis.%1"))
                           .arg(name),
                       {createView(v, dialect)}});
    }
    // PostgreSQL drops views that read one another in one statement.
    if (pg && dropped.size() > 1)
        dropped = QStringList{QStringLiteral("DROP VIEW ") + droppedNames.join(QStringLiteral(", "))};
    if (!dropped.isEmpty())
        drops->append({QStringLiteral("views dropped to be made again"), dropped});
    if (!pg)
        return true;
    const QStringList aside = viewsSetAside(site.keys(), reads, changedColumns, droppedSet);
    if (aside.isEmpty())
        return true;
    QStringList asideNames;
    for (const QString &key : aside) {
        QString name = key;
        for (const View &v : ours) {
            if (key == QStringLiteral("mis.") + QString::fromLatin1(v.name).toLower())
                name = QStringLiteral("mis.") + QLatin1String(v.name);
        }
        asideNames << name;
        QStringList statements;
        if (!remakeStatements(db, key.section(QLatin1Char('.'), 1), &statements, error))
            return false;
        makes->append(
            {QStringLiteral("view of the site's own made again from its own definition: ") + name, statements});
    }
    drops->prepend({QStringLiteral("views of the site's own dropped, to be made again from their own definitions: ")
                        + asideNames.join(QStringLiteral(", ")),
                    {QStringLiteral("DROP VIEW ") + asideNames.join(QStringLiteral(", "))}});
    return true;
}

} // namespace

namespace {

// PostgreSQL: the roles that save a movement, that is that may change
// mis.RunNo (its owner and the roles given UPDATE on it, PUBLIC among them),
// and lack one of the rights on the table `table` (schema-qualified, lower
// case) that a save needs there: to insert, read and delete its rows. One row
// each: the role's name as has_table_privilege takes it ("public" for
// PUBLIC), and as GRANT takes it (quoted by the server).
QString rolesLackingSavingRights(const QString &table)
{
    return QStringLiteral(
               "SELECT name, grantee FROM (SELECT CASE WHEN role = 0 THEN 'public' ELSE pg_get_userbyid(role)::text END"
               " AS name, CASE WHEN role = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(role)) END AS grantee"
               " FROM (SELECT c.relowner AS role FROM pg_class c WHERE c.oid = to_regclass('mis.runno')"
               " UNION SELECT a.grantee FROM pg_class c CROSS JOIN LATERAL aclexplode(c.relacl) a"
               " WHERE c.oid = to_regclass('mis.runno') AND a.privilege_type = 'UPDATE') saving) r"
               " WHERE NOT (has_table_privilege(name, '%1', 'INSERT') AND has_table_privilege(name, '%1', 'SELECT')"
               " AND has_table_privilege(name, '%1', 'DELETE'))")
        .arg(table);
}

// PostgreSQL: gives those roles the rights on the table (run by its owner).
QString savingRightsGiven(const Table &t)
{
    return QStringLiteral("DO $$\nDECLARE r record;\nBEGIN\n"
                          "  FOR r IN %1 LOOP\n"
                          "    EXECUTE format('GRANT SELECT, INSERT, DELETE ON %2 TO %s', r.grantee);\n"
                          "  END LOOP;\nEND\n$$")
        .arg(rolesLackingSavingRights(qualified(t).toLower()), qualified(t));
}

} // namespace

// A table that the upgrade adds (Table::madeByUpgrade). On PostgreSQL the
// roles that may change mis.RunNo (every user who saves a movement, the
// owner of mis.RunNo included) may also read, write and remove its rows:
// the program's users write it with every save, whoever runs the upgrade.
// The table then goes to the owner of mis.RunNo, as the other tables are
// that owner's, where the upgrader may give it away (a superuser, a member
// of that role); else it stays the upgrader's, the rights given. The names
// of the roles are quoted by the server (format's %I, quote_ident), never
// joined in here.
QStringList newTableStatements(const Table &t, Dialect d)
{
    QStringList out{createTable(t, d)};
    if (d != Dialect::PostgreSQL)
        return out;
    out << savingRightsGiven(t)
        << QStringLiteral("DO $$\nBEGIN\n"
                          "  EXECUTE (SELECT format('ALTER TABLE %1 OWNER TO %I', pg_get_userbyid(c.relowner))\n"
                          "           FROM pg_class c WHERE c.oid = to_regclass('mis.runno'));\n"
                          "EXCEPTION WHEN insufficient_privilege OR null_value_not_allowed THEN NULL;\n"
                          "END\n$$")
               .arg(qualified(t));
    return out;
}

// PostgreSQL: the step that gives the rights on a table the upgrade added
// to the roles that save and lack them (rolesLackingSavingRights), none when
// none lacks them. The step fails, and is left off with a note, where the
// upgrader may not give them (neither the table's owner nor a superuser:
// PostgreSQL then only warns).
bool savingRightsChanges(QSqlDatabase &db, const Table &t, QList<SchemaChange> *changes, QString *error)
{
    const QString lacking = rolesLackingSavingRights(qualified(t).toLower());
    QSqlQuery q(db);
    if (!q.exec(lacking)) {
        if (error)
            *error = QStringLiteral("%1\n-- in --\n%2").arg(q.lastError().text(), lacking);
        return false;
    }
    QStringList names;
    while (q.next())
        names << q.value(1).toString();
    if (names.isEmpty())
        return true;
    names.sort();
    changes->append({QStringLiteral("rights on %1 given to the logins that save: %2")
                         .arg(qualified(t), names.join(QStringLiteral(", "))),
                     {savingRightsGiven(t),
                      QStringLiteral("DO $$\nBEGIN\n  IF EXISTS (%1) THEN\n"
                                     "    RAISE EXCEPTION 'only the owner of %2 or a superuser may give the rights on it';\n"
                                     "  END IF;\nEND\n$$")
                          .arg(lacking, qualified(t))},
                     true});
    return true;
}

bool schemaChanges(QSqlDatabase &db, Kind kind, Dialect dialect, QList<SchemaChange> *changes, QString *error,
                   QStringList *leftOff)
{
    changes->clear();
    if (leftOff)
        leftOff->clear();
    const bool pg = dialect == Dialect::PostgreSQL;
    QHash<QString, QString> indexes, views, citextColumns, triggers;
    const bool read =
        pg ? readPairs(db, QStringLiteral("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = 'mis'"), &indexes, error)
                 && readPairs(db, QStringLiteral("SELECT viewname, definition FROM pg_views WHERE schemaname = 'mis'"), &views, error)
                 && readPairs(db,
                              QStringLiteral("SELECT table_schema || '.' || table_name || '.' || column_name, udt_name"
                                             " FROM information_schema.columns"
                                             " WHERE table_schema IN ('mis', 'public') AND udt_name = 'citext'"),
                              &citextColumns, error)
                 && readPairs(db, QStringLiteral("SELECT tgname, tgname FROM pg_trigger WHERE NOT tgisinternal"),
                              &triggers, error)
           : readPairs(db, QStringLiteral("SELECT name, sql FROM mis.sqlite_master WHERE type = 'index' AND sql IS NOT NULL"),
                       &indexes, error)
                 && readPairs(db, QStringLiteral("SELECT name, sql FROM mis.sqlite_master WHERE type = 'view'"), &views, error);
    if (!read)
        return false;

    // Code columns still of type citext become text, table by table, their
    // codes in upper case: citext compared them without case, so a code
    // saved in lower case meets its rows after the change too (a key of
    // citext held no two codes that differ in case only). Views that read
    // them are dropped first and made again (viewChanges).
    bool columnsChange = false;
    QSet<QString> changedColumns; // "schema.table.column", lower case
    for (const Table &t : tablesOf(kind)) {
        QStringList alters, names;
        for (const Col &c : t.cols) {
            const QString key = (t.inMis ? QStringLiteral("mis.") : QStringLiteral("public.")) + QLatin1String(t.name)
                + QLatin1Char('.') + QLatin1String(c.name);
            if (c.type == T::Code && citextColumns.contains(key.toLower())) {
                alters << QStringLiteral("ALTER COLUMN %1 TYPE text USING upper(%1)").arg(QLatin1String(c.name));
                names << QLatin1String(c.name);
                changedColumns.insert(key.toLower());
            }
        }
        if (alters.isEmpty())
            continue;
        columnsChange = true;
        changes->append({QStringLiteral("codes as text: %1 (%2)").arg(qualified(t), names.join(QStringLiteral(", "))),
                         {QStringLiteral("ALTER TABLE %1 %2").arg(qualified(t), alters.join(QStringLiteral(", ")))}});
    }
    // Defaults and keys: each table of the list against the catalogue. A
    // table the database lacks is not made here, except those added to the
    // list since (Table::madeByUpgrade), which hold no rows of the site's.
    QList<SchemaChange> defaults, keys;
    for (const Table &t : tablesOf(kind)) {
        LiveTable live;
        QList<LiveColumn> wanted;
        if (!readLiveTable(db, dialect, t, &live, error))
            return false;
        if (!live.exists && t.madeByUpgrade)
            changes->append({QStringLiteral("table added: %1").arg(qualified(t)), newTableStatements(t, dialect)});
        if (!live.exists)
            continue;
        if (pg && t.madeByUpgrade && !savingRightsChanges(db, t, changes, error))
            return false;
        if (!probeColumns(db, dialect, t, &wanted, error))
            return false;
        defaultChanges(t, dialect, live, wanted, &defaults, leftOff);
        if (!keyChanges(db, t, dialect, live, &keys, leftOff, error))
            return false;
    }
    changes->append(defaults);
    // The password column's type changes too: a view of the site's that
    // reads it is dropped for the while as for the codes.
    QList<SchemaChange> password;
    if (pg && kind == Kind::Year && !passwordColumnChange(db, &password, error))
        return false;
    if (!password.isEmpty())
        changedColumns.insert(QStringLiteral("public.operator.user_password"));
    QList<SchemaChange> viewDrops, viewMakes;
    if (!viewChanges(db, kind, dialect, views, columnsChange, changedColumns, &viewDrops, &viewMakes, leftOff, error))
        return false;
    for (qsizetype i = viewDrops.size() - 1; i >= 0; --i)
        changes->prepend(viewDrops.at(i));
    changes->append(viewMakes);
    for (const Index &i : indexesOf(kind)) {
        const QString name = QLatin1String(i.name);
        const auto stored = indexes.constFind(name.toLower());
        if (stored != indexes.constEnd() && indexColumns(stored.value()) == comparable(QLatin1String(i.cols)))
            continue;
        QStringList statements;
        if (stored != indexes.constEnd())
            statements << QStringLiteral("DROP INDEX mis.%1").arg(name);
        statements << createIndex(i, dialect);
        changes->append({(stored != indexes.constEnd() ? QStringLiteral("index changed: %1 (%2)")
                                                       : QStringLiteral("index added: %1 (%2)"))
                             .arg(name, QLatin1String(i.cols)),
                         statements});
    }
    changes->append(keys);
    if (pg) {
        for (const CodeTrigger &t : codeTriggers(kind)) {
            if (!triggers.contains(t.name))
                changes->append({QStringLiteral("codes kept upper case: %1").arg(t.name), t.statements});
        }
    }
    changes->append(password);
    return true;
}

bool upgradeSchema(QSqlDatabase &db, Kind kind, Dialect dialect, QStringList *done, QString *error,
                   QStringList *leftOff)
{
    if (done)
        done->clear();
    QList<SchemaChange> changes;
    QStringList notDone;
    if (!schemaChanges(db, kind, dialect, &changes, error, &notDone))
        return false;
    if (changes.isEmpty()) {
        if (leftOff)
            *leftOff = notDone;
        return true;
    }
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    QStringList did;
    const auto failed = [&](const QString &stmt) {
        if (error)
            *error = QStringLiteral("%1\n-- in --\n%2").arg(q.lastError().text(), stmt);
        q.finish();
        db.rollback();
        return false;
    };
    for (const SchemaChange &c : std::as_const(changes)) {
        if (c.mayBeRefused && !q.exec(QStringLiteral("SAVEPOINT budget_upgrade_step")))
            return failed(QStringLiteral("SAVEPOINT budget_upgrade_step"));
        QString refusal;
        for (const QString &stmt : c.statements) {
            if (q.exec(stmt))
                continue;
            if (!c.mayBeRefused)
                return failed(stmt);
            refusal = q.lastError().text();
            break;
        }
        if (c.mayBeRefused) {
            // Refused (rows written since the check break the key): undone
            // alone, the rest goes on.
            if (!refusal.isEmpty() && !q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT budget_upgrade_step")))
                return failed(QStringLiteral("ROLLBACK TO SAVEPOINT budget_upgrade_step"));
            if (!q.exec(QStringLiteral("RELEASE SAVEPOINT budget_upgrade_step")))
                return failed(QStringLiteral("RELEASE SAVEPOINT budget_upgrade_step"));
        }
        if (refusal.isEmpty())
            did << c.what;
        else
            notDone << QStringLiteral("%1: left off, the database refused it: %2").arg(c.what, refusal.simplified());
    }
    q.finish();
    if (!db.commit()) {
        if (error)
            *error = db.lastError().text();
        db.rollback();
        return false;
    }
    if (done)
        *done = did;
    if (leftOff)
        *leftOff = notDone;
    return true;
}

} // namespace budgetdb
