#pragma once
// FORM_REPBUDGET1: the spending action plan of one main activity in one
// department. The user takes a project in the plan tree (double click or a
// key), a department in the department list (double click or a key), which
// lists the project's main activities in that department, then a main
// activity, and presses "พิมพ์ตามกิจกรรมหลัก". PRINT2 writes the page
// (budgetplanpage.h) into the report folder and opens it with the configured
// browser command.
#include <QDialog>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QZ_LISTVIEW;

class FORM_REPBUDGET1 : public QDialog
{
    Q_OBJECT
public:
    explicit FORM_REPBUDGET1(QWidget *owner = nullptr);

    bool CHECKMONREPORT() const;
    void setCHECKMONREPORT(bool on);
    QString CPROJECTTYPE_ID() const { return m_projectTypeId; }
    QString CDEP_ID() const { return m_depId; }

    QTreeWidget *TREEPROJECTTYPE() const { return m_tree; }
    QZ_LISTVIEW *LISTDEPARTMENT() const { return m_departments; }
    QZ_LISTVIEW *LISTACTIVITYTYPE() const { return m_activities; }
    // The tree node of a key ("ID" + code), or null.
    QTreeWidgetItem *node(const QString &key) const;

    // The page file in the report folder.
    static QString pageFile();

public slots:
    void LOADPROJECTTYPE();
    void TREELOADDATA();
    void LOADACTIVITYTYPE();
    void TREEVIEWKEYDOWN(int key);
    void TREEVIEWMOUSEBUTTONDOUBLECLICK();
    void LISTDEPARTMENTEVENT();
    void LISTACTIVITYTYPEEVENT();
    void PRINT1();
    void PRINT2();

private:
    void POSTINIT();
    // The code of the tree's selected node: its text before the first blank,
    // trimmed; empty when no node is selected.
    QString selectedCode() const;
    QTreeWidgetItem *addNode(const QString &parentKey, const QString &code, const QString &name);

    QTreeWidget *m_tree;
    QZ_LISTVIEW *m_departments;
    QZ_LISTVIEW *m_activities;
    QCheckBox *m_monthly;
    QPushButton *m_print1;
    QPushButton *m_print2;
    QString m_projectTypeId;
    QString m_depId;
};
