#pragma once
// An SVG symbol drawn at a position, `size` pixels square, turned along a
// direction.
//
// The drawing lives in the 50 x 50 box (0, 0, 50, 50) of plot coordinates
// that boundingRect() reports; draw() maps that box onto the square of side
// `size` pixels centred on the pixel position of `position`.
// rotationMode: 0 unturned; 1 the direction from endPoint1 to endPoint2
// (pixels, y downward); -1 that direction plus 180 degrees; any other value m
// that direction plus m degrees.
//
// The file contents come from the process-wide NetSVGStore and each file is
// parsed once per process: markers of one file share the parsed drawing.
// On a rasterising painter that does not scale or turn, a symbol is painted
// from a picture kept per file, size and angle (in whole degrees), centred
// on the nearest whole pixel; other painters (export) get the drawing itself.

#include <qwt_plot_svgitem.h>

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <memory>

class QSvgRenderer;

class NetSVGMarker : public QwtPlotSvgItem
{
public:
    NetSVGMarker();
    ~NetSVGMarker() override;

    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;
    // The 50 x 50 box once a symbol was set, else an invalid rectangle.
    QRectF boundingRect() const override;

    // Takes the drawing of `file` (a path or a resource path).  The current
    // file (compared with case) loads nothing and gives true; otherwise the
    // file becomes `symbolFile` and the result tells whether its contents
    // parse as SVG.  A file that cannot be read draws nothing and is looked
    // for again by the next marker that asks for it.
    bool setSymbol(const QString &file);

    qint32 rotationMode = 0;
    QPointF position; // plot coordinates
    double size = 0.0; // pixels
    QPointF endPoint1;
    QPointF endPoint2;
    QString symbolFile;

private:
    // The parsed drawing of symbolFile, shared with every marker of that
    // file; null when it did not parse.
    std::shared_ptr<QSvgRenderer> m_renderer;
    QRectF m_box;
};
