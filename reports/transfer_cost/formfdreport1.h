#pragma once
// FORMFDREPORT1: the expense report dialog (year combo box, a check box that
// the report by department keeps hidden, the print button) and its own
// report by department into "FDReport1.xls". FORMFDREPORT2, FORMFDREPORT3 and
// FORMFDREPORT4 are the same dialog for the other expense reports. The
// year picks the database: the current budget year the main one, any other
// year its own (shell/yeardatabase.h). The rows: expensereport.h.
#include "reports/common/reportdialog.h"
#include "reports/transfer_cost/expensereport.h"

class QCheckBox;

class FORMFDREPORT1 : public ReportDialog
{
    Q_OBJECT
public:
    explicit FORMFDREPORT1(QWidget *owner = nullptr);

    QCheckBox *checkBox() const { return m_check; }
    bool CHECKBOX1() const;
    void setCHECKBOX1(bool ticked);
    // The chosen year (the value of CBB_BGYEAR).
    QString year() const;

public slots:
    void CMB_PRINT() override;

protected:
    FORMFDREPORT1(QWidget *owner, const QString &objectName, const QString &caption);
    // Shows the check box, ticked, with its caption.
    void showCheckBox(const QString &caption);
    // Prints one of the reports by department, output, account or item.
    void printSummary(expense::Kind kind);

private:
    QCheckBox *m_check;
};
