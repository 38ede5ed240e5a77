/*
 * Spending-unlock add dialog, set up by its object name and the spending-unlock kind.
 */
#include "plan/formactivityunlock2.h"

FORMACTIVITYUNLOCK2::FORMACTIVITYUNLOCK2(QWidget *owner)
    : ActivityLockEntryForm(owner, QStringLiteral("FORMACTIVITYUNLOCK2"), ActivityLockKind::spendingUnlock())
{
}
