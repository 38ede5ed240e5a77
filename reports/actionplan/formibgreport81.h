#pragma once
// FORMIBGREPORT81: the action-plan summary by budget source (menu 22610), into
// "IBGReport8.xls" (sourcesummary.h).
// The dialog and its filling step are those of FORMIBGREPORT8.
#include "reports/actionplan/formibgreport8.h"

class FORMIBGREPORT81 : public FORMIBGREPORT8
{
    Q_OBJECT
public:
    explicit FORMIBGREPORT81(QWidget *owner = nullptr);

public slots:
    void CMB_PRINT() override;
    void PRINT1() override;
};
