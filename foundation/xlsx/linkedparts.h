#pragma once
// The parts of a workbook beside the filled sheet that name its rows, moved
// with the rows that a report inserts or deletes as a spreadsheet program
// moves them:
//   - the other sheets: their formulas (a summary's SUM(Sheet1!C5:C11)
//     grows with rows inserted inside the range), conditional formats (the
//     thresholds of colour scales and data bars among them), validations,
//     the locations of their hyperlinks, the shapes of their drawings whose
//     text is a cell's and the formulas of their tables' columns;
//   - the links of every sheet stored as relationships ("#Sheet1!C12");
//   - the charts of the workbook: the references of their series;
//   - the filled sheet's tables (their range, filter and sort), its drawing
//     (the anchors of charts, pictures and shapes), its notes and their VML
//     shapes, and its threaded comments.
// When the workbook is saved, the formulas of the other sheets lose their
// cached results, and the series of the charts over the sheets that compute
// afresh, directly or through defined names, lose their caches: the report
// changed the figures below them, and a reader that shows cached results
// would show the template's.
//
// A part that cannot be kept right refuses the template (UnkeptPartError,
// workbook.h): at the opening a pivot table's cache over the filled sheet
// (its records are the template's) and a chart of the newer kind (chartEx)
// over it (its data lies in the part), at a row edit a pivot table on the
// filled sheet that the rows would move and a table whose data rows would
// all go.
//
// Only the parts that a template holds are read, and only those that change
// are written again; the others stay as their bytes are.
//
// Internal to the workbook engine (foundation/xlsx/).
#include "foundation/xlsx/cellref.h"
#include "foundation/xlsx/package.h"

#include <memory>
#include <string>
#include <vector>

namespace xlsx {

class LinkedParts
{
public:
    struct Sheet
    {
        std::string name;
        std::string path;
    };
    // A defined name of the workbook and its formula.
    struct Name
    {
        std::string name;
        std::string formula;
    };
    // Finds the parts (through the filled sheet's relationships and the
    // package's content types). names: the workbook's defined names. Throws
    // UnkeptPartError for a pivot cache or a chartEx chart over the filled
    // sheet.
    LinkedParts(Package &package, Sheet filled, std::vector<Sheet> others, std::vector<Name> names);
    ~LinkedParts();
    LinkedParts(const LinkedParts &) = delete;
    LinkedParts &operator=(const LinkedParts &) = delete;

    // Moves every reference to the filled sheet's rows. Throws
    // UnkeptPartError when a part cannot follow.
    void apply(const RowEdit &edit);
    // The parts that changed into the package, the cached results dropped.
    void writeInto();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace xlsx
