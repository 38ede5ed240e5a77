#pragma once
// Numbers, value conversions and amounts in words.
//
// Routines take an empty Value (QVariant()) as "no value": it gets the
// routine's default, like a missing argument.
#include "foundation/value.h"

#include <QString>
#include <QStringView>

// The number at the start of a text: leading blanks skipped, then an optional
// sign, digits and at most one decimal point; reading stops at the first other
// character. A text that starts with no number reads as 0.
double readNumber(QStringView text);
// readNumber cut to a whole number (toward zero) and held within int.
int readWhole(QStringView text);

// An amount as the forms show it, "#,##0.00": thousands separators, two
// decimals, a leading minus sign when negative ("1,234,567.50", "0.00").
QString formAmountText(Amount a);
// The amount of a text such as formAmountText gives (separators allowed).
Amount amountOfText(const QString &text);

// a / b, or 0 when b is 0.
double QZ_DIV(double a, double b);

// The number in the picture ("9" digit, "," thousands separator shown only
// with a digit to its left, "." decimal point), rounded half away from zero
// to the picture's decimals, right-aligned to the picture's width; "-" for
// zero. A number too large for the picture is shown whole, wider than it.
QString QZ_TRANSFORM(double n, const QString &picture = QStringLiteral("9,999,999,999.99"));
QString QZ_TRANSFORM(Amount n, const QString &picture = QStringLiteral("9,999,999,999.99"));

// The largest whole number not above n.
double QZ_INT(double n);
// n cut down (toward minus infinity) to the given decimals (2 when not a number).
double QZ_NUMERIC(double n, const Value &decimals = Value());
// The number read from the trimmed text (see readNumber).
double QZ_VAL(const QString &text);

// Conversions of any value. Text forms of other kinds: a number as a plain
// decimal number (no thousands separators, trailing zeros dropped), a date as
// dd/mm/yyyy with the Christian year (blank mask for the empty date), a
// logical as TRUE/FALSE, a list as the empty text.
double QZ_ASDECIMAL(const Value &value, double defaultValue = 0);
Value QZ_ASNUMERIC(const Value &value, const Value &defaultValue = Value(0));
QString QZ_ASSTRING(const Value &value, const QString &defaultValue = QString());
QString QZ_ASSTRING2(const Value &value, const QString &defaultValue = QStringLiteral("-"));

// Characters of a Thai text that take a column when shown (combining vowels
// and tone marks do not).
int QZ_LEN(const QString &text);

// Digit sets: the character at position k + 1 stands for the digit value k.
inline const QString kDefaultDigitSet = QStringLiteral("0123456789ABCDEFGHIJK");
QString QZ_NTOCSET(int n, const QString &set = kDefaultDigitSet);
int QZ_CSETTON(const QString &c, const QString &set = kDefaultDigitSet);

// The amount in Thai words ("ยี่สิบเอ็ดบาทถ้วน"), rounded half away from zero
// to the given decimals. A negative amount is read as "ลบ" and its absolute
// value; the width never cuts digits.
QString QZ_BAHTTEXT(double amount, int width = 10, int decimals = 0);
