#pragma once
// FORMACTIVITYUNLOCK1: the spending unlock list form (see plan/activitylockforms.h).
#include "plan/activitylockforms.h"

class FORMACTIVITYUNLOCK1 : public ActivityLockListForm
{
    Q_OBJECT
public:
    explicit FORMACTIVITYUNLOCK1(QWidget *owner = nullptr);

protected:
    QDialog *createEntry() override;
};
