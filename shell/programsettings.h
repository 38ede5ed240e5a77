#pragma once
// Settings of this installation, in "budgetcontrol.ini" of the working folder
// (QSettings INI format), read once at start into the shared state:
//
//   [paths]
//   installFolder=<working folder>   ; holds Server.dat, Update.ver, the updater;
//                                    ; also the default Main/Data/Report folders
//   [update]
//   server=127.0.0.1                 ; update server host[:port], unless Server.dat says otherwise
//   updater=<installFolder>/TLX_UG1  ; command started when an update is due
//   [registration]
//   dbComponent=                     ; first-run registration commands; empty: none
//   sheetComponent=
//   [programs]
//   browser=xdg-open                 ; opens the HTML report
//   workbookViewer=xdg-open          ; opens filled workbooks
//   [security]
//   adminPasswordHash=               ; libsodium crypto_pwhash_str of the administrator
//                                    ; password; empty: the administrator code cannot log in
//
// The default of the ODBC password (settings-file key PASSWORD) comes from the
// environment variable BUDGET_ODBC_PASSWORD, never from this file.
//
// Commands are split into words like a shell would (quotes group words) and
// started directly, never through a shell.
#include <QString>
#include <QStringList>

namespace shell {

// The settings file of a working folder (default: the current folder).
QString programSettingsFile(const QString &workdir = QString());

// Reads the settings file into shell::state(). A missing file or key keeps
// the default. The folder defaults of Main, Data and Report follow the
// installation folder.
void loadProgramSettings(const QString &workdir = QString());

// Starts a command from the settings without waiting: its first word is the
// program, the rest its arguments, then extraArguments. An empty command
// starts nothing and answers false.
bool startCommand(const QString &command, const QStringList &extraArguments = {});

} // namespace shell
