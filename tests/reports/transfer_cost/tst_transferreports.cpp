// The transfer reports by department (FORMTRREPORT1) and of all transfers
// (FORMTRREPORT2) on the hand-made year of costfixture.h, cell by cell.
#include "costfixture.h"
#include "reportdumps.h"
#include "siteviews.h"

#include "../common/dialogcheck.h"
#include "app/formlayers.h"
#include "controls/calendardlg.h"
#include "foundation/dbaccess/readfailure.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/testing/lockfiles.h"
#include "foundation/testing/scripted.h"
#include "foundation/xlsx/reader.h"
#include "openpyxl_dump.h"
#include "reports/common/runobserver.h"
#include "reports/transfer_cost/formtrreport1.h"
#include "reports/transfer_cost/formtrreport2.h"
#include "reports/transfer_cost/transferreport.h"
#include "shell/formregistry.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolTip>

#include <tuple>

using budgetdb::TestDb;

namespace {

// The transfers of October 2018 that are not cancelled, as rows of the
// sheet, ordered by the giving side's budget-type name, then number:
//   62000005 (giver B, type H "งบกลาง"; receiver missing: empty names),
//   62000001 (A, type 1 "งบประมาณแผ่นดิน", on the first day),
//   62000002 (C, type 2 "รายได้", on the last day).
// 62000003 (1 November), 62000006 (30 September) lie outside the dates,
// 62000004 is cancelled.
struct Transfer
{
    // Fields follow the sheet's columns 1 to 11 in the order expected() writes them: number, date,
    // giver, its name and department, item, amount, receiver, its name and department, user.
    const char *number;
    QDate date;
    const char *from, *fromName, *fromDep, *item;
    double amount;
    const char *to, *toName, *toDep, *user;
};
// The receiver Z99999999999 has no sub-activity, so toName and toDep are empty strings, which
// expected() turns into cells left absent rather than empty texts.
const Transfer kT5 = {"62000005", QDate(2018, 10, 20), "H01101010161", "งานพัสดุย่อย", "งานพัสดุ",
                      "โอนให้กิจกรรมที่ไม่มี", 75, "Z99999999999", "", "", "10001"};
const Transfer kT1 = {"62000001", QDate(2018, 10, 1), "101101010121", "งานสอน", "สาขาการสอน",
                      "โอนให้งานวิจัย", 100, "201201010131", "งานวิจัย", "สาขาไฟฟ้า", "10001"};
const Transfer kT2 = {"62000002", QDate(2018, 10, 31), "201201010131", "งานวิจัย", "สาขาไฟฟ้า",
                      "โอนคืนงานสอน", 200, "101101010121", "งานสอน", "สาขาการสอน", "10002"};

// Builds the cells the sheet should hold: the optional date line in A2, then one transfer per row
// from row 4, in list order. For example {kT5, kT1, kT2} fills rows 4, 5 and 6, and kT1's amount
// 100 lands in G5 as a number.
CostCells expected(const QList<Transfer> &list, bool withHeading)
{
    CostCells e;
    // Every caller here passes true, so the date line in A2 is always part of the comparison.
    if (withHeading)
        e.text(2, 1, QStringLiteral("เริ่มวันที่ : 01/10/2018 ถึงวันที่ : 31/10/2018"));
    // Rows 1 to 3 are not built here apart from the date line; the tests read A1 from the workbook
    // directly.
    int r = 4;
    // Captures r by reference, so each call writes into the row the loop is on; an empty C string
    // writes nothing, matching a blank cell.
    auto text = [&](int c, const char *t) {
        if (*t)
            e.text(r, c, QString::fromUtf8(t));
    };
    for (const Transfer &t : list) {
        text(1, t.number);
        // The date and the amount are written as a date cell and a number cell, unlike the other
        // columns, which are texts.
        e.date(r, 2, t.date);
        text(3, t.from);
        text(4, t.fromName);
        text(5, t.fromDep);
        text(6, t.item);
        e.number(r, 7, t.amount);
        text(8, t.to);
        text(9, t.toName);
        text(10, t.toDep);
        text(11, t.user);
        // Advancing only after all eleven columns keeps each transfer on a single row.
        ++r;
    }
    return e;
}

// Writes the texts straight into the two edits by object name, with no key events, so nothing
// judges them until print; REP_DATE is the start and REP_DATE1 the end, as the printed date line
// shows.
void setDates(TransferReportDialog &form, const QString &from, const QString &to)
{
    form.findChild<QLineEdit *>(QStringLiteral("REP_DATE"))->setText(from);
    form.findChild<QLineEdit *>(QStringLiteral("REP_DATE1"))->setText(to);
}

// The times of the last report run that ended, and the runs that ended.
class LastRun : public RunObserver
{
public:
    // Keeps only the latest run's times but counts every run, so runs == 0 is how the tests tell
    // that no query began.
    void runEnded(const RunTimes &ended) override
    {
        times = ended;
        ++runs;
    }
    RunTimes times;
    int runs = 0;
};

} // namespace

class TstTransferReports : public QObject
{
    Q_OBJECT

public:
    // The observer lives as a member, so the destructor unregisters it before m_lastRun is
    // destroyed and no report run can reach a dead object.
    TstTransferReports() { setRunObserver(&m_lastRun); }
    ~TstTransferReports() override { setRunObserver(nullptr); }

private slots:
    // Qt Test calls init before each test function, once per data row, so the times and count of
    // one row never carry into the next.
    void init()
    {
        m_lastRun.times = RunTimes();
        m_lastRun.runs = 0;
    }
    void allTransfers_data();
    void allTransfers();
    void byDepartment_data();
    void byDepartment();
    void rowsWithoutWorkbook();
    void manyTransfers();
    void dateRefusals_data();
    void dateRefusals();
    void typedYears_data();
    void typedYears();
    void datePicker();
    void workingCopyOpen();
    void failedReadPrintsNothing_data();
    void failedReadPrintsNothing();
    void dialogs();
    void textsLikeFormulasStayTexts_data();
    void textsLikeFormulasStayTexts();

private:
    LastRun m_lastRun;
};

void TstTransferReports::allTransfers_data()
{
    // The backend travels as an int and is cast back to TestDb::Backend by the test.
    QTest::addColumn<int>("backend");
    QTest::newRow("sqlite") << int(TestDb::SQLite);
    QTest::newRow("postgresql") << int(TestDb::PostgreSQL);
}

void TstTransferReports::allTransfers()
{
    QFETCH(int, backend);
    CostYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    // Records message boxes and started files instead of showing them, so the test can read
    // ui.boxes and ui.launcher afterwards.
    ScriptedSeams ui;
    // Held across the print; failedReadPrintsNothing tells such a guard with expect(1) to allow
    // one SQL error, and this test sets no expectation.
    dbaccess::SqlErrorGuard sqlGuard;
    FORMTRREPORT2 form;
    setDates(form, QStringLiteral("01/10/2018"), QStringLiteral("31/10/2018"));
    // Clicking the button, rather than calling the slot, runs the same path as a user, including
    // the button's disabling and re-enabling.
    QTest::mouseClick(form.printButton(), Qt::LeftButton);
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
    QVERIFY(form.printButton()->isEnabled());
    // Exactly one start: the finished workbook is opened once after printing.
    QCOMPARE(ui.launcher.started.size(), 1);
    const QString path = year.reportFolder() + "TFReport2_p.xlsx";
    // Rows 1-3 are the template's but for the date range.
    const QString diff = expected({kT5, kT1, kT2}, true).compare(path, 4, 11);
    // An empty diff means every expected cell matched; otherwise the text is the failure message.
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The whole sheet against its reviewed dump, the same on every backend.
    const QString dump = compareReportDump(path, "transfer_cost", "tfreport2.txt");
    QVERIFY2(dump.isEmpty(), qPrintable(dump));
    xlsx::Reader book(path);
    // Row 1 holds the report title, row 2 the date line built from the two typed texts.
    QCOMPARE(book.value(1, 1).toString(), QStringLiteral("รายงานการโอนเงินรวมทั้งหมด"));
    QCOMPARE(book.value(2, 1).toString(), QStringLiteral("เริ่มวันที่ : 01/10/2018 ถึงวันที่ : 31/10/2018"));
}

void TstTransferReports::byDepartment_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("budgetType");
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QStringList>("numbers");
    // Every case below runs once per backend, its name prefixed with the backend.
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
        const char *name = b == TestDb::SQLite ? "sqlite" : "postgresql";
        // Every department: the direction does not matter.
        QTest::addRow("%s all, in", name) << b << "0" << "*****" << "2" << QStringList{"62000005", "62000001", "62000002"};
        // Direction 1 lists transfers the department gives, 2 those it receives: 01001 gives
        // 62000001 and receives 62000002.
        QTest::addRow("%s 01001 out", name) << b << "0" << "01001" << "1" << QStringList{"62000001"};
        QTest::addRow("%s 01001 in", name) << b << "0" << "01001" << "2" << QStringList{"62000002"};
        // The budget type tests the giving side in both directions.
        QTest::addRow("%s type 1", name) << b << "1" << "*****" << "1" << QStringList{"62000001"};
        // 62000002 is given by a type-2 activity and received by 01001, so both filters keep it.
        QTest::addRow("%s type 2, 01001 in", name) << b << "2" << "01001" << "2" << QStringList{"62000002"};
        // 01001 receives only 62000002, whose giver is type 2, so type 1 leaves nothing and the
        // no-data box is expected.
        QTest::addRow("%s type 1, 01001 in", name) << b << "1" << "01001" << "2" << QStringList{};
        // A receiver missing from the sub-activities: listed when the
        // giving side is chosen.
        QTest::addRow("%s 11001 out", name) << b << "0" << "11001" << "1" << QStringList{"62000005"};
    }
}

void TstTransferReports::byDepartment()
{
    QFETCH(int, backend);
    QFETCH(QString, budgetType);
    QFETCH(QString, department);
    QFETCH(QString, direction);
    QFETCH(QStringList, numbers);
    CostYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    FORMTRREPORT1 form;
    setDates(form, QStringLiteral("01/10/2018"), QStringLiteral("31/10/2018"));
    // setComboValue must return true, so a code missing from the combo fails the row instead of
    // printing with the default selection.
    QVERIFY(ReportDialog::setComboValue(form.findChild<QComboBox *>(QStringLiteral("CBB_BGTYPE")), budgetType));
    QVERIFY(ReportDialog::setComboValue(form.findChild<QComboBox *>(QStringLiteral("CBB_DEP_ID")), department));
    // Sets the direction radio group; "1" is its default, as dialogs() checks.
    form.setRGTTYPE1(direction);
    QTest::mouseClick(form.printButton(), Qt::LeftButton);
    QVERIFY(form.printButton()->isEnabled());
    const QString path = year.reportFolder() + "TFReport1_p.xlsx";
    // No rows expected: only the no-data box, and no working copy is written.
    if (numbers.isEmpty()) {
        QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("ไม่พบข้อมูลที่ต้องการ!")});
        QVERIFY(!QFile::exists(path));
        return;
    }
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
    // Collects the fixtures in the order of the numbers column, which is the sheet order; "all,
    // in" yields kT5, kT1, kT2.
    QList<Transfer> list;
    for (const QString &n : numbers)
        for (const Transfer &t : {kT5, kT1, kT2})
            if (n == QLatin1String(t.number))
                list << t;
    const QString diff = expected(list, true).compare(path, 4, 11);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // Every department: the whole sheet against its reviewed dump, the same on every backend.
    if (department == QLatin1String("*****") && budgetType == QLatin1String("0")) {
        const QString dump = compareReportDump(path, "transfer_cost", "tfreport1.txt");
        QVERIFY2(dump.isEmpty(), qPrintable(dump));
    }
    xlsx::Reader book(path);
    QCOMPARE(book.value(1, 1).toString(), QStringLiteral("รายการการโอนเงินแยกตามหน่วยงาน"));
    QCOMPARE(book.value(2, 1).toString(), QStringLiteral("เริ่มวันที่ : 01/10/2018 ถึงวันที่ : 31/10/2018"));
}

void TstTransferReports::rowsWithoutWorkbook()
{
    CostYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    dbaccess::SqlErrorGuard sqlGuard;
    // Fills the same inputs the dialog builds from its edits: parsed dates for the query and the
    // typed texts for the date line.
    transfers::Input input;
    input.from = QDate(2018, 10, 1);
    input.to = QDate(2018, 10, 31);
    input.fromText = QStringLiteral("01/10/2018");
    input.toText = QStringLiteral("31/10/2018");
    ReportRun run(nullptr, nullptr);
    run.connect(std::make_unique<DB_MIS1>());
    const RowSet rows = transfers::read(run, input);
    // Three rows: the October transfers that are not cancelled.
    QCOMPARE(rows.size(), 3);
    // The giving and receiving departments are read, not written.
    QCOMPARE(textAt(rows.at(1), 14), QStringLiteral("01001"));
    // Row 1 is 62000001, second in sheet order; its giver's department is 01001 and its receiver's
    // is 07001, in fields beyond the eleven printed columns.
    QCOMPARE(textAt(rows.at(1), 15), QStringLiteral("07001"));
    // transfers::rows turns the read rows into sheet rows, compared over eleven columns without
    // any workbook.
    const QString diff = expected({kT5, kT1, kT2}, true).compare(transfers::rows(rows, input), 11);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// 23 transfers: one row inserted at row 10; rows 4-26 filled.
void TstTransferReports::manyTransfers()
{
    CostYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    // Builds twenty value tuples; i = 7 gives transfer 62100007, item "ชุด 7", amount 7, with a
    // comma before every tuple but the first.
    QString values;
    for (int i = 1; i <= 20; ++i)
        values += QStringLiteral("%1('2562','621000%2','2018-10-10','101101010121','201201010131','ชุด %3',%3,'10003',' ')")
                      .arg(i > 1 ? "," : "")
                      .arg(i, 2, 10, QLatin1Char('0'))
                      .arg(i);
    // All twenty share giver 101101010121 and the date 10 October, so they sort among the type-1
    // transfers after 62000001 by number.
    QVERIFY(year.db().exec("DB_MIS1", "insert into mis.ActivityTransfer (Budget_Year,Transfer_No,Transfer_Date,Act_Id,"
                                      "Act_Id2,Item,Transfer_Amt,User_ID,Chk) values " + values));
    ScriptedSeams ui;
    FORMTRREPORT2 form;
    // The start date has no leading zero, which the dialog still accepts.
    setDates(form, QStringLiteral("1/10/2018"), QStringLiteral("31/10/2018"));
    // Calls the print slot directly; the button path is covered by the other tests.
    form.CMB_PRINT();
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
    xlsx::Reader book(year.reportFolder() + "TFReport2_p.xlsx");
    QCOMPARE(book.value(4, 1).toString(), QStringLiteral("62000005"));
    // Type 1: 62000001, then 62100001 ... 62100020 (rows 6-25), then 62000002.
    QCOMPARE(book.value(5, 1).toString(), QStringLiteral("62000001"));
    // Row 25 is the twentieth inserted transfer, whose amount is its index, 20.
    QCOMPARE(book.value(25, 1).toString(), QStringLiteral("62100020"));
    QCOMPARE(book.value(25, 7).toDouble(), 20.0);
    QCOMPARE(book.value(26, 1).toString(), QStringLiteral("62000002"));
    // The date format holds down to the last row, below the rows the insertion pushed down.
    QCOMPARE(book.numberFormat(26, 2), QStringLiteral("dd/mm/yyyy"));
    QCOMPARE(book.value(27, 1), QVariant());
    // 3 October transfers plus 20 inserted fill rows 4 to 26 and nothing beyond.
    QCOMPARE(book.lastRow(), 26);
}

// Both dates are checked first: an empty or impossible one runs no query
// and shows the no-data box; valid dates that find nothing show it too.
void TstTransferReports::dateRefusals_data()
{
    // queried is true only when both dates are valid, so a query runs and finds nothing.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("queried");
    QTest::newRow("no from date") << "" << "31/10/2018" << false;
    QTest::newRow("no to date") << "01/10/2018" << "  " << false;
    QTest::newRow("31 February") << "31/02/2018" << "31/10/2018" << false;
    QTest::newRow("month 13") << "01/10/2018" << "01/13/2018" << false;
    QTest::newRow("not a date") << "1 ต.ค. 61" << "31/10/2018" << false;
    // Trailing text after a valid date makes the whole field refused, not just cut off.
    QTest::newRow("text after the date") << "01/10/2018' or '1'='1" << "31/10/2018" << false;
    QTest::newRow("from after to") << "31/10/2018" << "01/10/2018" << true;
}

void TstTransferReports::dateRefusals()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, queried);
    CostYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    // Each refusal is checked on both dialogs, which share TransferReportDialog.
    for (int report : {1, 2}) {
        // Cleared per report, so each comparison sees only that report's single box.
        ui.boxes.clear();
        // The cast gives the conditional operator a common pointer type for the two dialogs.
        std::unique_ptr<TransferReportDialog> form(report == 1 ? static_cast<TransferReportDialog *>(new FORMTRREPORT1)
                                                               : new FORMTRREPORT2);
        setDates(*form, from, to);
        form->CMB_PRINT();
        QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("ไม่พบข้อมูลที่ต้องการ!")});
        // No select ran for a refused date: no run began.
        QCOMPARE(m_lastRun.times.queryMs > 0, queried);
        if (!queried)
            QCOMPARE(m_lastRun.runs, 0);
        QVERIFY(form->printButton()->isEnabled());
        QVERIFY(ui.launcher.started.isEmpty());
        // arg(report) names each report's own working copy, TFReport1_p.xlsx or TFReport2_p.xlsx.
        QVERIFY(!QFile::exists(year.reportFolder() + QStringLiteral("TFReport%1_p.xlsx").arg(report)));
    }
}

// The date edits take the Christian year, as their tooltip says: a year of
// 1957 to 2099 only. A Buddhist-era year typed by habit is refused before
// anything is read, with the box of a date that is none, and the refused
// edit shows its hint. Typed through the dialog's widgets.
void TstTransferReports::typedYears_data()
{
    QTest::addColumn<int>("report");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("refused"); // the edit refused; empty: printed
    QTest::addColumn<QStringList>("numbers"); // the transfers printed, from row 4
    // The three October transfers that are not cancelled, in sheet order.
    const QStringList october{"62000005", "62000001", "62000002"};
    // Every transfer that is not cancelled, by budget-type name, then number.
    const QStringList all{"62000005", "62000001", "62000003", "62000006", "62000002"};
    for (int report : {1, 2}) {
        // Names the row with the report prefix and streams the report number; returning QTestData&
        // lets each call chain the remaining columns.
        const auto row = [report](const char *what) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("FORMTRREPORT%1: %2").arg(report).arg(QLatin1String(what))))
                << report;
        };
        row("Christian years") << "01/10/2018" << "31/10/2018" << "" << october;
        // The bounds 1957 and 2099 are accepted, and this range takes in the September and
        // November transfers too.
        row("first and last years taken") << "01/01/1957" << "31/12/2099" << "" << all;
        // 2561 lies outside 1957 to 2099; the start edit is the one refused.
        row("Buddhist-era years") << "01/10/2561" << "31/10/2561" << "REP_DATE" << QStringList();
        // Only the end year is out of range, so the refusal lands on REP_DATE1.
        row("Buddhist-era to date") << "01/10/2018" << "31/10/2561" << "REP_DATE1" << QStringList();
        row("year before 1957") << "31/12/1956" << "31/10/2018" << "REP_DATE" << QStringList();
        row("year after 2099") << "01/10/2018" << "01/01/2100" << "REP_DATE1" << QStringList();
        // 2500 lies above 2099, so the start edit is refused.
        row("Buddhist-era year of the first day") << "01/10/2500" << "31/10/2018" << "REP_DATE" << QStringList();
    }
}

void TstTransferReports::typedYears()
{
    QFETCH(int, report);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, refused);
    QFETCH(QStringList, numbers);
    CostYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    std::unique_ptr<TransferReportDialog> form(report == 1 ? static_cast<TransferReportDialog *>(new FORMTRREPORT1)
                                                           : new FORMTRREPORT2);
    // The window is shown so that focus and the tooltip can be checked after a refusal.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    for (const char *name : {"REP_DATE", "REP_DATE1"}) {
        auto *edit = form->findChild<QLineEdit *>(QLatin1String(name));
        QCOMPARE(edit->toolTip(), QStringLiteral("วัน/เดือน/ปี ค.ศ. เช่น 31/12/2019"));
        // Types key by key through the widget: the start text into REP_DATE, the end text into
        // REP_DATE1.
        QTest::keyClicks(edit, QLatin1String(name) == QLatin1String("REP_DATE") ? from : to);
    }
    // The edits hold exactly what was typed, so any refusal comes from the print, not from the
    // edit.
    QCOMPARE(form->REP_DATE(), from);
    QCOMPARE(form->REP_DATE1(), to);
    QTest::mouseClick(form->printButton(), Qt::LeftButton);
    const QString copy = year.reportFolder() + QStringLiteral("TFReport%1_p.xlsx").arg(report);
    // A refused edit means no read, no file and no launch, with the button usable again.
    if (!refused.isEmpty()) {
        QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("ไม่พบข้อมูลที่ต้องการ!")});
        // Nothing was read (no run began), nothing opened.
        QCOMPARE(m_lastRun.runs, 0);
        QVERIFY(ui.launcher.started.isEmpty());
        QVERIFY(!QFile::exists(copy));
        QVERIFY(form->printButton()->isEnabled());
        // The refused edit has the focus and shows its hint.
        auto *edit = form->findChild<QLineEdit *>(refused);
        QCOMPARE(form->focusWidget(), edit);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("วัน/เดือน/ปี ค.ศ. เช่น 31/12/2019"));
        QCOMPARE(form->REP_DATE(), from); // the texts stay for correction
        QCOMPARE(form->REP_DATE1(), to);
        // Hiding the tooltip keeps it from showing during the next data row.
        QToolTip::hideText();
        return;
    }
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
    QCOMPARE(ui.launcher.started.size(), 1);
    xlsx::Reader book(copy);
    QCOMPARE(book.value(2, 1).toString(), QStringLiteral("เริ่มวันที่ : %1 ถึงวันที่ : %2").arg(from, to));
    QStringList printed;
    // Reads one row past the expected count, so an extra printed transfer shows up in printed;
    // with three numbers, rows 4 to 7 are read.
    for (int r = 4; r < 4 + numbers.size() + 1; ++r)
        if (book.value(r, 1).isValid())
            printed << book.value(r, 1).toString();
    QCOMPARE(printed, numbers);
}

// The "?" buttons put the picked date into their edit; a closed picker
// leaves the text.
void TstTransferReports::datePicker()
{
    CostYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    FORMTRREPORT1 form;
    // Both edits start empty.
    QCOMPARE(form.REP_DATE(), QString());
    QCOMPARE(form.REP_DATE1(), QString());
    // Scripts the next modal dialog: pick 5 October and press PUSHBUTTON4, then return the
    // picker's result as its exec result.
    ui.modal.expect([](QDialog *d) {
        auto *picker = qobject_cast<CALENDARDLG *>(d);
        picker->DATECHANGED(QDate(2018, 10, 5));
        picker->PUSHBUTTON4();
        return picker->result();
    });
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("FIND_DATE")), Qt::LeftButton);
    QCOMPARE(form.REP_DATE(), QStringLiteral("05/10/2018"));
    // Setting a QDate writes it as dd/mm/yyyy, the form the picker test reads back.
    form.setREP_DATE1(QDate(2018, 10, 31));
    // No handler is scripted for this second picker, so it closes without a pick and REP_DATE1
    // keeps its text.
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("FIND_DATE1")), Qt::LeftButton);
    // Both buttons opened a CALENDARDLG.
    QCOMPARE(ui.modal.shownClasses, (QStringList{QStringLiteral("CALENDARDLG"), QStringLiteral("CALENDARDLG")}));
    QCOMPARE(form.REP_DATE1(), QStringLiteral("31/10/2018"));
    form.CMB_PRINT();
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
    // 62000005 (20 October) and 62000002 (31 October); 62000001 is before.
    xlsx::Reader book(year.reportFolder() + "TFReport1_p.xlsx");
    QCOMPARE(book.value(2, 1).toString(), QStringLiteral("เริ่มวันที่ : 05/10/2018 ถึงวันที่ : 31/10/2018"));
    QCOMPARE(book.value(4, 1).toString(), QStringLiteral("62000005"));
    QCOMPARE(book.value(5, 1).toString(), QStringLiteral("62000002"));
    // Only two transfers fall from 5 October on, so row 6 is empty.
    QCOMPARE(book.value(6, 1), QVariant());
}

void TstTransferReports::workingCopyOpen()
{
    CostYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    // An empty "~$" file beside the working copy stands for it being open elsewhere.
    QFile lock(year.reportFolder() + "~$TFReport1_p.xlsx");
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    FORMTRREPORT1 form;
    setDates(form, QStringLiteral("01/10/2018"), QStringLiteral("31/10/2018"));
    form.CMB_PRINT();
    // The print stops with the box naming the copy and the lock file, and writes nothing.
    QCOMPARE(ui.boxes.texts(), QStringList{lockfiles::unknownHolderBox(year.reportFolder() + "TFReport1_p.xlsx", lock.fileName())});
    QVERIFY(form.printButton()->isEnabled());
    // The other report has its own working copy.
    ui.boxes.clear();
    FORMTRREPORT2 all;
    setDates(all, QStringLiteral("01/10/2018"), QStringLiteral("31/10/2018"));
    all.CMB_PRINT();
    QVERIFY(ui.boxes.shown.isEmpty());
    // With no lock on TFReport2_p.xlsx, the report of all transfers prints and opens once.
    QCOMPARE(ui.launcher.started.size(), 1);
}

// The report of all transfers reads in one select, through mis.v_Activity2.
// When that view fails to be read, the report says so with the database's
// reason, not "ไม่พบข้อมูลที่ต้องการ!": the working copy printed before stays
// as it was and is not opened again, and the button is enabled again.
void TstTransferReports::failedReadPrintsNothing_data()
{
    // The shared rows supply the backend and reason columns fetched below.
    siteviews::addBrokenViewRows();
}

void TstTransferReports::failedReadPrintsNothing()
{
    QFETCH(int, backend);
    QFETCH(QString, reason);
    CostYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    FORMTRREPORT2 form;
    setDates(form, QStringLiteral("01/10/2018"), QStringLiteral("31/10/2018"));
    const QString path = year.reportFolder() + "TFReport2_p.xlsx";
    {
        dbaccess::SqlErrorGuard sqlGuard;
        QTest::mouseClick(form.printButton(), Qt::LeftButton);
    }
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
    QCOMPARE(ui.launcher.started.size(), 1);
    QFile copy(path);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // Keeps the printed bytes to prove later that the failed run left the file untouched.
    const QByteArray printed = copy.readAll();
    copy.close();

    QString error;
    QVERIFY2(siteviews::breakView(year.db(), QStringLiteral("v_Activity2"), &error), qPrintable(error));
    // Records every SQL error raised from here on, to read the database's message.
    dbaccess::SqlErrorWatch watch;
    {
        dbaccess::SqlErrorGuard sqlGuard;
        // Exactly one SQL error is allowed: the failed select on the broken view.
        sqlGuard.expect(1);
        QTest::mouseClick(form.printButton(), Qt::LeftButton);
    }
    QCOMPARE(watch.count(), 1);
    const QString message = watch.errors().first().message;
    QVERIFY2(message.contains(reason, Qt::CaseInsensitive), qPrintable(message));
    // The single box is the read-failure text built from that very message, owned by the dialog.
    QCOMPARE(ui.boxes.texts(), QStringList{dbaccess::readFailureText(message)});
    QCOMPARE(ui.boxes.shown.first().ownerName, QStringLiteral("FORMTRREPORT2"));
    QVERIFY(form.printButton()->isEnabled());
    // Still one start: the failed run did not open the old copy again.
    QCOMPARE(ui.launcher.started.size(), 1);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), printed);
}

void TstTransferReports::dialogs()
{
    CostYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    shell::FormRegistry registry;
    // Registers every form so each report can be created by name, as the shell does.
    registerAllForms(registry);
    QStringList problems;
    for (const char *name : {"FORMTRREPORT1", "FORMTRREPORT2"}) {
        QVERIFY2(registry.contains(name) && !registry.isPlaceholder(name), name);
        std::unique_ptr<QDialog> form(registry.create(name, nullptr));
        QCOMPARE(QString(form->metaObject()->className()), QLatin1String(name));
        auto *type = form->findChild<QComboBox *>(QStringLiteral("CBB_BGTYPE"));
        // Nine budget types: the "all" item first with value "0", and "Z" as the data of the last.
        QCOMPARE(type->count(), 9);
        QCOMPARE(type->itemText(0), QStringLiteral("ทุกประเภทงบ"));
        QCOMPARE(type->itemData(8).toString(), QStringLiteral("Z"));
        QCOMPARE(ReportDialog::comboValue(type), QStringLiteral("0"));
        // Problems are gathered for both forms and checked at the end, so one failure does not
        // hide the other's.
        problems << dialogcheck::problems(*form, QString::fromLatin1(name).toLower());
    }
    FORMTRREPORT1 byDep;
    QCOMPARE(byDep.windowTitle(), QStringLiteral("รายการการโอนเงินแยกตามหน่วยงาน"));
    auto *deps = byDep.findChild<QComboBox *>(QStringLiteral("CBB_DEP_ID"));
    // Six departments, with "*****" as the value of the first item, for every department.
    QCOMPARE(deps->count(), 6);
    QCOMPARE(deps->itemText(0), QStringLiteral("ทุกหน่วยงาน"));
    QCOMPARE(deps->itemText(2), QStringLiteral("สาขาการสอน"));
    QCOMPARE(deps->itemData(2).toString(), QStringLiteral("01001"));
    QCOMPARE(ReportDialog::comboValue(deps), QStringLiteral("*****"));
    QCOMPARE(byDep.findChild<QGroupBox *>(QStringLiteral("RGTTYPE1"))->title(), QStringLiteral("ประเถทการโอน"));
    // The direction defaults to "1", with RTTYPE1 checked.
    QCOMPARE(byDep.RGTTYPE1(), QStringLiteral("1"));
    QVERIFY(byDep.findChild<QRadioButton *>(QStringLiteral("RTTYPE1"))->isChecked());
    FORMTRREPORT2 all;
    QCOMPARE(all.windowTitle(), QStringLiteral("รายงานการโอนเงินรวมทั้งหมด"));
    // The report of all transfers has no department filter.
    QVERIFY(!all.findChild<QComboBox *>(QStringLiteral("CBB_DEP_ID")));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

// A transfer item and a sub-activity name typed as a formula are printed as
// the texts they are: the workbook holds no formula of them, for our reader
// and for openpyxl.
void TstTransferReports::textsLikeFormulasStayTexts_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("text");
    const char *const texts[] = {
        "=1+1",
        "=HYPERLINK(\"http://example.com/\",\"ดูรายละเอียด\")",
        "=WEBSERVICE(\"http://example.com/?x=\"&A4)",
        "+1+1",
        "-1+2",
        "@SUM(G4:G6)",
    };
    // Each text is tried on both backends.
    for (int b : {int(TestDb::SQLite), int(TestDb::PostgreSQL)})
        for (const char *t : texts)
            QTest::addRow("%s %s", b == TestDb::SQLite ? "sqlite" : "postgresql", t) << b << QString::fromUtf8(t);
}

void TstTransferReports::textsLikeFormulasStayTexts()
{
    QFETCH(int, backend);
    QFETCH(QString, text);
    CostYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    // Builds a SQL literal by doubling single quotes and wrapping the text in quotes; a'b becomes
    // 'a''b'.
    const auto literal = [](QString t) { return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); };
    QString error;
    QVERIFY2(year.db().exec(QStringLiteral("DB_MIS1"),
                            QStringLiteral("update mis.ActivityTransfer set Item=%1 where Transfer_No='62000001'")
                                .arg(literal(text)), &error), qPrintable(error));
    // The suffix keeps the formula-like text at the start of the name, where a formula would
    // begin.
    const QString name = text + QStringLiteral(" งานสอน");
    QVERIFY2(year.db().exec(QStringLiteral("DB_MIS1"),
                            QStringLiteral("update mis.Activity set Act_Name=%1 where Act_Id='101101010121'")
                                .arg(literal(name)), &error), qPrintable(error));
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    FORMTRREPORT2 form;
    setDates(form, QStringLiteral("01/10/2018"), QStringLiteral("31/10/2018"));
    QTest::mouseClick(form.printButton(), Qt::LeftButton);
    QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(QLatin1Char('|'))));
    const QString path = year.reportFolder() + "TFReport2_p.xlsx";
    // 62000001 is the second row (5): A gives to C; 62000002 (row 6): C gives back to A.
    const QByteArray nameBytes = name.toUtf8();
    const QByteArray textBytes = text.toUtf8();
    // Activity 101101010121 gives 62000001 and receives 62000002, so its new name shows in both
    // rows.
    Transfer t1 = kT1, t2 = kT2;
    t1.fromName = nameBytes.constData();
    t1.item = textBytes.constData();
    t2.toName = nameBytes.constData();
    const QString diff = expected({kT5, t1, t2}, true).compare(path, 4, 11);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    xlsx::Reader book(path);
    OpenpyxlDump dump(path);
    // D5 is the giver name and F5 the item of 62000001, and I6 is the receiver name of 62000002.
    for (const auto &[cell, r, c] : {std::tuple{"D5", 5, 4}, std::tuple{"F5", 5, 6}, std::tuple{"I6", 6, 9}}) {
        QCOMPARE(book.type(r, c), xlsx::Reader::CellType::Text);
        // The openpyxl check runs only when its dump is available; "s" is its type for a string
        // cell.
        if (dump.available())
            QCOMPARE(dump.cell(QLatin1String(cell)).value(QStringLiteral("type")).toString(), QStringLiteral("s"));
    }
}

// The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TstTransferReports)
#include "tst_transferreports.moc"
