// Figures of the request summaries on a large demo request database: the
// time from the print button to the saved working copy, on SQLite and, when
// the server of tools/pgtest.sh is known (BUDGET_PG_HOST ...), on PostgreSQL.
//
//     build/bench/bench_request [scale] [rounds]   (default 200: 8,000 request projects; 5 rounds)
//
// The request database is loaded once (the load ends with ANALYZE). Each
// summary runs `rounds` times; printed are the minimum and the median of the
// whole run and the medians of its parts: reading the rows ("query"), laying
// out the sheet ("merge"), opening the template ("open") and filling and
// saving the copy ("fill"), with the peak resident memory of the run
// (benchreport.h). Build in
// Release (a separate build folder) for figures worth comparing.
#include "benchreport.h"
#include "benchstats.h"
#include "db/demo.h"
#include "db/setup.h"
#include "foundation/testing/scripted.h"
#include "reports/actionplan/formibgreport81.h"
#include "reports/actionplan/formibgreport82.h"
#include "reports/actionplan/formibgreport83.h"
#include "reports/common/reportrun.h"
#include "reports/request/formibgreport4.h"
#include "reports/request/formibgreport5.h"
#include "reports/request/formibgreport6.h"
#include "reports/request/formibgreport7.h"
#include "reports/request/yearonlyforms.h"
#include "shell/sharedstate.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

int g_rounds = 5;

void summary(const QString &backend, const char *name, const std::function<void()> &print)
{
    bench::report(backend, name, g_rounds, print);
}

// DB_MIS2 in workdir (on PostgreSQL a new database of the test server),
// loaded with the demo requests at scale.
bool loadRequests(const QString &backend, const QString &workdir, int scale, QString *why)
{
    if (backend == QLatin1String("postgres")) {
        QSettings ini(workdir + QStringLiteral("/connections.ini"), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("DB_MIS2"));
        ini.setValue(QStringLiteral("driver"), QStringLiteral("QPSQL"));
        ini.setValue(QStringLiteral("database"),
                     QStringLiteral("budget_bench_request_%1").arg(QCoreApplication::applicationPid()));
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
    budgetdb::DemoCounts loaded;
    if (!budgetdb::createDatabase(QStringLiteral("DB_MIS2"), workdir, budgetdb::Kind::Request, QString(), true, why)
        || !budgetdb::loadDemoInto(QStringLiteral("DB_MIS2"), workdir, budgetdb::Kind::Request, options, why, &loaded))
        return false;
    std::printf("%-8s demo requests at scale %d: %lld request activities (loaded and analyzed in %.1f s)\n",
                qPrintable(backend), scale, loaded.requestActivities, t.elapsed() / 1000.0);
    std::fflush(stdout);
    return true;
}

void run(const QString &backend, int scale)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QString why;
    if (!loadRequests(backend, dir.path(), scale, &why)) {
        std::printf("%-8s set-up failed: %s\n", qPrintable(backend), qPrintable(why));
        QDir::setCurrent(previous);
        return;
    }
    shell::resetSharedState();
    const QString reports = dir.path() + QStringLiteral("/reports/");
    QDir().mkpath(reports);
    shell::state().gcReportPath = reports;
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../reports_out/");
    for (const char *t : {"IBGReport1.xlsx", "IBGReport2.xlsx", "IBGReport3.xlsx", "IBGReport4.xlsx", "IBGReport8.xlsx",
                          "IBGReport83.xlsx"})
        QFile::copy(built + QLatin1String(t), reports + QLatin1String(t));

    scripted::ScriptedSeams ui; // no viewer is started; boxes are recorded
    {
        std::unique_ptr<FORMIBGREPORT4> form(createRequestForm<FORMIBGREPORT4>());
        summary(backend, "by type/department/project, 1 (IBG4)", [&] { form->CMB_PRINT(); });
        ReportDialog::setComboValue(form->budgetTypeCombo(), QStringLiteral("2"));
        summary(backend, "by type/department/project, 2 (IBG4)", [&] { form->CMB_PRINT(); });
    }
    {
        std::unique_ptr<FORMIBGREPORT5> form(createRequestForm<FORMIBGREPORT5>());
        summary(backend, "by department, 1 (IBG5)", [&] { form->CMB_PRINT(); });
    }
    {
        std::unique_ptr<FORMIBGREPORT6> form(createRequestForm<FORMIBGREPORT6>());
        summary(backend, "by strategy/plan/project, 1 (IBG6)", [&] { form->CMB_PRINT(); });
    }
    {
        std::unique_ptr<FORMIBGREPORT7> form(createRequestForm<FORMIBGREPORT7>());
        summary(backend, "by plan/output/project, 1 (IBG7)", [&] { form->CMB_PRINT(); });
    }
    {
        FORMIBGREPORT1 form;
        summary(backend, "by strategy (IBG1)", [&] { form.CMB_PRINT(); });
    }
    {
        FORMIBGREPORT2 form;
        summary(backend, "by budget source (IBG2)", [&] { form.CMB_PRINT(); });
    }
    {
        FORMIBGREPORT3 form;
        summary(backend, "by source and strategy (IBG3)", [&] { form.CMB_PRINT(); });
    }
    // The action-plan summaries, every department.
    {
        std::unique_ptr<FORMIBGREPORT8> form(createRequestForm<FORMIBGREPORT8>());
        summary(backend, "action plan (IBG8)", [&] { form->CMB_PRINT(); });
    }
    {
        std::unique_ptr<FORMIBGREPORT81> form(createRequestForm<FORMIBGREPORT81>());
        summary(backend, "action plan by source (IBG8)", [&] { form->CMB_PRINT(); });
    }
    {
        std::unique_ptr<FORMIBGREPORT82> form(createRequestForm<FORMIBGREPORT82>());
        summary(backend, "action plan by tactic (IBG8)", [&] { form->CMB_PRINT(); });
    }
    {
        std::unique_ptr<FORMIBGREPORT83> form(createRequestForm<FORMIBGREPORT83>());
        summary(backend, "action plan detailed (IBG83)", [&] { form->CMB_PRINT(); });
    }
    for (const auto &b : ui.boxes.shown)
        std::printf("%-8s box: %s\n", qPrintable(backend), qPrintable(b.text));
    if (backend == QLatin1String("postgres"))
        budgetdb::dropDatabase(QStringLiteral("DB_MIS2"), dir.path(), &why);
    shell::resetSharedState();
    QDir::setCurrent(previous);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int scale = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;
    if (argc > 2)
        g_rounds = std::max(1, QString::fromLocal8Bit(argv[2]).toInt());
    run(QStringLiteral("sqlite"), scale);
    if (!qEnvironmentVariableIsEmpty("BUDGET_PG_HOST"))
        run(QStringLiteral("postgres"), scale);
    else
        std::printf("postgres: skipped (BUDGET_PG_HOST is not set; run under tools/pgtest.sh)\n");
    return 0;
}
