// FORM_BUDGET1 with its main-activity and project dialogs: the plan tree and
// lists, the selection rules, adding, renaming and deleting, driven through
// the widgets against the demo database.
#include "budgettree_env.h"

#include "controls/qz_listview.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/thaidate.h"
#include "plan/form_activity1.h"
#include "plan/form_budget1.h"
#include "shell/sharedstate.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using budgetdb::TestDb;

namespace {

// kBadSelection is the box expected after a pick that leaves the budget type or project unusable.
// openOnProject expects it once for its two picks. planNodeIsRefused expects it for a node above
// project level. treeDisagreeingWithListsIsRefused expects it when ADDACT finds the tree selection
// at odds with the chosen project.
const QString kBadSelection = QStringLiteral("คุณเลือกข้อมูลไม่ถูกต้อง กรุณาเลือกใหม่ ! ");
// editWithoutTrackedMainDoesNothing expects this box twice: once from ADDACT and once from
// EDITACT, each clicked while no main activity is tracked.
const QString kPickMain = QStringLiteral("กรุณาเลือก กิจกรรมหลัก ก่อน !");
const QString kDeleteQuestion = QStringLiteral("ท่านต้องการลบข้อมูล หรือ ไม่?");
// The main-activity dialog answers with this box when the typed code is too short or the name is
// blank. Both addsMainActivity and renamesMainActivity expect it.
const QString kIncomplete = QStringLiteral("ยังใส่ข้อมูลไม่ครบ  กรุณาตรวจสอบอีกครั้ง !");

// The budget entry form, shown off screen, with its controls at hand.
struct Budget1
{
    // Each Budget1 builds and destroys its own form, so every test starts from a freshly loaded
    // form with nothing chosen.
    FORM_BUDGET1 form;
    // These pointers come from findChild by object name in the constructor and are dereferenced
    // without a check. A renamed widget therefore fails the test at its first use.
    QTreeWidget *tree;
    QZ_LISTVIEW *types;
    QZ_LISTVIEW *mains;
    QZ_LISTVIEW *subs;

    // The form is shown before the lookups and clicks. This gives the views a layout, so the
    // clicks aimed at visualRect centres land on real rows.
    Budget1()
    {
        form.show();
        tree = form.findChild<QTreeWidget *>(QStringLiteral("TREEPROJECTTYPE"));
        types = form.findChild<QZ_LISTVIEW *>(QStringLiteral("LISTBUDGETTYPE"));
        mains = form.findChild<QZ_LISTVIEW *>(QStringLiteral("LISTACTIVITYTYPE"));
        subs = form.findChild<QZ_LISTVIEW *>(QStringLiteral("LISTACTIVITY"));
    }
    // Looks the button up by object name on every call. Callers use the result directly, so a
    // missing name fails at the call site.
    QPushButton *button(const char *name) const
    {
        return form.findChild<QPushButton *>(QString::fromLatin1(name));
    }
    // A double-click, not a single click, is what makes the form take the row as its choice. rowOf
    // gives the row counted from 1, the form the list helpers here use.
    void pickBudgetType(const QString &id) { planenv::doubleClickRow(types, planenv::rowOf(types, id)); }
    // planenv::node finds the tree item by its code, which opensWithBudgetTypesAndPlanTree shows
    // is the first word of the item's text.
    void pickNode(const QString &code) { planenv::doubleClick(tree, planenv::node(tree, code)); }
    void pickMain(const QString &id) { planenv::doubleClickRow(mains, planenv::rowOf(mains, id)); }
    // A single click only moves the current row of the sub-activity list, which EDITACT and DELACT
    // act on. It does not choose the row the way a double-click does.
    void trackSub(const QString &id)
    {
        // rowOf counts from 1 (the tests treat 0 as absent), so one is subtracted for the model
        // index: rowOf 1 gives model row 0.
        const QModelIndex index = subs->model()->index(planenv::rowOf(subs, id) - 1, 0);
        QTest::mouseClick(subs->viewport(), Qt::LeftButton, {}, subs->visualRect(index).center());
    }
    // Tracks a main activity with a single click so that EDITACTTYPE and DELACTTYPE have a row to
    // act on, while the sub-activity list stays as it was.
    void trackMain(const QString &id)
    {
        const QModelIndex index = mains->model()->index(planenv::rowOf(mains, id) - 1, 0);
        QTest::mouseClick(mains->viewport(), Qt::LeftButton, {}, mains->visualRect(index).center());
    }
    // True only when all five activity buttons and both lists are enabled. EDITACTTYPE is not
    // among them; planNodeIsRefused checks it on its own and expects it to stay enabled after a
    // refusal.
    bool activityEnabled() const
    {
        for (const char *n : {"ADDACTTYPE", "DELACTTYPE", "ADDACT", "EDITACT", "DELACT"})
            if (!button(n)->isEnabled())
                return false;
        return mains->isEnabled() && subs->isEnabled();
    }
    // This is not the negation of activityEnabled: a form with some controls on and some off makes
    // both helpers false, so each test states which full state it expects.
    bool activityDisabled() const
    {
        for (const char *n : {"ADDACTTYPE", "DELACTTYPE", "ADDACT", "EDITACT", "DELACT"})
            if (button(n)->isEnabled())
                return false;
        return !mains->isEnabled() && !subs->isEnabled();
    }
};

// qFatal stops the whole run and names the missing child. Dereferencing a null pointer inside a
// modal handler would give no such clue.
template <class W>
W *child(QDialog *d, const char *name)
{
    W *w = d->findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

// Clearing first makes the typed text replace whatever the dialog filled in. The rename dialog,
// for example, opens holding the old name.
void typeInto(QDialog *d, const char *name, const QString &text)
{
    auto *e = child<QLineEdit>(d, name);
    e->clear();
    planenv::type(e, text);
}

// Clicks OK; when the dialog refuses and stays open, cancels it.
int confirmOrCancel(QDialog *d)
{
    // A result of 1 is QDialog::Accepted. Any other result means the dialog refused the entry and
    // is still open, so it is cancelled to let the scripted modal call return.
    child<QPushButton>(d, "OK")->click();
    if (d->result() != 1)
        child<QPushButton>(d, "CANCEL")->click();
    return d->result();
}

// Takes the list by value and sorts the copy. Comparisons that use it ignore the order in which
// the list or the query returned the ids.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

} // namespace

// Each instance runs against one backend. initTestCase finds the demo main activity whose three
// keys most tests use, and init resets the database state before every test function, so writes do
// not carry over from one test to the next.
class TstFormBudget1 : public QObject
{
    Q_OBJECT
public:
    // Only the test functions named run when the list is not empty; the
    // others are skipped.
    TstFormBudget1(TestDb::Backend backend, QStringList only = {})
        : m_backend(backend), m_only(std::move(only)) {}

private:
    TestDb::Backend m_backend;
    QStringList m_only;
    // Created in initTestCase and released in cleanupTestCase; every helper and test function
    // reads it in between.
    std::unique_ptr<TestDb> m_db;
    QString m_letter;   // budget type of a demo main activity with sub-activities
    QString m_project;  // its project
    QString m_main;     // its id

    qint64 count(const QString &sql) { return planenv::count(*m_db, sql); }
    // Collects the first column of each result row as text, in the order the query returns them.
    // Callers either sort both sides or compare against a list with the same order.
    QStringList column(const QString &sql)
    {
        QStringList out;
        for (const Row &r : planenv::rows(*m_db, sql))
            out << r.value(0).toString();
        return out;
    }
    // Takes the demo main activity's budget type and project. The first of
    // the two picks finds the other key empty and says so.
    void openOnProject(Budget1 &b, ScriptedSeams &ui)
    {
        // The budget type is picked first. The project pick that follows then completes the pair
        // and fills the main-activity list.
        b.pickBudgetType(m_letter);
        QCOMPARE(ui.boxes.texts(), QStringList{kBadSelection});
        b.pickNode(m_project);
        // Still a single box: the second pick adds none, because by then both keys are set.
        QCOMPARE(ui.boxes.texts(), QStringList{kBadSelection});
        // Clearing the recorded boxes lets each caller count only the boxes its own actions raise.
        ui.boxes.clear();
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDb>(m_backend, TestDb::Demo);
        BUDGETDB_REQUIRE(*m_db);
        // Sub-activity ids begin with their main activity's eight characters. The smallest such
        // prefix among 2562 activities under budget type 1 therefore names a main activity that
        // has sub-activities.
        m_main = planenv::scalar(*m_db, QStringLiteral(
            "select min(substr(Act_Id, 1, 8)) from mis.Activity where Budget_Year='2562' and Act_Id like '1%'"))
                     .toString();
        // The splits below assume an id of the form LPPPPPMM: one budget-type letter, a
        // five-character project and a two-character main code.
        QCOMPARE(m_main.size(), 8);
        // For an id 1PPPPPMM, m_letter is "1" and m_project is "PPPPP". addsMainActivity later
        // takes the last two characters with mid(6, 2).
        m_letter = m_main.left(1);
        m_project = m_main.mid(1, 5);
    }
    void init()
    {
        // With a non-empty m_only, any test function not named in it is skipped; the PostgreSQL
        // registration below uses this to run only its listed functions.
        if (!m_only.isEmpty() && !m_only.contains(QString::fromLatin1(QTest::currentTestFunction())))
            QSKIP("runs on the other backend");
        // Resetting before every test function, including every data row, keeps rows inserted or
        // deleted by one case out of the next.
        planenv::resetState(*m_db);
    }
    void cleanupTestCase() { m_db.reset(); }

    // The tree holds one top-level node per PlanType row, and each project-type node sits two
    // levels below, under nodes coded by its first two and first three characters.
    void opensWithBudgetTypesAndPlanTree()
    {
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        Budget1 b;
        QCOMPARE(b.form.windowTitle(), QStringLiteral("บันทึกรายการงบประมาณ"));
        QCOMPARE(planenv::firstColumn(b.types), column(QStringLiteral("select BudgetType_Id from mis.BudgetType")));
        // Row 1 of the list, column 1, must hold the name the BudgetType table gives for the id
        // the list reports. This ties the list's name column to the right id.
        QCOMPARE(b.types->READDATA(1).value(1).toString(),
                 planenv::scalar(*m_db, QStringLiteral("select BudgetType_Name from mis.BudgetType where BudgetType_Id='%1'")
                                            .arg(b.types->READDATACOL(1))).toString());
        QCOMPARE(b.tree->topLevelItemCount(), int(count(QStringLiteral("select count(*) from mis.PlanType"))));
        const RowSet projects = planenv::rows(*m_db, QStringLiteral("select ProjectType_Id, ProjectType_Name from mis.ProjectType"));
        QVERIFY(!projects.isEmpty());
        for (const Row &p : projects) {
            const QString code = p.at(0).toString();
            QTreeWidgetItem *n = planenv::node(b.tree, code);
            QVERIFY2(n, qPrintable(code));
            // A node's text is its code, one space, then the trimmed name from the table.
            QCOMPARE(n->text(0), code + QLatin1Char(' ') + p.at(1).toString().trimmed());
            // Parent codes are prefixes: a project "PPPPP" hangs under the output "PPP", which
            // hangs under the plan "PP".
            QCOMPARE(n->parent()->text(0).section(QLatin1Char(' '), 0, 0), code.left(3));
            QCOMPARE(n->parent()->parent()->text(0).section(QLatin1Char(' '), 0, 0), code.left(2));
        }
        // Nothing is chosen when the form opens. The activity controls start enabled with both
        // lists empty; only a pick can disable them.
        QCOMPARE(b.form.CBUDGETTYPE_ID(), QString());
        QCOMPARE(b.form.CPROJECTTYPE_ID(), QString());
        QVERIFY(b.activityEnabled());
        QCOMPARE(b.mains->ITEMCOUNT() + b.subs->ITEMCOUNT(), 0);
        QVERIFY(ui.boxes.shown.isEmpty());
    }

    // Each character of a schedule stands for one month: position 1 is January, through position
    // 12 for December, and '1' marks a month. The text lists the marked months in
    // October-to-September order, each followed by ", ".
    void spendingPlanText_data()
    {
        QTest::addColumn<QString>("schedule");
        QTest::addColumn<QString>("text");
        const QStringList m = THAIMONTH();
        QString all;
        // The expected full text walks the fiscal year from October (10) to September (9);
        // THAIMONTH is indexed by month minus one.
        for (int month : {10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9})
            all += m.at(month - 1) + QStringLiteral(", ");
        QTest::newRow("no month") << "000000000000" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("every month, October first") << "111111111111" << all;
        // Here positions 1, 11 and 12 are set. The October-first walk reaches 11 and 12 before 1,
        // so January comes last.
        QTest::newRow("January, November, December") << "100000000011" << "พ.ย., ธ.ค., ม.ค., ";
        // A schedule shorter than twelve characters only marks the months it covers: "01" marks
        // position 2, February, alone.
        QTest::newRow("short text") << "01" << "ก.พ., ";
    }
    void spendingPlanText()
    {
        QFETCH(QString, schedule);
        QFETCH(QString, text);
        QCOMPARE(FORM_BUDGET1::spendingPlanText(schedule), text);
    }

    void loadsMainAndSubActivities()
    {
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        Budget1 b;
        openOnProject(b, ui);
        QCOMPARE(b.form.CBUDGETTYPE_ID(), m_letter);
        QCOMPARE(b.form.CPROJECTTYPE_ID(), m_project);
        // The main-activity list holds every ActivityType whose id contains the letter plus
        // project. Sorting both sides checks membership, not order.
        QCOMPARE(sorted(planenv::firstColumn(b.mains)),
                 sorted(column(QStringLiteral("select ActivityType_Id from mis.ActivityType where ActivityType_Id like '%1%'")
                                   .arg(m_letter + m_project))));
        b.pickMain(m_main);
        // The sub-activity rows must match the 2562 activities under the main activity in id
        // order. Column 0 shows the id, column 2 the amount and column 6 the month text that
        // spendingPlanText derives from ScheduleMonth.
        const RowSet expected = planenv::rows(*m_db, QStringLiteral(
            "select Act_Id, Budget_Amt, ScheduleMonth from mis.Activity where Budget_Year='2562'"
            " and Act_Id like '%1%' order by Act_Id").arg(m_main));
        QVERIFY(!expected.isEmpty());
        QCOMPARE(b.subs->ITEMCOUNT(), expected.size());
        for (int r = 0; r < expected.size(); ++r) {
            // READDATA counts rows from 1, so expected row r is list row r + 1.
            const Row shown = b.subs->READDATA(r + 1);
            QCOMPARE(shown.at(0).toString(), expected.at(r).at(0).toString());
            QCOMPARE(shown.at(2).toDouble(), expected.at(r).at(1).toDouble());
            QCOMPARE(shown.at(6).toString(), FORM_BUDGET1::spendingPlanText(expected.at(r).at(2).toString()));
        }
        QVERIFY(b.activityEnabled());
        QCOMPARE(ui.boxes.texts(), QStringList());
    }

    void planNodeIsRefused()
    {
        ScriptedSeams ui;
        Budget1 b;
        b.pickBudgetType(m_letter);
        // Drops the box from the lone budget-type pick, so only the refusal of the plan node is
        // counted.
        ui.boxes.clear();
        // The first two characters of the project code name a plan-level node. The form refuses
        // it, disables the five activity controls and both lists, and keeps no project.
        b.pickNode(m_project.left(2));
        QCOMPARE(ui.boxes.texts(), QStringList{kBadSelection});
        QVERIFY(b.activityDisabled());
        QVERIFY(b.button("EDITACTTYPE")->isEnabled());
        QCOMPARE(b.form.CPROJECTTYPE_ID(), QString());
    }

    void projectBeforeBudgetType()
    {
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        Budget1 b;
        // Picking a project before any budget type is refused and disables the activity controls.
        b.pickNode(m_project);
        QCOMPARE(ui.boxes.texts(), QStringList{kBadSelection});
        QVERIFY(b.activityDisabled());
        // Picking the budget type afterwards still loads the main activities and re-enables the
        // controls without a second box, so the project pick was remembered despite the refusal.
        b.pickBudgetType(m_letter);
        QVERIFY(b.activityEnabled());
        QVERIFY(b.mains->ITEMCOUNT() > 0);
        QCOMPARE(ui.boxes.texts(), QStringList{kBadSelection});
    }

    void treeDisagreeingWithListsIsRefused()
    {
        ScriptedSeams ui;
        Budget1 b;
        openOnProject(b, ui);
        b.pickMain(m_main);
        // One click on another project changes the selection only.
        const QString other = planenv::scalar(*m_db, QStringLiteral(
            "select min(ProjectType_Id) from mis.ProjectType where ProjectType_Id <> '%1'").arg(m_project)).toString();
        // A single click moves the tree's selection but leaves the chosen project as it was.
        // ADDACT then finds the two at odds, refuses, opens no dialog and disables the controls.
        planenv::click(b.tree, planenv::node(b.tree, other));
        QCOMPARE(b.form.CPROJECTTYPE_ID(), m_project);
        b.button("ADDACT")->click();
        QCOMPARE(ui.boxes.texts(), QStringList{kBadSelection});
        QVERIFY(ui.modal.shownClasses.isEmpty());
        QVERIFY(b.activityDisabled());
    }

    void keyLeavingBudgetTypesUntracked()
    {
        ScriptedSeams ui;
        Budget1 b;
        openOnProject(b, ui);
        QVERIFY(b.activityEnabled());
        // PageDown on the budget-type list raises two boxes in turn and clears the chosen budget
        // type. The activity controls end up disabled.
        QTest::keyClick(b.types, Qt::Key_PageDown);
        QCOMPARE(ui.boxes.texts(), (QStringList{QStringLiteral("ท่านยังไม่ได้เลือกรายการ"), kBadSelection}));
        QCOMPARE(b.form.CBUDGETTYPE_ID(), QString());
        QVERIFY(b.activityDisabled());
    }

    void anyKeyOnOutputOpensProjectDialog_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("shift") << int(Qt::Key_Shift);
        // Keys that move the tree's selection act on the output all the same.
        QTest::newRow("down") << int(Qt::Key_Down);
        QTest::newRow("up") << int(Qt::Key_Up);
        QTest::newRow("home") << int(Qt::Key_Home);
        QTest::newRow("end") << int(Qt::Key_End);
    }

    // Any key pressed while a three-character output node is selected opens FORM_ADDPROJECTTYPE1
    // with that output code in LEFT_ID, even a key that would move the selection. The scripted
    // handler cancels it.
    void anyKeyOnOutputOpensProjectDialog()
    {
        QFETCH(int, key);
        ScriptedSeams ui;
        QString leftId;
        // Modal handlers are queued before the action that opens a dialog. The scripted seam hands
        // each dialog to the next handler and takes its return value as the dialog's result.
        ui.modal.expect([&leftId](QDialog *d) {
            leftId = child<QLabel>(d, "LEFT_ID")->text();
            child<QPushButton>(d, "CANCEL")->click();
            return d->result();
        });
        Budget1 b;
        const QString output = m_project.left(3);
        // A single click on the output opens nothing; only the key press that follows does.
        planenv::click(b.tree, planenv::node(b.tree, output));
        QVERIFY(ui.modal.shownClasses.isEmpty());
        const QString project = b.form.CPROJECTTYPE_ID();
        QTest::keyClick(b.tree, Qt::Key(key));
        QCOMPARE(ui.modal.shownClasses, QStringList{QStringLiteral("FORM_ADDPROJECTTYPE1")});
        QCOMPARE(leftId, output);
        QVERIFY(ui.boxes.shown.isEmpty());
        // Cancelling the add-project dialog leaves the chosen project untouched.
        QCOMPARE(b.form.CPROJECTTYPE_ID(), project);
    }

    // The code is the two characters appended to the output code. Only two non-zero digits are
    // accepted, and the stored name is trimmed.
    void addsProject_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("added");
        const QString invalid = QStringLiteral("คุณยังใส่ข้อมูลไม่ถูกต้อง!");
        QTest::newRow("07 with blanks around the name") << "97" << "  โครงการใหม่  " << QStringList() << true;
        QTest::newRow("one digit") << "7" << "โครงการใหม่" << QStringList{invalid} << false;
        QTest::newRow("00") << "00" << "โครงการใหม่" << QStringList{invalid} << false;
        QTest::newRow("letters are not typed") << "ab" << "โครงการใหม่" << QStringList{invalid} << false;
        QTest::newRow("blank name") << "96" << "   " << QStringList{invalid} << false;
        // "EXISTING" stands for the demo project's own last two characters. The dialog passes
        // them, the insert meets the key already in the table, and a different box is shown.
        QTest::newRow("existing code") << "EXISTING" << "ซ้ำ" << QStringList{QStringLiteral("ไม่สามารถเพิ่มข้อมูลได้!")} << false;
    }
    void addsProject()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QStringList, boxes);
        QFETCH(bool, added);
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        const QString output = m_project.left(3);
        if (code == QLatin1String("EXISTING")) {
            code = m_project.mid(3, 2);
            // The refused insert raises one SQL error, which the guard is told to accept.
            guard.expect(1);
        }
        const qint64 before = count(QStringLiteral("select count(*) from mis.ProjectType"));
        ui.modal.expect([&](QDialog *d) {
            typeInto(d, "PROJECTTYPE_ID", code);
            typeInto(d, "PROJECTTYPE_NAME", name);
            return confirmOrCancel(d);
        });
        Budget1 b;
        const int childrenBefore = planenv::node(b.tree, output)->childCount();
        // Double-clicking an output node opens the add-project dialog handled above.
        b.pickNode(output);
        QCOMPARE(ui.boxes.texts(), boxes);
        // For output O and code "97" the new project id is O97. The node for it must appear as a
        // direct child of O.
        const QString id = output + code;
        QCOMPARE(count(QStringLiteral("select count(*) from mis.ProjectType")), before + (added ? 1 : 0));
        QCOMPARE(planenv::node(b.tree, output)->childCount(), childrenBefore + (added ? 1 : 0));
        if (added) {
            QCOMPARE(planenv::scalar(*m_db, QStringLiteral("select ProjectType_Name from mis.ProjectType where ProjectType_Id='%1'")
                                                .arg(id)).toString(), name.trimmed());
            QTreeWidgetItem *n = planenv::node(b.tree, id);
            QVERIFY(n);
            QCOMPARE(n->text(0), id + QLatin1Char(' ') + name.trimmed());
            QCOMPARE(n->parent(), planenv::node(b.tree, output));
        }
        // Adding or refusing a project through the output node never leaves a project chosen.
        QCOMPARE(b.form.CPROJECTTYPE_ID(), QString());
    }

    // The typed text is the two-character main code appended to the letter plus project. It is
    // stored upper-cased, so "z9" becomes Z9, and the name is trimmed.
    void addsMainActivity_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("storedId");  // empty: nothing stored
        QTest::newRow("lower case is stored upper") << "z9" << "  งานใหม่  "
            << QStringList{QStringLiteral("ทำการเพิ่มข้อมูลเรียบร้อยแล้ว")} << "Z9";
        QTest::newRow("one character") << "Y" << "งาน" << QStringList{kIncomplete} << "";
        // A character followed by a blank counts as too short, like a single character.
        QTest::newRow("character and blank") << "Y " << "งาน" << QStringList{kIncomplete} << "";
        QTest::newRow("blank name") << "Y8" << "  " << QStringList{kIncomplete} << "";
        QTest::newRow("existing id") << "EXISTING" << "ซ้ำ" << QStringList{QStringLiteral("ไม่สามารถทำการเพิ่มข้อมูลได้")} << "";
    }
    void addsMainActivity()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QStringList, boxes);
        QFETCH(QString, storedId);
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        // The six-character prefix of every main activity under the demo project; a main id is
        // this prefix plus two characters.
        const QString prefix = m_letter + m_project;
        if (typed == QLatin1String("EXISTING")) {
            // The last two characters of the demo main activity, so the insert collides with an
            // existing key.
            typed = m_main.mid(6, 2);
            guard.expect(1);
        }
        QStringList shownLines;
        ui.modal.expect([&](QDialog *d) {
            // Before typing, the dialog shows the budget type as "letter name" in MSG1, the
            // project node's text in MSG2 and the six-character prefix in LEFT_ID.
            shownLines << child<QLabel>(d, "MSG1")->text() << child<QLabel>(d, "MSG2")->text()
                       << child<QLabel>(d, "LEFT_ID")->text();
            typeInto(d, "ACTIVITYTYPE_ID", typed);
            typeInto(d, "ACTIVITYTYPE_NAME", name);
            return confirmOrCancel(d);
        });
        // Counted before the form opens, so the comparison covers only the insert made through the
        // dialog.
        const qint64 before = count(QStringLiteral("select count(*) from mis.ActivityType"));
        Budget1 b;
        openOnProject(b, ui);
        b.button("ADDACTTYPE")->click();

        const QString typeName = planenv::scalar(*m_db, QStringLiteral(
            "select BudgetType_Name from mis.BudgetType where BudgetType_Id='%1'").arg(m_letter)).toString();
        QCOMPARE(shownLines, (QStringList{m_letter + QLatin1Char(' ') + typeName,
                                          planenv::node(b.tree, m_project)->text(0), prefix}));
        QCOMPARE(ui.boxes.texts(), boxes);
        QCOMPARE(count(QStringLiteral("select count(*) from mis.ActivityType")), before + (storedId.isEmpty() ? 0 : 1));
        if (!storedId.isEmpty()) {
            QCOMPARE(ui.boxes.shown.first().caption, QStringLiteral("การเพิ่มข้อมูล"));
            QCOMPARE(planenv::scalar(*m_db, QStringLiteral("select ActivityType_Name from mis.ActivityType"
                                                           " where ActivityType_Id='%1'").arg(prefix + storedId)).toString(),
                     name.trimmed());
            // After a successful add, the main-activity list is reloaded and holds the new id.
            QVERIFY(planenv::rowOf(b.mains, prefix + storedId) > 0);
        }
    }

    void renamesMainActivity_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("trimmed name") << "  ชื่อกิจกรรมหลักใหม่  " << false
                                      << QStringList{QStringLiteral("ทำการปรับปรุงข้อมูลเรียบร้อยแล้ว")};
        QTest::newRow("empty name") << " " << false << QStringList{kIncomplete};
        QTest::newRow("cancelled") << "ไม่บันทึก" << true << QStringList();
    }
    void renamesMainActivity()
    {
        QFETCH(QString, name);
        QFETCH(bool, cancel);
        QFETCH(QStringList, boxes);
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        // A main activity made for this test under the demo project, with a known old name the
        // dialog must show.
        const QString id = m_letter + m_project + QStringLiteral("R1");
        // Deleting first ensures the insert below cannot meet a row with this id.
        planenv::exec(*m_db, QStringLiteral("delete from mis.ActivityType where ActivityType_Id='%1'").arg(id));
        planenv::exec(*m_db, QStringLiteral("insert into mis.ActivityType values ('%1', 'ชื่อเดิม')").arg(id));
        bool codeLocked = false;
        ui.modal.expect([&](QDialog *d) {
            auto *code = child<QLineEdit>(d, "ACTIVITYTYPE_ID");
            // The rename dialog must open on the tracked row: code read-only and equal to the id,
            // name field holding the old name.
            codeLocked = code->isReadOnly() && code->text() == id
                         && child<QLineEdit>(d, "ACTIVITYTYPE_NAME")->text() == QStringLiteral("ชื่อเดิม");
            typeInto(d, "ACTIVITYTYPE_NAME", name);
            if (cancel) {
                child<QPushButton>(d, "CANCEL")->click();
                return d->result();
            }
            return confirmOrCancel(d);
        });
        Budget1 b;
        openOnProject(b, ui);
        // EDITACTTYPE acts on the tracked main activity, so a single click on its row is needed
        // first.
        b.trackMain(id);
        b.button("EDITACTTYPE")->click();
        QCOMPARE(ui.modal.shownClasses, QStringList{QStringLiteral("DIALOG_ACTIVITYTYPE1")});
        QVERIFY(codeLocked);
        QCOMPARE(ui.boxes.texts(), boxes);
        const QString stored = planenv::scalar(*m_db, QStringLiteral(
            "select ActivityType_Name from mis.ActivityType where ActivityType_Id='%1'").arg(id)).toString();
        // The stored name changes only when the dialog was confirmed with a non-blank name;
        // otherwise the old name stays.
        const bool renamed = !cancel && !name.trimmed().isEmpty();
        QCOMPARE(stored, renamed ? name.trimmed() : QStringLiteral("ชื่อเดิม"));
        if (renamed)
            QCOMPARE(ui.boxes.shown.first().caption, QStringLiteral("การปรับปรุงข้อมูล"));
    }

    void editWithoutTrackedMainDoesNothing()
    {
        ScriptedSeams ui;
        Budget1 b;
        openOnProject(b, ui);
        // With no main activity tracked, EDITACTTYPE, DELACTTYPE and DELACT do nothing at all.
        b.button("EDITACTTYPE")->click();
        b.button("DELACTTYPE")->click();
        b.button("DELACT")->click();
        QVERIFY(ui.boxes.shown.isEmpty());
        QVERIFY(ui.modal.shownClasses.isEmpty());
        // ADDACT and EDITACT answer instead with kPickMain each.
        b.button("ADDACT")->click();
        b.button("EDITACT")->click();
        QCOMPARE(ui.boxes.texts(), (QStringList{kPickMain, kPickMain}));
    }

    void deletesMainActivity_data()
    {
        QTest::addColumn<QString>("subYear");   // year of a sub-activity under it; empty: none
        QTest::addColumn<int>("answer");        // answer to the question
        QTest::addColumn<bool>("deleted");
        // A sub-activity in any year blocks the delete, even one only in another year. Without
        // one, a CONFIRMBOX asks, and answer 1 clicks OK.
        QTest::newRow("sub-activity this year") << "2562" << 1 << false;
        QTest::newRow("sub-activity only in another year") << "2561" << 1 << false;
        QTest::newRow("no sub-activity, confirmed") << "" << 1 << true;
        QTest::newRow("no sub-activity, cancelled") << "" << 0 << false;
    }
    void deletesMainActivity()
    {
        QFETCH(QString, subYear);
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        const QString id = m_letter + m_project + QStringLiteral("D1");
        // Clears any earlier rows with this id prefix so each data row starts with just the main
        // activity and, if asked for, one sub-activity.
        planenv::exec(*m_db, QStringLiteral("delete from mis.Activity where Act_Id like '%1%'").arg(id));
        planenv::exec(*m_db, QStringLiteral("delete from mis.ActivityType where ActivityType_Id='%1'").arg(id));
        planenv::exec(*m_db, QStringLiteral("insert into mis.ActivityType values ('%1', 'ลบได้ไหม')").arg(id));
        if (!subYear.isEmpty())
            planenv::exec(*m_db, QStringLiteral("insert into mis.Activity (Budget_Year, Act_Id, Act_Name)"
                                                " values ('%1', '%2', 'กิจกรรมรอง')").arg(subYear, id + QStringLiteral("0122")));
        ui.modal.expect([&](QDialog *d) {
            // The handler is used only when the confirmation box opens; a refused delete leaves it
            // unused.
            child<QPushButton>(d, answer == 1 ? "OK" : "CANCEL")->click();
            return d->result();
        });
        Budget1 b;
        openOnProject(b, ui);
        b.trackMain(id);
        b.button("DELACTTYPE")->click();

        const bool refused = !subYear.isEmpty();
        QCOMPARE(ui.boxes.texts(), refused ? QStringList{QStringLiteral("มีข้อมูลกิจกรรมรองอยู่ ไม่สามารถลบได้!")} : QStringList());
        QCOMPARE(ui.modal.shownClasses, refused ? QStringList() : QStringList{QStringLiteral("CONFIRMBOX")});
        QCOMPARE(count(QStringLiteral("select count(*) from mis.ActivityType where ActivityType_Id='%1'").arg(id)),
                 deleted ? 0 : 1);
        // The main-activity list drops the row exactly when the table row is deleted.
        QCOMPARE(planenv::rowOf(b.mains, id) > 0, !deleted);
    }

    // The add dialog gets the main activity's name, its id in CACTTYPE_ID and an empty CEDITLOCK.
    // The edit dialog gets the sub-activity's id in CEDITLOCK.
    void addsAndEditsSubActivityThroughForm()
    {
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        // The stored id joins the main id, the typed "N2" and the paid subtype "22".
        const QString newId = m_main + QStringLiteral("N222");
        QStringList handedOver;
        ui.modal.expect([&](QDialog *d) {
            auto *f = qobject_cast<FORM_ACTIVITY1 *>(d);
            handedOver << child<QLabel>(d, "MSG1")->text() << child<QLabel>(d, "MSG2")->text()
                       << child<QLabel>(d, "MSG3")->text() << f->CACTTYPE_ID() << f->CEDITLOCK();
            typeInto(d, "ACTIVITY_ID", QStringLiteral("N2"));
            f->PAIDSUBTYPE(QStringLiteral("22"));
            typeInto(d, "ACTIVITY_NAME", QStringLiteral("กิจกรรมรองใหม่"));
            typeInto(d, "BUDGET_AMT", QStringLiteral("1234.5"));
            // Months 11 and 2 are marked. The list shows November before February because its text
            // follows October-to-September order.
            f->MON(11, true);
            f->MON(2, true);
            f->DEP_ID(planenv::scalar(*m_db, QStringLiteral("select min(dep_id) from mis.Department")).toString());
            f->FUND_ID(QStringLiteral("01"));
            f->GF_BUDGET_ID(QStringLiteral("GFT1"));
            f->GF_FUNCTION_ID(QStringLiteral("FNT1"));
            child<QPushButton>(d, "OK")->click();
            return d->result();
        });
        Budget1 b;
        openOnProject(b, ui);
        b.pickMain(m_main);
        const int before = b.subs->ITEMCOUNT();
        b.button("ADDACT")->click();

        const QString mainName = planenv::scalar(*m_db, QStringLiteral(
            "select ActivityType_Name from mis.ActivityType where ActivityType_Id='%1'").arg(m_main)).toString();
        // MSG3, CACTTYPE_ID and CEDITLOCK: an add carries no id to lock.
        QCOMPARE(handedOver.mid(2), (QStringList{mainName, m_main, QString()}));
        QCOMPARE(handedOver.at(1), planenv::node(b.tree, m_project)->text(0));
        QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("ทำการเพิ่มข้อมูลเรียบร้อยแล้ว")});
        QCOMPARE(b.subs->ITEMCOUNT(), before + 1);
        const int row = planenv::rowOf(b.subs, newId);
        QVERIFY(row > 0);
        QCOMPARE(b.subs->READDATA(row).at(6).toString(), QStringLiteral("พ.ย., ก.พ., "));
        QCOMPARE(b.subs->READDATA(row).at(2).toDouble(), 1234.5);

        // Only the edit's box is counted from here on. The second handler is queued for the dialog
        // EDITACT opens.
        ui.boxes.clear();
        QString editLock;
        ui.modal.expect([&](QDialog *d) {
            editLock = qobject_cast<FORM_ACTIVITY1 *>(d)->CEDITLOCK();
            typeInto(d, "ACTIVITY_NAME", QStringLiteral("ชื่อที่แก้แล้ว"));
            child<QPushButton>(d, "OK")->click();
            return d->result();
        });
        // EDITACT acts on the tracked sub-activity row.
        b.trackSub(newId);
        b.button("EDITACT")->click();
        QCOMPARE(editLock, newId);
        QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("ทำการปรับปรุงข้อมูลเรียบร้อยแล้ว")});
        QCOMPARE(b.subs->READDATA(planenv::rowOf(b.subs, newId)).at(1).toString(), QStringLiteral("ชื่อที่แก้แล้ว"));
    }

    void deletesSubActivity_data()
    {
        // The four values are spliced into the insert as written, in the order income, paid,
        // transfer in, transfer out.
        QTest::addColumn<QString>("amounts");   // income, paid, transfer in, transfer out
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("used") << "500, 0, 0, 0" << 1 << false;
        // The test deletes when the four amounts total zero: 100 + 0 + 0 - 100 = 0, so this row
        // counts as unused even though two amounts are not zero.
        QTest::newRow("sums add up to zero") << "100, 0, 0, -100" << 1 << true;
        QTest::newRow("unused, confirmed") << "0, 0, 0, 0" << 1 << true;
        QTest::newRow("unused, cancelled") << "0, 0, 0, 0" << 0 << false;
    }
    void deletesSubActivity()
    {
        QFETCH(QString, amounts);
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        // A main activity of its own with one sub-activity carrying the given amounts.
        const QString mainId = m_letter + m_project + QStringLiteral("S1");
        const QString actId = mainId + QStringLiteral("0122");
        planenv::exec(*m_db, QStringLiteral("delete from mis.Activity where Act_Id like '%1%'").arg(mainId));
        planenv::exec(*m_db, QStringLiteral("delete from mis.ActivityType where ActivityType_Id='%1'").arg(mainId));
        planenv::exec(*m_db, QStringLiteral("insert into mis.ActivityType values ('%1', 'ลบกิจกรรมรอง')").arg(mainId));
        planenv::exec(*m_db, QStringLiteral(
            "insert into mis.Activity (Budget_Year, Act_Id, Act_Name, Income_Amt, Paid_Amt, TransferIn_Amt, TransferOut_Amt)"
            " values ('2562', '%1', 'ลบได้ไหม', %2)").arg(actId, amounts));
        ui.modal.expect([&](QDialog *d) {
            child<QPushButton>(d, answer == 1 ? "OK" : "CANCEL")->click();
            return d->result();
        });
        Budget1 b;
        openOnProject(b, ui);
        b.pickMain(mainId);
        b.trackSub(actId);
        b.button("DELACT")->click();
        // Only the first row, with income 500, is refused and shows no confirmation box.
        const bool used = amounts.startsWith(QLatin1String("500"));
        QCOMPARE(ui.boxes.texts(), used ? QStringList{QStringLiteral("มีการใช้ข้อมูลแล้ว ไม่สามารถลบได้!")} : QStringList());
        QCOMPARE(ui.modal.shownClasses, used ? QStringList() : QStringList{QStringLiteral("CONFIRMBOX")});
        QCOMPARE(count(QStringLiteral("select count(*) from mis.Activity where Act_Id='%1'").arg(actId)), deleted ? 0 : 1);
        QCOMPARE(planenv::rowOf(b.subs, actId) > 0, !deleted);
    }
};

// On SQLite every test function runs.
static RegisterBudgetTreeTest registerBudgetSqlite([](int argc, char **argv) {
    TstFormBudget1 t(TestDb::SQLite);
    return QTest::qExec(&t, argc, argv);
});
// On PostgreSQL: the statements that write and delete.
static RegisterBudgetTreeTest registerBudgetPostgres([](int argc, char **argv) {
    // A skipped initTestCase would leave Qt Test's state unfit for the
    // classes that run after it, so the class is left out instead.
    if (!TestDb::postgresAvailable()) {
        qInfo("TstFormBudget1 on PostgreSQL left out: BUDGET_PG_HOST is not set");
        return 0;
    }
    // These five are the functions that write or delete; the read-only ones run on SQLite alone.
    TstFormBudget1 t(TestDb::PostgreSQL, QStringList{QStringLiteral("loadsMainAndSubActivities"),
                                        QStringLiteral("addsProject"), QStringLiteral("addsMainActivity"),
                                        QStringLiteral("deletesMainActivity"), QStringLiteral("deletesSubActivity")});
    return QTest::qExec(&t, argc, argv);
});

#include "tst_form_budget1.moc"
