/*
 * Converts between QDate values (Christian year) and the texts users and SQL see: Buddhist-era
 * dd/mm/yyyy and dd/mm/yy, SQL yyyy-mm-dd, compact yyyymmdd, and written Thai or English forms. It
 * also checks typed date texts. The Value overloads first turn their argument into a QDate through
 * toDate, which hands texts to QZ_DATESQL. Buddhist-era texts go through readThaiText and
 * makeDate, with kBuddhistEraOffset subtracted. Wherever a value is missing, convert and
 * QZ_FMTTHAIDATE fall back to today, which comes from seam::clock(). QZ_CHKTHAIDATE and
 * MAXDAYOFMONTH count leap years by the divisible-by-4 rule, while routines that build a QDate get
 * QDate's own calendar.
 */
#include "foundation/thaidate.h"

#include "foundation/numbers.h"
#include "foundation/seams.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Short Thai month names, January first; month m reads entry m - 1, in THAIMONTH and in form 3 of
// QZ_FMTTHAIDATE.
const char16_t *const kMonthShort[] = {u"ม.ค.", u"ก.พ.", u"มี.ค.", u"เม.ย.", u"พ.ค.", u"มิ.ย.",
                                       u"ก.ค.", u"ส.ค.", u"ก.ย.", u"ต.ค.", u"พ.ย.", u"ธ.ค."};
// Full Thai month names, read by THAIMONTH and by form 4 of QZ_FMTTHAIDATE.
const char16_t *const kMonthFull[] = {u"มกราคม", u"กุมภาพันธ์", u"มีนาคม", u"เมษายน",
                                      u"พฤษภาคม", u"มิถุนายน", u"กรกฎาคม", u"สิงหาคม",
                                      u"กันยายน", u"ตุลาคม", u"พฤศจิกายน", u"ธันวาคม"};
// English month names, used only by form 5 of QZ_FMTTHAIDATE.
const char *const kMonthEnglish[] = {"January", "February", "March", "April", "May", "June",
                                     "July", "August", "September", "October", "November",
                                     "December"};
// Short Thai day names, Sunday first, so entry d - 1 matches the 1 (Sunday) to 7 numbering of
// QZ_DAYOFWEEK.
const char16_t *const kDayShort[] = {u"อา", u"จ", u"อ", u"พ", u"พฤ", u"ศ", u"ส"};
const char16_t *const kDayFull[] = {u"อาทิตย์", u"จันทร์", u"อังคาร", u"พุธ",
                                    u"พฤหัสบดี", u"ศุกร์", u"เสาร์"};

// rightJustified does not truncate unless asked, so a number wider than width stays whole: pad(5,
// 2) gives "05", pad(2562, 2) gives "2562".
QString pad(int n, int width, QChar fill = u'0')
{
    return QString::number(n).rightJustified(width, fill);
}

// The date of day, month and Christian year, or the empty date.
QDate makeDate(int year, int month, int day)
{
    // QDate accepts years before the Christian era, so this check is what refuses them: an
    // all-zero Buddhist year would otherwise give year 0 - 543 = -543, which is a valid QDate.
    if (year < 1)
        return QDate();
    // An impossible day, such as 31 April or 29 February of a year that is not a leap year, leaves
    // d invalid, and the empty date comes back.
    const QDate d(year, month, day);
    return d.isValid() ? d : QDate();
}

// Every "today" default in this file comes from seam::clock().
QDate today()
{
    return seam::clock().today();
}

// Day, month and the given year characters of a dd/mm/... text, as numbers.
struct DayMonthYear
{
    int day, month, year;
};

// The day comes from characters 0-1 and the month from characters 3-4. The separators at 2 and 5
// are not checked, so "05-01-2562" reads like "05/01/2562". The caller picks where the year comes
// from.
DayMonthYear readThaiText(const QString &text, const QString &yearText)
{
    return {readWhole(QStringView(text).mid(0, 2)), readWhole(QStringView(text).mid(3, 2)),
            readWhole(yearText)};
}

// The work behind QZ_CONVTHAIDATE. The kind of value picks the way, and shortForm changes only the
// texts built here. shorten keeps the first six and last two characters, so "05/01/2562" becomes
// "05/01/62".
Value convert(const Value &given, bool shortForm)
{
    const Value value = isEmptyValue(given) ? Value(today()) : given;
    const auto shorten = [shortForm](const QString &t) {
        return shortForm ? t.left(6) + t.right(2) : t;
    };
    if (isDate(value) || value.typeId() == QMetaType::QDateTime)
        return shorten(QZ_DATEENGTOTHAI(toDate(value), true));
    if (!isText(value))
        return Value();
    const QString text = value.toString();
    // A 10-character text is read as Buddhist-era dd/mm/yyyy and comes back as a QDate, never
    // shortened: "05/01/2562" gives 5 January 2019.
    if (text.size() == 10) {
        const DayMonthYear p = readThaiText(text, text.mid(6, 4));
        return Value(makeDate(p.year - kBuddhistEraOffset, p.month, p.day));
    }
    // An 8-character text is yyyymmdd, and its year is copied as it stands, with no era shift:
    // "25620105" gives "05/01/2562", or "05/01/62" in short form.
    if (text.size() == 8) {
        const int year = readWhole(QStringView(text).mid(0, 4));
        const int month = readWhole(QStringView(text).mid(4, 2));
        const int day = readWhole(QStringView(text).mid(6, 2));
        // All zeros give ten blanks, or eight after shorten (six from the left plus two from the
        // right).
        if (year == 0 && month == 0 && day == 0)
            return shorten(QString(10, u' '));
        return shorten(pad(day, 2) + u'/' + pad(month, 2) + u'/' + pad(year, 4));
    }
    return Value();
}

} // namespace

QDate toDate(const Value &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QDateTime:
        return value.toDateTime().date();
    case QMetaType::QString:
        return QZ_DATESQL(value);
    default:
        return QDate();
    }
}

QString QZ_DATEENGTOTHAI(const QDate &date, bool longForm)
{
    if (!date.isValid())
        return longForm ? kBlankThaiDateLong : kBlankThaiDateShort;
    // The year is padded to four digits before the short form takes its last two: 2019-01-05 gives
    // "2562", then "62".
    const QString year = pad(date.year() + kBuddhistEraOffset, 4);
    return pad(date.day(), 2) + u'/' + pad(date.month(), 2) + u'/' + (longForm ? year : year.right(2));
}

QString QZ_DATEENGTOTHAI(const Value &date, bool longForm)
{
    return QZ_DATEENGTOTHAI(toDate(date), longForm);
}

int firstFieldYear(DateEra era)
{
    return era == DateEra::Buddhist ? kFirstFieldYear + kBuddhistEraOffset : kFirstFieldYear;
}

int lastFieldYear(DateEra era)
{
    return era == DateEra::Buddhist ? kLastFieldYear + kBuddhistEraOffset : kLastFieldYear;
}

FieldDate readFieldDate(const QString &text, DateEra era)
{
    const QString t = text.trimmed();
    // An empty trimmed text also passes all_of, so "", the blank mask and a lone "/" all count as
    // Empty rather than Wrong.
    if (std::all_of(t.begin(), t.end(), [](QChar c) { return c == u'/' || c.isSpace(); }))
        return {};
    // The day and month take one or two digits and the year exactly four. A blank inside the text,
    // as in "05 /01/2562", makes it Wrong.
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})$"));
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch())
        return {FieldDate::Wrong, QDate()};
    const int year = m.captured(3).toInt();
    // The year is checked in the field's own era before any conversion, so 2019 typed into a
    // Buddhist-era field is below 2500 and Wrong.
    if (year < firstFieldYear(era) || year > lastFieldYear(era))
        return {FieldDate::Wrong, QDate()};
    // Built from the Christian year: 29 February 2563 BE is 29 February 2020.
    const int christian = era == DateEra::Buddhist ? year - kBuddhistEraOffset : year;
    // QDate checks the day against the month, so 31/04/2562 and 29/02/2562 (2019) are Wrong.
    const QDate date(christian, m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid())
        return {FieldDate::Wrong, QDate()};
    return {FieldDate::Valid, date};
}

QDate QZ_DATETHAITOENG(const QString &text)
{
    // A text longer than 8 characters gives a four-digit year at position 6. A shorter one gives
    // two digits, which are put in the 25xx century: "05/01/62" reads as 2562, that is, 5 January
    // 2019.
    const QString yearText = text.size() > 8 ? text.mid(6, 4) : QStringLiteral("25") + text.mid(6, 2);
    const DayMonthYear p = readThaiText(text, yearText);
    return makeDate(p.year - kBuddhistEraOffset, p.month, p.day);
}

QString QZ_SQLDATE(const QDate &date, bool bare)
{
    // Blanks stand in for the digits, so the text keeps its length of ten either way.
    const QString text = date.isValid()
        ? pad(date.year(), 4) + u'-' + pad(date.month(), 2) + u'-' + pad(date.day(), 2)
        : QStringLiteral("    -  -  ");
    // Without bare, the text is wrapped in single quotes, ready to sit in an SQL statement.
    return bare ? text : u'\'' + text + u'\'';
}

QString QZ_SQLDATE(const Value &date, bool bare)
{
    return QZ_SQLDATE(toDate(date), bare);
}

QDate QZ_DATESQL(const Value &text)
{
    if (!isText(text))
        return QDate();
    QString t = text.toString();
    // Everything from the first blank on is dropped, so "2019-01-05 10:30:00" reads as
    // "2019-01-05".
    const qsizetype blank = t.indexOf(u' ');
    if (blank >= 0)
        t.truncate(blank);
    const QStringList parts = t.split(u'-');
    if (parts.size() != 3)
        return QDate();
    // Only ASCII digits count, and lengths are checked: "2019-1-5" is accepted, while "19-01-05"
    // and "2019-001-05" are not.
    const auto allDigits = [](const QString &s, int minLen, int maxLen) {
        if (s.size() < minLen || s.size() > maxLen)
            return false;
        for (const QChar c : s)
            if (c < u'0' || c > u'9')
                return false;
        return true;
    };
    if (!allDigits(parts[0], 4, 4) || !allDigits(parts[1], 1, 2) || !allDigits(parts[2], 1, 2))
        return QDate();
    // makeDate still refuses year 0000 and days that the month does not have.
    return makeDate(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
}

bool QZ_CHKTHAIDATE(const QString &text)
{
    // An 8-character text takes its last two characters as the year. Those are below 2400, so
    // every short-form text is refused except the all-zero one.
    const DayMonthYear p = readThaiText(text, text.size() == 8 ? text.right(2) : text.right(4));
    if (p.day == 0 && p.month == 0 && p.year == 0)
        return true;
    if (p.year < 2400 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1)
        return false;
    // The Christian year is divisible by 4 when the Buddhist-era year plus 1 is.
    const int february = (p.year + 1) % 4 == 0 ? 29 : 28;
    // February's length is worked out above from the Buddhist year. The other months have fixed
    // lengths, so any year that is not a leap year, here 2001, serves. For 29/02/2563, 2564 % 4 is
    // 0, so February has 29 days and the text passes.
    const int length = p.month == 2 ? february : MAXDAYOFMONTH(p.month, 2001);
    return p.day <= length;
}

QString QZ_CHKTHAIDATE()
{
    return QZ_DATEENGTOTHAI(today(), false);
}

bool QZ_CHECKTHAIDATE(const QString &text)
{
    if (!QZ_CHKTHAIDATE(text))
        return false;
    // The same reading as in QZ_CHKTHAIDATE, done again to refuse the all-zero text that
    // QZ_CHKTHAIDATE lets through.
    const DayMonthYear p = readThaiText(text, text.size() == 8 ? text.right(2) : text.right(4));
    return !(p.day == 0 && p.month == 0 && p.year == 0);
}

Value QZ_CONVTHAIDATE()
{
    return convert(Value(), false);
}

Value QZ_CONVTHAIDATE(const Value &value)
{
    return convert(value, false);
}

Value QZ_CONVTHAIDATE(const Value &value, const Value &shortFlag)
{
    Q_UNUSED(shortFlag); // passing it at all asks for the short form
    return convert(value, true);
}

QString QZ_FMTTHAIDATE()
{
    return QZ_FMTTHAIDATE(Value(), 0);
}

QString QZ_FMTTHAIDATE(const Value &given, int form)
{
    const Value value = isEmptyValue(given) ? Value(today()) : given;
    QString t;
    if (isDate(value) || value.typeId() == QMetaType::QDateTime) {
        const QDate d = toDate(value);
        // From a date, forms 0 to 4 start from the long Buddhist-era text. Form 5 builds a
        // Christian-year text with day and month padded by blanks, such as " 5/ 1/2019".
        if (form != 5)
            t = QZ_DATEENGTOTHAI(d, true);
        else if (!d.isValid())
            t = kBlankThaiDateLong;
        else
            t = pad(d.day(), 2, u' ') + u'/' + pad(d.month(), 2, u' ') + u'/' + pad(d.year(), 4);
    } else if (isText(value)) {
        t = value.toString();
        // Take thisYear as 2567. Then "05/01/62" becomes 2562, while "05/01/70" has 70 > 67 and
        // becomes 2570 - 100 = 2470, so a completed year is never later than this year.
        if (t.size() == 8 && t.contains(u'/')) {
            // Short form: complete the two-digit year from today's century.
            const QString yy = t.mid(6, 2);
            if (readWhole(QStringView(t).mid(0, 2)) > 0 && readWhole(QStringView(t).mid(3, 2)) > 0
                && !yy.trimmed().isEmpty()) {
                const int thisYear = today().year() + kBuddhistEraOffset;
                const int twoDigits = readWhole(yy);
                int year = thisYear / 100 * 100 + twoDigits;
                if (twoDigits > thisYear % 100)
                    year -= 100;
                t = t.left(6) + pad(year, 4);
            } else {
                return QString(); // no year to complete: not a date
            }
        } else if (t.size() == 8) {
            // An 8-character text without "/" is taken as yyyymmdd and passed to QZ_CONVTHAIDATE,
            // which gives dd/mm/yyyy with the year unchanged.
            t = QZ_CONVTHAIDATE(t).toString();
        }
        // Form 5 turns the Buddhist year at the end into the Christian one: "05/01/2562" becomes
        // "05/01/2019".
        if (form == 5)
            t = t.left(t.size() - 4) + pad(readWhole(t.right(4)) - kBuddhistEraOffset, 4);
    } else {
        return QString();
    }

    const QString year = t.right(4);
    const int day = readWhole(QStringView(t).mid(0, 2));
    const int month = readWhole(QStringView(t).mid(3, 2));
    if (day == 0 || month == 0 || readWhole(year) == 0)
        return QString();
    // The day is checked only against 31, not against the month's length, so "31/04/2562" still
    // gets formatted.
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return QString();

    QString result;
    switch (form) {
    // Form 0 puts the year first: "05/01/2562" gives "25620105".
    case 0: result = year + t.mid(3, 2) + t.left(2); break;
    case 1: result = t.left(2) + u'/' + t.mid(3, 2) + u'/' + year.right(2); break;
    case 2: result = t.left(2) + u'-' + t.mid(3, 2) + u'-' + year.right(2); break;
    case 3: result = QString::number(day) + u' ' + QString::fromUtf16(kMonthShort[month - 1]) + u' ' + year; break;
    case 4: result = QString::number(day) + u' ' + QString::fromUtf16(kMonthFull[month - 1]) + u' ' + year; break;
    case 5:
        result = QString::fromLatin1(kMonthEnglish[month - 1]) + u' ' + QString::number(day)
                 + QStringLiteral(", ") + year;
        break;
    default: return QString();
    }
    // Leading blanks are dropped, so a text whose day was typed as " 5" gives "5/01/62" in form 1.
    qsizetype lead = 0;
    while (lead < result.size() && result[lead] == u' ')
        ++lead;
    return result.mid(lead);
}

int QZ_DAYOFWEEK(const Value &value)
{
    // A text is read as Buddhist-era dd/mm/yyyy or dd/mm/yy through QZ_DATETHAITOENG, not as an
    // SQL text the way toDate reads one. Any other kind leaves d empty and gives 0. QDate's
    // Sunday, 7, becomes 7 % 7 + 1 = 1, and Saturday, 6, becomes 7.
    QDate d;
    if (isText(value))
        d = QZ_DATETHAITOENG(value.toString());
    else if (isDate(value) || value.typeId() == QMetaType::QDateTime)
        d = toDate(value);
    // QDate counts Monday 1 to Sunday 7; here Sunday is 1.
    return d.isValid() ? d.dayOfWeek() % 7 + 1 : 0;
}

QStringList THAIMONTH(bool fullName, bool numbered)
{
    QStringList out;
    for (int m = 1; m <= 12; ++m) {
        const QString name = QString::fromUtf16(fullName ? kMonthFull[m - 1] : kMonthShort[m - 1]);
        out << (numbered ? pad(m, 2) + u' ' + name : name);
    }
    return out;
}

QStringList THAIDAY(bool fullName, bool numbered)
{
    QStringList out;
    for (int d = 1; d <= 7; ++d) {
        const QString name = QString::fromUtf16(fullName ? kDayFull[d - 1] : kDayShort[d - 1]);
        out << (numbered ? QString::number(d) + u' ' + name : name);
    }
    return out;
}

int MAXDAYOFMONTH(int month, int year)
{
    static const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return -1;
    // The year must be a Christian one: Buddhist-era 2563 (2020) would give 28, since 2563 % 4 is
    // 3.
    if (month == 2)
        return year % 4 == 0 ? 29 : 28;
    return kLengths[month - 1];
}

int MAXDAYOFYEAR(int year)
{
    return year % 4 == 0 ? 366 : 365;
}
