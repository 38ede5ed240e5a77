#include "controls/dialogunits.h"

#include <QFontMetrics>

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
    m_baseX = qMax(1, (letters / 26 + 1) / 2);
    m_baseY = qMax(1, fm.height());
}

int DialogUnits::x(int units) const { return (units * m_baseX + 2) / 4; }
int DialogUnits::y(int units) const { return (units * m_baseY + 4) / 8; }

QRect DialogUnits::rect(int left, int top, int width, int height) const
{
    return QRect(x(left), y(top), x(width), y(height));
}

QSize DialogUnits::size(int width, int height) const { return QSize(x(width), y(height)); }

QFont thaiFormFont(int pointSize)
{
    QFont f(QStringLiteral("CordiaUPC"), pointSize);
    f.setStyleHint(QFont::SansSerif);
    return f;
}
