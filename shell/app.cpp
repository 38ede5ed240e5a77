/*
 * Runs the start sequence once and owns the main window through m_mainWindow, so the window can
 * parent the login dialog and lives as long as APP.
 */
#include "shell/app.h"

#include "foundation/dbaccess/db_keld1.h"
#include "foundation/seams.h"
#include "foundation/textfile.h"
#include "shell/form_enterpassword.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/sharedstate.h"
#include "shell/updatecheck.h"

#include <QApplication>
#include <QFile>

APP::APP() = default;
APP::~APP() = default;

int APP::START()
{
    shell::resetSharedState();
    shell::loadProgramSettings();
    dbaccess::loadConnectSettings();

    shell::state().hideDeletedRows = true;

    // First run in this folder: register the components, then leave the
    // marker whether or not the commands could be started.
    const QString marker = QStringLiteral("regdll.dat");
    if (!QFile::exists(marker)) {
        shell::startCommand(shell::state().registerDbCommand);
        shell::startCommand(shell::state().registerSheetCommand);
        QZ_TEXTFILEWRITEARRAY(marker, {QStringLiteral("*register dll*")});
    }

    JDP_CHECK_UPDATE();

    m_mainWindow = std::make_unique<MAINWINDOW>();
    m_mainWindow->showNormal();
    // Lets the shown window paint before the modal login blocks.
    QCoreApplication::processEvents();

    bool ok = false;
    {
        // Scoped so the dialog is destroyed before the event loop; only its PASSWORDOK result is
        // kept.
        FORM_ENTERPASSWORD login(m_mainWindow.get());
        seam::showModal(&login);
        ok = login.PASSWORDOK();
    }
    // On a cancelled login, quit() is called with no event loop running, and START returns 0
    // itself.
    if (!ok) {
        QCoreApplication::quit();
        return 0;
    }
    m_loggedIn = true;
    m_mainWindow->showLoggedIn();
    return QApplication::exec();
}
