#pragma once
// A plot marker drawn turned along a direction (the flow arrow of an edge).
//
// rotationMode: 0 draws the marker as a plain QwtPlotMarker; -1 turns it by
// the direction from endPoint1 to endPoint2 plus 180 degrees; any other value
// turns it by that direction.  The direction is taken in pixels (y downward)
// after both end points went through the scale maps.  It reports its
// changes to a QwtFastPlot (see QwtFastItem).
//
// Arrows of one size look alike, so they may share one symbol
// (setSharedSymbol) instead of owning one each; a symbol given with
// QwtPlotMarker::setSymbol takes precedence.  The marker draws its symbol
// as QwtPlotMarker draws one, except that a label is placed as beside no
// symbol when the symbol is a shared one.

#include "plot/qwtfastplot.h"

#include <qwt_plot_marker.h>

#include <QPointF>
#include <QtGlobal>

#include <memory>

class QwtSymbol;

class NetMarker : public QwtFastItem<QwtPlotMarker>
{
public:
    NetMarker();
    ~NetMarker() override;

    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;

    // The marker's own symbol, else the shared one, else null.
    const QwtSymbol *symbol() const;
    void setSharedSymbol(std::shared_ptr<const QwtSymbol> symbol);

    // The black right-pointing triangle of size x size pixels that all arrows
    // of that size share (process-wide, GUI thread only).
    static std::shared_ptr<const QwtSymbol> arrowSymbol(int size);

    qint32 rotationMode = 0;
    QPointF endPoint1; // plot coordinates
    QPointF endPoint2;

private:
    std::shared_ptr<const QwtSymbol> m_sharedSymbol;
};
