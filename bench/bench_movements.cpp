// Disbursement saves per second on the large demo year, SQLite and
// PostgreSQL, with one client and with eight at the same time.
//
//     build/bench/bench_movements [saves per run] [scale] [sqlite|postgres|both] [rounds] [count]
//                                 (default 400 saves, scale 200, both, 1 round)
//
// With "count" as the fifth argument only the program's saves of one client
// with a connection per save run (no plain loop, no other line), for counting
// system calls or round trips per save: run it under `strace -f -c` with two
// numbers of saves and take the difference.
//
// With several rounds each line runs the program's saves and the plain loop
// one after the other that many times and prints the medians of the saves
// per second and of the paired ratios (the machine's load moves less
// between the two halves of a pair than between lines).
//
// Each line shows the program's save (movements::saveDisbursement: counter,
// figures read again, row and paid sum in one transaction, through the
// connection classes) beside a plain loop of the same statements: each
// client one raw Qt connection of its own, the statements prepared once and
// bound, in one transaction per save (on SQLite locking the mis file at the
// start, as the connection classes do). "a connection per save" is how the
// program works (the pool keeps connections underneath); "one
// per client" keeps one connection object per client. The ratio is the
// program's saves per second over the plain loop's.
//
// PostgreSQL runs when BUDGET_PG_HOST is set (tools/pgtest.sh). Prints
// figures; asserts nothing.
#include "benchstats.h"
#include "benchyear.h"
#include "db/setup.h"
#include "foundation/dbaccess/connection.h"
#include "movementload.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <unistd.h>
#include <memory>
#include <vector>

namespace {

// Four sub-activities with the most money left, so that no save is refused.
QStringList roomyActs(const QString &workdir)
{
    QSqlDatabase db = dbconn::open(dbconn::resolve(QStringLiteral("DB_MIS1"), workdir));
    QStringList acts;
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("select Act_Id from mis.Activity where Budget_Year = '2562'"
                              " order by Budget_Amt + TransferIn_Amt - TransferOut_Amt - Paid_Amt desc"));
        while (q.next() && acts.size() < 4)
            acts << q.value(0).toString();
    }
    dbconn::close(db);
    return acts;
}

struct PlainResult
{
    int saved = 0;
    int failed = 0;
    double seconds = 0;
};

// The save's statements in a plain loop: one raw connection per client,
// prepared once, one transaction per save.
PlainResult plainLoop(const QString &workdir, int clients, int savesPerClient, const QStringList &acts)
{
    PlainResult total;
    QMutex lock;
    std::vector<std::unique_ptr<QThread>> threads;
    QElapsedTimer timer;
    timer.start();
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back(QThread::create([&, c] {
            const dbconn::Spec spec = dbconn::resolve(QStringLiteral("DB_MIS1"), workdir);
            QSqlDatabase db = dbconn::open(spec);
            const bool sqlite = spec.dialect == dbconn::Dialect::SQLite;
            int saved = 0, failed = 0;
            {
                QSqlQuery begin(db), commit(db), rollback(db), counter(db), readCounter(db), figures(db), insert(db),
                    paid(db);
                counter.prepare(QStringLiteral("update mis.RunNo set CutPaid_No = CutPaid_No + 1"));
                readCounter.prepare(QStringLiteral("select * from mis.RunNo"));
                figures.prepare(QStringLiteral("select * from mis.Activity where Budget_Year = ? and Act_Id = ?"));
                insert.prepare(QStringLiteral(
                    "insert into mis.ActivityPaid (Budget_Year, CutPaid_No, CutPaid_Date, Act_Id, Item, Remark,"
                    " ProcessType, PGI_ID, SC_ID, Income_Amt, Cut_Amt, Balance_Amt, Actual_Amt, User_ID)"
                    " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
                paid.prepare(QStringLiteral(
                    "update mis.Activity set Paid_Amt = Paid_Amt + ? where Budget_Year = ? and Act_Id = ?"));
                for (int i = 0; i < savesPerClient; ++i) {
                    const QString act = acts.at((c + i) % acts.size());
                    const QString amount = QString::number(10.01 * (i % 7 + 1), 'f', 2);
                    // SQLite: the write lock of the mis file at once, as the
                    // connection classes take it.
                    bool ok = begin.exec(QStringLiteral("BEGIN"))
                        && (!sqlite || begin.exec(QStringLiteral("DELETE FROM mis.RunNo WHERE 0")));
                    ok = ok && counter.exec() && counter.numRowsAffected() == 1;
                    figures.bindValue(0, QStringLiteral("2562"));
                    figures.bindValue(1, act);
                    ok = ok && figures.exec() && figures.next();
                    figures.finish();
                    ok = ok && readCounter.exec() && readCounter.next();
                    const qint64 number = ok ? readCounter.value(1).toLongLong() : 0;
                    readCounter.finish();
                    const QVariantList values = {QStringLiteral("2562"),
                                                 QStringLiteral("62%1").arg(number, 6, 10, QLatin1Char('0')),
                                                 QStringLiteral("2019-05-15"), act,
                                                 QStringLiteral("รายการ %1-%2").arg(c).arg(i),
                                                 QStringLiteral("ลูกข่าย %1").arg(c), QStringLiteral("1"),
                                                 QStringLiteral("2201"), QStringLiteral("01000"), QStringLiteral("0"),
                                                 amount, QStringLiteral("0"), QStringLiteral("0"),
                                                 QStringLiteral("U%1").arg(c, 4, 10, QLatin1Char('0'))};
                    for (int k = 0; k < values.size(); ++k)
                        insert.bindValue(k, values.at(k));
                    ok = ok && insert.exec() && insert.numRowsAffected() == 1;
                    paid.bindValue(0, amount);
                    paid.bindValue(1, QStringLiteral("2562"));
                    paid.bindValue(2, act);
                    ok = ok && paid.exec() && paid.numRowsAffected() == 1;
                    ok = ok && commit.exec(QStringLiteral("COMMIT"));
                    if (ok) {
                        ++saved;
                    } else {
                        ++failed;
                        rollback.exec(QStringLiteral("ROLLBACK"));
                    }
                }
            }
            dbconn::close(db);
            QMutexLocker hold(&lock);
            total.saved += saved;
            total.failed += failed;
        }));
    }
    for (auto &t : threads)
        t->start();
    for (auto &t : threads)
        t->wait();
    total.seconds = double(timer.nsecsElapsed()) / 1e9;
    return total;
}

void run(const QString &backend, int total, int scale, int rounds, bool countOnly)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QString why;
    if (!bench::loadYear(backend, dir.path(), scale, QStringLiteral("budget_benchmov"), &why)) {
        std::printf("%-8s set-up failed: %s\n", qPrintable(backend), qPrintable(why));
        QDir::setCurrent(previous);
        return;
    }
    const QStringList acts = roomyActs(dir.path());
    // The loaded year's pages reach the disk before the timing starts, not
    // during the first line's saves.
    ::sync();
    if (countOnly) {
        movtest::LoadPlan plan;
        plan.clients = 1;
        plan.savesPerClient = total;
        plan.acts = acts;
        plan.connectionPerSave = true;
        const movtest::LoadResult r = movtest::runClients(plan);
        std::printf("%-8s %d saves of one client with a connection per save (%d failed, %d refused)\n",
                    qPrintable(backend), r.saved, r.failed, r.refused);
    }
    for (const int clients : {1, 8}) {
        if (countOnly)
            break;
        for (const bool perSave : {true, false}) {
            // The program's saves and the plain loop one after the other,
            // rounds times: the median of each and of the paired ratios.
            std::vector<double> ours, plain, ratios;
            int failed = 0, refused = 0, plainFailed = 0;
            for (int round = 0; round < rounds; ++round) {
                movtest::LoadPlan plan;
                plan.clients = clients;
                plan.savesPerClient = total / clients;
                plan.acts = acts;
                plan.connectionPerSave = perSave;
                const movtest::LoadResult r = movtest::runClients(plan);
                const PlainResult p = plainLoop(dir.path(), clients, total / clients, acts);
                ours.push_back(r.seconds > 0 ? r.saved / r.seconds : 0.0);
                plain.push_back(p.seconds > 0 ? p.saved / p.seconds : 0.0);
                ratios.push_back(plain.back() > 0 ? ours.back() / plain.back() : 0.0);
                failed += r.failed;
                refused += r.refused;
                plainFailed += p.failed;
            }
            std::printf("%-8s %d client%s %-24s %7.1f saves/s   plain loop %7.1f saves/s   ratio %5.2f%s\n",
                        qPrintable(backend), clients, clients == 1 ? " " : "s",
                        perSave ? "a connection per save" : "one per client", bench::median(ours),
                        bench::median(plain), bench::median(ratios),
                        failed + refused + plainFailed
                            ? qPrintable(QStringLiteral("  (%1 failed, %2 refused; plain %3 failed)")
                                             .arg(failed)
                                             .arg(refused)
                                             .arg(plainFailed))
                            : "");
            std::fflush(stdout);
        }
    }
    if (backend == QLatin1String("postgres"))
        budgetdb::dropDatabase(QStringLiteral("DB_MIS1"), dir.path(), &why);
    QDir::setCurrent(previous);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int total = argc > 1 ? qMax(8, QString::fromLocal8Bit(argv[1]).toInt()) : 400;
    const int scale = argc > 2 ? qMax(1, QString::fromLocal8Bit(argv[2]).toInt()) : 200;
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const int rounds = argc > 4 ? qMax(1, QString::fromLocal8Bit(argv[4]).toInt()) : 1;
    const bool countOnly = argc > 5 && QString::fromLocal8Bit(argv[5]) == QLatin1String("count");
    if (only.isEmpty() || only == QLatin1String("both") || only == QLatin1String("sqlite"))
        run(QStringLiteral("sqlite"), total, scale, rounds, countOnly);
    if (only == QLatin1String("sqlite"))
        return 0;
    if (!qEnvironmentVariableIsEmpty("BUDGET_PG_HOST"))
        run(QStringLiteral("postgres"), total, scale, rounds, countOnly);
    else
        std::printf("postgres: skipped (BUDGET_PG_HOST is not set; run under tools/pgtest.sh)\n");
    return 0;
}
