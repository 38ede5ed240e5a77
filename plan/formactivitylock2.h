#pragma once
// FORMACTIVITYLOCK2: the add dialog of the spending lock list (see plan/activitylockforms.h).
#include "plan/activitylockforms.h"

class FORMACTIVITYLOCK2 : public ActivityLockEntryForm
{
    Q_OBJECT
public:
    explicit FORMACTIVITYLOCK2(QWidget *owner = nullptr);
};
