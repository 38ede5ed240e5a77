// Every report workbook, filled from the demo year, read back and measured in
// the font its template names, as this machine resolves it: each text fits
// its column (or the columns it may spill into, or its merged range) or wraps
// within the height of its rows; each amount fits its column (no "###");
// each row holds the line height of its fonts (Thai upper and lower marks);
// amounts carry "#,##0.00"; the page prints one page wide with its title rows
// repeated. The filled workbooks stay in build/report_samples/ for a look in
// LibreOffice.
#include "db/testing/testdb.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/testing/scripted.h"
#include "openpyxl_dump.h"
#include "plan/formmsbudgettype1.h"
#include "reports/actionplan/formibgreport81.h"
#include "reports/actionplan/formibgreport82.h"
#include "reports/actionplan/formibgreport83.h"
#include "reports/disbursement/formbgreport1.h"
#include "reports/disbursement/formbgreport4.h"
#include "reports/disbursement/formbgreport5.h"
#include "reports/request/formibgreport4.h"
#include "reports/request/formibgreport5.h"
#include "reports/request/formibgreport6.h"
#include "reports/request/formibgreport7.h"
#include "reports/request/yearonlyforms.h"
#include "reports/transfer_cost/formbgfreport1.h"
#include "reports/transfer_cost/formfdreport1.h"
#include "reports/transfer_cost/formfdreport2.h"
#include "reports/transfer_cost/formfdreport3.h"
#include "reports/transfer_cost/formfdreport4.h"
#include "reports/transfer_cost/formtrreport1.h"
#include "reports/transfer_cost/formtrreport2.h"
#include "reports/quarterly/formbgreport3.h"
#include "reports/quarterly/formbgreport6.h"
#include "reports/quarterly/formbgreport7.h"
#include "reports/quarterly/formbgreport9.h"
#include "shell/sharedstate.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QMap>
#include <QRawFont>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <memory>

using budgetdb::TestDb;

namespace {

// The font every template names (resources/templates/README.md).
const QString kTemplateFont = QStringLiteral("TH Sarabun New");
// Room that a spreadsheet program keeps between a cell's text and its grid
// lines, left and right together, in pixels at 96 dpi.
constexpr double kCellPadding = 6;

enum class Report {
    AsOf,
    Quarterly,
    MainActivities,
    ByProject,
    BySubActivity,
    BudgetTypes,
    RequestByProject,
    RequestByDepartment,
    RequestByStrategy,
    RequestBySource,
    RequestBySourceStrategy,
    RequestByStrategyPlan,
    RequestByPlanOutput,
    ExpenseByDepartment,
    ExpenseByOutput,
    ExpenseByAccount,
    ExpenseByItem,
    ExpenseByGroup,
    GfCodes,
    TransfersByDepartment,
    AllTransfers,
    PlanResult,
    ByOutput,
    ByExpenseType,
    Form301,
    Form301Range,
    ActionPlan,
    ActionPlanBySource,
    ActionPlanByTactic,
    ActionPlanDetailed,
};

struct Range
{
    int row1, col1, row2, col2;
};

int columnNumber(const QString &letters)
{
    int n = 0;
    for (QChar ch : letters)
        n = n * 26 + (ch.unicode() - u'A' + 1);
    return n;
}

// "B3" -> (3, 2)
QPair<int, int> cellOf(const QString &name)
{
    int i = 0;
    while (i < name.size() && name[i].isLetter())
        ++i;
    return {name.mid(i).toInt(), columnNumber(name.left(i))};
}

QString cellName(int row, int column)
{
    QString letters;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

// The text a spreadsheet program shows for a number in the given format.
QString shown(double value, const QString &format)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    if (format == QLatin1String("#,##0.00"))
        return english.toString(value, 'f', 2);
    if (format == QLatin1String("0.00"))
        return QString::number(value, 'f', 2);
    return QString::number(value, 'g', 11);
}

// The measures of one filled sheet, in pixels.
class SheetLayout
{
public:
    SheetLayout(const QJsonObject &root, double dpi) : m_dpi(dpi)
    {
        const QJsonObject font = root.value(QStringLiteral("defaultFont")).toObject();
        QFont f(font.value(QStringLiteral("name")).toString());
        f.setPointSizeF(font.value(QStringLiteral("size")).toDouble());
        f.setHintingPreference(QFont::PreferNoHinting);
        const QFontMetricsF m(f);
        for (char c = '0'; c <= '9'; ++c)
            m_digit = qMax(m_digit, m.horizontalAdvance(QLatin1Char(c)));
        const QJsonObject columns = root.value(QStringLiteral("columns")).toObject();
        for (auto it = columns.begin(); it != columns.end(); ++it)
            m_widths.insert(it.key().toInt(), it.value().toDouble());
        const QJsonObject rows = root.value(QStringLiteral("rows")).toObject();
        for (auto it = rows.begin(); it != rows.end(); ++it)
            m_heights.insert(it.key().toInt(), it.value().toDouble());
        const QJsonValue dflt = root.value(QStringLiteral("defaultRowHeight"));
        m_defaultHeight = dflt.isDouble() ? dflt.toDouble() : 15.0;
        for (const QJsonValue v : root.value(QStringLiteral("merged")).toArray()) {
            const QStringList ends = v.toString().split(u':');
            const auto a = cellOf(ends.value(0));
            const auto b = cellOf(ends.value(1));
            m_merged.append({a.first, a.second, b.first, b.second});
        }
        for (const QJsonValue v : root.value(QStringLiteral("cells")).toArray())
            m_cells.append(v.toObject());
    }

    // A column of w characters is w widest digits of the workbook's default
    // font wide, as LibreOffice lays it out (Excel rounds the digit to whole
    // pixels, which with Calibri and Carlito gives a little less, but its
    // TH Sarabun New is narrower than Laksaman).
    double columnPixels(int column) const { return m_widths.value(column, 8.43) * m_digit; }
    double rowPixels(int row) const { return m_heights.value(row, m_defaultHeight) * m_dpi / 72.0; }
    double rowPoints(int row) const { return m_heights.value(row, m_defaultHeight); }

    const Range *mergedAt(int row, int column) const
    {
        for (const Range &r : m_merged)
            if (row >= r.row1 && row <= r.row2 && column >= r.col1 && column <= r.col2)
                return &r;
        return nullptr;
    }

    // The width a left-aligned text has: its own column and the next spill
    // columns (empty, and no grid line between).
    double spillPixels(int column, int spill) const
    {
        double w = 0;
        for (int c = column; c <= column + spill; ++c)
            w += columnPixels(c);
        return w;
    }

    const QList<QJsonObject> &cells() const { return m_cells; }

private:
    double m_dpi;
    double m_digit = 0;
    QMap<int, double> m_widths;
    QMap<int, double> m_heights;
    double m_defaultHeight = 15;
    QList<Range> m_merged;
    QList<QJsonObject> m_cells;
};

QFont cellFont(const QJsonObject &cell)
{
    QFont f(cell.value(QStringLiteral("font")).toString());
    f.setPointSizeF(cell.value(QStringLiteral("size")).toDouble());
    f.setBold(cell.value(QStringLiteral("bold")).toBool());
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

} // namespace

class TstReportLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void templateFontIsThai();
    void filledReports_data();
    void filledReports();

private:
    // Fills the report from the demo year; answers the filled workbook's path.
    QString fill(Report report, const QString &label);

    std::unique_ptr<TestDb> m_db;
    QString m_folder;
    QString m_samples;
};

void TstReportLayout::initTestCase()
{
    m_db = std::make_unique<TestDb>(TestDb::SQLite, TestDb::Demo);
    BUDGETDB_REQUIRE(*m_db);
    shell::resetSharedState();
    m_folder = m_db->workdir() + QStringLiteral("/reports/");
    QVERIFY(QDir().mkpath(m_folder));
    const QString built = qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/reports_out/");
    for (const char *name : {"BGReport1", "BGReport2", "BGReport4", "BGTypeList1", "IBGReport1", "IBGReport2", "IBGReport3", "IBGReport4", "FDReport1", "FDReport2", "FDReport4", "BGFReport1", "TFReport1", "TFReport2", "BGReport7", "BGReport9", "BGReport92", "IBGReport8", "IBGReport83"}) {
        const QString file = QLatin1String(name) + QStringLiteral(".xlsx");
        QVERIFY2(QFile::copy(built + file, m_folder + file), qPrintable(built + file));
    }
    shell::state().gcReportPath = m_folder;
    m_samples = qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/report_samples/");
    QVERIFY(QDir().mkpath(m_samples));
}

void TstReportLayout::cleanupTestCase()
{
    shell::resetSharedState();
    m_db.reset();
}

// The template font resolves, on this machine, to a face with Thai letters,
// upper and lower marks (fonts-thai-tlwg).
void TstReportLayout::templateFontIsThai()
{
    QFont f(kTemplateFont);
    f.setPointSizeF(14);
    const QRawFont raw = QRawFont::fromFont(f);
    QVERIFY2(raw.isValid(), qPrintable(QFontInfo(f).family()));
    for (char16_t ch : {u'ก', u'ญ', u'ั', u'ี', u'่', u'ุ', u'ู', u'ฤ', u'๙'})
        QVERIFY2(raw.supportsCharacter(QChar(ch)),
                 qPrintable(QStringLiteral("%1 lacks U+%2").arg(raw.familyName()).arg(int(ch), 4, 16)));
}

QString TstReportLayout::fill(Report report, const QString &label)
{
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    QString copy;
    switch (report) {
    case Report::AsOf:
    case Report::Quarterly:
    case Report::MainActivities: {
        FORMBGREPORT1 form;
        form.setCHECKALLBUDGET(true);
        form.setTXT_START_DATE(QStringLiteral("30/09/2562"));
        form.setCHECKTHRIDR(report == Report::Quarterly);
        form.setCHECKPROJECT1(report == Report::MainActivities);
        form.CMB_PRINT();
        copy = report == Report::Quarterly ? QStringLiteral("BGReport2_p.xlsx") : QStringLiteral("BGReport1_p.xlsx");
        break;
    }
    case Report::ByProject:
    case Report::BySubActivity: {
        std::unique_ptr<FORMBGREPORT4> form(report == Report::BySubActivity ? new FORMBGREPORT5 : new FORMBGREPORT4);
        form->setTXT_START_DATE(QStringLiteral("30/09/2562"));
        form->CMB_PRINT();
        copy = QStringLiteral("BGReport4_p.xlsx");
        break;
    }
    case Report::BudgetTypes: {
        FORMMSBUDGETTYPE1 form;
        form.PRINT();
        copy = QStringLiteral("BGTypeList1_p.xlsx");
        break;
    }
    case Report::RequestByProject:
    case Report::RequestByDepartment: {
        const bool byDepartment = report == Report::RequestByDepartment;
        std::unique_ptr<FORMIBGREPORT4> form(byDepartment ? createRequestForm<FORMIBGREPORT5>()
                                                          : createRequestForm<FORMIBGREPORT4>());
        // The revenue budget: its title is the longest.
        ReportDialog::setComboValue(form->budgetTypeCombo(), QStringLiteral("2"));
        form->CMB_PRINT();
        copy = byDepartment ? QStringLiteral("IBGReport5_p.xlsx") : QStringLiteral("IBGReport4_p.xlsx");
        break;
    }
    case Report::RequestByStrategyPlan:
    case Report::RequestByPlanOutput: {
        const bool byPlan = report == Report::RequestByPlanOutput;
        std::unique_ptr<FORMIBGREPORT4> form(byPlan ? static_cast<FORMIBGREPORT4 *>(createRequestForm<FORMIBGREPORT7>())
                                                    : createRequestForm<FORMIBGREPORT6>());
        // Special projects: the longest title.
        ReportDialog::setComboValue(form->budgetTypeCombo(), QStringLiteral("4"));
        form->CMB_PRINT();
        copy = byPlan ? QStringLiteral("IBGReport7_p.xlsx") : QStringLiteral("IBGReport6_p.xlsx");
        break;
    }
    case Report::RequestByStrategy: {
        FORMIBGREPORT1 form;
        form.CMB_PRINT();
        copy = QStringLiteral("IBGReport1_p.xlsx");
        break;
    }
    case Report::RequestBySource: {
        FORMIBGREPORT2 form;
        form.CMB_PRINT();
        copy = QStringLiteral("IBGReport2_p.xlsx");
        break;
    }
    case Report::RequestBySourceStrategy: {
        FORMIBGREPORT3 form;
        form.CMB_PRINT();
        copy = QStringLiteral("IBGReport3_p.xlsx");
        break;
    }
    case Report::ExpenseByDepartment:
    case Report::ExpenseByOutput:
    case Report::ExpenseByAccount:
    case Report::ExpenseByItem:
    case Report::ExpenseByGroup: {
        std::unique_ptr<FORMFDREPORT1> form;
        if (report == Report::ExpenseByDepartment)
            form = std::make_unique<FORMFDREPORT1>();
        else if (report == Report::ExpenseByOutput)
            form = std::make_unique<FORMFDREPORT2>();
        else if (report == Report::ExpenseByGroup)
            form = std::make_unique<FORMFDREPORT4>();
        else
            form = std::make_unique<FORMFDREPORT3>();
        form->setCHECKBOX1(report != Report::ExpenseByItem);
        form->CMB_PRINT();
        copy = report == Report::ExpenseByDepartment ? QStringLiteral("FDReport1_p.xlsx")
               : report == Report::ExpenseByGroup    ? QStringLiteral("FDReport4_p.xlsx")
                                                     : QStringLiteral("FDReport2_p.xlsx");
        break;
    }
    case Report::GfCodes: {
        FORMBGFREPORT1 form;
        form.CMB_PRINT();
        copy = QStringLiteral("BGFReport1_p.xlsx");
        break;
    }
    case Report::TransfersByDepartment:
    case Report::AllTransfers: {
        std::unique_ptr<TransferReportDialog> form;
        if (report == Report::AllTransfers)
            form = std::make_unique<FORMTRREPORT2>();
        else
            form = std::make_unique<FORMTRREPORT1>();
        form->setREP_DATE(QDate(2018, 10, 1));
        form->setREP_DATE1(QDate(2019, 9, 30));
        form->CMB_PRINT();
        copy = report == Report::AllTransfers ? QStringLiteral("TFReport2_p.xlsx") : QStringLiteral("TFReport1_p.xlsx");
        break;
    }
    case Report::PlanResult: {
        FORMBGREPORT7 form;
        form.CMB_PRINT();
        copy = QStringLiteral("BGReport7_p.xlsx");
        break;
    }
    case Report::ByOutput:
    case Report::ByExpenseType: {
        std::unique_ptr<QuarterBreakdownDialog> form(report == Report::ByOutput
                                                         ? static_cast<QuarterBreakdownDialog *>(new FORMBGREPORT3)
                                                         : new FORMBGREPORT6);
        form->setCHECKALLBUDGET(true);
        form->CMB_PRINT();
        copy = QStringLiteral("BGReport2_p.xlsx");
        break;
    }
    case Report::Form301:
    case Report::Form301Range: {
        FORMBGREPORT9 form;
        form.setCHECKRDATE(report == Report::Form301Range);
        form.setREP_DATE(QStringLiteral("01/10/2018"));
        form.setREP_DATE1(QStringLiteral("31/03/2019"));
        form.CMB_PRINT();
        copy = report == Report::Form301 ? QStringLiteral("BGReport9_p.xlsx") : QStringLiteral("BGReport92_p.xlsx");
        break;
    }
    case Report::ActionPlan:
    case Report::ActionPlanBySource:
    case Report::ActionPlanByTactic:
    case Report::ActionPlanDetailed: {
        std::unique_ptr<FORMIBGREPORT8> form;
        if (report == Report::ActionPlan)
            form.reset(createRequestForm<FORMIBGREPORT8>());
        else if (report == Report::ActionPlanBySource)
            form.reset(createRequestForm<FORMIBGREPORT81>());
        else if (report == Report::ActionPlanByTactic)
            form.reset(createRequestForm<FORMIBGREPORT82>());
        else
            form.reset(createRequestForm<FORMIBGREPORT83>());
        form->CMB_PRINT();
        copy = QStringLiteral("IBGReport8_p.xlsx");
        break;
    }
    }
    if (!ui.boxes.shown.isEmpty() || ui.launcher.started.size() != 1) {
        qWarning("%s: boxes %s, %d viewer starts", qPrintable(label), qPrintable(ui.boxes.texts().join(u'|')),
                 int(ui.launcher.started.size()));
        return QString();
    }
    const QString sample = m_samples + label + QStringLiteral(".xlsx");
    QFile::remove(sample);
    if (!QFile::copy(m_folder + copy, sample))
        return QString();
    return sample;
}

void TstReportLayout::filledReports_data()
{
    QTest::addColumn<int>("report");
    QTest::addColumn<QString>("titleRows");
    QTest::addColumn<int>("minimumRows"); // the demo year fills at least these
    QTest::newRow("as of") << int(Report::AsOf) << QStringLiteral("3:4") << 40;
    QTest::newRow("quarterly") << int(Report::Quarterly) << QStringLiteral("3:4") << 40;
    QTest::newRow("main activities") << int(Report::MainActivities) << QStringLiteral("3:4") << 60;
    QTest::newRow("by project") << int(Report::ByProject) << QStringLiteral("3:4") << 40;
    QTest::newRow("by sub-activity") << int(Report::BySubActivity) << QStringLiteral("3:4") << 100;
    QTest::newRow("budget types") << int(Report::BudgetTypes) << QStringLiteral("2:2") << 5;
    QTest::newRow("request by project") << int(Report::RequestByProject) << QStringLiteral("5:6") << 40;
    QTest::newRow("request by department") << int(Report::RequestByDepartment) << QStringLiteral("5:6") << 20;
    QTest::newRow("request by strategy") << int(Report::RequestByStrategy) << QStringLiteral("2:3") << 100;
    QTest::newRow("request by source") << int(Report::RequestBySource) << QStringLiteral("3:4") << 150;
    QTest::newRow("request by source and strategy") << int(Report::RequestBySourceStrategy) << QStringLiteral("3:4") << 60;
    QTest::newRow("request by strategy, plan and project") << int(Report::RequestByStrategyPlan) << QStringLiteral("5:6") << 40;
    QTest::newRow("request by plan, output and project") << int(Report::RequestByPlanOutput) << QStringLiteral("5:6") << 30;
    QTest::newRow("expenses by department") << int(Report::ExpenseByDepartment) << QStringLiteral("4:4") << 37;
    QTest::newRow("expenses by output") << int(Report::ExpenseByOutput) << QStringLiteral("4:4") << 31;
    QTest::newRow("expenses by account") << int(Report::ExpenseByAccount) << QStringLiteral("4:4") << 48;
    QTest::newRow("expenses by item") << int(Report::ExpenseByItem) << QStringLiteral("4:4") << 31;
    QTest::newRow("expenses by group") << int(Report::ExpenseByGroup) << QStringLiteral("3:5") << 35;
    QTest::newRow("gf codes") << int(Report::GfCodes) << QStringLiteral("3:3") << 48;
    QTest::newRow("transfers by department") << int(Report::TransfersByDepartment) << QStringLiteral("3:3") << 60;
    QTest::newRow("all transfers") << int(Report::AllTransfers) << QStringLiteral("3:3") << 60;
    QTest::newRow("plan and result") << int(Report::PlanResult) << QStringLiteral("3:4") << 60;
    QTest::newRow("by output") << int(Report::ByOutput) << QStringLiteral("3:4") << 60;
    QTest::newRow("by expense type") << int(Report::ByExpenseType) << QStringLiteral("3:4") << 60;
    QTest::newRow("form 301") << int(Report::Form301) << QStringLiteral("3:3") << 100;
    QTest::newRow("form 301 by dates") << int(Report::Form301Range) << QStringLiteral("3:3") << 100;
    QTest::newRow("action plan") << int(Report::ActionPlan) << QStringLiteral("3:4") << 100;
    QTest::newRow("action plan by source") << int(Report::ActionPlanBySource) << QStringLiteral("3:4") << 100;
    QTest::newRow("action plan by tactic") << int(Report::ActionPlanByTactic) << QStringLiteral("3:4") << 60;
    QTest::newRow("action plan detailed") << int(Report::ActionPlanDetailed) << QStringLiteral("3:4") << 100;
}

void TstReportLayout::filledReports()
{
    QFETCH(int, report);
    QFETCH(QString, titleRows);
    QFETCH(int, minimumRows);
    QString label = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
    const QString path = fill(Report(report), label);
    QVERIFY2(!path.isEmpty(), "the report did not fill its workbook");

    OpenpyxlDump dump(path, QStringLiteral("Sheet1"), QStringLiteral("tests/reports/templates/sheet_layout.py"));
    if (!dump.available())
        QSKIP(qPrintable(dump.skipReason()));
    QVERIFY2(dump.ok(), qPrintable(dump.error()));
    const QJsonObject root = dump.root();

    // Page set-up: one page wide, as many pages down as it takes, the title rows on each.
    QVERIFY(root.value(QStringLiteral("fitToPage")).toBool());
    QCOMPARE(root.value(QStringLiteral("fitToWidth")).toInt(), 1);
    QCOMPARE(root.value(QStringLiteral("fitToHeight")).toInt(), 0);
    QCOMPARE(root.value(QStringLiteral("titleRows")).toString(), titleRows);
    QVERIFY(!root.value(QStringLiteral("orientation")).toString().isEmpty());

    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    const SheetLayout sheet(root, dpi);
    QMap<int, double> lineHeight; // per row: the tallest one-line text, in pixels
    QStringList faults;
    int lastRow = 0;
    for (const QJsonObject &cell : sheet.cells()) {
        const int row = cell.value(QStringLiteral("row")).toInt();
        const int column = cell.value(QStringLiteral("column")).toInt();
        const QString where = cellName(row, column);
        lastRow = qMax(lastRow, row);
        if (cell.value(QStringLiteral("font")).toString() != kTemplateFont) {
            faults << QStringLiteral("%1: font %2").arg(where, cell.value(QStringLiteral("font")).toString());
            continue;
        }
        const QFont font = cellFont(cell);
        const QFontMetricsF metrics(font);
        const QJsonValue value = cell.value(QStringLiteral("value"));
        const QString format = cell.value(QStringLiteral("format")).toString();
        const bool number = value.isDouble();
        const QString text = number ? shown(value.toDouble(), format) : value.toString();
        // Whole numbers (a category, a count) may show without decimals.
        if (number && format != QLatin1String("#,##0.00") && format != QLatin1String("0.00")
            && format != QLatin1String("0"))
            faults << QStringLiteral("%1: number format %2").arg(where, format);
        // A formula's value is computed when the workbook opens: an amount,
        // which its column's width holds like every other amount.
        if (!number && text.startsWith(QLatin1Char('='))) {
            if (format != QLatin1String("#,##0.00"))
                faults << QStringLiteral("%1: formula %2 in the format %3").arg(where, text, format);
            continue;
        }

        double width = 0, height = 0;
        if (const Range *m = sheet.mergedAt(row, column)) {
            for (int c = m->col1; c <= m->col2; ++c)
                width += sheet.columnPixels(c);
            for (int r = m->row1; r <= m->row2; ++r)
                height += sheet.rowPixels(r);
        } else {
            // Numbers and texts that shrink to fit keep to their column.
            const bool ownColumn = number || cell.value(QStringLiteral("shrink")).toBool();
            width = ownColumn ? sheet.columnPixels(column)
                              : sheet.spillPixels(column, cell.value(QStringLiteral("spill")).toInt());
            height = sheet.rowPixels(row);
        }
        if (cell.value(QStringLiteral("wrap")).toBool() && !number) {
            const QRectF box = metrics.boundingRect(QRectF(0, 0, width - kCellPadding, 1e6), Qt::TextWordWrap, text);
            if (box.width() > width - kCellPadding || box.height() > height)
                faults << QStringLiteral("%1 \"%2\": wraps to %3 x %4 px in %5 x %6")
                              .arg(where, text)
                              .arg(box.width(), 0, 'f', 1)
                              .arg(box.height(), 0, 'f', 1)
                              .arg(width, 0, 'f', 1)
                              .arg(height, 0, 'f', 1);
            continue;
        }
        const double need = metrics.horizontalAdvance(text) + kCellPadding;
        if (need > width)
            faults << QStringLiteral("%1 \"%2\": %3 px wide in %4 px").arg(where, text).arg(need, 0, 'f', 1).arg(width, 0, 'f', 1);
        if (sheet.mergedAt(row, column)) {
            if (metrics.height() > height)
                faults << QStringLiteral("%1: %2 px high in %3 px").arg(where).arg(metrics.height(), 0, 'f', 1).arg(height, 0, 'f', 1);
        } else {
            lineHeight[row] = qMax(lineHeight.value(row), metrics.height());
        }
    }
    for (auto it = lineHeight.cbegin(); it != lineHeight.cend(); ++it) {
        if (sheet.rowPixels(it.key()) < it.value())
            faults << QStringLiteral("row %1: %2 pt high, its text needs %3 pt")
                          .arg(it.key())
                          .arg(sheet.rowPoints(it.key()))
                          .arg(it.value() * 72.0 / dpi, 0, 'f', 1);
    }
    QVERIFY2(lastRow >= minimumRows, qPrintable(QStringLiteral("only %1 rows filled").arg(lastRow)));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TstReportLayout)
#include "tst_reportlayout.moc"
