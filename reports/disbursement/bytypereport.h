#pragma once
// The disbursement reports by budget type (as of a date, with main
// activities, by quarter), in two steps that can be tested apart:
//   - read(): the queries through the run's connection and the merge of the
//     disbursed sums;
//   - rows(): the sheet's rows as a SheetImage, without a workbook.
// FORMBGREPORT1 opens the template, plans the rows and writes the image.
//
// The sheet: one section per printed budget type with the departments under
// their faculties, then the section "** รวมทุกแหล่งงบประมาณ **" that lists every
// department again with its figures summed over the printed types. Each
// section has a header row (column 1 the type's name, bold from column 1 to
// the last amount column) that receives the section's sums, faculty header
// rows (column 2, bold from column 2) that receive the faculty sums (the
// control break's faculty level), department rows ("    " + name in column
// 2) and one empty row; the section's rows below its header form one outline
// group and so do the rows under each faculty header. With main activities,
// each department row of a type section is followed by its main activities
// ("        - " + name) as one more outline group.
#include "foundation/value.h"
#include "reports/common/reportrun.h"
#include "reports/core/quartercolumns.h"
#include "reports/core/sheetimage.h"

#include <QList>
#include <QString>

namespace bytype {

struct PrintedType
{
    QString id;   // as the list holds it, untrimmed
    QString name; // trimmed
};

enum class Kind
{
    AsOf,               // "BGReport1.xls"
    WithMainActivities, // "BGReport1.xls" with main activities
    Quarterly,          // "BGReport2.xls"
};

struct Input
{
    Kind kind = Kind::AsOf;
    bool allTypes = false;          // CHECKALLBUDGET: no type condition
    QString typeList;               // 'a','b' of the ticked types
    QList<PrintedType> printed;     // the sections, in the list's order
    QString asOfSql;                // yyyy-mm-dd (not for the quarterly report)
    QString asOfText;               // the as-of edit's text, for the heading
    QString budgetYear;             // the quarters of the quarterly report
};

struct Data
{
    RowSet faculties;   // {faculty id, name}
    RowSet departments; // {dep_id, dep_name, net budget}
    RowSet amounts;     // per type and department, disbursed merged in
    RowSet mains;       // main activities, by type letter, department and id
};

// The queries of the report, in the order the report reads them.
Data read(ReportRun &run, const Input &input);
// The planned row count: 2·T·F + T + R + 1 (+ M with main activities).
int plannedRows(const Data &data, const Input &input);
// The heading and the sections from row 5 on.
SheetImage rows(const Data &data, const Input &input);

// The frame of the report's workbook (BGReport1, by quarter BGReport2).
const TemplateFrame &frame(Kind kind);
QString templateName(Kind kind);
QString copyName(Kind kind);
QString allTypesCaption();

// The four quarter ends of a Buddhist-era budget year, yyyy-mm-dd.
using quarterly::quarterEnds;

} // namespace bytype
