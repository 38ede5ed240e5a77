#pragma once
// What the movement forms share beyond the header and the save machinery:
// the messages, the look (fonts, light cyan), amount edits, the year rule and
// the Enter-moves-to-the-next-input keyboard mode.
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/numbers.h"
#include "foundation/value.h"
#include "movements/movementsave.h"
#include "shell/savemessages.h"

#include <QColor>
#include <QDate>
#include <QObject>
#include <QString>
#include <memory>

class QFont;
class QLabel;
class QLineEdit;
class QPushButton;
class QRect;
class QWidget;

namespace movements {

// Messages shared by the movement forms.
inline const QString kMsgPastYear = QStringLiteral("ไม่ใช่ปีงบประมาณปัจจุบัน ไม่สามารถบันทึกได้!");
inline const QString kMsgNotFound = QStringLiteral("ไม่พบข้อมูลกิจกรรม!");
inline const QString kCaptionAdded = QStringLiteral("การเพิ่มข้อมูล");
inline const QString kMsgAdded = QStringLiteral("ทำการเพิ่มข้อมูลเรียบร้อยแล้ว");
inline const QString kMsgAddFailed = QStringLiteral("ไม่สามารถทำการเพิ่มข้อมูลได้");
inline const QString kMsgInUse = QStringLiteral("มีการใช้ข้อมูลแล้ว ไม่สามารถลบได้!");
inline const QString kMsgConfirmCancel = QStringLiteral("ท่านต้องการลบข้อมูล หรือ ไม่?");
inline const QString kCaptionCancelled = QStringLiteral("การลบข้อมูล");
inline const QString kMsgCancelled = QStringLiteral("ทำการลบข้อมูลเรียบร้อยแล้ว");
inline const QString kMsgCancelFailed = QStringLiteral("ไม่สามารถทำการลบข้อมูลได้");
// The record held by another user, the save whose outcome is not known.
using shell::kMsgRecordBusy;
using shell::kMsgSaveUnknown;

// A cancellation whose answer from the database was lost and could not be
// settled: the document may be cancelled.
inline const QString kMsgCancelUnknown =
    QStringLiteral("การติดต่อฐานข้อมูลขาดหาย จึงไม่ทราบว่าลบข้อมูลสำเร็จหรือไม่ "
                   "กรุณาตรวจสอบรายการก่อนลบซ้ำ");

// The failure box of a save or a cancellation by its cause: the lock wait
// has a message of its own, the unsettled outcome `unknown` (a save's by
// default), anything else `plain`.
QString failureText(FailureCause cause, const QString &plain, const QString &unknown = kMsgSaveUnknown);

// The light cyan of the forms and their labels.
inline const QColor kFormCyan = QColor(128, 255, 255);

// The picture "99,999,999,999.99" of the amount edits (foundation/numbers.h).
inline QString amountText(Amount a) { return formAmountText(a); }
// The amount an edit holds (thousands separators allowed); zero for no number.
Amount amountOf(const QLineEdit *edit);
void setAmount(QLineEdit *edit, Amount a);
// An edit for amounts: right-aligned, digits, separators and two decimals.
void makeAmountEdit(QLineEdit *edit, bool readOnly);

// The database of the working budget year (shell/yeardatabase.h).
std::unique_ptr<DB_KELD1> yearRuleDb();

// The select of a sub-activity's names and figures in the working budget
// year: "select * from mis.v_Activity2  where  Budget_Year=" ... " and act_id=" ...
QString activityViewSql(const QString &actId);

// Enter in a line edit of the form moves the focus to the next input.
void enterMovesToNextInput(QWidget *form);

// Controls of the movement forms, placed in pixels (DialogUnits::rect).
// A label is named "LABEL<number>" and painted in the form's colour.
QLabel *makeLabel(QWidget *form, int number, const QString &text, const QRect &r, const QFont &font,
                  const QColor &background = kFormCyan);
QLineEdit *makeEdit(QWidget *form, const char *name, const QRect &r, const QFont &font, bool readOnly = false);
QPushButton *makeButton(QWidget *form, const char *name, const QString &text, const QRect &r, const QFont &font);

// The date edit of the entry dialogs: in add mode a Christian-era date field
// (controls/datefield.h) that holds dd/mm/yyyy, typed or picked; view mode
// shows the stored date as Buddhist-era text instead.
void makeDateEdit(QLineEdit *edit);
// The date the edit holds; the empty date when it holds no date of a
// Christian-era field (a Buddhist-era year typed in is none).
QDate dateOf(const QLineEdit *edit);
void setDate(QLineEdit *edit, const QDate &date);

} // namespace movements
