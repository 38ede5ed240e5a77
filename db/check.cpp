#include "db/check.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace budgetdb {
namespace {

struct Sums
{
    Amount income, paid, transferIn, transferOut;
};

QString keyOf(const QVariant &year, const QVariant &act)
{
    // Codes compare without case and trailing blanks.
    return year.toString().trimmed().toUpper() + QLatin1Char('|') + act.toString().trimmed().toUpper();
}

bool sumInto(QSqlDatabase &db, const QString &sql, QHash<QString, Sums> &sums, Amount Sums::*field, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next())
        sums[keyOf(q.value(0), q.value(1))].*field += Amount::fromValue(q.value(2));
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
        const Sums s = moved.value(key);
        const struct { const char *what; Amount stored; Amount sum; } cols[] = {
            {"Income_Amt", Amount::fromValue(q.value(2)), s.income},
            {"Paid_Amt", Amount::fromValue(q.value(3)), s.paid},
            {"TransferIn_Amt", Amount::fromValue(q.value(4)), s.transferIn},
            {"TransferOut_Amt", Amount::fromValue(q.value(5)), s.transferOut},
        };
        for (const auto &c : cols) {
            if (c.stored != c.sum)
                r.problems << QStringLiteral("%1 %2: %3 is %4, its movements add up to %5")
                                  .arg(q.value(0).toString(), q.value(1).toString(), QLatin1String(c.what),
                                       c.stored.toSqlText(), c.sum.toSqlText());
        }
    }
    for (auto it = moved.cbegin(); it != moved.cend(); ++it) {
        if (!seen.contains(it.key()))
            r.problems << QStringLiteral("%1: movements of a sub-activity that does not exist").arg(it.key());
    }
    q.finish();
    if (!q.exec(QStringLiteral("SELECT count(*) FROM mis.RunNo")) || !q.next()) {
        r.error = q.lastError().text();
        return r;
    }
    if (q.value(0).toLongLong() != 1)
        r.problems << QStringLiteral("mis.RunNo holds %1 rows instead of one").arg(q.value(0).toLongLong());
    r.ran = true;
    return r;
}

} // namespace budgetdb
