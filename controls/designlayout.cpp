#include "controls/designlayout.h"

#include "controls/titlebar.h"

#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

const char *const kStretchProperty = "designStretches";
constexpr double kPreferredStretch = 1.75;
// The largest first size of a window: a 1366 x 768 screen less a title bar.
constexpr QSize kLargestWindow(1366, 768 - 32);

bool stretches(QWidget *w)
{
    const QVariant set = w->property(kStretchProperty);
    if (set.isValid())
        return set.toBool();
    if (qobject_cast<QAbstractScrollArea *>(w))
        return true;
    if (QLayout *l = w->layout())
        return l->expandingDirections() != Qt::Orientations();
    return false;
}

// The pixels of one dialog unit of the standard dialog font: the length that
// every gap of a design keeps at least.
const DialogUnits &baseUnits()
{
    static const DialogUnits units{DialogUnits::defaultDialogFont()};
    return units;
}

// The room the widget's text needs in its own font; zero where the design
// alone decides (views, hidden widgets).
QSize needOf(QWidget *w, const QSize &designed)
{
    if (w->isHidden() || qobject_cast<QAbstractScrollArea *>(w))
        return QSize(0, 0);
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        const QString shown = e->text().isEmpty() ? e->placeholderText() : e->displayText();
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        const QMargins tm = e->textMargins();
        const int text = e->fontMetrics().horizontalAdvance(shown) + tm.left() + tm.right() + 2 * opt.lineWidth + 6;
        return QSize(std::max(e->minimumSizeHint().width(), text), e->sizeHint().height());
    }
    if (auto *c = qobject_cast<QComboBox *>(w))
        return QSize(c->minimumSizeHint().width(), c->sizeHint().height());
    if (auto *l = qobject_cast<QLabel *>(w); l && l->wordWrap())
        return QSize(0, l->heightForWidth(std::max(designed.width(), 1)));
    if (w->layout())
        return w->minimumSizeHint().expandedTo(QSize(0, 0));
    return w->sizeHint().expandedTo(QSize(0, 0));
}

} // namespace

// One axis of the design: its edges in dialog units, the gaps between them
// and the spans of the widgets.
struct DesignLayout::Axis
{
    struct Span
    {
        int from, to; // edge indices
        int need;
    };
    std::vector<int> edges;
    std::vector<double> gap;     // pixels of gap j (edges j-1 .. j); gap[0] = 0
    std::vector<bool> elastic;   // gap j takes spare room and may shrink
    std::vector<Span> spans;     // sorted by their end edge
    bool resizable = false;

    // Edge positions when elastic gaps take factor times their length.
    std::vector<double> positions(double factor) const
    {
        std::vector<double> pos(edges.size(), 0.0);
        size_t s = 0;
        for (size_t j = 1; j < edges.size(); ++j) {
            pos[j] = pos[j - 1] + gap[j] * (elastic[j] ? factor : 1.0);
            for (; s < spans.size() && size_t(spans[s].to) == j; ++s)
                pos[j] = std::max(pos[j], pos[spans[s].from] + spans[s].need);
        }
        return pos;
    }
    int length(double factor) const { return edges.empty() ? 0 : int(std::ceil(positions(factor).back())); }

    // The factor at which the design fills length pixels (at least 0.5).
    double factorFor(int available) const
    {
        if (!resizable || length(0.5) >= available)
            return resizable ? 0.5 : 1.0;
        double lo = 0.5, hi = 1.0;
        while (length(hi) < available && hi < 1e6)
            hi *= 2;
        for (int i = 0; i < 40; ++i) {
            const double mid = (lo + hi) / 2;
            (length(mid) <= available ? lo : hi) = mid;
        }
        return lo;
    }
};

DesignLayout::DesignLayout(QWidget *parent, const QRect &area)
    : QLayout(parent), m_area(area)
{
    setContentsMargins(0, 0, 0, 0);
}

DesignLayout::~DesignLayout()
{
    for (const Entry &e : std::as_const(m_entries))
        delete e.item;
}

void DesignLayout::addDesigned(QWidget *w, const QRect &rect)
{
    addChildWidget(w);
    m_entries.append(Entry{new QWidgetItem(w), rect});
    invalidate();
}

void DesignLayout::setStretches(QWidget *w, bool on)
{
    w->setProperty(kStretchProperty, on);
    w->updateGeometry();
}

void DesignLayout::addItem(QLayoutItem *item)
{
    // Items added without a design keep their current place.
    const QRect g = item->geometry();
    const DialogUnits &du = baseUnits();
    m_entries.append(Entry{item, du.toUnits(g)});
    invalidate();
}

int DesignLayout::count() const { return int(m_entries.size()); }

QLayoutItem *DesignLayout::itemAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).item : nullptr;
}

QLayoutItem *DesignLayout::takeAt(int index)
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    QLayoutItem *item = m_entries.takeAt(index).item;
    invalidate();
    return item;
}

DesignLayout::Axis DesignLayout::axis(Qt::Orientation o) const
{
    const bool h = o == Qt::Horizontal;
    const DialogUnits &du = baseUnits();
    Axis a;
    const auto lo = [h](const QRect &r) { return h ? r.left() : r.top(); };
    const auto hi = [h](const QRect &r) { return h ? r.left() + r.width() : r.top() + r.height(); };
    a.edges = {lo(m_area), hi(m_area)};
    for (const Entry &e : m_entries) {
        a.edges.push_back(lo(e.design));
        a.edges.push_back(hi(e.design));
    }
    std::sort(a.edges.begin(), a.edges.end());
    a.edges.erase(std::unique(a.edges.begin(), a.edges.end()), a.edges.end());
    const auto index = [&a](int edge) {
        return int(std::lower_bound(a.edges.begin(), a.edges.end(), edge) - a.edges.begin());
    };
    const size_t n = a.edges.size();
    a.gap.assign(n, 0.0);
    for (size_t j = 1; j < n; ++j)
        a.gap[j] = h ? du.x(a.edges[j]) - du.x(a.edges[j - 1]) : du.y(a.edges[j]) - du.y(a.edges[j - 1]);

    std::vector<int> stretchCover(n, 0), fixedCover(n, 0);
    for (const Entry &e : m_entries) {
        QWidget *w = e.item->widget();
        const int from = index(lo(e.design)), to = index(hi(e.design));
        const QSize designed(du.x(e.design.right() + 1) - du.x(e.design.left()),
                             du.y(e.design.bottom() + 1) - du.y(e.design.top()));
        const QSize need = w ? needOf(w, designed) : e.item->minimumSize();
        a.spans.push_back(Axis::Span{from, to, h ? need.width() : need.height()});
        const bool elastic = w ? (!w->isHidden() && stretches(w))
                               : e.item->expandingDirections().testFlag(o);
        for (int j = from + 1; j <= to; ++j)
            ++(elastic ? stretchCover : fixedCover)[j];
    }
    std::stable_sort(a.spans.begin(), a.spans.end(),
                     [](const Axis::Span &x, const Axis::Span &y) { return x.to < y.to; });

    // The spare room goes to the gaps that a list or tree spans and the
    // fewest other controls do.
    int fewest = INT_MAX;
    for (size_t j = 1; j < n; ++j)
        if (stretchCover[j] > 0 && a.gap[j] > 0)
            fewest = std::min(fewest, fixedCover[j]);
    a.elastic.assign(n, false);
    for (size_t j = 1; j < n; ++j)
        if (stretchCover[j] > 0 && a.gap[j] > 0 && fixedCover[j] == fewest)
            a.elastic[j] = a.resizable = true;
    return a;
}

int DesignLayout::titleWidth() const
{
    const QWidget *w = parentWidget();
    return w && w->isWindow() ? titleBarWidth(w) : 0;
}

QSize DesignLayout::sizeAt(double factor) const
{
    const QMargins m = contentsMargins();
    return QSize(std::max(axis(Qt::Horizontal).length(factor) + m.left() + m.right(), titleWidth()),
                 axis(Qt::Vertical).length(factor) + m.top() + m.bottom());
}

// Lists and trees start larger than designed: their rows are Thai lines,
// taller than the lines of the font the design was measured in.
QSize DesignLayout::sizeHint() const { return sizeAt(kPreferredStretch); }

QSize DesignLayout::minimumSize() const { return sizeAt(0.5); }

QSize DesignLayout::maximumSize() const
{
    const Axis x = axis(Qt::Horizontal), y = axis(Qt::Vertical);
    const QMargins m = contentsMargins();
    return QSize(x.resizable ? QLAYOUTSIZE_MAX : std::max(x.length(1.0) + m.left() + m.right(), titleWidth()),
                 y.resizable ? QLAYOUTSIZE_MAX : y.length(1.0) + m.top() + m.bottom());
}

Qt::Orientations DesignLayout::expandingDirections() const
{
    Qt::Orientations o;
    if (axis(Qt::Horizontal).resizable)
        o |= Qt::Horizontal;
    if (axis(Qt::Vertical).resizable)
        o |= Qt::Vertical;
    return o;
}

void DesignLayout::invalidate() { QLayout::invalidate(); }

void DesignLayout::setGeometry(const QRect &r)
{
    QLayout::setGeometry(r);
    const QRect c = contentsRect();
    const Axis ax = axis(Qt::Horizontal), ay = axis(Qt::Vertical);
    const std::vector<double> px = ax.positions(ax.factorFor(c.width()));
    const std::vector<double> py = ay.positions(ay.factorFor(c.height()));
    // A form made wider than its design for its title keeps the controls in
    // the middle.
    const int spareX = ax.resizable || titleWidth() == 0 ? 0 : std::max(0, c.width() - ax.length(1.0));
    const auto at = [](const Axis &a, const std::vector<double> &pos, int edge) {
        const auto i = std::lower_bound(a.edges.begin(), a.edges.end(), edge) - a.edges.begin();
        return int(std::lround(pos[size_t(i)] - pos[0]));
    };
    for (const Entry &e : std::as_const(m_entries)) {
        const int left = at(ax, px, e.design.left()), right = at(ax, px, e.design.left() + e.design.width());
        const int top = at(ay, py, e.design.top()), bottom = at(ay, py, e.design.top() + e.design.height());
        e.item->setGeometry(QRect(c.left() + spareX / 2 + left, c.top() + top, right - left, bottom - top));
    }
}

namespace {

bool isPanel(QWidget *w)
{
    if (w->layout() || w->isWindow())
        return false;
    const QByteArray cls = w->metaObject()->className();
    if (qobject_cast<QGroupBox *>(w) || cls == "QWidget" || cls == "QFrame")
        return !w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty();
    return false;
}

void applyThaiFonts(QWidget *form)
{
    form->setFont(thaiFontFor(form->font()));
    for (QWidget *w : form->findChildren<QWidget *>())
        if (w->testAttribute(Qt::WA_SetFont))
            w->setFont(thaiFontFor(w->font()));
}

void install(QWidget *container, const DialogUnits &du, bool top)
{
    const QList<QWidget *> children = container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    QList<QPair<QWidget *, QRect>> designed;
    int minTop = INT_MAX;
    for (QWidget *c : children) {
        if (c->isWindow())
            continue;
        designed.append({c, du.toUnits(c->geometry())});
        minTop = std::min(minTop, designed.last().second.top());
        if (isPanel(c))
            install(c, du, false);
    }
    QRect area = du.toUnits(QRect(QPoint(0, 0), container->size()));
    if (!top && qobject_cast<QGroupBox *>(container) && minTop != INT_MAX) {
        // The title takes the group box's top; the children start below it.
        const int start = std::max(0, minTop - 3);
        area.setTop(start);
    }
    auto *layout = new DesignLayout(nullptr, area);
    for (const auto &[w, rect] : designed)
        layout->addDesigned(w, rect);
    container->setMinimumSize(0, 0);
    container->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    container->setLayout(layout);
    if (top) {
        const bool resizable = layout->expandingDirections() != Qt::Orientations();
        layout->setSizeConstraint(resizable ? QLayout::SetMinAndMaxSize : QLayout::SetFixedSize);
        container->resize(layout->sizeHint().boundedTo(kLargestWindow).expandedTo(layout->minimumSize()));
    }
}

} // namespace

namespace {

// Lays the window out again when it is shown: the texts its constructor
// filled in after its layout count as well. A new title is measured again.
class RelayoutOnShow : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (QLayout *l = static_cast<QWidget *>(watched)->layout()) {
                l->invalidate();
                l->activate();
            }
        if (event->type() == QEvent::WindowTitleChange)
            if (QLayout *l = static_cast<QWidget *>(watched)->layout())
                l->invalidate();
        return QObject::eventFilter(watched, event);
    }
};

// An empty item of a window's box layout as wide as the window's title needs
// (less the layout's margins), so that the box layout makes the window that
// wide at least.
class TitleRoom : public QLayoutItem
{
public:
    explicit TitleRoom(QWidget *window) : m_window(window) {}

    QSize sizeHint() const override
    {
        const QLayout *l = m_window->layout();
        const QMargins m = l ? l->contentsMargins() : QMargins();
        return QSize(std::max(0, titleBarWidth(m_window) - m.left() - m.right()), 0);
    }
    QSize minimumSize() const override { return sizeHint(); }
    QSize maximumSize() const override { return QSize(QLAYOUTSIZE_MAX, 0); }
    Qt::Orientations expandingDirections() const override { return {}; }
    // Empty: no spacing around it.
    bool isEmpty() const override { return true; }
    void setGeometry(const QRect &r) override { m_geometry = r; }
    QRect geometry() const override { return m_geometry; }

private:
    QWidget *m_window;
    QRect m_geometry;
};

} // namespace

void keepTitleWhole(QWidget *window)
{
    // In a column the widest item sets the width; in a row items add up.
    auto *box = qobject_cast<QBoxLayout *>(window->layout());
    if (!box || box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft)
        return;
    box->addItem(new TitleRoom(window));
    window->installEventFilter(new RelayoutOnShow(window));
}

void fitToFont(QWidget *form, const DialogUnits &du)
{
    applyThaiFonts(form);
    install(form, du, true);
    form->layout()->activate();
    form->installEventFilter(new RelayoutOnShow(form));
}
