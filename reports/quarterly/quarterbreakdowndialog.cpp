/*
 * Builds a quarter-breakdown report dialog for the kind it was made with, offering a list of
 * budget types to tick and an all-types box. Printing turns that choice into a breakdown input and
 * reads the data through a run connected by budget year. When the data is there, it opens a
 * working copy of the template, lays out the whole sheet, sizes the inserted rows to it, writes it
 * and shows it.
 */
#include "reports/quarterly/quarterbreakdowndialog.h"

#include "controls/dialogunits.h"
#include "controls/qz_listview.h"
#include "reports/common/wrappedrows.h"
#include "shell/sharedstate.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QuarterBreakdownDialog::QuarterBreakdownDialog(QWidget *owner, const QString &objectName, const QString &caption,
                                               breakdown::Kind kind)
    : ReportDialog(owner, objectName, caption, Rows{.asOfDate = true})
    , m_kind(kind)
{
    // The as-of date only shows the day the dialog opened.
    asOfEdit()->setEnabled(false);
    // The button that picks the date is disabled too, so the date stays as opened.
    findChild<QPushButton *>(QStringLiteral("CMB_FIND_START_DATE"))->setEnabled(false);

    const quarterly::TypeList types = quarterly::createTypeList(this, DialogUnits(font()).size(186, 57));
    m_list = types.list;
    addWide(types.label);
    addWide(m_list, 1);
    m_allTypes = addCheckBox(QStringLiteral("CHECKALLBUDGET"), quarterly::allTypesCheckText());
    finishLayout();
}

bool QuarterBreakdownDialog::CHECKALLBUDGET() const { return m_allTypes->isChecked(); }
void QuarterBreakdownDialog::setCHECKALLBUDGET(bool on) { m_allTypes->setChecked(on); }

void QuarterBreakdownDialog::CMB_PRINT()
{
    PRINT2();
}

void QuarterBreakdownDialog::PRINT2()
{
    const quarterly::TypeChoice choice = quarterly::readTypeChoice(m_list);
    breakdown::Input input;
    input.kind = m_kind;
    input.allTypes = CHECKALLBUDGET();
    // With nothing ticked and the all-types box clear, printing ends here without a run or
    // message.
    if (!input.allTypes && choice.ticked.isEmpty())
        return;
    // With the all-types box checked, every listed type is taken, ticked or not.
    input.selected = input.allTypes ? choice.listed : choice.ticked;
    input.typeList = choice.literals;
    input.budgetYear = shell::state().gcBudgetYear;
    input.asOfText = TXT_START_DATE();

    runReport([&](ReportRun &run) {
        run.connectByYear();
        const breakdown::Data data = breakdown::read(run, input);
        if (data.sums.isEmpty())
            return run.noData();
        if (!run.open(breakdown::templateName(), breakdown::copyName()))
            return;
        // Laid out first, so that the inserted rows hold every row.
        SheetImage image = breakdown::rows(data, input);
        // The rows the image fills from the first data row: a last row nine below kFirstRow gives
        // 10.
        const int filled = image.lastRow() - breakdown::kFirstRow + 1;
        run.planRows(breakdown::kInsertAt, filled, breakdown::kPreparedRows);
        // A name longer than its room wraps, its row as tall as its lines.
        wrappedrows::fitOutline(image, *run.sheet().workbook(), 1, breakdown::kFirstRow, breakdown::kFirstRow);
        run.write(image);
        run.removeUnfilledRows(breakdown::kFirstRow, breakdown::kPreparedRows, filled);
        run.show();
    });
}
