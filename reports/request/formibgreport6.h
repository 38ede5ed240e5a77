#pragma once
// FORMIBGREPORT6 (menu 22607): the request summary by strategy, plan and
// project (strategysummary.h), for one budget type over every
// department or one, into "IBGReport6_p.xls". The dialog of FORMIBGREPORT4
// with the department box enabled.
#include "reports/request/formibgreport4.h"

class FORMIBGREPORT6 : public FORMIBGREPORT4
{
    Q_OBJECT
public:
    using FORMIBGREPORT4::FORMIBGREPORT4;

    // The boxes as FORMIBGREPORT4 fills them, the department box enabled.
    void POSTINIT() override;

public slots:
    void CMB_PRINT() override;
};
