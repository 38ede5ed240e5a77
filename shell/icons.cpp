/*
 * Paints the 32 x 32 orb at run time: a radial gradient from white near the upper left to dark
 * blue, inside an outlined circle.
 */
#include "shell/icons.h"

#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>

namespace {

QPixmap orb()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(12, 11), 18);
    g.setColorAt(0.0, QColor(255, 255, 255));
    g.setColorAt(0.35, QColor(110, 190, 255));
    g.setColorAt(1.0, QColor(10, 60, 160));
    p.setBrush(g);
    p.setPen(QPen(QColor(10, 40, 110), 1));
    p.drawEllipse(QRectF(2.5, 2.5, 27, 27));
    return pm;
}

} // namespace

ICON_ORBE32::ICON_ORBE32()
    : QIcon(orb())
{
}
