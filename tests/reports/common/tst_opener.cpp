// Opening a saved report file: the viewer is started without waiting, with
// its output kept off the terminal; nothing is started when the desktop has no
// program for the file's type, and the user is told where the file lies when
// no program can show it.
#include "foundation/seams.h"
#include "reports/common/viewer.h"
#include "foundation/testing/scripted.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes an executable shell script.
bool writeScript(const QString &path, const QByteArray &body)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("#!/bin/sh\n" + body);
    f.close();
    return f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Puts a folder in front of PATH for one test and restores PATH after.
class PathFront
{
public:
    explicit PathFront(const QString &folder, bool only = false) : m_old(qgetenv("PATH"))
    {
        qputenv("PATH", only ? QFile::encodeName(folder) : QFile::encodeName(folder) + ':' + m_old);
    }
    ~PathFront() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

} // namespace

class TstOpener : public QObject
{
    Q_OBJECT

private slots:
    void message_data();
    void message();
    void relativePathShownInFull();
    void registryQuery_data();
    void registryQuery();
    void realLauncher_data();
    void realLauncher();
    void viewerOutputKeptOffTerminal_data();
    void viewerOutputKeptOffTerminal();
};

void TstOpener::message_data()
{
    QTest::addColumn<QString>("viewer");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("launchSucceeds");
    QTest::addColumn<bool>("registryAnswers");
    QTest::addColumn<QString>("registered");
    QTest::addColumn<QString>("askedType"); // empty: the registry is not asked
    QTest::addColumn<bool>("started");      // the viewer was started
    QTest::addColumn<QString>("message");   // empty: no box

    const QString xlsx = QStringLiteral("/srv/budget/reports/BGReport1_p.xlsx");
    const QString html = QStringLiteral("/srv/budget/reports/BgRep1.html");
    const QString xlsxType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    const QString htmlType = QStringLiteral("text/html");

    QTest::newRow("workbook opens") << "xdg-open" << xlsx << true << true << "libreoffice-calc.desktop" << xlsxType
                                    << true << "";
    QTest::newRow("page opens") << "" << html << true << true << "firefox-esr.desktop" << htmlType << true << "";
    // xdg-open would fall back to a program the desktop may not run.
    QTest::newRow("workbook: no program for the type, nothing started")
        << "xdg-open" << xlsx << true << true << "" << xlsxType << false
        << "ไม่พบโปรแกรมสำหรับเปิดไฟล์ .xlsx ในเครื่องนี้\n"
           "รายงานบันทึกไว้ที่\n/srv/budget/reports/BGReport1_p.xlsx\n"
           "กรุณาติดตั้งโปรแกรมตารางคำนวณ เช่น LibreOffice Calc แล้วเปิดไฟล์นี้เอง";
    QTest::newRow("page: no program for the type, nothing started")
        << "" << html << true << true << "" << htmlType << false
        << "ไม่พบโปรแกรมสำหรับเปิดไฟล์ .html ในเครื่องนี้\n"
           "รายงานบันทึกไว้ที่\n/srv/budget/reports/BgRep1.html\n"
           "กรุณาติดตั้งเว็บเบราว์เซอร์ เช่น Firefox แล้วเปิดไฟล์นี้เอง";
    QTest::newRow("workbook: viewer does not start")
        << "xdg-open" << xlsx << false << true << "libreoffice-calc.desktop" << xlsxType << true
        << "ไม่สามารถเปิดโปรแกรมแสดงรายงานได้\n"
           "รายงานบันทึกไว้ที่\n/srv/budget/reports/BGReport1_p.xlsx\n"
           "กรุณาเปิดไฟล์นี้เองด้วยโปรแกรมตารางคำนวณ เช่น LibreOffice Calc";
    // With no program for the type the browser is not even tried: one box,
    // about the missing program.
    QTest::newRow("page: browser would not start, no program either")
        << "" << html << false << true << "" << htmlType << false
        << "ไม่พบโปรแกรมสำหรับเปิดไฟล์ .html ในเครื่องนี้\n"
           "รายงานบันทึกไว้ที่\n/srv/budget/reports/BgRep1.html\n"
           "กรุณาติดตั้งเว็บเบราว์เซอร์ เช่น Firefox แล้วเปิดไฟล์นี้เอง";
    QTest::newRow("named browser does not start")
        << "firefox --new-window" << html << false << true << "firefox-esr.desktop" << "" << true
        << "ไม่สามารถเปิดโปรแกรมแสดงรายงานได้\n"
           "รายงานบันทึกไว้ที่\n/srv/budget/reports/BgRep1.html\n"
           "กรุณาเปิดไฟล์นี้เองด้วยเว็บเบราว์เซอร์ เช่น Firefox";
    // A named program opens the file itself; the registry is not its business.
    QTest::newRow("named viewer, registry empty")
        << "libreoffice --calc" << xlsx << true << true << "" << "" << true << "";
    QTest::newRow("registry cannot be asked") << "xdg-open" << xlsx << true << false << "" << xlsxType << true << "";
}

void TstOpener::message()
{
    QFETCH(QString, viewer);
    QFETCH(QString, file);
    QFETCH(bool, launchSucceeds);
    QFETCH(bool, registryAnswers);
    QFETCH(QString, registered);
    QFETCH(QString, askedType);
    QFETCH(bool, started);
    QFETCH(QString, message);
    ScriptedSeams ui;
    ui.launcher.succeed = launchSucceeds;
    ui.launcher.registeredProgram = registryAnswers ? std::optional<QString>(registered) : std::nullopt;
    QWidget owner;
    owner.setObjectName(QStringLiteral("FORM_REPBUDGET1"));

    QCOMPARE(seam::openSavedFile(&owner, viewer, file), message.isEmpty());

    // Started once or not at all, without a shell: the file is the last argument.
    QCOMPARE(ui.launcher.started.size(), started ? 1 : 0);
    if (started) {
        const QStringList words = QProcess::splitCommand(viewer.isEmpty() ? QStringLiteral("xdg-open") : viewer);
        QCOMPARE(ui.launcher.started[0].program, words.first());
        QCOMPARE(ui.launcher.started[0].arguments, words.mid(1) + QStringList{file});
    }
    QCOMPARE(ui.launcher.askedTypes, askedType.isEmpty() ? QStringList() : QStringList{askedType});
    QCOMPARE(ui.boxes.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        QCOMPARE(ui.boxes.shown[0].kind, seam::BoxKind::Warning);
        QCOMPARE(ui.boxes.shown[0].ownerName, QStringLiteral("FORM_REPBUDGET1"));
    }
}

void TstOpener::relativePathShownInFull()
{
    // A report folder from the settings may be relative to the working folder;
    // the box names the file in full, the viewer gets the path as it stands.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString old = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    ScriptedSeams ui;
    ui.launcher.succeed = false;
    const bool answer = seam::openSavedFile(nullptr, QString(), QStringLiteral("reports/BgRep1.html"));
    QVERIFY(QDir::setCurrent(old));
    QVERIFY(!answer);
    QCOMPARE(ui.launcher.started.size(), 1);
    QCOMPARE(ui.launcher.started[0].program, QStringLiteral("xdg-open"));
    QCOMPARE(ui.launcher.started[0].arguments, QStringList{"reports/BgRep1.html"});
    QCOMPARE(ui.boxes.shown.size(), 1);
    QCOMPARE(ui.boxes.shown[0].text.split('\n').value(2), QDir(dir.path()).absoluteFilePath("reports/BgRep1.html"));
}

void TstOpener::registryQuery_data()
{
    QTest::addColumn<QByteArray>("script"); // body of the xdg-mime on PATH; empty: none on PATH
    QTest::addColumn<bool>("answers");
    QTest::addColumn<QString>("program");

    QTest::newRow("registered") << QByteArray("echo libreoffice-calc.desktop\n") << true
                                << "libreoffice-calc.desktop";
    QTest::newRow("none registered") << QByteArray("exit 0\n") << true << "";
    QTest::newRow("registry fails") << QByteArray("echo 'xdg-mime: no method available' >&2\nexit 3\n") << false << "";
    QTest::newRow("no xdg-mime") << QByteArray() << false << "";
}

void TstOpener::registryQuery()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, answers);
    QFETCH(QString, program);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString argsFile = dir.filePath(QStringLiteral("args"));
    if (!script.isEmpty())
        QVERIFY(writeScript(dir.filePath(QStringLiteral("xdg-mime")),
                            "printf '%s|' \"$@\" > '" + QFile::encodeName(argsFile) + "'\n" + script));
    // The production launcher, with only the folder on PATH.
    PathFront path(dir.path(), true);
    const std::optional<QString> got = seam::launcher().defaultApplication(QStringLiteral("text/html"));
    QCOMPARE(got.has_value(), answers);
    if (answers)
        QCOMPARE(*got, program);
    if (!script.isEmpty()) {
        QFile args(argsFile);
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(args.readAll(), QByteArray("query|default|text/html|"));
    }
}

void TstOpener::realLauncher_data()
{
    QTest::addColumn<QString>("viewer");
    QTest::addColumn<QByteArray>("registry"); // what xdg-mime prints
    QTest::addColumn<QString>("firstLine");

    QTest::newRow("opener and program present") << "xdg-open" << QByteArray("libreoffice-calc.desktop") << "";
    QTest::newRow("no program for the type") << "xdg-open" << QByteArray()
                                             << "ไม่พบโปรแกรมสำหรับเปิดไฟล์ .xlsx ในเครื่องนี้";
    QTest::newRow("viewer missing") << "budget-no-such-viewer --calc" << QByteArray("libreoffice-calc.desktop")
                                    << "ไม่สามารถเปิดโปรแกรมแสดงรายงานได้";
}

void TstOpener::realLauncher()
{
    // Real processes: /bin/true as xdg-open (a binary: started once exec
    // succeeded, nothing left to read from the folder) and a stand-in
    // registry; only the boxes are scripted.
    QFETCH(QString, viewer);
    QFETCH(QByteArray, registry);
    QFETCH(QString, firstLine);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::link(QStringLiteral("/bin/true"), dir.filePath(QStringLiteral("xdg-open"))));
    QVERIFY(writeScript(dir.filePath(QStringLiteral("xdg-mime")),
                        registry.isEmpty() ? QByteArray("exit 0\n") : "echo " + registry + "\n"));
    PathFront path(dir.path(), true);
    scripted::Boxes boxes;
    seam::install(&boxes);
    const QString file = dir.filePath(QStringLiteral("BGReport1_p.xlsx"));
    const bool answer = seam::openSavedFile(nullptr, viewer, file);
    seam::install(static_cast<seam::Boxes *>(nullptr));
    QCOMPARE(answer, firstLine.isEmpty());
    QCOMPARE(boxes.shown.size(), firstLine.isEmpty() ? 0 : 1);
    if (!firstLine.isEmpty()) {
        const QStringList lines = boxes.shown[0].text.split('\n');
        QCOMPARE(lines.value(0), firstLine);
        QCOMPARE(lines.value(1), QStringLiteral("รายงานบันทึกไว้ที่"));
        QCOMPARE(lines.value(2), file);
    }
}

void TstOpener::viewerOutputKeptOffTerminal_data()
{
    QTest::addColumn<QString>("viewer");
    QTest::addColumn<QString>("program"); // the script's name on PATH
    QTest::addColumn<QByteArray>("arguments");
    QTest::newRow("xdg-open") << "xdg-open" << "xdg-open" << QByteArray("%1|");
    QTest::newRow("configured viewer, as configured")
        << "budget-test-viewer --calc" << "budget-test-viewer" << QByteArray("--calc|%1|");
}

void TstOpener::viewerOutputKeptOffTerminal()
{
    // A real viewer that talks on both channels, with this process's standard
    // output and error sent to a file while it runs.
    QFETCH(QString, viewer);
    QFETCH(QString, program);
    QFETCH(QByteArray, arguments);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray args = QFile::encodeName(dir.filePath(QStringLiteral("args")));
    const QByteArray done = QFile::encodeName(dir.filePath(QStringLiteral("done")));
    QVERIFY(writeScript(dir.filePath(program), "printf '%s|' \"$@\" > '" + args + "'\n"
                                               "echo 'viewer: a line on standard output'\n"
                                               "echo 'viewer: a line on standard error' >&2\n"
                                               "touch '" + done + "'\n"));
    QVERIFY(writeScript(dir.filePath(QStringLiteral("xdg-mime")), "echo libreoffice-calc.desktop\n"));
    PathFront path(dir.path());
    scripted::Boxes boxes;
    seam::install(&boxes);
    const QString file = dir.filePath(QStringLiteral("BGReport1_p.xlsx"));
    const QByteArray terminal = QFile::encodeName(dir.filePath(QStringLiteral("terminal")));

    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = ::dup(1), savedErr = ::dup(2);
    const int capture = ::open(terminal.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(capture, 1);
    ::dup2(capture, 2);
    ::close(capture);
    const bool answer = seam::openSavedFile(nullptr, viewer, file);
    QDeadlineTimer deadline(60000);
    while (!QFile::exists(QFile::decodeName(done)) && !deadline.hasExpired())
        QTest::qWait(20);
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    ::close(savedOut);
    ::close(savedErr);
    seam::install(static_cast<seam::Boxes *>(nullptr));

    QVERIFY(answer);
    QVERIFY(boxes.shown.isEmpty());
    QVERIFY2(QFile::exists(QFile::decodeName(done)), "the viewer did not run");
    QFile started(QFile::decodeName(args));
    QVERIFY(started.open(QIODevice::ReadOnly));
    QCOMPARE(started.readAll(), QString::fromUtf8(arguments).arg(file).toUtf8());
    QFile shown(QFile::decodeName(terminal));
    QVERIFY(shown.open(QIODevice::ReadOnly));
    const QByteArray onTerminal = shown.readAll();
    QVERIFY2(!onTerminal.contains("viewer:"), onTerminal.constData());
}

QTEST_MAIN(TstOpener)
#include "tst_opener.moc"
