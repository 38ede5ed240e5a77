#pragma once
// FORMACTIVITYLOCK1: the spending lock list form (see plan/activitylockforms.h).
#include "plan/activitylockforms.h"

class FORMACTIVITYLOCK1 : public ActivityLockListForm
{
    Q_OBJECT
public:
    explicit FORMACTIVITYLOCK1(QWidget *owner = nullptr);

protected:
    QDialog *createEntry() override;
};
