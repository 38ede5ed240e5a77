#include "movements/movemententrydialog.h"

#include "controls/calendardlg.h"
#include "foundation/seams.h"
#include "movements/movementcommon.h"
#include "movements/movementsave.h"

#include <QLineEdit>

using namespace movements;

MovementEntryDialog::MovementEntryDialog(QWidget *owner, const QStringList &args)
    : QDialog(owner), m_args(args)
{
}

void MovementEntryDialog::pickDate(QLineEdit *dateEdit)
{
    CALENDARDLG dlg(this);
    if (dlg.Show() == 1)
        setDate(dateEdit, dlg.SELECTDATE());
}

void MovementEntryDialog::showSaveOutcome(const SaveOutcome &outcome, QLineEdit *numberEdit)
{
    switch (outcome.kind) {
    case SaveOutcome::Saved:
        numberEdit->setText(outcome.number);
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
