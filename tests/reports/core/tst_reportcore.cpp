// The report core without the report run: the names of a code table read
// through a row reader of the test's own, the quarter columns, and the
// frames the build makes from the template definitions. The executable links
// the core and the database fixture only, no widgets.
#include "db/testing/testdb.h"
#include "foundation/dbaccess/db_keld1.h"
#include "reports/core/codenames.h"
#include "reports/core/quartercolumns.h"
#include "reports/core/rowreader.h"
#include "reports/core/sheetimage.h"
#include "reports/core/templateframe.h"

#include <QtTest>

namespace {

// A row reader over a connection of its own, one select after the other,
// that keeps what it was asked.
class ConnectionReader final : public RowReader
{
public:
    // The reader owns its DB_KELD1 and opens it on the named connection once, so every select
    // below goes through that one connection.
    explicit ConnectionReader(const QString &connectionName) { m_db.OPEN(connectionName); }

    using RowReader::select;
    // Each call is first recorded in asked with its bound values, so a test can count round trips.
    // The field names are repacked as a QVariantList because that is what DATATABLE takes to build
    // the returned row set from the bound select.
    RowSet select(const QString &sql, const QStringList &fields, const QVariantList &values) override
    {
        asked.append({sql, values});
        QVariantList names;
        for (const QString &f : fields)
            names << f;
        m_db.selectBound(sql, values);
        return m_db.DATATABLE(0, names);
    }

    using RowReader::selectTogether;
    // Statements run strictly in order through select, so each one also lands in asked. With a
    // per-row callback, every set after the first is handed over row by row (moved) and then
    // emptied. With three statements and a callback, set 0 comes back full and sets 1 and 2 come
    // back empty. The digest sees each set as it will be returned.
    QList<RowSet> selectTogether(const QStringList &sqls, const Digest &digest, const RowDigest &each) override
    {
        QList<RowSet> sets;
        for (qsizetype i = 0; i < sqls.size(); ++i) {
            RowSet rows = select(sqls.at(i));
            if (each && i > 0) {
                for (Row &r : rows)
                    each(i, std::move(r));
                rows.clear();
            }
            if (digest)
                digest(i, rows);
            sets << rows;
        }
        return sets;
    }

    // One recorded query: the SQL text and the values bound to it, kept so a test can check that a
    // code was bound rather than spliced into the text.
    struct Select
    {
        QString sql;
        QVariantList values;
    };
    // Filled in call order and never cleared, so its size is the number of selects run so far.
    QList<Select> asked;

private:
    DB_KELD1 m_db;
};

// Two main activities in the current year's database.
bool addMainActivities(const budgetdb::TestDb &db)
{
    // Inserts codes 0101A001 and 0202B002 in one statement and returns whether exec succeeded,
    // which the tests check with QVERIFY.
    return db.exec(QStringLiteral("DB_MIS1"),
                   QStringLiteral("insert into mis.ActivityType (ActivityType_Id, ActivityType_Name) values "
                                  "('0101A001', 'กิจกรรมหลัก ก'), ('0202B002', 'กิจกรรมหลัก ข')"));
}

} // namespace

// Registering the type lets TemplateFrame serve as a QTest data column in frames_data.
Q_DECLARE_METATYPE(TemplateFrame)

class TstReportCore : public QObject
{
    Q_OBJECT

private slots:
    void codeNamesThroughAReader_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QVariant>("name");  // invalid: no name
        QTest::addColumn<bool>("asked");     // looked up by a bound select
        QTest::newRow("found as it stands") << "0101A001" << QVariant("กิจกรรมหลัก ก") << false;
        // The lowercase code is not in the table read up front, so the test expects a bound select
        // to settle the match.
        QTest::newRow("another case: the database decides") << "0101a001" << QVariant("กิจกรรมหลัก ก") << true;
        // Bound without its trailing blanks, as SQL Server compares (dialect.h).
        QTest::newRow("a trailing blank: asked, found") << "0101A001 " << QVariant("กิจกรรมหลัก ก") << true;
        // The test expects no select for this code even though it is not found.
        QTest::newRow("nothing like it: not asked") << "99999999" << QVariant() << false;
        QTest::newRow("no code") << "" << QVariant() << false;
    }
    void codeNamesThroughAReader()
    {
        QFETCH(QString, code);
        QFETCH(QVariant, name);
        QFETCH(bool, asked);
        budgetdb::TestDb db(budgetdb::TestDb::SQLite);
        BUDGETDB_REQUIRE(db);
        QVERIFY(addMainActivities(db));
        ConnectionReader reader(QStringLiteral("DB_MIS1"));
        // Building CodeNames reads the whole table at once, which accounts for the single entry
        // checked next.
        CodeNames names(reader, kMainActivityNames.table, kMainActivityNames.key, kMainActivityNames.name);
        QCOMPARE(reader.asked.size(), 1); // the table, read whole
        QCOMPARE(reader.asked.first().sql, CodeNames::selectAll(kMainActivityNames));

        // An empty code is passed as an invalid Value, not as an empty QString.
        const Value found = code.isEmpty() ? names.of(Value()) : names.of(code);
        // A lookup counts as a name only when it is valid and not null, matching whether the row
        // expects a name.
        QCOMPARE(found.isValid() && !found.isNull(), name.isValid());
        if (name.isValid())
            QCOMPARE(found.toString(), name.toString());
        QCOMPARE(reader.asked.size(), asked ? 2 : 1);
        if (asked)
            QCOMPARE(reader.asked.last().values, QVariantList{code}); // bound, never joined into the text

        // Asked once per code.
        names.of(code);
        // The test expects a repeated lookup of the same code to add no select, whether or not the
        // first lookup asked.
        QCOMPARE(reader.asked.size(), asked ? 2 : 1);
    }

    void readerReadsTogetherInOrder()
    {
        budgetdb::TestDb db(budgetdb::TestDb::SQLite);
        BUDGETDB_REQUIRE(db);
        QVERIFY(addMainActivities(db));
        ConnectionReader reader(QStringLiteral("DB_MIS1"));
        // One statement with no digest or callback, so the first set is the whole table. CodeNames
        // built from those rows needs no select of its own, and asked stays at the one made here.
        const RowSet all = reader.selectTogether({CodeNames::selectAll(kMainActivityNames)}).first();
        CodeNames names(reader, kMainActivityNames, all);
        QCOMPARE(names.of(QStringLiteral("0202B002")).toString(), QStringLiteral("กิจกรรมหลัก ข"));
        QCOMPARE(reader.asked.size(), 1);
    }

    void quarterColumns_data()
    {
        QTest::addColumn<QVariantList>("amounts"); // budget, in, out, net, quarters 1-4
        QTest::addColumn<QVariantList>("cells");   // columns 3 to 17
        // Net 1100 gives each quarter its amount and its percent of net: 110 gives 10, 220 gives
        // 20, 0 gives 0, 55 gives 5. These are followed by the total 385, its percent 35, and the
        // remainder 1100 - 385 = 715.
        QTest::newRow("net 1,100")
            << QVariantList{1000.0, 200.0, 100.0, 1100.0, 110.0, 220.0, 0.0, 55.0}
            << QVariantList{1000.0, 200.0, 100.0, 1100.0, 110.0, 10.0, 220.0, 20.0, 0.0, 0.0, 55.0, 5.0, 385.0, 35.0, 715.0};
        // With a net of 0, every percent is written as 0 and the remainder goes negative: 0 - 12.5
        // = -12.5.
        QTest::newRow("no net budget: no percent")
            << QVariantList{0.0, 0.0, 0.0, 0.0, 12.5, 0.0, 0.0, 0.0}
            << QVariantList{0.0, 0.0, 0.0, 0.0, 12.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 12.5, 0.0, -12.5};
    }
    void quarterColumns()
    {
        QFETCH(QVariantList, amounts);
        QFETCH(QVariantList, cells);
        // Two key fields come first, which is why quarterSumsAt starts reading at index 2.
        Row row{QStringLiteral("1"), QStringLiteral("10100")}; // key fields first
        for (const QVariant &a : amounts)
            row << a;
        const QVector<Amount> sums = quarterly::quarterSumsAt(row, 2);
        QCOMPARE(sums.size(), quarterly::kQuarterSums);
        SheetImage image;
        quarterly::writeQuarterColumns(image, 6, sums);
        // Four amounts plus four quarters of two cells each, plus three more cells, fill 15
        // columns, from 3 to 17.
        QCOMPARE(image.lastColumn(), 17);
        // Column 2 of the written row must stay empty, so writeQuarterColumns touches nothing left
        // of column 3.
        QVERIFY(image.value(6, 2).isNull() || !image.value(6, 2).isValid());
        for (int c = 3; c <= 17; ++c)
            QCOMPARE(image.value(6, c).toDouble(), cells.at(c - 3).toDouble());
    }

    void quarters()
    {
        // Year 2562 gives quarters ending December 2018 through September 2019, so its fiscal year
        // starts on 2018-10-01.
        QCOMPARE(quarterly::quarterEnds(QStringLiteral("2562")),
                 (QStringList{"2018-12-31", "2019-03-31", "2019-06-30", "2019-09-30"}));
        const QList<quarterly::Quarter> q = quarterly::quartersOf(QStringLiteral("2562"));
        QCOMPARE(q.first().dateStart, QStringLiteral("2018-10-01"));
        // The text forms keep the year as given (2561 for the October start), while the date forms
        // use the Gregorian year.
        QCOMPARE(q.first().textStart, QStringLiteral("25611001"));
        QCOMPARE(q.last().textEnd, QStringLiteral("25620930"));
    }

    // The frames as the template definitions give them.
    void frames_data()
    {
        QTest::addColumn<TemplateFrame>("frame");
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QString>("copyName");
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("insertAt");
        QTest::addColumn<int>("prepared");
        QTest::newRow("BGReport1: rows 5-11") << templateframes::BGReport1 << "BGReport1.xls" << "BGReport1_p.xls" << 5 << 6 << 7;
        // A frame's templateName and copyName need not share a stem, as this row's IBGReport4.xls
        // and IBGReport6_p.xls show.
        QTest::newRow("a template with four copies") << templateframes::IBGReport6 << "IBGReport4.xls" << "IBGReport6_p.xls" << 8 << 10 << 18;
        QTest::newRow("two templates, one copy") << templateframes::IBGReport83 << "IBGReport83.xls" << "IBGReport8_p.xls" << 5 << 10 << 36;
        QTest::newRow("a block of its own") << templateframes::FDReport4Lower << "FDReport4.xls" << "FDReport4_p.xls" << 9 << 10 << 2;
        // A frame with no prepared rows has 0 in all three row fields.
        QTest::newRow("no prepared rows") << templateframes::BGTypeList1 << "BGTypeList1.xls" << "BGTypeList1_p.xls" << 0 << 0 << 0;
    }
    void frames()
    {
        QFETCH(TemplateFrame, frame);
        QFETCH(QString, templateName);
        QFETCH(QString, copyName);
        QFETCH(int, firstRow);
        QFETCH(int, insertAt);
        QFETCH(int, prepared);
        // The frame's names are not QStrings themselves, so they are converted with toString
        // before comparing.
        QCOMPARE(frame.templateName.toString(), templateName);
        QCOMPARE(frame.copyName.toString(), copyName);
        QCOMPARE(frame.firstRow, firstRow);
        QCOMPARE(frame.insertAt, insertAt);
        QCOMPARE(frame.prepared, prepared);
    }
};

// QTEST_GUILESS_MAIN runs the test with a QCoreApplication only.
QTEST_GUILESS_MAIN(TstReportCore)
#include "tst_reportcore.moc"
