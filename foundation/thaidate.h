#pragma once
// Thai dates and calendar names.
//
// Inside the program a date is a QDate with its Christian year (a null QDate
// is the empty date). Users read and type Buddhist-era texts "dd/mm/yyyy"
// (long form) or "dd/mm/yy" (short form), year = Christian year + 543; SQL
// text carries yyyy-mm-dd. Leap years here are the years divisible by 4,
// which is the calendar's rule from 1901 to 2099.
#include "foundation/value.h"

#include <QDate>
#include <QString>
#include <QStringList>

inline constexpr int kBuddhistEraOffset = 543;

// The blank masks of an empty date edit.
inline const QString kBlankThaiDateLong = QStringLiteral("  /  /    ");
inline const QString kBlankThaiDateShort = QStringLiteral("  /  /  ");

// The date a value holds: a QDate, the date of a QDateTime, or an SQL date
// text (as SQLite hands dates back); the empty date for anything else.
QDate toDate(const Value &value);

// Buddhist-era text of a date: "05/01/2562" with longForm, else "05/01/62".
// The empty date gives the blank mask.
QString QZ_DATEENGTOTHAI(const QDate &date, bool longForm = false);
QString QZ_DATEENGTOTHAI(const Value &date, bool longForm = false);

// The date of a long- or short-form Buddhist-era text; the empty date when
// the text forms no valid date (empty text, blank mask, day or month out of
// range, 29 February of a year that is not a leap year).
QDate QZ_DATETHAITOENG(const QString &text);

// The eras in which date fields hold their dates, "dd/mm/yyyy": the Buddhist
// era (the as-of dates of the report dialogs) and the Christian era (the
// entry dialogs, the date ranges of the reports, the date picker).
enum class DateEra { Buddhist, Christian };

// The years a date field takes: 1957 to 2099 AD, the last year of the date
// picker's calendar, which are 2500 to 2642 BE. A year of the other era typed
// by habit (30/09/2019 in a Buddhist-era field, 15/01/2562 in a
// Christian-era one) lies outside.
inline constexpr int kFirstFieldYear = 1957;
inline constexpr int kLastFieldYear = 2099;
// The first and last year of a field of the era, in that era.
int firstFieldYear(DateEra era);
int lastFieldYear(DateEra era);

// What the text of a date field holds: nothing (no text, blanks, the blank
// mask), a date (day/month/four-digit year of the field's era, "30/09/2562"
// or "1/9/2562", blanks around it allowed) whose year lies within the
// field's years, or a wrong date: any other text, a day or month that does
// not exist, a year outside the field's years.
struct FieldDate
{
    enum Kind { Empty, Wrong, Valid };
    Kind kind = Empty;
    QDate date; // with its Christian year; the empty date unless Valid
};
FieldDate readFieldDate(const QString &text, DateEra era);

// "'2019-01-05'", or 2019-01-05 when bare. The empty date gives blanks in
// place of the digits.
QString QZ_SQLDATE(const QDate &date, bool bare = false);
QString QZ_SQLDATE(const Value &date, bool bare = false);

// The date of an SQL date text yyyy-m-d or yyyy-mm-dd, a time after a blank
// ignored; the empty date for no value or a text that is no date.
QDate QZ_DATESQL(const Value &text = Value());

// True for a valid long-form Buddhist-era text (year 2400 to 9999) or an
// empty one (blank mask, empty text, 00/00/0000).
bool QZ_CHKTHAIDATE(const QString &text);
// Without an argument: today as a short-form Buddhist-era text.
QString QZ_CHKTHAIDATE();
// True for a valid Buddhist-era text that is not empty.
bool QZ_CHECKTHAIDATE(const QString &text);

// By the kind of value: a date (today for no value) gives its long-form text,
// a 10-character text the date it spells, an 8-character text yyyymmdd the
// long-form text with that year ("          " when all zero); anything else
// gives no value. The two-argument form gives short-form texts instead,
// whatever its second argument holds.
Value QZ_CONVTHAIDATE();
Value QZ_CONVTHAIDATE(const Value &value);
Value QZ_CONVTHAIDATE(const Value &value, const Value &shortFlag);

// A date or date text (today for no value) in one of six forms:
// 0 "25620105", 1 "05/01/62", 2 "05-01-62", 3 "5 ม.ค. 2562",
// 4 "5 มกราคม 2562", 5 "January 5, 2019"; the empty text for no date
// or another form number.
QString QZ_FMTTHAIDATE();
QString QZ_FMTTHAIDATE(const Value &value, int form = 0);

// 1 (Sunday) to 7 (Saturday) for a date or Buddhist-era text; 0 otherwise.
int QZ_DAYOFWEEK(const Value &value);

// Thai month names (short "ม.ค." or full "มกราคม"), January first; numbered
// entries are prefixed "01 ".
QStringList THAIMONTH(bool fullName = false, bool numbered = false);
// Thai day names (short "อา" or full "อาทิตย์"), Sunday first; numbered
// entries are prefixed "1 ".
QStringList THAIDAY(bool fullName = false, bool numbered = false);

// Days in a month of a Christian year (-1 for a month outside 1..12), and
// days in the year.
int MAXDAYOFMONTH(int month, int year);
int MAXDAYOFYEAR(int year);
