// The rows of the action-plan summaries, from their queries on the request
// fixture (SQLite and PostgreSQL) and from hand-made row sets, without a
// dialog or a workbook.
#include "expectedsheets.h"
#include "actionplanfixture.h"

#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "reports/actionplan/sourcesummary.h"
#include "reports/actionplan/strategysummary.h"
#include "reports/actionplan/summaryrows.h"
#include "reports/actionplan/tacticsummary.h"
#include "shell/sharedstate.h"

#include <QTest>

using budgetdb::TestDb;

namespace {

// A row of the summary by budget source (its fields in order, Detail last).
Row sourceRow(const QString &source, const QString &dep, const QString &project, int no, const QString &name,
              double total, double q1, double q2, double q3, double q4, const QString &detail = QString())
{
    return {source, dep, source, project, QStringLiteral("คณะ"), QStringLiteral("ประเภท"), QStringLiteral("หน่วยงาน"),
            QStringLiteral("โครงการ"), no, name, total, q1, q2, q3, q4, detail};
}

// A row of the summary (its fields in order).
Row strategyRow(const QString &dep, const QString &project, int no, double total)
{
    return {QStringLiteral("01"), QStringLiteral("ยุทธ"), QStringLiteral("01"), QStringLiteral("แผน"),
            QStringLiteral("01010"), QStringLiteral("โครงการ"), dep, QStringLiteral("คณะ"), QStringLiteral("1"),
            QStringLiteral("หน่วย ") + dep, project, QStringLiteral("ชื่อ"), no, QStringLiteral("กิจกรรม"),
            total, total, 0.0, 0.0, 0.0};
}

// A row of the summary by tactic (its fields in order).
Row tacticRow(const QString &tactic, const QString &kpi, const QString &project, double total)
{
    return {tactic.left(2), tactic, kpi, QStringLiteral("01001"), QStringLiteral("คณะ"), QStringLiteral("1"),
            project, QStringLiteral("ชื่อ"), total, total, 0.0, 0.0, 0.0};
}

// The rows of a layout that hold anything, for short comparisons.
QList<int> filledRows(const SheetImage &image)
{
    QList<int> rows;
    for (int r = 1; r <= image.lastRow(); ++r) {
        for (int c = 1; c <= image.lastColumn(); ++c) {
            if (image.value(r, c).isValid()) {
                rows << r;
                break;
            }
        }
    }
    return rows;
}

} // namespace

class TstActionPlanRows : public QObject
{
    Q_OBJECT

private slots:
    void init() { shell::resetSharedState(); }

    void strategySummary_data();
    void strategySummary();
    void sourceSummary_data();
    void sourceSummary();
    void tacticSummary_data();
    void tacticSummary();
    void lookups();
    void sameRowsOnBothBackends();

    void strategyWorkedLayout();
    void sourceWorkedExample();
    void detailWorkedExample();
    void tacticWorkedExample();
    void oneActivity_data();
    void oneActivity();
    void budgetSourceNames_data();
    void budgetSourceNames();
    void emptyKeysFormTheirOwnGroup();
    void missingAmountsCountAsZero();
    void projectIdThatBeginsWithThePrevious();
    void moreGroupsThanPlannedRows();
    void facultyFilterIsALiteral();
};

// ---- on the request fixture -------------------------------------------------

void TstActionPlanRows::strategySummary_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("department");
    for (int b : {TestDb::SQLite, TestDb::PostgreSQL}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s all", name) << b << QStringLiteral("*****");
        QTest::addRow("%s faculty 01", name) << b << QStringLiteral("01000");
    }
}

void TstActionPlanRows::strategySummary()
{
    QFETCH(int, backend);
    QFETCH(QString, department);
    ActionPlanFixture fixture{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(fixture);
    dbaccess::SqlErrorGuard sqlGuard;
    ReportRun run(nullptr, nullptr);
    run.connect(std::make_unique<DB_MIS2>());
    const RowSet rows = strategysummary::read(run, department);
    const bool all = department == QLatin1String("*****");
    QCOMPARE(rows.size(), all ? 7 : 5);
    const actionplan::Layout layout = strategysummary::rows(rows);
    // 2 × 7 + 700 = 714 planned rows, grand total in row 41: DELETEROWSM(42, 716);
    // faculty 01: 710 planned, grand total in row 25: DELETEROWSM(26, 712).
    QCOMPARE(layout.planned, all ? 714 : 710);
    QCOMPARE(layout.insertedRows(), all ? 678 : 674);
    QCOMPARE(layout.end, all ? 42 : 26);
    QVERIFY(layout.deletes());
    const QString diff = expected::strategySheet(all).compare(layout.image, 14);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TstActionPlanRows::sourceSummary_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<bool>("detail");
    for (int b : {TestDb::SQLite, TestDb::PostgreSQL}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("%s by budget source", name) << b << false;
        QTest::addRow("%s detailed", name) << b << true;
    }
}

void TstActionPlanRows::sourceSummary()
{
    QFETCH(int, backend);
    QFETCH(bool, detail);
    ActionPlanFixture fixture{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(fixture);
    dbaccess::SqlErrorGuard sqlGuard;
    ReportRun run(nullptr, nullptr);
    DB_KELD1 &db = run.connect(std::make_unique<DB_MIS2>());
    const RowSet rows = sourcesummary::read(run, QStringLiteral("*****"), detail);
    QCOMPARE(rows.size(), 7);
    QCOMPARE(rows.first().size(), detail ? 16 : 15);
    QStringList asked; // the details RTF64 was asked for, in order
    sourcesummary::DetailText text;
    if (detail) {
        text = [&](const Value &stored) {
            asked << (isEmptyValue(stored) ? QStringLiteral("(none)") : stored.toString());
            return db.RTF64(stored);
        };
    }
    const actionplan::Layout layout = sourcesummary::rows(rows, text);
    QCOMPARE(layout.planned, 714);
    QCOMPARE(layout.end, 37);
    const QString diff = expected::sourceSheet(detail).compare(layout.image, 14);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    if (detail) {
        // One call per activity row, in the order of the rows a1 a2 a4 a5 a3 a8 a6.
        const QStringList want = {ActionPlanFixture::richDetail(), ActionPlanFixture::plainDetail(),
                                  ActionPlanFixture::richDetail(), QStringLiteral("(none)"),
                                  QString(),                    ActionPlanFixture::unicodeDetail(),
                                  ActionPlanFixture::otherPlainDetail()};
        QCOMPARE(asked, want);
    }
}

void TstActionPlanRows::tacticSummary_data()
{
    QTest::addColumn<int>("backend");
    QTest::newRow("sqlite") << int(TestDb::SQLite);
    QTest::newRow("postgresql") << int(TestDb::PostgreSQL);
}

void TstActionPlanRows::tacticSummary()
{
    QFETCH(int, backend);
    ActionPlanFixture fixture{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(fixture);
    dbaccess::SqlErrorGuard sqlGuard;
    ReportRun run(nullptr, nullptr);
    run.connect(std::make_unique<DB_MIS2>());
    const tacticsummary::Data data = tacticsummary::read(run, QStringLiteral("*****"));
    QCOMPARE(data.tactics.size(), 3);
    QCOMPARE(data.kpis.size(), 2);
    QCOMPARE(data.rows.size(), 7);
    const actionplan::Layout layout = tacticsummary::rows(data);
    QCOMPARE(layout.planned, 714);
    QCOMPARE(layout.end, 34);
    const QString diff = expected::tacticSheet().compare(layout.image, 14);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));

    // With a faculty chosen: faculty 02 holds a6 alone (one request row):
    // six header rows 5-10, the grand total in row 13.
    const tacticsummary::Data one = tacticsummary::read(run, QStringLiteral("02000"));
    QCOMPARE(one.rows.size(), 1);
    const actionplan::Layout single = tacticsummary::rows(one);
    QCOMPARE(filledRows(single.image), (QList<int>{5, 6, 7, 8, 9, 10, 13}));
    QCOMPARE(single.planned, 702);
    QCOMPARE(single.insertedRows(), 666);
    QCOMPARE(single.end, 14);
    // Row 6 (the KPI caption) carries no amounts; the others a6's.
    QVERIFY(!single.image.value(6, 9).isValid());
    for (int r : {5, 7, 8, 9, 10, 13})
        QCOMPARE(single.image.value(r, 9).toDouble(), 300.5);
}

// The look-ups take the first row of an exact key; " " when there is none.
void TstActionPlanRows::lookups()
{
    const RowSet tactics = {{QStringLiteral("0101"), QStringLiteral("ก"), QStringLiteral("ยุทธ 1")},
                            {QStringLiteral("0102"), QStringLiteral("ข"), QStringLiteral("ยุทธ 1 อีก")},
                            {QStringLiteral("0201"), Value(), Value()}};
    const RowSet kpis = {{QStringLiteral("K01"), QStringLiteral("ตัวที่ 1")}, {QStringLiteral("K01"), QStringLiteral("ซ้ำ")}};
    using namespace tacticsummary;
    QCOMPARE(GETSTRATEGIC(QStringLiteral("01"), tactics), QStringLiteral("ยุทธศาสตร์ : ยุทธ 1"));
    QCOMPARE(GETSTRATEGIC(QStringLiteral("02"), tactics), QStringLiteral("ยุทธศาสตร์ : "));
    QCOMPARE(GETSTRATEGIC(QStringLiteral("0"), tactics), QStringLiteral(" "));
    QCOMPARE(GETSTRATEGIC(QStringLiteral("03"), tactics), QStringLiteral(" "));
    QCOMPARE(GETTACTIC(QStringLiteral("0102"), tactics), QStringLiteral("กลยุทธ์ : ข"));
    QCOMPARE(GETTACTIC(QStringLiteral("0102 "), tactics), QStringLiteral(" "));
    QCOMPARE(GETTACTIC(QStringLiteral("010"), tactics), QStringLiteral(" "));
    QCOMPARE(GETKPI(QStringLiteral("K01"), kpis), QStringLiteral("ตัวชี้วัด : ตัวที่ 1"));
    QCOMPARE(GETKPI(QStringLiteral("k01"), kpis), QStringLiteral(" "));
    QCOMPARE(GETKPI(QStringLiteral("K01"), RowSet()), QStringLiteral(" "));
}

// Rows as texts: numbers with two decimals.
QStringList normalised(const RowSet &rows)
{
    QStringList out;
    for (const Row &row : rows) {
        QStringList cells;
        for (const Value &v : row)
            cells << (isNumber(v) ? QString::number(v.toDouble(), 'f', 2) : DB_KELD1::valueText(v));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The demo request database on SQLite and on PostgreSQL: every summary reads
// the same rows in the same order on both (a dialect slip in the texts, the
// order of codes or of missing values would show here).
void TstActionPlanRows::sameRowsOnBothBackends()
{
    if (!TestDb::postgresAvailable())
        QSKIP("PostgreSQL is not available (BUDGET_PG_HOST is not set)");
    QList<QStringList> read[2];
    int i = 0;
    for (TestDb::Backend b : {TestDb::SQLite, TestDb::PostgreSQL}) {
        TestDb db(b, TestDb::Demo);
        BUDGETDB_REQUIRE(db);
        dbaccess::SqlErrorGuard sqlGuard;
        ReportRun run(nullptr, nullptr);
        run.connect(std::make_unique<DB_MIS2>());
        read[i] << normalised(strategysummary::read(run, QStringLiteral("*****")))
                << normalised(sourcesummary::read(run, QStringLiteral("*****"), true));
        const tacticsummary::Data tactic = tacticsummary::read(run, QStringLiteral("*****"));
        read[i] << normalised(tactic.rows) << normalised(tactic.kpis);
        ++i;
    }
    for (int k = 0; k < read[0].size(); ++k) {
        QVERIFY(read[0].at(k).size() >= 10);
        QCOMPARE(read[1].at(k), read[0].at(k));
    }
}

// ---- the worked examples -------------------------------------------------------

// Three activities of one strategy, plan, project, faculty and budget
// source: a1 and a2 in P1 of D1, a3 in P2 of D2.
void TstActionPlanRows::strategyWorkedLayout()
{
    const RowSet rows = {strategyRow(QStringLiteral("01001"), QStringLiteral("P1"), 1, 10),
                         strategyRow(QStringLiteral("01001"), QStringLiteral("P1"), 2, 20),
                         strategyRow(QStringLiteral("01002"), QStringLiteral("P2"), 1, 40)};
    const actionplan::Layout l = strategysummary::rows(rows);
    QCOMPARE(l.planned, 706);
    QCOMPARE(l.insertedRows(), 670);
    QCOMPARE(l.end, 20); // DELETEROWSM(20, 708)
    // Headers 5-11, a1 a2 in 12, 13; D2 in 14 (column 7), P2 in 15, a3 in 16;
    // 17 and 18 empty, the grand total in 19.
    QCOMPARE(filledRows(l.image), (QList<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19}));
    QCOMPARE(l.image.value(14, 7).toString(), QStringLiteral("หน่วย 01002"));
    QCOMPARE(l.image.value(15, 8).toString(), QStringLiteral("P2 ชื่อ"));
    for (int r = 5; r <= 9; ++r)
        QCOMPARE(l.image.value(r, 9).toDouble(), 70.0);
    QCOMPARE(l.image.value(10, 9).toDouble(), 30.0);
    QCOMPARE(l.image.value(11, 9).toDouble(), 30.0);
    QCOMPARE(l.image.value(14, 9).toDouble(), 40.0);
    QCOMPARE(l.image.value(15, 9).toDouble(), 40.0);
    QCOMPARE(l.image.value(19, 8).toString(), QStringLiteral("*** ยอดรวมทั้งสิ้น ***"));
    QCOMPARE(l.image.value(19, 9).toDouble(), 70.0);
    QCOMPARE(l.image.value(19, 10).toDouble(), 70.0);
}

// Three activities, the first two in one request project, the third in
// another request project of the same department.
void TstActionPlanRows::sourceWorkedExample()
{
    const RowSet rows = {sourceRow("1", "01001", "P1", 1, "ก", 10, 1, 2, 3, 4),
                         sourceRow("1", "01001", "P1", 2, "ข", 20, 2, 4, 6, 8),
                         sourceRow("1", "01001", "P2", 1, "ค", 40, 4, 8, 12, 16)};
    const actionplan::Layout l = sourcesummary::rows(rows);
    QCOMPARE(filledRows(l.image), (QList<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 16}));
    QCOMPARE(l.planned, 706);
    QCOMPARE(l.end, 17); // DELETEROWSM(17, 708)
    QVERIFY(l.deletes());
    for (int r = 5; r <= 8; ++r) {
        QCOMPARE(l.image.value(r, 9).toDouble(), 70.0);
        QCOMPARE(l.image.value(r, 13).toDouble(), 28.0);
    }
    QCOMPARE(l.image.value(9, 9).toDouble(), 30.0);
    QCOMPARE(l.image.value(12, 9).toDouble(), 40.0);
    QCOMPARE(l.image.value(12, 6).toString(), QStringLiteral("P2 โครงการ"));
    QCOMPARE(l.image.value(16, 12).toDouble(), 21.0);
    QCOMPARE(l.image.lastColumn(), 13);
}

// The same three activities in the detailed form: RTF64 once per activity
// row, in the order of the rows, also for an empty detail and for two equal
// ones; its answers stand in column 14 of rows 10, 11 and 13 only.
void TstActionPlanRows::detailWorkedExample()
{
    const RowSet rows = {sourceRow("1", "01001", "P1", 1, "ก", 10, 1, 2, 3, 4, QStringLiteral("d")),
                         sourceRow("1", "01001", "P1", 2, "ข", 20, 2, 4, 6, 8, QStringLiteral("d")),
                         sourceRow("1", "01001", "P2", 1, "ค", 40, 4, 8, 12, 16, QString())};
    QStringList asked;
    int calls = 0;
    const actionplan::Layout l = sourcesummary::rows(rows, [&](const Value &detail) {
        asked << detail.toString();
        return QStringLiteral("text %1").arg(++calls);
    });
    QCOMPARE(asked, (QStringList{QStringLiteral("d"), QStringLiteral("d"), QString()}));
    QCOMPARE(l.end, 17);
    QCOMPARE(l.planned + 2, 708);
    for (int r = 1; r <= l.image.lastRow(); ++r) {
        const Value v = l.image.value(r, sourcesummary::kDetailColumn);
        const QString want = r == 10 ? "text 1" : r == 11 ? "text 2" : r == 13 ? "text 3" : "";
        QCOMPARE(v.isValid() ? v.toString() : QString(), want);
    }
}

// Three request rows of strategy 01, faculty 01, budget source 1: A and B
// in tactic 0101 and P1, C in tactic 0102 and P2.
void TstActionPlanRows::tacticWorkedExample()
{
    tacticsummary::Data data;
    data.tactics = {{QStringLiteral("0101"), QStringLiteral("ก"), QStringLiteral("ยุทธ")},
                    {QStringLiteral("0102"), QStringLiteral("ข"), QStringLiteral("ยุทธ")}};
    data.kpis = {{QStringLiteral("K1"), QStringLiteral("ตัว 1")}, {QStringLiteral("K2"), QStringLiteral("ตัว 2")}};
    data.rows = {tacticRow(QStringLiteral("0101"), QStringLiteral("K1"), QStringLiteral("P1"), 10),
                 tacticRow(QStringLiteral("0101"), QStringLiteral("K1"), QStringLiteral("P1"), 20),
                 tacticRow(QStringLiteral("0102"), QStringLiteral("K2"), QStringLiteral("P2"), 40)};
    const actionplan::Layout l = tacticsummary::rows(data);
    QCOMPARE(filledRows(l.image), (QList<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18}));
    QCOMPARE(l.planned, 706);
    QCOMPARE(l.end, 19); // DELETEROWSM(19, 708)
    QCOMPARE(l.image.value(6, 3).toString(), QStringLiteral("ตัวชี้วัด : ตัว 1"));
    QCOMPARE(l.image.value(11, 3).toString(), QStringLiteral("ตัวชี้วัด : ตัว 2"));
    QCOMPARE(l.image.value(12, 3).toString(), QStringLiteral("กลยุทธ์ : ข"));
    QCOMPARE(l.image.value(5, 9).toDouble(), 70.0);
    for (int r : {7, 8, 9, 10})
        QCOMPARE(l.image.value(r, 9).toDouble(), 30.0);
    for (int r : {12, 13, 14, 15})
        QCOMPARE(l.image.value(r, 9).toDouble(), 40.0);
    QVERIFY(!l.image.value(6, 9).isValid());
    QVERIFY(!l.image.value(11, 9).isValid());
    QCOMPARE(l.image.value(18, 9).toDouble(), 70.0);
}

// One activity: its headers, its row, two empty rows, the grand total.
void TstActionPlanRows::oneActivity_data()
{
    QTest::addColumn<int>("summary");
    QTest::addColumn<QList<int>>("filled");
    QTest::addColumn<int>("end");
    QTest::newRow("summary") << 0 << QList<int>{5, 6, 7, 8, 9, 10, 11, 12, 15} << 16;
    QTest::newRow("by budget source") << 1 << QList<int>{5, 6, 7, 8, 9, 10, 13} << 14;
}

void TstActionPlanRows::oneActivity()
{
    QFETCH(int, summary);
    QFETCH(QList<int>, filled);
    QFETCH(int, end);
    const actionplan::Layout l = summary == 0 ? strategysummary::rows({strategyRow("01001", "P1", 7, 5)})
                                              : sourcesummary::rows({sourceRow("1", "01001", "P1", 7, "ABC ", 5, 1, 1, 1, 2)});
    QCOMPARE(filledRows(l.image), filled);
    QCOMPARE(l.end, end); // DELETEROWSM(16, 704) and DELETEROWSM(14, 704)
    QCOMPARE(l.planned, 702);
    QCOMPARE(l.insertedRows(), 666);
    for (int r : filled)
        QCOMPARE(l.image.value(r, 9).toDouble(), 5.0);
    if (summary == 1)
        QCOMPARE(l.image.value(10, 8).toString(), QStringLiteral("  - 7 ABC"));
}

void TstActionPlanRows::budgetSourceNames_data()
{
    QTest::addColumn<QVariant>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("1") << QVariant(QStringLiteral("1")) << QStringLiteral("งบประมาณแผ่นดิน");
    QTest::newRow("4") << QVariant(QStringLiteral("4")) << QStringLiteral("งบ กศ.นบ.");
    QTest::newRow("7") << QVariant(QStringLiteral("7")) << QStringLiteral("งบ รป.ม.");
    QTest::newRow("B") << QVariant(QStringLiteral("B")) << QString();
    QTest::newRow("empty") << QVariant(QString()) << QString();
    QTest::newRow("none") << QVariant() << QString();
    QTest::newRow("0") << QVariant(QStringLiteral("0")) << QString();
    QTest::newRow("8") << QVariant(QStringLiteral("8")) << QString();
    QTest::newRow("9") << QVariant(QStringLiteral("9")) << QString();
    QTest::newRow("-1") << QVariant(QStringLiteral("-1")) << QString();
}

void TstActionPlanRows::budgetSourceNames()
{
    QFETCH(QVariant, code);
    QFETCH(QString, name);
    QCOMPARE(actionplan::budgetSourceName(code), name);
}

// A row without a code forms its own group: the rows after it with a code
// open groups of their own (their sums are theirs), instead of joining it.
void TstActionPlanRows::emptyKeysFormTheirOwnGroup()
{
    const RowSet rows = {sourceRow("", "01001", "P1", 1, "ก", 10, 0, 0, 0, 0),
                         sourceRow("1", "01001", "P1", 2, "ข", 20, 0, 0, 0, 0),
                         sourceRow("B", "01001", "P1", 3, "ค", 40, 0, 0, 0, 0)};
    const actionplan::Layout l = sourcesummary::rows(rows);
    // Three budget-source groups of six rows each from row 5: 5, 11, 17.
    QVERIFY(!l.image.value(5, 2).isValid());
    QCOMPARE(l.image.value(5, 9).toDouble(), 10.0);
    QCOMPARE(l.image.value(11, 2).toString(), QStringLiteral("งบประมาณแผ่นดิน"));
    QCOMPARE(l.image.value(11, 9).toDouble(), 20.0);
    QVERIFY(!l.image.value(17, 2).isValid());
    QCOMPARE(l.image.value(17, 9).toDouble(), 40.0);
    QCOMPARE(l.image.value(25, 9).toDouble(), 70.0);
}

void TstActionPlanRows::missingAmountsCountAsZero()
{
    Row a = sourceRow("1", "01001", "P1", 1, "ก", 10, 1, 2, 3, 4);
    Row b = sourceRow("1", "01001", "P1", 2, "ข", 0, 0, 0, 0, 0);
    for (int i = 10; i <= 14; ++i)
        b[i] = Value();
    const actionplan::Layout l = sourcesummary::rows({a, b});
    for (int c = 9; c <= 13; ++c) {
        QCOMPARE(l.image.value(11, c).toDouble(), 0.0);
        QCOMPARE(l.image.value(5, c).toDouble(), a.at(c + 1).toDouble());
        QCOMPARE(l.image.value(14, c).toDouble(), a.at(c + 1).toDouble());
    }
}

// A request project whose id begins with the id of the one before counts
// as the same project (keys compare by their beginning).
void TstActionPlanRows::projectIdThatBeginsWithThePrevious()
{
    const RowSet rows = {sourceRow("1", "01001", "P1", 1, "ก", 10, 0, 0, 0, 0),
                         sourceRow("1", "01001", "P12", 1, "ข", 20, 0, 0, 0, 0)};
    const actionplan::Layout l = sourcesummary::rows(rows);
    QCOMPARE(filledRows(l.image), (QList<int>{5, 6, 7, 8, 9, 10, 11, 14}));
    QCOMPARE(l.image.value(9, 9).toDouble(), 30.0);
}

// Every activity in a strategy of its own takes eight rows: past 116
// activities that is more than 2 × activities + 700. The planned rows then
// cover the sheet, so that nothing is written below the prepared rows, and
// two prepared rows stay below the grand total.
void TstActionPlanRows::moreGroupsThanPlannedRows()
{
    RowSet rows;
    for (int i = 0; i < 200; ++i) {
        Row r = strategyRow(QStringLiteral("01001"), QStringLiteral("P1"), 1, 1);
        r[0] = QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'));
        rows << r;
    }
    const actionplan::Layout l = strategysummary::rows(rows);
    // 200 × 8 rows from row 5 (5..1604), two empty, the grand total in 1607.
    QCOMPARE(l.image.value(1607, 9).toDouble(), 200.0);
    QCOMPARE(l.end, 1608);
    QCOMPARE(l.planned, 1605); // rows 5..1609: the grand total and two more
    QVERIFY(!l.deletes());
}

// The faculty value enters the query as a text literal.
void TstActionPlanRows::facultyFilterIsALiteral()
{
    QCOMPARE(actionplan::facultyFilter(QStringLiteral("*****"), QStringLiteral("dep_id")), QString());
    QCOMPARE(actionplan::facultyFilter(QStringLiteral("01000"), QStringLiteral("a.dep_id")),
             QStringLiteral(" where Left(a.dep_id,2)='01' "));
    QCOMPARE(actionplan::facultyFilter(QStringLiteral("'x' or 1=1"), QStringLiteral("dep_id")),
             QStringLiteral(" where Left(dep_id,2)='''x' "));
    ActionPlanFixture fixture{TestDb::SQLite};
    BUDGETDB_REQUIRE(fixture);
    dbaccess::SqlErrorGuard sqlGuard;
    ReportRun run(nullptr, nullptr);
    run.connect(std::make_unique<DB_MIS2>());
    QVERIFY(sourcesummary::read(run, QStringLiteral("' or ''='"), false).isEmpty());
    QVERIFY(strategysummary::read(run, QStringLiteral("'); delete from mis.ProjectACT; --")).isEmpty());
    QCOMPARE(fixture.db().scalar(QStringLiteral("DB_MIS2"), QStringLiteral("select count(*) from mis.ProjectACT")).toInt(), 8);
}

QTEST_MAIN(TstActionPlanRows)
#include "tst_actionplanrows.moc"
