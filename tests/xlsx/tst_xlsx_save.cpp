// The final step of a workbook's save: the temporary file renamed over the
// working copy. A rename that fails says why, as a failed write does; a
// working copy that is a symbolic link is replaced, never written through;
// the permissions of the copy replaced stay.
#include "fixture.h"

#include "foundation/testing/lockfiles.h"
#include "foundation/testing/scripted.h"
#include "foundation/xlsx/package.h"
#include "foundation/xlsx/reader.h"
#include "reports/common/spreadsheetcomponent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TstXlsxSave : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_template;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_template = m_dir.filePath(QStringLiteral("template.xlsx"));
        QVERIFY(fixture::writeTemplate(m_template));
    }

    void renameFailureSaysWhy_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::newRow("the working copy is an empty folder") << false;
        QTest::newRow("the working copy is a folder with a file") << true;
    }

    // The workbook is written and synced, and the rename over the working
    // copy fails (EISDIR): the failure is a failed write with its reason, not
    // for want of room, what stood there stays and no temporary file is left.
    void renameFailureSaysWhy()
    {
        QFETCH(bool, withFile);
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("work_p.xlsx"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("work_p.xlsx")));
        if (withFile)
            QVERIFY(lockfiles::write(copy + QStringLiteral("/inside.txt"), "kept"));
        const xlsx::Package package = xlsx::Package::fromFile(m_template);
        std::optional<bool> noRoom;
        QString message;
        try {
            package.save(copy);
        } catch (const xlsx::WriteError &e) {
            noRoom = e.noRoom();
            message = QString::fromStdString(e.what());
        } catch (const xlsx::Error &e) {
            QFAIL(qPrintable(QStringLiteral("not told as a failed write: ") + QString::fromStdString(e.what())));
        }
        QVERIFY(noRoom.has_value());
        QVERIFY(!*noRoom);
        QVERIFY2(message.contains(QString::fromLocal8Bit(std::strerror(EISDIR))), qPrintable(message));
        QVERIFY(QFileInfo(copy).isDir());
        QCOMPARE(filesIn(copy), withFile ? QStringList{QStringLiteral("inside.txt")} : QStringList());
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("work_p.xlsx")});
    }

    void linkedWorkingCopyIsReplaced_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("link to a file in another folder") << true;
        QTest::newRow("link to a missing file in another folder") << false;
    }

    // The working copy is a symbolic link to a file outside the report
    // folder: the save replaces the link with the workbook, and where the
    // link pointed nothing is written or made.
    void linkedWorkingCopyIsReplaced()
    {
        QFETCH(bool, targetExists);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("reports")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
        const QString outside = dir.filePath(QStringLiteral("elsewhere/other.xlsx"));
        if (targetExists)
            QVERIFY(lockfiles::write(outside, "not to be overwritten"));
        const QString copy = dir.filePath(QStringLiteral("reports/work_p.xlsx"));
        QVERIFY(QFile::link(outside, copy));
        ScriptedSeams ui;
        {
            SpreadsheetComponent sheet;
            sheet.FILEOPEN(m_template, copy, QStringLiteral("Sheet1"), false);
            sheet.SETCELLS(5, 1, QStringLiteral("รายงานใหม่"));
            QVERIFY(sheet.SETVISIBLE(false));
        }
        QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join('|')));
        QVERIFY(!QFileInfo(copy).isSymLink());
        QCOMPARE(xlsx::Reader(copy).value(5, 1), Value(QStringLiteral("รายงานใหม่")));
        QCOMPARE(filesIn(dir.filePath(QStringLiteral("elsewhere"))),
                 targetExists ? QStringList{QStringLiteral("other.xlsx")} : QStringList());
        if (targetExists)
            QCOMPARE(readBytes(outside), QByteArray("not to be overwritten"));
        QCOMPARE(filesIn(dir.filePath(QStringLiteral("reports"))), QStringList{QStringLiteral("work_p.xlsx")});
    }

    void permissionsStay_data()
    {
        QTest::addColumn<int>("before"); // -1: no working copy before
        QTest::addColumn<int>("after");
        QTest::newRow("new working copy") << -1 << 0644;
        QTest::newRow("private working copy") << 0600 << 0600;
        QTest::newRow("working copy the group may write") << 0664 << 0664;
    }

    // The saved workbook has the permissions of the working copy it replaces
    // (the temporary file it was written into is private to the user).
    void permissionsStay()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("work_p.xlsx"));
        const QByteArray encoded = QFile::encodeName(copy);
        if (before >= 0) {
            QVERIFY(lockfiles::write(copy, "the previous report"));
            QCOMPARE(::chmod(encoded.constData(), mode_t(before)), 0);
        }
        xlsx::Package::fromFile(m_template).save(copy);
        QVERIFY(xlsx::Reader(copy).isOpen());
        struct stat saved{};
        QCOMPARE(::stat(encoded.constData(), &saved), 0);
        QCOMPARE(int(saved.st_mode & 07777), after);
    }
};

QTEST_MAIN(TstXlsxSave)
#include "tst_xlsx_save.moc"
