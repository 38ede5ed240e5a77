#pragma once
// The program's message boxes and modal dialogs on the screen: the widget
// implementations of the seams of foundation/seams.h. main() installs them as
// the program's own (installWidgetSeams); until then, and in tests that
// install their scripted doubles, nothing is shown on the screen.
#include "foundation/seams.h"

class QMessageBox;
class QWidget;

namespace seam {

// The message box that the widget Boxes show (owned by the caller):
// the caption or the program's title, the icon of the kind, and the buttons
// in Thai ("ตกลง"; "ใช่" and "ไม่ใช่" for YesNo, "ไม่ใช่" the default), since
// Qt ships no Thai translation of its standard buttons.
QMessageBox *newMessageBox(QWidget *owner, BoxKind kind, const QString &text, const QString &caption);
// Gives the standard buttons of box their Thai texts ("ตกลง", "ยกเลิก",
// "ใช่", "ไม่ใช่").
void thaiButtonTexts(QMessageBox *box);

// Makes the widget message boxes and the modal loop of QDialog::exec() the
// program's own (seam::setDefault): what install(nullptr) restores. Call once
// the application object exists.
void installWidgetSeams();

} // namespace seam
