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
#include <QToolTip>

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

// The as-of date is a Buddhist-era field of 2500 to 2642: a Christian year
// typed by habit or an impossible day is a wrong date, refused with its box,
// the focus on the edit and its hint beside it; an empty edit is incomplete.
void TstReportDialog::asOfDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("box");
    const QString wrong = QStringLiteral("ไม่พบข้อมูลที่ต้องการ!");
    QTest::newRow("valid") << "01/10/2561" << "2018-10-01" << "";
    QTest::newRow("first year") << "01/01/2500" << "1957-01-01" << "";
    QTest::newRow("last year") << "31/12/2642" << "2099-12-31" << "";
    QTest::newRow("Christian year") << "30/09/2019" << "" << wrong;
    QTest::newRow("year before 2500") << "31/12/2499" << "" << wrong;
    QTest::newRow("year after 2642") << "01/01/2643" << "" << wrong;
    QTest::newRow("not a day") << "31/02/2562" << "" << wrong;
    QTest::newRow("blank") << "" << "" << "ใส่ข้อมูลยังไม่ครบ!";
}

void TstReportDialog::asOfDate()
{
    QFETCH(QString, text);
    QFETCH(QString, sql);
    QFETCH(QString, box);
    ScriptedSeams ui;
    SampleDialog d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.printButton()->setFocus();
    QCOMPARE(d.asOfEdit()->toolTip(), QStringLiteral("วัน/เดือน/ปี พ.ศ. เช่น 31/12/2562"));
    d.setTXT_START_DATE(text);
    const QString shown = d.TXT_START_DATE();
    QString got;
    QCOMPARE(d.asOfSqlDate(&got), !sql.isEmpty());
    QCOMPARE(got, sql);
    QCOMPARE(ui.boxes.texts(), box.isEmpty() ? QStringList() : QStringList{box});
    if (box.isEmpty()) {
        QCOMPARE(d.focusWidget(), d.printButton());
        return;
    }
    QCOMPARE(ui.boxes.shown[0].ownerName, QStringLiteral("FORMSAMPLE1"));
    QCOMPARE(d.focusWidget(), d.asOfEdit());
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("วัน/เดือน/ปี พ.ศ. เช่น 31/12/2562"));
    QToolTip::hideText();
    QCOMPARE(d.TXT_START_DATE(), shown); // the text stays for correction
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
