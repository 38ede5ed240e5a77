#include "shell/programsettings.h"

#include "foundation/seams.h"
#include "shell/sharedstate.h"

#include <QDir>
#include <QProcess>
#include <QSettings>

namespace shell {

QString programSettingsFile(const QString &workdir)
{
    const QDir dir(workdir.isEmpty() ? QDir::currentPath() : workdir);
    return dir.absoluteFilePath(QStringLiteral("budgetcontrol.ini"));
}

void loadProgramSettings(const QString &workdir)
{
    SharedState &g = state();
    const QDir work(workdir.isEmpty() ? QDir::currentPath() : workdir);
    const QSettings ini(programSettingsFile(workdir), QSettings::IniFormat);
    // A key that the file lacks keeps what the shared state holds.
    auto read = [&ini](const char *key, QString &item) {
        const QString k = QLatin1String(key);
        if (!ini.contains(k))
            return;
        // An unquoted value with commas (a password hash written by hand)
        // reads as a list: put it back together.
        const QVariant v = ini.value(k);
        item = (v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(','))
                                                      : v.toString()).trimmed();
    };

    QString install;
    read("paths/installFolder", install);
    setInstallFolder(work.absoluteFilePath(install));

    read("update/server", g.updateServer);
    read("update/updater", g.updaterCommand);
    read("registration/dbComponent", g.registerDbCommand);
    read("registration/sheetComponent", g.registerSheetCommand);
    read("programs/browser", g.browserCommand);
    read("programs/workbookViewer", g.workbookViewer);
    read("security/adminPasswordHash", g.adminPasswordHash);
    // The default ODBC password is a secret: it comes from the environment,
    // never from a file of ours.
    g.gcDbPassword = qEnvironmentVariable("BUDGET_ODBC_PASSWORD");
}

bool startCommand(const QString &command, const QStringList &extraArguments)
{
    QStringList words = QProcess::splitCommand(command.trimmed());
    if (words.isEmpty())
        return false;
    const QString program = words.takeFirst();
    return seam::launcher().startDetached(program, words + extraArguments);
}

} // namespace shell
