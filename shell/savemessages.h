#pragma once
// The boxes that every form's save or cancellation in a transaction of its
// own shows for the same two causes: the movement forms and the budget tree
// alike.
#include <QString>

namespace shell {

// A save or cancellation that waited for a record another user held, up to
// the lock wait limit, and wrote nothing.
inline const QString kMsgRecordBusy =
    QStringLiteral("มีผู้ใช้อื่นกำลังทำงานกับข้อมูลนี้อยู่ กรุณารอสักครู่แล้วลองใหม่อีกครั้ง");
// A save whose answer from the database was lost and could not be settled:
// the document may be stored.
inline const QString kMsgSaveUnknown =
    QStringLiteral("การติดต่อฐานข้อมูลขาดหาย จึงไม่ทราบว่าบันทึกสำเร็จหรือไม่ "
                   "กรุณาตรวจสอบรายการก่อนบันทึกซ้ำ");

} // namespace shell
