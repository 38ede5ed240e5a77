#pragma once
// FORMACTIVITYUNLOCK2: the add dialog of the spending unlock list (see plan/activitylockforms.h).
#include "plan/activitylockforms.h"

class FORMACTIVITYUNLOCK2 : public ActivityLockEntryForm
{
    Q_OBJECT
public:
    explicit FORMACTIVITYUNLOCK2(QWidget *owner = nullptr);
};
