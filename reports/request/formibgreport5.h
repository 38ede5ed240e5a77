#pragma once
// FORMIBGREPORT5 (menu 22606): the request-summary dialog of FORMIBGREPORT4,
// printing the summary by budget type, faculty and department (no request
// projects) into "IBGReport5_p.xls" (summaryrows.h).
#include "reports/request/formibgreport4.h"

class FORMIBGREPORT5 : public FORMIBGREPORT4
{
    Q_OBJECT
public:
    explicit FORMIBGREPORT5(QWidget *owner = nullptr);

public slots:
    void CMB_PRINT() override;
};
