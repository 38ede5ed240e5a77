#pragma once
// The input of the spending plan page as the dialog FORM_REPBUDGET1 fills it
// from the database: the sub-activities of the main activity in the
// department for the year, the department's name, the main activity's name
// and the names of its project.
#include "foundation/dbaccess/db_keld1.h"
#include "reports/disbursement/budgetplanpage.h"

namespace planinput {

budgetplan::PageInput read(DB_MIS1 &conn, bool spendingPlan, const QString &year, const QString &mainActivityCode,
                           const QString &department);

} // namespace planinput
