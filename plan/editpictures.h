#pragma once
// Input pictures of the plan forms' edits.
class QLineEdit;

// "!!...": any character, letters turned to upper case as they are typed.
void setUpperCasePicture(QLineEdit *edit, int maxLength);
// "99...": digits only.
void setDigitsPicture(QLineEdit *edit, int maxLength);
// "99999999999.99": an amount with up to the given whole digits (thousands
// separators not counted) and two decimals; a leading minus sign is accepted
// (the save turns a negative amount into 0 after asking). A key or a paste
// that would make more digits is refused. Shown as "#,##0.00" once typed.
void setAmountPicture(QLineEdit *edit, int wholeDigits);
// The amount such an edit holds (separators allowed).
double amountPictureValue(const QLineEdit *edit);
