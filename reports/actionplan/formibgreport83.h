#pragma once
// FORMIBGREPORT83: the detailed action-plan summary: the summary by budget source
// with each activity's detail (RTF64 of the database component) in column
// 14, into "IBGReport83.xls" (sourcesummary.h), each row as tall as its
// detail's lines (reports/common/wrappedrows.h). The main menu keeps its
// command 22612 disabled.
// The dialog and its filling step are those of FORMIBGREPORT8.
#include "reports/actionplan/formibgreport8.h"

class FORMIBGREPORT83 : public FORMIBGREPORT8
{
    Q_OBJECT
public:
    explicit FORMIBGREPORT83(QWidget *owner = nullptr);

public slots:
    void CMB_PRINT() override;
    void PRINT1() override;
};
