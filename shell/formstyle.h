#pragma once
// Look of the shell's forms.
#include <QColor>

class QWidget;

namespace shell {

// Gives a form (or a label, a check box, a radio button) a solid background
// colour, such as the light cyan RGB 128, 255, 255 of many forms. Child
// labels, check boxes and radio buttons without their own background show the
// form's colour through.
void setBackground(QWidget *w, const QColor &colour);

// Text colour of a label or edit.
void setTextColour(QWidget *w, const QColor &colour);

} // namespace shell
