#include "reports/transfer_cost/formfdreport1.h"

#include "reports/common/wrappedrows.h"

#include <QCheckBox>
#include <QComboBox>

FORMFDREPORT1::FORMFDREPORT1(QWidget *owner)
    : FORMFDREPORT1(owner, QStringLiteral("FORMFDREPORT1"), QStringLiteral("รายงานค่าใช้จ่าย (แยกตามหน่วยงาน)"))
{
}

FORMFDREPORT1::FORMFDREPORT1(QWidget *owner, const QString &objectName, const QString &caption)
    : ReportDialog(owner, objectName, caption, Rows{.year = true})
{
    // Only the listed years: the year picks a database by its name.
    yearCombo()->setEditable(false);
    for (const char *y : {"2561", "2562"})
        yearCombo()->addItem(QLatin1String(y), QLatin1String(y));
    setComboValue(yearCombo(), QStringLiteral("2562"));
    m_check = addCheckBox(QStringLiteral("CHECKBOX1"), QStringLiteral("ใช้หมวดรายจ่ายตามแผน"));
    m_check->hide();
    finishLayout();
}

bool FORMFDREPORT1::CHECKBOX1() const
{
    return m_check->isChecked();
}

void FORMFDREPORT1::setCHECKBOX1(bool ticked)
{
    m_check->setChecked(ticked);
}

QString FORMFDREPORT1::year() const
{
    return comboValue(yearCombo());
}

void FORMFDREPORT1::showCheckBox(const QString &caption)
{
    m_check->setText(caption);
    m_check->setChecked(true);
    m_check->show();
}

void FORMFDREPORT1::CMB_PRINT()
{
    printSummary(expense::Kind::Department);
}

void FORMFDREPORT1::printSummary(expense::Kind kind)
{
    const QString budgetYear = year();
    runReport([&](ReportRun &run) {
        run.connectByYear(budgetYear);
        const expense::Data data = expense::read(run, kind, budgetYear);
        if (data.rows.isEmpty())
            return run.noData();
        const TemplateFrame &frame = expense::frame(kind);
        if (!run.open(frame))
            return;
        run.planRows(frame.insertAt, int(data.rows.size()), frame.prepared);
        // A name longer than its column wraps in it, its row as tall as its lines.
        SheetImage image = expense::rows(data);
        wrappedrows::fitRows(image, {1}, *run.sheet().workbook(), frame.firstRow, frame.firstRow);
        run.write(image);
        // The totals row (and the account summary below it) moves up to the
        // last detail row.
        run.removeUnfilledRows(frame.firstRow, frame.prepared, int(data.rows.size()));
        if (kind == expense::Kind::Account)
            expense::placeSummary(run.sheet(), int(data.rows.size()));
        run.show();
    });
}
