/*
 * Turns numbers to and from text for the run-time functions: it reads the leading number of a
 * text, formats numbers by a picture of 9s, commas and literal characters, converts values of any
 * kind to numbers or text, and spells an amount in Thai words. Rounding happens once, in
 * roundToDecimals, which yields the sign, the whole digits and exactly the requested fraction
 * digits as text. formatPicture and QZ_BAHTTEXT work only on those digits. A two-decimal Amount
 * skips doubles entirely and builds its digits from its satang.
 */
#include "foundation/numbers.h"

#include <QLocale>

#include "foundation/thaidate.h"

#include <QDateTime>
#include <QTime>
#include <cmath>
#include <limits>

// Works on the magnitude so the sign is written once, in front of the grouped whole part; e.g.
// -123456 satang gives "-1,234.56".
QString formAmountText(Amount a)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::DefaultNumberOptions); // thousands separators
    const std::int64_t s = a.satang();
    const std::int64_t whole = (s < 0 ? -s : s) / 100;
    const int cents = int((s < 0 ? -s : s) % 100);
    return (s < 0 ? QStringLiteral("-") : QString()) + c.toString(qlonglong(whole)) + QLatin1Char('.')
        + QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
}

Amount amountOfText(const QString &text)
{
    // Commas go before parsing, so "1,234.50 " is handed on as "1234.50".
    return Amount::fromValue(QString(text).remove(QLatin1Char(',')).trimmed());
}

// Only the leading number counts: spaces, an optional sign, digits and at most one point, stopping
// at anything else. "  -12.5kg" gives -12.5, "1.2.3" gives 1.2, and "abc" or "-" gives 0.
double readNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c == u'.' && !point)
            point = true;
        else
            break;
    }
    if (!digits)
        return 0;
    bool ok = false;
    const double v = text.mid(start, i - start).toDouble(&ok);
    return ok ? v : 0;
}

int readWhole(QStringView text)
{
    // Truncates toward zero and clamps to int; e.g. "-7.9" gives -7, and "99999999999" gives
    // INT_MAX.
    const double v = std::trunc(readNumber(text));
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(v);
}

namespace {

// A number rounded half away from zero to a number of decimals, as digits.
struct Digits
{
    bool negative = false;
    QString whole;    // no leading zeros; "0" below one
    QString fraction; // exactly `decimals` digits
};

// Rounds the magnitude, so halves go away from zero. Trace 1.005 with 2 decimals: scaled is
// 100.49999999999999, the nudge lifts it past 100.5, round gives 101, so the whole part is "1" and
// the fraction "01". The padding keeps at least one whole digit: 0.05 gives "005", i.e. "0" and
// "05".
Digits roundToDecimals(double n, int decimals)
{
    decimals = std::clamp(decimals, 0, 15);
    Digits d;
    if (!std::isfinite(n))
        n = 0;
    const double a = std::fabs(n);
    const double scaled = a * std::pow(10.0, decimals);
    QString all;
    // From 9e15 on, neighbouring doubles lie about 1 or more apart, so the value is printed with
    // 'f' and its point removed instead of going through qint64.
    if (scaled < 9e15) {
        // The nudge absorbs the binary error of decimals such as 1.005.
        const double nudge = 1e-7 + scaled * 1e-15;
        const qint64 v = qint64(std::round(scaled + nudge));
        all = QString::number(v).rightJustified(decimals + 1, u'0');
        // A value that rounds to zero loses its sign, so -0.001 with 2 decimals shows no minus.
        d.negative = n < 0 && v != 0;
    } else {
        all = QString::number(a, 'f', decimals);
        all.remove(u'.');
        d.negative = n < 0;
    }
    d.whole = all.left(all.size() - decimals);
    d.fraction = all.right(decimals);
    return d;
}

QString grouped(const QString &whole)
{
    QString out;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += u',';
        out += whole[i];
    }
    return out;
}

// The fraction picture is filled from the left, one digit per 9; the callers make the 9s after the
// point equal decimals. The whole picture is filled from the right: each 9 or comma takes the next
// digit, the first slot past the digits takes the minus, later slots turn blank, and other
// characters are copied. E.g. "999,999.99" with -1234.5 gives " -1,234.50".
QString formatPicture(const Digits &d, const QString &picture)
{
    const qsizetype dot = picture.indexOf(u'.');
    const QString wholePic = dot < 0 ? picture : picture.left(dot);
    const QString fracPic = dot < 0 ? QString() : picture.mid(dot + 1);

    QString fraction;
    qsizetype fi = 0;
    for (const QChar c : fracPic)
        fraction += (c == u'9') ? d.fraction.at(fi++) : c;
    if (dot >= 0)
        fraction.prepend(u'.');

    QString out;
    qsizetype di = d.whole.size() - 1;
    bool minusPlaced = !d.negative;
    for (qsizetype i = wholePic.size() - 1; i >= 0; --i) {
        const QChar c = wholePic[i];
        if (c != u'9' && c != u',') {
            out.prepend(c);
        } else if (di >= 0) {
            out.prepend(c == u'9' ? d.whole[di--] : u',');
        } else if (!minusPlaced) {
            out.prepend(u'-');
            minusPlaced = true;
        } else {
            out.prepend(u' ');
        }
    }
    if (di < 0 && minusPlaced)
        return out + fraction;

    // Too large for the picture: show the whole number rather than hide it.
    QString whole = wholePic.contains(u',') ? grouped(d.whole) : d.whole;
    if (d.negative)
        whole.prepend(u'-');
    return whole + fraction;
}

// Ten fixed decimals with trailing zeros dropped: 2.5 gives "2.5" and 3.0 gives "3"; a tiny
// negative that prints as "-0" becomes "0".
QString plainNumberText(double v)
{
    if (!std::isfinite(v))
        return QString();
    QString s = QString::number(v, 'f', 10);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    if (s == u"-0")
        s = QStringLiteral("0");
    return s;
}

// A date as the run time writes it: dd/mm/yyyy with the Christian year; the
// empty date as the blank mask.
QString dateText(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QZ_DATEENGTOTHAI(d, true);
}

// The text form of a value that is not a text.
QString textForm(const Value &v)
{
    if (isEmptyValue(v))
        return QString();
    // Lists have no text form; byte arrays are read as UTF-8, and numbers outside the listed
    // integer types go through plainNumberText.
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QDate:
        return dateText(v.toDate());
    case QMetaType::QDateTime:
        return dateText(v.toDateTime().date());
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    case QMetaType::QVariantList:
        return QString();
    case QMetaType::LongLong: case QMetaType::Int: case QMetaType::Long:
    case QMetaType::Short:
        return QString::number(v.toLongLong());
    case QMetaType::ULongLong: case QMetaType::UInt: case QMetaType::ULong:
    case QMetaType::UShort:
        return QString::number(v.toULongLong());
    default:
        if (isNumber(v))
            return plainNumberText(v.toDouble());
        return v.toString();
    }
}

const char16_t *const kDigitWords[] = {u"หนึ่ง", u"สอง", u"สาม", u"สี่", u"ห้า",
                                       u"หก", u"เจ็ด", u"แปด", u"เก้า"};
const char16_t *const kPlaceWords[] = {u"บาท", u"สิบ", u"ร้อย", u"พัน",
                                       u"หมื่น", u"แสน", u"ล้าน"};

// Thai words for a digit string, read from the right; place 1 takes unitWord.
QString bahtWords(const QString &digits, const QString &unitWord)
{
    // Places run 1 to 7 and then restart at 2, so the word of place 7 recurs every six digits.
    // Trace "21": the 1 at place 1 has a digit to its left and takes "เอ็ด"; the 2 at place 2
    // takes "ยี่" and "สิบ". The result is "ยี่สิบเอ็ด" followed by unitWord.
    QString out;
    int place = 1;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const int digit = digits[i].digitValue();
        const bool digitToLeft = i > 0;
        QString word;
        if ((place == 1 || place == 7) && digit == 1 && digitToLeft)
            word = QStringLiteral("เอ็ด");
        else if (place == 2 && digit == 1)
            word.clear();
        else if (place == 2 && digit == 2)
            word = QStringLiteral("ยี่");
        else if (digit >= 1 && digit <= 9)
            word = QString::fromUtf16(kDigitWords[digit - 1]);
        const QString placeWord = place == 1 ? unitWord : QString::fromUtf16(kPlaceWords[place - 1]);
        if (!word.isEmpty())
            out.prepend(word + placeWord);
        else if (place == 1 || place == 7 || (place == 2 && digit == 1))
            out.prepend(placeWord);
        place = place == 7 ? 2 : place + 1;
    }
    return out;
}

} // namespace

double QZ_DIV(double a, double b)
{
    // A zero divisor gives 0 instead of an infinity or NaN.
    return b == 0 ? 0.0 : a / b;
}

QString QZ_TRANSFORM(double n, const QString &picture)
{
    // Zero shows as a dash whatever the picture; the decimals are the 9s after the first point, so
    // "9,999.99" rounds to 2.
    if (n == 0)
        return QStringLiteral("-");
    const qsizetype dot = picture.indexOf(u'.');
    const int decimals = dot < 0 ? 0 : int(picture.mid(dot + 1).count(u'9'));
    return formatPicture(roundToDecimals(n, decimals), picture);
}

QString QZ_TRANSFORM(Amount n, const QString &picture)
{
    if (n.isZero())
        return QStringLiteral("-");
    const qsizetype dot = picture.indexOf(u'.');
    const int decimals = dot < 0 ? 0 : int(picture.mid(dot + 1).count(u'9'));
    if (decimals != 2)
        return QZ_TRANSFORM(n.toDouble(), picture);
    // Exact: the satang are the two decimals.
    Digits d;
    d.negative = n.satang() < 0;
    // Negated in unsigned arithmetic, so even the most negative satang value keeps its magnitude.
    const std::uint64_t a = d.negative ? std::uint64_t(0) - std::uint64_t(n.satang())
                                       : std::uint64_t(n.satang());
    d.whole = QString::number(a / 100);
    d.fraction = QString::number(a % 100).rightJustified(2, u'0');
    return formatPicture(d, picture);
}

double QZ_INT(double n)
{
    // Floors, so -2.5 gives -3.
    return std::floor(n);
}

double QZ_NUMERIC(double n, const Value &decimals)
{
    const double places = isNumber(decimals) ? decimals.toDouble() : 2.0;
    const double p = std::pow(10.0, places);
    double scaled = n * p;
    // n * p carries the binary error of n (0.29 * 100 = 28.999999999999996);
    // a value that is meant as a whole number of the last decimal stays whole.
    const double nearest = std::round(scaled);
    if (std::fabs(scaled - nearest) <= 1e-9 * std::max(1.0, std::fabs(nearest)))
        scaled = nearest;
    return std::floor(scaled) / p;
}

double QZ_VAL(const QString &text)
{
    return readNumber(QStringView(text).trimmed());
}

// Non-numbers are read from the front of their text form: "TRUE" gives 0, a dd/MM/yyyy date gives
// its day, and "1,234" gives 1, since commas are not removed here.
double QZ_ASDECIMAL(const Value &value, double defaultValue)
{
    if (isEmptyValue(value))
        return defaultValue;
    if (isNumber(value))
        return value.toDouble();
    return QZ_VAL(textForm(value).trimmed());
}

// Numbers return unchanged in their own type; other values lose their commas first, so "1,234.5"
// gives the double 1234.5.
Value QZ_ASNUMERIC(const Value &value, const Value &defaultValue)
{
    if (isEmptyValue(value))
        return defaultValue;
    if (isNumber(value))
        return value;
    QString t = textForm(value);
    t.remove(u',');
    return Value(QZ_VAL(t.trimmed()));
}

QString QZ_ASSTRING(const Value &value, const QString &defaultValue)
{
    if (isEmptyValue(value))
        return defaultValue;
    if (isText(value))
        return value.toString();
    // Texts come back untrimmed; only the text forms of other kinds are trimmed.
    return textForm(value).trimmed();
}

QString QZ_ASSTRING2(const Value &value, const QString &defaultValue)
{
    if (isEmptyValue(value))
        return defaultValue;
    if (isText(value)) {
        const QString t = value.toString();
        // Unlike QZ_ASSTRING, a text of only blanks gives the default, while a text with content
        // keeps its blanks.
        return t.trimmed().isEmpty() ? defaultValue : t;
    }
    return textForm(value).trimmed();
}

int QZ_LEN(const QString &text)
{
    int n = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The listed Thai vowel signs and tone marks sit above or below a letter and count
        // nothing, so a letter carrying two of them counts as 1.
        const bool combining = u == 0x0E31 || (u >= 0x0E34 && u <= 0x0E39)
                               || (u >= 0x0E47 && u <= 0x0E4D);
        if (!combining)
            ++n;
    }
    return n;
}

QString QZ_NTOCSET(int n, const QString &set)
{
    // 0-based; out of range, an empty set included, gives a single blank.
    if (n < 0 || n > set.size() - 1)
        return QStringLiteral(" ");
    return set.at(n);
}

int QZ_CSETTON(const QString &c, const QString &set)
{
    if (c.isEmpty())
        return 0;
    // A text not found and the first character both give 0; c may be longer than one character,
    // and is then found as a piece of set.
    const qsizetype at = set.indexOf(c);
    return at < 0 ? 0 : int(at);
}

// Rounds once, then spells the whole digits and the fraction digits apart. With decimals, a zero
// whole part is dropped and the fraction loses its leading zeros; with no fraction words, "ถ้วน"
// closes. E.g. 0.05 with 2 decimals gives only "ห้าสตางค์".
QString QZ_BAHTTEXT(double amount, int width, int decimals)
{
    Q_UNUSED(width); // the width only pads; leading blanks are dropped anyway
    decimals = std::max(decimals, 0);
    const Digits d = roundToDecimals(amount, decimals);
    QString baht = d.whole;
    QString satang;
    if (decimals > 0) {
        satang = d.fraction;
        while (satang.startsWith(u'0'))
            satang.remove(0, 1);
        if (readNumber(d.whole) <= 0)
            baht.clear();
    }
    const QString bahtText = bahtWords(baht, QStringLiteral("บาท"));
    QString satangText = bahtWords(satang, QStringLiteral("สตางค์"));
    if (satangText.isEmpty() && !bahtText.isEmpty())
        satangText = QStringLiteral("ถ้วน");
    const QString words = bahtText + satangText;
    return d.negative && !words.isEmpty() ? QStringLiteral("ลบ") + words : words;
}
