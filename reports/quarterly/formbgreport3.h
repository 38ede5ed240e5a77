#pragma once
// FORMBGREPORT3: the quarterly disbursement report by output
// (quarterbreakdowndialog.h).
#include "reports/quarterly/quarterbreakdowndialog.h"

class FORMBGREPORT3 : public QuarterBreakdownDialog
{
    Q_OBJECT
public:
    explicit FORMBGREPORT3(QWidget *owner = nullptr);
};
