#pragma once
// RequestDialog: the dialog of the budget-request and action-plan summaries
// that offer a budget type and a department: FORMIBGREPORT4
// (reports/request), from which FORMIBGREPORT5 to 7 and the FORMIBGREPORT8
// family (reports/actionplan) derive.
//
// The dialog has three combo boxes, CBB_BGYEAR ("ปีงบประมาณ", label
// FIXEDTEXT10), CBB_BGTYPE ("ประเภทงบ", FIXEDTEXT11) and CBB_DEP_ID
// ("หน่วยงาน", FIXEDTEXT12), and the print button CMB_PRINT.
//
// The constructor only builds the controls. Filling them is POSTINIT(), which
// a subclass may replace; a constructor cannot call the subclass's version,
// so whoever creates the dialog calls POSTINIT() right after construction.
// createRequestForm<Form>(owner) does both, and registerRequestForm<Form>
// registers a class for the main menu that way:
//
//     class FORMIBGREPORT6 : public FORMIBGREPORT4
//     {
//     public:
//         using FORMIBGREPORT4::FORMIBGREPORT4;
//         void POSTINIT() override
//         {
//             fillYears();
//             fillBudgetTypes();
//             fillDepartments();                     // "ทุกหน่วยงาน" + mis.Department
//             departmentCombo()->setEnabled(true);
//         }
//         void CMB_PRINT() override { ... budgetTypeValue(), departmentValue() ... }
//     };
//     registerRequestForm<FORMIBGREPORT6>(registry, "FORMIBGREPORT6");
//
// The default POSTINIT fills the year ("2561", "2562"; "2562"), the budget
// types ("งบแผ่นดิน" 1, "งบเงินรายได้" 2, "โครงการพิเศษ" 4; "1") and the
// departments of the request database (DB_MIS2) after "ทุกหน่วยงาน" (value
// "*****"), and disables the department box.
#include "reports/common/reportdialog.h"
#include "shell/formregistry.h"

#include <QString>

class QComboBox;

class RequestDialog : public ReportDialog
{
    Q_OBJECT
public:
    RequestDialog(QWidget *owner, const QString &objectName, const QString &caption);

    // The filling step; called once after construction (createRequestForm).
    virtual void POSTINIT();

    QComboBox *departmentCombo() const { return m_department; }

    // Values and shown texts of the chosen items (the typed text when the
    // user typed one that is no item).
    QString yearValue() const;
    QString budgetTypeValue() const;
    QString budgetTypeText() const;
    QString departmentValue() const;
    QString departmentText() const;

    // The department value that stands for every department.
    static QString allDepartments() { return QStringLiteral("*****"); }
    // The default select of the department box.
    static QString departmentSql() { return QStringLiteral("select Dep_Id,Dep_Name from mis.Department order by Dep_Id"); }

protected:
    // The pieces of the filling step, for subclasses that replace POSTINIT.
    // Year box: "2561", "2562" (each its own value); value "2562".
    void fillYears();
    // Budget-type box: "งบแผ่นดิน" 1, "งบเงินรายได้" 2, "โครงการพิเศษ" 4; value "1".
    void fillBudgetTypes();
    // Department box: "ทุกหน่วยงาน" ("*****"), then one item per row of the
    // select (Dep_Id, Dep_Name) on the request database (DB_MIS2), name and
    // id trimmed; value "*****". A failed read leaves "ทุกหน่วยงาน" alone (and
    // is told, foundation/dbaccess/readfailure.h).
    void fillDepartments(const QString &sql = departmentSql());

private:
    QComboBox *m_department;
};

// Creates a dialog of the family, names it after its class (the dialog's
// name is its base's unless the subclass sets its own) and runs its filling
// step.
template <class Form>
Form *createRequestForm(QWidget *owner = nullptr)
{
    auto *form = new Form(owner);
    form->setObjectName(QString::fromLatin1(form->metaObject()->className()));
    form->POSTINIT();
    return form;
}

// Registers a dialog of the family, named className as the main menu
// expects, whose filling step runs right after its construction.
template <class Form>
void registerRequestForm(shell::FormRegistry &registry, const QString &className)
{
    registry.add(className, [className](QWidget *owner) -> QDialog * {
        auto *form = new Form(owner);
        form->setObjectName(className);
        form->POSTINIT();
        return form;
    });
}
