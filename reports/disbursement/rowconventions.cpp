#include "reports/disbursement/rowconventions.h"

#include "foundation/numbers.h"
#include "reports/disbursement/codenames.h"

#include <QHash>
#include <QVector>

namespace {

// A key of an id and a department that tells a missing department from an
// empty one.
QString idDepartmentKey(const QString &id, const Value &dep)
{
    return isEmptyValue(dep) ? id + QLatin1Char('\x02') : id + QLatin1Char('\x01') + QZ_ASSTRING(dep);
}

// Groups of an id and a department, numbered in the order each first
// appears. A missing department is a group of its own, apart from an empty
// one; ids and departments are compared exactly, as text. The id's text is
// the hash key (shared, not copied); the departments of one id, usually
// one, are searched in a chain.
class IdDepartmentGroups
{
public:
    explicit IdDepartmentGroups(qsizetype expected)
    {
        m_firstOfId.reserve(expected);
        m_next.reserve(expected);
        m_deps.reserve(expected);
    }
    // The group of id and department; *added when it is new.
    int of(const QString &id, const Value &dep, bool *added)
    {
        const bool hasDep = !isEmptyValue(dep);
        const QString depText = hasDep ? QZ_ASSTRING(dep) : QString();
        auto it = m_firstOfId.find(id);
        if (it != m_firstOfId.end()) {
            int g = *it, last = -1;
            for (; g >= 0; last = g, g = m_next.at(g))
                if (m_hasDep.at(g) == hasDep && m_deps.at(g) == depText) {
                    *added = false;
                    return g;
                }
            m_next[last] = count();
        } else {
            m_firstOfId.insert(id, count());
        }
        m_next.append(-1);
        m_hasDep.append(hasDep);
        m_deps.append(depText);
        *added = true;
        return count() - 1;
    }
    int count() const { return int(m_next.size()); }

private:
    QHash<QString, int> m_firstOfId;
    QVector<int> m_next;
    QVector<bool> m_hasDep;
    QVector<QString> m_deps;
};

} // namespace

double percentOf(double disbursed, double netBudget)
{
    return QZ_DIV(disbursed * 100.0, netBudget);
}

double percentOf(Amount disbursed, Amount netBudget)
{
    return percentOf(disbursed.toDouble(), netBudget.toDouble());
}

Figures figuresAt(const Row &row, int first)
{
    return {amountAt(row, first), amountAt(row, first + 1), amountAt(row, first + 2), amountAt(row, first + 3),
            amountAt(row, first + 4)};
}

void writeFigures(SheetImage &image, int row, int firstColumn, const Figures &f)
{
    image.set(row, firstColumn, f.budget.toDouble());
    image.set(row, firstColumn + 1, f.transferIn.toDouble());
    image.set(row, firstColumn + 2, f.transferOut.toDouble());
    image.set(row, firstColumn + 3, f.net.toDouble());
    image.set(row, firstColumn + 4, f.disbursed.toDouble());
    image.set(row, firstColumn + 5, percentOf(f.disbursed, f.net));
    image.set(row, firstColumn + 6, f.remaining().toDouble());
}

QString keyOfFields12(const Row &row)
{
    return textAt(row, 0) + textAt(row, 1);
}

QString keyOfFields12Upper(const Row &row)
{
    return textAt(row, 0).toUpper() + textAt(row, 1);
}

QString keyOfIdAndDepartment(const Row &row)
{
    return idDepartmentKey(textAt(row, 0), row.value(1));
}

QString keyOfIdAndDepartmentUpper(const Row &row)
{
    return idDepartmentKey(caseBlindCode(textAt(row, 0)), row.value(1));
}

void mergeDisbursed(RowSet &amounts, const RowSet &disbursed, int paidIndex, const RowKey &key, int disbursedIndex)
{
    if (amounts.isEmpty() || disbursed.isEmpty())
        return;
    const QHash<QString, int> first = firstRowByKey(disbursed, key);
    for (Row &row : amounts) {
        const auto it = first.constFind(key(row));
        if (it == first.cend() || paidIndex >= row.size())
            continue;
        row[paidIndex] = (amountAt(row, paidIndex) + amountAt(disbursed.at(*it), disbursedIndex)).toValue();
    }
}

RowSet disbursedPerIdPrefix(const RowSet &disbursed, int idLength)
{
    RowSet groups;
    QVector<Amount> sums;
    IdDepartmentGroups at(disbursed.size());
    for (const Row &r : disbursed) {
        const QString id = textAt(r, 0).left(idLength);
        const Value dep = r.value(1);
        bool added = false;
        const int g = at.of(id, dep, &added);
        if (added) {
            groups.append(Row{Value(id), dep, Value()});
            sums.append(Amount());
        }
        sums[g] += amountAt(r, 2);
    }
    for (int i = 0; i < groups.size(); ++i)
        groups[i][2] = sums.at(i).toValue();
    return groups;
}

QVector<int> subActivityOf(const RowSet &sums, const RowSet &subs, int yearAt, int idAt)
{
    // The sub-activities by id, the years of one id in a chain.
    QHash<QString, int> firstOfId;
    QVector<int> next(subs.size(), -1);
    firstOfId.reserve(subs.size());
    for (int i = int(subs.size()) - 1; i >= 0; --i) {
        const QString id = caseBlindCode(textAt(subs.at(i), idAt));
        auto it = firstOfId.find(id);
        if (it == firstOfId.end()) {
            firstOfId.insert(id, i);
        } else {
            next[i] = *it;
            *it = i;
        }
    }
    QVector<int> rows;
    rows.reserve(sums.size());
    for (const Row &s : sums) {
        const QString year = textAt(s, 0);
        const auto it = firstOfId.constFind(caseBlindCode(textAt(s, 1)));
        int at = -1;
        for (int i = it == firstOfId.cend() ? -1 : *it; i >= 0; i = next.at(i))
            if (textAt(subs.at(i), yearAt).compare(year, Qt::CaseInsensitive) == 0) {
                at = i;
                break;
            }
        rows.append(at);
    }
    return rows;
}

RowSet disbursedWithDepartments(const RowSet &sums, const RowSet &subs, int yearAt, int idAt, int depAt)
{
    const QVector<int> subOf = subActivityOf(sums, subs, yearAt, idAt);
    RowSet groups;
    QVector<Amount> totals;
    IdDepartmentGroups at(sums.size());
    for (int k = 0; k < sums.size(); ++k) {
        const Row &s = sums.at(k);
        const Value dep = subOf.at(k) < 0 ? Value() : subs.at(subOf.at(k)).value(depAt);
        bool added = false;
        const int g = at.of(textAt(s, 1), dep, &added);
        if (added) {
            groups.append(Row{s.value(1), dep, Value()});
            totals.append(Amount());
        }
        totals[g] += amountAt(s, 2);
    }
    for (int i = 0; i < groups.size(); ++i)
        groups[i][2] = totals.at(i).toValue();
    return groups;
}

RowSet mainActivitiesOf(const RowSet &subs, const SubActivityFields &at, CodeNames &names, QVector<int> *groupOfSub)
{
    if (groupOfSub) {
        groupOfSub->clear();
        groupOfSub->reserve(subs.size());
    }
    struct Sums
    {
        Amount budget, in, out;
        qint64 count = 0;
    };
    RowSet groups;
    QVector<Sums> sums;
    IdDepartmentGroups groupOf(subs.size() / 2);
    for (const Row &r : subs) {
        const QString main = textAt(r, at.id).left(8);
        const Value dep = r.value(at.dep);
        bool added = false;
        const int g = groupOf.of(main, dep, &added);
        if (added) {
            groups.append(Row{Value(main), dep});
            sums.append(Sums());
        }
        if (groupOfSub)
            groupOfSub->append(g);
        Sums &s = sums[g];
        s.budget += amountAt(r, at.budget);
        s.in += amountAt(r, at.transferIn);
        s.out += amountAt(r, at.transferOut);
        ++s.count;
    }
    for (int i = 0; i < groups.size(); ++i) {
        const Sums &s = sums.at(i);
        Row &g = groups[i];
        g.reserve(9);
        g << s.budget.toValue() << s.in.toValue() << s.out.toValue() << (s.budget + s.in - s.out).toValue()
          << Value(0.0) << names.of(g.at(0).toString()) << Value(s.count);
    }
    return groups;
}
