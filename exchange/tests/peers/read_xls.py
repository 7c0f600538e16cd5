#!/usr/bin/python3
"""Reads a BIFF worksheet with xlrd and prints every cell as "row<TAB>column<TAB>kind<TAB>value" (kind "n" with
the number written by repr, "t" with the text), and the sheet's size first."""
import os
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1], encoding_override="cp1252", formatting_info=False,
                          logfile=open(os.devnull, "w"))
sheet = book.sheet_by_index(0)
print(f"size\t{sheet.nrows}\t{sheet.ncols}")
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_NUMBER:
            print(f"{r}\t{c}\tn\t{cell.value!r}")
        elif cell.ctype == xlrd.XL_CELL_TEXT:
            print(f"{r}\t{c}\tt\t{cell.value}")
