// The report-dialog base: its standard rows, the print button and its run,
// the combo values, the as-of check, and a layout in which no caption is cut
// and which fits a 1366 x 768 screen (a picture goes to
// <build>/screenshots/reportdialog.png).
#include "dialogcheck.h"
#include "foundation/testing/scripted.h"
#include "reports/common/reportdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// A report dialog with every standard row, one row and one check box of its
// own, and a print routine that records what it saw.
class SampleDialog : public ReportDialog
{
public:
    SampleDialog()
        : ReportDialog(nullptr, QStringLiteral("FORMSAMPLE1"), QStringLiteral("รายงานทดสอบ (แยกตามหน่วยงาน)"),
                       Rows{.asOfDate = true, .year = true, .budgetType = true})
    {
        m_dep = new QComboBox(this);
        m_dep->setObjectName(QStringLiteral("CBB_DEP_ID"));
        m_dep->addItem(QStringLiteral("ทุกหน่วยงาน"), QStringLiteral("*****"));
        m_dep->addItem(QStringLiteral("คณะมนุษยศาสตร์และสังคมศาสตร์ (สำนักงานคณบดี)"), QStringLiteral("03000"));
        addRow(QStringLiteral("FIXEDTEXT12"), QStringLiteral("หน่วยงานที่ต้องการพิมพ์"), m_dep);
        addCheckBox(QStringLiteral("CHECKBOX1"), QStringLiteral("พิมพ์เฉพาะที่มีการเบิกจ่ายแล้วเท่านั้น"));
        yearCombo()->addItem(QStringLiteral("2561"), QStringLiteral("2561"));
        yearCombo()->addItem(QStringLiteral("2562"), QStringLiteral("2562"));
        budgetTypeCombo()->addItem(QStringLiteral("งบแผ่นดิน"), QStringLiteral("1"));
        budgetTypeCombo()->addItem(QStringLiteral("งบเงินรายได้"), QStringLiteral("2"));
        finishLayout();
    }

    void CMB_PRINT() override
    {
        ++prints;
        runReport([&](ReportRun &run) { disabledDuringRun = run.dialog() == this && !printButton()->isEnabled(); });
    }

    int prints = 0;
    bool disabledDuringRun = false;
    QComboBox *m_dep;
};

} // namespace

class TstReportDialog : public QObject
{
    Q_OBJECT

private slots:
    void standardRows();
    void printRunsTheRun();
    void comboValues();
    void asOfDate_data();
    void asOfDate();
    void nothingCutAndFits();
};

void TstReportDialog::standardRows()
{
    ScriptedSeams ui; // today: 15 May 2019
    SampleDialog d;
    QCOMPARE(d.objectName(), QStringLiteral("FORMSAMPLE1"));
    QCOMPARE(d.windowTitle(), QStringLiteral("รายงานทดสอบ (แยกตามหน่วยงาน)"));
    for (const char *name : {"FIXEDTEXT9", "FIXEDTEXT10", "FIXEDTEXT11", "FIXEDTEXT12"})
        QVERIFY2(d.findChild<QLabel *>(name), name);
    QCOMPARE(d.findChild<QLabel *>("FIXEDTEXT9")->text(), QStringLiteral("รายงานยอดถึง ณ วันที่"));
    QCOMPARE(d.findChild<QLabel *>("FIXEDTEXT10")->text(), QStringLiteral("ปีงบประมาณ"));
    QCOMPARE(d.findChild<QLabel *>("FIXEDTEXT11")->text(), QStringLiteral("ประเภทงบ"));
    QCOMPARE(d.findChild<QLineEdit *>("TXT_START_DATE"), d.asOfEdit());
    QCOMPARE(d.TXT_START_DATE(), QStringLiteral("15/05/2562"));
    QVERIFY(d.findChild<QPushButton *>("CMB_FIND_START_DATE"));
    QCOMPARE(d.findChild<QComboBox *>("CBB_BGYEAR"), d.yearCombo());
    QCOMPARE(d.findChild<QComboBox *>("CBB_BGTYPE"), d.budgetTypeCombo());
    QCOMPARE(d.printButton()->objectName(), QStringLiteral("CMB_PRINT"));
    QCOMPARE(d.printButton()->text(), QStringLiteral("แสดง/พิมพ์ รายงาน"));
    QCOMPARE(d.palette().color(QPalette::Window), QColor(128, 255, 255));

    // Without the optional rows there are none of their controls.
    class Bare : public ReportDialog
    {
    public:
        Bare() : ReportDialog(nullptr, QStringLiteral("BARE"), QStringLiteral("x"), Rows{}) { finishLayout(); }
        void CMB_PRINT() override {}
    } bare;
    QVERIFY(!bare.asOfEdit() && !bare.yearCombo() && !bare.budgetTypeCombo());
    QVERIFY(!bare.findChild<QLabel *>("FIXEDTEXT9"));
    QCOMPARE(bare.TXT_START_DATE(), QString());
}

void TstReportDialog::printRunsTheRun()
{
    ScriptedSeams ui;
    SampleDialog d;
    QTest::mouseClick(d.printButton(), Qt::LeftButton);
    QCOMPARE(d.prints, 1);
    QVERIFY(d.disabledDuringRun);
    QVERIFY(d.printButton()->isEnabled());
    QVERIFY(ui.boxes.shown.isEmpty());
}

void TstReportDialog::comboValues()
{
    ScriptedSeams ui;
    SampleDialog d;
    QCOMPARE(ReportDialog::comboValue(d.yearCombo()), QStringLiteral("2561"));
    QVERIFY(ReportDialog::setComboValue(d.yearCombo(), QStringLiteral("2562")));
    QCOMPARE(ReportDialog::comboValue(d.yearCombo()), QStringLiteral("2562"));
    QCOMPARE(d.yearCombo()->currentText(), QStringLiteral("2562"));
    QVERIFY(!ReportDialog::setComboValue(d.budgetTypeCombo(), QStringLiteral("9")));
    QCOMPARE(ReportDialog::comboValue(d.budgetTypeCombo()), QStringLiteral("1"));
    QCOMPARE(ReportDialog::comboValue(d.m_dep), QStringLiteral("*****"));
    d.m_dep->setCurrentIndex(1);
    QCOMPARE(ReportDialog::comboValue(d.m_dep), QStringLiteral("03000"));
    QCOMPARE(ReportDialog::comboValue(nullptr), QString());
}

void TstReportDialog::asOfDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sql");
    QTest::newRow("valid") << "01/10/2561" << "2018-10-01";
    QTest::newRow("not a day") << "31/02/2562" << "";
    QTest::newRow("blank") << "" << "";
}

void TstReportDialog::asOfDate()
{
    QFETCH(QString, text);
    QFETCH(QString, sql);
    ScriptedSeams ui;
    SampleDialog d;
    d.setTXT_START_DATE(text);
    QString got;
    QCOMPARE(d.asOfSqlDate(&got), !sql.isEmpty());
    QCOMPARE(got, sql);
    QCOMPARE(ui.boxes.texts(), sql.isEmpty() ? QStringList{QStringLiteral("ใส่ข้อมูลยังไม่ครบ!")} : QStringList());
}

// Every label, check box and button shows its whole caption at the height its
// font needs, and the dialog fits the smallest screen the program supports.
void TstReportDialog::nothingCutAndFits()
{
    ScriptedSeams ui;
    SampleDialog d;
    const QStringList problems = dialogcheck::problems(d, QStringLiteral("reportdialog"));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TstReportDialog)
#include "tst_reportdialog.moc"
