#pragma once
// Many clients saving (and cancelling) disbursements at once, each client a
// thread with connections of its own, through the same save and cancellation
// routines as the forms (movements/disbursement.h). Used by the concurrency
// test and the benchmark.
#include "foundation/value.h"

#include <QString>
#include <QStringList>

namespace movtest {

struct LoadPlan
{
    int clients = 8;
    int savesPerClient = 200;
    QStringList acts;          // sub-activities the saves rotate over
    int cancelEvery = 0;       // every n-th save of a client is cancelled by it at once (0: none)
    QString tightAct;          // every tightEvery-th save goes to this one instead
    int tightEvery = 0;
    Amount tightAmount;
    bool connectionPerSave = true; // as the forms do; false keeps one per client
};

struct LoadResult
{
    int saved = 0;
    int refused = 0;
    int failed = 0;
    int cancelled = 0;
    int cancelRefused = 0;
    int cancelFailed = 0;
    double seconds = 0;
    QStringList numbers; // of the saves, in no particular order
};

// Runs the plan on the databases of the current working folder.
LoadResult runClients(const LoadPlan &plan);

} // namespace movtest
