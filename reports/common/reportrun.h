#pragma once
// The report run: what every spreadsheet report does when its print button is
// pressed, in one place for all report dialogs.
//
//     void FORMBGREPORTX::CMB_PRINT()
//     {
//         ... the report's own input checks; return on refusal ...
//         ReportRun::execute(this, printButton(), [&](ReportRun &run) {
//             run.connectByYear();                        // names the connection
//             RowSet rows = run.select(sql);               // or select(sql, {"Dep_Id", ...});
//                                                          // a failure throws ReadFailure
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
// every path that ends the run (refusals, no data, a failed opening, a failed
// read, and errors raised by a later spreadsheet call or query). execute()
// also turns such an error into an error box with its description instead of
// letting it escape into the event loop; running out of memory shows
// outOfMemoryText().
//
// A select that fails is no select without rows: it throws ReadFailure
// (reports/core/rowreader.h), which ends the body, and execute() shows
// dbaccess::readFailureText with the database's reason, one box for the
// run. Before the opening nothing is written; after it the workbook is
// neither saved nor shown. noData() is for a read that ran and found
// nothing.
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
// Its failure says what failed (openFailureText) and nothing is written. A
// template with a part that cannot follow the report's rows is refused at
// the opening or at the row edit, and the box names the part
// (unkeptPartText).
// Reports with more than one prepared area call planRows once per area, the
// lower area first; reports that remove unused rows call deleteUnusedRows
// or removeUnfilledRows once, after the last cell.
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/value.h"
#include "reports/common/runobserver.h"
#include "reports/common/spreadsheetcomponent.h"
#include "reports/core/rowreader.h"
#include "reports/core/rows.h"
#include "reports/core/templateframe.h"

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
namespace xlsx {
class UnkeptPartError;
}

// A select of a run that has no connection yet.
class ConnectionNotChosen : public std::logic_error
{
public:
    ConnectionNotChosen();
};

class ReportRun final : public RowReader
{
public:
    // Disables the print button (may be null) for the run.
    ReportRun(QWidget *dialog, QAbstractButton *printButton);
    // Destroys the connection and enables the print button.
    ~ReportRun();
    ReportRun(const ReportRun &) = delete;
    ReportRun &operator=(const ReportRun &) = delete;

    // Runs body inside a run. An error that escapes body (a select that
    // fails, a spreadsheet call after the opening, a select without a
    // connection) ends the run with an error box that shows its description
    // (for a failed select dbaccess::readFailureText with its reason); the
    // clean-up happens all the same.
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

    // --- row sets (reports/core/rowreader.h) ----------------------------------
    // A failed select throws ReadFailure with the connection's reason
    // (DbComponent::selectFailure).
    using RowReader::select;
    RowSet select(const QString &sql, const QStringList &fields, const QVariantList &values) override;
    // selectTogether: the first select on the run's connection in this
    // thread, each other one on a connection of its own to the same
    // database, in a reader thread (its connections are pooled per thread as
    // any others), all at the run's instant (PostgreSQL: each in the run's
    // snapshot; SQLite: while the run holds the write lock). Where a snapshot
    // is the run's connection's alone (an SQLite file that cannot be
    // written), one after the other on that connection. Nothing is returned
    // or raised before every select has ended; then a failed select throws
    // ReadFailure (the first that failed in the order of the texts; in turn,
    // the reading stops at it), and an error raised in a reader is raised
    // here. digest runs, for a select that ran, in the thread that read its
    // rows; each gets the rows of a select after the first in the thread
    // that reads them, while they are fresh in the cache.
    using RowReader::selectTogether;
    QList<RowSet> selectTogether(const QStringList &sqls, const Digest &digest, const RowDigest &each) override;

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
    // Opens gcReportPath + templateName on "Sheet1" for the working copy
    // gcReportPath + copyName, which show() replaces (FILEOPEN). False (after
    // a box that says what failed) when that cannot be done; then nothing
    // may be written.
    bool open(const QString &templateName, const QString &copyName);
    // The same for the template and the working copy of a frame.
    bool open(const TemplateFrame &frame);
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

    // The texts of the run.
    static QString noDataText();
    // The working copy is open in a spreadsheet program (also: any failure
    // of the opening that is none of the cases below).
    static QString openReportText();
    // What a failed opening shows, by what failed; the file names are those
    // of the report folder.
    static QString openFailureText(const xlsx::OpenError *error, const QString &templatePath,
                                   const QString &copyPath);
    // A template that holds a part which cannot follow the rows the report
    // inserts or deletes (xlsx::UnkeptPartError): the template, the kind of
    // part and the part's name in the package, and what to do about it.
    static QString unkeptPartText(const xlsx::UnkeptPartError &error, const QString &templatePath);
    // A report file that cannot be written into the report folder for want
    // of rights (a read-only folder or file, a folder that is missing): the
    // workbooks' working copy and the spending plan's page alike.
    static QString folderNotWritableText(const QString &filePath);
    // What a report file (a workbook, the spending plan's page) that could
    // not be saved shows, by the errno of the step that failed
    // (writeFailureOf, foundation/textfile.h): folderNotWritableText when
    // the file or its folder may not be written, seam::diskFullText when
    // there is no room, else "ไม่สามารถบันทึกรายงานได้: " with the file and
    // the reason (none for 0: a failure of no file step).
    static QString saveFailureText(const QString &filePath, int error);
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
    QString m_templatePath; // of the workbook opened, as the report folder names it
    RunTimes m_times; // told to the run observer as the run ends (runobserver.h)
    qint64 m_openedAt = -1; // elapsed time at the end of the opening
    QElapsedTimer m_clock;
};
