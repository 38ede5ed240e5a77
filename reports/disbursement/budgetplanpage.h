#pragma once
// The spending action plan page: the sub-activities of one main activity in
// one department for the working budget year, as an HTML page in one of two
// layouts:
//   - spending plan (CHECKMONREPORT ticked): budget amount and the planned
//     months October to September of each sub-activity of mis.Activity;
//   - expense categories: each budget amount of mis.v_Activity1 in one of 16
//     amount columns (revenue side 1-8, state side 9-16) by expense category,
//     under a group row per main activity.
// The page is one line of text; it is written in Windows-874 and declares
// that character set in its head. A character of the data that Windows-874
// cannot hold is carried as a character reference (escaped()), in the
// running line of its style as a CSS escape. It prints whole on A4 landscape, in a
// browser and in LibreOffice: its table's columns and font size are set so
// that the table fits the page, codes, amounts, budget types and headings
// stay on their lines and names and outputs break between words. Printed
// over several pages, every page names the report and carries the column
// headings and its page number ("หน้า n / N"), no row breaks across two
// pages, a group row stands with the first sub-activity of its group, the
// last page holds the last sub-activity with the totals, and a page ends
// only where the next rows do not fit on it. A row taller than a page holds
// is printed in parts, one to a page, each after the first headed by the
// sub-activity's id; the last part of the last sub-activity stands with the
// totals. The first page holds the headings and the first rows below the
// title block; filler rows make up 11 rows only where they leave the totals
// with the last sub-activity on the first sheet, with a line to spare. Nothing is printed within 5 mm of
// the sheet's edges.
#include "foundation/value.h"

#include <QList>
#include <QString>

// Short name of a budget-type letter ("งปม." for "1" ... "-" for an unknown one).
QString GETBUDGETNAME(const QString &letter);

namespace budgetplan {

struct PageInput
{
    bool spendingPlan = false;
    QString budgetYear;       // the Buddhist-era year printed for ("2562")
    QString mainActivityCode; // 8 characters: letter + project + 2
    QString mainActivityName;
    QString departmentName;
    QString planName = QStringLiteral("-");
    QString outputName = QStringLiteral("-");
    QString projectName = QStringLiteral("-");
    RowSet rows;              // every column of the sub-activity select
};

// The select of the sub-activities, for the layout, the working budget year,
// the main-activity code (its characters 2-8 are matched, its letter picks the
// budget-type group) and the department code.
QString subActivitySql(bool spendingPlan, const QString &budgetYear, const QString &mainActivityCode,
                       const QString &departmentCode);

// The whole page text.
QString page(const PageInput &input);

// The rows of the page's table below its headings (the group rows and the
// sub-activities, in order) as the page expects LibreOffice to print them,
// which is what its cuts and filler rows rest on.
struct PrintedTable
{
    double linePt = 0;     // the height of a line of it, as LibreOffice prints it
    QList<int> rowLines;   // the lines of each row: its name's or its output's, whichever takes more (of all its parts)
    QList<int> sheetOf;    // the sheet (from 1) on which each row begins
    QList<bool> broken;    // the rows printed in more than one part (taller than a sheet holds)
    QList<bool> nearEdge;  // the rows whose lines change in an em more or less room: LibreOffice
                           // may print them a line taller or shorter than counted
    int fillerRows = 0;
};
PrintedTable printedTable(const PageInput &input);

// The text without the characters that an HTML page cannot hold
// (withHtmlCharacters, foundation/xmlchars.h: control characters other than
// tab, line feed and carriage return, DEL, the C1 controls, noncharacters
// such as U+FFFE and U+FFFF, surrogates that are not a pair): they are left
// out, as they show nothing, and a stand-in such as "?" would read as part
// of a name or a code.
QString printable(const QString &text);

// printable(text) with "&", "<" and ">" as character references, and every
// character that Windows-874 cannot hold ("°", "×", "é", "²", an emoji, a
// Hebrew or Arabic letter) as one too: a named reference for U+00A1 to
// U+00FF ("&deg;"), which LibreOffice reads as the character where it takes
// a numeric one below 256 for a byte of the page's code page, and a numeric
// one ("&#128512;") for the others.
QString escaped(const QString &text);

// The style in the head of the page: it prints on A4 landscape with margins
// of 10 mm, in the Thai font of the templates (Laksaman of fonts-thai-tlwg,
// which stands for "TH Sarabun New" on Linux), the table at its font size
// (up to 10 pt, smaller where its columns need it to fit the 277 mm) and
// the lines above it at 12 pt. Cells that stay on their lines carry nowrap,
// which LibreOffice and browsers both follow. In LibreOffice the
// paragraphs of cells have no spacing, its other paragraphs (among them
// the empty one it ends the document with) are 1 pt high, so that no blank
// page is left for it, and its page footer (class page) is at 10 pt. For a
// browser's print (in @media print, which LibreOffice leaves out): rows are
// not broken across pages, the title block (the page header and the lines
// below it, class lines) and the heading rows stay with the first rows, the page number
// and the number of pages stand at the top of the bottom margin, and on
// the pages after the first the running title and the running line (the
// department, for the spending plan also the main activity) in the top
// margin, 6 mm below the sheet's edge.
QString style(double tableFontPt, const QString &runningTitle, const QString &runningLine);

// The file name of the page in the report folder.
inline const QString kPageFile = QStringLiteral("BgRep1.html");

} // namespace budgetplan
