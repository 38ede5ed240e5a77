// Builds a report template workbook from its readable definition.
//
//     xlsx_templategen <definition.json> <output.xlsx>
//
// A definition names the sheet, the font, the page set-up (orientation, one
// page wide or a scale with column breaks, repeated rows from the title down
// and repeated columns, footer),
// named cell formats, column widths and formats, row heights, the title and
// heading cells (a "range" is merged), and the prepared data rows: blank
// cells that carry the formats of a data row. See resources/templates/README.md.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "xlsx_templategen: %s\n", qPrintable(message));
    std::exit(1);
}

struct Context
{
    lxw_workbook *workbook = nullptr;
    lxw_worksheet *sheet = nullptr;
    QString fontName;
    double fontSize = 14;
    QMap<QString, lxw_format *> formats;
};

lxw_format *makeFormat(Context &ctx, const QJsonObject &spec)
{
    lxw_format *f = workbook_add_format(ctx.workbook);
    format_set_font_name(f, spec.value(QStringLiteral("font")).toString(ctx.fontName).toUtf8().constData());
    format_set_font_size(f, spec.value(QStringLiteral("size")).toDouble(ctx.fontSize));
    // Thai character set: where the named font is missing, Excel picks a Thai one.
    format_set_font_charset(f, 222);
    if (spec.value(QStringLiteral("bold")).toBool())
        format_set_bold(f);
    if (spec.contains(QStringLiteral("num")))
        format_set_num_format(f, spec.value(QStringLiteral("num")).toString().toUtf8().constData());
    // "border": true for every side, or the sides by name ("left top bottom").
    const QJsonValue border = spec.value(QStringLiteral("border"));
    if (border.isBool() && border.toBool()) {
        format_set_border(f, LXW_BORDER_THIN);
    } else if (border.isString()) {
        for (const QString &side : border.toString().split(u' ', Qt::SkipEmptyParts)) {
            if (side == QLatin1String("left"))
                format_set_left(f, LXW_BORDER_THIN);
            else if (side == QLatin1String("right"))
                format_set_right(f, LXW_BORDER_THIN);
            else if (side == QLatin1String("top"))
                format_set_top(f, LXW_BORDER_THIN);
            else if (side == QLatin1String("bottom"))
                format_set_bottom(f, LXW_BORDER_THIN);
            else
                fail(QStringLiteral("unknown border side \"%1\"").arg(side));
        }
    }
    const QString align = spec.value(QStringLiteral("align")).toString();
    if (align == QLatin1String("center"))
        format_set_align(f, LXW_ALIGN_CENTER);
    else if (align == QLatin1String("right"))
        format_set_align(f, LXW_ALIGN_RIGHT);
    else if (align == QLatin1String("left"))
        format_set_align(f, LXW_ALIGN_LEFT);
    else if (!align.isEmpty())
        fail(QStringLiteral("unknown alignment \"%1\"").arg(align));
    const QString valign = spec.value(QStringLiteral("valign")).toString();
    if (valign == QLatin1String("center"))
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    else if (valign == QLatin1String("top"))
        format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
    else if (!valign.isEmpty())
        fail(QStringLiteral("unknown vertical alignment \"%1\"").arg(valign));
    if (spec.value(QStringLiteral("wrap")).toBool())
        format_set_text_wrap(f);
    if (spec.value(QStringLiteral("shrink")).toBool())
        format_set_shrink(f);
    if (spec.contains(QStringLiteral("fill"))) {
        bool ok = false;
        const uint rgb = spec.value(QStringLiteral("fill")).toString().remove(u'#').toUInt(&ok, 16);
        if (!ok)
            fail(QStringLiteral("bad fill colour"));
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, rgb);
    }
    return f;
}

lxw_format *formatNamed(const Context &ctx, const QJsonValue &name)
{
    if (name.isUndefined() || name.isNull())
        return nullptr;
    const auto it = ctx.formats.find(name.toString());
    if (it == ctx.formats.end())
        fail(QStringLiteral("unknown format \"%1\"").arg(name.toString()));
    return *it;
}

void check(lxw_error error, const QString &what)
{
    if (error != LXW_NO_ERROR)
        fail(QStringLiteral("%1: %2").arg(what, QString::fromLatin1(lxw_strerror(error))));
}

// "C" or "C:G" -> first and last column, 0-based.
void columnsOf(const QString &text, lxw_col_t &first, lxw_col_t &last)
{
    const QByteArray t = (text.contains(u':') ? text : text + u':' + text).toLatin1();
    first = lxw_name_to_col(t.constData());
    last = lxw_name_to_col_2(t.constData());
}

// "5" or "5:11" -> first and last row, 1-based.
void rowsOf(const QString &text, int &first, int &last)
{
    const QStringList parts = text.split(u':');
    bool ok1 = false, ok2 = false;
    first = parts.value(0).toInt(&ok1);
    last = parts.value(parts.size() - 1).toInt(&ok2);
    if (!ok1 || !ok2 || first < 1 || last < first)
        fail(QStringLiteral("bad rows \"%1\"").arg(text));
}

void writeCell(Context &ctx, const QJsonObject &cell)
{
    lxw_format *format = formatNamed(ctx, cell.value(QStringLiteral("format")));
    const QJsonValue text = cell.value(QStringLiteral("text"));
    const QJsonValue number = cell.value(QStringLiteral("number"));
    const QJsonValue formula = cell.value(QStringLiteral("formula"));
    if (cell.contains(QStringLiteral("range"))) {
        const QByteArray range = cell.value(QStringLiteral("range")).toString().toLatin1();
        const QByteArray value = text.toString().toUtf8();
        check(worksheet_merge_range(ctx.sheet, RANGE(range.constData()), value.constData(), format),
              QStringLiteral("merge %1").arg(QString::fromLatin1(range)));
        return;
    }
    const QByteArray name = cell.value(QStringLiteral("cell")).toString().toLatin1();
    if (name.isEmpty())
        fail(QStringLiteral("a cell entry without \"cell\" or \"range\""));
    const lxw_row_t row = lxw_name_to_row(name.constData());
    const lxw_col_t col = lxw_name_to_col(name.constData());
    if (text.isString())
        check(worksheet_write_string(ctx.sheet, row, col, text.toString().toUtf8().constData(), format),
              QString::fromLatin1(name));
    else if (number.isDouble())
        check(worksheet_write_number(ctx.sheet, row, col, number.toDouble(), format), QString::fromLatin1(name));
    else if (formula.isString())
        check(worksheet_write_formula(ctx.sheet, row, col, formula.toString().toUtf8().constData(), format),
              QString::fromLatin1(name));
    else
        check(worksheet_write_blank(ctx.sheet, row, col, format), QString::fromLatin1(name));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        fail(QStringLiteral("usage: xlsx_templategen <definition.json> <output.xlsx>"));
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(file.fileName()));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (doc.isNull())
        fail(QStringLiteral("%1: %2 at offset %3").arg(file.fileName(), parseError.errorString()).arg(parseError.offset));
    const QJsonObject def = doc.object();

    Context ctx;
    const QJsonObject font = def.value(QStringLiteral("font")).toObject();
    ctx.fontName = font.value(QStringLiteral("name")).toString(QStringLiteral("TH Sarabun New"));
    ctx.fontSize = font.value(QStringLiteral("size")).toDouble(14);

    ctx.workbook = workbook_new(argv[2]);
    if (!ctx.workbook)
        fail(QStringLiteral("cannot create %1").arg(QString::fromLocal8Bit(argv[2])));
    const QByteArray sheetName = def.value(QStringLiteral("sheet")).toString(QStringLiteral("Sheet1")).toUtf8();
    ctx.sheet = workbook_add_worksheet(ctx.workbook, sheetName.constData());
    // Rows without a height of their own (those the program writes below the
    // prepared rows) take this one, so that Thai marks are not cut.
    if (def.contains(QStringLiteral("defaultRowHeight")))
        worksheet_set_default_row(ctx.sheet, def.value(QStringLiteral("defaultRowHeight")).toDouble(), LXW_FALSE);

    const QJsonObject formats = def.value(QStringLiteral("formats")).toObject();
    for (auto it = formats.begin(); it != formats.end(); ++it)
        ctx.formats.insert(it.key(), makeFormat(ctx, it.value().toObject()));
    // Cells and columns without a named format still show the sheet's font.
    if (!ctx.formats.contains(QStringLiteral("default")))
        ctx.formats.insert(QStringLiteral("default"), makeFormat(ctx, QJsonObject()));

    for (const QJsonValue v : def.value(QStringLiteral("columns")).toArray()) {
        const QJsonObject c = v.toObject();
        lxw_col_t first, last;
        columnsOf(c.value(QStringLiteral("cols")).toString(), first, last);
        lxw_format *format = formatNamed(ctx, c.value(QStringLiteral("format")).toString(QStringLiteral("default")));
        check(worksheet_set_column(ctx.sheet, first, last, c.value(QStringLiteral("width")).toDouble(LXW_DEF_COL_WIDTH), format),
              QStringLiteral("columns"));
    }
    for (const QJsonValue v : def.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject r = v.toObject();
        int first, last;
        rowsOf(r.value(QStringLiteral("rows")).toString(), first, last);
        for (int row = first; row <= last; ++row)
            check(worksheet_set_row(ctx.sheet, lxw_row_t(row - 1), r.value(QStringLiteral("height")).toDouble(LXW_DEF_ROW_HEIGHT), nullptr),
                  QStringLiteral("rows"));
    }
    for (const QJsonValue v : def.value(QStringLiteral("cells")).toArray())
        writeCell(ctx, v.toObject());

    // Prepared data rows: blank cells with the formats of a data row.
    const QJsonObject prepared = def.value(QStringLiteral("prepared")).toObject();
    if (!prepared.isEmpty()) {
        int first, last;
        rowsOf(prepared.value(QStringLiteral("rows")).toString(), first, last);
        // Rows the program inserts copy the height of the row above them.
        if (prepared.contains(QStringLiteral("height"))) {
            for (int row = first; row <= last; ++row)
                check(worksheet_set_row(ctx.sheet, lxw_row_t(row - 1), prepared.value(QStringLiteral("height")).toDouble(),
                                        nullptr),
                      QStringLiteral("prepared height"));
        }
        for (const QJsonValue v : prepared.value(QStringLiteral("cells")).toArray()) {
            const QJsonObject c = v.toObject();
            lxw_col_t c1, c2;
            columnsOf(c.value(QStringLiteral("cols")).toString(), c1, c2);
            lxw_format *format = formatNamed(ctx, c.value(QStringLiteral("format")));
            for (int row = first; row <= last; ++row)
                for (lxw_col_t col = c1; col <= c2; ++col)
                    check(worksheet_write_blank(ctx.sheet, lxw_row_t(row - 1), col, format), QStringLiteral("prepared"));
        }
    }

    const QJsonObject page = def.value(QStringLiteral("page")).toObject();
    if (page.value(QStringLiteral("orientation")).toString(QStringLiteral("landscape")) == QLatin1String("landscape"))
        worksheet_set_landscape(ctx.sheet);
    else
        worksheet_set_portrait(ctx.sheet);
    worksheet_set_paper(ctx.sheet, 9); // A4
    // Narrow side margins (a quarter inch, as Excel's "Narrow"): every
    // point of paper width goes to the columns.
    worksheet_set_margins(ctx.sheet, 0.25, 0.25, 0.5, 0.5);
    // A sheet too wide for one page prints at a fixed scale, several pages
    // wide: a page begins at each column break, pages go across before they
    // go down, and the repeated columns stand at the left of every page.
    // Any other sheet is fitted to one page wide.
    if (page.contains(QStringLiteral("scale"))) {
        const int scale = page.value(QStringLiteral("scale")).toInt();
        if (scale < 10 || scale > 400)
            fail(QStringLiteral("scale %1 lies outside 10-400").arg(scale));
        worksheet_set_print_scale(ctx.sheet, uint16_t(scale));
        worksheet_print_across(ctx.sheet);
    } else {
        worksheet_fit_to_pages(ctx.sheet, 1, 0);
    }
    // lxw_col_t breaks[] ends with 0; libxlsxwriter keeps a copy.
    std::vector<lxw_col_t> breaks;
    for (const QJsonValue v : page.value(QStringLiteral("columnBreaks")).toArray()) {
        lxw_col_t first, last;
        columnsOf(v.toString(), first, last);
        if (first == 0 || first != last)
            fail(QStringLiteral("bad column break \"%1\"").arg(v.toString()));
        breaks.push_back(first);
    }
    if (!breaks.empty()) {
        if (!page.contains(QStringLiteral("scale")))
            fail(QStringLiteral("column breaks need a scale"));
        breaks.push_back(0);
        check(worksheet_set_v_pagebreaks(ctx.sheet, breaks.data()), QStringLiteral("columnBreaks"));
    }
    // A page begins at each of these rows (rows the program moves keep it).
    std::vector<lxw_row_t> rowBreaks;
    for (const QJsonValue v : page.value(QStringLiteral("rowBreaks")).toArray()) {
        int first, last;
        rowsOf(v.toString(), first, last);
        if (first != last || first < 2)
            fail(QStringLiteral("bad row break \"%1\"").arg(v.toString()));
        rowBreaks.push_back(lxw_row_t(first - 1));
    }
    if (!rowBreaks.empty()) {
        rowBreaks.push_back(0);
        check(worksheet_set_h_pagebreaks(ctx.sheet, rowBreaks.data()), QStringLiteral("rowBreaks"));
    }
    if (page.contains(QStringLiteral("repeatColumns"))) {
        lxw_col_t first, last;
        columnsOf(page.value(QStringLiteral("repeatColumns")).toString(), first, last);
        check(worksheet_repeat_columns(ctx.sheet, first, last), QStringLiteral("repeatColumns"));
    }
    if (page.contains(QStringLiteral("repeatRows"))) {
        int first, last;
        rowsOf(page.value(QStringLiteral("repeatRows")).toString(), first, last);
        // Every page says what it is: the title lines repeat with the headings.
        if (first != 1)
            fail(QStringLiteral("repeatRows \"%1\" leave out the title lines above them")
                     .arg(page.value(QStringLiteral("repeatRows")).toString()));
        check(worksheet_repeat_rows(ctx.sheet, lxw_row_t(first - 1), lxw_row_t(last - 1)), QStringLiteral("repeatRows"));
    }
    if (page.contains(QStringLiteral("footer")))
        check(worksheet_set_footer(ctx.sheet, page.value(QStringLiteral("footer")).toString().toUtf8().constData()),
              QStringLiteral("footer"));
    if (def.value(QStringLiteral("summaryAbove")).toBool())
        worksheet_outline_settings(ctx.sheet, LXW_TRUE, LXW_FALSE, LXW_TRUE, LXW_FALSE);

    check(workbook_close(ctx.workbook), QStringLiteral("write %1").arg(QString::fromLocal8Bit(argv[2])));
    return 0;
}
