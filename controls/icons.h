#pragma once
// The icons of the forms' buttons and windows, each a class named after its
// icon resource (one 32 x 32 image, from controls/icons/). The main window's
// ICON_ORBE32 is the shell's (shell/icons.h).
//   ICON_ADD1, ICON_SUB1, ICON_PRINT1, ICON_SAVE1   budget-type editor buttons
//   ICON_CANCEL1      close buttons of the editors and entry dialogs
//   ICON_APPLY1       save buttons of the entry dialogs
//   ICON_CALCULATOR1  (no user)
//   CALENDARICON      the date picker
//
//     button->setIcon(ICON_APPLY1());
#include <QIcon>
#include <QString>

// The icon resource of that name; a null icon for an unknown name.
QIcon budgetIcon(const QString &name);

#define BUDGET_ICON_CLASS(Name)                                                  \
    class Name : public QIcon                                                    \
    {                                                                            \
    public:                                                                      \
        Name() : QIcon(budgetIcon(QStringLiteral(#Name))) {}                     \
    };

BUDGET_ICON_CLASS(ICON_ADD1)
BUDGET_ICON_CLASS(ICON_SUB1)
BUDGET_ICON_CLASS(ICON_PRINT1)
BUDGET_ICON_CLASS(ICON_SAVE1)
BUDGET_ICON_CLASS(ICON_CANCEL1)
BUDGET_ICON_CLASS(ICON_APPLY1)
BUDGET_ICON_CLASS(ICON_CALCULATOR1)
BUDGET_ICON_CLASS(CALENDARICON)

#undef BUDGET_ICON_CLASS
