#pragma once
// Entry fields of codes (ids, document numbers). Codes are stored in upper
// case, so what the user types is shown and taken in upper case.
class QLineEdit;

// Upper-cases the text as it is typed or pasted, keeping the cursor.
void upperCaseInput(QLineEdit *edit);
