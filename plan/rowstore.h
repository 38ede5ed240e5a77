#pragma once
// An in-memory table of text fields for editable grids, and the table model
// that shows it in a QTableView.
//
// RowStore keeps records numbered from 1 in load order; an appended record
// takes the next number at the end. Deleting only marks a record: it keeps
// its number and stays in the store until pack() removes the marked records
// and numbers the rest again from 1. While the process-wide filter of deleted
// records is on (SharedState::hideDeletedRows), goTop() and skip() pass over
// marked records; goTo(n) reaches any record by number.
//
//     RowStore store({{"Code", 1}, {"Name", 50}}, rows);
//     for (store.goTop(); !store.eof(); store.skip())
//         use(store.recNo(), store.fieldGet(2));
//
// RowStoreModel shows the records that are not deleted, in record order, one
// column per entry of its column list. Grids colour and edit through it.
#include "foundation/value.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

class RowStore
{
public:
    struct Field
    {
        QString name;
        int width; // characters; longer texts are cut
    };

    // Records from rows whose values stand in field order; missing values
    // give empty texts.
    RowStore(const QList<Field> &fields, const RowSet &rows = {});

    int fieldCount() const { return int(m_fields.size()); }
    QString fieldName(int field) const;  // field from 1
    int fieldWidth(int field) const;
    int fieldNumber(const QString &name) const; // 0 when unknown

    int recCount() const { return int(m_records.size()); } // deleted included
    int recNo() const { return m_recNo; }                 // 0 when none
    bool eof() const { return m_recNo < 1 || m_recNo > recCount(); }

    void goTop();
    bool goTo(int recNo);   // false (and positioned at the end) when out of range
    void skip();
    // Appends an empty record and makes it the current one; its number.
    int append();

    bool isDeleted(int recNo) const;
    // Marks the current record as deleted.
    void deleteCurrent();
    // Removes the marked records and numbers the rest from 1.
    void pack();

    // Fields of the current record (empty text at the end).
    QString fieldGet(int field) const;
    void fieldPut(int field, const QString &text);
    // Fields of any record by number.
    QString value(int recNo, int field) const;
    void setValue(int recNo, int field, const QString &text);

private:
    struct Record
    {
        QStringList values;
        bool deleted = false;
    };
    bool hideDeleted() const;
    void skipDeletedForward();

    QList<Field> m_fields;
    QList<Record> m_records;
    int m_recNo = 0;
};

class RowStoreModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        int field;                  // field number of the store
        QString caption;
        int width;                  // pixels
        Qt::Alignment alignment;    // of the cells
        bool editable;
    };

    RowStoreModel(RowStore *store, QList<Column> columns, QObject *parent = nullptr);

    RowStore *store() const { return m_store; }
    const QList<Column> &columns() const { return m_columns; }

    // Record number shown in a row of the view (from 0); 0 when none.
    int recNoAt(int row) const;
    // Row of the view that shows a record; -1 when hidden or unknown.
    int rowOf(int recNo) const;

    // Caption look and the colour of records with an odd number.
    void setCaptionColour(const QColor &colour) { m_captionColour = colour; }
    void setOddRecordColour(const QColor &colour) { m_oddColour = colour; }

    // Reads the store again (after appends, deletes and packs).
    void refresh();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    RowStore *m_store;
    QList<Column> m_columns;
    QList<int> m_shown; // record numbers in view order
    QColor m_captionColour;
    QColor m_oddColour;
};
