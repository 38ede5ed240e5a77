#pragma once
// Templates made to harm, for the tests of how a workbook is read: a part
// nested deeper than any workbook nests, and parts that expand far beyond
// any template (a "zip bomb"), with sizes declared truly or falsely. Each is
// a working template otherwise: the parts of `source` are copied as they are
// (read with libzip, deflated again), so that only the hostile piece differs.
//
//     QVERIFY(hostile::writeDeep(source, target, "xl/worksheets/sheet1.xml", 30000));
//     QVERIFY(hostile::writeExpanding(source, target, {{1024, 4096}})); // 1 GB declared as 4 KB
//     QVERIFY(hostile::writePartTwice(source, target, "docProps/core.xml", "<a/>"));
#include <QList>
#include <QString>

#include <cstdint>
#include <string>

namespace hostile {

// The workbook at source with `depth` empty elements nested one in another
// at the end of the part's root element.
bool writeDeep(const QString &source, const QString &target, const char *part, int depth);

// One extra part of zeros: `megabytes` MB when expanded, deflated to about
// a thousandth of that, with `declared` as the size its headers give
// (the true size when 0).
struct Expansion
{
    std::uint64_t megabytes;
    std::uint64_t declared = 0;
};
// The workbook at source with one extra part "xl/media/imageN.png" per expansion.
bool writeExpanding(const QString &source, const QString &target, const QList<Expansion> &parts);

// The workbook at source with one more part of the name `part` after its
// own, holding `bytes`: a name that it holds already is then held twice
// (a zip archive may hold one name twice).
bool writePartTwice(const QString &source, const QString &target, const std::string &part, const std::string &bytes);

// The memory that the process has used at its peak since resetPeak(), less
// what it used then, in MB; -1 when the system cannot tell.
bool resetPeak();
double peakGrowthMb();

} // namespace hostile
