#include "shell/formchangbyear.h"
#include "shell/formregistry.h"
#include "shell/mainmenu.h"

namespace shell {

void registerShellForms(FormRegistry &registry)
{
    // Placeholders for the forms of the other layers; each layer's own
    // registration replaces them (see shell/formregistry.h).
    for (const MainMenuEntry &e : MAINMENU::entries())
        if (e.binding == MenuBinding::Form)
            registry.addPlaceholder(e.name, e.caption);
    registry.add<FORMCHANGBYEAR>(QStringLiteral("FORMCHANGBYEAR"));
}

} // namespace shell
