// Disbursement saves per second on SQLite and PostgreSQL, with one client and
// with eight at the same time. Each save is the forms' save routine (counter,
// figures read again, row and paid sum in one transaction); "a connection per
// save" is how the program works, "one connection per client" shows the cost
// of the connections themselves.
//
//     build/bench/bench_movements [saves per run]      (default 400)
//
// PostgreSQL runs when BUDGET_PG_HOST is set (tools/pgtest.sh). Prints
// figures; asserts nothing.
#include "movementfixture.h"
#include "movementload.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int total = argc > 1 ? qMax(8, QString::fromLocal8Bit(argv[1]).toInt()) : 400;
    movtest::MovementDbs dbs;
    QString error;
    if (!dbs.init(&error)) {
        std::fprintf(stderr, "bench_movements: %s\n", qPrintable(error));
        return 1;
    }
    const QStringList acts = {"101001010322", "101001010422", "101001010522", "101001010622"};
    QStringList setup;
    for (const QString &a : acts)
        setup << QStringLiteral("insert into mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Budget_Amt)"
                                " values ('2562', '%1', 'กิจกรรมทดสอบ', '01000', 100000000)")
                     .arg(a);
    std::printf("%-10s %-8s %-26s %8s %10s %10s\n", "backend", "clients", "connections", "saves", "seconds",
                "saves/s");
    for (const QString backend : {"sqlite", "postgres"}) {
        for (const int clients : {1, 8}) {
            for (const bool perSave : {true, false}) {
                budgetdb::TestDb *db = dbs.use(backend, &error);
                if (!db) {
                    if (!error.isEmpty())
                        std::fprintf(stderr, "bench_movements: %s\n", qPrintable(error));
                    else
                        std::printf("%-10s (BUDGET_PG_HOST is not set)\n", qPrintable(backend));
                    break;
                }
                if (!movtest::run(*db, QStringLiteral("DB_MIS1"), setup, &error)) {
                    std::fprintf(stderr, "bench_movements: %s\n", qPrintable(error));
                    return 1;
                }
                movtest::LoadPlan plan;
                plan.clients = clients;
                plan.savesPerClient = total / clients;
                plan.acts = acts;
                plan.connectionPerSave = perSave;
                const movtest::LoadResult r = movtest::runClients(plan);
                std::printf("%-10s %-8d %-26s %8d %10.2f %10.1f%s\n", qPrintable(backend), clients,
                            perSave ? "a connection per save" : "one connection per client", r.saved, r.seconds,
                            r.seconds > 0 ? r.saved / r.seconds : 0.0,
                            r.failed + r.refused ? qPrintable(QStringLiteral("  (%1 failed, %2 refused)")
                                                                  .arg(r.failed)
                                                                  .arg(r.refused))
                                                 : "");
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
