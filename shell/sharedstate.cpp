/*
 * Holds the single SharedState behind shell::state(), which fills it lazily on first access.
 * resetSharedState also points the database layer's budget-year and ODBC-login callbacks at it.
 * setInstallFolder and setWorkingBudgetYear keep the derived fields in step with the values they
 * change.
 */
#include "shell/sharedstate.h"

#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/odbc.h"

#include <QDir>

namespace shell {

namespace {
SharedState g_state;
bool g_initialised = false;
} // namespace

SharedState &state()
{
    // The first access initialises the state, so no caller sees the bare struct defaults without
    // the install folder and callbacks.
    if (!g_initialised)
        resetSharedState();
    return g_state;
}

void resetSharedState()
{
    // This is set before the reset because setInstallFolder below calls state() again, which would
    // otherwise call resetSharedState once more.
    g_initialised = true;
    g_state = SharedState();
    g_state.updateServer = QStringLiteral("127.0.0.1");
    g_state.browserCommand = QStringLiteral("xdg-open");
    g_state.workbookViewer = QStringLiteral("xdg-open");
    setInstallFolder(QDir::currentPath());
    // DB_MIS1 picks its database from the working budget year.
    dbaccess::setBudgetYearSource([] { return g_state.gcBudgetYear; });
    // The ODBC routines reach the source of the settings DSN, USER and PASSWORD.
    dbaccess::setOdbcLoginSource(
        [] { return dbaccess::OdbcLogin{g_state.gcDsn, g_state.gcDbUser, g_state.gcDbPassword}; });
}

void setInstallFolder(const QString &folder)
{
    QString install = QDir::cleanPath(QDir(folder).absolutePath());
    if (!install.endsWith(QLatin1Char('/')))
        install += QLatin1Char('/');
    SharedState &g = state();
    g.installFolder = install;
    g.gcMainPath = install;
    g.gcDataPath = install + QStringLiteral("datas/");
    g.gcReportPath = install + QStringLiteral("reports/");
    g.updaterCommand = install + QStringLiteral("TLX_UG1");
}

bool yearReadOnlyRule(const QString &budgetYear, const QString &userId)
{
    const SharedState &g = state();
    if (budgetYear == g.gcCurBudgetYear)
        return false;
    if (userId == QLatin1String("00000"))
        return false;
    return true;
}

void setWorkingBudgetYear(const QString &year)
{
    SharedState &g = state();
    g.gcBudgetYear = year;
    // The flag is recomputed on every year change, so moving to a past year makes saves refuse for
    // any user other than "00000".
    g.glYearReadOnly = yearReadOnlyRule(year, g.gcUserId);
}

} // namespace shell
