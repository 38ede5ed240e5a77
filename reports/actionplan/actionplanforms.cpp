/*
 * Registers the four action-plan report forms through registerRequestForm, each under a key text
 * equal to its class name.
 */
#include "reports/actionplan/actionplanforms.h"

#include "reports/actionplan/formibgreport81.h"
#include "reports/actionplan/formibgreport82.h"
#include "reports/actionplan/formibgreport83.h"
#include "reports/common/requestdialog.h"

void registerActionPlanForms(shell::FormRegistry &registry)
{
    registerRequestForm<FORMIBGREPORT8>(registry, QStringLiteral("FORMIBGREPORT8"));
    registerRequestForm<FORMIBGREPORT81>(registry, QStringLiteral("FORMIBGREPORT81"));
    registerRequestForm<FORMIBGREPORT82>(registry, QStringLiteral("FORMIBGREPORT82"));
    registerRequestForm<FORMIBGREPORT83>(registry, QStringLiteral("FORMIBGREPORT83"));
}
