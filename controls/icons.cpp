#include "controls/icons.h"

#include <QFile>

// Resources compiled into a static library must be registered by hand.
static void registerIconResources() { Q_INIT_RESOURCE(icons); }

QIcon budgetIcon(const QString &name)
{
    static const bool registered = (registerIconResources(), true);
    Q_UNUSED(registered);
    const QString path = QStringLiteral(":/icons/") + name + QStringLiteral(".png");
    return QFile::exists(path) ? QIcon(path) : QIcon();
}
