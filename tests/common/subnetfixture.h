// A small network with plain and template sub-networks drawn through a real
// view controller; shared by the tests of building and of labelling the
// drawn sub-networks.
#pragma once

#include "elementfixtures.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "plot/netplot.h"
#include "plot/netsvgmarker.h"
#include "plot/netupdate.h"
#include "plot/netviscontrol.h"
#include "plot/plotitems.h"
#include "plot/plotsettings.h"
#include "plot/qwtfastplot.h"
#include "plot/selection.h"
#include "plot/subnetupdateimpl.h"
#include "services/tarvogeneralprops.h"

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>

#include <QSet>
#include <QTemporaryDir>

#include <memory>


// Nodes p (0, 0) and q (1000, 0) outside; the plain sub-network S with
// S|k (200, 0) and S|j (200, 100), inside it S|T with S|T|m (400, 0) and
// S|T|n (400, 100).  Edges: e1 p -> S|k (m 5), S|a S|k -> S|j (equal
// depth), e2 S|k -> S|T|m, S|T|b S|T|m -> S|T|n, e3 S|T|n -> q.
// SUB elements: V at (600, 500) with the pins p and q and members V|x, V|y
// and V|e; H at (800, 500), layer-hidden, with the pin q and members H|y
// and H|f.  Records in key order: H, S, S|T, V.
inline void fillNetwork(NetData &data)
{
    auto node = [&](const char *name, const char *x, const char *y) {
        data.addElement(makeElement({{"name", name}, {"type", "n"}, {"x", x}, {"y", y}}));
    };
    auto edge = [&](const char *name, const char *n1, const char *n2) {
        data.addElement(makeElement({{"name", name}, {"type", "p"}, {"node1", n1}, {"node2", n2}}));
        return &data.edges.at(QString::fromUtf8(name));
    };
    node("p", "0", "0");
    node("q", "1000", "0");
    node("S|k", "200", "0");
    node("S|j", "200", "100");
    node("S|T|m", "400", "0");
    node("S|T|n", "400", "100");
    node("V|x", "600", "500");
    node("V|y", "650", "500");
    node("H|y", "800", "500");
    (*edge("e1", "p", "S|k"))[QStringLiteral("m")] = QStringLiteral("5");
    edge("S|a", "S|k", "S|j");
    edge("e2", "S|k", "S|T|m");
    edge("S|T|b", "S|T|m", "S|T|n");
    edge("e3", "S|T|n", "q");
    edge("V|e", "V|x", "V|y");
    edge("H|f", "H|y", "q");

    element &v = data.assembledSubnets[QStringLiteral("V")];
    v = makeElement({{"name", "V"}, {"type", "sub"}, {"variant", "tpl"}, {"pins", "p;q"},
                     {"x", "600"}, {"y", "500"}, {"width", "100"}});
    element &h = data.assembledSubnets[QStringLiteral("H")];
    h = makeElement({{"name", "H"}, {"type", "sub"}, {"variant", "tpl"}, {"pins", "q"},
                     {"x", "800"}, {"y", "500"}, {"width", "100"}, {"vis.layerhidden", ""}});
}

struct Fixture
{
    QTemporaryDir dir;
    NetData data;
    std::unique_ptr<NetVisControl> control;

    explicit Fixture(void (*fill)(NetData &) = fillNetwork)
    {
        fill(data);
        control.reset(new NetVisControl(&data, dir.path()));
        control->netPlot()->resize(800, 600);
        control->netPlot()->show();
        settings().templateSize[QStringLiteral("sub")] = 10;
        setView(-100, 1100, -100, 1100);
    }

    SubnetUpdateImpl &drawer() { return *dynamic_cast<SubnetUpdateImpl *>(control->subnetUpdate()); }
    NetUpdate &engine() { return control->netUpdate(); }
    PlotSettings &settings() { return *engine().settings; }
    PlotItems &items() { return *engine().items; }
    QwtPlot *plot() { return control->netPlot()->plot; }
    SubnetRecordMap &records() { return engine().subnetRecords; }
    SubnetRecord &record(const char *path) { return records().at(QString::fromUtf8(path)); }

    void setView(double x0, double x1, double y0, double y1)
    {
        plot()->setAxisScale(QwtPlot::xBottom, x0, x1);
        plot()->setAxisScale(QwtPlot::yLeft, y0, y1);
        plot()->updateAxes();
    }
    // Pixels per plot unit on x.
    double xScale()
    {
        double xs = 0, ys = 0;
        control->netPlot()->pixelScale(xs, ys);
        return xs;
    }
    // Whether any item of the record is shown.
    static bool anyShown(const SubnetRecord &r)
    {
        for (const QwtPlotItem *item : {static_cast<const QwtPlotItem *>(r.frameCurve),
                                        static_cast<const QwtPlotItem *>(r.areaCurve),
                                        static_cast<const QwtPlotItem *>(r.labelMarker),
                                        static_cast<const QwtPlotItem *>(r.symbolMarker),
                                        static_cast<const QwtPlotItem *>(r.svgMarker)})
            if (item && item->isVisible())
                return true;
        for (const QwtPlotCurve *pin : r.pinCurves)
            if (pin->isVisible())
                return true;
        return false;
    }
    // The items of all records.
    QSet<QwtPlotItem *> recordItems()
    {
        QSet<QwtPlotItem *> out;
        for (auto &entry : records()) {
            SubnetRecord &r = entry.second;
            out << r.frameCurve << r.areaCurve << r.labelMarker << r.symbolMarker << r.svgMarker;
            for (QwtPlotCurve *pin : qAsConst(r.pinCurves))
                out << pin;
        }
        out.remove(nullptr);
        return out;
    }
    // Every item of a record is attached to the plot.
    bool allAttached()
    {
        const QwtPlotItemList list = plot()->itemList();
        const QSet<QwtPlotItem *> attached(list.begin(), list.end());
        for (QwtPlotItem *item : recordItems())
            if (!attached.contains(item))
                return false;
        return true;
    }
};
