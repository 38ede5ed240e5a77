/*
 * Registers the seven budget-request dialogs with the form registry, each keyed by its class name.
 * FORMIBGREPORT1 to 3 go through plain add. The FORMIBGREPORT4 family goes through
 * registerRequestForm from requestdialog.h.
 */
#include "reports/request/requestforms.h"

#include "reports/common/requestdialog.h"
#include "reports/request/formibgreport4.h"
#include "reports/request/formibgreport5.h"
#include "reports/request/formibgreport6.h"
#include "reports/request/formibgreport7.h"
#include "reports/request/yearonlyforms.h"

void registerRequestForms(shell::FormRegistry &registry)
{
    registry.add<FORMIBGREPORT1>(QStringLiteral("FORMIBGREPORT1"));
    registry.add<FORMIBGREPORT2>(QStringLiteral("FORMIBGREPORT2"));
    registry.add<FORMIBGREPORT3>(QStringLiteral("FORMIBGREPORT3"));
    registerRequestForm<FORMIBGREPORT4>(registry, QStringLiteral("FORMIBGREPORT4"));
    registerRequestForm<FORMIBGREPORT5>(registry, QStringLiteral("FORMIBGREPORT5"));
    registerRequestForm<FORMIBGREPORT6>(registry, QStringLiteral("FORMIBGREPORT6"));
    registerRequestForm<FORMIBGREPORT7>(registry, QStringLiteral("FORMIBGREPORT7"));
}
