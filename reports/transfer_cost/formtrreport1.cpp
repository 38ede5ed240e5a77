/*
 * Adds a department combo box and an out/in choice to the transfer dialog, and passes both into
 * the transfer input through fillInput. The department list is read from mis.Department, in id
 * order, once, when the dialog is built.
 */
#include "reports/transfer_cost/formtrreport1.h"

#include "foundation/dbaccess/query.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

FORMTRREPORT1::FORMTRREPORT1(QWidget *owner)
    : TransferReportDialog(owner, QStringLiteral("FORMTRREPORT1"), QStringLiteral("รายการการโอนเงินแยกตามหน่วยงาน"))
{
    m_department = new QComboBox(this);
    m_department->setObjectName(QStringLiteral("CBB_DEP_ID"));
    m_department->setFont(reportform::angsanaFont());
    m_department->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The first entry, with value "*****", stands for every department and is the one selected at
    // the start.
    m_department->addItem(QStringLiteral("ทุกหน่วยงาน"), QStringLiteral("*****"));
    const RowSet deps = QZ_SQLSELECTDBTOARRAY(QStringLiteral("select Dep_Id,Dep_Name from mis.Department order by Dep_Id"),
                                              new DB_MIS1, {}, true);
    // Each entry shows the trimmed name and carries the trimmed id as its value.
    for (const Row &d : deps)
        m_department->addItem(textAt(d, 1).trimmed(), textAt(d, 0).trimmed());
    setComboValue(m_department, QStringLiteral("*****"));
    addRow(QStringLiteral("FIXEDTEXT12"), QStringLiteral("หน่วยงาน"), m_department);

    auto *group = new QGroupBox(QStringLiteral("ประเถทการโอน"), this);
    group->setObjectName(QStringLiteral("RGTTYPE1"));
    m_out = new QRadioButton(QStringLiteral("รายงานการโอนออก"), group);
    m_out->setObjectName(QStringLiteral("RTTYPE1"));
    m_in = new QRadioButton(QStringLiteral("รายงานการโอนเข้า"), group);
    m_in->setObjectName(QStringLiteral("RTTYPE2"));
    auto *buttons = new QHBoxLayout(group);
    buttons->addWidget(m_out);
    buttons->addWidget(m_in);
    buttons->addStretch(1);
    // Transfers out are chosen at the start.
    m_out->setChecked(true);
    addWide(group);
    finishTransferLayout();
}

QString FORMTRREPORT1::RGTTYPE1() const
{
    // "1" whenever transfers in is not checked.
    return m_in->isChecked() ? QStringLiteral("2") : QStringLiteral("1");
}

void FORMTRREPORT1::setRGTTYPE1(const QString &value)
{
    (value == QLatin1String("2") ? m_in : m_out)->setChecked(true);
}

void FORMTRREPORT1::fillInput(transfers::Input &input) const
{
    input.department = comboValue(m_department);
    input.direction = RGTTYPE1();
}
