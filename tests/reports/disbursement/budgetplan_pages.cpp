// Writes the spending plan page of every department and main activity of
// the demo year, in both layouts, into a folder, filled as the dialog fills
// it (the department's name, the main activity's name and the names of its
// project): <department>_<main activity>_<months|categories>.html. For
// budgetplan_sweep.py, which prints them all and checks the sheets. Beside
// each page, <name>.rows: for each row of its table below the headings
// (group rows and sub-activities, in order), the sheet on which the page
// expects LibreOffice to print it, its lines, 1 when it breaks across
// sheets (else 0), and its sub-activity's id ("-" for a group row).
//
//     budgetplan_pages <folder>
//
// With --long-names, instead: the pages of plans of 2 to 60 sub-activities
// whose names wrap to many lines (longnames.h), added to the fixture year,
// long_<count>_<months|categories>.html.
//
//     budgetplan_pages --long-names <folder>
#include "longnames.h"
#include "planinput.h"
#include "reportfixture.h"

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

namespace {

// Writes the pages of the main activity `code` in the department, both
// layouts, as <name>_<months|categories>.html in the folder, over the
// connection; the number of pages written (a layout without rows writes
// none), or -1 when a file cannot be written.
int writePages(DB_MIS1 &conn, const QString &year, const QString &code, const QString &dep, const QString &folder,
               const QString &name)
{
    int written = 0;
    for (bool spendingPlan : {true, false}) {
        const budgetplan::PageInput input = planinput::read(conn, spendingPlan, year, code, dep);
        if (input.rows.isEmpty())
            continue;
        QFile file(folder + QStringLiteral("/%1_%2.html")
                                .arg(name, spendingPlan ? QStringLiteral("months") : QStringLiteral("categories")));
        if (!file.open(QIODevice::WriteOnly) || file.write(toCp874(budgetplan::page(input))) < 0) {
            QTextStream(stderr) << "cannot write " << file.fileName() << "\n";
            return -1;
        }
        const budgetplan::PrintedTable table = budgetplan::printedTable(input);
        QStringList rows;
        qsizetype r = 0;
        const auto addRow = [&](const QString &id) {
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(table.sheetOf.value(r))
                        .arg(table.rowLines.value(r))
                        .arg(table.broken.value(r) ? 1 : 0)
                        .arg(id);
            ++r;
        };
        QString previous;
        for (const Row &sub : std::as_const(input.rows)) {
            const QString id = QZ_ASSTRING(sub.value(1));
            // A group row before each sub-activity whose main activity differs.
            if (!spendingPlan && (r == 0 || id.left(8) != previous.left(8)))
                addRow(QStringLiteral("-"));
            addRow(id);
            previous = id;
        }
        QFile sidecar(file.fileName().chopped(5) + QStringLiteral(".rows"));
        if (!sidecar.open(QIODevice::WriteOnly) || sidecar.write(rows.join(u'\n').toUtf8() + '\n') < 0) {
            QTextStream(stderr) << "cannot write " << sidecar.fileName() << "\n";
            return -1;
        }
        ++written;
    }
    return written;
}

int demoPages(const QString &folder)
{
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
        const int pages = writePages(conn, year, code, dep, folder, dep + u'_' + code);
        if (pages < 0)
            return 1;
        written += pages;
    }
    QTextStream(stdout) << pairs.size() << " pairs, " << written << " pages\n";
    return 0;
}

int longNamePages(const QString &folder)
{
    int written = 0;
    for (int count = 2; count <= 60; ++count) {
        FixtureYear year{TestDb::SQLite};
        QString error;
        if (!year.ok() || !longnames::addPlan(year, count, &error)) {
            QTextStream(stderr) << "fixture year: " << year.error() << error << "\n";
            return 1;
        }
        shell::resetSharedState();
        DB_MIS1 conn;
        const int pages = writePages(conn, QStringLiteral("2562"), longnames::kMainActivity, longnames::kDepartment,
                                     folder, QStringLiteral("long_%1").arg(count, 2, 10, QLatin1Char('0')));
        if (pages < 0)
            return 1;
        written += pages;
    }
    QTextStream(stdout) << written << " pages\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const bool longNames = argc == 3 && QLatin1String(argv[1]) == QLatin1String("--long-names");
    if (argc != 2 && !longNames) {
        QTextStream(stderr) << "usage: budgetplan_pages [--long-names] <folder>\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[argc - 1]);
    if (!QDir().mkpath(folder)) {
        QTextStream(stderr) << "cannot make " << folder << "\n";
        return 1;
    }
    return longNames ? longNamePages(folder) : demoPages(folder);
}
