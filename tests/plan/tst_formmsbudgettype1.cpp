// The budget-type editor through its widgets, against the demo database:
// admission, the change log and its replay on SAVE (one transaction), the
// close question and the printed list.
#include "admin_tests.h"

#include "db/testing/testdb.h"
#include "foundation/dbaccess/readfailure.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/testing/lockfiles.h"
#include "foundation/testing/scripted.h"
#include "foundation/xlsx/reader.h"
#include "plan/formmsbudgettype1.h"
#include "plan/formmsbudgettype2.h"
#include "plan/planforms.h"
#include "plan/rowstore.h"
#include "shell/formregistry.h"
#include "shell/mainmenu.h"
#include "shell/sharedstate.h"
#include "sheetdump.h"

#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

using budgetdb::TestDb;

namespace {

// The demo budget types in load order (records 1 to 5).
const QStringList kDemoRows = {
    QStringLiteral("1|เงินงบประมาณแผ่นดิน|0|1"), QStringLiteral("2|เงินรายได้|1|2"),
    QStringLiteral("4|เงินโครงการพิเศษ|2|2"),     QStringLiteral("B|เงินบริการวิชาการ|1|2"),
    QStringLiteral("H|เงินงบประมาณแผ่นดิน (งบกลาง)|0|1")};

// %1 takes the four values already quoted and comma-separated. The same text is the expected
// statement in replay_data, so the form's inserts must match it exactly.
const QString kInsert = QStringLiteral(
    "insert into mis.BudgetType (BudgetType_Id,BudgetType_Name,BudgetType_Stt,BudgetSubType_Id) values (%1)");

// An empty year database holding the demo's budget types, in the demo's order
// (the demo database itself is read by the admission test).
class BudgetTypeDb : public TestDb
{
public:
    // Starts from an empty year database and inserts the demo rows in kDemoRows order, so record
    // numbers 1 to 5 follow that order.
    explicit BudgetTypeDb(Backend backend = SQLite)
        : TestDb(backend, Empty)
    {
        for (const QString &row : kDemoRows) {
            // Splitting on '|' and joining with "','" inside outer quotes turns "2|เงินรายได้|1|2"
            // into '2','เงินรายได้','1','2'.
            if (ok() && !exec(QStringLiteral("DB_MIS1"),
                              kInsert.arg("'" + row.split(QLatin1Char('|')).join(QStringLiteral("','")) + "'")))
                m_filled = false;
        }
    }
    // False when an insert failed; each test verifies it before trusting the table's contents.
    bool filled() const { return m_filled; }

private:
    bool m_filled = true;
};

// The table as "code|name|kind|layout" lines, sorted.
QStringList tableRows(const TestDb &db)
{
    // Opens the DB_MIS1 connection. The query lives in its own block so it is destroyed before
    // dbconn::close releases the connection it uses.
    QSqlDatabase c = db.open(QStringLiteral("DB_MIS1"));
    QStringList rows;
    {
        QSqlQuery q(c);
        q.exec(QStringLiteral("select BudgetType_Id,BudgetType_Name,BudgetType_Stt,BudgetSubType_Id"
                              " from mis.BudgetType"));
        while (q.next())
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString()}
                        .join(QLatin1Char('|'));
    }
    dbconn::close(c);
    // Sorted so comparisons do not depend on the order the table returns rows in.
    rows.sort();
    return rows;
}

// The grid's rows in view order, as "code|name|kind|layout".
QStringList gridRows(const FORMMSBUDGETTYPE1 &form)
{
    // All columns of every model row in view order; a grid without a model gives an empty list.
    const QAbstractItemModel *m = form.grid()->model();
    QStringList rows;
    for (int r = 0; m && r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Returns the model row, counted from 0, whose code column holds the code, or -1. run looks rows
// up by code because adds and deletes shift positions.
int rowOfCode(const FORMMSBUDGETTYPE1 &form, const QString &code)
{
    const QAbstractItemModel *m = form.grid()->model();
    for (int r = 0; m && r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toString() == code)
            return r;
    return -1;
}

// Each test builds its own BudgetTypeDb and form. Expected change-log entries read as A, D or E
// followed by a record number from 1 in load order; E adds a column number from 1. For example,
// "edit 4,1,..." on code 4, record 3, logs "E3,2".
class TstBudgetTypeEditor : public QObject
{
    Q_OBJECT

    // The script of user actions, one per entry:
    //   "add C|name|kind|layout"  ADDNEW through the add dialog
    //   "edit C,col,text"         edit column col of the row of code C and commit
    //   "same C,col"              open an edit there and commit the text unchanged
    //   "esc C,col,text"          type into an edit there and cancel it
    //   "down C,col,text"         edit there and end the edit with the Down key
    //   "clickto C,col,text,D"    edit there and end the edit by a click on the row of code D
    //   "del C"                   DELETE on the row of code C, answering Yes
    void run(FORMMSBUDGETTYPE1 &form, ScriptedSeams &ui, const QStringList &script)
    {
        for (const QString &step : script) {
            // The verb ends at the first blank and the argument is the rest. "edit H,1,เงิน
            // 'กลาง'" keeps the blank inside the text.
            const QString verb = step.section(QLatin1Char(' '), 0, 0);
            const QString arg = step.section(QLatin1Char(' '), 1);
            if (verb == QLatin1String("add")) {
                const QStringList v = arg.split(QLatin1Char('|'));
                // The handler fills the add dialog and picks each combo entry by its item data, so
                // the script gives stored values, not positions.
                ui.modal.expect([v](QDialog *d) {
                    d->findChild<QLineEdit *>(QStringLiteral("BUDGETTYPE_ID"))->setText(v.at(0));
                    d->findChild<QLineEdit *>(QStringLiteral("BUDGETTYPE_NAME"))->setText(v.at(1));
                    auto *stt = d->findChild<QComboBox *>(QStringLiteral("BUDGETTYPE_STT"));
                    stt->setCurrentIndex(stt->findData(v.at(2)));
                    auto *sub = d->findChild<QComboBox *>(QStringLiteral("BUDGETSUBTYPE_ID"));
                    sub->setCurrentIndex(sub->findData(v.at(3)));
                    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("SAVE")), Qt::LeftButton);
                    return d->result();
                });
                CLICK(&form, "ADDNEW");
                continue;
            }
            const QStringList a = arg.split(QLatin1Char(','));
            const int row = rowOfCode(form, a.at(0));
            QVERIFY2(row >= 0, qPrintable(step));
            if (verb == QLatin1String("del")) {
                // The delete question is answered through a queued Yes; column 1 is selected only
                // to make the row current.
                form.grid()->setCurrentIndex(form.grid()->model()->index(row, 1));
                ui.boxes.yesNoAnswers << true;
                CLICK(&form, "DELETE");
                continue;
            }
            // The editor is fetched as the cell's index widget. A step on a non-editable column
            // such as the code column fails here, because the grid opens none.
            const QModelIndex index = form.grid()->model()->index(row, a.at(1).toInt());
            form.grid()->setCurrentIndex(index);
            form.grid()->edit(index);
            auto *editor = qobject_cast<QLineEdit *>(form.grid()->indexWidget(index));
            QVERIFY2(editor, qPrintable(step));
            if (verb == QLatin1String("esc")) {
                // Escape cancels the edit, which must log nothing.
                editor->setText(a.value(2));
                QTest::keyClick(editor, Qt::Key_Escape);
            } else if (verb == QLatin1String("down")) {
                editor->setText(a.value(2));
                // Down ends the edit and moves one row down. The log entry still names the row the
                // edit was opened on.
                QTest::keyClick(editor, Qt::Key_Down);
                QVERIFY2(form.grid()->currentIndex().row() == row + 1, qPrintable(step));
            } else if (verb == QLatin1String("clickto")) {
                editor->setText(a.value(2));
                const QModelIndex other = form.grid()->model()->index(rowOfCode(form, a.value(3)), 1);
                QTest::mouseClick(form.grid()->viewport(), Qt::LeftButton, {},
                                  form.grid()->visualRect(other).center());
                QVERIFY2(form.grid()->currentIndex().row() == other.row(), qPrintable(step));
            } else {
                // "same" commits the unchanged text with Return, which must log nothing.
                if (verb == QLatin1String("edit"))
                    editor->setText(a.value(2));
                QTest::keyClick(editor, Qt::Key_Return);
            }
            // A committed edit ends through a queued call of the grid.
            QTRY_VERIFY2(!form.grid()->indexWidget(index), qPrintable(step));
        }
    }

private slots:
    void init()
    {
        // Every test starts from reset shared state with hideDeletedRows set. replay and
        // failedSaveKeepsEverything check that SAVE leaves it set.
        shell::resetSharedState();
        shell::state().hideDeletedRows = true;
    }

    void registration()
    {
        shell::FormRegistry registry;
        shell::registerShellForms(registry);
        registerPlanForms(registry);
        // Each menu command id must map to its form name, and the registry must hold a real form
        // under that name, not a placeholder.
        const QList<QPair<int, QString>> commands = {{22630, QStringLiteral("FORMMSBUDGETTYPE1")},
                                                     {22581, QStringLiteral("FORMACTIVITYLOCK1")},
                                                     {22583, QStringLiteral("FORMACTIVITYUNLOCK1")},
                                                     {22585, QStringLiteral("FORMPROJECTLOCK1")}};
        for (const auto &[id, name] : commands) {
            QVERIFY(MAINMENU::entry(id));
            QCOMPARE(MAINMENU::entry(id)->name, name);
            QVERIFY2(registry.contains(name) && !registry.isPlaceholder(name), qPrintable(name));
        }
    }

    void admission_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<bool>("admitted");
        // Only "00000" and ADMIN in any letter case are admitted; a prefix, a single zero or a
        // trailing blank is refused.
        QTest::newRow("00000") << "00000" << true;
        QTest::newRow("ADMIN") << "ADMIN" << true;
        QTest::newRow("admin in lower case") << "admin" << true;
        QTest::newRow("a single zero") << "0" << false;
        QTest::newRow("first four letters of ADMIN") << "ADMI" << false;
        QTest::newRow("an ordinary user") << "10234" << false;
        QTest::newRow("ADMIN with a blank") << "ADMIN " << false;
    }

    void admission()
    {
        QFETCH(QString, userId);
        QFETCH(bool, admitted);
        BudgetTypeDb db;
        BUDGETDB_REQUIRE(db);
        QVERIFY(db.filled());
        dbaccess::SqlErrorGuard sqlGuard;
        ScriptedSeams ui;
        // Set before the form is built, because the refusal is decided during construction, as
        // refused() right after it shows.
        shell::state().gcUserId = userId;

        FORMMSBUDGETTYPE1 form;
        QCOMPARE(form.refused(), !admitted);
        if (admitted) {
            QVERIFY(ui.boxes.shown.isEmpty());
            QCOMPARE(gridRows(form), kDemoRows);
            QCOMPARE(form.rowStore()->recCount(), 5);
        } else {
            QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("คุณไม่มีสิทธิ์ใช้งานส่วนนี้!")});
            QCOMPARE(ui.boxes.shown.first().kind, seam::BoxKind::Error);
            QCOMPARE(form.rowStore()->recCount(), 0);
            // A refused form loads no records and exec returns Rejected without the form ever
            // becoming visible.
            QCOMPARE(form.exec(), int(QDialog::Rejected)); // closed: it never shows
            QVERIFY(!form.isVisible());
        }
    }

    // The editor over the demo data set shows its budget types in load order.
    void demoDatabase()
    {
        TestDb db(TestDb::SQLite, TestDb::Demo);
        BUDGETDB_REQUIRE(db);
        dbaccess::SqlErrorGuard sqlGuard;
        ScriptedSeams ui;
        FORMMSBUDGETTYPE1 form;
        QCOMPARE(gridRows(form), kDemoRows);
        QCOMPARE(form.grid()->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("รหัสประเภทงบประมาณ"));
        QVERIFY(!(form.grid()->model()->flags(form.grid()->model()->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(form.grid()->model()->flags(form.grid()->model()->index(0, 1)) & Qt::ItemIsEditable);
        // Odd record numbers on light grey.
        QCOMPARE(form.grid()->model()->index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(219, 219, 219));
        QVERIFY(!form.grid()->model()->index(1, 1).data(Qt::BackgroundRole).isValid());
    }

    // Each case runs a script and gives the change log it must leave, the batch SAVE must send and
    // the sorted table afterwards.
    void replay_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QStringList>("table");

        QStringList addC = kDemoRows;
        addC << QStringLiteral("C|เงินอุดหนุน|2|2");
        // Sorted because tableRows sorts the table.
        addC.sort();
        QStringList edited = kDemoRows;
        edited[1] = QStringLiteral("2|รายได้สะสม|1|2");
        QStringList shortened = kDemoRows;
        shortened[0] = QStringLiteral("1|เงินงบประมาณ|0|1");
        shortened[2] = QStringLiteral("4||2|2");
        QStringList quoted = kDemoRows;
        quoted[4] = QStringLiteral("H|เงิน 'กลาง'|0|1");
        QStringList kinds = kDemoRows;
        kinds[2] = QStringLiteral("4|เงินโครงการพิเศษ|1|1");
        QStringList mixed = kDemoRows;
        mixed[0] = QStringLiteral("1|แผ่นดิน|0|1");
        mixed.removeAt(3);
        mixed << QStringLiteral("Z|อื่น|2|1");
        mixed.sort();

        // Updates quote every value, the numeric kind and layout included, as the expected
        // statements show.
        const auto upd = [](const QString &column, const QString &literal, const QString &code) {
            return QStringLiteral("update mis.BudgetType set %1=%2 where BudgetType_Id='%3'")
                .arg(column, literal, code);
        };
        const auto del = [](const QString &code) {
            return QStringLiteral("delete from mis.BudgetType where BudgetType_Id='%1'").arg(code);
        };

        // Every case on SQLite; on PostgreSQL the ones whose statements meet
        // its own rules (texts, empty texts, a batch of all three kinds).
        for (int backend : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
            const char *b = backend == TestDb::SQLite ? "SQLite" : "PostgreSQL";
            const bool every = backend == TestDb::SQLite;
            if (every)
                QTest::addRow("%s: add one", b)
                    << backend << QStringList{"add C|เงินอุดหนุน|2|2"} << QStringList{"A6"}
                    << QStringList{kInsert.arg("'C','เงินอุดหนุน','2','2'")} << addC;
            if (every)
                QTest::addRow("%s: a cell edited twice gives two equal updates", b)
                    << backend << QStringList{"edit 2,1,รายได้", "edit 2,1,รายได้สะสม"} << QStringList{"E2,2", "E2,2"}
                    << QStringList{upd("BudgetType_Name", "'รายได้สะสม'", "2"),
                                   upd("BudgetType_Name", "'รายได้สะสม'", "2")}
                    << edited;
            QStringList twoGone = kDemoRows;
            // Index 3 (code B) is removed before index 1 (code 2), so the first removal does not
            // shift the second.
            twoGone.removeAt(3);
            twoGone.removeAt(1);
            if (every)
                QTest::addRow("%s: two deletes remove exactly the two chosen", b)
                    << backend << QStringList{"del 2", "del B"} << QStringList{"D2", "D4"}
                    << QStringList{del("2"), del("B")} << twoGone;
            // An added row that is deleted again is still inserted and then deleted; the log is
            // replayed as it stands.
            QTest::addRow("%s: added then deleted leaves no row", b)
                << backend << QStringList{"add C|เงินอุดหนุน|2|2", "del C"} << QStringList{"A6", "D6"}
                << QStringList{kInsert.arg("'C','เงินอุดหนุน','2','2'"), del("C")} << kDemoRows;
            QTest::addRow("%s: a shortened and an emptied name", b)
                << backend << QStringList{"edit 1,1,เงินงบประมาณ", "edit 4,1,"} << QStringList{"E1,2", "E3,2"}
                << QStringList{upd("BudgetType_Name", "'เงินงบประมาณ'", "1"), upd("BudgetType_Name", "''", "4")}
                << shortened;
            // An edit that ends by moving to another row belongs to the row
            // it was opened on.
            QStringList downEdited = kDemoRows;
            downEdited[1] = QStringLiteral("2|รายได้ใหม่|1|2");
            QTest::addRow("%s: an edit ended by the Down key", b)
                << backend << QStringList{"down 2,1,รายได้ใหม่"} << QStringList{"E2,2"}
                << QStringList{upd("BudgetType_Name", "'รายได้ใหม่'", "2")} << downEdited;
            QStringList clickEdited = kDemoRows;
            clickEdited[0] = QStringLiteral("1|แผ่นดิน|0|1");
            clickEdited[2] = QStringLiteral("4|เงินโครงการพิเศษ|1|2");
            QTest::addRow("%s: edits ended by a click on another row", b)
                << backend << QStringList{"clickto 1,1,แผ่นดิน,H", "clickto 4,2,1,2"} << QStringList{"E1,2", "E3,3"}
                << QStringList{upd("BudgetType_Name", "'แผ่นดิน'", "1"), upd("BudgetType_Stt", "'1'", "4")}
                << clickEdited;
            QTest::addRow("%s: an apostrophe in a name", b)
                << backend << QStringList{"edit H,1,เงิน 'กลาง'"} << QStringList{"E5,2"}
                << QStringList{upd("BudgetType_Name", "'เงิน ''กลาง'''", "H")} << quoted;
            if (every)
                QTest::addRow("%s: budget kind and layout", b)
                    << backend << QStringList{"edit 4,2,1", "edit 4,3,1"} << QStringList{"E3,3", "E3,4"}
                    << QStringList{upd("BudgetType_Stt", "'1'", "4"), upd("BudgetSubType_Id", "'1'", "4")} << kinds;
            QTest::addRow("%s: adds, edits and deletes in one save", b)
                << backend
                << QStringList{"del B", "add Z|อื่น|2|1", "edit 1,1,แผ่นดิน", "edit Z,1,อื่น"}
                << QStringList{"D4", "A6", "E1,2"}
                << QStringList{del("B"), kInsert.arg("'Z','อื่น','2','1'"), upd("BudgetType_Name", "'แผ่นดิน'", "1")}
                << mixed;
            if (every)
                QTest::addRow("%s: edits closed without a change log nothing", b)
                    << backend << QStringList{"same 1,1", "esc 2,1,อื่น", "edit 4,2,2"} << QStringList{}
                    << QStringList{} << kDemoRows;
        }
    }

    void replay()
    {
        QFETCH(int, backend);
        QFETCH(QStringList, script);
        QFETCH(QStringList, log);
        QFETCH(QStringList, statements);
        QFETCH(QStringList, table);
        BudgetTypeDb db{TestDb::Backend(backend)};
        BUDGETDB_REQUIRE(db);
        QVERIFY(db.filled());
        dbaccess::SqlErrorGuard sqlGuard;
        ScriptedSeams ui;

        FORMMSBUDGETTYPE1 form;
        form.show();
        QCOMPARE(gridRows(form), kDemoRows);
        run(form, ui, script);
        QCOMPARE(form.ABCOMMAND(), log);
        // Each "del " step raises exactly one question and no other step raises a box.
        QCOMPARE(ui.boxes.shown.size(), script.filter(QStringLiteral("del ")).size());

        ui.boxes.clear();
        CLICK(&form, "SAVE");
        QCOMPARE(form.lastBatch(), statements);
        QCOMPARE(tableRows(db), table);
        // With nothing logged, SAVE sends nothing and shows nothing.
        if (log.isEmpty()) {
            QVERIFY(ui.boxes.shown.isEmpty());
            return;
        }
        QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("บันทึกข้อมูลเรียบร้อยแล้ว")});
        QCOMPARE(ui.boxes.shown.first().caption, QStringLiteral("แจ้งเตือน"));
        QCOMPARE(ui.boxes.shown.first().kind, seam::BoxKind::Information);
        // A successful SAVE empties the change log.
        QVERIFY(form.ABCOMMAND().isEmpty());
        // Packed: no deleted records left, the grid shows the saved table.
        QCOMPARE(form.rowStore()->recCount(), table.size());
        QStringList shown = gridRows(form);
        shown.sort();
        QCOMPARE(shown, table);
        QVERIFY(shell::state().hideDeletedRows);
    }

    // A failed batch writes nothing and keeps the log and the store, so that
    // a corrected retry replays the same log from the start exactly once.
    void failedSaveKeepsEverything()
    {
        BudgetTypeDb db;
        BUDGETDB_REQUIRE(db);
        QVERIFY(db.filled());
        // The trigger aborts any update that sets this name. The batch's third statement then
        // fails after its insert and delete have run, and the test checks that both are undone.
        QVERIFY(db.exec(QStringLiteral("DB_MIS1"),
                        QStringLiteral("CREATE TRIGGER mis.refuse_name BEFORE UPDATE ON BudgetType"
                                       " WHEN NEW.BudgetType_Name = 'ห้าม'"
                                       " BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        dbaccess::SqlErrorGuard sqlGuard;
        ScriptedSeams ui;
        FORMMSBUDGETTYPE1 form;
        form.show();
        // Code 4 is record 3, so its delete logs "D3"; the added row is record 6.
        run(form, ui, {"add C|เงินอุดหนุน|2|2", "del 4", "edit 2,1,ห้าม"});
        const QStringList log = {"A6", "D3", "E2,2"};
        QCOMPARE(form.ABCOMMAND(), log);

        ui.boxes.clear();
        // The trigger's abort raises one SQL error, which the guard is told to accept.
        sqlGuard.expect(1);
        CLICK(&form, "SAVE");
        QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("ไม่สามารถบันทึกข้อมูลได้!")});
        QCOMPARE(ui.boxes.shown.first().kind, seam::BoxKind::Error);
        QCOMPARE(tableRows(db), kDemoRows); // the insert and the delete were undone
        QCOMPARE(form.ABCOMMAND(), log);
        // The store still has the added record and keeps record 3 marked deleted rather than
        // packed away.
        QCOMPARE(form.rowStore()->recCount(), 6);
        QVERIFY(form.rowStore()->isDeleted(3));
        QVERIFY(shell::state().hideDeletedRows);

        // The retry adds an accepted edit of the same cell. Its batch has four statements, the
        // three kept entries plus the new one, and the final table shows each applied once.
        run(form, ui, {"edit 2,1,รายได้"});
        ui.boxes.clear();
        CLICK(&form, "SAVE");
        QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("บันทึกข้อมูลเรียบร้อยแล้ว")});
        QCOMPARE(form.lastBatch().size(), 4);
        QStringList expected = kDemoRows;
        expected[1] = QStringLiteral("2|รายได้|1|2");
        expected.removeAt(2);
        expected << QStringLiteral("C|เงินอุดหนุน|2|2");
        expected.sort();
        QCOMPARE(tableRows(db), expected);
    }

    // A code that exists already is refused in the add dialog, so that the
    // later SAVE is not refused by the table's key.
    void addDuplicateCode_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("meanwhile"); // run on the table after the form opened
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QStringList>("table");
        const auto taken = [](const QString &code) {
            return QStringLiteral("รหัสประเภทงบประมาณ %1 มีอยู่แล้ว กรุณาใส่รหัสใหม่!").arg(code);
        };
        const QString question = QStringLiteral("คุณต้องการลบข้อมูลนี้หรือไม่?");
        QStringList renamed = kDemoRows;
        renamed[1] = QStringLiteral("2|รายได้ใหม่|1|2");
        QStringList withC = kDemoRows;
        withC << QStringLiteral("C|เงินอุดหนุน|2|2");
        withC.sort();
        QStringList bReplaced = kDemoRows;
        bReplaced[3] = QStringLiteral("B|บริการ|1|1");
        QStringList withQ = kDemoRows;
        withQ << QStringLiteral("Q|ของผู้อื่น|2|2");
        withQ.sort();
        QStringList cAgain = kDemoRows;
        cAgain << QStringLiteral("C|อุดหนุนใหม่|2|1");
        cAgain.sort();
        for (int backend : {int(TestDb::SQLite), int(TestDb::PostgreSQL)}) {
            const char *b = backend == TestDb::SQLite ? "SQLite" : "PostgreSQL";
            // A refused add leaves no log entry; the script's later edit is logged as usual.
            QTest::addRow("%s: a code of the grid", b)
                << backend << QString() << QStringList{"add B|ซ้ำ|1|2", "edit 2,1,รายได้ใหม่"}
                << QStringList{taken("B")} << QStringList{"E2,2"} << renamed;
            QTest::addRow("%s: a code added before", b)
                << backend << QString() << QStringList{"add C|เงินอุดหนุน|2|2", "add C|ซ้ำ|1|1"}
                << QStringList{taken("C")} << QStringList{"A6"} << withC;
            // Q is written to the table after the form opened and is still refused, so the dialog
            // checks the table at add time, not just the grid.
            QTest::addRow("%s: a code another user added meanwhile", b)
                << backend << kInsert.arg("'Q','ของผู้อื่น','2','2'") << QStringList{"add Q|ซ้ำ|1|1", "edit 2,1,รายได้ใหม่"}
                << QStringList{taken("Q")} << QStringList{"E2,2"} << QStringList(withQ).replaceInStrings(
                       QStringLiteral("2|เงินรายได้|1|2"), QStringLiteral("2|รายได้ใหม่|1|2"));
            // A code deleted in the grid may be added again. The delete is replayed before the
            // insert, so the key is free when the insert runs.
            QTest::addRow("%s: a code deleted in the grid is free", b)
                << backend << QString() << QStringList{"del B", "add B|บริการ|1|1"} << QStringList{question}
                << QStringList{"D4", "A6"} << bReplaced;
            // Re-adding after a delete takes record 7: the deleted record 6 is not reused.
            QTest::addRow("%s: added, deleted and added again", b)
                << backend << QString() << QStringList{"add C|เงินอุดหนุน|2|2", "del C", "add C|อุดหนุนใหม่|2|1"}
                << QStringList{question} << QStringList{"A6", "D6", "A7"} << cAgain;
        }
    }

    void addDuplicateCode()
    {
        QFETCH(int, backend);
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, script);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, log);
        QFETCH(QStringList, table);
        BudgetTypeDb db{TestDb::Backend(backend)};
        BUDGETDB_REQUIRE(db);
        QVERIFY(db.filled());
        dbaccess::SqlErrorGuard sqlGuard;
        ScriptedSeams ui;
        FORMMSBUDGETTYPE1 form;
        form.show();
        // Runs after the form has loaded, so the grid does not show this row.
        if (!meanwhile.isEmpty())
            QVERIFY(db.exec(QStringLiteral("DB_MIS1"), meanwhile));
        run(form, ui, script);
        QCOMPARE(ui.boxes.texts(), boxes);
        QCOMPARE(form.ABCOMMAND(), log);

        ui.boxes.clear();
        CLICK(&form, "SAVE");
        QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("บันทึกข้อมูลเรียบร้อยแล้ว")});
        QVERIFY(form.ABCOMMAND().isEmpty());
        QCOMPARE(tableRows(db), table);
    }

    // SAVE with an empty log shows no box and sends no batch, unlike a successful save.
    void saveWithEmptyLog()
    {
        BudgetTypeDb db;
        BUDGETDB_REQUIRE(db);
        QVERIFY(db.filled());
        dbaccess::SqlErrorGuard sqlGuard;
        ScriptedSeams ui;
        FORMMSBUDGETTYPE1 form;
        CLICK(&form, "SAVE");
        QVERIFY(ui.boxes.shown.isEmpty());
        QVERIFY(form.lastBatch().isEmpty());
    }

    void addDialogChecks_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("result");
        // One box: the first check that fails.
        QTest::newRow("all empty") << "" << "   " << -1 << -1 << QStringList{"ยังไม่ได้ใส่ รหัสประเภทงบประมาณ"}
                                   << QStringList{};
        QTest::newRow("no name, kind or layout") << "x" << "" << -1 << -1
                                                 << QStringList{"ยังไม่ได้ใส่ ชื่อประเภทงบประมาณ"} << QStringList{};
        QTest::newRow("no kind or layout") << "x" << "ชื่อ" << -1 << -1 << QStringList{"ยังไม่ได้เลือก รหัสสถานะ"}
                                           << QStringList{};
        QTest::newRow("no layout") << "x" << "ชื่อ" << 2 << -1
                                   << QStringList{"ยังไม่ได้เลือก รหัสประเภทย่อย"} << QStringList{};
        // Per these two rows, the code is upper-cased, the kind's combo index is stored as the
        // value, and the layout stores its index plus one: index 0 gives "1", index 1 gives "2".
        QTest::newRow("valid, code in upper case")
            << "x" << "เงินอื่น" << 2 << 0 << QStringList{} << QStringList{"X", "เงินอื่น", "2", "1"};
        QTest::newRow("revenue laid out as revenue")
            << "R" << "รายได้" << 1 << 1 << QStringList{} << QStringList{"R", "รายได้", "1", "2"};
    }

    void addDialogChecks()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(int, layout);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, result);
        ScriptedSeams ui;
        FORMMSBUDGETTYPE2 dialog;
        // The kind combo opens with nothing chosen, so -1 in the data rows leaves it that way.
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("BUDGETTYPE_STT"))->currentIndex(), -1);
        auto *idEdit = dialog.findChild<QLineEdit *>(QStringLiteral("BUDGETTYPE_ID"));
        // Typing, not setText, so the field's own limits apply.
        QTest::keyClicks(idEdit, id);
        if (!id.isEmpty())
            QTest::keyClicks(idEdit, QStringLiteral("q")); // at most one character
        dialog.findChild<QLineEdit *>(QStringLiteral("BUDGETTYPE_NAME"))->setText(name);
        dialog.findChild<QComboBox *>(QStringLiteral("BUDGETTYPE_STT"))->setCurrentIndex(kind);
        dialog.findChild<QComboBox *>(QStringLiteral("BUDGETSUBTYPE_ID"))->setCurrentIndex(layout);
        CLICK(&dialog, "SAVE");
        QCOMPARE(ui.boxes.texts(), messages);
        // CHECKRESULT is true only after an accepted SAVE. GETRESULT then lists code, name, kind
        // and layout in that order.
        QCOMPARE(dialog.CHECKRESULT(), !result.isEmpty());
        QStringList got;
        for (const Value &v : dialog.GETRESULT())
            got << v.toString();
        QCOMPARE(got, result);
        QCOMPARE(dialog.result(), int(result.isEmpty() ? QDialog::Rejected : QDialog::Accepted));
        if (!result.isEmpty()) {
            CLICK(&dialog, "BTCLOSE");
            // Closing after an accepted SAVE clears CHECKRESULT, so the editor would not take the
            // entry.
            QVERIFY(!dialog.CHECKRESULT());
        }
    }

    // After the one error box of a SAVE that is refused, Enter in the dialog
    // presses nothing and the first click on "ปิด" closes the dialog: the
    // editor gets no new budget type and logs nothing.
    void addDialogOneErrorThenClose_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("box");
        QTest::newRow("a code of the grid, nothing else")
            << "B" << "" << QStringLiteral("รหัสประเภทงบประมาณ B มีอยู่แล้ว กรุณาใส่รหัสใหม่!");
        QTest::newRow("nothing given") << "" << "" << QStringLiteral("ยังไม่ได้ใส่ รหัสประเภทงบประมาณ");
        QTest::newRow("a new code, no name") << "C" << "" << QStringLiteral("ยังไม่ได้ใส่ ชื่อประเภทงบประมาณ");
        QTest::newRow("no kind or layout") << "C" << "อื่น" << QStringLiteral("ยังไม่ได้เลือก รหัสสถานะ");
    }
    void addDialogOneErrorThenClose()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, box);
        BudgetTypeDb db;
        BUDGETDB_REQUIRE(db);
        QVERIFY(db.filled());
        dbaccess::SqlErrorGuard sqlGuard;
        ScriptedSeams ui;
        FORMMSBUDGETTYPE1 form;
        form.show();
        QStringList boxesBeforeClose;
        bool visibleBeforeClose = false;
        bool visibleAfterClose = true;
        ui.modal.expect([&](QDialog *d) {
            // Shown, so that focus and the key and mouse events below reach the dialog's widgets.
            d->show();
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("BUDGETTYPE_ID")), code);
            d->findChild<QLineEdit *>(QStringLiteral("BUDGETTYPE_NAME"))->setText(name);
            auto *save = d->findChild<QPushButton *>(QStringLiteral("SAVE"));
            save->setFocus();
            QTest::mouseClick(save, Qt::LeftButton);
            // Return goes to whichever widget has focus, or to the dialog when none has.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d, Qt::Key_Return);
            boxesBeforeClose = ui.boxes.texts();
            visibleBeforeClose = d->isVisible();
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BTCLOSE")), Qt::LeftButton);
            visibleAfterClose = d->isVisible();
            return d->result();
        });
        CLICK(&form, "ADDNEW");
        QCOMPARE(ui.modal.shownClasses, QStringList{QStringLiteral("FORMMSBUDGETTYPE2")});
        QCOMPARE(boxesBeforeClose, QStringList{box});
        QCOMPARE(ui.boxes.shown.first().kind, seam::BoxKind::Error);
        QVERIFY(visibleBeforeClose);
        QVERIFY(!visibleAfterClose);
        // Closing adds no box to the one the refused SAVE raised.
        QCOMPARE(ui.boxes.texts(), QStringList{box}); // nothing more after the close
        QVERIFY(form.ABCOMMAND().isEmpty());
        QCOMPARE(gridRows(form), kDemoRows);
    }

    void closeQuestion_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("byWindow");
        QTest::addColumn<bool>("closes");
        // Whether closed by BTCLOSE or by the window, a form with logged changes asks one Yes/No
        // question. Yes keeps it open; No closes it. Neither writes the table or clears the log.
        QTest::newRow("clean closes without a question") << false << false << false << true;
        QTest::newRow("pending, Yes keeps the form open") << true << true << false << false;
        QTest::newRow("pending, No closes without writing") << true << false << false << true;
        QTest::newRow("window close, pending, Yes") << true << true << true << false;
        QTest::newRow("window close, pending, No") << true << false << true << true;
    }

    void closeQuestion()
    {
        QFETCH(bool, pending);
        QFETCH(bool, answer);
        QFETCH(bool, byWindow);
        QFETCH(bool, closes);
        BudgetTypeDb db;
        BUDGETDB_REQUIRE(db);
        QVERIFY(db.filled());
        dbaccess::SqlErrorGuard sqlGuard;
        ScriptedSeams ui;
        FORMMSBUDGETTYPE1 form;
        form.show();
        if (pending)
            run(form, ui, {"edit 2,1,รายได้อื่น"});
        const QStringList log = form.ABCOMMAND();
        // Queued answer, consumed only if the question is asked.
        ui.boxes.yesNoAnswers << answer;
        if (byWindow)
            form.close();
        else
            CLICK(&form, "BTCLOSE");
        QCOMPARE(form.isVisible(), !closes);
        if (pending) {
            QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("มีการแก้ไขข้อมูล คุณต้องการบันทึกก่อนหรือไม่?")});
            QCOMPARE(ui.boxes.shown.first().caption, QStringLiteral("แจ้งเตือน"));
            QCOMPARE(ui.boxes.shown.first().kind, seam::BoxKind::YesNo);
        } else {
            QVERIFY(ui.boxes.shown.isEmpty());
        }
        QCOMPARE(form.ABCOMMAND(), log);
        QCOMPARE(tableRows(db), kDemoRows);
    }

    void deleteAnsweredNo()
    {
        BudgetTypeDb db;
        BUDGETDB_REQUIRE(db);
        QVERIFY(db.filled());
        ScriptedSeams ui;
        FORMMSBUDGETTYPE1 form;
        // Row 1 is code 2. Answering No to the delete question logs nothing and leaves the grid as
        // it was.
        form.grid()->setCurrentIndex(form.grid()->model()->index(1, 0));
        ui.boxes.yesNoAnswers << false;
        CLICK(&form, "DELETE");
        QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("คุณต้องการลบข้อมูลนี้หรือไม่?")});
        QCOMPARE(ui.boxes.shown.first().caption, QStringLiteral("ขอคำยืนยัน"));
        QVERIFY(form.ABCOMMAND().isEmpty());
        QCOMPARE(gridRows(form), kDemoRows);
    }

    void print_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QStringList>("rows");
        // The reviewed dump of the whole filled sheet in tests/plan/dumps/ (none when empty).
        QTest::addColumn<QString>("dump");
        QStringList changed = kDemoRows;
        changed[1] = QStringLiteral("2|รายได้ใหม่|1|2");
        // Code B is removed and C appended after the rest: printed rows follow the grid's order,
        // so the added row comes last, not sorted.
        changed.removeAt(3);
        changed << QStringLiteral("C|เงินอุดหนุน|2|2");
        QTest::newRow("the saved list") << QStringList{} << false << kDemoRows << QStringLiteral("budgettypes.txt");
        QTest::newRow("the grid with unsaved changes")
            << QStringList{"edit 2,1,รายได้ใหม่", "del B", "add C|เงินอุดหนุน|2|2"} << false << changed
            << QStringLiteral("budgettypes_edited.txt");
        // With every record deleted, only the two heading rows are written.
        QTest::newRow("every record deleted")
            << QStringList{"del 1", "del 2", "del 4", "del B", "del H"} << false << QStringList{} << QString();
        QTest::newRow("working copy open") << QStringList{} << true << QStringList{} << QString();
    }

    void print()
    {
        QFETCH(QStringList, script);
        QFETCH(bool, locked);
        QFETCH(QStringList, rows);
        QFETCH(QString, dump);
        BudgetTypeDb db;
        BUDGETDB_REQUIRE(db);
        QVERIFY(db.filled());
        dbaccess::SqlErrorGuard sqlGuard;
        QTemporaryDir reports;
        const QString folder = reports.path() + QLatin1Char('/');
        // The template is copied into a temporary folder, and gcReportPath points the form at it.
        // The form writes BGTypeList1_p.xlsx there and opens it through the launcher.
        QVERIFY(QFile::copy(qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/reports_out/BGTypeList1.xlsx"),
                            folder + QStringLiteral("BGTypeList1.xlsx")));
        const QString copy = folder + QStringLiteral("BGTypeList1_p.xlsx");
        if (locked) {
            // A lock file named after the copy marks it as open elsewhere. It stays on disk after
            // the QFile is destroyed.
            QFile lock(folder + QStringLiteral(".~lock.BGTypeList1_p.xlsx#"));
            QVERIFY(lock.open(QIODevice::WriteOnly));
        }
        shell::state().gcReportPath = folder;
        ScriptedSeams ui;
        FORMMSBUDGETTYPE1 form;
        form.show();
        run(form, ui, script);
        ui.boxes.clear();

        CLICK(&form, "PRINT");
        // PRINT is enabled again once printing ends, whatever the outcome.
        QVERIFY(form.findChild<QPushButton *>(QStringLiteral("PRINT"))->isEnabled());
        if (locked) {
            // With the lock present, the form shows the lock box, writes no copy and starts
            // nothing.
            QCOMPARE(ui.boxes.texts(), QStringList{lockfiles::unknownHolderBox(copy, folder + QStringLiteral(".~lock.BGTypeList1_p.xlsx#"))});
            QVERIFY(ui.launcher.started.isEmpty());
            QVERIFY(!QFile::exists(copy));
            return;
        }
        QVERIFY(ui.boxes.shown.isEmpty());
        QCOMPARE(ui.launcher.started.size(), 1);
        QCOMPARE(ui.launcher.started.first().arguments.last(), copy);
        xlsx::Reader book(copy);
        QVERIFY2(book.isOpen(), qPrintable(book.errorString()));
        // Row 2 holds the column headings; data starts at row 3. Every cell must be text, and the
        // last row is 2 plus the number of data rows.
        QCOMPARE(book.value(2, 1).toString(), QStringLiteral("รหัสประเภทงบประมาณ"));
        QStringList printed;
        for (int r = 3; r <= book.lastRow(); ++r) {
            QStringList cells;
            for (int c = 1; c <= 4; ++c) {
                QCOMPARE(book.type(r, c), xlsx::Reader::CellType::Text);
                cells << book.value(r, c).toString();
            }
            printed << cells.join(QLatin1Char('|'));
        }
        QCOMPARE(printed, rows);
        QCOMPARE(book.lastRow(), 2 + int(rows.size()));
        if (!dump.isEmpty()) {
            // The whole sheet from its title down (values, bold cells, outline levels).
            const QString diff = compareDump(copy, QStringLiteral("tests/plan/dumps"), dump, 1);
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        }
    }

    // The table cannot be read when the editor opens: the grid starts
    // empty and a box says why; the print then prints no list of an empty
    // table but shows the box again, and writes no workbook.
    void printAfterFailedRead_data()
    {
        QTest::addColumn<int>("backend");
        QTest::newRow("sqlite") << int(TestDb::SQLite);
        QTest::newRow("postgresql") << int(TestDb::PostgreSQL);
    }

    void printAfterFailedRead()
    {
        QFETCH(int, backend);
        BudgetTypeDb db{TestDb::Backend(backend)};
        BUDGETDB_REQUIRE(db);
        QVERIFY(db.filled());
        db.dropAtEnd();
        QString error;
        // Renaming the table makes the form's initial read fail while the database itself stays
        // usable.
        QVERIFY2(db.exec(QStringLiteral("DB_MIS1"), QStringLiteral("ALTER TABLE mis.BudgetType RENAME TO BudgetType_aside"),
                         &error),
                 qPrintable(error));
        QTemporaryDir reports;
        const QString folder = reports.path() + QLatin1Char('/');
        QVERIFY(QFile::copy(qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/reports_out/BGTypeList1.xlsx"),
                            folder + QStringLiteral("BGTypeList1.xlsx")));
        shell::state().gcReportPath = folder;
        QCoreApplication::processEvents(); // what earlier tests left told
        ScriptedSeams ui;
        // The watch records SQL errors so the box text can be derived from the one failed read;
        // the guard accepts exactly that one.
        dbaccess::SqlErrorWatch watch;
        dbaccess::SqlErrorGuard sqlGuard;
        sqlGuard.expect(1);
        FORMMSBUDGETTYPE1 form;
        QCOMPARE(watch.count(), 1);
        // readFailureText turns the driver's message into the box text, which must name the table.
        const QString box = dbaccess::readFailureText(watch.errors().first().message);
        QVERIFY2(box.contains(QStringLiteral("BudgetType"), Qt::CaseInsensitive), qPrintable(box));
        QCOMPARE(ui.boxes.texts(), QStringList{box});
        QCOMPARE(form.grid()->model()->rowCount(), 0);
        QCoreApplication::processEvents();
        CLICK(&form, "PRINT");
        // PRINT repeats the same box, owned by the form, instead of printing an empty list, and
        // writes no workbook.
        QCOMPARE(ui.boxes.texts(), (QStringList{box, box}));
        QCOMPARE(ui.boxes.shown.last().ownerName, QStringLiteral("FORMMSBUDGETTYPE1"));
        QVERIFY(ui.launcher.started.isEmpty());
        QVERIFY(!QFile::exists(folder + QStringLiteral("BGTypeList1_p.xlsx")));
        QVERIFY(form.findChild<QPushButton *>(QStringLiteral("PRINT"))->isEnabled());
    }

    void printEmptyTable()
    {
        // A plain empty database, not BudgetTypeDb, so the table exists but holds no rows.
        TestDb db(TestDb::SQLite, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        dbaccess::SqlErrorGuard sqlGuard;
        QTemporaryDir reports;
        shell::state().gcReportPath = reports.path() + QLatin1Char('/');
        ScriptedSeams ui;
        FORMMSBUDGETTYPE1 form;
        QCOMPARE(form.grid()->model()->rowCount(), 0);
        // On an empty table PRINT shows nothing, starts nothing and leaves the button enabled.
        CLICK(&form, "PRINT");
        QVERIFY(ui.boxes.shown.isEmpty());
        QVERIFY(ui.launcher.started.isEmpty());
        QVERIFY(form.findChild<QPushButton *>(QStringLiteral("PRINT"))->isEnabled());
        // DELETE on an empty grid has nothing to ask about.
        CLICK(&form, "DELETE");
        QVERIFY(ui.boxes.shown.isEmpty());
        QVERIFY(form.ABCOMMAND().isEmpty());
    }
};

} // namespace

ADMIN_TEST(TstBudgetTypeEditor)
#include "tst_formmsbudgettype1.moc"
