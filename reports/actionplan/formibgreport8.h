#pragma once
// FORMIBGREPORT8: the action-plan summary (menu 22609), and the dialog of
// every action-plan summary: FORMIBGREPORT81 (by budget source), 82 (by
// tactic and KPI) and 83 (by budget source, with the activity detail) keep
// its filling step and replace only the print.
//
// It is the request-summary dialog FORMIBGREPORT4 (reports/request), whose
// constructor it keeps, with the caption "รายงานสรุปแผนปฏิบัติราชการ"; its own
// filling step (POSTINIT, which the factory calls after construction:
// registerRequestForm) fills the year box ("2561", "2562"; "2562"), the
// budget-type box ("ทุกงบประมาณ" 0, "งบแผ่นดิน" 1, "งบเงินรายได้" 2,
// "โครงการพิเศษ" 4; "0", disabled) and the department box with "ทุกหน่วยงาน"
// (*****) and the faculties of the request database. Only the department box
// is read: "*****" reports every request activity, a faculty the activities
// of its departments. The request data carry no year.
#include "reports/request/formibgreport4.h"

class FORMIBGREPORT8 : public FORMIBGREPORT4
{
    Q_OBJECT
public:
    explicit FORMIBGREPORT8(QWidget *owner = nullptr);

    void POSTINIT() override;

    // The faculties of the department box.
    static QString facultySql()
    {
        return QStringLiteral("select Dep_Id,Dep_Name from mis.Department where dep_id like '__000' order by Dep_Id");
    }

public slots:
    void CMB_PRINT() override;
    // Builds and shows the report (strategysummary.h).
    virtual void PRINT1();
};
