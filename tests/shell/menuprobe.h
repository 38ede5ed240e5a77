#pragma once
// Picks a main-menu command of a fresh main window and tells which dialog the
// command showed (objectName, empty when none) and who owned it.
#include "foundation/testing/scripted.h"
#include "shell/mainmenu.h"
#include "shell/mainwindow.h"

#include <QAction>

struct MenuProbe
{
    QString shown;
    bool ownedByMainWindow = false;
    bool destroyedAfterwards = false;
    int unusedHandlers = 0;

    static MenuProbe pick(int id)
    {
        ScriptedSeams ui;
        MAINWINDOW w;
        MenuProbe probe;
        ui.modal.expect([&](QDialog *d) {
            probe.shown = d->objectName();
            probe.ownedByMainWindow = d->parentWidget() == &w;
            return int(QDialog::Rejected);
        });
        w.mainMenu()->action(id)->trigger();
        probe.destroyedAfterwards = w.findChildren<QDialog *>().isEmpty();
        probe.unusedHandlers = ui.modal.pending();
        return probe;
    }
};
