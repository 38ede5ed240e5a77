// Figures of the disbursement and quarterly reports on a large demo year: the time from
// the print button to the saved working copy, on SQLite and, when the server
// of tools/pgtest.sh is known (BUDGET_PG_HOST ...), on PostgreSQL.
//
//     build/bench/bench_disbursement [scale] [rounds] [only]   (default 200: 50,000 sub-activities; 5 rounds)
//
// With `only`, just the reports whose printed name contains that text, or one
// of several texts joined by "|" ("BGReport7|BGReport9"; "lookup" for the
// lookups alone).
//
// The year is loaded once (the load ends with ANALYZE). Each report runs
// `rounds` times; printed are the minimum and the median of the whole run
// and the median of its parts: reading the row sets ("query"), what lies
// between the reads and the opening of the workbook (merging and sorting the
// rows, "merge"), opening the template ("open") and filling and saving the
// copy ("fill"), with the peak resident memory of the run. Beside them, the
// floor: the bare grouped sum of the disbursements up to the as-of date per
// sub-activity, straight on a connection, the least any as-of report reads.
// Build in Release (a separate build folder) for figures worth comparing.
// With BUDGET_BENCH_COMPARE_READS=1 in the environment each report runs
// alternately through QSqlQuery and with the direct reads (one line each).
// On PostgreSQL the last line counts the server connections that the
// client keeps open after the reports; with BUDGET_BENCH_IDLE=1 it then sits
// idle for the pool's idle limit and counts them again.
#include "benchreport.h"
#include "benchyear.h"
#include "db/setup.h"
#include "foundation/testing/scripted.h"
#include "foundation/testing/serverconnections.h"
#include "reports/disbursement/formbgreport1.h"
#include "reports/disbursement/formbgreport4.h"
#include "reports/disbursement/formbgreport5.h"
#include "reports/quarterly/formbgreport3.h"
#include "reports/quarterly/formbgreport6.h"
#include "reports/quarterly/formbgreport7.h"
#include "reports/quarterly/formbgreport9.h"
#include "reports/common/reportrun.h"
#include "shell/sharedstate.h"
#include "controls/qz_listview.h"
#include "movements/form_cutbudget1.h"

#include "db/demo.h"
#include "foundation/dbaccess/connection.h"
#include "foundation/dbaccess/connectionpool.h"
#include "foundation/dbaccess/dialect.h"
#include "foundation/dbaccess/sqlvalue.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QSqlQuery>
#include <QThread>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

int g_rounds = 5;
QString g_only;

bool wanted(const char *name)
{
    if (g_only.isEmpty())
        return true;
    const QStringList parts = g_only.split(QLatin1Char('|'));
    return std::any_of(parts.begin(), parts.end(),
                       [&](const QString &w) { return QString::fromLatin1(name).contains(w, Qt::CaseInsensitive); });
}

// BUDGET_BENCH_COMPARE_READS=1: each report alternately with the
// component's direct reads off (through QSqlQuery) and on, `rounds` times
// each; medians of the whole run, of the queries and of the CPU time of
// this thread (the client's work, not the server's), and the peak memory.
bool g_compareReads = false;

void compareReads(const QString &backend, const char *name, const std::function<void()> &print)
{
    std::vector<double> total[2], query[2], cpu[2];
    double peak[2] = {};
    const auto cpuMillis = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    };
    bench::LastRunTimes times;
    for (int i = 0; i < g_rounds; ++i) {
        for (int direct : {0, 1}) {
            dbaccess::detail::setDirectReads(direct == 1);
            bench::resetPeakMemory();
            QElapsedTimer t;
            t.start();
            const double cpu0 = cpuMillis();
            print();
            cpu[direct].push_back(cpuMillis() - cpu0);
            total[direct].push_back(double(t.nsecsElapsed()) / 1e6);
            query[direct].push_back(times.take().queryMs);
            peak[direct] = std::max(peak[direct], bench::peakMemoryMb());
        }
    }
    dbaccess::detail::setDirectReads(true);
    std::printf("%-8s %-34s QSqlQuery %7.1f (query %7.1f, CPU %7.1f, peak %4.0f MB) | direct %7.1f (query %7.1f, CPU %7.1f, "
                "peak %4.0f MB) ms\n",
                qPrintable(backend), name, bench::median(total[0]), bench::median(query[0]), bench::median(cpu[0]), peak[0],
                bench::median(total[1]), bench::median(query[1]), bench::median(cpu[1]), peak[1]);
    std::fflush(stdout);
}

void report(const QString &backend, const char *name, const std::function<void()> &print)
{
    if (!wanted(name))
        return;
    if (g_compareReads)
        compareReads(backend, name, print);
    else
        bench::report(backend, name, g_rounds, print);
}

// The list-form lookup of a sub-activity as the disbursement form makes it
// (header from mis.v_Activity2, then the list of its disbursements), over 50
// sub-activities spread across the year: worst case and median.
void lookups(const QString &backend, const QString &workdir)
{
    QStringList ids;
    {
        const dbconn::Spec spec = dbconn::resolve(QStringLiteral("DB_MIS1"), workdir);
        QSqlDatabase db = dbconn::open(spec);
        QSqlQuery q(db);
        q.exec(QStringLiteral("select Act_Id from mis.Activity order by Act_Id"));
        QStringList all;
        while (q.next())
            all << q.value(0).toString();
        q.finish();
        dbconn::close(db);
        for (int i = 0; i < 50 && !all.isEmpty(); ++i)
            ids << all.at(int(qint64(all.size() - 1) * i / 49));
    }
    FORM_CUTBUDGET1 form;
    std::vector<double> times;
    for (const QString &id : std::as_const(ids)) {
        QElapsedTimer t;
        t.start();
        form.ACT_ID(id);
        form.FINDACT();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    if (times.empty())
        return;
    // The first lookup also pays for a PostgreSQL server process that has
    // not read the look-up's tables yet (their catalog entries); shown apart.
    const double worstAfterFirst = times.size() > 1 ? *std::max_element(times.begin() + 1, times.end()) : times.front();
    std::printf("%-8s %-34s worst %6.2f  median %6.2f ms (%d sub-activities; first %.2f, worst of the others %.2f)\n",
                qPrintable(backend), "list-form lookup (FORM_CUTBUDGET1)", *std::max_element(times.begin(), times.end()),
                bench::median(times), int(times.size()), times.front(), worstAfterFirst);
    std::fflush(stdout);
}

// The floor beside the queries: the disbursed sum per sub-activity up to the
// as-of date, read straight from a connection.
void floorSum(const QString &backend, const QString &workdir)
{
    const dbconn::Spec spec = dbconn::resolve(QStringLiteral("DB_MIS1"), workdir);
    QString why;
    QSqlDatabase db = dbconn::open(spec, &why);
    if (!db.isOpen()) {
        std::printf("%-8s floor: %s\n", qPrintable(backend), qPrintable(why));
        return;
    }
    const QString sql = dbaccess::adaptSql(
        QStringLiteral("select Budget_Year,act_id,sum(Cut_Amt) AS Cut_Amt from mis.ActivityPaid "
                       "where chk not IN ('x','X') and CutPaid_Date<='2019-09-30' group by Budget_Year,act_id"),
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
    std::printf("%-8s %-34s min %7.1f  median %7.1f ms (%d sub-activities)\n", qPrintable(backend),
                "floor: grouped sum per sub-activity", *std::min_element(times.begin(), times.end()), bench::median(times), rows);
    dbconn::close(db);
}

// What an idle client keeps open on the server after the reports: at once,
// and (BUDGET_BENCH_IDLE=1) after sitting idle for the pool's limit.
void keptConnections(const QString &backend, const QString &workdir)
{
    if (backend != QLatin1String("postgres"))
        return;
    std::printf("%-8s idle client after the reports: %d server connections (%d pooled in the client)\n",
                qPrintable(backend), testing::serverConnections(QStringLiteral("DB_MIS1"), workdir), dbconn::pooledOpenCount());
    if (qEnvironmentVariableIntValue("BUDGET_BENCH_IDLE") != 1)
        return;
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < (dbconn::idleLimitSeconds() + 2) * 1000LL) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(100);
    }
    std::printf("%-8s idle client %d s later: %d server connections (%d pooled in the client)\n",
                qPrintable(backend), dbconn::idleLimitSeconds() + 2, testing::serverConnections(QStringLiteral("DB_MIS1"), workdir),
                dbconn::pooledOpenCount());
}

void run(const QString &backend, int scale)
{
    const bench::ReportYear year(backend, scale, QStringLiteral("budget_bench"),
                                 {QStringLiteral("BGReport1"), QStringLiteral("BGReport2"), QStringLiteral("BGReport4"),
                                  QStringLiteral("BGReport7"), QStringLiteral("BGReport9"), QStringLiteral("BGReport92")});
    if (!year.ok())
        return;
    floorSum(backend, year.workdir());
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
    // The quarterly reports, every budget type.
    {
        FORMBGREPORT7 form;
        report(backend, "plan and result (BGReport7)", [&] { form.CMB_PRINT(); });
        form.setCHECKBOX1(true);
        form.setCHECKBOX2(true);
        report(backend, "plan and result, posted (BGReport7)", [&] { form.CMB_PRINT(); });
    }
    {
        FORMBGREPORT3 form;
        form.setCHECKALLBUDGET(true);
        report(backend, "by output (BGReport2)", [&] { form.CMB_PRINT(); });
    }
    {
        FORMBGREPORT6 form;
        form.setCHECKALLBUDGET(true);
        report(backend, "by expense type (BGReport2)", [&] { form.CMB_PRINT(); });
    }
    {
        FORMBGREPORT9 form;
        report(backend, "form 301 by quarter (BGReport9)", [&] { form.CMB_PRINT(); });
        form.setCHECKRDATE(true);
        form.setREP_DATE(QStringLiteral("01/10/2018"));
        form.setREP_DATE1(QStringLiteral("31/03/2019"));
        report(backend, "form 301 by dates (BGReport92)", [&] { form.CMB_PRINT(); });
    }
    if (wanted("list-form lookup")) {
        if (g_compareReads) {
            for (int direct : {0, 1, 0, 1}) {
                dbaccess::detail::setDirectReads(direct == 1);
                std::printf("%s ", direct ? "direct   " : "QSqlQuery");
                lookups(backend, year.workdir());
            }
            dbaccess::detail::setDirectReads(true);
        } else {
            lookups(backend, year.workdir());
        }
    }
    for (const auto &b : ui.boxes.shown)
        std::printf("%-8s box: %s\n", qPrintable(backend), qPrintable(b.text));
    keptConnections(backend, year.workdir());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 3)
        g_only = QString::fromLocal8Bit(argv[3]);
    g_compareReads = qEnvironmentVariableIntValue("BUDGET_BENCH_COMPARE_READS") == 1;
    return bench::runOnBackends(argc, argv, &g_rounds, run);
}
