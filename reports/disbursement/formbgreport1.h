#pragma once
// FORMBGREPORT1: the disbursement reports by budget type. The user sets an
// as-of date, ticks budget types and presses "แสดง/พิมพ์ รายงาน":
//   - CHECKTHRIDR ticked: the quarterly report (PRINT2, "BGReport2.xls");
//   - else CHECKPROJECT1 ticked: the report with main activities (PRINT3);
//   - else the as-of report; both of these write "BGReport1.xls".
// CHECKALLBUDGET prints every listed type, ticked or not, and drops the type
// condition from the queries.
#include "reports/disbursement/bytypesheet.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QZ_LISTVIEW;

class FORMBGREPORT1 : public QDialog
{
    Q_OBJECT
public:
    explicit FORMBGREPORT1(QWidget *owner = nullptr);

    // Fields over the controls of the same names.
    QString TXT_START_DATE() const;
    void setTXT_START_DATE(const QString &text);
    bool CHECKTHRIDR() const;
    void setCHECKTHRIDR(bool on);
    bool CHECKALLBUDGET() const;
    void setCHECKALLBUDGET(bool on);
    bool CHECKPROJECT1() const;
    void setCHECKPROJECT1(bool on);

    QZ_LISTVIEW *LISTVIEW1() const { return m_list; }

public slots:
    void CMB_FIND_START_DATE();
    void CMB_PRINT();
    void PRINT2();
    void PRINT3();

private:
    struct TypeChoice
    {
        QString typeList;          // 'a','b' of the ticked rows
        QList<PrintedType> printed;
    };

    void POSTINIT();
    // Step 1 of each report: false when nothing is to be printed.
    bool chooseTypes(TypeChoice *choice) const;
    void printAsOf(bool withMainActivities);

    QLineEdit *m_date;
    QPushButton *m_find;
    QCheckBox *m_quarterly;
    QZ_LISTVIEW *m_list;
    QCheckBox *m_allTypes;
    QCheckBox *m_withProjects;
    QPushButton *m_print;
    QLabel *m_dateLabel;
    QLabel *m_typesLabel;
};
