#pragma once
// FORM_BUDGET1: the budget entry form of the working budget year.
//
// Left, the plan tree (plans over outputs over projects); right, the budget
// types and the main activities of the chosen budget type and project; below,
// the sub-activities of the chosen main activity with their amounts and
// spending plans. From here the user adds projects under an output
// (FORM_ADDPROJECTTYPE1), adds, renames and deletes main activities
// (DIALOG_ACTIVITYTYPE1) and adds, edits and deletes sub-activities
// (FORM_ACTIVITY1).
//
// The form remembers the budget type last taken from its list
// (CBUDGETTYPE_ID) and the project last taken from the tree
// (CPROJECTTYPE_ID). Every action on main or sub-activities first checks that
// the tree's selected node and the budget-type list still agree with them.
#include "foundation/value.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QZ_LISTVIEW;

class FORM_BUDGET1 : public QDialog
{
    Q_OBJECT
public:
    explicit FORM_BUDGET1(QWidget *owner = nullptr);

    QString CBUDGETTYPE_ID() const { return m_cBudgetTypeId; }
    QString CPROJECTTYPE_ID() const { return m_cProjectTypeId; }

    // The spending plan of a ScheduleMonth text (character k = calendar month
    // k, "1" = planned) in fiscal order, October first: each planned month's
    // short Thai name followed by ", ".
    static QString spendingPlanText(const QString &scheduleMonth);

public slots:
    void ADDACTTYPE();
    void EDITACTTYPE();
    void DELACTTYPE();
    void ADDACT();
    void EDITACT();
    void DELACT();

    // Events of the three lists (after the list has moved its tracked row)
    // and of the plan tree (after the tree has handled the event).
    void LISTVIEWKEYDOWN(int key);
    void LISTVIEWMOUSEBUTTONDOUBLECLICK(int row);
    void TREEVIEWKEYDOWN(int key);
    void TREEVIEWMOUSEBUTTONDOUBLECLICK();

    void POSTINIT();
    void LOADPROJECTTYPE();
    void TREELOADDATA();
    void LOADACTIVITYTYPE();
    void LOADACTIVITY();
    void DISABLEACTIVITY();
    void ENABLEACTIVITY();
    // Puts the node of a project just added ("code name") under its output.
    void ADDPROJECTTYPE(const QString &result);

private:
    void onListEvent(QZ_LISTVIEW *list);
    QTreeWidgetItem *selectedNode() const;
    static QString nodeCode(const QTreeWidgetItem *node);
    QTreeWidgetItem *addNode(const QString &code, const QString &name, QTreeWidgetItem *parent);
    // The selection check; on success *budgetTypeLine receives "id name" of
    // the budget-type list's tracked row and *projectLine the node's text.
    bool selectionCheck(QString *budgetTypeLine = nullptr, QString *projectLine = nullptr);
    void setActivityEnabled(bool on);
    void openActivityForm(const QStringList &handOver);

    QTreeWidget *m_tree;
    QZ_LISTVIEW *m_listBudgetType;
    QZ_LISTVIEW *m_listActivityType;
    QZ_LISTVIEW *m_listActivity;
    QPushButton *m_addActType;
    QPushButton *m_editActType;
    QPushButton *m_delActType;
    QPushButton *m_addAct;
    QPushButton *m_editAct;
    QPushButton *m_delAct;

    QString m_cBudgetTypeId;
    QString m_cProjectTypeId;
    QHash<QString, QTreeWidgetItem *> m_nodes; // node key "ID"+code -> node
};
