#pragma once
// The symbol marker of a node, whose symbol may be one that every marker of
// the same look shares.
//
// A QwtSymbol is about a kilobyte in nine heap blocks, and a QwtPlotMarker
// owns the one it is given: with a symbol per node that is most of what a
// drawn node costs.  A SymbolMarker may instead hold a shared symbol
// (setSharedSymbol), taken from a process-wide store by look
// (sharedSymbol).  A symbol given with setSymbol (own) takes precedence; it
// replaces the shared one.  The marker draws, places its label and reports
// its symbol (symbol()) as a QwtPlotMarker owning an equal symbol does.
//
// QwtPlotMarker::symbol() and QwtPlotMarker::setSymbol() are not virtual:
// code that holds a QwtPlotMarker pointer reads and sets the symbol through
// markerSymbol() and setMarkerSymbol().  GUI thread only.

#include "plot/qwtfastplot.h"

#include <qwt_plot_marker.h>
#include <qwt_symbol.h>

#include <QColor>

#include <memory>

class SymbolMarker : public QwtFastMarker
{
public:
    SymbolMarker() = default;
    ~SymbolMarker() override;

    // The own symbol, else the shared one, else null.
    const QwtSymbol *symbol() const;
    // Takes the symbol as own (null: none) and drops a shared one.
    void setSymbol(const QwtSymbol *symbol);
    // Drops an own symbol and shows that shared one (null: none).
    void setSharedSymbol(std::shared_ptr<const QwtSymbol> symbol);
    bool hasSharedSymbol() const { return m_shared && !QwtPlotMarker::symbol(); }

    // The symbol of that style, size x size pixels, filled with `fill` and
    // outlined in `border`, as
    // QwtSymbol(style, QBrush(fill), QPen(border), QSize(size, size)) makes
    // it: one object for every marker of that look while any uses it.
    static std::shared_ptr<const QwtSymbol> sharedSymbol(QwtSymbol::Style style, const QColor &fill,
                                                         const QColor &border, int size);

    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;

protected:
    void drawLabel(QPainter *painter, const QRectF &canvasRect, const QPointF &pos) const override;

private:
    std::shared_ptr<const QwtSymbol> m_shared;
};

// The marker's symbol: SymbolMarker::symbol() for a SymbolMarker, else
// QwtPlotMarker::symbol().
const QwtSymbol *markerSymbol(const QwtPlotMarker *marker);
// Gives the marker that symbol as its own (null: none), dropping a shared one.
void setMarkerSymbol(QwtPlotMarker *marker, const QwtSymbol *symbol);
// Gives the marker the symbol of that look: the shared one on a
// SymbolMarker, a new own one on any other marker.
void setMarkerSymbol(QwtPlotMarker *marker, QwtSymbol::Style style, const QColor &fill, const QColor &border,
                     int size);
