// Writes the spending plan page of every department and main activity of
// the demo year, in both layouts, into a folder, filled as the dialog fills
// it (the department's name, the main activity's name and the names of its
// project): <department>_<main activity>_<months|categories>.html. For
// budgetplan_sweep.py, which prints them all and checks the sheets.
//
//     budgetplan_pages <folder>
#include "db/testing/testdb.h"
#include "foundation/cp874.h"
#include "foundation/dbaccess/query.h"
#include "foundation/numbers.h"
#include "foundation/sqltext.h"
#include "reports/disbursement/budgetplanpage.h"
#include "shell/sharedstate.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

using budgetdb::TestDb;

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: budgetplan_pages <folder>\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        QTextStream(stderr) << "cannot make " << folder << "\n";
        return 1;
    }
    TestDb db(TestDb::SQLite, TestDb::Demo);
    if (!db.ok()) {
        QTextStream(stderr) << "demo year: " << db.error() << "\n";
        return 1;
    }
    shell::resetSharedState();
    const QString year = shell::state().gcBudgetYear;
    DB_MIS1 conn;
    const RowSet pairs = QZ_SQLSELECTDBTOARRAY(
        QStringLiteral("select distinct substring(Act_Id,1,8), Dep_Id from mis.Activity where Budget_Year=")
            + QZ_SQLSTRING(year) + QStringLiteral(" order by 2, 1"),
        &conn, {}, false);
    int written = 0;
    for (const Row &pair : pairs) {
        const QString code = QZ_ASSTRING(pair.value(0));
        const QString dep = QZ_ASSTRING(pair.value(1));
        const Row department = QZ_SQLSELECTTOARRAY(
            QStringLiteral("select Dep_Id, Dep_Name from mis.Department where Dep_Id=") + QZ_SQLSTRING(dep), &conn, {},
            false);
        const Row activity = QZ_SQLSELECTTOARRAY(
            QStringLiteral("select ActivityType_Name from mis.v_Activity1 where substring(Act_Id,1,8)=")
                + QZ_SQLSTRING(code) + QStringLiteral(" and Dep_Id=") + QZ_SQLSTRING(dep),
            &conn, {}, false);
        const Row names = QZ_SQLSELECTTOARRAY(
            QStringLiteral("select * from  mis.v_ProjectType where  ProjectType_Id=") + QZ_SQLSTRING(code.mid(1, 5)),
            &conn, {}, false);
        for (bool spendingPlan : {true, false}) {
            budgetplan::PageInput input;
            input.spendingPlan = spendingPlan;
            input.budgetYear = year;
            input.mainActivityCode = code;
            input.mainActivityName = QZ_ASSTRING(activity.value(0));
            input.departmentName = QZ_ASSTRING(department.value(1));
            input.rows = QZ_SQLSELECTDBTOARRAY(budgetplan::subActivitySql(spendingPlan, year, code, dep), &conn, {},
                                               false);
            if (input.rows.isEmpty())
                continue;
            if (!names.isEmpty()) {
                input.projectName = QZ_ASSTRING(names.value(1));
                input.outputName = QZ_ASSTRING(names.value(2));
                input.planName = QZ_ASSTRING(names.value(3));
            }
            QFile file(folder + QStringLiteral("/%1_%2_%3.html")
                                    .arg(dep, code, spendingPlan ? QStringLiteral("months")
                                                                 : QStringLiteral("categories")));
            if (!file.open(QIODevice::WriteOnly) || file.write(toCp874(budgetplan::page(input))) < 0) {
                QTextStream(stderr) << "cannot write " << file.fileName() << "\n";
                return 1;
            }
            ++written;
        }
    }
    QTextStream(stdout) << pairs.size() << " pairs, " << written << " pages\n";
    return 0;
}
