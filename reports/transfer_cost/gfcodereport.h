#pragma once
// The GF code comparison ("BGFReport1.xls"): what the payment vouchers paid
// on the procurement documents of a year, summed per GF budget code, GF
// function code, GF source-of-funds code and sub-activity, beside the
// sub-activity's budget, transfers and disbursements, with formulas for the
// net budget and the two differences. read() runs the query through the
// run's connection, rows() lays out the sheet.
//
// The procurement heads of the three kinds are those of the chosen budget
// year (bound as a value), not cancelled, whose GF budget code is longer
// than five characters; each joins its disbursements (mis.ActivityPaid),
// the sums of its vouchers (mis.v_VCPaid_Item, items of vouchers not
// cancelled; no voucher counts 0.00) and the GF codes and names of its
// sub-activity and GF budget code (mis.v_gf_Activity, blanks where none);
// the groups join their sub-activity in mis.v_Activity1 (missing: columns
// 7-11, 13 and 17-21 stay empty). The views are read as the database
// defines them.
// Rows from 4 (45 prepared, more inserted at row 7), 21 columns; no title
// is written.
#include "foundation/value.h"
#include "reports/common/reportrun.h"
#include "reports/core/sheetimage.h"

#include <QStringList>

namespace gfcode {

// The select; the year of the procurement heads is its nine "?" values.
QString sql();
// The 18 fields of a row, in order.
QStringList fields();

// Reads the rows of a budget year through the run's connection: by ranges
// of the GF budget code, read at the same time (readInParts), where the
// run's instant can be shared; else with sql() alone.
RowSet read(ReportRun &run, const QString &budgetYear);
// The same rows read in parts: the codes below starts[0], those from
// starts[i] below starts[i + 1], those from the last start on (starts
// ascending in the database's order). A part that fails throws
// ReadFailure.
RowSet readInParts(ReportRun &run, const QString &budgetYear, const QStringList &starts);

SheetImage rows(const RowSet &rows);

inline constexpr const TemplateFrame &kFrame = templateframes::BGFReport1;

} // namespace gfcode
