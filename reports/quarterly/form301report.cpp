#include "reports/quarterly/form301report.h"

#include "foundation/numbers.h"
#include "foundation/parallel.h"
#include "foundation/seams.h"
#include "foundation/thaidate.h"
#include "reports/core/codenames.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>

namespace form301 {

namespace {

QString typeFilterOf(const Input &in)
{
    return in.types.filter.isEmpty() ? QStringLiteral(" ") : in.types.filter;
}

// The names of one code table by parts of codes: the rows come sorted by
// budget type, department and id, so most parts of an id, the department and
// the fund are those of the row before (CodeNames::ofLast).
class LastNames
{
public:
    LastNames(ReportRun &run, const char *table, const char *key, const char *name)
        : m_names(run, table, key, name)
    {
    }

    // The name of the part of a code from character `from` (1 on), `n`
    // characters (-1: to its end), as the look-up views cut it; no value for
    // no code.
    Value of(const Value &code, int from = 1, int n = -1)
    {
        if (isEmptyValue(code))
            return Value();
        const QString text = isText(code) ? *static_cast<const QString *>(code.constData()) : code.toString();
        return m_names.ofLast(QStringView(text).mid(from - 1, n));
    }

private:
    CodeNames m_names;
};

// The fields of the quarter layout's sub-activities, in the order
// quarterSql selects them, and the column of each in the layout; qView is
// the id of the row of mis.v_Activity2 that the row met (quarterSql), or
// the first of its names (quarterJoinedSql).
enum QuarterSource { qAct, qName, qBudget, qIn, qOut, qPaid, qChangeDue, qRemark, qProject, qDep, qFund, qYear, qView };
constexpr int kQuarterColumnOf[qView] = {1, 2, 3, 4, 5, 11, 13, 14, 15, 22, 26, -1};
constexpr int kQuarterCutFrom = 7; // Cut_Amt1..4 in columns 7..10
constexpr int kQuarterTypeName = 0, kQuarterDepName = 23;

const char *const kQuarterColumns = "a.Act_Id,a.Act_Name,a.Budget_Amt,a.TransferIn_Amt,a.TransferOut_Amt,a.Paid_Amt,"
                                    "a.ChangeDue_Amt,a.Remark,a.Project_Id,a.Dep_Id,a.Fund_Id,a.Budget_Year,";

// The names of the quarter layout that mis.v_Activity2 gives, and the
// column of each.
const char *const kQuarterViewNames[] = {"ActivityType_Name", "ProjectType_Name", "PlanSubType_Name", "PlanType_Name",
                                         "PaidSubType_Name",  "PaidType_Name",    "DepSubType_Name",  "DepType_Name",
                                         "Fund_Name",         "FundType_Name"};
constexpr int kQuarterViewColumnOf[] = {16, 17, 18, 19, 20, 21, 25, 24, 27, 28};
static_assert(std::size(kQuarterViewNames) == std::size(kQuarterViewColumnOf));

// What the date-range layout takes from mis.v_Activity2 (b): the budget
// type's name (column 1), the sub-activity's name (3), then its remark (11)
// to the fund type (25).
const char *const kRangeViewNames[] = {"BudgetType_Name",  "Act_Name",      "Remark",          "Project_Id",
                                       "ActivityType_Name", "ProjectType_Name", "PlanSubType_Name", "PlanType_Name",
                                       "PaidSubType_Name", "PaidType_Name",  "Dep_Id",          "Dep_Name",
                                       "DepType_Name",     "DepSubType_Name", "Fund_Id",         "Fund_Name",
                                       "FundType_Name"};
constexpr int kRangeViewColumnOf[] = {0, 2, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
static_assert(std::size(kRangeViewNames) == std::size(kRangeViewColumnOf));

// "b.x,b.y..." of a list of the view's columns.
template <size_t N>
QString viewColumns(const char *const (&names)[N], const char *alias)
{
    QStringList out;
    for (const char *name : names)
        out << QLatin1String(alias) + QLatin1Char('.') + QLatin1String(name);
    return out.join(QLatin1Char(','));
}

// The rows of mis.v_Activity2 (id, then `count` columns) by their ids as the
// view gives them, taken one by one as they are read. A row of a report
// that met a row of the view in SQL has that row's id, as the database
// handed it over; the view's own rows, read apart, give that row's names.
// That holds while no two rows of the view have the same id: otherwise
// pairedWith() is false and the report joins the names in SQL. The names
// repeat (a main activity's for all its sub-activities): each text is kept
// once, shared by the rows that have it, so that the report's rows and
// sheet hold each once instead of once per row.
class ViewNames
{
public:
    explicit ViewNames(int count)
        : m_count(count)
    {
    }

    void add(const Row &row)
    {
        const Value &id = row.value(0);
        if (!m_unique || isEmptyValue(id))
            return; // a row without an id meets no sub-activity
        const QString text = textAt(row, 0);
        if (m_at.contains(text)) {
            m_unique = false;
            return;
        }
        m_at.insert(text, qsizetype(m_values.size()));
        for (int i = 1; i <= m_count; ++i) {
            Value v = row.value(i);
            if (isText(v) && !v.isNull()) {
                const QString &name = *static_cast<const QString *>(v.constData());
                const auto known = m_texts.constFind(name);
                if (known == m_texts.cend())
                    m_texts.insert(name);
                else
                    v = *known;
            }
            m_values.push_back(std::move(v));
        }
    }

    bool unique() const { return m_unique; }

    // The columns of the view's row of an id, nullptr for none.
    const Value *of(const Value &id) const
    {
        if (isEmptyValue(id))
            return nullptr;
        const auto it = m_at.constFind(isText(id) ? *static_cast<const QString *>(id.constData()) : id.toString());
        return it == m_at.cend() ? nullptr : &m_values[size_t(*it)];
    }

private:
    int m_count;
    QHash<QString, qsizetype> m_at;
    std::vector<Value> m_values;
    QSet<QString> m_texts;
    bool m_unique = true;
};

// The columns that a layout takes from mis.v_Activity2 (names[i] into the
// layout's column columns[i]), read in parts beside the sub-activities: each
// part one select of the view's id and some of the columns, on a connection
// of its own. The view gives each column of each row (on SQLite a look-up
// per name and row), so the parts share that work out among the
// processors: two for the ten names by quarter, three for the seventeen
// columns by dates.
class ViewParts
{
public:
    template <size_t N>
    ViewParts(const char *const (&names)[N], const int (&columns)[N], int parts)
        : m_names(names)
        , m_columns(columns)
        , m_count(int(N))
        , m_partCount(parts)
    {
        for (int p = 0; p < m_partCount; ++p)
            m_parts.emplace_back(end(p) - begin(p));
    }

    // The select of each part.
    QStringList selects() const
    {
        QStringList out;
        for (int p = 0; p < m_partCount; ++p) {
            QStringList columns{QStringLiteral("b.Act_Id")};
            for (int i = begin(p); i < end(p); ++i)
                columns << QStringLiteral("b.") + QLatin1String(m_names[i]);
            out << QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from mis.v_Activity2 b");
        }
        return out;
    }

    void add(int part, const Row &row) { m_parts[size_t(part)].add(row); }
    void ran(int part) { m_ran |= 1u << part; }

    // Every part was read whole, with no two rows of one id.
    bool usable() const
    {
        for (int p = 0; p < m_partCount; ++p) {
            if (!(m_ran & (1u << p)) || !m_parts[size_t(p)].unique())
                return false;
        }
        return true;
    }

    // The names of the view's row of an id (none for no id) into their
    // columns. False when a part lacks the id: the parts and the rows were
    // not read from the same rows of the view.
    bool put(Row &r, const Value &viewId) const
    {
        for (int p = 0; p < m_partCount; ++p) {
            const Value *names = m_parts[size_t(p)].of(viewId);
            if (!names && !isEmptyValue(viewId))
                return false;
            for (int i = begin(p); i < end(p); ++i)
                r[m_columns[i]] = names ? names[i - begin(p)] : Value();
        }
        return true;
    }

private:
    int begin(int part) const { return m_count * part / m_partCount; }
    int end(int part) const { return m_count * (part + 1) / m_partCount; }

    const char *const *m_names;
    const int *m_columns;
    int m_count;
    int m_partCount;
    std::vector<ViewNames> m_parts;
    unsigned m_ran = 0;
};

// Reads the selects and the view's parts at the same time, the parts into
// `view` row by row; the selects come back whole. The parts, the longest
// reads, go to the readers first (there are fewer readers than selects).
QList<RowSet> readWithView(ReportRun &run, const QStringList &sqls, ViewParts &view)
{
    const QStringList parts = view.selects();
    const qsizetype count = parts.size();
    // Index i of the selects sent: 0 the first of sqls, 1..count the parts,
    // then the rest of sqls.
    const auto partOf = [count](qsizetype i) { return i >= 1 && i <= count ? int(i - 1) : -1; };
    const auto selectOf = [count](qsizetype i) { return i == 0 ? qsizetype(0) : i - count; };
    std::vector<RowSet> others(static_cast<size_t>(sqls.size()));
    const QList<RowSet> read = run.selectTogether(
        QStringList{sqls.first()} + parts + sqls.mid(1),
        [&](qsizetype i, RowSet &) {
            if (partOf(i) >= 0)
                view.ran(partOf(i));
        },
        [&](qsizetype i, Row &&row) {
            if (partOf(i) >= 0)
                view.add(partOf(i), row);
            else
                others[size_t(selectOf(i))].append(std::move(row));
        });
    QList<RowSet> out{read.first()};
    // Every select ran: a failed one throws.
    for (qsizetype i = 1; i < sqls.size(); ++i)
        out.append(std::move(others[size_t(i)]));
    return out;
}

} // namespace

Types chooseTypes(const quarterly::TypeChoice &choice, bool allTypes)
{
    Types t;
    if (allTypes)
        return t;
    QStringList names;
    for (const quarterly::BudgetType &type : choice.ticked)
        names << type.name;
    t.names = names.join(QStringLiteral(", "));
    // A ticked type with a blank name adds its id but no name: only the
    // names decide whether a condition applies.
    if (!t.names.isEmpty() && !choice.literals.isEmpty())
        t.filter = QStringLiteral(" where left(a.Act_Id,1) in (") + choice.literals + QStringLiteral(") ");
    return t;
}

QStringList quarterFields()
{
    return {"BudgetType_Name", "Act_Id", "Act_Name", "Budget_Amt", "TransferIn_Amt", "TransferOut_Amt",
            "Income_Amt", "Cut_Amt1", "Cut_Amt2", "Cut_Amt3", "Cut_Amt4", "Paid_Amt", "BudgetType_Id",
            "ChangeDue_Amt", "Remark", "Project_Id", "ActivityType_Name", "ProjectType_Name", "PlanSubType_Name",
            "PlanType_Name", "PaidSubType_Name", "PaidType_Name", "Dep_Id", "Dep_Name", "DepType_Name",
            "DepSubType_Name", "Fund_Id", "Fund_Name", "FundType_Name"};
}

QStringList rangeFields()
{
    return {"BudgetType_Name", "Act_Id", "Act_Name", "Budget_Amt", "TransferIn_Amt", "TransferOut_Amt",
            "Total_Amt", "Cut_Amt", "Balan_Amt", "Actual_Amt", "Remark", "Project_Id", "ActivityType_Name",
            "ProjectType_Name", "PlanSubType_Name", "PlanType_Name", "PaidSubType_Name", "PaidType_Name", "Dep_Id",
            "Dep_Name", "DepType_Name", "DepSubType_Name", "Fund_Id", "Fund_Name", "FundType_Name"};
}

QString quarterSql(const Input &in)
{
    // The fields of QuarterSource: each sub-activity once per row of
    // mis.v_Activity2 with its id, with that row's id (the names come from
    // quarterNamesSql, the disbursed sums from quarterPaidSql, the names of
    // the budget type and the department from their tables: readQuarters).
    return QStringLiteral("select ") + QLatin1String(kQuarterColumns)
        + QStringLiteral("v.Act_Id AS View_Act_Id from mis.Activity a left join mis.v_Activity2 v on a.Act_Id=v.Act_Id")
        + typeFilterOf(in) + QStringLiteral("order by substring(a.Act_Id,1,1),substring(a.Dep_Id,1,2),a.Dep_Id,a.Act_id ");
}

QString quarterJoinedSql(const Input &in)
{
    return QStringLiteral("select ") + QLatin1String(kQuarterColumns) + viewColumns(kQuarterViewNames, "v")
        + QStringLiteral(" from mis.Activity a left join mis.v_Activity2 v on a.Act_Id=v.Act_Id") + typeFilterOf(in)
        + QStringLiteral("order by substring(a.Act_Id,1,1),substring(a.Dep_Id,1,2),a.Dep_Id,a.Act_id ");
}

QStringList quarterNamesSql()
{
    return ViewParts(kQuarterViewNames, kQuarterViewColumnOf, 2).selects();
}

QString quarterPaidSql(const Input &in)
{
    const QList<quarterly::Quarter> quarters = quarterly::quartersOf(in.budgetYear);
    QStringList sums;
    for (int q = 0; q < 4; ++q)
        sums << QStringLiteral("sum(case when p.CutPaid_Date>='%1' and p.CutPaid_Date<='%2' then isnull(p.Cut_Amt,0.00) else 0.00 end) AS Cut_Amt%3")
                    .arg(quarters[q].dateStart, quarters[q].dateEnd)
                    .arg(q + 1);
    // No date range here: a disbursement outside the quarters adds 0.00
    // to each, and without it the sums read the index of (year,
    // sub-activity, date, mark, amount) alone, in group order.
    return QStringLiteral("select p.Budget_Year,p.Act_Id,") + sums.join(QLatin1Char(','))
        + QStringLiteral(" from mis.ActivityPaid p where p.chk not IN ('x','X') group by p.Budget_Year,p.Act_Id");
}

QString rangeSql(const Input &in)
{
    // b: every row of mis.v_Activity2 with the sub-activity's id.
    return QStringLiteral("select b.Budget_Year,Left(a.Act_Id,1) AS BudgetType_Id,b.BudgetType_Name,a.Act_Id,b.Act_Name,"
                          "a.Budget_Amt,a.TransferIn_Amt,a.TransferOut_Amt,a.Total_Amt,a.Cut_Amt,a.Balan_Amt,a.Actual_Amt,")
        + viewColumns(kRangeViewNames, "b").section(QLatin1Char(','), 2) + QStringLiteral(" from ("
                         "select x.Act_Id,x.Budget_Amt,x.TransferIn_Amt,x.TransferOut_Amt,"
                         "round(x.Budget_Amt+x.TransferIn_Amt-x.TransferOut_Amt,2) AS Total_Amt,x.Cut_Amt,"
                         "round(x.Budget_Amt+x.TransferIn_Amt-x.TransferOut_Amt-x.Cut_Amt,2) AS Balan_Amt,x.Actual_Amt from ("
                         "select a.Act_Id,isnull(a.Budget_Amt,0.00) AS Budget_Amt,isnull(t1.TransferIn_Amt,0.00) AS TransferIn_Amt,"
                         "isnull(t2.TransferOut_Amt,0.00) AS TransferOut_Amt,isnull(p.Cut_Amt,0.00) AS Cut_Amt,"
                         "isnull(p.Actual_Amt,0.00) AS Actual_Amt from mis.Activity a left join ("
                         "select act_id,sum(isnull(Cut_Amt,0.00)) AS Cut_Amt,sum(isnull(Actual_Amt,0.00)) AS Actual_Amt "
                         "from mis.ActivityPaid where chk not IN ('x','X') and CutPaid_Date>=? and CutPaid_Date<=?"
                         " group by act_id) p on a.Act_Id=p.act_id left join ("
                         "select Act_Id2 AS Act_Id,sum(Transfer_Amt) AS TransferIn_Amt from mis.ActivityTransfer "
                         "where chk not IN ('x','X') and Transfer_Date<=? group by Act_Id2) t1 on a.Act_Id=t1.Act_Id left join ("
                         "select Act_Id,sum(Transfer_Amt) AS TransferOut_Amt from mis.ActivityTransfer "
                         "where chk not IN ('x','X') and Transfer_Date<=? group by Act_Id) t2 on a.Act_Id=t2.Act_Id) x) a left join mis.v_Activity2 b on a.Act_Id=b.Act_Id")
        + typeFilterOf(in)
        + QStringLiteral("order by Left(a.Act_Id,1),substring(b.Dep_Id,1,2),b.Dep_Id,a.Act_id ");
}

QString rangeActivitiesSql(const Input &in)
{
    return QStringLiteral("select a.Act_Id,isnull(a.Budget_Amt,0.00) AS Budget_Amt,b.Act_Id AS View_Act_Id"
                          " from mis.Activity a left join mis.v_Activity2 b on a.Act_Id=b.Act_Id")
        + typeFilterOf(in) + QStringLiteral("order by Left(a.Act_Id,1),substring(b.Dep_Id,1,2),b.Dep_Id,a.Act_id ");
}

QStringList rangeNamesSql()
{
    return ViewParts(kRangeViewNames, kRangeViewColumnOf, 3).selects();
}

QString rangePaidSql(const Input &in)
{
    return QStringLiteral("select act_id,sum(isnull(Cut_Amt,0.00)) AS Cut_Amt,sum(isnull(Actual_Amt,0.00)) AS Actual_Amt "
                          "from mis.ActivityPaid where chk not IN ('x','X') and CutPaid_Date>=%1 and CutPaid_Date<=%2"
                          " group by act_id")
        .arg(QZ_SQLDATE(in.from), QZ_SQLDATE(in.to));
}

QString rangeTransfersInSql(const Input &in)
{
    return QStringLiteral("select Act_Id2 AS Act_Id,sum(Transfer_Amt) AS TransferIn_Amt from mis.ActivityTransfer "
                          "where chk not IN ('x','X') and Transfer_Date<=%1 group by Act_Id2")
        .arg(QZ_SQLDATE(in.to));
}

QString rangeTransfersOutSql(const Input &in)
{
    return QStringLiteral("select Act_Id,sum(Transfer_Amt) AS TransferOut_Amt from mis.ActivityTransfer "
                          "where chk not IN ('x','X') and Transfer_Date<=%1 group by Act_Id")
        .arg(QZ_SQLDATE(in.to));
}

namespace {

// Rows built by one thread at least: fewer are not worth starting one.
constexpr qsizetype kLeastRowsPerPart = 4096;

// The rows of the quarter layout from the sub-activities (quarterSql, their
// names from `view`; without it quarterJoinedSql, their names in their own
// fields) and the quarters' sums, each row built once in the layout's column
// order; the row sets of the selects are read as they are held (no named
// copy of every row). The rows are built in parts at the same time (each
// row from its sub-activity and the sources, which the parts only read);
// the names of the budget type and the department then in this thread, in
// row order, as their code tables answer. False when a view id has no
// names.
bool quarterRows(ReportRun &run, const RowSet &subs, const RowSet &paid, const ViewParts *view, qsizetype rowsPerPart,
                 RowSet *out)
{
    out->clear();
    if (subs.isEmpty())
        return true;
    // The quarters' sums of each sub-activity, joined on year and id: the
    // left join the select made before, in memory. Ids meet without regard
    // to case, as SQLite's NOCASE columns meet (PostgreSQL stores them in
    // upper case, where case plays no part).
    QHash<QString, int> paidAt;
    paidAt.reserve(paid.size());
    for (int i = 0; i < paid.size(); ++i)
        paidAt.insert(caseBlindCode(textAt(paid.at(i), 0)) + QLatin1Char('\x01') + caseBlindCode(textAt(paid.at(i), 1)), i);
    const qsizetype n = subs.size();
    const int width = int(quarterFields().size());
    out->resize(n);
    Row *const data = out->data();
    std::atomic<bool> named{true};
    const parallel::Parts parts = parallel::partsOf(n, rowsPerPart, kLeastRowsPerPart);
    parallel::runParts(n, parts, [&](std::ptrdiff_t, std::ptrdiff_t begin, std::ptrdiff_t end) {
        for (qsizetype i = begin; i < end && named; ++i) {
            const Row &s = subs.at(i);
            Row &r = data[i];
            r.resize(width);
            for (int f = 0; f < qView; ++f)
                if (kQuarterColumnOf[f] >= 0)
                    r[kQuarterColumnOf[f]] = s.value(f);
            if (view) {
                if (!view->put(r, s.value(qView)))
                    named = false;
            } else {
                for (int c = 0; c < int(std::size(kQuarterViewColumnOf)); ++c)
                    r[kQuarterViewColumnOf[c]] = s.value(qView + c);
            }
            const auto it = paidAt.constFind(caseBlindCode(textAt(s, qYear)) + QLatin1Char('\x01')
                                             + caseBlindCode(textAt(s, qAct)));
            for (int q = 0; q < 4; ++q) {
                const Value cut = it == paidAt.cend() ? Value() : paid.at(*it).value(2 + q);
                r[kQuarterCutFrom + q] = isEmptyValue(cut) ? Value(0.0) : cut;
            }
            const Amount net = amountAt(r, 3) + amountAt(r, 4) - amountAt(r, 5);
            r[6] = net.toDouble();
            r[12] = (net - amountAt(r, 11)).toDouble();
        }
    });
    if (!named) {
        out->clear();
        return false;
    }
    // The names of the budget type and the department, each table read whole once.
    LastNames budgetTypes(run, "BudgetType", "BudgetType_Id", "BudgetType_Name");
    LastNames departments(run, "Department", "Dep_Id", "Dep_Name");
    for (qsizetype i = 0; i < n; ++i) {
        const Row &s = subs.at(i);
        data[i][kQuarterTypeName] = budgetTypes.of(s.value(qAct), 1, 1);
        data[i][kQuarterDepName] = departments.of(s.value(qDep));
    }
    return true;
}

} // namespace

RowSet readQuarters(ReportRun &run, const Input &in)
{
    // The sub-activities, the quarters' sums and the rows of the view are
    // read at the same time.
    ViewParts view(kQuarterViewNames, kQuarterViewColumnOf, 2);
    QList<RowSet> read = readWithView(run, {quarterSql(in), quarterPaidSql(in)}, view);
    RowSet rows;
    if (!view.usable() || !quarterRows(run, read.at(0), read.at(1), &view, in.rowsPerPart, &rows))
        quarterRows(run, run.select(quarterJoinedSql(in)), read.at(1), nullptr, in.rowsPerPart, &rows);
    // The rows read and the view's names (on the large year half a million
    // values) are freed by a pooled thread while the report goes on.
    parallel::freeAside(std::move(read), std::move(view));
    return rows;
}

namespace {

// The rows of rangeSql read straight, for the cases readRangeApart leaves.
RowSet readRangeJoined(ReportRun &run, const Input &in)
{
    return run.select(rangeSql(in), rangeFields(), {in.from, in.to, in.to, in.to});
}

bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// The sums of a select of (id, sum, ...) by the id as SQLite's NOCASE
// compares it. False when two ids meet under that key (the join would
// repeat rows there) or an id has a character outside ASCII (which a
// case-blind comparison of the database may fold otherwise): the caller
// leaves those to the database.
bool sumsById(const RowSet &sums, QHash<QString, int> *at)
{
    at->reserve(sums.size());
    for (int i = 0; i < sums.size(); ++i) {
        if (isEmptyValue(sums.at(i).value(0)))
            continue; // meets no sub-activity
        const QString key = caseBlindCode(textAt(sums.at(i), 0));
        if (!isAscii(key) || at->contains(key))
            return false;
        at->insert(key, i);
    }
    return true;
}

// A sum of the id's row (column `column`), 0.00 when the id has none, as
// the left join with isnull(..., 0.00) gave it.
Value sumOf(const RowSet &sums, const QHash<QString, int> &at, const QString &key, int column)
{
    const auto it = at.constFind(key);
    const Value v = it == at.cend() ? Value() : sums.at(*it).value(column);
    return isEmptyValue(v) ? Value(0.0) : v;
}

// The sub-activities (sorted by the database), the disbursements between
// the dates and the transfers in and out up to the second date, read at
// the same time and joined in memory; the sub-activities come with the
// rows of mis.v_Activity2 of their ids (b) as rangeSql joins them. While
// no sub-activity row repeats an id (letters in any case), which a second
// sub-activity or a second row of the view would do, the order is that of
// rangeSql's sort. False (nothing read into rows) when one does, or an id is
// missing: the caller then reads rangeSql itself, whose order decides among
// the rows of one id.
bool readRangeApart(ReportRun &run, const Input &in, RowSet *rows)
{
    ViewParts view(kRangeViewNames, kRangeViewColumnOf, 3);
    QList<RowSet> read = readWithView(
        run, {rangeActivitiesSql(in), rangePaidSql(in), rangeTransfersInSql(in), rangeTransfersOutSql(in)}, view);
    const RowSet &subs = read.at(0);
    // The fields of rangeActivitiesSql.
    enum { sAct, sBudget, sView };
    if (!view.usable())
        return false;
    // Each id's key, as SQLite's NOCASE compares it (PostgreSQL's codes are
    // upper case). An id with a character outside ASCII is left to the
    // database, whose comparison of such letters (citext) may differ.
    QList<QString> keys;
    keys.reserve(subs.size());
    QSet<QString> seen;
    seen.reserve(subs.size());
    for (const Row &s : subs) {
        if (isEmptyValue(s.value(sAct)))
            return false;
        QString key = caseBlindCode(textAt(s, sAct));
        if (!isAscii(key) || seen.contains(key))
            return false;
        seen.insert(key);
        keys.append(std::move(key));
    }
    QHash<QString, int> paidAt, inAt, outAt;
    if (!sumsById(read.at(1), &paidAt) || !sumsById(read.at(2), &inAt) || !sumsById(read.at(3), &outAt))
        return false;
    rows->clear();
    if (subs.isEmpty())
        return true;
    // The rows are built in parts at the same time, each from its
    // sub-activity and the sources, which the parts only read.
    const qsizetype n = subs.size();
    const int width = int(rangeFields().size());
    rows->resize(n);
    Row *const data = rows->data();
    std::atomic<bool> named{true};
    const parallel::Parts parts = parallel::partsOf(n, in.rowsPerPart, kLeastRowsPerPart);
    parallel::runParts(n, parts, [&](std::ptrdiff_t, std::ptrdiff_t begin, std::ptrdiff_t end) {
        for (qsizetype i = begin; i < end && named; ++i) {
            const Row &s = subs.at(i);
            const QString &key = keys.at(i);
            Row &r = data[i];
            r.resize(width);
            r[1] = s.value(sAct);
            r[3] = s.value(sBudget);
            r[4] = sumOf(read.at(2), inAt, key, 1);
            r[5] = sumOf(read.at(3), outAt, key, 1);
            const Amount total = amountAt(r, 3) + amountAt(r, 4) - amountAt(r, 5);
            r[6] = total.toDouble();
            r[7] = sumOf(read.at(1), paidAt, key, 1);
            r[8] = (total - amountAt(r, 7)).toDouble();
            r[9] = sumOf(read.at(1), paidAt, key, 2);
            if (!view.put(r, s.value(sView)))
                named = false;
        }
    });
    if (!named) {
        rows->clear();
        return false;
    }
    parallel::freeAside(std::move(read), std::move(view));
    return true;
}

} // namespace

RowSet readRange(ReportRun &run, const Input &in)
{
    // Both dates enter the parts' texts as date literals; a missing date
    // (bound, it compares as NULL) is left to rangeSql.
    RowSet rows;
    if (in.from.isValid() && in.to.isValid() && readRangeApart(run, in, &rows))
        return rows;
    return readRangeJoined(run, in);
}

QString quarterHeading(const Input &in)
{
    if (!in.types.names.isEmpty())
        return QStringLiteral("เฉพาะประเภทงบ : ") + in.types.names + QStringLiteral("  วันเวลาที่พิมพ์ : ") + in.stamp;
    return QStringLiteral("วันเวลาที่พิมพ์ : ") + in.stamp;
}

QString rangeHeading(const Input &in)
{
    const QString range = QStringLiteral("ข้อมูล ณ ช่วงวันที่ : ") + in.fromText + QStringLiteral(" ถึงวันที่ : ") + in.toText;
    if (!in.types.names.isEmpty())
        return range + QStringLiteral(" เฉพาะประเภทงบ : ") + in.types.names + QStringLiteral("  วันเวลาที่พิมพ์ : ") + in.stamp;
    return range + QStringLiteral(" วันเวลาที่พิมพ์ : ") + in.stamp;
}

SheetImage rows(const RowSet &data, const QString &heading)
{
    SheetImage image;
    image.set(kHeadingRow, 1, heading);
    int at = kFirstRow;
    for (const Row &r : data) {
        for (int c = 0; c < r.size(); ++c) {
            const Value &v = r.at(c);
            if (isEmptyValue(v))
                continue; // an empty cell
            if (isNumber(v))
                image.set(at, c + 1, v.toDouble());
            else if (isText(v))
                image.set(at, c + 1, *static_cast<const QString *>(v.constData()));
            else
                image.set(at, c + 1, QZ_ASSTRING(v));
        }
        ++at;
    }
    return image;
}

QString printStamp()
{
    const QDateTime now = seam::clock().now();
    return QZ_DATEENGTOTHAI(now.date(), true) + QLatin1Char(' ') + now.time().toString(QStringLiteral("HH:mm"));
}

} // namespace form301
