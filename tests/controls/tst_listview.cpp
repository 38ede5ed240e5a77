/*
 * Tests the QZ_LISTVIEW list control. The column entries set captions, widths, alignment and
 * hiding; the append, insert and delete calls fill and change rows; and the tracked row number
 * (ITEMNO) follows mouse and key input. ListForm puts a list with four columns and a few rows into
 * a shown dialog, so that clicks land on laid-out cells. runScript then drives it from a
 * blank-separated string of steps such as "dclick:3 down". ScriptedSeams captures message boxes,
 * so tests check what the list returns, whether an error box was shown and which form owned it.
 * Row numbers given to the list are 1-based; a tracked number of -1, 0 or past the last row names
 * no row.
 */
#include "testmain.h"

#include "controls/qz_listview.h"
#include "foundation/testing/scripted.h"

#include <QDialog>
#include <QHeaderView>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Builds one column entry in the form the list takes: field name, width in average character
// widths, then caption. A width of 0 hides the column, as the columns test expects.
QVariantList col(const QString &name, int width, const QString &caption)
{ return {name, width, caption}; }
// Same, with a fourth alignment value. Per columns_data, 0 gives centre and 1 gives right; -1, 2
// or no value gives left.
QVariantList col(const QString &name, int width, const QString &caption, const QVariant &align)
{ return {name, width, caption, align}; }

// A form that owns a list, as the list forms do.
struct ListForm
{
    // The dialog owns the list. Its object name is what an error box reports as its owner, as
    // readWithoutTrackedRow checks with FORM_OWNER.
    QDialog form;
    // Parented to form, so it is deleted with the dialog.
    QZ_LISTVIEW *list;
    explicit ListForm(int rows = 4)
    {
        form.setObjectName(QStringLiteral("FORM_OWNER"));
        list = new QZ_LISTVIEW(&form);
        list->setObjectName(QStringLiteral("LISTITEM"));
        auto *lay = new QVBoxLayout(&form);
        lay->addWidget(list);
        form.resize(500, 400);
        // The columns are no, name, amt (right-aligned) and stt, whose width of 0 hides it.
        // rowPoint aims at the name column, index 1.
        list->CREATECOLUMN(QVariantList{col("no", 8, "เลขที่"), col("name", 20, "ชื่อ"),
                                        col("amt", 10, "จำนวนเงิน", 1), col("stt", 0, "สถานะ")});
        // Row i holds N<i>, a caption, 1000.5 * i and an empty status. So row 2 has amount 2001.0
        // and row 3 has 3001.5, as readByRowAndNames expects.
        for (int i = 1; i <= rows; ++i)
            list->APPENDSET(Row{QStringLiteral("N%1").arg(i), QStringLiteral("แถว %1").arg(i),
                                1000.5 * i, QString()});
        // Tests send mouse events at visualRect positions, which need the view laid out and on
        // screen before any step runs.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
    // Centre of the name cell of a 1-based row, in viewport coordinates, because visualRect is
    // relative to the viewport.
    QPoint rowPoint(int row) const // 1-based
    { return list->visualRect(list->model()->index(row - 1, 1)).center(); }
    // A point three pixels above the viewport's bottom edge. With the few rows of a ListForm in a
    // 400-pixel-high dialog, it lies below the last row, so a click there hits no item.
    QPoint belowRows() const
    { return QPoint(20, list->viewport()->height() - 3); }
    // The first selected row as a 1-based number, or 0 when nothing is selected. Tests compare it
    // with ITEMNO to see whether the tracked row is highlighted.
    int highlighted() const
    {
        const auto rows = list->selectionModel()->selectedRows();
        return rows.isEmpty() ? 0 : rows.first().row() + 1;
    }
};

// Runs steps separated by blanks, each written op or op:n. A missing or non-numeric n reads as 0,
// and for the click steps 0 means the empty area below the rows. type always types N3, and set
// calls ITEMNO(n). An unknown op fails the test and returns at once, so later steps do not run.
void runScript(ListForm &f, const QString &script)
{
    for (const QString &step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString op = step.section(QLatin1Char(':'), 0, 0);
        const int arg = step.section(QLatin1Char(':'), 1, 1).toInt();
        QWidget *vp = f.list->viewport();
        if (op == QLatin1String("click"))
            QTest::mouseClick(vp, Qt::LeftButton, {}, arg ? f.rowPoint(arg) : f.belowRows());
        else if (op == QLatin1String("dclick") || op == QLatin1String("rdclick")) {
            // As a person does it: press and release, then the double click;
            // rdclick with the right button.
            const Qt::MouseButton button = op == QLatin1String("rdclick") ? Qt::RightButton : Qt::LeftButton;
            const QPoint at = arg ? f.rowPoint(arg) : f.belowRows();
            QTest::mouseClick(vp, button, {}, at);
            QTest::mouseDClick(vp, button, {}, at);
        }
        else if (op == QLatin1String("down"))
            QTest::keyClick(f.list, Qt::Key_Down);
        else if (op == QLatin1String("up"))
            QTest::keyClick(f.list, Qt::Key_Up);
        else if (op == QLatin1String("pgdn"))
            QTest::keyClick(f.list, Qt::Key_PageDown);
        else if (op == QLatin1String("pgup"))
            QTest::keyClick(f.list, Qt::Key_PageUp);
        else if (op == QLatin1String("home"))
            QTest::keyClick(f.list, Qt::Key_Home);
        else if (op == QLatin1String("end"))
            QTest::keyClick(f.list, Qt::Key_End);
        else if (op == QLatin1String("type"))
            QTest::keyClicks(f.list, QStringLiteral("N3"));
        else if (op == QLatin1String("set"))
            f.list->ITEMNO(arg);
        else
            QFAIL(qPrintable(QStringLiteral("bad step ") + step));
    }
}

// A data source of three records for APPENDDB. pos starts past the end at 99, so eof holds until
// goTop is called. fieldText returns the field name followed by the 1-based record number; for
// example, field y at pos 2 gives y3.
class ServerOfThree : public ListDataServer
{
public:
    int pos = 99;
    void goTop() override { pos = 0; }
    bool eof() const override { return pos >= 3; }
    QString fieldText(const QString &f) const override { return f + QString::number(pos + 1); }
    void skip() override { ++pos; }
};

} // namespace

class TstListView : public QObject
{
    Q_OBJECT
private slots:
    void columns_data();
    void columns();
    void createColumnTwiceAddsColumns();
    void appendForms_data();
    void appendForms();
    void valuesComeBackAsGiven();
    void tracking_data();
    void tracking();
    void ownerIsToldAfterTracking();
    void readWithoutTrackedRow_data();
    void readWithoutTrackedRow();
    void readByRowAndNames();
    void deleteData_data();
    void deleteData();
    void refillKeepsTrackedNumber();
    void insertData_data();
    void insertData();
    void checkBoxes();
    void appendDb();
};

void TstListView::columns_data()
{
    QTest::addColumn<QVariantList>("entry");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("hidden");
    // Each row gives the entry, the expected horizontal alignment and whether the column is
    // hidden. The width-0 row also shows that a hidden column keeps its alignment.
    QTest::newRow("no alignment") << col("a", 8, "ก") << int(Qt::AlignLeft) << false;
    QTest::newRow("-1 left") << col("a", 8, "ก", -1) << int(Qt::AlignLeft) << false;
    QTest::newRow("0 centre") << col("a", 8, "ก", 0) << int(Qt::AlignHCenter) << false;
    QTest::newRow("1 right") << col("a", 8, "ก", 1) << int(Qt::AlignRight) << false;
    QTest::newRow("2 left") << col("a", 8, "ก", 2) << int(Qt::AlignLeft) << false;
    QTest::newRow("width 0 hidden") << col("a", 0, "ก", 1) << int(Qt::AlignRight) << true;
}

void TstListView::columns()
{
    QFETCH(QVariantList, entry);
    QFETCH(int, alignment);
    QFETCH(bool, hidden);
    // An unparented list is enough here, because nothing is clicked.
    QZ_LISTVIEW list;
    list.CREATECOLUMN(QVariantList{QVariant(entry)});
    // One row is needed because the alignment is read from the cell at index(0, 0).
    list.APPENDSET(Row{QStringLiteral("x")});
    QCOMPARE(list.model()->columnCount(), 1);
    QCOMPARE(list.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ก"));
    const auto align = list.model()->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    // Only the horizontal bits are compared, so any vertical alignment the list adds does not
    // matter.
    QCOMPARE(int(align & Qt::AlignHorizontal_Mask), alignment);
    QCOMPARE(list.isColumnHidden(0), hidden);
    // Width is given in characters: 8 must give at least 8 average character widths of the list's
    // font. A hidden column's width is not checked.
    if (!hidden)
        QVERIFY(list.columnWidth(0) >= 8 * list.fontMetrics().averageCharWidth());
}

void TstListView::createColumnTwiceAddsColumns()
{
    QZ_LISTVIEW list;
    list.CREATECOLUMN(QVariantList{col("a", 5, "A"), col("b", 5, "B")});
    const QVariantList second{col("c", 5, "C")};
    // A second CREATECOLUMN adds its columns after the existing ones instead of replacing them.
    // The header grows from 2 to 3 columns, while ACOLLUMN reports only the last list given.
    list.CREATECOLUMN(second);
    QCOMPARE(list.model()->columnCount(), 3);
    QCOMPARE(list.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("C"));
    QCOMPARE(list.ACOLLUMN().toList(), second);
    // Values in column order now follow the second column layout only.
    list.APPENDSET(Row{QStringLiteral("v")});
    // The single value lands in column c, the first of the second layout. The name a is no longer
    // known, so GETVALUE gives an invalid QVariant.
    QCOMPARE(list.GETVALUE(1, QStringLiteral("c")).toString(), QStringLiteral("v"));
    QVERIFY(!list.GETVALUE(1, QStringLiteral("a")).isValid());
}

void TstListView::appendForms_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QVariant>("arg");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QVariantList>("firstRow");
    // An empty row as READDATA gives it back: one invalid QVariant for each of the two columns.
    const QVariantList empty2{QVariant(), QVariant()};
    // APPEND takes name/value pairs and places them by column name, whatever their case or order.
    // NAME fills name and id fills id, so the row reads back as {01, caption}.
    QTest::newRow("APPEND pairs") << "APPEND"
        << QVariant(QVariantList{QVariantList{"NAME", "ชื่อ"}, QVariantList{"id", "01"}}) << 1
        << QVariantList{"01", "ชื่อ"};
    // APPEND with something that is not a list still adds one row, with every cell empty.
    QTest::newRow("APPEND non-array") << "APPEND" << QVariant(5) << 1 << empty2;
    // APPENDSET takes values by position: extra values are dropped and missing ones read back
    // invalid. A non-list adds one empty row.
    QTest::newRow("APPENDSET") << "APPENDSET" << QVariant(QVariantList{"01", "ชื่อ", "extra"})
                               << 1 << QVariantList{"01", "ชื่อ"};
    QTest::newRow("APPENDSET short") << "APPENDSET" << QVariant(QVariantList{"01"}) << 1
                                     << QVariantList{"01", QVariant()};
    QTest::newRow("APPENDSET non-array") << "APPENDSET" << QVariant(QStringLiteral("x")) << 1 << empty2;
    // APPENDSET2 takes a list of rows. A non-list or an empty list adds nothing, while a list
    // holding one empty row adds one empty row.
    QTest::newRow("APPENDSET2 rows") << "APPENDSET2"
        << QVariant(QVariantList{QVariantList{"01", "ก"}, QVariantList{"02", "ข"}}) << 2
        << QVariantList{"01", "ก"};
    QTest::newRow("APPENDSET2 non-array") << "APPENDSET2" << QVariant(QStringLiteral("x")) << 0
                                          << QVariantList();
    QTest::newRow("APPENDSET2 empty") << "APPENDSET2" << QVariant(QVariantList()) << 0 << QVariantList();
    QTest::newRow("APPENDSET2 {{}}") << "APPENDSET2" << QVariant(QVariantList{QVariantList()}) << 1
                                     << empty2;
}

void TstListView::appendForms()
{
    QFETCH(QString, how);
    QFETCH(QVariant, arg);
    QFETCH(int, rows);
    QFETCH(QVariantList, firstRow);
    QZ_LISTVIEW list;
    list.CREATECOLUMN(QVariantList{col("id", 6, "รหัส"), col("name", 20, "ชื่อ")});
    if (how == QLatin1String("APPEND"))
        list.APPEND(arg);
    else if (how == QLatin1String("APPENDSET"))
        list.APPENDSET(arg);
    else
        list.APPENDSET2(arg);
    // READDATA(1) reads row 1 whatever is tracked.
    QCOMPARE(list.ITEMCOUNT(), rows);
    if (rows)
        QCOMPARE(list.READDATA(1), firstRow);
}

void TstListView::valuesComeBackAsGiven()
{
    QZ_LISTVIEW list;
    list.CREATECOLUMN(QVariantList{col("t", 5, "t"), col("n", 5, "n", 1), col("d", 5, "d"),
                                   col("i", 5, "i")});
    // Leading and trailing blanks, a double, a date and a 64-bit integer, to see that each comes
    // back as stored rather than as displayed text.
    const Row row{QStringLiteral(" A1 "), 1234567.5, QDate(2019, 1, 5), qint64(42)};
    list.APPENDSET2(RowSet{row});
    // READDATA gives back the stored values, not the formatted cell text.
    QCOMPARE(list.READDATA(1), row);
    // Column names match regardless of case (N finds column n), and the value keeps its double
    // type.
    QCOMPARE(list.GETVALUE(1, QStringLiteral("N")).typeId(), int(QMetaType::Double));
    // What the cells show.
    const auto shown = [&](int c) { return list.model()->index(0, c).data().toString(); };
    QCOMPARE(shown(0), QStringLiteral(" A1 "));
    // The double shows with thousands separators and two decimals, and the date as two-digit day,
    // two-digit month and year.
    QCOMPARE(shown(1), QStringLiteral("1,234,567.50"));
    QCOMPARE(shown(2), QStringLiteral("05/01/2019"));
    QCOMPARE(shown(3), QStringLiteral("42"));
}

void TstListView::tracking_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("itemNo");
    QTest::addColumn<int>("highlighted");
    // Each row gives the ITEMNO set before the script (-1 leaves the list as created), the steps,
    // the expected ITEMNO and the highlighted row (0 for none). Down and Up move by one and stop
    // at the ends, but do nothing from -1 or from past the last row. Page Down and Page Up clear
    // tracking to -1. Clicks and double clicks on a row track it, clicks below the rows keep it,
    // and Home, End and typing leave it alone.
    QTest::newRow("fresh list") << -1 << "" << -1 << 0;
    QTest::newRow("down from -1 does nothing") << -1 << "down down" << -1 << 0;
    QTest::newRow("down from 0 picks row 1") << 0 << "down" << 1 << 1;
    // Row 3, then Down to 4; the second Down stays at 4, the last row.
    QTest::newRow("dclick 3, down twice stops at 4") << -1 << "dclick:3 down down" << 4 << 4;
    QTest::newRow("then up five times stops at 1") << -1 << "dclick:3 down down up up up up up" << 1 << 1;
    QTest::newRow("up at 0 does nothing") << 0 << "up" << 0 << 0;
    QTest::newRow("page down clears") << -1 << "dclick:2 pgdn" << -1 << 0;
    QTest::newRow("page up clears") << -1 << "dclick:2 pgup" << -1 << 0;
    QTest::newRow("down after clear does nothing") << -1 << "dclick:2 pgdn down" << -1 << 0;
    QTest::newRow("dclick below rows keeps") << -1 << "dclick:2 dclick:0" << 2 << 2;
    QTest::newRow("right dclick tracks") << -1 << "rdclick:3" << 3 << 3;
    // Row 1 tracked, the right double click moves tracking to 4, then Up gives 3.
    QTest::newRow("right dclick moves the tracked row") << -1 << "dclick:1 rdclick:4 up" << 3 << 3;
    QTest::newRow("right dclick below rows keeps") << -1 << "dclick:2 rdclick:0" << 2 << 2;
    QTest::newRow("single click tracks") << -1 << "click:3" << 3 << 3;
    QTest::newRow("click below rows keeps") << -1 << "click:1 click:0" << 1 << 1;
    QTest::newRow("home end typing keep") << -1 << "click:2 home end type" << 2 << 2;
    // ITEMNO accepts a number past the last row and keeps it, but no row is highlighted.
    QTest::newRow("beyond last row: no highlight") << -1 << "set:7" << 7 << 0;
    QTest::newRow("down from beyond does nothing") << -1 << "set:7 down" << 7 << 0;
}

void TstListView::tracking()
{
    QFETCH(int, start);
    QFETCH(QString, script);
    QFETCH(int, itemNo);
    QFETCH(int, highlighted);
    // Captures message boxes, so the test can assert that tracking never shows one.
    ScriptedSeams ui;
    ListForm f;
    // -1 in the data means ITEMNO is left as the list starts it.
    if (start != -1)
        f.list->ITEMNO(start);
    runScript(f, script);
    QCOMPARE(f.list->ITEMNO(), itemNo);
    QCOMPARE(f.highlighted(), highlighted);
    QVERIFY(ui.boxes.shown.isEmpty());
}

void TstListView::ownerIsToldAfterTracking()
{
    ListForm f;
    QList<QPair<int, int>> told; // key or row, tracked row at that moment
    // The handlers read ITEMNO at the moment of the signal, so each recorded pair shows whether
    // the row was tracked before the owner was told.
    connect(f.list, &QZ_LISTVIEW::LISTVIEWKEYDOWN, this,
            [&](int key) { told.append({key, f.list->ITEMNO()}); });
    connect(f.list, &QZ_LISTVIEW::LISTVIEWMOUSEBUTTONDOUBLECLICK, this,
            [&](int row) { told.append({row, f.list->ITEMNO()}); });
    runScript(f, QStringLiteral("dclick:2 down dclick:0 rdclick:1"));
    // dclick:2 reports row 2 with 2 tracked, and Down reports the key with 3 already tracked. A
    // double click below the rows reports row 0 and keeps 3; a right double click on row 1 reports
    // 1 and tracks it. Each dclick step yields one report, not one for its click as well.
    QCOMPARE(told, (QList<QPair<int, int>>{{2, 2}, {int(Qt::Key_Down), 3}, {0, 3}, {1, 1}}));
}

void TstListView::readWithoutTrackedRow_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("op");
    // Each script leaves no row tracked: -1 from the start (Down does nothing), -1 after Page
    // Down, 9 past the last of four rows, or 0.
    QTest::newRow("READDATA after down down from -1") << "down down" << "READDATA";
    QTest::newRow("READDATA after page down") << "dclick:1 pgdn" << "READDATA";
    QTest::newRow("READDATA beyond last row") << "set:9" << "READDATA";
    QTest::newRow("READDATACOL none") << "" << "READDATACOL";
    QTest::newRow("DELETEDATA none") << "set:0" << "DELETEDATA";
}

void TstListView::readWithoutTrackedRow()
{
    QFETCH(QString, script);
    QFETCH(QString, op);
    ScriptedSeams ui;
    ListForm f;
    runScript(f, script);
    if (op == QLatin1String("READDATA"))
        QCOMPARE(f.list->READDATA(), Row());
    else if (op == QLatin1String("READDATACOL"))
        QCOMPARE(f.list->READDATACOL(), QString());
    else
        QCOMPARE(f.list->DELETEDATA(), 0);
    // The failed call leaves all four rows in place.
    QCOMPARE(f.list->ITEMCOUNT(), 4);
    // Exactly one error box per failed call, owned by the form that holds the list.
    QCOMPARE(ui.boxes.shown.size(), 1);
    QCOMPARE(ui.boxes.shown.first().kind, seam::BoxKind::Error);
    QCOMPARE(ui.boxes.shown.first().text, QStringLiteral("ท่านยังไม่ได้เลือกรายการ"));
    QCOMPARE(ui.boxes.shown.first().ownerName, QStringLiteral("FORM_OWNER"));
}

void TstListView::readByRowAndNames()
{
    ScriptedSeams ui;
    ListForm f;
    runScript(f, QStringLiteral("dclick:2"));
    // READDATA without a row reads the tracked row 2, whose amount is 1000.5 * 2 = 2001.0.
    QCOMPARE(f.list->READDATA(), (Row{"N2", "แถว 2", 2001.0, QString()}));
    QCOMPARE(f.list->READDATACOL(), QStringLiteral("N2"));
    // An empty Value reads the tracked row, and the column name matches regardless of case.
    QCOMPARE(f.list->READDATACOL(Value(), QStringLiteral("NAME")), QStringLiteral("แถว 2"));
    // Named columns come back in the order asked, not in column order: amt of row 3 is 1000.5 * 3
    // = 3001.5, then no.
    QCOMPARE(f.list->READDATA(3, QVariantList{"amt", "no"}), (Row{3001.5, "N3"}));
    // A single name given as a string, not a list, gives an empty row, and no error box is shown.
    QCOMPARE(f.list->READDATA(Value(), QStringLiteral("no")), Row());
    QCOMPARE(f.list->READDATA(4).value(0).toString(), QStringLiteral("N4"));
    QVERIFY(ui.boxes.shown.isEmpty());
}

void TstListView::deleteData_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QVariant>("row");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("itemNo");
    QTest::addColumn<QString>("remaining");
    // Each row gives the steps that set tracking, the row argument (invalid means the tracked
    // row), the value DELETEDATA returns (the deleted number, or 0), ITEMNO afterwards and the no
    // values left. Deleting the tracked last row moves tracking to the new last row. Deleting a
    // tracked middle row keeps the number, which now names the next row. Deleting a row above the
    // tracked one shifts it from 4 to 3, still N4. An out-of-range number deletes nothing, and -1
    // stays -1.
    QTest::newRow("tracked last row") << "dclick:4" << QVariant() << 4 << 3 << "N1 N2 N3";
    QTest::newRow("tracked middle row") << "dclick:2" << QVariant() << 2 << 2 << "N1 N3 N4";
    QTest::newRow("by number") << "dclick:4" << QVariant(1) << 1 << 3 << "N2 N3 N4";
    QTest::newRow("number out of range") << "dclick:4" << QVariant(9) << 0 << 4 << "N1 N2 N3 N4";
    QTest::newRow("by number, nothing tracked") << "" << QVariant(2) << 2 << -1 << "N1 N3 N4";
}

void TstListView::deleteData()
{
    QFETCH(QString, script);
    QFETCH(QVariant, row);
    QFETCH(int, result);
    QFETCH(int, itemNo);
    QFETCH(QString, remaining);
    ScriptedSeams ui;
    ListForm f;
    runScript(f, script);
    QCOMPARE(f.list->DELETEDATA(row), result);
    QCOMPARE(f.list->ITEMNO(), itemNo);
    QStringList left;
    for (int i = 1; i <= f.list->ITEMCOUNT(); ++i)
        left << f.list->GETVALUE(i, QStringLiteral("no")).toString();
    QCOMPARE(left.join(QLatin1Char(' ')), remaining);
    // After a deletion the highlight follows ITEMNO when it names a row; otherwise nothing is
    // highlighted.
    QCOMPARE(f.highlighted(), f.list->hasTrackedRow() ? f.list->ITEMNO() : 0);
    QVERIFY(ui.boxes.shown.isEmpty());
}

void TstListView::refillKeepsTrackedNumber()
{
    ScriptedSeams ui;
    ListForm f;
    runScript(f, QStringLiteral("dclick:3"));
    // DELETEALL drops the rows but keeps both the tracked number and the column layout.
    f.list->DELETEALL();
    QCOMPARE(f.list->ITEMNO(), 3);
    QCOMPARE(f.list->ITEMCOUNT(), 0);
    QCOMPARE(f.list->ACOLLUMN().toList().size(), 4);
    // Refilled with fewer rows: the tracked number names no row.
    f.list->APPENDSET2(RowSet{Row{"A"}, Row{"B"}});
    QCOMPARE(f.highlighted(), 0);
    QCOMPARE(f.list->READDATA(), Row());
    // The failed READDATA shows the list's own no-row text in a single box.
    QCOMPARE(ui.boxes.texts(), QStringList{QZ_LISTVIEW::noRowText()});
    // Refilled with more: the number names whichever row now stands there.
    f.list->APPENDSET2(RowSet{Row{"C"}});
    QCOMPARE(f.highlighted(), 3);
    QCOMPARE(f.list->READDATACOL(), QStringLiteral("C"));
    // Emptying by deletion leaves 0.
    for (int i = 0; i < 3; ++i)
        f.list->DELETEDATA(1);
    // Traced: with A, B and C and row 3 tracked, each DELETEDATA(1) shifts tracking down one, 3 to
    // 2 to 1, and removing the last row gives 0 rather than -1.
    QCOMPARE(f.list->ITEMNO(), 0);
}

void TstListView::insertData_data()
{
    QTest::addColumn<QVariant>("position");
    QTest::addColumn<QString>("order");
    // Position is 1-based, and the new row goes before the row now there. A number past the count,
    // 0, or a value that is not a number type (the string "1" included) appends the row at the
    // end.
    QTest::newRow("at 1") << QVariant(1) << "X N1 N2";
    QTest::newRow("at 2") << QVariant(2) << "N1 X N2";
    QTest::newRow("beyond: at the end") << QVariant(3) << "N1 N2 X";
    QTest::newRow("zero: at the end") << QVariant(0) << "N1 N2 X";
    QTest::newRow("not a number: at the end") << QVariant(QStringLiteral("1")) << "N1 N2 X";
}

void TstListView::insertData()
{
    QFETCH(QVariant, position);
    QFETCH(QString, order);
    // how 0 uses INSERTDATA with name/value pairs and how 1 uses INSERTDATASET with positional
    // values. Each runs on a fresh two-row list, and both must give the same order.
    for (int how = 0; how < 2; ++how) {
        QZ_LISTVIEW list;
        list.CREATECOLUMN(QVariantList{col("no", 5, "no")});
        list.APPENDSET2(RowSet{Row{"N1"}, Row{"N2"}});
        if (how == 0)
            list.INSERTDATA(QVariantList{QVariantList{"no", "X"}}, position);
        else
            list.INSERTDATASET(QVariantList{"X"}, position);
        QStringList got;
        for (int i = 1; i <= list.ITEMCOUNT(); ++i)
            got << list.GETVALUE(i, QStringLiteral("no")).toString();
        QCOMPARE(got.join(QLatin1Char(' ')), order);
    }
}

void TstListView::checkBoxes()
{
    ScriptedSeams ui;
    // Three rows, so Down from row 2 reaches the last row.
    ListForm f(3);
    f.list->setCheckBoxes(true);
    QVERIFY(!f.list->ISCHECKED(1));
    // A press on the check box of row 2 ticks it (and tracks the row).
    const QRect cell = f.list->visualRect(f.list->model()->index(1, 0));
    // Aims inside the check indicator: half the style's indicator width plus 3 pixels in from the
    // cell's left edge, at the row's vertical centre.
    const QPoint box(cell.left() + f.list->style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2 + 3,
                     cell.center().y());
    QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, box);
    QVERIFY(f.list->ISCHECKED(2));
    QCOMPARE(f.list->ITEMNO(), 2);
    // Space ticks and unticks the tracked row.
    QTest::keyClick(f.list, Qt::Key_Down);
    QTest::keyClick(f.list, Qt::Key_Space);
    QVERIFY(f.list->ISCHECKED(3));
    QTest::keyClick(f.list, Qt::Key_Space);
    QVERIFY(!f.list->ISCHECKED(3));
    // Row 2 is still ticked from the click and row 3 was unticked by the second Space, so only row
    // 1 changes here.
    f.list->SETCHECKED(1, true);
    QCOMPARE((QList<bool>{f.list->ISCHECKED(1), f.list->ISCHECKED(2), f.list->ISCHECKED(3)}),
             (QList<bool>{true, true, false}));
    // Numbers outside 1..3 read as not checked.
    QVERIFY(!f.list->ISCHECKED(0));
    QVERIFY(!f.list->ISCHECKED(4));
}

void TstListView::appendDb()
{
    QZ_LISTVIEW list;
    list.CREATECOLUMN(QVariantList{col("a", 5, "a"), col("b", 5, "b")});
    ServerOfThree server;
    // The names go to fieldText for each record from goTop until eof, so three records give x1 y1
    // through x3 y3.
    list.APPENDDB(&server, QVariantList{"x", "y"});
    QCOMPARE(list.ITEMCOUNT(), 3);
    QCOMPARE(list.READDATA(3), (Row{"x3", "y3"}));
    // A null server, or a names argument that is not a list, adds no rows; the count stays 3.
    list.APPENDDB(nullptr, QVariantList{"x"});
    list.APPENDDB(&server, QStringLiteral("x"));
    QCOMPARE(list.ITEMCOUNT(), 3);
}

CONTROLS_TEST(TstListView)
#include "tst_listview.moc"
