#pragma once
// The expense reports by department, by output and by expense item or GF
// account ("FDReport1.xls", account mode "FDReport2.xls"): the paid voucher
// items of the finance side (VC_Amount2 of mis.v_VCPaid_Item) of one budget
// year, summed per row in the three budget groups, in two steps that can be
// tested apart: read() runs the query through the run's connection, rows()
// lays out the sheet as a SheetImage without a workbook.
//
// A voucher belongs to the year whose last two digits begin its number
// (PaidVC_No); cancelled voucher heads (h_Chk "x"/"X") never count. The
// reports by department and by output leave out expense items beginning
// with "3". The budget groups are fixed sets of budget-type letters:
//   group 1: 1 G H I J K P   -> column 2
//   group 3: 2-9 A-F L-O R-V Z -> column 3
//   group 2: Q               -> column 4
// Sheet: title (1, 1) except by department, the year in (3, 2), one row per
// department / output / item / account from row 5 (26 prepared rows, more
// inserted at row 7), with the row total "=B+C+D+E" in column 6 and the total
// per unit "=if(G>0,F/G,F)" in column 9 (columns 5, 7 and 8 are the user's);
// the three totals in row max(5 + n, 31); in account mode the account
// category in column 11 and the sums per category in rows T + 5 to T + 16,
// under the summary's own title (T + 2) and heading (T + 4).
#include "foundation/value.h"
#include "reports/common/reportrun.h"
#include "reports/core/sheetimage.h"

namespace xlsx {
class Spreadsheet;
}

namespace expense {

enum class Kind {
    Department, // FORMFDREPORT1
    Output,     // FORMFDREPORT2
    Account,    // FORMFDREPORT3, check box ticked
    Item,       // FORMFDREPORT3, check box cleared
};

// The budget groups as the SQL lists them.
inline const QString kGroup1 = QStringLiteral("('1','G','H','I','J','K','P')");
inline const QString kGroup2 = QStringLiteral("('Q')");
inline const QString kGroup3 = QStringLiteral(
    "('2','3','4','5','6','7','8','9','A','B','C','D','E','F','L','M','N','O','R','S','T','U','V','Z')");

// Characters 3 and 4 of a budget year: the first two of its voucher numbers.
QString yearDigits(const QString &budgetYear);
// "ปีงบประมาณ พ.ศ. " + the year.
QString yearTitle(const QString &budgetYear);

// The select of a report: {id, name, Pay1_Amt, Pay2_Amt, Pay3_Amt} per row.
QString sql(Kind kind, const QString &budgetYear);

struct Data
{
    Kind kind = Kind::Department;
    QString year;
    RowSet rows; // id, name, group 1, group 2, group 3
};

// Reads through the run's connection (the caller chose it by the year).
Data read(ReportRun &run, Kind kind, const QString &budgetYear);

// The row of the three totals: right below the last row, but not above 31.
int totalsRow(int rowCount);
// The account category of a GF account code, 1 to 12.
int RRCHECKCELL(const QString &accountNo);

SheetImage rows(const Data &data);

// Account mode, once the prepared rows left empty are removed (the totals
// right below the rowCount accounts, in row 5 + rowCount): the pages of the
// summary. The heading of the accounts (row 4) repeats on every page of
// accounts, and only there:
// - when the accounts and their totals stand on the first page, the summary
//   takes the next page, and the heading of the accounts leaves the rows
//   repeated on every page;
// - when the accounts run over several pages, the summary stays on the page
//   of the totals and the last account rows: a page begins by hand where the
//   page of the last account row would begin, or at the last account row
//   when the summary would not fit below it.
void placeSummary(xlsx::Spreadsheet &sheet, int rowCount);

// The frame of the report's workbook: FDReport1 by department, FDReport2 by
// account, the template of FDReport1 into the copy of FDReport2 otherwise.
const TemplateFrame &frame(Kind kind);
QString templateName(Kind kind);
QString copyName(Kind kind);
// The title in (1, 1); empty for the report by department (the template's).
QString title(Kind kind);

} // namespace expense
