/*
 * Fills one form registry with the shell's forms and then each layer's forms (plan, movements and
 * the five report groups), one registration call per layer, in a fixed order.
 */
#include "app/formlayers.h"

#include "movements/movementsforms.h"
#include "plan/planforms.h"
#include "reports/actionplan/actionplanforms.h"
#include "reports/disbursement/disbursementforms.h"
#include "reports/quarterly/quarterlyforms.h"
#include "reports/request/requestforms.h"
#include "reports/transfer_cost/transfercostforms.h"

void registerAllForms(shell::FormRegistry &registry)
{
    // Runs before every layer's call, so the shell's entries are already in the registry when each
    // layer registers its own.
    shell::registerShellForms(registry);
    registerPlanForms(registry);
    registerMovementsForms(registry);
    registerDisbursementForms(registry);
    registerQuarterlyForms(registry);
    registerRequestForms(registry);
    registerActionPlanForms(registry);
    registerTransferCostForms(registry);
}
