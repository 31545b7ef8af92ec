#pragma once
// A view controller over a small network that has passed the network check,
// its plot shown offscreen at a known size, for the drawing tests.
//
// Nodes: N1 (0,0), N2 (100,0), N3 (100,100), N4 (0,100) of type n with "P"
// values 10, 0, 5 and none; PS (200,0) with "pset" (role pset), NQ (200,100)
// with "qset" -5 (negqset), DM (300,0) with "qset" 5 (demand); DR a drive
// at (150,50) with "gasnode" N1 and "driven" C1; SUP a node of type "pset"
// (neither n nor d).
// Edges: P1 N1-N2 (m 10, q 10, active 1), P2 N2-N3 (m 20, q 20), P3 N3-N4
// (m 30, q 0), V1 N4-N1 without values, C1 N2-PS (compressor, m 25), R1
// N1-N3 with "act" v (m 5), HID N2-N4 with an empty "vis.layerhidden", A|b
// N3-DM (m 15), E1 NQ-DM (m 12).

#include "elementfixtures.h"
#include "model/netdata.h"
#include "plot/netplot.h"
#include "plot/netupdate.h"
#include "plot/netviscontrol.h"
#include "plot/plotitems.h"
#include "plot/plotsettings.h"
#include "plot/qwtfastplot.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

inline void addFixtureNetwork(NetData &data)
{
    auto node = [&](const char *name, const char *x, const char *y) {
        data.addElement(makeElement({{"name", name}, {"type", "n"}, {"x", x}, {"y", y}}));
    };
    node("N1", "0", "0");
    node("N2", "100", "0");
    node("N3", "100", "100");
    node("N4", "0", "100");
    data.nodes.at(QStringLiteral("N1"))[QStringLiteral("P")] = QStringLiteral("10");
    data.nodes.at(QStringLiteral("N2"))[QStringLiteral("P")] = QStringLiteral("0");
    data.nodes.at(QStringLiteral("N3"))[QStringLiteral("P")] = QStringLiteral("5");
    data.addElement(makeElement({{"name", "PS"}, {"type", "n"}, {"x", "200"}, {"y", "0"},
                                 {"pset", "50"}}));
    data.addElement(makeElement({{"name", "NQ"}, {"type", "n"}, {"x", "200"}, {"y", "100"},
                                 {"qset", "-5"}}));
    data.addElement(makeElement({{"name", "DM"}, {"type", "n"}, {"x", "300"}, {"y", "0"},
                                 {"qset", "5"}}));
    data.addElement(makeElement({{"name", "DR"}, {"type", "d"}, {"x", "150"}, {"y", "50"},
                                 {"gasnode", "N1"}, {"driven", "C1"}}));
    data.addElement(makeElement({{"name", "SUP"}, {"type", "pset"}, {"x", "50"}, {"y", "50"}}));

    auto edge = [&](const char *name, const char *type, const char *n1, const char *n2) {
        data.addElement(
            makeElement({{"name", name}, {"type", type}, {"node1", n1}, {"node2", n2}}));
        return &data.edges.at(QString::fromUtf8(name));
    };
    element *e = edge("P1", "p", "N1", "N2");
    (*e)[QStringLiteral("m")] = QStringLiteral("10");
    (*e)[QStringLiteral("q")] = QStringLiteral("10");
    (*e)[QStringLiteral("active")] = QStringLiteral("1");
    e = edge("P2", "p", "N2", "N3");
    (*e)[QStringLiteral("m")] = QStringLiteral("20");
    (*e)[QStringLiteral("q")] = QStringLiteral("20");
    e = edge("P3", "p", "N3", "N4");
    (*e)[QStringLiteral("m")] = QStringLiteral("30");
    (*e)[QStringLiteral("q")] = QStringLiteral("0");
    edge("V1", "v", "N4", "N1");
    e = edge("C1", "c", "N2", "PS");
    (*e)[QStringLiteral("m")] = QStringLiteral("25");
    e = edge("R1", "r", "N1", "N3");
    (*e)[QStringLiteral("m")] = QStringLiteral("5");
    (*e)[QStringLiteral("act")] = QStringLiteral("v");
    e = edge("HID", "p", "N2", "N4");
    (*e)[QStringLiteral("vis.layerhidden")] = QString();
    e = edge("A|b", "p", "N3", "DM");
    (*e)[QStringLiteral("m")] = QStringLiteral("15");
    e = edge("E1", "p", "NQ", "DM");
    (*e)[QStringLiteral("m")] = QStringLiteral("12");
}

struct ViewFixture
{
    QTemporaryDir dir;
    NetData data;
    std::unique_ptr<NetVisControl> control;

    // The controller with its plot shown at width x height; the network is
    // added by `fill` and completed with initGraph.  Without subnetDrawing
    // the view draws no sub-networks, so their members keep no item record
    // unless a test makes one.
    explicit ViewFixture(void (*fill)(NetData &) = addFixtureNetwork, int width = 800,
                         int height = 600, bool subnetDrawing = true)
    {
        fill(data);
        control.reset(new NetVisControl(&data, dir.path()));
        if (!subnetDrawing)
            control->useSubnetUpdate(false);
        control->netPlot()->resize(width, height);
        control->netPlot()->show();
        control->initGraph();
    }

    NetUpdate &engine() { return control->netUpdate(); }
    PlotSettings &settings() { return *engine().settings; }
    PlotItems &items() { return *engine().items; }
};
