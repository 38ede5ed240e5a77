// Figures of the database layer: opening and closing a connection object per
// operation, a form's lookup (open, select one row by key, close), and reading
// a 100,000-row select into a row set; on SQLite and, when tools/pgtest.sh's
// server is known (BUDGET_PG_HOST ...), on PostgreSQL. The lookup and the
// reads are timed both with the component's direct read (through the SQLite
// or libpq handle) and through QSqlQuery, alternating over 7 rounds; the
// medians are printed.
//
//     build/bench/bench_dbaccess [rows]
#include "benchstats.h"
#include "foundation/dbaccess/connectionpool.h"
#include "foundation/dbaccess/query.h"
#include "foundation/dbaccess/sqlvalue.h"
#include "foundation/sqltext.h"
#include "tests/dbaccess/testbackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <libpq-fe.h>
#include <malloc.h>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int kRounds = 7;

// CPU time of the calling thread (the client's share of a select; the
// server's work is not in it).
double cpuMillis()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double millisPer(int times, const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < times; ++i)
        work();
    return double(t.nsecsElapsed()) / 1e6 / times;
}

void run(const QString &kind, int rows)
{
    TestBackend backend(kind);
    QString why;
    const QString name = QStringLiteral("DB_MIS1");
    const QString fill = kind == QLatin1String("sqlite")
        ? QStringLiteral("insert into mis.Activity with recursive n(i) as (select 1 union all select i+1 from n where i<%1) "
                         "select '2562', printf('%08dAA', i), 'กิจกรรมทดสอบ ' || i, printf('%05d', i % 97), "
                         "i % 1000 + 0.25, i % 300 + 0.5, date('2018-10-01', '+' || (i % 365) || ' days'), ' ' from n")
        : QStringLiteral("insert into mis.Activity select '2562', lpad(i::text, 8, '0') || 'AA', 'กิจกรรมทดสอบ ' || i, "
                         "lpad((i % 97)::text, 5, '0'), i % 1000 + 0.25, i % 300 + 0.5, date '2018-10-01' + (i % 365), ' ' "
                         "from generate_series(1, %1) i");
    if (!backend.create({name}, &why)
        || !backend.exec(name, {QStringLiteral("create table mis.Activity (Budget_Year CODE(4) not null, Act_Id CODE(12) not null, "
                                               "Act_Name varchar(255), Dep_Id CODE(5), Budget_Amt AMT, Paid_Amt AMT, "
                                               "Start_Date date, Chk CODE(1), primary key (Budget_Year, Act_Id))"),
                                fill.arg(rows)},
                         &why)) {
        std::printf("%s: set-up failed: %s\n", qPrintable(kind), qPrintable(why));
        return;
    }
    const int times = kind == QLatin1String("sqlite") ? 500 : 50;
    const double openClose = millisPer(times, [] { DB_MIS1 db; });
    std::printf("%-10s open+close per operation: %8.2f ms   (%d times)\n", qPrintable(kind), openClose, times);
    // Each figure with the direct read (SQLite or libpq handle) and through
    // QSqlQuery, alternating, the median of the rounds.
    const char *const path[] = {"QSqlQuery", "direct"};
    std::vector<double> lookup[2], readAll[2], readCpu[2], readNamed[2];
    qint64 count[2][2] = {};
    for (int round = 0; round < kRounds; ++round) {
        for (int direct : {0, 1}) {
            dbaccess::detail::setDirectReads(direct == 1);
            int key = 0;
            lookup[direct].push_back(millisPer(times, [&] {
                key = key * 7 % rows + 1;
                const QString id = QStringLiteral("%1AA").arg(key, 8, 10, QLatin1Char('0'));
                DB_MIS1 db;
                if (db.SQLSELECT("select * from mis.Activity where Budget_Year='2562' and act_id=" + QZ_SQLSTRING(id)) > 0)
                    db.FIELDVALUE(0, 0, QStringLiteral("Act_Name"));
            }));
            {
                DB_MIS1 db;
                const double cpu0 = cpuMillis();
                readAll[direct].push_back(millisPer(1, [&] { count[direct][0] = db.SQLSELECT(QStringLiteral("select * from mis.Activity")); }));
                readCpu[direct].push_back(cpuMillis() - cpu0);
            }
            RowSet named;
            readNamed[direct].push_back(millisPer(1, [&] {
                named = QZ_SQLSELECTDBTOARRAY(QStringLiteral("select * from mis.Activity"), new DB_MIS1,
                                              {"Act_Id", "Budget_Amt", "Dep_Id"}, true);
            }));
            count[direct][1] = named.size();
        }
    }
    dbaccess::detail::setDirectReads(true);
    // Memory: the row set the component holds (heap in use while it is
    // held) and, on PostgreSQL, libpq's whole result of the same select,
    // which neither path holds (both read in single-row mode).
    {
        const size_t before = mallinfo2().uordblks;
        DB_MIS1 db;
        db.SQLSELECT(QStringLiteral("select * from mis.Activity"));
        const double held = double(mallinfo2().uordblks - before) / 1048576.0;
        std::printf("%-10s row set of the %d-row select: %6.1f MB", qPrintable(kind), rows, held);
        for (const QString &name : QSqlDatabase::connectionNames()) {
            pg_conn *conn = dbconn::postgresHandle(QSqlDatabase::database(name, false));
            if (!conn)
                continue;
            PGresult *r = PQexec(conn, "select * from mis.Activity");
            std::printf("; libpq's result of it: %6.1f MB", double(PQresultMemorySize(r)) / 1048576.0);
            PQclear(r);
            break;
        }
        std::printf("\n");
    }
    for (int direct : {0, 1}) {
        std::printf("%-10s %-9s lookup (open, select by key, close): %8.2f ms\n", qPrintable(kind), path[direct],
                    bench::median(lookup[direct]));
        std::printf("%-10s %-9s %d-row select of all 8 columns (SQLSELECT): %8.1f ms, this thread's CPU %8.1f ms (%lld rows)\n",
                    qPrintable(kind), path[direct], rows, bench::median(readAll[direct]), bench::median(readCpu[direct]),
                    count[direct][0]);
        std::printf("%-10s %-9s %d-row select into a row set, 3 named fields: %8.1f ms (%lld rows)\n", qPrintable(kind),
                    path[direct], rows, bench::median(readNamed[direct]), count[direct][1]);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    run(QStringLiteral("sqlite"), rows);
    if (TestBackend::postgresAvailable())
        run(QStringLiteral("postgres"), rows);
    else
        std::printf("postgres   skipped: BUDGET_PG_HOST is not set (source tools/pgtest.sh and run pg_start)\n");
    return 0;
}
