#pragma once
// Timing a report run for the benchmark programs: `rounds` runs of a print,
// the minimum and the median of the whole run, the medians of its parts as
// the run tells them to its observer (reports/common/runobserver.h: reading
// the row sets "query", what lies between the reads and the opening
// "merge", opening the template "open", filling and saving the copy "fill",
// of it the save and the rows put into the sheet "write") and the peak
// resident memory.
#include "benchstats.h"
#include "benchyear.h"
#include "db/setup.h"
#include "reports/common/reportrun.h"
#include "reports/common/runobserver.h"
#include "shell/sharedstate.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace bench {

// Resets the peak resident size of the process (Linux 4.0 and later).
inline void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The peak resident size since the last reset, in MB.
inline double peakMemoryMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The times of the last report run that ended while it lived.
class LastRunTimes : public RunObserver
{
public:
    LastRunTimes() { setRunObserver(this); }
    ~LastRunTimes() override { setRunObserver(nullptr); }
    LastRunTimes(const LastRunTimes &) = delete;
    LastRunTimes &operator=(const LastRunTimes &) = delete;

    void runEnded(const RunTimes &times) override { m_last = times; }
    // The last run's, or nothing (zero) when none ended since the last call.
    RunTimes take() { return std::exchange(m_last, RunTimes()); }

private:
    RunTimes m_last;
};

// Runs print `rounds` times and prints one line of figures.
inline void report(const QString &backend, const char *name, int rounds, const std::function<void()> &print)
{
    std::vector<double> total, query, merge, open, fill, write, save;
    double peak = 0;
    LastRunTimes times;
    for (int i = 0; i < rounds; ++i) {
        resetPeakMemory();
        QElapsedTimer t;
        t.start();
        print();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        peak = std::max(peak, peakMemoryMb());
        const RunTimes timing = times.take();
        total.push_back(ms);
        query.push_back(timing.queryMs);
        open.push_back(timing.openMs);
        fill.push_back(timing.fillMs);
        write.push_back(timing.writeMs);
        save.push_back(timing.saveMs);
        merge.push_back(std::max(0.0, ms - timing.queryMs - timing.openMs - timing.fillMs));
        // BUDGET_BENCH_EACH=1: every round apart too (the first of a process
        // pays for what later ones find ready: memory, threads, connections).
        if (qEnvironmentVariableIntValue("BUDGET_BENCH_EACH"))
            std::printf("%-8s %-34s round %d: %7.1f ms | query %7.1f  merge %6.1f  open %5.1f  fill %7.1f (save %6.1f, "
                        "write %6.1f)\n",
                        qPrintable(backend), name, i + 1, ms, timing.queryMs, merge.back(), timing.openMs, timing.fillMs,
                        timing.saveMs, timing.writeMs);
    }
    std::printf("%-8s %-34s min %7.1f  median %7.1f ms | query %7.1f  merge %6.1f  open %5.1f  fill %7.1f"
                " (save %6.1f, write %6.1f) | peak %5.0f MB\n",
                qPrintable(backend), name, *std::min_element(total.begin(), total.end()), median(total), median(query),
                median(merge), median(open), median(fill), median(save), median(write), peak);
    std::fflush(stdout);
}

// The large demo year (benchyear.h) in a temporary working folder that is
// the current one while it lives, with the named templates of the build in
// its report folder. When it goes, the database (PostgreSQL), the shared
// state and the previous working folder are put back.
class ReportYear
{
public:
    ReportYear(const QString &backend, int scale, const QString &prefix, const QStringList &templates)
        : m_backend(backend)
        , m_previous(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
        QString why;
        m_ok = loadYear(backend, m_dir.path(), scale, prefix, &why);
        if (!m_ok) {
            std::printf("%-8s set-up failed: %s\n", qPrintable(backend), qPrintable(why));
            return;
        }
        shell::resetSharedState();
        const QString reports = m_dir.path() + QStringLiteral("/reports/");
        QDir().mkpath(reports);
        shell::state().gcReportPath = reports;
        const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../reports_out/");
        for (const QString &t : templates)
            QFile::copy(built + t + QStringLiteral(".xlsx"), reports + t + QStringLiteral(".xlsx"));
    }
    ~ReportYear()
    {
        // BUDGET_BENCH_KEEP=<folder>: the filled working copies of the last
        // round are kept there (<backend>_<file>), to be looked at.
        const QString keep = qEnvironmentVariable("BUDGET_BENCH_KEEP");
        if (m_ok && !keep.isEmpty()) {
            QDir().mkpath(keep);
            const QDir reports(m_dir.path() + QStringLiteral("/reports"));
            for (const QString &file : reports.entryList({QStringLiteral("*_p.xlsx")}, QDir::Files)) {
                const QString target = keep + QLatin1Char('/') + m_backend + QLatin1Char('_') + file;
                QFile::remove(target);
                QFile::copy(reports.filePath(file), target);
            }
        }
        if (m_ok && m_backend == QLatin1String("postgres")) {
            QString why;
            budgetdb::dropDatabase(QStringLiteral("DB_MIS1"), m_dir.path(), &why);
        }
        shell::resetSharedState();
        QDir::setCurrent(m_previous);
    }
    ReportYear(const ReportYear &) = delete;
    ReportYear &operator=(const ReportYear &) = delete;

    bool ok() const { return m_ok; }
    QString workdir() const { return m_dir.path(); }

private:
    QString m_backend;
    QString m_previous;
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// The main() of a report benchmark: "[scale] [rounds]" (default 200 and 5),
// then run(backend, scale) on SQLite and, when the server of
// tools/pgtest.sh is known (BUDGET_PG_HOST ...), on PostgreSQL.
inline int runOnBackends(int argc, char **argv, int *rounds, const std::function<void(const QString &, int)> &run)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int scale = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;
    if (argc > 2)
        *rounds = std::max(1, QString::fromLocal8Bit(argv[2]).toInt());
    run(QStringLiteral("sqlite"), scale);
    if (!qEnvironmentVariableIsEmpty("BUDGET_PG_HOST"))
        run(QStringLiteral("postgres"), scale);
    else
        std::printf("postgres: skipped (BUDGET_PG_HOST is not set; run under tools/pgtest.sh)\n");
    return 0;
}

} // namespace bench
