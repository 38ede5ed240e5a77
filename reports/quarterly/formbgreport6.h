#pragma once
// FORMBGREPORT6: the quarterly disbursement report by expense type
// (quarterbreakdowndialog.h).
#include "reports/quarterly/quarterbreakdowndialog.h"

class FORMBGREPORT6 : public QuarterBreakdownDialog
{
    Q_OBJECT
public:
    explicit FORMBGREPORT6(QWidget *owner = nullptr);
};
