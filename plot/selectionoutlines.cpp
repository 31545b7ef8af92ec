#include "selectionoutlines.h"

#include <qwt_plot_curve.h>
#include <qwt_series_data.h>

#include <algorithm>

// The stamp's samples: a window on the points of one outline.
class SelectionOutlines::Points : public QwtSeriesData<QPointF>
{
public:
    void show(const QPointF *first, int count)
    {
        m_first = first;
        m_count = count;
        d_boundingRect = QRectF(0.0, 0.0, -1.0, -1.0);
    }
    size_t size() const override { return size_t(m_count); }
    QPointF sample(size_t i) const override { return m_first[i]; }
    QRectF boundingRect() const override
    {
        if (d_boundingRect.width() < 0.0)
            d_boundingRect = qwtBoundingRect(*this);
        return d_boundingRect;
    }

private:
    const QPointF *m_first = nullptr;
    int m_count = 0;
};

SelectionOutlines::SelectionOutlines(const QPen &pen, const QBrush &brush)
    : m_stamp(new QwtPlotCurve)
{
    setItemAttribute(QwtPlotItem::Legend, false);
    setItemAttribute(QwtPlotItem::AutoScale, false);
    setItemInterest(QwtPlotItem::ScaleInterest, false);
    // As the registry's curves: never fitted.
    m_stamp->setCurveFitter(nullptr);
    m_stamp->setPen(pen);
    m_stamp->setBrush(brush);
    m_stampPoints = new Points;
    m_stamp->setData(m_stampPoints);
}

SelectionOutlines::~SelectionOutlines() = default;

void SelectionOutlines::append(const double *x, const double *y, int count)
{
    m_starts.push_back(int(m_points.size()));
    if (count <= 0)
        return;
    if (m_points.empty()) {
        m_left = m_right = x[0];
        m_top = m_bottom = y[0];
    }
    for (int i = 0; i < count; ++i) {
        m_left = std::min(m_left, x[i]);
        m_right = std::max(m_right, x[i]);
        m_top = std::min(m_top, y[i]);
        m_bottom = std::max(m_bottom, y[i]);
        m_points.emplace_back(x[i], y[i]);
    }
}

void SelectionOutlines::reserve(std::size_t outlines, std::size_t points)
{
    m_starts.reserve(outlines);
    m_points.reserve(points);
}

QPolygonF SelectionOutlines::outline(int index) const
{
    QPolygonF points;
    if (index < 0 || index >= count())
        return points;
    const int from = m_starts[size_t(index)];
    const int to = index + 1 < count() ? m_starts[size_t(index) + 1] : int(m_points.size());
    points.reserve(to - from);
    for (int i = from; i < to; ++i)
        points << m_points[size_t(i)];
    return points;
}

QPen SelectionOutlines::pen() const
{
    return m_stamp->pen();
}

QBrush SelectionOutlines::brush() const
{
    return m_stamp->brush();
}

QRectF SelectionOutlines::boundingRect() const
{
    if (m_points.empty())
        return QRectF(1.0, 1.0, -2.0, -2.0); // invalid: no extent
    return QRectF(QPointF(m_left, m_top), QPointF(m_right, m_bottom));
}

void SelectionOutlines::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                             const QRectF &canvasRect) const
{
    const int n = count();
    for (int i = 0; i < n; ++i) {
        const int from = m_starts[size_t(i)];
        const int to = i + 1 < n ? m_starts[size_t(i) + 1] : int(m_points.size());
        if (to == from)
            continue;
        m_stampPoints->show(m_points.data() + from, to - from);
        m_stamp->draw(painter, xMap, yMap, canvasRect);
    }
}
