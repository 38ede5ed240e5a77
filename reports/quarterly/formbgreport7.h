#pragma once
// FORMBGREPORT7: the quarterly plan-against-result report. The user sets the
// planned share of each quarter in percent (25, 30, 25, 20 at the start),
// may take the plans of the sub-activities instead (CHECKBOX1) and count
// disbursements by their posting date (CHECKBOX2), and presses
// "แสดง/พิมพ์ รายงาน". The shares must add up to exactly 100.00; otherwise the
// button does nothing. The report's rows: planresultreport.h.
#include "reports/common/reportdialog.h"
#include "reports/quarterly/planresultreport.h"

class QCheckBox;
class QLineEdit;

class FORMBGREPORT7 : public ReportDialog
{
    Q_OBJECT
public:
    explicit FORMBGREPORT7(QWidget *owner = nullptr);

    // Fields over the controls of the same names.
    QString TXT_PER1() const { return share(1); }
    QString TXT_PER2() const { return share(2); }
    QString TXT_PER3() const { return share(3); }
    QString TXT_PER4() const { return share(4); }
    void setTXT_PER1(const QString &text) { setShare(1, text); }
    void setTXT_PER2(const QString &text) { setShare(2, text); }
    void setTXT_PER3(const QString &text) { setShare(3, text); }
    void setTXT_PER4(const QString &text) { setShare(4, text); }
    QString share(int quarter) const;
    void setShare(int quarter, const QString &text);
    bool CHECKBOX1() const;
    void setCHECKBOX1(bool on);
    bool CHECKBOX2() const;
    void setCHECKBOX2(bool on);

    // The share of an edit in hundredths of a percent: an empty edit reads as
    // 0, a text that is no number of at most two decimals as -1.
    static int hundredths(const QString &text);

public slots:
    void CMB_PRINT() override;
    void PRINT1();

private:
    void POSTINIT();

    QLineEdit *m_shares[4];
    QCheckBox *m_projectPlans;
    QCheckBox *m_systemDates;
};
