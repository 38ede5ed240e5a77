#pragma once
// The frame of a report's workbook: the template it copies, the working copy
// it fills, and the block of rows that the template holds ready for the
// report's rows (formatted, ruled), with the row before which the report
// inserts the rows it needs beyond them (inserted rows take the look of the
// row above).
//
// The frames come from the template definitions (resources/templates/
// <Name>.json, "frames"): the build makes one constant per frame here, named
// as the definition names it (templateframes::BGReport1), with the rows of the
// definition's prepared block unless the frame names its own. A report that
// fills several copies from one template, or writes into two blocks, has one
// frame for each.
#include <QStringView>

struct TemplateFrame
{
    QStringView templateName; // "BGReport1.xls", as a report opens it (the .xlsx of that name)
    QStringView copyName;     // "BGReport1_p.xls"
    int firstRow = 0;         // the first prepared row; 0 when the template prepares none
    int insertAt = 0;         // further rows are inserted before this row, inside the block
    int prepared = 0;         // the prepared rows from firstRow on
};

namespace templateframes {
#include "reports/core/templateframes.inc"
} // namespace templateframes
