/*
 * A dialog that collects the four planned quarter shares and two switches, checks the shares and
 * runs the plan-against-result report. The constructor builds one validated edit per quarter with
 * a percent label, adds the two check boxes and fills in the default shares through POSTINIT.
 * CMB_PRINT reads each share as hundredths of a percent and calls PRINT1 only when all four are
 * readable and add up to exactly 10000. PRINT1 packs the dialog's state into a planresult::Input,
 * and planresult then reads, lays out and writes the rows through a single ReportRun.
 */
#include "reports/quarterly/formbgreport7.h"

#include "reports/common/asofdate.h"
#include "reports/common/wrappedrows.h"
#include "shell/sharedstate.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

FORMBGREPORT7::FORMBGREPORT7(QWidget *owner)
    : ReportDialog(owner, QStringLiteral("FORMBGREPORT7"), QStringLiteral("รายงานการเบิกจ่ายงบประมาณ แผน/ผล"), Rows{})
{
    // Picture "99.99": at most two digits before and two after the point.
    static const QRegularExpression picture(QStringLiteral("\\d{0,2}(\\.\\d{0,2})?"));
    // The caption and percent-label object names are indexed by quarter minus one; both arrays
    // stay four long, in step with m_shares.
    const char *labels[] = {"FIXEDTEXT9", "FIXEDTEXT12", "FIXEDTEXT14", "FIXEDTEXT16"};
    const char *percents[] = {"FIXEDTEXT10", "FIXEDTEXT11", "FIXEDTEXT13", "FIXEDTEXT15"};
    for (int q = 0; q < 4; ++q) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("TXT_PER%1").arg(q + 1));
        edit->setFont(reportform::angsanaFont());
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The validator also accepts partial texts such as "", "5." or ".", so hundredths must
        // still read them.
        edit->setValidator(new QRegularExpressionValidator(picture, edit));
        // Sized for a seven-character sample plus 16 pixels, which is wider than the five
        // characters a valid share can have.
        edit->setMinimumWidth(QFontMetrics(edit->font()).horizontalAdvance(QStringLiteral("000.000")) + 16);
        QLabel *percent = reportform::label(this, QLatin1String(percents[q]), QStringLiteral("%"));
        percent->setFont(reportform::angsanaFont());
        percent->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QLabel *caption = addRow(QLatin1String(labels[q]), QStringLiteral("กำหนดแผนไตรมาส %1").arg(q + 1), edit, {percent});
        caption->setFont(reportform::angsanaFont());
        // Only the constructor fills m_shares; share and setShare take quarters 1 to 4 and
        // subtract one.
        m_shares[q] = edit;
    }
    m_projectPlans = addCheckBox(QStringLiteral("CHECKBOX1"), QStringLiteral("ใช้แผนตามโครงการ"));
    m_systemDates = addCheckBox(QStringLiteral("CHECKBOX2"), QStringLiteral("ใช้วันที่ตามระบบ"));
    finishLayout();
    POSTINIT();
}

void FORMBGREPORT7::POSTINIT()
{
    // These defaults add up to 100.00, so the print button works without any edit.
    const char *defaults[] = {"25.00", "30.00", "25.00", "20.00"};
    for (int q = 0; q < 4; ++q)
        m_shares[q]->setText(QLatin1String(defaults[q]));
}

QString FORMBGREPORT7::share(int quarter) const
{
    return m_shares[quarter - 1]->text();
}

void FORMBGREPORT7::setShare(int quarter, const QString &text)
{
    m_shares[quarter - 1]->setText(text);
}

bool FORMBGREPORT7::CHECKBOX1() const { return m_projectPlans->isChecked(); }
void FORMBGREPORT7::setCHECKBOX1(bool on) { m_projectPlans->setChecked(on); }
bool FORMBGREPORT7::CHECKBOX2() const { return m_systemDates->isChecked(); }
void FORMBGREPORT7::setCHECKBOX2(bool on) { m_systemDates->setChecked(on); }

int FORMBGREPORT7::hundredths(const QString &text)
{
    // The whole text must match: up to two integer digits and up to two decimals, with spaces
    // allowed around them. Either part may be empty, so "" and "." read as 0.
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d{0,2})(?:\\.(\\d{0,2}))?\\s*$"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return -1;
    // The decimals are padded to two digits: "5.5" gives 5*100 + 50 = 550, and "12.07" gives 1207.
    const QString fraction = (m.captured(2) + QStringLiteral("00")).left(2);
    return m.captured(1).toInt() * 100 + fraction.toInt();
}

void FORMBGREPORT7::CMB_PRINT()
{
    // Compared in whole hundredths: 15.37 + 79.93 + 0.14 + 4.56 is 100.
    int sum = 0;
    // Any unreadable share, or a total other than 10000, ends the slot with no message.
    for (int q = 1; q <= 4; ++q) {
        const int h = hundredths(share(q));
        if (h < 0)
            return;
        sum += h;
    }
    if (sum == 10000)
        PRINT1();
}

void FORMBGREPORT7::PRINT1()
{
    planresult::Input input;
    input.projectPlans = CHECKBOX1();
    input.systemDates = CHECKBOX2();
    for (int q = 0; q < 4; ++q)
        input.shares[q] = qMax(0, hundredths(share(q + 1)));
    // The budget year comes from the shared shell state, not from this dialog.
    input.budgetYear = shell::state().gcBudgetYear;
    input.todayText = asof::todayText();

    runReport([&](ReportRun &run) {
        run.connectByYear();
        const RowSet rows = planresult::read(run, input);
        // With no rows, only the no-data message is shown and no workbook is opened.
        if (rows.isEmpty())
            return run.noData();
        if (!run.open(planresult::templateName(), planresult::copyName()))
            return;
        // The rows are laid out first, so that the inserted rows hold them all.
        SheetImage image = planresult::rows(rows, input);
        // filled counts the sheet rows from the first data row through the last row the image
        // uses, so it includes the header, empty and total rows. For example, a first row of 4 and
        // a last row of 20 give 17.
        const int filled = image.lastRow() - planresult::kFirstRow + 1;
        // The prepared block is sized to filled before anything is written.
        run.planRows(planresult::kInsertAt, filled, planresult::kPreparedRows);
        // A name longer than its room wraps, its row as tall as its lines.
        wrappedrows::fitOutline(image, *run.sheet().workbook(), 1, planresult::kFirstRow, planresult::kFirstRow);
        run.write(image);
        // After the write, the prepared rows beyond filled are removed.
        run.removeUnfilledRows(planresult::kFirstRow, planresult::kPreparedRows, filled);
        run.show();
    });
}
