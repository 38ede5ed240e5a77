#include "plan/planforms.h"

#include "plan/form_budget1.h"
#include "shell/formregistry.h"

void registerPlanForms(shell::FormRegistry &registry)
{
    registry.add<FORM_BUDGET1>(QStringLiteral("FORM_BUDGET1"));
}
