/*
 * Runs one spreadsheet report from a print button and holds the row helpers that the reports
 * share. execute builds a ReportRun in an inner scope around the report's body, so the destructor
 * has dropped the connection, stored the timing and re-enabled the button before any caught error
 * is shown. Inside the body, db() connects on first use, select() adds each query's time to
 * queryMs and open() copies and opens the workbook; the sheet calls after it throw when no open
 * succeeded. The free functions read fields by index, write the seven figure cells and add
 * disbursed sums into budget rows by key.
 */
#include "reports/disbursement/reportrun.h"

#include "foundation/dbaccess/query.h"
#include "foundation/numbers.h"
#include "foundation/seams.h"
#include "shell/errorguard.h"
#include "shell/sharedstate.h"

#include <QAbstractButton>
#include <QWidget>
#include <exception>

namespace {
// Written by each run's destructor and read by lastTiming, so it holds only the most recently
// ended run.
ReportRun::Timing g_lastTiming;

double millisSince(const QElapsedTimer &clock, qint64 startNs)
{
    // Nanoseconds to milliseconds: 2,500,000 ns gives 2.5.
    return double(clock.nsecsElapsed() - startNs) / 1e6;
}
} // namespace

ReportRun::ReportRun(QWidget *dialog, QAbstractButton *printButton)
    : m_dialog(dialog)
    , m_button(printButton)
{
    if (m_button)
        m_button->setEnabled(false);
    m_clock.start();
}

ReportRun::Timing ReportRun::lastTiming()
{
    return g_lastTiming;
}

ReportRun::~ReportRun()
{
    // The spreadsheet object is not closed: the working copy stays for the
    // user. The connection goes first, then the button comes back.
    m_db.reset();
    // fillMs spans from the end of a successful opening to here; without an opening it stays 0.
    if (m_openedAt >= 0)
        m_timing.fillMs = millisSince(m_clock, m_openedAt);
    g_lastTiming = m_timing;
    if (m_button)
        m_button->setEnabled(true);
}

void ReportRun::execute(QWidget *dialog, QAbstractButton *printButton,
                        const std::function<void(ReportRun &)> &body)
{
    QString failure;
    {
        ReportRun run(dialog, printButton);
        try {
            body(run);
        } catch (const shell::RuntimeError &e) {
            failure = e.description();
        } catch (const std::exception &e) {
            // Both kinds of error become the text of the box; other exception types are not caught
            // here.
            failure = QString::fromLocal8Bit(e.what());
        }
    }
    // Shown after the clean-up, so that the button is usable again behind
    // the box.
    if (!failure.isEmpty())
        seam::errorBox(dialog, failure);
}

std::unique_ptr<DB_KELD1> ReportRun::connectionForYear(const QString &budgetYear)
{
    if (budgetYear == shell::state().gcCurBudgetYear)
        return std::make_unique<DB_MIS1>();
    // The two digits after the century: "2566" gives "66".
    return std::make_unique<DB_MIS0>(budgetYear.mid(2, 2));
}

DB_KELD1 &ReportRun::connectByYear()
{
    return connectByYear(shell::state().gcBudgetYear);
}

DB_KELD1 &ReportRun::connectByYear(const QString &budgetYear)
{
    return connect(connectionForYear(budgetYear));
}

DB_KELD1 &ReportRun::connect(std::unique_ptr<DB_KELD1> connection)
{
    m_db = std::move(connection);
    return *m_db;
}

DB_KELD1 &ReportRun::db()
{
    if (!m_db)
        return connectByYear();
    return *m_db;
}

RowSet ReportRun::select(const QString &sql)
{
    const qint64 start = m_clock.nsecsElapsed();
    // The time accumulates over every select of the run.
    RowSet rows = QZ_SQLSELECTDBTOARRAY(sql, &db(), {}, false);
    m_timing.queryMs += millisSince(m_clock, start);
    return rows;
}

QString ReportRun::noDataText()
{
    return QStringLiteral("ไม่พบข้อมูลที่ต้องการ!");
}

QString ReportRun::openReportText()
{
    return QStringLiteral("คุณเปิดรายงานนี้ค้างไว้! กรุณาปิดก่อนนะครับ");
}

QString ReportRun::asOfHeading(const QString &asOfText)
{
    return QStringLiteral("ข้อมูล ณ วันที่ : ") + asOfText.trimmed();
}

void ReportRun::noData()
{
    seam::errorBox(m_dialog, noDataText());
}

bool ReportRun::open(const QString &templateName, const QString &copyName)
{
    const QString folder = shell::state().gcReportPath;
    bool failed = false;
    const qint64 start = m_clock.nsecsElapsed();
    std::unique_ptr<SpreadsheetComponent> sheet;
    // The sheet is built and opened inside the guard, so a failure in either leaves m_sheet empty
    // and isOpen false.
    shell::guarded(
        [&] {
            sheet = std::make_unique<SpreadsheetComponent>();
            sheet->FILEOPEN(folder + templateName, folder + copyName, QStringLiteral("Sheet1"), false);
        },
        [&](const shell::RuntimeError &) { failed = true; });
    if (failed) {
        seam::errorBox(m_dialog, openReportText());
        return false;
    }
    m_sheet = std::move(sheet);
    // The fill time counted by the destructor starts here.
    m_openedAt = m_clock.nsecsElapsed();
    m_timing.openMs = millisSince(m_clock, start);
    return true;
}

SpreadsheetComponent &ReportRun::sheet()
{
    if (!m_sheet)
        throw shell::RuntimeError(QStringLiteral("no workbook is open"));
    return *m_sheet;
}

void ReportRun::planRows(int at, int planned, int prepared)
{
    // Planned 10 against prepared 7 inserts 3 rows at `at`; fewer planned than prepared removes
    // nothing.
    if (planned > prepared)
        sheet().INSERTROWS(at, planned - prepared);
}

void ReportRun::deleteUnusedRows(int first, int last)
{
    // Equal bounds delete nothing.
    if (first < last)
        sheet().DELETEROWSM(first, last);
}

void ReportRun::boldCells(int row, int firstColumn, int lastColumn)
{
    SpreadsheetComponent &s = sheet();
    for (int c = firstColumn; c <= lastColumn; ++c)
        s.SETCELLSFONTBLOD(row, c, true);
}

void ReportRun::groupRows(int first, int last)
{
    if (first <= last)
        sheet().GROUPROWS(first, last);
}

void ReportRun::show()
{
    sheet().SETVISIBLE(true);
}

double percentOf(double disbursed, double netBudget)
{
    return QZ_DIV(disbursed * 100.0, netBudget);
}

double percentOf(Amount disbursed, Amount netBudget)
{
    return percentOf(disbursed.toDouble(), netBudget.toDouble());
}

Amount amountAt(const Row &row, int index)
{
    // A negative or too large index gives the default Amount, which reads as 0.
    return index >= 0 && index < row.size() ? Amount::fromValue(row.at(index)) : Amount();
}

QString textAt(const Row &row, int index)
{
    return index >= 0 && index < row.size() ? QZ_ASSTRING(row.at(index)) : QString();
}

Figures figuresAt(const Row &row, int first)
{
    return {amountAt(row, first), amountAt(row, first + 1), amountAt(row, first + 2), amountAt(row, first + 3),
            amountAt(row, first + 4)};
}

void writeFigures(SpreadsheetComponent &sheet, int row, int firstColumn, const Figures &f)
{
    sheet.SETCELLS(row, firstColumn, f.budget.toDouble());
    sheet.SETCELLS(row, firstColumn + 1, f.transferIn.toDouble());
    sheet.SETCELLS(row, firstColumn + 2, f.transferOut.toDouble());
    sheet.SETCELLS(row, firstColumn + 3, f.net.toDouble());
    sheet.SETCELLS(row, firstColumn + 4, f.disbursed.toDouble());
    sheet.SETCELLS(row, firstColumn + 5, percentOf(f.disbursed, f.net));
    sheet.SETCELLS(row, firstColumn + 6, f.remaining().toDouble());
}

QString keyOfFields12(const Row &row)
{
    return textAt(row, 0) + textAt(row, 1);
}

QString keyOfFields12Upper(const Row &row)
{
    // Only field 0 is upper-cased, so rows whose field 0 differs only in case share a key.
    return textAt(row, 0).toUpper() + textAt(row, 1);
}

QHash<QString, int> firstRowByKey(const RowSet &rows, const RowKey &key)
{
    QHash<QString, int> first;
    first.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QString k = key(rows.at(i));
        // Only the first row of a key is kept; later rows with the same key are never looked up.
        if (!first.contains(k))
            first.insert(k, i);
    }
    return first;
}

void mergeDisbursed(RowSet &amounts, const RowSet &disbursed, int paidIndex, const RowKey &key)
{
    if (amounts.isEmpty() || disbursed.isEmpty())
        return;
    const QHash<QString, int> first = firstRowByKey(disbursed, key);
    for (Row &row : amounts) {
        const auto it = first.constFind(key(row));
        // Rows too short to hold the paid field are skipped.
        if (it == first.cend() || paidIndex >= row.size())
            continue;
        // The sum adds to what the row holds: 1000 paid plus a disbursed 250 gives 1250.
        row[paidIndex] = (amountAt(row, paidIndex) + amountAt(disbursed.at(*it), 2)).toValue();
    }
}
