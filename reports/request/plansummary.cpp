/*
 * print connects to DB_MIS2, and read fetches the expense marks and the activity rows. rows lays
 * these out under four header levels, and projectsummary::fill writes the sheet. ExpenseMarks
 * keeps a reference to the mark list, so that RowSet must outlive it, as data.marks does while
 * rows() runs.
 */
#include "reports/request/plansummary.h"

#include "reports/core/requestactivityquery.h"

namespace byplan {

namespace {

using projectsummary::headerLevel;

// These are field indices in the order of fields(). kAmounts is where the eleven amount fields
// begin.
enum { kPlan, kPlanName, kOutput, kOutputName, kProject, kProjectName, kRequest, kRequestName, kAmounts };

// Fields of the expense-mark list.
enum { kMarkProject, kMarkActivity, kMarkPaid };

constexpr int kMarkColumn = 14;

QString trimmedMarkId(const Row &mark)
{
    return textAt(mark, kMarkProject).trimmed();
}

// Only the row's GPaid text decides, by exact equality with "4".
QString markOf(const Row &first)
{
    return textAt(first, kMarkPaid) == QLatin1String("4") ? QStringLiteral("เงินอุดหนุน")
                                                          : QStringLiteral("รายจ่ายอื่น");
}

} // namespace

QString sql(const Input &in)
{
    return requestquery::build(requestquery::planSummary(in.budgetType, in.department));
}

QStringList fields()
{
    return QStringList{QStringLiteral("PlanType_Id"),    QStringLiteral("PlanType_Name"),
                       QStringLiteral("PlanSubType_Id"), QStringLiteral("PlanSubType_Name"),
                       QStringLiteral("ProjectType_Id"), QStringLiteral("ProjectType_Name"),
                       QStringLiteral("Project_Id"),     QStringLiteral("Project_Name")}
           + projectsummary::amountFields();
}

Data read(ReportRun &run, const Input &in)
{
    Data d;
    d.marks = run.select(kMarksSql);
    d.rows = run.select(sql(in), fields());
    return d;
}

// firstRowByKey maps each trimmed Project_Id to its first row. Because the list is ordered by
// Project_Id and Act_No, that row is the first activity in the query's order.
ExpenseMarks::ExpenseMarks(const RowSet &marks)
    : m_marks(marks)
    , m_first(firstRowByKey(marks, trimmedMarkId))
{
}

QString ExpenseMarks::of(const QString &projectId) const
{
    // The looked-up id is trimmed as well, so " P01 " finds the entry stored under "P01". A miss
    // gives an empty QString.
    const auto it = m_first.constFind(projectId.trimmed());
    return it == m_first.cend() ? QString() : markOf(m_marks.at(*it));
}

QString GETPGPAID(const QString &projectId, const RowSet &marks)
{
    return ExpenseMarks(marks).of(projectId);
}

SheetImage rows(const Data &data, const Input &in)
{
    SheetImage image;
    projectsummary::writeTitles(image, in);
    const ExpenseMarks marks(data.marks);

    // The header is replaced by a wrapper. writeName is copied into the wrapper by value, because
    // capturing request.header itself would make the new header call itself.
    BreakLevel request = headerLevel(kRequest, 4, [](const Row &r) {
        return textAt(r, kRequest).trimmed() + QLatin1Char(' ') + textAt(r, kRequestName);
    });
    const auto writeName = request.header;
    request.header = [&, writeName](SheetImage &sheet, int at, const Row &row) {
        writeName(sheet, at, row);
        sheet.set(at, kMarkColumn, marks.of(textAt(row, kRequest)));
        return true;
    };
    const QList<BreakLevel> levels{
        headerLevel(kPlan, 1, [](const Row &r) { return textAt(r, kPlanName); }),
        headerLevel(kOutput, 2, [](const Row &r) { return textAt(r, kOutputName); }),
        headerLevel(kProject, 3, [](const Row &r) { return textAt(r, kProjectName); }),
        request,
    };
    projectsummary::writeGroups(image, data.rows, levels, kAmounts);
    return image;
}

void print(ReportRun &run, const Input &in)
{
    run.connect(std::make_unique<DB_MIS2>());
    const Data data = read(run, in);
    if (data.rows.isEmpty())
        return run.noData();
    projectsummary::fill(run, kFrame, int(data.rows.size()), rows(data, in));
}

} // namespace byplan
