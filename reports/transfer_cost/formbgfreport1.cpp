#include "reports/transfer_cost/formbgfreport1.h"

#include "reports/common/wrappedrows.h"
#include "reports/transfer_cost/gfcodereport.h"

#include <QComboBox>

FORMBGFREPORT1::FORMBGFREPORT1(QWidget *owner)
    : ReportDialog(owner, QStringLiteral("FORMBGFREPORT1"), QStringLiteral("รายการเปรียบเทียบรหัส ระบบ GFMIS"),
                   Rows{.year = true})
{
    // Only the listed years: the year picks a database by its name.
    yearCombo()->setEditable(false);
    for (const char *y : {"2561", "2562"})
        yearCombo()->addItem(QLatin1String(y), QLatin1String(y));
    setComboValue(yearCombo(), QStringLiteral("2562"));
    finishLayout();
}

void FORMBGFREPORT1::CMB_PRINT()
{
    const QString year = comboValue(yearCombo());
    runReport([&](ReportRun &run) {
        run.connectByYear(year);
        const RowSet rows = gfcode::read(run, year);
        if (rows.isEmpty())
            return run.noData();
        const TemplateFrame &frame = gfcode::kFrame;
        if (!run.open(frame))
            return;
        run.planRows(frame.insertAt, int(rows.size()), frame.prepared);
        // A name longer than its column wraps in it, its row as tall as its lines.
        SheetImage image = gfcode::rows(rows);
        wrappedrows::fitRows(image, {2, 4, 6, 8, 17, 18, 19, 20}, *run.sheet().workbook(), frame.firstRow, frame.firstRow);
        run.write(image);
        run.removeUnfilledRows(frame.firstRow, frame.prepared, int(rows.size()));
        run.show();
    });
}
