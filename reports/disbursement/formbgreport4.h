#pragma once
// FORMBGREPORT4: the disbursement report by project as of a date, for every
// budget type at once, into "BGReport4.xls": one row per main activity and
// department under faculty, department and budget-type headers.
// FORMBGREPORT5 (formbgreport5.h) is the same dialog for the report by
// sub-activity, which lists each main activity's sub-activities under it.
// The reports' rows: projectreport.h.
#include "reports/common/reportdialog.h"

class FORMBGREPORT4 : public ReportDialog
{
    Q_OBJECT
public:
    explicit FORMBGREPORT4(QWidget *owner = nullptr);

public slots:
    void CMB_PRINT() override;

protected:
    // bySubActivity: the dialog of FORMBGREPORT5.
    FORMBGREPORT4(QWidget *owner, bool bySubActivity);

private:
    bool m_bySubActivity;
};
