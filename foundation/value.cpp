#include "foundation/value.h"

#include <cmath>

Amount Amount::fromDouble(double baht)
{
    if (!std::isfinite(baht))
        return Amount();
    // Round half away from zero at the satang. The small nudge absorbs the
    // binary error of values such as 1.005 that are meant as exact decimals.
    const double scaled = baht * 100.0;
    const double nudge = 1e-7 + std::fabs(scaled) * 1e-15;
    return fromSatang(static_cast<std::int64_t>(std::round(scaled + (scaled >= 0 ? nudge : -nudge))));
}

Amount Amount::fromValue(const Value &v)
{
    if (isEmptyValue(v))
        return Amount();
    if (isNumber(v))
        return fromDouble(v.toDouble());
    if (isText(v)) {
        QString t = v.toString().trimmed();
        t.remove(QLatin1Char(','));
        bool ok = false;
        const double d = t.toDouble(&ok);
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
