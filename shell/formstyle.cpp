#include "shell/formstyle.h"

#include <QCheckBox>
#include <QPalette>
#include <QRadioButton>
#include <QWidget>

namespace shell {

void setBackground(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    // Buttons fill their background with the Button role, the style's grey:
    // a check box or a radio button on a coloured form would stand on a grey
    // strip. They take the Window role, the colour given here.
    if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w))
        w->setBackgroundRole(QPalette::Window);
    w->setAutoFillBackground(true);
}

void setTextColour(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    w->setPalette(p);
}

} // namespace shell
