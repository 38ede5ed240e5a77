#pragma once
// The start routine of the program. main() creates the QApplication,
// registers the forms (app/formlayers.h) and runs APP().START().
//
// START, in this order: shared state to its initial values and the program
// settings read (budgetcontrol.ini); rows marked as deleted hidden; first-run
// registration when "regdll.dat" is missing (the two registration commands,
// then the marker holding "*register dll*"); the update check; the main
// window created (its constructor runs PREINIT), shown and drawn; the login
// dialog. A successful login puts "  Login By <name>" in the caption and runs
// the event loop until the main window closes; a cancelled one ends the
// program at once.
#include <memory>

class MAINWINDOW;

class APP
{
public:
    APP();
    ~APP();

    // Returns when the event loop ends or the first login is cancelled; the
    // result is the event loop's exit code (0 after a cancelled login).
    int START();

    MAINWINDOW *mainWindow() const { return m_mainWindow.get(); }
    // Whether the first login succeeded and the event loop ran.
    bool loggedIn() const { return m_loggedIn; }

private:
    std::unique_ptr<MAINWINDOW> m_mainWindow;
    bool m_loggedIn = false;
};
