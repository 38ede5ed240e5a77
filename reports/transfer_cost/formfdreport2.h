#pragma once
// FORMFDREPORT2: the expense report by output, on the dialog of
// FORMFDREPORT1, into "FDReport2_p.xls" from "FDReport1.xls".
#include "reports/transfer_cost/formfdreport1.h"

class FORMFDREPORT2 : public FORMFDREPORT1
{
    Q_OBJECT
public:
    explicit FORMFDREPORT2(QWidget *owner = nullptr);

public slots:
    void CMB_PRINT() override;
};
