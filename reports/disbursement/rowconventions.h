#pragma once
// The row conventions of the disbursement reports: the five figures of a
// budget row with percent disbursed (reports/core/rows.h) and remaining
// balance, and the merge of the disbursed sums into the amounts rows.
#include "foundation/value.h"
#include "reports/common/reportrun.h"
#include "reports/core/sheetimage.h"

#include <QVector>

// The figures of a budget row: budget amount, transfer in, transfer out,
// net budget (as the query computes it) and disbursed.
struct Figures
{
    Amount budget, transferIn, transferOut, net, disbursed;
    // Remaining balance: net budget − disbursed.
    Amount remaining() const { return net - disbursed; }
};
// The five figures from the field at index first on.
Figures figuresAt(const Row &row, int first);
// Seven cells from firstColumn: the five figures, percent disbursed and the
// remaining balance.
void writeFigures(SheetImage &image, int row, int firstColumn, const Figures &f);

// The key of a row for the merges and look-ups: fields 1 and 2 (indexes 0
// and 1) joined as text.
QString keyOfFields12(const Row &row);
// The same with field 1 in upper case.
QString keyOfFields12Upper(const Row &row);

// For each amounts row, the first disbursed row with the same key adds its
// field at disbursedIndex (by default field 3, index 2) into the amounts row's
// field at paidIndex. An amounts row without a match keeps its value;
// disbursed rows without an amounts row are ignored.
void mergeDisbursed(RowSet &amounts, const RowSet &disbursed, int paidIndex,
                    const RowKey &key = keyOfFields12, int disbursedIndex = 2);

// Disbursed rows (id, department, amount) summed per the first idLength
// characters of the id and the department, in the order each group first
// appears: the rows that the same select grouped by Left(id, idLength) and
// the department returns, without reading the disbursements again. Ids and
// departments are compared exactly (the codes are stored in upper case); a
// missing department is a group of its own.
RowSet disbursedPerIdPrefix(const RowSet &disbursed, int idLength);

// The fields of a sub-activity row that mainActivitiesOf reads.
struct SubActivityFields
{
    int id, dep, budget, transferIn, transferOut;
};
// Sub-activity rows summed per main activity (the first 8 characters of the
// id) and department, in the order each first appears: {main id, department,
// budget, transfer in, transfer out, net, 0.00 disbursed, name, number of
// sub-activities}, the rows that kMainActivities gives. The name is that of
// the main activity id in `names` (mis.ActivityType). Ids and departments are
// compared exactly; a missing department is a group of its own.
// With groupOfSub, the row of the result that each sub-activity row went
// into.
class CodeNames;
RowSet mainActivitiesOf(const RowSet &subs, const SubActivityFields &at, CodeNames &names,
                        QVector<int> *groupOfSub = nullptr);

// The disbursed sums per year and sub-activity (rows of year, id, amount) added
// into the field paidAt of the sub-activities and of their main activities
// (`mains`, as mainActivitiesOf made them of the same `subs`: main id in
// field 1, department in field 2). Each sum takes the department of the
// sub-activity with its year and id (years and ids compared without regard
// to case, as SQLite's NOCASE columns compare them; no department when there
// is none), and the sums are added up per id as it stands and department, in
// the order each first appears. A sub-activity takes the first of those
// groups with its case-blind id and its department (a missing department
// apart from an empty one); a main activity the first group of the same
// sums added up per the first 8 characters of the id and the department.
// Each id, department and year is numbered once and the rows meet by those
// numbers instead of by texts joined and hashed per row and merge.
void addDisbursedToSubActivities(RowSet &subs, RowSet &mains, const RowSet &sums, int yearAt, int idAt, int depAt,
                                 int paidAt);

// For each row of `sums` (year, id, ...), the row of `subs` with the same
// year and id, or -1: the rows that a left join on year and id meets (years
// and ids meet without regard to case, as SQLite's NOCASE columns do;
// PostgreSQL stores codes in upper case).
QVector<int> subActivityOf(const RowSet &sums, const RowSet &subs, int yearAt, int idAt);
