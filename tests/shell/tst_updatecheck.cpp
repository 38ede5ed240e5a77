// The update check against a small HTTP server on the loopback address.
#include "foundation/testing/scripted.h"
#include "tests/shell/testfiles.h"
#include "shell/programsettings.h"
#include "shell/sharedstate.h"
#include "shell/updatecheck.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Answers every request with a fixed status and body; keeps the requests.
class VersionServer : public QObject
{
public:
    // Body and status sent back for every request.
    QByteArray body;
    int status = 200;
    // Each stored request holds the bytes read up to and including the blank line ending the
    // header.
    QList<QByteArray> requests;

    VersionServer()
    {
        // Port 0 lets the system choose a free port; on failure QVERIFY records it and leaves the
        // constructor.
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                // Each connection gets its own buffer that gathers bytes until the header end
                // "\r\n\r\n"; only then is the request stored, the buffer freed and the answer
                // sent.
                auto *buffer = new QByteArray;
                connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    buffer->append(s->readAll());
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    requests << *buffer;
                    delete buffer;
                    // HTTP/1.0 with Content-Length and Connection: close, followed by a
                    // disconnect, so the client receives the whole body and then sees the
                    // connection end.
                    QByteArray answer = "HTTP/1.0 " + QByteArray::number(status) + " X\r\n"
                                        "Content-Type: text/html\r\nContent-Length: "
                                        + QByteArray::number(body.size())
                                        + "\r\nConnection: close\r\n\r\n" + body;
                    s->write(answer);
                    s->disconnectFromHost();
                });
                // The socket is deleted once the client side has disconnected.
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString address() const { return QStringLiteral("127.0.0.1:") + QString::number(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

} // namespace

class TstUpdateCheck : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives Update.ver content, the published body, status, clock year, whether the
    // address comes from Server.dat, and the decision. Installed "1.0.3" against published "1.0"
    // is up to date, since published is a prefix; "1.0" against "1.0.3" differs. With no
    // Update.ver, "0" is up to date and "0.9" differs.
    void decision_data()
    {
        QTest::addColumn<QByteArray>("installed");  // content of Update.ver, "<none>" = missing
        QTest::addColumn<QByteArray>("published");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("year");
        QTest::addColumn<bool>("viaServerDat");
        QTest::addColumn<int>("decision");
        const int upToDate = int(shell::UpdateDecision::UpToDate);
        const int differs = int(shell::UpdateDecision::VersionDiffers);
        const int clock = int(shell::UpdateDecision::ClockBefore2010);
        QTest::newRow("same version") << QByteArray("1.0") << QByteArray("1.0") << 200 << 2019 << false << upToDate;
        QTest::newRow("newer published") << QByteArray("1.0") << QByteArray("1.1") << 200 << 2019 << false << differs;
        QTest::newRow("published is a prefix") << QByteArray("1.0.3") << QByteArray("1.0") << 200 << 2019 << false << upToDate;
        QTest::newRow("published longer") << QByteArray("1.0") << QByteArray("1.0.3") << 200 << 2019 << false << differs;
        QTest::newRow("empty answer") << QByteArray("1.0") << QByteArray("") << 200 << 2019 << false << upToDate;
        QTest::newRow("blanks trimmed") << QByteArray("  1.0\r\n") << QByteArray(" 1.0 \n") << 200 << 2019 << false << upToDate;
        QTest::newRow("no Update.ver, 0.9") << QByteArray("<none>") << QByteArray("0.9") << 200 << 2019 << false << differs;
        QTest::newRow("no Update.ver, 0") << QByteArray("<none>") << QByteArray("0") << 200 << 2019 << false << upToDate;
        // Year 2009 gives ClockBefore2010 even for equal versions; 2010 does not.
        QTest::newRow("clock before 2010") << QByteArray("1.0") << QByteArray("1.0") << 200 << 2009 << false << clock;
        QTest::newRow("clock in 2010") << QByteArray("1.0") << QByteArray("1.0") << 200 << 2010 << false << upToDate;
        // A 404 answer is still judged by its body.
        QTest::newRow("status not examined") << QByteArray("1.0") << QByteArray("1.0") << 404 << 2019 << false << upToDate;
        QTest::newRow("address from Server.dat") << QByteArray("1.0") << QByteArray("1.1") << 200 << 2019 << true << differs;
        // Only 128 bytes of Update.ver are read, so the installed text is 128 'A's and the
        // published 129-byte text is longer: it differs.
        QTest::newRow("only 128 bytes of Update.ver") << QByteArray(128, 'A') + "B" << QByteArray(128, 'A') + "B"
                                                       << 200 << 2019 << false << differs;
    }
    void decision()
    {
        QFETCH(QByteArray, installed);
        QFETCH(QByteArray, published);
        QFETCH(int, status);
        QFETCH(int, year);
        QFETCH(bool, viaServerDat);
        QFETCH(int, decision);

        QTemporaryDir dir;
        VersionServer server;
        server.body = published;
        server.status = status;
        ScriptedSeams ui;
        // Fixed clock: 1 June of the row's year, 09:00.
        ui.clock.fixed = QDateTime(QDate(year, 6, 1), QTime(9, 0));
        shell::resetSharedState();
        SharedState &g = shell::state();
        g.installFolder = dir.path() + QLatin1Char('/');
        // Split into the program and its arguments, as the launch check shows.
        g.updaterCommand = QStringLiteral("/opt/upd/TLX_UG1 --quiet");
        if (viaServerDat) {
            // Nothing answers on port 1, so success shows the Server.dat address, with its leading
            // blank and CRLF trimmed, replaces updateServer.
            g.updateServer = QStringLiteral("127.0.0.1:1"); // would fail
            QVERIFY(writeTestFile(g.installFolder + QStringLiteral("Server.dat"), " " + server.address().toLatin1() + "\r\n"));
        } else {
            g.updateServer = server.address();
        }
        if (installed != "<none>")
            QVERIFY(writeTestFile(g.installFolder + QStringLiteral("Update.ver"), installed));

        QCOMPARE(int(shell::JDP_CHECK_UPDATE()), decision);

        // Exactly one request in every row, with this path and content-type header.
        QCOMPARE(server.requests.size(), 1);
        const QByteArray request = server.requests.first();
        QVERIFY(request.startsWith("GET /Downloads/Vyl/TLX/Version.html HTTP/1.1\r\n"));
        QVERIFY(request.contains("Content-Type: text/html; charset=windows-874\r\n"));
        // Every decision other than UpToDate starts the updater, ClockBefore2010 included.
        const bool started = decision != int(shell::UpdateDecision::UpToDate);
        QCOMPARE(ui.launcher.started.size(), started ? 1 : 0);
        if (started) {
            QCOMPARE(ui.launcher.started.first().program, QStringLiteral("/opt/upd/TLX_UG1"));
            QCOMPARE(ui.launcher.started.first().arguments, QStringList{QStringLiteral("--quiet")});
        }
        // No row shows a message box.
        QVERIFY(ui.boxes.shown.isEmpty());
    }

    void unreachableServerStartsUpdaterOnce_data()
    {
        QTest::addColumn<QString>("server");
        // The empty server name is replaced in the slot by a port that was just closed.
        QTest::newRow("closed port") << QString(); // filled in below
        QTest::newRow("not an address") << QStringLiteral("bad host/with space");
    }
    void unreachableServerStartsUpdaterOnce()
    {
        QFETCH(QString, server);
        if (server.isEmpty()) {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            server = QStringLiteral("127.0.0.1:") + QString::number(probe.serverPort());
            // Closed before the check, so connections there are refused.
            probe.close(); // nothing listens there any more
        }
        QTemporaryDir dir;
        ScriptedSeams ui;
        shell::resetSharedState();
        {
            QSettings ini(dir.filePath(QStringLiteral("budgetcontrol.ini")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("update/server"), server);
        }
        // The installation folder defaults to the working folder, and the
        // updater lives there.
        shell::loadProgramSettings(dir.path());
        QCOMPARE(shell::state().updateServer, server);
        QElapsedTimer t;
        t.start();
        // A refused or malformed address gives CheckFailed within the time bound, and the updater
        // starts once, from the install folder under its default name TLX_UG1.
        QCOMPARE(shell::JDP_CHECK_UPDATE(), shell::UpdateDecision::CheckFailed);
        QVERIFY(t.elapsed() < 6000);
        QCOMPARE(ui.launcher.started.size(), 1);
        QCOMPARE(ui.launcher.started.first().program, dir.path() + QStringLiteral("/TLX_UG1"));
        QVERIFY(ui.boxes.shown.isEmpty());
    }

    void emptyUpdaterCommandStartsNothing()
    {
        QTemporaryDir dir;
        ScriptedSeams ui;
        shell::resetSharedState();
        shell::state().installFolder = dir.path() + QLatin1Char('/');
        shell::state().updateServer = QStringLiteral("127.0.0.1:1");
        // With no updater command, CheckFailed still results but nothing is launched.
        shell::state().updaterCommand.clear();
        QCOMPARE(shell::JDP_CHECK_UPDATE(), shell::UpdateDecision::CheckFailed);
        QVERIFY(ui.launcher.started.isEmpty());
    }
};

QTEST_MAIN(TstUpdateCheck)
#include "tst_updatecheck.moc"
