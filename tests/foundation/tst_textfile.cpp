/*
 * Tests the CP874 conversion, whole-file writes, and the reading and importing of text files.
 * toCp874 turns text into bytes and fromCp874 turns them back. The write macros and writeWholeFile
 * are checked against full disks, missing folders, symbolic links, umasks and read-only files;
 * failures go through the why text and failedWith code. QZ_TEXTFILEREAD reads lines or key=value
 * pairs, QZ_GETDATAKEY looks a key up in such pairs, and QZ_TEXTFILETODB feeds each line of a file
 * through a TableServer, here MemoryTable. Tests that list a folder's files or change modes make
 * their own folder; the rest share m_dir.
 */
#include "foundation/cp874.h"
#include "foundation/testing/fulldisk.h"
#include "foundation/textfile.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <optional>

#include <sys/stat.h>

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as "<missing>", a text no test expects. So a missing file
    // fails a comparison instead of matching empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // QVERIFY and QCOMPARE return from this helper, not from the test. The failure is recorded,
    // but the caller goes on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Records kept in memory, as the table server of an import sees them.
class MemoryTable final : public TableServer
{
public:
    // One QStringList per record, in the order appended.
    QList<QStringList> records;
    int zaps = 0;
    bool appendWorks = true;
    // Counts each zap and empties the records, so a test sees both that a zap was asked for and
    // that it took effect.
    void zap() override { ++zaps; records.clear(); }
    // When appendWorks is false, no record is added and false is returned. fieldPut writes into
    // records.last(), so it needs at least one record.
    bool append() override
    {
        if (appendWorks)
            records.append(QStringList());
        return appendWorks;
    }
    void fieldPut(int field, const QString &value) override
    {
        QStringList &r = records.last();
        // Fields are numbered from 1, and the record grows with empty texts up to the field. Field
        // 3 put into an empty record gives {"", "", value}.
        while (r.size() < field)
            r.append(QString());
        r[field - 1] = value;
    }
};

} // namespace

class TstTextFile : public QObject
{
    Q_OBJECT
private slots:
    void cp874_data();
    void cp874();
    void cp874Undefined();
    void cp874Characters();
    void write_data();
    void write();
    void writeFailsWithoutFolder();
    void writeFailsOnFullDisk_data();
    void writeFailsOnFullDisk();
    void writeTellsWhenThereIsNoRoom_data();
    void writeTellsWhenThereIsNoRoom();
    void writeReplacesALink_data();
    void writeReplacesALink();
    void writeKeepsPermissions_data();
    void writeKeepsPermissions();
    void writeRefusesAReadOnlyFile();
    void readLines();
    void readPairs();
    void dataKey_data();
    void dataKey();
    void importLines_data();
    void importLines();
    void importZapAndFailedAppend();

private:
    // Shared by the tests that reuse file names; each of them writes its file first.
    QTemporaryDir m_dir;
};

void TstTextFile::cp874_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << "Report=C:\\x" << QByteArray("Report=C:\\x");
    QTest::newRow("thai") << "กขฮ" << QByteArray("\xA1\xA2\xCE");
    QTest::newRow("vowels and marks") << "ั่๛" << QByteArray("\xD1\xE8\xFB");
    QTest::newRow("euro") << "€" << QByteArray("\x80");
    QTest::newRow("outside the code page") << "a中😀b" << QByteArray("a??b");
    QTest::newRow("empty") << "" << QByteArray();
}

void TstTextFile::cp874()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(toCp874(text), bytes);
    // A character outside the code page becomes '?', which cannot come back. So only rows whose
    // bytes have no '?' are read back.
    if (!bytes.contains('?'))
        QCOMPARE(fromCp874(bytes), text);
}

void TstTextFile::cp874Undefined()
{
    // The byte between 'a' and 'b' has no character in the code page and reads as the replacement
    // character. The bytes around it read as they are.
    QCOMPARE(fromCp874(QByteArray("a\xDB" "b")), QString(QStringLiteral("a") + QChar::ReplacementCharacter + u'b'));
    // Every Thai letter, vowel, mark and digit of the code page survives a round trip.
    QString thai;
    // The range U+0E01 to U+0E5B, less the four code points U+0E3B to U+0E3E.
    for (char16_t u = 0x0E01; u <= 0x0E5B; ++u)
        if (!(u >= 0x0E3B && u <= 0x0E3E))
            thai += QChar(u);
    // Equal sizes mean one byte per character, so no character was dropped or doubled.
    QCOMPARE(toCp874(thai).size(), thai.size());
    QCOMPARE(fromCp874(toCp874(thai)), thai);
}

// isCp874Character says of every character of the Basic Multilingual Plane
// what the converter does with it: held, or written as "?".
void TstTextFile::cp874Characters()
{
    QString all;
    // Surrogates are skipped, since alone they are no character. '?' is skipped too, because its
    // byte could not be told apart from a character written as '?'.
    for (char32_t c = 0; c <= 0xFFFF; ++c)
        if (!QChar::isSurrogate(c) && c != u'?')
            all += QChar(char16_t(c));
    const QByteArray bytes = toCp874(all);
    // One byte per character, so byte i belongs to character i in the loop below.
    QCOMPARE(bytes.size(), all.size());
    int held = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const char32_t c = all.at(i).unicode();
        // The failure message names the character in hex.
        QVERIFY2(isCp874Character(c) == (bytes.at(i) != '?'), qPrintable(QString::number(uint(c), 16)));
        held += isCp874Character(c) ? 1 : 0;
    }
    QCOMPARE(held, 128 - 1 + 87 + 10); // ASCII but "?", the Thai block, the no-break space and nine signs
    QVERIFY(!isCp874Character(0x1F600));
    QVERIFY(!isCp874Character(0x00B0));
}

void TstTextFile::write_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<bool>("asLines");
    QTest::addColumn<QByteArray>("bytes");
    // Without asLines, the single row is written as one run with nothing between its texts. With
    // asLines, each row is followed by CR LF, and an empty row gives just CR LF.
    QTest::newRow("marker") << QList<QStringList>{{"*register dll*"}} << false << QByteArray("*register dll*");
    QTest::newRow("run") << QList<QStringList>{{"<p>", "ทดสอบ", "</p>"}} << false
                         << QByteArray("<p>\xB7\xB4\xCA\xCD\xBA</p>");
    QTest::newRow("lines") << QList<QStringList>{{"a", "b"}, {"ค"}, {}} << true
                           << QByteArray("ab\r\n\xA4\r\n\r\n");
    // A row with no texts leaves an empty file, not the old one.
    QTest::newRow("nothing") << QList<QStringList>{{}} << false << QByteArray();
}

void TstTextFile::write()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(bool, asLines);
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(QStringLiteral("out.txt"));
    // A write that only overwrote the start would leave part of the 100 x's behind and fail the
    // comparison.
    writeBytes(path, QByteArray(100, 'x')); // an older, longer file is replaced
    const bool ok = asLines ? QZ_TEXTFILEWRITEARRAY2(path, rows) : QZ_TEXTFILEWRITEARRAY(path, rows.first());
    QVERIFY(ok);
    QCOMPARE(readBytes(path), bytes);
}

void TstTextFile::writeFailsWithoutFolder()
{
    const QString path = m_dir.filePath(QStringLiteral("no/such/folder/out.txt"));
    // Both macros are tried, and neither may create the file or the folders on its path.
    QVERIFY(!QZ_TEXTFILEWRITEARRAY(path, {QStringLiteral("x")}));
    QVERIFY(!QZ_TEXTFILEWRITEARRAY2(path, {{QStringLiteral("x")}}));
    QVERIFY(!QFile::exists(path));
}

void TstTextFile::writeFailsOnFullDisk_data()
{
    QTest::addColumn<bool>("asLines");
    QTest::addColumn<int>("room");  // bytes a file may still grow to
    QTest::addColumn<int>("length"); // characters of each of the two texts
    // A small page is held in a buffer until the file is closed: the write
    // fails only then.
    QTest::newRow("small page, no room") << false << 0 << 1500;
    QTest::newRow("small lines, no room") << true << 0 << 1500;
    QTest::newRow("small page, part written") << false << 1000 << 1500;
    // With 200000 characters twice, the failure can come while the page is being written, not only
    // when it is closed.
    QTest::newRow("large page, no room") << false << 0 << 200000;
    QTest::newRow("large page, part written") << false << 4096 << 200000;
    QTest::newRow("large lines, part written") << true << 4096 << 200000;
}

// A disk that fills up while the page is written: the result says so, the
// older file stays as it was and no temporary file is left beside it.
void TstTextFile::writeFailsOnFullDisk()
{
    QFETCH(bool, asLines);
    QFETCH(int, room);
    QFETCH(int, length);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BgRep1.html"));
    const QByteArray old("<html>old page</html>");
    writeBytes(path, old);
    const QString big(length, QLatin1Char('a'));
    bool ok = true;
    {
        // The limit holds only inside this block, which ends before the old file is read back.
        FullDisk full{rlim_t(room)};
        QVERIFY(full.active());
        ok = asLines ? QZ_TEXTFILEWRITEARRAY2(path, {{big}, {big}}) : QZ_TEXTFILEWRITEARRAY(path, {big, big});
    }
    QVERIFY(!ok);
    QCOMPARE(readBytes(path), old);
    // Listing hidden files too catches a temporary file left beside the page, whatever its name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("BgRep1.html")});
}

void TstTextFile::writeTellsWhenThereIsNoRoom_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("noRoom");
    // Two ways of having no room, which isNoRoomError must both accept, and two failures that are
    // not for lack of room.
    QTest::newRow("the file may not grow (EFBIG)") << "limit" << true;
    QTest::newRow("the file system is full (ENOSPC)") << "full" << true;
    QTest::newRow("no such folder") << "folder" << false;
    QTest::newRow("the target is a folder") << "target" << false;
}

// A write that fails says whether it found no room: what the opening of a
// report tells as a full disk.
void TstTextFile::writeTellsWhenThereIsNoRoom()
{
    QFETCH(QString, failure);
    QFETCH(bool, noRoom);
    QTemporaryDir dir;
    std::optional<FullFileSystem> small;
    if (failure == "full") {
        // FullFileSystem is given the folder, and the test skips when it is not mounted. fill()
        // must succeed before the write is tried.
        small.emplace(dir.path());
        if (!small->mounted())
            QSKIP("this process may not mount a file system of its own");
        QVERIFY(small->fill());
    }
    QString path = dir.filePath(QStringLiteral("BGReport1_p.xlsx"));
    if (failure == "folder")
        path = dir.filePath(QStringLiteral("missing/BGReport1_p.xlsx"));
    // A folder with the file's name stands where the file should be written.
    if (failure == "target")
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("BGReport1_p.xlsx")));
    QString why;
    int failedWith = 0;
    bool written = true;
    {
        // The limit is set inside the block only when asked. A limit of 0 means the 20000 bytes
        // cannot fit.
        std::optional<FullDisk> full;
        if (failure == "limit")
            full.emplace(rlim_t(0));
        // why must get a text, and failedWith the code that isNoRoomError judges.
        written = writeWholeFile(path, QByteArray(20000, 'x'), &why, &failedWith);
    }
    QVERIFY(!written);
    QVERIFY(!why.isEmpty());
    QCOMPARE(isNoRoomError(failedWith), noRoom);
}

void TstTextFile::writeReplacesALink_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("relative");
    QTest::newRow("link to a file in another folder") << true << false;
    QTest::newRow("relative link to a file in another folder") << true << true;
    QTest::newRow("link to a missing file in another folder") << false << false;
}

// The file named is a symbolic link to a file outside its folder: the link
// itself is replaced by the new file, in its folder, and nothing is written
// where it points (no file made there, no temporary file beside it).
void TstTextFile::writeReplacesALink()
{
    QFETCH(bool, targetExists);
    QFETCH(bool, relative);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("reports")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
    const QString outside = dir.filePath(QStringLiteral("elsewhere/secret.html"));
    if (targetExists)
        writeBytes(outside, "not to be overwritten");
    const QString path = dir.filePath(QStringLiteral("reports/BgRep1.html"));
    // One row gives the link a relative target, which resolves from the reports folder.
    QVERIFY(QFile::link(relative ? QStringLiteral("../elsewhere/secret.html") : outside, path));
    QString why;
    // Set to -1 so that the later comparison with 0 shows a successful write sets it.
    int failedWith = -1;
    QVERIFY2(writeWholeFile(path, "<html>new page</html>", &why, &failedWith), qPrintable(why));
    QCOMPARE(failedWith, 0);
    QVERIFY(!QFileInfo(path).isSymLink());
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(readBytes(path), QByteArray("<html>new page</html>"));
    // The folder the link points into holds secret.html only when the test made it. No file
    // appears there, even for a missing target.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("elsewhere"))).entryList(QDir::Files | QDir::Hidden | QDir::System),
             targetExists ? QStringList{QStringLiteral("secret.html")} : QStringList());
    if (targetExists)
        QCOMPARE(readBytes(outside), QByteArray("not to be overwritten"));
    // reports must hold only the new page: the link is gone and no temporary file is left.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("reports"))).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("BgRep1.html")});
}

void TstTextFile::writeKeepsPermissions_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("before"); // -1: no file before
    QTest::addColumn<int>("after");
    // With no old file, the mode is 0666 less the umask: 0666 & ~022 = 0644, & ~077 = 0600, & ~027
    // = 0640, and umask 0 leaves 0666.
    QTest::newRow("new file, umask 022") << 022 << -1 << 0644;
    QTest::newRow("new file, umask 077") << 077 << -1 << 0600;
    QTest::newRow("new file, umask 027") << 027 << -1 << 0640;
    QTest::newRow("new file, umask 0") << 0 << -1 << 0666;
    // With an old file, its mode is kept whatever the umask: 0664 stays 0664 even under 077.
    QTest::newRow("private file") << 022 << 0600 << 0600;
    QTest::newRow("file the group may write") << 022 << 0664 << 0664;
    QTest::newRow("file the group may write, umask 077") << 077 << 0664 << 0664;
    QTest::newRow("read-only file for the others") << 022 << 0604 << 0604;
}

// The new file has the permissions of the file it replaces (the temporary
// file it was written into is private to the user); where there was none,
// those that the umask gives any new file.
void TstTextFile::writeKeepsPermissions()
{
    QFETCH(int, mask);
    QFETCH(int, before);
    QFETCH(int, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BgRep1.html"));
    const QByteArray encoded = QFile::encodeName(path);
    if (before >= 0) {
        writeBytes(path, "old");
        QCOMPARE(::chmod(encoded.constData(), mode_t(before)), 0);
    }
    // umask is process-wide and returns the mask it replaces. That mask is put back right after
    // the write, so later tests see the usual one.
    const mode_t oldMask = ::umask(mode_t(mask));
    const bool saved = writeWholeFile(path, "new");
    ::umask(oldMask);
    QVERIFY(saved);
    QCOMPARE(readBytes(path), QByteArray("new"));
    struct stat written{};
    QCOMPARE(::stat(encoded.constData(), &written), 0);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
    QCOMPARE(int(written.st_mode & 07777), after);
}

// A file that the user may not write is refused, not replaced by the
// rename (the folder may be written): it stays as it was.
void TstTextFile::writeRefusesAReadOnlyFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BgRep1.html"));
    writeBytes(path, "read-only page");
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QFile probe(path);
    // This probe tells whether this user may append to a file without write permission; the skip
    // below follows it.
    const bool userWritesAnyway = probe.open(QIODevice::Append);
    probe.close();
    QString why;
    int failedWith = 0;
    const bool written = writeWholeFile(path, "new", &why, &failedWith);
    // The owner's write permission is given back before the skip or any check can return.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (userWritesAnyway)
        QSKIP("this user may write into read-only files");
    QVERIFY(!written);
    QVERIFY(!why.isEmpty());
    // EACCES: the write is refused for the file's permission.
    QCOMPARE(failedWith, EACCES);
    QCOMPARE(readBytes(path), QByteArray("read-only page"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("BgRep1.html")});
}

void TstTextFile::readLines()
{
    const QString path = m_dir.filePath(QStringLiteral("lines.txt"));
    // Lines are trimmed, CR LF and LF both end a line, an empty line stays as an empty text, and
    // the bytes are read as CP874.
    writeBytes(path, QByteArray("  a  \r\n\r\n\xC0\xD2\xC9\xD2\xE4\xB7\xC2\n\t last"));
    const QVariantList expected{"a", "", "ภาษาไทย", "last"};
    QCOMPARE(QZ_TEXTFILEREAD(path), expected);
    // false reads lines, like the default.
    QCOMPARE(QZ_TEXTFILEREAD(path, false), expected);
    QCOMPARE(QZ_TEXTFILEREAD(path, 1), expected); // not a logical: lines
    // A missing file gives an empty list whether lines or pairs were asked for.
    QCOMPARE(QZ_TEXTFILEREAD(m_dir.filePath(QStringLiteral("missing.txt"))), QVariantList());
    QCOMPARE(QZ_TEXTFILEREAD(m_dir.filePath(QStringLiteral("missing.txt")), true), QVariantList());
}

void TstTextFile::readPairs()
{
    const QString path = m_dir.filePath(QStringLiteral("pairs.dat"));
    // Pairs are split at the first '=', with both sides trimmed. Lines with no key (=x), with no
    // '=' or with nothing at all are dropped, while an empty value is kept.
    writeBytes(path, toCp874(QStringLiteral("DATABASE =mis \r\nReport = /srv/รายงาน\r\n=x\r\n"
                                            "noequal\r\nData=a=b\r\n\r\n  Main  =  \r\n")));
    const auto pair = [](const QString &k, const QString &v) { return QVariant(QVariantList{k, v}); };
    const QVariantList expected{pair("DATABASE", "mis"), pair("Report", "/srv/รายงาน"),
                                pair("Data", "a=b"), pair("Main", "")};
    QCOMPARE(QZ_TEXTFILEREAD(path, true), expected);
}

void TstTextFile::dataKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("as written") << "Report" << "/srv/a";
    // Keys match whole and without regard to case: "Data" does not match "DATABASE", and of "Main"
    // and "MAIN" the first listed wins.
    QTest::newRow("upper") << "REPORT" << "/srv/a";
    QTest::newRow("lower") << "report" << "/srv/a";
    QTest::newRow("not a prefix") << "Data" << "d";
    QTest::newRow("first wins") << "Main" << "1";
    // A missing key, like any key in an empty list, gives an empty text.
    QTest::newRow("missing") << "DSN" << "";
}

void TstTextFile::dataKey()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    const auto pair = [](const QString &k, const QString &v) { return QVariant(QVariantList{k, v}); };
    const QVariantList pairs{pair("DATABASE", "mis"), pair("report", "/srv/a"), pair("DATA", "d"),
                             pair("Main", "1"), pair("MAIN", "2")};
    QCOMPARE(QZ_GETDATAKEY(pairs, key), value);
    QCOMPARE(QZ_GETDATAKEY(QVariantList(), key), QString());
}

void TstTextFile::importLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QVariant>("delimiter");
    QTest::addColumn<QList<QStringList>>("records");
    // With no delimiter, runs of blanks split the fields, leading blanks are dropped, and empty
    // lines make no record.
    QTest::newRow("blanks") << QByteArray("a  b   c\r\n\r\n  d\n") << QVariant()
                            << QList<QStringList>{{"a", "b", "c"}, {"d"}};
    // With ",": a blank after the comma is dropped but one before it kept ("2 "), and ",x" stays
    // one field. The bytes are read as CP874.
    QTest::newRow("comma") << QByteArray("1, 2 ,3\n,x\n\xA1,\xA2") << QVariant(QStringLiteral(","))
                           << QList<QStringList>{{"1", "2 ", "3"}, {",x"}, {"ก", "ข"}};
    // A delimiter that is not a text acts as none, so blanks split the fields.
    QTest::newRow("delimiter not a text") << QByteArray("a b") << QVariant(7)
                                          << QList<QStringList>{{"a", "b"}};
}

void TstTextFile::importLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QVariant, delimiter);
    QFETCH(QList<QStringList>, records);
    const QString path = m_dir.filePath(QStringLiteral("import.txt"));
    writeBytes(path, bytes);
    MemoryTable table;
    // The count returned equals the number of records made.
    QCOMPARE(QZ_TEXTFILETODB(path, table, delimiter), int(records.size()));
    QCOMPARE(table.records, records);
    QCOMPARE(table.zaps, 0);
}

void TstTextFile::importZapAndFailedAppend()
{
    const QString path = m_dir.filePath(QStringLiteral("import2.txt"));
    writeBytes(path, QByteArray("a\nb\n"));
    MemoryTable table;
    table.records = {{"old"}};
    table.appendWorks = false;
    // The fourth argument true asks for one zap before the lines are read.
    QCOMPARE(QZ_TEXTFILETODB(path, table, QVariant(), true), 2); // lines count even when append fails
    QCOMPARE(table.zaps, 1);
    QVERIFY(table.records.isEmpty());
    // A missing file still zaps when asked, and counts no lines.
    QCOMPARE(QZ_TEXTFILETODB(m_dir.filePath(QStringLiteral("missing.txt")), table, QVariant(), true), 0);
    QCOMPARE(table.zaps, 2);
}

QTEST_MAIN(TstTextFile)
#include "tst_textfile.moc"
