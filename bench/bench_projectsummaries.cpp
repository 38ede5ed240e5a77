// Figures of the request summaries by strategy, plan and project and by plan,
// output and project on a large demo request database: the time from the
// print to the saved working copy, on SQLite and, when the server of
// tools/pgtest.sh is known (BUDGET_PG_HOST ...), on PostgreSQL.
//
//     build/bench/bench_projectsummaries [scale] [rounds]   (default 200: 8,000 request projects; 5 rounds)
//
// The request database is loaded once (the load ends with the planner's
// statistics). Each report runs `rounds` times for the state budget over all
// departments; printed are the minimum and the median of the whole print and
// the medians of its parts: reading the rows ("query"), laying out the sheet
// ("rows"), opening the template ("open") and filling and saving the copy
// ("fill"). Beside them, the floor: the bare request-activity query read
// straight on a connection. Build in Release for figures worth comparing.
#include "benchyear.h"
#include "db/setup.h"
#include "foundation/dbaccess/connection.h"
#include "foundation/dbaccess/dialect.h"
#include "foundation/testing/scripted.h"
#include "reports/common/reportrun.h"
#include "reports/request/plansummary.h"
#include "reports/request/requestactivityquery.h"
#include "reports/request/strategysummary.h"
#include "shell/sharedstate.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

int g_rounds = 5;

double minOf(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

void report(const QString &backend, const char *name, const std::function<void()> &print)
{
    std::vector<double> total, query, open, fill, rows;
    for (int i = 0; i < g_rounds; ++i) {
        QElapsedTimer t;
        t.start();
        print();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        const ReportRun::Timing timing = ReportRun::lastTiming();
        total.push_back(ms);
        query.push_back(timing.queryMs);
        open.push_back(timing.openMs);
        fill.push_back(timing.fillMs);
        rows.push_back(std::max(0.0, ms - timing.queryMs - timing.openMs - timing.fillMs));
    }
    std::printf("%-8s %-30s min %7.1f  median %7.1f ms | query %7.1f  rows %6.1f  open %5.1f  fill %7.1f\n",
                qPrintable(backend), name, minOf(total), bench::median(total), bench::median(query),
                bench::median(rows), bench::median(open), bench::median(fill));
    std::fflush(stdout);
}

// The query of the summary by strategy, read straight on a connection.
void floorQuery(const QString &backend, const QString &workdir)
{
    const dbconn::Spec spec = dbconn::resolve(QStringLiteral("DB_MIS2"), workdir);
    QString why;
    QSqlDatabase db = dbconn::open(spec, &why);
    if (!db.isOpen()) {
        std::printf("%-8s floor: %s\n", qPrintable(backend), qPrintable(why));
        return;
    }
    const QString sql = dbaccess::adaptSql(
        requestquery::build(requestquery::strategySummary(QStringLiteral("1"), requestquery::kAllDepartments)),
        spec.dialect);
    std::vector<double> times;
    int rows = 0;
    for (int i = 0; i < g_rounds; ++i) {
        QElapsedTimer t;
        t.start();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(sql);
        rows = 0;
        while (q.next())
            ++rows;
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("%-8s %-30s min %7.1f  median %7.1f ms (%d activities)\n", qPrintable(backend),
                "floor: the query alone", minOf(times), bench::median(times), rows);
    dbconn::close(db);
}

void run(const QString &backend, int scale)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QString why;
    if (!bench::loadRequests(backend, dir.path(), scale, QStringLiteral("budget_bench_requests"), &why)) {
        std::printf("%-8s set-up failed: %s\n", qPrintable(backend), qPrintable(why));
        QDir::setCurrent(previous);
        return;
    }
    shell::resetSharedState();
    const QString reports = dir.path() + QStringLiteral("/reports/");
    QDir().mkpath(reports);
    shell::state().gcReportPath = reports;
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../reports_out/IBGReport4.xlsx"),
                reports + QStringLiteral("IBGReport4.xlsx"));

    floorQuery(backend, dir.path());
    ScriptedSeams ui; // no viewer is started; boxes are recorded
    projectsummary::Input in;
    in.budgetTypeText = QStringLiteral("งบแผ่นดิน");
    report(backend, "by strategy (IBGReport6_p)", [&] {
        ReportRun::execute(nullptr, nullptr, [&](ReportRun &r) { bystrategy::print(r, in); });
    });
    report(backend, "by plan (IBGReport7_p)", [&] {
        ReportRun::execute(nullptr, nullptr, [&](ReportRun &r) { byplan::print(r, in); });
    });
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
