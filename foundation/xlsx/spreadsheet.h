#pragma once
// The spreadsheet engine: fills a copy of a template workbook for a report and
// saves it. It shows nothing: what fails is raised, and the layer that shows
// the report tells the user and starts the workbook viewer (the report
// layer's spreadsheet component adds SETVISIBLE for that).
//
// A report, in this order:
//     xlsx::Spreadsheet sheet;
//     try { sheet.FILEOPEN(folder + "BGReport1.xlsx", folder + "BGReport1_p.xlsx", "Sheet1", false); }
//     catch (const std::exception &) { ... "คุณเปิดรายงานนี้ค้างไว้! กรุณาปิดก่อนนะครับ" ... }
//     sheet.INSERTROWS(6, n - 7);          // at most once per prepared area, before any cell
//     sheet.SETCELLS(2, 1, heading);       // numbers and texts, always as values
//     sheet.setFormula(9, 3, "=SUM(C5:C8)"); // a formula of the program's own
//     sheet.SETCELLSFONTBLOD(5, 1, true);
//     sheet.GROUPROWS(6, 9);
//     sheet.DELETEROWSM(r, n + 2);         // at most once, after the last cell
//     sheet.save();                        // the working copy, replaced once
//
// The sheet is edited in memory and written once, by save(). Every member
// signals failure by throwing xlsx::Error (a std::runtime_error).
#include "foundation/value.h"
#include "foundation/xlsx/filelock.h"
#include "foundation/xlsx/package.h"

#include <QString>

#include <memory>
#include <vector>

namespace xlsx {
class Workbook;

// The failure of FILEOPEN, with what failed.
class OpenError : public Error
{
public:
    enum class Kind
    {
        WorkingCopyOpen,    // the working copy is open in a spreadsheet program
        TemplateMissing,    // no template file at that path
        TemplateUnreadable, // the template cannot be read, is no workbook or lacks the sheet
        CopyNotWritable,    // the working copy cannot be written (folder or file not writable)
        DiskFull,           // no room for the working copy (the disk or the quota is full)
    };
    OpenError(Kind kind, const QString &message, int error = 0) : Error(message), m_kind(kind), m_error(error) {}
    // WorkingCopyOpen, with the lock that says who holds the copy.
    OpenError(const FileLock &lock, const QString &message)
        : Error(message), m_kind(Kind::WorkingCopyOpen), m_lock(lock) {}
    Kind kind() const { return m_kind; }
    const FileLock &lock() const { return m_lock; }
    // CopyNotWritable and DiskFull: the errno of the write that failed (0
    // when the copy was refused before anything was written).
    int error() const { return m_error; }

private:
    Kind m_kind;
    FileLock m_lock;
    int m_error = 0;
};

// The failure of save(): the filled workbook could not be written.
class SaveError : public Error
{
public:
    explicit SaveError(const QString &message, int error = 0) : Error(message), m_error(error) {}
    // The errno of the write, sync or rename that failed (writeFailureOf in
    // foundation/textfile.h tells what kind of failure it is); 0 when the
    // workbook failed otherwise (a part that could not be made).
    int error() const { return m_error; }

private:
    int m_error;
};

class Spreadsheet
{
public:
    Spreadsheet();
    ~Spreadsheet();
    Spreadsheet(const Spreadsheet &) = delete;
    Spreadsheet &operator=(const Spreadsheet &) = delete;

    // Opens the template on the named sheet for the working copy: copies it
    // into a temporary file beside the working copy (temporaryBeside), which
    // save() fills and renames over the working copy. The working copy as it
    // stands (the previous report) stays until then. A path ending in ".xls"
    // means the ".xlsx" file of that name. A stale lock of a spreadsheet
    // program beside the copy is removed first (FileLock::clearStale). Throws
    // OpenError when the working copy is open in a spreadsheet program (a
    // live lock lies beside it; the error carries it) or cannot be replaced
    // (the copy or its folder is not writable, or the disk is full), or when
    // the template is missing, is no workbook or has no such sheet; its kind
    // says which. Throws UnkeptPartError (workbook.h) when the template holds
    // a pivot table or a chartEx chart over the sheet. The flag has no
    // meaning here.
    void FILEOPEN(const QString &templatePath, const QString &workingCopyPath, const QString &sheetName,
                  bool flag = false);
    // count empty rows before row; they take the style of the row above.
    // A count below 1 inserts nothing.
    void INSERTROWS(int row, int count);
    // A number goes in as a number, a text as a text, whatever it begins with
    // ("=1+1", "+66", "-", "@x" stay texts: the texts of a report come from
    // the data, and a workbook must not compute what a user typed). A date
    // goes in as the date's serial number in the workbook's date system
    // (Workbook::dateSerial), a logical as a logical; no value
    // and the empty text clear the cell's value (its style stays).
    void SETCELLS(int row, int column, const Value &value);
    // SETCELLS with a number or a text, without a Value on the way (the same
    // cells as SETCELLS(row, column, Value(number)) or Value(text)).
    void setNumber(int row, int column, double number);
    void setText(int row, int column, const QString &text);
    void setText(int row, int column, QStringView text);
    // setNumber for count cells of one row from firstColumn on.
    void setNumbers(int row, int firstColumn, const double *numbers, int count);
    // A formula that the program itself writes ("=B7+C7", the leading "="
    // may be left out), computed when the workbook opens. Only for formulas
    // made by the program's code, never for a text from the data.
    void setFormula(int row, int column, QStringView formula);
    // Gives the cell a bold variant of its own style; FALSE changes nothing.
    void SETCELLSFONTBLOD(int row, int column, bool bold = true);
    // Makes the rows one outline group: each call puts them one level deeper.
    void GROUPROWS(int firstRow, int lastRow);
    // Gives the row a height of its own, in points (a row whose wrapped text
    // takes several lines: spreadsheet programs do not grow a row to its
    // text when they open a workbook).
    void setRowHeight(int row, double points);
    // Removes the rows; rows below move up.
    void DELETEROWSM(int firstRow, int lastRow);
    // The page set-up (Workbook): the rows repeated at the top of every
    // page (first 0: none) and the rows that begin a page by hand.
    void setPrintTitleRows(int firstRow, int lastRow);
    void setRowBreaks(const std::vector<int> &rows);
    // Writes the filled workbook into the temporary copy and renames that
    // over the working copy. Throws SaveError when it cannot be written: the
    // working copy as it stood stays and the temporary copy is removed.
    // Throws Error when no workbook is open.
    void save();

    QString workingCopyPath() const { return m_workingCopy; }
    // The workbook being filled; nullptr before FILEOPEN.
    const Workbook *workbook() const { return m_workbook.get(); }

    // The ".xlsx" path for a path that names the legacy ".xls" file.
    static QString workbookPath(const QString &path);
    // The lock file of a spreadsheet program beside the file, empty when none
    // (FileLock::of).
    static QString lockFileOf(const QString &path);

private:
    Workbook &open();

    std::unique_ptr<Workbook> m_workbook;
    QString m_workingCopy;
    std::unique_ptr<QTemporaryFile> m_copy; // the temporary copy that save() fills
};

} // namespace xlsx
