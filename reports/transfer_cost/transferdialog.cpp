/*
 * Builds the dialog shared by the transfer reports and runs their printing. The constructor adds
 * two date rows, each with a "?" picker, and a budget-type combo; subclasses then add their own
 * rows, call finishTransferLayout, and supply fillInput and frame. CMB_PRINT gathers the dates,
 * the budget type and the subclass filters into a transfers::Input. Inside runReport it reads the
 * rows, opens the frame's workbook, plans room for the rows, writes the sheet image with wrapped
 * name columns and removes unused prepared rows.
 */
#include "reports/transfer_cost/transferdialog.h"

#include "controls/calendardlg.h"
#include "reports/common/asofdate.h"
#include "reports/common/wrappedrows.h"
#include "shell/formstyle.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QColor kPaleCyan(206, 255, 255);

QLineEdit *dateEdit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setFont(reportform::angsanaFont());
    asof::makeChristianDateEdit(e);
    return e;
}

// autoDefault is off so that pressing Enter in the dialog does not press a picker button.
QPushButton *findButton(QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(QStringLiteral("?"), parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// A QDate is formatted with the day and month zero-padded and a four-digit year; any other value
// goes through QVariant::toString, so typed text passes through unchanged.
QString shown(const QVariant &date)
{
    if (date.typeId() == QMetaType::QDate)
        return date.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return date.toString();
}

void pick(QWidget *dialog, QLineEdit *edit)
{
    // Only a Show() result of 1 replaces the edit's text; any other result keeps what is already
    // there.
    CALENDARDLG picker(dialog);
    if (picker.Show() == 1)
        edit->setText(shown(picker.SELECTDATE()));
}

} // namespace

TransferReportDialog::TransferReportDialog(QWidget *owner, const QString &objectName, const QString &caption)
    : ReportDialog(owner, objectName, caption, Rows{})
{
    m_from = dateEdit(this, QStringLiteral("REP_DATE"));
    m_to = dateEdit(this, QStringLiteral("REP_DATE1"));
    QPushButton *findFrom = findButton(this, QStringLiteral("FIND_DATE"));
    QPushButton *findTo = findButton(this, QStringLiteral("FIND_DATE1"));
    connect(findFrom, &QPushButton::clicked, this, &TransferReportDialog::FIND_DATE);
    connect(findTo, &QPushButton::clicked, this, &TransferReportDialog::FIND_DATE1);
    QLabel *until = reportform::label(this, QStringLiteral("FIXEDTEXT3"), QStringLiteral("ถึง"));
    addRow(QStringLiteral("FIXEDTEXT1"), QStringLiteral("วันที่ออกรายงาน"), m_from, {findFrom, until, m_to, findTo});

    auto *type = new QComboBox(this);
    type->setObjectName(QStringLiteral("CBB_BGTYPE"));
    type->setFont(reportform::angsanaFont());
    type->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Each entry pairs the shown name with a code stored as item data; comboValue reads that code,
    // and transfers::sql compares it with the first letter of Act_Id, with "0" adding no filter.
    const char *const types[][2] = {{"ทุกประเภทงบ", "0"},
                                    {"งบประมาณแผ่นดิน", "1"},
                                    {"งบเงินรายได้", "2"},
                                    {"โครงการพิเศษ", "4"},
                                    {"งบแผ่นดิน(กันเหลื่อมปี)", "5"},
                                    {"งบเงินรายได้(กันเหลื่อมปี)", "6"},
                                    {"งบแผ่นดิน (เบิกแทนกัน)", "7"},
                                    {"รายได้อื่น", "B"},
                                    {"เงินรับฝาก", "Z"}};
    for (const auto &t : types)
        type->addItem(QString::fromUtf8(t[0]), QString::fromUtf8(t[1]));
    setComboValue(type, QStringLiteral("0"));
    addRow(QStringLiteral("FIXEDTEXT11"), QStringLiteral("ประเภทงบ"), type);
}

// The labels are coloured one by one after finishLayout, so every label present by then gets the
// pale cyan as well as the dialog.
void TransferReportDialog::finishTransferLayout()
{
    finishLayout();
    shell::setBackground(this, kPaleCyan);
    for (QLabel *l : findChildren<QLabel *>())
        shell::setBackground(l, kPaleCyan);
}

QString TransferReportDialog::REP_DATE() const
{
    return m_from->text();
}

QString TransferReportDialog::REP_DATE1() const
{
    return m_to->text();
}

void TransferReportDialog::setREP_DATE(const QVariant &date)
{
    m_from->setText(shown(date));
}

void TransferReportDialog::setREP_DATE1(const QVariant &date)
{
    m_to->setText(shown(date));
}

void TransferReportDialog::FIND_DATE()
{
    pick(this, m_from);
}

void TransferReportDialog::FIND_DATE1()
{
    pick(this, m_to);
}

void TransferReportDialog::CMB_PRINT()
{
    transfers::Input input;
    input.fromText = REP_DATE();
    input.toText = REP_DATE1();
    // Both dates first: an empty or impossible one, or one with a year
    // outside 1957-2099 (a Buddhist-era year typed by habit), reads nothing.
    if (!asof::takeRange(this, m_from, m_to, &input.from, &input.to))
        return;
    // The combo is found by the object name given to it in the constructor.
    input.budgetType = comboValue(findChild<QComboBox *>(QStringLiteral("CBB_BGTYPE")));
    // The subclass filters are filled only after both dates are accepted.
    fillInput(input);
    runReport([&](ReportRun &run) {
        // The connection is made inside the run, before transfers::read selects through it.
        run.connect(std::make_unique<DB_MIS1>());
        const RowSet rows = transfers::read(run, input);
        // An empty result ends in noData() before any workbook is opened.
        if (rows.isEmpty())
            return run.noData();
        const TemplateFrame &f = frame();
        if (!run.open(f))
            return;
        run.planRows(f.insertAt, int(rows.size()), f.prepared);
        // A name longer than its column wraps in it, its row as tall as its lines.
        SheetImage image = transfers::rows(rows, input);
        // Image columns 4, 5 and 6 hold the giving side's name, department and item, and 9 and 10
        // hold the receiving side's name and department, as transfers::rows places them.
        wrappedrows::fitRows(image, {4, 5, 6, 9, 10}, *run.sheet().workbook(), f.firstRow, f.firstRow);
        run.write(image);
        // The prepared rows that are left unfilled are removed; for example, 15 rows written into
        // 22 prepared leave 7 rows to remove.
        run.removeUnfilledRows(f.firstRow, f.prepared, int(rows.size()));
        run.show();
    });
}
