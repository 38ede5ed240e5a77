// Program entry: the application object, the forms of every layer, then the
// start routine (shell/app.h).
#include "app/formlayers.h"
#include "shell/app.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    registerAllForms(shell::FormRegistry::instance());
    APP app;
    return app.START();
}
