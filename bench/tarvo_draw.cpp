// Headless drawing benchmark: opens a workspace into a real view controller
// whose plot is shown offscreen at the canvas size, and times the drawing
// phases of its update engine against a plain-QPainter floor of the same
// picture in the same run.
//
// Usage: tarvo_draw [--size WxH] [--verbose] [--stamps] <workspace file>
//   --size WxH  canvas size in pixels (default 1600x1000)
//   --verbose   debug lines on standard error
//   --stamps    the monotonic clock (seconds, CLOCK_MONOTONIC) at the start
//               and end of every phase on standard error, with the CPU
//               seconds the main thread spent in it, as
//               "stamp <phase> <start> <end> <cpu>": with `perf record -k
//               CLOCK_MONOTONIC` a profile of one phase is
//               `perf report --time <start>,<end>`; the CPU seconds compare
//               two builds on a machine that others load as well
//
// Before the opening the plot settings get the element template rows that
// the main window's first apply of the "Configure Draw" defaults gives, so
// symbols and labels have their real sizes; the edge-colour range is set
// from the model before the graph is drawn, as the dialog's background
// computation does (outside the timing).
//
// Prints one figure a line as "name: value", in this order:
//   elements         elements in the model (all four containers)
//   items            plot items attached after the first drawing
//   read_ms          the opening's reading steps
//   read_peak_rss_mb peak resident set size of the run when the model is
//                    read and completed (sub-networks, formulas, check and
//                    repair), before the view draws it: the peak of the
//                    read, against which peak_rss_mb is judged
//   first_draw_ms    the graph's initialisation (check and repair, the
//                    first drawing of the view), then the first pixel test,
//                    painted
//   paint_ms         full view: median of five replots, each painted
//   floor_ms         full view: median of five plain-QPainter drawings
//   restyle_ms       a redraw without rebuild (updatePlot(false, 1, 1)),
//                    painted
//   zoom_ms          one zoom step in about the canvas centre, its pixel
//                    test at once, painted
//   pan_ms           a pan of a tenth of the canvas through the panner, its
//                    pixel test at once, painted
//   zoomed_paint_ms  the same as paint_ms and floor_ms with the view zoomed
//   zoomed_floor_ms  to a tenth of the network's area about its centre
//   select_all_ms    everything selected (Selection::selectAll), then the
//                    selection's outlines, painted
//   toggle_all_ms    with everything selected, a toggling pick (mode 3) of
//                    every edge and then of every node, as a rectangle over
//                    the whole network makes them, then the outlines, painted
//   pick_ms          a left click at the canvas centre in the full view
//                    (shown before): the picker walks every box, node and
//                    edge, then the outlines, painted
//   rect_ms          a rectangle over the whole view in the pick mouse
//                    mode: every element passed to the selection, then
//                    every outline drawn, painted
//   table_ms         a value table's update on the category that the
//                    search fills by default (property "^name$": one row
//                    per element), its window built before
//   numsort_ms       that table's numeric sort
//   search_dock_ms   the search dock's whole search as after an opening:
//                    the element search over every element, the rows into
//                    the tree, sorting, the fromSearch category and the last
//                    searches
//   layers_ms        the layers editor over the model with "vis.layer" set in
//                    memory to one of 100 values on every element: counting
//                    and filling its table, then hide all and show all (the
//                    editor draws nothing)
//   subnet_view_ms   the sub-network window of the first sub-network the
//                    drawing knows: its elements collected from the model,
//                    drawn and shown, then closed and deleted; -1 without
//                    sub-networks (gen_workspace --subnets K makes them)
//   clear_ms         the graph's reset (model emptied, items deleted); the
//                    model's elements are freed by the disposal worker
//                    after it
//   item_kb          memory the drawing adds, per element (KiB): the growth
//                    of the heap in use over the first drawing
//   peak_rss_mb      peak resident set size of the run
//   open_ms          the main window's opening of the file (openFile), timed
//                    around the call; a real TarvoViewer without file
//                    argument, built after the phases above released their
//                    model (the disposal worker has freed it): an opening
//                    into a process whose heap holds what a network freed
//   ranges_ms        the value ranges of all catalogued properties over the
//                    window's model, computed from its snapshot (the
//                    background task's work; the opening's own task is
//                    cancelled first)
//   ranges_gui_ms    the GUI thread's share of that computation: taking the
//                    snapshot of the model and taking the result over into
//                    the Configure Draw dialog's maps
// A file that gives no case ends with "Invalid Workspace" on standard error
// and status 1.

#include "app/netdata_viewsub.h"
#include "app/tarvoviewer.h"
#include "app/valueranges.h"
#include "app/viewfuncdialog.h"
#include "docks/tarvonetlayerseditor.h"
#include "benchsupport.h"
#include "docks/catmap.h"
#include "docks/tarvovectable.h"
#include "docks/tarvonetobjectcats.h"
#include "docks/tarvosearch.h"
#include "loading/openworkspace.h"
#include "loading/tarvoworkspace.h"
#include "model/keys.h"
#include "model/modeldisposal.h"
#include "model/netdata.h"
#include "plot/netpicker.h"
#include "plot/netplot.h"
#include "plot/netupdate.h"
#include "plot/netviscontrol.h"
#include "plot/plotitems.h"
#include "plot/plotsettings.h"
#include "plot/qwtfastplot.h"
#include "plot/selection.h"
#include "services/tarvogeneralprops.h"
#include "services/units.h"

#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_panner.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QStatusBar>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

using namespace bench;

namespace {

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Whether the phases' clock stamps are written (--stamps).
bool stamps = false;

double clockSeconds(clockid_t clock)
{
    timespec ts;
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The start of a phase: wall clock and the main thread's CPU clock.
struct PhaseStart
{
    double wall = clockSeconds(CLOCK_MONOTONIC);
    double cpu = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
};

void stamp(const char *phase, const PhaseStart &start)
{
    if (stamps)
        std::fprintf(stderr, "stamp %s %.6f %.6f %.6f\n", phase, start.wall,
                     clockSeconds(CLOCK_MONOTONIC), clockSeconds(CLOCK_THREAD_CPUTIME_ID) - start.cpu);
}

// What the floor draws: the visible lines and symbols as flat arrays.
struct FloorEdge
{
    double x1, y1, x2, y2;
    int pen;
};

struct FloorNode
{
    double x, y;
    int look;
};

struct Options
{
    QString file;
    QSize size = QSize(1600, 1000);
};

// The element template rows that the "Configure Draw" dialog's defaults give
// at the main window's first apply: one row per element type with its symbol
// size and label look, and the type's embedded symbol as icon.
void applyTypeRowDefaults(PlotSettings &settings)
{
    QStringList edgeTypes, edgeLabels, otherTypes, otherLabels;
    NetData::getTypesAndLabels(edgeTypes, edgeLabels, otherTypes, otherLabels);
    PlotSettings::TemplateRows rows;
    PlotSettings::TemplateTexts icons;
    auto addRow = [&](const QString &label, const QString &type, int size, bool edge) {
        const bool tBox = !edge && type.compare(QLatin1String("tBox"), Qt::CaseInsensitive) == 0;
        const bool subBox =
            !edge && type.compare(QLatin1String("subBox"), Qt::CaseInsensitive) == 0;
        QStringList row;
        row << label << type << QString::number(size) << QString() << QStringLiteral("(name)")
            << (tBox ? QStringLiteral("#55aa00")
                     : subBox ? QStringLiteral("lightblue") : QStringLiteral("#000000"))
            << (tBox ? QStringLiteral("lightgray") : subBox ? QStringLiteral("#646464") : QString())
            << (subBox ? QStringLiteral("180") : QStringLiteral("127"))
            << (tBox || subBox ? QStringLiteral("lightgray") : QString())
            << (edge ? QStringLiteral("127")
                     : tBox ? QStringLiteral("50") : subBox ? QStringLiteral("150") : QString())
            << (tBox || subBox ? QStringLiteral("Calibri,8,-1,5,50,1,0,0,0,0") : QString());
        rows[type] = row;
        icons[type] = netSymbolIconPath + type + QStringLiteral(".svg");
    };
    for (int i = 0; i < edgeTypes.size(); ++i)
        addRow(edgeLabels.value(i), edgeTypes.at(i), settings.symMag, true);
    for (int i = 0; i < otherTypes.size(); ++i) {
        const QString &type = otherTypes.at(i);
        const QString label = otherLabels.value(i);
        int size = int(settings.symMag * 0.5);
        if (label.contains(QLatin1String("internal"), Qt::CaseInsensitive))
            size = settings.nodeMag;
        else if (type == QLatin1String("sub"))
            size = settings.symMag;
        addRow(label, type, size, false);
    }
    settings.setTemplatesSizeLabel(rows, icons);
}

// The view controller of the benchmark: times its graph's initialisation and
// measures the heap it adds.
class BenchControl : public NetVisControl
{
public:
    using NetVisControl::NetVisControl;

    // The opening completes the model on a data side of its own (sub-networks,
    // formulas, the network check and its repair) before it hands the model
    // to the view, which draws it here.
    void drawGraph() override
    {
        readPeakRssMb = peakRssMb();
        initStart = PhaseStart();
        heapBefore = heapInUseMb();
        QElapsedTimer timer;
        timer.start();
        // The edge-colour range comes from outside the engine: the
        // "Configure Draw" dialog computes it from the model (not timed).
        PlotSettings &s = netPlot()->settings;
        netData->minMaxEdges(s.colorFunc, s.minVal_edgeColor, s.maxVal_edgeColor, s.absColor);
        timer.restart();
        NetVisControl::drawGraph();
        initMs = msSince(timer);
    }

    double heapBefore = 0.0;
    double initMs = 0.0;
    double readPeakRssMb = 0.0;
    PhaseStart initStart;
};

class DrawBench
{
public:
    explicit DrawBench(const Options &options)
        : m_options(options), m_control(&m_model, QString())
    {
    }

    using Phase = bool (DrawBench::*)();
    struct PhaseEntry
    {
        const char *name;
        Phase run;
    };
    static const std::vector<PhaseEntry> &phases()
    {
        static const std::vector<PhaseEntry> table = {
            {"open and first draw", &DrawBench::openAndFirstDraw},
            {"full view", &DrawBench::fullView},
            {"restyle", &DrawBench::restyle},
            {"zoom step", &DrawBench::zoomStep},
            {"pan", &DrawBench::pan},
            {"zoomed view", &DrawBench::zoomedView},
            {"labels", &DrawBench::labels},
            {"select all", &DrawBench::selectAll},
            {"toggle all", &DrawBench::toggleAll},
            {"pick", &DrawBench::pick},
            {"rectangle", &DrawBench::rectangle},
            {"value table", &DrawBench::valueTable},
            {"search dock", &DrawBench::searchDock},
            {"layers", &DrawBench::layers},
            {"sub-network window", &DrawBench::subnetView},
            {"clear", &DrawBench::clear},
        };
        return table;
    }

    void figure(const char *name, double value, int decimals = 1)
    {
        std::printf("%s: %.*f\n", name, decimals, value);
        std::fflush(stdout);
    }

private:
    NetPlot *netPlot() { return m_control.netPlot(); }
    NetUpdate &engine() { return m_control.netUpdate(); }
    QwtFastPlot *plot() { return netPlot()->plot; }
    QWidget *canvas() { return plot()->canvas(); }

    // --- phases -----------------------------------------------------------

    bool openAndFirstDraw()
    {
        showPlot();
        applyTypeRowDefaults(netPlot()->settings);

        OpenWorkspaceTimes times;
        if (!openWorkspace(m_options.file, m_workspace, m_control, &times)) {
            std::fprintf(stderr, "Invalid Workspace\n");
            return false;
        }
        m_elements = m_model.nodes.size() + m_model.edges.size() + m_model.tBoxes.size()
                     + m_model.assembledSubnets.size();
        figure("elements", double(m_elements), 0);

        QElapsedTimer timer;
        timer.start();
        engine().pixtest();
        paintedReplot();
        // The completion's initialisation and the view's first drawing, as the
        // opening timed them, then the first pixel test.
        const double firstDrawMs = double(times.initMs) + msSince(timer);
        stamp("first draw", m_control.initStart);

        const double perElement = m_elements ? 1024.0 / double(m_elements) : 0.0;
        m_itemKb = (heapInUseMb() - m_control.heapBefore) * perElement;
        figure("items", double(plot()->itemList().size()), 0);
        figure("read_ms", double(times.readMs));
        figure("read_peak_rss_mb", m_control.readPeakRssMb);
        figure("first_draw_ms", firstDrawMs);
        m_fullView = netPlot()->axesRect();
        return true;
    }

    bool fullView()
    {
        collectFloor();
        timeView("paint_ms", "floor_ms");
        return true;
    }

    bool restyle()
    {
        QElapsedTimer timer;
        timer.start();
        engine().updatePlot(false, 1, 1);
        paintedReplot();
        figure("restyle_ms", msSince(timer));
        return true;
    }

    // One wheel step in about the middle of the canvas.
    bool zoomStep()
    {
        const QPointF centre =
            netPlot()->invTransform(QPointF(canvas()->width() / 2, canvas()->height() / 2));
        QElapsedTimer timer;
        timer.start();
        netPlot()->zoomOneStepIn(centre);
        engine().pixtest();
        paintedReplot();
        figure("zoom_ms", msSince(timer));
        return true;
    }

    // The panner moves the scales by a tenth of the canvas width, replots
    // and reports the move; the pixel test it asks for runs at once.
    bool pan()
    {
        const int dx = canvas()->width() / 10;
        QElapsedTimer timer;
        timer.start();
        for (int axis : {int(QwtPlot::xBottom), int(QwtPlot::yLeft)}) {
            const QwtScaleMap map = plot()->canvasMap(axis);
            const double shift = axis == QwtPlot::xBottom ? -dx : 0;
            const double p1 = map.transform(map.s1()) + shift;
            const double p2 = map.transform(map.s2()) + shift;
            plot()->setAxisScale(axis, map.invTransform(p1), map.invTransform(p2));
        }
        plot()->replot();
        emit netPlot()->panner->panned(dx, 0);
        runPendingPixtest();
        paintedReplot();
        figure("pan_ms", msSince(timer));
        return true;
    }

    bool zoomedView()
    {
        // A tenth of the area: each side divided by the root of ten.
        const double f = 1.0 / std::sqrt(10.0);
        const QPointF c = m_fullView.center();
        const QSizeF size(m_fullView.width() * f, m_fullView.height() * f);
        plot()->setAxisScale(QwtPlot::xBottom, c.x() - size.width() / 2, c.x() + size.width() / 2);
        plot()->setAxisScale(QwtPlot::yLeft, c.y() - size.height() / 2, c.y() + size.height() / 2);
        timeView("zoomed_paint_ms", "zoomed_floor_ms");
        return true;
    }

    // Label placement in a window at the lower-left corner of the network,
    // 20 mean edge lengths wide: on a generated grid that is the same extent
    // at every size, so the candidates stay the same and only the passes
    // over all elements grow.
    bool labels()
    {
        double xmin, xmax, ymin, ymax, minDx, minDy;
        engine().networkBounds(xmin, xmax, ymin, ymax, minDx, minDy);
        double total = 0.0;
        for (const auto &entry : m_model.edges) {
            const element &n1 = m_model.nodes.at(entry.second.at(keyNode1));
            const element &n2 = m_model.nodes.at(entry.second.at(keyNode2));
            total += std::hypot(n2.at(keyX).toDouble() - n1.at(keyX).toDouble(),
                                n2.at(keyY).toDouble() - n1.at(keyY).toDouble());
        }
        const double mean = m_model.edges.empty() ? 1000.0 : total / double(m_model.edges.size());
        const double width = 20.0 * mean;
        const double height = width * canvas()->height() / std::max(1, canvas()->width());
        plot()->setAxisScale(QwtPlot::xBottom, xmin, xmin + width);
        plot()->setAxisScale(QwtPlot::yLeft, ymin, ymin + height);
        plot()->replot();

        const QString key = QStringLiteral("perform label placement");
        const QString before = tarvoGeneralProps::get(key);
        tarvoGeneralProps::set(key, QStringLiteral("always"));
        QElapsedTimer timer;
        timer.start();
        engine().pixtest();
        paintedReplot();
        figure("labels_ms", msSince(timer));
        tarvoGeneralProps::set(key, before);

        int placed = 0;
        for (const auto &entry : engine().items->records) {
            if (entry.second.label.made() && entry.second.label.made()->isVisible())
                ++placed;
        }
        figure("labels_placed", double(placed), 0);
        return true;
    }

    bool selectAll()
    {
        Selection &sel = m_control.selection();
        QElapsedTimer timer;
        timer.start();
        sel.selectAll();
        engine().updateSelectionMarkers(false, false);
        paintedReplot();
        figure("select_all_ms", msSince(timer));
        return true;
    }

    bool layers()
    {
        int i = 0;
        m_model.forEachElement(15, [&](element &e) {
            e[QStringLiteral("vis.layer")] = QStringLiteral("layer%1").arg(i++ % 100);
        });
        QElapsedTimer timer;
        timer.start();
        TarvoNetLayersEditor editor(&m_model, &m_control.selection());
        editor.setAllLayersVisible(false);
        editor.setAllLayersVisible(true);
        figure("layers_ms", msSince(timer));
        return true;
    }

    bool toggleAll()
    {
        Selection &sel = m_control.selection();
        sel.selectAll();
        QElapsedTimer timer;
        timer.start();
        sel.mode = Selection::RectangleToggle;
        sel.resetCursor();
        for (auto it = m_model.edges.begin(); it != m_model.edges.end(); ++it)
            sel.pick(m_model.nodes.end(), it, m_model.tBoxes.end(), QString());
        for (auto it = m_model.nodes.begin(); it != m_model.nodes.end(); ++it)
            sel.pick(it, m_model.edges.end(), m_model.tBoxes.end(), QString());
        sel.mode = Selection::Idle;
        engine().updateSelectionMarkers(false, false);
        paintedReplot();
        figure("toggle_all_ms", msSince(timer));
        return true;
    }

    // The full view again, nothing selected, painted (outside the timing):
    // what the user sees before the click.
    void fullViewUnselected()
    {
        plot()->setAxisScale(QwtPlot::xBottom, m_fullView.left(), m_fullView.right());
        plot()->setAxisScale(QwtPlot::yLeft, m_fullView.top(), m_fullView.bottom());
        plot()->replot();
        Selection &sel = m_control.selection();
        sel.clear();
        sel.resetCursor();
        sel.mode = Selection::Idle;
        engine().updateSelectionMarkers(false, false);
        paintedReplot();
    }

    bool pick()
    {
        fullViewUnselected();
        const QPointF centre(canvas()->width() / 2, canvas()->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, centre, canvas()->mapToGlobal(centre.toPoint()),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QElapsedTimer timer;
        timer.start();
        m_control.netPicker().pickAt(&press);
        // The pick asks for the picture it needs; the canvas paints it.
        canvas()->repaint();
        figure("pick_ms", msSince(timer));
        netPlot()->plotItems->hideRectCurve();
        return true;
    }

    bool rectangle()
    {
        fullViewUnselected();
        const QRectF view = netPlot()->axesRect();
        const double x[5] = {view.left(), view.right(), view.right(), view.left(), view.left()};
        const double y[5] = {view.top(), view.top(), view.bottom(), view.bottom(), view.top()};
        netPlot()->plotItems->setRectCurve(x, y);
        Selection &sel = m_control.selection();
        sel.mode = Selection::Rectangle;
        QElapsedTimer timer;
        timer.start();
        m_control.netPicker().finishRectSelection();
        paintedReplot();
        figure("rect_ms", msSince(timer));
        sel.mode = Selection::Idle;
        return true;
    }

    // The categories dock sends "fromSearch" with the property "^name$"
    // until a search rewrites it.
    bool valueTable()
    {
        CatRecord fromSearch;
        fromSearch.prop = QStringLiteral("^name$");
        CatMap cats;
        cats.insert(QStringLiteral("fromSearch"), fromSearch);
        auto *table = new TarvoVecTable(QString(), &m_model, 0, &m_control.selection());
        table->on_updateCats(cats);

        QElapsedTimer timer;
        timer.start();
        table->on_showCat(QStringLiteral("fromSearch"));
        figure("table_ms", msSince(timer));
        timer.restart();
        table->on_pushButtonTryNumSort_clicked();
        figure("numsort_ms", msSince(timer));
        delete table;
        return true;
    }

    bool searchDock()
    {
        TarvoNetObjectCats cats;
        TarvoSearch dock(&m_model);
        dock.setObjectCats(&cats);
        QElapsedTimer timer;
        timer.start();
        dock.on_pushButton_search_clicked();
        figure("search_dock_ms", msSince(timer));
        return true;
    }

    bool subnetView()
    {
        const SubnetRecordMap &records = engine().subnetRecords;
        if (records.empty()) {
            figure("subnet_view_ms", -1.0);
            return true;
        }
        const QString name = records.begin()->first;
        QElapsedTimer timer;
        timer.start();
        auto *window = new NetData_viewSub(name, &m_control);
        window->show();
        QApplication::processEvents();
        window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        figure("subnet_view_ms", msSince(timer));
        return true;
    }

    bool clear()
    {
        QElapsedTimer timer;
        timer.start();
        m_control.resetGraph();
        figure("clear_ms", msSince(timer));
        figure("item_kb", m_itemKb, 2);
        figure("peak_rss_mb", peakRssMb());
        return true;
    }

    // --- the view -----------------------------------------------------------

    // The plot widget shown offscreen, sized so that its canvas has the
    // benchmark's size.
    void showPlot()
    {
        NetPlot *p = netPlot();
        p->resize(m_options.size);
        p->show();
        QApplication::processEvents();
        const QSize extra = p->size() - canvas()->size();
        p->resize(m_options.size + extra);
        QApplication::processEvents();
    }

    void paintedReplot()
    {
        plot()->replot();
        canvas()->repaint();
    }

    // A pixel test that a timer holds runs now.
    void runPendingPixtest()
    {
        NetUpdate &e = engine();
        if (e.labelTimer.isActive()) {
            e.labelTimer.stop();
            e.pixtest_labels();
        } else if (e.noLabelTimer.isActive()) {
            e.noLabelTimer.stop();
            e.pixtest_noLabels();
        }
    }

    // --- the floor ----------------------------------------------------------
    // The visible part of the build as flat arrays: what a renderer without
    // plot items would hold.
    void collectFloor()
    {
        std::map<std::pair<QRgb, double>, int> penIndex;
        for (const auto &entry : m_model.edges) {
            const PlotItemRecord *r = m_control.netUpdate().items->find(entry.first);
            if (!r || !r->curve || !r->curve->isVisible() || r->curve->dataSize() != 2)
                continue;
            const QPen &pen = r->curve->pen();
            auto found = penIndex.find({pen.color().rgba(), pen.widthF()});
            if (found == penIndex.end()) {
                found = penIndex.emplace(std::make_pair(pen.color().rgba(), pen.widthF()),
                                         int(m_floorPens.size())).first;
                m_floorPens.push_back(pen);
            }
            const QPointF a = r->curve->sample(0), b = r->curve->sample(1);
            m_floorEdges.push_back({a.x(), a.y(), b.x(), b.y(), found->second});
        }
        for (const auto &entry : m_model.nodes) {
            const PlotItemRecord *r = m_control.netUpdate().items->find(entry.first);
            if (!r || !r->symbol || !r->symbol->isVisible() || !r->symbol->symbol())
                continue;
            const QwtSymbol *s = r->symbol->symbol();
            const QRgb key = s->brush().color().rgba();
            auto found = m_lookIndex.find(key);
            if (found == m_lookIndex.end()) {
                found = m_lookIndex.emplace(key, int(m_looks.size())).first;
                m_looks.push_back(lookPixmap(*s));
            }
            m_floorNodes.push_back({r->symbol->xValue(), r->symbol->yValue(), found->second});
        }
    }

    struct Look
    {
        QPixmap pixmap;
        QPoint offset;
    };

    static Look lookPixmap(const QwtSymbol &symbol)
    {
        const QRect br = symbol.boundingRect();
        QPixmap pixmap(br.size());
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        symbol.drawSymbol(&p, QPointF(-br.left(), -br.top()));
        return {pixmap, br.topLeft()};
    }

    void drawFloor(QImage &image)
    {
        image.fill(Qt::white);
        QPainter painter(&image);
        const QwtScaleMap xMap = plot()->canvasMap(QwtPlot::xBottom);
        const QwtScaleMap yMap = plot()->canvasMap(QwtPlot::yLeft);
        const double w = image.width(), h = image.height();
        int pen = -1;
        for (const FloorEdge &e : m_floorEdges) {
            const double x1 = xMap.transform(e.x1), y1 = yMap.transform(e.y1);
            const double x2 = xMap.transform(e.x2), y2 = yMap.transform(e.y2);
            if ((x1 < 0 && x2 < 0) || (x1 > w && x2 > w) || (y1 < 0 && y2 < 0) || (y1 > h && y2 > h))
                continue;
            if (e.pen != pen) {
                pen = e.pen;
                painter.setPen(m_floorPens[size_t(pen)]);
            }
            // A two-point polyline, as a curve draws its line: a pen wider
            // than one pixel rasterises a single line differently.
            const QPointF line[2] = {QPointF(qRound(x1), qRound(y1)), QPointF(qRound(x2), qRound(y2))};
            painter.drawPolyline(line, 2);
        }
        for (const FloorNode &n : m_floorNodes) {
            const double x = xMap.transform(n.x), y = yMap.transform(n.y);
            if (x < -10 || y < -10 || x > w + 10 || y > h + 10)
                continue;
            const Look &look = m_looks[size_t(n.look)];
            painter.drawPixmap(qRound(x) + look.offset.x(), qRound(y) + look.offset.y(), look.pixmap);
        }
    }

    void timeView(const char *paintName, const char *floorName)
    {
        std::vector<double> paint, floor;
        QImage image(canvas()->size(), QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer timer;
            timer.start();
            paintedReplot();
            paint.push_back(msSince(timer));
            timer.restart();
            drawFloor(image);
            floor.push_back(msSince(timer));
        }
        figure(paintName, median(paint));
        figure(floorName, median(floor));
    }

    Options m_options;
    NetData m_model;
    BenchControl m_control;
    TarvoWorkspace m_workspace;
    size_t m_elements = 0;
    double m_itemKb = 0.0;
    QRectF m_fullView;
    std::vector<FloorEdge> m_floorEdges;
    std::vector<FloorNode> m_floorNodes;
    std::vector<QPen> m_floorPens;
    std::vector<Look> m_looks;
    std::map<QRgb, int> m_lookIndex;
};

int usage()
{
    std::fprintf(stderr, "usage: tarvo_draw [--size WxH] [--verbose] [--stamps] <workspace file>\n");
    return 2;
}

// The main window's own opening of `file` (openFile), timed around the
// call; -1 only when the opening gave no network (its status bar then says
// something other than "Startup finished ...", which it says first, with
// whatever the status adds after it).
TarvoViewer *openedViewer = nullptr;

double timeWindowOpening(const QString &file)
{
    // Kept to the end of the process: taking the window apart is not timed.
    auto *viewer = new TarvoViewer;
    openedViewer = viewer;
    QElapsedTimer timer;
    timer.start();
    viewer->openFile(file);
    const double ms = msSince(timer);
    if (!viewer->statusBar()->currentMessage().startsWith(QLatin1String("Startup finished"))) {
        std::fprintf(stderr, "window opening: %s\n",
                     qPrintable(viewer->statusBar()->currentMessage()));
        return -1.0;
    }
    return ms;
}

// ranges_ms and ranges_gui_ms over the opened window's model.
void timeRanges()
{
    viewFuncDialog *dialog = openedViewer ? openedViewer->findWidget<viewFuncDialog>() : nullptr;
    if (!dialog) {
        std::printf("ranges_ms: -1\nranges_gui_ms: -1\n");
        return;
    }
    dialog->cancelRangeTask();
    const NetData &model = openedViewer->netData;
    QElapsedTimer timer;
    timer.start();
    const ValueRangeInput input = ValueRangeInput::fromModel(model, *model.metaData);
    const double snapshotMs = msSince(timer);
    timer.restart();
    ValueRangeMaps maps;
    computeValueRanges(input, maps);
    const double computeMs = msSince(timer);
    timer.restart();
    for (const auto &e : maps.userMinValues)
        dialog->userMinValues[e.first] = e.second;
    for (const auto &e : maps.userMaxValues)
        dialog->userMaxValues[e.first] = e.second;
    for (const auto &e : maps.absValues)
        dialog->absValues[e.first] = e.second;
    for (const auto &e : maps.dataMinValues)
        dialog->dataMinValues[e.first] = e.second;
    for (const auto &e : maps.dataMaxValues)
        dialog->dataMaxValues[e.first] = e.second;
    dialog->showResetColorRange();
    const double takeMs = msSince(timer);
    std::printf("ranges_ms: %.1f\n", computeMs);
    std::printf("ranges_gui_ms: %.1f\n", snapshotMs + takeMs);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("TARVO_BATCH", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application sees no file argument: the main window of the last
    // phase would open it at once.
    int appArgc = 1;
    QApplication app(appArgc, argv);
    qInstallMessageHandler(quietHandler);

    Options options;
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--size") && i + 1 < args.size()) {
            static const QRegularExpression form(QStringLiteral("^(\\d+)x(\\d+)$"));
            const QRegularExpressionMatch m = form.match(args.at(++i));
            if (!m.hasMatch())
                return usage();
            options.size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
        } else if (a == QLatin1String("--verbose")) {
            verboseLog = true;
        } else if (a == QLatin1String("--stamps")) {
            stamps = true;
        } else if (a.startsWith(QLatin1Char('-')) || !options.file.isEmpty()) {
            return usage();
        } else {
            options.file = a;
        }
    }
    if (options.file.isEmpty() || options.size.isEmpty())
        return usage();

    // What the main window does once at start-up.
    tarvoGeneralProps::load(QString(), QString());
    initUnitTables();

    auto bench = std::make_unique<DrawBench>(options);
    for (const DrawBench::PhaseEntry &phase : DrawBench::phases()) {
        const PhaseStart start;
        if (!(bench.get()->*phase.run)())
            return 1;
        stamp(phase.name, start);
    }
    bench.reset();
    ModelDisposal::waitUntilFreed();
    const PhaseStart opening;
    std::printf("open_ms: %.1f\n", timeWindowOpening(options.file));
    stamp("window opening", opening);
    const PhaseStart ranges;
    timeRanges();
    stamp("ranges", ranges);
    std::fflush(stdout);
    // The window's model is not taken apart: that is not opening.
    std::_Exit(0);
}
