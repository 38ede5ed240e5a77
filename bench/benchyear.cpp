/*
 * Creates the benchmark database in a working folder, loads the demo year into it and reports how
 * long that took. For postgres it first writes the DB_MIS1 group of connections.ini, then creates
 * the database and loads the demo, in that order.
 */
#include "benchyear.h"

#include "db/setup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <cstdio>

namespace bench {

bool loadYear(const QString &backend, const QString &workdir, int scale, const QString &prefix, QString *why,
              budgetdb::DemoCounts *counts)
{
    if (backend == QLatin1String("postgres")) {
        QSettings ini(workdir + QStringLiteral("/connections.ini"), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("DB_MIS1"));
        ini.setValue(QStringLiteral("driver"), QStringLiteral("QPSQL"));
        // Each process gets its own database: prefix "bench" in process 4711 gives "bench_4711".
        ini.setValue(QStringLiteral("database"), QStringLiteral("%1_%2").arg(prefix).arg(QCoreApplication::applicationPid()));
        ini.setValue(QStringLiteral("host"), qEnvironmentVariable("BUDGET_PG_HOST"));
        ini.setValue(QStringLiteral("port"), qEnvironmentVariable("BUDGET_PG_PORT"));
        ini.setValue(QStringLiteral("user"), qEnvironmentVariable("BUDGET_PG_USER"));
        ini.endGroup();
        ini.sync();
    }
    // The time covers both the creation and the load.
    QElapsedTimer t;
    t.start();
    budgetdb::DemoOptions options;
    options.scale = scale;
    budgetdb::DemoCounts loaded;
    // If the creation fails, the load is skipped. Either failure returns false with why filled,
    // prints nothing and leaves counts untouched.
    if (!budgetdb::createDatabase(QStringLiteral("DB_MIS1"), workdir, budgetdb::Kind::Year, QStringLiteral("2562"),
                                  true, why)
        || !budgetdb::loadDemoInto(QStringLiteral("DB_MIS1"), workdir, budgetdb::Kind::Year, options, why, &loaded))
        return false;
    std::printf("%-8s demo year at scale %d: %lld sub-activities, %lld disbursements, %lld movements"
                " (loaded and analyzed in %.1f s)\n",
                qPrintable(backend), scale, loaded.subActivities, loaded.disbursements, loaded.movements(),
                t.elapsed() / 1000.0);
    std::fflush(stdout);
    // A null counts is allowed.
    if (counts)
        *counts = loaded;
    return true;
}

} // namespace bench
