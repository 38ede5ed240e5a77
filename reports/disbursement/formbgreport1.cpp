/*
 * Lists budget types with check boxes and prints one of three layouts chosen from the dialog's
 * check boxes. chooseTypes builds the list of printed types and the SQL list of ticked ids. print
 * then takes the as-of date, reads the data in the budget year's database and builds the whole
 * sheet image. Only after that are the rows planned, long names wrapped, the image written and the
 * unused rows removed.
 */
#include "reports/disbursement/formbgreport1.h"

#include "controls/dialogunits.h"
#include "controls/qz_listview.h"
#include "foundation/dbaccess/query.h"
#include "foundation/numbers.h"
#include "foundation/sqltext.h"
#include "reports/common/wrappedrows.h"
#include "shell/sharedstate.h"

#include <QCheckBox>
#include <QLabel>

#include <algorithm>

FORMBGREPORT1::FORMBGREPORT1(QWidget *owner)
    : ReportDialog(owner, QStringLiteral("FORMBGREPORT1"), QStringLiteral("รายการการเบิกจ่ายงบประมาณ แยกตามแหล่งเงิน"),
                   Rows{.asOfDate = true})
{
    // Sizes in dialog units are measured from the dialog's font.
    const DialogUnits du(font());
    QLabel *types = reportform::label(this, QStringLiteral("FIXEDTEXT15"), QStringLiteral("งปม.ที่ต้องการ"));
    types->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    addWide(types);
    m_list = new QZ_LISTVIEW(this);
    m_list->setObjectName(QStringLiteral("LISTVIEW1"));
    m_list->setGridLines(true);
    // The ticks mark the chosen types; chooseTypes reads them through ISCHECKED.
    m_list->setCheckBoxes(true);
    m_list->setMinimumSize(du.size(210, 80));
    addWide(m_list, 1);

    m_quarterly = addCheckBox(QStringLiteral("CHECKTHRIDR"), QStringLiteral("รายงานตามไตรมาส"));
    m_allTypes = addCheckBox(QStringLiteral("CHECKALLBUDGET"), QStringLiteral("แสดง/พิมพ์ ทุกงบประมาณ"));
    m_withProjects = addCheckBox(QStringLiteral("CHECKPROJECT1"), QStringLiteral("แสดง/พิมพ์ แบบมีโครงการ"));
    finishLayout();

    POSTINIT();
}

bool FORMBGREPORT1::CHECKTHRIDR() const { return m_quarterly->isChecked(); }
void FORMBGREPORT1::setCHECKTHRIDR(bool on) { m_quarterly->setChecked(on); }
bool FORMBGREPORT1::CHECKALLBUDGET() const { return m_allTypes->isChecked(); }
void FORMBGREPORT1::setCHECKALLBUDGET(bool on) { m_allTypes->setChecked(on); }
bool FORMBGREPORT1::CHECKPROJECT1() const { return m_withProjects->isChecked(); }
void FORMBGREPORT1::setCHECKPROJECT1(bool on) { m_withProjects->setChecked(on); }

void FORMBGREPORT1::POSTINIT()
{
    m_list->CREATECOLUMN(QVariantList{QVariantList{QStringLiteral("id"), 8, QStringLiteral("รหัส")},
                                      QVariantList{QStringLiteral("name"), 20, QStringLiteral("ประเภทงบประมาณ")}});
    // The type list always comes from the current year's database.
    const RowSet types = QZ_SQLSELECTDBTOARRAY(QStringLiteral("select BudgetType_Id,BudgetType_Name from mis.BudgetType"),
                                               new DB_MIS1, {}, true);
    m_list->APPENDSET2(types);
}

void FORMBGREPORT1::CMB_PRINT()
{
    // The quarterly box takes precedence: with both boxes ticked, the quarterly report prints and
    // CHECKPROJECT1 is ignored.
    if (CHECKTHRIDR())
        PRINT2();
    else if (CHECKPROJECT1())
        PRINT3();
    else
        print(bytype::Kind::AsOf);
}

void FORMBGREPORT1::PRINT2()
{
    print(bytype::Kind::Quarterly);
}

void FORMBGREPORT1::PRINT3()
{
    print(bytype::Kind::WithMainActivities);
}

bool FORMBGREPORT1::chooseTypes(bytype::Input *input) const
{
    const bool all = CHECKALLBUDGET();
    QStringList literals;
    // List items are numbered from 1 through ITEMCOUNT.
    for (int n = 1; n <= m_list->ITEMCOUNT(); ++n) {
        const bytype::PrintedType type{QZ_ASSTRING(m_list->GETVALUE(n, QStringLiteral("id"))),
                                       QZ_ASSTRING(m_list->GETVALUE(n, QStringLiteral("name"))).trimmed()};
        if (m_list->ISCHECKED(n)) {
            // The SQL literal uses the trimmed id, while the printed entry keeps the id as listed.
            // For example, "01  " becomes the literal of "01".
            literals << QZ_SQLSTRING(type.id.trimmed());
            input->printed << type;
        } else if (all) {
            input->printed << type;
        }
    }
    input->allTypes = all;
    input->typeList = literals.join(QLatin1Char(','));
    // False only when nothing is ticked and CHECKALLBUDGET is off. With CHECKALLBUDGET on and
    // nothing ticked, the result is true with an empty typeList.
    return all || !literals.isEmpty();
}

void FORMBGREPORT1::print(bytype::Kind kind)
{
    bytype::Input input;
    input.kind = kind;
    if (!chooseTypes(&input))
        return;
    // The quarterly layout counts no date, but prints the as-of date in its
    // heading: every layout takes a date of the field.
    if (!asOfSqlDate(&input.asOfSql))
        return;
    input.asOfText = TXT_START_DATE();
    input.budgetYear = shell::state().gcBudgetYear;

    runReport([&](ReportRun &run) {
        run.connectByYear();
        const bytype::Data data = bytype::read(run, input);
        // With no amount rows, noData is called before any workbook is opened.
        if (data.amounts.isEmpty())
            return run.noData();
        const TemplateFrame &frame = bytype::frame(kind);
        if (!run.open(frame))
            return;
        // The rows are laid out first: the block of prepared rows from row 5
        // grows to the planned count, or further to hold every row written
        // (all ruled as data rows), and the rows it has left over go.
        SheetImage image = bytype::rows(data, input);
        // The number of rows the image spans from the first data row: a last row of 40 with
        // firstRow 5 gives 36.
        const int filled = image.lastRow() - frame.firstRow + 1;
        // The planned count is never smaller than the rows actually filled.
        const int planned = std::max(bytype::plannedRows(data, input), filled);
        run.planRows(frame.insertAt, planned, frame.prepared);
        // A name longer than its room wraps, its row as tall as its lines.
        wrappedrows::fitOutline(image, *run.sheet().workbook(), 1, frame.firstRow, frame.firstRow);
        run.write(image);
        // Leftover rows are looked for over the larger of the planned and prepared counts, which
        // is the block's size after planRows; rows past filled are removed.
        run.removeUnfilledRows(frame.firstRow, std::max(planned, frame.prepared), filled);
        run.show();
    });
}
