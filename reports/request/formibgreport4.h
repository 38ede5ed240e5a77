#pragma once
// FORMIBGREPORT4: the request-summary dialog (menu 22605), and the base of
// the request and action-plan summaries that offer a budget type and a
// department: FORMIBGREPORT5 here, FORMIBGREPORT6 and 7 and the FORMIBGREPORT8
// family in their own areas.
//
// The dialog "สรุปคำขอเงินงบประมาณ" has three combo boxes, CBB_BGYEAR
// ("ปีงบประมาณ", label FIXEDTEXT10), CBB_BGTYPE ("ประเภทงบ", FIXEDTEXT11) and
// CBB_DEP_ID ("หน่วยงาน", FIXEDTEXT12), and the print button CMB_PRINT.
//
// The constructor only builds the controls. Filling them is POSTINIT(), which
// a subclass may replace; a constructor cannot call the subclass's version,
// so whoever creates the dialog calls POSTINIT() right after construction.
// createRequestForm<Form>(owner) does both, and registerRequestForm<Form>
// (requestforms.h) registers a class for the main menu that way:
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
// FORMIBGREPORT4's own POSTINIT fills the year ("2561", "2562"; "2562"), the
// budget types ("งบแผ่นดิน" 1, "งบเงินรายได้" 2, "โครงการพิเศษ" 4; "1") and the
// departments of the request database (DB_MIS2) after "ทุกหน่วยงาน" (value
// "*****"), and disables the department box. Its print is the summary by
// budget type, department and request project (requestsummary.h).
#include "reports/common/reportdialog.h"

#include <QString>

class QComboBox;

class FORMIBGREPORT4 : public ReportDialog
{
    Q_OBJECT
public:
    explicit FORMIBGREPORT4(QWidget *owner = nullptr);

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

public slots:
    // The summary by budget type, department and request project.
    void CMB_PRINT() override;

protected:
    // The pieces of the filling step, for subclasses that replace POSTINIT.
    // Year box: "2561", "2562" (each its own value); value "2562".
    void fillYears();
    // Budget-type box: "งบแผ่นดิน" 1, "งบเงินรายได้" 2, "โครงการพิเศษ" 4; value "1".
    void fillBudgetTypes();
    // Department box: "ทุกหน่วยงาน" ("*****"), then one item per row of the
    // select (Dep_Id, Dep_Name) on the request database (DB_MIS2), name and
    // id trimmed; value "*****". A failed read leaves "ทุกหน่วยงาน" alone.
    void fillDepartments(const QString &sql = departmentSql());

private:
    QComboBox *m_department;
};

// Creates a dialog of the family, names it after its class (the dialog's
// name is FORMIBGREPORT4's unless the subclass sets its own) and runs its
// filling step.
template <class Form>
Form *createRequestForm(QWidget *owner = nullptr)
{
    auto *form = new Form(owner);
    form->setObjectName(QString::fromLatin1(form->metaObject()->className()));
    form->POSTINIT();
    return form;
}
