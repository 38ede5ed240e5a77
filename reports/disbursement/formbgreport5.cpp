/*
 * The FORMBGREPORT4 dialog with its sub-activity flag set.
 */
#include "reports/disbursement/formbgreport5.h"

FORMBGREPORT5::FORMBGREPORT5(QWidget *owner)
    : FORMBGREPORT4(owner, true)
{
}
