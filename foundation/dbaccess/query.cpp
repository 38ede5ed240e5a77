/*
 * Runs selects and statements on a connection object the caller hands in, and deletes it at the
 * end when asked to. A select failure, or a missing object, is told through readfailure.h, and the
 * result is then read from the object as it stands. The two text routines open a DB_MIS1 of their
 * own for the call.
 */
#include "foundation/dbaccess/query.h"

#include "foundation/dbaccess/readfailure.h"

#include <memory>

namespace {

// The select of the two select routines; a failure is told to the clerk.
void runSelect(const QString &sql, DB_KELD1 *db, const QString &tempFile)
{
    if (!db) {
        dbaccess::tellReadFailure(dbaccess::noConnectionReason());
        return;
    }
    // A negative row count is a failure; zero rows is not.
    const int rows = tempFile.isEmpty() ? db->SQLSELECT(sql) : db->SQLSELECTTEMP(sql, tempFile);
    if (rows < 0)
        dbaccess::tellReadFailure(*db);
}

// Deletes the object at the end of the call when the caller handed it over.
struct HandOver
{
    DB_KELD1 *db;
    bool destroy;
    ~HandOver()
    {
        // Runs after the return value is built, so the rows are read before the object is deleted.
        if (destroy)
            delete db;
    }
};

} // namespace

RowSet QZ_SQLSELECTDBTOARRAY(const QString &sql, DB_KELD1 *db, const QVariantList &fields, bool destroy,
                             const QString &tempFile)
{
    HandOver guard{db, destroy};
    runSelect(sql, db, tempFile);
    // A null object gives an empty result after its failure was told.
    return db ? db->DATATABLE(0, fields) : RowSet();
}

Row QZ_SQLSELECTTOARRAY(const QString &sql, DB_KELD1 *db, const QVariantList &fields, bool destroy,
                        const QString &tempFile)
{
    HandOver guard{db, destroy};
    runSelect(sql, db, tempFile);
    return db ? db->DATAROW(0, 0, fields) : Row();
}

int QZ_SQLEXECUTE(const QString &sql, DB_KELD1 *db, bool destroy)
{
    HandOver guard{db, destroy};
    // Null gives -1, the component's failure count.
    return db ? db->SQLEXECUTE(sql) : -1;
}

QStringList QZ_SQLXMLTOARRAY(const QString &sql)
{
    DB_MIS1 db;
    dbaccess::selectTelling(db, sql);
    return db.DATAROWSTRING(0);
}

QList<QStringList> QZ_SQLDBXMLTOARRAY(const QString &sql)
{
    DB_MIS1 db;
    dbaccess::selectTelling(db, sql);
    return db.DATATABLESTRING(0);
}
