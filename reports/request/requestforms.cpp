#include "reports/request/requestforms.h"

#include "reports/request/formibgreport4.h"

void registerRequestForms(shell::FormRegistry &registry)
{
    Q_UNUSED(registry);
}
