#!/usr/bin/python3
"""Dumps what every sheet of a workbook says of the rows of a sheet, read by
openpyxl, as JSON: for the tests of the parts that move with a sheet's rows.

    /usr/bin/python3 linked_check.py <file.xlsx> [sheet]

Output: {"sheets": {"<name>": {
    "cells": {"B2": value or "=formula"},
    "cached": {"B2": cached value} (formula cells only, read with data_only),
    "links": [{"ref": "A5", "location": "Sheet1!C12", "target": "#Sheet1!C12" (a relationship's) or null}],
    "notes": {"C12": "text"},
    "tables": {"<name>": {"ref": "J4:J11", "filter": "J4:J11", "formulas": [calculated columns' formulas]}},
    "charts": [{"from": row, "to": row (0-based, as the anchor holds them),
                "series": [{"val": "Sheet1!$C$5:$C$11", "cat": ..., "valCache": n points or null}]}],
    "validations": [{"sqref": "B2:B5", "formula1": "Sheet1!$C$5:$C$11"}],
    "formats": [{"sqref": "C2:C5", "formulas": [...], "cfvo": [thresholds' values, null for none]}],
    "extThresholds": [the formulas of the thresholds of the x14 copies of conditional formats]}},
 "names": {"<defined name>": "formula"},
 "textlinks": [the cells whose text shapes of the drawings show, "Sheet1!$C$12"],
 "noteRows": [the rows (from 0) of the notes' VML shapes, sorted]}
The second argument is unused (the dump helper passes a sheet name).
"""
import json
import sys
import xml.etree.ElementTree as ET
import zipfile

import openpyxl

MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
REL = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
X14 = "{http://schemas.microsoft.com/office/spreadsheetml/2009/9/main}"
XM = "{http://schemas.microsoft.com/office/excel/2006/main}"
VML = "{urn:schemas-microsoft-com:vml}"
EXCEL = "{urn:schemas-microsoft-com:office:excel}"


def sheet_parts(package):
    """The part of each sheet by its name, through the workbook's relationships."""
    rels = ET.fromstring(package.read("xl/_rels/workbook.xml.rels"))
    targets = {r.get("Id"): r.get("Target") for r in rels}
    parts = {}
    for sheet in ET.fromstring(package.read("xl/workbook.xml")).iter(MAIN + "sheet"):
        target = targets[sheet.get(REL + "id")]
        parts[sheet.get("name")] = target.lstrip("/") if target.startswith("/") else "xl/" + target
    return parts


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
                    links.append({"ref": c.coordinate, "location": c.hyperlink.location,
                                  "target": c.hyperlink.target})
                if c.comment is not None:
                    notes[c.coordinate] = c.comment.text
        tables = {}
        for table in ws.tables.values():
            tables[table.name] = {"ref": table.ref, "filter": table.autoFilter.ref if table.autoFilter else None,
                                  "formulas": [c.calculatedColumnFormula.attr_text for c in table.tableColumns
                                               if c.calculatedColumnFormula is not None]}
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
        validations = [{"sqref": str(v.sqref), "formula1": v.formula1} for v in ws.data_validations.dataValidation]
        formats = []
        for area in ws.conditional_formatting:
            for rule in area.rules:
                scale = rule.colorScale or rule.dataBar
                formats.append({"sqref": str(area.sqref), "formulas": list(rule.formula or []),
                                "cfvo": [None if v.val is None else str(v.val) for v in scale.cfvo] if scale else []})
        out[ws.title] = {"cells": cells, "cached": cached, "links": links, "notes": notes, "tables": tables,
                         "charts": charts, "validations": validations, "formats": formats}
    names = {n.name: n.attr_text for n in book.defined_names.definedName}
    textlinks, note_rows = [], []
    with zipfile.ZipFile(path) as package:
        for title, part in sheet_parts(package).items():
            # The copies of conditional formats in the x14 extension, which openpyxl does not read.
            sheet_root = ET.fromstring(package.read(part))
            out[title]["extThresholds"] = [f.text for cfvo in sheet_root.iter(X14 + "cfvo") for f in cfvo.iter(XM + "f")]
        for part in package.namelist():
            if part.startswith("xl/drawings/") and part.endswith(".xml"):
                for element in ET.fromstring(package.read(part)).iter():
                    if "textlink" in element.attrib:
                        textlinks.append(element.attrib["textlink"])
            elif part.endswith(".vml"):
                for shape in ET.fromstring(package.read(part)).iter(VML + "shape"):
                    row = shape.find(".//" + EXCEL + "Row")
                    if row is not None:
                        note_rows.append(int(row.text))
    print(json.dumps({"sheets": out, "names": names, "textlinks": textlinks, "noteRows": sorted(note_rows)},
                     ensure_ascii=False))


if __name__ == "__main__":
    main()
