#pragma once
// FORMBGFREPORT1: the GF code comparison of a budget year into
// "BGFReport1.xls". The year picks the database (shell/yeardatabase.h) and
// the procurement heads read. The rows: gfcodereport.h.
#include "reports/common/reportdialog.h"

class FORMBGFREPORT1 : public ReportDialog
{
    Q_OBJECT
public:
    explicit FORMBGFREPORT1(QWidget *owner = nullptr);

public slots:
    void CMB_PRINT() override;
};
