/*
 * A table view whose rows are stored in QzListModel, keyed by lower-cased column name, with its
 * own 1-based tracked row m_itemNo kept apart from Qt's selection. Callers declare columns with
 * CREATECOLUMN, which also keeps the spec in m_columns to give the order of positional values.
 * They fill rows with the APPEND and INSERT calls, read them with READDATA, READDATACOL and
 * GETVALUE, and move the tracked row with ITEMNO, keys, presses and double clicks. Row insertions,
 * removals, model resets and each ITEMNO call reach syncHighlight, which paints the selection from
 * m_itemNo. applyColumnWidths recomputes column widths from the declared characters, the captions
 * and the measured cell texts.
 */
#include "controls/qz_listview.h"

#include "foundation/seams.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyle>
#include <QScrollBar>

namespace {

// Trimmed and lower-cased, so " Dep_ID" and "dep_id" address the same stored value.
QString keyOf(const QString &name) { return name.trimmed().toLower(); }

// How a cell shows its value: texts as they stand, whole numbers plainly,
// other numbers as amounts with two decimals and thousands separators, dates
// as day/month/four-digit Christian year.
QString displayText(const Value &v);

// Amount columns (right-aligned) show numbers, and texts that are plain
// numbers, as "#,##0.00".
QString amountText(const Value &v)
{
    // The pattern allows surrounding spaces, an optional minus and a fraction that has digits.
    // "12.", "+5" and "1e3" fail it and show as plain text.
    static const QRegularExpression plainNumber(QStringLiteral("^\\s*-?[0-9]+(\\.[0-9]+)?\\s*$"));
    bool number = false;
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float:
        number = true;
        break;
    case QMetaType::QString:
        number = plainNumber.match(v.toString()).hasMatch();
        break;
    default:
        break;
    }
    if (!number)
        return displayText(v);
    // Whole numbers in an amount column also get two decimals here. An int 1234567 shows as
    // "1,234,567.00", and the text " -1234.5 " shows as "-1,234.50".
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::DefaultNumberOptions); // with thousands separators
    return c.toString(v.toString().trimmed().toDouble(), 'f', 2);
}

QString displayText(const Value &v)
{
    // Values that isEmptyValue judges empty show as blank cells.
    if (isEmptyValue(v))
        return QString();
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    // Only floating types are grouped. Whole numbers reach the default branch and show plainly, so
    // 1234 shows as "1234".
    case QMetaType::Double:
    case QMetaType::Float:
    {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::DefaultNumberOptions); // with thousands separators
        return c.toString(v.toDouble(), 'f', 2);
    }
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::Bool:
        // Booleans show as ".T." or ".F.".
        return v.toBool() ? QStringLiteral(".T.") : QStringLiteral(".F.");
    default:
        return v.toString();
    }
}

// The fourth entry of a column spec, when it is a number, chooses the alignment: 0 centres and 1
// aligns right. Any other number, a non-number or a missing entry gives left alignment.
Qt::Alignment alignmentOf(const QVariantList &entry)
{
    if (entry.size() >= 4 && isNumber(entry.at(3))) {
        const double a = entry.at(3).toDouble();
        if (a == 0)
            return Qt::AlignHCenter | Qt::AlignVCenter;
        if (a == 1)
            return Qt::AlignRight | Qt::AlignVCenter;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

// Rows keep their values by column name (lower case), so that a value given
// under a name is handed back as given, whatever columns show it.
class QzListModel : public QAbstractTableModel
{
public:
    struct Column
    {
        QString name;
        QString caption;
        int width = 0; // characters
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
        // Only grows between font changes, which reset it to 0.
        int shownWidth = 0; // pixels of the widest value measured
        // Right alignment alone makes a column an amount column and so chooses amountText.
        bool amounts() const { return align & Qt::AlignRight; }
    };
    struct Item
    {
        QHash<QString, Value> values;
        bool checked = false;
    };

    // Hidden columns (width 0) stay in the list, so model column indexes follow the order of the
    // spec.
    QList<Column> columns;
    QList<Item> items;
    // Toggled only through setCheckable, which resets the model so views ask again for flags and
    // check states.
    bool checkable = false;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override
    { return parent.isValid() ? 0 : int(items.size()); }
    int columnCount(const QModelIndex &parent = {}) const override
    { return parent.isValid() ? 0 : int(columns.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const Item &item = items.at(index.row());
        const Column &col = columns.at(index.column());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return text(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(col.align);
        case Qt::CheckStateRole:
            // The check box sits in the first visible column only.
            if (checkable && index.column() == firstShownColumn())
                return item.checked ? Qt::Checked : Qt::Unchecked;
            return {};
        default:
            return {};
        }
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::CheckStateRole || !checkable)
            return false;
        // A check state counts as ticked only when it equals Qt::Checked, and dataChanged covers
        // the whole row so every cell repaints.
        items[index.row()].checked = value.toInt() == Qt::Checked;
        emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (checkable && index.column() == firstShownColumn())
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || section < 0 || section >= columns.size())
            return {};
        if (role == Qt::DisplayRole)
            return columns.at(section).caption;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(columns.at(section).align);
        return {};
    }

    QString text(int row, int column) const
    {
        const Column &col = columns.at(column);
        // A name the row never received gives a default Value, which displays as blank.
        const Value &v = items.at(row).values.value(keyOf(col.name));
        return col.amounts() ? amountText(v) : displayText(v);
    }

    // Returns 0 when no column is visible, even though column 0 is then hidden.
    int firstShownColumn() const
    {
        for (int c = 0; c < columns.size(); ++c)
            if (columns.at(c).width > 0)
                return c;
        return 0;
    }

    void appendColumns(const QList<Column> &added)
    {
        if (added.isEmpty())
            return;
        beginInsertColumns({}, int(columns.size()), int(columns.size() + added.size()) - 1);
        columns += added;
        endInsertColumns();
    }

    void insertItem(int at, Item item) { insertItems(at, {std::move(item)}); }

    // One insertion for many rows, so that filling a long list stays fast.
    void insertItems(int at, QList<Item> added)
    {
        if (added.isEmpty())
            return;
        beginInsertRows({}, at, at + int(added.size()) - 1);
        // Appending at the end moves the whole batch in one step. Other positions insert one by
        // one so the batch keeps its order. at must lie between 0 and the row count.
        if (at == items.size())
            items.append(std::move(added));
        else
            for (int i = 0; i < added.size(); ++i)
                items.insert(at + i, std::move(added[i]));
        endInsertRows();
    }

    void removeItem(int at)
    {
        beginRemoveRows({}, at, at);
        items.removeAt(at);
        endRemoveRows();
    }

    void clear()
    {
        // Clears rows but keeps the columns. The reset signal makes the view resync its highlight.
        beginResetModel();
        items.clear();
        endResetModel();
    }

    void setCheckable(bool on)
    {
        beginResetModel();
        checkable = on;
        endResetModel();
    }
};

QZ_LISTVIEW::QZ_LISTVIEW(QWidget *parent)
    : QTableView(parent), m_model(new QzListModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The user never selects directly: the highlight follows the tracked row.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Called before any column exists so the row height is set from the start.
    applyColumnWidths();

    // Each insertion resyncs the highlight: a tracked number such as 3 set on an empty list
    // becomes a live row once 3 rows arrive. It then measures the new rows' texts for the widths.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &QZ_LISTVIEW::syncHighlight);
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { measureRows(first, last); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &QZ_LISTVIEW::syncHighlight);
    connect(m_model, &QAbstractItemModel::modelReset, this, &QZ_LISTVIEW::syncHighlight);
}

QZ_LISTVIEW::~QZ_LISTVIEW() = default;

QString QZ_LISTVIEW::noRowText() { return QStringLiteral("ท่านยังไม่ได้เลือกรายการ"); }

// --- columns --------------------------------------------------------------

void QZ_LISTVIEW::CREATECOLUMN(const Value &spec)
{
    // Each entry is [name, width in characters, caption, alignment]. Missing parts give empty text
    // or 0, and a negative width becomes 0, which hides the column. The columns are appended to
    // those already in the model.
    QList<QzListModel::Column> added;
    for (const QVariant &e : spec.toList()) {
        const QVariantList entry = e.toList();
        QzListModel::Column col;
        col.name = entry.value(0).toString();
        col.width = qMax(0, entry.value(1).toInt());
        col.caption = entry.value(2).toString();
        col.align = alignmentOf(entry);
        added << col;
    }
    m_model->appendColumns(added);
    // A non-list spec leaves m_columns as an empty list, so positional rows and default reads then
    // find no names.
    m_columns = isList(spec) ? spec : Value(QVariantList());
    applyColumnWidths();
}

void QZ_LISTVIEW::applyColumnWidths()
{
    // Each column is as wide as its declared characters, its caption, the
    // widest value measured and, for amounts, 999,999,999.99.
    const QFontMetrics fm = fontMetrics();
    const QFontMetrics header = horizontalHeader()->fontMetrics();
    // Room for the header's margins on both sides plus 6 pixels, so a caption is not clipped.
    const int headerPad = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader()) + 6;
    const int charWidth = fm.averageCharWidth();
    // Amount columns are at least wide enough for a nine-digit amount with its separators and cell
    // padding.
    const int amountWidth = fm.horizontalAdvance(QStringLiteral("999,999,999.99")) + cellPadding();
    for (int c = 0; c < m_model->columns.size(); ++c) {
        const QzListModel::Column &col = m_model->columns.at(c);
        setColumnHidden(c, col.width == 0);
        if (col.width <= 0)
            continue;
        // The widest of declared characters and caption. For example, 6 characters at 7 pixels
        // gives 50, but a caption measuring 80 pixels plus the padding wins.
        int w = std::max(col.width * charWidth + 8, header.horizontalAdvance(col.caption) + headerPad);
        // Measured text widens a column only up to kMaxMeasuredWidth, so one long value cannot
        // make the column huge.
        w = std::max(w, std::min(col.shownWidth, kMaxMeasuredWidth));
        if (col.amounts())
            w = std::max(w, amountWidth);
        setColumnWidth(c, w);
    }
    // One fixed height for every row, from the list font plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(std::max(fm.height(), fm.lineSpacing()) + 6);
}

int QZ_LISTVIEW::cellPadding() const
{
    int pad = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 6;
    return pad;
}

void QZ_LISTVIEW::measureRows(int first, int last)
{
    // The first rows of an insertion are measured; long lists are cut off
    // so that filling them stays fast.
    last = std::min(last, first + kMeasuredRows - 1);
    const QFontMetrics fm = fontMetrics();
    const int first_shown = m_model->firstShownColumn();
    // When check boxes are on, the first visible column also needs room for the indicator plus 6
    // pixels.
    const int check = m_model->checkable ? style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 6 : 0;
    for (int c = 0; c < m_model->columns.size(); ++c) {
        QzListModel::Column &col = m_model->columns[c];
        if (col.width <= 0)
            continue;
        for (int r = first; r <= last; ++r) {
            const int w = fm.horizontalAdvance(m_model->text(r, c)) + cellPadding() + (c == first_shown ? check : 0);
            col.shownWidth = std::max(col.shownWidth, w);
        }
    }
    applyColumnWidths();
}

void QZ_LISTVIEW::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    // A new font makes the old measurements wrong, so they are reset and every row is measured
    // again, subject to the same cut-off.
    if (event->type() == QEvent::FontChange) {
        for (QzListModel::Column &col : m_model->columns)
            col.shownWidth = 0;
        if (m_model->rowCount() > 0)
            measureRows(0, m_model->rowCount() - 1);
        applyColumnWidths();
    }
}

// --- adding and inserting rows --------------------------------------------

QStringList QZ_LISTVIEW::columnKeys() const
{
    // The keys come from m_columns in spec order, hidden columns included, so the value at
    // position i goes to the i-th declared column.
    QStringList keys;
    for (const QVariant &e : m_columns.toList())
        keys << keyOf(e.toList().value(0).toString());
    return keys;
}

void QZ_LISTVIEW::insertRowsOfValues(const RowSet &rows, int at)
{
    // Extra values are dropped, and missing ones leave their names absent. With keys [a, b], the
    // row [1, 2, 3] stores a = 1 and b = 2. The row [1] leaves b blank.
    const QStringList keys = columnKeys();
    QList<QzListModel::Item> items;
    items.reserve(rows.size());
    for (const Row &values : rows) {
        QzListModel::Item item;
        // Values beyond the declared columns have no column to go to.
        for (int i = 0; i < values.size() && i < keys.size(); ++i)
            item.values.insert(keys.at(i), values.at(i));
        items << std::move(item);
    }
    m_model->insertItems(at, std::move(items));
}

// Each pair is [name, value], and an empty pair is skipped. A pair with only a name stores a
// default Value. A repeated name keeps its last value, since QHash::insert replaces.
void QZ_LISTVIEW::insertRowOfPairs(const Value &pairs, int at)
{
    QzListModel::Item item;
    for (const QVariant &p : pairs.toList()) {
        const QVariantList pair = p.toList();
        if (!pair.isEmpty())
            item.values.insert(keyOf(pair.at(0).toString()), pair.value(1));
    }
    m_model->insertItem(at, std::move(item));
}

void QZ_LISTVIEW::APPEND(const Value &pairs)
{
    // A non-list argument still appends an empty row.
    insertRowOfPairs(isList(pairs) ? pairs : Value(), ITEMCOUNT());
}

void QZ_LISTVIEW::APPENDSET(const Value &values)
{
    // Appends one row of positional values; a non-list argument appends an empty row.
    insertRowsOfValues({isList(values) ? values.toList() : Row()}, ITEMCOUNT());
}

void QZ_LISTVIEW::APPENDSET2(const Value &rows)
{
    // A non-list argument adds nothing. An element that is not a list becomes an empty row, since
    // toList then gives an empty list.
    if (!isList(rows))
        return;
    RowSet set;
    for (const QVariant &r : rows.toList())
        set << r.toList();
    insertRowsOfValues(set, ITEMCOUNT());
}

void QZ_LISTVIEW::APPENDSET2(const RowSet &rows)
{
    insertRowsOfValues(rows, ITEMCOUNT());
}

void QZ_LISTVIEW::APPENDDB(ListDataServer *server, const Value &fields)
{
    // Does nothing without a server or with a non-list field list. Otherwise it reads from goTop
    // until eof, one row per record, and appends them as a single batch.
    if (!server || !isList(fields))
        return;
    const QVariantList names = fields.toList();
    RowSet rows;
    server->goTop();
    while (!server->eof()) {
        Row values;
        for (const QVariant &f : names)
            values << server->fieldText(f.toString());
        rows << values;
        server->skip();
    }
    insertRowsOfValues(rows, ITEMCOUNT());
}

// Positions are 1-based, and a position inside the current rows puts the new row before that row.
// With 3 rows, 2 and 2.7 both give index 1. 0, 4 or a non-number append at index 3.
int QZ_LISTVIEW::insertPosition(const Value &position) const
{
    if (isNumber(position)) {
        const double p = position.toDouble();
        if (p >= 1 && p <= ITEMCOUNT())
            return int(p) - 1;
    }
    return ITEMCOUNT();
}

void QZ_LISTVIEW::INSERTDATA(const Value &pairs, const Value &position)
{
    insertRowOfPairs(isList(pairs) ? pairs : Value(), insertPosition(position));
}

void QZ_LISTVIEW::INSERTDATASET(const Value &values, const Value &position)
{
    insertRowsOfValues({isList(values) ? values.toList() : Row()}, insertPosition(position));
}

// --- reading and deleting -------------------------------------------------

int QZ_LISTVIEW::rowOfValue(const Value &row) const
{
    // The same 1-based rule; out of range gives -1. A fractional number is truncated, so 2.7 gives
    // index 1.
    const double n = row.toDouble();
    if (n >= 1 && n <= ITEMCOUNT())
        return int(n) - 1;
    return -1;
}

// A number selects that row, or gives -1 with no message when out of range. Anything else means
// the tracked row; when there is none, an error box shows noRowText and the result is -1.
int QZ_LISTVIEW::resolveRow(const Value &row)
{
    if (isNumber(row))
        return rowOfValue(row);
    if (hasTrackedRow())
        return m_itemNo - 1;
    seam::errorBox(window(), noRowText());
    return -1;
}

// Values come back as stored, not as display text. Empty names means every declared column in spec
// order, hidden ones included. A list means those names. Anything else, or an unresolved row,
// gives an empty row.
Row QZ_LISTVIEW::READDATA(const Value &row, const Value &names)
{
    const int r = resolveRow(row);
    if (r < 0)
        return {};
    QStringList wanted;
    if (isEmptyValue(names)) {
        for (const QVariant &e : m_columns.toList())
            wanted << e.toList().value(0).toString();
    } else if (isList(names)) {
        for (const QVariant &n : names.toList())
            wanted << n.toString();
    } else {
        return {};
    }
    const auto &values = m_model->items.at(r).values;
    Row out;
    for (const QString &n : wanted)
        out << values.value(keyOf(n));
    return out;
}

QString QZ_LISTVIEW::READDATACOL(const Value &row, const Value &column)
{
    const int r = resolveRow(row);
    if (r < 0)
        return QString();
    // With no column given, the first declared column is read. The result uses displayText, so
    // amount columns do not get their two-decimal format here.
    const QString name = isEmptyValue(column)
        ? m_columns.toList().value(0).toList().value(0).toString()
        : column.toString();
    return displayText(m_model->items.at(r).values.value(keyOf(name)));
}

// Returns the 1-based number of the deleted row, or 0 when none was resolved.
int QZ_LISTVIEW::DELETEDATA(const Value &row)
{
    const int r = resolveRow(row);
    if (r < 0)
        return 0;
    m_model->removeItem(r);
    // The rowsRemoved signal fired before this clamp, so syncHighlight runs again after it.
    // Deleting row 3 of 3 while row 3 is tracked leaves row 2 tracked.
    if (m_itemNo > ITEMCOUNT())
        m_itemNo = ITEMCOUNT();
    syncHighlight();
    return r + 1;
}

// m_itemNo is left as it was, so once enough rows return the same number is tracked again.
void QZ_LISTVIEW::DELETEALL() { m_model->clear(); }

// --- the tracked row --------------------------------------------------------

int QZ_LISTVIEW::ITEMNO(int n)
{
    // Any number is kept, even out of range. Such a number only clears the highlight until the row
    // count reaches it.
    m_itemNo = n;
    syncHighlight();
    return n;
}

bool QZ_LISTVIEW::hasTrackedRow() const { return m_itemNo >= 1 && m_itemNo <= ITEMCOUNT(); }

void QZ_LISTVIEW::MOUSEDBCLICK(const QPoint &viewportPos)
{
    // A double click below the rows leaves the tracked row unchanged.
    const int r = rowAt(viewportPos.y());
    if (r >= 0 && r < ITEMCOUNT())
        ITEMNO(r + 1);
}

void QZ_LISTVIEW::KEYPRESS(int key)
{
    const int count = ITEMCOUNT();
    switch (key) {
    case Qt::Key_Down:
        // Down from 0 goes to row 1 and stops at the last row. From -1 it does nothing.
        if (count > 0 && m_itemNo >= 0 && m_itemNo < count)
            ITEMNO(m_itemNo + 1);
        break;
    case Qt::Key_Up:
        // Up stops at row 1 and does nothing from 0 or -1.
        if (m_itemNo > 1)
            ITEMNO(m_itemNo - 1);
        break;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        // PageUp and PageDown untrack the row by setting -1. Since Down needs at least 0, the
        // arrows then do nothing until a click or an ITEMNO call.
        ITEMNO(-1);
        break;
    default:
        break;
    }
}

void QZ_LISTVIEW::syncHighlight()
{
    QItemSelectionModel *sel = selectionModel();
    if (!sel)
        return;
    if (hasTrackedRow()) {
        // The current index sits on the first visible column, so it never lands in a hidden one.
        const QModelIndex idx = m_model->index(m_itemNo - 1, m_model->firstShownColumn());
        sel->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
        // The highlight is set through the selection model directly, since the user cannot select.
        sel->select(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    } else {
        sel->clearSelection();
        sel->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
}

// --- the list view's own operations ------------------------------------------

int QZ_LISTVIEW::ITEMCOUNT() const { return int(m_model->items.size()); }

bool QZ_LISTVIEW::ISCHECKED(int n) const
{
    // Numbers out of range read as unticked.
    return n >= 1 && n <= ITEMCOUNT() && m_model->items.at(n - 1).checked;
}

void QZ_LISTVIEW::SETCHECKED(int n, bool checked)
{
    if (n < 1 || n > ITEMCOUNT())
        return;
    m_model->items[n - 1].checked = checked;
    // qMax keeps the last index at 0 when there are no columns.
    emit m_model->dataChanged(m_model->index(n - 1, 0),
                              m_model->index(n - 1, qMax(0, m_model->columnCount() - 1)));
}

Value QZ_LISTVIEW::GETVALUE(int n, const QString &column) const
{
    if (n < 1 || n > ITEMCOUNT())
        return Value();
    // Returns the stored value, not its display text; an unknown row or name gives a default
    // Value.
    return m_model->items.at(n - 1).values.value(keyOf(column));
}

void QZ_LISTVIEW::setCheckBoxes(bool on)
{
    // The model reset resyncs the highlight, and the widths are recomputed afterwards.
    m_model->setCheckable(on);
    applyColumnWidths();
}

bool QZ_LISTVIEW::checkBoxes() const { return m_model->checkable; }

// --- events ---------------------------------------------------------------------

void QZ_LISTVIEW::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        KEYPRESS(key);
        event->accept();
        break;
    case Qt::Key_Home:
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
        event->accept();
        break;
    case Qt::Key_End:
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        event->accept();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        QScrollBar *bar = horizontalScrollBar();
        // Left and Right scroll sideways by four single steps and never move the tracked row.
        bar->setValue(bar->value() + (key == Qt::Key_Left ? -1 : 1) * bar->singleStep() * 4);
        event->accept();
        break;
    }
    case Qt::Key_Space:
        // Space ticks the tracked row's check box when the list has them.
        if (checkBoxes() && hasTrackedRow())
            SETCHECKED(m_itemNo, !ISCHECKED(m_itemNo));
        event->accept();
        break;
    default:
        // Enter, Esc and the rest belong to the dialog (default button,
        // cancel); typing does not move the highlight.
        event->ignore();
        break;
    }
    // Emitted for every key, including those ignored and passed on to the dialog.
    emit LISTVIEWKEYDOWN(key);
}

void QZ_LISTVIEW::mousePressEvent(QMouseEvent *event)
{
    // The row is read before the base class handles the press.
    const int r = rowAt(event->position().toPoint().y());
    // The base class gives the focus and ticks a check box under the press.
    QTableView::mousePressEvent(event);
    // A left press on a row tracks it. Other buttons, or a press below the rows, keep the tracked
    // row, and syncHighlight restores its highlight over whatever the base class changed.
    if (event->button() == Qt::LeftButton && r >= 0 && r < ITEMCOUNT())
        ITEMNO(r + 1);
    else
        syncHighlight();
}

void QZ_LISTVIEW::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click of any button tracks the row and tells the owner.
    QTableView::mouseDoubleClickEvent(event);
    MOUSEDBCLICK(event->position().toPoint());
    // The signal carries the 1-based row under the click, or 0 below the rows. MOUSEDBCLICK has
    // already tracked that row.
    const int r = rowAt(event->position().toPoint().y());
    syncHighlight();
    emit LISTVIEWMOUSEBUTTONDOUBLECLICK(r >= 0 ? r + 1 : 0);
}
