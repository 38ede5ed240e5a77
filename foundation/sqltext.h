#pragma once
// SQL text literals. Every text value that is joined into SQL text goes
// through QZ_SQLSTRING; dates go through QZ_SQLDATE (foundation/thaidate.h)
// and amounts through Amount::toSqlText().
#include "foundation/value.h"

#include <QString>

// An SQL string literal: the text in apostrophes with every apostrophe inside
// doubled ("a'b" -> "'a''b'"). No value gives "' '" (apostrophe, blank,
// apostrophe). A value that is not a text is taken in its text form
// (QZ_ASSTRING; a date as yyyy-mm-dd). NUL characters are dropped: no database keeps them in a text
// and some drivers would cut the statement at them.
QString QZ_SQLSTRING(const Value &value = Value());

// The text QZ_SQLSTRING puts between its apostrophes (apostrophes not
// doubled), to be bound in the literal's place with the same effect: no
// value gives " ", NUL characters are dropped.
QString sqlStringValue(const Value &value = Value());

// The text itself, or the empty text for no value.
QString QZ_STRINGSQL(const Value &value = Value());
