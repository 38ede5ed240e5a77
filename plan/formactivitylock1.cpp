/*
 * Spending-lock list form whose add action opens a FORMACTIVITYLOCK2 dialog owned by this form.
 */
#include "plan/formactivitylock1.h"

#include "plan/formactivitylock2.h"

FORMACTIVITYLOCK1::FORMACTIVITYLOCK1(QWidget *owner)
    : ActivityLockListForm(owner, QStringLiteral("FORMACTIVITYLOCK1"), ActivityLockKind::spendingLock())
{
}

QDialog *FORMACTIVITYLOCK1::createEntry() { return new FORMACTIVITYLOCK2(this); }
