#pragma once
// Small builders for the controls of the budget-type editor and the lock
// forms: each control gets its objectName, its place in dialog units and the
// form's font, so that the form constructors read like their layouts.
#include <QIcon>
#include <QString>

class DialogUnits;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace formparts {

// A push button that never acts as the default button (Enter in an edit or a
// grid must not press it).
QPushButton *button(QWidget *form, const DialogUnits &du, const char *name, const QString &caption,
                    int x, int y, int w, int h, const QIcon &icon = QIcon(),
                    const QString &toolTip = QString());

// A fixed text, right-aligned unless told otherwise.
QLabel *label(QWidget *form, const DialogUnits &du, const QString &text, int x, int y, int w, int h,
              bool rightAligned = true);

// An edit that takes at most maxLength characters.
QLineEdit *edit(QWidget *form, const DialogUnits &du, const char *name, int maxLength,
                int x, int y, int w, int h);

// Letters typed into the edit turn upper case (the picture "!").
void upperCaseInput(QLineEdit *edit);

} // namespace formparts
