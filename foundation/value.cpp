#include "foundation/value.h"

#include <QLocale>

#include <cmath>
#include <cstdint>

namespace {

// A decimal text ("-1234.565", "1e3" not) read digit by digit into satang,
// rounded half away from zero at the satang. False for anything else, and
// for a number beyond the range of a satang count.
bool parseSatang(const QString &text, std::int64_t *out)
{
    int i = 0;
    const int n = int(text.size());
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    std::int64_t whole = 0;
    int digits = 0;
    constexpr std::int64_t kWholeMax = (INT64_MAX - 99) / 100;
    while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        whole = whole * 10 + (text.at(i++).unicode() - '0');
        ++digits;
        if (whole > kWholeMax)
            return false;
    }
    int fraction[3] = {0, 0, 0};
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        for (int k = 0; i < n && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i, ++k) {
            const int d = text.at(i).unicode() - '0';
            if (k < 3)
                fraction[k] = d; // half away from zero looks at the third decimal only
            ++digits;
        }
    }
    if (i != n || digits == 0)
        return false;
    std::int64_t satang = whole * 100 + fraction[0] * 10 + fraction[1];
    if (fraction[2] >= 5)
        ++satang;
    *out = negative ? -satang : satang;
    return true;
}

} // namespace

Amount Amount::fromDouble(double baht)
{
    if (!std::isfinite(baht) || std::fabs(baht) > 9.0e16)
        return Amount();
    // Most doubles are the nearest double to a whole number of satang (what
    // a NUMERIC(15,2) column or SQLite's stored amounts give). Below 1e12
    // baht a double is less than 0.0002 from its neighbours, so the shortest
    // text of such a double is that number of satang: take it without the
    // text. Anything else (1.005, larger amounts) goes the way below.
    if (std::fabs(baht) < 1.0e12) {
        const double scaled = std::nearbyint(baht * 100.0);
        if (scaled / 100.0 == baht)
            return fromSatang(std::int64_t(scaled));
    }
    // The shortest decimal text that reads back as the same double is the
    // decimal the value was meant as (1.005, 9999999999999.99); rounding it
    // digit by digit keeps every amount a NUMERIC(15,2) column holds exact.
    std::int64_t s = 0;
    if (parseSatang(QString::number(baht, 'f', QLocale::FloatingPointShortest), &s))
        return fromSatang(s);
    return Amount();
}

bool Amount::parse(const QString &text, Amount *out)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    std::int64_t s = 0;
    if (!parseSatang(t, &s))
        return false;
    if (out)
        *out = fromSatang(s);
    return true;
}

Amount Amount::fromValue(const Value &v)
{
    // The common kinds first, without the variant's conversions (the
    // result is the same).
    if (!v.isNull()) {
        if (v.typeId() == QMetaType::Double)
            return fromDouble(*static_cast<const double *>(v.constData()));
        if (v.typeId() == QMetaType::LongLong)
            return fromDouble(double(*static_cast<const qlonglong *>(v.constData())));
    }
    if (isEmptyValue(v))
        return Amount();
    if (isNumber(v))
        return fromDouble(v.toDouble());
    if (isText(v)) {
        // Typed and stored texts are read straight into satang, without a
        // detour through a double.
        Amount a;
        if (parse(v.toString(), &a))
            return a;
        bool ok = false;
        QString t = v.toString().trimmed();
        t.remove(QLatin1Char(','));
        const double d = t.toDouble(&ok); // "1e3" and the like
        return ok ? fromDouble(d) : Amount();
    }
    if (isLogical(v))
        return Amount();
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? fromDouble(d) : Amount();
}

QString Amount::toSqlText() const
{
    const std::int64_t a = m_satang < 0 ? -m_satang : m_satang;
    return QStringLiteral("%1%2.%3")
        .arg(m_satang < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(int(a % 100), 2, 10, QLatin1Char('0'));
}
