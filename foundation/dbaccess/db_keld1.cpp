/*
 * Reads the connection settings of budgetcontrol.ini into the connect globals and into the
 * connection and pool limits, and holds where the working budget year comes from. DB_KELD1 opens a
 * named connection with the global port and key, then serves the held rows of a table as values,
 * as text per cell or as joined text. Each text form is built from the one before it:
 * DATATABLETEXT from DATATABLESTRING from DATATABLE. The DB_* classes differ only in the
 * connection name they open.
 */
#include "foundation/dbaccess/db_keld1.h"

#include "foundation/dbaccess/connectionpool.h"

#include <QDir>
#include <QSettings>
#include <limits>

// Kept as it is when the ini file has no connectPort, so "0" is what OPEN passes then.
QString gcConnectPort = QStringLiteral("0");
QString gcConnectKey;

namespace dbaccess {
namespace {

// A function-local static, so it exists before any caller uses it, whatever the order of static
// initialisation.
std::function<QString()> &yearSource()
{
    static std::function<QString()> source;
    return source;
}

} // namespace

void setBudgetYearSource(std::function<QString()> source) { yearSource() = std::move(source); }

// Empty when no source has been set.
QString workingBudgetYear() { return yearSource() ? yearSource()() : QString(); }

// An empty folder means the current directory. A key the ini file lacks keeps the value already
// held, so a second call only changes what the file names.
void loadConnectSettings(const QString &folder)
{
    const QString dir = folder.isEmpty() ? QDir::currentPath() : folder;
    QSettings ini(QDir(dir).filePath(QStringLiteral("budgetcontrol.ini")), QSettings::IniFormat);
    gcConnectPort = ini.value(QStringLiteral("database/connectPort"), gcConnectPort).toString();
    gcConnectKey = ini.value(QStringLiteral("database/connectKey"), gcConnectKey).toString();
    // Wait limits of every connection, in seconds (connection.h).
    dbconn::Limits l = dbconn::limits();
    // Anything not a positive whole number falls back: lockWaitSeconds=0 or "abc" keeps the
    // current limit. Seconds are whole, so a held 1500 ms that is not overridden comes back as
    // 1000 ms.
    const auto seconds = [&ini](const char *key, int fallback) {
        bool ok = false;
        const int v = ini.value(QLatin1String(key)).toInt(&ok);
        return ok && v > 0 ? v : fallback;
    };
    l.lockWaitMs = seconds("database/lockWaitSeconds", l.lockWaitMs / 1000) * 1000;
    l.statementMs = seconds("database/statementSeconds", l.statementMs / 1000) * 1000;
    l.connectSeconds = seconds("database/connectSeconds", l.connectSeconds);
    l.answerWaitMs = seconds("database/answerWaitSeconds", l.answerWaitMs / 1000) * 1000;
    l.keepAliveSeconds = seconds("database/keepAliveSeconds", l.keepAliveSeconds);
    l.networkTimeoutMs = seconds("database/networkTimeoutSeconds", l.networkTimeoutMs / 1000) * 1000;
    l.idleInTransactionMs = seconds("database/idleInTransactionSeconds", l.idleInTransactionMs / 1000) * 1000;
    dbconn::setLimits(l);
    // How long a kept connection may lie idle (connectionpool.h).
    dbconn::setIdleLimitSeconds(seconds("database/idleConnectionSeconds", dbconn::idleLimitSeconds()));
}

} // namespace dbaccess

bool DB_KELD1::OPEN(const QString &name)
{
    // readable() refuses every table until this succeeds.
    m_lConnected = CONNECT(name, gcConnectPort, gcConnectKey);
    return m_lConnected;
}

bool DB_KELD1::RECONNECT(const QString &name) { return OPEN(name); }

bool DB_KELD1::readable(int table) const
{
    // False before a successful OPEN and for a table index outside 0 to TABLESCOUNT()-1.
    return m_lConnected && table >= 0 && table < const_cast<DB_KELD1 *>(this)->TABLESCOUNT();
}

QList<int> DB_KELD1::columnsOf(const QVariantList &fields) const
{
    QList<int> columns;
    columns.reserve(fields.size());
    // A field that names no held column gives a negative index, which rowOf turns into an empty
    // value.
    for (const Value &f : fields)
        columns.append(heldColumn(f));
    return columns;
}

Row DB_KELD1::rowOf(int row, const QList<int> &columns) const
{
    // Expects row to be in range of heldRows(); DATAROW and DATATABLE check it first.
    const Row &held = heldRows().at(row);
    Row out;
    out.reserve(columns.size());
    for (int c : columns)
        out.append(c < 0 ? Value() : held.at(c));
    return out;
}

Row DB_KELD1::DATAROW(int table, int row, const QVariantList &fields)
{
    // An empty Row when not readable or row is out of range.
    if (!readable(table) || row < 0 || row >= ROWSCOUNT(table))
        return {};
    // With no fields the whole held row comes back, in held column order.
    return fields.isEmpty() ? heldRows().at(row) : rowOf(row, columnsOf(fields));
}

QStringList DB_KELD1::DATAROWSTRING(int table, int row, const QVariantList &fields)
{
    QStringList out;
    for (const Value &v : DATAROW(table, row, fields))
        out << valueText(v);
    return out;
}

QString DB_KELD1::DATAROWTEXT(int table, int row, const QVariantList &fields, const QString &separator)
{
    return DATAROWSTRING(table, row, fields).join(separator);
}

RowSet DB_KELD1::DATATABLE(int table, const QVariantList &fields)
{
    if (!readable(table))
        return {};
    if (fields.isEmpty())
        return heldRows();
    // the names are looked up once, not per cell
    const QList<int> columns = columnsOf(fields);
    RowSet out;
    const int rows = ROWSCOUNT(table);
    out.reserve(rows);
    for (int r = 0; r < rows; ++r)
        out.append(rowOf(r, columns));
    return out;
}

QList<QStringList> DB_KELD1::DATATABLESTRING(int table, const QVariantList &fields)
{
    QList<QStringList> out;
    for (const Row &row : DATATABLE(table, fields)) {
        QStringList texts;
        for (const Value &v : row)
            texts << valueText(v);
        out << texts;
    }
    return out;
}

QStringList DB_KELD1::DATATABLETEXT(int table, const QVariantList &fields, const QString &separator)
{
    QStringList out;
    for (const QStringList &row : DATATABLESTRING(table, fields))
        out << row.join(separator);
    return out;
}

QString DB_KELD1::valueText(const Value &v)
{
    // Empty values give an empty string whatever their type.
    if (isEmptyValue(v))
        return QString();
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // Whole numbers print without decimals: 3.0 gives "3", 2.25 gives "2.25", and 1e16 is
        // printed in fixed notation.
        if (d == double(qint64(d)) && qAbs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
    default:
        return v.toString();
    }
}

// Only "2553" and "2554" get their own names; any other year, including the empty one from no
// source, opens DB_MIS1.
QString DB_MIS1::connectionNameFor(const QString &budgetYear)
{
    if (budgetYear == QLatin1String("2553"))
        return QStringLiteral("DB_MIS53");
    if (budgetYear == QLatin1String("2554"))
        return QStringLiteral("DB_MIS54");
    return QStringLiteral("DB_MIS1");
}

DB_MIS1::DB_MIS1() { OPEN(connectionNameFor(dbaccess::workingBudgetYear())); }
// yy is appended as given: "53" opens DB_MIS53.
DB_MIS0::DB_MIS0(const QString &yy) { OPEN(QStringLiteral("DB_MIS") + yy); }
DB_MIS2::DB_MIS2() { OPEN(QStringLiteral("DB_MIS2")); }
DB_TABIAN::DB_TABIAN() { OPEN(QStringLiteral("DB_TABIAN")); }
DB_FINANCE::DB_FINANCE() { OPEN(QStringLiteral("DB_FINANCE")); }
DB_TABIAN_SQL::DB_TABIAN_SQL() { OPEN(QStringLiteral("DB_TABIAN_SQL")); }
