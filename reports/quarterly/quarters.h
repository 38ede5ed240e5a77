#pragma once
// What the quarterly reports share: the fiscal quarters of a Buddhist-era
// budget year, and the budget types ticked in a dialog's check list.
//
// Budget year Y runs from 1 October of the Christian year Y − 544 to
// 30 September of Y − 543. Its quarters are October-December, January-March,
// April-June and July-September. Each quarter is given twice: as SQL dates
// yyyy-mm-dd for date columns, and as eight-character Buddhist-era texts
// yyyymmdd for the finance side's "dd/mm/yyyy" texts (Paid_Date, Post_Date),
// which the queries turn into yyyymmdd before comparing.
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QSize;
class QWidget;
class QZ_LISTVIEW;

namespace quarterly {

struct Quarter
{
    QString dateStart, dateEnd; // yyyy-mm-dd, Christian year
    QString textStart, textEnd; // yyyymmdd, Buddhist-era year
};

// The four quarters of a budget year ("2562": 2018-10-01 .. 2019-09-30 and
// 25611001 .. 25620930). Both bounds of each quarter belong to it.
QList<Quarter> quartersOf(const QString &budgetYear);

// Characters 3-4 of the budget year ("62"): the year digits that begin the
// document numbers of that year.
QString yearPrefix(const QString &budgetYear);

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
