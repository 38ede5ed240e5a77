/*
 * Builds the request dialog's department box beside the year and budget-type rows asked of the
 * base, fills all three, and maps what each box shows back to a stored value. POSTINIT must run
 * after construction: it fills the boxes and leaves the department box disabled. Every value
 * getter goes through valueOf, so text typed into an editable box still gives a value.
 */
#include "reports/common/requestdialog.h"

#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/dialect.h"
#include "foundation/dbaccess/query.h"
#include "foundation/numbers.h"

#include <QComboBox>

RequestDialog::RequestDialog(QWidget *owner, const QString &objectName, const QString &caption)
    : ReportDialog(owner, objectName, caption, Rows{.year = true, .budgetType = true})
{
    // An editable drop-down box like the year and budget-type boxes.
    m_department = new QComboBox(this);
    m_department->setObjectName(QStringLiteral("CBB_DEP_ID"));
    m_department->setEditable(true);
    // Typed text is never added as an item, so valueOf sees it as no item and falls back to a
    // typed code.
    m_department->setInsertPolicy(QComboBox::NoInsert);
    m_department->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_department->setFont(reportform::angsanaFont());
    addRow(QStringLiteral("FIXEDTEXT12"), QStringLiteral("หน่วยงาน"), m_department);
    finishLayout();
}

void RequestDialog::POSTINIT()
{
    fillYears();
    fillBudgetTypes();
    fillDepartments();
    // Disabled after filling, so "*****" stays chosen unless a subclass enables the box.
    m_department->setEnabled(false);
}

void RequestDialog::fillYears()
{
    QComboBox *year = yearCombo();
    year->clear();
    year->addItem(QStringLiteral("2561"), QStringLiteral("2561"));
    year->addItem(QStringLiteral("2562"), QStringLiteral("2562"));
    setComboValue(year, QStringLiteral("2562"));
}

void RequestDialog::fillBudgetTypes()
{
    QComboBox *type = budgetTypeCombo();
    type->clear();
    type->addItem(QStringLiteral("งบแผ่นดิน"), QStringLiteral("1"));
    type->addItem(QStringLiteral("งบเงินรายได้"), QStringLiteral("2"));
    type->addItem(QStringLiteral("โครงการพิเศษ"), QStringLiteral("4"));
    setComboValue(type, QStringLiteral("1"));
}

void RequestDialog::fillDepartments(const QString &sql)
{
    m_department->clear();
    // The first item carries allDepartments() as its data, so choosing it reads back as "*****".
    m_department->addItem(QStringLiteral("ทุกหน่วยงาน"), allDepartments());
    const RowSet rows = QZ_SQLSELECTDBTOARRAY(sql, new DB_MIS2, {}, true);
    for (const Row &r : rows) {
        // Rows with fewer than two columns are skipped rather than read past their end.
        if (r.size() < 2)
            continue;
        // Column 0 (Dep_Id) becomes the item's value and column 1 (Dep_Name) its text, both
        // trimmed.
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
    // The match is exact and case-sensitive, so "2562" finds its item but text differing only in
    // case does not.
    const int at = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at < 0)
        return dbaccess::typedCode(text);
    const QVariant value = combo->itemData(at);
    // An item without data reads as its own text.
    return value.isValid() ? value.toString() : text;
}

} // namespace

QString RequestDialog::yearValue() const
{
    return valueOf(yearCombo());
}

QString RequestDialog::budgetTypeValue() const
{
    return valueOf(budgetTypeCombo());
}

QString RequestDialog::budgetTypeText() const
{
    // The raw shown text, not passed through valueOf, so typed text comes back as typed.
    return budgetTypeCombo()->currentText();
}

QString RequestDialog::departmentValue() const
{
    return valueOf(m_department);
}

QString RequestDialog::departmentText() const
{
    return m_department->currentText();
}
