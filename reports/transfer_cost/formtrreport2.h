#pragma once
// FORMTRREPORT2: every transfer between two dates, narrowed by budget type
// only, into "TFReport2.xls".
#include "reports/transfer_cost/transferdialog.h"

class FORMTRREPORT2 : public TransferReportDialog
{
    Q_OBJECT
public:
    explicit FORMTRREPORT2(QWidget *owner = nullptr);

protected:
    void fillInput(transfers::Input &) const override {}
    const TemplateFrame &frame() const override { return templateframes::TFReport2; }
};
