// Selects on PostgreSQL straight through libpq (see readPostgres in
// sqlvalue.h). The values are built the way Qt's PostgreSQL driver builds
// them (by the type of each result column) and then taken as fromSql takes
// them, in one step per value.
#include "foundation/dbaccess/connectionpool.h"
#include "foundation/dbaccess/sqlvalue.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <limits>
#include <memory>

namespace dbaccess::detail {

namespace {

// Type numbers of PostgreSQL's built-in types (fixed in its catalog).
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kRegproc = 24,
    kOid = 26,
    kXid = 28,
    kCid = 29,
    kFloat4 = 700,
    kFloat8 = 701,
    kAbstime = 702,
    kReltime = 703,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kTimeTz = 1266,
    kNumeric = 1700,
};

// How a column's texts become values. Every type not named here (text,
// varchar, char, citext and other types of extensions, whose numbers differ
// from database to database) is text, as in Qt's driver.
enum class Kind { Text, Bool, Whole, SmallWhole, LooseWhole, Number, Date, Bytes, Unsupported };

Kind kindOf(Oid type)
{
    switch (type) {
    case kBool:
        return Kind::Bool;
    case kInt8:
        return Kind::Whole;
    case kInt2:
    case kInt4:
        return Kind::SmallWhole;
    case kRegproc:
    case kOid:
    case kXid:
    case kCid:
        return Kind::LooseWhole; // Qt's driver reads these with atoi()
    case kNumeric:
    case kFloat4:
    case kFloat8:
        return Kind::Number;
    case kDate:
        return Kind::Date;
    case kBytea:
        return Kind::Bytes;
    case kAbstime:
    case kReltime:
    case kTime:
    case kTimeTz:
    case kTimestamp:
    case kTimestampTz:
        // Times and time stamps depend on how Qt's driver reads zones: they
        // are left to it (no table of the program has such a column).
        return Kind::Unsupported;
    default:
        return Kind::Text;
    }
}

struct ResultHolder
{
    PGresult *r = nullptr;
    ~ResultHolder() { PQclear(r); }
};

Value numberValue(const char *t, int n)
{
    double d = 0;
    const auto [end, ec] = std::from_chars(t, t + n, d);
    if (ec == std::errc() && end == t + n)
        return Value(d);
    // Out of a double's range, or a form from_chars does not take: as Qt's
    // driver reads it (no value when its reading fails).
    bool ok = false;
    d = QByteArray(t, n).toDouble(&ok);
    if (ok)
        return Value(d);
    if (qstricmp(t, "NaN") == 0)
        return Value(std::numeric_limits<double>::quiet_NaN());
    if (qstricmp(t, "Infinity") == 0)
        return Value(std::numeric_limits<double>::infinity());
    if (qstricmp(t, "-Infinity") == 0)
        return Value(-std::numeric_limits<double>::infinity());
    return Value();
}

Value wholeValue(const char *t, int n)
{
    qint64 v = 0;
    const auto [end, ec] = std::from_chars(t, t + n, v);
    if (ec == std::errc() && end == t + n)
        return Value(v);
    const QByteArray b = QByteArray::fromRawData(t, n);
    return Value(t[0] == '-' ? b.toLongLong() : qint64(b.toULongLong()));
}

Value dateValue(const char *t, int n)
{
    // yyyy-mm-dd, the form of DateStyle ISO that Qt's driver sets.
    if (n == 10 && t[4] == '-' && t[7] == '-') {
        bool digits = true;
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
            digits = digits && t[i] >= '0' && t[i] <= '9';
        if (digits) {
            const int y = (t[0] - '0') * 1000 + (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0');
            const int m = (t[5] - '0') * 10 + (t[6] - '0');
            const int d = (t[8] - '0') * 10 + (t[9] - '0');
            if (y > 0)
                return Value(QDate(y, m, d));
        }
    }
    // Anything else ("infinity", dates before Christ, other date styles) as
    // Qt's driver reads it.
    return Value(QDate::fromString(QString::fromLatin1(t, n), Qt::ISODate));
}

Value bytesValue(const char *t)
{
    size_t len = 0;
    unsigned char *data = PQunescapeBytea(reinterpret_cast<const unsigned char *>(t), &len);
    QByteArray ba(reinterpret_cast<const char *>(data), qsizetype(len));
    PQfreemem(data);
    return Value(ba);
}

// One row of a result, by the kinds of its columns.
Row readRow(const PGresult *res, int r, const std::vector<Kind> &kinds)
{
    const int n = int(kinds.size());
    Row row;
    row.reserve(n);
    for (int c = 0; c < n; ++c) {
        if (PQgetisnull(res, r, c)) {
            row.append(Value());
            continue;
        }
        const char *t = PQgetvalue(res, r, c);
        const int len = PQgetlength(res, r, c);
        switch (kinds[c]) {
        case Kind::Text:
            row.append(Value(QString::fromUtf8(t, len)));
            break;
        case Kind::Bool:
            row.append(Value(t[0] == 't'));
            break;
        case Kind::Whole:
            row.append(wholeValue(t, len));
            break;
        case Kind::SmallWhole: {
            int v = 0;
            const auto [end, ec] = std::from_chars(t, t + len, v);
            row.append(Value(qint64(ec == std::errc() && end == t + len ? v : std::atoi(t))));
            break;
        }
        case Kind::LooseWhole:
            row.append(Value(qint64(std::atoi(t))));
            break;
        case Kind::Number:
            row.append(numberValue(t, len));
            break;
        case Kind::Date:
            row.append(dateValue(t, len));
            break;
        case Kind::Bytes:
            row.append(bytesValue(t));
            break;
        case Kind::Unsupported:
            break;
        }
    }
    return row;
}

// The text of "?" marks turned into $1, $2 ... outside quotes, as Qt's driver
// prepares a statement for PostgreSQL; false when the text holds a ":name"
// that Qt would take as a named mark, or ";" (those texts go through Qt).
bool numberedMarks(const QString &sql, QString *out)
{
    out->clear();
    out->reserve(sql.size() + 16);
    QChar closing;
    int count = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar ch = sql.at(i);
        if (ch == QLatin1Char(':') && (i == 0 || sql.at(i - 1) != QLatin1Char(':')) && i + 1 < sql.size()) {
            const QChar next = sql.at(i + 1);
            if (next.unicode() < 128 && (std::isalnum(next.unicode()) || next == QLatin1Char('_')))
                return false;
        }
        if (!closing.isNull()) {
            if (ch == closing)
                closing = QChar();
            out->append(ch);
        } else if (ch == QLatin1Char('?')) {
            out->append(QLatin1Char('$') + QString::number(++count));
        } else {
            if (ch == QLatin1Char('\'') || ch == QLatin1Char('"') || ch == QLatin1Char('`'))
                closing = ch;
            out->append(ch);
        }
    }
    return true;
}

// More than one statement, or a ";" anywhere but at the end (perhaps inside
// a literal: such texts keep going through Qt's driver).
bool singleStatement(const QString &sql)
{
    qsizetype end = sql.size();
    while (end > 0 && (sql.at(end - 1).isSpace() || sql.at(end - 1) == QLatin1Char(';')))
        --end;
    return !QStringView(sql).left(end).contains(QLatin1Char(';'));
}

// A bound value as the text PostgreSQL reads for it; false for kinds that
// are left to Qt's driver. *isNull for what Qt's driver binds as NULL.
bool parameterText(const QVariant &v, QByteArray *out, bool *isNull)
{
    *isNull = false;
    if (!v.isValid() || v.isNull()) {
        *isNull = true;
        return true;
    }
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString s = v.toString();
        *isNull = s.isNull();
        *out = s.toUtf8();
        return true;
    }
    case QMetaType::Bool:
        *out = v.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        *out = v.toString().toLatin1();
        return true;
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (std::isnan(d))
            *out = QByteArrayLiteral("NaN");
        else if (std::isinf(d))
            *out = d > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
        else
            *out = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        return true;
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        *isNull = d.isNull();
        if (!d.isNull() && !d.isValid())
            return false;
        *out = d.toString(Qt::ISODate).toLatin1();
        return true;
    }
    default:
        return false;
    }
}

std::atomic<bool> g_directReads{true};

} // namespace

QString postgresState(const QString &error)
{
    static const QRegularExpression state(QStringLiteral("\\(([0-9A-Z]{5})\\) QPSQL: "));
    const QRegularExpressionMatch m = state.match(error);
    return m.hasMatch() ? m.captured(1) : QString();
}

void setDirectReads(bool on) { g_directReads.store(on, std::memory_order_relaxed); }
bool directReads() { return g_directReads.load(std::memory_order_relaxed); }

DirectRead readPostgres(const QSqlDatabase &db, const QString &sql, QStringList *columns, QList<Row> *rows,
                        QString *error, const QVariantList &values, bool keep, const RowSink *each)
{
    if (!directReads())
        return DirectRead::Unavailable;
    PGconn *conn = dbconn::postgresHandle(db);
    if (!conn || PQstatus(conn) != CONNECTION_OK || PQisBusy(conn))
        return DirectRead::Unavailable;
    if (!singleStatement(sql))
        return DirectRead::Unavailable;
    QString text;
    if (values.isEmpty())
        text = sql;
    else if (!numberedMarks(sql, &text))
        return DirectRead::Unavailable;
    std::vector<QByteArray> params(values.size());
    std::vector<const char *> pointers(values.size(), nullptr);
    for (qsizetype i = 0; i < values.size(); ++i) {
        bool isNull = false;
        if (!parameterText(values.at(i), &params[i], &isNull))
            return DirectRead::Unavailable;
        if (!isNull)
            pointers[i] = params[i].constData(); // a QByteArray's data ends with a NUL
    }
    const QByteArray statement = text.toUtf8();
    columns->clear();
    rows->clear();
    // Single-row mode: each row is turned into values while it is fresh in
    // the cache, and libpq never holds the whole result (measured: reading a
    // whole 100,000-row result first and converting it afterwards took
    // twice the CPU time of Qt's driver, in cache misses and page faults).
    // A select kept with the connection is parsed and planned once.
    QByteArray kept;
    if (keep) {
        QString prepareError;
        kept = dbconn::preparedSelect(db, statement, int(values.size()), &prepareError);
        if (!prepareError.isEmpty()) {
            *error = prepareError;
            return DirectRead::Failed;
        }
    }
    const int sent = kept.isEmpty()
        ? PQsendQueryParams(conn, statement.constData(), int(values.size()), nullptr, pointers.data(), nullptr,
                            nullptr, 0)
        : PQsendQueryPrepared(conn, kept.constData(), int(values.size()), pointers.data(), nullptr, nullptr, 0);
    if (!sent) {
        *error = QString::fromUtf8(PQerrorMessage(conn)) + QStringLiteral(" QPSQL: Unable to send query");
        return DirectRead::Failed;
    }
    PQsetSingleRowMode(conn);
    bool described = false, unsupported = false, failed = false;
    std::vector<Kind> kinds;
    int n = 0;
    while (PGresult *r = PQgetResult(conn)) {
        ResultHolder res;
        res.r = r;
        const ExecStatusType status = PQresultStatus(r);
        if (failed || unsupported || status == PGRES_COMMAND_OK)
            continue; // the rest is read and dropped
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
            // The same text Qt's driver gives: the server's message, its
            // state, then the driver's words.
            *error = QString::fromUtf8(PQerrorMessage(conn))
                + QStringLiteral("(%1)").arg(QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)))
                + QStringLiteral(" QPSQL: Unable to create query");
            failed = true;
            continue;
        }
        if (!described) {
            described = true;
            n = PQnfields(r);
            kinds.resize(n);
            for (int c = 0; c < n; ++c) {
                kinds[c] = kindOf(PQftype(r, c));
                unsupported = unsupported || kinds[c] == Kind::Unsupported || PQfformat(r, c) != 0;
                columns->append(QString::fromUtf8(PQfname(r, c)));
            }
            if (unsupported)
                continue;
        }
        const int count = PQntuples(r);
        for (int row = 0; row < count; ++row) {
            if (each)
                (*each)(readRow(r, row, kinds));
            else
                rows->append(readRow(r, row, kinds));
        }
    }
    if (failed && !kept.isEmpty())
        dbconn::spoil(db); // not kept for another user: prepared again on a new connection
    if (failed || unsupported) {
        columns->clear();
        rows->clear();
        return failed ? DirectRead::Failed : DirectRead::Unavailable;
    }
    return DirectRead::Done;
}

} // namespace dbaccess::detail
