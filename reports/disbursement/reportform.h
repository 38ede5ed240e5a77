#pragma once
// The look that the report dialogs share: the form font "CordiaUPC" 16 with a
// light cyan background (RGB 128, 255, 255), labels and check boxes on that
// background, and the "AngsanaUPC" 16 font of their edits and print buttons.
#include "controls/dialogunits.h"

#include <QFont>
#include <QRect>
#include <QString>

class QCheckBox;
class QDialog;
class QLabel;
class QWidget;

namespace reportform {

// Font and background of the dialog; the dialog units of its font.
DialogUnits setUp(QDialog *dialog);
QFont angsanaFont();
// A right-aligned label on the form's background.
QLabel *label(QWidget *parent, const QString &name, const QString &text, const QRect &geometry);
QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &text, const QRect &geometry);

} // namespace reportform
