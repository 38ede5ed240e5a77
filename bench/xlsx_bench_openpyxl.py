#!/usr/bin/python3
"""The benchmark's work done by openpyxl: prints "<seconds> <CPU seconds> <peak KB>".

    /usr/bin/python3 xlsx_bench_openpyxl.py <template.xlsx> <out.xlsx> <rows>
"""
import resource
import sys
import time

import openpyxl
from openpyxl.styles import Font

COLUMNS, FIRST_ROW, PREPARED, GROUP = 12, 5, 7, 50


def main():
    template, out, rows = sys.argv[1], sys.argv[2], int(sys.argv[3])
    # Warm-up: the first use loads the modules behind openpyxl.
    openpyxl.load_workbook(template).save(out)
    start = time.perf_counter()
    cpu = time.process_time()
    book = openpyxl.load_workbook(template)
    ws = book["Sheet1"]
    ws.insert_rows(6, rows - PREPARED)
    last = FIRST_ROW + rows - 1
    for r in range(FIRST_ROW, last + 1):
        header = (r - FIRST_ROW) % GROUP == 0
        for c in range(1, COLUMNS + 1):
            if c == 1:
                value = "งบประมาณแผ่นดิน %d" % r
            elif c == 2:
                value = "    คณะวิทยาศาสตร์ หน่วยงาน %d" % r
            else:
                value = r * 100.25 + c
            cell = ws.cell(row=r, column=c, value=value)
            if header:
                cell.font = Font(name=cell.font.name, size=cell.font.size, bold=True)
        if not header:
            ws.row_dimensions[r].outline_level = 1
    book.save(out)
    elapsed = time.perf_counter() - start
    cpu = time.process_time() - cpu
    print("%.3f %.3f %d" % (elapsed, cpu, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))


if __name__ == "__main__":
    main()
