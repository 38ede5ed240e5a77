/*
 * Drives CALENDARCONTROL through construction, sizing, painting, keys, direct writes, mouse
 * presses and double clicks, and checks both its date and what it tells its owner. CalendarOwner
 * is the parent widget whose DATECHANGED and PUSHBUTTON4 slots record each notification. The
 * Calendar fixture builds, sizes, shows and focuses the control and then clears that record, so
 * each row sees only what its own input causes. The data rows fix dates, grid numbers and pixel
 * rectangles for a 371 x 167 control, where columns are 53 wide, rows 19 high and the grid starts
 * 25 pixels down.
 */
#include "testmain.h"

#include "controls/calendarcontrol.h"
#include "foundation/testing/scripted.h"

#include <QtTest>

// Stands for the date picker: records what the calendar tells its owner.
class CalendarOwner : public QWidget
{
    Q_OBJECT
public:
    // Every date the calendar reports through DATECHANGED, in order; the tests read its size and
    // its last entry.
    QList<QDate> told;
    // Counts PUSHBUTTON4 calls, which a double click on the calendar makes.
    int accepted = 0;
public slots:
    void DATECHANGED(const QDate &d) { told << d; }
    void PUSHBUTTON4() { ++accepted; }
};

namespace {

struct Calendar
{
    CalendarOwner owner;
    CALENDARCONTROL *cal;
    // The owner is 20 pixels larger each way so that the whole control fits inside it. Setting the
    // start date may itself tell the owner, so told is cleared last; after that it holds only what
    // the test's own input causes. A failed expose only warns, which leaves the later pixel and
    // input checks to fail.
    Calendar(const QDate &start, QSize size = QSize(371, 167))
    {
        owner.resize(size + QSize(20, 20));
        cal = new CALENDARCONTROL(&owner);
        cal->setGeometry(QRect(QPoint(0, 0), size));
        cal->CURRENTDATE(start);
        owner.show();
        if (!QTest::qWaitForWindowExposed(&owner))
            qWarning("calendar owner not exposed");
        cal->setFocus();
        owner.told.clear();
    }
    // Centre of grid cell (c, r), with c from 1 to 7 and r = 0 for the weekday row. With 53 x 19
    // cells, (3, 1) gives (106 + 26, 25 + 19 + 9) = (132, 53).
    QPoint cellCentre(int c, int r) const
    {
        return QPoint(cal->columnWidth() * (c - 1) + cal->columnWidth() / 2,
                      25 + cal->rowHeight() * r + cal->rowHeight() / 2);
    }
};

// Maps a script word to its Qt key; an unknown word gives 0, which keys() still sends as a key
// click.
int keyOf(const QString &name)
{
    static const QHash<QString, int> keys{
        {"right", Qt::Key_Right}, {"left", Qt::Key_Left}, {"up", Qt::Key_Up},
        {"down", Qt::Key_Down}, {"pgup", Qt::Key_PageUp}, {"pgdn", Qt::Key_PageDown},
        {"home", Qt::Key_Home}, {"end", Qt::Key_End}, {"tab", Qt::Key_Tab},
        {"enter", Qt::Key_Return}, {"esc", Qt::Key_Escape}, {"x", Qt::Key_X}};
    return keys.value(name, 0);
}

} // namespace

class TstCalendar : public QObject
{
    Q_OBJECT
private slots:
    void opensAtTodayAndTellsOwner();
    void geometry_data();
    void geometry();
    void cellOfDate_data();
    void cellOfDate();
    void highlightIsPainted();
    void keys_data();
    void keys();
    void writes_data();
    void writes();
    void presses_data();
    void presses();
    void doubleClickAccepts();
    void monthHelpers_data();
    void monthHelpers();
};

// With no date given, the control starts at today, tells the owner once, and shows that whole
// month.
void TstCalendar::opensAtTodayAndTellsOwner()
{
    ScriptedSeams ui; // today is 15 May 2019
    CalendarOwner owner;
    CALENDARCONTROL cal(&owner);
    QCOMPARE(cal.CURRENTDATE(), QDate(2019, 5, 15));
    QCOMPARE(owner.told, QList<QDate>{QDate(2019, 5, 15)});
    QCOMPARE(cal.DFIRSTSHOWN(), QDate(2019, 5, 1));
    QCOMPARE(cal.DLASTSHOWN(), QDate(2019, 5, 31));
    QCOMPARE(cal.DMINDATE(), QDate(1496, 1, 1));
    QCOMPARE(cal.DMAXDATE(), QDate(2099, 12, 31));
    // Without an owner method nothing is told, and nothing breaks.
    QWidget plain;
    CALENDARCONTROL lone(&plain);
    // The parent has no DATECHANGED slot, yet the date still moves one day, from 15 to 16 May.
    lone.MOVEDAYS(1);
    QCOMPARE(lone.CURRENTDATE(), QDate(2019, 5, 16));
}

// In every row the grid width is seven column widths: 7 x 53 = 371 and 7 x 14 = 98. A few pixels
// of a wider control therefore stay outside the grid, for example 4 of 375.
void TstCalendar::geometry_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("colW");
    QTest::addColumn<int>("gridWidth");
    QTest::addColumn<int>("gridHeight");
    QTest::addColumn<int>("rowH");
    QTest::newRow("371 x 167") << QSize(371, 167) << 53 << 371 << 138 << 19;
    QTest::newRow("375 x 170") << QSize(375, 170) << 53 << 371 << 144 << 20;
    QTest::newRow("small") << QSize(100, 40) << 14 << 98 << 12 << 1;
}

// The grid top is 25 at every size, and the right and bottom edges follow from the width and
// height above.
void TstCalendar::geometry()
{
    QFETCH(QSize, size);
    QFETCH(int, colW);
    QFETCH(int, gridWidth);
    QFETCH(int, gridHeight);
    QFETCH(int, rowH);
    ScriptedSeams ui;
    CALENDARCONTROL cal;
    cal.resize(size);
    QCOMPARE(cal.columnWidth(), colW);
    QCOMPARE(cal.NGRIDWIDTH(), gridWidth);
    QCOMPARE(cal.NGRIDHEIGHT(), gridHeight);
    QCOMPARE(cal.rowHeight(), rowH);
    QCOMPARE(cal.NGRIDTOP(), 25);
    QCOMPARE(cal.NGRIDRIGHT(), gridWidth);
    QCOMPARE(cal.NGRIDBOTTOM(), 25 + gridHeight);
}

// Columns run from Sunday = 1 to Saturday = 7, and row 1 is the week of day 1. Cell rectangles are
// inset in the 53 x 19 cell. For column 7, row 1 the cell starts at (53 x 6, 25 + 19) = (318, 44),
// and the expected rect runs from (320, 45) to (370, 61).
void TstCalendar::cellOfDate_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<QRect>("cell");
    // 1 August 2020 is a Saturday and August has 31 days: all six rows.
    QTest::newRow("1 Aug 2020") << QDate(2020, 8, 1) << 7 << 1 << QRect(QPoint(320, 45), QPoint(370, 61));
    QTest::newRow("2 Aug 2020") << QDate(2020, 8, 2) << 1 << 2 << QRect(QPoint(2, 64), QPoint(52, 80));
    QTest::newRow("31 Aug 2020") << QDate(2020, 8, 31) << 2 << 6 << QRect(QPoint(55, 140), QPoint(105, 156));
    // 1 February 2024 is a Thursday, so the leap day falls on the Thursday of row 5.
    QTest::newRow("29 Feb 2024") << QDate(2024, 2, 29) << 5 << 5 << QRect(QPoint(214, 121), QPoint(264, 137));
    QTest::newRow("15 May 2019") << QDate(2019, 5, 15) << 4 << 3 << QRect(QPoint(161, 83), QPoint(211, 99));
}

void TstCalendar::cellOfDate()
{
    QFETCH(QDate, date);
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(QRect, cell);
    ScriptedSeams ui;
    CALENDARCONTROL cal;
    // The expected rectangles assume this size, with 53-pixel columns and 19-pixel rows.
    cal.resize(371, 167);
    cal.CURRENTDATE(date);
    QCOMPARE(cal.currentColumn(), col);
    QCOMPARE(cal.currentRow(), row);
    QCOMPARE(cal.currentCellRect(), cell);
    // The day number is drawn in the text rectangle of the same cell.
    QCOMPARE(cal.dayTextRect(col, row).topLeft(), QPoint(53 * (col - 1), 25 + 19 * row + 2));
}

void TstCalendar::highlightIsPainted()
{
    ScriptedSeams ui;
    // 10 August 2020 is the Monday of row 3. Down moves the highlight to 17 August in row 4, and
    // the old cell must go back to the button face colour.
    Calendar c(QDate(2020, 8, 10));
    const QColor highlight = c.cal->palette().color(QPalette::Active, QPalette::Highlight);
    const QColor face = c.cal->palette().color(QPalette::Button);
    const QRect before = c.cal->currentCellRect();
    // The pixel one in from the cell's top left is sampled, which lies inside the inset cell
    // rectangle.
    QCOMPARE(c.cal->grab().toImage().pixelColor(before.topLeft() + QPoint(1, 1)), highlight);
    QTest::keyClick(c.cal, Qt::Key_Down);
    const QImage after = c.cal->grab().toImage();
    QCOMPARE(after.pixelColor(c.cal->currentCellRect().topLeft() + QPoint(1, 1)), highlight);
    QCOMPARE(after.pixelColor(before.topLeft() + QPoint(1, 1)), face);
    // Exactly one row of the grid carries the highlight.
    int rowsWithHighlight = 0;
    // Each week row is sampled at the column centres, three pixels below the row's top and so
    // inside the cell inset.
    for (int r = 1; r <= 6; ++r) {
        bool found = false;
        for (int col = 1; col <= 7; ++col)
            found |= after.pixelColor(c.cellCentre(col, r).x(), 25 + 19 * r + 3) == highlight;
        rowsWithHighlight += found;
    }
    QCOMPARE(rowsWithHighlight, 1);
}

// Arrows move by a day or a week. Page keys move by a month and keep the day where that month has
// it, otherwise they take its last day, so 31 January goes to 28 or 29 February. Home and End jump
// to DMINDATE and DMAXDATE, and any move past either end stops there. Tab, Enter, Escape and a
// letter leave the date alone.
void TstCalendar::keys_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("right across year end") << QDate(2018, 12, 31) << "right" << QDate(2019, 1, 1);
    QTest::newRow("left into leap day") << QDate(2020, 3, 1) << "left" << QDate(2020, 2, 29);
    QTest::newRow("down across month end") << QDate(2019, 2, 28) << "down" << QDate(2019, 3, 7);
    QTest::newRow("up across year start") << QDate(2019, 1, 3) << "up" << QDate(2018, 12, 27);
    QTest::newRow("page down 31 Jan") << QDate(2019, 1, 31) << "pgdn" << QDate(2019, 2, 28);
    QTest::newRow("page down 31 Jan leap") << QDate(2020, 1, 31) << "pgdn" << QDate(2020, 2, 29);
    QTest::newRow("page up 31 Mar") << QDate(2019, 3, 31) << "pgup" << QDate(2019, 2, 28);
    QTest::newRow("page up from January") << QDate(2019, 1, 31) << "pgup" << QDate(2018, 12, 31);
    QTest::newRow("page down from December") << QDate(2018, 12, 15) << "pgdn" << QDate(2019, 1, 15);
    QTest::newRow("page down 31 Oct") << QDate(2018, 10, 31) << "pgdn" << QDate(2018, 11, 30);
    QTest::newRow("home") << QDate(2019, 5, 15) << "home" << QDate(1496, 1, 1);
    QTest::newRow("end") << QDate(2019, 5, 15) << "end" << QDate(2099, 12, 31);
    QTest::newRow("beyond the last date") << QDate(2019, 5, 15) << "end down right pgdn" << QDate(2099, 12, 31);
    QTest::newRow("before the first date") << QDate(2019, 5, 15) << "home left up pgup" << QDate(1496, 1, 1);
    QTest::newRow("tab enter esc typing") << QDate(2019, 5, 15) << "tab enter esc x" << QDate(2019, 5, 15);
}

void TstCalendar::keys()
{
    QFETCH(QDate, start);
    QFETCH(QString, keys);
    QFETCH(QDate, expected);
    ScriptedSeams ui;
    Calendar c(start);
    // Each word is one key click, sent in order, so the limit rows first jump to an end and then
    // try to pass it.
    for (const QString &k : keys.split(QLatin1Char(' ')))
        QTest::keyClick(c.cal, Qt::Key(keyOf(k)));
    QCOMPARE(c.cal->CURRENTDATE(), expected);
    // The control keeps focus after every key, Tab included.
    QVERIFY(c.cal->hasFocus());
    QCOMPARE(c.cal->DFIRSTSHOWN(), QDate(expected.year(), expected.month(), 1));
    QCOMPARE(c.cal->DLASTSHOWN(), CALENDARCONTROL::LASTDAYOFMONTH(expected));
    // The owner was told of each accepted change, ending with the result.
    if (expected != start)
        QCOMPARE(c.owner.told.last(), expected);
    else
        QVERIFY(c.owner.told.isEmpty());
}

// A write outside DMINDATE to DMAXDATE, an invalid date or the current date is refused and tells
// the owner nothing.
void TstCalendar::writes_data()
{
    QTest::addColumn<QDate>("written");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("ordinary") << QDate(2019, 6, 2) << true;
    QTest::newRow("last date") << QDate(2099, 12, 31) << true;
    QTest::newRow("after the last date") << QDate(2100, 1, 1) << false;
    QTest::newRow("before the first date") << QDate(1495, 12, 31) << false;
    QTest::newRow("empty date") << QDate() << false;
    QTest::newRow("same date") << QDate(2019, 5, 15) << false;
}

void TstCalendar::writes()
{
    QFETCH(QDate, written);
    QFETCH(bool, accepted);
    ScriptedSeams ui;
    Calendar c(QDate(2019, 5, 15));
    c.cal->CURRENTDATE(written);
    QCOMPARE(c.cal->CURRENTDATE(), accepted ? written : QDate(2019, 5, 15));
    QCOMPARE(c.owner.told, accepted ? QList<QDate>{written} : QList<QDate>());
}

// told is the expected size of the owner's record after one press: 2 when the date moves, 1 when
// it stays. The start, 15 August 2020, is column 7, row 3. August 2020 runs from column 7 of row 1
// to column 2 of row 6, so (1, 1) and (3, 6) are empty cells. Presses at the title's left and
// right edges step one month back or forward.
void TstCalendar::presses_data()
{
    QTest::addColumn<QPoint>("cell");   // (column, row); row -1 means the title at x = column
    QTest::addColumn<QDate>("expected");
    QTest::addColumn<int>("told");
    QTest::addColumn<int>("button");
    const QDate start(2020, 8, 15);
    // A press of any button acts alike.
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        const char *b = button == Qt::LeftButton ? "left" : "right";
        // The button travels through the data table as an int and is cast back in presses().
        const int n = int(button);
        QTest::addRow("%s: day 1", b) << QPoint(7, 1) << QDate(2020, 8, 1) << 2 << n;
        QTest::addRow("%s: day 31, row 6", b) << QPoint(2, 6) << QDate(2020, 8, 31) << 2 << n;
        QTest::addRow("%s: same day", b) << QPoint(7, 3) << start << 1 << n;
        QTest::addRow("%s: empty cell before day 1", b) << QPoint(1, 1) << start << 1 << n;
        QTest::addRow("%s: empty cell after the last day", b) << QPoint(3, 6) << start << 1 << n;
        QTest::addRow("%s: weekday row", b) << QPoint(3, 0) << start << 1 << n;
        QTest::addRow("%s: title left arrow", b) << QPoint(10, -1) << QDate(2020, 7, 15) << 2 << n;
        QTest::addRow("%s: title right arrow", b) << QPoint(371 - 10, -1) << QDate(2020, 9, 15) << 2 << n;
        QTest::addRow("%s: title centre", b) << QPoint(185, -1) << start << 1 << n;
    }
}

void TstCalendar::presses()
{
    QFETCH(QPoint, cell);
    QFETCH(QDate, expected);
    QFETCH(int, told);
    QFETCH(int, button);
    ScriptedSeams ui;
    Calendar c(QDate(2020, 8, 15));
    // Focus goes to the owner first, so the hasFocus check shows that the press itself gives the
    // calendar focus.
    c.owner.setFocus();
    // Title points sit at y = 12, above the grid top at 25.
    const QPoint at = cell.y() < 0 ? QPoint(cell.x(), 12) : c.cellCentre(cell.x(), cell.y());
    QTest::mouseClick(c.cal, Qt::MouseButton(button), {}, at);
    QCOMPARE(c.cal->CURRENTDATE(), expected);
    QVERIFY(c.cal->hasFocus());
    QCOMPARE(c.owner.told.size(), told);
    QCOMPARE(c.owner.told.last(), expected);
    // No single press reaches PUSHBUTTON4.
    QCOMPARE(c.owner.accepted, 0);
}

void TstCalendar::doubleClickAccepts()
{
    ScriptedSeams ui;
    // (80, 91) is column 2, row 3 with 53 x 19 cells, which is 10 August 2020; (10, 12) is the
    // title's left arrow. Each pass builds a fresh Calendar, so the accepted counts do not add up
    // across passes.
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton})
    for (const QPoint &at : {QPoint(80, 25 + 19 * 3 + 9), QPoint(10, 12)}) {
        Calendar c(QDate(2020, 8, 15));
        // A real double click: press and release, then the double click.
        QTest::mouseClick(c.cal, button, {}, at);
        QTest::mouseDClick(c.cal, button, {}, at);
        QCOMPARE(c.owner.accepted, 1);
        // The first press acted as a single press: a day, or the previous month.
        QCOMPARE(c.cal->CURRENTDATE(), at.y() > 25 ? QDate(2020, 8, 10) : QDate(2020, 7, 15));
    }
}

// FDOW gives the weekday of the month's first day with Sunday = 1. For example, 1 February 2024 is
// a Thursday, giving 5, and 1 August 2020 is a Saturday, giving 7.
void TstCalendar::monthHelpers_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("lastDay");
    QTest::addColumn<int>("fdow");
    QTest::newRow("Feb 2024") << QDate(2024, 2, 10) << QDate(2024, 2, 29) << 5;
    QTest::newRow("Feb 2019") << QDate(2019, 2, 1) << QDate(2019, 2, 28) << 6;
    QTest::newRow("December") << QDate(2019, 12, 31) << QDate(2019, 12, 31) << 1;
    QTest::newRow("Aug 2020") << QDate(2020, 8, 31) << QDate(2020, 8, 31) << 7;
}

void TstCalendar::monthHelpers()
{
    QFETCH(QDate, date);
    QFETCH(QDate, lastDay);
    QFETCH(int, fdow);
    QCOMPARE(CALENDARCONTROL::LASTDAYOFMONTH(date), lastDay);
    QCOMPARE(CALENDARCONTROL::FDOW(date), fdow);
}

// Adds this class to the runners that main() executes.
CONTROLS_TEST(TstCalendar)
#include "tst_calendar.moc"
