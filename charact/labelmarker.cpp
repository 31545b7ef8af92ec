#include "labelmarker.h"

#include <QFont>
#include <QPainter>
#include <QVector>

#include <qwt_plot.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Moves `r` inside `area` where it fits; a rectangle larger than the area is
// aligned to its top left.
QRectF movedInside(QRectF r, const QRectF &area)
{
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.top() < area.top())
        r.moveTop(area.top());
    return r;
}

bool overlapsAny(const QRectF &r, const QVector<QRectF> &taken)
{
    for (const QRectF &t : taken)
        if (r.intersects(t))
            return true;
    return false;
}

// The pixel polyline of `line`, ordered by x.
QVector<QPointF> pixelLine(const QVector<QPointF> &line, const QwtScaleMap &xMap, const QwtScaleMap &yMap)
{
    QVector<QPointF> pixels;
    pixels.reserve(line.size());
    for (const QPointF &p : line) {
        const QPointF q(xMap.transform(p.x()), yMap.transform(p.y()));
        if (std::isfinite(q.x()) && std::isfinite(q.y()))
            pixels << q;
    }
    std::stable_sort(pixels.begin(), pixels.end(), [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
    return pixels;
}

// The polyline's y at x; false outside its x range.
bool lineYAt(const QVector<QPointF> &pixels, qreal x, qreal &y)
{
    if (pixels.isEmpty() || x < pixels.front().x() || x > pixels.back().x())
        return false;
    auto it = std::lower_bound(pixels.begin(), pixels.end(), x,
                               [](const QPointF &p, qreal value) { return p.x() < value; });
    if (it == pixels.begin()) {
        y = it->y();
        return true;
    }
    const QPointF b = *it;
    const QPointF a = *(it - 1);
    y = b.x() > a.x() ? a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()) : b.y();
    return true;
}

} // namespace

QRectF LabelMarker::nominalLabelRect(const QPointF &pos, Qt::Alignment align, const QFont &font) const
{
    // As the library places a horizontal label beside a point marker.
    QSizeF symbolOff(0, 0);
    if (lineStyle() == QwtPlotMarker::NoLine && symbol() && symbol()->style() != QwtSymbol::NoSymbol)
        symbolOff = (QSizeF(symbol()->size()) + QSizeF(1, 1)) / 2;
    qreal pw2 = linePen().widthF() / 2.0;
    if (pw2 == 0.0)
        pw2 = 0.5;
    const qreal xOff = std::max(pw2, symbolOff.width());
    const qreal yOff = std::max(pw2, symbolOff.height());
    const QSizeF textSize = label().textSize(font);
    QPointF at = pos;
    if (align & Qt::AlignLeft)
        at.rx() -= xOff + spacing() + textSize.width();
    else if (align & Qt::AlignRight)
        at.rx() += xOff + spacing();
    else
        at.rx() -= textSize.width() / 2;
    if (align & Qt::AlignTop)
        at.ry() -= yOff + spacing() + textSize.height();
    else if (align & Qt::AlignBottom)
        at.ry() += yOff + spacing();
    else
        at.ry() -= textSize.height() / 2;
    return QRectF(at, textSize);
}

QRectF LabelMarker::placeAgainst(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                                 const QFont &font, const QVector<QRectF> &taken) const
{
    if (label().isEmpty())
        return QRectF();
    const QPointF pos(xMap.transform(xValue()), yMap.transform(yValue()));
    if (!std::isfinite(pos.x()) || !std::isfinite(pos.y()) || !canvasRect.contains(pos))
        return QRectF();

    // Away from an edge the label would cross.
    Qt::Alignment align = labelAlignment();
    QRectF r = nominalLabelRect(pos, align, font);
    Qt::Alignment flipped = align;
    if (r.top() < canvasRect.top() && (align & Qt::AlignTop))
        flipped = (flipped & ~Qt::AlignTop) | Qt::AlignBottom;
    else if (r.bottom() > canvasRect.bottom() && (align & Qt::AlignBottom))
        flipped = (flipped & ~Qt::AlignBottom) | Qt::AlignTop;
    // Horizontally a label goes to the side of its point away from the edge
    // it would cross (a centred one too, so that it does not cover the
    // points at the end of the axis).
    if (r.left() < canvasRect.left() && !(align & Qt::AlignRight))
        flipped = (flipped & ~(Qt::AlignLeft | Qt::AlignHCenter)) | Qt::AlignRight;
    else if (r.right() > canvasRect.right() && !(align & Qt::AlignLeft))
        flipped = (flipped & ~(Qt::AlignRight | Qt::AlignHCenter)) | Qt::AlignLeft;
    if (flipped != align)
        r = nominalLabelRect(pos, flipped, font);
    r = movedInside(r, canvasRect);

    // Clear of the labels placed before and of the marker's own symbol: the
    // nearest free place up or down.
    QVector<QRectF> avoid = taken;
    if (symbol() && symbol()->style() != QwtSymbol::NoSymbol) {
        const QSizeF size = symbol()->size();
        avoid << QRectF(pos.x() - size.width() / 2, pos.y() - size.height() / 2, size.width(), size.height());
    }
    if (overlapsAny(r, avoid)) {
        const qreal step = std::max<qreal>(1.0, r.height() / 4);
        for (int k = 1; k < 400; ++k) {
            const QRectF up = r.translated(0, -k * step);
            const QRectF down = r.translated(0, k * step);
            const bool upFits = up.top() >= canvasRect.top() && !overlapsAny(up, avoid);
            const bool downFits = down.bottom() <= canvasRect.bottom() && !overlapsAny(down, avoid);
            if (upFits || downFits) {
                r = upFits ? up : down;
                break;
            }
            if (up.top() < canvasRect.top() && down.bottom() > canvasRect.bottom())
                break; // no free place on the canvas: keep the first one
        }
    }
    return r;
}

QVector<QRectF> LabelMarker::placeLineGroup(const QVector<const LabelMarker *> &group, const QwtScaleMap &xMap,
                                            const QwtScaleMap &yMap, const QRectF &canvasRect, const QFont &font,
                                            const QVector<QRectF> &taken, const QVector<QRectF> &points)
{
    // The lines in pixels; a label without a drawable line is not placed.
    QVector<QVector<QPointF>> lines(group.size());
    for (int i = 0; i < group.size(); ++i)
        lines[i] = pixelLine(group[i]->ownLine(), xMap, yMap);

    // Top to bottom by the points given (the line ends); equal ones keep
    // the order of the item list.
    QVector<int> order(group.size());
    for (int i = 0; i < group.size(); ++i)
        order[i] = i;
    auto pointOf = [&](int i) {
        return QPointF(xMap.transform(group[i]->xValue()), yMap.transform(group[i]->yValue()));
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return pointOf(a).y() < pointOf(b).y(); });

    // Whether another line of the group runs through `r` at any of its
    // columns, its pen's width included.
    auto crossedByOther = [&](int own, const QRectF &r) {
        const qreal halfPen = 1.5; // lines drawn up to 2 px wide, and a pixel of rounding
        for (int j = 0; j < lines.size(); ++j) {
            if (j == own || lines[j].isEmpty())
                continue;
            for (qreal x = std::floor(r.left()); x <= std::ceil(r.right()); x += 1) {
                qreal y = 0;
                if (lineYAt(lines[j], x, y) && y > r.top() - halfPen && y < r.bottom() + halfPen)
                    return true;
            }
        }
        return false;
    };
    // Whether another line passes the centre of `r` closer than its own
    // line does by a clear margin, so that the label would not plainly name
    // its own line.
    auto ownIsNearest = [&](int own, const QRectF &r) {
        const qreal minGap = 4;
        const QPointF c = r.center();
        for (int j = 0; j < lines.size(); ++j) {
            qreal y = 0;
            if (j != own && !lines[j].isEmpty() && lineYAt(lines[j], c.x(), y) && std::abs(y - c.y()) < minGap)
                return false;
        }
        return true;
    };

    // One pass over the labels, from the top or from the bottom: each
    // label's centre must stay beyond the one placed before it (below it
    // from the top, above it from the bottom).  A label is centred on its
    // own line at the place nearest to its given point that is inside the
    // canvas and covers no label placed before and no marker's symbol:
    // first where no other line of the group runs through it, else where
    // other lines cross it but its own still runs through its middle.  When
    // its line offers neither, the label is left out: anywhere else it
    // would name another line.  The cost is how far the labels moved along
    // their lines, a label crossed by other lines counting the canvas'
    // width more and a label left out twice that.
    auto pass = [&](bool fromTop, qreal &cost) {
        QVector<QRectF> placed(group.size());
        QVector<QRectF> avoid = taken;
        cost = 0;
        const qreal inf = std::numeric_limits<qreal>::infinity();
        qreal previousCentre = fromTop ? -inf : inf;
        for (int k = 0; k < order.size(); ++k) {
            const int index = order[fromTop ? k : order.size() - 1 - k];
            const LabelMarker *m = group[index];
            const QVector<QPointF> &pixels = lines[index];
            const QPointF end = pointOf(index);
            const QSizeF size = m->label().textSize(font);
            if (pixels.isEmpty() || !std::isfinite(end.x()) || size.isEmpty()) {
                cost += 2 * canvasRect.width();
                continue;
            }
            auto centredAt = [&](qreal x, QRectF &r) {
                qreal y = 0;
                if (!lineYAt(pixels, x, y))
                    return false;
                r = QRectF(x - size.width() / 2, y - size.height() / 2, size.width(), size.height());
                const bool inOrder = fromTop ? r.center().y() > previousCentre : r.center().y() < previousCentre;
                return inOrder && canvasRect.contains(r) && !overlapsAny(r, avoid) && !overlapsAny(r, points);
            };

            // The columns of the line on the canvas, nearest to the given
            // point first.
            const qreal left = std::max(canvasRect.left(), pixels.front().x());
            const qreal right = std::min(canvasRect.right(), pixels.back().x());
            const qreal from = std::min(std::max(std::round(end.x()), std::ceil(left)), std::floor(right));
            const qreal reach = std::max(from - left, right - from);
            QRectF chosen;
            for (int tier = 0; tier < 2 && chosen.isEmpty(); ++tier) {
                for (qreal step = 0; step <= reach && chosen.isEmpty(); step += 1) {
                    for (const qreal x : {from - step, from + step}) {
                        if (x < left || x > right)
                            continue;
                        QRectF r;
                        if (!centredAt(x, r) || !ownIsNearest(index, r))
                            continue;
                        if (tier == 0 && crossedByOther(index, r))
                            continue;
                        chosen = r;
                        cost += step + tier * canvasRect.width();
                        break;
                    }
                }
            }
            if (chosen.isEmpty()) {
                cost += 2 * canvasRect.width();
                continue;
            }
            placed[index] = chosen;
            avoid << chosen;
            previousCentre = chosen.center().y();
        }
        return placed;
    };
    qreal downCost = 0;
    qreal upCost = 0;
    const QVector<QRectF> down = pass(true, downCost);
    const QVector<QRectF> up = pass(false, upCost);
    return upCost < downCost ? up : down;
}

QRectF LabelMarker::placedLabelRect(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                                    const QFont &font) const
{
    const QwtPlot *p = plot();
    if (!p)
        return placeAgainst(xMap, yMap, canvasRect, font, QVector<QRectF>());

    QVector<const LabelMarker *> labelled;
    QVector<QRectF> points; // the symbols of the markers on this marker's axes
    for (const QwtPlotItem *item : p->itemList()) {
        const auto *other = dynamic_cast<const LabelMarker *>(item);
        if (other && (other == this || (other->isVisible() && !other->label().isEmpty())))
            labelled << other;
        const auto *marker = dynamic_cast<const QwtPlotMarker *>(item);
        if (marker && marker->isVisible() && marker->xAxis() == xAxis() && marker->yAxis() == yAxis())
            if (const QwtSymbol *s = marker->symbol())
                if (s->style() != QwtSymbol::NoSymbol) {
                    const QPointF at(xMap.transform(marker->xValue()), yMap.transform(marker->yValue()));
                    const QSizeF size = QSizeF(s->size()) + QSizeF(s->pen().widthF(), s->pen().widthF());
                    if (std::isfinite(at.x()) && std::isfinite(at.y()))
                        points << QRectF(at - QPointF(size.width() / 2, size.height() / 2), size);
                }
    }
    QVector<const LabelMarker *> lineGroup;
    for (const LabelMarker *m : labelled)
        if (!m->ownLine().isEmpty() && !m->label().isEmpty())
            lineGroup << m;

    QVector<QRectF> taken;
    bool groupPlaced = false;
    for (const LabelMarker *m : labelled) {
        if (!m->ownLine().isEmpty() && !m->label().isEmpty()) {
            if (groupPlaced)
                continue;
            const QVector<QRectF> rects = placeLineGroup(lineGroup, xMap, yMap, canvasRect, font, taken, points);
            groupPlaced = true;
            for (int i = 0; i < lineGroup.size(); ++i) {
                if (lineGroup[i] == this)
                    return rects[i];
                if (!rects[i].isEmpty())
                    taken << rects[i];
            }
            continue;
        }
        const QRectF r = m->placeAgainst(xMap, yMap, canvasRect, font, taken);
        if (m == this)
            return r;
        if (!r.isEmpty())
            taken << r;
    }
    return placeAgainst(xMap, yMap, canvasRect, font, taken);
}

void LabelMarker::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                       const QRectF &canvasRect) const
{
    m_xMap = &xMap;
    m_yMap = &yMap;
    QwtPlotMarker::draw(painter, xMap, yMap, canvasRect);
    m_xMap = nullptr;
    m_yMap = nullptr;
}

void LabelMarker::drawLabel(QPainter *painter, const QRectF &canvasRect, const QPointF &pos) const
{
    if (label().isEmpty())
        return;
    if (!m_xMap || !m_yMap || lineStyle() != QwtPlotMarker::NoLine) {
        QwtPlotMarker::drawLabel(painter, canvasRect, pos);
        return;
    }
    const QRectF r = placedLabelRect(*m_xMap, *m_yMap, canvasRect, painter->font());
    if (r.isEmpty() && !m_ownLine.isEmpty())
        return; // no place on its line names it: left out
    if (r.isEmpty()) {
        QwtPlotMarker::drawLabel(painter, canvasRect, pos);
        return;
    }
    label().draw(painter, r);
}
