#include "benchyear.h"

#include "db/setup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <cstdio>

namespace bench {

namespace {

// "postgres": the connection name of workdir on a new database of the server
// of tools/pgtest.sh, <prefix>_<process id>.
void pointAtServer(const QString &backend, const QString &workdir, const QString &name, const QString &prefix)
{
    if (backend != QLatin1String("postgres"))
        return;
    QSettings ini(workdir + QStringLiteral("/connections.ini"), QSettings::IniFormat);
    ini.beginGroup(name);
    ini.setValue(QStringLiteral("driver"), QStringLiteral("QPSQL"));
    ini.setValue(QStringLiteral("database"), QStringLiteral("%1_%2").arg(prefix).arg(QCoreApplication::applicationPid()));
    ini.setValue(QStringLiteral("host"), qEnvironmentVariable("BUDGET_PG_HOST"));
    ini.setValue(QStringLiteral("port"), qEnvironmentVariable("BUDGET_PG_PORT"));
    ini.setValue(QStringLiteral("user"), qEnvironmentVariable("BUDGET_PG_USER"));
    ini.endGroup();
    ini.sync();
}

// Creates the database of the name in workdir and loads the demo data at
// scale; *seconds: the time it took.
bool createAndLoad(const QString &backend, const QString &workdir, const QString &name, budgetdb::Kind kind,
                   const QString &year, int scale, const QString &prefix, QString *why, budgetdb::DemoCounts *loaded,
                   double *seconds)
{
    pointAtServer(backend, workdir, name, prefix);
    QElapsedTimer t;
    t.start();
    budgetdb::DemoOptions options;
    options.scale = scale;
    const bool ok = budgetdb::createDatabase(name, workdir, kind, year, true, why)
                    && budgetdb::loadDemoInto(name, workdir, kind, options, why, loaded);
    *seconds = t.elapsed() / 1000.0;
    return ok;
}

} // namespace

bool loadYear(const QString &backend, const QString &workdir, int scale, const QString &prefix, QString *why,
              budgetdb::DemoCounts *counts)
{
    budgetdb::DemoCounts loaded;
    double seconds = 0;
    if (!createAndLoad(backend, workdir, QStringLiteral("DB_MIS1"), budgetdb::Kind::Year, QStringLiteral("2562"), scale,
                       prefix, why, &loaded, &seconds))
        return false;
    std::printf("%-8s demo year at scale %d: %lld sub-activities, %lld disbursements, %lld movements"
                " (loaded and analyzed in %.1f s)\n",
                qPrintable(backend), scale, loaded.subActivities, loaded.disbursements, loaded.movements(), seconds);
    std::fflush(stdout);
    if (counts)
        *counts = loaded;
    return true;
}

bool loadRequests(const QString &backend, const QString &workdir, int scale, const QString &prefix, QString *why,
                  budgetdb::DemoCounts *counts)
{
    budgetdb::DemoCounts loaded;
    double seconds = 0;
    if (!createAndLoad(backend, workdir, QStringLiteral("DB_MIS2"), budgetdb::Kind::Request, QString(), scale, prefix,
                       why, &loaded, &seconds))
        return false;
    std::printf("%-8s demo requests at scale %d: %lld request activities (loaded and analyzed in %.1f s)\n",
                qPrintable(backend), scale, loaded.requestActivities, seconds);
    std::fflush(stdout);
    if (counts)
        *counts = loaded;
    return true;
}

} // namespace bench
