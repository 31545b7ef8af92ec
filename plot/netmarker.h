#pragma once
// A plot marker drawn turned along a direction (the flow arrow of an edge).
//
// rotationMode: 0 draws the marker as a plain QwtPlotMarker; -1 turns it by
// the direction from endPoint1 to endPoint2 plus 180 degrees; any other value
// turns it by that direction.  The direction is taken in pixels (y downward)
// after both end points went through the scale maps.

#include <qwt_plot_marker.h>

#include <QPointF>
#include <QtGlobal>

class NetMarker : public QwtPlotMarker
{
public:
    NetMarker();
    ~NetMarker() override;

    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;

    qint32 rotationMode = 0;
    QPointF endPoint1; // plot coordinates
    QPointF endPoint2;
};
