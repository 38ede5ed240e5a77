// The fill of a large report alone, without a database: a sheet laid out like
// plan and result (a text and 21 amounts per row, a bold header row and an
// outline group every 25 rows) built as a SheetImage, then written into a copy
// of the BGReport7 template and saved, step by step.
//
//     build/bench/bench_reportfill [rows] [rounds]    (default 50,000 rows, 5 rounds)
//
// Printed per step: the median wall time, the median CPU time of the process
// and the median count of minor page faults (on this virtual machine a page
// fault costs 10-50 us, so the counts tell much of the story).
#include "benchstats.h"
#include "reports/common/spreadsheetcomponent.h"
#include "reports/core/sheetimage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <vector>

namespace {

struct Probe
{
    double wallMs = 0, cpuMs = 0;
    long faults = 0;
};

struct Clock
{
    QElapsedTimer wall;
    double cpu0 = 0;
    long faults0 = 0;

    static void usage(double *cpu, long *faults)
    {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        *cpu = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3
            + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
        *faults = u.ru_minflt;
    }
    void start()
    {
        wall.start();
        usage(&cpu0, &faults0);
    }
    Probe stop() const
    {
        Probe p;
        p.wallMs = double(wall.nsecsElapsed()) / 1e6;
        double cpu;
        long faults;
        usage(&cpu, &faults);
        p.cpuMs = cpu - cpu0;
        p.faults = faults - faults0;
        return p;
    }
};

constexpr int kFirstRow = 5;
constexpr int kColumns = 23;

SheetImage layout(int rows)
{
    SheetImage image;
    image.set(2, 1, QStringLiteral("ประจำปีงบประมาณ 2562 รายงาน ณ วันที่ : 15/12/2562"));
    int groupStart = 0;
    for (int i = 0; i < rows; ++i) {
        const int row = kFirstRow + i;
        if (i % 25 == 0) {
            if (groupStart)
                image.group(groupStart, row - 1);
            image.set(row, 1, QStringLiteral("      + คณะ/หน่วยงาน %1").arg(i / 25));
            image.bold(row, 1, kColumns);
            groupStart = row + 1;
        } else {
            image.set(row, 2, QStringLiteral("    - กิจกรรมย่อย ลำดับที่ %1 (2101010%2)").arg(i).arg(i, 6, 10, QLatin1Char('0')));
        }
        for (int c = 3; c <= kColumns; ++c)
            image.set(row, c, double((i * 37 + c * 101) % 1000003) / 100.0);
    }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 50000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const QString templatePath = QCoreApplication::applicationDirPath() + QStringLiteral("/../reports_out/BGReport7.xlsx");
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("BGReport7_p.xlsx"));

    const char *steps[] = {"lay out (SheetImage)", "open template", "insert rows", "write image", "save"};
    constexpr int kSteps = 5;
    std::vector<double> wall[kSteps], cpu[kSteps], faults[kSteps], total;
    for (int round = 0; round < rounds; ++round) {
        Clock clock;
        Probe p[kSteps];
        clock.start();
        const SheetImage image = layout(rows);
        p[0] = clock.stop();
        SpreadsheetComponent sheet;
        clock.start();
        sheet.FILEOPEN(templatePath, copy, QStringLiteral("Sheet1"));
        p[1] = clock.stop();
        clock.start();
        sheet.INSERTROWS(6, image.lastRow() - kFirstRow + 1 - 11);
        p[2] = clock.stop();
        clock.start();
        image.writeTo(sheet);
        p[3] = clock.stop();
        clock.start();
        sheet.SETVISIBLE(false);
        p[4] = clock.stop();
        double sum = 0;
        for (int s = 0; s < kSteps; ++s) {
            wall[s].push_back(p[s].wallMs);
            cpu[s].push_back(p[s].cpuMs);
            faults[s].push_back(double(p[s].faults));
            if (s != 1)
                sum += p[s].wallMs;
        }
        total.push_back(sum);
    }
    std::printf("%d rows x %d columns, %d rounds (medians)\n", rows, kColumns, rounds);
    for (int s = 0; s < kSteps; ++s)
        std::printf("  %-22s wall %8.1f ms   cpu %8.1f ms   minor faults %8.0f\n", steps[s], bench::median(wall[s]),
                    bench::median(cpu[s]), bench::median(faults[s]));
    std::printf("  %-22s wall %8.1f ms\n", "fill (all but open)", bench::median(total));
    return 0;
}
