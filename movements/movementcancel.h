#pragma once
// The cancel button of the allotment and transfer lists: the steps both
// share around the movement's own cancellation (allotment.h, transfer.h).
//   1. no tracked row, or a tracked position beyond the last row: nothing;
//   2. the movement's own test of the tracked row (the transfer list refuses
//      incoming rows): its error box;
//   3. a DB_MIS1 object; the stored row of the working year and the row's
//      number (first value) read: none, nothing more; its status mark set:
//      "มีการใช้ข้อมูลแล้ว ไม่สามารถลบได้!";
//   4. the CONFIRMBOX question; anything but OK ends it;
//   5. the cancellation in one transaction, then its box: success and the
//      list form's refresh, its refusal, or "ไม่สามารถทำการลบข้อมูลได้".
// The connection object is released on every path before a box shows.
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/value.h"
#include "movements/movementsave.h"

#include <QString>
#include <functional>

class QWidget;
class QZ_LISTVIEW;

namespace movements {

struct ListCancellation
{
    // The select of the stored row up to the number's literal, which is added.
    QString selectStoredUpTo;
    // The movement's own test of the tracked row: a refusal text or empty.
    std::function<QString(const Row &tracked)> rowTest;
    std::function<CancelOutcome(DB_KELD1 &db, const QString &number)> cancel;
    std::function<void()> refresh;
};

void runListCancellation(QWidget *form, QZ_LISTVIEW *list, const ListCancellation &how);

} // namespace movements
