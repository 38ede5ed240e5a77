#pragma once
// FORM_INCBUDGET1: the allotment list of one sub-activity (menu command
// 22575). The sub-activity budget header and the list-form protocol come from
// MovementListForm; this form looks up only sub-activities of the allotment
// budget types (gcIncActTypes), always on DB_MIS1, lists the active
// allotments and cancels them.
#include "movements/movementlistform.h"

class FORM_INCBUDGET1 : public MovementListForm
{
    Q_OBJECT
public:
    explicit FORM_INCBUDGET1(QWidget *owner = nullptr);

public slots:
    void DEL() override;

protected:
    void LOADITEM(DB_KELD1 &db) override;
    MovementEntryDialog *createEntry(const QStringList &args) override;
    std::unique_ptr<DB_KELD1> openDb() const override;
    QString lookupSql(const QString &typedId) const override;
};
