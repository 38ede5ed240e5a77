/*
 * Shows every carry-over reservation in one list and lets the user add or delete them. The
 * constructor builds the buttons and the list and connects their signals. POSTINIT sets the
 * columns and calls LOADDATAS, which empties the list and reloads it from mis.ActivityBlock1
 * joined to mis.Activity. ADD runs FORMBBUDGET2 modally, DELETE removes rows by sub-activity id,
 * and each reloads the list afterwards.
 */
#include "movements/formbbudget1.h"

#include "controls/designlayout.h"
#include "controls/dialogunits.h"
#include "controls/qz_listview.h"
#include "foundation/dbaccess/query.h"
#include "foundation/seams.h"
#include "foundation/sqltext.h"
#include "movements/formbbudget2.h"
#include "movements/movementcommon.h"
#include "shell/formstyle.h"

#include <QPushButton>

using namespace movements;

FORMBBUDGET1::FORMBBUDGET1(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FORMBBUDGET1"));
    setWindowTitle(QStringLiteral("การบันทึกการขอกันเงินเหลื่อมปี"));
    setFont(DialogUnits::defaultDialogFont());
    const DialogUnits du(font());
    setFixedSize(du.size(420, 260));
    shell::setBackground(this, QColor(197, 238, 254));
    const QFont f = thaiFormFont(16);

    m_add = makeButton(this, "ADD", QStringLiteral("เพิ่ม"), du.rect(7, 7, 60, 18), f);
    m_delete = makeButton(this, "DELETE", QStringLiteral("ลบ"), du.rect(72, 7, 60, 18), f);
    m_list = new QZ_LISTVIEW(this);
    m_list->setObjectName(QStringLiteral("LISTITEM"));
    m_list->setGeometry(du.rect(7, 30, 406, 223));
    m_list->setFont(f);
    m_list->setGridLines(true);
    connect(m_add, &QPushButton::clicked, this, &FORMBBUDGET1::ADD);
    connect(m_delete, &QPushButton::clicked, this, &FORMBBUDGET1::DELETE);
    connect(m_list, &QZ_LISTVIEW::LISTVIEWKEYDOWN, this, &FORMBBUDGET1::LISTVIEWKEYDOWN);
    connect(m_list, &QZ_LISTVIEW::LISTVIEWMOUSEBUTTONDOUBLECLICK, this, &FORMBBUDGET1::LISTVIEWMOUSEBUTTONDOUBLECLICK);

    fitToFont(this, du);
    POSTINIT();
}

void FORMBBUDGET1::POSTINIT()
{
    // The five columns follow the select's order; the status column is given a width of zero.
    m_list->CREATECOLUMN(QVariantList{
        QVariantList{QStringLiteral("id"), 12, QStringLiteral("รหัสกิจกรรม")},
        QVariantList{QStringLiteral("name"), 25, QStringLiteral("ชื่อกิจกรรม")},
        QVariantList{QStringLiteral("block_amt"), 15, QStringLiteral("จำนวนเงินที่ขอกัน"), 1},
        QVariantList{QStringLiteral("remark"), 20, QStringLiteral("หมายเหตุ")},
        QVariantList{QStringLiteral("stt"), 0, QStringLiteral("สถานะ")},
    });
    LOADDATAS();
}

void FORMBBUDGET1::LOADDATAS()
{
    m_list->DELETEALL();
    // The left join keeps reservations whose id matches no sub-activity, showing them with an
    // empty name. Because the join matches on act_id alone, an id present in several budget years
    // gives one row per year.
    RowSet rows = QZ_SQLSELECTDBTOARRAY(
        QStringLiteral("select a.Act_Id,b.Act_Name,a.Block_Amt,a.Remark,a.Chk from mis.ActivityBlock1 a left join "
                       "mis.Activity b on a.act_id=b.act_id order by a.act_id "),
        new DB_MIS1, {}, true);
    for (Row &r : rows)
        r[2] = Amount::fromValue(r.at(2)).toValue();
    m_list->APPENDSET2(rows);
}

void FORMBBUDGET1::ADD()
{
    FORMBBUDGET2 entry(this);
    seam::showModal(&entry);
    // The list is reloaded whether the entry was saved or closed.
    LOADDATAS();
}

void FORMBBUDGET1::DELETE()
{
    // With no tracked row this returns an empty row, and nothing happens.
    const Row row = m_list->READDATA();
    if (row.isEmpty())
        return;
    if (!seam::yesNoBox(this, QStringLiteral("คุณต้องการลบข้อมูลนี้หรือไม่?"), QStringLiteral("ขอคำยืนยัน")))
        return;
    const QString actId = DB_KELD1::valueText(row.value(0)).trimmed();
    // The delete matches on Act_Id alone. Any positive affected-row count reloads the list; zero
    // or a failure shows the error box.
    if (QZ_SQLEXECUTE(QStringLiteral("delete from mis.ActivityBlock1 where Act_Id=") + QZ_SQLSTRING(actId),
                      new DB_MIS1, true)
        > 0)
        LOADDATAS();
    else
        seam::errorBox(this, QStringLiteral("ไม่สามารถลบข้อมูลได้!"));
}

void FORMBBUDGET1::LISTVIEWKEYDOWN(int) {}
void FORMBBUDGET1::LISTVIEWMOUSEBUTTONDOUBLECLICK(int) {}
