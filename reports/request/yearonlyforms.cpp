/*
 * Dialogs that show only a year choice, each printing one request summary. The shared base fills
 * the year list, selects its default and then completes the layout. Each subclass passes its name
 * and caption and, on print, hands runReport a call into requestsummary, which reads no dialog
 * value.
 */
#include "reports/request/yearonlyforms.h"

#include "reports/request/summaryrows.h"

#include <QComboBox>

namespace {
const QString kBySourceCaption = QStringLiteral("รายงานสรุปตามยุทธศาสตร์ (จำแนกตามแหล่งงบประมาณ)");
}

YearOnlyRequestDialog::YearOnlyRequestDialog(QWidget *owner, const QString &name, const QString &caption)
    : ReportDialog(owner, name, caption, Rows{.year = true})
{
    // The items go in before setComboValue so the default has an entry to select; finishLayout
    // comes last, once the combo is filled.
    yearCombo()->addItem(QStringLiteral("2561"), QStringLiteral("2561"));
    yearCombo()->addItem(QStringLiteral("2562"), QStringLiteral("2562"));
    setComboValue(yearCombo(), QStringLiteral("2562"));
    finishLayout();
}

QString YearOnlyRequestDialog::yearValue() const
{
    // This returns the shown text rather than the item data; the two are equal for both items
    // added here.
    return yearCombo()->currentText();
}

FORMIBGREPORT1::FORMIBGREPORT1(QWidget *owner)
    : YearOnlyRequestDialog(owner, QStringLiteral("FORMIBGREPORT1"), QStringLiteral("รายงานสรุปตามยุทธศาสตร์"))
{
}

void FORMIBGREPORT1::CMB_PRINT()
{
    runReport([](ReportRun &run) { requestsummary::printByStrategy(run); });
}

FORMIBGREPORT2::FORMIBGREPORT2(QWidget *owner)
    : YearOnlyRequestDialog(owner, QStringLiteral("FORMIBGREPORT2"), kBySourceCaption)
{
}

void FORMIBGREPORT2::CMB_PRINT()
{
    runReport([](ReportRun &run) { requestsummary::printBySource(run); });
}

FORMIBGREPORT3::FORMIBGREPORT3(QWidget *owner)
    : YearOnlyRequestDialog(owner, QStringLiteral("FORMIBGREPORT3"), kBySourceCaption)
{
}

void FORMIBGREPORT3::CMB_PRINT()
{
    runReport([](ReportRun &run) { requestsummary::printBySourceStrategy(run); });
}
