#pragma once
// What the quarterly reports share: the fiscal quarters of a Buddhist-era
// budget year (reports/core/quartercolumns.h), and the budget types ticked in
// a dialog's check list.
#include "reports/core/quartercolumns.h"

#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QSize;
class QWidget;
class QZ_LISTVIEW;

namespace quarterly {

// A budget type of a dialog's check list.
struct BudgetType
{
    QString id;   // as the list holds it
    QString name; // trimmed
};

// The budget types that the user ticked.
struct TypeChoice
{
    QList<BudgetType> ticked;   // in list order
    QList<BudgetType> listed;   // every row of the list, in list order
    QString literals;           // the ticked ids, trimmed, as SQL text literals joined by ","
};

// Reads the ticks of a check list with the columns "id" and "name".
TypeChoice readTypeChoice(const QZ_LISTVIEW *list);

// Declares the check list's two columns and fills it from the budget types of
// the current year's database (the list of the current year whatever the
// working year is); the ids cannot be edited in the list.
void fillTypeList(QZ_LISTVIEW *list);

// The label FIXEDTEXT15 "งปม.ที่ต้องการ" and the filled check list LISTVIEW1
// of a dialog, for the dialog to place.
struct TypeList
{
    QLabel *label;
    QZ_LISTVIEW *list;
};
TypeList createTypeList(QWidget *dialog, const QSize &minimumSize);

// The texts of the dialogs.
QString allTypesCheckText();     // "แสดง/พิมพ์ ทุกงบประมาณ"
QString typeListLabelText();     // "งปม.ที่ต้องการ"

} // namespace quarterly
