/*
 * Gives the plan forms' line edits their input pictures: a maximum length together with an
 * upper-case filter, a digits-only validator, or an amount validator that reformats the text once
 * editing ends. amountPictureValue reads an amount edit back through amountOfText.
 */
#include "plan/editpictures.h"

#include "foundation/numbers.h"
#include "plan/formparts.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

void setUpperCasePicture(QLineEdit *edit, int maxLength)
{
    edit->setMaxLength(maxLength);
    formparts::upperCaseInput(edit);
}

void setDigitsPicture(QLineEdit *edit, int maxLength)
{
    edit->setMaxLength(maxLength);
    // The validator accepts from zero up to maxLength digits, so an empty edit stays valid.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxLength)), edit));
}

void setAmountPicture(QLineEdit *edit, int wholeDigits)
{
    // Thousands separators may be typed and are shown ("#,##0.00"); they do
    // not count among the digits before the point.
    const int separators = (wholeDigits - 1) / 3;
    // With 11 whole digits, (11-1)/3 gives 3 separators, so the edit allows 1 + 11 + 3 + 3 = 18
    // characters: a sign, the digits, the commas, the point and two decimals.
    edit->setMaxLength(1 + wholeDigits + separators + 3);
    // The look-ahead counts only the digits before the point, with commas allowed anywhere among
    // them, so "1,2,3" counts as three digits.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?(?=,*(?:[0-9],*){0,%1}(?:\\.|$))[0-9,]*(\\.[0-9]{0,2})?").arg(wholeDigits)),
        edit));
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit] {
        // A blank edit is left blank rather than turned into a formatted zero.
        if (!edit->text().trimmed().isEmpty())
            edit->setText(formAmountText(amountOfText(edit->text())));
    });
}

double amountPictureValue(const QLineEdit *edit) { return amountOfText(edit->text()).toDouble(); }
