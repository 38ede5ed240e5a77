#pragma once
// The report run: what every spreadsheet report does when its print button is
// pressed, in one place for all report dialogs.
//
//     void FORMBGREPORTX::CMB_PRINT()
//     {
//         ... the report's own input checks; return on refusal ...
//         ReportRun::execute(this, printButton(), [&](ReportRun &run) {
//             run.connectByYear();                        // names the connection
//             RowSet rows = run.select(sql);               // or select(sql, {"Dep_Id", ...})
//             if (rows.isEmpty())
//                 return run.noData();                     // "ไม่พบข้อมูลที่ต้องการ!"
//             if (!run.open("BGReport1.xls", "BGReport1_p.xls"))
//                 return;                                  // what failed was shown
//             run.planRows(6, n, 7);                       // INSERTROWS(6, n - 7) when n > 7
//             SheetImage image = ...rows of the report...; // reports/core/sheetimage.h
//             run.write(image);                            // cells, bold, outline groups
//             run.show();                                  // SETVISIBLE(TRUE)
//         });
//     }
//
// A ReportRun is a scope guard: its constructor disables the print button,
// its destructor destroys the connection and enables the button again, on
// every path that ends the run (refusals, no data, a failed opening, and
// errors raised by a later spreadsheet call or query). execute() also turns
// such an error into an error box with its description instead of letting it
// escape into the event loop; running out of memory shows outOfMemoryText().
//
// A run reads only through the connection it was given: connectByYear(),
// connectByYear(year) or connect(DB_MIS2 ...). A select before that is a
// programming error: it throws ConnectionNotChosen, reads nothing, and
// execute() shows it as an error box; it never falls back on some database.
//
// The figures of a report come from one instant: from its first select on,
// the run reads in one read-only snapshot of the database (DbComponent::
// beginReadSnapshot), shared by the readers of selectTogether, so that saves
// committed meanwhile are in all of its parts or in none. The snapshot ends
// when the run opens the workbook (open()), finds nothing (noData()) or ends;
// a select after that (a name looked up while the rows are written) reads on
// its own. On SQLite the snapshot holds the write lock: saves wait for the
// reads to end, as they wait for one another.
//
// Only the opening of the workbook is guarded (MYHANDLER, shell/errorguard.h).
// Its failure says what failed (openFailureText) and nothing is written.
// Reports with more than one prepared area call planRows once per area, the
// lower area first; reports that remove unused rows call deleteUnusedRows
// or removeUnfilledRows once, after the last cell.
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/value.h"
#include "foundation/xlsx/spreadsheet.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>

class SheetImage;

// A select of a run that has no connection yet.
class ConnectionNotChosen : public std::logic_error
{
public:
    ConnectionNotChosen();
};

class ReportRun
{
public:
    // Disables the print button (may be null) for the run.
    ReportRun(QWidget *dialog, QAbstractButton *printButton);
    // Destroys the connection and enables the print button.
    ~ReportRun();
    ReportRun(const ReportRun &) = delete;
    ReportRun &operator=(const ReportRun &) = delete;

    // Runs body inside a run. An error that escapes body (a query or a
    // spreadsheet call after the opening, a select without a connection) ends
    // the run with an error box that shows its description; the clean-up
    // happens all the same.
    static void execute(QWidget *dialog, QAbstractButton *printButton,
                        const std::function<void(ReportRun &)> &body);

    // --- the connection ---------------------------------------------------
    // The database of the working budget year (shell/yeardatabase.h).
    DB_KELD1 &connectByYear();
    // The database of a year that the dialog chose.
    DB_KELD1 &connectByYear(const QString &budgetYear);
    // Any other connection (DB_MIS2 ...); the run owns it from now on.
    DB_KELD1 &connect(std::unique_ptr<DB_KELD1> connection);
    bool hasConnection() const { return m_db != nullptr; }
    // The connection of the run; throws ConnectionNotChosen when there is none.
    DB_KELD1 &db();

    // --- row sets -----------------------------------------------------------
    // Every selected column in select-list order; a failed select reads as
    // no rows. The connection stays for the next query.
    RowSet select(const QString &sql);
    // The named fields in the order of the names, matched to the result's
    // columns without regard to case (the first column of a name that occurs
    // twice); a name the result lacks reads as no value.
    RowSet select(const QString &sql, const QStringList &fields);
    // The same with values (dates, a year the user chose ...) bound in order
    // to the "?" of the text, never joined into it.
    RowSet select(const QString &sql, const QStringList &fields, const QVariantList &values);
    // Several selects at the same time, for the parts of a report that are
    // read apart and joined in memory: the first on the run's connection in
    // this thread, each other one on a connection of its own to the same
    // database, in a reader thread (its connections are pooled per thread as
    // any others), all at the run's instant (PostgreSQL: each in the run's
    // snapshot; SQLite: while the run holds the write lock). Where a snapshot
    // is the run's connection's alone (an SQLite file that cannot be
    // written), one after the other on that connection. The row sets come back in the
    // order of the texts, each as select(sql) reads it: a failed select reads
    // as no rows and is recorded as every failed select is. Nothing is
    // returned before every select has ended; an error raised in a reader is
    // raised here.
    QList<RowSet> selectTogether(const QStringList &sqls);
    // The same, each row set handed to digest(index, rows) in the thread that
    // read it, as soon as it is read (a reader's rows are digested while the
    // others are still read); what digest leaves of the rows is returned.
    // digest runs in several threads at once: each call must touch only what
    // belongs to its index.
    using Digest = std::function<void(qsizetype index, RowSet &rows)>;
    QList<RowSet> selectTogether(const QStringList &sqls, const Digest &digest);
    // The same, but the rows of every select after the first go one by one
    // to each(index, row) in the thread that reads them, as soon as each is
    // read (while it is fresh in the cache), and are not kept: their sets come
    // back empty. digest then runs for such a select, in its thread after its
    // last row, only when it succeeded; a select that fails may have handed
    // rows over before it failed, which the caller drops (it is recorded as
    // any failed select). The first select is read and digested as above.
    using RowDigest = std::function<void(qsizetype index, Row &&row)>;
    QList<RowSet> selectTogether(const QStringList &sqls, const Digest &digest, const RowDigest &each);

    // For tests: called before and after each select of every run (select()
    // and each part of selectTogether, in the thread that sends it), with the
    // select's number within its run (from 0; the parts of selectTogether in
    // the order of their texts). Set it only while no run reads.
    enum class ReadStage { Before, After };
    using ReadHook = std::function<void(int read, ReadStage stage)>;
    static void setReadHook(ReadHook hook);

    // --- nothing to report --------------------------------------------------
    void noData();

    // --- guarded opening ----------------------------------------------------
    // Copies gcReportPath + templateName over gcReportPath + copyName and opens
    // the copy on "Sheet1". False (after a box that says what failed) when that
    // cannot be done; then nothing may be written.
    bool open(const QString &templateName, const QString &copyName);
    bool isOpen() const { return m_sheet != nullptr; }
    // The workbook being filled (only after a successful open()).
    SpreadsheetComponent &sheet();

    // --- row planning ---------------------------------------------------------
    // INSERTROWS(at, planned - prepared) when planned > prepared.
    void planRows(int at, int planned, int prepared);
    // DELETEROWSM(first, last) when first < last.
    void deleteUnusedRows(int first, int last);
    // The last row of a block of prepared rows from firstRow after planRows
    // planned rows into it: the block holds max(planned, prepared) rows.
    static int blockEnd(int firstRow, int planned, int prepared);
    // After the last cell, for a block of prepared rows from firstRow that
    // the report filled with `filled` rows (rows inserted for more): removes
    // the prepared rows it left empty, DELETEROWSM(firstRow + filled,
    // firstRow + prepared - 1), so that no empty ruled rows stand above the
    // rows below the block or end the sheet.
    void removeUnfilledRows(int firstRow, int prepared, int filled);

    // --- cells ----------------------------------------------------------------
    // Writes the rows of a report (cells, bold cells, outline groups).
    void write(const SheetImage &image);
    // SETCELLSFONTBLOD on each cell of the row from firstColumn to lastColumn.
    void boldCells(int row, int firstColumn, int lastColumn);
    // GROUPROWS(first, last) only when first is not below last.
    void groupRows(int first, int last);

    // --- show -------------------------------------------------------------------
    void show();

    QWidget *dialog() const { return m_dialog; }

    // Where the time of the last run that ended went, for the benchmarks:
    // reading row sets, opening the workbook, and filling it up to the saved
    // working copy; of the filling, the rows put into the sheet (planRows,
    // write, deleteUnusedRows) and the save (show()). The rest of the
    // filling is the report's own lay-out of its rows.
    struct Timing
    {
        double queryMs = 0, openMs = 0, fillMs = 0, writeMs = 0, saveMs = 0;
    };
    static Timing lastTiming();

    // The texts of the run.
    static QString noDataText();
    // The working copy is open in a spreadsheet program (also: any failure
    // of the opening that is none of the cases below).
    static QString openReportText();
    // What a failed opening shows, by what failed; the file names are those
    // of the report folder.
    static QString openFailureText(const xlsx::OpenError *error, const QString &templatePath,
                                   const QString &copyPath);
    // The working copy is open: openReportText, then the copy and who holds
    // it as the lock names them, and, unless a process on this machine holds
    // the copy, the lock file to delete when nobody has the copy open.
    static QString workingCopyOpenText(const xlsx::FileLock &lock, const QString &copyPath);
    // What a select without a connection shows.
    static QString noConnectionText();
    // What a run that ran out of memory shows (shell::outOfMemoryText()).
    static QString outOfMemoryText();
    // "ข้อมูล ณ วันที่ : " + the as-of text as the edit holds it, trimmed.
    static QString asOfHeading(const QString &asOfText);

private:
    // The run's snapshot: begun before its first select, ended once.
    void holdInstant();
    void letInstantGo();
    QList<RowSet> selectInTurn(DB_KELD1 &connection, const QStringList &sqls, int firstRead, const Digest &digest,
                               const RowDigest &each);
    QList<RowSet> selectApart(DB_KELD1 &connection, const QStringList &sqls, int firstRead, const Digest &digest,
                              const RowDigest &each);

    enum class Instant { NotYet, Held, Over };
    Instant m_instant = Instant::NotYet;
    int m_reads = 0; // selects sent so far
    QPointer<QWidget> m_dialog;
    QPointer<QAbstractButton> m_button;
    std::unique_ptr<DB_KELD1> m_db;
    std::unique_ptr<SpreadsheetComponent> m_sheet;
    Timing m_timing;
    qint64 m_openedAt = -1; // elapsed time at the end of the opening
    QElapsedTimer m_clock;
};

// A field of a row as an amount (a missing field or no value reads as 0).
Amount amountAt(const Row &row, int index);
// A field of a row as text (QZ_ASSTRING: no value gives the empty text).
QString textAt(const Row &row, int index);

// A code as SQLite's NOCASE columns compare it: ASCII letters in upper case,
// every other character as it is. Rows read apart and joined in memory meet
// by this key as they met in the database's join (PostgreSQL stores codes
// in upper case already).
QString caseBlindCode(QString code);

using RowKey = std::function<QString(const Row &)>;

// Position of the first row of each key, for look-ups that take the first
// match of a linear scan.
QHash<QString, int> firstRowByKey(const RowSet &rows, const RowKey &key);
