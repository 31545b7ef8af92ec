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
// A label that names a line (setOwnLine) is placed with the other line
// labels of its plot, as one group, where the first of them stands in the
// item list, in the top-to-bottom order of the points they are given (the
// ends of their lines); two line labels never swap that order.  Each is
// centred on its own line, so that the line through its middle is the one
// it names: at the point of its line nearest to the given one where it
// stays inside the canvas and covers no label placed before it and no
// marker's symbol (the data points), and where no other line of the group
// runs through it (where the lines fan out).  Only when its line offers no
// such place may other lines cross it, as long as its own line is still
// plainly the nearest to its middle.  A label whose line offers neither is
// left out rather than drawn where it would name another line.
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
    // without a label, when the point is not on the canvas, or for a line
    // label left out.
    QRectF placedLabelRect(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                           const QFont &font) const;

    // The line this label names, in plot coordinates; the marker's point
    // should be a point of it.  Empty (the default): a label of its own.
    void setOwnLine(const QVector<QPointF> &line) { m_ownLine = line; }
    const QVector<QPointF> &ownLine() const { return m_ownLine; }

    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;

protected:
    void drawLabel(QPainter *painter, const QRectF &canvasRect, const QPointF &pos) const override;

private:
    // The rectangle of this label, given the ones already placed.
    QRectF placeAgainst(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                        const QFont &font, const QVector<QRectF> &taken) const;

    // The rectangles of the line labels among `group`, placed together
    // against `taken` and clear of `points`, in the order of `group`; an
    // empty one for a label left out.
    static QVector<QRectF> placeLineGroup(const QVector<const LabelMarker *> &group, const QwtScaleMap &xMap,
                                          const QwtScaleMap &yMap, const QRectF &canvasRect, const QFont &font,
                                          const QVector<QRectF> &taken, const QVector<QRectF> &points);

    QVector<QPointF> m_ownLine;

    // The maps of the drawing under way (draw() hands them to drawLabel()).
    mutable const QwtScaleMap *m_xMap = nullptr;
    mutable const QwtScaleMap *m_yMap = nullptr;
};
