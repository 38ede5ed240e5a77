/*
 * Turns values read through Qt's SQL classes or straight through SQLite into Value rows, with one
 * date rule: in a column declared "date", a text starting with yyyy-MM-dd becomes a date. fromSql
 * and readRow serve rows read with QSqlQuery, with dateTextColumns telling which columns are date
 * columns; readSqlite runs a single SELECT on the SQLite connection under Qt's driver and applies
 * the same rule through dateOfText. readSqlite answers Unavailable whenever it cannot take the
 * statement, leaving it to Qt's driver, and Failed with SQLite's message when SQLite rejects it.
 */
#include "foundation/dbaccess/sqlvalue.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QSqlResult>
#include <sqlite3.h>

namespace dbaccess::detail {

Value fromSql(const QVariant &v, bool isNull, bool dateText)
{
    // Null or invalid gives an empty Value; every integer type becomes qint64 and both floating
    // types double.
    if (isNull || !v.isValid())
        return Value();
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return Value(v.toLongLong());
    case QMetaType::Double: case QMetaType::Float:
        return Value(v.toDouble());
    case QMetaType::QDateTime:
        // A date-time keeps only its date; the time of day is dropped.
        return Value(v.toDateTime().date());
    case QMetaType::QString:
        if (dateText) {
            const QString s = v.toString();
            const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
            // After the ten date characters there must be nothing, a blank or a 'T': "yyyy-MM-dd
            // hh:mm" becomes a date, while an impossible date or another character there keeps the
            // text.
            if (d.isValid() && (s.size() == 10 || s.at(10) == QLatin1Char(' ') || s.at(10) == QLatin1Char('T')))
                return Value(d);
        }
        return v;
    default:
        return v;
    }
}

// All false unless the statement handle is SQLite's, so other drivers never convert date texts.
std::vector<bool> dateTextColumns(const QSqlQuery &query)
{
    const int columns = query.record().count();
    std::vector<bool> out(columns, false);
    const QSqlResult *result = query.result();
    if (!result)
        return out;
    const QVariant handle = result->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return out;
    sqlite3_stmt *stmt = *static_cast<sqlite3_stmt *const *>(handle.constData());
    if (!stmt)
        return out;
    for (int c = 0; c < columns; ++c) {
        const char *decl = sqlite3_column_decltype(stmt, c);
        // Only the declared type "date", in any case, counts; "datetime" does not.
        out[c] = decl && qstricmp(decl, "date") == 0;
    }
    return out;
}

Row readRow(const QSqlQuery &query, const std::vector<bool> &dateText)
{
    // The column count comes from dateText, which must be built by dateTextColumns for this same
    // query.
    const int columns = int(dateText.size());
    Row row;
    row.reserve(columns);
    for (int c = 0; c < columns; ++c)
        row.append(fromSql(query.value(c), query.isNull(c), dateText[c]));
    return row;
}

namespace {

// A text of 10 characters or more starting with yyyy-MM-dd and then nothing,
// a blank or a 'T', read as that date (what fromSql makes of a date text).
bool dateOfText(const char *t, int n, QDate *out)
{
    // The same test as fromSql, made on the raw UTF-8 bytes without building a QString per cell.
    if (n < 10 || (n > 10 && t[10] != ' ' && t[10] != 'T'))
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (t[i] < '0' || t[i] > '9')
            return false;
    if (t[4] != '-' || t[7] != '-')
        return false;
    const auto num = [t](int from, int len) {
        int v = 0;
        for (int i = from; i < from + len; ++i)
            v = v * 10 + (t[i] - '0');
        return v;
    };
    const QDate d(num(0, 4), num(5, 2), num(8, 2));
    // QDate rejects impossible days such as day 30 of February, which then stay text.
    if (!d.isValid())
        return false;
    *out = d;
    return true;
}

struct Finalizer
{
    sqlite3_stmt *stmt = nullptr;
    // Finalizes the statement on every return path of readSqlite; sqlite3_finalize accepts a null
    // pointer.
    ~Finalizer() { sqlite3_finalize(stmt); }
};

} // namespace

namespace {
// Gives the raw connection only when the driver's handle is a "sqlite3*"; null for any other
// driver or none.
sqlite3 *sqliteOf(const QSqlDatabase &db)
{
    const QSqlDriver *driver = db.driver();
    if (!driver)
        return nullptr;
    const QVariant handle = driver->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}
} // namespace

int sqliteErrorCode(const QSqlDatabase &db)
{
    sqlite3 *connection = sqliteOf(db);
    // 0 when the connection is not SQLite, the same value as SQLITE_OK.
    return connection ? sqlite3_errcode(connection) : 0;
}

DirectRead readSqlite(const QSqlDatabase &db, const QString &sql, QStringList *columns, QList<Row> *rows,
                      QString *error, const QVariantList &values, const RowSink *each)
{
    if (!directReads())
        return DirectRead::Unavailable;
    sqlite3 *connection = sqliteOf(db);
    if (!connection)
        return DirectRead::Unavailable;
    const QByteArray text = sql.toUtf8();
    Finalizer f;
    const char *tail = nullptr;
    // The length includes the terminating NUL that QByteArray keeps; tail is left pointing past
    // the first statement.
    if (sqlite3_prepare_v2(connection, text.constData(), int(text.size()) + 1, &f.stmt, &tail) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(connection));
        return DirectRead::Failed;
    }
    if (!f.stmt)
        return DirectRead::Unavailable; // no statement at all: Qt's driver answers it
    // Only whitespace and semicolons may follow the first statement; "select 1; select 2" goes to
    // Qt's driver.
    for (const char *p = tail; p && *p; ++p)
        if (!QChar::isSpace(uchar(*p)) && *p != ';')
            return DirectRead::Unavailable; // more than one statement
    // Placeholder and value counts must match exactly; a mismatch fails before anything runs.
    if (sqlite3_bind_parameter_count(f.stmt) != int(values.size())) {
        *error = QStringLiteral("the statement takes %1 values, %2 given")
                     .arg(sqlite3_bind_parameter_count(f.stmt))
                     .arg(values.size());
        return DirectRead::Failed;
    }
    for (int i = 0; i < int(values.size()); ++i) {
        const QVariant &v = values.at(i);
        int rc;
        // A null text or date binds NULL, as Qt's driver binds it (a
        // QVariant holding a null QString is not isNull() in Qt 6).
        const bool nullValue = !v.isValid() || v.isNull()
                               || (v.typeId() == QMetaType::QString && v.toString().isNull())
                               || (v.typeId() == QMetaType::QDate && v.toDate().isNull());
        if (nullValue) {
            // SQLite numbers parameters from 1, hence i + 1.
            rc = sqlite3_bind_null(f.stmt, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                // A bool binds as 0 or 1.
                rc = sqlite3_bind_int64(f.stmt, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(f.stmt, i + 1, v.toDouble());
                break;
            default: {
                // A date binds as yyyy-MM-dd text, which the date rule reads back as a date; other
                // types bind their string form. SQLITE_TRANSIENT makes SQLite copy t, which ends
                // with this block.
                const QByteArray t = v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate).toUtf8()
                                                                     : v.toString().toUtf8();
                rc = sqlite3_bind_text(f.stmt, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errmsg(connection));
            return DirectRead::Failed;
        }
    }
    const int n = sqlite3_column_count(f.stmt);
    std::vector<bool> dateText(n, false);
    columns->clear();
    for (int c = 0; c < n; ++c) {
        // Double quotes are removed from column names.
        columns->append(QString::fromUtf8(sqlite3_column_name(f.stmt, c)).remove(QLatin1Char('"')));
        const char *decl = sqlite3_column_decltype(f.stmt, c);
        dateText[c] = decl && qstricmp(decl, "date") == 0;
    }
    rows->clear();
    for (;;) {
        const int rc = sqlite3_step(f.stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            *error = QString::fromUtf8(sqlite3_errmsg(connection));
            // A step error drops the rows already gathered in the list.
            rows->clear();
            return DirectRead::Failed;
        }
        Row row;
        row.reserve(n);
        for (int c = 0; c < n; ++c) {
            // Each cell follows SQLite's type of that stored value, not the declared type, so one
            // column may give numbers and texts on different rows.
            switch (sqlite3_column_type(f.stmt, c)) {
            case SQLITE_INTEGER:
                row.append(Value(qint64(sqlite3_column_int64(f.stmt, c))));
                break;
            case SQLITE_FLOAT:
                row.append(Value(sqlite3_column_double(f.stmt, c)));
                break;
            case SQLITE_NULL:
                row.append(Value());
                break;
            case SQLITE_BLOB:
                row.append(Value(QByteArray(static_cast<const char *>(sqlite3_column_blob(f.stmt, c)),
                                            sqlite3_column_bytes(f.stmt, c))));
                break;
            default: {
                // The text is fetched before its byte count, the order in which SQLite's count
                // matches the text returned.
                const char *t = reinterpret_cast<const char *>(sqlite3_column_text(f.stmt, c));
                const int bytes = sqlite3_column_bytes(f.stmt, c);
                QDate d;
                if (dateText[c] && dateOfText(t, bytes, &d))
                    row.append(Value(d));
                else
                    row.append(Value(QString::fromUtf8(t, bytes)));
                break;
            }
            }
        }
        // With a sink each row goes to it, and rows stays empty.
        if (each)
            (*each)(std::move(row));
        else
            rows->append(std::move(row));
    }
    return DirectRead::Done;
}

QString redacted(const QString &connectionText)
{
    // Keeps the "pwd=" or "password=" key (any case, blanks before "=" allowed) and replaces its
    // value up to the next ";": "UID=a;PWD=x;DSN=b" becomes "UID=a;PWD=***;DSN=b".
    static const QRegularExpression pwd(QStringLiteral("((?:pwd|password)\\s*=)[^;]*"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString s = connectionText;
    return s.replace(pwd, QStringLiteral("\\1***"));
}

} // namespace dbaccess::detail
