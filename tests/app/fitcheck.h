#pragma once
// Checks that what a window shows fits: for every visible label, push button,
// radio button, check box, group box title, column header, line edit, combo
// box and list cell, its text measured in its own font (width, and height
// from the top of the highest Thai upper mark to the bottom of the lowest
// lower mark) lies inside the room the style gives the text; that the
// window fits a 1366 x 768 screen with room for a title bar, and is wide
// enough for its whole title in the title bar; and that check boxes and radio
// buttons stand on the colour of the form around them.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QTreeView>
#include <algorithm>

namespace fitcheck {

inline constexpr int kScreenWidth = 1366;
inline constexpr int kScreenHeight = 768;
inline constexpr int kTitleBar = 32;
// Room in a window manager's title bar beside the title: the window's icon or
// menu, minimise, maximise and close, at 96 dots per inch.
inline constexpr int kTitleBarRoom = 120;

// The height a line of text needs: the font's line box, or the ink of the
// text where marks reach beyond it.
inline int lineHeight(const QFontMetrics &fm, const QString &text)
{
    const QRect ink = fm.tightBoundingRect(text);
    return std::max(fm.ascent(), -ink.top()) + std::max(fm.descent(), ink.bottom() + 1);
}

inline QString shownText(QString text)
{
    text.replace(QLatin1String("&&"), QString(QChar(0x1)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x1), QLatin1Char('&'));
    return text;
}

inline QString where(const QWidget *w)
{
    QString path = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (const QWidget *top = w->window(); top != w)
        path = top->objectName() + QLatin1Char('/') + path;
    return path;
}

inline void fits(QStringList &problems, const QWidget *w, const QString &what, const QString &text, const QFont &font,
                 const QRect &room, int extraWidth = 0)
{
    if (text.trimmed().isEmpty())
        return;
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(text) + extraWidth;
    const int height = lineHeight(fm, text);
    if (width > room.width() || height > room.height())
        problems << QStringLiteral("%1 %2 \"%3\": needs %4 x %5, has %6 x %7")
                        .arg(where(w), what, text)
                        .arg(width)
                        .arg(height)
                        .arg(room.width())
                        .arg(room.height());
}

inline void checkLabel(QStringList &problems, const QLabel *l)
{
    if (l->text().isEmpty() || l->textFormat() == Qt::RichText)
        return;
    const QFontMetrics fm(l->font());
    int indent = l->indent();
    if (indent < 0)
        indent = l->frameWidth() > 0 ? fm.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    room.setWidth(room.width() - indent);
    const QString text = l->buddy() ? shownText(l->text()) : l->text();
    if (l->wordWrap()) {
        const QRect need = fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap | l->alignment(), text);
        if (need.height() > room.height() || need.width() > room.width())
            problems << QStringLiteral("%1 label \"%2\": wrapped needs %3 x %4, has %5 x %6")
                            .arg(where(l), text)
                            .arg(need.width())
                            .arg(need.height())
                            .arg(room.width())
                            .arg(room.height());
        return;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        fits(problems, l, QStringLiteral("label"), line,
             l->font(), QRect(0, 0, room.width(), room.height() - (lines.size() - 1) * fm.lineSpacing()));
}

inline void checkButton(QStringList &problems, const QAbstractButton *b)
{
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    const int iconWidth = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QRadioButton *>(b))
        element = QStyle::SE_RadioButtonContents;
    else if (qobject_cast<const QCheckBox *>(b))
        element = QStyle::SE_CheckBoxContents;
    const QRect room = b->style()->subElementRect(element, &opt, b);
    const char *kind = element == QStyle::SE_PushButtonContents ? "button"
        : element == QStyle::SE_RadioButtonContents             ? "radio button"
                                                                : "check box";
    fits(problems, b, QLatin1String(kind), shownText(b->text()), b->font(), room, iconWidth);
}

inline void checkGroupBox(QStringList &problems, const QGroupBox *g)
{
    if (g->title().isEmpty())
        return;
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = g->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (g->isFlat())
        opt.features |= QStyleOptionFrame::Flat;
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    fits(problems, g, QStringLiteral("group box title"), shownText(g->title()), g->font(), label);
    for (const QWidget *c : g->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (c->isVisible() && c->geometry().intersects(label))
            problems << QStringLiteral("%1 covers the title of %2").arg(where(c), where(g));
}

inline void checkLineEdit(QStringList &problems, const QLineEdit *e)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    room = room.marginsRemoved(e->textMargins());
    room.adjust(2, 1, -2, -1); // the edit's own text margins
    const QString text = e->displayText().isEmpty() ? e->placeholderText() : e->displayText();
    fits(problems, e, QStringLiteral("edit"), text, e->font(), room);
    // An empty edit still needs room for a line of Thai text.
    fits(problems, e, QStringLiteral("edit line"), QStringLiteral("ซื้อปู่ญฐ"), e->font(),
         QRect(0, 0, INT_MAX, room.height()));
}

inline void checkCombo(QStringList &problems, const QComboBox *c)
{
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.currentText = c->currentText();
    const QRect room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    fits(problems, c, QStringLiteral("combo box"), c->currentText(), c->font(), room.adjusted(2, 0, -2, 0));
}

inline void checkHeader(QStringList &problems, const QHeaderView *h)
{
    if (!h->model() || h->orientation() != Qt::Horizontal)
        return;
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int s = 0; s < h->count(); ++s) {
        if (h->isSectionHidden(s))
            continue;
        const QString text = h->model()->headerData(s, Qt::Horizontal).toString();
        fits(problems, h->parentWidget(), QStringLiteral("column %1").arg(s + 1), text, h->font(),
             QRect(0, 0, h->sectionSize(s) - 2 * margin, h->height() - 2));
    }
}

// The cells of a table as shown (the first rows only).
inline void checkCells(QStringList &problems, const QTableView *t)
{
    if (!t->model())
        return;
    const int margin = t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1;
    const int rows = std::min(t->model()->rowCount(), 40);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < t->model()->columnCount(); ++c) {
            if (t->isColumnHidden(c))
                continue;
            const QString text = t->model()->index(r, c).data().toString();
            fits(problems, t, QStringLiteral("cell %1,%2").arg(r + 1).arg(c + 1), text, t->font(),
                 QRect(0, 0, t->columnWidth(c) - 2 * margin, t->rowHeight(r)));
        }
}

// The width a window needs for its whole title in the title bar: the title
// in the bold title-bar font and the room for the icon and the buttons.
inline int titleWidth(const QWidget *window)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + kTitleBarRoom * window->logicalDpiX() / 96;
}

// The title bar shows the whole title: the window is at least titleWidth
// wide.
inline void checkTitle(QStringList &problems, const QWidget *window)
{
    if (window->windowTitle().isEmpty())
        return;
    const int need = titleWidth(window);
    if (window->width() < need)
        problems << QStringLiteral("%1 title \"%2\": needs a window %3 wide, has %4")
                        .arg(where(window), window->windowTitle())
                        .arg(need)
                        .arg(window->width());
}

// The colour a widget stands on: that of the nearest enclosing widget that
// paints its background (the window at last).
inline QColor surfaceOf(const QWidget *w)
{
    const QWidget *p = w->parentWidget();
    while (p && !p->isWindow() && !p->autoFillBackground())
        p = p->parentWidget();
    return p ? p->palette().color(p->backgroundRole()) : QColor();
}

// The corners of every check box and radio button, where neither the mark
// nor the text reaches, show the colour around it (no strip of another
// colour behind it).
inline void checkButtonBackgrounds(QStringList &problems, QWidget *window)
{
    QList<QAbstractButton *> buttons;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->window() == window && (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b)))
            buttons << b;
    if (buttons.isEmpty())
        return;
    const QImage picture = window->grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    for (const QAbstractButton *b : std::as_const(buttons)) {
        const QColor surface = surfaceOf(b);
        const QRect r(b->mapTo(window, QPoint(0, 0)), b->size());
        for (const QPoint &corner : {r.topLeft() + QPoint(1, 1), r.topRight() + QPoint(-1, 1),
                                     r.bottomLeft() + QPoint(1, -1), r.bottomRight() + QPoint(-1, -1)}) {
            const QColor shown = picture.pixelColor(corner * ratio);
            if (std::abs(shown.red() - surface.red()) > 8 || std::abs(shown.green() - surface.green()) > 8
                || std::abs(shown.blue() - surface.blue()) > 8) {
                problems << QStringLiteral("%1 stands on %2, the form around it is %3")
                                .arg(where(b), shown.name(), surface.name());
                break;
            }
        }
    }
}

// Every problem of the window (shown and laid out by the caller).
inline QStringList problemsOf(QWidget *window)
{
    QStringList problems;
    checkTitle(problems, window);
    checkButtonBackgrounds(problems, window);
    if (window->width() > kScreenWidth || window->height() + kTitleBar > kScreenHeight)
        problems << QStringLiteral("%1 is %2 x %3, larger than %4 x %5 with its title bar")
                        .arg(where(window))
                        .arg(window->width())
                        .arg(window->height())
                        .arg(kScreenWidth)
                        .arg(kScreenHeight);
    if (window->minimumWidth() > kScreenWidth || window->minimumHeight() + kTitleBar > kScreenHeight)
        problems << QStringLiteral("%1 cannot shrink to the screen").arg(where(window));
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        if (!w->isVisible() || w->window() != window)
            continue;
        if (auto *l = qobject_cast<QLabel *>(w))
            checkLabel(problems, l);
        else if (auto *b = qobject_cast<QAbstractButton *>(w); b && (qobject_cast<QPushButton *>(w) || qobject_cast<QRadioButton *>(w) || qobject_cast<QCheckBox *>(w)))
            checkButton(problems, b);
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            checkGroupBox(problems, g);
        else if (auto *e = qobject_cast<QLineEdit *>(w); e && !qobject_cast<QComboBox *>(e->parentWidget()))
            checkLineEdit(problems, e);
        else if (auto *c = qobject_cast<QComboBox *>(w))
            checkCombo(problems, c);
        else if (auto *h = qobject_cast<QHeaderView *>(w))
            checkHeader(problems, h);
        if (auto *t = qobject_cast<QTableView *>(w))
            checkCells(problems, t);
    }
    return problems;
}

} // namespace fitcheck
