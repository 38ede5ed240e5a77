#pragma once
// FORM_CUTBUDGET1: the disbursement list of one sub-activity (menu command
// 22579). The sub-activity budget header and the list-form protocol come from
// MovementListForm; this form adds the expense-item list of the lookup
// (gaPaidGItem), the list of active disbursements and their cancellation.
#include "movements/movementlistform.h"

class FORM_CUTBUDGET1 : public MovementListForm
{
    Q_OBJECT
public:
    explicit FORM_CUTBUDGET1(QWidget *owner = nullptr);

public slots:
    void DEL() override;

protected:
    void LOADITEM(DB_KELD1 &db) override;
    MovementEntryDialog *createEntry(const QStringList &args) override;
    void lookupFound(DB_KELD1 &db, const QString &trimmedId) override;
    void lookupNotFound() override;
};
