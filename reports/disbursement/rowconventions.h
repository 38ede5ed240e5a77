#pragma once
// The row conventions of the disbursement reports: percent disbursed,
// remaining balance, the five figures of a budget row and the merge of the
// disbursed sums into the amounts rows.
#include "foundation/value.h"
#include "reports/common/reportrun.h"
#include "reports/common/sheetimage.h"

#include <QVector>

// Percent disbursed: QZ_DIV(disbursed × 100, net budget), 0 for a net budget
// of 0, unrounded.
double percentOf(double disbursed, double netBudget);
double percentOf(Amount disbursed, Amount netBudget);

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
// Fields 1 and 2 as a key of an id and a department that tells a missing
// department from an empty one (keyOfFields12 makes both the id alone), for
// the merges into rows grouped by id and department; and the same with the
// id in upper case.
QString keyOfIdAndDepartment(const Row &row);
QString keyOfIdAndDepartmentUpper(const Row &row);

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

// The disbursed sums per sub-activity (rows of year, id, amount, as the
// select grouped by year and id gives them), each with the department of the
// sub-activity of `subs` with the same year and id (no value when there is
// none), summed per id and department in the order each first appears: the
// rows {id, department, amount} of the same sums left-joined to the
// sub-activities and grouped by id and department in SQL, without the join.
// The join meets years and ids without regard to case (as SQLite's NOCASE
// columns do); the grouping compares them exactly, as disbursedPerIdPrefix
// does (codes are stored in upper case).
RowSet disbursedWithDepartments(const RowSet &sums, const RowSet &subs, int yearAt, int idAt, int depAt);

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
// field 1, department in field 2), with the rows and the sums of
//     subPaid = disbursedWithDepartments(sums, subs, yearAt, idAt, depAt);
//     mergeDisbursed(subs, subPaid, paidAt, keyOfIdAndDepartmentUpper);
//     mergeDisbursed(mains, disbursedPerIdPrefix(subPaid, 8), paidAt, keyOfIdAndDepartmentUpper);
// for sub-activities whose id and department are fields 1 and 2 (idAt 0,
// depAt 1). Each id, department and year is numbered once and the rows meet
// by those numbers instead of by texts joined and hashed per row and merge.
void addDisbursedToSubActivities(RowSet &subs, RowSet &mains, const RowSet &sums, int yearAt, int idAt, int depAt,
                                 int paidAt);

// For each row of `sums` (year, id, ...), the row of `subs` with the same
// year and id, or -1: the rows that a left join on year and id meets (years
// and ids meet without regard to case, as SQLite's NOCASE columns do;
// PostgreSQL stores codes in upper case).
QVector<int> subActivityOf(const RowSet &sums, const RowSet &subs, int yearAt, int idAt);
