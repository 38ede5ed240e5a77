/*
 * Builds a plan tree from the PlanType, PlanSubType and ProjectType tables and places each code
 * under the node whose code is its first two or three characters. Choosing a tree node sets the
 * project type, but only when the node's code has five characters. Choosing a department records
 * its id. Either choice reloads the main-activity list from v_Activity1. The project type id and
 * the department id are state that the handlers share. PRINT2 checks that the tree's current node
 * still matches the loaded project type, reads the sub-activity rows and the project-type names,
 * writes the page whole and then opens it.
 */
#include "reports/disbursement/form_repbudget1.h"

#include "controls/dialogunits.h"
#include "controls/qz_listview.h"
#include "foundation/cp874.h"
#include "foundation/dbaccess/query.h"
#include "foundation/dbaccess/readfailure.h"
#include "foundation/numbers.h"
#include "foundation/seams.h"
#include "foundation/sqltext.h"
#include "foundation/textfile.h"
#include "reports/disbursement/budgetplanpage.h"
#include "reports/common/reportdialog.h"
#include "reports/common/reportrun.h"
#include "reports/common/viewer.h"
#include "shell/formstyle.h"
#include "shell/sharedstate.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Shown when a department is chosen without a five-character project type, and when the tree's
// current node no longer matches the project type the activities were listed for.
const QString kWrongChoice = QStringLiteral("คุณเลือกข้อมูลไม่ถูกต้อง กรุณาเลือกใหม่ ! ");
// The item data role that holds a node's key, "ID" followed by its code, which node() compares
// against.
const int kKeyRole = Qt::UserRole;

// The plan tree: tells its form after it has handled a key itself.
class PlanTree : public QTreeWidget
{
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;

signals:
    void keyHandled(int key);

protected:
    // The base handler runs first, so the current item has already moved when keyHandled fires.
    // For example, pressing Down moves to the next node, and TREELOADDATA then reads that node.
    void keyPressEvent(QKeyEvent *event) override
    {
        QTreeWidget::keyPressEvent(event);
        emit keyHandled(event->key());
    }
};

// The sans-serif style hint lets the font fall back to another sans-serif face where the named
// family is missing.
QFont sansFont(bool bold)
{
    QFont f(QStringLiteral("Microsoft Sans Serif"), 11);
    f.setStyleHint(QFont::SansSerif);
    f.setBold(bold);
    return f;
}

} // namespace

FORM_REPBUDGET1::FORM_REPBUDGET1(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FORM_REPBUDGET1"));
    setWindowTitle(QStringLiteral("รายการแผนปฏิบัตการใช้จ่ายงบประมาณ"));
    // The minimum sizes below are given through the DialogUnits this returns.
    const DialogUnits du = reportform::setUp(this);

    // A PlanTree pointer is kept here because keyHandled exists only on the subclass; m_tree holds
    // the same widget as a plain QTreeWidget.
    auto *tree = new PlanTree(this);
    m_tree = tree;
    m_tree->setObjectName(QStringLiteral("TREEPROJECTTYPE"));
    m_tree->setHeaderHidden(true);
    m_tree->setFont(sansFont(true));
    m_tree->setMinimumSize(du.size(200, 108));

    m_departments = new QZ_LISTVIEW(this);
    m_departments->setObjectName(QStringLiteral("LISTDEPARTMENT"));
    m_departments->setGridLines(true);
    m_departments->setMinimumSize(du.size(186, 50));

    m_activities = new QZ_LISTVIEW(this);
    m_activities->setObjectName(QStringLiteral("LISTACTIVITYTYPE"));
    m_activities->setGridLines(true);
    m_activities->setFont(sansFont(false));
    m_activities->setMinimumSize(du.size(186, 55));

    m_monthly = reportform::checkBox(this, QStringLiteral("CHECKMONREPORT"), QStringLiteral("พิมพ์แบบมีแผนใช้เงิน"));
    m_monthly->setFont(thaiFormFont(16));

    m_print1 = new QPushButton(QStringLiteral("พิมพ์ตามหน่วยงาน"), this);
    m_print1->setObjectName(QStringLiteral("PRINT1"));
    m_print1->hide();
    m_print2 = new QPushButton(QStringLiteral("พิมพ์ตามกิจกรรมหลัก"), this);
    m_print2->setObjectName(QStringLiteral("PRINT2"));

    // The plan tree on the left, the department list over the main-activity
    // list on the right, the check box and the print buttons below; the
    // layouts size every caption from its font.
    auto *grid = new QGridLayout(this);
    grid->addWidget(m_tree, 0, 0, 2, 1);
    grid->addWidget(m_departments, 0, 1);
    grid->addWidget(m_activities, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_monthly);
    bottom->addStretch(1);
    bottom->addWidget(m_print1);
    bottom->addWidget(m_print2);
    grid->addLayout(bottom, 2, 0, 1, 2);

    // keyHandled fires after every key the tree handles, including keys that leave the selection
    // where it is, and each one reloads the activity list.
    connect(tree, &PlanTree::keyHandled, this, &FORM_REPBUDGET1::TREEVIEWKEYDOWN);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &FORM_REPBUDGET1::TREEVIEWMOUSEBUTTONDOUBLECLICK);
    // A key or a double click on the department list re-reads the department id and reloads the
    // activities.
    connect(m_departments, &QZ_LISTVIEW::LISTVIEWKEYDOWN, this, &FORM_REPBUDGET1::LISTDEPARTMENTEVENT);
    connect(m_departments, &QZ_LISTVIEW::LISTVIEWMOUSEBUTTONDOUBLECLICK, this,
            &FORM_REPBUDGET1::LISTDEPARTMENTEVENT);
    connect(m_activities, &QZ_LISTVIEW::LISTVIEWKEYDOWN, this, &FORM_REPBUDGET1::LISTACTIVITYTYPEEVENT);
    connect(m_activities, &QZ_LISTVIEW::LISTVIEWMOUSEBUTTONDOUBLECLICK, this,
            &FORM_REPBUDGET1::LISTACTIVITYTYPEEVENT);
    connect(m_print1, &QPushButton::clicked, this, &FORM_REPBUDGET1::PRINT1);
    connect(m_print2, &QPushButton::clicked, this, &FORM_REPBUDGET1::PRINT2);

    POSTINIT();
}

bool FORM_REPBUDGET1::CHECKMONREPORT() const { return m_monthly->isChecked(); }
void FORM_REPBUDGET1::setCHECKMONREPORT(bool on) { m_monthly->setChecked(on); }

QString FORM_REPBUDGET1::pageFile()
{
    return shell::state().gcReportPath + budgetplan::kPageFile;
}

void FORM_REPBUDGET1::POSTINIT()
{
    // Both lists get a code column and a name column before any rows are appended.
    m_departments->CREATECOLUMN(
        QVariantList{QVariantList{QStringLiteral("dep_id"), 6, QStringLiteral("รหัส"), 0},
                     QVariantList{QStringLiteral("dep_name"), 20, QStringLiteral("ชื่อหน่วยงาน")}});
    m_activities->CREATECOLUMN(
        QVariantList{QVariantList{QStringLiteral("acttype_id"), 7, QStringLiteral("รหัส"), 0},
                     QVariantList{QStringLiteral("acttype_name"), 30, QStringLiteral("กิจกรรมหลัก")}});
    m_departments->APPENDSET2(
        QZ_SQLSELECTDBTOARRAY(QStringLiteral("select * from  mis.Department "), new DB_MIS1, {}, true));
    LOADPROJECTTYPE();
    // With both ids cleared, no activities are listed until a department is chosen again, and none
    // print until a five-character project type is chosen.
    m_depId.clear();
    m_projectTypeId.clear();
}

QTreeWidgetItem *FORM_REPBUDGET1::node(const QString &key) const
{
    // Walks every item of the tree in order and returns the first node whose key matches, so a
    // code that appears twice finds only its first node.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, kKeyRole).toString() == key)
            return *it;
    return nullptr;
}

QTreeWidgetItem *FORM_REPBUDGET1::addNode(const QString &parentKey, const QString &code, const QString &name)
{
    QTreeWidgetItem *item = nullptr;
    // An empty parent key puts the node at the top level.
    if (parentKey.isEmpty()) {
        item = new QTreeWidgetItem(m_tree);
    } else {
        // A row whose parent the tree does not hold gets no node.
        QTreeWidgetItem *parent = node(parentKey);
        if (!parent)
            return nullptr;
        item = new QTreeWidgetItem(parent);
    }
    // selectedCode recovers the code by cutting this text at its first blank, so a code that
    // contains a blank would be cut short.
    item->setText(0, code + QLatin1Char(' ') + name.trimmed());
    item->setData(0, kKeyRole, QStringLiteral("ID") + code);
    return item;
}

void FORM_REPBUDGET1::LOADPROJECTTYPE()
{
    // The tree is cleared first, so a reload keeps no nodes from the previous load.
    m_tree->clear();
    DB_MIS1 db;
    struct Level
    {
        QString sql, idField, nameField;
        int parentLength; // 0: under the root
    };
    // The levels run from top to bottom because addNode finds only parents that already exist.
    // parentLength is how many leading characters of a code form its parent's code: project type
    // "12345" goes under node "ID123", and subtype "123" goes under "ID12".
    const Level levels[] = {
        {QStringLiteral("SELECT * FROM  mis.PlanType "), QStringLiteral("PlanType_Id"), QStringLiteral("PlanType_Name"), 0},
        {QStringLiteral("SELECT * FROM  mis.PlanSubType "), QStringLiteral("PlanSubType_id"),
         QStringLiteral("PlanSubType_Name"), 2},
        {QStringLiteral("SELECT * FROM  mis.ProjectType  "), QStringLiteral("ProjectType_Id"),
         QStringLiteral("ProjectType_Name"), 3},
    };
    for (const Level &level : levels) {
        // A result of zero or less skips the level; the level below it then finds no parents and
        // adds no nodes.
        if (dbaccess::selectTelling(db, level.sql) <= 0)
            continue;
        const int rows = db.ROWSCOUNT(0);
        for (int r = 0; r < rows; ++r) {
            const QString code = QZ_ASSTRING(db.FIELDVALUE(0, r, level.idField));
            const QString name = QZ_ASSTRING(db.FIELDVALUE(0, r, level.nameField));
            if (level.parentLength == 0) {
                addNode(QString(), code, name);
            } else {
                // A code shorter than parentLength gives the whole code: "1" looks for "ID1". An
                // empty code gives no node.
                const QString parent = code.left(level.parentLength);
                if (!parent.isEmpty())
                    addNode(QStringLiteral("ID") + parent, code, name);
            }
        }
    }
    // Every level is shown at once.
    m_tree->expandAll();
}

QString FORM_REPBUDGET1::selectedCode() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return QString();
    const QString text = item->text(0);
    // "12345 Name" gives "12345"; text without a blank is taken whole.
    const int blank = text.indexOf(QLatin1Char(' '));
    return (blank < 0 ? text : text.left(blank)).trimmed();
}

void FORM_REPBUDGET1::TREELOADDATA()
{
    const QString code = selectedCode();
    // Any code that is not five characters long, such as "12", clears the project type.
    // LOADACTIVITYTYPE then shows kWrongChoice if a department is tracked.
    m_projectTypeId = code.size() == 5 ? code : QString();
    LOADACTIVITYTYPE();
}

void FORM_REPBUDGET1::LOADACTIVITYTYPE()
{
    m_activities->DELETEALL();
    // A reload also forgets the tracked main activity, so that printing never
    // acts on a row of the previous list.
    m_activities->ITEMNO(-1);
    // Until a department is tracked, the list stays empty without a message, so choosing a tree
    // node first is silent.
    if (!m_departments->hasTrackedRow())
        return;
    if (m_projectTypeId.isEmpty()) {
        seam::errorBox(this, kWrongChoice);
        return;
    }
    // substring(Act_Id,2,5) takes characters 2 to 6 and is compared with the project type, and
    // left(act_id,8) gives the listed code. For example, "A12345BC9" matches project type "12345"
    // and is listed as "A12345BC".
    const QString sql = QStringLiteral("select  left(act_id,8) as ActivityType_Id, ActivityType_Name from  mis.v_Activity1  "
                                       "where  substring(Act_Id,2,5)=")
                        + QZ_SQLSTRING(m_projectTypeId) + QStringLiteral("  and dep_id=") + QZ_SQLSTRING(m_depId);
    const RowSet rows = QZ_SQLSELECTDBTOARRAY(
        sql, new DB_MIS1, QVariantList{QStringLiteral("ActivityType_id"), QStringLiteral("ActivityType_Name")}, true);
    QString previous;
    for (int i = 0; i < rows.size(); ++i) {
        const QString code = QZ_ASSTRING(rows.at(i).value(0));
        // A row is dropped only when its code equals the code of the row just before it. Codes A,
        // A, B, A give A, B, A.
        if (i == 0 || code != previous)
            m_activities->APPENDSET(rows.at(i));
        previous = code;
    }
}

void FORM_REPBUDGET1::TREEVIEWKEYDOWN(int)
{
    TREELOADDATA();
}

void FORM_REPBUDGET1::TREEVIEWMOUSEBUTTONDOUBLECLICK()
{
    TREELOADDATA();
}

void FORM_REPBUDGET1::LISTDEPARTMENTEVENT()
{
    // The department id becomes part of the activity query's where clause.
    m_depId = m_departments->READDATACOL();
    LOADACTIVITYTYPE();
}

void FORM_REPBUDGET1::LISTACTIVITYTYPEEVENT()
{
    m_activities->READDATACOL();
}

void FORM_REPBUDGET1::PRINT1()
{
}

void FORM_REPBUDGET1::PRINT2()
{
    // Nothing happens until both lists have a tracked row.
    if (!m_activities->hasTrackedRow() || !m_departments->hasTrackedRow())
        return;
    // A single click moves the current node without reloading the list. Printing then stops,
    // because the listed activities belong to the project type loaded earlier, not to the node now
    // selected.
    if (!m_tree->currentItem() || m_projectTypeId != selectedCode()) {
        seam::errorBox(this, kWrongChoice);
        return;
    }
    DB_MIS1 db;
    const Row activity = m_activities->READDATA();
    const Row department = m_departments->READDATA();
    budgetplan::PageInput input;
    // The check box goes both to the sub-activity query and to the page, so the rows and their
    // layout agree.
    input.spendingPlan = CHECKMONREPORT();
    input.budgetYear = shell::state().gcBudgetYear;
    input.mainActivityCode = QZ_ASSTRING(activity.value(0));
    input.mainActivityName = QZ_ASSTRING(activity.value(1));
    input.departmentName = QZ_ASSTRING(department.value(1));
    input.rows = QZ_SQLSELECTDBTOARRAY(
        budgetplan::subActivitySql(input.spendingPlan, input.budgetYear, input.mainActivityCode,
                                   QZ_ASSTRING(department.value(0))),
        &db, {}, false);
    // A read that failed has been told (query.h): no page is written from it.
    if (!db.selectFailure().isEmpty())
        return;
    // No sub-activity rows: the user is told, and no page is written.
    if (input.rows.isEmpty()) {
        seam::errorBox(this, QStringLiteral("ไม่มีข้อมูล!"));
        return;
    }
    const Row names = QZ_SQLSELECTTOARRAY(
        QStringLiteral("select * from  mis.v_ProjectType where  ProjectType_Id=") + QZ_SQLSTRING(m_projectTypeId), &db,
        {}, false);
    if (!db.selectFailure().isEmpty())
        return;
    // Columns 1 to 3 of the v_ProjectType row are read by position. With no such row the names
    // stay empty and the page is still written.
    if (!names.isEmpty()) {
        input.projectName = QZ_ASSTRING(names.value(1));
        input.outputName = QZ_ASSTRING(names.value(2));
        input.planName = QZ_ASSTRING(names.value(3));
    }

    // Written whole or not at all (a temporary file renamed over the page,
    // a link there replaced, never written through): the page as it stood
    // stays when this one cannot be written, which is told as the workbooks
    // tell it.
    const QString file = pageFile();
    // Receives the error code of a failed write; saveFailureText turns it into the message.
    int failedWith = 0;
    if (!writeWholeFile(file, toCp874(budgetplan::page(input)), nullptr, &failedWith)) {
        seam::errorBox(this, ReportRun::saveFailureText(file, failedWith));
        return;
    }
    // The page is opened through the browser command from the shared state.
    seam::openSavedFile(this, shell::state().browserCommand, file);
}

#include "form_repbudget1.moc"
