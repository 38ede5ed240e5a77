#include "controls/calendarcontrol.h"

#include "foundation/seams.h"
#include "foundation/thaidate.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

bool hasMethod(const QObject *o, const char *signature)
{
    return o && o->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature).constData()) >= 0;
}

} // namespace

CALENDARCONTROL::CALENDARCONTROL(QWidget *owner)
    : QWidget(owner),
      // The upper limit stays within the range of the routine library's leap
      // rule (every fourth year), which holds up to 2099.
      m_minDate(1496, 1, 1),
      m_maxDate(2099, 12, 31)
{
    setObjectName(QStringLiteral("CALENDAR"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_notify = hasMethod(owner, "DATECHANGED(QDate)");
    CURRENTDATE(seam::clock().today());
}

// --- dates -------------------------------------------------------------------

int CALENDARCONTROL::dayOfWeek(const QDate &d)
{
    return d.isValid() ? d.dayOfWeek() % 7 + 1 : 0;
}

int CALENDARCONTROL::FDOW(const QDate &d)
{
    return dayOfWeek(QDate(d.year(), d.month(), 1));
}

QDate CALENDARCONTROL::LASTDAYOFMONTH(const QDate &d)
{
    const QDate next = d.month() == 12 ? QDate(d.year() + 1, 1, 1) : QDate(d.year(), d.month() + 1, 1);
    return next.addDays(-1);
}

void CALENDARCONTROL::CURRENTDATE(const QDate &d)
{
    if (!d.isValid() || d < m_minDate || d > m_maxDate || d == m_current)
        return;
    if (!m_current.isValid() || d < m_firstShown || d > m_lastShown) {
        m_current = d;
        m_firstShown = QDate(d.year(), d.month(), 1);
        m_lastShown = LASTDAYOFMONTH(d);
        update();
    } else {
        // Within the month on screen only the two cells change.
        const QRect before = currentCellRect();
        m_current = d;
        update(before.adjusted(-2, -2, 2, 2));
        update(currentCellRect().adjusted(-2, -2, 2, 2));
    }
    notifyOwner();
}

void CALENDARCONTROL::notifyOwner()
{
    if (m_notify)
        QMetaObject::invokeMethod(parent(), "DATECHANGED", Qt::DirectConnection,
                                  Q_ARG(QDate, m_current));
}

void CALENDARCONTROL::MOVEDAYS(int n)
{
    const QDate d = m_current.addDays(n);
    if (d >= m_minDate && d <= m_maxDate)
        CURRENTDATE(d);
}

void CALENDARCONTROL::MOVEMONTHS(int n)
{
    const int y = m_current.year();
    const int m = m_current.month() + n;
    const int day = m_current.day();
    QDate target;
    if (m < 1) {
        target = QDate(y - 1, 12, day);
    } else if (m > 12) {
        target = QDate(y + 1, 1, day);
    } else {
        target = QDate(y, m, day);
        if (!target.isValid())
            target = LASTDAYOFMONTH(QDate(y, m, 1));
    }
    CURRENTDATE(target);
    update();
}

// --- geometry ------------------------------------------------------------------

int CALENDARCONTROL::currentColumn() const { return dayOfWeek(m_current); }

int CALENDARCONTROL::currentRow() const
{
    return (m_current.day() + FDOW(m_current) - 2) / 7 + 1;
}

QRect CALENDARCONTROL::currentCellRect() const
{
    const int colW = columnWidth();
    const int rowH = rowHeight();
    const int c = currentColumn();
    const int r = currentRow();
    const QPoint topLeft(colW * (c - 1) + 2, kTitleHeight + rowH * r + 1);
    const QPoint bottomRight(colW * (c - 1) + colW - 1, kTitleHeight + rowH * r + rowH - 2);
    return QRect(topLeft, bottomRight);
}

QRect CALENDARCONTROL::dayTextRect(int c, int r) const
{
    const int colW = columnWidth();
    const int rowH = rowHeight();
    const int left = colW * (c - 1);
    const int top = NGRIDTOP() + rowH * r + 2;
    return QRect(QPoint(left, top), QPoint(left + colW - 3 - 1, top + rowH - 1));
}

QStringList CALENDARCONTROL::weekdayNames()
{
    QStringList names;
    for (const QString &name : THAIDAY())
        names << name.left(2);
    return names;
}

QRect CALENDARCONTROL::weekdayTextRect(int c) const
{
    const int colW = columnWidth();
    const int left = colW * (c - 1);
    const int top = NGRIDTOP() + 2;
    return QRect(QPoint(left, top), QPoint(left + colW - 3 - 1, top + rowHeight() - 1));
}

QRect CALENDARCONTROL::cellInside(int c, int r) const
{
    // A raised line pair (grey, then white) separates the cells; the grid's
    // own edge is white at its left and top.
    const int colW = columnWidth();
    const int rowH = rowHeight();
    const int left = colW * (c - 1) + (c == 1 ? 1 : 2);
    const int top = NGRIDTOP() + rowH * r + 1;
    return QRect(QPoint(left, top), QPoint(colW * c - 1, NGRIDTOP() + rowH * (r + 1) - 2));
}

namespace {

// The texts a cell shows: the weekday names and the widest day numbers.
QStringList cellTexts()
{
    return CALENDARCONTROL::weekdayNames() + QStringList{QStringLiteral("28"), QStringLiteral("30"), QStringLiteral("31")};
}

} // namespace

int CALENDARCONTROL::neededRowHeight() const
{
    // A text's line begins 2 pixels below the top of its cell (as drawn);
    // below it one pixel of air and the grey line that ends the cell.
    const QFontMetrics fm(font());
    int bottom = fm.descent();
    int top = fm.ascent();
    for (const QString &t : cellTexts()) {
        const QRect ink = fm.tightBoundingRect(t);
        bottom = qMax(bottom, ink.bottom() + 1);
        top = qMax(top, -ink.top());
    }
    return 2 + top + bottom + 2;
}

int CALENDARCONTROL::neededColumnWidth() const
{
    // The text rectangle, in which the names are centred, ends 3 pixels left
    // of the next column; the inside begins 2 pixels right of this column's
    // line: 2 pixels on either side of the widest text keep it inside.
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString &t : cellTexts())
        widest = qMax(widest, qMax(fm.horizontalAdvance(t), fm.boundingRect(t).width()));
    return widest + 3 + 2 + 2;
}

QSize CALENDARCONTROL::sizeHint() const
{
    const int colW = qMax(53, neededColumnWidth());
    // rowH = ((height - 25) / 6 * 6) / 7: six rows' worth of grid per step.
    const int rowH = qMax(19, neededRowHeight());
    const int gridHeight = (7 * rowH + 5) / 6 * 6;
    return QSize(qMax(371, 7 * colW), qMax(167, kTitleHeight + gridHeight));
}

// --- painting ---------------------------------------------------------------------

void CALENDARCONTROL::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(Qt::black);
    DRAWOUTLINE(p);
    DRAWARROWS(p);
    DRAWDAYS(p);
    HIGHLIGHTDAY(p);
}

void CALENDARCONTROL::DRAW3DBOX(QPainter &p, int left, int top, int right, int bottom) const
{
    p.setPen(m_white);
    p.drawLine(left, bottom, left, top);
    p.drawLine(left, top, right, top);
    p.setPen(m_grey);
    p.drawLine(right, top, right, bottom);
    p.drawLine(right, bottom, left, bottom);
}

void CALENDARCONTROL::DRAWOUTLINE(QPainter &p) const
{
    const int r = NGRIDRIGHT();
    const int rowH = rowHeight();
    const int colW = columnWidth();
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, r + 1, NGRIDBOTTOM() + 1);
    DRAW3DBOX(p, 0, 0, r, NGRIDTOP() - 1);
    DRAW3DBOX(p, 0, NGRIDTOP(), r, NGRIDBOTTOM());
    for (int i = 1; i <= 6; ++i) {
        const int y = NGRIDTOP() + rowH * i;
        p.setPen(m_white);
        p.drawLine(0, y, r, y);
        p.setPen(m_grey);
        p.drawLine(0, y - 1, r, y - 1);
    }
    for (int i = 1; i <= 6; ++i) {
        const int x = colW * i;
        p.setPen(m_grey);
        p.drawLine(x, NGRIDTOP(), x, NGRIDBOTTOM());
        p.setPen(m_white);
        p.drawLine(x + 1, NGRIDTOP(), x + 1, NGRIDBOTTOM());
    }
}

void CALENDARCONTROL::DRAWARROWS(QPainter &p) const
{
    const int r = NGRIDRIGHT();
    p.setBrush(Qt::NoBrush);
    for (const QRect &button : {QRect(QPoint(2, 3), QPoint(20, 21)),
                                QRect(QPoint(r - 23, 3), QPoint(r - 5, 21))}) {
        p.setPen(m_grey);
        p.drawRect(button.adjusted(0, 0, -1, -1));
        p.setPen(m_white);
        p.drawRect(button.translated(1, 1).adjusted(0, 0, -1, -1));
    }
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon({QPoint(10, 13), QPoint(14, 9), QPoint(14, 17)}), Qt::WindingFill);
    p.drawPolygon(QPolygon({QPoint(r - 10, 13), QPoint(r - 14, 9), QPoint(r - 14, 17)}),
                  Qt::WindingFill);
    p.setBrush(Qt::NoBrush);
}

void CALENDARCONTROL::DRAWDAYS(QPainter &p) const
{
    // Title: the month's Thai name and the Christian year.
    p.setFont(font());
    p.setPen(Qt::black);
    const QString title = THAIMONTH(true).value(m_current.month() - 1) + QLatin1Char(' ')
        + QString::number(m_current.year()).rightJustified(4, QLatin1Char('0'));
    p.drawText(QRect(0, 0, width(), kTitleHeight), Qt::AlignCenter | Qt::TextSingleLine, title);

    // Weekday names, Sunday first, the week-end in red.
    const QStringList days = weekdayNames();
    for (int k = 0; k <= 6; ++k) {
        p.setPen(k == 0 || k == 6 ? QColor(255, 0, 0) : QColor(0, 0, 0));
        p.drawText(weekdayTextRect(k + 1), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, days.at(k));
    }

    // Day numbers.
    p.setPen(Qt::black);
    const int last = LASTDAYOFMONTH(m_current).day();
    int c = FDOW(m_current);
    int r = 1;
    for (int day = 1; day <= last; ++day) {
        p.drawText(dayTextRect(c, r), Qt::AlignRight | Qt::AlignTop,
                   QString::number(day).rightJustified(2, QLatin1Char(' ')));
        if (c == 7) {
            c = 1;
            ++r;
        } else {
            ++c;
        }
    }
}

void CALENDARCONTROL::HIGHLIGHTDAY(QPainter &p) const
{
    p.fillRect(currentCellRect(), palette().color(QPalette::Active, QPalette::Highlight));
    p.setPen(palette().color(QPalette::Active, QPalette::HighlightedText));
    p.drawText(dayTextRect(currentColumn(), currentRow()), Qt::AlignRight | Qt::AlignTop,
               QString::number(m_current.day()).rightJustified(2, QLatin1Char(' ')));
}

// --- keys and mouse ---------------------------------------------------------------

bool CALENDARCONTROL::event(QEvent *event)
{
    // Keep Tab and Shift+Tab: the control takes every key while it has the
    // focus. Enter and Esc stop in keyPressEvent, which accepts every key, so
    // they do not reach the dialog's default button or its cancel either.
    if (event->type() == QEvent::FontChange)
        updateGeometry(); // the size it asks for follows the font
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
            keyPressEvent(ke);
            return true;
        }
    }
    return QWidget::event(event);
}

void CALENDARCONTROL::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Right: MOVEDAYS(1); break;
    case Qt::Key_Left: MOVEDAYS(-1); break;
    case Qt::Key_Up: MOVEDAYS(-7); break;
    case Qt::Key_Down: MOVEDAYS(7); break;
    case Qt::Key_PageUp: MOVEMONTHS(-1); break;
    case Qt::Key_PageDown: MOVEMONTHS(1); break;
    case Qt::Key_Home: CURRENTDATE(m_minDate); break;
    case Qt::Key_End: CURRENTDATE(m_maxDate); break;
    default: break;
    }
    event->accept();
}

void CALENDARCONTROL::mousePressEvent(QMouseEvent *event)
{
    // Any button picks: a right press acts as a left one.
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    const int colW = qMax(1, columnWidth());
    const int rowH = qMax(1, rowHeight());
    if (pos.y() > kTitleHeight) {
        const int row = (pos.y() - kTitleHeight) / rowH;
        const int col = pos.x() / colW + 1;
        // Row 0 holds the weekday names; the strip right of the seventh
        // column belongs to no day.
        if (row > 0 && col > 0 && col <= 7) {
            const QDate first(m_current.year(), m_current.month(), 1);
            const QDate date = first.addDays((row - 1) * 7 + (col - FDOW(m_current)));
            if (date >= first && date <= LASTDAYOFMONTH(m_current) && date >= m_minDate
                && date <= m_maxDate)
                CURRENTDATE(date);
        }
    } else if (pos.x() < 20) {
        MOVEMONTHS(-1);
    } else if (pos.x() > NGRIDRIGHT() - 20) {
        MOVEMONTHS(1);
    }
    notifyOwner();
}

void CALENDARCONTROL::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The first press of the double click has already acted as a press.
    event->accept();
    if (hasMethod(parent(), "PUSHBUTTON4()"))
        QMetaObject::invokeMethod(parent(), "PUSHBUTTON4", Qt::DirectConnection);
}
