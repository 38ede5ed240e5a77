/*
 * Checks the work-time helpers. They read clock times typed as HH.MM or HH:MM into minutes from
 * midnight (0 to 1439), add and measure ranges, and turn a line of ranges or keywords into triples
 * and then into one-character codes, one per minute position. Each *_data slot builds rows that
 * its partner slot fetches and compares. The chain runs QZ_EXTRACTRANGETIME, then
 * QZ_GENERATETIMEARRAY, then QZ_DECODETIMEARRAY, which names each run of labelled codes with its
 * time span.
 */
#include "foundation/worktime.h"

#include <QtTest>

class TstWorkTime : public QObject
{
    Q_OBJECT
private slots:
    void times_data();
    void times();
    void numToTime_data();
    void numToTime();
    void ranges_data();
    void ranges();
    void addTime_data();
    void addTime();
    void rangeTexts_data();
    void rangeTexts();
    void minuteArray_data();
    void minuteArray();
    void keywordFillsEveryMinute();
    void decodeEdges();
};

void TstWorkTime::times_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("minutes");
    // Minutes are the hour times 60 plus the minute, so 08.30 is 510. The text must be exactly
    // five characters, with a point or a colon in the middle.
    QTest::newRow("point") << "08.30" << true << 510;
    QTest::newRow("colon") << "08:30" << true << 510;
    QTest::newRow("midnight") << "00.00" << true << 0;
    QTest::newRow("last minute") << "23.59" << true << 1439;
    QTest::newRow("four characters") << "8.30" << false << -1;
    QTest::newRow("hour 24") << "24.00" << false << -1;
    QTest::newRow("minute 60") << "23.60" << false << -1;
    QTest::newRow("hyphen") << "08-30" << false << -1;
    // The blank mask counts as a valid time of zero minutes; an empty string or anything else
    // unreadable gives -1.
    QTest::newRow("blank") << "  .  " << true << 0;
    QTest::newRow("empty") << "" << false << -1;
}

void TstWorkTime::times()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, minutes);
    QCOMPARE(QZ_CHKTIME(text), valid);
    QCOMPARE(QZ_TIMETONUM(text), minutes);
}

void TstWorkTime::numToTime_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");
    QTest::newRow("510") << 510 << "08.30";
    QTest::newRow("0") << 0 << "00.00";
    QTest::newRow("1439") << 1439 << "23.59";
    // Minutes outside 0 to 1439 give the blank mask instead of a time.
    QTest::newRow("1440") << 1440 << "  .  ";
    QTest::newRow("-1") << -1 << "  .  ";
}

void TstWorkTime::numToTime()
{
    QFETCH(int, minutes);
    QFETCH(QString, text);
    QCOMPARE(QZ_NUMTOTIME(minutes), text);
}

void TstWorkTime::ranges_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");
    QTest::newRow("morning") << "08.00" << "12.30" << 270 << "04.30";
    // A range whose end is before its start runs past midnight: 22.00 to 02.00 is 1440 - 1320 +
    // 120 = 240 minutes. An end one minute before the start gives the longest range, 1439.
    QTest::newRow("past midnight") << "22.00" << "02.00" << 240 << "04.00";
    QTest::newRow("equal") << "10.00" << "10.00" << 0 << "00.00";
    QTest::newRow("longest") << "00.01" << "00.00" << 1439 << "23.59";
    // Either time failing to read gives -1 minutes and the blank mask.
    QTest::newRow("invalid end") << "08.00" << "25.00" << -1 << "  .  ";
    QTest::newRow("invalid start") << "8.00" << "12.00" << -1 << "  .  ";
}

void TstWorkTime::ranges()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, minutes);
    QFETCH(QString, text);
    QCOMPARE(QZ_RANGETONUM(start, end), minutes);
    QCOMPARE(QZ_RANGETIME(start, end), text);
}

void TstWorkTime::addTime_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("sum");
    QTest::newRow("carry") << "01.45" << "00.30" << "02.15";
    QTest::newRow("exact hour") << "00.30" << "00.30" << "01.00";
    QTest::newRow("no carry") << "10.15" << "02.10" << "12.25";
    // Sums are durations, not clock times: hours are not wrapped at 24 and may grow past two
    // digits.
    QTest::newRow("past 24") << "23.30" << "01.00" << "24.30";
    QTest::newRow("long durations") << "99.59" << "00.01" << "100.00";
}

void TstWorkTime::addTime()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, sum);
    QCOMPARE(QZ_ADDTIME(a, b), sum);
}

void TstWorkTime::rangeTexts_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QVariantList>("triples");
    const auto triple = [](const QVariant &k, const QVariant &a, const QVariant &b) {
        return QVariant(QVariantList{k, a, b});
    };
    // A spec holds up to slotCount ranges separated by blanks. Each range gives its text in parts
    // and a triple of kind "0" with its start and end minutes.
    QTest::newRow("two ranges") << "08.00-12.00 13.00-17.00" << 3 << true
                                << QStringList{"08.00-12.00", "13.00-17.00"}
                                << QVariantList{triple("0", 480, 720), triple("0", 780, 1020)};
    QTest::newRow("one range") << "08.00-12.00" << 3 << true << QStringList{"08.00-12.00"}
                               << QVariantList{triple("0", 480, 720)};
    // Keywords are trimmed, matched without regard to case and upper-cased in parts. Each gives a
    // kind "1" triple with a one-letter code: O for off, P for open or opentime, F for full.
    QTest::newRow("off") << "off" << 3 << true << QStringList{"OFF"}
                         << QVariantList{triple("1", "O", "")};
    QTest::newRow("open") << " open " << 3 << true << QStringList{"OPEN"}
                          << QVariantList{triple("1", "P", "")};
    QTest::newRow("opentime") << "opentime" << 3 << true << QStringList{"OPENTIME"}
                              << QVariantList{triple("1", "P", "")};
    QTest::newRow("full") << "Full" << 3 << true << QStringList{"FULL"}
                          << QVariantList{triple("1", "F", "")};
    QTest::newRow("empty") << "   " << 3 << true << QStringList() << QVariantList();
    // Any bad slot among those read, a zero-length range included, makes the whole spec invalid,
    // with no parts and no triples.
    QTest::newRow("zero length") << "08.00-08.00" << 3 << false << QStringList() << QVariantList();
    QTest::newRow("blank in slot") << "08.00-12.00 x" << 3 << false << QStringList() << QVariantList();
    QTest::newRow("no hyphen") << "08.00+12.00" << 3 << false << QStringList() << QVariantList();
    QTest::newRow("invalid second") << "08.00-12.00 13.00-25.00" << 3 << false << QStringList()
                                    << QVariantList();
    QTest::newRow("past midnight") << "22.00-02.00" << 3 << true << QStringList{"22.00-02.00"}
                                   << QVariantList{triple("0", 1320, 120)};
    // Only the first slotCount slots are read, so text beyond them is not checked; a blank slot
    // between two ranges is passed over.
    QTest::newRow("fourth slot ignored") << "08.00-09.00 10.00-11.00 12.00-13.00 bad" << 3 << true
                                         << QStringList{"08.00-09.00", "10.00-11.00", "12.00-13.00"}
                                         << QVariantList{triple("0", 480, 540), triple("0", 600, 660),
                                                         triple("0", 720, 780)};
    QTest::newRow("one slot asked") << "08.00-09.00 bad" << 1 << true << QStringList{"08.00-09.00"}
                                    << QVariantList{triple("0", 480, 540)};
    QTest::newRow("blank middle slot") << "08.00-09.00             10.00-11.00" << 3 << true
                                       << QStringList{"08.00-09.00", "10.00-11.00"}
                                       << QVariantList{triple("0", 480, 540), triple("0", 600, 660)};
}

void TstWorkTime::rangeTexts()
{
    QFETCH(QString, spec);
    QFETCH(int, slotCount);
    QFETCH(bool, valid);
    QFETCH(QStringList, parts);
    QFETCH(QVariantList, triples);
    QCOMPARE(QZ_CHECKRANGETIME(spec, slotCount), valid);
    QCOMPARE(QZ_GENERATERANGETIME(spec, slotCount), parts);
    QCOMPARE(QZ_EXTRACTRANGETIME(spec, slotCount), triples);
}

void TstWorkTime::minuteArray_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<int>("firstMarked");
    QTest::addColumn<int>("lastMarked");
    QTest::addColumn<QStringList>("described");
    QTest::newRow("morning") << "08.00-12.00" << 481 << 721
                             << QStringList{"timetable ==> ", "ว่าง 00.00-07.59 | ",
                                            "ตาราง 08.00-12.00 | ", "ว่าง 12.01-23.59 | "};
    QTest::newRow("past midnight") << "22.00-02.00" << 1321 << 1560
                                   << QStringList{"timetable ==> ", "ว่าง 00.00-21.59 | ",
                                                  "ตาราง 22.00-02.00 | ", "ว่าง 02.01-23.59 | "};
    // The next day's positions show one minute on (position 1441 is 00.01).
    QTest::newRow("until midnight") << "22.00-00.00" << 1321 << 1440
                                    << QStringList{"timetable ==> ", "ว่าง 00.00-21.59 | ",
                                                   "ตาราง 22.00-23.59 | ", "ว่าง 00.01-23.59 | "};
}

void TstWorkTime::minuteArray()
{
    QFETCH(QString, spec);
    QFETCH(int, firstMarked);
    QFETCH(int, lastMarked);
    QFETCH(QStringList, described);
    // Position p holds the code for minute p - 1 with the end minute included, so 08.00-12.00
    // marks positions 481 to 721. A range past midnight goes on into the positions after 1440.
    const QStringList codes = QZ_GENERATETIMEARRAY(QZ_EXTRACTRANGETIME(spec));
    QCOMPARE(codes.size(), kMinuteCodePositions);
    for (int p = 1; p <= kMinuteCodePositions; ++p) {
        const bool marked = p >= firstMarked && p <= lastMarked;
        QCOMPARE(codes[p - 1], marked ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // With a title, the decoded list starts with a title element; without one, the same runs
    // follow with nothing in front.
    QCOMPARE(QZ_DECODETIMEARRAY(codes, QStringLiteral("timetable")), described);
    QCOMPARE(QZ_DECODETIMEARRAY(codes), described.mid(1));
}

void TstWorkTime::keywordFillsEveryMinute()
{
    // A later triple overwrites an earlier one.
    QVariantList triples = QZ_EXTRACTRANGETIME(QStringLiteral("08.00-12.00"));
    triples += QZ_EXTRACTRANGETIME(QStringLiteral("extra"));
    const QStringList codes = QZ_GENERATETIMEARRAY(triples);
    // The keyword extra fills every position with code 7, so the earlier morning range is
    // overwritten and a single run covers the whole day.
    QCOMPARE(codes.count(QStringLiteral("7")), kMinuteCodePositions);
    QCOMPARE(QZ_DECODETIMEARRAY(codes), QStringList{"EXTRA 00.00-23.59 | "});

    // Hand-made triples of another kind or out of range change nothing.
    const QStringList untouched = QZ_GENERATETIMEARRAY(
        {QVariant(QVariantList{"2", 1, 2}), QVariant(QVariantList{"0", -1, 720}),
         QVariant(QVariantList{"1", "X", ""})});
    // Kind "2", a start of -1 and the unknown letter X each leave every position at 0.
    QCOMPARE(untouched.count(QStringLiteral("0")), kMinuteCodePositions);
}

// Position p is minute p - 1, so in the last case the codes 3 at positions 3 and 4 read as
// 00.02-00.03, and the O at position 5 reads as 00.04-00.04.
void TstWorkTime::decodeEdges()
{
    // A title with nothing labelled gives only the title element, and an empty code list gives an
    // empty result.
    QCOMPARE(QZ_DECODETIMEARRAY({QStringLiteral("1")}, QStringLiteral("t")), QStringList{"t ==> "});
    QCOMPARE(QZ_DECODETIMEARRAY({}), QStringList());
    // A code without a label gives no element; the last position belongs to none.
    QCOMPARE(QZ_DECODETIMEARRAY({"Z", "Z", "3", "3", "O", "M"}),
             QStringList({"ลาป่วย 00.02-00.03 | ", "OT-หยุด 00.04-00.04 | "}));
}

QTEST_MAIN(TstWorkTime)
#include "tst_worktime.moc"
