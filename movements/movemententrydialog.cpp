/*
 * Implements the shared base of the movement entry dialogs. It builds the header from an
 * EntryHeader laid out in dialog units and adds the SAVE and CANCEL buttons; SAVE is wired to the
 * subclass's virtual SAVE. While opening, subclasses use resetHeader, showActivity and lockHeader.
 * During a save they call saveAllowed, then the date checks, then showSaveOutcome. CCHKOK is the
 * answer the list form reads through CHKOK after the dialog closes: it is set to "1" only in the
 * Saved case, just before accept().
 */
#include "movements/movemententrydialog.h"

#include "controls/calendardlg.h"
#include "controls/datefield.h"
#include "controls/dialogunits.h"
#include "foundation/seams.h"
#include "foundation/thaidate.h"
#include "movements/disbursement.h"
#include "movements/movementsave.h"
#include "shell/sharedstate.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace movements;

namespace {
// EntryHeader rectangles are written in dialog units; this maps each one to pixels through
// DialogUnits::rect so the header follows the dialog's font.
QRect inPixels(const DialogUnits &du, const QRect &units)
{
    return du.rect(units.x(), units.y(), units.width(), units.height());
}
} // namespace

MovementEntryDialog::MovementEntryDialog(QWidget *owner, const QStringList &args)
    : QDialog(owner), m_args(args)
{
}

// The controls are created in header order (id, name, date, picker, number), and Qt's default
// focus chain follows creation order. The id edit is read-only with at most 12 characters, the
// same length the list form's lookup requires.
void MovementEntryDialog::makeHeader(const DialogUnits &du, const EntryHeader &h)
{
    const QColor &bg = h.captionBackground;
    makeLabel(this, h.idLabel, QStringLiteral("รหัสกิจกรรม"), inPixels(du, h.idCaption), h.captionFont, bg);
    m_actId = makeEdit(this, "ACT_ID", inPixels(du, h.id), h.editFont, true);
    m_actId->setMaxLength(12);
    makeLabel(this, h.nameLabel, QStringLiteral("กิจกรรมรอง"), inPixels(du, h.nameCaption), h.captionFont, bg);
    // ACT_NAME is a plain label showing placeholder text until showActivity replaces it with the
    // sub-activity's name.
    m_actName = new QLabel(QStringLiteral("กิจกรรมรอง"), this);
    m_actName->setObjectName(QStringLiteral("ACT_NAME"));
    m_actName->setGeometry(inPixels(du, h.name));
    m_actName->setFont(h.editFont);

    makeLabel(this, h.dateLabel, h.dateText, inPixels(du, h.dateCaption), h.captionFont, bg);
    m_date = makeEdit(this, h.dateName, inPixels(du, h.date), h.editFont);
    makeDateEdit(m_date);
    m_findDate = makeButton(this, "FINDDATE1", QStringLiteral("?"), inPixels(du, h.picker), h.pickerFont);
    makeLabel(this, h.numberLabel, h.numberText, inPixels(du, h.numberCaption), h.captionFont, bg);
    m_number = makeEdit(this, h.numberName, inPixels(du, h.number), h.numberFont, true);
    connect(m_findDate, &QPushButton::clicked, this, &MovementEntryDialog::FINDDATE1);
}

// SAVE is pure virtual, so a click runs the concrete dialog's save; CANCEL is handled here.
void MovementEntryDialog::makeButtons(const DialogUnits &du, const QRect &save, const QRect &cancel,
                                      const QFont &font)
{
    m_save = makeButton(this, "SAVE", QStringLiteral("บันทึก"), inPixels(du, save), font);
    m_cancel = makeButton(this, "CANCEL", QStringLiteral("ยกเลิก"), inPixels(du, cancel), font);
    connect(m_save, &QPushButton::clicked, this, &MovementEntryDialog::SAVE);
    connect(m_cancel, &QPushButton::clicked, this, &MovementEntryDialog::CANCEL);
}

QString MovementEntryDialog::ACT_ID() const { return m_actId->text(); }
void MovementEntryDialog::ACT_ID(const QString &id) { m_actId->setText(id); }
QDate MovementEntryDialog::headerDate() const { return dateOf(m_date); }
bool MovementEntryDialog::headerDateEmpty() const { return datefield::isEmpty(m_date); }
// The result is true only when datefield::take answers a valid QDate; this dialog is passed as the
// parent for anything take shows.
bool MovementEntryDialog::headerDateAccepted() { return datefield::take(this, m_date).isValid(); }
void MovementEntryDialog::setHeaderDate(const QDate &date) { setDate(m_date, date); }
// The era is switched to Buddhist before the converted text is written, so the field treats that
// text as a Buddhist-era date.
void MovementEntryDialog::showStoredDate(const Value &stored)
{
    datefield::setEra(m_date, DateEra::Buddhist);
    m_date->setText(QZ_DATEENGTOTHAI(stored, true));
}
QString MovementEntryDialog::headerNumber() const { return m_number->text(); }
void MovementEntryDialog::setHeaderNumber(const QString &number) { m_number->setText(number); }

// Clearing m_limit makes NLIMITAMT read zero until a subclass stores the sub-activity's limit
// again.
void MovementEntryDialog::resetHeader()
{
    setHeaderDate(seam::clock().today());
    setHeaderNumber(QString());
    m_limit = Amount();
    CCHKOK = QStringLiteral("0");
}

DisbursementFigures MovementEntryDialog::showActivity(const QString &actId)
{
    DB_MIS1 db;
    // A DB_MIS1 connection is opened for this call only, and the row is selected by the working
    // budget year from shared state.
    const DisbursementFigures fig = readDisbursementFigures(db, activityRowSql(shell::state().gcBudgetYear, actId));
    ACT_ID(actId);
    // Without the sub-activity's row the dialog opens with an empty name;
    // its figures are zero, with which every save is refused.
    m_actName->setText(fig.actName);
    return fig;
}

// The id edit is already read-only and the name is a label, so disabling these three fixes the
// whole header.
void MovementEntryDialog::lockHeader()
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_date, m_findDate, m_number})
        w->setEnabled(false);
}

// Only a Show result of 1 writes the picked date; any other result leaves the edit unchanged.
void MovementEntryDialog::FINDDATE1()
{
    CALENDARDLG dlg(this);
    if (dlg.Show() == 1)
        setDate(m_date, dlg.SELECTDATE());
}

// Resetting CCHKOK means the list form reads "0" after a cancel and does not refresh its list.
void MovementEntryDialog::CANCEL()
{
    CCHKOK = QStringLiteral("0");
    reject();
}

// The past-year check runs first, so its box appears in both modes. Any m_chkEdit other than "1",
// including an empty one, refuses the save without a box.
bool MovementEntryDialog::saveAllowed()
{
    if (shell::state().glYearReadOnly) {
        seam::errorBox(this, kMsgPastYear);
        return false;
    }
    return m_chkEdit == QLatin1String("1");
}

void MovementEntryDialog::showSaveOutcome(const SaveOutcome &outcome)
{
    switch (outcome.kind) {
    case SaveOutcome::Saved:
        // The number is shown before the information box, so it is visible while the box is up;
        // accept() comes last, after CCHKOK is "1".
        setHeaderNumber(outcome.number);
        seam::infoBox(this, kMsgAdded, kCaptionAdded);
        CCHKOK = QStringLiteral("1");
        accept();
        break;
    case SaveOutcome::Refused:
        seam::errorBox(this, outcome.refusal);
        break;
    case SaveOutcome::Failed:
        // No number: the one tried was not used and the next save takes it
        // (or, with the outcome unknown, the list tells).
        seam::errorBox(this, failureText(outcome.cause, kMsgAddFailed));
        break;
    }
}
