// The control break on in-memory rows: exact and prefix keys, sentinels,
// levels without a header row, empty rows before a level, empty input, one
// row, sums and grand sums, bold header cells and outline groups.
#include "reports/core/controlbreak.h"
#include "reports/core/rows.h"

#include <QTest>

namespace {

// A row: level-1 key, level-2 key, amount.
struct In
{
    QString k1, k2;
    double amount;
};

// The image as text, one line per row from 1 to the last: "r [level]" and
// the cells "A=text" (texts as written, numbers with %g), "*" after a bold
// cell.
QStringList render(const SheetImage &image)
{
    QStringList lines;
    for (int r = 1; r <= image.lastRow(); ++r) {
        QString line = QStringLiteral("%1 [%2]").arg(r).arg(image.outlineLevel(r));
        for (int c = 1; c <= image.lastColumn(); ++c) {
            const QVariant v = image.value(r, c);
            if (!v.isValid() && !image.isBold(r, c))
                continue;
            line += QStringLiteral(" %1=").arg(QChar(u'A' + c - 1));
            if (v.typeId() == QMetaType::QString)
                line += v.toString();
            else if (v.isValid())
                line += QString::number(v.toDouble());
            if (image.isBold(r, c))
                line += QLatin1Char('*');
        }
        lines << line;
    }
    return lines;
}

struct Options
{
    QString sentinel1 = QStringLiteral("--"), sentinel2 = QStringLiteral("--");
    bool exact2 = false;
    int emptyBefore1 = 0;
    QString noHeader2; // level-2 key whose group gets no header row
};

} // namespace

Q_DECLARE_METATYPE(QList<In>)
Q_DECLARE_METATYPE(Options)

class TstControlBreak : public QObject
{
    Q_OBJECT

private slots:
    void groups_data();
    void groups();
    void comparison_data();
    void comparison();
    void valuesBeyondCount();
    void caseBlindCodes_data();
    void caseBlindCodes();
};

void TstControlBreak::groups_data()
{
    QTest::addColumn<QList<In>>("rows");
    QTest::addColumn<Options>("options");
    QTest::addColumn<QStringList>("sheet");
    QTest::addColumn<double>("grand");

    QTest::newRow("empty input") << QList<In>{} << Options{} << QStringList{} << 0.0;

    QTest::newRow("one row") << QList<In>{{"A", "A1", 5}} << Options{}
                             << QStringList{"1 [0] A=H1 A* B=5*", "2 [1] A=H2 A1 B=5", "3 [2] C=D 5"} << 5.0;

    // Level 1 bold in columns 1-2 with an outline, level 2 with an outline,
    // not bold. A change of level 1 closes level 2 first, then level 1.
    QTest::newRow("exact keys, two levels")
        << QList<In>{{"A", "A1", 1}, {"A", "A1", 2}, {"A", "A2", 4}, {"B", "B1", 8}} << Options{}
        << QStringList{"1 [0] A=H1 A* B=7*", "2 [1] A=H2 A1 B=3", "3 [2] C=D 1", "4 [2] C=D 2",
                       "5 [1] A=H2 A2 B=4", "6 [2] C=D 4", "7 [0] A=H1 B* B=8*", "8 [1] A=H2 B1 B=8",
                       "9 [2] C=D 8"}
        << 15.0;

    // "612" begins with the held "61": the same group.
    QTest::newRow("prefix keys")
        << QList<In>{{"A", "61", 1}, {"A", "612", 2}, {"A", "62", 4}} << Options{}
        << QStringList{"1 [0] A=H1 A* B=7*", "2 [1] A=H2 61 B=3", "3 [2] C=D 1", "4 [2] C=D 2",
                       "5 [1] A=H2 62 B=4", "6 [2] C=D 4"}
        << 7.0;

    Options exact;
    exact.exact2 = true;
    QTest::newRow("prefix keys compared exactly")
        << QList<In>{{"A", "61", 1}, {"A", "612", 2}} << exact
        << QStringList{"1 [0] A=H1 A* B=3*", "2 [1] A=H2 61 B=1", "3 [2] C=D 1", "4 [1] A=H2 612 B=2",
                       "5 [2] C=D 2"}
        << 3.0;

    // An empty held key matches every key: "X" stays in the group of "".
    QTest::newRow("empty held key")
        << QList<In>{{"A", "", 1}, {"A", "X", 2}} << Options{}
        << QStringList{"1 [0] A=H1 A* B=3*", "2 [1] A=H2  B=3", "3 [2] C=D 1", "4 [2] C=D 2"} << 3.0;

    // A first key that begins with the sentinel opens no group on its level;
    // the level stays without a group to the end.
    Options sentinel;
    sentinel.sentinel1 = QStringLiteral("#");
    QTest::newRow("key that begins with the sentinel")
        << QList<In>{{"#1", "x", 1}, {"#2", "y", 2}} << sentinel
        << QStringList{"1 [0] A=H2 x B=1", "2 [1] C=D 1", "3 [0] A=H2 y B=2", "4 [1] C=D 2"} << 3.0;

    // A group without a header row: no row, its sums go nowhere; closed by a
    // change it still forms an outline group, at the end it is left alone.
    Options noHeader;
    noHeader.noHeader2 = QStringLiteral("N");
    QTest::newRow("no header row, closed by a change")
        << QList<In>{{"A", "N", 1}, {"A", "M", 2}} << noHeader
        << QStringList{"1 [0] A=H1 A* B=3*", "2 [2] C=D 1", "3 [1] A=H2 M B=2", "4 [2] C=D 2"} << 3.0;
    QTest::newRow("no header row at the end")
        << QList<In>{{"A", "M", 1}, {"A", "N", 2}} << noHeader
        << QStringList{"1 [0] A=H1 A* B=3*", "2 [1] A=H2 M B=1", "3 [2] C=D 1", "4 [1] C=D 2"} << 3.0;

    // One empty row before each opening of level 1, the first included.
    Options gap;
    gap.emptyBefore1 = 1;
    QTest::newRow("empty row before level 1")
        << QList<In>{{"A", "A1", 1}, {"B", "B1", 2}} << gap
        << QStringList{"1 [0]", "2 [0] A=H1 A* B=1*", "3 [1] A=H2 A1 B=1", "4 [2] C=D 1", "5 [0]",
                       "6 [0] A=H1 B* B=2*", "7 [1] A=H2 B1 B=2", "8 [2] C=D 2"}
        << 3.0;
}

void TstControlBreak::groups()
{
    QFETCH(QList<In>, rows);
    QFETCH(Options, options);
    QFETCH(QStringList, sheet);
    QFETCH(double, grand);

    SheetImage image;
    BreakLevel one;
    one.key = [](const Row &r) { return r.value(0).toString(); };
    one.sentinel = options.sentinel1;
    one.header = [](SheetImage &img, int at, const Row &r) {
        img.set(at, 1, QStringLiteral("H1 ") + r.value(0).toString());
        return true;
    };
    one.boldFrom = 1;
    one.boldTo = 2;
    one.writeSums = [](SheetImage &img, int row, const BreakSums &s) { img.set(row, 2, s.at(0).toDouble()); };
    one.outline = true;
    one.emptyRowsBefore = options.emptyBefore1;
    BreakLevel two;
    two.key = [](const Row &r) { return r.value(1).toString(); };
    two.sentinel = options.sentinel2;
    two.match = options.exact2 ? BreakLevel::Match::Exact : BreakLevel::Match::BeginsWith;
    const QString noHeader = options.noHeader2;
    two.header = [noHeader](SheetImage &img, int at, const Row &r) {
        if (!noHeader.isEmpty() && r.value(1).toString() == noHeader)
            return false;
        img.set(at, 1, QStringLiteral("H2 ") + r.value(1).toString());
        return true;
    };
    two.writeSums = one.writeSums;
    two.outline = true;

    ControlBreak br(image, {one, two}, 1, 1);
    for (const In &in : rows) {
        br.add(Row{in.k1, in.k2}, {Amount::fromDouble(in.amount)}, [&](ControlBreak &b) {
            b.image().set(b.nextRow(), 3, QStringLiteral("D ") + QString::number(in.amount));
            b.advance();
        });
    }
    br.finish();
    QCOMPARE(render(image), sheet);
    QCOMPARE(br.grandSums().size(), 1);
    QCOMPARE(br.grandSums().at(0).toDouble(), grand);
}

void TstControlBreak::comparison_data()
{
    QTest::addColumn<QString>("rowKey");
    QTest::addColumn<QString>("held");
    QTest::addColumn<bool>("beginsWith");
    QTest::addColumn<bool>("exact");
    QTest::newRow("equal") << "01001" << "01001" << true << true;
    QTest::newRow("longer row key") << "612" << "61" << true << false;
    QTest::newRow("shorter row key") << "61" << "612" << false << false;
    QTest::newRow("empty held key") << "X" << "" << true << false;
    QTest::newRow("sentinel") << "01" << "--" << false << false;
    QTest::newRow("case counts") << "a1" << "A1" << false << false;
    QTest::newRow("blanks count") << "61 " << "61" << true << false;
}

void TstControlBreak::comparison()
{
    QFETCH(QString, rowKey);
    QFETCH(QString, held);
    QFETCH(bool, beginsWith);
    QFETCH(bool, exact);
    QCOMPARE(ControlBreak::unchanged(rowKey, held, BreakLevel::Match::BeginsWith), beginsWith);
    QCOMPARE(ControlBreak::unchanged(rowKey, held, BreakLevel::Match::Exact), exact);
}

// Missing values add 0; values beyond the count are dropped; grand sums keep
// adding across groups and are never reset.
void TstControlBreak::valuesBeyondCount()
{
    SheetImage image;
    BreakLevel level;
    level.key = [](const Row &r) { return r.value(0).toString(); };
    level.header = [](SheetImage &img, int at, const Row &r) {
        img.set(at, 1, r.value(0));
        return true;
    };
    level.writeSums = [](SheetImage &img, int row, const BreakSums &s) {
        img.set(row, 2, s.at(0).toDouble());
        img.set(row, 3, s.at(1).toDouble());
    };
    ControlBreak br(image, {level}, 2, 5);
    br.add(Row{"A"}, {Amount::fromDouble(1.25), Amount::fromDouble(2), Amount::fromDouble(99)});
    br.add(Row{"A"}, {Amount::fromDouble(0.75)});
    br.add(Row{"B"}, {Amount::fromDouble(10), Amount::fromDouble(20)});
    br.finish();
    QCOMPARE(image.value(5, 2).toDouble(), 2.0);
    QCOMPARE(image.value(5, 3).toDouble(), 2.0);
    QCOMPARE(image.value(6, 1).toString(), QStringLiteral("B"));
    QCOMPARE(image.value(6, 2).toDouble(), 10.0);
    QCOMPARE(image.value(6, 3).toDouble(), 20.0);
    QCOMPARE(br.nextRow(), 7);
    QCOMPARE(br.grandSums().at(0).toDouble(), 12.0);
    QCOMPARE(br.grandSums().at(1).toDouble(), 22.0);
    QCOMPARE(br.heldKey(0), QStringLiteral("B"));
    QVERIFY(image.groups().isEmpty());
}

// Rows read apart meet in memory as SQLite's NOCASE columns meet in a join:
// only ASCII letters fold, so a code with another letter matches only
// itself there too.
void TstControlBreak::caseBlindCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("key");
    QTest::newRow("digits") << QStringLiteral("10120201") << QStringLiteral("10120201");
    QTest::newRow("lower letters") << QStringLiteral("b01x0203za") << QStringLiteral("B01X0203ZA");
    QTest::newRow("upper stays") << QStringLiteral("AZ09") << QStringLiteral("AZ09");
    QTest::newRow("Thai stays") << QStringLiteral("ก12ข") << QStringLiteral("ก12ข");
    QTest::newRow("non-ASCII letter stays") << QStringLiteral("\u00e9a") << QStringLiteral("\u00e9A");
    QTest::newRow("around the letters") << QStringLiteral("@[`{") << QStringLiteral("@[`{");
    QTest::newRow("empty") << QString() << QString();
}

void TstControlBreak::caseBlindCodes()
{
    QFETCH(QString, code);
    QFETCH(QString, key);
    QCOMPARE(caseBlindCode(code), key);
}

QTEST_APPLESS_MAIN(TstControlBreak)
#include "tst_controlbreak.moc"
