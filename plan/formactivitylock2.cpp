/*
 * Spending-lock add dialog, set up by its object name and the spending-lock kind.
 */
#include "plan/formactivitylock2.h"

FORMACTIVITYLOCK2::FORMACTIVITYLOCK2(QWidget *owner)
    : ActivityLockEntryForm(owner, QStringLiteral("FORMACTIVITYLOCK2"), ActivityLockKind::spendingLock())
{
}
