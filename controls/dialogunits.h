#pragma once
// Dialog units: the positions and sizes of dialog layouts are given in units
// of the dialog's font, a quarter of its average character width across and
// an eighth of its height down. These helpers turn them into pixels so that a
// form keeps its proportions whatever font the machine substitutes.
#include <QFont>
#include <QRect>
#include <QSize>

class DialogUnits
{
public:
    // The font of the dialog layouts, "MS Shell Dlg" at 8 points (fontconfig
    // substitutes the desktop's sans serif).
    static QFont defaultDialogFont();

    explicit DialogUnits(const QFont &dialogFont = defaultDialogFont());

    int x(int units) const;
    int y(int units) const;
    QRect rect(int left, int top, int width, int height) const;
    QSize size(int width, int height) const;

private:
    int m_baseX;
    int m_baseY;
};

// The font that most forms ask for: "CordiaUPC" at the given point size, with
// fontconfig falling back to an installed Thai font.
QFont thaiFormFont(int pointSize = 16);
