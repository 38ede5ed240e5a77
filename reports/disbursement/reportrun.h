#pragma once
// The report run: what every spreadsheet report does when its print button is
// pressed, in one place for all report dialogs.
//
//     void FORMBGREPORTX::CMB_PRINT()
//     {
//         ... the report's own input checks; return on refusal ...
//         ReportRun::execute(this, m_print, [&](ReportRun &run) {
//             run.connectByYear();                        // DB_MIS1 or DB_MIS0
//             RowSet rows = run.select(sql);
//             if (rows.isEmpty())
//                 return run.noData();                     // "ไม่พบข้อมูลที่ต้องการ!"
//             if (!run.open("BGReport1.xls", "BGReport1_p.xls"))
//                 return;                                  // open-report message shown
//             run.planRows(6, n, 7);                       // INSERTROWS(6, n - 7) when n > 7
//             run.sheet().SETCELLS(2, 1, ReportRun::asOfHeading(text));
//             ... rows ...
//             run.show();                                  // SETVISIBLE(TRUE)
//         });
//     }
//
// A ReportRun is a scope guard: its constructor disables the print button,
// its destructor destroys the connection and enables the button again, on
// every path that ends the run (refusals, no data, the open-report message,
// and errors raised by a later spreadsheet call or query). execute() also
// turns such an error into an error box with its description, as the
// run-time's default error handler would, instead of letting it escape into
// the event loop.
//
// Only the opening of the workbook is guarded (MYHANDLER, shell/errorguard.h):
// its failure shows "คุณเปิดรายงานนี้ค้างไว้! กรุณาปิดก่อนนะครับ" and nothing is
// written. Reports with more than one prepared area call planRows once per
// area, the lower area first; reports that remove unused rows call
// deleteUnusedRows once, after the last cell.
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/value.h"
#include "foundation/xlsx/spreadsheet.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <functional>
#include <memory>

class ReportRun
{
public:
    // Step 1: disables the print button (may be null) for the run.
    ReportRun(QWidget *dialog, QAbstractButton *printButton);
    // Step 12: destroys the connection and enables the print button.
    ~ReportRun();
    ReportRun(const ReportRun &) = delete;
    ReportRun &operator=(const ReportRun &) = delete;

    // Runs body inside a run. An error that escapes body (a query or a
    // spreadsheet call after the opening) ends the run with an error box that
    // shows its description; the clean-up happens all the same.
    static void execute(QWidget *dialog, QAbstractButton *printButton,
                        const std::function<void(ReportRun &)> &body);

    // --- step 3: the connection -----------------------------------------
    // DB_MIS1 when the working budget year equals the current budget year
    // (exact text comparison), otherwise DB_MIS0 for characters 3-4 of it.
    DB_KELD1 &connectByYear();
    // The same rule for a year that the dialog chose.
    DB_KELD1 &connectByYear(const QString &budgetYear);
    // Any other connection (DB_MIS2 ...); the run owns it from now on.
    DB_KELD1 &connect(std::unique_ptr<DB_KELD1> connection);
    // The connection of the run; connectByYear() when there is none yet.
    DB_KELD1 &db();
    // The connection object that connectByYear would open, for callers that
    // read without a run.
    static std::unique_ptr<DB_KELD1> connectionForYear(const QString &budgetYear);

    // --- step 4: row sets -------------------------------------------------
    // Every selected column in select-list order; a failed select reads as
    // no rows. The connection stays for the next query.
    RowSet select(const QString &sql);

    // --- step 6: nothing to report ----------------------------------------
    void noData();

    // --- step 7: guarded opening -------------------------------------------
    // Copies gcReportPath + templateName over gcReportPath + copyName and opens
    // the copy on "Sheet1". False (after the open-report message) when that
    // cannot be done; then nothing may be written.
    bool open(const QString &templateName, const QString &copyName);
    bool isOpen() const { return m_sheet != nullptr; }
    // The workbook being filled (only after a successful open()).
    SpreadsheetComponent &sheet();

    // --- step 8: row planning -----------------------------------------------
    // INSERTROWS(at, planned - prepared) when planned > prepared.
    void planRows(int at, int planned, int prepared);
    // DELETEROWSM(first, last) when first < last.
    void deleteUnusedRows(int first, int last);

    // --- step 10: helpers for the row conventions -----------------------------
    // SETCELLSFONTBLOD on each cell of the row from firstColumn to lastColumn.
    void boldCells(int row, int firstColumn, int lastColumn);
    // GROUPROWS(first, last) only when first is not below last.
    void groupRows(int first, int last);

    // --- step 11: show -----------------------------------------------------
    void show();

    QWidget *dialog() const { return m_dialog; }

    // Where the time of the last run that ended went, for the benchmarks:
    // reading row sets, opening the workbook, and filling it up to the saved
    // working copy.
    struct Timing
    {
        double queryMs = 0, openMs = 0, fillMs = 0;
    };
    static Timing lastTiming();

    // The texts of the run.
    static QString noDataText();
    static QString openReportText();
    // Step 9: "ข้อมูล ณ วันที่ : " + the as-of text as the edit holds it, trimmed.
    static QString asOfHeading(const QString &asOfText);

private:
    QPointer<QWidget> m_dialog;
    QPointer<QAbstractButton> m_button;
    std::unique_ptr<DB_KELD1> m_db;
    std::unique_ptr<SpreadsheetComponent> m_sheet;
    Timing m_timing;
    qint64 m_openedAt = -1; // elapsed time at the end of the opening
    QElapsedTimer m_clock;
};

// --- the row conventions -------------------------------------------------------

// Percent disbursed: QZ_DIV(disbursed × 100, net budget), 0 for a net budget
// of 0, unrounded.
double percentOf(double disbursed, double netBudget);
double percentOf(Amount disbursed, Amount netBudget);

// A field of a row as an amount (a missing field or no value reads as 0).
Amount amountAt(const Row &row, int index);
// A field of a row as text (QZ_ASSTRING: no value gives the empty text).
QString textAt(const Row &row, int index);

// The figures of a budget row: budget amount, transfer in, transfer out,
// net budget (as the query computes it) and disbursed.
struct Figures
{
    Amount budget, transferIn, transferOut, net, disbursed;
    // Remaining balance: net budget − disbursed.
    Amount remaining() const { return net - disbursed; }
};
// The five figures from the field at index first on.
Figures figuresAt(const Row &row, int first);
// Seven cells from firstColumn: the five figures, percent disbursed and the
// remaining balance.
void writeFigures(SpreadsheetComponent &sheet, int row, int firstColumn, const Figures &f);

// The key of a row for the merges and look-ups: fields 1 and 2 (indexes 0
// and 1) joined as text.
QString keyOfFields12(const Row &row);
// The same with field 1 in upper case.
QString keyOfFields12Upper(const Row &row);

using RowKey = std::function<QString(const Row &)>;

// Position of the first row of each key, for look-ups that take the first
// match of a linear scan.
QHash<QString, int> firstRowByKey(const RowSet &rows, const RowKey &key);

// Step 5: for each amounts row, the first disbursed row with the same key
// adds its field 3 (index 2) into the amounts row's field at paidIndex. An
// amounts row without a match keeps its value; disbursed rows without an
// amounts row are ignored.
void mergeDisbursed(RowSet &amounts, const RowSet &disbursed, int paidIndex,
                    const RowKey &key = keyOfFields12);
