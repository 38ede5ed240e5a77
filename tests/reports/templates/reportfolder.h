#pragma once
// The demo year of a test that fills reports: its databases (SQLite), the
// report folder <workdir>/reports/ holding every template the build made
// (build/reports_out/) and set as the program's (shell::state().
// gcReportPath), and a folder under build/report_samples/ where the test
// leaves what it made for a look. The shared state is reset at both ends.
//
//     m_year = std::make_unique<DemoReportYear>(QStringLiteral("printed/"));
//     BUDGETDB_REQUIRE(m_year->db);
//     QVERIFY2(m_year->ready(), qPrintable(m_year->error));
#include "db/testing/testdb.h"
#include "shell/sharedstate.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

struct DemoReportYear
{
    // demoScale: the size of the demo year (db/demo.h), 1 by default.
    explicit DemoReportYear(const QString &samplesFolder, int demoScale = 1)
        : db(budgetdb::TestDb::SQLite, budgetdb::TestDb::Demo, demoScale)
    {
        shell::resetSharedState();
        if (!db.ok())
            return;
        const QString reports = db.workdir() + QStringLiteral("/reports/");
        const QString made =
            qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/report_samples/") + samplesFolder;
        if (!QDir().mkpath(reports) || !QDir().mkpath(made)) {
            error = QStringLiteral("cannot make ") + reports + QStringLiteral(" or ") + made;
            return;
        }
        const QDir built(qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/reports_out"));
        const QStringList names = built.entryList({QStringLiteral("*.xlsx")}, QDir::Files);
        if (names.isEmpty()) {
            error = built.path() + QStringLiteral(" holds no templates");
            return;
        }
        for (const QString &name : names) {
            if (!QFile::copy(built.filePath(name), reports + name)) {
                error = QStringLiteral("cannot copy ") + built.filePath(name);
                return;
            }
        }
        shell::state().gcReportPath = reports;
        folder = reports;
        samples = made;
    }
    ~DemoReportYear() { shell::resetSharedState(); }
    DemoReportYear(const DemoReportYear &) = delete;
    DemoReportYear &operator=(const DemoReportYear &) = delete;

    bool ready() const { return !folder.isEmpty(); }

    budgetdb::TestDb db;
    QString folder;  // the report folder, ending in "/"
    QString samples; // the folder for what the test leaves, ending in "/"
    QString error;   // why the folders are not ready
};
