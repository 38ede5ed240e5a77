#!/usr/bin/python3
"""Writes a template as a site makes one with a script (openpyxl), laid out
as BGReport1 is, with the references to the filled sheet's rows that such a
template holds in the forms openpyxl and LibreOffice write them:

    /usr/bin/python3 site_template.py <file.xlsx>

Sheets, in this order:
  Jan     C1..C30 = 1000 + row (C12 = 1012), no formulas.
  Sheet1  the filled sheet: A1 title, C4 heading, J4 "ยอด"; rows 5-11 A
          "รายการ k", C and J the number k; A12 "รวม", C12 "=SUM(C5:C11)";
          notes on C11 and C12 (openpyxl's VML: prefixes ns0:, ns1:, ...);
          A14 linked to "#Sheet1!C12" as openpyxl stores a link (a
          relationship's target); the table "Amounts" over J4:J11; a data
          bar on C5:C11 from 0 to the value of $C$12 (<cfvo val="$C$12">);
          a column chart whose series is the defined name Figures
          (= Sheet1!$C$5:$C$11) as spreadsheet programs store one
          ("[0]!Figures"), with its cache of 7 points.
  Sheet3  C1..C30 = 2000 + row, no formulas.
  Summary B2 "=SUM(Jan:Sheet1!C12)", B3 "=SUM(Sheet1:Sheet3!C12)",
          B4 "=SUM(Jan:Sheet1!C5:C11)", B5 "=SUM(Sheet1!C11:C5)",
          B6 "=SUM(Amounts[ยอด] Sheet1!J5:J12)", B7 "=SUM(Jan:Sheet1!C12:C13)";
          A8 linked to
          "#Sheet1!C13"; the table "Shares" over D2:E4 whose column E is
          calculated as "Sheet1!$C$12*2"; a text box that shows
          Sheet1!$C$12 (textlink).
  Lists   no cell formulas (a sheet as LibreOffice writes one): a list
          validation on B2:B5 of Sheet1!$C$5:$C$11, a conditional format on
          B2:B5 "Sheet1!$C$12>100", a colour scale on C2:C5 whose middle is
          the value of Sheet1!$C$12.
"""
import shutil
import sys
import tempfile
import zipfile

import openpyxl
from openpyxl.chart import BarChart, Reference
from openpyxl.comments import Comment
from openpyxl.formatting.rule import ColorScaleRule, DataBarRule, FormulaRule
from openpyxl.styles import PatternFill
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.worksheet.table import Table, TableColumn, TableFormula

TEXT_BOX = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
    'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">'
    '<xdr:twoCellAnchor><xdr:from><xdr:col>6</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row>'
    '<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>9</xdr:col><xdr:colOff>0</xdr:colOff>'
    '<xdr:row>4</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>'
    '<xdr:sp macro="" textlink="Sheet1!$C$12"><xdr:nvSpPr><xdr:cNvPr id="2" name="TextBox 1"/>'
    '<xdr:cNvSpPr txBox="1"/></xdr:nvSpPr><xdr:spPr><a:xfrm><a:off x="0" y="0"/>'
    '<a:ext cx="1828800" cy="571500"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr>'
    '<xdr:txBody><a:bodyPr vertOverflow="clip" wrap="square" rtlCol="0"/><a:lstStyle/><a:p>'
    '<a:fld id="{2B4D8A51-6C0E-4E7A-9B0C-1D2E3F405162}" type="TxLink"><a:rPr lang="en-US"/><a:t>28</a:t></a:fld>'
    '</a:p></xdr:txBody></xdr:sp><xdr:clientData/></xdr:twoCellAnchor></xdr:wsDr>')


def build(path):
    book = openpyxl.Workbook()
    jan = book.active
    jan.title = "Jan"
    sheet = book.create_sheet("Sheet1")
    sheet3 = book.create_sheet("Sheet3")
    summary = book.create_sheet("Summary")
    lists = book.create_sheet("Lists")
    for row in range(1, 31):
        jan.cell(row, 3, 1000 + row)
        sheet3.cell(row, 3, 2000 + row)

    sheet["A1"] = "รายงานทดสอบ"
    sheet["C4"] = "จำนวนเงิน"
    sheet["J4"] = "ยอด"
    for k in range(1, 8):
        sheet.cell(4 + k, 1, "รายการ %d" % k)
        sheet.cell(4 + k, 3, k)
        sheet.cell(4 + k, 10, k)
    sheet["A12"] = "รวม"
    sheet["C12"] = "=SUM(C5:C11)"
    sheet["C11"].comment = Comment("แถวสุดท้าย", "site")
    sheet["C12"].comment = Comment("ยอดรวมทั้งสิ้น", "site")
    sheet["A14"] = "ไปที่ยอดรวม"
    sheet["A14"].hyperlink = "#Sheet1!C12"
    sheet.add_table(Table(displayName="Amounts", ref="J4:J11"))
    sheet.conditional_formatting.add(
        "C5:C11", DataBarRule(start_type="num", start_value=0, end_type="num", end_value="$C$12", color="638EC6"))
    book.defined_names.append(DefinedName("Figures", attr_text="Sheet1!$C$5:$C$11"))
    chart = BarChart()
    chart.add_data(Reference(sheet, min_col=3, min_row=5, max_row=11))
    sheet.add_chart(chart, "L4")

    for row, (label, formula) in enumerate((("สามมิติถึง", "=SUM(Jan:Sheet1!C12)"),
                                            ("สามมิติจาก", "=SUM(Sheet1:Sheet3!C12)"),
                                            ("สามมิติช่วง", "=SUM(Jan:Sheet1!C5:C11)"),
                                            ("ช่วงกลับด้าน", "=SUM(Sheet1!C11:C5)"),
                                            ("ส่วนร่วม", "=SUM(Amounts[ยอด] Sheet1!J5:J12)"),
                                            ("สามมิติใต้", "=SUM(Jan:Sheet1!C12:C13)")), 2):
        summary.cell(row, 1, label)
        summary.cell(row, 2, formula)
    summary["A8"] = "ไปใต้ยอดรวม"
    summary["A8"].hyperlink = "#Sheet1!C13"
    summary["D2"] = "ส่วน"
    summary["E2"] = "เทียบยอด"
    for row in (3, 4):
        summary.cell(row, 4, row - 2)
        summary.cell(row, 5, "=Sheet1!$C$12*2")
    shares = Table(displayName="Shares", ref="D2:E4")
    shares.tableColumns = [TableColumn(id=1, name="ส่วน"),
                           TableColumn(id=2, name="เทียบยอด",
                                       calculatedColumnFormula=TableFormula(attr_text="Sheet1!$C$12*2"))]
    summary.add_table(shares)

    for row in range(2, 6):
        lists.cell(row, 1, "ตัวเลือก %d" % row)
        lists.cell(row, 3, row * 10)
    validation = DataValidation(type="list", formula1="Sheet1!$C$5:$C$11")
    validation.add("B2:B5")
    lists.add_data_validation(validation)
    lists.conditional_formatting.add(
        "B2:B5", FormulaRule(formula=["Sheet1!$C$12>100"], fill=PatternFill(bgColor="FFC7CE", fill_type="solid")))
    lists.conditional_formatting.add(
        "C2:C5", ColorScaleRule(start_type="min", start_color="F8696B", mid_type="formula", mid_value="Sheet1!$C$12",
                                mid_color="FFEB84", end_type="max", end_color="63BE7B"))
    book.save(path)
    chart_over_name(path)
    add_text_box(path, "Summary")


def rewrite(path, edit):
    """The package at path with each part passed through edit(name, bytes) -> bytes or None (left out)."""
    with tempfile.NamedTemporaryFile(delete=False, suffix=".xlsx") as out_file:
        out_name = out_file.name
    with zipfile.ZipFile(path) as source, zipfile.ZipFile(out_name, "w", zipfile.ZIP_DEFLATED) as out:
        names = source.namelist()
        for name in names:
            data = edit(name, source.read(name))
            if data is not None:
                out.writestr(name, data)
        for name, data in edit(None, None) or ():
            out.writestr(name, data)
    shutil.move(out_name, path)


def chart_over_name(path):
    """The chart's series made the defined name, as spreadsheet programs
    store a series over a name of the workbook ("[0]!Figures")."""
    def edit(name, data):
        if name is None:
            return None
        if name.startswith("xl/charts/chart"):
            data = data.replace(b"'Sheet1'!$C$5:$C$11", b"[0]!Figures").replace(b"Sheet1!$C$5:$C$11",
                                                                                b"[0]!Figures")
            if b"Figures" not in data:
                raise SystemExit("the chart holds no series over Sheet1!$C$5:$C$11")
            # The cache of the seven points, as a program saves it with the chart.
            points = b"".join(b'<pt idx="%d"><v>%d</v></pt>' % (i, i + 1) for i in range(7))
            data = data.replace(b"</f></numRef>", b'</f><numCache><ptCount val="7"/>' + points
                                + b"</numCache></numRef>")
            if b"<numCache>" not in data:
                raise SystemExit("the chart's series has no place for its cache")
        return data
    rewrite(path, edit)


def add_text_box(path, sheet_name):
    """A drawing with a text box linked to Sheet1!$C$12 on the sheet."""
    with zipfile.ZipFile(path) as source:
        workbook = source.read("xl/workbook.xml").decode()
        rels = source.read("xl/_rels/workbook.xml.rels").decode()
        names = source.namelist()
    rel_id = workbook.split('name="%s"' % sheet_name)[1].split('id="')[1].split('"')[0]
    target = rels.split('Id="%s"' % rel_id)[0].rsplit("<Relationship", 1)[1].split('Target="')[1].split('"')[0]
    sheet_part = "xl/" + target.lstrip("/").replace("xl/", "", 1)
    sheet_file = sheet_part.rsplit("/", 1)[1]
    sheet_rels = "xl/worksheets/_rels/%s.rels" % sheet_file
    drawing = "xl/drawings/drawing%d.xml" % (1 + sum(n.startswith("xl/drawings/drawing") for n in names))

    def edit(name, data):
        if name is None:
            return [(drawing, TEXT_BOX)]
        if name == sheet_part:
            text = data.decode()
            anchor = "<tableParts" if "<tableParts" in text else "</worksheet>"
            text = text.replace(anchor, '<drawing r:id="rIdTextBox"/>' + anchor, 1)
            if "xmlns:r=" not in text.split(">", 2)[1]:
                text = text.replace("<worksheet ", '<worksheet xmlns:r="http://schemas.openxmlformats.org/'
                                    'officeDocument/2006/relationships" ', 1)
            return text.encode()
        if name == sheet_rels:
            return data.replace(b"</Relationships>", b'<Relationship Id="rIdTextBox" Type="http://schemas.'
                                b'openxmlformats.org/officeDocument/2006/relationships/drawing" Target="/'
                                + drawing.encode() + b'"/></Relationships>')
        if name == "[Content_Types].xml":
            return data.replace(b"</Types>", b'<Override PartName="/' + drawing.encode() + b'" ContentType="'
                                b'application/vnd.openxmlformats-officedocument.drawing+xml"/></Types>')
        return data
    if sheet_rels not in names:
        raise SystemExit("the sheet %s has no relationships" % sheet_name)
    rewrite(path, edit)


if __name__ == "__main__":
    build(sys.argv[1])
