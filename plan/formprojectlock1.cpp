/*
 * Builds a small form with one check box and two buttons. POSTINIT, run from the constructor, sets
 * the box from the stored flag, and BT_SAVE writes the box's state back with an update that has no
 * where clause. Only a result above zero closes the form; otherwise an error box shows and the
 * form stays open.
 */
#include "plan/formprojectlock1.h"

#include "controls/designlayout.h"
#include "controls/dialogunits.h"
#include "controls/icons.h"
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/query.h"
#include "foundation/seams.h"
#include "plan/formparts.h"
#include "shell/formstyle.h"

#include <QCheckBox>
#include <QPushButton>

FORMPROJECTLOCK1::FORMPROJECTLOCK1(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FORMPROJECTLOCK1"));
    setWindowTitle(QStringLiteral("การปิด/เปิดการบันทึกโครงการ"));
    setFont(thaiFormFont(16));
    const QColor background(255, 255, 128);
    shell::setBackground(this, background);
    const DialogUnits du(font());
    setFixedSize(du.size(109, 30));

    m_checkBox1 = new QCheckBox(QStringLiteral("ปิดการบันทึกโครงการ"), this);
    m_checkBox1->setObjectName(QStringLiteral("CHECKBOX1"));
    m_checkBox1->setGeometry(du.rect(20, 4, 78, 9));
    shell::setBackground(m_checkBox1, background);
    m_save = formparts::button(this, du, "BT_SAVE", QStringLiteral("บันทึก"), 18, 15, 30, 10, ICON_APPLY1(),
                               QStringLiteral("ทำการบันทึกข้อมูล"));
    m_close = formparts::button(this, du, "BT_CLOSE", QStringLiteral("ปิด"), 60, 15, 30, 10, ICON_CANCEL1(),
                                QStringLiteral("ปิดหน้าจอนี้"));
    connect(m_save, &QPushButton::clicked, this, &FORMPROJECTLOCK1::BT_SAVE);
    connect(m_close, &QPushButton::clicked, this, &FORMPROJECTLOCK1::BT_CLOSE);

    fitToFont(this, du);
    POSTINIT();
}

bool FORMPROJECTLOCK1::CHECKBOX1() const { return m_checkBox1->isChecked(); }

void FORMPROJECTLOCK1::CHECKBOX1(bool checked) { m_checkBox1->setChecked(checked); }

void FORMPROJECTLOCK1::POSTINIT()
{
    // With no row the box stays unchecked. The value is trimmed, so "1 " also counts as closed,
    // and any other value leaves the box unchecked.
    const Row row = QZ_SQLSELECTTOARRAY(QStringLiteral("Select Lock1 from mis.ProjectLock1"), new DB_MIS2, {}, true);
    CHECKBOX1(!row.isEmpty() && row.first().toString().trimmed() == QLatin1String("1"));
}

void FORMPROJECTLOCK1::BT_SAVE()
{
    const QString sql = CHECKBOX1() ? QStringLiteral("update mis.ProjectLock1 set Lock1='1' ")
                                    : QStringLiteral("update mis.ProjectLock1 set Lock1='0' ");
    // A result of zero or below shows the error box and keeps the form open, so the user can save
    // again.
    if (QZ_SQLEXECUTE(sql, new DB_MIS2, true) > 0) {
        seam::infoBox(this, QStringLiteral("ทำการบันทึกเรียบร้อยแล้ว"), QStringLiteral("การบันทึกข้อมูล"));
        accept();
    } else {
        seam::errorBox(this, QStringLiteral("ไม่สามรภบันทึกได้!"));
    }
}

// Closes without writing, so a change to the box is dropped.
void FORMPROJECTLOCK1::BT_CLOSE() { reject(); }
