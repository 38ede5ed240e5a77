#pragma once
// CALENDARCONTROL: a custom-drawn month calendar. A title bar (25 pixels)
// with the month's Thai name and its Christian year between two arrow
// buttons, over a grid of seven rows: the weekday names, then six weeks,
// Sunday first. The current date is highlighted.
//
// Keys: Left/Right a day, Up/Down a week, Page Up/Page Down a month, Home the
// earliest date, End the latest. The control keeps every key to itself while
// it has the focus (Tab, Enter and Esc do nothing). A press of any mouse
// button on a day of the month makes it current; a press on the left or right
// end of the title bar shows the previous or next month.
//
// The owner is told through its own methods, looked up by name:
//   DATECHANGED(QDate), optional: after each accepted change of the date and
//     after every mouse press in the control (a press that changes the date
//     therefore tells it twice);
//   PUSHBUTTON4(), after every double click of any button (accept the
//     current date).
//
// Geometry (pixels, integer divisions): grid width = (width / 7) * 7, grid
// height = ((height - 25) / 6) * 6; a column is grid width / 7, a row grid
// height / 7; the cell of column c (1..7) and row r (0..6) starts at
// (colW * (c - 1), 25 + rowH * r). The control asks (sizeHint) for the size
// at which every cell holds a whole line of its font, the ascent and descent
// with the Thai marks, and the widest weekday name: the names and the day
// numbers show whole in any font.
#include <QColor>
#include <QDate>
#include <QStringList>
#include <QWidget>

class QPainter;

class CALENDARCONTROL : public QWidget
{
    Q_OBJECT
public:
    explicit CALENDARCONTROL(QWidget *owner = nullptr);

    QDate CURRENTDATE() const { return m_current; }
    // Accepted only within DMINDATE..DMAXDATE and when it differs from the
    // current date; otherwise nothing happens and the owner is not told.
    void CURRENTDATE(const QDate &d);

    void MOVEDAYS(int n);
    void MOVEMONTHS(int n);

    // Day of week (1 Sunday .. 7 Saturday) of the first day of d's month.
    static int FDOW(const QDate &d);
    static QDate LASTDAYOFMONTH(const QDate &d);
    // 1 Sunday .. 7 Saturday; 0 for the empty date.
    static int dayOfWeek(const QDate &d);

    QDate DMINDATE() const { return m_minDate; }
    QDate DMAXDATE() const { return m_maxDate; }
    QDate DFIRSTSHOWN() const { return m_firstShown; }
    QDate DLASTSHOWN() const { return m_lastShown; }

    // The layout follows the control's current size.
    int NTITLEHEIGHT() const { return kTitleHeight; }
    int NGRIDTOP() const { return kTitleHeight; }
    int NGRIDLEFT() const { return 0; }
    int NGRIDWIDTH() const { return (width() / 7) * 7; }
    int NGRIDHEIGHT() const { return qMax(0, ((height() - kTitleHeight) / 6) * 6); }
    int NGRIDRIGHT() const { return NGRIDLEFT() + NGRIDWIDTH(); }
    int NGRIDBOTTOM() const { return NGRIDTOP() + NGRIDHEIGHT(); }
    int columnWidth() const { return NGRIDWIDTH() / 7; }
    int rowHeight() const { return NGRIDHEIGHT() / 7; }

    // Column (1..7) and week row (1..6) of the current date.
    int currentColumn() const;
    int currentRow() const;
    // The highlighted rectangle of the current date, inside the grid lines.
    QRect currentCellRect() const;
    // The rectangle in which a day number of column c, row r is drawn.
    QRect dayTextRect(int c, int r) const;
    // The weekday names of row 0, Sunday first: the first two characters of
    // the Thai names ("อา", "จ" ... "ส").
    static QStringList weekdayNames();
    // The rectangle in which the weekday name of column c (1..7) is drawn.
    QRect weekdayTextRect(int c) const;
    // The inside of the cell of column c (1..7), row r (0..6): within the
    // grid lines.
    QRect cellInside(int c, int r) const;

    // The smallest row height and column width at which a cell holds a line
    // of the control's font whole (the higher of its ascent plus descent and
    // the ink of the names and numbers, Thai marks included) and the widest
    // weekday name or day number, inside the grid lines.
    int neededRowHeight() const;
    int neededColumnWidth() const;
    // At least 371 x 167, and large enough for neededRowHeight() and
    // neededColumnWidth().
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    static constexpr int kTitleHeight = 25;

    void notifyOwner();
    void DRAWOUTLINE(QPainter &p) const;
    void DRAWARROWS(QPainter &p) const;
    void DRAWDAYS(QPainter &p) const;
    void HIGHLIGHTDAY(QPainter &p) const;
    void DRAW3DBOX(QPainter &p, int left, int top, int right, int bottom) const;

    QDate m_current;
    QDate m_firstShown;
    QDate m_lastShown;
    bool m_notify = false;
    QDate m_minDate;
    QDate m_maxDate;
    QColor m_white{255, 255, 255};
    QColor m_grey{128, 128, 128};
};
