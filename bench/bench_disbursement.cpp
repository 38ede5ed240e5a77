// Figures of the disbursement reports on a large demo year: the time from
// the print button to the saved working copy, split into reading the row
// sets, opening the workbook and filling it, on SQLite and, when the server
// of tools/pgtest.sh is known (BUDGET_PG_HOST ...), on PostgreSQL.
//
//     build/bench/bench_disbursement [scale]      (default 200: 50,000 sub-activities)
#include "db/setup.h"
#include "foundation/testing/scripted.h"
#include "reports/disbursement/formbgreport1.h"
#include "reports/disbursement/formbgreport4.h"
#include "reports/disbursement/formbgreport5.h"
#include "reports/common/reportrun.h"
#include "shell/sharedstate.h"
#include "controls/qz_listview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

bool prepare(const QString &backend, const QString &workdir, int scale, QString *why)
{
    if (backend == QLatin1String("postgres")) {
        QSettings ini(workdir + QStringLiteral("/connections.ini"), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("DB_MIS1"));
        ini.setValue(QStringLiteral("driver"), QStringLiteral("QPSQL"));
        ini.setValue(QStringLiteral("database"),
                     QStringLiteral("budget_bench_%1").arg(QCoreApplication::applicationPid()));
        ini.setValue(QStringLiteral("host"), qEnvironmentVariable("BUDGET_PG_HOST"));
        ini.setValue(QStringLiteral("port"), qEnvironmentVariable("BUDGET_PG_PORT"));
        ini.setValue(QStringLiteral("user"), qEnvironmentVariable("BUDGET_PG_USER"));
        ini.endGroup();
        ini.sync();
    }
    QElapsedTimer t;
    t.start();
    budgetdb::DemoOptions options;
    options.scale = scale;
    budgetdb::DemoCounts counts;
    if (!budgetdb::createDatabase(QStringLiteral("DB_MIS1"), workdir, budgetdb::Kind::Year, QStringLiteral("2562"),
                                  true, why)
        || !budgetdb::loadDemoInto(QStringLiteral("DB_MIS1"), workdir, budgetdb::Kind::Year, options, why, &counts))
        return false;
    std::printf("%-8s demo year at scale %d: %lld sub-activities, %lld disbursements (loaded in %.1f s)\n",
                qPrintable(backend), scale, counts.subActivities, counts.disbursements, t.elapsed() / 1000.0);
    return true;
}

void report(const QString &backend, const char *name, const std::function<void()> &print)
{
    QElapsedTimer t;
    t.start();
    print();
    const double total = double(t.nsecsElapsed()) / 1e6;
    const ReportRun::Timing timing = ReportRun::lastTiming();
    std::printf("%-8s %-34s print to saved: %8.1f ms   query %8.1f   open %6.1f   fill %8.1f\n",
                qPrintable(backend), name, total, timing.queryMs, timing.openMs, timing.fillMs);
}

void run(const QString &backend, int scale)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QString why;
    if (!prepare(backend, dir.path(), scale, &why)) {
        std::printf("%-8s set-up failed: %s\n", qPrintable(backend), qPrintable(why));
        QDir::setCurrent(previous);
        return;
    }
    shell::resetSharedState();
    const QString reports = dir.path() + QStringLiteral("/reports/");
    QDir().mkpath(reports);
    shell::state().gcReportPath = reports;
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../reports_out/");
    for (const char *t : {"BGReport1.xlsx", "BGReport2.xlsx", "BGReport4.xlsx"})
        QFile::copy(built + QLatin1String(t), reports + QLatin1String(t));

    ScriptedSeams ui; // no viewer is started; boxes are recorded
    ui.clock.fixed = QDateTime(QDate(2019, 9, 30), QTime(12, 0));
    {
        FORMBGREPORT1 form;
        form.setCHECKALLBUDGET(true);
        report(backend, "by budget type, as of (BGReport1)", [&] { form.CMB_PRINT(); });
        form.setCHECKPROJECT1(true);
        report(backend, "with main activities (BGReport1)", [&] { form.CMB_PRINT(); });
        form.setCHECKTHRIDR(true);
        report(backend, "by quarter (BGReport2)", [&] { form.CMB_PRINT(); });
    }
    {
        FORMBGREPORT4 form;
        report(backend, "by project (BGReport4)", [&] { form.CMB_PRINT(); });
    }
    {
        FORMBGREPORT5 form;
        report(backend, "by sub-activity (BGReport4)", [&] { form.CMB_PRINT(); });
    }
    for (const auto &b : ui.boxes.shown)
        std::printf("%-8s box: %s\n", qPrintable(backend), qPrintable(b.text));
    if (backend == QLatin1String("postgres"))
        budgetdb::dropDatabase(QStringLiteral("DB_MIS1"), dir.path(), &why);
    shell::resetSharedState();
    QDir::setCurrent(previous);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int scale = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;
    run(QStringLiteral("sqlite"), scale);
    if (!qEnvironmentVariableIsEmpty("BUDGET_PG_HOST"))
        run(QStringLiteral("postgres"), scale);
    else
        std::printf("postgres: skipped (BUDGET_PG_HOST is not set; run under tools/pgtest.sh)\n");
    return 0;
}
