#pragma once
// FORMFDREPORT4: the expense report by department and expense group into
// "FDReport4.xls", on the dialog of FORMFDREPORT1. The check box ticked
// (as it starts) takes the expense group from the sub-activity's plan
// (character 11 of its id), cleared from the expense item. The rows:
// expensegroupreport.h.
#include "reports/transfer_cost/formfdreport1.h"

class FORMFDREPORT4 : public FORMFDREPORT1
{
    Q_OBJECT
public:
    explicit FORMFDREPORT4(QWidget *owner = nullptr);

public slots:
    void CMB_PRINT() override;
};
