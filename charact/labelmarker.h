#pragma once
// A plot marker whose label is kept inside the canvas and clear of the
// labels of the other such markers of its plot.
//
// The marker keeps the alignment it was given (above, below, left, right of
// its point); only where the label is drawn changes: a label that would cross
// an edge of the canvas is put on the other side of its point, and when it
// still does not fit it is moved inside.  A label that would cover one drawn
// before it (earlier in the plot's item list) is moved up or down, whichever
// is nearer, until it is clear of those and of its own marker's symbol.  Markers without a label draw as usual.
//
// GUI thread only, like the plot.

#include <QRectF>
#include <QVector>

#include <qwt_plot_marker.h>

class QFont;
class QwtScaleMap;

class LabelMarker : public QwtPlotMarker
{
public:
    using QwtPlotMarker::QwtPlotMarker;

    // Where the library would put the label for this alignment, in canvas
    // coordinates (horizontal labels).
    QRectF nominalLabelRect(const QPointF &pos, Qt::Alignment align, const QFont &font) const;

    // Where the label is drawn: placed as told above against the labels of
    // the LabelMarkers before this one in the plot's item list.  Empty
    // without a label or when the point is not on the canvas.
    QRectF placedLabelRect(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                           const QFont &font) const;

    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;

protected:
    void drawLabel(QPainter *painter, const QRectF &canvasRect, const QPointF &pos) const override;

private:
    // The rectangle of this label, given the ones already placed.
    QRectF placeAgainst(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                        const QFont &font, const QVector<QRectF> &taken) const;

    // The maps of the drawing under way (draw() hands them to drawLabel()).
    mutable const QwtScaleMap *m_xMap = nullptr;
    mutable const QwtScaleMap *m_yMap = nullptr;
};
