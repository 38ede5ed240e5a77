#include "app/formlayers.h"

// app/CMakeLists.txt defines HAVE_<LAYER>_FORMS for each layer whose
// registration header exists; nothing here needs to change when a layer
// registers its first form.
#ifdef HAVE_PLAN_FORMS
#include "plan/planforms.h"
#endif
#ifdef HAVE_MOVEMENTS_FORMS
#include "movements/movementsforms.h"
#endif
#ifdef HAVE_DISBURSEMENT_FORMS
#include "reports/disbursement/disbursementforms.h"
#endif
#ifdef HAVE_QUARTERLY_FORMS
#include "reports/quarterly/quarterlyforms.h"
#endif
#ifdef HAVE_REQUEST_FORMS
#include "reports/request/requestforms.h"
#endif
#ifdef HAVE_ACTIONPLAN_FORMS
#include "reports/actionplan/actionplanforms.h"
#endif
#ifdef HAVE_TRANSFERCOST_FORMS
#include "reports/transfer_cost/transfercostforms.h"
#endif

void registerAllForms(shell::FormRegistry &registry)
{
    shell::registerShellForms(registry);
#ifdef HAVE_PLAN_FORMS
    registerPlanForms(registry);
#endif
#ifdef HAVE_MOVEMENTS_FORMS
    registerMovementsForms(registry);
#endif
#ifdef HAVE_DISBURSEMENT_FORMS
    registerDisbursementForms(registry);
#endif
#ifdef HAVE_QUARTERLY_FORMS
    registerQuarterlyForms(registry);
#endif
#ifdef HAVE_REQUEST_FORMS
    registerRequestForms(registry);
#endif
#ifdef HAVE_ACTIONPLAN_FORMS
    registerActionPlanForms(registry);
#endif
#ifdef HAVE_TRANSFERCOST_FORMS
    registerTransferCostForms(registry);
#endif
}
