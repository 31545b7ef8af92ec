/*
 * Keeps a marker's symbol in one of two places, the Qwt base or m_shared, and paints from either.
 * Both setters here empty the other place. sharedSymbol() finds or builds a symbol in a static
 * map, setSharedSymbol() puts it into the marker, and draw() and drawLabel() read it from there;
 * with an own symbol or none they hand over to the base class. The free functions find the
 * marker's real type by dynamic_cast and pass the call on.
 */
#include "symbolmarker.h"

#include <qwt_text.h>

#include <QPainter>

#include <algorithm>
#include <map>
#include <tuple>

SymbolMarker::~SymbolMarker() = default;

const QwtSymbol *SymbolMarker::symbol() const
{
    if (const QwtSymbol *own = QwtPlotMarker::symbol())
        return own;
    return m_shared.get();
}

void SymbolMarker::setSymbol(const QwtSymbol *symbol)
{
    const bool hadShared = m_shared != nullptr;
    m_shared.reset();
    // The base ignores a pointer it already holds, so setSymbol(nullptr) on a marker with only a
    // shared symbol needs its own itemChanged() to be redrawn.
    if (symbol != QwtPlotMarker::symbol())
        QwtPlotMarker::setSymbol(symbol);
    else if (hadShared)
        itemChanged();
}

void SymbolMarker::setSharedSymbol(std::shared_ptr<const QwtSymbol> symbol)
{
    // symbol() prefers an own symbol, so that goes first. With null passed, the comparison below
    // then matches and returns, the base having already announced the change.
    if (QwtPlotMarker::symbol()) {
        m_shared.reset();
        QwtPlotMarker::setSymbol(nullptr);
    }
    if (symbol == m_shared)
        return;
    m_shared = std::move(symbol);
    itemChanged();
}

std::shared_ptr<const QwtSymbol> SymbolMarker::sharedSymbol(QwtSymbol::Style style, const QColor &fill,
                                                            const QColor &border, int size)
{
    // The look: style, size and the two colours' values.  Colours of equal
    // values in another colour model share the key; the check below tells
    // them apart, as QBrush and QPen compare them.
    using Key = std::tuple<int, int, int, int, int, int, int, int, int, int>;
    auto keyOf = [&]() {
        const QRgba64 f = fill.rgba64();
        const QRgba64 b = border.rgba64();
        return Key(int(style), size, f.red(), f.green(), f.blue(), f.alpha(), b.red(), b.green(),
                   b.blue(), b.alpha());
    };
    // Weak pointers leave the lifetime to the holders: a symbol dies with its last one, and only
    // its expired slot stays until a later sweep or the same look is asked for again.
    static std::map<Key, std::weak_ptr<const QwtSymbol>> store;
    static std::size_t pruneAt = 256;
    const Key key = keyOf();
    std::weak_ptr<const QwtSymbol> &slot = store[key];
    std::shared_ptr<const QwtSymbol> symbol = slot.lock();
    if (symbol && symbol->brush() == QBrush(fill) && symbol->pen() == QPen(border))
        return symbol;
    symbol = std::make_shared<const QwtSymbol>(style, QBrush(fill), QPen(border), QSize(size, size));
    // A live symbol of equal key but another colour model loses its slot here; markers that hold
    // it keep it. As symbol still holds the new one, the sweep below cannot take this slot.
    slot = symbol;
    if (store.size() >= pruneAt) {
        // Looks no marker shows any more go.
        for (auto it = store.begin(); it != store.end();) {
            if (it->second.expired())
                it = store.erase(it);
            else
                ++it;
        }
        // With 200 looks left the next sweep comes at 400 entries, with 50 left at 256, so a store
        // full of live looks is not swept on every call.
        pruneAt = std::max<std::size_t>(256, store.size() * 2);
    }
    return symbol;
}

void SymbolMarker::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                        const QRectF &canvasRect) const
{
    if (!hasSharedSymbol()) {
        QwtPlotMarker::draw(painter, xMap, yMap, canvasRect);
        return;
    }
    // As QwtPlotMarker draws: lines, the symbol where the canvas grown by
    // its size holds the position, the label.
    const QPointF pos(xMap.transform(xValue()), yMap.transform(yValue()));
    drawLines(painter, canvasRect, pos);
    const QwtSymbol *sym = m_shared.get();
    if (sym->style() != QwtSymbol::NoSymbol) {
        const QSizeF sz = sym->size();
        const QRectF clipRect = canvasRect.adjusted(-sz.width(), -sz.height(), sz.width(), sz.height());
        if (clipRect.contains(pos))
            sym->drawSymbol(painter, pos);
    }
    drawLabel(painter, canvasRect, pos);
}

void SymbolMarker::drawLabel(QPainter *painter, const QRectF &canvasRect, const QPointF &pos) const
{
    // Only a marker without lines places its label by its symbol; the rest
    // is the library's placement.
    if (!hasSharedSymbol() || lineStyle() == QwtPlotMarker::HLine || lineStyle() == QwtPlotMarker::VLine) {
        QwtPlotMarker::drawLabel(painter, canvasRect, pos);
        return;
    }
    const QwtText text = label();
    if (text.isEmpty())
        return;

    const Qt::Alignment align = labelAlignment();
    const bool vertical = labelOrientation() == Qt::Vertical;
    QPointF alignPos = pos;

    QSizeF symbolOff(0, 0);
    const QwtSymbol *sym = m_shared.get();
    // A 9 pixel symbol gives (9 + 1) / 2 = 5; with a thin line pen and spacing 2, a right-aligned
    // label starts 7 to the right of the position.
    if (sym->style() != QwtSymbol::NoSymbol)
        symbolOff = (QSizeF(sym->size()) + QSizeF(1, 1)) / 2;

    qreal pw2 = linePen().widthF() / 2.0;
    if (pw2 == 0.0)
        pw2 = 0.5;
    const int space = spacing();
    const qreal xOff = qMax(pw2, symbolOff.width());
    const qreal yOff = qMax(pw2, symbolOff.height());
    const QSizeF textSize = text.textSize(painter->font());

    if (align & Qt::AlignLeft) {
        alignPos.rx() -= xOff + space;
        alignPos.rx() -= vertical ? textSize.height() : textSize.width();
    } else if (align & Qt::AlignRight) {
        alignPos.rx() += xOff + space;
    } else {
        alignPos.rx() -= (vertical ? textSize.height() : textSize.width()) / 2;
    }

    if (align & Qt::AlignTop) {
        alignPos.ry() -= yOff + space;
        if (!vertical)
            alignPos.ry() -= textSize.height();
    } else if (align & Qt::AlignBottom) {
        alignPos.ry() += yOff + space;
        // Vertical text runs upwards from its origin after the turn by -90 degrees, so the origin
        // lies at its lower end: the full width further down here, half of it when centred.
        if (vertical)
            alignPos.ry() += textSize.width();
    } else {
        if (vertical)
            alignPos.ry() += textSize.width() / 2;
        else
            alignPos.ry() -= textSize.height() / 2;
    }

    // The painter's transformation stays changed, so draw() must keep this call last.
    painter->translate(alignPos.x(), alignPos.y());
    if (vertical)
        painter->rotate(-90.0);
    const QRectF textRect(0, 0, textSize.width(), textSize.height());
    text.draw(painter, textRect);
}

const QwtSymbol *markerSymbol(const QwtPlotMarker *marker)
{
    if (!marker)
        return nullptr;
    if (const auto *m = dynamic_cast<const SymbolMarker *>(marker))
        return m->symbol();
    return marker->symbol();
}

// Unlike markerSymbol(), this needs a marker that is not null.
void setMarkerSymbol(QwtPlotMarker *marker, const QwtSymbol *symbol)
{
    if (auto *m = dynamic_cast<SymbolMarker *>(marker))
        m->setSymbol(symbol);
    else
        marker->setSymbol(symbol);
}

void setMarkerSymbol(QwtPlotMarker *marker, QwtSymbol::Style style, const QColor &fill, const QColor &border,
                     int size)
{
    if (auto *m = dynamic_cast<SymbolMarker *>(marker))
        m->setSharedSymbol(SymbolMarker::sharedSymbol(style, fill, border, size));
    else
        marker->setSymbol(new QwtSymbol(style, QBrush(fill), QPen(border), QSize(size, size)));
}
