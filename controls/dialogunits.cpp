/*
 * Turns dialog units into pixels and back, using the font's average letter width and line height.
 * It also swaps the font families that forms name for one Thai family, at a scaled size.
 */
#include "controls/dialogunits.h"

#include <QFontMetrics>
#include <QStringList>
#include <cmath>

QFont DialogUnits::defaultDialogFont()
{
    QFont f(QStringLiteral("MS Shell Dlg"), 8);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

DialogUnits::DialogUnits(const QFont &dialogFont)
{
    const QFontMetrics fm(dialogFont);
    // Average width of the 52 Latin letters, rounded, as dialog layouts define it.
    const int letters = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // letters/26 is twice the average over 52 letters, so adding 1 and halving rounds it. For
    // example, 312 pixels gives 12, and (12+1)/2 = 6.
    m_baseX = qMax(1, (letters / 26 + 1) / 2);
    m_baseY = qMax(1, fm.height());
}

// A quarter of the base, rounded to the nearest pixel: 10 units at base 6 give (60+2)/4 = 15.
int DialogUnits::x(int units) const { return (units * m_baseX + 2) / 4; }
// An eighth of the height, rounded: 13 units at height 13 give (169+4)/8 = 21.
int DialogUnits::y(int units) const { return (units * m_baseY + 4) / 8; }

QRect DialogUnits::rect(int left, int top, int width, int height) const
{
    return QRect(x(left), y(top), x(width), y(height));
}

QSize DialogUnits::size(int width, int height) const { return QSize(x(width), y(height)); }

int DialogUnits::unitsX(int pixels) const { return int(std::lround(pixels * 4.0 / m_baseX)); }
int DialogUnits::unitsY(int pixels) const { return int(std::lround(pixels * 8.0 / m_baseY)); }

QRect DialogUnits::toUnits(const QRect &r) const
{
    const int left = unitsX(r.left()), top = unitsY(r.top());
    // Both edges are converted on their own and the size comes from their difference, so
    // rectangles that touch stay touching.
    return QRect(left, top, unitsX(r.left() + r.width()) - left, unitsY(r.top() + r.height()) - top);
}

namespace {

QString &formFamily()
{
    // This is a function-local static, so setThaiFormFamily changes the family for every later
    // call.
    static QString family = QStringLiteral("Loma");
    return family;
}

constexpr double kCordiaScale = 0.65;
constexpr double kSansScale = 0.95;
constexpr int kFormPointSize = 16;

} // namespace

QString thaiFormFamily() { return formFamily(); }

void setThaiFormFamily(const QString &family) { formFamily() = family; }

QFont thaiFormFont(int pointSize)
{
    QFont f(thaiFormFamily());
    f.setPointSizeF(pointSize * kCordiaScale);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

QFont thaiFontFor(const QFont &font)
{
    const QString family = font.family().toLower();
    const auto startsWithAny = [&family](std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (family.startsWith(QLatin1String(n)))
                return true;
        return false;
    };
    double size;
    // A font sized in pixels is turned into points at 0.75 per pixel.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    // Sans families never go below 16 × 0.65 = 10.4 points. An 8-point font gives 7.6 before this
    // floor, so it gets 10.4.
    if (startsWithAny({"cordia", "angsana", "browallia"}))
        size = points * kCordiaScale;
    else if (startsWithAny({"ms shell dlg", "ms sans serif", "microsoft sans serif", "tahoma"}))
        size = std::max(points * kSansScale, kFormPointSize * kCordiaScale);
    else
        return font;
    QFont f(font);
    f.setFamily(thaiFormFamily());
    // Both the family and the family list are set, so they name the same face.
    f.setFamilies(QStringList{thaiFormFamily()});
    f.setPointSizeF(size);
    f.setStyleHint(QFont::SansSerif);
    return f;
}
