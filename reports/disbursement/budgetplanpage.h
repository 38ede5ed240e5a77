#pragma once
// The spending action plan page: the sub-activities of one main activity in
// one department for the working budget year, as an HTML page in one of two
// layouts:
//   - spending plan (CHECKMONREPORT ticked): budget amount and the planned
//     months October to September of each sub-activity of mis.Activity;
//   - expense categories: each budget amount of mis.v_Activity1 in one of 16
//     amount columns (revenue side 1-8, state side 9-16) by expense category,
//     under a group row per main activity.
// The page is one line of text; it is written in Windows-874 and declares
// that character set in its head, with a style that keeps headings, amounts
// and budget types on one line.
#include "foundation/value.h"

#include <QString>

// Short name of a budget-type letter ("งปม." for "1" ... "-" for an unknown one).
QString GETBUDGETNAME(const QString &letter);

namespace budgetplan {

struct PageInput
{
    bool spendingPlan = false;
    QString mainActivityCode; // 8 characters: letter + project + 2
    QString mainActivityName;
    QString departmentName;
    QString planName = QStringLiteral("-");
    QString outputName = QStringLiteral("-");
    QString projectName = QStringLiteral("-");
    RowSet rows;              // every column of the sub-activity select
};

// The select of the sub-activities, for the layout, the working budget year,
// the main-activity code (its characters 2-8 are matched, its letter picks the
// budget-type group) and the department code.
QString subActivitySql(bool spendingPlan, const QString &budgetYear, const QString &mainActivityCode,
                       const QString &departmentCode);

// The whole page text.
QString page(const PageInput &input);

// "&", "<" and ">" as character references; nothing else changes.
QString escaped(const QString &text);

// The style in the head of the page. Browsers break Thai text wherever
// their own dictionaries say, and in a narrow column inside words
// ("สา/ธารณู/ป/โภค") and after hyphens ("ต-/ช-/ว"). The headings of the
// table (its first three rows), the amounts (right-aligned) and the budget
// types (the sixth column) stay on their lines, which widens the columns to
// them; the names of the sub-activities and their outputs (columns 4 and 5
// of the rows below the headings, the totals row aside) break between words
// in columns that keep a reading width.
inline const QString kCellStyle = QStringLiteral(
    "<style>table[border=\"1\"] tr:nth-child(-n+3) td, table[border=\"1\"] td[align=right], "
    "table[border=\"1\"] td:nth-child(6) {white-space: nowrap} "
    "table[border=\"1\"] tr:nth-child(n+4):not(:last-child) td:nth-child(4) {min-width: 16em} "
    "table[border=\"1\"] tr:nth-child(n+4):not(:last-child) td:nth-child(5) {min-width: 8em}</style>");

// The file name of the page in the report folder.
inline const QString kPageFile = QStringLiteral("BgRep1.html");

} // namespace budgetplan
