/*
 * Builds the expense report by department. read selects the department list and one year's paid
 * vouchers, summed per department, budget group and expense group. rows places each department in
 * the upper or lower block of the template with ten summed columns. planned gives the rows each
 * block needs beyond its prepared ones, and the lower block is placed after the upper block's
 * inserted rows. removeUnfilledRows then drops the prepared rows the departments left unused.
 */
#include "reports/transfer_cost/expensegroupreport.h"

#include "foundation/sqltext.h"
#include "reports/transfer_cost/expensereport.h"

#include <QVector>
#include <array>

namespace expensegroup {

QString paymentsSql(const QString &budgetYear, bool byPlanGroup)
{
    // By plan group, the expense group is character 11 of Act_Id; otherwise it is the first
    // character of PGI_ID. Either way the query returns it as PGI_ID.
    const QString group = byPlanGroup ? QStringLiteral("SubString(Act_Id,11,1)") : QStringLiteral("Left(PGI_ID,1)");
    const QString yy = QZ_SQLSTRING(expense::yearDigits(budgetYear));
    auto member = [&](const char *type, const char *column, const QString &list) {
        return QStringLiteral("(select Dep_Id,'%1' AS BGType,%2 AS PGI_ID,Sum(VC_Amount2) AS %3 from mis.v_VCPaid_Item "
                              "where Left(PaidVC_No,2)=")
                   .arg(QLatin1String(type), group, QLatin1String(column))
               + yy + QStringLiteral(" and h_Chk not IN ('x','X') and BudgetType_Id IN ") + list
               + QStringLiteral(" group by Dep_Id,") + group + QStringLiteral(") ");
    };
    // The three members differ in BGType ('1', '2', '3'), so UNION drops no rows. The rows are
    // read by position, with the amount in column 3.
    return QStringLiteral("select * from  (") + member("1", "Pay1_Amt", expense::kGroup1) + QStringLiteral(" UNION ")
           + member("2", "Pay2_Amt", expense::kGroup2) + QStringLiteral(" UNION ")
           + member("3", "Pay3_Amt", expense::kGroup3) + QStringLiteral(") a order by  Dep_Id,BGType,PGI_ID\t");
}

Data read(ReportRun &run, const QString &budgetYear, bool byPlanGroup)
{
    Data d;
    d.year = budgetYear;
    d.departments = run.select(kDepartmentsSql);
    d.payments = run.select(paymentsSql(budgetYear, byPlanGroup));
    return d;
}

bool inLowerBlock(const QString &depId)
{
    return kLowerBlockFaculties.contains(depId.left(2));
}

BlockSizes blockSizes(const Data &data)
{
    BlockSizes n;
    for (const Row &d : data.departments)
        ++(inLowerBlock(textAt(d, 0)) ? n.lower : n.upper);
    return n;
}

Planned planned(const Data &data)
{
    const BlockSizes n = blockSizes(data);
    // These are the rows to insert per block beyond the prepared ones, never negative: 12
    // departments in a block with 10 prepared rows need 2.
    return {std::max(0, n.lower - kLower.prepared), std::max(0, n.upper - kUpper.prepared)};
}

namespace {

// The first row of the lower block once the upper block's rows are inserted.
int lowerBlockStart(const Planned &p)
{
    return kLower.firstRow + p.upper;
}

} // namespace

SheetImage rows(const Data &data)
{
    // Two lists of five sums per department: budget group 1, groups 2 and 3.
    QVector<std::array<Amount, 10>> sums(data.departments.size());
    const QHash<QString, int> byId = firstRowByKey(data.departments, [](const Row &r) { return textAt(r, 0); });
    for (const Row &p : data.payments) {
        const auto found = byId.constFind(textAt(p, 0));
        if (found == byId.constEnd())
            continue;
        // Groups outside 1 to 5, or text that is not a number (toInt gives 0), are skipped, as are
        // payments of departments missing from the list.
        const int k = textAt(p, 2).trimmed().toInt();
        if (k < 1 || k > 5)
            continue;
        // BGType "1" fills sums 0 to 4, and both other groups fill sums 5 to 9. For example,
        // BGType "2" with group 3 adds to sums[7], which is written in column 10.
        const int list = textAt(p, 1) == QLatin1String("1") ? 0 : 5;
        sums[*found][size_t(list + k - 1)] += amountAt(p, 3);
    }

    SheetImage image;
    image.set(1, 2, QStringLiteral("รายงานค่าใช้จ่าย (แยกตามหน่วยงาน/หมวดรายจ่าย) ปีงบประมาณ พ.ศ. ") + data.year);
    const Planned p = planned(data);
    int upper = kUpper.firstRow, lower = lowerBlockStart(p);
    for (int i = 0; i < data.departments.size(); ++i) {
        const Row &d = data.departments.at(i);
        // r refers to the chosen block's own counter, so each block fills downward in the order of
        // the department list.
        int &r = inLowerBlock(textAt(d, 0)) ? lower : upper;
        image.set(r, 2, d.value(1));
        for (int c = 0; c < 10; ++c)
            image.set(r, 3 + c, sums[i][size_t(c)].toValue());
        ++r;
    }
    // A block without departments loses both prepared rows, and with them
    // the rows its totals add up: its totals row (right below the block)
    // gets the sums of no department instead.
    const BlockSizes n = blockSizes(data);
    auto noTotals = [&](int totalsRow) {
        for (int c = 3; c <= 12; ++c)
            image.set(totalsRow, c, 0.0);
    };
    if (n.upper == 0)
        noTotals(ReportRun::blockEnd(kUpper.firstRow, n.upper, kUpper.prepared) + 1);
    if (n.lower == 0)
        noTotals(ReportRun::blockEnd(lowerBlockStart(p), n.lower, kLower.prepared) + 1);
    return image;
}

void removeUnfilledRows(ReportRun &run, const Data &data)
{
    const BlockSizes n = blockSizes(data);
    // The lower block is handled first, because removing upper rows first would shift the lower
    // block away from lowerBlockStart.
    run.removeUnfilledRows(lowerBlockStart(planned(data)), kLower.prepared, n.lower);
    run.removeUnfilledRows(kUpper.firstRow, kUpper.prepared, n.upper);
}

} // namespace expensegroup
