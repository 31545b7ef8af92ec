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

QRectF LabelMarker::placedLabelRect(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                                    const QFont &font) const
{
    QVector<QRectF> taken;
    if (const QwtPlot *p = plot()) {
        for (const QwtPlotItem *item : p->itemList()) {
            if (item == this)
                break;
            const auto *other = dynamic_cast<const LabelMarker *>(item);
            if (!other || !other->isVisible() || other->label().isEmpty())
                continue;
            const QRectF r = other->placeAgainst(xMap, yMap, canvasRect, font, taken);
            if (!r.isEmpty())
                taken << r;
        }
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
    if (r.isEmpty()) {
        QwtPlotMarker::drawLabel(painter, canvasRect, pos);
        return;
    }
    label().draw(painter, r);
}
