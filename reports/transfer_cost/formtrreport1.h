#pragma once
// FORMTRREPORT1: the transfers between two dates, narrowed by budget type
// and by a department taken as the giving side (transfers out, "1") or the
// receiving side (transfers in, "2"), into "TFReport1.xls".
#include "reports/transfer_cost/transferdialog.h"

class QComboBox;
class QGroupBox;
class QRadioButton;

class FORMTRREPORT1 : public TransferReportDialog
{
    Q_OBJECT
public:
    explicit FORMTRREPORT1(QWidget *owner = nullptr);

    // "1" transfers out, "2" transfers in.
    QString RGTTYPE1() const;
    void setRGTTYPE1(const QString &value);

protected:
    void fillInput(transfers::Input &input) const override;
    const TemplateFrame &frame() const override { return templateframes::TFReport1; }

private:
    QComboBox *m_department;
    QRadioButton *m_out;
    QRadioButton *m_in;
};
