#pragma once
// FORMIBGREPORT7 (menu 22608): the request summary by plan, output and
// project, with the expense mark of each request project (plansummary.h),
// for one budget type over every department or one, into "IBGReport7_p.xls".
// The dialog of FORMIBGREPORT4 with the department box enabled.
#include "reports/request/formibgreport4.h"

class FORMIBGREPORT7 : public FORMIBGREPORT4
{
    Q_OBJECT
public:
    using FORMIBGREPORT4::FORMIBGREPORT4;

    // The boxes as FORMIBGREPORT4 fills them, the department box enabled.
    void POSTINIT() override;

public slots:
    void CMB_PRINT() override;
};
