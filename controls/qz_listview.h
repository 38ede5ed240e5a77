#pragma once
// QZ_LISTVIEW: the column list of every list form, lookup and several report
// dialogs. A report-style table over a model, with
//   - a column layout kept by the control (ACOLLUMN), so that rows are
//     added and read by column position as well as by column name;
//   - operations that add, insert, read and delete whole rows;
//   - a tracked row (NITEMNO), the row the user picked. Every action of a form
//     on "the selected row" reads the tracked row, never the view's selection.
//
// Tracking: a single (left) click or a double click of any button on a row
// tracks it; Down and Up move the tracked row (Down from 0 goes to row 1, Down
// from -1 does nothing); Page Up and Page Down clear it (-1). Home, End and typing leave it alone.
// The view always highlights the tracked row and nothing else, so the row the
// user sees selected is the row an action acts on. A tracked number beyond the
// last row (after a refill with fewer rows) counts as no tracked row.
//
// The list handles its own key and mouse events and then tells its owner
// through the signals LISTVIEWKEYDOWN and LISTVIEWMOUSEBUTTONDOUBLECLICK;
// owners connect their handlers of the same names and must not call KEYPRESS
// or MOUSEDBCLICK again for the same event.
//
// Column layout: a list of entries {name, width, caption[, alignment]};
// width in characters of the list's font (0: a column that holds values but
// is not shown); alignment -1 left, 0 centred, 1 right, anything else left.
// A right-aligned column holds amounts: numbers, and texts that are plain
// numbers, show as "#,##0.00". A column grows to its caption, to the widest
// of the first 1,000 values of each insertion and, for amounts, to
// 999,999,999.99.
// Column names match without regard to case. A row keeps its values by column
// name and hands each back exactly as it was given.
#include "foundation/value.h"

#include <QTableView>

class QzListModel;

// A record-oriented source of rows for APPENDDB: first record, end test,
// formatted field value, next record.
class ListDataServer
{
public:
    virtual ~ListDataServer() = default;
    virtual void goTop() = 0;
    virtual bool eof() const = 0;
    virtual QString fieldText(const QString &field) const = 0;
    virtual void skip() = 0;
};

class QZ_LISTVIEW : public QTableView
{
    Q_OBJECT
public:
    explicit QZ_LISTVIEW(QWidget *parent = nullptr);
    ~QZ_LISTVIEW() override;

    // The text every row operation shows when no row is tracked.
    static QString noRowText();

    // --- columns ---------------------------------------------------------
    void CREATECOLUMN(const Value &spec);
    Value ACOLLUMN() const { return m_columns; }

    // --- adding rows -----------------------------------------------------
    void APPEND(const Value &pairs);          // {{name, value}, ...}
    void APPENDSET(const Value &values);      // values in column order
    void APPENDSET2(const Value &rows);       // list of value lists
    void APPENDSET2(const RowSet &rows);
    void APPENDDB(ListDataServer *server, const Value &fields);

    // --- inserting rows (position 1..count; otherwise at the end) --------
    void INSERTDATA(const Value &pairs, const Value &position);
    void INSERTDATASET(const Value &values, const Value &position);

    // --- reading rows ----------------------------------------------------
    // row: a row number, or empty for the tracked row. names: empty for every
    // column of ACOLLUMN in order, a list of column names, anything else gives
    // an empty list. Without a row number and without a tracked row it shows
    // the error box "ท่านยังไม่ได้เลือกรายการ" owned by the list's window.
    Row READDATA(const Value &row = Value(), const Value &names = Value());
    // One cell as text; column empty means the first column of ACOLLUMN.
    QString READDATACOL(const Value &row = Value(), const Value &column = Value());

    // --- deleting rows ---------------------------------------------------
    // Returns the number of the deleted row, 0 when nothing was deleted.
    int DELETEDATA(const Value &row = Value());
    // Empties the list; the tracked number and the column layout stay.
    void DELETEALL();

    // --- tracked row -----------------------------------------------------
    int ITEMNO() const { return m_itemNo; }
    int ITEMNO(int n);
    // True when the tracked number names a row the list holds.
    bool hasTrackedRow() const;
    // Tracks the row under pos (viewport coordinates); elsewhere nothing.
    void MOUSEDBCLICK(const QPoint &viewportPos);
    // Moves the tracked row by a Qt key code (Up, Down, PageUp, PageDown).
    void KEYPRESS(int key);

    // --- the list view's own operations ----------------------------------
    int ITEMCOUNT() const;
    // Check box of row n (1-based); only shown when check boxes are on.
    bool ISCHECKED(int n) const;
    void SETCHECKED(int n, bool checked);
    // Value of row n (1-based) in the column named, as it was added.
    Value GETVALUE(int n, const QString &column) const;

    void setCheckBoxes(bool on);
    bool checkBoxes() const;
    void setGridLines(bool on) { setShowGrid(on); }

signals:
    // After the list has handled a key press (key: Qt key code).
    void LISTVIEWKEYDOWN(int key);
    // After the list has handled a double click (row: 1-based, 0 for none).
    void LISTVIEWMOUSEBUTTONDOUBLECLICK(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int rowOfValue(const Value &row) const;   // 0-based, -1 for none
    int resolveRow(const Value &row);         // 0-based, -1 after the box
    QStringList columnKeys() const;
    void insertRowsOfValues(const RowSet &rows, int at);
    void insertRowOfPairs(const Value &pairs, int at);
    int insertPosition(const Value &position) const;
    void applyColumnWidths();
    void measureRows(int first, int last);
    int cellPadding() const;
    static constexpr int kMeasuredRows = 1000;
    static constexpr int kMaxMeasuredWidth = 1000;
    void syncHighlight();

    QzListModel *m_model;
    Value m_columns = QVariantList();
    int m_itemNo = -1;
};
