/*
 * Helpers for the quarterly dialogs' budget-type check list. createTypeList builds the label and
 * the list, and fillTypeList declares the list's columns and loads it from mis.BudgetType. Later,
 * readTypeChoice reads the ticks back both as lists of types and as the text of an SQL IN list.
 * The list must carry the columns "id" and "name" before readTypeChoice runs, because it reads
 * each row by those names.
 */
#include "reports/quarterly/quarters.h"

#include "controls/qz_listview.h"
#include "foundation/dbaccess/query.h"
#include "foundation/numbers.h"
#include "foundation/sqltext.h"
#include "reports/common/reportdialog.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QVariantList>

namespace quarterly {

// Rows are numbered from 1 to ITEMCOUNT. Every row goes into listed, but only ticked rows go into
// ticked and literals. With nothing ticked, literals joins an empty list.
TypeChoice readTypeChoice(const QZ_LISTVIEW *list)
{
    TypeChoice choice;
    QStringList literals;
    for (int n = 1; n <= list->ITEMCOUNT(); ++n) {
        const BudgetType type{QZ_ASSTRING(list->GETVALUE(n, QStringLiteral("id"))),
                              QZ_ASSTRING(list->GETVALUE(n, QStringLiteral("name"))).trimmed()};
        choice.listed << type;
        if (list->ISCHECKED(n)) {
            choice.ticked << type;
            // Each id is trimmed before QZ_SQLSTRING, so ticked ids " 2" and "4 " give two
            // literals, built from "2" and "4" and joined by a comma.
            literals << QZ_SQLSTRING(type.id.trimmed());
        }
    }
    choice.literals = literals.join(QLatin1Char(','));
    return choice;
}

void fillTypeList(QZ_LISTVIEW *list)
{
    list->setGridLines(true);
    list->setCheckBoxes(true);
    // The ids feed the queries' IN lists: the list shows them, nobody edits them.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The column names "id" and "name" declared here are the ones readTypeChoice reads by.
    list->CREATECOLUMN(QVariantList{QVariantList{QStringLiteral("id"), 8, QStringLiteral("รหัส")},
                                    QVariantList{QStringLiteral("name"), 20, QStringLiteral("ประเภทงบประมาณ")}});
    const RowSet types = QZ_SQLSELECTDBTOARRAY(QStringLiteral("select BudgetType_Id,BudgetType_Name from mis.BudgetType"),
                                               new DB_MIS1, {}, true);
    list->APPENDSET2(types);
}

TypeList createTypeList(QWidget *dialog, const QSize &minimumSize)
{
    TypeList t;
    t.label = reportform::label(dialog, QStringLiteral("FIXEDTEXT15"), typeListLabelText());
    t.label->setFont(reportform::angsanaFont());
    t.label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    t.list = new QZ_LISTVIEW(dialog);
    t.list->setObjectName(QStringLiteral("LISTVIEW1"));
    t.list->setMinimumSize(minimumSize);
    fillTypeList(t.list);
    return t;
}

QString allTypesCheckText()
{
    return QStringLiteral("แสดง/พิมพ์ ทุกงบประมาณ");
}

QString typeListLabelText()
{
    return QStringLiteral("งปม.ที่ต้องการ");
}

} // namespace quarterly
