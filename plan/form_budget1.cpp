/*
 * Runs the budget entry dialog: a plan tree of plan types, outputs and projects beside lists of
 * budget types, main activities and sub-activities. Choosing a project node and a budget type
 * stores m_cProjectTypeId and m_cBudgetTypeId. LOADACTIVITYTYPE then lists the main activities
 * whose ids start with both, and picking one runs LOADACTIVITY for its sub-activities of the
 * working year. Choosing an output node (a three-character code) opens FORM_ADDPROJECTTYPE1 and
 * adds the new project to the tree. The buttons add, rename and delete main activities directly
 * and open FORM_ACTIVITY1 for sub-activities; selectionCheck first confirms that the tree and the
 * budget type list still match the stored ids.
 */
#include "plan/form_budget1.h"

#include "controls/designlayout.h"
#include "controls/dialogunits.h"
#include "controls/qz_listview.h"
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/query.h"
#include "foundation/dbaccess/readfailure.h"
#include "foundation/numbers.h"
#include "controls/questionbox.h"
#include "foundation/seams.h"
#include "foundation/sqltext.h"
#include "foundation/thaidate.h"
#include "plan/dialog_activitytype1.h"
#include "plan/form_activity1.h"
#include "plan/form_addprojecttype1.h"
#include "shell/formstyle.h"
#include "shell/sharedstate.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Shown whenever the stored ids and the current tree and list selections disagree; after it, the
// activity controls are disabled.
const QString kBadSelection = QStringLiteral("คุณเลือกข้อมูลไม่ถูกต้อง กรุณาเลือกใหม่ ! ");
const QString kPickMainActivity = QStringLiteral("กรุณาเลือก กิจกรรมหลัก ก่อน !");
const QString kDeleteQuestion = QStringLiteral("ท่านต้องการลบข้อมูล หรือ ไม่?");
const QString kCannotDelete = QStringLiteral("ไม่สามารถลบได้!");

// The plan tree tells its form about a key press before it handles the key
// itself, so that the form acts on the node that was selected when the key
// was pressed (an arrow key on an output opens the project dialog for that
// output, not for the node the key moves to); a double click after the tree
// has handled it (its first press has selected the node).
class PlanTreeView : public QTreeWidget
{
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;

signals:
    void keyPressed(int key);
    void doubleClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        emit keyPressed(event->key());
        QTreeWidget::keyPressEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        QTreeWidget::mouseDoubleClickEvent(event);
        emit doubleClicked();
    }
};

// The sub-activity list, the activity form's loads and the delete all filter on this year from the
// shared state.
QString workingYear() { return shell::state().gcBudgetYear; }

} // namespace

FORM_BUDGET1::FORM_BUDGET1(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FORM_BUDGET1"));
    setWindowTitle(QStringLiteral("บันทึกรายการงบประมาณ"));
    setFont(thaiFormFont(16));
    shell::setBackground(this, QColor(128, 255, 255));
    const DialogUnits du(font());
    resize(du.size(537, 193));

    auto *tree = new PlanTreeView(this);
    m_tree = tree;
    m_tree->setObjectName(QStringLiteral("TREEPROJECTTYPE"));
    m_tree->setGeometry(du.rect(5, 2, 285, 86));
    QFont treeFont(QStringLiteral("Microsoft Sans Serif"), 11, QFont::Bold);
    treeFont.setStyleHint(QFont::SansSerif);
    m_tree->setFont(treeFont);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);

    QFont listFont(QStringLiteral("Microsoft Sans Serif"), 11);
    listFont.setStyleHint(QFont::SansSerif);
    auto makeList = [&](const char *name, QRect geometry) {
        auto *list = new QZ_LISTVIEW(this);
        list->setObjectName(QString::fromLatin1(name));
        list->setGeometry(geometry);
        list->setGridLines(true);
        // All three lists share the same two slots; onListEvent tells them apart through sender().
        connect(list, &QZ_LISTVIEW::LISTVIEWKEYDOWN, this, &FORM_BUDGET1::LISTVIEWKEYDOWN);
        connect(list, &QZ_LISTVIEW::LISTVIEWMOUSEBUTTONDOUBLECLICK, this,
                &FORM_BUDGET1::LISTVIEWMOUSEBUTTONDOUBLECLICK);
        return list;
    };
    m_listBudgetType = makeList("LISTBUDGETTYPE", du.rect(294, 2, 236, 37));
    m_listBudgetType->setFont(listFont);
    m_listActivityType = makeList("LISTACTIVITYTYPE", du.rect(294, 52, 236, 47));
    m_listActivity = makeList("LISTACTIVITY", du.rect(5, 102, 525, 87));

    // No button is a default button: Enter in a list or the tree must never
    // press a delete.
    auto makeButton = [&](const char *name, const QString &text, QRect geometry,
                          void (FORM_BUDGET1::*slot)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(geometry);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    m_addActType = makeButton("ADDACTTYPE", QStringLiteral("เพิ่มกิจกรรมหลัก"),
                              du.rect(296, 41, 58, 11), &FORM_BUDGET1::ADDACTTYPE);
    m_editActType = makeButton("EDITACTTYPE", QStringLiteral("แก้ไขกิจกรรมหลัก"),
                               du.rect(384, 41, 62, 11), &FORM_BUDGET1::EDITACTTYPE);
    m_delActType = makeButton("DELACTTYPE", QStringLiteral("ลบกิจกรรมหลัก"),
                              du.rect(476, 41, 54, 10), &FORM_BUDGET1::DELACTTYPE);
    m_addAct = makeButton("ADDACT", QStringLiteral("เพิ่มกิจกรรมรอง"),
                          du.rect(6, 90, 55, 11), &FORM_BUDGET1::ADDACT);
    m_editAct = makeButton("EDITACT", QStringLiteral("แก้ไขกิจกรรมรอง"),
                           du.rect(120, 90, 55, 11), &FORM_BUDGET1::EDITACT);
    m_delAct = makeButton("DELACT", QStringLiteral("ลบกิจกรรมรอง"),
                          du.rect(230, 90, 60, 11), &FORM_BUDGET1::DELACT);

    connect(tree, &PlanTreeView::keyPressed, this, &FORM_BUDGET1::TREEVIEWKEYDOWN);
    connect(tree, &PlanTreeView::doubleClicked, this, &FORM_BUDGET1::TREEVIEWMOUSEBUTTONDOUBLECLICK);

    fitToFont(this, du);
    POSTINIT();
}

// Lists the ticked months in fiscal order, each followed by ", ". For example, "001000000100"
// gives October's name, then March's, with a trailing separator; an empty string gives an empty
// text.
QString FORM_BUDGET1::spendingPlanText(const QString &scheduleMonth)
{
    static const int fiscalOrder[] = {10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const QStringList names = THAIMONTH();
    QString text;
    for (int month : fiscalOrder) {
        if (scheduleMonth.mid(month - 1, 1) == QLatin1String("1"))
            text += names.value(month - 1) + QStringLiteral(", ");
    }
    return text;
}

// --- opening and loading ------------------------------------------------------

void FORM_BUDGET1::POSTINIT()
{
    // Each column entry gives the field name, its width and its caption.
    m_listBudgetType->CREATECOLUMN(QVariantList{
        QVariantList{QStringLiteral("budget_id"), 3, QStringLiteral("รหัส"), 0},
        QVariantList{QStringLiteral("budget_name"), 20, QStringLiteral("ประเภทงบประมาณ")}});
    m_listActivityType->CREATECOLUMN(QVariantList{
        QVariantList{QStringLiteral("acttype_id"), 7, QStringLiteral("รหัส"), 0},
        QVariantList{QStringLiteral("acttype_name"), 40, QStringLiteral("กิจกรรมหลัก")}});
    m_listActivity->CREATECOLUMN(QVariantList{
        QVariantList{QStringLiteral("act_id"), 12, QStringLiteral("รหัส"), 0},
        QVariantList{QStringLiteral("act_name"), 30, QStringLiteral("กิจกรรมรอง")},
        QVariantList{QStringLiteral("act_amt"), 10, QStringLiteral("จำนวนงบประมาณ"), 1},
        QVariantList{QStringLiteral("paid_name"), 10, QStringLiteral("ประเภทรายจ่าย")},
        QVariantList{QStringLiteral("dep_name"), 15, QStringLiteral("หน่วยงาน")},
        QVariantList{QStringLiteral("find_name"), 15, QStringLiteral("กองทุน")},
        QVariantList{QStringLiteral("plan_mon"), 30, QStringLiteral("แผนการใช้เงิน")}});

    // The budget type rows are read with the two named columns.
    const RowSet budgetTypes = QZ_SQLSELECTDBTOARRAY(
        QStringLiteral("select * from mis.BudgetType"), new DB_MIS1,
        {QStringLiteral("BudgetType_Id"), QStringLiteral("BudgetType_Name")}, true);
    m_listBudgetType->APPENDSET2(budgetTypes);

    // Clearing both ids after loading means no main activity list loads until a project node and a
    // budget type have each been chosen again.
    LOADPROJECTTYPE();
    m_cBudgetTypeId.clear();
    m_cProjectTypeId.clear();
}

// The node text is "code name", and the key "ID" + code is kept both in the node and in m_nodes,
// so later levels and ADDPROJECTTYPE can find a parent by its code.
QTreeWidgetItem *FORM_BUDGET1::addNode(const QString &code, const QString &name,
                                       QTreeWidgetItem *parent)
{
    auto *node = new QTreeWidgetItem(QStringList(code + QLatin1Char(' ') + name.trimmed()));
    const QString key = QStringLiteral("ID") + code;
    node->setData(0, Qt::UserRole, key);
    if (parent)
        parent->addChild(node);
    else
        m_tree->addTopLevelItem(node);
    m_nodes.insert(key, node);
    return node;
}

// The levels load top-down, so each parent is already in m_nodes when its children arrive. For
// example, project "10107" takes its first 3 characters, "101", as its output, and output "101"
// takes "10" as its plan type.
void FORM_BUDGET1::LOADPROJECTTYPE()
{
    m_tree->clear();
    m_nodes.clear();

    struct Level
    {
        const char *table;
        const char *idColumn;
        const char *nameColumn;
        int parentLength; // characters of the code that name the parent; 0: root
    };
    static const Level levels[] = {
        {"mis.PlanType", "PlanType_Id", "PlanType_Name", 0},
        {"mis.PlanSubType", "PlanSubType_Id", "PlanSubType_Name", 2},
        {"mis.ProjectType", "ProjectType_Id", "ProjectType_Name", 3},
    };

    DB_MIS1 db;
    for (const Level &level : levels) {
        // A level whose select returns no rows adds nothing, and the levels below it then find no
        // parents.
        if (dbaccess::selectTelling(db, QStringLiteral("select * from ") + QLatin1String(level.table)) <= 0)
            continue;
        const int rows = db.ROWSCOUNT(0);
        for (int r = 0; r < rows; ++r) {
            const QString code = QZ_ASSTRING(db.FIELDVALUE(0, r, QLatin1String(level.idColumn))).trimmed();
            const QString name = QZ_ASSTRING(db.FIELDVALUE(0, r, QLatin1String(level.nameColumn)));
            if (level.parentLength == 0) {
                addNode(code, name, nullptr);
                continue;
            }
            const QString parentCode = code.left(level.parentLength).trimmed();
            if (parentCode.isEmpty())
                continue;
            // A node whose parent is not in the tree has no place to go.
            if (QTreeWidgetItem *parent = m_nodes.value(QStringLiteral("ID") + parentCode))
                addNode(code, name, parent);
        }
    }
}

// The tree allows single selection only, so the first selected item is the only one.
QTreeWidgetItem *FORM_BUDGET1::selectedNode() const
{
    const QList<QTreeWidgetItem *> selected = m_tree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// The code is the text up to the first blank; for example, "10107 name" gives "10107".
QString FORM_BUDGET1::nodeCode(const QTreeWidgetItem *node)
{
    if (!node)
        return QString();
    const QString text = node->text(0);
    const int blank = text.indexOf(QLatin1Char(' '));
    return (blank < 0 ? text : text.left(blank)).trimmed();
}

// Example: "10107 name" looks up the output "ID101" and adds "10107" with name "name" under it; if
// that output is not in the tree, nothing is added.
void FORM_BUDGET1::ADDPROJECTTYPE(const QString &result)
{
    if (result.isEmpty())
        return;
    if (QTreeWidgetItem *output = m_nodes.value(QStringLiteral("ID") + result.left(3)))
        addNode(result.left(5), result.mid(6), output);
}

// --- the tree -------------------------------------------------------------------

void FORM_BUDGET1::TREEVIEWKEYDOWN(int) { TREELOADDATA(); }
void FORM_BUDGET1::TREEVIEWMOUSEBUTTONDOUBLECLICK() { TREELOADDATA(); }

// A three-character code is an output and opens the add-project dialog; a five-character code
// becomes the project id; any other node clears the project id, and LOADACTIVITYTYPE then reports
// the bad selection and disables the activity controls. Because keyPressed fires before the tree
// moves, a key acts on the node selected before it.
void FORM_BUDGET1::TREELOADDATA()
{
    const QTreeWidgetItem *node = selectedNode();
    if (!node)
        return;
    const QString code = nodeCode(node);
    if (code.length() == 3) {
        FORM_ADDPROJECTTYPE1 dialog(this, code);
        seam::showModal(&dialog);
        const QString result = dialog.READDATA();
        if (!result.isEmpty())
            ADDPROJECTTYPE(result);
        return;
    }
    if (code.length() == 5)
        m_cProjectTypeId = code;
    else
        m_cProjectTypeId.clear();
    LOADACTIVITYTYPE();
}

// --- the lists ------------------------------------------------------------------

void FORM_BUDGET1::LISTVIEWKEYDOWN(int)
{
    onListEvent(qobject_cast<QZ_LISTVIEW *>(sender()));
}

void FORM_BUDGET1::LISTVIEWMOUSEBUTTONDOUBLECLICK(int)
{
    onListEvent(qobject_cast<QZ_LISTVIEW *>(sender()));
}

// Picking a budget type stores its id and reloads the main activities; picking a main activity
// loads its sub-activities.
void FORM_BUDGET1::onListEvent(QZ_LISTVIEW *list)
{
    // The list has already moved its tracked row.
    if (list == m_listBudgetType) {
        m_cBudgetTypeId = m_listBudgetType->READDATACOL();
        LOADACTIVITYTYPE();
    } else if (list == m_listActivityType) {
        m_listActivityType->READDATACOL();
        LOADACTIVITY();
    }
}

// Switches on or off the controls that act on main activities and sub-activities.
void FORM_BUDGET1::setActivityEnabled(bool on)
{
    // The rename button is not among them: its own guards decide.
    for (QWidget *w : {static_cast<QWidget *>(m_addActType), static_cast<QWidget *>(m_delActType),
                       static_cast<QWidget *>(m_addAct), static_cast<QWidget *>(m_editAct),
                       static_cast<QWidget *>(m_delAct), static_cast<QWidget *>(m_listActivityType),
                       static_cast<QWidget *>(m_listActivity)})
        w->setEnabled(on);
}

void FORM_BUDGET1::DISABLEACTIVITY() { setActivityEnabled(false); }
void FORM_BUDGET1::ENABLEACTIVITY() { setActivityEnabled(true); }

// Both ids are needed: the main activity ids begin with the budget type id followed by the project
// code. For example, "1" and "10107" list the ids whose first six characters are "110107". The
// sub-activity list is emptied because no main activity is picked in the new list.
void FORM_BUDGET1::LOADACTIVITYTYPE()
{
    if (m_cBudgetTypeId.isEmpty() || m_cProjectTypeId.isEmpty()) {
        seam::errorBox(this, kBadSelection);
        DISABLEACTIVITY();
        return;
    }
    ENABLEACTIVITY();
    m_listActivityType->DELETEALL();
    const RowSet rows = QZ_SQLSELECTDBTOARRAY(
        QStringLiteral("select * from mis.ActivityType where left(ActivityType_Id,6)=")
            + QZ_SQLSTRING(m_cBudgetTypeId + m_cProjectTypeId),
        new DB_MIS1, {}, true);
    m_listActivityType->APPENDSET2(rows);
    m_listActivity->DELETEALL();
}

// Fails when no node is selected, when the node's code is not the stored project id, or when the
// budget type row in the list is not the stored budget type. On success it fills the two header
// lines passed on to the child dialogs.
bool FORM_BUDGET1::selectionCheck(QString *budgetTypeLine, QString *projectLine)
{
    const QTreeWidgetItem *node = selectedNode();
    const Row budgetType = m_listBudgetType->READDATA();
    const QString budgetTypeId = budgetType.isEmpty() ? QString() : QZ_ASSTRING(budgetType.at(0));
    if (!node || nodeCode(node) != m_cProjectTypeId || m_cBudgetTypeId != budgetTypeId) {
        seam::errorBox(this, kBadSelection);
        DISABLEACTIVITY();
        return false;
    }
    if (budgetTypeLine)
        *budgetTypeLine = budgetTypeId + QLatin1Char(' ') + QZ_ASSTRING(budgetType.value(1));
    if (projectLine)
        *projectLine = node->text(0);
    return true;
}

// Lists the sub-activities of the working year whose first eight id characters are the main
// activity's id. Each row's amount is passed through Amount, and its month string becomes the
// month names of spendingPlanText; rows shorter than seven columns are listed unchanged.
void FORM_BUDGET1::LOADACTIVITY()
{
    if (!m_listActivityType->hasTrackedRow())
        return;
    if (!selectionCheck())
        return;
    const QString actTypeId = m_listActivityType->READDATACOL();
    m_listActivity->DELETEALL();
    RowSet rows = QZ_SQLSELECTDBTOARRAY(
        QStringLiteral("select act_id, act_name, budget_amt, paidsubtype_name, dep_name, fund_name,"
                       " ScheduleMonth from mis.v_Activity2 where Budget_Year=")
            + QZ_SQLSTRING(workingYear()) + QStringLiteral(" and left(Act_Id,8)=")
            + QZ_SQLSTRING(actTypeId) + QStringLiteral(" order by act_id"),
        new DB_MIS1, {}, true);
    for (Row &row : rows) {
        if (row.size() < 7)
            continue;
        row[2] = Amount::fromValue(row.at(2)).toValue();
        row[6] = spendingPlanText(QZ_ASSTRING(row.at(6)));
    }
    m_listActivity->APPENDSET2(rows);
}

// --- main activities ------------------------------------------------------------

void FORM_BUDGET1::ADDACTTYPE()
{
    QString budgetTypeLine, projectLine;
    if (!selectionCheck(&budgetTypeLine, &projectLine))
        return;
    // The new main activity id is this prefix followed by the code returned by the dialog.
    const QString prefix = m_cBudgetTypeId + m_cProjectTypeId;
    DIALOG_ACTIVITYTYPE1 dialog(this, QVariantList{budgetTypeLine, projectLine, prefix,
                                                   QString(), QString()});
    if (seam::showModal(&dialog) != 1)
        return;
    const Row result = dialog.READDATA();
    if (result.isEmpty())
        return;
    // The block ends the database object's lifetime before the message box and the reload.
    int answer;
    {
        DB_MIS1 db;
        db.GS_ADDFIELD(QStringLiteral("ActivityType_Id"), prefix + QZ_ASSTRING(result.at(0)).trimmed());
        db.GS_ADDFIELD(QStringLiteral("ActivityType_Name"), QZ_ASSTRING(result.value(1)).trimmed());
        db.GS_CREATEINSERT(QStringLiteral("mis.ActivityType"));
        answer = db.SQLEXECUTERUNAUTO();
    }
    if (answer > 0) {
        seam::infoBox(this, QStringLiteral("ทำการเพิ่มข้อมูลเรียบร้อยแล้ว"), QStringLiteral("การเพิ่มข้อมูล"));
        LOADACTIVITYTYPE();
    } else {
        seam::errorBox(this, QStringLiteral("ไม่สามารถทำการเพิ่มข้อมูลได้"));
    }
}

// Only the name is updated; the id, and with it every sub-activity id that begins with it, stays
// as it was.
void FORM_BUDGET1::EDITACTTYPE()
{
    if (!m_listActivityType->hasTrackedRow())
        return;
    QString budgetTypeLine, projectLine;
    if (!selectionCheck(&budgetTypeLine, &projectLine))
        return;
    const Row row = m_listActivityType->READDATA();
    const QString id = QZ_ASSTRING(row.value(0));
    DIALOG_ACTIVITYTYPE1 dialog(this, QVariantList{budgetTypeLine, projectLine,
                                                   m_cBudgetTypeId + m_cProjectTypeId, id,
                                                   QZ_ASSTRING(row.value(1))});
    if (seam::showModal(&dialog) != 1)
        return;
    const Row result = dialog.READDATA();
    if (result.isEmpty())
        return;
    int answer;
    {
        DB_MIS1 db;
        db.GS_ADDFIELD(QStringLiteral("ActivityType_Name"), QZ_ASSTRING(result.value(1)).trimmed());
        db.GS_CREATEUPDATE(QStringLiteral("mis.ActivityType"),
                           QStringLiteral("ActivityType_Id=") + QZ_SQLSTRING(id));
        answer = db.SQLEXECUTERUNAUTO();
    }
    if (answer > 0) {
        seam::infoBox(this, QStringLiteral("ทำการปรับปรุงข้อมูลเรียบร้อยแล้ว"),
                      QStringLiteral("การปรับปรุงข้อมูล"));
        LOADACTIVITYTYPE();
    } else {
        seam::errorBox(this, QStringLiteral("ไม่สามารถทำการปรับปรุงข้อมูลได้"));
    }
}

void FORM_BUDGET1::DELACTTYPE()
{
    if (!m_listActivityType->hasTrackedRow())
        return;
    const QString id = m_listActivityType->READDATACOL();
    const QString idLiteral = QZ_SQLSTRING(id);
    // Sub-activities of any budget year hold the main activity: their ids
    // begin with its id, and it names them in every report.
    const QString usedBy = QStringLiteral("select act_id from mis.Activity where left(act_id,8)=") + idLiteral;
    DB_MIS1 db;
    // Checking first gives the user a specific reason before any question is asked.
    if (dbaccess::selectTelling(db, usedBy) > 0) {
        seam::errorBox(this, QStringLiteral("มีข้อมูลกิจกรรมรองอยู่ ไม่สามารถลบได้!"));
        return;
    }
    if (CONFIRMBOX::ask(this, kDeleteQuestion) != 1)
        return;
    // The same condition again in the delete, so that a sub-activity added
    // meanwhile by another user still holds the row back.
    const int answer = db.SQLEXECUTE(QStringLiteral("delete from mis.ActivityType where ActivityType_Id=")
                                     + idLiteral + QStringLiteral(" and not exists (") + usedBy
                                     + QStringLiteral(")"));
    if (answer > 0)
        m_listActivityType->DELETEDATA();
    else
        seam::errorBox(this, kCannotDelete);
}

// --- sub-activities -------------------------------------------------------------

void FORM_BUDGET1::openActivityForm(const QStringList &handOver)
{
    // The sub-activity list is reloaded only when the form reports a save with CHKOK "1".
    FORM_ACTIVITY1 form(this, handOver);
    seam::showModal(&form);
    if (form.CHKOK() == QLatin1String("1"))
        LOADACTIVITY();
}

// The hand-over order matches FORM_ACTIVITY1: budget type line, project line, main activity name,
// main activity id, and an empty edit id for a new entry.
void FORM_BUDGET1::ADDACT()
{
    if (!m_listActivityType->hasTrackedRow()) {
        seam::errorBox(this, kPickMainActivity);
        return;
    }
    QString budgetTypeLine, projectLine;
    if (!selectionCheck(&budgetTypeLine, &projectLine))
        return;
    const Row actType = m_listActivityType->READDATA();
    openActivityForm({budgetTypeLine, projectLine, QZ_ASSTRING(actType.value(1)),
                      QZ_ASSTRING(actType.value(0)), QString()});
}

// Passing the picked sub-activity id as the fifth text makes FORM_ACTIVITY1 load it and lock its
// id parts.
void FORM_BUDGET1::EDITACT()
{
    if (!m_listActivityType->hasTrackedRow() || !m_listActivity->hasTrackedRow()) {
        seam::errorBox(this, kPickMainActivity);
        return;
    }
    QString budgetTypeLine, projectLine;
    if (!selectionCheck(&budgetTypeLine, &projectLine))
        return;
    const Row actType = m_listActivityType->READDATA();
    const QString actId = m_listActivity->READDATACOL();
    openActivityForm({budgetTypeLine, projectLine, QZ_ASSTRING(actType.value(1)),
                      QZ_ASSTRING(actType.value(0)), actId});
}

// A sub-activity whose income, paid and transfer amounts do not add up to zero has been used and
// cannot be deleted; one that is no longer found is reported as well.
void FORM_BUDGET1::DELACT()
{
    if (!m_listActivityType->hasTrackedRow() || !m_listActivity->hasTrackedRow())
        return;
    const QString actId = m_listActivity->READDATACOL();
    const QString condition = QStringLiteral(" where Budget_Year=") + QZ_SQLSTRING(workingYear())
                              + QStringLiteral(" and Act_Id=") + QZ_SQLSTRING(actId);
    DB_MIS1 db;
    const Row amounts = QZ_SQLSELECTTOARRAY(
        QStringLiteral("select income_amt, paid_amt, transferin_amt, transferout_amt from mis.Activity")
            + condition,
        &db, {}, false);
    if (amounts.isEmpty()) {
        seam::errorBox(this, QStringLiteral("ไม่พบข้อมูลกิจกรรมรองนี้ ไม่สามารถลบได้!"));
        return;
    }
    Amount sum;
    // Each amount is turned into an Amount before adding, so the zero test does not depend on how
    // the four values are stored.
    for (const Value &v : amounts)
        sum += Amount::fromValue(v);
    if (!sum.isZero()) {
        seam::errorBox(this, QStringLiteral("มีการใช้ข้อมูลแล้ว ไม่สามารถลบได้!"));
        return;
    }
    if (CONFIRMBOX::ask(this, kDeleteQuestion) != 1)
        return;
    // The delete repeats the test on the sums, so that a movement recorded
    // meanwhile by another user keeps the sub-activity.
    const int answer = db.SQLEXECUTE(
        QStringLiteral("delete from mis.Activity") + condition
        + QStringLiteral(" and round(income_amt+paid_amt+transferin_amt+transferout_amt,2)=0"));
    if (answer > 0)
        m_listActivity->DELETEDATA();
    else
        seam::errorBox(this, kCannotDelete);
}

#include "form_budget1.moc"
