// The request-activity query: its text as a function of its options, and
// what the texts of the six summaries that read it return on the hand-made
// request database of activityfixture.h, on SQLite and PostgreSQL.
#include "activityfixture.h"

#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/numbers.h"
#include "reports/core/requestactivityquery.h"

#include <QRegularExpression>
#include <QTest>

using budgetdb::TestDb;
using namespace requestquery;

// Registers Options as a Qt meta type, which QTest::addColumn<Options> and QFETCH(Options, …) need
// in order to carry whole option sets as data-table cells.
Q_DECLARE_METATYPE(requestquery::Options)

namespace {

// The columns of the inner select, with the split and the detail where asked.
QStringList innerColumns(bool split, bool detail)
{
    // Builds the expected column order of the inner select. With neither flag the list has 48
    // names: 11, then 13, then 24. The split adds BAmount42 between BAmount5 and BAmount6, where
    // the split text places it. Detail adds Detail between BT_Amt4 and Project_name. With both
    // flags the list has 50 names.
    QStringList c{"Project_id", "Act_no", "Act_name", "AResult_num", "AResult_unit", "BudgetType_id",
                  "BAmount1",   "BAmount2", "BAmount3", "BAmount4", "BAmount5"};
    if (split)
        c << "BAmount42";
    c << "BAmount6" << "BAmount7" << "BAmount8" << "BAmount9" << "BTotal" << "BT_Num1" << "BT_Amt1" << "BT_Num2"
      << "BT_Amt2" << "BT_Num3" << "BT_Amt3" << "BT_Num4" << "BT_Amt4";
    if (detail)
        c << "Detail";
    c << "Project_name" << "Strategic_id" << "Goals_id" << "Tactic_id" << "kpi_id" << "GuideLine_id"
      << "ProjectGroup_id" << "PlanType_id" << "PlanSubType_id" << "ProjectType_id" << "Dep_id" << "Project_stt1"
      << "Project_stt2" << "P_Assessment" << "P_WorkLocation" << "P_Author" << "P_TimeYear" << "P_StartDate"
      << "P_StopDate" << "P_Popula" << "P_SubDep" << "STT" << "Remark" << "CHK";
    return c;
}

// These are the name columns the eight layers add, innermost layer first. Each layer selects a.*
// and then its own name, so Strategic_Name, from the innermost join, comes right after the inner
// columns. BudgetType_Name, from the outermost join, comes last.
const QStringList kEightNames{"Strategic_Name",   "Goals_Name", "Tactic_Name",    "PlanType_Name",
                              "PlanSubType_Name", "ProjectType_Name", "Dep_Name", "BudgetType_Name"};
const QStringList kFiveNames{"PlanType_Name", "PlanSubType_Name", "ProjectType_Name", "Dep_Name", "BudgetType_Name"};
// These are the columns the wrapper projection selects, in the same order as the wrapper text in
// text_data. Rows using either wrapper preset compare against this list, plus the four ids for the
// variant that carries them.
const QStringList kWrapperColumns{"BG_Type",  "DepType_Name",  "BudgetType_Name", "Project_Id", "Project_Name",
                                  "Act_No",   "Act_Name",      "BTotal",          "Detail",     "Dep_Name",
                                  "P_WorkLocation", "P_Author", "Dep_Id",          "BudgetType_Id", "BT_Amt1",
                                  "BT_Amt2",  "BT_Amt3",       "BT_Amt4"};

// The result of a select through the database component: column names and
// rows, or the failure.
struct Result
{
    // This is false unless the connection opened and the select did not return a negative code.
    // Callers check it before reading columns or rows.
    bool ok = false;
    QStringList columns;
    RowSet rows;
    // Looks up a column by name, ignoring case, because the two backends need not report names
    // with the case the query used. It returns -1 when no column matches.
    int column(const QString &name) const
    {
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    QString text(int row, const QString &name) const { return QZ_ASSTRING(rows.at(row).value(column(name))); }
    Value value(int row, const QString &name) const { return rows.at(row).value(column(name)); }
};

// Runs one select through DB_MIS2 and copies the names and rows of result set 0 only. A connection
// failure or a negative SQLSELECT result returns the empty Result with ok still false.
Result run(const QString &sql)
{
    Result r;
    DB_MIS2 db;
    if (!db.CONNECTED() || db.SQLSELECT(sql) < 0)
        return r;
    r.ok = true;
    for (int i = 0; i < db.COLUMNCOUNT(0); ++i)
        r.columns << db.COLUMNNAME(0, i);
    r.rows = db.DATATABLE(0);
    db.DESTROY();
    return r;
}

// "project/act:BG_Type" of every row, in the order read.
QStringList keys(const Result &r)
{
    // Each key has the form project/activity:BG_Type. For example, project 620001, activity 3 with
    // BG_Type 2 gives "620001/3:2". Comparing these lists checks both which rows came back and
    // their order.
    QStringList k;
    for (int i = 0; i < r.rows.size(); ++i)
        k << r.text(i, "Project_Id") + '/' + r.text(i, "Act_No") + ':' + r.text(i, "BG_Type");
    return k;
}

// Lower-cases every name, so column lists from either backend compare regardless of case.
QStringList lower(const QStringList &l)
{
    QStringList out;
    for (const QString &s : l)
        out << s.toLower();
    return out;
}

} // namespace

// Data-driven Qt test. Each slot ending in _data fills a table, and QTest runs the slot of the
// same name without the suffix once per row.
class TstRequestActivityQuery : public QObject
{
    Q_OBJECT

private slots:
    // Releases the shared request fixture once, after every slot has run, so the database set up
    // by RequestActivities::shared does not outlive the test case.
    void cleanupTestCase() { RequestActivities::release(); }
    void text_data();
    void text();
    void summaryTexts();
    void valuesEnterAsLiterals_data();
    void valuesEnterAsLiterals();
    void onDatabase_data();
    void onDatabase();
    void amountsAndNames_data();
    void amountsAndNames();
    void namedColumns_data();
    void namedColumns();
};

// The text for a table of option sets: the heads outermost first, the name
// layers' heads and joins in mirror order, the amount and detail pieces, the
// wrapper and the closing text at the very end.
void TstRequestActivityQuery::text_data()
{
    QTest::addColumn<Options>("options");
    QTest::addColumn<QString>("head");     // the text before the name layers' heads
    QTest::addColumn<int>("layers");
    QTest::addColumn<bool>("split");
    QTest::addColumn<bool>("detail");
    QTest::addColumn<QString>("tail");     // the text after the faculty join

    // This placeholder closing is what every row in the table uses. build appends the closing
    // verbatim, so each expected tail ends with it.
    const QString all = QStringLiteral(" order by x");
    const QString wrapper = QStringLiteral(
        "select * from ( select a.BG_Type,a.DepType_Name,a.BudgetType_Name,a.Project_Id,a.Project_Name,a.Act_No,"
        "a.Act_Name,a.BTotal,a.Detail,a.Dep_Name,a.P_WorkLocation,a.P_Author,a.Dep_Id,a.BudgetType_Id,a.BT_Amt1,"
        "a.BT_Amt2,a.BT_Amt3,a.BT_Amt4");
    // Packs the five switches into an Options value. Every set gets the same placeholder closing,
    // so only the switches vary between rows.
    auto opts = [&](bool split, bool detail, NameLayers layers, BgType bg, Projection p) {
        Options o;
        o.amountSplit = split;
        o.detail = detail;
        o.layers = layers;
        o.bgType = bg;
        o.projection = p;
        o.closing = all;
        return o;
    };
    QTest::newRow("split, eight layers, '1'")
        << opts(true, false, NameLayers::Eight, BgType::Literal1, Projection::None)
        << "select a.*,b.DepType_Name,('1') as BG_Type from " << 8 << true << false << all;
    // The '2' head has two spaces before "from", while the '1' head has one. The comparison is an
    // exact prefix match, so the spacing is pinned.
    QTest::newRow("split, eight layers, '2'")
        << opts(true, false, NameLayers::Eight, BgType::Literal2, Projection::None)
        << "select a.*,b.DepType_Name,('2') as BG_Type  from " << 8 << true << false << all;
    QTest::newRow("whole amounts, eight layers, row's type")
        << opts(false, false, NameLayers::Eight, BgType::RowBudgetType, Projection::None)
        << "select a.*,b.DepType_Name,a.BudgetType_Id AS BG_Type from " << 8 << false << false << all;
    QTest::newRow("detail, five layers")
        << opts(false, true, NameLayers::Five, BgType::RowBudgetType, Projection::None)
        << "select a.*,b.DepType_Name,a.BudgetType_Id AS BG_Type from " << 5 << false << true << all;
    // With a wrapper, the whole layered query becomes a subquery aliased a, and that in turn is
    // aliased h. The tail therefore opens with ")  a ) h " before the closing.
    QTest::newRow("wrapper")
        << opts(false, true, NameLayers::Five, BgType::RowBudgetType, Projection::Wrapper)
        << wrapper + "  from ( select a.*,b.DepType_Name,a.BudgetType_Id AS BG_Type from " << 5 << false << true
        << ")  a ) h " + all;
    QTest::newRow("wrapper with the ids")
        << opts(false, true, NameLayers::Five, BgType::RowBudgetType, Projection::WrapperWithIds)
        << wrapper + ",a.Strategic_id,a.Goals_id,a.Tactic_id,a.kpi_id  from ( select a.*,b.DepType_Name,"
                     "a.BudgetType_Id AS BG_Type from "
        << 5 << false << true << ")  a ) h " + all;
    // The wrapper selects Detail, so the detail column comes with it.
    QTest::newRow("wrapper without detail asked")
        << opts(false, false, NameLayers::Five, BgType::RowBudgetType, Projection::Wrapper)
        << wrapper + "  from ( select a.*,b.DepType_Name,a.BudgetType_Id AS BG_Type from " << 5 << false << true
        << ")  a ) h " + all;
    QTest::newRow("split with wrapper and eight layers")
        << opts(true, true, NameLayers::Eight, BgType::Literal1, Projection::Wrapper)
        << wrapper + "  from ( select a.*,b.DepType_Name,('1') as BG_Type from " << 8 << true << true
        << ")  a ) h " + all;
}

void TstRequestActivityQuery::text()
{
    QFETCH(Options, options);
    QFETCH(QString, head);
    QFETCH(int, layers);
    QFETCH(bool, split);
    QFETCH(bool, detail);
    QFETCH(QString, tail);
    // Everything below is checked against this single text: its start, its end, counts of repeated
    // pieces, and the body of the inner select.
    const QString sql = build(options);

    // These are the layer heads, outermost first. A query with n layers opens with the first n of
    // them. For example, five layers run from BudgetType_Name to PlanType_Name.
    const QStringList heads{"(select a.*,b.BudgetType_Name from ", "(select a.*,b.Dep_Name from ",
                            "(select a.*,b.ProjectType_Name from ", "(select a.*,b.PlanSubType_Name from ",
                            "(select a.*,b.PlanType_Name from ",   "(select a.*,b.Tactic_Name from ",
                            "(select a.*,b.Goals_Name from ",      "(select a.*,b.Strategic_Name from "};
    // These are the joins, innermost first, in mirror order to the heads: head i closes with join
    // 7−i. So the BudgetType head, which is outermost, pairs with the last join.
    const QStringList joins{
        "left join mis.Strategic b on a.Strategic_Id=b.Strategic_Id ) a ",
        "left join mis.Goals b on a.Strategic_Id=b.Strategic_Id and a.Goals_Id=b.Goals_Id ) a ",
        "left join mis.Tactic b on a.Tactic_Id=b.Tactic_Id ) a ",
        "left join mis.PlanType b on a.PlanType_Id=b.PlanType_Id ) a ",
        "left join mis.PlanSubType b on a.PlanSubType_Id=b.PlanSubType_Id ) a ",
        "left join mis.ProjectType b on a.ProjectType_Id=b.ProjectType_Id ) a ",
        "left join mis.Department b on a.Dep_Id=b.Dep_Id ) a ",
        "left join mis.BudgetType b on a.BudgetType_Id=b.BudgetType_Id ) a "};
    const QString inner = QStringLiteral("(select a.Project_id,a.Act_no,a.Act_name,a.AResult_num,a.AResult_unit,"
                                         "a.BudgetType_id, ");
    const QString innerEnd = QStringLiteral("b.Dep_id,b.Project_stt1,b.Project_stt2,b.P_Assessment,"
                                            "b.P_WorkLocation,b.P_Author,b.P_TimeYear,b.P_StartDate,b.P_StopDate,"
                                            "b.P_Popula,b.P_SubDep,b.STT,b.Remark,b.CHK from mis.ProjectACT a left "
                                            "join mis.ProjectJobs b on a.Project_Id=b.Project_Id  where b.chk not "
                                            "in ('x','X') ) a ");
    // The faculty join matches the first two characters of the department id against departments
    // whose id has the form two characters followed by 000. It supplies DepType_Name to the head
    // select.
    const QString faculty = QStringLiteral("left join ( select left(dep_id,2) as DepType_Id,dep_name as "
                                           "DepType_Name from mis.Department where  dep_id like '__000') b on "
                                           "left(a.Dep_id,2)=b.DepType_Id ");

    // head, then the layers' heads outermost first, then the inner select.
    QString expectedStart = head;
    // This appends the outer layers' heads. With five layers, indices 0 to 4 are used and the
    // three innermost heads never appear.
    for (int l = 0; l < layers; ++l)
        expectedStart += heads.at(l);
    expectedStart += inner;
    QVERIFY2(sql.startsWith(expectedStart), qPrintable(sql));
    // The inner select's end, the joins innermost first, the faculty join,
    // then the tail.
    QString expectedEnd = innerEnd;
    // With five layers the loop starts at 3: PlanType, PlanSubType, ProjectType, Department, then
    // BudgetType. These are exactly the joins closing the five heads, innermost first.
    for (int l = 8 - layers; l < 8; ++l)
        expectedEnd += joins.at(l);
    expectedEnd += faculty + tail;
    QVERIFY2(sql.endsWith(expectedEnd), qPrintable(sql));
    // The only pieces containing "(select a.*,b." are the layer heads. The head select lacks the
    // parenthesis and the wrapper has a space after it, so neither is counted. Eight layers give
    // 8.
    QCOMPARE(sql.count("(select a.*,b."), layers);
    // Each layer join ends in " ) a ", and so does the inner select's end, hence layers plus one.
    // For example, eight layers give 9. The wrapper's ")  a" has two spaces and is not counted.
    QCOMPARE(sql.count(" ) a "), layers + 1);

    // The amounts: the split fourth amount, and the total of the nine stored
    // amounts with a missing one as 0.
    const QString splitText = QStringLiteral(
        "a.BAmount1,a.BAmount2,a.BAmount3,(case when a.BA4_2='0' then a.BAmount4 else 0.00 end) as BAmount4,"
        "a.BAmount5,(case when a.BA4_2='1' then a.BAmount4 else 0.00 end) as BAmount42,a.BAmount6,a.BAmount7,"
        "a.BAmount8,a.BAmount9, ");
    const QString wholeText = QStringLiteral(
        "a.BAmount1,a.BAmount2,a.BAmount3,a.BAmount4,a.BAmount5,a.BAmount6,a.BAmount7,a.BAmount8,a.BAmount9, ");
    // BTotal adds all nine stored amounts, each passed through isnull(…,0). It uses the raw
    // BAmount4, not the split columns, so a row where the split yields zero in both still counts
    // the fourth amount.
    const QString total = QStringLiteral(
        "(isnull(a.BAmount1,0)+isnull(a.BAmount2,0)+isnull(a.BAmount3,0)+isnull(a.BAmount4,0)+isnull(a.BAmount5,0)"
        "+isnull(a.BAmount6,0)+isnull(a.BAmount7,0)+isnull(a.BAmount8,0)+isnull(a.BAmount9,0)) as BTotal, ");
    const QString quarters = QStringLiteral("a.BT_Num1,a.BT_Amt1,a.BT_Num2,a.BT_Amt2,a.BT_Num3,a.BT_Amt3,a.BT_Num4,"
                                            "a.BT_Amt4, ");
    const QString project = QStringLiteral("b.Project_name,b.Strategic_id,b.Goals_id,b.Tactic_id,b.kpi_id,"
                                           "b.GuideLine_id,b.ProjectGroup_id,b.PlanType_id,b.PlanSubType_id,"
                                           "b.ProjectType_id, ");
    // This reassembles the whole inner select in order. The contains check therefore pins every
    // column and separator between the inner head and its end at once.
    const QString body = inner + (split ? splitText : wholeText) + total + quarters
                         + (detail ? QStringLiteral("a.Detail, ") : QString()) + project + innerEnd;
    QVERIFY2(sql.contains(body), qPrintable(sql));
}

// The closing texts of the two summaries by strategy / by plan, and of the
// action-plan summaries, for the dialog values.
void TstRequestActivityQuery::summaryTexts()
{
    const QString byStrategy = " order by a.Strategic_Id,a.PlanType_Id,a.PlanSubType_Id,a.ProjectType_Id,a.dep_id,"
                               "a.Project_id";
    const QString byPlan = " order by a.PlanType_Id,a.PlanSubType_Id,a.ProjectType_Id,a.dep_id,a.Project_id";
    // The budget type "1" filter ends with a space before the order, while "2" ends right after
    // the parenthesis. Both spacings are compared exactly.
    QCOMPARE(strategySummary("1", "*****").closing, " where a.BudgetType_Id in ('1') " + byStrategy);
    QCOMPARE(strategySummary("2", "*****").closing, " where a.BudgetType_Id in ('2')" + byStrategy);
    // A department other than "*****" adds an exact Dep_Id filter here. The action-plan presets
    // instead filter on the department's first two characters, the faculty.
    QCOMPARE(strategySummary("4", "01001").closing,
             " where a.BudgetType_Id in ('4') and a.Dep_Id='01001' " + byStrategy);
    QCOMPARE(planSummary("1", "02001").closing, " where a.BudgetType_Id in ('1')  and a.Dep_Id='02001' " + byPlan);
    QCOMPARE(planSummary("2", "*****").closing, " where a.BudgetType_Id in ('2')" + byPlan);
    // Both: the split, eight layers, '1' only for the budget type "1".
    for (const Options &o : {strategySummary("1", "*****"), planSummary("1", "*****")}) {
        QVERIFY(o.amountSplit);
        QVERIFY(!o.detail);
        QVERIFY(o.layers == NameLayers::Eight);
        QVERIFY(o.bgType == BgType::Literal1);
        QVERIFY(o.projection == Projection::None);
    }
    // Any budget type other than "1" yields the literal '2' for BG_Type. This includes "4", which
    // is why the special-projects rows on the database read BG_Type 2.
    QVERIFY(strategySummary("4", "*****").bgType == BgType::Literal2);
    QVERIFY(planSummary("2", "*****").bgType == BgType::Literal2);

    QCOMPARE(actionPlan("*****").closing,
             "  order by a.Strategic_Id,a.PlanType_Id,a.PlanSubType_Id,a.ProjectType_Id,Left(a.dep_id,2),"
             "a.BudgetType_Id ,a.dep_id,a.Project_id,a.Act_No ");
    // For department 01001, only the faculty prefix "01" enters the filter.
    QVERIFY(actionPlan("01001").closing.startsWith("  where Left(a.dep_id,2)='01'  order by a.Strategic_Id,"));
    QCOMPARE(actionPlanBySource("02001").closing,
             "  where Left(dep_id,2)='02'  order by BG_Type,Left(dep_id,2),BudgetType_Id,dep_id,Project_id,Act_No  ");
    QCOMPARE(actionPlanDetailed("*****").closing,
             "  order by BG_Type,Left(dep_id,2),BudgetType_Id,dep_id,Project_id,Act_No  ");
    QCOMPARE(actionPlanByTactic("*****").closing,
             " order by Tactic_id,Left(dep_id,2),BG_Type,BudgetType_Id,Project_Id,Act_No ");
    QCOMPARE(actionPlanByTactic("01001").closing,
             " where Left(dep_id,2)='01'  order by Tactic_id,Left(dep_id,2),BG_Type,BudgetType_Id,Project_Id,Act_No ");
    QVERIFY(actionPlan("*****").bgType == BgType::RowBudgetType);
    QVERIFY(actionPlan("*****").layers == NameLayers::Eight);
    QVERIFY(actionPlan("*****").projection == Projection::None);
    QVERIFY(actionPlanBySource("*****").layers == NameLayers::Five);
    QVERIFY(actionPlanBySource("*****").projection == Projection::Wrapper);
    QVERIFY(actionPlanByTactic("*****").projection == Projection::WrapperWithIds);
    QVERIFY(actionPlanDetailed("*****").detail);
}

// A typed value never changes what the statement does: it stays one text
// literal, apostrophes doubled.
void TstRequestActivityQuery::valuesEnterAsLiterals_data()
{
    // Each row types a value built to end the literal early. The expected filter shows the
    // apostrophes doubled, so the whole value stays inside one quoted literal.
    QTest::addColumn<QString>("budgetType");
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("filter");
    QTest::newRow("budget type") << "1') or ('1'='1" << "*****"
                                 << " where a.BudgetType_Id in ('1'') or (''1''=''1')";
    QTest::newRow("department") << "1" << "0' or '1'='1"
                                << " where a.BudgetType_Id in ('1')  and a.Dep_Id='0'' or ''1''=''1' ";
}

void TstRequestActivityQuery::valuesEnterAsLiterals()
{
    QFETCH(QString, budgetType);
    QFETCH(QString, department);
    QFETCH(QString, filter);
    // Both summaries must start with the same filter text, because they share the budget-type and
    // department pieces and differ only in the order.
    QVERIFY(strategySummary(budgetType, department).closing.startsWith(filter));
    QVERIFY(planSummary(budgetType, department).closing.startsWith(filter));

    RequestActivities &requests = RequestActivities::shared(TestDb::SQLite);
    BUDGETDB_REQUIRE(requests);
    dbaccess::SqlErrorGuard sqlGuard;
    // The statement must still run and match nothing. The budget type is compared as one literal,
    // and no row's BudgetType_Id equals the typed text.
    const Result r = run(build(strategySummary(budgetType, department)));
    QVERIFY(r.ok);
    // An injected "or" taking effect would return fixture rows here instead of zero.
    QCOMPARE(r.rows.size(), 0);
}

// The six summaries' texts on the fixture: the columns in their order and
// the rows in the order of the text (or, for the two summaries whose order
// ends with the request project, the projects in order).
void TstRequestActivityQuery::onDatabase_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<Options>("options");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("projectsOnly"); // compare only "project:BG_Type"

    // The strategy and plan summaries use the split with eight layers. Their columns are therefore
    // the split inner columns, then the eight names, then DepType_Name and BG_Type from the head
    // select.
    const QStringList eight = innerColumns(true, false) + kEightNames + QStringList{"DepType_Name", "BG_Type"};
    // The action plan uses whole amounts, so its list has no BAmount42 but otherwise matches the
    // one above.
    const QStringList plain = innerColumns(false, false) + kEightNames + QStringList{"DepType_Name", "BG_Type"};
    const QStringList ids{"Strategic_id", "Goals_id", "Tactic_id", "kpi_id"};
    // Every case is added once per backend. The same texts must give the same columns and rows on
    // SQLite and PostgreSQL.
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        // Strategy 00 (620007) first, then 01 (plan 01: output 010 with
        // 620001 in 01001 and 620002 in 01002, output 011 with 620003),
        // then 02 (620004); cancelled and orphaned activities left out.
        QTest::addRow("%s by strategy, state budget", name)
            << b << strategySummary("1", "*****") << eight
            << QStringList{"620007:1", "620001:1", "620001:1", "620002:1", "620003:1", "620003:1", "620004:1",
                           "620004:1"}
            << true;
        // Only 620001/3 has budget type 2 in department 01001. Its BG_Type is the literal '2'.
        QTest::addRow("%s by strategy, revenue, one department", name)
            << b << strategySummary("2", "01001") << eight << QStringList{"620001/3:2"} << false;
        // Special projects: filtered on '4', BG_Type still '2'.
        QTest::addRow("%s by strategy, special projects", name)
            << b << strategySummary("4", "*****") << eight << QStringList{"620004/3:2"} << false;
        QTest::addRow("%s by plan, state budget", name)
            << b << planSummary("1", "*****") << eight
            << QStringList{"620001:1", "620001:1", "620002:1", "620003:1", "620003:1", "620004:1", "620004:1",
                           "620007:1"}
            << true;
        // With department 01001, only the projects of that department remain: 620001 and 620003,
        // each with two activities. The 01002 project 620002 drops out.
        QTest::addRow("%s by plan, one department", name)
            << b << planSummary("1", "01001") << eight
            << QStringList{"620001:1", "620001:1", "620003:1", "620003:1"} << true;
        // Strategy, plan, output, project, faculty, budget type, department,
        // request project, activity.
        QTest::addRow("%s action plan", name)
            << b << actionPlan("*****") << plain
            << QStringList{"620007/1:1", "620007/2:2", "620001/1:1", "620001/2:1", "620002/1:1", "620001/3:2",
                           "620003/1:1", "620003/2:1", "620004/1:1", "620004/2:1", "620004/3:4"}
            << false;
        // Department 01002 selects faculty 01, so projects of 01001 and 01002 both remain: 6 rows,
        // against 11 for every department.
        QTest::addRow("%s action plan, one faculty", name)
            << b << actionPlan("01002") << plain
            << QStringList{"620001/1:1", "620001/2:1", "620002/1:1", "620001/3:2", "620003/1:1", "620003/2:1"}
            << false;
        // Budget source, faculty, budget type, department, request project,
        // activity.
        const QStringList bySource{"620001/1:1", "620001/2:1", "620003/1:1", "620003/2:1", "620002/1:1",
                                   "620004/1:1", "620004/2:1", "620007/1:1", "620001/3:2", "620007/2:2",
                                   "620004/3:4"};
        QTest::addRow("%s action plan by source", name)
            << b << actionPlanBySource("*****") << kWrapperColumns << bySource << false;
        // The detailed plan uses the same wrapper and order as the plan by source, so it expects
        // the same rows.
        QTest::addRow("%s detailed action plan", name)
            << b << actionPlanDetailed("*****") << kWrapperColumns << bySource << false;
        QTest::addRow("%s detailed action plan, one faculty", name)
            << b << actionPlanDetailed("02001") << kWrapperColumns
            << QStringList{"620004/1:1", "620004/2:1", "620004/3:4"} << false;
        // Tactic, faculty, budget source, budget type, request project,
        // activity.
        QTest::addRow("%s action plan by tactic", name)
            << b << actionPlanByTactic("*****") << kWrapperColumns + ids
            << QStringList{"620004/1:1", "620004/2:1", "620004/3:4", "620007/1:1", "620007/2:2", "620001/1:1",
                           "620001/2:1", "620002/1:1", "620003/1:1", "620003/2:1", "620001/3:2"}
            << false;
    }
}

void TstRequestActivityQuery::onDatabase()
{
    QFETCH(int, backend);
    QFETCH(Options, options);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, rows);
    QFETCH(bool, projectsOnly);
    // The shared fixture for the row's backend. BUDGETDB_REQUIRE guards the rest of the slot on it
    // before any query runs.
    RequestActivities &requests = RequestActivities::shared(TestDb::Backend(backend));
    BUDGETDB_REQUIRE(requests);
    dbaccess::SqlErrorGuard sqlGuard;

    const Result r = run(build(options));
    QVERIFY(r.ok);
    // The column names are compared in order, ignoring case.
    QCOMPARE(lower(r.columns), lower(columns));
    QStringList got = keys(r);
    // For the two summaries ordered only down to the project, the activity is stripped from each
    // key. For example, "620001/2:1" becomes "620001:1", and only the order of projects and their
    // BG_Type is compared.
    if (projectsOnly) {
        for (QString &k : got)
            k.remove(QRegularExpression("/[0-9]+"));
    }
    QCOMPARE(got, rows);
}

// Values of single rows: the split fourth amount, the total, the names of
// every layer and the empty ones of codes without a row.
void TstRequestActivityQuery::amountsAndNames_data()
{
    QTest::addColumn<int>("backend");
    QTest::newRow("sqlite") << int(TestDb::SQLite);
    QTest::newRow("postgresql") << int(TestDb::PostgreSQL);
}

void TstRequestActivityQuery::amountsAndNames()
{
    QFETCH(int, backend);
    RequestActivities &requests = RequestActivities::shared(TestDb::Backend(backend));
    BUDGETDB_REQUIRE(requests);
    dbaccess::SqlErrorGuard sqlGuard;

    Options o = strategySummary("1", "*****");
    // Appending the activity number fixes the order of activities within a project. Row indices
    // then stay stable on both backends: 0 is 620007, 1 and 2 are 620001, 3 is 620002, 4 and 5 are
    // 620003, 6 and 7 are 620004.
    o.closing += QStringLiteral(",a.Act_no");
    const Result r = run(build(o));
    QVERIFY(r.ok);
    QCOMPARE(r.rows.size(), 8);
    auto amount = [&](int row, const char *name) { return Amount::fromValue(r.value(row, name)).toDouble(); };
    // Row 1: 620001/1, BA4_2 '0': its fourth amount stays BAmount4.
    QCOMPARE(r.text(1, "Project_Id") + r.text(1, "Act_No"), QStringLiteral("6200011"));
    // The fourth amount in row 1 is 300 and its BAmount42 is 0, yet the total of 1550 includes
    // that 300 along with the other eight amounts.
    QCOMPARE(amount(1, "BAmount4"), 300.0);
    QCOMPARE(amount(1, "BAmount42"), 0.0);
    QCOMPARE(amount(1, "BTotal"), 1550.0);
    // Row 2: 620001/2, BA4_2 '1': the fourth amount moves to BAmount42.
    QCOMPARE(amount(2, "BAmount4"), 0.0);
    QCOMPARE(amount(2, "BAmount42"), 100.0);
    QCOMPARE(amount(2, "BTotal"), 500.0);
    // Row 3: 620002/1, BA4_2 '2': neither, while the total keeps it.
    QCOMPARE(amount(3, "BAmount4"), 0.0);
    QCOMPARE(amount(3, "BAmount42"), 0.0);
    QCOMPARE(amount(3, "BTotal"), 310.0);
    QCOMPARE(amount(5, "BTotal"), 12.34);
    // Names of every layer for 620001.
    QCOMPARE(r.text(1, "Strategic_Name"), QStringLiteral("ผลิตบัณฑิต"));
    QCOMPARE(r.text(1, "Goals_Name"), QStringLiteral("เป้า ก"));
    QCOMPARE(r.text(1, "Tactic_Name"), QStringLiteral("กลยุทธ์ ก"));
    QCOMPARE(r.text(1, "PlanType_Name"), QStringLiteral("แผนงานจัดการศึกษา"));
    QCOMPARE(r.text(1, "PlanSubType_Name"), QStringLiteral("ผลผลิตบัณฑิต"));
    QCOMPARE(r.text(1, "ProjectType_Name"), QStringLiteral("โครงการพัฒนาครู"));
    QCOMPARE(r.text(1, "Dep_Name"), QStringLiteral("สาขาการสอน"));
    QCOMPARE(r.text(1, "BudgetType_Name"), QStringLiteral("งบประมาณแผ่นดิน"));
    QCOMPARE(r.text(1, "DepType_Name"), QStringLiteral("คณะครุศาสตร์"));
    QCOMPARE(r.text(1, "BG_Type"), QStringLiteral("1"));
    // 620007: strategy 00, project 02010 and faculty 03 have no row.
    QCOMPARE(r.text(0, "Project_Id"), QStringLiteral("620007"));
    // Strategy 00, project type 02010 and faculty 03 have no rows in their tables. The left joins
    // still keep the row and leave these names empty rather than dropping it.
    QVERIFY(isEmptyValue(r.value(0, "Strategic_Name")));
    QVERIFY(isEmptyValue(r.value(0, "ProjectType_Name")));
    QVERIFY(isEmptyValue(r.value(0, "DepType_Name")));
    QCOMPARE(r.text(0, "Dep_Name"), QStringLiteral("สำนักงานอธิการบดี"));
    // 620004: the department name as stored, blanks and all.
    QCOMPARE(r.text(6, "Dep_Name"), QStringLiteral(" ภาควิชาเคมี "));
    QCOMPARE(r.text(6, "DepType_Name"), QStringLiteral("คณะวิทยาศาสตร์"));
}

// Named columns: the query wrapped in a select of those columns alone, alias
// "a", so that the closing text (filter and order on columns that are not
// selected) reads as before; the same rows in the same order, only the named
// columns, in the order named. A wrapper preset ignores them.
void TstRequestActivityQuery::namedColumns_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("department");
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s all", name) << b << QStringLiteral("*****");
        QTest::addRow("%s one faculty", name) << b << QStringLiteral("01002");
    }
}

void TstRequestActivityQuery::namedColumns()
{
    QFETCH(int, backend);
    QFETCH(QString, department);
    const QStringList named{"Strategic_Id", "Dep_Id", "DepType_Name", "BG_Type", "Project_Id", "Act_No", "BTotal"};
    // actionPlan has no wrapper projection, so naming columns here wraps the query in a select of
    // just those columns.
    Options o = actionPlan(department);
    o.columns = named;
    const QString sql = build(o);
    const QString whole = build(actionPlan(department));
    QVERIFY(sql.startsWith("select a.Strategic_Id,a.Dep_Id,a.DepType_Name,a.BG_Type,a.Project_Id,a.Act_No,a.BTotal "
                           "from ( select a.*,b.DepType_Name,a.BudgetType_Id AS BG_Type from "));
    // The closing follows the outer alias a. The inner query still carries every column, so the
    // closing can filter and order on columns that the named list leaves out.
    QVERIFY(sql.endsWith("left(a.Dep_id,2)=b.DepType_Id ) a " + o.closing));
    Options wrapped = actionPlanBySource(department);
    const QString bySource = build(wrapped);
    wrapped.columns = named;
    // With a wrapper preset the named columns are ignored, and the text is identical to the plain
    // by-source text.
    QCOMPARE(build(wrapped), bySource);

    RequestActivities &requests = RequestActivities::shared(TestDb::Backend(backend));
    BUDGETDB_REQUIRE(requests);
    dbaccess::SqlErrorGuard sqlGuard;
    const Result narrow = run(sql);
    const Result all = run(whole);
    QVERIFY(narrow.ok);
    QVERIFY(all.ok);
    QCOMPARE(lower(narrow.columns), lower(named));
    // Every department: 11 activities; faculty 01: 6 (as in onDatabase).
    QCOMPARE(narrow.rows.size(), department == QLatin1String("*****") ? 11 : 6);
    // Both queries must return the same rows in the same order. The cell comparisons that follow
    // show the narrowing keeps each named value unchanged.
    QCOMPARE(keys(narrow), keys(all));
    for (int i = 0; i < narrow.rows.size(); ++i)
        for (const QString &c : named)
            QCOMPARE(narrow.text(i, c), all.text(i, c));
}

// QTEST_MAIN supplies main, which runs the private slots in order. The moc file built from this
// source provides the Q_OBJECT code the class needs.
QTEST_MAIN(TstRequestActivityQuery)
#include "tst_requestactivityquery.moc"
