// Headless drawing benchmark: opens a workspace, builds one plot item per
// element and kind as the update engine does, and times the drawing phases
// against a plain-QPainter floor of the same picture in the same run.
//
// Usage: tarvo_draw [--size WxH] [--verbose] <workspace file>
//   --size WxH  canvas size in pixels (default 1600x1000)
//   --verbose   debug lines on standard error
//
// Prints one figure a line as "name: value", in this order:
//   elements         elements in the model (all four containers)
//   items            plot items attached after the build
//   read_ms          the opening's data steps (openWorkspace)
//   first_draw_ms    building the items and the first replot, painted
//   paint_ms         full view: median of five replots, each painted
//   floor_ms         full view: median of five plain-QPainter drawings
//   zoomed_paint_ms  the same with the view zoomed to a tenth of the
//   zoomed_floor_ms  network's area about its centre
//   clear_ms         deleting all items of the registry
//   item_kb          memory the drawing adds, per element (KiB): the growth
//                    of the heap in use over the first drawing
//   peak_rss_mb      peak resident set size of the run
// A file that gives no case ends with "Invalid Workspace" on standard error
// and status 1.
//
// The phases are functions of DrawBench run in the order of its phase table;
// each adds its figures.  The build is one function (buildItems) so that a
// fuller drawing engine can take its place.

#include "benchsupport.h"
#include "loading/netdatacontrol.h"
#include "loading/openworkspace.h"
#include "loading/tarvoworkspace.h"
#include "model/netdata.h"
#include "plot/netmarker.h"
#include "plot/netsvgmarker.h"
#include "plot/plotitems.h"
#include "plot/qwtfastplot.h"
#include "services/tarvogeneralprops.h"
#include "services/units.h"

#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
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

// Hue of a value in [lo, hi], blue (240) at lo to red (0) at hi.
int hueOf(double v, double lo, double hi)
{
    if (!(hi > lo) || v <= -1e20)
        return 0;
    return int(240.0 * (hi - qBound(lo, v, hi)) / (hi - lo));
}

QColor colorOfHue(int hue)
{
    return QColor::fromHsv(hue, 255, 230);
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

class DrawBench
{
public:
    explicit DrawBench(const Options &options) : m_options(options), m_control(&m_model, QString()) {}

    using Phase = bool (DrawBench::*)();
    struct PhaseEntry
    {
        const char *name;
        Phase run;
    };
    static const std::vector<PhaseEntry> &phases()
    {
        static const std::vector<PhaseEntry> table = {
            {"open", &DrawBench::open},
            {"first draw", &DrawBench::firstDraw},
            {"full view", &DrawBench::fullView},
            {"zoomed view", &DrawBench::zoomedView},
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
    // --- phases -----------------------------------------------------------

    bool open()
    {
        OpenWorkspaceTimes times;
        if (!openWorkspace(m_options.file, m_workspace, m_control, &times)) {
            std::fprintf(stderr, "Invalid Workspace\n");
            return false;
        }
        m_elements = m_model.nodes.size() + m_model.edges.size() + m_model.tBoxes.size()
                     + m_model.assembledSubnets.size();
        figure("elements", double(m_elements), 0);
        m_readMs = double(times.totalMs);
        return true;
    }

    bool firstDraw()
    {
        makePlot();
        const double heapBefore = heapInUseMb();

        QElapsedTimer timer;
        timer.start();
        buildItems();
        setFullView();
        paintedReplot();
        const double firstDrawMs = msSince(timer);

        const double perElement = m_elements ? 1024.0 / double(m_elements) : 0.0;
        m_itemKb = (heapInUseMb() - heapBefore) * perElement;
        figure("items", double(m_plot->itemList().size()), 0);
        figure("read_ms", m_readMs);
        figure("first_draw_ms", firstDrawMs);
        collectFloor();
        return true;
    }

    bool fullView()
    {
        setFullView();
        timeView("paint_ms", "floor_ms");
        return true;
    }

    bool zoomedView()
    {
        // A tenth of the area: each side divided by the root of ten.
        const double f = 1.0 / std::sqrt(10.0);
        const QPointF c = m_fullView.center();
        const QSizeF s(m_fullView.width() * f, m_fullView.height() * f);
        setView(QRectF(c.x() - s.width() / 2, c.y() - s.height() / 2, s.width(), s.height()));
        timeView("zoomed_paint_ms", "zoomed_floor_ms");
        return true;
    }

    bool clear()
    {
        QElapsedTimer timer;
        timer.start();
        m_items->clear();
        figure("clear_ms", msSince(timer));
        figure("item_kb", m_itemKb, 2);
        figure("peak_rss_mb", peakRssMb());
        return true;
    }

    // --- the drawing --------------------------------------------------------

    void makePlot()
    {
        m_plot = std::make_unique<QwtFastPlot>();
        m_plot->setAutoReplot(false);
        for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
            m_plot->enableAxis(axis, false);
        auto *canvas = qobject_cast<QwtPlotCanvas *>(m_plot->canvas());
        if (canvas) {
            canvas->setFrameStyle(QFrame::NoFrame);
            canvas->setLineWidth(0);
        }
        m_plot->setCanvasBackground(Qt::white);
        m_plot->plotLayout()->setCanvasMargin(0);
        m_plot->setContentsMargins(0, 0, 0, 0);
        m_plot->resize(m_options.size);
        m_plot->show();
        QApplication::processEvents();
        m_items = std::make_unique<PlotItems>(m_plot.get());
    }

    // What the update engine makes for a first drawing, group by group in
    // rising z: a curve per edge, a hidden arrow per edge, a symbol marker
    // with its own symbol per node and an SVG marker per edge other than a
    // pipe, then a hidden rich-text label per node and per edge.
    void buildItems()
    {
        double hLo = 1e30, hHi = -1e30;
        for (const auto &entry : m_model.nodes) {
            const double h = NetData::getOwnValue(QStringLiteral("H"), entry.second);
            if (h > -1e20) {
                hLo = std::min(hLo, h);
                hHi = std::max(hHi, h);
            }
        }
        const QString keyX = QStringLiteral("x"), keyY = QStringLiteral("y");
        const QString keyNode1 = QStringLiteral("node1"), keyNode2 = QStringLiteral("node2");
        const QString keyType = QStringLiteral("type"), keyH = QStringLiteral("H");
        auto position = [&](const QString &node) {
            const auto found = m_model.nodes.find(node);
            if (found == m_model.nodes.end())
                return QPointF();
            return QPointF(found->second.getDouble(keyX, 0.0), found->second.getDouble(keyY, 0.0));
        };

        struct EdgeGeometry
        {
            const QString *name;
            const QString *type;
            QPointF p1, p2;
            bool pipe;
        };
        std::vector<EdgeGeometry> edges;
        edges.reserve(m_model.edges.size());
        m_xMin = m_yMin = 1e300;
        m_xMax = m_yMax = -1e300;
        for (const auto &entry : m_model.edges) {
            const element &edge = entry.second;
            const QString *type = findPtr(edge, keyType);
            const QString *n1 = findPtr(edge, keyNode1);
            const QString *n2 = findPtr(edge, keyNode2);
            if (!type || !n1 || !n2)
                continue;
            edges.push_back({&entry.first, type, position(*n1), position(*n2),
                             type->compare(QLatin1String("p"), Qt::CaseInsensitive) == 0});
        }

        // Curves (z 20).
        for (const EdgeGeometry &e : edges) {
            double h = -1e30;
            try {
                h = m_model.getValue(keyH, m_model.edges.at(*e.name));
            } catch (const std::exception &) {
            }
            QPen pen(colorOfHue(hueOf(h, hLo, hHi)));
            pen.setWidthF(e.pipe ? 1.0 : 2.0);
            QwtPlotCurve *curve = m_items->curve(*e.name);
            curve->setPen(pen);
            const double xs[2] = {e.p1.x(), e.p2.x()};
            const double ys[2] = {e.p1.y(), e.p2.y()};
            curve->setSamples(xs, ys, 2);
        }
        // Arrows (z 30).
        for (const EdgeGeometry &e : edges) {
            NetMarker *arrow = m_items->arrowMarker(*e.name, false, 8);
            arrow->rotationMode = 1;
            arrow->setValue(e.pipe ? (e.p1 + e.p2) / 2.0 : 0.75 * e.p1 + 0.25 * e.p2);
            arrow->endPoint1 = e.p1;
            arrow->endPoint2 = e.p2;
        }
        // Node symbols and SVG symbols (z 100).
        for (const auto &entry : m_model.nodes) {
            const element &node = entry.second;
            const QPointF p(node.getDouble(keyX, 0.0), node.getDouble(keyY, 0.0));
            m_xMin = std::min(m_xMin, p.x());
            m_xMax = std::max(m_xMax, p.x());
            m_yMin = std::min(m_yMin, p.y());
            m_yMax = std::max(m_yMax, p.y());
            QwtPlotMarker *marker = m_items->symbolMarker(entry.first);
            const int hue = hueOf(NetData::getOwnValue(keyH, node), hLo, hHi);
            marker->setSymbol(new QwtSymbol(QwtSymbol::Ellipse, QBrush(colorOfHue(hue)), QPen(Qt::black),
                                            QSize(7, 7)));
            marker->setValue(p);
            marker->setRenderHint(QwtPlotItem::RenderAntialiased, false);
            marker->setVisible(true);
        }
        for (const EdgeGeometry &e : edges) {
            if (e.pipe)
                continue;
            NetSVGMarker *svg = m_items->svgMarker(*e.name, *e.type);
            svg->position = (e.p1 + e.p2) / 2.0;
            svg->size = 20.0;
            svg->rotationMode = 1;
            svg->endPoint1 = e.p1;
            svg->endPoint2 = e.p2;
            svg->setRenderHint(QwtPlotItem::RenderAntialiased, false);
        }
        // Labels (z 150 for nodes, 200 for edges), hidden.
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(8);
        for (const auto &entry : m_model.nodes) {
            const QPointF p(entry.second.getDouble(keyX, 0.0), entry.second.getDouble(keyY, 0.0));
            QwtPlotMarker *label = m_items->labelMarker(entry.first, p.x(), p.y(), 150.0, false);
            QwtText text(entry.first + QStringLiteral("<br />H ") + entry.second.value(keyH),
                         QwtText::RichText);
            text.setFont(font);
            label->setLabel(text);
        }
        for (const EdgeGeometry &e : edges) {
            const QPointF mid = (e.p1 + e.p2) / 2.0;
            QwtPlotMarker *label = m_items->labelMarker(*e.name, mid.x(), mid.y(), 200.0, false);
            QwtText text(*e.name, QwtText::RichText);
            text.setFont(font);
            label->setLabel(text);
        }
    }

    // The whole network with a margin, fitted to the canvas's aspect.
    void setFullView()
    {
        QRectF r(QPointF(m_xMin, m_yMin), QPointF(m_xMax, m_yMax));
        r = r.normalized().adjusted(-r.width() * 0.05 - 1, -r.height() * 0.05 - 1, r.width() * 0.05 + 1,
                                    r.height() * 0.05 + 1);
        const QSize canvas = m_plot->canvas()->size();
        const double aspect = double(canvas.width()) / std::max(1, canvas.height());
        if (r.width() / r.height() < aspect) {
            const double w = r.height() * aspect;
            r.adjust(-(w - r.width()) / 2, 0, (w - r.width()) / 2, 0);
        } else {
            const double h = r.width() / aspect;
            r.adjust(0, -(h - r.height()) / 2, 0, (h - r.height()) / 2);
        }
        m_fullView = r;
        setView(r);
    }

    void setView(const QRectF &r)
    {
        m_plot->setAxisScale(QwtPlot::xBottom, r.left(), r.right());
        m_plot->setAxisScale(QwtPlot::yLeft, r.top(), r.bottom());
    }

    void paintedReplot()
    {
        m_plot->replot();
        m_plot->canvas()->repaint();
    }

    // --- the floor ----------------------------------------------------------

    // The visible part of the build as flat arrays: what a renderer without
    // plot items would hold.
    void collectFloor()
    {
        std::map<std::pair<QRgb, double>, int> penIndex;
        for (const auto &entry : m_model.edges) {
            const PlotItemRecord *r = m_items->find(entry.first);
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
            const PlotItemRecord *r = m_items->find(entry.first);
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
        const QwtScaleMap xMap = m_plot->canvasMap(QwtPlot::xBottom);
        const QwtScaleMap yMap = m_plot->canvasMap(QwtPlot::yLeft);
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
            painter.drawLine(QPointF(qRound(x1), qRound(y1)), QPointF(qRound(x2), qRound(y2)));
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
        QImage image(m_plot->canvas()->size(), QImage::Format_ARGB32_Premultiplied);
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
    NetDataControl m_control;
    TarvoWorkspace m_workspace;
    std::unique_ptr<QwtFastPlot> m_plot;
    std::unique_ptr<PlotItems> m_items;
    size_t m_elements = 0;
    double m_readMs = 0.0;
    double m_itemKb = 0.0;
    double m_xMin = 0.0, m_yMin = 0.0, m_xMax = 0.0, m_yMax = 0.0;
    QRectF m_fullView;
    std::vector<FloorEdge> m_floorEdges;
    std::vector<FloorNode> m_floorNodes;
    std::vector<QPen> m_floorPens;
    std::vector<Look> m_looks;
    std::map<QRgb, int> m_lookIndex;
};

int usage()
{
    std::fprintf(stderr, "usage: tarvo_draw [--size WxH] [--verbose] <workspace file>\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("TARVO_BATCH", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietHandler);

    Options options;
    const QStringList args = app.arguments();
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
        if (!(bench.get()->*phase.run)())
            return 1;
    }
    std::fflush(stdout);
    // The model is not taken apart: that is not drawing.
    std::_Exit(0);
}
