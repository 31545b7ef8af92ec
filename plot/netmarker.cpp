#include "netmarker.h"

#include <qwt_scale_map.h>

#include <QPainter>
#include <QTransform>

#include <cmath>

NetMarker::NetMarker() = default;

NetMarker::~NetMarker() = default;

void NetMarker::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                     const QRectF &canvasRect) const
{
    if (rotationMode == 0) {
        QwtPlotMarker::draw(painter, xMap, yMap, canvasRect);
        return;
    }
    const QPointF pos(xMap.transform(xValue()), yMap.transform(yValue()));
    const QPointF p1(xMap.transform(endPoint1.x()), yMap.transform(endPoint1.y()));
    const QPointF p2(xMap.transform(endPoint2.x()), yMap.transform(endPoint2.y()));
    double angle = std::atan2(p2.y() - p1.y(), p2.x() - p1.x()) * 180.0 / M_PI;
    if (rotationMode == -1)
        angle += 180.0;

    const QTransform saved = painter->transform();
    painter->translate(pos);
    painter->rotate(angle);
    painter->translate(-pos);
    QwtPlotMarker::draw(painter, xMap, yMap, canvasRect);
    painter->setTransform(saved);
}
