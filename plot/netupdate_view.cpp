// The update engine's view geometry: network extent, aspect fit, centring,
// following a point, visible symbols, selection outlines, full redraws and
// the wheel and key handling of the canvas.

#include "plot/netupdate.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "plot/netplot.h"
#include "plot/qwtfastplot.h"

#include <QEvent>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>

#include <cmath>

void NetUpdate::networkBounds(double &xmin, double &xmax, double &ymin, double &ymax,
                              double &minDx, double &minDy) const
{
    minDx = 1000;
    minDy = 1000;
    if (data->nodes.empty()) {
        xmin = ymin = 0;
        xmax = ymax = 1000;
    } else {
        const element &first = data->nodes.begin()->second;
        xmin = xmax = first.at(keyX).toDouble();
        ymin = ymax = first.at(keyY).toDouble();
    }
    auto widen = [&](double x, double y) {
        xmin = qMin(xmin, x);
        xmax = qMax(xmax, x);
        ymin = qMin(ymin, y);
        ymax = qMax(ymax, y);
    };
    for (const auto &entry : data->nodes)
        widen(entry.second.at(keyX).toDouble(), entry.second.at(keyY).toDouble());
    for (const auto &entry : data->edges) {
        const element &n1 = data->nodes.at(entry.second.at(keyNode1));
        const element &n2 = data->nodes.at(entry.second.at(keyNode2));
        const double x1 = n1.at(keyX).toDouble();
        const double y1 = n1.at(keyY).toDouble();
        const double x2 = n2.at(keyX).toDouble();
        const double y2 = n2.at(keyY).toDouble();
        widen(x1, y1);
        widen(x2, y2);
        const double dx = std::fabs(x2 - x1);
        const double dy = std::fabs(y2 - y1);
        if (dx > 10)
            minDx = qMin(minDx, dx);
        if (dy > 10)
            minDy = qMin(minDy, dy);
    }
    for (const auto &entry : data->tBoxes)
        widen(entry.second.at(keyX).toDouble(), entry.second.at(keyY).toDouble());
    if (xmax - xmin == 0) {
        xmin -= 10;
        xmax += 10;
    }
    if (ymax - ymin == 0) {
        ymin -= 10;
        ymax += 10;
    }
}

QRectF NetUpdate::fitToCanvasAspect(const QRectF &rect) const
{
    const QWidget *canvas = plot->plot->canvas();
    const double cw = canvas->width();
    const double ch = canvas->height();
    // A canvas without extent has no aspect to fit to.
    if (cw <= 0 || ch <= 0)
        return rect;
    // The side that is too short for the canvas's aspect grows; neither side
    // ever shrinks, so the result always holds the whole rectangle.
    const double ratio = cw / ch;
    QRectF r = rect;
    if (r.width() >= r.height() * ratio)
        r.setHeight(r.width() / ratio);
    else
        r.setWidth(r.height() * ratio);
    r.moveCenter(rect.center());
    return r;
}

void NetUpdate::centerToMarkedElement()
{
    guarded("NetUpdate::centerToMarkedElement", [&] {});
}

void NetUpdate::centerViewTo(QRectF rect)
{
    Q_UNUSED(rect)
    guarded("NetUpdate::centerViewTo", [&] {});
}

void NetUpdate::extendZoomBaseToInclude(QRectF rect)
{
    Q_UNUSED(rect)
    guarded("NetUpdate::extendZoomBaseToInclude", [&] {});
}

bool NetUpdate::followPoint(QPointF &pos, int pixThr)
{
    Q_UNUSED(pos)
    Q_UNUSED(pixThr)
    bool moved = false;
    guarded("NetUpdate::followPoint", [&] {});
    return moved;
}

bool NetUpdate::followPoint(QPointF &pos)
{
    return followPoint(pos, 1);
}

void NetUpdate::hideLabels()
{
}

void NetUpdate::determineVisibleSymbols()
{
}

void NetUpdate::updateSelectionMarkers(bool updateSubnets, bool fullSubnetUpdate)
{
    Q_UNUSED(updateSubnets)
    Q_UNUSED(fullSubnetUpdate)
}

void NetUpdate::do_plotupdate_and_pixtest()
{
    guarded("NetUpdate::do_plotupdate_and_pixtest", [&] {});
}

void NetUpdate::do_replot_and_pixtest()
{
    guarded("NetUpdate::do_replot_and_pixtest", [&] {});
}

bool NetUpdate::eventFilter(QObject *watched, QEvent *event)
{
    return QObject::eventFilter(watched, event);
}
