#include "reports/disbursement/projectreport.h"

#include "reports/core/controlbreak.h"
#include "reports/core/codenames.h"
#include "reports/disbursement/reportsql.h"
#include "reports/disbursement/rowconventions.h"

#include <QHash>
#include <optional>

namespace byproject {

namespace {

using namespace reportsql;

const QString kBudgetTypes = QStringLiteral("select * from mis.BudgetType order by BudgetType_Id");
const QString kSubActivities = QStringLiteral(
    "select act_id,dep_id,Budget_Amt,TransferIn_Amt,TransferOut_Amt,"
    "Budget_Amt+TransferIn_Amt-TransferOut_Amt AS Balance_Amt,0.00 AS Paid_Amt,act_name,Budget_Year "
    "from mis.Activity order by dep_id,act_id");

// Fields (from 0) of a main-activity or sub-activity row.
enum { kId = 0, kDep = 1, kFiguresFrom = 2, kPaid = 6, kName = 7, kYear = 8 };

// The first row of each value of field 1, for the header look-ups.
QHash<QString, int> firstById(const RowSet &rows)
{
    return firstRowByKey(rows, [](const Row &r) { return textAt(r, 0); });
}

// "id name", or the id alone when the row has no name; after `lead`. Made
// in one piece: a sheet has one such text per row.
QString idAndName(const Row &row, QLatin1String lead = {})
{
    const QString id = textAt(row, kId);
    const bool named = row.size() > kName && !isEmptyValue(row.at(kName));
    if (!named && lead.isEmpty())
        return id;
    const QString name = named ? textAt(row, kName) : QString();
    QString text;
    text.reserve(lead.size() + id.size() + (named ? 1 + name.size() : 0));
    text.append(lead).append(id);
    if (named)
        text.append(QLatin1Char(' ')).append(name);
    return text;
}

// The text of a field (textAt) as a view, without a copy for a text.
QStringView fieldView(const Row &row, int index, QString &keep)
{
    const Value &v = row.at(index);
    if (v.typeId() == QMetaType::QString)
        return *static_cast<const QString *>(v.constData());
    keep = textAt(row, index);
    return keep;
}

// Whether a1 + " " + b1 and a2 + " " + b2 are the same text, without
// joining them.
bool sameJoined(QStringView a1, QStringView b1, QStringView a2, QStringView b2)
{
    if (a1.size() + b1.size() != a2.size() + b2.size())
        return false;
    if (a1.size() == a2.size())
        return a1 == a2 && b1 == b2;
    const auto at = [](QStringView a, QStringView b, qsizetype i) {
        return i < a.size() ? a[i] : i == a.size() ? QChar(u' ') : b[i - a.size() - 1];
    };
    for (qsizetype i = 0, n = a1.size() + 1 + b1.size(); i < n; ++i)
        if (at(a1, b1, i) != at(a2, b2, i))
            return false;
    return true;
}

// The sub-activities by the main-activity id (the first 8 characters of the
// id) + " " + department text: each row's key numbered, the rows of one key
// in a run from the first. Rows come by department and id, so a row's key
// is mostly that of the row before and is compared without being made.
class SubsByMain
{
public:
    explicit SubsByMain(const RowSet &subs)
        : m_keyOf(subs.size())
    {
        QString keepId, keepDep, lastKeepId, lastKeepDep;
        QStringView prevId, prevDep;
        for (int i = 0; i < subs.size(); ++i) {
            const Row &r = subs.at(i);
            // Out of range fields read as no text, as textAt gives them.
            const QStringView id = r.size() > kId ? fieldView(r, kId, keepId).left(8) : QStringView();
            const QStringView dep = r.size() > kDep ? fieldView(r, kDep, keepDep) : QStringView();
            if (i > 0 && sameJoined(id, dep, prevId, prevDep)) {
                m_keyOf[i] = m_keyOf.at(i - 1);
            } else {
                QString key;
                key.reserve(id.size() + 1 + dep.size());
                key.append(id).append(QLatin1Char(' ')).append(dep);
                int &n = m_number[key];
                if (n == 0) {
                    m_first.append(i);
                    n = int(m_first.size());
                }
                m_keyOf[i] = n - 1;
            }
            // The views of this row stay valid while the next is read.
            std::swap(lastKeepId, keepId);
            std::swap(lastKeepDep, keepDep);
            prevId = id;
            prevDep = dep;
        }
    }
    // The number of a key, -1 when no row has it.
    int numberOf(const QString &key) const { return m_number.value(key, 0) - 1; }
    int first(int number) const { return m_first.at(number); }
    int keyOf(int row) const { return m_keyOf.at(row); }

private:
    QHash<QString, int> m_number; // plus one
    QVector<int> m_first;
    QVector<int> m_keyOf;
};

// A level keyed on part of a main-activity row, compared exactly, whose
// header is the caption of the key's row in a list (none when the list lacks
// it), bold in its caption column.
BreakLevel headerLevel(std::function<QString(const Row &)> key, const QString &sentinel, int column,
                       std::function<std::optional<QString>(const QString &key)> caption)
{
    BreakLevel level;
    level.key = key;
    level.sentinel = sentinel;
    level.match = BreakLevel::Match::Exact;
    level.header = [key, column, caption](SheetImage &image, int at, const Row &row) {
        const std::optional<QString> text = caption(key(row));
        if (!text)
            return false;
        image.set(at, column, *text);
        return true;
    };
    level.boldFrom = level.boldTo = column;
    return level;
}

} // namespace

Data read(ReportRun &run, const Input &in)
{
    Data data;
    const dbaccess::SqlDialect sql = run.db().sqlDialect();
    // The selects run at the same time, each on a connection of its own; the
    // longest on the run's.
    if (in.bySubActivity) {
        QList<RowSet> sets = run.selectTogether(
            {kSubActivities,
             paidPerActivitySelect(sql) + QStringLiteral("CutPaid_Date<='") + in.asOfSql + QStringLiteral("'")
                 + kPaidPerActivityGroup,
             kBudgetTypes, kFacultiesWithBlankIds, kDepartments, CodeNames::selectAll(kMainActivityNames)});
        data.subs = std::move(sets[0]);
        data.types = std::move(sets[2]);
        data.faculties = std::move(sets[3]);
        data.departments = std::move(sets[4]);
        // The main activities are those of the sub-activities, summed in
        // memory: the sub-activities come by department and id, so each
        // main activity first appears in the order of department and main
        // activity id that kMainActivities + kByDepartment gives.
        CodeNames mainNames(run, kMainActivityNames, sets.at(5));
        data.mains = mainActivitiesOf(data.subs, {kId, kDep, kFiguresFrom, kFiguresFrom + 1, kFiguresFrom + 2}, mainNames);
        // The sums per year and sub-activity, given the department of the
        // sub-activity in memory instead of by a join, added into the
        // sub-activities and their main activities. A row without a
        // department takes the sum of that group, not that of the group with
        // an empty department.
        addDisbursedToSubActivities(data.subs, data.mains, sets.at(1), kYear, kId, kDep, kPaid);
        return data;
    }
    QList<RowSet> sets = run.selectTogether({mainActivitiesSelect(sql) + kByDepartment,
                                                   mainPaidHead(sql) + in.asOfSql + kMainPaidTail, kBudgetTypes,
                                                   kFacultiesWithBlankIds, kDepartments});
    data.mains = std::move(sets[0]);
    data.types = std::move(sets[2]);
    data.faculties = std::move(sets[3]);
    data.departments = std::move(sets[4]);
    mergeDisbursed(data.mains, sets.at(1), kPaid, keyOfFields12Upper);
    return data;
}

int plannedRows(const Data &data)
{
    return int(data.mains.size() + data.faculties.size() + data.departments.size()
               + data.types.size() * data.faculties.size() + data.subs.size());
}

SheetImage rows(const Data &data, const Input &in)
{
    SheetImage image;
    if (in.bySubActivity)
        image.set(1, 1, QStringLiteral("รายงานการเบิกจ่ายงบประมาณ (แยกตามกิจกรรมหลัก/กิจกรรมรอง)"));
    image.set(2, 1, ReportRun::asOfHeading(in.asOfText));

    const QHash<QString, int> typeAt = firstById(data.types);
    const QHash<QString, int> facultyAt = firstById(data.faculties);
    const QHash<QString, int> departmentAt = firstById(data.departments);
    // Sub-activities by main-activity id + " " + dep_id, as read.
    const SubsByMain subsByMain(data.subs);

    // The caption of the key's row in a list; none when the list lacks it.
    auto lookUp = [](const QHash<QString, int> &at, const RowSet &rows, std::function<QString(const Row &)> text) {
        return [&at, &rows, text](const QString &key) -> std::optional<QString> {
            const auto it = at.constFind(key);
            if (it == at.cend())
                return std::nullopt;
            return text(rows.at(*it));
        };
    };
    const QList<BreakLevel> levels{
        headerLevel([](const Row &m) { return textAt(m, kDep).left(2); }, QStringLiteral("XX"), 1,
                    lookUp(facultyAt, data.faculties, [](const Row &f) { return textAt(f, 1); })),
        headerLevel([](const Row &m) { return textAt(m, kDep); }, QStringLiteral("XXXXX"), 2,
                    lookUp(departmentAt, data.departments, [](const Row &d) { return textAt(d, 1); })),
        headerLevel([](const Row &m) { return textAt(m, kId).left(1); }, QStringLiteral("-"), 2,
                    lookUp(typeAt, data.types, [](const Row &t) {
                        return QStringLiteral("   *** ") + textAt(t, 1).trimmed() + QStringLiteral(" ***");
                    })),
    };
    ControlBreak br(image, levels, 0, 5);
    for (const Row &m : data.mains) {
        br.add(m, {}, [&](ControlBreak &b) {
            image.set(b.nextRow(), 2, idAndName(m));
            writeFigures(image, b.nextRow(), 3, figuresAt(m, kFiguresFrom));
            b.advance();
            if (!in.bySubActivity)
                return;
            const int key = subsByMain.numberOf(textAt(m, kId) + QLatin1Char(' ') + textAt(m, kDep));
            if (key < 0)
                return;
            for (int i = subsByMain.first(key); i < data.subs.size() && subsByMain.keyOf(i) == key; ++i) {
                image.set(b.nextRow(), 2, idAndName(data.subs.at(i), QLatin1String("   - ")));
                writeFigures(image, b.nextRow(), 3, figuresAt(data.subs.at(i), kFiguresFrom));
                b.advance();
            }
        });
    }
    br.finish();
    return image;
}

} // namespace byproject
