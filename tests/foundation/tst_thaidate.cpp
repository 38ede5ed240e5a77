/*
 * Data-driven Qt Test cases for the Thai date helpers: each *_data slot declares columns and adds
 * named rows, and its partner slot fetches one row at a time and compares the helper's result with
 * the expected value. The rows move dates between QDate, Buddhist-era text (dd/MM/yyyy, or
 * dd/MM/yy with the last two digits), SQL text (yyyy-MM-dd), a compact Buddhist yyyyMMdd form and
 * named-month forms. The Buddhist year is the Christian one plus 543, so 2019 is 2562. Blank,
 * impossible or wrongly typed input is expected back as a blank mask, an empty string, a null
 * QDate, an invalid QVariant or zero. The cases that depend on today create a ScriptedSeams object
 * before calling the helpers.
 */
#include "foundation/testing/scripted.h"
#include "foundation/thaidate.h"

#include <QtTest>

class TstThaiDate : public QObject
{
    Q_OBJECT
private slots:
    void dateEngToThai_data();
    void dateEngToThai();
    void dateThaiToEng_data();
    void dateThaiToEng();
    void roundTripOverYears();
    void sqlDate_data();
    void sqlDate();
    void dateSql_data();
    void dateSql();
    void chkThaiDate_data();
    void chkThaiDate();
    void chkThaiDateToday();
    void convThaiDate_data();
    void convThaiDate();
    void fmtThaiDate_data();
    void fmtThaiDate();
    void dayOfWeek_data();
    void dayOfWeek();
    void names();
    void maxDays_data();
    void maxDays();
    void fieldDate_data();
    void fieldDate();
};

void TstThaiDate::dateEngToThai_data()
{
    QTest::addColumn<QVariant>("date");
    QTest::addColumn<bool>("longForm");
    QTest::addColumn<QString>("expected");
    const QDate d(2019, 1, 5);
    // 2019 plus 543 gives 2562, and the short form keeps only its last two digits, 62; day and
    // month keep a leading zero.
    QTest::newRow("long") << QVariant(d) << true << "05/01/2562";
    QTest::newRow("short") << QVariant(d) << false << "05/01/62";
    QTest::newRow("end of year") << QVariant(QDate(2020, 12, 31)) << true << "31/12/2563";
    // A QDateTime and SQL text in yyyy-MM-dd are both read as the same day, so the time of day
    // never reaches the text.
    QTest::newRow("datetime") << QVariant(QDateTime(d, QTime(13, 45))) << true << "05/01/2562";
    QTest::newRow("sql text") << QVariant(QStringLiteral("2019-01-05")) << true << "05/01/2562";
    // A null or missing date gives a mask of blanks as wide as the filled text, ten characters
    // long or eight short, with the slashes kept.
    QTest::newRow("empty long") << QVariant(QDate()) << true << "  /  /    ";
    QTest::newRow("empty short") << QVariant(QDate()) << false << "  /  /  ";
    QTest::newRow("no value") << QVariant() << true << "  /  /    ";
}

void TstThaiDate::dateEngToThai()
{
    QFETCH(QVariant, date);
    QFETCH(bool, longForm);
    QFETCH(QString, expected);
    QCOMPARE(QZ_DATEENGTOTHAI(date, longForm), expected);
    // When the value counts as a date, the overload that takes a QDate must give the very same
    // text as the QVariant one.
    if (isDate(date))
        QCOMPARE(QZ_DATEENGTOTHAI(date.toDate(), longForm), expected);
}

void TstThaiDate::dateThaiToEng_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("long") << "05/01/2562" << QDate(2019, 1, 5);
    // Both the four-digit and the two-digit Buddhist year are read back to the same QDate.
    QTest::newRow("short") << "05/01/62" << QDate(2019, 1, 5);
    QTest::newRow("leap day") << "29/02/2563" << QDate(2020, 2, 29);
    // 2562 is 2019, which has no 29 February, while 2563 is 2020, a leap year; an impossible day
    // gives a null QDate rather than a nearby day.
    QTest::newRow("no leap day") << "29/02/2562" << QDate();
    QTest::newRow("blank mask") << "  /  /    " << QDate();
    QTest::newRow("short blank mask") << "  /  /  " << QDate();
    QTest::newRow("empty") << "" << QDate();
    QTest::newRow("day 32") << "32/01/2562" << QDate();
    QTest::newRow("month 13") << "05/13/2562" << QDate();
    QTest::newRow("words") << "ab/cd/efgh" << QDate();
}

void TstThaiDate::dateThaiToEng()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QCOMPARE(QZ_DATETHAITOENG(text), expected);
}

void TstThaiDate::roundTripOverYears()
{
    // Walks every day from 1 October 2018 to 30 September 2021, across the leap day of 2020 and
    // three year ends. Each conversion must invert its partner: long and short Thai text back to
    // QDate and SQL text back to QDate, and every long text must pass the strict check.
    for (QDate d(2018, 10, 1); d <= QDate(2021, 9, 30); d = d.addDays(1)) {
        QCOMPARE(QZ_DATETHAITOENG(QZ_DATEENGTOTHAI(d, true)), d);
        QCOMPARE(QZ_DATETHAITOENG(QZ_DATEENGTOTHAI(d, false)), d);
        QCOMPARE(QZ_DATESQL(QZ_SQLDATE(d, true)), d);
        QVERIFY(QZ_CHECKTHAIDATE(QZ_DATEENGTOTHAI(d, true)));
    }
}

void TstThaiDate::sqlDate_data()
{
    QTest::addColumn<QVariant>("date");
    QTest::addColumn<bool>("bare");
    QTest::addColumn<QString>("expected");
    const QDate d(2019, 1, 5);
    // The quoted form wraps the date in single quotes so it can go straight into SQL text; the
    // bare form leaves them off.
    QTest::newRow("quoted") << QVariant(d) << false << "'2019-01-05'";
    QTest::newRow("bare") << QVariant(d) << true << "2019-01-05";
    QTest::newRow("datetime") << QVariant(QDateTime(d, QTime(23, 59))) << true << "2019-01-05";
    // A null date still gives the SQL-shaped mask of blanks, with the quotes when asked, and never
    // an empty string.
    QTest::newRow("empty quoted") << QVariant(QDate()) << false << "'    -  -  '";
    QTest::newRow("empty bare") << QVariant(QDate()) << true << "    -  -  ";
}

void TstThaiDate::sqlDate()
{
    QFETCH(QVariant, date);
    QFETCH(bool, bare);
    QFETCH(QString, expected);
    QCOMPARE(QZ_SQLDATE(date, bare), expected);
    // The same rows must hold when the value is first turned into a QDate with toDate.
    QCOMPARE(QZ_SQLDATE(toDate(date), bare), expected);
}

void TstThaiDate::dateSql_data()
{
    QTest::addColumn<QVariant>("text");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("plain") << QVariant(QStringLiteral("2019-01-05")) << QDate(2019, 1, 5);
    QTest::newRow("with time") << QVariant(QStringLiteral("2019-01-05 13:45:00")) << QDate(2019, 1, 5);
    QTest::newRow("one digit") << QVariant(QStringLiteral("2019-1-5")) << QDate(2019, 1, 5);
    // Separators are required, but one-digit months and days are allowed, and a time after a blank
    // is ignored. A string that does not match, an impossible date or extra characters gives a
    // null QDate.
    QTest::newRow("no separators") << QVariant(QStringLiteral("20190105")) << QDate();
    QTest::newRow("no value") << QVariant() << QDate();
    QTest::newRow("30 February") << QVariant(QStringLiteral("2019-02-30")) << QDate();
    QTest::newRow("trailing junk") << QVariant(QStringLiteral("2019-01-05x")) << QDate();
    QTest::newRow("empty sql date") << QVariant(QStringLiteral("    -  -  ")) << QDate();
}

void TstThaiDate::dateSql()
{
    QFETCH(QVariant, text);
    QFETCH(QDate, expected);
    QCOMPARE(QZ_DATESQL(text), expected);
}

void TstThaiDate::chkThaiDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("chk");
    QTest::addColumn<bool>("check");
    // Two checks with different rules. chk is what QZ_CHKTHAIDATE must return; it also accepts a
    // field with nothing in it (blank mask, empty, all zeros). check is what QZ_CHECKTHAIDATE must
    // return, true only for a real date.
    QTest::newRow("blank mask") << "  /  /    " << true << false;
    QTest::newRow("empty") << "" << true << false;
    QTest::newRow("zeros") << "00/00/0000" << true << false;
    QTest::newRow("leap day") << "29/02/2563" << true << true;
    QTest::newRow("no leap day") << "29/02/2562" << false << false;
    QTest::newRow("31 April") << "31/04/2562" << false << false;
    // Both checks turn down a year of 2399 and the two-digit short form, so a checked field must
    // carry a full Buddhist year.
    QTest::newRow("year 2399") << "01/01/2399" << false << false;
    QTest::newRow("short form") << "05/01/62" << false << false;
    QTest::newRow("month 0") << "05/00/2562" << false << false;
    QTest::newRow("valid") << "31/12/2562" << true << true;
}

void TstThaiDate::chkThaiDate()
{
    QFETCH(QString, text);
    QFETCH(bool, chk);
    QFETCH(bool, check);
    QCOMPARE(QZ_CHKTHAIDATE(text), chk);
    QCOMPARE(QZ_CHECKTHAIDATE(text), check);
}

void TstThaiDate::chkThaiDateToday()
{
    ScriptedSeams ui;
    ui.clock.fixed = QDateTime(QDate(2019, 5, 15), QTime(9, 0));
    // With the clock fixed at 15 May 2019, the overloads without arguments report today: the short
    // Thai text, the long text inside a QVariant, and the compact Buddhist yyyyMMdd form.
    QCOMPARE(QZ_CHKTHAIDATE(), QStringLiteral("15/05/62"));
    QCOMPARE(QZ_CONVTHAIDATE(), QVariant(QStringLiteral("15/05/2562")));
    QCOMPARE(QZ_FMTTHAIDATE(), QStringLiteral("25620515"));
}

void TstThaiDate::convThaiDate_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("shortFlag");
    QTest::addColumn<QVariant>("expected");
    const QDate d(2019, 1, 5);
    // The direction follows the input: a QDate becomes Thai text, ten-character Thai text becomes
    // a QDate, and eight-character compact text becomes Thai text.
    QTest::newRow("date") << QVariant(d) << false << QVariant(QStringLiteral("05/01/2562"));
    QTest::newRow("date short") << QVariant(d) << true << QVariant(QStringLiteral("05/01/62"));
    // For text input the short flag does not matter: the result is a QDate either way, and it is
    // null when the day cannot exist.
    QTest::newRow("long text") << QVariant(QStringLiteral("15/01/2562")) << false << QVariant(QDate(2019, 1, 15));
    QTest::newRow("long text short") << QVariant(QStringLiteral("15/01/2562")) << true << QVariant(QDate(2019, 1, 15));
    QTest::newRow("bad long text") << QVariant(QStringLiteral("31/02/2562")) << false << QVariant(QDate());
    QTest::newRow("compact") << QVariant(QStringLiteral("25620105")) << false << QVariant(QStringLiteral("05/01/2562"));
    QTest::newRow("compact short") << QVariant(QStringLiteral("25620105")) << true << QVariant(QStringLiteral("05/01/62"));
    // A compact value of all zeros gives blanks as wide as the text it would have been, ten
    // characters long or eight short.
    QTest::newRow("compact zeros") << QVariant(QStringLiteral("00000000")) << false << QVariant(QString(10, u' '));
    QTest::newRow("compact zeros short") << QVariant(QStringLiteral("00000000")) << true << QVariant(QString(8, u' '));
    // Text of any other length, or a value that is neither text nor a date, gives an invalid
    // QVariant.
    QTest::newRow("nine characters") << QVariant(QStringLiteral("5/01/2562")) << false << QVariant();
    QTest::newRow("number") << QVariant(12) << false << QVariant();
}

void TstThaiDate::convThaiDate()
{
    QFETCH(QVariant, value);
    QFETCH(bool, shortFlag);
    QFETCH(QVariant, expected);
    // The short form is asked for by passing false as the second argument; the shortFlag column
    // only chooses which call is made.
    const QVariant got = shortFlag ? QZ_CONVTHAIDATE(value, false) : QZ_CONVTHAIDATE(value);
    QCOMPARE(got, expected);
}

void TstThaiDate::fmtThaiDate_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("expected");
    const QVariant d(QDate(2019, 1, 5));
    // The form number picks the layout. Form 0 is the compact Buddhist yyyyMMdd. Forms 1 and 2 are
    // the short form with slashes or hyphens. Forms 3 and 4 are the day, an abbreviated or full
    // Thai month name and the Buddhist year. Form 5 is the Christian date in English, and form 7
    // gives an empty string.
    QTest::newRow("date 0") << d << 0 << "25620105";
    QTest::newRow("date 1") << d << 1 << "05/01/62";
    QTest::newRow("date 2") << d << 2 << "05-01-62";
    QTest::newRow("date 3") << d << 3 << "5 ม.ค. 2562";
    QTest::newRow("date 4") << d << 4 << "5 มกราคม 2562";
    QTest::newRow("date 5") << d << 5 << "January 5, 2019";
    QTest::newRow("date 7") << d << 7 << "";
    QTest::newRow("empty date") << QVariant(QDate()) << 3 << "";
    QTest::newRow("empty date 5") << QVariant(QDate()) << 5 << "";
    // Thai text is read back before formatting, so form 5 turns 2562 into 2019.
    QTest::newRow("long text 5") << QVariant(QStringLiteral("05/01/2562")) << 5 << "January 5, 2019";
    // Text input is only held to day 1 to 31 and month 1 to 12, so 31 February is formatted as
    // typed, while day 32 or month 13 gives an empty string.
    QTest::newRow("day held to 31") << QVariant(QStringLiteral("31/02/2562")) << 3 << "31 ก.พ. 2562";
    QTest::newRow("day 32") << QVariant(QStringLiteral("32/01/2562")) << 3 << "";
    QTest::newRow("month 13") << QVariant(QStringLiteral("05/13/2562")) << 3 << "";
    QTest::newRow("form 7") << QVariant(QStringLiteral("31/02/2562")) << 7 << "";
    // With today in 2562, the two-digit year 62 is read as 2562 and 70 as 2470; blanks in place of
    // the year give an empty string.
    QTest::newRow("short this century") << QVariant(QStringLiteral("05/01/62")) << 4 << "5 มกราคม 2562";
    QTest::newRow("short last century") << QVariant(QStringLiteral("05/01/70")) << 3 << "5 ม.ค. 2470";
    QTest::newRow("short blank year") << QVariant(QStringLiteral("05/01/  ")) << 3 << "";
    QTest::newRow("compact") << QVariant(QStringLiteral("25621231")) << 4 << "31 ธันวาคม 2562";
    QTest::newRow("zeros") << QVariant(QStringLiteral("00/00/0000")) << 1 << "";
    QTest::newRow("number") << QVariant(5) << 1 << "";
}

void TstThaiDate::fmtThaiDate()
{
    QFETCH(QVariant, value);
    QFETCH(int, form);
    QFETCH(QString, expected);
    ScriptedSeams ui; // today is 15 May 2019, Buddhist-era 2562
    QCOMPARE(QZ_FMTTHAIDATE(value, form), expected);
}

void TstThaiDate::dayOfWeek_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected");
    // Days are numbered 1 for Sunday to 7 for Saturday, 5 January 2019 being a Saturday; anything
    // that is not a real date gives 0.
    QTest::newRow("saturday text") << QVariant(QStringLiteral("05/01/2562")) << 7;
    QTest::newRow("sunday date") << QVariant(QDate(2019, 1, 6)) << 1;
    QTest::newRow("monday short text") << QVariant(QStringLiteral("07/01/62")) << 2;
    QTest::newRow("empty date") << QVariant(QDate()) << 0;
    QTest::newRow("bad text") << QVariant(QStringLiteral("29/02/2562")) << 0;
    QTest::newRow("number") << QVariant(5) << 0;
}

void TstThaiDate::dayOfWeek()
{
    QFETCH(QVariant, value);
    QFETCH(int, expected);
    QCOMPARE(QZ_DAYOFWEEK(value), expected);
}

void TstThaiDate::names()
{
    // With no arguments, THAIMONTH gives the twelve abbreviated month names starting from January.
    // The first argument asks for full names, and the second puts the two-digit month number and a
    // space in front.
    const QStringList months = THAIMONTH();
    QCOMPARE(months.size(), 12);
    QCOMPARE(months.first(), QStringLiteral("ม.ค."));
    QCOMPARE(months.at(9), QStringLiteral("ต.ค."));
    QCOMPARE(THAIMONTH(true).at(1), QStringLiteral("กุมภาพันธ์"));
    QCOMPARE(THAIMONTH(false, true).first(), QStringLiteral("01 ม.ค."));
    QCOMPARE(THAIMONTH(true, true).last(), QStringLiteral("12 ธันวาคม"));
    // THAIDAY takes the same two arguments and gives seven days, numbered from 1 with a single
    // digit.
    QCOMPARE(THAIDAY(), QStringList({"อา", "จ", "อ", "พ", "พฤ", "ศ", "ส"}));
    QCOMPARE(THAIDAY(true).at(4), QStringLiteral("พฤหัสบดี"));
    QCOMPARE(THAIDAY(true, true).first(), QStringLiteral("1 อาทิตย์"));
    QCOMPARE(THAIDAY(false, true).last(), QStringLiteral("7 ส"));
}

void TstThaiDate::maxDays_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("monthDays");
    QTest::addColumn<int>("yearDays");
    QTest::newRow("february 2100") << 2 << 2100 << 29 << 366;
    QTest::newRow("february 2019") << 2 << 2019 << 28 << 365;
    QTest::newRow("february 2020") << 2 << 2020 << 29 << 366;
    QTest::newRow("april") << 4 << 2019 << 30 << 365;
    QTest::newRow("december") << 12 << 2019 << 31 << 365;
    // A month outside 1 to 12 gives -1 for its days, while the day count of the year is still
    // worked out.
    QTest::newRow("month 13") << 13 << 2019 << -1 << 365;
    QTest::newRow("month 0") << 0 << 2020 << -1 << 366;
}

void TstThaiDate::maxDays()
{
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(int, monthDays);
    QFETCH(int, yearDays);
    QCOMPARE(MAXDAYOFMONTH(month, year), monthDays);
    QCOMPARE(MAXDAYOFYEAR(year), yearDays);
}

// A date field takes dates of its own era only, 2500 to 2642 BE and 1957 to
// 2099 AD: a year typed in the other era is a wrong date, as is a day or a
// month that does not exist; a field without digits is empty.
void TstThaiDate::fieldDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("buddhist");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDate>("date");
    const int empty = FieldDate::Empty, wrong = FieldDate::Wrong, valid = FieldDate::Valid;
    // Each row name is prefixed with its era, so BE and AD rows that share a name stay apart; be
    // and ad only fix the era flag.
    const auto row = [](bool buddhist, const char *name, const char *text, int kind, QDate date = QDate()) {
        QTest::newRow((QByteArray(buddhist ? "BE " : "AD ") + name).constData())
            << QString::fromUtf8(text) << buddhist << kind << date;
    };
    const auto be = [&](const char *name, const char *text, int kind, QDate date = QDate()) {
        row(true, name, text, kind, date);
    };
    const auto ad = [&](const char *name, const char *text, int kind, QDate date = QDate()) {
        row(false, name, text, kind, date);
    };
    be("2499", "31/12/2499", wrong);
    be("2500", "01/01/2500", valid, QDate(1957, 1, 1));
    be("2642", "31/12/2642", valid, QDate(2099, 12, 31));
    be("2643", "01/01/2643", wrong);
    be("Christian year typed", "30/09/2019", wrong);
    be("working year", "30/09/2562", valid, QDate(2019, 9, 30));
    be("one-digit day and month", "1/9/2562", valid, QDate(2019, 9, 1));
    be("blanks around", " 30/09/2562 ", valid, QDate(2019, 9, 30));
    be("leap day of 2563", "29/02/2563", valid, QDate(2020, 2, 29));
    be("no leap day in 2562", "29/02/2562", wrong);
    be("day 32", "32/01/2562", wrong);
    be("day 0", "00/01/2562", wrong);
    be("month 13", "01/13/2562", wrong);
    be("month 0", "01/00/2562", wrong);
    be("two-digit year", "30/09/62", wrong);
    be("half-typed year", "30/09/25", wrong);
    be("blank mask", "  /  /    ", empty);
    be("separators of the mask", "//", empty);
    be("no text", "", empty);
    be("words", "1 ต.ค. 62", wrong);
    be("text after the date", "30/09/2562' or '1'='1", wrong);
    ad("1956", "31/12/1956", wrong);
    ad("1957", "01/01/1957", valid, QDate(1957, 1, 1));
    ad("2099", "31/12/2099", valid, QDate(2099, 12, 31));
    ad("2100", "01/01/2100", wrong);
    ad("Buddhist-era year typed", "15/01/2562", wrong);
    ad("working year", "15/01/2019", valid, QDate(2019, 1, 15));
    ad("leap day", "29/02/2020", valid, QDate(2020, 2, 29));
    ad("no leap day", "29/02/2019", wrong);
    ad("31 April", "31/04/2019", wrong);
    ad("month 13", "01/13/2019", wrong);
    ad("blanks", "   ", empty);
    ad("blank mask", "  /  /    ", empty);
}

void TstThaiDate::fieldDate()
{
    QFETCH(QString, text);
    QFETCH(bool, buddhist);
    QFETCH(int, kind);
    QFETCH(QDate, date);
    // The Buddhist flag picks the era, and both the kind and the date must match, so a wrong or
    // empty field must carry a null QDate.
    const FieldDate read = readFieldDate(text, buddhist ? DateEra::Buddhist : DateEra::Christian);
    QCOMPARE(int(read.kind), kind);
    QCOMPARE(read.date, date);
}

QTEST_MAIN(TstThaiDate)
#include "tst_thaidate.moc"
