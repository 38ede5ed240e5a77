#pragma once
// The dialog that FORMBGREPORT3 (by output) and FORMBGREPORT6 (by expense
// type) share: the as-of date (today, shown only: its edit and "?" button
// are disabled), the budget-type check list LISTVIEW1, CHECKALLBUDGET and
// the print button. PRINT2 prints the ticked types, or every listed type
// with CHECKALLBUDGET; with neither it does nothing. The rows:
// breakdownreport.h.
#include "reports/common/reportdialog.h"
#include "reports/quarterly/breakdownreport.h"

class QCheckBox;
class QZ_LISTVIEW;

class QuarterBreakdownDialog : public ReportDialog
{
    Q_OBJECT
public:
    QuarterBreakdownDialog(QWidget *owner, const QString &objectName, const QString &caption, breakdown::Kind kind);

    bool CHECKALLBUDGET() const;
    void setCHECKALLBUDGET(bool on);
    QZ_LISTVIEW *LISTVIEW1() const { return m_list; }

public slots:
    void CMB_PRINT() override;
    void PRINT2();

private:
    breakdown::Kind m_kind;
    QZ_LISTVIEW *m_list;
    QCheckBox *m_allTypes;
};
