#pragma once
// Work-time ranges: clock times as texts "HH.MM" (or "HH:MM"), range lengths,
// the time-range text of a day and the minute-code array of a day
// and the day after.
//
// A range text is a keyword ("OFF", "OPEN", "OPENTIME", "EXTRA", "FULL"),
// empty, or slots of 12 characters "HH.MM-HH.MM" plus one separator; a range
// whose start is after its end runs past midnight.
#include "foundation/value.h"

#include <QString>
#include <QStringList>

// The text of no valid time.
inline const QString kNoTime = QStringLiteral("  .  ");
// Positions of a minute-code array: the minutes of a day and of the next day.
inline constexpr int kMinuteCodePositions = 2880;

bool QZ_CHKTIME(const QString &text);
// Minutes of the day 0..1439, or -1 for a text that is no valid time.
int QZ_TIMETONUM(const QString &text);
// "HH.MM" for 0..1439, else kNoTime.
QString QZ_NUMTOTIME(int minutes);
// Length of the range in minutes (past midnight when start > end), or -1.
int QZ_RANGETONUM(const QString &start, const QString &end);
QString QZ_RANGETIME(const QString &start, const QString &end);
// Sum of two durations "HH.MM"; the hours do not wrap at 24.
QString QZ_ADDTIME(const QString &a, const QString &b);

bool QZ_CHECKRANGETIME(const QString &spec, int slotCount = 3);
// The keyword, or the 11-character texts of the slots; empty for an empty or
// invalid range text.
QStringList QZ_GENERATERANGETIME(const QString &spec, int slotCount = 3);
// Range triples {kind, a, b}: {"1", letter O/P/E/F, ""} for a keyword,
// {"0", start minute, end minute} for a slot.
QVariantList QZ_EXTRACTRANGETIME(const QString &spec, int slotCount = 3);

// The 2880 one-character codes the triples give: "1" for the minutes of the
// ranges, "5" to "8" everywhere for the keywords OFF, OPEN, EXTRA, FULL, "0"
// elsewhere; later triples overwrite earlier ones.
QStringList QZ_GENERATETIMEARRAY(const QVariantList &triples);
// The runs of equal codes as texts "ตาราง 08.00-12.00 | ", after the title
// followed by " ==> " when a title text is given.
QStringList QZ_DECODETIMEARRAY(const QStringList &codes, const Value &title = Value());
