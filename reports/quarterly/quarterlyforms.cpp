#include "reports/quarterly/quarterlyforms.h"

#include "reports/quarterly/formbgreport7.h"

void registerQuarterlyForms(shell::FormRegistry &registry)
{
    registry.add<FORMBGREPORT7>(QStringLiteral("FORMBGREPORT7"));
}
