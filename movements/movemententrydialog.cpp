#include "movements/movemententrydialog.h"

MovementEntryDialog::MovementEntryDialog(QWidget *owner, const QStringList &args)
    : QDialog(owner), m_args(args)
{
}
