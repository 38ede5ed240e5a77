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

QList<Quarter> quartersOf(const QString &budgetYear)
{
    const int be = int(QZ_VAL(budgetYear));
    const int ce = be - 543; // the Christian year in which the budget year ends
    auto date = [](int year, const char *monthDay) {
        return QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(QLatin1String(monthDay));
    };
    auto text = [](int year, const char *monthDay) {
        return QStringLiteral("%1%2").arg(year, 4, 10, QLatin1Char('0')).arg(QLatin1String(monthDay));
    };
    return {
        {date(ce - 1, "10-01"), date(ce - 1, "12-31"), text(be - 1, "1001"), text(be - 1, "1231")},
        {date(ce, "01-01"), date(ce, "03-31"), text(be, "0101"), text(be, "0331")},
        {date(ce, "04-01"), date(ce, "06-30"), text(be, "0401"), text(be, "0630")},
        {date(ce, "07-01"), date(ce, "09-30"), text(be, "0701"), text(be, "0930")},
    };
}

QString yearPrefix(const QString &budgetYear)
{
    return budgetYear.mid(2, 2);
}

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
