#pragma once
// The report viewer: opens a saved report with the viewer command the user
// set, and tells the user where the report is when it cannot be shown.
#include <QString>

class QWidget;

namespace seam {

// Opens a saved report file (a workbook, an HTML page) with the viewer command,
// like seam::openWith, without waiting. When the command is xdg-open and the
// desktop's registry knows no program for the file's type, nothing is started;
// then, and when the viewer cannot be started, a warning box tells the user
// where the file was saved so that it can be opened by hand; the file stays
// saved either way. Any other command is started as it stands. Answers false
// when that box was shown.
bool openSavedFile(QWidget *owner, const QString &viewerCommand, const QString &filePath);
// The texts of that warning box.
QString viewerNotStartedText(const QString &filePath);
QString noProgramForTypeText(const QString &filePath);
// What a report file that found no room on the disk shows: the disk is full,
// the file and its folder, and what to do.
QString diskFullText(const QString &filePath);

} // namespace seam
