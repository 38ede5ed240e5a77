// Filling a 10,000-row report: our engine against openpyxl, with the time
// libxlsxwriter needs just to write the same cells as a floor.
//
//     build/bench/xlsx_bench [rows]
//
// Each contender runs in a process of its own, so that its peak memory is its own.
// Work: open a template with 7 prepared rows, insert rows to the planned count,
// write 12 columns per row (2 texts, 10 amounts), a bold header row every 50 rows
// and the 49 rows below it as an outline group; save.
#include "foundation/xlsx/spreadsheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr int kColumns = 12;
constexpr int kFirstRow = 5;
constexpr int kPrepared = 7;
constexpr int kGroup = 50;

// CPU time of this process so far (user + system), in seconds: on a busy
// machine it varies much less than the wall-clock time.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QString textOf(int row, int column)
{
    return column == 1 ? QStringLiteral("งบประมาณแผ่นดิน %1").arg(row)
                       : QStringLiteral("    คณะวิทยาศาสตร์ หน่วยงาน %1").arg(row);
}

double amountOf(int row, int column) { return row * 100.25 + column; }

bool isHeader(int row) { return (row - kFirstRow) % kGroup == 0; }

// The cell format of a data row: Thai font, thin border, optionally amount format and bold.
lxw_format *dataFormat(lxw_workbook *wb, bool amount, bool bold)
{
    lxw_format *f = workbook_add_format(wb);
    format_set_font_name(f, "CordiaUPC");
    format_set_border(f, LXW_BORDER_THIN);
    if (amount)
        format_set_num_format(f, "#,##0.00");
    if (bold)
        format_set_bold(f);
    return f;
}

bool writeTemplate(const QString &path)
{
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
    lxw_format *name = dataFormat(wb, false, false);
    lxw_format *amount = dataFormat(wb, true, false);
    worksheet_write_string(ws, 0, 0, "รายงานทดสอบความเร็ว", nullptr);
    for (int c = 0; c < kColumns; ++c)
        worksheet_write_string(ws, 2, lxw_col_t(c), "หัวตาราง", nullptr);
    for (int r = kFirstRow - 1; r < kFirstRow - 1 + kPrepared; ++r)
        for (int c = 0; c < kColumns; ++c)
            worksheet_write_blank(ws, lxw_row_t(r), lxw_col_t(c), c < 2 ? name : amount);
    worksheet_outline_settings(ws, LXW_TRUE, LXW_FALSE, LXW_TRUE, LXW_FALSE);
    return workbook_close(wb) == LXW_NO_ERROR;
}

int runEngine(const QString &templ, const QString &out, int rows)
{
    {
        // Warm-up: the first use loads and initialises the libraries behind the engine.
        SpreadsheetComponent warm;
        warm.FILEOPEN(templ, out, QStringLiteral("Sheet1"), false);
        warm.SETVISIBLE(false);
    }
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuSeconds();
    SpreadsheetComponent sheet;
    sheet.FILEOPEN(templ, out, QStringLiteral("Sheet1"), false);
    sheet.INSERTROWS(6, rows - kPrepared);
    const int last = kFirstRow + rows - 1;
    for (int r = kFirstRow; r <= last; ++r) {
        for (int c = 1; c <= kColumns; ++c) {
            if (c <= 2)
                sheet.SETCELLS(r, c, textOf(r, c));
            else
                sheet.SETCELLS(r, c, amountOf(r, c));
            if (isHeader(r))
                sheet.SETCELLSFONTBLOD(r, c, true);
        }
        if (isHeader(r))
            sheet.GROUPROWS(r + 1, std::min(r + kGroup - 1, last));
    }
    if (!sheet.SETVISIBLE(false))
        return 1;
    std::printf("%.3f %.3f %ld\n", timer.nsecsElapsed() / 1e9, cpuSeconds() - cpu, peakKb());
    return 0;
}

int runFloor(const QString &out, int rows)
{
    // Warm-up, as for the engine.
    lxw_workbook *warm = workbook_new(QFile::encodeName(out).constData());
    workbook_add_worksheet(warm, "Sheet1");
    workbook_close(warm);
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuSeconds();
    lxw_workbook *wb = workbook_new(QFile::encodeName(out).constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
    lxw_format *name = dataFormat(wb, false, false);
    lxw_format *amount = dataFormat(wb, true, false);
    lxw_format *boldName = dataFormat(wb, false, true);
    lxw_format *boldAmount = dataFormat(wb, true, true);
    worksheet_outline_settings(ws, LXW_TRUE, LXW_FALSE, LXW_TRUE, LXW_FALSE);
    lxw_row_col_options grouped = {0, 1, 0};
    const int last = kFirstRow + rows - 1;
    for (int r = kFirstRow; r <= last; ++r) {
        const bool header = isHeader(r);
        if (!header)
            worksheet_set_row_opt(ws, lxw_row_t(r - 1), LXW_DEF_ROW_HEIGHT, nullptr, &grouped);
        for (int c = 1; c <= kColumns; ++c) {
            if (c <= 2)
                worksheet_write_string(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), textOf(r, c).toUtf8().constData(),
                                       header ? boldName : name);
            else
                worksheet_write_number(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), amountOf(r, c),
                                       header ? boldAmount : amount);
        }
    }
    if (workbook_close(wb) != LXW_NO_ERROR)
        return 1;
    std::printf("%.3f %.3f %ld\n", timer.nsecsElapsed() / 1e9, cpuSeconds() - cpu, peakKb());
    return 0;
}

struct Figures
{
    bool ok = false;
    double seconds = 0;
    double cpu = 0;
    long peakKb = 0;
    QString error;
};

Figures runOnce(const QString &program, const QStringList &arguments)
{
    Figures f;
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        f.error = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        if (f.error.isEmpty())
            f.error = QStringLiteral("failed");
        return f;
    }
    const QStringList parts = QString::fromLatin1(p.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
    f.ok = parts.size() == 3;
    f.seconds = parts.value(0).toDouble();
    f.cpu = parts.value(1).toDouble();
    f.peakKb = parts.value(2).trimmed().toLong();
    return f;
}

// The best of a few runs: the machine may be busy with other work.
Figures runChild(const QString &program, const QStringList &arguments, int runs = 3)
{
    Figures best;
    for (int i = 0; i < runs; ++i) {
        const Figures f = runOnce(program, arguments);
        if (!f.ok)
            return f;
        if (!best.ok || f.seconds < best.seconds) {
            const double cpu = best.ok ? std::min(best.cpu, f.cpu) : f.cpu;
            best = f;
            best.cpu = cpu;
        } else {
            best.cpu = std::min(best.cpu, f.cpu);
        }
    }
    return best;
}

void printLine(const char *who, const Figures &f, const Figures &engine)
{
    if (!f.ok) {
        std::printf("%-34s %s\n", who, qPrintable(f.error.left(200)));
        return;
    }
    std::printf("%-34s %7.3f s wall %7.3f s CPU %7.1f MB peak   %5.1f x our CPU time\n", who, f.seconds, f.cpu,
                f.peakKb / 1024.0, engine.ok && engine.cpu > 0 ? f.cpu / engine.cpu : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 5 && args[1] == QLatin1String("engine"))
        return runEngine(args[2], args[3], args[4].toInt());
    if (args.size() >= 4 && args[1] == QLatin1String("floor"))
        return runFloor(args[2], args[3].toInt());

    const int rows = args.size() >= 2 ? args[1].toInt() : 10000;
    QTemporaryDir dir;
    const QString templ = dir.filePath(QStringLiteral("bench.xlsx"));
    if (!writeTemplate(templ)) {
        std::fprintf(stderr, "cannot write the template\n");
        return 1;
    }
    const QString self = app.applicationFilePath();
    const QString rowsText = QString::number(rows);
    std::printf("Filling %d rows x %d columns (bold header row and an outline group every %d rows);"
                " best of 3 runs each\n", rows, kColumns, kGroup);
    const Figures engine = runChild(self, {QStringLiteral("engine"), templ, dir.filePath(QStringLiteral("engine.xlsx")), rowsText});
    const Figures floor = runChild(self, {QStringLiteral("floor"), dir.filePath(QStringLiteral("floor.xlsx")), rowsText});
    const QString script = QStringLiteral(BUDGET_SOURCE_DIR) + QStringLiteral("/bench/xlsx_bench_openpyxl.py");
    const Figures openpyxl = runChild(QStringLiteral("/usr/bin/python3"),
                                      {script, templ, dir.filePath(QStringLiteral("openpyxl.xlsx")), rowsText});
    printLine("our engine (fill template, save)", engine, engine);
    printLine("openpyxl (same work)", openpyxl, engine);
    printLine("libxlsxwriter (write cells only)", floor, engine);
    if (engine.ok && floor.ok && openpyxl.ok)
        std::printf("CPU time: openpyxl / ours = %.1f (goal >= 20);  ours / floor = %.2f (goal <= 3)\n"
                    "wall time: openpyxl / ours = %.1f;  ours / floor = %.2f\n",
                    openpyxl.cpu / engine.cpu, engine.cpu / floor.cpu, openpyxl.seconds / engine.seconds,
                    engine.seconds / floor.seconds);
    std::printf("sizes: ours %lld KB, floor %lld KB\n", QFileInfo(dir.filePath(QStringLiteral("engine.xlsx"))).size() / 1024,
                QFileInfo(dir.filePath(QStringLiteral("floor.xlsx"))).size() / 1024);
    return engine.ok ? 0 : 1;
}
