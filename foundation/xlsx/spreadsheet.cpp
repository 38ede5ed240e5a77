/*
 * Fills a template workbook in memory and writes it over a working copy in two stages. FILEOPEN
 * checks the lock and the target, parses the template, and writes its bytes into a temporary file
 * beside the target. Only when all of that succeeds are the workbook, the target path and the
 * temporary file stored. Every editing method passes through open(), which throws while no
 * workbook is held, and forwards to the Workbook. save() hands the workbook the temporary file to
 * fill and turns write failures into SaveError.
 */
#include "foundation/xlsx/spreadsheet.h"

#include "foundation/xlsx/workbook.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <new>

namespace xlsx {

Spreadsheet::Spreadsheet() = default;
Spreadsheet::~Spreadsheet() = default;

QString Spreadsheet::workbookPath(const QString &path)
{
    // "report.xls" becomes "report.xlsx"; the test ignores case, so "R.XLS" becomes "R.XLSx", and
    // any other path is returned unchanged.
    if (path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return path + QLatin1Char('x');
    return path;
}

QString Spreadsheet::lockFileOf(const QString &path)
{
    return xlsx::FileLock::of(path).lockPath;
}

void Spreadsheet::FILEOPEN(const QString &templatePath, const QString &workingCopyPath,
                           const QString &sheetName, bool /*flag*/)
{
    // Dropped first, so a FILEOPEN that throws leaves no workbook open and later edits throw
    // instead of filling the previous report.
    m_workbook.reset();
    const QString source = workbookPath(templatePath);
    const QString target = workbookPath(workingCopyPath);

    using Kind = xlsx::OpenError::Kind;
    // A stale lock is removed first; a lock still present after that means the copy is in use, and
    // the error carries it.
    const xlsx::FileLock lock = xlsx::FileLock::clearStale(target);
    if (lock.locked())
        throw xlsx::OpenError(lock, QStringLiteral("%1 is open in a spreadsheet program (%2)").arg(target, lock.lockPath));
    const QFileInfo targetInfo(target);
    // A missing target is accepted; an existing one must be a plain writable file.
    if (targetInfo.exists() && (!targetInfo.isFile() || !targetInfo.isWritable()))
        throw xlsx::OpenError(Kind::CopyNotWritable, QStringLiteral("%1 cannot be replaced").arg(target));

    QFile file(source);
    // Opened only to tell a missing template from an unreadable one; it is closed before
    // Package::readFile reads the bytes.
    if (!file.open(QIODevice::ReadOnly))
        throw xlsx::OpenError(QFileInfo(source).isFile() ? Kind::TemplateUnreadable : Kind::TemplateMissing,
                              QStringLiteral("cannot read the template %1: %2").arg(source, file.errorString()));
    // Parse before copying: a broken template leaves the old working copy
    // alone. Running out of memory is no fault of the template: it goes on
    // as it is.
    QByteArray bytes;
    std::unique_ptr<xlsx::Workbook> workbook;
    try {
        file.close();
        bytes = xlsx::Package::readFile(source);
        workbook = xlsx::Workbook::fromBytes(bytes, sheetName);
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const xlsx::UnkeptPartError &) {
        throw; // told with the part it names
    } catch (const std::exception &e) {
        throw xlsx::OpenError(Kind::TemplateUnreadable, QString::fromStdString(e.what()));
    }

    // The template into the temporary copy, so that a folder that cannot be
    // written or a full disk is told now, before the report is filled. It
    // is not synced: save() writes the filled workbook over these bytes and
    // syncs it before it replaces the working copy.
    std::unique_ptr<QTemporaryFile> copy;
    try {
        copy = temporaryBeside(target);
        writeAll(*copy, std::string_view(bytes.constData(), size_t(bytes.size())));
    } catch (const WriteError &e) {
        // noRoom selects DiskFull; the errno of the failed write goes with the error.
        throw xlsx::OpenError(e.noRoom() ? Kind::DiskFull : Kind::CopyNotWritable,
                              QStringLiteral("%1 cannot be replaced: %2").arg(target, QString::fromStdString(e.what())),
                              e.error());
    }

    m_workbook = std::move(workbook);
    m_workingCopy = target;
    m_copy = std::move(copy);
}

xlsx::Workbook &Spreadsheet::open()
{
    if (!m_workbook)
        throw xlsx::Error(QStringLiteral("no workbook is open"));
    return *m_workbook;
}

void Spreadsheet::INSERTROWS(int row, int count)
{
    xlsx::Workbook &wb = open();
    // open() runs first, so even a count below 1 throws when no workbook is open.
    if (count >= 1)
        wb.insertRows(row, count);
}

void Spreadsheet::setNumber(int row, int column, double number)
{
    open().setNumber(row, column, number);
}

void Spreadsheet::setNumbers(int row, int firstColumn, const double *numbers, int count)
{
    open().setNumbers(row, firstColumn, numbers, count);
}

void Spreadsheet::setText(int row, int column, const QString &text)
{
    setText(row, column, QStringView(text));
}

void Spreadsheet::setText(int row, int column, QStringView text)
{
    xlsx::Workbook &wb = open();
    if (text.isEmpty())
        wb.clearValue(row, column);
    else
        wb.setText(row, column, text);
}

void Spreadsheet::setFormula(int row, int column, QStringView formula)
{
    xlsx::Workbook &wb = open();
    // Only one leading "=" is removed: "=SUM(A1)" is stored as "SUM(A1)", while "=" alone leaves
    // nothing and throws.
    if (formula.startsWith(u'='))
        formula = formula.mid(1);
    if (formula.isEmpty())
        throw xlsx::Error(QStringLiteral("an empty formula for the cell (%1, %2)").arg(row).arg(column));
    wb.setFormula(row, column, formula.toString());
}

void Spreadsheet::SETCELLS(int row, int column, const Value &value)
{
    xlsx::Workbook &wb = open();
    // The tests run in order, and a value is written by the first kind it matches. Text goes
    // through setText, so an empty text clears the cell. Anything convertible to QString that
    // matched none of the earlier kinds is written as text.
    if (isEmptyValue(value)) {
        wb.clearValue(row, column);
    } else if (isText(value)) {
        setText(row, column, *static_cast<const QString *>(value.constData()));
    } else if (isLogical(value)) {
        wb.setBoolean(row, column, value.toBool());
    } else if (isDate(value)) {
        wb.setNumber(row, column, wb.dateSerial(value.toDate()));
    } else if (isNumber(value)) {
        wb.setNumber(row, column, value.toDouble());
    } else if (value.canConvert<QString>()) {
        wb.setText(row, column, value.toString());
    } else {
        throw xlsx::Error(QStringLiteral("cannot write a value of type %1 into a cell")
                              .arg(QString::fromLatin1(value.typeName())));
    }
}

void Spreadsheet::SETCELLSFONTBLOD(int row, int column, bool bold)
{
    xlsx::Workbook &wb = open();
    if (bold)
        wb.setBold(row, column);
}

void Spreadsheet::GROUPROWS(int firstRow, int lastRow)
{
    open().groupRows(firstRow, lastRow);
}

void Spreadsheet::setRowHeight(int row, double points)
{
    open().setRowHeight(row, points);
}

void Spreadsheet::DELETEROWSM(int firstRow, int lastRow)
{
    open().deleteRows(firstRow, lastRow);
}

void Spreadsheet::setPrintTitleRows(int firstRow, int lastRow)
{
    open().setPrintTitleRows(firstRow, lastRow);
}

void Spreadsheet::setRowBreaks(const std::vector<int> &rows)
{
    open().setRowBreaks(rows);
}

void Spreadsheet::save()
{
    Workbook &wb = open();
    // The temporary copy is used once: renamed over the working copy, or
    // removed when the save fails.
    std::unique_ptr<QTemporaryFile> copy = std::move(m_copy);
    try {
        // After one save the temporary has been used, so a later save makes a new one beside the
        // working copy.
        if (!copy)
            copy = temporaryBeside(m_workingCopy);
        wb.save(m_workingCopy, copy.get());
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const WriteError &e) {
        throw SaveError(QString::fromStdString(e.what()), e.error());
    } catch (const Error &e) {
        throw SaveError(QString::fromStdString(e.what()));
    }
}

} // namespace xlsx
