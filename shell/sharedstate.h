#pragma once
// The process-wide values that the forms of every layer read: working and
// current budget year, the read-only flag for a past year, the logged-in
// user, the report folder, the settings of the installation, the
// expense-category list loaded at start, the expense items handed from the
// disbursement list to its entry dialog, the budget-type letter sets and the
// names of the budget sources.
//
//     #include "shell/sharedstate.h"
//     const SharedState &g = shell::state();
//     QString sql = "... Budget_Year=" + QZ_SQLSTRING(g.gcBudgetYear);
//     if (g.glYearReadOnly) { ... refuse the save ... }
//
// Writers: MAINWINDOW::PREINIT (settings, gaPaidSubType, gcBudgetYear, letter
// sets), the login (user items, glYearReadOnly), the budget-year dialog
// (gcBudgetYear, glYearReadOnly) and the disbursement list (gaPaidGItem).
// Everyone else only reads. One GUI thread; nothing locks.
//
// Tests call shell::resetSharedState() to start from the initial values.
#include "foundation/value.h"

#include <QString>
#include <QStringList>

struct SharedState
{
    // Budget years: four-character Buddhist-era texts.
    QString gcCurBudgetYear = QStringLiteral("2562"); // current budget year, fixed
    QString gcBudgetYear = QStringLiteral("2562");    // working budget year
    bool glYearReadOnly = false;                      // past year: saves refuse

    // The logged-in user.
    QString gcUserId = QStringLiteral("00000");
    QString gcUserName = QStringLiteral("Administrator");
    QString gcUserRight = QString(50, QLatin1Char('*'));

    // Settings file "Tarvolunex.Dat" (keys Main, Data, Report, DSN, USER,
    // PASSWORD, DATABASE, OWNER). The folder defaults live in the
    // installation folder; gcReportPath is used as a prefix and ends with "/".
    QString gcMainPath;
    QString gcDataPath;
    QString gcReportPath;
    QString gcDsn = QStringLiteral("MIS1");
    QString gcDbUser = QStringLiteral("plan_user");
    QString gcDbPassword;                       // default: environment BUDGET_ODBC_PASSWORD
    QString gcDbName = QStringLiteral("MIS1");
    QString gcDbOwner = QStringLiteral("mis");

    // Expense categories, rows {PaidSubType_name, PaidSubType_id}.
    RowSet gaPaidSubType;
    // Expense items for the disbursement entry dialog, rows {PGI_NAME, PGI_ID}.
    RowSet gaPaidGItem;

    // Budget-type letter sets.
    QString gcIncomeLimitActTypes = QStringLiteral("-");
    QString gcGfCodeActTypes = QStringLiteral("1DEFGHMN");
    QString gcNoGfCodeActTypes = QStringLiteral("2345ABCIJKLOPZ");
    QString gcIncActTypes = QStringLiteral("('1','2','4','B')");

    // Names of budget sources 1 to 7.
    QStringList gaBudgetSourceNames = {
        QStringLiteral("งบประมาณแผ่นดิน"), QStringLiteral("งบ บกศ."),
        QStringLiteral("งบ กศ.บป."),       QStringLiteral("งบ กศ.นบ."),
        QStringLiteral("งบ บัณฑิต"),        QStringLiteral("งบ รป.บ."),
        QStringLiteral("งบ รป.ม.")};

    // Process-wide switch that hides rows marked as deleted in in-memory row
    // stores. Start-up turns it on; the budget-type editor turns it off and on
    // again around its own work.
    bool hideDeletedRows = false;

    // Settings of this Linux installation, from "budgetcontrol.ini" in the
    // working folder (shell/programsettings.h), read once at start.
    QString installFolder;        // holds Server.dat, Update.ver, the updater; ends with "/"
    QString updateServer;         // update server: host[:port]
    QString updaterCommand;       // started when an update is due
    QString registerDbCommand;    // first-run registration commands (empty: none)
    QString registerSheetCommand;
    QString browserCommand;       // opens the HTML report
    QString workbookViewer;       // opens filled workbooks
    QString adminPasswordHash;    // libsodium hash of the administrator password
};

namespace shell {

// The one instance.
SharedState &state();

// Back to the initial values. The folder items are derived from the current
// working folder (the default installation folder).
void resetSharedState();

// Sets the installation folder (made absolute, ending with "/") and the
// defaults that live in it: gcMainPath, gcDataPath ("datas/"), gcReportPath
// ("reports/") and the updater ("TLX_UG1").
void setInstallFolder(const QString &folder);

// The read-only rule for a working year and a user code: FALSE when the year
// equals the current budget year exactly, or else when the user is "00000";
// otherwise TRUE.
bool yearReadOnlyRule(const QString &budgetYear, const QString &userId);

// Sets gcBudgetYear and recomputes glYearReadOnly for the logged-in user.
void setWorkingBudgetYear(const QString &year);

} // namespace shell
