#pragma once
// The report dialogs' base and look.
//
// ReportDialog is the dialog of a spreadsheet report: the form font
// "CordiaUPC" 16 on a light cyan background (RGB 128, 255, 255), a column of
// captioned input rows, the report's own controls below them and the print
// button "แสดง/พิมพ์ รายงาน" (CMB_PRINT, font "AngsanaUPC" 16) at the bottom
// right. Everything is placed by Qt layouts, so captions and Thai marks are
// never cut and the dialog takes the size its contents need, at least the
// width its title needs in the title bar (it stays well inside a 1366 x 768
// screen). Optional standard rows:
//   - the as-of date: label FIXEDTEXT9 "รายงานยอดถึง ณ วันที่", the edit
//     TXT_START_DATE (a Buddhist-era date field "dd/mm/yyyy", today at the
//     start, controls/datefield.h) and the
//     "?" button CMB_FIND_START_DATE that opens the date picker;
//   - the year: label FIXEDTEXT10 "ปีงบประมาณ", combo box CBB_BGYEAR;
//   - the budget type: label FIXEDTEXT11 "ประเภทงบ", combo box CBB_BGTYPE.
// Combo items carry a shown text and a value (addItem(text, value)); the
// print routines read comboValue().
//
//     class FORMXREPORT1 : public ReportDialog
//     {
//     public:
//         FORMXREPORT1(QWidget *owner = nullptr)
//             : ReportDialog(owner, "FORMXREPORT1", "caption", {.asOfDate = true})
//         {
//             addRow("FIXEDTEXT12", "หน่วยงาน", m_dep = new QComboBox);  // own rows
//             finishLayout();
//         }
//         void CMB_PRINT() override
//         {
//             QString asOf;
//             if (!asOfSqlDate(&asOf)) return;                          // box shown
//             runReport([&](ReportRun &run) { ... });                   // reportrun.h
//         }
//     };
#include "controls/dialogunits.h"
#include "reports/common/reportrun.h"

#include <QDialog>
#include <QFont>
#include <QRect>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace reportform {

// Font and background of a report dialog; the dialog units of its font.
DialogUnits setUp(QDialog *dialog);
QFont angsanaFont();
// A right-aligned label on the form's background.
QLabel *label(QWidget *parent, const QString &name, const QString &text);
QLabel *label(QWidget *parent, const QString &name, const QString &text, const QRect &geometry);
QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &text);
QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &text, const QRect &geometry);

} // namespace reportform

class ReportDialog : public QDialog
{
    Q_OBJECT
public:
    struct Rows
    {
        bool asOfDate = false;
        bool year = false;
        bool budgetType = false;
    };

    ReportDialog(QWidget *owner, const QString &objectName, const QString &caption, Rows rows);

    QPushButton *printButton() const { return m_print; }

    // The as-of row (null without it).
    QLineEdit *asOfEdit() const { return m_asOf; }
    QString TXT_START_DATE() const;
    void setTXT_START_DATE(const QString &text);
    // The as-of date as the SQL date yyyy-mm-dd. Checked before anything is
    // read: false after the box "ใส่ข้อมูลยังไม่ครบ!" for an empty edit, or
    // the wrong-date box for a text that is no Buddhist-era date of 2500 to
    // 2642 (asofdate.h); the edit then has the focus and shows its hint.
    bool asOfSqlDate(QString *sqlDate);

    // The combo rows (null without them).
    QComboBox *yearCombo() const { return m_year; }
    QComboBox *budgetTypeCombo() const { return m_budgetType; }
    // The value of the chosen item (its text when the item has no value).
    static QString comboValue(const QComboBox *combo);
    // Chooses the item of that value; false when there is none.
    static bool setComboValue(QComboBox *combo, const QString &value);

public slots:
    // The print button.
    virtual void CMB_PRINT() = 0;
    void CMB_FIND_START_DATE();

protected:
    // A captioned row below the rows made so far: a right-aligned label on
    // the form's background and the field (with more widgets beside it).
    QLabel *addRow(const QString &labelName, const QString &caption, QWidget *field,
                   const QList<QWidget *> &beside = {});
    // A row of the full width (a list, a check box ...).
    void addWide(QWidget *widget, int stretch = 0);
    // A check box on the form's background, as a wide row.
    QCheckBox *addCheckBox(const QString &name, const QString &caption);
    // Puts the print button (and any buttons beside it, left of it) at the
    // bottom and fixes the dialog's size. Call last in the constructor.
    void finishLayout(const QList<QWidget *> &buttonsBefore = {});

    // Runs a report with this dialog and its print button (ReportRun::execute).
    void runReport(const std::function<void(ReportRun &)> &body);

private:
    QVBoxLayout *m_main;
    QGridLayout *m_rows;
    QPushButton *m_print;
    QLineEdit *m_asOf = nullptr;
    QComboBox *m_year = nullptr;
    QComboBox *m_budgetType = nullptr;
};
