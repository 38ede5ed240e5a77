// Program entry: the application object, the forms of every layer, then the
// start routine (shell/app.h).
#include "app/formlayers.h"
#include "controls/dialogunits.h"
#include "shell/app.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // Menus and message boxes in the Thai form font, like the forms.
    QApplication::setFont(thaiFormFont());
    registerAllForms(shell::FormRegistry::instance());
    APP app;
    return app.START();
}
