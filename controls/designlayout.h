#pragma once
// The layout of every form: the controls keep the places, order and grouping
// their form gives them in dialog units, but the pixels come from the fonts
// the machine really has.
//
// The form constructors place their controls with DialogUnits rectangles and
// then call fitToFont(form, du). It turns each rectangle back into dialog
// units and installs a DesignLayout, which maps the units to pixels through a
// monotone piecewise-linear scale per axis:
//   - every gap between two neighbouring edges of the design keeps at least
//     its length in units of the standard dialog font;
//   - every control is at least as large as its text needs in its own font
//     (size hints: labels, buttons, radio buttons, check boxes, group box
//     titles, the line height of edits with the Thai upper and lower marks);
//     the edges right of (below) it move out, so controls that share an edge
//     in the design stay aligned;
//   - a form that holds a list, a tree or a grid can be resized: the spare
//     room goes to the gaps spanned by those views (and by as few other
//     controls as possible), which may also shrink to half their designed
//     size. Other forms keep their smallest size;
//   - a form is at least as wide as its title needs (titleBarWidth in
//     controls/titlebar.h); a form
//     that cannot grow otherwise keeps its controls in the middle of it.
// Group boxes get their own DesignLayout below the title.
// Fonts are made Thai at the same time (see thaiFontFor in dialogunits.h).
#include "controls/dialogunits.h"

#include <QLayout>
#include <QList>
#include <QRect>

class DesignLayout : public QLayout
{
    Q_OBJECT
public:
    // area: the designed area in dialog units, its top left corner placed at
    // the top left corner of the contents rectangle.
    DesignLayout(QWidget *parent, const QRect &area);
    ~DesignLayout() override;

    // rect: the widget's place in dialog units.
    void addDesigned(QWidget *w, const QRect &rect);
    // The spare room of a resizable form goes to this widget's gaps as well.
    static void setStretches(QWidget *w, bool stretches);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &r) override;
    void invalidate() override;

private:
    // The width the window's title needs, when this lays out a window.
    int titleWidth() const;

    struct Entry
    {
        QLayoutItem *item;
        QRect design;
    };
    struct Axis;
    Axis axis(Qt::Orientation o) const;
    QSize sizeAt(double squeeze) const;

    QList<Entry> m_entries;
    QRect m_area;
};

// Keeps a window that a vertical box layout lays out at least as wide as its
// title needs (titleBarWidth), also when its title changes later. Call once
// its layout is installed. Forms laid out by fitToFont need no call.
void keepTitleWhole(QWidget *window);

// Installs a DesignLayout on form (and on its group boxes and plain panels)
// from the current geometry of its children, which were placed with du.
// Drops a fixed size the form set: the layout sets it again from the fonts.
void fitToFont(QWidget *form, const DialogUnits &du);
