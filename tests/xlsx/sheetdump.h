#pragma once
// The whole filled sheet of a report as text, and its comparison with a
// reviewed copy kept beside the tests, so that any unintended change of a
// report's output shows.
#include <QString>

// Column 1 of the rows 1 and 2 above firstRow (title and heading), then from
// firstRow on every row that has a value, a bold cell or an outline level,
// one line each:
//     12 [2] B="    สาขาการสอน" C=1500 ... I=1350
// with "[level]" the outline level and "*" after a bold cell ("D=*" for a
// bold cell without a value); a formula goes in braces before its stored
// value ("F={=B5+C5}"). Numbers are written with 12 significant digits.
QString sheetDump(const QString &path, int firstRow = 5);

// Compares the dump of a workbook with the reviewed file <folder>/<name>
// (folder relative to the source tree, e.g. "tests/plan/dumps"); empty when
// equal, else the first lines that differ. The workbook's dump is also
// written to <build>/dumps/<name> for review, and the workbook to
// <build>/dumps/<name>.xlsx; with BUDGET_WRITE_DUMPS=1 in the environment it
// replaces the reviewed file.
QString compareDump(const QString &path, const QString &folder, const QString &name, int firstRow = 5);

// The same for any text a test makes of an output (a page, say): compared
// with the reviewed file <folder>/<name>, written to <build>/dumps/<name>,
// and with BUDGET_WRITE_DUMPS=1 written over the reviewed file.
QString compareReviewed(const QString &got, const QString &folder, const QString &name);
