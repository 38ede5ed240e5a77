#!/usr/bin/python3
"""Dumps what every sheet of a workbook says of the rows of a sheet, read by
openpyxl, as JSON: for the tests of the parts that move with a sheet's rows.

    /usr/bin/python3 linked_check.py <file.xlsx> [sheet]

Output: {"sheets": {"<name>": {
    "cells": {"B2": value or "=formula"},
    "cached": {"B2": cached value} (formula cells only, read with data_only),
    "links": [{"ref": "A5", "location": "Sheet1!C12"}],
    "notes": {"C12": "text"},
    "tables": {"<name>": {"ref": "J4:J11", "filter": "J4:J11"}},
    "charts": [{"from": row, "to": row (0-based, as the anchor holds them),
                "series": [{"val": "Sheet1!$C$5:$C$11", "cat": ..., "valCache": n points or null}]}]}}}
The second argument is unused (the dump helper passes a sheet name).
"""
import json
import sys

import openpyxl


def ref_of(data):
    """The reference of a series' data source and the points of its cache."""
    if data is None:
        return None, None
    for kind in ("numRef", "strRef"):
        r = getattr(data, kind, None)
        if r is not None:
            cache = r.numCache if kind == "numRef" else r.strCache
            return r.f, (cache.ptCount if cache is not None else None)
    return None, None


def main():
    path = sys.argv[1]
    book = openpyxl.load_workbook(path)
    values = openpyxl.load_workbook(path, data_only=True)
    out = {}
    for ws in book.worksheets:
        cached_ws = values[ws.title]
        cells, cached, links, notes = {}, {}, [], {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is not None:
                    v = c.value
                    if hasattr(v, "isoformat"):
                        v = v.isoformat()
                    cells[c.coordinate] = v
                    if c.data_type == "f":
                        cached[c.coordinate] = cached_ws[c.coordinate].value
                if c.hyperlink is not None:
                    links.append({"ref": c.coordinate, "location": c.hyperlink.location})
                if c.comment is not None:
                    notes[c.coordinate] = c.comment.text
        tables = {}
        for table in ws.tables.values():
            tables[table.name] = {"ref": table.ref, "filter": table.autoFilter.ref if table.autoFilter else None}
        charts = []
        for chart in ws._charts:
            anchor = chart.anchor
            entry = {"from": anchor._from.row, "to": anchor.to.row if getattr(anchor, "to", None) else None,
                     "series": []}
            for s in chart.series:
                val, points = ref_of(s.val)
                cat, _ = ref_of(s.cat)
                entry["series"].append({"val": val, "cat": cat, "valCache": points})
            charts.append(entry)
        out[ws.title] = {"cells": cells, "cached": cached, "links": links, "notes": notes, "tables": tables,
                         "charts": charts}
    print(json.dumps({"sheets": out}, ensure_ascii=False))


if __name__ == "__main__":
    main()
