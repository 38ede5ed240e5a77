/*
 * Counts the other sessions on the PostgreSQL database that a connection name resolves to, leaving
 * out this backend's own; another dialect, a failed query or a missing row gives -1.
 */
#include "foundation/testing/serverconnections.h"

#include "foundation/dbaccess/connection.h"

#include <QSqlQuery>

namespace testing {

int serverConnections(const QString &connectionName, const QString &workdir)
{
    const dbconn::Spec spec = dbconn::resolve(connectionName, workdir);
    if (spec.dialect != dbconn::Dialect::PostgreSQL)
        return -1;
    QSqlDatabase db = dbconn::open(spec);
    int n = -1;
    {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database()"
                                  " and pid <> pg_backend_pid()"))
            && q.next())
            n = q.value(0).toInt();
    }
    dbconn::close(db);
    return n;
}

} // namespace testing
