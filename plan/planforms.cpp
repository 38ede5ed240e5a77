/*
 * Registers five plan forms with the registry, each under a key text equal to its class name.
 */
#include "plan/planforms.h"

#include "plan/form_budget1.h"
#include "plan/formactivitylock1.h"
#include "plan/formactivityunlock1.h"
#include "plan/formmsbudgettype1.h"
#include "plan/formprojectlock1.h"
#include "shell/formregistry.h"

void registerPlanForms(shell::FormRegistry &registry)
{
    registry.add<FORM_BUDGET1>(QStringLiteral("FORM_BUDGET1"));
    registry.add<FORMMSBUDGETTYPE1>(QStringLiteral("FORMMSBUDGETTYPE1"));
    registry.add<FORMACTIVITYLOCK1>(QStringLiteral("FORMACTIVITYLOCK1"));
    registry.add<FORMACTIVITYUNLOCK1>(QStringLiteral("FORMACTIVITYUNLOCK1"));
    registry.add<FORMPROJECTLOCK1>(QStringLiteral("FORMPROJECTLOCK1"));
}
