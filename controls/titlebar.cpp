#include "controls/titlebar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

#include <cmath>

namespace {

// Room beside the title at 96 dots per inch: the window's icon or menu at the
// left, minimise, maximise and close at the right, and the padding between.
constexpr int kTitleBarRoom = 120;

} // namespace

int titleBarWidth(const QWidget *window)
{
    const QString title = window->windowTitle();
    if (title.isEmpty())
        return 0;
    // The platform's title-bar font where it names one, else the program's.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int room = int(std::lround(kTitleBarRoom * window->logicalDpiX() / 96.0));
    return QFontMetrics(font).horizontalAdvance(title) + room;
}
