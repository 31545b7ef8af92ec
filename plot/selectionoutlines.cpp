#include "selectionoutlines.h"

#include "qwtfastplot.h"

#include <qwt_clipper.h>
#include <qwt_painter.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>
#include <qwt_transform.h>
#include <qwt_series_data.h>

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Rounding of mapped points to whole pixels, as the curve's point mapper
// rounds them (half away from zero).
inline double roundedPixel(double v)
{
    return std::round(v);
}

} // namespace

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

void SelectionOutlines::takeOutlines(std::vector<QPointF> &points, std::vector<int> &starts)
{
    points.clear();
    starts.clear();
    points.swap(m_points);
    starts.swap(m_starts);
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
    // While the plot paints a part of its canvas anew, the outlines wholly
    // outside it are passed over (a margin holds the pen and the rounding).
    const auto *fast = dynamic_cast<const QwtFastPlot *>(plot());
    const QRectF region = fast ? fast->drawnRegion() : QRectF();
    const double margin = std::ceil(std::max(1.0, m_stamp->pen().widthF())) + 2.0;
    auto outside = [&](int from, int to) {
        if (region.isEmpty())
            return false;
        double left = 0, right = 0, top = 0, bottom = 0;
        for (int k = from; k < to; ++k) {
            const double x = xMap.transform(m_points[size_t(k)].x());
            const double y = yMap.transform(m_points[size_t(k)].y());
            if (!std::isfinite(x) || !std::isfinite(y))
                return false;
            if (k == from) {
                left = right = x;
                top = bottom = y;
            } else {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        return right < region.left() - margin || left > region.right() + margin
               || bottom < region.top() - margin || top > region.bottom() + margin;
    };
    auto stamp = [&](int i) {
        const int from = m_starts[size_t(i)];
        const int to = i + 1 < n ? m_starts[size_t(i) + 1] : int(m_points.size());
        if (to == from || outside(from, to))
            return;
        m_stampPoints->show(m_points.data() + from, to - from);
        m_stamp->draw(painter, xMap, yMap, canvasRect);
    };

    // The steps of the curve, taken here without its bookkeeping, where the
    // curve would map its points rounded to whole pixels (a rasterising
    // painter without scaling or turning) and draw plain lines.
    const QPaintEngine *engine = painter->paintEngine();
    const bool direct = engine && engine->type() == QPaintEngine::Raster
                        && QwtPainter::roundingAlignment(painter)
                        && m_stamp->style() == QwtPlotCurve::Lines
                        && (!m_stamp->symbol() || m_stamp->symbol()->style() == QwtSymbol::NoSymbol);
    if (!direct) {
        for (int i = 0; i < n; ++i)
            stamp(i);
        return;
    }

    const QPen pen = m_stamp->pen();
    const QBrush curveBrush = m_stamp->brush();
    const bool doFill = curveBrush.style() != Qt::NoBrush && curveBrush.color().alpha() > 0;
    const bool doStroke = !doFill || pen.style() != Qt::NoPen;
    QBrush brush = curveBrush;
    if (!brush.color().isValid())
        brush.setColor(pen.color());
    const bool clip = m_stamp->testPaintAttribute(QwtPlotCurve::ClipPolygons);
    const bool weed = m_stamp->testPaintAttribute(QwtPlotCurve::FilterPoints);

    // The fill is closed towards the baseline.
    const bool vertical = m_stamp->orientation() == Qt::Vertical;
    double base = m_stamp->baseline();
    const QwtScaleMap &baseMap = vertical ? yMap : xMap;
    if (baseMap.transformation())
        base = baseMap.transformation()->bounded(base);
    const double ref = roundedPixel(baseMap.transform(base));
    const bool aliased = !painter->testRenderHint(QPainter::Antialiasing);

    painter->save();
    painter->setPen(pen);
    // The pen's clip rectangle is taken with the pen set, as the curve takes it.
    const double pw = std::max(1.0, painter->pen().widthF());
    const QRectF lineClip = canvasRect.adjusted(-pw, -pw, pw, pw);
    auto inside = [](const QRectF &r, const QPointF *p, int count) {
        for (int k = 0; k < count; ++k) {
            if (!(p[k].x() >= r.left() && p[k].x() <= r.right() && p[k].y() >= r.top()
                  && p[k].y() <= r.bottom()))
                return false;
        }
        return true;
    };

    constexpr int most = 16;
    QPointF poly[most + 2];
    for (int i = 0; i < n; ++i) {
        const int from = m_starts[size_t(i)];
        const int to = i + 1 < n ? m_starts[size_t(i) + 1] : int(m_points.size());
        if (to == from || outside(from, to))
            continue;
        if (to - from > most) {
            stamp(i);
            continue;
        }
        // Mapped and rounded; with the filter, a point equal to the one
        // before it is left out.
        int m = 0;
        for (int k = from; k < to; ++k) {
            const QPointF p(roundedPixel(xMap.transform(m_points[size_t(k)].x())),
                            roundedPixel(yMap.transform(m_points[size_t(k)].y())));
            if (weed && m > 0 && poly[m - 1] == p)
                continue;
            poly[m++] = p;
        }

        if (doFill && m >= 2) {
            // Closed towards the baseline; a line cannot be filled.
            painter->setPen(Qt::NoPen);
            painter->setBrush(brush);
            if (aliased && poly[m - 1] == poly[0] && (!clip || inside(canvasRect, poly, m))) {
                // An outline that ends where it starts closes towards the
                // baseline along one line there and back: that encloses no
                // pixel (the odd-even rule counts both crossings of each
                // scan line at one place), so the outline alone is filled.
                // Long closing lines cost the scan conversion a scan line
                // each.
                painter->drawPolygon(poly, m);
            } else {
                const int closed = m + 2;
                if (vertical) {
                    poly[m] = QPointF(poly[m - 1].x(), ref);
                    poly[m + 1] = QPointF(poly[0].x(), ref);
                } else {
                    poly[m] = QPointF(ref, poly[m - 1].y());
                    poly[m + 1] = QPointF(ref, poly[0].y());
                }
                if (clip && !inside(canvasRect, poly, closed)) {
                    QPolygonF polygon;
                    polygon.reserve(closed);
                    for (int k = 0; k < closed; ++k)
                        polygon << poly[k];
                    QwtPainter::drawPolygon(painter, QwtClipper::clipPolygonF(canvasRect, polygon, true));
                } else {
                    painter->drawPolygon(poly, closed);
                }
            }
            painter->setPen(pen);
        }
        if (doStroke) {
            if (clip && !inside(lineClip, poly, m)) {
                QPolygonF polyline;
                polyline.reserve(m);
                for (int k = 0; k < m; ++k)
                    polyline << poly[k];
                QwtPainter::drawPolyline(painter, QwtClipper::clipPolygonF(lineClip, polyline, false));
            } else {
                QwtPainter::drawPolyline(painter, poly, m);
            }
        }
    }
    painter->restore();
}
