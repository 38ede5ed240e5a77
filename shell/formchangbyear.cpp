/*
 * Lets the user pick a budget year from a fixed list and makes it the working year. POSTINIT fills
 * the combo box from years() and preselects the year already in the shared state. BT_SAVE hands
 * the chosen year to shell::setWorkingBudgetYear, confirms it in an info box and accepts, while
 * BT_CLOSE rejects with nothing changed.
 */
#include "shell/formchangbyear.h"

#include "controls/designlayout.h"
#include "controls/dialogunits.h"
#include "controls/icons.h"
#include "shell/formstyle.h"
#include "foundation/seams.h"
#include "shell/sharedstate.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

FORMCHANGBYEAR::FORMCHANGBYEAR(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FORMCHANGBYEAR"));
    setWindowTitle(QStringLiteral("เลือกปีงบประมาณ"));
    const QFont font = thaiFormFont();
    setFont(font);
    shell::setBackground(this, QColor(205, 254, 254));
    const DialogUnits du(font);
    setFixedSize(du.size(123, 32));

    // Only the offered years can be chosen: no edit part.
    m_year = new QComboBox(this);
    m_year->setObjectName(QStringLiteral("CBB_BGYEAR"));
    m_year->setGeometry(du.rect(56, 2, 54, 12));

    m_save = new QPushButton(QStringLiteral("บันทึก"), this);
    m_save->setObjectName(QStringLiteral("BT_SAVE"));
    m_save->setToolTip(QStringLiteral("ทำการบันทึกข้อมูล"));
    m_save->setGeometry(du.rect(24, 17, 30, 10));
    m_save->setIcon(ICON_APPLY1());
    m_save->setDefault(true);

    m_close = new QPushButton(QStringLiteral("ปิด"), this);
    m_close->setObjectName(QStringLiteral("BT_CLOSE"));
    m_close->setToolTip(QStringLiteral("ปิดหน้าจอนี้"));
    m_close->setIcon(ICON_CANCEL1());
    m_close->setGeometry(du.rect(66, 17, 30, 10));

    m_label = new QLabel(QStringLiteral("ปีงบประมาณ"), this);
    m_label->setObjectName(QStringLiteral("FIXEDTEXT10"));
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shell::setTextColour(m_label, QColor(0, 0, 255));
    m_label->setGeometry(du.rect(8, 2, 45, 10));

    connect(m_save, &QPushButton::clicked, this, &FORMCHANGBYEAR::BT_SAVE);
    connect(m_close, &QPushButton::clicked, this, &FORMCHANGBYEAR::BT_CLOSE);

    fitToFont(this, du);
    POSTINIT();
}

// The texts 2561 and 2562, in that order; each becomes both the shown text and the item data of
// its entry.
QStringList FORMCHANGBYEAR::years()
{
    return {QStringLiteral("2561"), QStringLiteral("2562")};
}

void FORMCHANGBYEAR::POSTINIT()
{
    for (const QString &y : years())
        m_year->addItem(y, y);
    // When the current gcBudgetYear is not in the list, the box keeps its first item, so saving
    // without a choice sets 2561.
    const int at = m_year->findData(shell::state().gcBudgetYear);
    if (at >= 0)
        m_year->setCurrentIndex(at);
}

void FORMCHANGBYEAR::BT_SAVE()
{
    // Reads the item data, which equals the shown text.
    const QString year = m_year->currentData().toString();
    shell::setWorkingBudgetYear(year);
    seam::infoBox(this, QStringLiteral("เปลี่ยนปีงบประมาณเป็น ") + year,
                  QStringLiteral("การเปลี่ยนปีงบประมาณ"));
    // Accepts only after the info box closes; by then setWorkingBudgetYear has already put the new
    // year in place for the caller.
    accept();
}

void FORMCHANGBYEAR::BT_CLOSE()
{
    reject();
}
