#include "reports/transfer_cost/gfcodereport.h"

#include "foundation/parallel.h"
#include "foundation/sqltext.h"

#include <QStringBuilder>

#include <algorithm>

namespace gfcode {

namespace {

// A range of GF budget codes: from a code on (when given), below a code
// (when given), each a quoted literal; neither: every code.
struct CodeRange
{
    QString from, below;

    // The range's conditions on a column, each begun with " and ".
    QString on(const QString &column) const
    {
        QString conditions;
        if (!from.isEmpty())
            conditions += QStringLiteral(" and ") + column + QStringLiteral(">=") + from;
        if (!below.isEmpty())
            conditions += QStringLiteral(" and ") + column + QStringLiteral("<") + below;
        return conditions;
    }
};

const char *const kHeadColumns = "Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Dep_Id,Buy_Type,Buy_Name1,Buy_Rem1,"
                                 "CutPaid_Order,Income_amt,Paid_Amt,Balance_Amt,Budget_Id,Chk";

// The numbers that the procurement heads of one kind hold more than once in
// the year bound to its "?" (usually none), as the select of the table's CTE
// "rep<kind>": the heads below read it twice, and each kind's numbers are
// grouped once instead of once for each use.
QString repeated(int kind, const char *table, const QString &year)
{
    return QStringLiteral("rep%1 as (select CutPaid_No from mis.%2 where Budget_Year=%3 group by CutPaid_No having count(*)>1)")
        .arg(QString::number(kind), QLatin1String(table), year);
}

// The procurement heads of one kind, of the year bound to its two "?", with
// a GF budget code longer than five characters, each distinct head once, as
// (number, sub-activity, GF budget code). Two equal heads share their number,
// so only the heads whose number the table holds more than once in that year
// (the kind's "rep" CTE) are compared whole; the others are read as they
// stand, without sorting every head with all its texts. The three kinds never
// share a row (the kind is part of a head), so the heads of the three kinds
// together are the union of the three.
QString heads(int kind, const char *table, const QString &year, const CodeRange &range)
{
    const QString where = QStringLiteral("Budget_Year=") + year
                          + QStringLiteral(" and Chk not in ('x','X') and len(Budget_Id)>5")
                          + range.on(QStringLiteral("Budget_Id"));
    const QString repeatedNumbers = QStringLiteral("select CutPaid_No from rep") + QString::number(kind);
    return QStringLiteral("select CutPaid_No,Act_Id,Budget_Id from mis.%1 where %2 and CutPaid_No not in (%3) "
                          "union all select CutPaid_No,Act_Id,Budget_Id from (select distinct %4 from mis.%1 "
                          "where %2 and CutPaid_No in (%3)) d")
        .arg(QLatin1String(table), where, repeatedNumbers, QLatin1String(kHeadColumns));
}

// What a head adds to its group: the paid sum of the vouchers of its
// disbursement number (items of mis.v_VCPaid_Item whose voucher is not
// cancelled; no voucher: 0.00), once for each disbursement of that number
// (at least once). Summed per sub-activity and GF budget code as voucher
// item times count, beside a 0.00 for every head so that a group without
// vouchers reads 0.00: only the voucher items of the heads' numbers are
// read, and the disbursements are counted for those items alone. Summing
// the items of a number is summing its vouchers' sums.
//
// Each (sub-activity, GF budget code) then meets every row of
// mis.v_gf_Activity with that sub-activity and code, which gives the
// group's names and its function and source-of-funds codes (blanks where
// none); a row of the view counts the pair's whole sum, as each of the
// heads' rows that met it did.
//
// A range of codes keeps also the GF rows to its codes: a head's GF row
// has the head's code, so no group loses its row, and PostgreSQL then reads
// only the range's share of the view's newest rows instead of all of them
// in every part.
//
// The groups meet every row of mis.v_Activity1 with their sub-activity's
// id, a group without one once with no sub-activity columns: the left join,
// written as a join and the groups that meet no row. A view made of joins
// (ours is) cannot be merged into the right side of a left join by SQLite,
// which then builds the whole view for every sub-activity of the year and
// indexes it; joined, the view's tables are read by their indexes for the
// groups' ids alone, and the names the report does not show are not read.
// PostgreSQL plans a view of more joins than its join_collapse_limit (ours:
// eleven tables) as a whole of its own before it meets the groups: every
// sub-activity of the year with its names, once for each part of the codes
// (a fifth of a part's work). The join therefore also keeps only the view's
// rows whose id is among the groups' ids, a condition written so that it
// stays one on the view's own rows ("case ... in ... then 1"; a bare "in"
// would be planned as one more join): it goes down to the view's table of
// sub-activities, and the names are joined for the groups' sub-activities
// alone. Every row the join meets passes it; SQLite tests it against the
// groups' ids once indexed.
QString sqlOf(const QString &year, const CodeRange &range)
{
    const char *const tables[] = {"gf_buy_head", "gf_buy2_head", "gf_buy3_head"};
    QStringList repeatedNumbers, headsOfKinds;
    for (int kind = 1; kind <= 3; ++kind) {
        repeatedNumbers << repeated(kind, tables[kind - 1], year);
        headsOfKinds << heads(kind, tables[kind - 1], year, range);
    }
    const QString names = QStringLiteral("isnull(gf_B.Budget_Name,' '),isnull(gf_B.Func_Id,' '),isnull(gf_B.Func_Name,' '),"
                                         "isnull(gf_B.Fund_Id,' '),isnull(gf_B.Fund_Name,' ')");
    const QString groupColumns = QStringLiteral("g.Budget_Id,g.Budget_Name,g.Func_Id,g.Func_Name,g.Fund_Id,g.Fund_Name,g.Pay_Amt,");
    return QStringLiteral("with ") + repeatedNumbers.join(QLatin1Char(',')) + QStringLiteral(",h as (")
           + headsOfKinds.join(QStringLiteral(" union all "))
           + QStringLiteral("), r as (select Act_Id,Budget_Id,sum(Pay_Amt) as Pay_Amt from ("
                            "select Act_Id,Budget_Id,0.00 as Pay_Amt from h union all "
                            "select h.Act_Id,h.Budget_Id,isnull(nullif((select count(*) from mis.ActivityPaid ap "
                            "where ap.CutPaid_No=h.CutPaid_No),0),1)*i.VC_Amount2 from h "
                            "join mis.v_VCPaid_Item i on i.CutPaid_No=h.CutPaid_No where i.h_Chk not in ('x','X')"
                            ") p group by Act_Id,Budget_Id), ")
           + QStringLiteral("g as (select r.Budget_Id,isnull(gf_B.Budget_Name,' ') as Budget_Name,isnull(gf_B.Func_Id,' ') as Func_Id,"
                            "isnull(gf_B.Func_Name,' ') as Func_Name,isnull(gf_B.Fund_Id,' ') as Fund_Id,"
                            "isnull(gf_B.Fund_Name,' ') as Fund_Name,r.Act_Id,sum(r.Pay_Amt) as Pay_Amt from r "
                            "left join mis.v_gf_Activity gf_B on r.Act_Id=gf_B.Act_id and r.Budget_Id=gf_B.Budget_Id")
           + range.on(QStringLiteral("gf_B.Budget_Id")) + QStringLiteral(" group by r.Budget_Id,")
           + names + QStringLiteral(",r.Act_Id) ")
           + QStringLiteral("select ") + fields().join(QLatin1Char(',')) + QStringLiteral(" from (select ") + groupColumns
           + QStringLiteral("Ac.Act_Id,Ac.Act_Name,Ac.Budget_Amt,Ac.TransferIn_Amt,Ac.TransferOut_Amt,Ac.Paid_Amt,"
                            "Ac.PlanType_Name,Ac.ProjectType_Name,Ac.ActivityType_Name,Ac.PaidSubType_Name,Ac.Dep_Id,"
                            "g.Act_Id as Group_Act_Id from g join mis.v_Activity1 Ac on g.Act_Id=Ac.Act_Id "
                            "where case when Ac.Act_Id in (select Act_Id from g) then 1 else 0 end=1 union all select ")
           + groupColumns
           + QStringLiteral("null,null,null,null,null,null,null,null,null,null,null,g.Act_Id from g where not exists "
                            "(select 1 from mis.v_Activity1 x where x.Act_Id=g.Act_Id)"
                            ") u order by Budget_Id,Func_Id,Fund_Id,Group_Act_Id");
}

// The heads of the first kind of the year whose GF budget code is longer
// than five characters, as the select takes them (one "?": the year):
// counted first, then the parts begin at the codes that stand at 1/parts,
// 2/parts ... of them. Heads of shorter codes ("-") sort first and are in
// no part; counted, they would all have fallen to the first part's share.
const char *const kCodedHeads = "from mis.gf_buy_head where Budget_Year=? and len(Budget_Id)>5";

// The GF budget codes from which the parts after the first begin, one row
// of parts - 1 columns, each the code at an offset into the coded heads in
// the database's order (two "?" each: the year and the offset), ascending as
// that order goes, found by ordering the year's coded heads by code (the
// heads of the year through their index, then sorted). Only where
// the parts begin; which heads a part holds is decided by the parts' own
// comparisons.
QString partStartsSql(int parts)
{
    QStringList starts;
    for (int i = 1; i < parts; ++i)
        starts << QStringLiteral("(select Budget_Id ") + QLatin1String(kCodedHeads)
                      + QStringLiteral(" order by Budget_Id limit 1 offset ?)");
    return QStringLiteral("select ") + starts.join(QLatin1Char(','));
}

// At most this many parts read at the same time.
constexpr unsigned kMostParts = 3;

} // namespace

QString sql()
{
    return sqlOf(QStringLiteral("?"), CodeRange());
}

QStringList fields()
{
    return {QStringLiteral("Budget_Id"),        QStringLiteral("Budget_Name"),      QStringLiteral("Func_Id"),
            QStringLiteral("Func_Name"),        QStringLiteral("Fund_Id"),          QStringLiteral("Fund_Name"),
            QStringLiteral("Act_Id"),           QStringLiteral("Act_Name"),         QStringLiteral("Budget_Amt"),
            QStringLiteral("TransferIn_Amt"),   QStringLiteral("TransferOut_Amt"),  QStringLiteral("Paid_Amt"),
            QStringLiteral("Pay_Amt"),          QStringLiteral("PlanType_Name"),    QStringLiteral("ProjectType_Name"),
            QStringLiteral("ActivityType_Name"), QStringLiteral("PaidSubType_Name"), QStringLiteral("Dep_Id")};
}

// The heads of the year by ranges of their GF budget code, each range read
// with the whole select on a connection of its own at the run's instant:
// every group, GF code row and sub-activity row belongs to the code of its
// heads, so each part holds the rows of its codes alone, ordered as the
// whole select orders them. The database compares the codes of the ranges
// as it orders them (SQLite: without regard to case, as the columns do), so
// the parts one after the other are the rows of the whole select in its
// order. The year and the codes are literals (QZ_SQLSTRING): the parts
// are sent without values.
RowSet readInParts(ReportRun &run, const QString &budgetYear, const QStringList &starts)
{
    const QString year = QZ_SQLSTRING(budgetYear);
    QStringList sqls;
    for (qsizetype i = 0; i <= starts.size(); ++i) {
        CodeRange range;
        if (i > 0)
            range.from = QZ_SQLSTRING(starts.at(i - 1));
        if (i < starts.size())
            range.below = QZ_SQLSTRING(starts.at(i));
        sqls << sqlOf(year, range);
    }
    // A part that fails throws: its codes are never left out.
    QList<RowSet> parts = run.selectTogether(sqls);
    RowSet rows = std::move(parts[0]);
    for (qsizetype i = 1; i < parts.size(); ++i)
        rows.append(std::move(parts[i]));
    return rows;
}

RowSet read(ReportRun &run, const QString &budgetYear)
{
    // Three "?" per kind of head.
    const QVariantList values(9, budgetYear);
    const unsigned parts = std::min(kMostParts, parallel::processors());
    if (parts < 2)
        return run.select(sql(), fields(), values);
    // The first select begins the run's instant. It is one that every
    // database reads: the starts of the parts are found with "limit ...
    // offset", which only the databases whose readers can share the instant
    // are sent.
    const RowSet counted = run.select(QStringLiteral("select count(*) ") + QLatin1String(kCodedHeads), QStringList(),
                                      QVariantList{budgetYear});
    DB_KELD1 &db = run.db();
    // Parts need the run's instant on other connections too (none: ODBC, or
    // an SQLite file that cannot be written).
    if (!db.inReadSnapshot() || db.readSnapshotIsOwn())
        return run.select(sql(), fields(), values);
    const qint64 coded = counted.value(0).value(0).toLongLong();
    QVariantList at;
    for (unsigned i = 1; i < parts; ++i)
        at << budgetYear << coded * i / parts;
    const RowSet found = run.select(partStartsSql(int(parts)), QStringList(), at);
    QStringList starts;
    for (int i = 0; i < int(parts) - 1; ++i) {
        const QString code = textAt(found.value(0), i);
        if (!code.isEmpty() && (starts.isEmpty() || starts.last() != code))
            starts << code;
    }
    if (starts.isEmpty())
        return run.select(sql(), fields(), values);
    return readInParts(run, budgetYear, starts);
}

SheetImage rows(const RowSet &rows)
{
    SheetImage image;
    int r = 4;
    for (const Row &row : rows) {
        const QString n = QString::number(r);
        // Columns 1-11 hold fields 1-8 and the three amounts as read.
        for (int c = 0; c < 8; ++c)
            image.set(r, 1 + c, row.value(c));
        for (int c = 8; c < 11; ++c)
            image.set(r, 1 + c, row.value(c).isValid() ? amountAt(row, c).toValue() : Value());
        // Built in one piece each: three QString::arg per row were a fifth
        // of the lay-out's time on 24,000 rows.
        image.setFormula(r, 12, QString(QLatin1String("=I") % n % QLatin1String("+J") % n % QLatin1String("-K") % n));
        image.set(r, 13, row.value(11).isValid() ? amountAt(row, 11).toValue() : Value());
        image.set(r, 14, amountAt(row, 12).toValue());
        image.setFormula(r, 15, QString(QLatin1String("=L") % n % QLatin1String("-M") % n));
        image.setFormula(r, 16, QString(QLatin1String("=L") % n % QLatin1String("-N") % n));
        for (int c = 13; c < 18; ++c)
            image.set(r, 4 + c, row.value(c));
        ++r;
    }
    return image;
}

} // namespace gfcode
