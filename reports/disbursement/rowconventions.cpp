#include "reports/disbursement/rowconventions.h"

#include "foundation/numbers.h"
#include "reports/core/codenames.h"

#include <QHash>
#include <QVector>

namespace {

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

bool hasLowerAscii(QStringView text)
{
    for (const QChar c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            return true;
    return false;
}

// Texts numbered from 0 in the order each is first seen.
class Numbering
{
public:
    explicit Numbering(qsizetype expected) { m_at.reserve(expected); }
    int of(const QString &text)
    {
        int &n = m_at[text]; // 0 for a new text; numbers are kept plus one
        if (n == 0)
            n = int(m_at.size());
        return n - 1;
    }
    // -1 for a text not numbered.
    int find(const QString &text) const { return m_at.value(text, 0) - 1; }
    int count() const { return int(m_at.size()); }

private:
    QHash<QString, int> m_at;
};

// Numbers of ids as SQLite's NOCASE columns compare them (caseBlindCode) and
// as they stand: the exact number of an id without a lower-case ASCII letter
// is twice its case-blind number (the id is its own case-blind form); the
// others are numbered apart as odd numbers.
class IdNumbers
{
public:
    explicit IdNumbers(qsizetype expected)
        : m_caseBlind(expected)
        , m_lowerCase(16)
    {
    }
    int caseBlind(const QString &id) { return m_caseBlind.of(caseBlindCode(id)); }
    int findCaseBlind(const QString &id) const { return m_caseBlind.find(caseBlindCode(id)); }
    qint64 exact(const QString &id, int caseBlindNumber)
    {
        return hasLowerAscii(id) ? 2 * qint64(m_lowerCase.of(id)) + 1 : 2 * qint64(caseBlindNumber);
    }
    int count() const { return m_caseBlind.count(); }

private:
    Numbering m_caseBlind, m_lowerCase;
};

// One key of two numbers (an id's and a department's, -1 for none).
quint64 pairKey(qint64 id, int dep)
{
    return (quint64(id) << 32) | quint32(dep + 1);
}

// The sum of a merge added to a row's field, through the value the merged row
// would hold (a double), as mergeDisbursed adds it.
void addInto(Row &row, int index, Amount sum)
{
    if (index < row.size())
        row[index] = (amountAt(row, index) + Amount::fromDouble(sum.toDouble())).toValue();
}

} // namespace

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
    // The group of the row before: rows that come by department and id
    // follow their main activity's first row.
    int last = -1;
    QString lastMain, lastDep;
    bool lastHasDep = false;
    for (const Row &r : subs) {
        const QString id = textAt(r, at.id);
        const Value dep = r.value(at.dep);
        const bool hasDep = !isEmptyValue(dep);
        const QString depText = hasDep ? textAt(r, at.dep) : QString();
        int g = last;
        if (last < 0 || hasDep != lastHasDep || depText != lastDep || QStringView(id).left(8) != lastMain) {
            const QString main = id.left(8);
            bool added = false;
            g = groupOf.of(main, dep, &added);
            if (added) {
                Row row;
                row.reserve(9);
                row << Value(main) << dep;
                groups.append(std::move(row));
                sums.append(Sums());
            }
            last = g;
            lastMain = main;
            lastHasDep = hasDep;
            lastDep = depText;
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
        g << s.budget.toValue() << s.in.toValue() << s.out.toValue() << (s.budget + s.in - s.out).toValue()
          << Value(0.0) << names.of(g.at(0).toString()) << Value(s.count);
    }
    return groups;
}

void addDisbursedToSubActivities(RowSet &subs, RowSet &mains, const RowSet &sums, int yearAt, int idAt, int depAt,
                                 int paidAt)
{
    if (sums.isEmpty())
        return;
    IdNumbers ids(subs.size() + sums.size());
    // Departments as texts, numbered; the sub-activities come by department,
    // so a department is mostly the one before.
    Numbering deps(1024);
    QString lastDep;
    int lastDepNumber = -1;
    const auto depNumber = [&](const Row &r, int at) {
        const Value dep = r.value(at);
        if (isEmptyValue(dep))
            return -1;
        const QString text = textAt(r, at);
        if (lastDepNumber < 0 || text != lastDep) {
            lastDepNumber = deps.of(text);
            lastDep = text;
        }
        return lastDepNumber;
    };
    // Years as texts (QZ_ASSTRING), numbered; a field equal to the one before
    // and of the same kind takes its number without making the text again.
    Numbering years(16);
    QVector<QString> yearTexts;
    Value lastYear;
    int lastYearNumber = -1;
    const auto yearNumber = [&](const Row &r, int at) {
        const Value year = r.value(at);
        const int kind = year.typeId();
        if (lastYearNumber >= 0 && kind == lastYear.typeId()
            && (kind == QMetaType::Int || kind == QMetaType::LongLong || kind == QMetaType::QString) && year == lastYear)
            return lastYearNumber;
        const QString text = textAt(r, at);
        lastYearNumber = years.of(text);
        if (lastYearNumber == yearTexts.size())
            yearTexts.append(text);
        lastYear = year;
        return lastYearNumber;
    };
    const auto sameYear = [&](int a, int b) {
        return a == b || yearTexts.at(a).compare(yearTexts.at(b), Qt::CaseInsensitive) == 0;
    };

    // The sub-activities' numbers; those of one case-blind id in a chain,
    // the first row first (subActivityOf).
    const int subCount = int(subs.size());
    QVector<int> subId(subCount), subDep(subCount), subYear(subCount), next(subCount, -1);
    for (int i = 0; i < subCount; ++i) {
        const Row &r = subs.at(i);
        subId[i] = ids.caseBlind(textAt(r, idAt));
        subDep[i] = depNumber(r, depAt);
        subYear[i] = yearNumber(r, yearAt);
    }
    QVector<int> firstSub(ids.count(), -1);
    for (int i = subCount - 1; i >= 0; --i) {
        next[i] = firstSub.at(subId.at(i));
        firstSub[subId.at(i)] = i;
    }

    // The sums per id as it stands and the department of the sub-activity
    // they meet, in the order each first appears.
    struct Group
    {
        QString id;
        int caseBlind, dep;
        Amount total;
    };
    QVector<Group> groups;
    groups.reserve(sums.size());
    QHash<quint64, int> groupAt;
    groupAt.reserve(sums.size());
    for (const Row &s : sums) {
        const QString id = textAt(s, 1);
        const int caseBlind = ids.caseBlind(id);
        const int year = yearNumber(s, 0);
        int sub = -1;
        for (int i = caseBlind < firstSub.size() ? firstSub.at(caseBlind) : -1; i >= 0; i = next.at(i))
            if (sameYear(subYear.at(i), year)) {
                sub = i;
                break;
            }
        const int dep = sub < 0 ? -1 : subDep.at(sub);
        int &g = groupAt[pairKey(ids.exact(id, caseBlind), dep)];
        if (g == 0) {
            groups.append({id, caseBlind, dep, Amount()});
            g = int(groups.size());
        }
        groups[g - 1].total += amountAt(s, 2);
    }

    // Into each sub-activity: the first group of its case-blind id and its
    // department (a missing one apart from an empty one); walked from the
    // last group, so that the first one stays.
    QHash<quint64, int> firstGroup;
    firstGroup.reserve(groups.size());
    for (int g = int(groups.size()) - 1; g >= 0; --g)
        firstGroup[pairKey(groups.at(g).caseBlind, groups.at(g).dep)] = g;
    for (int i = 0; i < subCount; ++i) {
        const auto it = firstGroup.constFind(pairKey(subId.at(i), subDep.at(i)));
        if (it != firstGroup.cend())
            addInto(subs[i], paidAt, groups.at(*it).total);
    }
    if (mains.isEmpty())
        return;

    // The groups summed per the first 8 characters of the id as it stands
    // and the department (disbursedPerIdPrefix), in the order each first
    // appears; into each main activity the first of those with its
    // case-blind id and department. The sums come by year and id, so a
    // group's prefix is mostly the one before.
    IdNumbers prefixes(groups.size() / 2);
    QHash<quint64, int> prefixAt, firstOfKey; // numbers kept plus one
    prefixAt.reserve(groups.size());
    QVector<Amount> prefixTotals;
    QString lastPrefix;
    int lastCaseBlind = -1;
    qint64 lastExact = -1;
    for (const Group &g : std::as_const(groups)) {
        const QStringView prefix = QStringView(g.id).left(8);
        if (lastCaseBlind < 0 || prefix != lastPrefix) {
            lastPrefix = prefix.toString();
            lastCaseBlind = prefixes.caseBlind(lastPrefix);
            lastExact = prefixes.exact(lastPrefix, lastCaseBlind);
        }
        int &h = prefixAt[pairKey(lastExact, g.dep)];
        if (h == 0) {
            prefixTotals.append(Amount());
            h = int(prefixTotals.size());
            int &first = firstOfKey[pairKey(lastCaseBlind, g.dep)];
            if (first == 0)
                first = h;
        }
        prefixTotals[h - 1] += g.total;
    }
    for (Row &m : mains) {
        const int caseBlind = prefixes.findCaseBlind(textAt(m, 0));
        const Value dep = m.value(1);
        const int depNumber = isEmptyValue(dep) ? -1 : deps.find(QZ_ASSTRING(dep));
        if (caseBlind < 0 || (depNumber < 0 && !isEmptyValue(dep)))
            continue;
        const int first = firstOfKey.value(pairKey(caseBlind, depNumber), 0);
        if (first > 0)
            addInto(m, paidAt, prefixTotals.at(first - 1));
    }
}
