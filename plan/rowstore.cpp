/*
 * RowStore keeps each record as a list of texts cut to their field widths, plus a deleted mark,
 * and holds a cursor m_recNo from 1; any value outside 1..recCount means the end. Out-of-range
 * field or record numbers give empty text, or are ignored when writing. RowStoreModel builds
 * m_shown, the numbers of the unmarked records, in refresh, and data and setData turn a view row
 * into a record number through it. After append, deleteCurrent or pack the view is therefore stale
 * until refresh runs.
 */
#include "plan/rowstore.h"

#include "shell/sharedstate.h"

#include <QBrush>

RowStore::RowStore(const QList<Field> &fields, const RowSet &rows)
    : m_fields(fields)
{
    m_records.reserve(rows.size());
    for (const Row &row : rows) {
        Record r;
        for (int f = 0; f < fieldCount(); ++f) {
            // A row shorter than the field list gives empty texts for the rest, and a value that
            // isEmptyValue accepts gives empty text. Longer texts are cut: width 5 turns "ABCDEFG"
            // into "ABCDE".
            const Value v = f < row.size() ? row.at(f) : Value();
            r.values << (isEmptyValue(v) ? QString() : v.toString().left(m_fields.at(f).width));
        }
        m_records << r;
    }
    // A loaded store starts at its first record, or at 0 when it is empty.
    goTop();
}

QString RowStore::fieldName(int field) const
{
    return field >= 1 && field <= fieldCount() ? m_fields.at(field - 1).name : QString();
}

int RowStore::fieldWidth(int field) const
{
    return field >= 1 && field <= fieldCount() ? m_fields.at(field - 1).width : 0;
}

int RowStore::fieldNumber(const QString &name) const
{
    // The match ignores letter case, so "code" finds "Code"; with duplicate names the first one
    // wins.
    for (int f = 0; f < fieldCount(); ++f)
        if (m_fields.at(f).name.compare(name, Qt::CaseInsensitive) == 0)
            return f + 1;
    return 0;
}

bool RowStore::hideDeleted() const { return shell::state().hideDeletedRows; }

void RowStore::skipDeletedForward()
{
    if (!hideDeleted())
        return;
    // With records 1 and 2 marked and 3 not, goTop lands on 3; with every record marked it ends at
    // recCount + 1, which is eof.
    while (!eof() && m_records.at(m_recNo - 1).deleted)
        ++m_recNo;
}

void RowStore::goTop()
{
    // An empty store gives 0, which eof treats as the end.
    m_recNo = recCount() > 0 ? 1 : 0;
    skipDeletedForward();
}

bool RowStore::goTo(int recNo)
{
    if (recNo < 1 || recNo > recCount()) {
        // Out of range moves to recCount + 1, so eof is true and fieldGet gives empty text. An
        // in-range goTo does not pass over marked records.
        m_recNo = recCount() + 1;
        return false;
    }
    m_recNo = recNo;
    return true;
}

void RowStore::skip()
{
    // At the end skip does nothing, so a goTop/skip loop always stops.
    if (eof())
        return;
    ++m_recNo;
    skipDeletedForward();
}

// The new record is current even while the filter is on, and the model does not show it until
// refresh.
int RowStore::append()
{
    Record r;
    for (int f = 0; f < fieldCount(); ++f)
        r.values << QString();
    m_records << r;
    m_recNo = recCount();
    return m_recNo;
}

bool RowStore::isDeleted(int recNo) const
{
    return recNo >= 1 && recNo <= recCount() && m_records.at(recNo - 1).deleted;
}

void RowStore::deleteCurrent()
{
    // At the end nothing is marked; a marked record keeps its number until pack.
    if (!eof())
        m_records[m_recNo - 1].deleted = true;
}

void RowStore::pack()
{
    // Numbers are positions, so removing record 2 of 3 turns record 3 into 2. Record numbers kept
    // outside the store, such as the model's m_shown, are stale until they are read again.
    m_records.removeIf([](const Record &r) { return r.deleted; });
    goTop();
}

QString RowStore::fieldGet(int field) const { return value(m_recNo, field); }

void RowStore::fieldPut(int field, const QString &text) { setValue(m_recNo, field, text); }

QString RowStore::value(int recNo, int field) const
{
    if (recNo < 1 || recNo > recCount() || field < 1 || field > fieldCount())
        return QString();
    return m_records.at(recNo - 1).values.at(field - 1);
}

void RowStore::setValue(int recNo, int field, const QString &text)
{
    if (recNo < 1 || recNo > recCount() || field < 1 || field > fieldCount())
        return;
    // The text is cut to the field's width: with width 1, "AB" is stored as "A".
    m_records[recNo - 1].values[field - 1] = text.left(fieldWidth(field));
}

// ---------------------------------------------------------------------------

RowStoreModel::RowStoreModel(RowStore *store, QList<Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_store(store), m_columns(std::move(columns))
{
    refresh();
}

int RowStoreModel::recNoAt(int row) const
{
    return row >= 0 && row < m_shown.size() ? m_shown.at(row) : 0;
}

int RowStoreModel::rowOf(int recNo) const { return int(m_shown.indexOf(recNo)); }

void RowStoreModel::refresh()
{
    beginResetModel();
    m_shown.clear();
    // Marked records are left out whatever hideDeletedRows says; that filter steers only the
    // cursor.
    for (int n = 1; n <= m_store->recCount(); ++n)
        if (!m_store->isDeleted(n))
            m_shown << n;
    endResetModel();
}

int RowStoreModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int RowStoreModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RowStoreModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size() || index.column() >= m_columns.size())
        return {};
    const int recNo = m_shown.at(index.row());
    const Column &c = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_store->value(recNo, c.field);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(c.alignment | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // Colours by record number, not by view row: with record 2 marked, records 1 and 3 sit
        // next to each other and both get the colour.
        if (m_oddColour.isValid() && recNo % 2 > 0)
            return QBrush(m_oddColour);
        return {};
    default:
        return {};
    }
}

bool RowStoreModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // An invalid index or a column that is not editable returns false and leaves the store
    // unchanged.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    m_store->setValue(m_shown.at(index.row()), m_columns.at(index.column()).field, value.toString());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QVariant RowStoreModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The vertical header and sections outside the list fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return m_columns.at(section).caption;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    case Qt::ForegroundRole:
        // An invalid colour gives a null value, so the view uses its own caption colour.
        return m_captionColour.isValid() ? QVariant(QBrush(m_captionColour)) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags RowStoreModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_shown.size() || index.column() >= m_columns.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (m_columns.at(index.column()).editable)
        f |= Qt::ItemIsEditable;
    return f;
}
