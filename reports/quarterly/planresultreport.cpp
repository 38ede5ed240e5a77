#include "reports/quarterly/planresultreport.h"

#include "foundation/numbers.h"
#include "foundation/parallel.h"
#include "foundation/sqltext.h"
#include "reports/core/controlbreak.h"
#include "reports/core/codenames.h"
#include "reports/quarterly/quarters.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace planresult {

namespace {

// More rows than any select of a year reads. "select top kAllRows" keeps a
// select in a from clause a select of its own: SQLite and PostgreSQL do not
// merge a select with a row limit into the grouped select around it, so an
// expression it names is computed once per row, not once per use.
constexpr int kAllRows = 2147483647;

// A Buddhist-era "dd/mm/yyyy" text column as yyyymmdd.
QString textDateKey(const QString &column)
{
    return QStringLiteral("(substring(%1,7,4)+substring(%1,4,2)+substring(%1,1,2))").arg(column);
}

// sum(case when <key> within quarter q then <amount> end) AS <alias>q, q = 1..4.
// A quarter without rows sums to no value, which read() takes as 0.00: an
// "else 0.00" would add a zero for every row outside the quarter, which on
// PostgreSQL's exact numbers cost a third of the select.
QString quarterSums(const QList<quarterly::Quarter> &quarters, const QString &key, bool textBounds,
                    const QString &amount, const QString &alias)
{
    QStringList sums;
    for (int q = 0; q < 4; ++q) {
        const QString start = textBounds ? quarters[q].textStart : quarters[q].dateStart;
        const QString end = textBounds ? quarters[q].textEnd : quarters[q].dateEnd;
        sums << QStringLiteral("sum(case when %1>='%2' and %1<='%3' then %4 end) AS %5%6")
                    .arg(key, start, end, amount, alias)
                    .arg(q + 1);
    }
    return sums.join(QLatin1Char(','));
}

// The quarter (1-4) that <key> falls in, no value outside the four.
QString quarterOf(const QList<quarterly::Quarter> &quarters, const QString &key, bool textBounds)
{
    QString quarter = QStringLiteral("case");
    for (int q = 0; q < 4; ++q) {
        const QString start = textBounds ? quarters[q].textStart : quarters[q].dateStart;
        const QString end = textBounds ? quarters[q].textEnd : quarters[q].dateEnd;
        quarter += QStringLiteral(" when %1>='%2' and %1<='%3' then %4").arg(key, start, end).arg(q + 1);
    }
    return quarter + QStringLiteral(" end");
}

// Disbursed per year, sub-activity and quarter by disbursement date (the
// year is not selected). No date range: a disbursement outside the quarters
// adds to none of them, and without it the sums read the index of (year,
// sub-activity, date, mark, amount) alone, in group order, instead of the
// date index and the table rows. Callers sum the rows per sub-activity.
QString disbursedPerYearByDate(const QList<quarterly::Quarter> &quarters)
{
    return QStringLiteral("select act_id,")
        + quarterSums(quarters, QStringLiteral("CutPaid_Date"), false, QStringLiteral("Cut_Amt"), QStringLiteral("Cut_Amt"))
        + QStringLiteral(" from mis.ActivityPaid where chk not in ('x','X') group by Budget_Year,act_id");
}

// The disbursements by posting date: every row of mis.v_ActivityPaid2 not
// cancelled, as the view gives them, whatever tables the database defines it
// over; rows (id, posting date, amount), which read() adds up by the
// quarter of the posting date (postedQuarter). Made yyyymmdd in SQL, the
// key cost both databases more than reading the rows (on the large year
// 0.3 s for 320,000 rows; SQLite also made the view's posting date three
// times per row, once per substring), and grouping them a sort of all.
// The rows are read in two parts at the same time, by the 10th character of
// the id (odd digits, or anything else and no id), each part by a reader of
// its own: one reader took longer than the other selects together.
QStringList postedRows()
{
    const QString select = QStringLiteral("select act_id,Post_Date,Cut_Amt from mis.v_ActivityPaid2 where chk not in ('x','X') and ");
    const QString odd = QStringLiteral("isnull(substring(act_id,10,1),'') in ('1','3','5','7','9')");
    return {select + odd, select + QStringLiteral("not ") + odd};
}

// The disbursed sums per quarter: by disbursement date from
// mis.ActivityPaid, or the posted rows.
QStringList disbursedPerQuarter(const Input &in, const QList<quarterly::Quarter> &quarters)
{
    return in.systemDates ? postedRows() : QStringList{disbursedPerYearByDate(quarters)};
}

// The voucher items of the year's disbursement numbers, not cancelled, with
// their payment date's key made once per item, in a select of its own (see
// kAllRows).
QString paidItems(const Input &in, const dbaccess::SqlDialect &sql)
{
    return QStringLiteral(" from (select top %1 act_id,").arg(kAllRows) + textDateKey(QStringLiteral("Paid_Date"))
        + QStringLiteral(" AS k,VC_Amount2 from mis.v_VCPaid_Item where h_chk not in ('x','X') and ")
        + sql.beginsWith(QStringLiteral("CutPaid_No"), quarterly::yearPrefix(in.budgetYear))
        + QStringLiteral(") v");
}

// Actually paid per sub-activity and quarter: voucher items of the year's
// disbursement numbers, by payment date; rows (id, quarters 1-4). A first
// grouping per sub-activity and payment date would hardly make fewer rows
// (most items are the only one of their sub-activity on their date) and
// cost a second sort.
// The items are grouped by the id as it is written (SqlDialect::
// groupedAsWritten): on SQLite the sort of the 200,000 items then compares
// bytes instead of folding the case of every id it compares (about an
// eighth of the select's instructions). Ids that differ only in the case of
// an ASCII letter, which the id column's NOCASE would put in one group, come
// as groups of their own, and read() adds them up under one key (idKey
// folds the same letters), so the sums are the same.
QString actualPerQuarter(const Input &in, const QList<quarterly::Quarter> &quarters, const dbaccess::SqlDialect &sql)
{
    return QStringLiteral("select act_id,")
        + quarterSums(quarters, QStringLiteral("k"), true, QStringLiteral("VC_Amount2"), QStringLiteral("Actual_Amt"))
        + paidItems(in, sql) + QStringLiteral(" group by act_id")
        + sql.groupedAsWritten();
}

// The same items one by one where sums over many groups are added up by the
// client (SqlDialect::sumsManyGroupsOnClient: PostgreSQL), rows (id, quarter
// 1-4 or none, amount), which read() adds up: grouped there, the sums of
// 48,000 sub-activities outgrow the memory a grouping may take and go to
// disk (15 MB), and the select took twice as long as reading the items. The
// quarter is chosen by the same comparisons, in the database; the amounts
// are exact there and in Amount, so the sums are the same.
QString actualItems(const Input &in, const QList<quarterly::Quarter> &quarters, const dbaccess::SqlDialect &sql)
{
    return QStringLiteral("select act_id,") + quarterOf(quarters, QStringLiteral("k"), true)
        + QStringLiteral(" AS q,VC_Amount2") + paidItems(in, sql);
}

bool withSubTypes(const Input &in)
{
    return int(QZ_VAL(in.budgetYear)) > 2554;
}

// The sub-activities in sheet order with their budgets and plans, every
// field of a row (see the header) in its place: the names (fields 0, 1, 3,
// 5) and the sums (16-23) as no value, filled in by read(). The names come
// from the code tables (codeNamesSql), not joined here: the database then
// sorts narrow rows (on PostgreSQL the sort of the rows with their four
// names went to disk and took half of the select), and each name travels
// once instead of once per sub-activity.
QString activitiesSql(const Input &in)
{
    QString sql = QStringLiteral(
        "select null AS BudgetType_Name,null AS DepType_Name,a.Dep_Id,null AS Dep_Name,a.Project_Id,"
        "null AS ActivityType_Name,a.Act_Id,a.Act_Name,a.Budget_Amt,a.TransferIn_Amt,a.TransferOut_Amt,a.Paid_Amt,"
        "a.BT_Amt1,a.BT_Amt2,a.BT_Amt3,a.BT_Amt4,null AS Cut_Amt1,null AS Cut_Amt2,null AS Cut_Amt3,null AS Cut_Amt4,"
        "null AS Actual_Amt1,null AS Actual_Amt2,null AS Actual_Amt3,null AS Actual_Amt4,a.ScheduleMonth");
    if (withSubTypes(in))
        sql += QStringLiteral(",s.BudgetSubType");
    sql += QStringLiteral(" from mis.v_ActivityPJ a ");
    // Joined by the id alone, as every row of the id gives its sub-type.
    if (withSubTypes(in))
        sql += QStringLiteral("left join mis.Activity s on a.Act_Id=s.Act_Id ");
    return sql + QStringLiteral("order by left(a.Act_Id,1),a.Dep_Id,a.Act_Id");
}

// The code tables whose names the rows take, whole, as rows (table, code,
// name): 0 budget types, 1 faculties, 2 departments, 3 main activities.
constexpr CodeNames::Table kCodeTables[] = {
    {"BudgetType", "BudgetType_Id", "BudgetType_Name"},
    {"DepType", "DepType_Id", "DepType_Name"},
    {"Department", "Dep_Id", "Dep_Name"},
    kMainActivityNames,
};

QString codeNamesSql()
{
    QStringList parts;
    for (int t = 0; t < int(std::size(kCodeTables)); ++t)
        parts << QStringLiteral("select %1,x.%2,x.%3 from mis.%4 x")
                     .arg(t)
                     .arg(QLatin1String(kCodeTables[t].key), QLatin1String(kCodeTables[t].name),
                          QLatin1String(kCodeTables[t].table));
    return parts.join(QStringLiteral(" union all "));
}

// The levels whose names a row takes, in the order of kCodeTables: the
// field of the name, the field of the code and the characters of the code
// that the left join of the code table on "left(<column>,<length>)=<key>"
// compares (0: all).
struct Level
{
    int nameField, codeField, length;
};
constexpr Level kLevels[] = {
    {kTypeName, kActId, 1}, {kFacultyName, kDepId, 2}, {kDepName, kDepId, 0}, {kMainName, kActId, 8}};
static_assert(std::size(kLevels) == std::size(kCodeTables));

// The code of a row on a level, a view of the row's text (or of `buffer`
// for a value that is no text); a null view for no code.
QStringView codeOf(const Row &row, const Level &level, QString &buffer)
{
    const Value &v = row.at(level.codeField);
    if (isEmptyValue(v))
        return {};
    const QString *text = static_cast<const QString *>(v.constData());
    if (v.typeId() != QMetaType::QString) {
        buffer = v.toString();
        text = &buffer;
    }
    return QStringView(*text).first(level.length > 0 ? std::min<qsizetype>(level.length, text->size()) : text->size());
}

// The name of a row's code on one level, as the left join of the code table
// gives it: no value for no code. The rows come sorted by their codes, so a
// code is looked up once per run of rows. It only reads the code table
// (CodeNames::held), so each part of the rows has one of its own and the
// parts run at the same time; a code that the table does not answer alone
// gives nullptr and is asked afterwards (CodeNames::ofLast).
class LevelName
{
public:
    LevelName(const CodeNames &names, const Level &level)
        : m_names(names), m_level(level)
    {
    }

    const Value *of(const Row &row)
    {
        static const Value kNoName;
        const QStringView code = codeOf(row, m_level, m_buffer);
        if (code.isNull())
            return &kNoName;
        if (!m_held || code != m_lastCode || m_lastCode.isNull()) {
            m_lastCode = code.toString();
            m_lastName = m_names.held(m_lastCode);
            m_held = true;
        }
        return m_lastName;
    }

private:
    const CodeNames &m_names;
    const Level &m_level;
    QString m_buffer, m_lastCode;
    const Value *m_lastName = nullptr;
    bool m_held = false;
};

// The key that the sums of a sub-activity are found by: the id as SQLite
// compares the code columns. No id finds nothing.
QString idKey(const Value &id)
{
    if (id.typeId() == QMetaType::QString && !id.isNull())
        return caseBlindCode(*static_cast<const QString *>(id.constData()));
    return caseBlindCode(id.toString());
}

using QuarterSums = std::array<Amount, 4>;

// The quarter (1-4) of a posting date "dd/mm/yyyy", 0 for none: the text
// yyyymmdd made of its characters 7-10, 4-5 and 1-2 (those there are),
// within a quarter's text bounds, both included, compared character by
// character as the texts of the quarters' bounds are (no value: none).
int postedQuarter(const Value &postDate, const QList<quarterly::Quarter> &quarters)
{
    if (isEmptyValue(postDate))
        return 0;
    QString scratch;
    const QStringView text = isText(postDate) ? QStringView(*static_cast<const QString *>(postDate.constData()))
                                              : QStringView(scratch = postDate.toString());
    // (from, count) of the three pieces: 4 + 2 + 2 characters at most.
    constexpr qsizetype kPieces[3][2] = {{6, 4}, {3, 2}, {0, 2}};
    char16_t key[8];
    qsizetype n = 0;
    for (const auto &piece : kPieces) {
        for (qsizetype i = piece[0]; i < std::min(text.size(), piece[0] + piece[1]); ++i)
            key[n++] = text[i].unicode();
    }
    const QStringView k(key, n);
    for (int q = 0; q < quarters.size() && q < 4; ++q) {
        if (k.compare(quarters[q].textStart) >= 0 && k.compare(quarters[q].textEnd) <= 0)
            return q + 1;
    }
    return 0;
}

// Adds a row (id, quarters 1-4) into the sums per id.
void addQuarterRow(QHash<QString, QuarterSums> &sums, const Row &r)
{
    if (r.size() < 5 || isEmptyValue(r.at(0)))
        return;
    QuarterSums &s = sums[idKey(r.at(0))];
    for (int q = 0; q < 4; ++q)
        s[q] += Amount::fromValue(r.at(1 + q));
}

// Adds an item (id, quarter 1-4 or none, amount) into the sums per id, the
// quarter given or worked out from the item's second field by quarterOfItem.
// The items come one by one as they are read; two of the same id in a row
// (where the id is already known) find their sums without a new key.
void addItemRow(QHash<QString, QuarterSums> &sums, const Row &r, QString &lastId, QuarterSums *&last,
                const std::function<int(const Value &)> &quarterOfItem = {})
{
    if (r.size() < 3 || isEmptyValue(r.at(0)))
        return;
    const int q = quarterOfItem ? quarterOfItem(r.at(1)) : r.at(1).toInt();
    if (q < 1 || q > 4)
        return;
    const Value &id = r.at(0);
    const QString text = id.typeId() == QMetaType::QString ? *static_cast<const QString *>(id.constData())
                                                           : id.toString();
    if (!last || text != lastId) {
        last = &sums[caseBlindCode(text)];
        lastId = text;
    }
    (*last)[q - 1] += Amount::fromValue(r.at(2));
}

Amount amountOf(const Row &row, int field)
{
    return amountAt(row, field);
}

// net × share / 100 %, the share in hundredths of a percent, to the satang.
Amount shareOf(Amount net, int share)
{
    const long double satang = static_cast<long double>(net.satang()) * share / 10000.0L;
    return Amount::fromSatang(static_cast<std::int64_t>(std::llround(satang)));
}

// Sums of a level (from 0): 0 budget, 1 transfer in, 2 transfer out, 3 net,
// then per quarter plan, disbursed, actually paid (4-15), 16 total disbursed,
// 17 nothing, 18 total actually paid, 19 nothing, 20 net less disbursed.
constexpr int kSums = 21;

double percent(Amount part, Amount net)
{
    return net > Amount() ? part.toDouble() * 100.0 / net.toDouble() : 0.0;
}

// Columns 3 to 23 from the sums, 20 and 22 as percentages of the net budget.
void writeSums(SheetImage &image, int row, const Amount *s)
{
    double cells[kSums];
    for (int i = 0; i < kSums; ++i)
        cells[i] = s[i].toDouble();
    cells[17] = percent(s[16], s[3]);
    cells[19] = percent(s[18], s[3]);
    image.setNumbers(row, 3, cells, kSums);
}

// The value's own data when it holds a T (not a null one), else null.
template <typename T>
const T *held(const Value &v)
{
    if (v.isNull() || v.typeId() != QMetaType::fromType<T>().id())
        return nullptr;
    return static_cast<const T *>(v.constData());
}

const Value *fieldOf(const Row &r, int field)
{
    return field >= 0 && field < r.size() ? &r.at(field) : nullptr;
}

// textAt as a view: of the row's own text when the field holds one, else of
// the text made in `scratch`.
QStringView textView(const Row &r, int field, QString &scratch)
{
    if (const Value *v = fieldOf(r, field)) {
        if (const QString *text = held<QString>(*v))
            return *text;
    }
    scratch = textAt(r, field);
    return scratch;
}

void valuesOf(const Row &r, Amount *v)
{
    v[0] = amountOf(r, kBudget);
    v[1] = amountOf(r, kTransferIn);
    v[2] = amountOf(r, kTransferOut);
    v[3] = v[0] + v[1] - v[2];
    Amount cut, actual;
    for (int q = 0; q < 4; ++q) {
        v[4 + 3 * q] = amountOf(r, kPlan1 + q);
        v[5 + 3 * q] = amountOf(r, kCut1 + q);
        v[6 + 3 * q] = amountOf(r, kActual1 + q);
        cut += v[5 + 3 * q];
        actual += v[6 + 3 * q];
    }
    v[16] = cut;
    v[17] = Amount();
    v[18] = actual;
    v[19] = Amount();
    v[20] = v[3] - cut;
}

} // namespace

QString templateName()
{
    return kFrame.templateName.toString();
}

QString copyName()
{
    return kFrame.copyName.toString();
}

void applyPlans(Row &row, const Input &in)
{
    while (row.size() <= kPlan1 + 3)
        row.append(Value());
    const Amount net = amountOf(row, kBudget) + amountOf(row, kTransferIn) - amountOf(row, kTransferOut);
    Amount plan[4];
    auto byShares = [&] {
        for (int q = 0; q < 4; ++q)
            plan[q] = shareOf(net, in.shares[q]);
    };
    if (!in.projectPlans) {
        byShares();
    } else {
        Amount s;
        for (int q = 0; q < 4; ++q) {
            plan[q] = amountOf(row, kPlan1 + q);
            s += plan[q];
        }
        if (s > net) {
            // Later quarters get what the earlier ones left.
            Amount rest = net;
            for (int q = 0; q < 4; ++q) {
                plan[q] = std::min(rest, plan[q]);
                rest -= plan[q];
            }
        } else if (s.isZero()) {
            byShares();
        } else {
            plan[3] += net - s;
        }
    }
    for (int q = 0; q < 4; ++q)
        row[kPlan1 + q] = plan[q].toDouble();
}

namespace {

using SumsById = QHash<QString, QuarterSums>;

// What the rows of the sub-activities are merged with: the names of the code
// tables (kCodeTables), the actually paid and the disbursed sums by id.
struct MergeSources
{
    std::vector<CodeNames> &names;
    const SumsById &actual;
    const SumsById &cut;
    const Input &in;
};

// A name that the code table does not answer alone: the row and the level
// (kLevels), asked after the parts have run.
struct Ask
{
    qsizetype row;
    int level;
};

// Rows merged by one thread at least: fewer are not worth starting one.
constexpr qsizetype kLeastRowsPerPart = 4096;

// Merges rows [begin, end): the names, the sums of the id (no sums read as
// 0.00), the plans. Reads nothing but the rows of the part and the sources.
void mergePart(Row *rows, qsizetype begin, qsizetype end, const MergeSources &from, std::vector<Ask> &asks)
{
    std::vector<LevelName> levels;
    levels.reserve(std::size(kLevels));
    for (size_t l = 0; l < std::size(kLevels); ++l)
        levels.emplace_back(from.names[l], kLevels[l]);
    const QuarterSums none{};
    for (qsizetype i = begin; i < end; ++i) {
        Row &r = rows[i];
        for (size_t l = 0; l < levels.size(); ++l) {
            if (const Value *name = levels[l].of(r))
                r[kLevels[l].nameField] = *name;
            else
                asks.push_back({i, int(l)});
        }
        const QString key = idKey(r.at(kActId));
        const auto c = from.cut.constFind(key);
        const QuarterSums &cutSums = c == from.cut.cend() ? none : *c;
        const auto p = from.actual.constFind(key);
        const QuarterSums &actualSums = p == from.actual.cend() ? none : *p;
        for (int q = 0; q < 4; ++q) {
            r[kCut1 + q] = cutSums[q].toValue();
            r[kActual1 + q] = actualSums[q].toValue();
        }
        applyPlans(r, from.in);
    }
}

// Merges every row, in parts of rowsPerPart rows (0: as many parts as there
// are processors, none under kLeastRowsPerPart rows) that run at the same
// time, on the pool's threads and this one. Every row depends on nothing
// but itself and the sources, which the parts only read; each part
// remembers its own last code per level. The names a code table does not
// answer alone are asked afterwards in this thread, in row order, on the
// run's connection.
void mergeRows(RowSet &rows, const MergeSources &from, qsizetype rowsPerPart)
{
    const qsizetype n = rows.size();
    if (n == 0)
        return;
    const parallel::Parts parts = parallel::partsOf(n, rowsPerPart, kLeastRowsPerPart);
    // Detached here, before the threads write into the rows.
    Row *const data = rows.data();
    std::vector<std::vector<Ask>> asks(static_cast<size_t>(parts.count));
    parallel::runParts(n, parts, [&](std::ptrdiff_t p, std::ptrdiff_t begin, std::ptrdiff_t end) {
        mergePart(data, begin, end, from, asks[size_t(p)]);
    });
    QString buffer;
    for (const std::vector<Ask> &part : asks)
        for (const Ask &a : part) {
            const Level &level = kLevels[a.level];
            Row &r = data[a.row];
            r[level.nameField] = from.names[size_t(a.level)].ofLast(codeOf(r, level, buffer));
        }
}

} // namespace

// The sums are read apart from the sub-activities and added here by id: as
// one select, PostgreSQL planned the joined sums into each of its parallel
// workers (every worker summed every disbursement and voucher again), and
// both databases sorted the sums along with the names; apart, the
// disbursements are summed per year and sub-activity in index order, without
// a second grouping. The result is the same: each sub-activity row gets the
// sums of its id (SQLite compares the ids without case), none gets 0.00. The
// names are those of the code tables, met as the joins met them (CodeNames).
RowSet read(ReportRun &run, const Input &in)
{
    return read(run, in, 0);
}

RowSet read(ReportRun &run, const Input &in, qsizetype rowsPerPart)
{
    // The selects run at the same time, each on a connection of its own;
    // each reader adds its rows up by id in its own thread as soon as they
    // are read, while the sub-activities are still being read.
    const QList<quarterly::Quarter> quarters = quarterly::quartersOf(in.budgetYear);
    const dbaccess::SqlDialect sql = run.db().sqlDialect();
    const bool itemByItem = sql.sumsManyGroupsOnClient();
    const QString actualSql = itemByItem ? actualItems(in, quarters, sql) : actualPerQuarter(in, quarters, sql);
    enum { kActivities, kCodeNames, kActual, kDisbursed };
    const QStringList sqls = QStringList{activitiesSql(in), codeNamesSql(), actualSql} + disbursedPerQuarter(in, quarters);
    const std::function<int(const Value &)> quarterOfPosting = [&quarters](const Value &postDate) {
        return postedQuarter(postDate, quarters);
    };
    // Per select: the sums by id (actual, then disbursed), the code tables'
    // rows by table.
    std::vector<QHash<QString, QuarterSums>> sums(sqls.size());
    std::array<RowSet, std::size(kCodeTables)> codeRows;
    // Each reader adds its rows up one by one as they are read (none of them
    // is kept), into sums of its own select; they count only once the select
    // has succeeded (a failed one throws, whatever it handed over).
    std::vector<QHash<QString, QuarterSums>> reading(sqls.size());
    std::array<RowSet, std::size(kCodeTables)> codeReading;
    std::vector<QString> lastIds(sqls.size());
    std::vector<QuarterSums *> lastSums(sqls.size(), nullptr);
    const auto each = [&](qsizetype i, Row &&r) {
        const size_t at = size_t(i);
        if (i == kCodeNames) {
            const qsizetype t = r.value(0).toLongLong();
            if (t >= 0 && t < qsizetype(codeReading.size()))
                codeReading[size_t(t)].append(Row{r.value(1), r.value(2)});
        } else if (i == kActual && itemByItem) {
            addItemRow(reading[at], r, lastIds[at], lastSums[at]);
        } else if (i >= kDisbursed && in.systemDates) {
            addItemRow(reading[at], r, lastIds[at], lastSums[at], quarterOfPosting);
        } else {
            addQuarterRow(reading[at], r);
        }
    };
    QList<RowSet> sets = run.selectTogether(
        sqls,
        [&](qsizetype i, RowSet &) {
            if (i == kCodeNames)
                codeRows = std::move(codeReading);
            else if (i != kActivities)
                sums[size_t(i)] = std::move(reading[size_t(i)]);
        },
        each);
    RowSet rows = std::move(sets[kActivities]);
    sets.clear();
    // The rows are changed below: the connection lets go of its copy first,
    // so that they are changed in place instead of copied row by row.
    run.db().releaseTable();
    if (rows.isEmpty())
        return rows;
    std::vector<CodeNames> names;
    names.reserve(codeRows.size());
    for (size_t t = 0; t < codeRows.size(); ++t)
        names.emplace_back(run, kCodeTables[t], codeRows[t]);
    // The disbursed sums of the parts together.
    SumsById &cut = sums[kDisbursed];
    for (size_t part = kDisbursed + 1; part < sums.size(); ++part) {
        for (auto it = sums[part].cbegin(); it != sums[part].cend(); ++it) {
            QuarterSums &s = cut[it.key()];
            for (int q = 0; q < 4; ++q)
                s[q] += it.value()[q];
        }
    }
    mergeRows(rows, MergeSources{names, sums[kActual], cut, in}, rowsPerPart);
    // What the rows were merged with (on the large year 150,000 sums, each
    // under a text of its own, and the code tables) is freed by a pooled
    // thread while the report goes on.
    parallel::freeAside(std::move(sums), std::move(names), std::move(codeRows));
    return rows;
}

QString CHECKBUDGETSUBTYPENAME(const QString &code)
{
    struct Name
    {
        QString codes;
        QString caption; // " [" + name + "] "
    };
    // Decoded once: the report asks for every sub-activity.
    static const std::array<Name, 5> kNames = [] {
        const char *const table[][2] = {
            {"1,6,", "งบพื้นฐาน"},
            {"2,7,", "งบดำเนินงาน"},
            {"3,8,", "งบลงทุน"},
            {"4,9,", "งบพัฒนา/จุดเน้น(หน่วยงาน)"},
            {"5,A,", "งบพัฒนา/จุดเน้น(ส่วนกลาง)"},
        };
        std::array<Name, 5> names;
        for (size_t i = 0; i < names.size(); ++i)
            names[i] = {QString::fromUtf8(table[i][0]), QStringLiteral(" [") + QString::fromUtf8(table[i][1]) + QStringLiteral("] ")};
        return names;
    }();
    // A blank code is in every text; it names nothing.
    if (code.trimmed().isEmpty())
        return QString();
    for (const Name &n : kNames) {
        if (n.codes.contains(code))
            return n.caption;
    }
    return QString();
}

QString heading(const Input &in)
{
    QString text = QStringLiteral("ประจำปีงบประมาณ ") + in.budgetYear + QStringLiteral(" รายงาน ณ วันที่ : ") + in.todayText;
    if (in.systemDates)
        text += QStringLiteral(" (รายงานตามวันที่ระบบ)");
    return text;
}

SheetImage rows(const RowSet &data, const Input &in)
{
    SheetImage image;
    image.set(2, 1, heading(in));
    const bool subTypes = withSubTypes(in);

    // A level's key: the first `length` characters of a code field (all of
    // it for 0), in upper case. The key is a view of the row's own text, not
    // a copy: the rows outlive the control break that holds the keys. A code
    // in upper case already (PostgreSQL's all, SQLite's mostly) takes no new
    // text and is not passed through toUpper: a text of ASCII characters
    // other than 'a' to 'z' is its own upper case; any other text goes
    // through toUpper.
    auto level = [](int field, int length, const char *sentinel) {
        BreakLevel l;
        l.key = [field, length](const Row &r) {
            const Value *v = fieldOf(r, field);
            const QString *code = v ? held<QString>(*v) : nullptr;
            if (!code) {
                QString text = textAt(r, field);
                if (length > 0)
                    text.truncate(length);
                return text.toUpper();
            }
            const qsizetype n = length > 0 ? std::min<qsizetype>(length, code->size()) : code->size();
            const char16_t *c = reinterpret_cast<const char16_t *>(code->constData());
            QString key = QString::fromRawData(code->constData(), n);
            for (qsizetype i = 0; i < n; ++i) {
                if (c[i] >= 0x80 || (c[i] >= u'a' && c[i] <= u'z'))
                    return std::move(key).toUpper();
            }
            return key;
        };
        l.sentinel = QLatin1String(sentinel);
        l.writeSums = [](SheetImage &image, int row, const BreakSums &sums) { writeSums(image, row, sums.constData()); };
        return l;
    };
    BreakLevel type = level(kActId, 1, "#");
    type.header = [](SheetImage &img, int at, const Row &r) {
        img.set(at, 1, textAt(r, kTypeName));
        return true;
    };
    // An empty row above every budget type; the first one lands on row 5.
    type.emptyRowsBefore = 1;
    BreakLevel faculty = level(kDepId, 2, "##");
    faculty.header = [](SheetImage &img, int at, const Row &r) {
        QString scratch;
        img.setJoined(at, 1, {u"    ", textView(r, kFacultyName, scratch)});
        return true;
    };
    BreakLevel department = level(kDepId, 0, "#####");
    department.header = [](SheetImage &img, int at, const Row &r) {
        QString scratch;
        img.setJoined(at, 1, {u"      + ", textView(r, kDepName, scratch)});
        return true;
    };
    BreakLevel mainActivity = level(kActId, 8, "########");
    mainActivity.header = [](SheetImage &img, int at, const Row &r) {
        QString name, project;
        img.setJoined(at, 2, {textView(r, kMainName, name).trimmed(), u" (", textView(r, kProjectId, project).trimmed(), u")"});
        return true;
    };

    ControlBreak br(image, {type, faculty, department, mainActivity}, kSums, kFirstRow - 1);
    struct Detail
    {
        const Row *row = nullptr;
        Amount values[kSums];
        // The sub-type captions of the one-character ASCII codes, asked once
        // each (the codes are such characters); other codes are asked per row.
        std::array<QString, 128> subTypeCaptions;
        std::array<bool, 128> subTypeKnown{};
    } d;
    for (const Row &r : data) {
        d.row = &r;
        valuesOf(r, d.values);
        // Captures one reference, so that the callback is made without a
        // new block per row.
        br.add(r, d.values, kSums, [&d, subTypes](ControlBreak &b) {
            const Row &row = *d.row;
            const int at = b.nextRow();
            QString name, id, code, subType;
            if (subTypes) {
                const QStringView c = textView(row, kSubType, code);
                if (c.size() == 1 && c.front().unicode() < 128) {
                    const size_t i = c.front().unicode();
                    if (!d.subTypeKnown[i]) {
                        d.subTypeCaptions[i] = CHECKBUDGETSUBTYPENAME(c.toString());
                        d.subTypeKnown[i] = true;
                    }
                    subType = d.subTypeCaptions[i];
                } else {
                    subType = CHECKBUDGETSUBTYPENAME(c.toString());
                }
            }
            b.image().setJoined(at, 2, {u"    - ", textView(row, kActName, name).trimmed(), u" (",
                                        textView(row, kActId, id), u")", subType});
            writeSums(b.image(), at, d.values);
            b.advance();
        });
    }
    br.finish();
    br.advance(); // one empty row above the total
    const int total = br.nextRow();
    image.set(total, 2, QStringLiteral("*** รวม ***"));
    writeSums(image, total, br.grandSums().constData());
    return image;
}

} // namespace planresult
