#pragma once
// FORMBGREPORT1: the disbursement reports by budget type. The user sets an
// as-of date, ticks budget types and presses "แสดง/พิมพ์ รายงาน":
//   - CHECKTHRIDR ticked: the quarterly report (PRINT2, "BGReport2.xls");
//   - else CHECKPROJECT1 ticked: the report with main activities (PRINT3);
//   - else the as-of report; both of these write "BGReport1.xls".
// CHECKALLBUDGET prints every listed type, ticked or not, and drops the type
// condition from the queries. The reports' rows: bytypereport.h.
#include "reports/common/reportdialog.h"
#include "reports/disbursement/bytypereport.h"

class QCheckBox;
class QZ_LISTVIEW;

class FORMBGREPORT1 : public ReportDialog
{
    Q_OBJECT
public:
    explicit FORMBGREPORT1(QWidget *owner = nullptr);

    // Fields over the controls of the same names.
    bool CHECKTHRIDR() const;
    void setCHECKTHRIDR(bool on);
    bool CHECKALLBUDGET() const;
    void setCHECKALLBUDGET(bool on);
    bool CHECKPROJECT1() const;
    void setCHECKPROJECT1(bool on);

    QZ_LISTVIEW *LISTVIEW1() const { return m_list; }

public slots:
    void CMB_PRINT() override;
    void PRINT2();
    void PRINT3();

private:
    void POSTINIT();
    // The types of the list: false when nothing is to be printed.
    bool chooseTypes(bytype::Input *input) const;
    void print(bytype::Kind kind);

    QZ_LISTVIEW *m_list;
    QCheckBox *m_quarterly;
    QCheckBox *m_allTypes;
    QCheckBox *m_withProjects;
};
