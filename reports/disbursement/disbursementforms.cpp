/*
 * Registers the four disbursement report dialogs with the shell's form registry, each under a
 * string key equal to its class name.
 */
#include "reports/disbursement/disbursementforms.h"

#include "reports/disbursement/form_repbudget1.h"
#include "reports/disbursement/formbgreport1.h"
#include "reports/disbursement/formbgreport4.h"
#include "reports/disbursement/formbgreport5.h"

void registerDisbursementForms(shell::FormRegistry &registry)
{
    registry.add<FORM_REPBUDGET1>(QStringLiteral("FORM_REPBUDGET1"));
    registry.add<FORMBGREPORT1>(QStringLiteral("FORMBGREPORT1"));
    registry.add<FORMBGREPORT4>(QStringLiteral("FORMBGREPORT4"));
    registry.add<FORMBGREPORT5>(QStringLiteral("FORMBGREPORT5"));
}
