/*
 * Spaces three inner colours a quarter apart between the two end colours.
 */
#include "colormap.h"

#include <QColor>

ColorMap::ColorMap()
    : QwtLinearColorMap(QColor(Qt::darkCyan), QColor(Qt::red), QwtColorMap::RGB)
{
    addColorStop(0.25, QColor(Qt::cyan));
    addColorStop(0.5, QColor(Qt::green));
    addColorStop(0.75, QColor(Qt::yellow));
}
