#pragma once
// Consistency check of a year database: for every sub-activity the running
// sums of mis.Activity must equal the sums of its active movements, and the
// counter row must be single and give, for each kind of document, a number
// above every one already stored. It is how a user sees that nothing was lost.
#include "foundation/value.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace budgetdb {

struct CheckResult
{
    bool ran = false;          // false: the check could not read the database
    QString error;             // why it could not
    qint64 subActivities = 0;  // rows checked
    QStringList problems;      // one line per mismatch, empty when consistent
    bool consistent() const { return ran && problems.isEmpty(); }
};

CheckResult checkYear(QSqlDatabase &db);

} // namespace budgetdb
