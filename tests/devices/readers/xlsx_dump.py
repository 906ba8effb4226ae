"""Reads a workbook with openpyxl (an independent reader) and prints what the tests check, as JSON."""
import json
import sys

import openpyxl


def column_widths(sheet):
    """Width of every used column; a stored width may cover a range of columns (min..max)."""
    widths = [None] * sheet.max_column
    for dimension in sheet.column_dimensions.values():
        for column in range(dimension.min or 1, (dimension.max or 0) + 1):
            if column <= sheet.max_column:
                widths[column - 1] = dimension.width
    return widths


book = openpyxl.load_workbook(sys.argv[1])
sheets = []
for sheet in book.worksheets:
    header = [sheet.cell(row=1, column=c) for c in range(1, sheet.max_column + 1)]
    sheets.append({
        "name": sheet.title,
        "right_to_left": bool(sheet.sheet_view.rightToLeft),
        "rows": [list(row) for row in sheet.iter_rows(values_only=True)],
        "header_bold": [cell.font.bold for cell in header],
        "header_wrap": [cell.alignment.wrap_text for cell in header],
        "header_valign": [cell.alignment.vertical for cell in header],
        "header_fill": [cell.fill.fgColor.rgb for cell in header],
        "header_border": [cell.border.left.style for cell in header],
        "widths": column_widths(sheet),
    })
print(json.dumps({"sheets": sheets}, ensure_ascii=False, default=str))
