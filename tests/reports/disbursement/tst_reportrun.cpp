// The report run on its own: row planning, the guarded opening and what its
// failures say, the clean-up on every path, the connection by year and the
// refusal to read without one, select by field names, and the merge of
// disbursed sums.
#include "reportfixture.h"

#include "foundation/dbaccess/connectionpool.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/testing/fulldisk.h"
#include "foundation/testing/memorylimit.h"
#include "foundation/testing/lockfiles.h"
#include "foundation/testing/scripted.h"
#include "foundation/xlsx/cellref.h"
#include "foundation/xlsx/package.h"
#include "foundation/xlsx/reader.h"
#include "hostiletemplates.h"
#include "reports/common/reportrun.h"
#include "reports/disbursement/reportsql.h"
#include "reports/disbursement/rowconventions.h"
#include "shell/sharedstate.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSysInfo>
#include <QTest>

#include <algorithm>
#include <optional>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

// Qt connections in use: open ones minus the idle PostgreSQL connections
// the pool keeps for reuse (they belong to no object).
static int connectionsInUse()
{
    return int(QSqlDatabase::connectionNames().size()) - dbconn::idleCount();
}

using budgetdb::TestDb;

class TstReportRun : public QObject
{
    Q_OBJECT

private slots:
    void planRows_data();
    void planRows();
    void cleanUpOnEveryPath_data();
    void cleanUpOnEveryPath();
    void openFailures_data();
    void openFailures();
    void outOfMemory_data();
    void outOfMemory();
    void fullDiskWhileSaving_data();
    void fullDiskWhileSaving();
    void lockBesideCopy_data();
    void lockBesideCopy();
    void connectionByYear_data();
    void connectionByYear();
    void readBeforeConnecting();
    void selectByNames_data();
    void selectByNames();
    void merge_data();
    void merge();
    void perIdPrefix_data();
    void perIdPrefix();
    void subActivitySums_data();
    void subActivitySums();
    void percent_data();
    void percent();
    void satangSums_data();
    void satangSums();
    void satangSumTexts();
};

void TstReportRun::planRows_data()
{
    QTest::addColumn<int>("planned");
    QTest::addColumn<int>("markerRow");
    QTest::newRow("fewer than prepared") << 3 << 12;
    QTest::newRow("exactly prepared") << 7 << 12;
    QTest::newRow("one more") << 8 << 13;
    QTest::newRow("many more") << 107 << 112;
}

void TstReportRun::planRows()
{
    QFETCH(int, planned);
    QFETCH(int, markerRow);
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    QDialog dialog;
    ReportRun::execute(&dialog, nullptr, [&](ReportRun &run) {
        QVERIFY(run.open("BGReport1.xls", "BGReport1_p.xls"));
        run.planRows(6, planned, 7);
        run.sheet().SETCELLS(2, 1, ReportRun::asOfHeading("  15/05/2562 "));
        run.show();
    });
    QVERIFY(ui.boxes.shown.isEmpty());
    xlsx::Reader book(year.reportFolder() + "BGReport1_p.xlsx");
    QVERIFY(book.isOpen());
    QCOMPARE(book.value(markerRow, FixtureYear::markerColumn()), QVariant(FixtureYear::markerText()));
    QCOMPARE(book.value(2, 1), QVariant(QStringLiteral("ข้อมูล ณ วันที่ : 15/05/2562")));
    // Inserted rows carry the prepared rows' formats.
    QCOMPARE(book.numberFormat(markerRow - 1, 3), QStringLiteral("#,##0.00"));
    QCOMPARE(book.numberFormat(markerRow - 1, 8), QStringLiteral("0.00"));
}

// Whatever ends the run, the print button is enabled again and the run's
// connection is closed.
void TstReportRun::cleanUpOnEveryPath_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("copyWritten");
    QTest::newRow("no data") << 0 << QStringList{"ไม่พบข้อมูลที่ต้องการ!"} << false;
    QTest::newRow("working copy open") << 1 << QStringList{"คุณเปิดรายงานนี้ค้างไว้! กรุณาปิดก่อนนะครับ"} << false;
    QTest::newRow("template missing") << 2 << QStringList{"ไม่พบแบบฟอร์มรายงาน Missing.xlsx ในโฟลเดอร์รายงาน "} << false;
    // The workbook was never saved: no working copy (nor its temporary copy).
    QTest::newRow("error after opening") << 3 << QStringList() << false;
    QTest::newRow("shown") << 4 << QStringList() << true;
}

void TstReportRun::cleanUpOnEveryPath()
{
    QFETCH(int, path);
    QFETCH(QStringList, boxes);
    QFETCH(bool, copyWritten);
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    if (path == 1) {
        QFile lock(year.reportFolder() + ".~lock.BGReport1_p.xlsx#");
        QVERIFY(lock.open(QIODevice::WriteOnly));
    }
    QDialog dialog;
    dialog.setObjectName("REPORTDIALOG");
    auto *button = new QPushButton(&dialog);
    const int connectionsBefore = connectionsInUse();
    bool disabledDuringRun = false;
    int connectionsDuringRun = 0;

    ReportRun::execute(&dialog, button, [&](ReportRun &run) {
        disabledDuringRun = !button->isEnabled();
        run.connectByYear();
        const RowSet rows = run.select("select act_id from mis.Activity where act_id='none'");
        connectionsDuringRun = connectionsInUse();
        if (path == 0 && rows.isEmpty())
            return run.noData();
        if (!run.open(path == 2 ? "Missing.xls" : "BGReport1.xls", "BGReport1_p.xls"))
            return;
        run.sheet().SETCELLS(5, 1, "x");
        if (path == 3)
            run.sheet().SETCELLS(0, 1, "outside the sheet"); // raises
        run.show();
    });

    QVERIFY(disabledDuringRun);
    QVERIFY(button->isEnabled());
    QCOMPARE(connectionsDuringRun, connectionsBefore + 1);
    QCOMPARE(connectionsInUse(), connectionsBefore);
    if (path == 3) {
        // The error reaches the user as a box of its own, not the event loop.
        QCOMPARE(ui.boxes.shown.size(), 1);
        QCOMPARE(ui.boxes.shown[0].kind, seam::BoxKind::Error);
        QCOMPARE(ui.boxes.shown[0].ownerName, QStringLiteral("REPORTDIALOG"));
        QVERIFY(ui.launcher.started.isEmpty());
    } else if (path == 2) {
        // The missing template by name, with the report folder.
        QCOMPARE(ui.boxes.texts(), QStringList{boxes[0] + QDir(year.reportFolder()).absolutePath()});
        QCOMPARE(ui.boxes.shown[0].ownerName, QStringLiteral("REPORTDIALOG"));
    } else {
        if (path == 1) // the lock names nobody: the box names the copy and the lock
            boxes = QStringList{lockfiles::unknownHolderBox(year.reportFolder() + "BGReport1_p.xlsx",
                                                            year.reportFolder() + ".~lock.BGReport1_p.xlsx#")};
        QCOMPARE(ui.boxes.texts(), boxes);
        if (!boxes.isEmpty())
            QCOMPARE(ui.boxes.shown[0].ownerName, QStringLiteral("REPORTDIALOG"));
    }
    QCOMPARE(QFile::exists(year.reportFolder() + "BGReport1_p.xlsx"), copyWritten);
    QCOMPARE(QDir(year.reportFolder()).entryList({QStringLiteral(".BGReport1_p.xlsx.*")}, QDir::Files | QDir::Hidden),
             QStringList());
    QCOMPARE(ui.launcher.started.size(), path == 4 ? 1 : 0);
}

// Each failure of the opening says what failed; nothing is written and the
// button comes back.
void TstReportRun::openFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("box");
    QTest::newRow("working copy open in LibreOffice")
        << "lock"
        << "คุณเปิดรายงานนี้ค้างไว้! กรุณาปิดก่อนนะครับ\nไฟล์ที่เปิดค้างอยู่\n%1/BGReport1_p.xlsx\n"
           "ไม่ทราบว่าผู้ใดเปิดอยู่\nหากไม่มีผู้ใดเปิดไฟล์นี้อยู่ ให้ลบไฟล์ล็อก\n%1/.~lock.BGReport1_p.xlsx#\nแล้วสั่งพิมพ์ใหม่";
    QTest::newRow("template is no workbook")
        << "broken" << "แบบฟอร์มรายงาน BGReport1.xlsx ในโฟลเดอร์รายงาน %1 เสียหายหรือเปิดอ่านไม่ได้";
    QTest::newRow("template nested 30,000 deep")
        << "deep" << "แบบฟอร์มรายงาน BGReport1.xlsx ในโฟลเดอร์รายงาน %1 เสียหายหรือเปิดอ่านไม่ได้";
    QTest::newRow("template that expands to a gigabyte")
        << "expanding" << "แบบฟอร์มรายงาน BGReport1.xlsx ในโฟลเดอร์รายงาน %1 เสียหายหรือเปิดอ่านไม่ได้";
    QTest::newRow("template with a name XML cannot carry in its document properties")
        << "odd name" << "แบบฟอร์มรายงาน BGReport1.xlsx ในโฟลเดอร์รายงาน %1 เสียหายหรือเปิดอ่านไม่ได้";
    QTest::newRow("disk full")
        << "full" << "พื้นที่ดิสก์เต็ม ไม่สามารถเขียนไฟล์รายงาน BGReport1_p.xlsx ลงในโฟลเดอร์รายงาน %1 ได้ "
                     "กรุณาลบไฟล์ที่ไม่ใช้ออกจากดิสก์นั้นแล้วลองใหม่อีกครั้ง";
    QTest::newRow("working copy is a folder")
        << "folder copy" << "ไม่สามารถเขียนไฟล์รายงาน BGReport1_p.xlsx ลงในโฟลเดอร์รายงาน %1 ได้ กรุณาตรวจสอบสิทธิ์การเขียนโฟลเดอร์";
    QTest::newRow("working copy read-only")
        << "readonly copy" << "ไม่สามารถเขียนไฟล์รายงาน BGReport1_p.xlsx ลงในโฟลเดอร์รายงาน %1 ได้ กรุณาตรวจสอบสิทธิ์การเขียนโฟลเดอร์";
    QTest::newRow("report folder read-only")
        << "readonly folder" << "ไม่สามารถเขียนไฟล์รายงาน BGReport1_p.xlsx ลงในโฟลเดอร์รายงาน %1 ได้ กรุณาตรวจสอบสิทธิ์การเขียนโฟลเดอร์";
}

void TstReportRun::openFailures()
{
    QFETCH(QString, failure);
    QFETCH(QString, box);
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    const QString folder = year.reportFolder();
    const QString copy = folder + "BGReport1_p.xlsx";
    if (failure == "lock") {
        QFile lock(folder + ".~lock.BGReport1_p.xlsx#");
        QVERIFY(lock.open(QIODevice::WriteOnly));
    } else if (failure == "broken") {
        QFile t(folder + "BGReport1.xlsx");
        QVERIFY(t.open(QIODevice::WriteOnly | QIODevice::Truncate));
        t.write("not a workbook");
    } else if (failure == "deep") {
        QVERIFY(hostile::writeDeep(folder + "BGReport1.xlsx", folder + "BGReport1.xlsx", "xl/worksheets/sheet1.xml", 30000));
    } else if (failure == "expanding") {
        QVERIFY(hostile::writeExpanding(folder + "BGReport1.xlsx", folder + "BGReport1.xlsx", {{1024, 4096}}));
    } else if (failure == "odd name") { // U+FFFF in an element's name: no value to mend
        xlsx::Package package = xlsx::Package::fromFile(folder + "BGReport1.xlsx");
        std::string *core = package.find("docProps/core.xml");
        QVERIFY(core);
        const size_t end = core->find("</cp:coreProperties>");
        QVERIFY(end != std::string::npos);
        core->insert(end, "<cp:x\xEF\xBF\xBF>1</cp:x\xEF\xBF\xBF>");
        package.save(folder + "BGReport1.xlsx");
    } else if (failure == "readonly copy") {
        QFile c(copy);
        QVERIFY(c.open(QIODevice::WriteOnly));
        c.write("old");
        c.close();
        QVERIFY(c.setPermissions(QFile::ReadOwner));
    } else if (failure == "folder copy") {
        QVERIFY(QDir().mkpath(copy));
    } else if (failure == "full") {
        QFile c(copy);
        QVERIFY(c.open(QIODevice::WriteOnly));
        c.write("old");
    } else {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    // Root writes whatever the permissions say: nothing to refuse then.
    bool refused = true;
    if (failure.startsWith("readonly")) {
        QFile probe(failure == "readonly copy" ? copy : folder + "probe");
        refused = !probe.open(QIODevice::Append);
        probe.close();
        if (failure == "readonly folder")
            QFile::remove(folder + "probe");
    }
    ScriptedSeams ui;
    QDialog dialog;
    auto *button = new QPushButton(&dialog);
    bool opened = true;
    std::optional<FullDisk> full; // no file of the process may grow: a full disk
    if (failure == "full")
        full.emplace(rlim_t(0));
    ReportRun::execute(&dialog, button, [&](ReportRun &run) {
        opened = run.open("BGReport1.xls", "BGReport1_p.xls");
        if (opened) {
            run.planRows(6, 20, 3); // the row edits walk the sheet's elements
            run.show();
        }
    });
    full.reset();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    if (!refused)
        QSKIP("this user may write into read-only files and folders");
    QVERIFY(!opened);
    QCOMPARE(ui.boxes.texts(), QStringList{box.contains("%1") ? box.arg(QDir(folder).absolutePath()) : box});
    QVERIFY(ui.launcher.started.isEmpty());
    QVERIFY(button->isEnabled());
    if (failure == "readonly copy" || failure == "full") {
        QFile c(copy);
        QVERIFY(c.open(QIODevice::ReadOnly));
        QCOMPARE(c.readAll(), QByteArray("old"));
    } else if (failure == "folder copy") {
        QVERIFY(QFileInfo(copy).isDir());
    } else if (failure != "lock") {
        QVERIFY(!QFile::exists(copy));
    }
}

// Running out of memory while the workbook is opened, filled or saved shows
// a Thai box that says so (not "std::bad_alloc"), nothing is shown in the
// viewer, the previous report stays as it was and no temporary file is left.
void TstReportRun::outOfMemory_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("opening") << "opening";
    QTest::newRow("filling") << "filling";
    QTest::newRow("saving") << "saving";
}

void TstReportRun::outOfMemory()
{
    QFETCH(QString, when);
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    const QString folder = year.reportFolder();
    if (when == "opening") // a picture of 256 MB: within the bounds, but it takes the memory
        QVERIFY(hostile::writeExpanding(folder + "BGReport1.xlsx", folder + "BGReport1.xlsx", {{256}}));
    const QString copy = folder + "BGReport1_p.xlsx";
    QVERIFY(lockfiles::write(copy, "the previous report"));
    ScriptedSeams ui;
    QDialog dialog;
    dialog.setObjectName("REPORTDIALOG");
    auto *button = new QPushButton(&dialog);
    bool limited = true;
    ReportRun::execute(&dialog, button, [&](ReportRun &run) {
        std::optional<MemoryLimit> limit;
        if (when == "opening") {
            limit.emplace();
            limited = limit->active();
        }
        if (!run.open("BGReport1.xls", "BGReport1_p.xls"))
            return;
        run.sheet().SETCELLS(5, 1, QStringLiteral("ข้อความ"));
        if (when == "filling") {
            limit.emplace();
            limited = limit->active();
            for (int r = 6; r <= xlsx::kMaxRows; ++r)
                for (int c = 1; c <= 64; ++c)
                    run.sheet().SETCELLS(r, c, QStringLiteral("แถว %1 คอลัมน์ %2 ของรายงานที่ยาว").arg(r).arg(c));
        }
        if (when == "saving") {
            limit.emplace();
            limited = limit->active();
        }
        run.show();
    });
    QVERIFY(limited);
    QCOMPARE(ui.boxes.texts(), QStringList{ReportRun::outOfMemoryText()});
    QCOMPARE(ui.boxes.shown[0].kind, seam::BoxKind::Error);
    QCOMPARE(ui.boxes.shown[0].ownerName, QStringLiteral("REPORTDIALOG"));
    QVERIFY(ui.launcher.started.isEmpty());
    QVERIFY(button->isEnabled());
    QFile kept(copy);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("the previous report"));
    QCOMPARE(QDir(folder).entryList({QStringLiteral(".BGReport1_p.xlsx.*")}, QDir::Files | QDir::Hidden),
             QStringList());
}

void TstReportRun::fullDiskWhileSaving_data()
{
    QTest::addColumn<int>("room"); // bytes a file may still grow to
    QTest::newRow("no room") << 0;
    QTest::newRow("part written") << 4096;
}

// The disk fills up while the filled report is saved: the box says that the
// disk is full (as at the opening), the previous report stays as it was, no
// temporary file is left and nothing is shown; the button comes back.
void TstReportRun::fullDiskWhileSaving()
{
    QFETCH(int, room);
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    const QString folder = year.reportFolder();
    const QString copy = folder + "BGReport1_p.xlsx";
    const QByteArray previous(64 * 1024, 'p'); // larger than the room left
    QVERIFY(lockfiles::write(copy, previous));
    ScriptedSeams ui;
    QDialog dialog;
    dialog.setObjectName("REPORTDIALOG");
    auto *button = new QPushButton(&dialog);
    bool opened = false;
    ReportRun::execute(&dialog, button, [&](ReportRun &run) {
        opened = run.open("BGReport1.xls", "BGReport1_p.xls");
        if (!opened)
            return;
        run.planRows(6, 400, 7);
        for (int r = 6; r < 406; ++r)
            run.sheet().SETCELLS(r, 2, QStringLiteral("คณะวิทยาศาสตร์และเทคโนโลยี แถวที่ %1").arg(r));
        FullDisk full{rlim_t(room)};
        QVERIFY(full.active());
        run.show();
    });
    QVERIFY(opened);
    QCOMPARE(ui.boxes.texts(),
             QStringList{QStringLiteral("พื้นที่ดิสก์เต็ม ไม่สามารถเขียนไฟล์รายงาน BGReport1_p.xlsx ลงในโฟลเดอร์รายงาน %1 ได้ "
                                        "กรุณาลบไฟล์ที่ไม่ใช้ออกจากดิสก์นั้นแล้วลองใหม่อีกครั้ง")
                             .arg(QDir(folder).absolutePath())});
    QCOMPARE(ui.boxes.shown[0].kind, seam::BoxKind::Error);
    QVERIFY(ui.launcher.started.isEmpty());
    QVERIFY(button->isEnabled());
    QFile kept(copy);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QVERIFY(kept.readAll() == previous);
    QCOMPARE(QDir(folder).entryList({QStringLiteral(".BGReport1_p.xlsx.*")}, QDir::Files | QDir::Hidden),
             QStringList());
}

// A lock beside the working copy: one that a crashed viewer left on this
// machine is removed and the report prints; a live one stops the report with
// the copy and who holds it.
void TstReportRun::lockBesideCopy_data()
{
    QTest::addColumn<QString>("lockName");
    QTest::addColumn<QByteArray>("lock");
    QTest::addColumn<bool>("held");   // a process here holds the copy open
    QTest::addColumn<QString>("box"); // %1 the report folder, %2 this login, %3 this machine; empty: printed

    const QString lo = QStringLiteral(".~lock.BGReport1_p.xlsx#");
    const QString me = QStringLiteral("\x01"), here = QStringLiteral("\x02"); // filled in by the test
    QTest::newRow("stale: left by a viewer that crashed here")
        << lo << lockfiles::libreOffice(QString(), me, here) << false << QString();
    QTest::newRow("live: the viewer here holds the copy")
        << lo << lockfiles::libreOffice(QString(), me, here) << true
        << "คุณเปิดรายงานนี้ค้างไว้! กรุณาปิดก่อนนะครับ\nไฟล์ที่เปิดค้างอยู่\n%1/BGReport1_p.xlsx\n"
           "เปิดอยู่โดย %2\nที่เครื่อง %3";
    QTest::newRow("live: another machine")
        << lo << lockfiles::libreOffice("สมชาย ใจดี", "somchai", "pc-finance-02") << false
        << "คุณเปิดรายงานนี้ค้างไว้! กรุณาปิดก่อนนะครับ\nไฟล์ที่เปิดค้างอยู่\n%1/BGReport1_p.xlsx\n"
           "เปิดอยู่โดย สมชาย ใจดี (somchai)\nที่เครื่อง pc-finance-02\n"
           "หากไม่มีผู้ใดเปิดไฟล์นี้อยู่ ให้ลบไฟล์ล็อก\n%1/.~lock.BGReport1_p.xlsx#\nแล้วสั่งพิมพ์ใหม่";
    QTest::newRow("live: Excel")
        << "~$BGReport1_p.xlsx" << lockfiles::excel("สมชาย") << false
        << "คุณเปิดรายงานนี้ค้างไว้! กรุณาปิดก่อนนะครับ\nไฟล์ที่เปิดค้างอยู่\n%1/BGReport1_p.xlsx\n"
           "เปิดอยู่โดย สมชาย\n"
           "หากไม่มีผู้ใดเปิดไฟล์นี้อยู่ ให้ลบไฟล์ล็อก\n%1/~$BGReport1_p.xlsx\nแล้วสั่งพิมพ์ใหม่";
}

void TstReportRun::lockBesideCopy()
{
    QFETCH(QString, lockName);
    QFETCH(QByteArray, lock);
    QFETCH(bool, held);
    QFETCH(QString, box);
    const passwd *user = getpwuid(geteuid());
    QVERIFY(user);
    const QString me = QString::fromLocal8Bit(user->pw_name), here = QSysInfo::machineHostName();
    lock.replace("\x01", me.toUtf8()).replace("\x02", here.toUtf8());
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    const QString folder = year.reportFolder();
    const QString copy = folder + "BGReport1_p.xlsx";
    QVERIFY(lockfiles::write(copy, "the previous report"));
    QVERIFY(lockfiles::write(folder + lockName, lock));
    lockfiles::Holder holding;
    if (held)
        QVERIFY(holding.start(copy));

    ScriptedSeams ui;
    QDialog dialog;
    auto *button = new QPushButton(&dialog);
    bool opened = false;
    ReportRun::execute(&dialog, button, [&](ReportRun &run) {
        opened = run.open("BGReport1.xls", "BGReport1_p.xls");
        if (opened)
            run.show();
    });
    QVERIFY(button->isEnabled());
    QFile written(copy);
    QVERIFY(written.open(QIODevice::ReadOnly));
    if (box.isEmpty()) {
        QVERIFY(opened);
        QVERIFY(ui.boxes.shown.isEmpty());
        QVERIFY(!QFile::exists(folder + lockName));
        QVERIFY(written.readAll() != "the previous report");
        QCOMPARE(ui.launcher.started.size(), 1);
        QCOMPARE(ui.launcher.started[0].arguments.last(), copy);
        return;
    }
    QVERIFY(!opened);
    QCOMPARE(ui.boxes.texts(), QStringList{box.arg(QDir(folder).absolutePath(), me, here)});
    QVERIFY(QFile::exists(folder + lockName));
    QCOMPARE(written.readAll(), QByteArray("the previous report"));
    QVERIFY(ui.launcher.started.isEmpty());
}

void TstReportRun::connectionByYear_data()
{
    QTest::addColumn<QString>("workingYear");
    QTest::addColumn<QString>("expected");
    QTest::newRow("current year: DB_MIS1") << "2562" << "101010101011";
    QTest::newRow("past year: DB_MIS61") << "2561" << "109999999999";
}

void TstReportRun::connectionByYear()
{
    QFETCH(QString, workingYear);
    QFETCH(QString, expected);
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    QVERIFY(year.db().exec("DB_MIS61", "insert into mis.Activity (Budget_Year,Act_Id,Dep_Id) "
                                       "values ('2561','109999999999','01001')"));
    shell::state().gcBudgetYear = workingYear;
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    QString first;
    ReportRun::execute(nullptr, nullptr, [&](ReportRun &run) {
        run.connectByYear();
        first = textAt(run.select("select act_id from mis.Activity order by act_id").value(0), 0);
    });
    QCOMPARE(first, expected);
}

// A run that reads before it has chosen its connection reads nothing, opens
// no connection (the working year's database least of all) and ends with a
// box that names the programming error.
void TstReportRun::readBeforeConnecting()
{
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    QDialog dialog;
    dialog.setObjectName("REPORTDIALOG");
    auto *button = new QPushButton(&dialog);
    const int connectionsBefore = int(QSqlDatabase::connectionNames().size());
    bool read = false, after = false;
    int connectionsDuringRun = -1;
    ReportRun::execute(&dialog, button, [&](ReportRun &run) {
        QVERIFY(!run.hasConnection());
        connectionsDuringRun = int(QSqlDatabase::connectionNames().size());
        const RowSet rows = run.select("select act_id from mis.Activity");
        read = !rows.isEmpty();
        after = true;
    });
    QVERIFY(!read);
    QVERIFY(!after);
    QCOMPARE(connectionsDuringRun, connectionsBefore);
    QCOMPARE(int(QSqlDatabase::connectionNames().size()), connectionsBefore);
    QCOMPARE(ui.boxes.texts(), QStringList{ReportRun::noConnectionText()});
    QCOMPARE(ui.boxes.shown[0].kind, seam::BoxKind::Error);
    QCOMPARE(ui.boxes.shown[0].ownerName, QStringLiteral("REPORTDIALOG"));
    QVERIFY(button->isEnabled());
    // Asking for the connection directly is the same error.
    ReportRun run(nullptr, nullptr);
    QVERIFY_THROWS_EXCEPTION(ConnectionNotChosen, run.db());
}

void TstReportRun::selectByNames_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("first");
    QTest::newRow("all columns in select order")
        << QStringList() << QStringList{"101010101011", "01001", "1000"};
    QTest::newRow("names in another order and case")
        << QStringList{"BUDGET_AMT", "dep_ID", "Act_Id"} << QStringList{"1000", "01001", "101010101011"};
    QTest::newRow("a name twice, one missing")
        << QStringList{"dep_id", "No_Such_Field", "DEP_ID"} << QStringList{"01001", "", "01001"};
}

void TstReportRun::selectByNames()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, first);
    FixtureYear year{TestDb::SQLite};
    BUDGETDB_REQUIRE(year);
    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    QStringList got;
    int rows = 0;
    ReportRun::execute(nullptr, nullptr, [&](ReportRun &run) {
        run.connectByYear();
        const RowSet set = run.select("select act_id,dep_id,Budget_Amt from mis.Activity order by act_id", fields);
        rows = int(set.size());
        for (const QVariant &v : set.value(0))
            got << (v.typeId() == QMetaType::QString || !v.isValid() ? v.toString() : QString::number(v.toDouble()));
    });
    QVERIFY(ui.boxes.shown.isEmpty());
    QCOMPARE(rows, 6);
    QCOMPARE(got, first);
}

void TstReportRun::merge_data()
{
    QTest::addColumn<RowSet>("amounts");
    QTest::addColumn<RowSet>("paid");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<QList<double>>("merged");
    const RowSet amounts{{"1", "01001", 0.0}, {"1", "01002", 0.0}, {"2", "01001", 5.0}};
    QTest::newRow("first match wins, extra rows ignored")
        << amounts << RowSet{{"1", "01001", 10.5}, {"1", "01001", 99.0}, {"3", "01001", 7.0}, {"2", "01001", 1.25}}
        << false << QList<double>{10.5, 0, 6.25};
    QTest::newRow("no disbursed rows") << amounts << RowSet{} << false << QList<double>{0, 0, 5};
    QTest::newRow("key is not trimmed") << amounts << RowSet{{"1", "01001 ", 3.0}} << false << QList<double>{0, 0, 5};
    QTest::newRow("upper-case id") << RowSet{{"a1010101", "01001", 0.0}} << RowSet{{"A1010101", "01001", 4.0}}
                                   << true << QList<double>{4};
    QTest::newRow("exact case") << RowSet{{"a1010101", "01001", 0.0}} << RowSet{{"A1010101", "01001", 4.0}}
                                << false << QList<double>{0};
}

void TstReportRun::merge()
{
    QFETCH(RowSet, amounts);
    QFETCH(RowSet, paid);
    QFETCH(bool, upper);
    QFETCH(QList<double>, merged);
    mergeDisbursed(amounts, paid, 2, upper ? keyOfFields12Upper : keyOfFields12);
    QList<double> got;
    for (const Row &r : amounts)
        got << r.at(2).toDouble();
    QCOMPARE(got, merged);
}

// Disbursed rows per sub-activity summed per main activity (8 characters)
// or budget type (1) and department, as the grouped select returns them.
void TstReportRun::perIdPrefix_data()
{
    QTest::addColumn<RowSet>("paid");
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("groups"); // "id|department|satang", in order
    const RowSet perActivity{{"101010101011", "01001", 10.10},  {"201010101012", "01001", 5.0},
                             {"101010101012", "01001", 0.20},   {"101010101011", "01002", 7.0},
                             {"101010111011", "01001", 1.0},    {"101010101013", QVariant(), 2.5},
                             {"101010101014", QVariant(), 0.5}, {"101010101015", "", 4.0}};
    // Main activity 10101010: 10.10 + 0.20 in 01001; 7.00 in 01002; the two
    // without a department together (3.00); the empty department apart (4.00).
    QTest::newRow("main activities")
        << perActivity << 8
        << QStringList{"10101010|01001|1030", "20101010|01001|500", "10101010|01002|700", "10101011|01001|100",
                       "10101010|-|300", "10101010||400"};
    // Type 1 in 01001: 10.10 + 0.20 + 1.00.
    QTest::newRow("budget types") << perActivity << 1
                                  << QStringList{"1|01001|1130", "2|01001|500", "1|01002|700", "1|-|300", "1||400"};
    QTest::newRow("ids compared exactly")
        << RowSet{{"a1010101", "01001", 1.0}, {"A1010101", "01001", 2.0}} << 8
        << QStringList{"a1010101|01001|100", "A1010101|01001|200"};
    QTest::newRow("nothing") << RowSet{} << 8 << QStringList{};
}

void TstReportRun::perIdPrefix()
{
    QFETCH(RowSet, paid);
    QFETCH(int, length);
    QFETCH(QStringList, groups);
    QStringList got;
    for (const Row &r : disbursedPerIdPrefix(paid, length))
        got << QStringLiteral("%1|%2|%3")
                   .arg(r.at(0).toString(), r.at(1).isNull() ? QStringLiteral("-") : r.at(1).toString())
                   .arg(Amount::fromValue(r.at(2)).satang());
    QCOMPARE(got, groups);
}

// The disbursed sums per year and sub-activity added into the sub-activities
// (id, department, year, paid) and their main activities (id, department,
// -, paid) by numbers, against the merges by texts they replace
// (disbursedWithDepartments, then mergeDisbursed with the case-blind id and
// department key, per sub-activity and per main activity) and against the
// sums worked out by hand ("id|department|satang", "-" for no department).
void TstReportRun::subActivitySums_data()
{
    QTest::addColumn<RowSet>("subs");
    QTest::addColumn<RowSet>("sums");
    QTest::addColumn<QStringList>("subPaid");
    QTest::addColumn<QStringList>("mainPaid");
    const QVariant none;
    // The sub-activity meets both sums (its id without regard to case); each
    // id as it stands is a group of its own, and the sub-activity takes the
    // first (5.00), not both. Per main activity the prefixes "A0101010" and
    // "a0101010" are two groups too; the main activity takes the first.
    QTest::newRow("ids differing in case only")
        << RowSet{{"a01010100101", "01001", "2562", 0.0}}
        << RowSet{{"2562", "A01010100101", 5.0}, {"2562", "a01010100101", 2.0}}
        << QStringList{"a01010100101|01001|500"} << QStringList{"a0101010|01001|500"};
    // Thai letters have no case: they meet as they stand. The second Thai id
    // differs in one letter and meets nothing.
    QTest::newRow("Thai text in ids")
        << RowSet{{"ก01010100001", "01001", "2562", 0.0}, {"ข01010100001", "01001", "2562", 0.0}}
        << RowSet{{"2562", "ก01010100001", 3.25}, {"2562", "ค01010100001", 1.0}}
        << QStringList{"ก01010100001|01001|325", "ข01010100001|01001|0"} << QStringList{"ก0101010|01001|325", "ข0101010|01001|0"};
    // One id in three years, under a department, an empty one and none; the
    // sum of a year without a sub-activity has no department and goes with
    // the one without (4.00 + 8.00). Each main activity takes its own group.
    QTest::newRow("one id, departments, empty and none")
        << RowSet{{"101010100001", "01001", "2562", 0.0}, {"101010100001", "", "2561", 0.0},
                  {"101010100001", none, "2560", 0.0}}
        << RowSet{{"2559", "101010100001", 8.0}, {"2560", "101010100001", 4.0}, {"2561", "101010100001", 2.0},
                  {"2562", "101010100001", 1.0}}
        << QStringList{"101010100001|01001|100", "101010100001||200", "101010100001|-|1200"}
        << QStringList{"10101010|01001|100", "10101010||200", "10101010|-|1200"};
    // Two sub-activities of one id and department in two years: both take
    // the group's whole sum (1.50 + 2.50), as the grouped select gave it to
    // either row; a sum of an id without a sub-activity goes to the main
    // activity without a department (0.75 + 0.25).
    QTest::newRow("same id and department in two years, a sum of no sub-activity")
        << RowSet{{"202020200001", "02001", "2562", 0.0}, {"202020200001", "02001", "2561", 0.0},
                  {"303030300001", none, "2562", 0.0}}
        << RowSet{{"2561", "202020200001", 1.5}, {"2562", "202020200001", 2.5}, {"2562", "303030300001", 0.75},
                  {"2562", "303030309999", 0.25}}
        << QStringList{"202020200001|02001|400", "202020200001|02001|400", "303030300001|-|75"}
        << QStringList{"20202020|02001|400", "30303030|-|100"};
    // Ids and departments whose texts joined side by side are the same
    // ("1010101001" + "23" and "101010100" + "123"), and an id that is a
    // department's text: each row keeps its own sum.
    QTest::newRow("keys whose texts join alike")
        << RowSet{{"1010101001", "23", "2562", 0.0}, {"101010100", "123", "2562", 0.0}, {"01001", "01001", "2562", 0.0}}
        << RowSet{{"2562", "1010101001", 1.0}, {"2562", "101010100", 2.0}, {"2562", "01001", 4.0}}
        << QStringList{"1010101001|23|100", "101010100|123|200", "01001|01001|400"}
        << QStringList{"10101010|23|100", "10101010|123|200", "01001|01001|400"};
    // Years as numbers meet years as texts; a year in other letters' case
    // meets without regard to it.
    QTest::newRow("years as numbers, texts and in another case")
        << RowSet{{"404040400001", "04001", qint64(2562), 0.0}, {"404040400002", "04001", "y2562", 0.0}}
        << RowSet{{"2562", "404040400001", 6.0}, {"Y2562", "404040400002", 7.0}}
        << QStringList{"404040400001|04001|600", "404040400002|04001|700"} << QStringList{"40404040|04001|1300"};
    QTest::newRow("no sums") << RowSet{{"101010100001", "01001", "2562", 0.0}} << RowSet{}
                             << QStringList{"101010100001|01001|0"} << QStringList{"10101010|01001|0"};
}

void TstReportRun::subActivitySums()
{
    QFETCH(RowSet, subs);
    QFETCH(RowSet, sums);
    QFETCH(QStringList, subPaid);
    QFETCH(QStringList, mainPaid);
    // The main activities: each main id and department once, in order.
    RowSet mains;
    for (const Row &s : subs) {
        const Row m{textAt(s, 0).left(8), s.at(1), QVariant(), 0.0};
        const bool seen = std::any_of(mains.cbegin(), mains.cend(), [&](const Row &o) {
            return o.at(0) == m.at(0) && o.at(1).isNull() == m.at(1).isNull() && o.at(1) == m.at(1);
        });
        if (!seen)
            mains << m;
    }
    const auto listed = [](const RowSet &rows) {
        QStringList out;
        for (const Row &r : rows)
            out << QStringLiteral("%1|%2|%3")
                       .arg(r.at(0).toString(), r.at(1).isNull() ? QStringLiteral("-") : r.at(1).toString())
                       .arg(Amount::fromValue(r.at(3)).satang());
        return out;
    };
    RowSet oldSubs = subs, oldMains = mains;
    const RowSet perSub = disbursedWithDepartments(sums, oldSubs, 2, 0, 1);
    mergeDisbursed(oldSubs, perSub, 3, keyOfIdAndDepartmentUpper);
    mergeDisbursed(oldMains, disbursedPerIdPrefix(perSub, 8), 3, keyOfIdAndDepartmentUpper);

    addDisbursedToSubActivities(subs, mains, sums, 2, 0, 1, 3);
    QCOMPARE(listed(subs), subPaid);
    QCOMPARE(listed(mains), mainPaid);
    QCOMPARE(listed(oldSubs), subPaid);
    QCOMPARE(listed(oldMains), mainPaid);
    // Rows without a sum keep their value as it was, as the merges left it.
    for (int i = 0; i < subs.size(); ++i)
        QCOMPARE(subs.at(i).at(3).typeId(), oldSubs.at(i).at(3).typeId());
}

void TstReportRun::percent_data()
{
    QTest::addColumn<double>("paid");
    QTest::addColumn<double>("net");
    QTest::addColumn<double>("expected");
    QTest::newRow("part") << 200.0 << 1550.0 << 20000.0 / 1550.0;
    QTest::newRow("net zero") << 50.0 << 0.0 << 0.0;
    QTest::newRow("nothing paid") << 0.0 << 100.0 << 0.0;
}

void TstReportRun::percent()
{
    QFETCH(double, paid);
    QFETCH(double, net);
    QFETCH(double, expected);
    QCOMPARE(percentOf(Amount::fromDouble(paid), Amount::fromDouble(net)), expected);
}

// satangSum against the sum it stands for (round(sum(x),2) on SQLite, the
// exact sum of the numeric column on PostgreSQL), group by group on a real
// database. The hand-worked groups: each total of two-decimal amounts, and
// amounts with a third decimal, which PostgreSQL's numeric(15,2) rounds half
// away from zero when stored and SQLite's round(x,2) rounds half away from
// zero at the end (2.675 and 1.005 are stored as binary fractions a little
// below the half: both still give 2.68 and 1.01). On top, generated groups of
// whole, two-decimal, negative and large amounts, each expected as the sum of
// its amounts in whole satang. Old and new must give the same kind and the
// same double, bit for bit (minus zero too), and that double is the nearest
// one to the decimal expected.
void TstReportRun::satangSums_data()
{
    QTest::addColumn<int>("backend");
    QTest::newRow("sqlite") << int(TestDb::SQLite);
    QTest::newRow("postgresql") << int(TestDb::PostgreSQL);
}

void TstReportRun::satangSums()
{
    QFETCH(int, backend);
    FixtureYear year{TestDb::Backend(backend)};
    BUDGETDB_REQUIRE(year);
    struct Case
    {
        QStringList amounts;
        QString total;
    };
    QList<Case> cases{
        {{"0.01"}, "0.01"},
        {{"0.1", "0.2"}, "0.30"},                    // 0.30000000000000004 as doubles
        {{"0.1", "0.2", "-0.3"}, "0.00"},            // 5.6e-17 as doubles
        {{"-0.1", "-0.2", "0.3"}, "0.00"},           // -5.6e-17: its text "-0.00"
        {{"-0.01"}, "-0.01"},
        {{"-0.07", "-0.07", "-0.07"}, "-0.21"},      // -0.21000000000000002
        {{"1000", "250"}, "1250.00"},                // whole amounts: SQLite's integer sum
        {{"1000", "0.5"}, "1000.50"},                // whole and fractional
        {{"0"}, "0.00"},
        {{"1234567.89", "-1234567.88"}, "0.01"},
        {{"99999999999.99", "0.01"}, "100000000000.00"}, // at the bound of the short way
        {{"9999999999999.99", "0.01"}, "10000000000000.00"}, // beyond it
        {{"-9999999999999.99", "-9999999999999.99"}, "-19999999999999.98"},
        {{"0.005"}, "0.01"},                         // halves
        {{"-0.005"}, "-0.01"},
        {{"2.675"}, "2.68"},
        {{"-2.675"}, "-2.68"},
        {{"1.005"}, "1.01"},
        {{"0.125"}, "0.13"},
        {{"-0.125"}, "-0.13"},
        {{"1.004"}, "1.00"},
        {{"-1.004"}, "-1.00"},
    };
    QStringList tenths;
    for (int i = 0; i < 1000; ++i)
        tenths << "0.01";
    cases.append({tenths, "10.00"}); // a thousand binary fractions added up
    // Generated groups (a fixed linear congruential sequence), the expected
    // total summed in whole satang.
    quint64 seed = 20191231;
    auto next = [&seed](quint64 n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return (seed >> 33) % n;
    };
    auto decimal = [](qint64 satang) {
        const qint64 a = satang < 0 ? -satang : satang;
        return QStringLiteral("%1%2.%3").arg(satang < 0 ? "-" : "").arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
    };
    for (int g = 0; g < 400; ++g) {
        Case c;
        qint64 satang = 0;
        const int count = 1 + int(next(30));
        for (int i = 0; i < count; ++i) {
            const int kind = int(next(5));
            qint64 s = kind == 0   ? qint64(next(100000)) * 100               // whole baht
                       : kind == 1 ? qint64(next(1000000000)) * 100 + qint64(next(100)) // up to 1e9 baht
                                   : qint64(next(10000000));                 // up to 100,000 baht
            if (next(6) == 0)
                s = -s;
            satang += s;
            c.amounts << decimal(s);
        }
        c.total = decimal(satang);
        cases.append(c);
    }

    year.db().dropAtEnd(); // a table of its own: not for the pool of later fixtures
    QVERIFY(year.db().exec("DB_MIS1", "create table mis.SumCase (g integer not null, x numeric(15,2) not null)"));
    QStringList values;
    for (int g = 0; g < cases.size(); ++g)
        for (const QString &x : std::as_const(cases.at(g).amounts))
            values << QStringLiteral("(%1,%2)").arg(g).arg(x);
    for (qsizetype from = 0; from < values.size(); from += 500) {
        QString error;
        QVERIFY2(year.db().exec("DB_MIS1", "insert into mis.SumCase (g,x) values " + values.mid(from, 500).join(','), &error),
                 qPrintable(error));
    }

    ScriptedSeams ui;
    dbaccess::SqlErrorGuard sqlGuard;
    RowSet before, after;
    ReportRun::execute(nullptr, nullptr, [&](ReportRun &run) {
        run.connectByYear();
        before = run.select("select g,sum(x) AS s from mis.SumCase group by g order by g");
        after = run.select("select g," + run.db().sqlDialect().satangSum("x")
                           + " AS s from mis.SumCase group by g order by g");
    });
    QVERIFY(ui.boxes.shown.isEmpty());
    QCOMPARE(before.size(), cases.size());
    QCOMPARE(after.size(), cases.size());
    for (int g = 0; g < cases.size(); ++g) {
        const QString what = QStringLiteral("group %1 (%2)").arg(g).arg(cases.at(g).amounts.mid(0, 4).join(' '));
        const QVariant &old = before.at(g).at(1), &now = after.at(g).at(1);
        QVERIFY2(now.typeId() == QMetaType::Double, qPrintable(what));
        QVERIFY2(old.typeId() == now.typeId(), qPrintable(what));
        const double o = old.toDouble(), n = now.toDouble();
        QVERIFY2(std::memcmp(&o, &n, sizeof o) == 0,
                 qPrintable(what + QStringLiteral(": %1 against %2").arg(o, 0, 'g', 17).arg(n, 0, 'g', 17)));
        QVERIFY2(n == cases.at(g).total.toDouble(),
                 qPrintable(what + QStringLiteral(": %1, expected %2").arg(n, 0, 'g', 17).arg(cases.at(g).total)));
        Amount expected;
        QVERIFY(Amount::parse(cases.at(g).total, &expected));
        QVERIFY2(Amount::fromValue(now) == expected, qPrintable(what));
    }
}

// On other databases than SQLite the selects with satangSum are the texts
// they replace, letter for letter.
void TstReportRun::satangSumTexts()
{
    using namespace reportsql;
    for (const dbconn::Dialect kind : {dbconn::Dialect::PostgreSQL, dbconn::Dialect::SqlServer, dbconn::Dialect::OtherOdbc}) {
        const dbaccess::SqlDialect d(kind);
        QCOMPARE(d.satangSum("p.Cut_Amt"), QStringLiteral("sum(p.Cut_Amt)"));
        QCOMPARE(paidPerActivitySelect(d), kPaidPerActivitySelect);
        QCOMPARE(paidPerActivityFrom(d), kPaidPerActivityFrom);
        QCOMPARE(mainActivitiesSelect(d), kMainActivities);
        QCOMPARE(mainPaidHead(d), kMainPaidHead);
    }
    // SQLite: no sum( for the adaptation to wrap a second time.
    const dbaccess::SqlDialect sqlite(dbconn::Dialect::SQLite);
    QVERIFY(!sqlite.satangSum("x").contains("sum("));
    QVERIFY(!mainActivitiesSelect(sqlite).contains("sum("));
}

QTEST_MAIN(TstReportRun)
#include "tst_reportrun.moc"
