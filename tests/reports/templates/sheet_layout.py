#!/usr/bin/python3
"""Dumps the layout of one sheet of a workbook as JSON, read by openpyxl: what
a spreadsheet program needs to lay the sheet out and print it.

    /usr/bin/python3 sheet_layout.py <file.xlsx> [sheet]

Output: {"defaultFont": {"name", "size"}, "defaultRowHeight": pt or null,
"columns": {"1": width in characters}, "rows": {"5": height in points},
"merged": ["A3:A4"], "cells": [{"row", "column", "value", "font", "size",
"bold", "wrap", "shrink", "spill", "format"}] where spill counts the
empty columns to the right that a text may run over (no value, no grid line), "titleRows": "3:4" or null,
"fitToPage": bool, "fitToWidth": n, "fitToHeight": n, "orientation": "..."}
"""
import json
import sys

import openpyxl
from openpyxl.utils import column_index_from_string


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

    def has_value(row, column):
        value = ws.cell(row, column).value
        return value is not None and value != ""

    def border(row, column, side):
        b = ws.cell(row, column).border
        return bool(b and getattr(b, side).style)

    merged = [r for r in ws.merged_cells.ranges]

    def spill(row, column):
        """The empty columns to the right that a text may run over without
        crossing a grid line or reaching a value."""
        n = 0
        c = column
        while c < ws.max_column:
            if border(row, c, "right") or border(row, c + 1, "left") or has_value(row, c + 1) \
                    or any(r.min_row <= row <= r.max_row and r.min_col <= c + 1 <= r.max_col for r in merged):
                break
            c += 1
            n += 1
        return n

    cells = []
    for row in ws.iter_rows():
        for c in row:
            if c.value is None or c.value == "":
                continue
            font = c.font
            align = c.alignment
            value = c.value
            # A date shows as the text of its "dd/mm/yyyy" format.
            if hasattr(value, "strftime"):
                value = value.strftime("%d/%m/%Y")
            cells.append({
                "row": c.row,
                "column": c.column,
                "value": value if isinstance(value, (int, float, str)) else str(value),
                "font": font.name if font else None,
                "size": float(font.sz) if font and font.sz else None,
                "bold": bool(font and font.b),
                "wrap": bool(align and align.wrap_text),
                "shrink": bool(align and align.shrink_to_fit),
                "spill": spill(c.row, c.column),
                "format": c.number_format,
            })

    titles = ws.print_title_rows
    setup = ws.sheet_properties.pageSetUpPr
    fmt = ws.sheet_format
    json.dump({
        "defaultFont": {"name": default_font.name, "size": float(default_font.sz or 11)},
        "defaultRowHeight": float(fmt.defaultRowHeight) if fmt.customHeight and fmt.defaultRowHeight else None,
        "columns": columns,
        "rows": rows,
        "merged": sorted(str(r) for r in ws.merged_cells.ranges),
        "cells": cells,
        "titleRows": titles.replace("$", "") if titles else None,
        "fitToPage": bool(setup is not None and setup.fitToPage),
        "fitToWidth": ws.page_setup.fitToWidth if ws.page_setup.fitToWidth is not None else 1,
        "fitToHeight": ws.page_setup.fitToHeight if ws.page_setup.fitToHeight is not None else 1,
        "orientation": ws.page_setup.orientation,
    }, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
