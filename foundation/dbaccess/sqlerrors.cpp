#include "foundation/dbaccess/sqlerrors.h"

#include <QMutex>
#include <QStringList>

#include <cstdio>

namespace dbaccess {
namespace {

constexpr qsizetype kKeptErrors = kSqlErrorsKept;

struct ErrorLog
{
    QList<SqlError> errors;
    int total = 0;   // failures ever reported; watches count from it
    int cleared = 0; // the number of the failure errors[0] holds

    SqlErrorHandler handler;
    bool toStderr = true;
};

// Connections may live on several threads (each its own); the record is
// shared, so every access holds this lock.
QMutex &logLock()
{
    static QMutex m;
    return m;
}

ErrorLog &log()
{
    static ErrorLog instance;
    return instance;
}

} // namespace

void reportSqlError(const SqlError &error)
{
    ErrorLog &l = log();
    QMutexLocker lock(&logLock());
    if (l.toStderr) {
        QString line = QStringLiteral("SQL error on %1: %2").arg(error.connection, error.message.trimmed());
        if (!error.sql.isEmpty())
            line += QStringLiteral("\n  in: %1").arg(error.sql.simplified());
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    l.errors.append(error);
    ++l.total;
    // Keep only the latest failures: a long run must not grow without bound.
    if (l.errors.size() > kKeptErrors) {
        const qsizetype drop = l.errors.size() - kKeptErrors;
        l.errors.remove(0, drop);
        l.cleared += int(drop);
    }
    const SqlErrorHandler handler = l.handler;
    lock.unlock();
    if (handler)
        handler(error);
}

QList<SqlError> sqlErrors()
{
    QMutexLocker lock(&logLock());
    return log().errors;
}

int sqlErrorCount()
{
    QMutexLocker lock(&logLock());
    return log().errors.size();
}

void clearSqlErrors()
{
    QMutexLocker lock(&logLock());
    log().cleared = log().total;
    log().errors.clear();
}

SqlErrorHandler setSqlErrorHandler(SqlErrorHandler handler)
{
    QMutexLocker lock(&logLock());
    SqlErrorHandler old = std::move(log().handler);
    log().handler = std::move(handler);
    return old;
}

void setSqlErrorsToStderr(bool on)
{
    QMutexLocker lock(&logLock());
    log().toStderr = on;
}

SqlErrorWatch::SqlErrorWatch()
{
    QMutexLocker lock(&logLock());
    m_start = log().total;
}

int SqlErrorWatch::count() const
{
    QMutexLocker lock(&logLock());
    return log().total - m_start;
}

QList<SqlError> SqlErrorWatch::errors() const
{
    QMutexLocker lock(&logLock());
    const ErrorLog &l = log();
    // errors[0] is failure number l.cleared; keep those reported since m_start
    const int skip = qMax(0, m_start - l.cleared);
    return l.errors.mid(skip);
}

QString SqlErrorWatch::summary() const
{
    QStringList lines;
    for (const SqlError &e : errors())
        lines << QStringLiteral("%1: %2 [%3]").arg(e.connection, e.message.trimmed(), e.sql.simplified());
    return lines.join(QLatin1Char('\n'));
}

} // namespace dbaccess
