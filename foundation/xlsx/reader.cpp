/*
 * Opens a workbook once, when constructed, and answers read-only questions about one sheet's
 * cells, rows and page set-up. When opening fails, the error text is kept and m_workbook stays
 * null. Every accessor therefore checks it first and returns an empty or default answer instead of
 * failing. A position with no stored cell or row is treated as empty.
 */
#include "foundation/xlsx/reader.h"

#include "foundation/xlsx/workbook.h"
#include "foundation/xlsx/xmlpart.h"

namespace xlsx {

Reader::Reader(const QString &path, const QString &sheetName)
{
    // Only xlsx Error becomes errorString(); any other exception leaves the constructor.
    try {
        m_workbook = Workbook::fromFile(path, sheetName);
    } catch (const Error &e) {
        m_error = QString::fromStdString(e.what());
    }
}

Reader::~Reader() = default;

Value Reader::value(int row, int column) const
{
    const Cell *c = m_workbook ? m_workbook->cell(row, column) : nullptr;
    if (!c)
        return Value();
    switch (c->kind) {
    case Cell::Kind::Empty: return Value();
    case Cell::Kind::Number: return Value(c->number);
    // A logical is stored as a number: any nonzero value reads as true.
    case Cell::Kind::Boolean: return Value(c->number != 0);
    case Cell::Kind::SharedString:
    case Cell::Kind::InlineString: return Value(m_workbook->text(*c));
    // Kinds not listed, such as an error cell, fall back to the cell's text.
    default: return Value(m_workbook->text(*c));
    }
}

Reader::CellType Reader::type(int row, int column) const
{
    const Cell *c = m_workbook ? m_workbook->cell(row, column) : nullptr;
    if (!c)
        return CellType::Empty;
    // Tested before the kind, so a formula cell reports Formula whatever result it holds.
    if (c->formula)
        return CellType::Formula;
    switch (c->kind) {
    case Cell::Kind::Empty: return CellType::Empty;
    case Cell::Kind::Number: return CellType::Number;
    case Cell::Kind::Boolean: return CellType::Boolean;
    case Cell::Kind::Error: return CellType::Error;
    default: return CellType::Text;
    }
}

QString Reader::formula(int row, int column) const
{
    const Cell *c = m_workbook ? m_workbook->cell(row, column) : nullptr;
    if (!c || !c->formula)
        return QString();
    // The formula is stored without its "=", so it is read as UTF-8 and the sign is put back: a
    // stored SUM(A1:A3) reads "=SUM(A1:A3)".
    const std::string_view f = m_workbook->storedText(c->formula);
    return QLatin1Char('=') + textFromUtf8(f);
}

bool Reader::isBold(int row, int column) const
{
    const Cell *c = m_workbook ? m_workbook->cell(row, column) : nullptr;
    // A position with no cell is judged by style 0, so it reads bold only when style 0 is bold;
    // numberFormat and fontName fall back the same way.
    return m_workbook && m_workbook->isBoldStyle(c ? c->style : 0);
}

QString Reader::numberFormat(int row, int column) const
{
    const Cell *c = m_workbook ? m_workbook->cell(row, column) : nullptr;
    return m_workbook ? m_workbook->numberFormat(c ? c->style : 0) : QString();
}

QString Reader::fontName(int row, int column) const
{
    const Cell *c = m_workbook ? m_workbook->cell(row, column) : nullptr;
    return m_workbook ? m_workbook->fontName(c ? c->style : 0) : QString();
}

int Reader::outlineLevel(int row) const
{
    const RowData *r = m_workbook ? m_workbook->row(row) : nullptr;
    return r ? r->outlineLevel : 0;
}

bool Reader::isRowHidden(int row) const
{
    const RowData *r = m_workbook ? m_workbook->row(row) : nullptr;
    return r && r->hidden;
}

int Reader::lastRow() const { return m_workbook ? m_workbook->lastRow() : 0; }
int Reader::lastColumn() const { return m_workbook ? m_workbook->lastColumn() : 0; }
QStringList Reader::mergedRanges() const { return m_workbook ? m_workbook->mergedRanges() : QStringList(); }
QStringList Reader::conditionalFormatRanges() const
{ return m_workbook ? m_workbook->conditionalFormatRanges() : QStringList(); }
QStringList Reader::conditionalFormatFormulas() const
{ return m_workbook ? m_workbook->conditionalFormatFormulas() : QStringList(); }
QStringList Reader::dataValidationRanges() const
{ return m_workbook ? m_workbook->dataValidationRanges() : QStringList(); }
QList<QPair<QString, QString>> Reader::definedNames() const
{ return m_workbook ? m_workbook->definedNames() : QList<QPair<QString, QString>>(); }
QStringList Reader::sheetNames() const { return m_workbook ? m_workbook->sheetNames() : QStringList(); }

bool Reader::summaryBelow() const
{
    const QString v = m_workbook ? m_workbook->sheetAttribute("outlinePr", "summaryBelow") : QString();
    // Only an explicit "0" or "false" gives false; a missing attribute reads as an empty string
    // and so gives true.
    return !(v == QLatin1String("0") || v == QLatin1String("false"));
}

bool Reader::fullCalcOnLoad() const
{
    const QString v = m_workbook ? m_workbook->workbookAttribute("calcPr", "fullCalcOnLoad") : QString();
    // The opposite rule: only "1" or "true" gives true, so a missing attribute gives false.
    return v == QLatin1String("1") || v == QLatin1String("true");
}

bool Reader::hasCalcChain() const { return m_workbook && m_workbook->hasPart(QStringLiteral("xl/calcChain.xml")); }

QString Reader::orientation() const
{
    return m_workbook ? m_workbook->sheetAttribute("pageSetup", "orientation") : QString();
}

int Reader::paperSize() const
{
    // A missing or non-numeric attribute converts to 0.
    return m_workbook ? m_workbook->sheetAttribute("pageSetup", "paperSize").toInt() : 0;
}

} // namespace xlsx
