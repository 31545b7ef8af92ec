// The update engine's drawing of edges and nodes: pens, colours, widths,
// symbols, sizes and samples after the network check, and what a redraw
// without rebuild spares.

#include "logcapture.h"
#include "viewfixture.h"

#include "model/keys.h"
#include "plot/drawnindex.h"
#include "plot/huescale.h"
#include "plot/netmarker.h"
#include "plot/netupdate.h"
#include "plot/netsvgmarker.h"
#include "plot/subnetupdateimpl.h"
#include "services/tarvogeneralprops.h"

#include <qwt_color_map.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_widget.h>
#include <qwt_symbol.h>

#include <QtTest>

namespace {

const int sat = 255;
const int light = 230;

QColor hue(int h)
{
    return clampedHsvColor(h, sat, light);
}

// The template rows of the five node roles and the drive, 11 fields each:
// sizes n 6, pset 8, negqset 9, demand 10, d 24.
void setTemplateSizes(PlotSettings &s)
{
    PlotSettings::TemplateRows rows;
    auto row = [&](const char *shortName, const char *size) {
        QStringList r;
        for (int i = 0; i < PlotSettings::TemplateColumnCount; ++i)
            r << QString();
        r[PlotSettings::ColShort] = QString::fromUtf8(shortName);
        r[PlotSettings::ColSize] = QString::fromUtf8(size);
        rows[QString::fromUtf8(shortName)] = r;
    };
    row("n", "6");
    row("pset", "8");
    row("negqset", "9");
    row("demand", "10");
    row("d", "24");
    s.setTemplatesSizeLabel(rows, PlotSettings::TemplateTexts());
    // Rows that only a "vis.template" names: a short one with 8 fields, a
    // whole one with 11 and a broken one with 5.
    s.templateRows[QStringLiteral("t8")] = QStringList{QStringLiteral("eight"),
                                                        QStringLiteral("t8"), QStringLiteral("14"),
                                                        QString(), QString(), QString(),
                                                        QString(), QString()};
    QStringList t11 = QStringList{QStringLiteral("eleven"), QStringLiteral("t11"),
                                  QStringLiteral("16")};
    while (t11.size() < PlotSettings::TemplateColumnCount)
        t11 << QString();
    s.templateRows[QStringLiteral("t11")] = t11;
    s.templateRows[QStringLiteral("t5")] = QStringList{QStringLiteral("five"), QStringLiteral("t5"),
                                                        QStringLiteral("30"), QString(), QString()};
}

const PlotItemRecord *recordOf(ViewFixture &f, const char *name)
{
    return f.items().find(QString::fromUtf8(name));
}

} // namespace

class TestNetUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        tarvoGeneralProps::registerDefaults();
    }

    void edgePen_data();
    void edgePen();
    void colorRangeEnds_data();
    void colorRangeEnds();
    void edgeWidthAndSamples();
    void hiddenEdges();
    void nodeSymbols_data();
    void nodeSymbols();
    void nodeFill();
    void nodeFillOnTheColorBar_data();
    void nodeFillOnTheColorBar();
    void nodeSizeFromProperty_data();
    void nodeSizeFromProperty();
    void plainNodes_data();
    void plainNodes();
    void drive_data();
    void drive();
    void redrawWithoutEdgesAndNodes();
    void updatePlotLogsItsPhases();
    void redrawLeavesTheIndexAsBuiltAfresh_data();
    void redrawLeavesTheIndexAsBuiltAfresh();
    void redrawReadsChangedCoordinatesAndEnds();
};

// Columns: the colour settings, then the edge and what its pen shows.
void TestNetUpdate::edgePen_data()
{
    QTest::addColumn<QString>("colorFunc");
    QTest::addColumn<QString>("edgeShowFlow");
    QTest::addColumn<double>("minColor");
    QTest::addColumn<double>("maxColor");
    QTest::addColumn<QString>("edge");
    QTest::addColumn<QString>("expected"); // "hue:<h>", "noflow", "inactive"

    // An edge function colours every edge; the largest value is red, the
    // smallest blue.
    QTest::newRow("largest value red") << "m" << "q" << 10.0 << 30.0 << "P3" << "hue:0";
    QTest::newRow("smallest value blue") << "m" << "q" << 10.0 << 30.0 << "P1" << "hue:240";
    QTest::newRow("middle value green") << "m" << "q" << 10.0 << 30.0 << "P2" << "hue:120";
    // The default range rounded to single precision encloses "no value".
    QTest::newRow("no value, default range")
        << "m" << "q" << -1e30 << 1e30 << "V1" << "noflow";
    // Any value lies in the middle of the default range.
    QTest::newRow("value, default range") << "m" << "q" << -1e30 << 1e30 << "P2" << "hue:120";
    // Outside a range of 10 .. 100: an uncoloured edge (value 0) and a
    // coloured one without a value.
    QTest::newRow("uncoloured edge below range")
        << "x" << "q" << 10.0 << 100.0 << "P3" << "inactive";
    QTest::newRow("coloured edge without value below range")
        << "m" << "q" << 10.0 << 100.0 << "V1" << "inactive";
    QTest::newRow("uncoloured edge, 0 inside range")
        << "x" << "q" << -10.0 << 100.0 << "P3" << "noflow";
    // Not an edge function: the flow property decides; the colour value of
    // a coloured edge is then the mean of its end nodes ("x" 0 and 100).
    QTest::newRow("flowing edge coloured by node mean")
        << "x" << "q" << 0.0 << 100.0 << "P1" << "hue:120";
    // An empty flow property colours exactly the edges with "active" 1.
    QTest::newRow("active edge coloured") << "x" << "" << 0.0 << 100.0 << "P1" << "hue:120";
    QTest::newRow("edge without active not coloured")
        << "x" << "" << 0.0 << 100.0 << "P2" << "noflow";
    // A range so narrow that the hue of a value outside it leaves the
    // integers: no undefined conversion, the edge is out of range.
    QTest::newRow("hue beyond the integers") << "m" << "q" << 0.0 << 1e-300 << "P2"
                                             << "inactive";
}

void TestNetUpdate::edgePen()
{
    QFETCH(QString, colorFunc);
    QFETCH(QString, edgeShowFlow);
    QFETCH(double, minColor);
    QFETCH(double, maxColor);
    QFETCH(QString, edge);
    QFETCH(QString, expected);

    ViewFixture f;
    PlotSettings &s = f.settings();
    s.colorFunc = colorFunc;
    s.edgeShowFlow = edgeShowFlow;
    s.minVal_edgeColor = minColor;
    s.maxVal_edgeColor = maxColor;
    f.engine().updatePlot(false, 1, 1);

    const PlotItemRecord *rec = f.items().find(edge);
    QVERIFY(rec && rec->curve);
    const QColor color = rec->curve->pen().color();
    if (expected == QLatin1String("noflow"))
        QCOMPARE(color, s.edgeColorNoFlow);
    else if (expected == QLatin1String("inactive"))
        QCOMPARE(color, s.edgeColorInactive);
    else
        QCOMPARE(color, hue(expected.mid(4).toInt()));
}

// The least and the greatest value of a range that is exactly the range of
// the values, bounds that single precision cannot hold: both ends are drawn
// in the colours of the range's ends in every place that reads the range.
void TestNetUpdate::colorRangeEnds_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<double>("least");
    QTest::addColumn<double>("greatest");

    const QStringList places{QStringLiteral("edges"), QStringLiteral("sub-network rings"),
                             QStringLiteral("nodes"), QStringLiteral("nodes on the colour bar"),
                             QStringLiteral("colour bar")};
    // float(-1.387) and float(0.1) lie above, float(1.387) and float(-0.1)
    // below the number they round.
    const QList<QPair<double, double>> ranges{{-1.387, 2.7183}, {0.1, 1.387}, {-0.7, -0.1}};
    for (const QString &place : places) {
        for (const auto &r : ranges)
            QTest::addRow("%s, %g .. %g", qPrintable(place), r.first, r.second)
                << place << r.first << r.second;
    }
}

void TestNetUpdate::colorRangeEnds()
{
    QFETCH(QString, place);
    QFETCH(double, least);
    QFETCH(double, greatest);

    ViewFixture f;
    auto set = [&](elements &where, const char *name, const char *key, double v) {
        where.at(QString::fromUtf8(name))[QString::fromUtf8(key)] = QString::number(v, 'g', 17);
    };
    const double middle = (least + greatest) / 2;
    set(f.data.edges, "P1", "m", least);
    set(f.data.edges, "P2", "m", middle);
    set(f.data.edges, "P3", "m", greatest);
    set(f.data.nodes, "N1", "P", least);
    set(f.data.nodes, "N2", "P", middle);
    set(f.data.nodes, "N3", "P", greatest);
    PlotSettings &s = f.settings();
    s.colorFunc = place == QLatin1String("nodes on the colour bar") ? QStringLiteral("P")
                                                                     : QStringLiteral("m");
    s.nodeColorFunc = QStringLiteral("P");
    s.absColor = s.absNodeColor = false;
    s.colorScalePos = int(QwtPlot::yRight);
    s.minVal_edgeColor = least;
    s.maxVal_edgeColor = greatest;
    f.engine().updatePlot(false, 1, 1);
    f.control->netPlot()->updateColorScale();

    // The least value takes lastColor (blue), the greatest firstColor (red).
    QColor atLeast, atGreatest;
    if (place == QLatin1String("edges")) {
        atLeast = recordOf(f, "P1")->curve->pen().color();
        atGreatest = recordOf(f, "P3")->curve->pen().color();
    } else if (place == QLatin1String("sub-network rings")) {
        auto *drawer = dynamic_cast<SubnetUpdateImpl *>(f.control->subnetUpdate());
        QVERIFY(drawer);
        atLeast = drawer->pinPen(f.data.edges.at(QStringLiteral("P1"))).color();
        atGreatest = drawer->pinPen(f.data.edges.at(QStringLiteral("P3"))).color();
    } else if (place.startsWith(QLatin1String("nodes"))) {
        atLeast = recordOf(f, "N1")->symbol->symbol()->brush().color();
        atGreatest = recordOf(f, "N3")->symbol->symbol()->brush().color();
    } else {
        const QwtScaleWidget *bar = f.control->netPlot()->plot->axisWidget(QwtPlot::yRight);
        QVERIFY(bar->isColorBarEnabled() && bar->colorMap());
        const QwtInterval interval = bar->colorBarInterval();
        QCOMPARE(interval, QwtInterval(least, greatest));
        atLeast = bar->colorMap()->color(interval, least);
        atGreatest = bar->colorMap()->color(interval, greatest);
    }
    // Least and greatest together, so that either end shows.
    QCOMPARE(atLeast.name(QColor::HexArgb) + QLatin1Char(' ') + atGreatest.name(QColor::HexArgb),
             hue(240).name(QColor::HexArgb) + QLatin1Char(' ') + hue(0).name(QColor::HexArgb));
}

void TestNetUpdate::edgeWidthAndSamples()
{
    ViewFixture f;
    PlotSettings &s = f.settings();
    s.widthFunc = QStringLiteral("m");
    s.edgeConst = 1.0;
    s.edgeMag = 2.0;
    f.engine().updatePlot(false, 1, 1);

    // Widths run from edgeConst at the smallest value (R1, 5) to
    // edgeConst + 4 edgeMag at the largest (P3, 30); no value gives edgeMag.
    QCOMPARE(s.minVal_Width, 5.0);
    QCOMPARE(s.maxVal_Width, 30.0);
    QCOMPARE(recordOf(f, "R1")->curve->pen().widthF(), 1.0);
    QCOMPARE(recordOf(f, "P3")->curve->pen().widthF(), 9.0);
    QCOMPARE(recordOf(f, "P2")->curve->pen().widthF(), 1.0 + 8.0 * 15.0 / 25.0);
    QCOMPARE(recordOf(f, "V1")->curve->pen().widthF(), 2.0);

    // A changed type dashes the pen and smooths the line.
    const QwtPlotCurve *r1 = recordOf(f, "R1")->curve;
    QCOMPARE(r1->pen().style(), Qt::DashLine);
    QVERIFY(r1->testRenderHint(QwtPlotItem::RenderAntialiased));
    const QwtPlotCurve *p1 = recordOf(f, "P1")->curve;
    QCOMPARE(p1->pen().style(), Qt::SolidLine);
    QVERIFY(!p1->testRenderHint(QwtPlotItem::RenderAntialiased));

    // Two samples: the positions of node1 and node2.
    QCOMPARE(p1->dataSize(), size_t(2));
    QCOMPARE(p1->sample(0), QPointF(0, 0));
    QCOMPARE(p1->sample(1), QPointF(100, 0));
    const QwtPlotCurve *e1 = recordOf(f, "E1")->curve;
    QCOMPARE(e1->sample(0), QPointF(200, 100));
    QCOMPARE(e1->sample(1), QPointF(300, 0));
}

void TestNetUpdate::hiddenEdges()
{
    // Without sub-network drawing nothing switches the member A|b on.
    ViewFixture f(addFixtureNetwork, 800, 600, false);
    // A layer-hidden edge has no items, whatever the value of the key.
    QVERIFY(!f.items().find(QStringLiteral("HID")));
    // A sub-network member without an "on" record is not drawn ...
    QVERIFY(!f.items().find(QStringLiteral("A|b")));
    QVERIFY(f.engine().isHiddenSubnetPart(QStringLiteral("A|b")));
    QVERIFY(!f.engine().isHiddenSubnetPart(QStringLiteral("P1")));
    // ... until its record is switched on.
    f.items().setStateOn(QStringLiteral("A|b"));
    QVERIFY(!f.engine().isHiddenSubnetPart(QStringLiteral("A|b")));
    f.engine().updatePlot(true, 1, 1);
    QVERIFY(recordOf(f, "A|b")->curve);
    // An item record switched off hides it again: the curve stays as it was.
    f.items().setStateOff(QStringLiteral("A|b"));
    QVERIFY(f.engine().isHiddenSubnetPart(QStringLiteral("A|b")));

    // A key that appears later removes the items of an edge at the next
    // update.
    f.data.edges.at(QStringLiteral("P2"))[QStringLiteral("vis.layerhidden")] = QStringLiteral("x");
    f.engine().updatePlot(false, 1, 1);
    QVERIFY(!f.items().find(QStringLiteral("P2")));
}

// Node symbols when nodes are coloured from properties ("y", a node
// function): style by role and size from the template rows.
void TestNetUpdate::nodeSymbols_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("extraKey");
    QTest::addColumn<QString>("extraValue");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("size");

    QTest::newRow("ordinary node") << "N1" << "" << "" << int(QwtSymbol::Ellipse) << 6;
    QTest::newRow("pset") << "PS" << "" << "" << int(QwtSymbol::Diamond) << 8;
    QTest::newRow("negqset") << "NQ" << "" << "" << int(QwtSymbol::Triangle) << 9;
    QTest::newRow("demand") << "DM" << "" << "" << int(QwtSymbol::DTriangle) << 10;
    QTest::newRow("own size") << "N2" << "vis.size" << "12" << int(QwtSymbol::Ellipse) << 12;
    QTest::newRow("template of 8 fields") << "N2" << "vis.template" << "t8"
                                          << int(QwtSymbol::Ellipse) << 14;
    QTest::newRow("template of 11 fields") << "N2" << "vis.template" << "t11"
                                           << int(QwtSymbol::Ellipse) << 16;
    QTest::newRow("template of 5 fields: the role's") << "N2" << "vis.template" << "t5"
                                                       << int(QwtSymbol::Ellipse) << 6;
    QTest::newRow("unknown template: the role's") << "N2" << "vis.template" << "none"
                                                  << int(QwtSymbol::Ellipse) << 6;
    QTest::newRow("template of 11 fields for a pset") << "PS" << "vis.template" << "t11"
                                                      << int(QwtSymbol::Diamond) << 16;
}

void TestNetUpdate::nodeSymbols()
{
    QFETCH(QString, node);
    QFETCH(QString, extraKey);
    QFETCH(QString, extraValue);
    QFETCH(int, style);
    QFETCH(int, size);

    ViewFixture f;
    setTemplateSizes(f.settings());
    if (!extraKey.isEmpty())
        f.data.nodes.at(node)[extraKey] = extraValue;
    // A rebuilt symbol is hidden again until the visibility pass shows it.
    f.items().find(node)->symbol->setVisible(true);
    f.engine().updatePlot(true, 1, 1);

    const PlotItemRecord *rec = f.items().find(node);
    QVERIFY(rec && rec->symbol && !rec->symbol->isVisible());
    QVERIFY(rec && rec->symbol);
    const QwtSymbol *symbol = rec->symbol->symbol();
    QVERIFY(symbol);
    QCOMPARE(int(symbol->style()), style);
    QCOMPARE(symbol->size(), QSize(size, size));
    QCOMPARE(symbol->pen().color(), QColor(Qt::black));
    QCOMPARE(rec->symbol->value(), QPointF(f.data.nodes.at(node).at(QStringLiteral("x")).toDouble(),
                                           f.data.nodes.at(node).at(QStringLiteral("y")).toDouble()));
    QVERIFY(!rec->symbol->testRenderHint(QwtPlotItem::RenderAntialiased));

    // A node of a type other than n and d gets no item.
    QVERIFY(!f.items().find(QStringLiteral("SUP")));
}

void TestNetUpdate::nodeFill()
{
    ViewFixture f;
    f.settings().nodeColorFunc = QStringLiteral("P");
    f.engine().updatePlot(false, 1, 1);
    // "P" runs from 0 (N2) to 10 (N1); N4 has none.
    auto fill = [&](const char *name) {
        return recordOf(f, name)->symbol->symbol()->brush().color();
    };
    QColor red, blue, mid;
    red.setHsv(0, sat, light, 255);
    blue.setHsv(240, sat, light, 255);
    mid.setHsv(120, sat, light, 255);
    QCOMPARE(fill("N1"), red);
    QCOMPARE(fill("N2"), blue);
    QCOMPARE(fill("N3"), mid);
    QCOMPARE(fill("N4"), f.settings().edgeColorNoFlow);
}

// Nodes coloured by the property of the colour bar take the bar's range,
// so that their colour reads right against it (a value beyond an end takes
// that end's colour); other nodes keep the range of their own values.
void TestNetUpdate::nodeFillOnTheColorBar_data()
{
    QTest::addColumn<QString>("colorFunc");
    QTest::addColumn<int>("scalePos");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QList<int>>("hues"); // of N1 (P 10), N2 (0), N3 (5)

    QTest::newRow("bar of P, 0 to 20") << "P" << int(QwtPlot::yRight) << 0.0 << 20.0
                                       << QList<int>{120, 240, 180};
    QTest::newRow("bar of P on top, 0 to 40") << "P" << int(QwtPlot::xTop) << 0.0 << 40.0
                                              << QList<int>{180, 240, 210};
    QTest::newRow("bar of P, 2 to 8: ends") << "P" << int(QwtPlot::yRight) << 2.0 << 8.0
                                            << QList<int>{0, 240, 120};
    QTest::newRow("bar of another property") << "m" << int(QwtPlot::yRight) << 0.0 << 20.0
                                             << QList<int>{0, 240, 120};
    QTest::newRow("no bar") << "P" << 0 << 0.0 << 20.0 << QList<int>{0, 240, 120};
    QTest::newRow("range never set") << "P" << int(QwtPlot::yRight) << -1e30 << 1e30
                                     << QList<int>{0, 240, 120};
}

void TestNetUpdate::nodeFillOnTheColorBar()
{
    QFETCH(QString, colorFunc);
    QFETCH(int, scalePos);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(QList<int>, hues);

    ViewFixture f;
    PlotSettings &s = f.settings();
    s.nodeColorFunc = QStringLiteral("P");
    s.colorFunc = colorFunc;
    s.colorScalePos = scalePos;
    s.minVal_edgeColor = low;
    s.maxVal_edgeColor = high;
    f.engine().updatePlot(false, 1, 1);

    const QStringList nodes{QStringLiteral("N1"), QStringLiteral("N2"), QStringLiteral("N3")};
    const QList<double> values{10, 0, 5};
    QwtPlot *plot = f.control->netPlot()->plot;
    for (int i = 0; i < nodes.size(); ++i) {
        const QColor fill = f.items().find(nodes.at(i))->symbol->symbol()->brush().color();
        QColor expected;
        expected.setHsv(hues.at(i), sat, light, 255);
        QCOMPARE(fill, expected);
        if (colorFunc == QLatin1String("P") && scalePos != 0 && low > 0) {
            // The bar shows about that colour at the node's value.
            const QwtScaleWidget *bar = plot->axisWidget(scalePos);
            QVERIFY(bar->isColorBarEnabled());
            const QColor shown = bar->colorMap()->color(bar->colorBarInterval(), values.at(i));
            QVERIFY2(qAbs(shown.hsvHue() - hues.at(i)) <= 12,
                     qPrintable(QStringLiteral("%1: bar hue %2").arg(nodes.at(i)).arg(shown.hsvHue())));
        }
    }
}

// Sizes from a property: between the smaller of the role's template size
// and minNodeSize, and the template size.
void TestNetUpdate::nodeSizeFromProperty_data()
{
    QTest::addColumn<QString>("sizeFunc");
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("size");

    // "P": N1 10 (the largest), N2 0, N3 5, N4 none; minNodeSize 1, n 6.
    QTest::newRow("largest value: template size") << "P" << "N1" << 6;
    QTest::newRow("smallest value: minNodeSize") << "P" << "N2" << 1;
    QTest::newRow("middle value") << "P" << "N3" << 3;
    QTest::newRow("no value while others have one") << "P" << "N4" << 1;
    // No node has the property: every node of the role gets its size.
    QTest::newRow("nobody has a value") << "nothing" << "N4" << 6;
    QTest::newRow("nobody has a value, other role") << "nothing" << "DM" << 10;
}

void TestNetUpdate::nodeSizeFromProperty()
{
    QFETCH(QString, sizeFunc);
    QFETCH(QString, node);
    QFETCH(int, size);

    ViewFixture f;
    setTemplateSizes(f.settings());
    f.settings().nodeSizeFunc = sizeFunc;
    f.settings().minNodeSize = 1;
    f.engine().updatePlot(false, 1, 1);
    QCOMPARE(f.items().find(node)->symbol->symbol()->size(), QSize(size, size));
}

// Nodes drawn plain, when the node colour names an edge function only.
void TestNetUpdate::plainNodes_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("hue"); // -1: white
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("size");

    // symMag 20 gives 10 for the three roles, nodeMag 4 for other nodes.
    QTest::newRow("ordinary node") << "N1" << -1 << int(QwtSymbol::Ellipse) << 4;
    QTest::newRow("pset") << "PS" << 30 << int(QwtSymbol::Diamond) << 10;
    QTest::newRow("negqset") << "NQ" << 240 << int(QwtSymbol::Triangle) << 10;
    QTest::newRow("demand") << "DM" << 90 << int(QwtSymbol::DTriangle) << 10;
}

void TestNetUpdate::plainNodes()
{
    QFETCH(QString, node);
    QFETCH(int, hue);
    QFETCH(int, style);
    QFETCH(int, size);

    ViewFixture f;
    setTemplateSizes(f.settings());
    f.settings().nodeColorFunc = QStringLiteral("m");
    f.engine().updatePlot(true, 1, 1);

    const QwtSymbol *symbol = f.items().find(node)->symbol->symbol();
    QColor fill(Qt::white);
    if (hue >= 0)
        fill.setHsv(hue, sat, light, 255);
    QCOMPARE(symbol->brush().color(), fill);
    QCOMPARE(int(symbol->style()), style);
    QCOMPARE(symbol->size(), QSize(size, size));
}

void TestNetUpdate::drive_data()
{
    QTest::addColumn<QString>("nodeColorFunc");
    QTest::addColumn<double>("size");
    QTest::addColumn<int>("connectorStyle");

    QTest::newRow("coloured: template size, dashed") << "y" << 24.0 << int(Qt::DashLine);
    QTest::newRow("plain: symMag, dotted") << "m" << 20.0 << int(Qt::DotLine);
}

void TestNetUpdate::drive()
{
    QFETCH(QString, nodeColorFunc);
    QFETCH(double, size);
    QFETCH(int, connectorStyle);

    ViewFixture f;
    setTemplateSizes(f.settings());
    f.settings().nodeColorFunc = nodeColorFunc;
    f.settings().edgeMag = 1.5;
    f.engine().updatePlot(true, 1, 1);

    const PlotItemRecord *rec = f.items().find(QStringLiteral("DR"));
    QVERIFY(rec && rec->svg && rec->curve);
    QVERIFY(!rec->symbol);
    QCOMPARE(rec->svg->position, QPointF(150, 50));
    QCOMPARE(rec->svg->size, size);
    QCOMPARE(rec->svg->rotationMode, 0);
    QCOMPARE(rec->svg->endPoint1, QPointF(150, 50));
    QCOMPARE(rec->svg->endPoint2, QPointF(150, 50));

    // The connector runs from the gas node through the drive to the middle
    // of the driven compressor (N2 (100,0) to PS (200,0)).
    const QwtPlotCurve *curve = rec->curve;
    QCOMPARE(curve->pen().color(), QColor(Qt::gray));
    QCOMPARE(curve->pen().widthF(), 1.5);
    QCOMPARE(int(curve->pen().style()), connectorStyle);
    QCOMPARE(curve->dataSize(), size_t(3));
    QCOMPARE(curve->sample(0), QPointF(0, 0));
    QCOMPARE(curve->sample(1), QPointF(150, 50));
    QCOMPARE(curve->sample(2), QPointF(150, 0));
}

void TestNetUpdate::redrawWithoutEdgesAndNodes()
{
    ViewFixture f;
    PlotSettings &s = f.settings();
    s.colorFunc = QStringLiteral("m");
    s.minVal_edgeColor = 10;
    s.maxVal_edgeColor = 30;
    s.widthFunc = QStringLiteral("m");
    s.nodeColorFunc = QStringLiteral("P");
    f.engine().updatePlot(false, 1, 1);
    const QPen before = recordOf(f, "P1")->curve->pen();
    auto n1Fill = [&] { return recordOf(f, "N1")->symbol->symbol()->brush().color(); };
    const QColor fillBefore = n1Fill();

    f.data.edges.at(QStringLiteral("P1"))[QStringLiteral("m")] = QStringLiteral("1000");
    f.data.nodes.at(QStringLiteral("N1"))[QStringLiteral("P")] = QStringLiteral("2");
    f.engine().updatePlot(false, 0, 0);
    // The ranges follow the model, the items stay as they were.
    QCOMPARE(s.maxVal_Width, 1000.0);
    QCOMPARE(s.maxVal_nodeColor, 5.0);
    QCOMPARE(recordOf(f, "P1")->curve->pen(), before);
    QCOMPARE(n1Fill(), fillBefore);

    // Edges only leave the nodes alone, and the other way round.
    f.engine().updatePlot(false, 2, 0);
    QVERIFY(recordOf(f, "P1")->curve->pen() != before);
    QCOMPARE(n1Fill(), fillBefore);
    f.engine().updatePlot(false, 3, 0);
    QVERIFY(n1Fill() != fillBefore);
}

void TestNetUpdate::updatePlotLogsItsPhases()
{
    ViewFixture f;
    LogCapture log;
    f.engine().updatePlot(true, 2, 7);
    const QStringList lines = log.texts(QtDebugMsg);
    QVERIFY(lines.contains(QStringLiteral("Updating plot - rebuild: 1, which: 2, relabel: 7 ...")));
    QStringList phases;
    for (const QString &line : lines)
        if (line.endsWith(QLatin1String(" sec.")))
            phases << line.left(line.indexOf(QLatin1Char(':')));
    QCOMPARE(phases, (QStringList{QStringLiteral("   after rebuild edges"),
                                  QStringLiteral("   after update edge curves"),
                                  QStringLiteral("   after update edges"),
                                  QStringLiteral("Plot update")}));
}

// The index the redraw keeps for the pixel test holds what an index built
// afresh from the model and the registry holds: every record the redraw
// made or removed, also when a text box of a node's name makes the node's
// record.
void TestNetUpdate::redrawLeavesTheIndexAsBuiltAfresh_data()
{
    QTest::addColumn<bool>("rebuild");
    QTest::addColumn<int>("relabel");
    QTest::addColumn<QString>("boxName");
    QTest::newRow("restyle") << false << 1 << QString();
    QTest::newRow("rebuild, symbols rebuilt") << true << 4 << QString();
    // Without node labels, whose pass would remove the record of the hidden
    // node's name again.
    QTest::newRow("box of a hidden node's name") << false << 2 << QStringLiteral("N4");
    QTest::newRow("box of its own name") << true << 1 << QStringLiteral("B1");
}

void TestNetUpdate::redrawLeavesTheIndexAsBuiltAfresh()
{
    QFETCH(bool, rebuild);
    QFETCH(int, relabel);
    QFETCH(QString, boxName);
    ViewFixture f;
    // A node on a hidden layer loses its record in the nodes' pass; a box
    // of its name makes one again afterwards.
    f.data.nodes.at(QStringLiteral("N4"))[QStringLiteral("vis.layerhidden")] = QString();
    if (!boxName.isEmpty()) {
        element box;
        box[keyName] = boxName;
        box[keyType] = QStringLiteral("tBox");
        box[keyX] = QStringLiteral("10");
        box[keyY] = QStringLiteral("10");
        box[keyVis] = QStringLiteral("on");
        f.data.tBoxes.insertUnique(boxName, box);
    }
    f.engine().updatePlot(rebuild, 1, relabel);

    const DrawnIndex &kept = f.engine().drawnIndex();
    DrawnIndex fresh;
    fresh.current(f.data, f.items());
    QCOMPARE(kept.nodes().size(), fresh.nodes().size());
    QCOMPARE(kept.edges().size(), fresh.edges().size());
    for (std::size_t i = 0; i < kept.nodes().size(); ++i) {
        QCOMPARE(*kept.nodes()[i].name, *fresh.nodes()[i].name);
        QCOMPARE(kept.nodes()[i].record, fresh.nodes()[i].record);
        QCOMPARE(kept.nodes()[i].record, f.items().find(*kept.nodes()[i].name));
    }
    for (std::size_t i = 0; i < kept.edges().size(); ++i) {
        QCOMPARE(*kept.edges()[i].name, *fresh.edges()[i].name);
        QCOMPARE(kept.edges()[i].record, f.items().find(*kept.edges()[i].name));
        QCOMPARE(kept.edges()[i].flags, fresh.edges()[i].flags);
    }
    QVERIFY(!f.items().find(QStringLiteral("HID")));
    QCOMPARE(f.items().find(QStringLiteral("N4")) != nullptr, boxName == QLatin1String("N4"));
}

// A redraw reads the model as it is now: a moved node moves the curves of
// its edges, an edge given other ends is drawn between them.
void TestNetUpdate::redrawReadsChangedCoordinatesAndEnds()
{
    ViewFixture f;
    f.engine().pixtest();
    QCOMPARE(recordOf(f, "P1")->curve->sample(1), QPointF(100, 0));

    f.data.nodes.at(QStringLiteral("N2"))[keyX] = QStringLiteral("120");
    f.data.edges.at(QStringLiteral("P3"))[keyNode2] = QStringLiteral("N1");
    f.engine().updatePlot(false, 1, 1);
    QCOMPARE(recordOf(f, "P1")->curve->sample(1), QPointF(120, 0));
    QCOMPARE(recordOf(f, "P2")->curve->sample(0), QPointF(120, 0));
    QCOMPARE(recordOf(f, "P3")->curve->sample(1), QPointF(0, 0));
    // The symbol of the node and the arrow of its edge follow.
    QCOMPARE(recordOf(f, "N2")->symbol->value(), QPointF(120, 0));
    QCOMPARE(recordOf(f, "P1")->arrow->endPoint2, QPointF(120, 0));
    const DrawnIndex &index = f.engine().drawnIndex();
    for (const DrawnEdge &e : index.edges()) {
        if (*e.name == QLatin1String("P3")) {
            QCOMPARE(QPointF(e.x2, e.y2), QPointF(0, 0));
            QCOMPARE(*index.nodes()[size_t(e.node2)].name, QStringLiteral("N1"));
        }
    }
}

QTEST_MAIN(TestNetUpdate)
#include "tst_netupdate.moc"
