#pragma once
// List helpers and the typed text of a list.
#include "foundation/value.h"

#include <QList>
#include <QString>
#include <QStringList>

// Visits the positions from start (counted from 1) to the end of the list and
// replaces, among the first `count` visited, each text element that occurs in
// `set` (a one-character element that is one of its characters, or any piece
// of it) by the replacement. Other elements are left alone.
QVariantList &QZ_AFILL(QVariantList &list, const Value &replacement, int start, int count,
                       const QString &set);

// The texts joined, each followed by the separator.
QString QZ_ARRAYTOATOM(const QStringList &texts, const QString &separator = QString());
// One such text per row.
QStringList QZ_ARRAY2TOATOM(const QList<QStringList> &rows, const QString &separator = QString());

// A list as typed text: "A", the element count in 5 characters, then each
// element: a list in the same form; "C", length in 5 characters and a text;
// "D" and yyyymmdd (8 blanks for the empty date); "L" and T or F; "N", length
// in 2 characters and a number. Elements of other kinds (no value included)
// are counted but not written. Lists and texts beyond 99999 elements or
// characters are cut to what the fields can hold.
QString ARRAY2STRING(const QVariantList &list);
// Reads a list back from typed text. `position` (counted from 1) is that of
// the element count on entry, the character after the list on return.
QVariantList STRING2ARRAY(const QString &text, int &position);
