#include "foundation/dbaccess/query.h"

#include <memory>

namespace {

// Deletes the object at the end of the call when the caller handed it over.
struct HandOver
{
    DB_KELD1 *db;
    bool destroy;
    ~HandOver()
    {
        if (destroy)
            delete db;
    }
};

} // namespace

RowSet QZ_SQLSELECTDBTOARRAY(const QString &sql, DB_KELD1 *db, const QVariantList &fields, bool destroy,
                             const QString &tempFile)
{
    HandOver guard{db, destroy};
    if (!db)
        return {};
    if (tempFile.isEmpty())
        db->SQLSELECT(sql);
    else
        db->SQLSELECTTEMP(sql, tempFile);
    return db->DATATABLE(0, fields);
}

Row QZ_SQLSELECTTOARRAY(const QString &sql, DB_KELD1 *db, const QVariantList &fields, bool destroy,
                        const QString &tempFile)
{
    HandOver guard{db, destroy};
    if (!db)
        return {};
    if (tempFile.isEmpty())
        db->SQLSELECT(sql);
    else
        db->SQLSELECTTEMP(sql, tempFile);
    return db->DATAROW(0, 0, fields);
}

int QZ_SQLEXECUTE(const QString &sql, DB_KELD1 *db, bool destroy)
{
    HandOver guard{db, destroy};
    return db ? db->SQLEXECUTE(sql) : -1;
}

QStringList QZ_SQLXMLTOARRAY(const QString &sql)
{
    DB_MIS1 db;
    db.SQLSELECT(sql);
    return db.DATAROWSTRING(0);
}

QList<QStringList> QZ_SQLDBXMLTOARRAY(const QString &sql)
{
    DB_MIS1 db;
    db.SQLSELECT(sql);
    return db.DATATABLESTRING(0);
}
