#pragma once
// A small hand-made budget year for the disbursement report tests, and the
// rules by which a filled sheet is checked against the cells worked out by
// hand.
//
// The year 2562 (DB_MIS1), as of 15/05/2562 (2019-05-15):
//   faculties 01000 "คณะครุศาสตร์", 02000 "คณะวิทยาศาสตร์"; departments 01001,
//   01002, 02001 with names; 03001 has sub-activities but neither a name nor a
//   faculty row.
//   budget types 1 "งบประมาณแผ่นดิน", 2 "เงินรายได้", 3 "ศูนย์ฝึก" (no amounts).
//   main activities 10101010 "กิจกรรมหลัก ก", 20101010 "กิจกรรมหลัก ข";
//   10101020 has no name.
//   sub-activities (budget, transfer in, transfer out):
//     A1 101010101011 01001 1000 100  0   "งานย่อย 1"
//     A2 101010201011 01001  500   0 50   "งานย่อย 2"
//     A3 101010101012 01002 2000   0  0   "งานย่อย 3"
//     A4 201010101061 01001  300   0  0   "งานย่อย 4"  (expense category 61)
//     A5 101010101013 02001    0   0  0   no name
//     A6 201010101012 03001  400   0  0   "งานย่อย 6"
//   disbursements: A1 200 on 2019-05-15, A1 150 on 2019-05-16, A1 25 on
//   2019-10-01, A3 300 on 2018-11-01, A3 10 on 2019-03-31, A3 20 on
//   2019-04-01, A3 50 on 2019-02-01 cancelled, A4 100 on 2019-01-10, A6 40
//   on 2018-09-15.
#include "expectedcells.h"
#include "foundation/value.h"
#include "reportyear.h"
#include "reports/disbursement/rowconventions.h"
#include "sheetdump.h"

#include <QString>

class FixtureYear : public ReportYear
{
public:
    explicit FixtureYear(budgetdb::TestDb::Backend backend);

    // The templates BGReport1, BGReport2 and BGReport4 carry the marker
    // text in cell (12, 26), below their prepared rows.
    static int markerColumn() { return ExpectedSheet::kMarkerColumn; }
};

// A filled sheet against its reviewed dump in tests/reports/disbursement/dumps/.
inline QString compareDump(const QString &path, const QString &name)
{
    return compareDump(path, QStringLiteral("tests/reports/disbursement/dumps"), name);
}

// The merge of the disbursed sums with their departments as the reports did
// it before the numbered keys, kept as the reference that the faster merge
// (addDisbursedToSubActivities) is compared with.
//
// Fields 1 and 2 as a key of an id and a department that tells a missing
// department from an empty one, for mergeDisbursed into rows grouped by id
// and department; and the same with the id case-blind.
QString keyOfIdAndDepartment(const Row &row);
QString keyOfIdAndDepartmentUpper(const Row &row);
// The disbursed sums per sub-activity (rows of year, id, amount, as the
// select grouped by year and id gives them), each with the department of the
// sub-activity of `subs` with the same year and id (no value when there is
// none), summed per id and department in the order each first appears: the
// rows {id, department, amount} of the same sums left-joined to the
// sub-activities and grouped by id and department in SQL. The join meets
// years and ids without regard to case (as SQLite's NOCASE columns do); the
// grouping compares them exactly.
RowSet disbursedWithDepartments(const RowSet &sums, const RowSet &subs, int yearAt, int idAt, int depAt);
