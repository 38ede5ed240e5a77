#pragma once
// The dialog of the transfer reports (FORMTRREPORT1, FORMTRREPORT2): the date
// range "วันที่ออกรายงาน ... ถึง ..." with a date picker "?" beside each edit,
// the budget type, and the report's own rows; on the pale cyan RGB 206, 255,
// 255. The edits hold "dd/mm/yyyy" with the Christian year (the picker puts
// the chosen date there; the tooltip gives the hint). Printing takes both
// dates first, as the other dialogs with date fields do (asofdate.h): an
// empty or impossible date, or a year outside 1957-2099 (a Buddhist-era year
// typed by habit), reads nothing and shows "ไม่พบข้อมูลที่ต้องการ!", as dates
// that find nothing do; the refused edit then takes the focus and shows its
// hint. The rows: transferreport.h.
#include "reports/common/reportdialog.h"
#include "reports/transfer_cost/transferreport.h"

#include <QDate>

class QLineEdit;

class TransferReportDialog : public ReportDialog
{
    Q_OBJECT
public:
    // The date edits: a date value is shown "dd/mm/yyyy"; the texts as typed.
    QString REP_DATE() const;
    QString REP_DATE1() const;
    void setREP_DATE(const QVariant &date);
    void setREP_DATE1(const QVariant &date);

public slots:
    void FIND_DATE();
    void FIND_DATE1();
    void CMB_PRINT() override;

protected:
    TransferReportDialog(QWidget *owner, const QString &objectName, const QString &caption);
    // After the report's own rows: the look, the print button.
    void finishTransferLayout();
    // The report's own filters (department, direction).
    virtual void fillInput(transfers::Input &input) const = 0;
    // The frame of the report's workbook.
    virtual const TemplateFrame &frame() const = 0;

private:
    QLineEdit *m_from;
    QLineEdit *m_to;
};
