// The SQL text adaptation, as text: what each dialect receives.
#include "foundation/dbaccess/dialect.h"

#include <QtTest>

using dbconn::Dialect;
// Q_DECLARE_METATYPE is what lets Dialect serve as a QTest column type, so addColumn<Dialect> and
// QFETCH(Dialect, ...) can store and read it per row.
Q_DECLARE_METATYPE(dbconn::Dialect)

class TstDialect : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs each *_data slot before the slot of the same name without the suffix. That slot
    // then runs once per row added, and QFETCH reads that row's columns by the names given to
    // addColumn.
    void adapt_data();
    void adapt();
    void refusesSeveralStatements_data();
    void refusesSeveralStatements();
    void lockedSelect_data();
    void lockedSelect();
    void updateReturnsRows_data();
    void updateReturnsRows();
    void reportChoices_data();
    void reportChoices();
};

// Each row gives a dialect, the input text and the exact text adaptSql must return. The
// single-letter constants only shorten the rows.
void TstDialect::adapt_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    const Dialect L = Dialect::SQLite, P = Dialect::PostgreSQL, S = Dialect::SqlServer;

    // SQL Server is the source dialect here, so even isnull, left and top pass through untouched.
    QTest::newRow("sql server unchanged") << S << "select top 2 isnull(a,0)+left(b,1) from t order by x"
                                          << "select top 2 isnull(a,0)+left(b,1) from t order by x";
    QTest::newRow("isnull") << L << "select isnull(b.Cut_Amt,0.00) from x b" << "select coalesce(b.Cut_Amt,0.00) from x b";
    QTest::newRow("left") << L << "select Left(act_id,1) AS B from t group by Left(act_id,1)"
                          << "select substr(act_id,1,1) AS B from t group by substr(act_id,1,1)";
    // Only left used as a call is rewritten; the keyword in "left join" stays, and left(x,n)
    // becomes substr(x,1,n).
    QTest::newRow("left join stays") << L << "select * from a left join b on left(a.x,2)=b.y"
                                     << "select * from a left join b on substr(a.x,1,2)=b.y";
    QTest::newRow("nested calls") << L << "select left(isnull(x,'ab'),1) from t"
                                  << "select substr(coalesce(x,'ab'),1,1) from t";
    QTest::newRow("substring") << P << "where SubString(Act_Id,11,1)='1'" << "where substr(Act_Id,11,1)='1'";
    // len becomes length over rtrim, so trailing blanks are not counted.
    QTest::newRow("len") << L << " where len(gf_BuyP.Budget_Id)>5 " << " where length(rtrim(gf_BuyP.Budget_Id))>5 ";
    // A + becomes || only when an operand is text, such as a literal or a text call. The number
    // rows below (cutpaid_no+1, the Pay amounts) keep +, even when one term is a coalesce over
    // numbers.
    QTest::newRow("plus literals") << L << "select '2561'+'11'" << "select '2561'||'11'";
    QTest::newRow("plus text calls") << P << "select Left(act_id,1)+substring(act_id,11,1) AS PaidType_Id"
                                     << "select substr(act_id,1,1)||substr(act_id,11,1) AS PaidType_Id";
    QTest::newRow("plus chain in group")
        << L << "(substring(Paid_Date,7,4)+substring(Paid_Date,4,2)+substring(Paid_Date,1,2))"
        << "(substr(Paid_Date,7,4)||substr(Paid_Date,4,2)||substr(Paid_Date,1,2))";
    QTest::newRow("plus numbers stays") << L << "update  mis.runno  set  cutpaid_no=cutpaid_no+1 "
                                        << "update  mis.runno  set  cutpaid_no=cutpaid_no+1 ";
    QTest::newRow("plus isnull number stays") << P << "where (a.Pay1_Amt+a.Pay2_Amt+isnull(b.Pay3_Amt,0.00) )>0 "
                                              << "where (a.Pay1_Amt+a.Pay2_Amt+coalesce(b.Pay3_Amt,0.00) )>0 ";
    QTest::newRow("plus column and literal") << L << "select x+'-'+y from t" << "select x||'-'||y from t";
    // Quoted literals and -- comments are skipped by the rewriting, so function names inside them
    // stay as written.
    QTest::newRow("inside literal untouched") << L << "select 'left(a,1)+isnull(b)' from t"
                                              << "select 'left(a,1)+isnull(b)' from t";
    QTest::newRow("comment untouched") << L << "select a -- isnull(x,1)\nfrom t" << "select a -- isnull(x,1)\nfrom t";
    // The N prefix is dropped, and the doubled apostrophe inside the literal is kept as it is.
    QTest::newRow("N prefix") << P << "where name=N'ก''ข'" << "where name='ก''ข'";
    // top n leaves the select list and becomes limit n at the end of that same select. In a
    // subquery, that end is just before its closing parenthesis.
    QTest::newRow("top") << L << "select top 5 * from t order by a" << "select * from t order by a limit 5";
    QTest::newRow("top in subquery") << L << "select * from (select top 1 a from t) x"
                                     << "select * from (select a from t limit 1) x";
    QTest::newRow("getdate sqlite") << L << "select getdate()" << "select datetime('now','localtime')";
    QTest::newRow("getdate pg") << P << "select getdate()" << "select localtimestamp";
    // For SQLite the parentheses around each union member are removed. For PostgreSQL they are
    // kept, and a subquery inside in (...) is not treated as a union member.
    QTest::newRow("union members sqlite")
        << L << "select * from  ((select a from t) UNION (select a from u)) a order by  a"
        << "select * from  (select a from t UNION select a from u) a order by  a";
    QTest::newRow("union members pg kept")
        << P << "select * from  ((select a from t) UNION (select a from u)) a"
        << "select * from  ((select a from t) UNION (select a from u)) a";
    QTest::newRow("subquery in kept") << L << "select a from t where a in (select b from u) union select 1"
                                      << "select a from t where a in (select b from u) union select 1";
    // For PostgreSQL each order-by key gets NULLS FIRST, or NULLS LAST when it is desc. Functions
    // inside the keys are still rewritten.
    QTest::newRow("order by nulls pg") << P << "select a from t order by a.x,Left(b,1) desc, c"
                                       << "select a from t order by a.x NULLS FIRST,substr(b,1,1) desc NULLS LAST, c NULLS FIRST";
    QTest::newRow("order by sqlite kept") << L << "select a from t order by a desc" << "select a from t order by a desc";
    // For PostgreSQL, like and not like become ilike and not ilike.
    QTest::newRow("like pg") << P << "where dep_id like '%000' and x not like 'a%'"
                             << "where dep_id ilike '%000' and x not ilike 'a%'";
    // Trailing blanks are cut from literals that are compared with = or listed in an in (...)
    // list. A literal passed as a function argument, or used as a like pattern, keeps its blanks.
    QTest::newRow("trailing blanks compared") << L << "where act_id='AB12  ' and chk not in ('x ','X')"
                                              << "where act_id='AB12' and chk not in ('x','X')";
    QTest::newRow("blank literal kept") << P << "select isnull(x,' ') as y from t" << "select coalesce(x,' ') as y from t";
    QTest::newRow("like pattern kept") << L << "where dep_id like '%00 '" << "where dep_id like '%00 '";
    // Brackets around a plain name are removed, while a bracketed name containing a space becomes
    // a double-quoted name.
    QTest::newRow("brackets pg") << P << "select [Act_Id],[a b] from t" << "select Act_Id,\"a b\" from t";
    // A NUL character inside the text is removed, even inside a literal.
    QTest::newRow("nul removed") << L << QString("select 'a") + QChar(0) + "b'" << "select 'ab'";
    // For SQLite only, sum(...) is wrapped in round(...,2), and so is a parenthesised arithmetic
    // term compared in a where. Call arguments and subqueries in parentheses are left unrounded.
    QTest::newRow("sum rounded sqlite") << L << "select sum(a.Cut_Amt) AS x from t" << "select round(sum(a.Cut_Amt),2) AS x from t";
    QTest::newRow("sum pg kept") << P << "select sum(Cut_Amt) from t" << "select sum(Cut_Amt) from t";
    QTest::newRow("guard rounded sqlite") << L << "where act_id='1' and (income_amt+transferin_amt-paid_amt)>=0.20"
                                          << "where act_id='1' and round((income_amt+transferin_amt-paid_amt),2)>=0.20";
    QTest::newRow("call arguments not rounded") << L << "where coalesce(a,0)>0" << "where coalesce(a,0)>0";
    QTest::newRow("subquery not rounded") << L << "where (select 1)=1" << "where (select 1)=1";
    // One trailing semicolon with nothing after it is accepted unchanged.
    QTest::newRow("trailing semicolon") << L << "select 1;" << "select 1;";
}

// Every adapt row must come out exactly as expected and must leave the error text empty.
void TstDialect::adapt()
{
    QFETCH(Dialect, dialect);
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QString error;
    QCOMPARE(dbaccess::adaptSql(sql, dialect, &error), expected);
    QVERIFY(error.isEmpty());
}

// A semicolon counts as a statement separator only outside literals. It is refused only if
// something other than a comment follows it.
void TstDialect::refusesSeveralStatements_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("refused");
    QTest::newRow("two statements") << "select 1; drop table x" << true;
    QTest::newRow("semicolon in literal") << "select ';drop table x'" << false;
    QTest::newRow("semicolon then comment") << "select 1; -- done" << false;
}

// Every row is checked against all three dialects. A refusal must show both ways at once, as an
// empty result and a non-empty error, and an accepted text must leave the error empty.
void TstDialect::refusesSeveralStatements()
{
    QFETCH(QString, sql);
    QFETCH(bool, refused);
    for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL, Dialect::SqlServer}) {
        QString error;
        const QString out = dbaccess::adaptSql(sql, d, &error);
        QCOMPARE(out.isEmpty(), refused);
        QCOMPARE(error.isEmpty(), !refused);
    }
}

// Each row gives the select to be locked and the text that lockedSelect must return for that
// dialect.
void TstDialect::lockedSelect_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("locked");
    const QString row = QStringLiteral("select * from mis.Activity  where  Budget_Year='2562' and act_id='1'");
    // For SQL Server the hint goes right after the first table named in the from clause, matched
    // in any case, with or without a schema. The whitespace that followed the name is kept after
    // the hint, as the double space before where shows.
    QTest::newRow("sql server: update lock on the rows read")
        << Dialect::SqlServer << row
        << "select * from mis.Activity WITH (UPDLOCK, ROWLOCK)  where  Budget_Year='2562' and act_id='1'";
    QTest::newRow("sql server: first table of the from, any case")
        << Dialect::SqlServer << "SELECT act_id FROM mis.Activity WHERE act_id in ('a','b') order by act_id"
        << "SELECT act_id FROM mis.Activity WITH (UPDLOCK, ROWLOCK) WHERE act_id in ('a','b') order by act_id";
    QTest::newRow("sql server: a name without schema")
        << Dialect::SqlServer << "select chk from RunNo" << "select chk from RunNo WITH (UPDLOCK, ROWLOCK)";
    // PostgreSQL locks the rows read by appending " for update" to the whole statement.
    QTest::newRow("postgresql") << Dialect::PostgreSQL << row << row + " for update";
    // SQLite and other ODBC sources get the select back unchanged.
    QTest::newRow("sqlite: the transaction holds the database") << Dialect::SQLite << row << row;
    QTest::newRow("other odbc source") << Dialect::OtherOdbc << row << row;
}

// Rows for the other dialects only compare lockedSelect. Only SQL Server output is fed back
// through adaptSql.
void TstDialect::lockedSelect()
{
    QFETCH(Dialect, dialect);
    QFETCH(QString, select);
    QFETCH(QString, locked);
    QCOMPARE(dbaccess::lockedSelect(select, dialect), locked);
    // The hinted text still passes the dialect's adaptation unchanged.
    if (dialect == Dialect::SqlServer)
        QCOMPARE(dbaccess::adaptSql(locked, dialect), locked);
}

// The answer depends on both the dialect and whether the connection goes through ODBC, so each row
// fixes both inputs.
void TstDialect::updateReturnsRows_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::addColumn<bool>("throughOdbc");
    QTest::addColumn<bool>("returns");
    // The library linked here is Debian's (3.40 and later), which has
    // "returning"; an ODBC driver's own SQLite library is not known, so a
    // save through it reads the counter back instead.
    QTest::newRow("sqlite, own driver") << Dialect::SQLite << false << true;
    QTest::newRow("sqlite through odbc") << Dialect::SQLite << true << false;
    // PostgreSQL returns rows by either path, while SQL Server and other ODBC sources never do in
    // these rows.
    QTest::newRow("postgresql, own driver") << Dialect::PostgreSQL << false << true;
    QTest::newRow("postgresql through odbc") << Dialect::PostgreSQL << true << true;
    QTest::newRow("sql server") << Dialect::SqlServer << true << false;
    QTest::newRow("other odbc source") << Dialect::OtherOdbc << true << false;
}

// updateReturnsRows takes the dialect and the ODBC flag and nothing else, so the table fully
// determines it.
void TstDialect::updateReturnsRows()
{
    QFETCH(Dialect, dialect);
    QFETCH(bool, throughOdbc);
    QFETCH(bool, returns);
    QCOMPARE(dbaccess::updateReturnsRows(dialect, throughOdbc), returns);
}

// What a report asks the dialect object: the condition on a code's
// beginning, the grouping by codes as written, and where sums over many
// groups are taken.
void TstDialect::reportChoices_data()
{
    // Each row gives the prefix passed to beginsWith on the column No, the expected condition, the
    // grouping suffix and whether sums over many groups are done on the client.
    QTest::addColumn<Dialect>("dialect");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("begins");
    QTest::addColumn<QString>("grouped");
    QTest::addColumn<bool>("onClient");
    const Dialect L = Dialect::SQLite, P = Dialect::PostgreSQL, S = Dialect::SqlServer, O = Dialect::OtherOdbc;
    // SQLite always uses like for the prefix, groups with " collate binary" and sums on the
    // server.
    QTest::newRow("sqlite, digits") << L << "62" << "No like '62%'" << " collate binary" << false;
    QTest::newRow("sqlite, letters") << L << "6A" << "No like '6A%'" << " collate binary" << false;
    // PostgreSQL uses starts_with only when the prefix is all digits; a letter switches it to
    // like. Every PostgreSQL row sums on the client.
    QTest::newRow("postgresql, digits: the beginning as it is") << P << "62" << "starts_with(No,'62')" << "" << true;
    QTest::newRow("postgresql, a letter: like") << P << "6A" << "No like '6A%'" << "" << true;
    // The apostrophe is doubled inside the like pattern, so the prefix stays inside one literal.
    QTest::newRow("postgresql, an apostrophe stays a text") << P << "6'1" << "No like '6''1%'" << "" << true;
    // An empty prefix is not refused; it gives the pattern '%' alone.
    QTest::newRow("postgresql, no prefix") << P << "" << "No like '%'" << "" << true;
    QTest::newRow("sql server, digits") << S << "62" << "No like '62%'" << "" << false;
    QTest::newRow("other odbc source") << O << "62" << "No like '62%'" << "" << false;
}

// A SqlDialect built from the enum must report that same kind through kind() before its report
// answers are compared.
void TstDialect::reportChoices()
{
    QFETCH(Dialect, dialect);
    QFETCH(QString, prefix);
    QFETCH(QString, begins);
    QFETCH(QString, grouped);
    QFETCH(bool, onClient);
    const dbaccess::SqlDialect sql(dialect);
    QCOMPARE(sql.kind(), dialect);
    QCOMPARE(sql.beginsWith(QStringLiteral("No"), prefix), begins);
    QCOMPARE(sql.groupedAsWritten(), grouped);
    QCOMPARE(sql.sumsManyGroupsOnClient(), onClient);
}

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication, and the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstDialect)
#include "tst_dialect.moc"
