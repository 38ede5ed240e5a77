/*
 * Runs the dialog that adds one carry-over reservation. FIND looks up the typed id in
 * mis.Activity, fills the name and the computed balance, and remembers the id in m_foundActId; it
 * also clears the remark and amount. SAVE runs CHECKVALID, which checks the input against that
 * lookup and balance, then inserts one row into mis.ActivityBlock1 and closes with accept on
 * success. POSTINIT clears every field, so a fresh dialog needs a lookup before a save can pass.
 */
#include "movements/formbbudget2.h"

#include "controls/designlayout.h"
#include "controls/dialogunits.h"
#include "controls/icons.h"
#include "foundation/dbaccess/query.h"
#include "foundation/seams.h"
#include "foundation/sqltext.h"
#include "movements/movementcommon.h"
#include "shell/formstyle.h"
#include "controls/codeedit.h"
#include "foundation/dbaccess/dialect.h"

#include <QLineEdit>
#include <QPushButton>

using namespace movements;

namespace {
const QColor kReservationBlue(198, 226, 255);
}

FORMBBUDGET2::FORMBBUDGET2(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FORMBBUDGET2"));
    setWindowTitle(QStringLiteral("เพิ่มรายการกิจกรรมที่ต้องการกันเงินเหลื่อมปี"));
    setFont(DialogUnits::defaultDialogFont());
    const DialogUnits du(font());
    setFixedSize(du.size(320, 130));
    shell::setBackground(this, kReservationBlue);
    const QFont f = thaiFormFont(16);
    const auto label = [&](int number, const char *text, int top) {
        makeLabel(this, number, QString::fromUtf8(text), du.rect(7, top + 1, 80, 13), f, kReservationBlue);
    };

    label(106, "รหัสกิจกรรม", 7);
    m_actId = makeEdit(this, "ACT_ID", du.rect(90, 7, 80, 14), f);
    m_actId->setMaxLength(12);
    upperCaseInput(m_actId);
    m_find = makeButton(this, "FIND", QStringLiteral("?"), du.rect(172, 7, 16, 14), f);
    m_find->setToolTip(QStringLiteral("ทำการค้นหาข้อมูล"));
    label(105, "ชื่อกิจกรรม", 24);
    // Name and balance are read-only, so only FIND fills them.
    m_actName = makeEdit(this, "ACT_NAME", du.rect(90, 24, 223, 14), f, true);
    m_actName->setMaxLength(128);
    label(111, "จำนวนเงินคงเหลือ", 41);
    m_balance = makeEdit(this, "BALAN_AMT", du.rect(90, 41, 90, 14), f, true);
    m_balance->setMaxLength(128);
    m_balance->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label(107, "เหตุผลที่ขอกัน", 58);
    m_remark = makeEdit(this, "REMARK", du.rect(90, 58, 223, 14), f);
    m_remark->setMaxLength(512);
    label(109, "จำนวนเงินที่ขอกัน", 75);
    m_amount = makeEdit(this, "BLOCK_AMT", du.rect(90, 75, 90, 14), f);
    m_amount->setMaxLength(128);
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A typed amount shows as "#,##0.00" once the edit is left.
    connect(m_amount, &QLineEdit::editingFinished, this, [this] {
        if (!m_amount->text().trimmed().isEmpty())
            BLOCK_AMT(BLOCK_AMT());
    });

    m_save = makeButton(this, "SAVE", QStringLiteral("บันทึก"), du.rect(170, 104, 68, 20), f);
    m_save->setIcon(ICON_APPLY1());
    m_save->setToolTip(QStringLiteral("ทำการบันทึกข้อมูล"));
    m_close = makeButton(this, "BTCLOSE", QStringLiteral("ปิด"), du.rect(245, 104, 68, 20), f);
    m_close->setIcon(ICON_CANCEL1());
    m_close->setToolTip(QStringLiteral("ปิดหน้าจอนี้"));
    connect(m_find, &QPushButton::clicked, this, &FORMBBUDGET2::FIND);
    connect(m_save, &QPushButton::clicked, this, &FORMBBUDGET2::SAVE);
    connect(m_close, &QPushButton::clicked, this, &FORMBBUDGET2::BTCLOSE);

    fitToFont(this, du);
    POSTINIT();
}

void FORMBBUDGET2::POSTINIT()
{
    ACT_ID(QString());
    ACT_NAME(QString());
    REMARK(QString());
    BALAN_AMT(Amount());
    BLOCK_AMT(Amount());
}

QString FORMBBUDGET2::ACT_ID() const { return dbaccess::typedCode(m_actId->text()); }
void FORMBBUDGET2::ACT_ID(const QString &id) { m_actId->setText(id); }
QString FORMBBUDGET2::ACT_NAME() const { return m_actName->text(); }
void FORMBBUDGET2::ACT_NAME(const QString &name) { m_actName->setText(name); }
QString FORMBBUDGET2::REMARK() const { return m_remark->text(); }
void FORMBBUDGET2::REMARK(const QString &text) { m_remark->setText(text); }
// Thousands separators are read as such ("1,000.00" is a thousand baht).
Amount FORMBBUDGET2::BLOCK_AMT() const { return Amount::fromValue(m_amount->text().trimmed()); }
void FORMBBUDGET2::BLOCK_AMT(Amount a) { m_amount->setText(amountText(a)); }
Amount FORMBBUDGET2::BALAN_AMT() const { return Amount::fromValue(m_balance->text().trimmed()); }
void FORMBBUDGET2::BALAN_AMT(Amount a) { m_balance->setText(amountText(a)); }

void FORMBBUDGET2::FIND()
{
    const QString id = ACT_ID().trimmed();
    if (id.isEmpty())
        return;
    // The sub-activity of the latest budget year that holds the id.
    const Row r = QZ_SQLSELECTTOARRAY(
        QStringLiteral("select Act_Id,Act_Name,Budget_Amt+TransferIn_Amt-TransferOut_Amt-Paid_Amt as Balan_Amt"
                       " from mis.Activity where Act_Id=")
            + QZ_SQLSTRING(id) + QStringLiteral(" order by Budget_Year desc"),
        new DB_MIS1, {}, true);
    if (!r.isEmpty()) {
        // The found id is written back trimmed, so it equals m_foundActId until the user edits it.
        m_foundActId = DB_KELD1::valueText(r.value(0)).trimmed();
        ACT_ID(m_foundActId);
        ACT_NAME(DB_KELD1::valueText(r.value(1)).trimmed());
        BALAN_AMT(Amount::fromValue(r.value(2)));
    } else {
        // Clearing the remembered id makes CHECKVALID refuse a save until a lookup succeeds.
        m_foundActId.clear();
        seam::errorBox(this, QStringLiteral("ไม่พบข้อมูล!"));
        ACT_NAME(QString());
        BALAN_AMT(Amount());
    }
    // Remark and amount are cleared after every lookup, found or not, so an amount is always
    // entered against the balance just shown.
    REMARK(QString());
    BLOCK_AMT(Amount());
}

bool FORMBBUDGET2::CHECKVALID()
{
    // Every check runs even after one fails, so several boxes may show in turn. On a fresh dialog
    // with an empty id, both the id box and the lookup box appear.
    bool valid = true;
    const auto fail = [&](const QString &text) {
        seam::errorBox(this, text);
        valid = false;
    };
    if (ACT_ID().trimmed().isEmpty())
        fail(QStringLiteral("ยังไม่ได้ใส่ รหัสกิจกรรม"));
    // The name shows a successful lookup; the id must still be the one it found.
    if (ACT_NAME().isEmpty() || ACT_ID().trimmed() != m_foundActId)
        fail(QStringLiteral("ยังไม่ได้กด ? ตรวจสอบรหัสกิจกรรม"));
    // The length is counted in UTF-16 units of the trimmed text.
    if (REMARK().trimmed().size() < 5)
        fail(QStringLiteral("ต้องใส่เหตุผลที่ขอกันเหลื่อมปี อย่างน้อย 5 ตัวอักษร"));
    if (BLOCK_AMT() <= Amount())
        fail(QStringLiteral("จำนวนเงินที่ขอกันเลือมปี จะต้องมากว่า 0.00 บาท"));
    // The amount is compared with the balance from the last lookup: with a balance of 73,000, up
    // to 73,000.00 passes.
    if (BLOCK_AMT() > BALAN_AMT())
        fail(QStringLiteral("จำนวนเงินที่ขอกันเลือมปี จะต้องไม่เกินยอดเงินคงเหลือ"));
    return valid;
}

void FORMBBUDGET2::SAVE()
{
    if (!CHECKVALID())
        return;
    // The values follow the table's column order: found id, trimmed remark, balance shown by the
    // lookup, reserved amount, and a status of one space.
    const QString sql = QStringLiteral("insert into mis.ActivityBlock1 values (") + QZ_SQLSTRING(m_foundActId)
        + QStringLiteral(",") + QZ_SQLSTRING(REMARK().trimmed()) + QStringLiteral(",") + BALAN_AMT().toSqlText()
        + QStringLiteral(",") + BLOCK_AMT().toSqlText() + QStringLiteral(",") + QZ_SQLSTRING(QStringLiteral(" "))
        + QStringLiteral(")");
    // Any positive affected-row count closes the dialog with accept; otherwise it stays open and
    // shows the error box.
    if (QZ_SQLEXECUTE(sql, new DB_MIS1, true) > 0)
        accept();
    else
        seam::errorBox(this, QStringLiteral("ไม่สามารถบันทึกข้อมูลได้!"));
}

// Closes with reject; FORMBBUDGET1 reloads its list either way.
void FORMBBUDGET2::BTCLOSE() { reject(); }
