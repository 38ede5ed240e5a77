#pragma once
// FORMIBGREPORT4: the request-summary dialog "สรุปคำขอเงินงบประมาณ" (menu
// 22605), the dialog of the request family (reports/common/requestdialog.h)
// with its default filling step, and the base of FORMIBGREPORT5, 6 and 7 and
// of the action-plan summaries (FORMIBGREPORT8, reports/actionplan). Its
// print is the summary by budget type, department and request project
// (summaryrows.h).
#include "reports/common/requestdialog.h"

class FORMIBGREPORT4 : public RequestDialog
{
    Q_OBJECT
public:
    explicit FORMIBGREPORT4(QWidget *owner = nullptr);

public slots:
    // The summary by budget type, department and request project.
    void CMB_PRINT() override;
};
