// The sub-network window: the elements it copies, its tool bar, its size
// across windows and the forwarding of its picker; the main window's
// element actions, its popup menu and the View menu.

#include "app/netdata_viewsub.h"
#include "app/tarvoviewer.h"

#include "docks/tarvonetlayerseditor.h"
#include "docks/tarvopropviewer.h"
#include "docks/tarvovectable.h"
#include "colorbar.h"
#include "filemenu.h"
#include "logcapture.h"
#include "model/keys.h"
#include "plot/netpicker.h"
#include "plot/netplot.h"
#include "plot/netsvgmarker.h"
#include "plot/netupdate.h"
#include "plot/netviscontrol.h"
#include "plot/plotitems.h"
#include "plot/plotsettings.h"
#include "plot/qwtfastplot.h"
#include "plot/selection.h"
#include "plot/subnetupdate.h"
#include "wiringcheck.h"

#include <QtTest>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QActionGroup>
#include <QCheckBox>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <qwt_color_map.h>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_widget.h>
#include <qwt_symbol.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString kDemoScen = QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1/scen1/scen1.scen");

void addNode(NetData &net, const QString &name, double x, double y)
{
    element &e = net.nodes[name];
    e[keyName] = name;
    e[keyType] = QStringLiteral("n");
    e[keyX] = QString::number(x);
    e[keyY] = QString::number(y);
}

void addEdge(NetData &net, const QString &name, const QString &type, const QString &n1,
             const QString &n2)
{
    element &e = net.edges[name];
    e[keyName] = name;
    e[keyType] = type;
    e[keyNode1] = n1;
    e[keyNode2] = n2;
}

// S1 holds S1|c7 (between two outside nodes), S1|x with the outside edge E9
// to Z, the drive S1|d, the edge S1|e5 to a node the model does not hold, the nested
// sub-network S1|S2 and a box; S10 and T are other sub-networks.
void fillFixture(NetData &net)
{
    addNode(net, QStringLiteral("A"), 0, 0);
    addNode(net, QStringLiteral("B"), 10, 0);
    addNode(net, QStringLiteral("Z"), 20, 10);
    addNode(net, QStringLiteral("S1|x"), 10, 10);
    addNode(net, QStringLiteral("S1|y"), 15, 15);
    addNode(net, QStringLiteral("S10|q"), 30, 30);
    // A drive of S1: a node that no edge ends at.
    addNode(net, QStringLiteral("S1|d"), 12, 12);
    net.nodes[QStringLiteral("S1|d")][keyType] = QStringLiteral("d");
    addNode(net, QStringLiteral("C"), 40, 30);
    addEdge(net, QStringLiteral("S1|c7"), QStringLiteral("c"), QStringLiteral("A"), QStringLiteral("B"));
    addEdge(net, QStringLiteral("E9"), QStringLiteral("p"), QStringLiteral("Z"), QStringLiteral("s1|X"));
    addEdge(net, QStringLiteral("s1|e5"), QStringLiteral("p"), QStringLiteral("S1|y"), QStringLiteral("Ghost"));
    addEdge(net, QStringLiteral("S10|p"), QStringLiteral("p"), QStringLiteral("S10|q"), QStringLiteral("C"));
    addEdge(net, QStringLiteral("P0"), QStringLiteral("p"), QStringLiteral("A"), QStringLiteral("C"));
    element &nested = net.assembledSubnets[QStringLiteral("S1|S2")];
    nested[keyName] = QStringLiteral("S1|S2");
    nested[keyType] = QStringLiteral("SUB");
    element &other = net.assembledSubnets[QStringLiteral("S10|S3")];
    other[keyName] = QStringLiteral("S10|S3");
    element &box = net.tBoxes[QStringLiteral("S1|box")];
    box[keyName] = QStringLiteral("S1|box");
    box[keyType] = QStringLiteral("tBox");
}

const QString kDemoScen2 = QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1/scen2/scen2.scen");

// The hue the plot's colour bar shows for `v`; -1 without a bar.
int barHue(const NetPlot *plot, double v)
{
    const QwtScaleWidget *bar = plot->plot->axisWidget(QwtPlot::yRight);
    if (!bar || !bar->isColorBarEnabled() || !bar->colorMap())
        return -1;
    return bar->colorMap()->color(bar->colorBarInterval(), v).hsvHue();
}

// The colour an edge of the plot is drawn in; "" when it is not drawn.
QString edgeColor(const NetPlot *plot, const QString &name)
{
    const PlotItemRecord *r = plot->plotItems->find(name);
    return r && r->curve ? r->curve->pen().color().name() : QString();
}

// The colour a node's symbol is filled with; "" when it has none.
QString nodeColor(const NetPlot *plot, const QString &name)
{
    const PlotItemRecord *r = plot->plotItems->find(name);
    return r && r->symbol && r->symbol->symbol() ? r->symbol->symbol()->brush().color().name() : QString();
}

QStringList namesOf(const elements &container)
{
    QStringList names;
    for (const auto &entry : container)
        names << entry.first;
    return names;
}

} // namespace

class tst_netdata_viewsub : public QObject
{
    Q_OBJECT

    std::unique_ptr<WiringCheck> m_check;

private slots:
    void initTestCase() { m_check = std::make_unique<WiringCheck>(); }
    void cleanupTestCase()
    {
        QVERIFY_WIRED(*m_check);
        m_check.reset();
    }

    void collect_data()
    {
        QTest::addColumn<QString>("subnet");
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<QStringList>("edges");
        QTest::addColumn<QStringList>("subnets");
        // Edges by name or by an end node, both their end nodes (an unknown
        // one skipped), the drive, the nested sub-network; no box; S10 is
        // not S1.
        QTest::newRow("S1") << "S1"
                            << QStringList{"A", "B", "S1|d", "S1|x", "S1|y", "Z"}
                            << QStringList{"E9", "S1|c7", "s1|e5"} << QStringList{"S1|S2"};
        QTest::newRow("another letter case") << "s1"
                                             << QStringList{"A", "B", "S1|d", "S1|x", "S1|y", "Z"}
                                             << QStringList{"E9", "S1|c7", "s1|e5"}
                                             << QStringList{"S1|S2"};
        QTest::newRow("S10") << "S10" << QStringList{"C", "S10|q"} << QStringList{"S10|p"}
                             << QStringList{"S10|S3"};
        QTest::newRow("no members") << "T" << QStringList{} << QStringList{} << QStringList{};
    }

    void collect()
    {
        QFETCH(QString, subnet);
        QFETCH(QStringList, nodes);
        QFETCH(QStringList, edges);
        QFETCH(QStringList, subnets);
        NetData main;
        fillFixture(main);
        NetData out;
        collectSubnetElements(main, subnet, out);
        QCOMPARE(namesOf(out.nodes), nodes);
        QCOMPARE(namesOf(out.edges), edges);
        QCOMPARE(namesOf(out.assembledSubnets), subnets);
        QVERIFY(out.tBoxes.empty());
        // Copies, property by property.
        if (!edges.isEmpty())
            QCOMPARE(out.edges.at(edges.first()), main.edges.at(edges.first()));
    }

    // Properties are written over those already there; others stay.
    void collectWritesOver()
    {
        NetData main;
        fillFixture(main);
        NetData out;
        element &old = out.nodes[QStringLiteral("A")];
        old[keyName] = QStringLiteral("A");
        old[keyX] = QStringLiteral("99");
        old[QStringLiteral("kept")] = QStringLiteral("1");
        collectSubnetElements(main, QStringLiteral("S1"), out);
        QCOMPARE(out.nodes.at(QStringLiteral("A")).value(keyX), QStringLiteral("0"));
        QCOMPARE(out.nodes.at(QStringLiteral("A")).value(QStringLiteral("kept")), QStringLiteral("1"));
    }

    // The first window of the run opens at 400 x 300; a closed window's size
    // is the next one's.
    void windowAndItsSize()
    {
        NetData main;
        fillFixture(main);
        NetVisControl mainView(&main, QString());
        QCOMPARE(NetData_viewSub::subnetWindowSize, QSize(400, 300));

        QPointer<NetData_viewSub> first = new NetData_viewSub(QStringLiteral("S1"), &mainView);
        QCOMPARE(first->size(), QSize(400, 300));
        QCOMPARE(first->parentWidget(), static_cast<QWidget *>(mainView.netPlot()));
        QVERIFY(first->isWindow());
        QCOMPARE(first->windowTitle(), QStringLiteral("View Assembled Subnet S1"));
        // The view's network check drops the edge to the unknown node.
        QCOMPARE(namesOf(first->ownModel().edges), (QStringList{"E9", "S1|c7"}));
        QVERIFY(first->isAncestorOf(first->ownView()->netPlot()));
        // The settings are a copy with independent axes and the colour bar
        // on the right.
        const PlotSettings &s = first->ownView()->netPlot()->settings;
        QCOMPARE(s.fixAxesRatio, false);
        QCOMPARE(s.colorScalePos, 1);
        QCOMPARE(s.alphaSubnet, 0);
        QCOMPARE(s.colorFunc, mainView.netPlot()->settings.colorFunc);

        first->show();
        first->resize(520, 410);
        QVERIFY(first->close());
        QTRY_VERIFY(first.isNull());
        QCOMPARE(NetData_viewSub::subnetWindowSize, QSize(520, 410));

        QPointer<NetData_viewSub> second = new NetData_viewSub(QStringLiteral("S10"), &mainView);
        QCOMPARE(second->size(), QSize(520, 410));
        delete second.data();
        NetData_viewSub::subnetWindowSize = QSize(400, 300);
    }

    // The tool bar: texts, tool tips and starting states.
    void toolBar()
    {
        NetData main;
        fillFixture(main);
        NetVisControl mainView(&main, QString());
        NetData_viewSub window(QStringLiteral("S1"), &mainView);
        QToolBar *bar = window.toolBar();
        QCOMPARE(bar->objectName(), QStringLiteral("Configuration Actions"));
        QCOMPARE(bar->windowTitle(), QStringLiteral("Configuration Actions"));
        QCOMPARE(window.toolBarArea(bar), Qt::TopToolBarArea);
        QCOMPARE(window.labelModeButton()->popupMode(), QToolButton::MenuButtonPopup);
        QStringList modes;
        for (QAction *a : window.labelModeButton()->menu()->actions())
            modes << a->text() + (a->isChecked() ? "*" : "");
        QCOMPARE(modes, (QStringList{"selected properties*", "name only", "no label"}));
        QVERIFY(window.labelModeGroup()->isExclusive());
        QCOMPARE(window.axesAction()->text(), QStringLiteral("Independency of Axes"));
        QVERIFY(window.axesAction()->isChecked());
        QCOMPARE(window.fullSizeAction()->toolTip(), QStringLiteral("Reset View to Full Size"));
        QCOMPARE(window.gridBox()->text(), QStringLiteral("Grid"));
        QVERIFY(!window.gridBox()->isChecked());
    }

    // Three clicks return to "selected properties"; a menu entry sets its
    // mode; the axes action inverts the ratio flag.
    void labelModeAndAxes()
    {
        NetData main;
        fillFixture(main);
        NetVisControl mainView(&main, QString());
        NetData_viewSub window(QStringLiteral("S1"), &mainView);
        PlotSettings &s = window.ownView()->netPlot()->settings;
        s.label_mode = QStringLiteral("selected properties");
        auto checked = [&] { return window.labelModeGroup()->checkedAction()->text(); };

        QStringList seen;
        for (int i = 0; i < 3; ++i) {
            window.labelModeButton()->click();
            seen << s.label_mode + "/" + checked();
        }
        QCOMPARE(seen, (QStringList{"name only/name only", "no label/no label",
                                    "selected properties/selected properties"}));
        window.labelModeGroup()->actions().at(2)->trigger();
        QCOMPARE(s.label_mode, QStringLiteral("no label"));
        s.label_mode = QStringLiteral("something else");
        window.on_actionConfigure_View_triggered(QString());
        QCOMPARE(s.label_mode, QStringLiteral("selected properties"));

        window.axesAction()->trigger();
        QVERIFY(!window.axesAction()->isChecked());
        QCOMPARE(s.fixAxesRatio, true);
        window.axesAction()->trigger();
        QCOMPARE(s.fixAxesRatio, false);
    }

    // Double-clicks, picks and element actions made in the window reach the
    // main picker; the View menu is empty before the first opening.
    void mainWindowForwarding()
    {
        TarvoViewer viewer;
        QMenu *view = viewer.findChild<QMenu *>(QStringLiteral("menuView"));
        QVERIFY(view);
        emit view->aboutToShow();
        QVERIFY(view->actions().isEmpty());

        LogCapture log;
        viewer.openFile(kDemoScen);
        NetPicker &mainPicker = viewer.netVis.netPicker();
        QSignalSpy picked(&mainPicker, &NetPicker::elementPicked);
        QSignalSpy doubled(&mainPicker, &NetPicker::elementDoubleClicked);
        QSignalSpy acted(&mainPicker, &NetPicker::elementAction);

        viewer.connectPlotSignals(); // a second time: nothing more
        emit mainPicker.elementAction(QStringLiteral("CS2"), NetPicker::Show);
        QList<NetData_viewSub *> windows = viewer.netVis.netPlot()->findChildren<NetData_viewSub *>();
        QCOMPARE(windows.size(), 1);
        NetData_viewSub *window = windows.first();
        QCOMPARE(window->windowTitle(), QStringLiteral("View Assembled Subnet CS2"));
        QVERIFY(window->isVisible());
        QVERIFY(!window->ownModel().edges.empty());
        // The compressor units' drives come along: the window's network
        // check finds every reference.
        QVERIFY(window->ownModel().nodes.count(QStringLiteral("CS2|DA")));
        QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Check with findings!")), 0);
        // Shown, the window has fitted its view to its canvas: the units'
        // compressor symbols are long enough to show, and so their drives.
        PlotItems *drawn = window->ownView()->netPlot()->plotItems;
        for (const char *unit : {"CS2|C_A", "CS2|C_B", "CS2|DA", "CS2|DB"}) {
            const PlotItemRecord *r = drawn->find(QString::fromLatin1(unit));
            QVERIFY2(r && r->svg && r->svg->isVisible(), unit);
        }
        acted.clear();

        emit window->picker()->elementPicked(QStringLiteral("CS2|A1"));
        emit window->picker()->elementDoubleClicked(QStringLiteral("CS2|A1"));
        emit window->picker()->elementAction(QStringLiteral("C_main"), NetPicker::EditProperties);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(0).toString(), QStringLiteral("CS2|A1"));
        QCOMPARE(doubled.count(), 1);
        QCOMPARE(acted.count(), 1);

        // Every Show opens one more window.
        emit mainPicker.elementAction(QStringLiteral("CS2"), NetPicker::Show);
        QCOMPARE(viewer.netVis.netPlot()->findChildren<NetData_viewSub *>().size(), 2);

        // The View menu: the docks under "Dock Widgets", sorted.
        emit view->aboutToShow();
        const QList<QAction *> entries = view->actions();
        QVERIFY(entries.size() > 1);
        QVERIFY(entries.first()->isSeparator());
        QCOMPARE(entries.first()->text(), QStringLiteral("Dock Widgets"));
        QStringList docks;
        for (int i = 1; i < entries.size() && !entries.at(i)->isSeparator(); ++i)
            docks << entries.at(i)->text();
        QStringList sorted = docks;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(docks, sorted);
        QVERIFY(docks.size() >= 2);
    }

    // The demo's metering station MS1, a plain sub-network between Town2
    // and Town3, is drawn closed with the symbol that its svg_symbols.csv
    // names, in the middle of its pins; "Zoom and Center" shows it.
    void demoMeteringStation()
    {
        TarvoViewer viewer;
        viewer.resize(1600, 1000);
        viewer.show();
        viewer.openFile(kDemoScen);
        NetUpdate &engine = viewer.netVis.netUpdate();
        const auto it = engine.subnetRecords.find(QStringLiteral("MS1"));
        QVERIFY(it != engine.subnetRecords.end());
        const SubnetRecord &r = it->second;
        QVERIFY(!r.open);
        QCOMPARE(r.icon, QStringLiteral(":/iconsNetSymbols/svg VORN/network_symbols/m.svg"));
        QVERIFY(r.svgMarker);
        QCOMPARE(r.svgMarker->symbolFile, r.icon);
        QVERIFY(r.svgMarker->isVisible());
        QCOMPARE(r.svgMarker->position, QPointF(61000, 16000));
        QVERIFY(r.svgMarker->size > 3.0);
        // The symbol lies inside the view.
        QVERIFY(viewer.netVis.netPlot()->axesRect().contains(r.svgMarker->position));

        Selection &sel = viewer.netVis.selection();
        sel.clear();
        sel.selectedSubnets.insert(QStringLiteral("MS1"));
        sel.current = QStringLiteral("MS1");
        // Centred on its first edge MS1|P1, the drawn symbol in view.
        const QRectF target = engine.zoomToElement();
        QVERIFY(std::abs(target.center().x() - 61750) < 1e-6);
        QVERIFY(std::abs(target.center().y() - 16000) < 1e-6);
        QVERIFY(target.contains(r.svgMarker->position));
    }

    // The demo as ./run.sh shows it, at the window's starting size and
    // larger: once the window is laid out, a sub-network symbol is drawn
    // exactly when it fits its sub-network at the scale on screen, and
    // clicks on the metering station's symbol, on the compressor station's
    // and on empty plot leave both symbols as they are.
    void demoSymbolsStayAfterClicks_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("starting size") << QSize();
        QTest::newRow("large") << QSize(1900, 1040);
    }

    void demoSymbolsStayAfterClicks()
    {
        QFETCH(QSize, size);
        TarvoViewer viewer;
        if (size.isValid())
            viewer.resize(size);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        viewer.openFile(kDemoScen);
        NetPlot *plot = viewer.netVis.netPlot();
        NetUpdate &engine = viewer.netVis.netUpdate();
        QWidget *canvas = plot->plot->canvas();
        // The docks take their room; the pixel test after that is done.
        QTRY_VERIFY(!engine.labelTimer.isActive() && !engine.noLabelTimer.isActive());

        const SubnetRecordMap &records = engine.subnetRecords;
        auto svgOf = [&](const char *name) -> NetSVGMarker * {
            const auto it = records.find(QString::fromLatin1(name));
            return it == records.end() ? nullptr : it->second.svgMarker;
        };
        QVERIFY(svgOf("MS1") && svgOf("CS2"));
        // What is drawn of both symbols.
        auto drawn = [&] {
            QStringList state;
            for (const char *name : {"MS1", "CS2"}) {
                const NetSVGMarker *svg = svgOf(name);
                state << QStringLiteral("%1 %2 %3")
                             .arg(QLatin1String(name))
                             .arg(svg->isVisible() ? "shown" : "hidden")
                             .arg(svg->size);
            }
            return state.join(QStringLiteral(", "));
        };
        QVERIFY2(svgOf("MS1")->isVisible() && svgOf("MS1")->size > 3.0, qPrintable(drawn()));
        // The compressor station's symbol (20 pixels) fits between its pins
        // only when they lie that far apart on screen.
        double xs = 0, ys = 0;
        plot->pixelScale(xs, ys);
        const SubnetRecord &cs2 = records.at(QStringLiteral("CS2"));
        const double cs2Px = (cs2.xMax - cs2.xMin) * xs + (cs2.yMax - cs2.yMin) * ys;
        const bool cs2Fits = cs2Px >= 20.0;
        QVERIFY2(svgOf("CS2")->isVisible() == cs2Fits, qPrintable(drawn()));
        const QString before = drawn();

        const QPoint ms1 = plot->transform(svgOf("MS1")->position).toPoint();
        const QPoint cs2At = plot->transform(svgOf("CS2")->position).toPoint();
        // Below the network: nothing there.
        const QPoint empty(canvas->width() / 2, canvas->height() - 10);
        const QList<QPair<QPoint, QString>> clicks{{ms1, QStringLiteral("MS1")},
                                                   {cs2At, QStringLiteral("CS2")},
                                                   {empty, QString()}};
        for (const auto &click : clicks) {
            QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, click.first);
            QCOMPARE(viewer.netVis.selection().current, click.second);
            QCOMPARE(drawn(), before);
        }
    }

    // The demo's metering station MS1 is a plain sub-network: "hide all" in
    // the layers editor hides its symbol and its dashed pin lines with its
    // members, a click where it stood picks nothing, and "show all" brings
    // it back.
    void demoMeteringStationFollowsTheLayers()
    {
        TarvoViewer viewer;
        viewer.resize(1900, 1040);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        viewer.openFile(kDemoScen);
        NetPlot *plot = viewer.netVis.netPlot();
        NetUpdate &engine = viewer.netVis.netUpdate();
        QTRY_VERIFY(!engine.labelTimer.isActive() && !engine.noLabelTimer.isActive());
        const SubnetRecordMap &records = engine.subnetRecords;
        auto ms1 = [&]() -> const SubnetRecord & { return records.at(QStringLiteral("MS1")); };
        // What is drawn of MS1: its symbol and its pin lines.
        auto drawnParts = [&] {
            QStringList parts;
            if (ms1().svgMarker && ms1().svgMarker->isVisible())
                parts << QStringLiteral("symbol");
            for (const QwtPlotCurve *pin : ms1().pinCurves)
                if (pin->isVisible())
                    parts << QStringLiteral("pin line");
            for (const QwtPlotItem *item : {static_cast<const QwtPlotItem *>(ms1().symbolMarker),
                                            static_cast<const QwtPlotItem *>(ms1().frameCurve),
                                            static_cast<const QwtPlotItem *>(ms1().labelMarker)})
                if (item && item->isVisible())
                    parts << QStringLiteral("marker or frame");
            for (const char *edge : {"P_M0", "MS1|P1"}) {
                const PlotItemRecord *r = plot->plotItems->find(QString::fromLatin1(edge));
                if (r && r->curve && r->curve->isVisible())
                    parts << QString::fromLatin1(edge);
            }
            return parts;
        };
        QCOMPARE(drawnParts().join(QStringLiteral(", ")), QStringLiteral("symbol, pin line, pin line, P_M0"));
        const QPoint at = plot->transform(ms1().svgMarker->position).toPoint();
        QWidget *canvas = plot->plot->canvas();

        auto *layers = viewer.findWidget<TarvoNetLayersEditor>();
        QVERIFY(layers);
        auto *hideAll = layers->findChild<QAbstractButton *>(QStringLiteral("toolButtonHideAll"));
        auto *showAll = layers->findChild<QAbstractButton *>(QStringLiteral("toolButtonShowAll"));
        QVERIFY(hideAll && showAll);
        QTest::mouseClick(hideAll, Qt::LeftButton);
        QTRY_VERIFY(!engine.labelTimer.isActive() && !engine.noLabelTimer.isActive());
        QCOMPARE(drawnParts().join(QStringLiteral(", ")), QString());
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(viewer.netVis.selection().current, QString());
        QCOMPARE(drawnParts().join(QStringLiteral(", ")), QString());

        QTest::mouseClick(showAll, Qt::LeftButton);
        QTRY_VERIFY(!engine.labelTimer.isActive() && !engine.noLabelTimer.isActive());
        QCOMPARE(drawnParts().join(QStringLiteral(", ")), QStringLiteral("symbol, pin line, pin line, P_M0"));
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(viewer.netVis.selection().current, QStringLiteral("MS1"));
    }

    // New windows open wholly on the screen of the main window, in its
    // available area: a sub-network window, the value table and a metadata
    // table, with the main window where it is at its starting size and near
    // the screen's lower right corner.
    void newWindowsOnTheScreen_data()
    {
        QTest::addColumn<QPoint>("corner"); // of the main window; null: where it opens
        QTest::newRow("where it opens") << QPoint();
        QTest::newRow("near the lower right corner") << QPoint(-1, -1);
    }

    void newWindowsOnTheScreen()
    {
        QFETCH(QPoint, corner);
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect room = screen->availableGeometry();
        TarvoViewer viewer;
        if (!corner.isNull()) {
            viewer.resize(room.width() / 2, room.height() / 2);
            viewer.move(room.right() - room.width() / 2 + 50, room.bottom() - room.height() / 2 + 50);
        }
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        viewer.openFile(kDemoScen);

        QList<QWidget *> opened;
        emit viewer.netVis.netPicker().elementAction(QStringLiteral("CS2"), NetPicker::Show);
        const QList<NetData_viewSub *> subnets = viewer.netVis.netPlot()->findChildren<NetData_viewSub *>();
        QCOMPARE(subnets.size(), 1);
        opened << subnets.first();
        viewer.findChild<QAction *>(QStringLiteral("actionElement_Table"))->trigger();
        QWidget *table = viewer.findWidget<TarvoVecTable>();
        QVERIFY(table);
        opened << table;
        const QList<QWidget *> before = QApplication::topLevelWidgets();
        viewer.findChild<QAction *>(QStringLiteral("actionMetadataTable"))->trigger();
        QWidget *metadata = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!before.contains(w) && w->isVisible())
                metadata = w;
        QVERIFY(metadata);
        opened << metadata;
        for (QWidget *w : qAsConst(opened)) {
            QVERIFY(QTest::qWaitForWindowExposed(w));
            QVERIFY2(room.contains(w->frameGeometry()),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 on a screen of %6x%7")
                                    .arg(w->windowTitle())
                                    .arg(w->frameGeometry().x())
                                    .arg(w->frameGeometry().y())
                                    .arg(w->frameGeometry().width())
                                    .arg(w->frameGeometry().height())
                                    .arg(room.width())
                                    .arg(room.height())));
        }
        delete metadata;
        delete table;
    }

    // The sub-network window of the demo's CS2: its nodes are coloured as
    // the window's colour bar reads their pressure.
    void subnetWindowColoursReadOnTheBar()
    {
        TarvoViewer viewer;
        viewer.openFile(kDemoScen);
        emit viewer.netVis.netPicker().elementAction(QStringLiteral("CS2"), NetPicker::Show);
        const QList<NetData_viewSub *> windows =
            viewer.netVis.netPlot()->findChildren<NetData_viewSub *>();
        QCOMPARE(windows.size(), 1);
        NetPlot *plot = windows.first()->ownView()->netPlot();
        const PlotSettings &s = plot->settings;
        QCOMPARE(s.nodeColorFunc, s.colorFunc);
        const QwtScaleWidget *bar = plot->plot->axisWidget(QwtPlot::yRight);
        QVERIFY(bar->isColorBarEnabled());

        int compared = 0;
        for (const auto &entry : windows.first()->ownModel().nodes) {
            const QString *value = findPtr(entry.second, s.colorFunc);
            const PlotItemRecord *r = plot->plotItems->find(entry.first);
            if (!value || !r || !r->symbol || !r->symbol->symbol())
                continue;
            const double v = value->toDouble();
            if (v < bar->colorBarInterval().minValue() || v > bar->colorBarInterval().maxValue())
                continue;
            const QColor fill = r->symbol->symbol()->brush().color();
            const QColor shown = bar->colorMap()->color(bar->colorBarInterval(), v);
            QVERIFY2(std::abs(fill.hsvHue() - shown.hsvHue()) <= 12,
                     qPrintable(QStringLiteral("%1 at %2: hue %3, the bar shows %4")
                                    .arg(entry.first)
                                    .arg(v)
                                    .arg(fill.hsvHue())
                                    .arg(shown.hsvHue())));
            ++compared;
        }
        QVERIFY(compared >= 3);
    }

    // File > Open of another network with a sub-network window open: the
    // window shows the new network (its elements and values the new
    // model's, its colour bar the new range as the main plot shows it, its
    // edges and nodes coloured by the new values on that bar, its own
    // label mode kept), and a click in it still fills the docks, with the
    // new network's element; where the new
    // network has no such sub-network the window closes; a file that gives
    // no network keeps the network on screen, and the window with it.
    void subnetWindowAfterAnotherOpening_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("after"); // "new network", "closed", "kept"
        // The colour property of the main plot when the window opens; ""
        // the case's own, to which the opening returns.
        QTest::addColumn<QString>("colorFunc");
        QTest::newRow("scen2 of the demo") << kDemoScen2 << "new network" << QString();
        QTest::newRow("scen2, the window coloured by another property")
            << kDemoScen2 << "new network" << QStringLiteral("t");
        QTest::newRow("a network without CS2")
            << QStringLiteral(TARVO_SOURCE_DIR "/tests/data/openroad/ws/caseA/caseA.geom") << "closed"
            << QString();
        QTest::newRow("a file that gives no network")
            << QStringLiteral(TARVO_SOURCE_DIR "/tests/data/openroad/ws/style.QSS") << "kept" << QString();
    }

    void subnetWindowAfterAnotherOpening()
    {
        QFETCH(QString, file);
        QFETCH(QString, after);
        QFETCH(QString, colorFunc);
        TarvoViewer viewer;
        viewer.resize(1200, 900);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        viewer.openFile(kDemoScen);
        if (!colorFunc.isEmpty()) {
            // The main plot turned to another property, on its range.
            PlotSettings &s = viewer.netVis.netPlot()->settings;
            s.colorFunc = colorFunc;
            s.nodeColorFunc = colorFunc;
            viewer.netData.minMax(colorFunc, s.minVal_edgeColor, s.maxVal_edgeColor, s.absColor);
            viewer.netVis.netUpdate().updatePlot(false, 1, 1);
        }
        emit viewer.netVis.netPicker().elementAction(QStringLiteral("CS2"), NetPicker::Show);
        const QList<NetData_viewSub *> windows =
            viewer.netVis.netPlot()->findChildren<NetData_viewSub *>();
        QCOMPARE(windows.size(), 1);
        QPointer<NetData_viewSub> window = windows.first();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // A window setting of its own, which the new network keeps.
        window->on_actionConfigure_View_triggered(QStringLiteral("name only"));
        NetPlot *own = window->ownView()->netPlot();
        NetPlot *main = viewer.netVis.netPlot();
        const QString pipe = QStringLiteral("CS2|S_a1");
        const QString node = QStringLiteral("CS2|A1");
        const QString key = own->settings.colorFunc;
        QCOMPARE(barRange(own), barRange(main));
        const QString rangeBefore = barRange(own);
        const QString pipeBefore = edgeColor(own, pipe);
        const QString nodeBefore = nodeColor(own, node);
        const QString valueBefore = window->ownModel().nodes.at(node).value(key);
        QVERIFY(!pipeBefore.isEmpty() && !nodeBefore.isEmpty() && !valueBefore.isEmpty());

        openThroughFileMenu(viewer, file);

        if (after == QLatin1String("closed")) {
            QVERIFY(viewer.netData.assembledSubnets.count(QStringLiteral("CS2")) == 0);
            QTRY_VERIFY(window.isNull());
            return;
        }
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("View Assembled Subnet CS2"));
        QCOMPARE(own->settings.label_mode, QStringLiteral("name only"));
        if (after == QLatin1String("kept")) {
            QCOMPARE(viewer.statusBar()->currentMessage(), QStringLiteral("Invalid Workspace"));
            QCOMPARE(barRange(own), rangeBefore);
            QCOMPARE(edgeColor(own, pipe), pipeBefore);
            QCOMPARE(nodeColor(own, node), nodeBefore);
            QCOMPARE(window->ownModel().nodes.at(node).value(key), valueBefore);
            return;
        }
        QVERIFY(viewer.windowTitle().endsWith(QLatin1String("SCEN: scen2")));
        if (colorFunc.isEmpty()) {
            // The main plot shows another range: the row tests something.
            QVERIFY(barRange(main) != rangeBefore);
            QCOMPARE(barRange(own), barRange(main));
        } else {
            // The window keeps its property; its bar spans the new
            // network's values of it.
            QCOMPARE(own->settings.colorFunc, colorFunc);
            QVERIFY(main->settings.colorFunc != colorFunc);
            double lo = 0;
            double hi = 0;
            viewer.netData.minMax(colorFunc, lo, hi, own->settings.absColor);
            const QString range = QStringLiteral("%1 .. %2").arg(lo, 0, 'f', 2).arg(hi, 0, 'f', 2);
            QVERIFY(range != rangeBefore);
            QCOMPARE(barRange(own), range);
        }
        // Every element of the window holds the new model's values.
        QVERIFY(!window->ownModel().edges.empty());
        for (const auto &entry : window->ownModel().nodes)
            QCOMPARE(entry.second.value(key), viewer.netData.nodes.at(entry.first).value(key));
        for (const auto &entry : window->ownModel().edges)
            QCOMPARE(entry.second.value(key), viewer.netData.edges.at(entry.first).value(key));
        QVERIFY(window->ownModel().nodes.at(node).value(key) != valueBefore);
        // Coloured by the new values as the bar shows them (the main plot
        // draws the closed sub-network as its symbol).
        const element &pipeNow = viewer.netData.edges.at(pipe);
        const double pipeValue = (viewer.netData.nodes.at(pipeNow.value(keyNode1)).value(key).toDouble()
                                  + viewer.netData.nodes.at(pipeNow.value(keyNode2)).value(key).toDouble())
                                 / 2;
        const double nodeValue = viewer.netData.nodes.at(node).value(key).toDouble();
        for (const auto &drawn : {qMakePair(edgeColor(own, pipe), pipeValue),
                                  qMakePair(nodeColor(own, node), nodeValue)}) {
            const int hue = QColor(drawn.first).hsvHue();
            const int shown = barHue(colorFunc.isEmpty() ? main : own, drawn.second);
            QVERIFY2(std::abs(hue - shown) <= 12,
                     qPrintable(QStringLiteral("%1 at %2: hue %3, the main bar shows %4")
                                    .arg(drawn.first)
                                    .arg(drawn.second)
                                    .arg(hue)
                                    .arg(shown)));
        }

        // A click on the window's inlet node (outside the sub-network's
        // frame) fills the docks with the new network's node.
        QTRY_VERIFY(!window->ownView()->netUpdate().labelTimer.isActive());
        const QString inlet = QStringLiteral("N_cs2_in");
        const PlotItemRecord *r = own->plotItems->find(inlet);
        QVERIFY(r && r->symbol);
        QWidget *canvas = own->plot->canvas();
        const QPoint at = own->transform(r->symbol->value()).toPoint();
        QVERIFY(canvas->rect().contains(at));
        QSignalSpy current(&viewer, &TarvoViewer::currentEleChanged);
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.at(0).at(0).toString(), inlet);
        TarvoPropViewer *props = viewer.findWidget<TarvoPropViewer>();
        QVERIFY(props);
        QCOMPARE(props->windowTitle(), QStringLiteral("Properties of N_cs2_in of type n"));
    }

    // ShowInfo: the record's text as a log line in batch mode; nothing for
    // a name that is no sub-network.
    void showInfo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shown");
        QTest::newRow("record") << "S7" << true;
        QTest::newRow("other letter case") << "s7" << true;
        QTest::newRow("no sub-network") << "P0" << false;
    }

    void showInfo()
    {
        QFETCH(QString, name);
        QFETCH(bool, shown);
        TarvoViewer viewer;
        viewer.connectPlotSignals();
        SubnetRecord record;
        record.name = QStringLiteral("S7");
        record.mainElement = QStringLiteral("S7|c1");
        viewer.netVis.netUpdate().subnetRecords.emplace(QStringLiteral("S7"), record);

        LogCapture log;
        emit viewer.netVis.netPicker().elementAction(name, NetPicker::ShowInfo);
        int found = 0;
        for (const LogCapture::Line &line : log.take()) {
            if (line.text.contains(QLatin1String("name of subnet: S7"))
                && line.text.contains(QLatin1String("main element: S7|c1")))
                ++found;
        }
        QCOMPARE(found, shown ? 1 : 0);
        QVERIFY(viewer.netVis.netPlot()->findChildren<NetData_viewSub *>().isEmpty());
    }

    // Separators go; texts ending in " Actions" are tool bars; each group
    // in code-unit order.
    void sortPopupMenu()
    {
        QMenu menu;
        QObject owner;
        for (const char *text : {"Search", "View Actions", "categories", "Element Information",
                                 "Configuration Actions", "Layers"}) {
            menu.addAction(new QAction(QString::fromLatin1(text), &owner));
            if (QString::fromLatin1(text) == QLatin1String("categories"))
                menu.addSeparator();
        }
        TarvoViewer::sortPopupMenu(&menu);
        QStringList texts;
        for (QAction *a : menu.actions())
            texts << (a->isSeparator() ? "[" + a->text() + "]" : a->text());
        QCOMPARE(texts, (QStringList{"[Dock Widgets]", "Element Information", "Layers", "Search",
                                     "categories", "[Toolbars]", "Configuration Actions",
                                     "View Actions"}));

        QMenu onlyBars;
        onlyBars.addAction(new QAction(QStringLiteral("Zoom Actions"), &owner));
        TarvoViewer::sortPopupMenu(&onlyBars);
        QCOMPARE(onlyBars.actions().size(), 2);
        QCOMPARE(onlyBars.actions().first()->text(), QStringLiteral("Toolbars"));
    }
};

QTEST_MAIN(tst_netdata_viewsub)
#include "tst_netdata_viewsub.moc"
