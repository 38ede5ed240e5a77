/*
 * Two dialogs maintain a table of activity ids, with table, captions, sizes and colour taken from
 * an ActivityLockKind. The list form shows that table's rows joined to mis.Activity for names,
 * reloading after each add and each successful delete. Add opens the entry dialog that
 * createEntry() answers, modally, then deletes it. The entry dialog fills the read-only name only
 * through the "?" lookup. Saving needs both id and name, defaults an empty remark to "-", and
 * inserts the row with status '1'.
 */
#include "plan/activitylockforms.h"

#include "controls/designlayout.h"
#include "controls/dialogunits.h"
#include "controls/icons.h"
#include "controls/qz_listview.h"
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/dialect.h"
#include "foundation/dbaccess/query.h"
#include "foundation/seams.h"
#include "foundation/sqltext.h"
#include "plan/formparts.h"
#include "shell/formstyle.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The values follow ActivityLockKind's field order: table, list caption, list size, entry caption,
// entry size, background. The sizes are in dialog units.
ActivityLockKind ActivityLockKind::spendingLock()
{
    return {QStringLiteral("mis.ActivityLock"), QStringLiteral("รายการงดการใช้เงิน"), QSize(310, 99),
            QStringLiteral("รายการกิจกรรมที่ต้องการ Lock"), QSize(248, 55), QColor(128, 255, 255)};
}

// Same shape as spendingLock, differing only in table, captions, sizes and colour.
ActivityLockKind ActivityLockKind::spendingUnlock()
{
    return {QStringLiteral("mis.ActivityUnLock"), QStringLiteral("บันทึกการเปิดให้ใช้งบประมาณตามกิจกรรม"),
            QSize(313, 99), QStringLiteral("รายการกิจกรรมที่ต้องการเปิด"), QSize(250, 54),
            QColor(128, 255, 128)};
}

// --- the list form -------------------------------------------------------------

ActivityLockListForm::ActivityLockListForm(QWidget *owner, const QString &className,
                                           const ActivityLockKind &kind)
    : QDialog(owner), m_kind(kind)
{
    setObjectName(className);
    setWindowTitle(kind.listCaption);
    // The font must be set before DialogUnits is built from font(). Otherwise every size and
    // position below would be measured with the wrong font.
    setFont(thaiFormFont(16));
    shell::setBackground(this, kind.background);
    const DialogUnits du(font());
    resize(du.size(kind.listSize.width(), kind.listSize.height()));

    // Positions and sizes are dialog units (x, y, width, height), converted through du.
    m_add = formparts::button(this, du, "ADD", QStringLiteral("เพิ่ม"), 210, 2, 48, 11);
    m_delete = formparts::button(this, du, "DELETE", QStringLiteral("ลบ"), 260, 2, 48, 11);
    m_list = new QZ_LISTVIEW(this);
    m_list->setObjectName(QStringLiteral("LISTVIEW"));
    m_list->setGeometry(du.rect(4, 15, 304, 81));
    m_list->setGridLines(true);

    connect(m_add, &QPushButton::clicked, this, &ActivityLockListForm::ADD);
    connect(m_delete, &QPushButton::clicked, this, &ActivityLockListForm::DELETE);
    // The key and double-click slots are connected but do nothing.
    connect(m_list, &QZ_LISTVIEW::LISTVIEWKEYDOWN, this, &ActivityLockListForm::LISTVIEWKEYDOWN);
    connect(m_list, &QZ_LISTVIEW::LISTVIEWMOUSEBUTTONDOUBLECLICK, this,
            &ActivityLockListForm::LISTVIEWMOUSEBUTTONDOUBLECLICK);

    fitToFont(this, du);
    POSTINIT();
}

void ActivityLockListForm::POSTINIT()
{
    // The four columns match, in order, the four columns LOADDATAS selects. Each entry gives a
    // key, a width and a header.
    m_list->CREATECOLUMN(QVariantList{
        QVariantList{QStringLiteral("id"), 12, QStringLiteral("รหัสกิจกรรม")},
        QVariantList{QStringLiteral("name"), 25, QStringLiteral("ชื่อกิจกรรม")},
        QVariantList{QStringLiteral("remark"), 20, QStringLiteral("หมายเหตุ")},
        QVariantList{QStringLiteral("stt"), 0, QStringLiteral("สถานะ")}});
    LOADDATAS();
}

void ActivityLockListForm::LOADDATAS()
{
    m_list->DELETEALL();
    // Each load opens its own DB_MIS1 connection.
    DB_MIS1 db;
    // The left join keeps ids that have no mis.Activity row. Their name column then comes back
    // null.
    const RowSet rows = QZ_SQLSELECTDBTOARRAY(
        QStringLiteral("select a.Act_Id,b.Act_Name,a.Remark,a.Lock_Stt from %1 a"
                       " left join mis.Activity b on a.Act_Id=b.Act_Id order by a.Act_Id")
            .arg(m_kind.table),
        &db, {}, false);
    m_list->APPENDSET2(rows);
}

void ActivityLockListForm::ADD()
{
    QDialog *entry = createEntry();
    seam::showModal(entry);
    // The list is reloaded whether or not the dialog saved anything.
    delete entry;
    LOADDATAS();
}

void ActivityLockListForm::DELETE()
{
    const Row row = m_list->READDATA(Value(), QVariantList{QStringLiteral("id")});
    // With no row answered, the delete does nothing and shows nothing.
    if (row.isEmpty())
        return;
    if (!seam::yesNoBox(this, QStringLiteral("คุณต้องการลบข้อมูลนี้หรือไม่?"), QStringLiteral("ขอคำยืนยัน")))
        return;
    // Every row of the kind's table with that id is deleted. The id is trimmed and quoted.
    const QString sql = QStringLiteral("delete from %1 where Act_Id=%2")
                            .arg(m_kind.table, QZ_SQLSTRING(row.first().toString().trimmed()));
    // If no row changed or the statement failed, an error box appears and the list is not
    // reloaded.
    if (QZ_SQLEXECUTE(sql, new DB_MIS1, true) > 0)
        LOADDATAS();
    else
        seam::errorBox(this, QStringLiteral("ไม่สามารถลบข้อมูลได้!"));
}

void ActivityLockListForm::LISTVIEWKEYDOWN(int key) { Q_UNUSED(key); }

void ActivityLockListForm::LISTVIEWMOUSEBUTTONDOUBLECLICK(int row) { Q_UNUSED(row); }

// --- the add dialog ------------------------------------------------------------

ActivityLockEntryForm::ActivityLockEntryForm(QWidget *owner, const QString &className,
                                             const ActivityLockKind &kind)
    : QDialog(owner), m_kind(kind)
{
    setObjectName(className);
    setWindowTitle(kind.entryCaption);
    setFont(thaiFormFont(16));
    shell::setBackground(this, kind.background);
    const DialogUnits du(font());
    setFixedSize(du.size(kind.entrySize.width(), kind.entrySize.height()));

    m_actId = formparts::edit(this, du, "ACT_ID", 12, 56, 2, 70, 11);
    formparts::upperCaseInput(m_actId);
    m_actName = formparts::edit(this, du, "ACT_NAME", 128, 56, 15, 188, 11);
    // Only FIND fills the name, so CHECKVALID's name test requires a successful lookup first.
    m_actName->setReadOnly(true);
    m_remark = formparts::edit(this, du, "REMARK", 128, 56, 28, 188, 11);
    m_save = formparts::button(this, du, "SAVE", QStringLiteral("บันทึก"), 56, 41, 30, 10, ICON_APPLY1(),
                               QStringLiteral("ทำการบันทึกข้อมูล"));
    m_btClose = formparts::button(this, du, "BTCLOSE", QStringLiteral("ปิด"), 158, 41, 30, 10,
                                  ICON_CANCEL1(), QStringLiteral("ปิดหน้าจอนี้"));
    shell::setBackground(formparts::label(this, du, QStringLiteral("ชื่อกิจกรรม"), 2, 17, 50, 9),
                         kind.background);
    shell::setBackground(formparts::label(this, du, QStringLiteral("รหัสกิจกรรม"), 2, 4, 50, 9),
                         kind.background);
    shell::setBackground(formparts::label(this, du, QStringLiteral("หมายเหตุ"), 0, 30, 52, 9),
                         kind.background);
    m_find = formparts::button(this, du, "FIND", QStringLiteral("?"), 126, 2, 10, 11, QIcon(),
                               QStringLiteral("ทำการค้นหาข้อมูล"));

    connect(m_save, &QPushButton::clicked, this, &ActivityLockEntryForm::SAVE);
    connect(m_btClose, &QPushButton::clicked, this, &ActivityLockEntryForm::BTCLOSE);
    connect(m_find, &QPushButton::clicked, this, &ActivityLockEntryForm::FIND);

    fitToFont(this, du);
    POSTINIT();
}

// The setters and getters go straight to the edits. The id getter passes the text through
// dbaccess::typedCode.
QString ActivityLockEntryForm::ACT_ID() const { return dbaccess::typedCode(m_actId->text()); }
void ActivityLockEntryForm::ACT_ID(const QString &value) { m_actId->setText(value); }
QString ActivityLockEntryForm::ACT_NAME() const { return m_actName->text(); }
void ActivityLockEntryForm::ACT_NAME(const QString &value) { m_actName->setText(value); }
QString ActivityLockEntryForm::REMARK() const { return m_remark->text(); }
void ActivityLockEntryForm::REMARK(const QString &value) { m_remark->setText(value); }

void ActivityLockEntryForm::POSTINIT()
{
    ACT_ID(QString());
    ACT_NAME(QString());
    REMARK(QString());
}

void ActivityLockEntryForm::FIND()
{
    // An empty id does no lookup and shows no message.
    const QString id = ACT_ID().trimmed();
    if (id.isEmpty())
        return;
    const Row row = QZ_SQLSELECTTOARRAY(
        QStringLiteral("select Act_Id,Act_Name from mis.Activity where Act_Id=") + QZ_SQLSTRING(id),
        new DB_MIS1, {}, true);
    if (!row.isEmpty()) {
        // The id is replaced by the stored one, trimmed.
        ACT_ID(row.value(0).toString().trimmed());
        ACT_NAME(row.value(1).toString().trimmed());
    } else {
        seam::errorBox(this, QStringLiteral("ไม่พบข้อมูล!"));
        // The name is cleared so that SAVE refuses until a lookup succeeds.
        ACT_NAME(QString());
    }
}

bool ActivityLockEntryForm::CHECKVALID()
{
    // Every missing field gets its own box, so both may show. An empty remark is replaced by "-",
    // which SAVE then inserts.
    bool ok = true;
    if (ACT_ID().trimmed().isEmpty()) {
        seam::errorBox(this, QStringLiteral("ยังไม่ได้ใส่ รหัสกิจกรรม"));
        ok = false;
    }
    if (ACT_NAME().trimmed().isEmpty()) {
        seam::errorBox(this, QStringLiteral("ยังไม่ได้กด ? ตรวจสอบรหัสกิจกรรม"));
        ok = false;
    }
    if (REMARK().trimmed().isEmpty())
        REMARK(QStringLiteral("-"));
    return ok;
}

void ActivityLockEntryForm::SAVE()
{
    if (!CHECKVALID())
        return;
    // The values are positional (id, remark, status '1'), so they depend on the table's column
    // order.
    const QString sql = QStringLiteral("insert into %1 values (%2,%3,'1')")
                            .arg(m_kind.table, QZ_SQLSTRING(ACT_ID().trimmed()),
                                 QZ_SQLSTRING(REMARK().trimmed()));
    // On success the dialog closes accepted. On failure it stays open after the error box.
    if (QZ_SQLEXECUTE(sql, new DB_MIS1, true) > 0)
        accept();
    else
        seam::errorBox(this, QStringLiteral("ไม่สามารถบันทึกข้อมูลได้!"));
}

// Closes the dialog as rejected, and the list form reloads anyway.
void ActivityLockEntryForm::BTCLOSE() { reject(); }
