/*
 * Draws a marker turned about its own position and settles which symbol it shows. draw() maps the
 * position and the end points to pixels, turns the painter if rotationMode asks for it, paints
 * lines, symbol and label, then puts the old transform back. It calls this class's symbol(), so a
 * shared symbol is found where the marker has none of its own.
 */
#include "netmarker.h"

#include <qwt_scale_map.h>
#include <qwt_symbol.h>

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <cmath>
#include <map>

NetMarker::NetMarker() = default;

NetMarker::~NetMarker() = default;

const QwtSymbol *NetMarker::symbol() const
{
    if (const QwtSymbol *own = QwtPlotMarker::symbol())
        return own;
    return m_sharedSymbol.get();
}

void NetMarker::setSharedSymbol(std::shared_ptr<const QwtSymbol> symbol)
{
    if (symbol == m_sharedSymbol)
        return;
    m_sharedSymbol = std::move(symbol);
    itemChanged();
}

std::shared_ptr<const QwtSymbol> NetMarker::arrowSymbol(int size)
{
    // The map holds a reference to each symbol it made, so one exists per size until the program
    // ends.
    static std::map<int, std::shared_ptr<const QwtSymbol>> symbols;
    std::shared_ptr<const QwtSymbol> &symbol = symbols[size];
    if (!symbol) {
        symbol = std::make_shared<const QwtSymbol>(QwtSymbol::RTriangle, QBrush(Qt::black, Qt::SolidPattern),
                                                   QPen(Qt::black), QSize(size, size));
    }
    return symbol;
}

void NetMarker::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                     const QRectF &canvasRect) const
{
    const QPointF pos(xMap.transform(xValue()), yMap.transform(yValue()));
    const QTransform saved = painter->transform();
    if (rotationMode != 0) {
        const QPointF p1(xMap.transform(endPoint1.x()), yMap.transform(endPoint1.y()));
        const QPointF p2(xMap.transform(endPoint2.x()), yMap.transform(endPoint2.y()));
        // Pixel y grows downward, and so does the sense of QPainter::rotate(): from (0, 0) to (0,
        // 10) the angle is 90 degrees and a right-pointing triangle points down.
        double angle = std::atan2(p2.y() - p1.y(), p2.x() - p1.x()) * 180.0 / M_PI;
        if (rotationMode == -1)
            angle += 180.0;
        // Moving the origin to pos and back makes the turn go around the marker instead of the
        // painter's origin.
        painter->translate(pos);
        painter->rotate(angle);
        painter->translate(-pos);
    }

    // As QwtPlotMarker draws: lines, the symbol where the canvas grown by
    // its size holds the position, the label.
    drawLines(painter, canvasRect, pos);
    const QwtSymbol *sym = symbol();
    if (sym && sym->style() != QwtSymbol::NoSymbol) {
        const QSizeF sz = sym->size();
        const QRectF clipRect = canvasRect.adjusted(-sz.width(), -sz.height(), sz.width(), sz.height());
        if (clipRect.contains(pos))
            sym->drawSymbol(painter, pos);
    }
    drawLabel(painter, canvasRect, pos);

    if (rotationMode != 0)
        painter->setTransform(saved);
}
