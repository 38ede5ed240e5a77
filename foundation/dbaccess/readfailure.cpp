#include "foundation/dbaccess/readfailure.h"

#include "foundation/seams.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace dbaccess {

QString readFailureText(const QString &reason)
{
    return QStringLiteral("ไม่สามารถอ่านข้อมูลจากฐานข้อมูลได้\n") + reason.trimmed();
}

QString noConnectionReason()
{
    return QStringLiteral("ไม่ได้เชื่อมต่อกับฐานข้อมูล");
}

QString noReasonGiven()
{
    return QStringLiteral("ฐานข้อมูลไม่ได้แจ้งสาเหตุ");
}

void tellReadFailure(const QString &reason)
{
    QCoreApplication *const app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        return;
    // Touched in the application's thread alone.
    static bool told = false;
    if (told)
        return;
    // Set while the box is up too: its own event loop may run another read.
    told = app != nullptr;
    seam::errorBox(nullptr, readFailureText(reason));
    // The operation ends when the event loop runs again after it.
    if (app)
        QMetaObject::invokeMethod(app, [] { told = false; }, Qt::QueuedConnection);
}

void tellReadFailure(const DbComponent &db)
{
    if (!db.inTransaction())
        tellReadFailure(db.selectFailure());
}

int selectTelling(DbComponent &db, const QString &sql)
{
    const int rows = db.SQLSELECT(sql);
    if (rows < 0)
        tellReadFailure(db);
    return rows;
}

} // namespace dbaccess
