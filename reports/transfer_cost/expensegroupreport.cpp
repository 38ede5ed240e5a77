#include "reports/transfer_cost/expensegroupreport.h"

#include "foundation/sqltext.h"
#include "reports/transfer_cost/expensereport.h"

#include <QVector>
#include <array>

namespace expensegroup {

QString paymentsSql(const QString &budgetYear, bool byPlanGroup)
{
    const QString group = byPlanGroup ? QStringLiteral("SubString(Act_Id,11,1)") : QStringLiteral("Left(PGI_ID,1)");
    const QString yy = QZ_SQLSTRING(expense::yearDigits(budgetYear));
    auto member = [&](const char *type, const char *column, const QString &list) {
        return QStringLiteral("(select Dep_Id,'%1' AS BGType,%2 AS PGI_ID,Sum(VC_Amount2) AS %3 from mis.v_VCPaid_Item "
                              "where Left(PaidVC_No,2)=")
                   .arg(QLatin1String(type), group, QLatin1String(column))
               + yy + QStringLiteral(" and h_Chk not IN ('x','X') and BudgetType_Id IN ") + list
               + QStringLiteral(" group by Dep_Id,") + group + QStringLiteral(") ");
    };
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

Planned planned(const Data &data)
{
    int lower = 0, upper = 0;
    for (const Row &d : data.departments)
        ++(inLowerBlock(textAt(d, 0)) ? lower : upper);
    return {std::max(0, lower - kLower.prepared), std::max(0, upper - kUpper.prepared)};
}

SheetImage rows(const Data &data)
{
    // Two lists of five sums per department: budget group 1, groups 2 and 3.
    QVector<std::array<Amount, 10>> sums(data.departments.size());
    const QHash<QString, int> byId = firstRowByKey(data.departments, [](const Row &r) { return textAt(r, 0); });
    for (const Row &p : data.payments) {
        const auto found = byId.constFind(textAt(p, 0));
        if (found == byId.constEnd())
            continue;
        const int k = textAt(p, 2).trimmed().toInt();
        if (k < 1 || k > 5)
            continue;
        const int list = textAt(p, 1) == QLatin1String("1") ? 0 : 5;
        sums[*found][size_t(list + k - 1)] += amountAt(p, 3);
    }

    SheetImage image;
    image.set(1, 2, QStringLiteral("รายงานค่าใช้จ่าย (แยกตามหน่วยงาน/หมวดรายจ่าย) ปีงบประมาณ พ.ศ. ") + data.year);
    const Planned p = planned(data);
    int upper = 6, lower = 9 + p.upper;
    for (int i = 0; i < data.departments.size(); ++i) {
        const Row &d = data.departments.at(i);
        int &r = inLowerBlock(textAt(d, 0)) ? lower : upper;
        image.set(r, 2, d.value(1));
        for (int c = 0; c < 10; ++c)
            image.set(r, 3 + c, sums[i][size_t(c)].toValue());
        ++r;
    }
    return image;
}

} // namespace expensegroup
