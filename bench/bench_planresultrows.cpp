// The lay-out of plan and result alone: the rows of the large demo year are
// read once (SQLite), then planresult::rows() lays them out `rounds` times.
//
//     build/bench/bench_planresultrows [scale] [rounds]   (default 200: 50,000 sub-activities; 9 rounds)
//
// Printed per kind (by payment date; by posting date with the sub-activities'
// plans and their budget sub-types): the median wall and thread CPU time of
// rows(), the median time to free the image, a digest of every cell of
// the image (value, kind, bold), its outline groups and its size (so that
// two builds can be compared on the same year), and the time to free the
// rows. Under callgrind run it with `--toggle-collect='*layOutOnce*'` and
// 1 round.
#include "benchreport.h"
#include "benchyear.h"
#include "reports/common/reportrun.h"
#include "reports/quarterly/planresultreport.h"
#include "shell/sharedstate.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

double cpuMillis()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// FNV-1a over the bytes given.
struct Digest
{
    quint64 h = 1469598103934665603ULL;
    void add(const void *data, size_t n)
    {
        const auto *p = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ULL;
        }
    }
    void add(int v) { add(&v, sizeof v); }
};

quint64 digestOf(const SheetImage &image)
{
    Digest d;
    const int rows = image.lastRow(), columns = image.lastColumn();
    d.add(rows);
    d.add(columns);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) {
            const Value v = image.value(r, c);
            d.add(v.typeId());
            if (v.typeId() == QMetaType::Double) {
                const double x = v.toDouble();
                d.add(&x, sizeof x);
            } else if (!v.isNull()) {
                const QString t = v.toString();
                d.add(t.constData(), size_t(t.size()) * sizeof(QChar));
            }
            d.add(image.isBold(r, c) ? 1 : 0);
        }
    }
    for (const auto &g : image.groups()) {
        d.add(g.first);
        d.add(g.second);
    }
    return d.h;
}

// One call of rows(), apart, for callgrind's --toggle-collect.
[[gnu::noinline]] SheetImage layOutOnce(const RowSet &rows, const planresult::Input &in)
{
    return planresult::rows(rows, in);
}

void run(const QString &backend, int scale, int rounds)
{
    if (backend != QLatin1String("sqlite"))
        return;
    const bench::ReportYear year(backend, scale, QStringLiteral("budget_bench"), {});
    if (!year.ok())
        return;
    for (int kind = 0; kind < 2; ++kind) {
        planresult::Input in;
        in.budgetYear = shell::state().gcBudgetYear;
        in.todayText = QStringLiteral("30/09/2562");
        in.projectPlans = kind == 1;
        in.systemDates = kind == 1;
        RowSet rows;
        {
            ReportRun run(nullptr, nullptr);
            run.connectByYear();
            rows = planresult::read(run, in);
        }
        std::vector<double> wall, cpu, freeing;
        quint64 digest = 0;
        int last = 0;
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer t;
            t.start();
            const double c0 = cpuMillis();
            auto image = std::make_unique<SheetImage>(layOutOnce(rows, in));
            cpu.push_back(cpuMillis() - c0);
            wall.push_back(double(t.nsecsElapsed()) / 1e6);
            if (i == 0) {
                digest = digestOf(*image);
                last = image->lastRow();
            }
            t.start();
            image.reset();
            freeing.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        const int count = int(rows.size());
        QElapsedTimer t;
        t.start();
        rows = RowSet();
        const double rowsFreed = double(t.nsecsElapsed()) / 1e6;
        std::printf("%s rows(): %d sub-activities, %d sheet rows, wall %7.1f ms, CPU %7.1f ms, free %5.1f ms, digest %016llx;"
                    " the rows freed in %5.1f ms\n",
                    kind == 0 ? "by payment date          " : "by posting date, planned ", count, last,
                    bench::median(wall), bench::median(cpu), bench::median(freeing), (unsigned long long)digest, rowsFreed);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 9;
    qputenv("BUDGET_PG_HOST", ""); // SQLite only
    return bench::runOnBackends(argc, argv, &rounds, [&](const QString &backend, int scale) { run(backend, scale, rounds); });
}
