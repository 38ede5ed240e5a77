#include "reports/common/spreadsheetcomponent.h"

#include "foundation/seams.h"
#include "reports/common/reportrun.h"
#include "reports/common/viewer.h"
#include "shell/sharedstate.h"

void SpreadsheetComponent::setViewerCommand(const QString &command)
{
    shell::state().workbookViewer = command;
}

QString SpreadsheetComponent::viewerCommand()
{
    const QString command = shell::state().workbookViewer.trimmed();
    return command.isEmpty() ? QStringLiteral("xdg-open") : command;
}

bool SpreadsheetComponent::SETVISIBLE(bool visible)
{
    try {
        save();
    } catch (const xlsx::SaveError &e) {
        seam::errorBox(nullptr, ReportRun::saveFailureText(workingCopyPath(), e.error()));
        qWarning("SETVISIBLE: %s", e.what());
        return false;
    }
    if (!visible)
        return true;
    // The report is printed once saved; a viewer that cannot show it only
    // costs the user a box that names the file.
    seam::openSavedFile(nullptr, viewerCommand(), workingCopyPath());
    return true;
}
