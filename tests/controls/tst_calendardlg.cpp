/*
 * Tests the date picker dialog CALENDARDLG: its captions and layout on opening, scripted paths
 * through its buttons, edit and calendar, and whether each Thai font it may use keeps the weekday
 * names and day numbers inside their cells. play() turns a space-separated script of op:arg steps
 * into clicks and keys on the open dialog. paths() runs the dialog through Show(), and
 * ui.modal.expect receives it while it is open. That callback plays the script, records whether
 * the dialog stayed open and its SELECTDATE, closes it with -1 if needed and hands back its
 * result. Message boxes are read back from ui.boxes.
 */
#include "testmain.h"

#include "controls/calendarcontrol.h"
#include "controls/calendardlg.h"
#include "controls/dialogunits.h"
#include "foundation/testing/scripted.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Plays the steps on the open picker, as a person would.
void play(CALENDARDLG *d, const QString &script)
{
    // The date edit and the calendar are looked up once, and every step acts on them.
    auto *edit = d->findChild<QLineEdit *>(QStringLiteral("SINGLELINEEDIT1"));
    CALENDARCONTROL *cal = d->calendar();
    for (const QString &step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Once a step closes the dialog, the remaining steps are skipped.
        if (!d->isVisible())
            return;
        // A step is op or op:arg, where arg is everything after the first colon.
        const QString op = step.section(QLatin1Char(':'), 0, 0);
        const QString arg = step.section(QLatin1Char(':'), 1);
        if (op == QLatin1String("type")) {
            // The field's text is selected, then Home moves the cursor to its start before arg is
            // typed key by key.
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Home);
            QTest::keyClicks(edit, arg);
        } else if (op == QLatin1String("button")) {
            // arg is the button's object name, such as PUSHBUTTON2 in the paths table.
            QTest::mouseClick(d->findChild<QPushButton *>(arg), Qt::LeftButton);
        } else if (op == QLatin1String("editkey")) {
            edit->setFocus();
            // Any arg other than enter sends Escape.
            QTest::keyClick(edit, arg == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_Escape);
        } else if (op == QLatin1String("calkey")) {
            cal->setFocus();
            const QHash<QString, Qt::Key> keys{{"tab", Qt::Key_Tab}, {"enter", Qt::Key_Return},
                                                {"esc", Qt::Key_Escape}, {"pgdn", Qt::Key_PageDown},
                                                {"right", Qt::Key_Right}};
            // An arg missing from the hash gives Qt::Key's default value.
            QTest::keyClick(cal, keys.value(arg));
        } else if (op == QLatin1String("dclickday")) {
            // Day 20 of May 2019: Monday of the fourth week row.
            const QPoint at(cal->columnWidth() + cal->columnWidth() / 2,
                            25 + cal->rowHeight() * 4 + cal->rowHeight() / 2);
            QTest::mouseClick(cal, Qt::LeftButton, {}, at);
            QTest::mouseDClick(cal, Qt::LeftButton, {}, at);
        } else {
            // An unknown op fails the row rather than being ignored.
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
    void namesShowWhole_data();
    void namesShowWhole();
};

// On opening, the edit shows today as dd/MM/yyyy and SELECTDATE matches the calendar's date.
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
    // The buttons are named PUSHBUTTON1 to PUSHBUTTON4 in the order of these captions.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(d.findChild<QPushButton *>(QStringLiteral("PUSHBUTTON%1").arg(i + 1))->text(),
                 captions.at(i));
    // PUSHBUTTON4 is the default button, which the enter-in-the-edit path relies on to select.
    QVERIFY(d.findChild<QPushButton *>(QStringLiteral("PUSHBUTTON4"))->isDefault());
    QCOMPARE(d.findChild<QLabel *>(QStringLiteral("FIXEDTEXT1"))->text(), QStringLiteral("&Selected:"));
    // The calendar sits above the row of edit and buttons.
    QVERIFY(d.calendar()->geometry().bottom()
            < d.findChild<QLineEdit *>(QStringLiteral("SINGLELINEEDIT1"))->geometry().top());
}

// result is the dialog's code: 1 after selecting, 0 after closing or Escape, and -1 when the
// script leaves it open. An invalid date such as 31/04/2019 leaves the calendar where it was and
// SELECTDATE empty, and selecting it then shows one box and keeps the dialog open. 01/01/2100 lies
// past the calendar's last date, so the calendar stays at today, yet selecting still returns the
// typed date. PUSHBUTTON2 moves the calendar to the typed date, and PUSHBUTTON3 brings it back to
// today.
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
    // Calendar keys update the selected date too: a month on and a day to the right of 15 May is
    // 16 June.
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
    // Called with the dialog while Show() runs it. The state is read before closing, because
    // done() hides the dialog. done(-1) gives still-open scripts the -1 that the table expects.
    // The -2 returned when the dialog never shows matches no row.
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
    // Show() must return the callback's code, and RESULT() must keep it.
    QCOMPARE(code, result);
    QCOMPARE(d.RESULT(), result);
    QCOMPARE(d.calendar()->CURRENTDATE(), calendar);
    QCOMPARE(selectedAtEnd, selected);
    QCOMPARE(ui.boxes.shown.size(), boxes);
    if (boxes) {
        QCOMPARE(ui.boxes.shown.first().text, QStringLiteral("วันที่ไม่ถูกต้อง กรุณาใส่วันที่ใหม่"));
        // The box must be owned by the dialog, not by the calendar.
        QCOMPARE(ui.boxes.shown.first().ownerName, QStringLiteral("CALENDARDLG"));
    }
}

// In each Thai font that Debian has (fonts-thai-tlwg), every weekday name
// and day number lies whole inside its cell: the line of the calendar's font,
// ascent and descent with the Thai marks, and the ink of the text. The
// picker still fits the smallest screen. Pictures:
// <build>/screenshots/calendardlg-<family>.png.
void TstCalendarDlg::namesShowWhole_data()
{
    QTest::addColumn<QString>("family");
    for (const char *family : {"Loma", "Garuda", "Kinnari", "Laksaman", "Norasi", "Purisa", "Sawasdee", "Tlwg Typo",
                               "Umpush", "Waree"})
        QTest::newRow(family) << QString::fromLatin1(family);
}

void TstCalendarDlg::namesShowWhole()
{
    QFETCH(QString, family);
    // A missing font fails the row rather than skipping it.
    QVERIFY2(QFontDatabase::hasFamily(family), qPrintable(family + " is not installed (fonts-thai-tlwg)"));
    ScriptedSeams ui; // May 2019: 31 days over five week rows
    // The family is set only while the dialog is built and is restored right after, so later tests
    // keep the usual family. The QFontInfo check below shows that the calendar kept the family it
    // was built with.
    const QString before = thaiFormFamily();
    setThaiFormFamily(family);
    CALENDARDLG d;
    setThaiFormFamily(before);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    CALENDARCONTROL *cal = d.calendar();
    QCOMPARE(QFontInfo(cal->font()).family(), family);
    const QFontMetrics fm(cal->font());
    // Where a text drawn into rect (top-aligned, one line) puts its line box
    // and its ink, centred or right-aligned as the calendar draws it.
    const auto placed = [&](const QString &text, const QRect &rect, bool centred) {
        // In a 53-wide rect at x = 0, a 20-wide text starts at 16 when centred. It starts at 53 -
        // 20 = 33 when right-aligned, because QRect::right() is one less than left + width.
        const int width = fm.horizontalAdvance(text);
        const int left = centred ? rect.left() + (rect.width() - width) / 2 : rect.right() + 1 - width;
        const QRect line(left, rect.top(), width, fm.height());
        // boundingRect is relative to the baseline, so the ink is moved to rect.top() plus the
        // ascent.
        return std::pair{line, fm.boundingRect(text).translated(left, rect.top() + fm.ascent())};
    };
    const QStringList names = CALENDARCONTROL::weekdayNames();
    // Sunday comes first, matching column 1.
    QCOMPARE(names, (QStringList{"อา", "จ", "อ", "พ", "พฤ", "ศ", "ส"}));
    for (int c = 1; c <= 7; ++c) {
        // Row 0 is the weekday row.
        const QRect cell = cal->cellInside(c, 0);
        const auto [line, ink] = placed(names.at(c - 1), cal->weekdayTextRect(c), true);
        QVERIFY2(cell.contains(line) && cell.contains(ink),
                 qPrintable(QStringLiteral("%1: the name %2 (line %3,%4 %5x%6, ink %7,%8 %9x%10) leaves its cell "
                                           "%11,%12 %13x%14")
                                .arg(family, names.at(c - 1))
                                .arg(line.x()).arg(line.y()).arg(line.width()).arg(line.height())
                                .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                                .arg(cell.x()).arg(cell.y()).arg(cell.width()).arg(cell.height())));
        for (int r = 1; r <= 6; ++r) {
            const QRect dayCell = cal->cellInside(c, r);
            // Day numbers are checked with "30", right-aligned in the day's text rect, in every
            // cell of rows 1 to 6 whether or not a day falls there.
            const auto [dayLine, dayInk] = placed(QStringLiteral("30"), cal->dayTextRect(c, r), false);
            QVERIFY2(dayCell.contains(dayLine) && dayCell.contains(dayInk),
                     qPrintable(QStringLiteral("%1: a day number leaves the cell of column %2, row %3").arg(family).arg(c).arg(r)));
        }
    }
    // The whole grid shows, and the picker fits 1366 x 768.
    QVERIFY(cal->NGRIDBOTTOM() <= cal->height() && cal->NGRIDRIGHT() <= cal->width());
    QVERIFY2(d.frameGeometry().width() <= 1366 && d.frameGeometry().height() <= 768,
             qPrintable(QStringLiteral("%1 x %2").arg(d.frameGeometry().width()).arg(d.frameGeometry().height())));
    // Screenshots go under BUDGET_BINARY_DIR when it is set, and next to the test binary
    // otherwise; "Tlwg Typo" becomes calendardlg-tlwg-typo.png.
    const QString dir = QDir(qEnvironmentVariable("BUDGET_BINARY_DIR", QCoreApplication::applicationDirPath()))
                            .filePath(QStringLiteral("screenshots"));
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(d.grab().save(QDir(dir).filePath(QStringLiteral("calendardlg-%1.png").arg(family.toLower().replace(u' ', u'-')))));
}

CONTROLS_TEST(TstCalendarDlg)
#include "tst_calendardlg.moc"
