#!/usr/bin/python3
"""Dumps the layout of one sheet of a workbook as JSON, read by openpyxl: what
a spreadsheet program needs to lay the sheet out and print it.

    /usr/bin/python3 sheet_layout.py <file.xlsx> [sheet]

Output: {"defaultFont": {"name", "size"}, "defaultRowHeight": pt or null,
"columns": {"1": width in characters}, "rows": {"5": height in points},
"merged": ["A3:A4"], "cells": [{"row", "column", "value", "font", "size",
"bold", "wrap", "shrink", "filled", "spill", "format"}] where spill counts the
empty columns to the right that a text may run over (no value, no grid line),
"borders": {"5": {"1": "ltb"}} the sides (l, r, t, b) drawn around each cell
that has any, "maxRow", "maxColumn",
"titleRows": "3:4" or null, "titleColumns": "A:C" or null,
"fitToPage": bool, "fitToWidth": n, "fitToHeight": n, "scale": percent,
"paperSize": n, "orientation": "...", "pageOrder": "...",
"margins": {"left", "right"} in inches, "columnBreaks": [first column of each
page after the first, counted from 1], "header" and "footer": the texts of the
page header and footer (left, centre and right parts joined by "|"),
"amountCells": [{"row", "column", "font", "size", "bold"}] every cell in the
format "#,##0.00", with a value or blank, "columnFormats": {"3": {"format",
"font", "size", "bold"}} the look of the cells a program writes into a column
outside the prepared ones}
"""
import json
import sys

import openpyxl
from openpyxl.utils import column_index_from_string


def sides_of(cell):
    b = cell.border
    if not b:
        return ""
    return "".join(code for code, side in (("l", b.left), ("r", b.right), ("t", b.top), ("b", b.bottom))
                   if side is not None and side.style)


def header_footer(hf):
    """The left, centre and right texts of a page header or footer, joined by
    "|"; empty when it has none."""
    parts = [part.text or "" for part in (hf.left, hf.center, hf.right)]
    return "|".join(parts) if any(parts) else ""


def main():
    path = sys.argv[1]
    sheet = sys.argv[2] if len(sys.argv) > 2 else "Sheet1"
    book = openpyxl.load_workbook(path)
    ws = book[sheet]
    default_font = book._fonts[0]

    columns = {}
    for key, dim in ws.column_dimensions.items():
        if dim.width is None or not dim.customWidth and dim.width == 13:
            continue
        first = dim.min or column_index_from_string(key)
        last = dim.max or first
        for c in range(first, last + 1):
            columns[str(c)] = dim.width
    rows = {str(r): d.height for r, d in ws.row_dimensions.items() if d.height is not None}

    def font_of(font):
        return {"font": font.name if font else None,
                "size": float(font.sz) if font and font.sz else None,
                "bold": bool(font and font.b)}

    amount_cells = []
    column_formats = {}
    for key, dim in ws.column_dimensions.items():
        first = dim.min or column_index_from_string(key)
        last = dim.max or first
        for c in range(first, last + 1):
            column_formats[str(c)] = dict(format=dim.number_format, **font_of(dim.font))

    # One pass over the cells the sheet holds: values, amounts and borders.
    values = {}
    borders = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None and c.value != "":
                values[(c.row, c.column)] = c
            if c.number_format == "#,##0.00":
                amount_cells.append(dict(row=c.row, column=c.column, **font_of(c.font)))
            sides = sides_of(c)
            if sides:
                borders.setdefault(c.row, {})[c.column] = sides

    merged = list(ws.merged_cells.ranges)
    merged_cells = set()
    for r in merged:
        for row in range(r.min_row, r.max_row + 1):
            for col in range(r.min_col, r.max_col + 1):
                merged_cells.add((row, col))

    def has_side(row, column, side):
        return side in borders.get(row, {}).get(column, "")

    def spill(row, column):
        """The empty columns to the right that a text may run over without
        crossing a grid line or reaching a value."""
        n = 0
        c = column
        while c < ws.max_column:
            if has_side(row, c, "r") or has_side(row, c + 1, "l") or (row, c + 1) in values \
                    or (row, c + 1) in merged_cells:
                break
            c += 1
            n += 1
        return n

    cells = []
    for (r, col), c in sorted(values.items()):
        font = c.font
        align = c.alignment
        value = c.value
        # A date shows as the text of its "dd/mm/yyyy" format.
        if hasattr(value, "strftime"):
            value = value.strftime("%d/%m/%Y")
        fill = c.fill
        cells.append({
            "row": r,
            "column": col,
            "value": value if isinstance(value, (int, float, str)) else str(value),
            "font": font.name if font else None,
            "size": float(font.sz) if font and font.sz else None,
            "bold": bool(font and font.b),
            "wrap": bool(align and align.wrap_text),
            "shrink": bool(align and align.shrink_to_fit),
            "filled": bool(fill and fill.fill_type == "solid"),
            "spill": spill(r, col),
            "format": c.number_format,
        })

    titles = ws.print_title_rows
    title_columns = ws.print_title_cols
    setup = ws.sheet_properties.pageSetUpPr
    fmt = ws.sheet_format
    page = ws.page_setup
    breaks = sorted(b.id for b in ws.col_breaks.brk) if ws.col_breaks else []
    json.dump({
        "defaultFont": {"name": default_font.name, "size": float(default_font.sz or 11)},
        "defaultRowHeight": float(fmt.defaultRowHeight) if fmt.customHeight and fmt.defaultRowHeight else None,
        "columns": columns,
        "rows": rows,
        "merged": sorted(str(r) for r in merged),
        "cells": cells,
        "borders": {str(r): {str(c): s for c, s in cols.items()} for r, cols in borders.items()},
        "maxRow": ws.max_row,
        "maxColumn": ws.max_column,
        "titleRows": titles.replace("$", "") if titles else None,
        "titleColumns": title_columns.replace("$", "") if title_columns else None,
        "fitToPage": bool(setup is not None and setup.fitToPage),
        "fitToWidth": page.fitToWidth if page.fitToWidth is not None else 1,
        "fitToHeight": page.fitToHeight if page.fitToHeight is not None else 1,
        "scale": page.scale if page.scale is not None else 100,
        "paperSize": page.paperSize,
        "orientation": page.orientation,
        "pageOrder": page.pageOrder,
        "margins": {"left": ws.page_margins.left, "right": ws.page_margins.right},
        "columnBreaks": [column + 1 for column in breaks],
        "header": header_footer(ws.oddHeader),
        "footer": header_footer(ws.oddFooter),
        "amountCells": amount_cells,
        "columnFormats": column_formats,
    }, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
