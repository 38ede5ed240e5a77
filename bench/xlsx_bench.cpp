// Filling a 10,000-row report: our engine against openpyxl, with the time
// libxlsxwriter needs just to write the same cells as a floor.
//
//     build/bench/xlsx_bench [rows] [rounds]      (default 10,000 rows, 10 rounds)
//
// Each contender runs in a process of its own, so that its peak memory is its
// own. The contenders take turns within each round, so that a busy spell of
// the machine weighs on all of them; the ratios printed are medians over the
// rounds of each round's own ratio. Beside them, zlib level 1 of the sheet XML
// our engine wrote: compressing alone, without producing the XML.
// Work: open a template with 7 prepared rows, insert rows to the planned count,
// write 12 columns per row (2 texts, 10 amounts), a bold header row every 50 rows
// and the 49 rows below it as an outline group; save.
#include "reports/common/spreadsheetcomponent.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "benchstats.h"
#include "foundation/xlsx/package.h"

#include <xlsxwriter.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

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

// zlib level 1 over the sheet XML that the engine produced: the cost of
// compressing alone, the least a save of that sheet can take.
Figures zlibOfSheet(const QString &workbook)
{
    Figures f;
    try {
        const xlsx::Package package = xlsx::Package::fromFile(workbook);
        const std::string *sheet = package.find("xl/worksheets/sheet1.xml");
        if (!sheet) {
            f.error = QStringLiteral("no sheet1.xml");
            return f;
        }
        std::vector<unsigned char> out(compressBound(uLong(sheet->size())));
        QElapsedTimer timer;
        timer.start();
        const double cpu = cpuSeconds();
        z_stream z{};
        deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY); // raw deflate, as in a zip
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(sheet->data()));
        z.avail_in = uInt(sheet->size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        const int rc = deflate(&z, Z_FINISH);
        deflateEnd(&z);
        f.seconds = timer.nsecsElapsed() / 1e9;
        f.cpu = cpuSeconds() - cpu;
        f.ok = rc == Z_STREAM_END;
        if (!f.ok)
            f.error = QStringLiteral("deflate failed");
    } catch (const std::exception &e) {
        f.error = QString::fromLocal8Bit(e.what());
    }
    return f;
}

void printLine(const char *who, const std::vector<Figures> &runs)
{
    std::vector<double> wall, cpu, peak;
    for (const Figures &f : runs) {
        wall.push_back(f.seconds);
        cpu.push_back(f.cpu);
        peak.push_back(f.peakKb / 1024.0);
    }
    std::printf("%-36s median %7.3f s wall %7.3f s CPU %7.1f MB peak\n", who, bench::median(wall), bench::median(cpu), bench::median(peak));
}

// The median over the rounds of a / b, each round's pair measured together.
double pairedRatio(const std::vector<Figures> &a, const std::vector<Figures> &b, bool cpu)
{
    std::vector<double> r;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const double x = cpu ? a[i].cpu : a[i].seconds;
        const double y = cpu ? b[i].cpu : b[i].seconds;
        if (y > 0)
            r.push_back(x / y);
    }
    return bench::median(r);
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
    const int rounds = std::max(1, args.size() >= 3 ? args[2].toInt() : 10);
    std::printf("Filling %d rows x %d columns (bold header row and an outline group every %d rows);"
                " %d rounds, the contenders interleaved in each\n", rows, kColumns, kGroup, rounds);
    const QString script = QStringLiteral(BUDGET_SOURCE_DIR) + QStringLiteral("/bench/xlsx_bench_openpyxl.py");
    const QString engineOut = dir.filePath(QStringLiteral("engine.xlsx"));
    std::vector<Figures> engine, openpyxl, floor, zlib;
    for (int round = 0; round < rounds; ++round) {
        const Figures e = runOnce(self, {QStringLiteral("engine"), templ, engineOut, rowsText});
        const Figures o = runOnce(QStringLiteral("/usr/bin/python3"),
                                  {script, templ, dir.filePath(QStringLiteral("openpyxl.xlsx")), rowsText});
        const Figures f = runOnce(self, {QStringLiteral("floor"), dir.filePath(QStringLiteral("floor.xlsx")), rowsText});
        const Figures z = zlibOfSheet(engineOut);
        for (const Figures *x : {&e, &o, &f, &z}) {
            if (!x->ok) {
                std::printf("round %d failed: %s\n", round + 1, qPrintable(x->error.left(200)));
                return 1;
            }
        }
        engine.push_back(e);
        openpyxl.push_back(o);
        floor.push_back(f);
        zlib.push_back(z);
    }
    printLine("our engine (fill template, save)", engine);
    printLine("openpyxl (same work)", openpyxl);
    printLine("libxlsxwriter (write cells only)", floor);
    printLine("zlib level 1 of our sheet XML", zlib);
    std::printf("median of the paired ratios over %d rounds (CPU time; wall time):\n"
                "  openpyxl / ours      %6.1f ; %6.1f   (goal >= 25)\n"
                "  ours / libxlsxwriter %6.2f ; %6.2f\n"
                "  ours / zlib level 1  %6.2f ; %6.2f\n",
                rounds, pairedRatio(openpyxl, engine, true), pairedRatio(openpyxl, engine, false),
                pairedRatio(engine, floor, true), pairedRatio(engine, floor, false), pairedRatio(engine, zlib, true),
                pairedRatio(engine, zlib, false));
    std::printf("sizes: ours %lld KB, libxlsxwriter %lld KB\n", QFileInfo(engineOut).size() / 1024,
                QFileInfo(dir.filePath(QStringLiteral("floor.xlsx"))).size() / 1024);
    return 0;
}
