/*
 * Registers the FORM_CUTBUDGET1 form class under its own class name in the shell's form registry.
 */
#include "movements/movementsforms.h"

#include "movements/form_cutbudget1.h"
#include "shell/formregistry.h"

void registerMovementsForms(shell::FormRegistry &registry)
{
    registry.add<FORM_CUTBUDGET1>(QStringLiteral("FORM_CUTBUDGET1"));
}
