#include "movements/movementsforms.h"

#include "movements/form_cutbudget1.h"
#include "movements/form_incbudget1.h"
#include "movements/form_transbudget1.h"
#include "movements/formbbudget1.h"
#include "shell/formregistry.h"

void registerMovementsForms(shell::FormRegistry &registry)
{
    registry.add<FORM_CUTBUDGET1>(QStringLiteral("FORM_CUTBUDGET1"));
    registry.add<FORM_INCBUDGET1>(QStringLiteral("FORM_INCBUDGET1"));
    registry.add<FORM_TRANSBUDGET1>(QStringLiteral("FORM_TRANSBUDGET1"));
    registry.add<FORMBBUDGET1>(QStringLiteral("FORMBBUDGET1"));
}
