#pragma once
// FORMFDREPORT3: the expense report by GF account (check box ticked, as it
// starts: "FDReport2.xls", with the account categories) or by GF expense
// item (cleared: "FDReport1.xls"), on the dialog of FORMFDREPORT1; both
// fill "FDReport2_p.xls".
#include "reports/transfer_cost/formfdreport1.h"

class FORMFDREPORT3 : public FORMFDREPORT1
{
    Q_OBJECT
public:
    explicit FORMFDREPORT3(QWidget *owner = nullptr);

    static int RRCHECKCELL(const QString &accountNo) { return expense::RRCHECKCELL(accountNo); }

public slots:
    void CMB_PRINT() override;
};
