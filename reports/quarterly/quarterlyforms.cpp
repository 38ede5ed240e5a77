/*
 * Registers the four quarterly report dialogs with the shell's form registry, each keyed by the
 * same text as its class name.
 */
#include "reports/quarterly/quarterlyforms.h"

#include "reports/quarterly/formbgreport3.h"
#include "reports/quarterly/formbgreport6.h"
#include "reports/quarterly/formbgreport7.h"
#include "reports/quarterly/formbgreport9.h"

void registerQuarterlyForms(shell::FormRegistry &registry)
{
    registry.add<FORMBGREPORT3>(QStringLiteral("FORMBGREPORT3"));
    registry.add<FORMBGREPORT6>(QStringLiteral("FORMBGREPORT6"));
    registry.add<FORMBGREPORT7>(QStringLiteral("FORMBGREPORT7"));
    registry.add<FORMBGREPORT9>(QStringLiteral("FORMBGREPORT9"));
}
