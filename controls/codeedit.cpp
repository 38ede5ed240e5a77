/*
 * Upper-cases a line edit's text on each user edit, and puts the cursor back where it was.
 */
#include "controls/codeedit.h"

#include <QLineEdit>

void upperCaseInput(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(cursor);
        }
    });
}
