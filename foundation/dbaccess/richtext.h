#pragma once
// The activity detail of a request activity (mis.ProjectACT.Detail) as the
// text a report shows: the work of the database component's RTF64.
//
// Stored forms it reads:
//   - rich text (RTF): a text that begins, after blanks and line breaks, with
//     "{\rtf". That is how the request forms store what was typed into their
//     rich-text box: ASCII only, every Thai character a Windows-874 escape
//     \'xx (code page 874, "\ansicpg874"), sometimes Unicode escapes \uN with
//     a fallback (\ucN says how many characters follow as the fallback);
//   - plain text: anything else, returned as it is (the demo data and details
//     typed elsewhere are plain).
//   A stored value of bytes (a binary column) is read as Windows-874 first;
//   no value gives the empty text.
//
// Rich text becomes plain text:
//   - each paragraph (\par, and \line, \page, \sect, \row) ends with a line
//     break "\n"; the line breaks after the last text are dropped, so a
//     one-paragraph detail has none;
//   - \tab and \cell give a tab; \'xx bytes are decoded as Windows-874 (bytes
//     that code page leaves undefined give U+FFFD); \uN gives that UTF-16
//     unit and skips its fallback; \~ a no-break space, \_ a hyphen, \- (a
//     hyphenation point) nothing, \{ \} \\ the character itself; the quote,
//     dash and bullet words give their characters;
//   - every other control word (fonts, sizes, colours, paragraph settings) is
//     dropped, and so is every group that holds no text of the document:
//     "{\*...}" groups, the font, colour, style, list and information tables,
//     pictures, objects, headers, footers, footnotes and a field's instruction
//     (its shown result stays); \binN skips its N bytes;
//   - line breaks of the RTF text itself mean nothing and are dropped.
//   Text that is not well formed (a missing "}", a stray "}", a "\" at the
//   end) is read as far as it goes; nothing is refused.
#include "foundation/value.h"

#include <QString>

namespace dbaccess {

// True when the text is stored as rich text (see above).
bool isRichText(const QString &text);

// Rich text as plain text (as above). Text that is not rich text is returned
// unchanged.
QString richTextToPlain(const QString &text);

// A stored Detail value as display text: the result of RTF64.
QString detailText(const Value &stored);

} // namespace dbaccess
