// The final step of a workbook's save: the temporary file renamed over the
// working copy. A rename that fails says why, as a failed write does; a
// working copy that is a symbolic link is replaced, never written through;
// the permissions of the copy replaced stay, a new copy gets those of the
// user's umask; the box of a save that failed says what the failure was.
#include "fixture.h"

#include "foundation/testing/fulldisk.h"
#include "foundation/testing/lockfiles.h"
#include "foundation/testing/scripted.h"
#include "foundation/xlsx/package.h"
#include "foundation/xlsx/reader.h"
#include "reports/common/reportrun.h"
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

// A box's text with %1 (the folder) and %2 (the file) filled in.
QString boxText(QString box, const QString &folder, const QString &file)
{
    return box.replace(QStringLiteral("%1"), folder).replace(QStringLiteral("%2"), file);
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
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("before"); // -1: no working copy before
        QTest::addColumn<int>("after");
        QTest::newRow("new working copy, umask 022") << 022 << -1 << 0644;
        QTest::newRow("new working copy, umask 077") << 077 << -1 << 0600;
        QTest::newRow("new working copy, umask 002") << 002 << -1 << 0664;
        QTest::newRow("private working copy") << 022 << 0600 << 0600;
        QTest::newRow("working copy the group may write, umask 077") << 077 << 0664 << 0664;
    }

    // The saved workbook has the permissions of the working copy it replaces
    // (the temporary file it was written into is private to the user); a
    // new one those that the umask gives any new file.
    void permissionsStay()
    {
        QFETCH(int, mask);
        QFETCH(int, before);
        QFETCH(int, after);
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("work_p.xlsx"));
        const QByteArray encoded = QFile::encodeName(copy);
        if (before >= 0) {
            QVERIFY(lockfiles::write(copy, "the previous report"));
            QCOMPARE(::chmod(encoded.constData(), mode_t(before)), 0);
        }
        const mode_t oldMask = ::umask(mode_t(mask));
        try {
            xlsx::Package::fromFile(m_template).save(copy);
        } catch (const xlsx::Error &e) {
            ::umask(oldMask);
            QFAIL(e.what());
        }
        ::umask(oldMask);
        QVERIFY(xlsx::Reader(copy).isOpen());
        struct stat saved{};
        QCOMPARE(::stat(encoded.constData(), &saved), 0);
        QCOMPARE(int(saved.st_mode & 07777), after);
    }

    void saveFailureIsTold_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("box"); // %1: the report folder, %2: the working copy
        const QString folder = QStringLiteral("ไม่สามารถเขียนไฟล์รายงาน work_p.xlsx ลงในโฟลเดอร์รายงาน %1 ได้ "
                                              "กรุณาตรวจสอบสิทธิ์การเขียนโฟลเดอร์");
        const QString full = QStringLiteral("พื้นที่ดิสก์เต็ม ไม่สามารถเขียนไฟล์รายงาน work_p.xlsx ลงในโฟลเดอร์รายงาน %1 ได้ "
                                            "กรุณาลบไฟล์ที่ไม่ใช้ออกจากดิสก์นั้นแล้วลองใหม่อีกครั้ง");
        QTest::newRow("a folder the user may not write (EACCES)") << "rights" << folder;
        QTest::newRow("an immutable folder (EPERM)") << "immutable" << folder;
        QTest::newRow("a folder read-only for all (EROFS, else EACCES)") << "readonly" << folder;
        QTest::newRow("the file may not grow (EFBIG)") << "limit" << full;
        QTest::newRow("the file system is full (ENOSPC)") << "full" << full;
        QTest::newRow("a folder where the copy was (EISDIR)")
            << "folder"
            << QStringLiteral("ไม่สามารถบันทึกรายงานได้: %2\n") + QString::fromLocal8Bit(std::strerror(EISDIR));
    }

    // The workbook was opened and filled; its save fails at the write or at
    // the rename: the box says that the folder may not be written, that the
    // disk is full or, for any other failure, the file and the reason, as the
    // spending plan's page says it. The working copy as it stood stays and no
    // temporary file is left.
    void saveFailureIsTold()
    {
        QFETCH(QString, failure);
        QFETCH(QString, box);
        QTemporaryDir dir;
        const QString reports = dir.filePath(QStringLiteral("reports"));
        QVERIFY(QDir().mkpath(reports));
        std::optional<FullFileSystem> small;
        if (failure == "full") {
            small.emplace(reports);
            if (!small->mounted())
                QSKIP("this process may not mount a file system of its own");
        }
        const QString copy = reports + QStringLiteral("/work_p.xlsx");
        const QByteArray previous = "the previous report";
        if (failure != "folder")
            QVERIFY(lockfiles::write(copy, previous));
        ScriptedSeams ui;
        bool saved = true;
        {
            SpreadsheetComponent sheet;
            sheet.FILEOPEN(m_template, copy, QStringLiteral("Sheet1"), false);
            sheet.SETCELLS(5, 1, QStringLiteral("รายงานใหม่"));
            if (failure == "full") {
                // A workbook larger than the template that the temporary
                // copy holds now, so that it needs room that is not there.
                for (int row = 10; row < 2010; ++row)
                    sheet.SETCELLS(row, 1, QStringLiteral("รายการที่ %1").arg(row * 7919));
                QVERIFY(small->fill());
                saved = sheet.SETVISIBLE(false);
            } else if (failure == "limit") {
                FullDisk limit{rlim_t(0)};
                QVERIFY(limit.active());
                saved = sheet.SETVISIBLE(false);
            } else if (failure == "folder") {
                QVERIFY(QDir().mkpath(copy));
                saved = sheet.SETVISIBLE(false);
            } else if (failure == "immutable") {
                ImmutableFolder immutable(reports);
                if (!immutable.active())
                    QSKIP("this user may not make a folder immutable");
                saved = sheet.SETVISIBLE(false);
            } else if (failure == "readonly") {
                ReadOnlyFolder readOnly(reports);
                if (readOnly.writable())
                    QSKIP("this user may write into a read-only folder and may not mount one");
                saved = sheet.SETVISIBLE(false);
            } else {
                const QFileDevice::Permissions permissions = QFile::permissions(reports);
                QVERIFY(QFile::setPermissions(reports, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
                {
                    WithoutRootRights asNobody;
                    saved = sheet.SETVISIBLE(false);
                }
                QVERIFY(QFile::setPermissions(reports, permissions));
            }
        }
        QVERIFY(!saved);
        QCOMPARE(ui.boxes.texts(), QStringList{boxText(box, QDir(reports).absolutePath(), copy)});
        QCOMPARE(ui.boxes.shown[0].kind, seam::BoxKind::Error);
        if (failure == "folder")
            QVERIFY(QFileInfo(copy).isDir());
        else
            QCOMPARE(readBytes(copy), previous);
        // A folder that refuses what is made in it refuses as well that
        // the temporary copy be removed.
        if (failure == "rights" || failure == "immutable" || failure == "readonly")
            return;
        QStringList left = filesIn(reports);
        left.removeAll(QStringLiteral(".filler"));
        QCOMPARE(left, QStringList{QStringLiteral("work_p.xlsx")});
    }

    void saveFailureTexts_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("box"); // %1: the folder, %2: the file
        const QString folder = QStringLiteral("ไม่สามารถเขียนไฟล์รายงาน BgRep1.html ลงในโฟลเดอร์รายงาน %1 ได้ "
                                              "กรุณาตรวจสอบสิทธิ์การเขียนโฟลเดอร์");
        const QString full = QStringLiteral("พื้นที่ดิสก์เต็ม ไม่สามารถเขียนไฟล์รายงาน BgRep1.html ลงในโฟลเดอร์รายงาน %1 ได้ "
                                            "กรุณาลบไฟล์ที่ไม่ใช้ออกจากดิสก์นั้นแล้วลองใหม่อีกครั้ง");
        const QString other = QStringLiteral("ไม่สามารถบันทึกรายงานได้: %2");
        QTest::newRow("EACCES") << EACCES << folder;
        QTest::newRow("EPERM") << EPERM << folder;
        QTest::newRow("EROFS") << EROFS << folder;
        QTest::newRow("ENOENT (no such folder)") << ENOENT << folder;
        QTest::newRow("ENOSPC") << ENOSPC << full;
        QTest::newRow("EDQUOT") << EDQUOT << full;
        QTest::newRow("EFBIG") << EFBIG << full;
        QTest::newRow("EIO") << EIO << other + u'\n' + QString::fromLocal8Bit(std::strerror(EIO));
        QTest::newRow("EISDIR") << EISDIR << other + u'\n' + QString::fromLocal8Bit(std::strerror(EISDIR));
        QTest::newRow("no errno (a part that could not be made)") << 0 << other;
    }

    // The one rule of a report file's save box, by the errno of the step
    // that failed.
    void saveFailureTexts()
    {
        QFETCH(int, error);
        QFETCH(QString, box);
        const QString file = QStringLiteral("/srv/budget/reports/BgRep1.html");
        QCOMPARE(ReportRun::saveFailureText(file, error), boxText(box, QStringLiteral("/srv/budget/reports"), file));
    }

    void openFailureIsTold_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("box"); // %1: the report folder, %2: the working copy
        QTest::newRow("a folder the user may not write (EACCES)")
            << "rights"
            << QStringLiteral("ไม่สามารถเขียนไฟล์รายงาน work_p.xlsx ลงในโฟลเดอร์รายงาน %1 ได้ "
                              "กรุณาตรวจสอบสิทธิ์การเขียนโฟลเดอร์");
        QTest::newRow("an input/output error (EIO)")
            << "io" << QStringLiteral("ไม่สามารถบันทึกรายงานได้: %2\n") + QString::fromLocal8Bit(std::strerror(EIO));
    }

    // The template is copied when the report opens, so that a working copy
    // that cannot be written is told before the report is filled: by the
    // same rule as the save's box (a failure that is no matter of rights
    // names the file and its reason).
    void openFailureIsTold()
    {
        QFETCH(QString, failure);
        QFETCH(QString, box);
        QTemporaryDir dir;
        const QString reports = dir.filePath(QStringLiteral("reports"));
        QVERIFY(QDir().mkpath(reports));
        const QString copy = reports + QStringLiteral("/work_p.xlsx");
        std::optional<xlsx::OpenError> caught;
        if (failure == "rights") {
            const QFileDevice::Permissions permissions = QFile::permissions(reports);
            QVERIFY(QFile::setPermissions(reports, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            SpreadsheetComponent sheet;
            try {
                WithoutRootRights asNobody;
                sheet.FILEOPEN(m_template, copy, QStringLiteral("Sheet1"), false);
            } catch (const xlsx::OpenError &e) {
                caught = e;
            }
            QVERIFY(QFile::setPermissions(reports, permissions));
            QCOMPARE(filesIn(reports), QStringList{});
        } else {
            // No honest way to make the disk fail here: the failure as the
            // copy's write gives it.
            caught.emplace(xlsx::OpenError::Kind::CopyNotWritable, QStringLiteral("cannot write"), EIO);
        }
        QVERIFY(caught.has_value());
        QCOMPARE(ReportRun::openFailureText(&*caught, m_template, copy),
                 boxText(box, QDir(reports).absolutePath(), copy));
    }
};

QTEST_MAIN(TstXlsxSave)
#include "tst_xlsx_save.moc"
