#include "testmain.h"

#include "controls/calendarcontrol.h"
#include "controls/calendardlg.h"
#include "foundation/testing/scripted.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Plays the steps on the open picker, as a person would.
void play(CALENDARDLG *d, const QString &script)
{
    auto *edit = d->findChild<QLineEdit *>(QStringLiteral("SINGLELINEEDIT1"));
    CALENDARCONTROL *cal = d->calendar();
    for (const QString &step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!d->isVisible())
            return;
        const QString op = step.section(QLatin1Char(':'), 0, 0);
        const QString arg = step.section(QLatin1Char(':'), 1);
        if (op == QLatin1String("type")) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Home);
            QTest::keyClicks(edit, arg);
        } else if (op == QLatin1String("button")) {
            QTest::mouseClick(d->findChild<QPushButton *>(arg), Qt::LeftButton);
        } else if (op == QLatin1String("editkey")) {
            edit->setFocus();
            QTest::keyClick(edit, arg == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_Escape);
        } else if (op == QLatin1String("calkey")) {
            cal->setFocus();
            const QHash<QString, Qt::Key> keys{{"tab", Qt::Key_Tab}, {"enter", Qt::Key_Return},
                                                {"esc", Qt::Key_Escape}, {"pgdn", Qt::Key_PageDown},
                                                {"right", Qt::Key_Right}};
            QTest::keyClick(cal, keys.value(arg));
        } else if (op == QLatin1String("dclickday")) {
            // Day 20 of May 2019: Monday of the fourth week row.
            const QPoint at(cal->columnWidth() + cal->columnWidth() / 2,
                            25 + cal->rowHeight() * 4 + cal->rowHeight() / 2);
            QTest::mouseClick(cal, Qt::LeftButton, {}, at);
            QTest::mouseDClick(cal, Qt::LeftButton, {}, at);
        } else {
            QFAIL(qPrintable(QStringLiteral("bad step ") + step));
        }
    }
}

} // namespace

class TstCalendarDlg : public QObject
{
    Q_OBJECT
private slots:
    void opensAtToday();
    void paths_data();
    void paths();
};

void TstCalendarDlg::opensAtToday()
{
    ScriptedSeams ui; // today is 15 May 2019
    CALENDARDLG d;
    QCOMPARE(d.objectName(), QStringLiteral("CALENDARDLG"));
    QCOMPARE(d.windowTitle(), QStringLiteral("Calendar (ปฏิทิน)"));
    QVERIFY(!d.windowIcon().isNull());
    QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("SINGLELINEEDIT1"))->text(),
             QStringLiteral("15/05/2019"));
    QCOMPARE(d.calendar()->CURRENTDATE(), QDate(2019, 5, 15));
    QCOMPARE(d.calendar()->objectName(), QStringLiteral("CALENDAR"));
    QCOMPARE(d.SELECTDATE(), QDate(2019, 5, 15));
    const QStringList captions{"ปิด", "&Go to", "&Today", "เลือก"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(d.findChild<QPushButton *>(QStringLiteral("PUSHBUTTON%1").arg(i + 1))->text(),
                 captions.at(i));
    QVERIFY(d.findChild<QPushButton *>(QStringLiteral("PUSHBUTTON4"))->isDefault());
    QCOMPARE(d.findChild<QLabel *>(QStringLiteral("FIXEDTEXT1"))->text(), QStringLiteral("&Selected:"));
    // The calendar sits above the row of edit and buttons.
    QVERIFY(d.calendar()->geometry().bottom()
            < d.findChild<QLineEdit *>(QStringLiteral("SINGLELINEEDIT1"))->geometry().top());
}

void TstCalendarDlg::paths_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("result");      // -1: still open after the script
    QTest::addColumn<QDate>("calendar");  // the calendar's date at the end
    QTest::addColumn<QDate>("selected");  // SELECTDATE at the end
    QTest::addColumn<int>("boxes");
    const QDate today(2019, 5, 15);
    QTest::newRow("select today") << "button:PUSHBUTTON4" << 1 << today << today << 0;
    QTest::newRow("enter selects") << "editkey:enter" << 1 << today << today << 0;
    QTest::newRow("close") << "button:PUSHBUTTON1" << 0 << today << today << 0;
    QTest::newRow("esc in the edit") << "editkey:esc" << 0 << today << today << 0;
    QTest::newRow("go to 15/08/2019") << "type:15/08/2019 button:PUSHBUTTON2" << -1
                                      << QDate(2019, 8, 15) << QDate(2019, 8, 15) << 0;
    QTest::newRow("go to, then select") << "type:15/08/2019 button:PUSHBUTTON2 button:PUSHBUTTON4"
                                        << 1 << QDate(2019, 8, 15) << QDate(2019, 8, 15) << 0;
    QTest::newRow("go to 31/04/2019: nothing") << "type:31/04/2019 button:PUSHBUTTON2" << -1
                                               << today << QDate() << 0;
    QTest::newRow("select with no valid date") << "type:31/04/2019 button:PUSHBUTTON4" << -1
                                               << today << QDate() << 1;
    QTest::newRow("go to 01/01/2035 moves") << "type:01/01/2035 button:PUSHBUTTON2" << -1
                                            << QDate(2035, 1, 1) << QDate(2035, 1, 1) << 0;
    QTest::newRow("beyond the last date: stays, select returns it")
        << "type:01/01/2100 button:PUSHBUTTON2 button:PUSHBUTTON4" << 1 << today
        << QDate(2100, 1, 1) << 0;
    QTest::newRow("browse then today") << "calkey:pgdn calkey:pgdn calkey:right button:PUSHBUTTON3"
                                       << -1 << today << today << 0;
    QTest::newRow("calendar moves the edit") << "calkey:pgdn calkey:right" << -1
                                             << QDate(2019, 6, 16) << QDate(2019, 6, 16) << 0;
    QTest::newRow("double click a day") << "dclickday" << 1 << QDate(2019, 5, 20)
                                        << QDate(2019, 5, 20) << 0;
    QTest::newRow("tab enter esc in the calendar") << "calkey:tab calkey:enter calkey:esc" << -1
                                                   << today << today << 0;
}

void TstCalendarDlg::paths()
{
    QFETCH(QString, script);
    QFETCH(int, result);
    QFETCH(QDate, calendar);
    QFETCH(QDate, selected);
    QFETCH(int, boxes);
    ScriptedSeams ui;
    bool open = false;
    QDate selectedAtEnd;
    ui.modal.expect([&](QDialog *dlg) {
        auto *d = qobject_cast<CALENDARDLG *>(dlg);
        d->show();
        if (!QTest::qWaitForWindowExposed(d))
            return -2;
        play(d, script);
        open = d->isVisible();
        selectedAtEnd = d->SELECTDATE();
        if (open)
            d->done(-1);
        return d->result();
    });
    CALENDARDLG d;
    const int code = d.Show();
    QCOMPARE(ui.modal.shownClasses, QStringList{QStringLiteral("CALENDARDLG")});
    QCOMPARE(open, result == -1);
    QCOMPARE(code, result);
    QCOMPARE(d.RESULT(), result);
    QCOMPARE(d.calendar()->CURRENTDATE(), calendar);
    QCOMPARE(selectedAtEnd, selected);
    QCOMPARE(ui.boxes.shown.size(), boxes);
    if (boxes) {
        QCOMPARE(ui.boxes.shown.first().text, QStringLiteral("วันที่ไม่ถูกต้อง กรุณาใส่วันที่ใหม่"));
        QCOMPARE(ui.boxes.shown.first().ownerName, QStringLiteral("CALENDARDLG"));
    }
}

CONTROLS_TEST(TstCalendarDlg)
#include "tst_calendardlg.moc"
