#include "reports/request/formibgreport4.h"

#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/dialect.h"
#include "foundation/dbaccess/query.h"
#include "foundation/numbers.h"
#include "reports/request/summaryrows.h"

#include <QComboBox>

FORMIBGREPORT4::FORMIBGREPORT4(QWidget *owner)
    : ReportDialog(owner, QStringLiteral("FORMIBGREPORT4"), QStringLiteral("สรุปคำขอเงินงบประมาณ"),
                   Rows{.year = true, .budgetType = true})
{
    // An editable drop-down box like the year and budget-type boxes.
    m_department = new QComboBox(this);
    m_department->setObjectName(QStringLiteral("CBB_DEP_ID"));
    m_department->setEditable(true);
    m_department->setInsertPolicy(QComboBox::NoInsert);
    m_department->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_department->setFont(reportform::angsanaFont());
    addRow(QStringLiteral("FIXEDTEXT12"), QStringLiteral("หน่วยงาน"), m_department);
    finishLayout();
}

void FORMIBGREPORT4::POSTINIT()
{
    fillYears();
    fillBudgetTypes();
    fillDepartments();
    m_department->setEnabled(false);
}

void FORMIBGREPORT4::fillYears()
{
    QComboBox *year = yearCombo();
    year->clear();
    year->addItem(QStringLiteral("2561"), QStringLiteral("2561"));
    year->addItem(QStringLiteral("2562"), QStringLiteral("2562"));
    setComboValue(year, QStringLiteral("2562"));
}

void FORMIBGREPORT4::fillBudgetTypes()
{
    QComboBox *type = budgetTypeCombo();
    type->clear();
    type->addItem(QStringLiteral("งบแผ่นดิน"), QStringLiteral("1"));
    type->addItem(QStringLiteral("งบเงินรายได้"), QStringLiteral("2"));
    type->addItem(QStringLiteral("โครงการพิเศษ"), QStringLiteral("4"));
    setComboValue(type, QStringLiteral("1"));
}

void FORMIBGREPORT4::fillDepartments(const QString &sql)
{
    m_department->clear();
    m_department->addItem(QStringLiteral("ทุกหน่วยงาน"), allDepartments());
    const RowSet rows = QZ_SQLSELECTDBTOARRAY(sql, new DB_MIS2, {}, true);
    for (const Row &r : rows) {
        if (r.size() < 2)
            continue;
        m_department->addItem(QZ_ASSTRING(r.at(1)).trimmed(), QZ_ASSTRING(r.at(0)).trimmed());
    }
    setComboValue(m_department, allDepartments());
}

namespace {

// The value of the item whose text the box shows (a text typed over the
// list counts when it is an item's text); the typed text itself, a code in
// the upper case of the stored codes, when it is none of them.
QString valueOf(const QComboBox *combo)
{
    if (!combo)
        return QString();
    const QString text = combo->currentText();
    const int at = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at < 0)
        return dbaccess::typedCode(text);
    const QVariant value = combo->itemData(at);
    return value.isValid() ? value.toString() : text;
}

} // namespace

QString FORMIBGREPORT4::yearValue() const
{
    return valueOf(yearCombo());
}

QString FORMIBGREPORT4::budgetTypeValue() const
{
    return valueOf(budgetTypeCombo());
}

QString FORMIBGREPORT4::budgetTypeText() const
{
    return budgetTypeCombo()->currentText();
}

QString FORMIBGREPORT4::departmentValue() const
{
    return valueOf(m_department);
}

QString FORMIBGREPORT4::departmentText() const
{
    return m_department->currentText();
}

void FORMIBGREPORT4::CMB_PRINT()
{
    requestsummary::ByTypeInput input;
    input.budgetTypeValue = budgetTypeValue();
    input.budgetTypeText = budgetTypeText();
    runReport([&](ReportRun &run) { requestsummary::printByType(run, input); });
}
