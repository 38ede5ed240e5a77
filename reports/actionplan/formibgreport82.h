#pragma once
// FORMIBGREPORT82: the action-plan summary by tactic and KPI, into "IBGReport8.xls"
// (tacticsummary.h). The main menu keeps its command 22611 disabled.
// The dialog and its filling step are those of FORMIBGREPORT8.
#include "reports/actionplan/formibgreport8.h"

class FORMIBGREPORT82 : public FORMIBGREPORT8
{
    Q_OBJECT
public:
    explicit FORMIBGREPORT82(QWidget *owner = nullptr);

public slots:
    void CMB_PRINT() override;
    void PRINT1() override;
};
