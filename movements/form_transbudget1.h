#pragma once
// FORM_TRANSBUDGET1: the transfer list of one sub-activity (menu command
// 22576). The sub-activity budget header and the list-form protocol come from
// MovementListForm; this form works on DB_MIS1 whatever the working year,
// lists the transfers the shown sub-activity sent and then those it received,
// and cancels the ones it sent.
#include "movements/movementlistform.h"

class FORM_TRANSBUDGET1 : public MovementListForm
{
    Q_OBJECT
public:
    explicit FORM_TRANSBUDGET1(QWidget *owner = nullptr);

public slots:
    void DEL() override;

protected:
    void LOADITEM(DB_KELD1 &db) override;
    MovementEntryDialog *createEntry(const QStringList &args) override;
    std::unique_ptr<DB_KELD1> openDb() const override;
};
