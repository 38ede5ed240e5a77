#pragma once
// The transfer reports ("TFReport1.xls" by department, "TFReport2.xls" for
// all transfers): the transfers between sub-activities that are not
// cancelled and whose date lies between two dates (both included), joined
// twice to mis.v_Activity2 for the names and departments of the giving
// (ending 1) and the receiving side (ending 2), ordered by the giving side's
// budget-type name and the transfer number. read() runs the query through
// the run's connection, rows() lays out the sheet.
//
// The dates are checked before any query (dates()) and bound as values. The
// budget type narrows the giving sub-activity's first letter; a department
// narrows the giving department (transfers out) or the receiving one
// (transfers in). Rows from 4 (22 prepared, more inserted at row 10), eleven
// columns; the date of a transfer as a date value.
#include "foundation/value.h"
#include "reports/common/reportrun.h"
#include "reports/core/sheetimage.h"

#include <QDate>
#include <QStringList>

namespace transfers {

struct Input
{
    QDate from, to;
    QString fromText, toText; // as the edits show them, for the heading
    QString budgetType = QStringLiteral("0");       // "0": every budget type
    QString department = QStringLiteral("*****");   // "*****": every department
    QString direction = QStringLiteral("1");        // "2": transfers in, else out
};

// The select; its two "?" are the from and the to date.
QString sql(const Input &input);
// The 16 fields of a row, in order.
QStringList fields();

RowSet read(ReportRun &run, const Input &input);

// "เริ่มวันที่ : <from> ถึงวันที่ : <to>".
QString heading(const Input &input);

SheetImage rows(const RowSet &rows, const Input &input);

} // namespace transfers
