/*
 * Each builder creates the control as a child of the form, sets its object name from the Latin-1
 * name and converts its place from dialog units with DialogUnits::rect, so a caller passes only
 * layout numbers.
 */
#include "plan/formparts.h"

#include "controls/codeedit.h"
#include "controls/dialogunits.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace formparts {

QPushButton *button(QWidget *form, const DialogUnits &du, const char *name, const QString &caption,
                    int x, int y, int w, int h, const QIcon &icon, const QString &toolTip)
{
    auto *b = new QPushButton(caption, form);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(du.rect(x, y, w, h));
    // autoDefault is cleared too, because in a QDialog an autoDefault button becomes the default
    // one whenever it has focus.
    b->setAutoDefault(false);
    b->setDefault(false);
    // A null icon or an empty tooltip leaves the button without one.
    if (!icon.isNull())
        b->setIcon(icon);
    if (!toolTip.isEmpty())
        b->setToolTip(toolTip);
    return b;
}

QLabel *label(QWidget *form, const DialogUnits &du, const QString &text, int x, int y, int w, int h,
              bool rightAligned)
{
    auto *l = new QLabel(text, form);
    l->setGeometry(du.rect(x, y, w, h));
    l->setAlignment((rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return l;
}

QLineEdit *edit(QWidget *form, const DialogUnits &du, const char *name, int maxLength,
                int x, int y, int w, int h)
{
    auto *e = new QLineEdit(form);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(du.rect(x, y, w, h));
    e->setMaxLength(maxLength);
    return e;
}

// The :: qualification calls the global upperCaseInput of controls/codeedit.h rather than this
// function itself.
void upperCaseInput(QLineEdit *edit) { ::upperCaseInput(edit); }

} // namespace formparts
