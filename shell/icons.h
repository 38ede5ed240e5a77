#pragma once
// ICON_ORBE32: the 32 x 32 icon of the main window and the login dialog,
// drawn by the program itself (a blue orb).
#include <QIcon>

class ICON_ORBE32 : public QIcon
{
public:
    ICON_ORBE32();
};
