#pragma once
// FORMBGREPORT9: the form 301 report. The user ticks budget types (or the
// all-types box; ticking none prints every type too), and presses
// "แสดง/พิมพ์ รายงาน": PRINT1 writes the quarter layout ("BGReport9.xls");
// with CHECKRDATE ticked, PRINT2 writes the layout of the date range
// REP_DATE to REP_DATE1 ("BGReport92.xls", dates "dd/mm/yyyy" with the
// Christian year, typed or picked with the "?" buttons), after checking
// both dates. The rows: form301report.h.
#include "reports/common/reportdialog.h"
#include "reports/quarterly/form301report.h"

#include <functional>

class QCheckBox;
class QLineEdit;
class QZ_LISTVIEW;

class FORMBGREPORT9 : public ReportDialog
{
    Q_OBJECT
public:
    explicit FORMBGREPORT9(QWidget *owner = nullptr);

    // Fields over the controls of the same names.
    bool CHECKALLBUDGET() const;
    void setCHECKALLBUDGET(bool on);
    bool CHECKRDATE() const;
    void setCHECKRDATE(bool on);
    QString REP_DATE() const;
    void setREP_DATE(const QString &text);
    QString REP_DATE1() const;
    void setREP_DATE1(const QString &text);
    QZ_LISTVIEW *LISTVIEW1() const { return m_list; }

    // The refusal of a from-date after the to-date.
    static QString rangeOrderText();

public slots:
    void CMB_PRINT() override;
    void PRINT1();
    void PRINT2();
    void FIND_DATE();
    void FIND_DATE1();

private:
    void pickDate(QLineEdit *edit);
    // One run: the rows that read gives, into the working copy of the frame.
    void print(const TemplateFrame &frame, const std::function<RowSet(ReportRun &)> &read, const QString &heading);
    form301::Types types() const;

    QZ_LISTVIEW *m_list;
    QCheckBox *m_allTypes;
    QCheckBox *m_range;
    QLineEdit *m_from;
    QLineEdit *m_to;
};
