// Figures of the database layer: opening and closing a connection object per
// operation, a form's lookup (open, select one row by key, close), and reading
// a 100,000-row select into a row set; on SQLite and, when tools/pgtest.sh's
// server is known (BUDGET_PG_HOST ...), on PostgreSQL.
//
//     build/bench/bench_dbaccess [rows]
#include "foundation/dbaccess/query.h"
#include "foundation/sqltext.h"
#include "tests/dbaccess/testbackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>

namespace {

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
    int key = 0;
    const double lookup = millisPer(times, [&] {
        key = key * 7 % rows + 1;
        const QString id = QStringLiteral("%1AA").arg(key, 8, 10, QLatin1Char('0'));
        DB_MIS1 db;
        if (db.SQLSELECT("select * from mis.Activity where Budget_Year='2562' and act_id=" + QZ_SQLSTRING(id)) > 0)
            db.FIELDVALUE(0, 0, QStringLiteral("Act_Name"));
    });
    RowSet all;
    const double readAll = millisPer(3, [&] {
        all = QZ_SQLSELECTDBTOARRAY(QStringLiteral("select * from mis.Activity"), new DB_MIS1, {}, true);
    });
    RowSet named;
    const double readNamed = millisPer(3, [&] {
        named = QZ_SQLSELECTDBTOARRAY(QStringLiteral("select * from mis.Activity"), new DB_MIS1,
                                      {"Act_Id", "Budget_Amt", "Dep_Id"}, true);
    });
    std::printf("%-10s open+close per operation: %8.2f ms   (%d times)\n", qPrintable(kind), openClose, times);
    std::printf("%-10s lookup (open, select by key, close): %8.2f ms\n", qPrintable(kind), lookup);
    std::printf("%-10s %d-row select into a row set, all 8 columns: %8.1f ms (%lld rows)\n", qPrintable(kind), rows,
                readAll, qint64(all.size()));
    std::printf("%-10s %d-row select into a row set, 3 named fields: %8.1f ms (%lld rows)\n", qPrintable(kind), rows,
                readNamed, qint64(named.size()));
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
