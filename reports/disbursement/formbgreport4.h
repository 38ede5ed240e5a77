#pragma once
// FORMBGREPORT4: the disbursement report by project as of a date, for every
// budget type at once, into "BGReport4.xls": one row per main activity and
// department under faculty, department and budget-type headers.
// FORMBGREPORT5 (formbgreport5.h) is the same dialog for the report by
// sub-activity, which lists each main activity's sub-activities under it.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class FORMBGREPORT4 : public QDialog
{
    Q_OBJECT
public:
    explicit FORMBGREPORT4(QWidget *owner = nullptr);

    QString TXT_START_DATE() const;
    void setTXT_START_DATE(const QString &text);

public slots:
    void CMB_FIND_START_DATE();
    void CMB_PRINT();

protected:
    // bySubActivity: the dialog of FORMBGREPORT5.
    FORMBGREPORT4(QWidget *owner, bool bySubActivity);

private:
    void POSTINIT();

    bool m_bySubActivity;
    QLineEdit *m_date;
    QPushButton *m_find;
    QPushButton *m_print;
    QLabel *m_label;
};
