// The update engine's view slots: zoom and pan answers, zoom limits, resets,
// zooming to the selected element, mouse modes and the first drawing.

#include "plot/netupdate.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "plot/netplot.h"
#include "plot/plotsettings.h"
#include "plot/qwtfastplot.h"
#include "plot/selection.h"
#include "plot/subnetupdate.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"

#include <QElapsedTimer>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_zoomer.h>

namespace {

// Equal up to the twelfth significant digit in x, y, width and height.
bool fuzzyEqual(const QRectF &a, const QRectF &b)
{
    // The comparison is relative, so a value of exactly 0 matches only another 0, never a tiny
    // remainder. zoomToSelectedEle uses the result to skip a zoom that would change nothing.
    return qFuzzyCompare(a.x(), b.x()) && qFuzzyCompare(a.y(), b.y())
           && qFuzzyCompare(a.width(), b.width()) && qFuzzyCompare(a.height(), b.height());
}

QPointF elementPosition(const element &ele)
{
    return QPointF(ele.at(keyX).toDouble(), ele.at(keyY).toDouble());
}

} // namespace

void NetUpdate::zoomed(QRectF rectf)
{
    Q_UNUSED(rectf)
    guarded("NetUpdate::zoomed", [&] {
        // The text boxes follow each zoom, whatever the mouse mode; the pixtest below has
        // conditions.
        for (const auto &entry : data->tBoxes)
            updateTextBox(entry.second, true);
        // zoomini keeps busy set around its own zoomer calls, so a zoom reported during that time
        // starts no pixtest from here.
        if (!busy && mouseMode == 0)
            pixtest(250, true);
        emit updateNavigator();
    });
}

void NetUpdate::panned(int x, int y)
{
    Q_UNUSED(x)
    Q_UNUSED(y)
    guarded("NetUpdate::panned", [&] { pixtest(0, true); });
}

void NetUpdate::initZoomLimits()
{
    guarded("NetUpdate::initZoomLimits", [&] {
        double xmin, xmax, ymin, ymax, minDx, minDy;
        // networkBounds fills all six values by reference; they have no initial values of their
        // own.
        networkBounds(xmin, xmax, ymin, ymax, minDx, minDy);
        plot->setAxesLimits(xmin, xmax, ymin, ymax, QSizeF(minDx, minDy));
    });
}

void NetUpdate::updateZoomLimits()
{
    guarded("NetUpdate::updateZoomLimits", [&] {
        double xmin, xmax, ymin, ymax, minDx, minDy;
        networkBounds(xmin, xmax, ymin, ymax, minDx, minDy);
        // The limits go in as origin and size, not as two corners: bounds of 10 to 30 in x and 5
        // to 15 in y give QRectF(10, 5, 20, 10). Unlike initZoomLimits, this leaves setAxesLimits
        // uncalled.
        plot->setZoomLimits(QRectF(xmin, ymin, xmax - xmin, ymax - ymin), QSizeF(minDx, minDy));
    });
}

void NetUpdate::resetViewToFullSize()
{
    guarded("NetUpdate::resetViewToFullSize", [&] {
        // The limits must stand before the zoom base is set, because the base is taken from the
        // axis scales of that moment. zoom(0) then goes to this new base.
        initZoomLimits();
        plot->zoomer->setZoomBase(true);
        plot->zoomer->zoom(0);
        pixtest();
    });
}

void NetUpdate::resetViewToOriginalSize()
{
    // Goes back to the zoom base already held; limits and base stay as they are, unlike in
    // resetViewToFullSize.
    guarded("NetUpdate::resetViewToOriginalSize", [&] { plot->zoomer->zoom(0); });
}

void NetUpdate::setMouseMode(int mode)
{
    // The mode is stored even when it is neither 0 nor 1. The zoomer, the panner and the cursor
    // then keep their last state, and zoomed() starts no pixtest.
    mouseMode = mode;
    if (mode != 0 && mode != 1)
        return;
    // Zoomer and panner exclude each other: mode 0 enables the first, mode 1 the second.
    plot->zoomer->setEnabled(mode == 0);
    plot->panner->setEnabled(mode == 1);
    plot->plot->canvas()->setCursor(mode == 0 ? Qt::CrossCursor : Qt::ArrowCursor);
}

void NetUpdate::toggleMouseMode()
{
    // Any mode other than 0 and 1 is left unchanged.
    if (mouseMode == 1)
        setMouseMode(0);
    else if (mouseMode == 0)
        setMouseMode(1);
}

QRectF NetUpdate::zoomToElement()
{
    // This is also the answer when nothing can be found, which makes zoomToSelectedEle(0) do
    // nothing.
    const QRectF current = plot->zoomer->zoomRect();
    if (!selection)
        return current;

    const double f =
        tarvoGeneralProps::get(QStringLiteral("zoom to element: factor")).toDouble();
    // The smallest zoom size times the factor is the least size of the result; only an edge can
    // enlarge it.
    double w = settings->minZoomSize.width() * f;
    double h = settings->minZoomSize.height() * f;
    bool found = false;
    QPointF centre;

    auto atEdge = [&](const element &edge) {
        const QPointF p1 = elementPosition(data->nodes.at(edge.at(keyNode1)));
        const QPointF p2 = elementPosition(data->nodes.at(edge.at(keyNode2)));
        centre = (p1 + p2) / 2;
        // The rectangle is at least twice as wide as the edge's extent. With w at 20 and nodes at
        // x 10 and 40, the centre is 25 and w becomes 60, so the view runs from -5 to 55 before
        // the aspect is fitted.
        w = qMax(w, 2 * qAbs(p2.x() - p1.x()));
        h = qMax(h, 2 * qAbs(p2.y() - p1.y()));
        found = true;
    };
    auto atPoint = [&](const element &ele) {
        centre = elementPosition(ele);
        found = true;
    };

    // The kinds are tried in the order edge, node, box, sub-network, and only the first entry of
    // the first non-empty kind counts. Further selected elements don't widen the view.
    if (!selection->selectedEdges.empty()) {
        atEdge(selection->selectedEdges.begin()->second->second);
    } else if (!selection->selectedNodes.empty()) {
        atPoint(selection->selectedNodes.begin()->second->second);
    } else if (!selection->selectedBoxes.empty()) {
        atPoint(selection->selectedBoxes.begin()->second->second);
    } else if (!selection->selectedSubnets.empty()) {
        // A current name without record finds nothing.
        const auto rec = subnetRecords.find(selection->current);
        if (rec != subnetRecords.end()) {
            const SubnetRecord &r = rec->second;
            // A sub-network is shown by its first edge, or by its first node if it lists no edges.
            // If that first name is not in the model, nothing is found and the next kind is not
            // tried.
            if (!r.edges.isEmpty()) {
                if (const element *edge = findPtr(data->edges, r.edges.first()))
                    atEdge(*edge);
            } else if (!r.nodes.isEmpty()) {
                if (const element *node = findPtr(data->nodes, r.nodes.first()))
                    atPoint(*node);
            } else {
                // Only a record without edges and nodes uses its bounds, and only for the centre;
                // the size stays the default one.
                centre = QPointF((r.xMin + r.xMax) / 2, (r.yMin + r.yMax) / 2);
                found = true;
            }
        }
    }
    if (!found)
        return current;
    // w and h are centred by moving the origin back by half of each.
    return fitToCanvasAspect(QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h));
}

void NetUpdate::zoomToSelectedEle(int steps)
{
    guarded("NetUpdate::zoomToSelectedEle", [&] {
        // Taken once before the loops, so every step aims at the same centre although the view
        // changes meanwhile.
        const QRectF r = zoomToElement();
        if (steps != 0) {
            // The sign picks the loop: 2 runs this one twice and the next not at all, while -2
            // skips this one and runs the next twice.
            for (int i = 0; i < steps; ++i)
                plot->zoomOneStepIn(r.center());
            for (int i = 0; i > steps; --i)
                plot->zoomOneStepOut(r.center());
            pixtest(tarvoGeneralProps::get(QStringLiteral("pixtest delay")).toInt(), true);
        } else if (!fuzzyEqual(r, plot->zoomer->zoomRect())) {
            // The zoomer puts each new rectangle on its stack, so an equal one is kept out by the
            // test above.
            plot->zoomer->zoom(r);
            pixtest();
        }
    });
}

void NetUpdate::zoomToSelectedEle()
{
    zoomToSelectedEle(0);
}

void NetUpdate::update_subnets(bool full)
{
    guarded("NetUpdate::update_subnets", [&] { subnetUpdate->update_subnets(full); });
}

void NetUpdate::showSubnetSelection()
{
    guarded("NetUpdate::showSubnetSelection", [&] {
        for (auto &entry : subnetRecords) {
            SubnetRecord &r = entry.second;
            // Only top-level records with a frame are switched; the frames of enclosed
            // sub-networks keep their visibility.
            if (!r.frameCurve || !r.parent.isEmpty())
                continue;
            // Without a selection object, every frame reached here is hidden.
            r.frameCurve->setVisible(selection
                                     && selection->selectedSubnets.count(entry.first) != 0);
        }
        plot->plot->replot();
    });
}

void NetUpdate::zoomini(bool markersFirst, bool openSubnets)
{
    guarded("NetUpdate::zoomini", [&] {
        QElapsedTimer timer;
        timer.start();
        // The former value is put back at the end, so a caller that had already set busy still
        // finds it set.
        const bool savedBusy = busy;
        busy = true;

        QwtPlot *qwt = plot->plot;
        if (markersFirst)
            updateSelectionMarkers(true, true);
        // With automatic scaling on, the redraw fits the axes to the items drawn. It is switched
        // off again below, before the fixed limits are set.
        qwt->setAxisAutoScale(QwtPlot::yLeft, true);
        qwt->setAxisAutoScale(QwtPlot::xBottom, true);
        if (!markersFirst)
            subnetUpdate->update_subnets(true);
        updatePlot(true, 1, 1);
        // The open state is set on every record only after the plot has been updated.
        for (auto &entry : subnetRecords)
            entry.second.open = openSubnets;
        // The argument true replots first, so the base is read from freshly computed scales.
        plot->zoomer->setZoomBase(true);
        if (tarvoGeneralProps::get(QStringLiteral("perform pixtest")) == QLatin1String("0"))
            pixtest_noLabels();

        qwt->setAxisAutoScale(QwtPlot::yLeft, false);
        qwt->setAxisAutoScale(QwtPlot::xBottom, false);
        double xmin, xmax, ymin, ymax, minDx, minDy;
        // The model is as the redraw above read it.
        networkBounds(xmin, xmax, ymin, ymax, minDx, minDy, true);
        plot->setAxesLimits(xmin, xmax, ymin, ymax, QSizeF(minDx, minDy));
        // The base is set again because the axes limits have changed since the first time; zoom(0)
        // must lead to the new one.
        plot->zoomer->setZoomBase(true);
        plot->zoomer->zoom(0);

        busy = savedBusy;
        TarvoMsg::debug(QStringLiteral("### Zoomini: %1 sec.")
                            .arg(QString::number(double(timer.elapsed()) * 0.001)));
    });
}
