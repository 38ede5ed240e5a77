/*
 * Spending-unlock list form whose add action opens a FORMACTIVITYUNLOCK2 dialog owned by this
 * form.
 */
#include "plan/formactivityunlock1.h"

#include "plan/formactivityunlock2.h"

FORMACTIVITYUNLOCK1::FORMACTIVITYUNLOCK1(QWidget *owner)
    : ActivityLockListForm(owner, QStringLiteral("FORMACTIVITYUNLOCK1"), ActivityLockKind::spendingUnlock())
{
}

QDialog *FORMACTIVITYUNLOCK1::createEntry() { return new FORMACTIVITYUNLOCK2(this); }
