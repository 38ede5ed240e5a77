#pragma once
// Dialog units: the positions and sizes of dialog layouts are given in units
// of the dialog's font, a quarter of its average character width across and
// an eighth of its height down. These helpers turn them into pixels and back;
// fitToFont (controls/designlayout.h) then makes the form fit the real fonts.
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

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

    // Pixels back to units (the nearest unit; edges, not sizes, are rounded,
    // so that rectangles that share an edge in units share it again).
    int unitsX(int pixels) const;
    int unitsY(int pixels) const;
    QRect toUnits(const QRect &pixels) const;

private:
    int m_baseX;
    int m_baseY;
};

// The Thai family of the forms: "Loma" of the TLWG fonts (fonts-thai-tlwg),
// a sans serif whose Thai upper and lower marks stay inside the line height
// that Qt gives it. Tests set another family to check that forms still fit.
QString thaiFormFamily();
void setThaiFormFamily(const QString &family);

// The font that most forms ask for, CordiaUPC at pointSize points. Cordia is a
// small face: fontconfig maps it to Umpush scaled to 0.65, which Qt ignores
// (it draws Umpush at full size). The forms get the Thai form family at 0.65
// times the size instead.
QFont thaiFormFont(int pointSize = 16);

// The Thai form family in place of the Windows families that forms name
// (Cordia, Angsana, Browallia at 0.65 of their size; MS Sans Serif, Microsoft
// Sans Serif, MS Shell Dlg and Tahoma at 0.95, never below the form font).
// Other families are returned unchanged.
QFont thaiFontFor(const QFont &font);
