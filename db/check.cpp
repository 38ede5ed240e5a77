/*
 * Compares each sub-activity's stored running sums in mis.Activity with sums rebuilt from its
 * active income, disbursement and transfer rows, then checks the counter table mis.RunNo.
 * checkYear fills a hash keyed by year and activity code through four sumInto queries, each adding
 * into one Sums member chosen by a member pointer. It then walks mis.Activity, marking each key
 * seen and reporting each column that differs, and reports movement keys that no sub-activity
 * matched. checkCounters runs last. Problems gather as text lines in CheckResult; a failed query
 * sets error and returns early with ran still false.
 */
#include "db/check.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace budgetdb {
namespace {

// One member per kind of movement; each sumInto call adds into only the member it is given, and a
// sub-activity with no movements gets a default-constructed Sums from moved.value().
struct Sums
{
    Amount income, paid, transferIn, transferOut;
};

// Example: year " 2562 " and code "abc01 " give the key "2562|ABC01", so rows whose codes differ
// only in case or trailing blanks sum together.
QString keyOf(const QVariant &year, const QVariant &act)
{
    // Codes compare without case and trailing blanks.
    return year.toString().trimmed().toUpper() + QLatin1Char('|') + act.toString().trimmed().toUpper();
}

// The query's columns must be year, activity code and amount, in that order. Each row's amount is
// added into the field member of its key's Sums, and the entry is created on first sight. On
// failure it writes the driver's text to *error and returns false, keeping whatever was added
// before.
bool sumInto(QSqlDatabase &db, const QString &sql, QHash<QString, Sums> &sums, Amount Sums::*field, QString *error)
{
    QSqlQuery q(db);
    // Rows are read once, in order, so the driver need not keep them for scrolling back.
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next())
        sums[keyOf(q.value(0), q.value(1))].*field += Amount::fromValue(q.value(2));
    return true;
}

// The counters of mis.RunNo and what each gives next: the disbursement
// counter holds the last number given (the next is one above it), the
// allotment and transfer counters hold the next number itself. A document
// number is the counter row's year's last two digits and the six-digit n.
struct Counter
{
    const char *column;
    const char *table;
    int addToCounter;
};
// checkCounters indexes this array by position against the three counter columns of its RunNo
// query, so the order here must match that column order.
const Counter kCounters[] = {
    {"CutPaid_No", "mis.ActivityPaid", 1},
    {"Income_No", "mis.ActivityIncome", 0},
    {"Transfer_No", "mis.ActivityTransfer", 0},
};

// Every counter must give a number above the highest one of its kind already
// stored under the counter year's two digits: otherwise every save of that
// kind fails on the stored number.
bool checkCounters(QSqlDatabase &db, CheckResult *r)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT Budget_Year, CutPaid_No, Income_No, Transfer_No FROM mis.RunNo"))) {
        r->error = q.lastError().text();
        return false;
    }
    // yy keeps the last two characters of the trimmed year; values hold the three counters in
    // kCounters order.
    struct Row { QString yy; qint64 values[3]; };
    QList<Row> rows;
    while (q.next())
        rows.append({q.value(0).toString().trimmed().right(2),
                     {q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toLongLong()}});
    // Every RunNo row is read and the statement finished before the per-counter queries below run
    // on the same connection.
    q.finish();
    for (const Row &row : rows) {
        for (int i = 0; i < 3; ++i) {
            const Counter &c = kCounters[i];
            // Example: with yy "62", CutPaid_No 41 gives n 42 and next "62000042"; Income_No 41
            // gives n 41 and next "62000041".
            const qint64 n = row.values[i] + c.addToCounter;
            const QString next = row.yy + QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
            // A number below 1 or above six digits is reported on its own, and its table is not
            // queried.
            if (n < 1 || n > 999999) {
                r->problems << QStringLiteral("mis.RunNo %1 is %2: it gives no valid number")
                                   .arg(QLatin1String(c.column))
                                   .arg(row.values[i]);
                continue;
            }
            QSqlQuery m(db);
            m.setForwardOnly(true);
            // The highest stored number whose first two characters are the counter year's. Both
            // max and the comparison below work on text, which orders numbers correctly as long as
            // they share the eight-character form built above.
            m.prepare(QStringLiteral("SELECT max(%1) FROM %2 WHERE substr(%1, 1, 2) = ?")
                          .arg(QLatin1String(c.column), QLatin1String(c.table)));
            m.addBindValue(row.yy);
            // A failing statement, or one that returns no row, ends the whole check with the
            // driver's error.
            if (!m.exec() || !m.next()) {
                r->error = m.lastError().text();
                return false;
            }
            const QString highest = m.value(0).toString().trimmed();
            // An empty result means no document of this kind under these year digits, so any valid
            // next passes. Otherwise next must sort above it: next "62000042" against a stored
            // "62000042" is reported.
            if (!highest.isEmpty() && next <= highest)
                r->problems << QStringLiteral("mis.RunNo %1 is %2 and gives %3 next, but %4 already holds %5")
                                   .arg(QLatin1String(c.column))
                                   .arg(row.values[i])
                                   .arg(next, QLatin1String(c.table), highest);
        }
    }
    return true;
}

} // namespace

CheckResult checkYear(QSqlDatabase &db)
{
    CheckResult r;
    QHash<QString, Sums> moved;
    // Sum each document in SQL per sub-activity, rounded per row, so that
    // binary fractions on SQLite do not accumulate.
    const QString active = QStringLiteral(" NOT IN ('x','X')");
    // Transfers are summed twice, under the receiving Act_Id2 into transferIn and under the
    // sending Act_Id into transferOut. A NULL flag makes NOT IN unknown in SQL, so such rows are
    // left out like cancelled ones. The chain stops at the first failing query, whose text sumInto
    // already put in r.error.
    if (!sumInto(db,
                 QStringLiteral("SELECT Budget_Year, Act_Id, Income_Amt FROM mis.ActivityIncome WHERE Chk") + active,
                 moved, &Sums::income, &r.error)
        || !sumInto(db, QStringLiteral("SELECT Budget_Year, Act_Id, Cut_Amt FROM mis.ActivityPaid WHERE chk") + active,
                    moved, &Sums::paid, &r.error)
        || !sumInto(db,
                    QStringLiteral("SELECT Budget_Year, Act_Id2, Transfer_Amt FROM mis.ActivityTransfer WHERE Chk") + active,
                    moved, &Sums::transferIn, &r.error)
        || !sumInto(db,
                    QStringLiteral("SELECT Budget_Year, Act_Id, Transfer_Amt FROM mis.ActivityTransfer WHERE Chk") + active,
                    moved, &Sums::transferOut, &r.error))
        return r;

    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT Budget_Year, Act_Id, Income_Amt, Paid_Amt, TransferIn_Amt, TransferOut_Amt"
                               " FROM mis.Activity ORDER BY Budget_Year, Act_Id"))) {
        r.error = q.lastError().text();
        return r;
    }
    QSet<QString> seen;
    while (q.next()) {
        ++r.subActivities;
        const QString key = keyOf(q.value(0), q.value(1));
        seen.insert(key);
        // A sub-activity without movements is compared against a default Sums, so any nonzero
        // stored sum of it is reported.
        const Sums s = moved.value(key);
        const struct { const char *what; Amount stored; Amount sum; } cols[] = {
            {"Income_Amt", Amount::fromValue(q.value(2)), s.income},
            {"Paid_Amt", Amount::fromValue(q.value(3)), s.paid},
            {"TransferIn_Amt", Amount::fromValue(q.value(4)), s.transferIn},
            {"TransferOut_Amt", Amount::fromValue(q.value(5)), s.transferOut},
        };
        // Each of the four columns is compared on its own, so one sub-activity can give up to four
        // problem lines.
        for (const auto &c : cols) {
            if (c.stored != c.sum)
                r.problems << QStringLiteral("%1 %2: %3 is %4, its movements add up to %5")
                                  .arg(q.value(0).toString(), q.value(1).toString(), QLatin1String(c.what),
                                       c.stored.toSqlText(), c.sum.toSqlText());
        }
    }
    // Keys that no mis.Activity row produced are movements pointing at a sub-activity that is not
    // there; the key is printed as year|code.
    for (auto it = moved.cbegin(); it != moved.cend(); ++it) {
        if (!seen.contains(it.key()))
            r.problems << QStringLiteral("%1: movements of a sub-activity that does not exist").arg(it.key());
    }
    q.finish();
    // The statement is finished before reuse so the count runs on a released query.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM mis.RunNo")) || !q.next()) {
        r.error = q.lastError().text();
        return r;
    }
    // Zero rows and several rows are both reported; the check goes on to the counters either way.
    if (q.value(0).toLongLong() != 1)
        r.problems << QStringLiteral("mis.RunNo holds %1 rows instead of one").arg(q.value(0).toLongLong());
    q.finish();
    // checkCounters returns false only when a query fails; problems it finds leave it returning
    // true.
    if (!checkCounters(db, &r))
        return r;
    // Reached only when every query ran; consistent() then also needs an empty problems list.
    r.ran = true;
    return r;
}

} // namespace budgetdb
