#!/usr/bin/python3
"""Reads a workbook as a spreadsheet program must be able to, for tests:
every XML part by a strict XML parser (Python's expat), then one sheet by
openpyxl. Prints what it found as JSON.

    /usr/bin/python3 wellformed_check.py <file.xlsx> [sheet]

Output: {"malformed": ["<part>: <parser's complaint>", ...] (empty when every
part parses), "openpyxl": "" or why openpyxl could not read the workbook,
"cells": {"A1": value} of the sheet as openpyxl reads it (a formula as its
text with "="), "maxRow": n, "sheets": [names], "titleRows": "1:4" or null,
"titleColumns": "A:B" or null, "names": {"name" or "name@localSheetId":
text} and "refInWorkbook": whether "#REF!" stands anywhere in the workbook
part (both from the part itself), "header"/"footer": the sheet's odd page
header and footer as its part holds them ("" when none),
"conditionalFormulas": [the formulas of the sheet's conditional formats]}.
"""
import json
import sys
import xml.etree.ElementTree as ET
import zipfile

MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"


def main():
    path = sys.argv[1]
    sheet = sys.argv[2] if len(sys.argv) > 2 else "Sheet1"
    out = {"malformed": [], "openpyxl": "", "cells": {}, "maxRow": 0, "sheets": [], "titleRows": None,
           "titleColumns": None, "names": {}, "refInWorkbook": False, "header": "", "footer": "",
           "conditionalFormulas": []}
    with zipfile.ZipFile(path) as archive:
        for name in archive.namelist():
            if not (name.endswith(".xml") or name.endswith(".rels")):
                continue
            data = archive.read(name)
            try:
                root = ET.fromstring(data)
            except ET.ParseError as e:
                out["malformed"].append("%s: %s" % (name, e))
                continue
            if name == "xl/workbook.xml":
                out["refInWorkbook"] = b"#REF!" in data
                for d in root.iter(MAIN + "definedName"):
                    key = d.get("name")
                    if d.get("localSheetId") is not None:
                        key += "@" + d.get("localSheetId")
                    out["names"][key] = d.text or ""
            if name == "xl/worksheets/sheet1.xml":
                for tag, key in (("oddHeader", "header"), ("oddFooter", "footer")):
                    found = root.find("%sheaderFooter/%s%s" % (MAIN, MAIN, tag))
                    if found is not None:
                        out[key] = found.text or ""
                for formatting in root.iter(MAIN + "conditionalFormatting"):
                    for formula in formatting.iter(MAIN + "formula"):
                        out["conditionalFormulas"].append(formula.text or "")
    try:
        book = __import__("openpyxl").load_workbook(path)
        ws = book[sheet]
        for row in ws.iter_rows():
            for c in row:
                if c.value is not None:
                    out["cells"][c.coordinate] = c.value
        out["maxRow"] = ws.max_row
        out["sheets"] = book.sheetnames
        out["titleRows"] = ws.print_title_rows.replace("$", "") if ws.print_title_rows else None
        out["titleColumns"] = ws.print_title_cols.replace("$", "") if ws.print_title_cols else None
    except Exception as e:  # what openpyxl says is the test's finding
        out["openpyxl"] = "%s: %s" % (type(e).__name__, e)
    # In ASCII: Qt's JSON reader drops a U+FEFF that begins a string written
    # as UTF-8, and a text may begin with one.
    json.dump(out, sys.stdout, ensure_ascii=True)


if __name__ == "__main__":
    main()
