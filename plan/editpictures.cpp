#include "plan/editpictures.h"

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
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxLength)), edit));
}

void setAmountPicture(QLineEdit *edit, int wholeDigits)
{
    edit->setMaxLength(wholeDigits + 4);
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]{0,%1}(\\.[0-9]{0,2})?").arg(wholeDigits)), edit));
    edit->setAlignment(Qt::AlignRight);
}
