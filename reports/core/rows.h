#pragma once
// The fields of the rows a report reads, the keys by which rows read apart
// meet in memory, and the percentages of the reports.
#include "foundation/value.h"

#include <QHash>
#include <QString>
#include <functional>

// A field of a row as an amount (a missing field or no value reads as 0).
Amount amountAt(const Row &row, int index);
// A field of a row as text (QZ_ASSTRING: no value gives the empty text).
QString textAt(const Row &row, int index);

// A code as SQLite's NOCASE columns compare it: ASCII letters in upper case,
// every other character as it is. Rows read apart and joined in memory meet
// by this key as they met in the database's join (PostgreSQL stores codes
// in upper case already).
QString caseBlindCode(QString code);

using RowKey = std::function<QString(const Row &)>;

// Position of the first row of each key, for look-ups that take the first
// match of a linear scan.
QHash<QString, int> firstRowByKey(const RowSet &rows, const RowKey &key);

// A part as a percentage of a whole: QZ_DIV(part × 100, whole), 0 for a
// whole of 0, unrounded (percent disbursed of the net budget).
double percentOf(double part, double whole);
double percentOf(Amount part, Amount whole);
