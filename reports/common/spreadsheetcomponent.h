#pragma once
// The spreadsheet component of the reports: the spreadsheet engine
// (foundation/xlsx/spreadsheet.h: FILEOPEN, INSERTROWS, SETCELLS, ...) and
// SETVISIBLE, which saves the filled workbook and hands it to the workbook
// viewer (viewer.h), telling the user what failed.
#include "foundation/xlsx/spreadsheet.h"

#include <QString>

class SpreadsheetComponent : public xlsx::Spreadsheet
{
public:
    // Saves the working copy and, when visible, opens it with the viewer command
    // without waiting. Shows an error box and answers false when the workbook
    // cannot be saved (ReportRun::saveFailureText: the folder, a full disk or
    // the reason); the working
    // copy then stays as it was. When the viewer cannot be started or the desktop has no
    // program for .xlsx files, a warning box names the saved file
    // (seam::openSavedFile) and the answer is still true: the report is printed.
    bool SETVISIBLE(bool visible = true);

    // The workbook viewer for every component: the program's setting
    // (shell::state().workbookViewer), a command line such as "xdg-open" (also
    // when the setting is empty) or "libreoffice --calc"; the file is its last
    // argument.
    static void setViewerCommand(const QString &command);
    static QString viewerCommand();
};
