#pragma once
// The update check that start-up runs once, before the main window exists.
//
// It asks the update server (setting update/server, or the text of
// "Server.dat" in the installation folder) for "/Downloads/Vyl/TLX/Version.html"
// over plain HTTP, waiting at most 5 seconds, and starts the updater (setting
// update/updater) without waiting when
//   - the installed version ("Update.ver" in the installation folder, "0"
//     when missing) does not begin with the published one, or
//   - today's year is before 2010, or
//   - anything in the check fails (no answer, time-out, unreadable file).
// The HTTP status is not looked at: any body the server returns is the
// published version. Nothing is shown to the user.
#include <QString>

namespace shell {

// What the check decided, for the caller's information.
enum class UpdateDecision { UpToDate, VersionDiffers, ClockBefore2010, CheckFailed };

UpdateDecision JDP_CHECK_UPDATE();

// The version rule: true when the installed version begins with the
// published one (an empty published version always does).
bool versionIsCurrent(const QString &installed, const QString &published);

} // namespace shell

using shell::JDP_CHECK_UPDATE;
