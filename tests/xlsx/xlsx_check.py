#!/usr/bin/python3
"""Dumps one sheet of a workbook as JSON, read by openpyxl, so that tests can
compare it with what our own reader sees.

    /usr/bin/python3 xlsx_check.py <file.xlsx> [sheet]

Output: {"cells": {"A1": {"value": ..., "type": "n|s|b|e|f", "bold": bool,
"format": "..."}}, "outline": {"5": 1}, "merged": ["A3:A4"],
"summaryBelow": bool, "orientation": "...", "paperSize": n, "maxRow": n,
"titleRows": "3:4" or null, "titleColumns": "A:B" or null, "rowBreaks": [the
first row of each page begun by hand]}
Formula cells give the formula text (with "=") as their value.
"""
import json
import sys

import openpyxl


def main():
    path = sys.argv[1]
    sheet = sys.argv[2] if len(sys.argv) > 2 else "Sheet1"
    book = openpyxl.load_workbook(path)
    ws = book[sheet]
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            value = c.value
            if hasattr(value, "isoformat"):
                value = value.isoformat()
            cells[c.coordinate] = {
                "value": value,
                "type": c.data_type,
                "bold": bool(c.font and c.font.b),
                "format": c.number_format,
            }
    outline = {str(r): d.outlineLevel for r, d in ws.row_dimensions.items() if d.outlineLevel}
    props = ws.sheet_properties.outlinePr
    summary_below = True if props is None or props.summaryBelow is None else bool(props.summaryBelow)
    json.dump({
        "cells": cells,
        "outline": outline,
        "merged": sorted(str(r) for r in ws.merged_cells.ranges),
        "summaryBelow": summary_below,
        "orientation": ws.page_setup.orientation,
        "paperSize": ws.page_setup.paperSize,
        "maxRow": ws.max_row,
        "titleRows": ws.print_title_rows.replace("$", "") if ws.print_title_rows else None,
        "titleColumns": ws.print_title_cols.replace("$", "") if ws.print_title_cols else None,
        "rowBreaks": sorted(b.id + 1 for b in ws.row_breaks.brk) if ws.row_breaks else [],
        "sheets": book.sheetnames,
    }, sys.stdout, ensure_ascii=True)  # Qt's JSON reader drops a U+FEFF that begins a string in UTF-8


if __name__ == "__main__":
    main()
