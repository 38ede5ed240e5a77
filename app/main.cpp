// Program entry: the application object, the forms of every layer, then the
// start routine (shell/app.h).
#include "app/formlayers.h"
#include "controls/dialogunits.h"
#include "controls/messagebox.h"
#include "shell/app.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // Message boxes and modal dialogs on the screen.
    seam::installWidgetSeams();
    // Menus and message boxes in the Thai form font, like the forms.
    QApplication::setFont(thaiFormFont());
    registerAllForms(shell::FormRegistry::instance());
    APP app;
    return app.START();
}
