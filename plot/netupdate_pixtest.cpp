// Pixel test and label placement of the update engine.

#include "plot/netupdate.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "plot/netmarker.h"
#include "plot/netplot.h"
#include "plot/netsvgmarker.h"
#include "plot/plotexport.h"
#include "plot/plotitems.h"
#include "plot/plotsettings.h"
#include "plot/qwtfastplot.h"
#include "plot/subnetupdate.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"
#include "services/utilities.h"

#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>
#include <qwt_text.h>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <cmath>
#include <vector>

namespace {

// Milliseconds on a monotonic clock that starts with the first request of
// the process.
qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

bool typeIs(const element &ele, QLatin1String word)
{
    const QString *type = findPtr(ele, keyType);
    return type && type->compare(word, Qt::CaseInsensitive) == 0;
}

QString secondsText(const QElapsedTimer &timer)
{
    return QString::number(double(timer.elapsed()) * 0.001);
}

// While a pixel test draws on a white canvas: the background of the
// settings comes back on every way out.  After a placement of labels the
// canvas takes that background whatever it showed (restore(true)).
class WhiteCanvas
{
public:
    WhiteCanvas(QwtPlot *plot, const QColor &background)
        : m_plot(plot), m_background(background)
    {
        if (m_background != QColor(Qt::white)) {
            m_plot->setCanvasBackground(QBrush(Qt::white));
            m_changed = true;
        }
    }
    WhiteCanvas(const WhiteCanvas &) = delete;
    WhiteCanvas &operator=(const WhiteCanvas &) = delete;
    ~WhiteCanvas() { restore(); }

    void restore(bool always = false)
    {
        if (!m_changed && !always)
            return;
        m_changed = false;
        m_plot->setCanvasBackground(QBrush(m_background));
    }

private:
    QwtPlot *m_plot;
    QColor m_background;
    bool m_changed = false;
};

// The eight places of a label about its anchor, tried in this order: the
// label's centre lies at (x + xw * w / 2 + xs * s, y + yh * h / 2 + ys * s)
// for a label of size (w, h) and a distance s (canvas pixels, y downwards).
struct LabelPlace
{
    double xw, xs, yh, ys;
};
constexpr LabelPlace labelPlaces[8] = {
    {1, 1, 0, 0},          // right
    {0, 0, 1, 1},          // below
    {-1, -1, 0, 0},        // left
    {0, 0, -1, -1},        // above
    {1, 0.7, 1, 0.7},      // below right
    {-1, -0.7, 1, 0.7},    // below left
    {-1, -0.7, -1, -0.7},  // above left
    {1, 0.7, -1, -0.7},    // above right
};

// The size of a label's text as the plot library measures it with a
// default font.  Rich text is costly to measure, and the same texts come
// back with every pixel test, so sizes are kept by text and font (the labels
// of a view share one text format).
QSizeF labelTextSize(const QwtText &text)
{
    static QHash<QString, QSizeF> cache;
    const QFont defaultFont;
    QString key = text.usedFont(defaultFont).key();
    key += QChar(0x1f);
    key += text.text();
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return it.value();
    // A bound on the memory: the cache starts afresh now and then.
    if (cache.size() >= 100000)
        cache.clear();
    const QSizeF size = text.textSize(defaultFont);
    cache.insert(key, size);
    return size;
}

// Whether the part of `box` inside the image shows nothing but opaque white
// and the two grid colours.  A box with no pixel inside the image is not
// free.
bool boxIsFree(const QImage &image, const QRect &box, QRgb gridMajor, QRgb gridMinor)
{
    const QRect inside = box.intersected(image.rect());
    if (inside.isEmpty())
        return false;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = line[x];
            if (pixel != 0xFFFFFFFFu && pixel != gridMajor && pixel != gridMinor)
                return false;
        }
    }
    return true;
}

// The element has a label marker with something to show (a due label is
// made for the question).
bool hasLabelText(const PlotItemRecord *record)
{
    return record && record->label && !record->label->label().isEmpty();
}

// The element has a label, made with something to show or due (whose text
// is known only once it is made).
bool mayHaveLabelText(const PlotItemRecord *record)
{
    return record && (record->label.isDue() || hasLabelText(record));
}

// The canvas as drawn now, one image pixel per canvas pixel, in a format
// whose pixels are compared as they are.  Only the canvas's own drawing:
// the widgets over it are hidden while it is grabbed.  A panner shows its
// picture of the canvas as it was when its button went down (the right
// click that opens the context menu starts it, and it stays through Save
// Plot), whose labels would take every place from the labels placed now;
// a picker's rubber band and tracker text are no drawing either.
QImage grabCanvas(QWidget *canvas)
{
    QList<QPointer<QWidget>> hidden;
    for (QWidget *child : canvas->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && child->isVisible()) {
            child->hide();
            hidden << child;
        }
    }
    QImage image = canvas->grab().toImage();
    for (const QPointer<QWidget> &child : hidden) {
        if (child)
            child->show();
    }
    if (image.size() != canvas->size())
        image = image.scaled(canvas->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    image.setDevicePixelRatio(1.0);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Indices, rising, of the edges that may lie in the view of those scales:
// those the grid finds there, or all when a bound is not finite.
void edgesInView(const DrawnIndex &index, const QwtScaleDiv &x, const QwtScaleDiv &y,
                 std::vector<int> &out)
{
    const double bounds[4] = {x.lowerBound(), x.upperBound(), y.lowerBound(), y.upperBound()};
    if (std::all_of(std::begin(bounds), std::end(bounds), [](double v) { return std::isfinite(v); })) {
        index.edgesNear(QRectF(QPointF(bounds[0], bounds[2]), QPointF(bounds[1], bounds[3])), out);
        return;
    }
    out.resize(index.edges().size());
    std::iota(out.begin(), out.end(), 0);
}

// Collects the label candidates, edges first, then nodes, each in the order
// of their container, and gives each in order of priority the first free
// place in a grab of the canvas; every placed label is painted into the
// grab, so later ones avoid it.  `axes` is the view's rectangle in plot
// coordinates.
void placeLabels(NetUpdate &e, const QRectF &axes)
{
    const PlotSettings &s = *e.settings;
    QwtPlot *qwt = e.plot->plot;
    QWidget *canvas = qwt->canvas();
    const QString on = QStringLiteral("on");
    const QString off = QStringLiteral("off");

    qwt->replot();
    QImage grab = grabCanvas(canvas);
    QPainter painter(&grab);
    const QwtScaleMap xMap = qwt->canvasMap(QwtPlot::xBottom);
    const QwtScaleMap yMap = qwt->canvasMap(QwtPlot::yLeft);

    auto squared = [](int pixels) { return double(pixels) * double(pixels); };
    const double longEdge = squared(2 * (s.nodeMag + 2 * s.arrowMag + s.symMag));
    const double shortEdge = squared(s.nodeMag + s.symMag);

    struct Placing
    {
        LabelCandidate candidate;
        PlotItemRecord *record;
        bool forced;
        QwtPlotMarker *marker = nullptr;
    };
    std::vector<Placing> candidates;

    const DrawnIndex &index = e.drawnIndex();
    const QwtScaleDiv &xDiv = qwt->axisScaleDiv(QwtPlot::xBottom);
    const QwtScaleDiv &yDiv = qwt->axisScaleDiv(QwtPlot::yLeft);
    std::vector<int> near;
    edgesInView(index, xDiv, yDiv, near);
    for (const int i : near) {
        const DrawnEdge &d = index.edges()[size_t(i)];
        const element &edge = *d.ele;
        const PlotItemRecord *record = d.record;
        if (!PlotItems::isOn(record) || elementPropEquals(edge, keyVis, off))
            continue;
        if (!mayHaveLabelText(record))
            continue;
        const bool pipe = d.flags & DrawnIndex::TypeN;
        // An edge without both end nodes (or their coordinates) stops the
        // placement here, as the lookups by name do.
        if (!(d.flags & DrawnIndex::HasXY)) {
            if (!hasLabelText(record))
                continue;
            const element &n1 = e.data->nodes.at(edge.at(keyNode1));
            const element &n2 = e.data->nodes.at(edge.at(keyNode2));
            n1.at(keyX);
            n1.at(keyY);
            n2.at(keyX);
            n2.at(keyY);
        }
        if (!isSegmentVisible(qwt, d.x1, d.y1, d.x2, d.y2))
            continue;
        const QPointF p1(xMap.transform(d.x1), yMap.transform(d.y1));
        const QPointF p2(xMap.transform(d.x2), yMap.transform(d.y2));
        const double dx = p2.x() - p1.x();
        const double dy = p2.y() - p1.y();
        const bool forced = elementPropEquals(edge, keyVis, on);
        if (!forced && !(dx * dx + dy * dy > (pipe ? longEdge : shortEdge)))
            continue;
        LabelCandidate c;
        c.element = &edge;
        c.x = 0.5 * (p1.x() + p2.x());
        c.y = 0.5 * (p1.y() + p2.y());
        c.priority = forced ? 1e30 : e.data->getValue(s.colorFunc, edge, s.absColor);
        c.offset = !pipe && PlotItems::isSymbolVisible(*record) ? s.symMag : s.arrowMag;
        candidates.push_back({c, const_cast<PlotItemRecord *>(record), forced});
    }

    const double left = std::min(axes.left(), axes.right());
    const double right = std::max(axes.left(), axes.right());
    const double low = std::min(axes.top(), axes.bottom());
    const double high = std::max(axes.top(), axes.bottom());
    if (std::isfinite(left) && std::isfinite(right) && std::isfinite(low) && std::isfinite(high)) {
        index.nodesNear(QRectF(QPointF(left, low), QPointF(right, high)), near);
    } else {
        near.resize(index.nodes().size());
        std::iota(near.begin(), near.end(), 0);
    }
    for (const int i : near) {
        const DrawnNode &d = index.nodes()[size_t(i)];
        const element &node = *d.ele;
        const PlotItemRecord *record = d.record;
        if (!PlotItems::isOn(record) || elementPropEquals(node, keyVis, off))
            continue;
        const bool forced = elementPropEquals(node, keyVis, on);
        if (!forced && !PlotItems::isSymbolVisible(*record))
            continue;
        if (!mayHaveLabelText(record))
            continue;
        if (!(d.flags & DrawnIndex::HasXY)) {
            if (!hasLabelText(record))
                continue;
            node.at(keyX);
            node.at(keyY);
        }
        const double x = d.x;
        const double y = d.y;
        if (x < left || x > right || y < low || y > high)
            continue;
        LabelCandidate c;
        c.element = &node;
        c.x = xMap.transform(x);
        c.y = yMap.transform(y);
        c.priority = forced ? 1e30 : NetData::getOwnValue(s.nodeColorFunc, node, s.absNodeColor);
        c.offset = PlotItems::symbolExtent(*record);
        if (c.offset == 0.0)
            c.offset = (d.flags & DrawnIndex::TypeN) ? s.nodeMag : s.symMag;
        candidates.push_back({c, const_cast<PlotItemRecord *>(record), forced});
    }

    // The due labels of the candidates are made together, each with its
    // text from its element as it is now; those without text drop out.
    std::vector<PlotItemRecord *> due;
    for (const Placing &p : candidates) {
        if (p.record->label.isDue())
            due.push_back(p.record);
    }
    e.items->makeDueLabels(due);
    std::size_t kept = 0;
    for (Placing &p : candidates) {
        p.marker = p.record->label.made();
        if (p.marker && !p.marker->label().isEmpty())
            candidates[kept++] = p;
    }
    candidates.resize(kept);

    // Equal priorities keep the order of collection, so that every run
    // places alike.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Placing &a, const Placing &b) {
                         return labelPriorityGreater(a.candidate, b.candidate);
                     });

    const QRgb gridMajor = s.gridMajorColor.rgba();
    const QRgb gridMinor = s.gridMinorColor.rgba();
    const double margin = s.labelMargin;
    const QRectF paintRect(0, 0, grab.width(), grab.height());
    for (const Placing &p : candidates) {
        const LabelCandidate &c = p.candidate;
        QwtText text = p.marker->label();
        const QSizeF size = labelTextSize(text);
        const double w = size.width();
        const double h = size.height();
        const double W = w + margin;
        const double H = h + margin;
        double dx = 0.0;
        double dy = 0.0;
        bool placed = false;
        for (const LabelPlace &place : labelPlaces) {
            dx = place.xw * w / 2 + place.xs * c.offset;
            dy = place.yh * h / 2 + place.ys * c.offset;
            // The test box exceeds the label by the margin on the sides
            // that face away from the anchor.
            const double cx = c.x + place.xw * W / 2 + place.xs * c.offset;
            const double cy = c.y + place.yh * H / 2 + place.ys * c.offset;
            if (!(cx + W / 2 < grab.width() && cy + H / 2 < grab.height()))
                continue;
            const QRect box(int(std::trunc(cx - W / 2)), int(std::trunc(cy - H / 2)),
                            int(std::trunc(W)), int(std::trunc(H)));
            if (boxIsFree(grab, box, gridMajor, gridMinor)) {
                placed = true;
                break;
            }
        }
        // A forced label takes the last place computed when none was free.
        if (!placed && !p.forced)
            continue;
        p.marker->setValue(QPointF(xMap.invTransform(c.x + dx), yMap.invTransform(c.y + dy)));
        text.setRenderFlags(dx < 0 ? Qt::AlignRight : Qt::AlignLeft);
        p.marker->setLabel(text);
        p.marker->setVisible(true);
        painter.save();
        p.marker->draw(&painter, xMap, yMap, paintRect);
        painter.restore();
    }
}

} // namespace

qint64 (*NetUpdate::pixtestClock)() = &monotonicMs;

bool labelPriorityGreater(const LabelCandidate &a, const LabelCandidate &b)
{
    return a.priority > b.priority;
}

void NetUpdate::pixtest(int delay, bool hideItems)
{
    guarded("NetUpdate::pixtest", [&] {
        if (busy || tarvoGeneralProps::get(QStringLiteral("perform pixtest")) == QLatin1String("0"))
            return;

        const QString placement = tarvoGeneralProps::get(QStringLiteral("perform label placement"));
        bool labels = true;
        if (placement == QLatin1String("wait")) {
            const qint64 gap = qMax(
                tarvoGeneralProps::get(QStringLiteral("perform label placement msec")).toInt(), 100);
            // The time stamp is kept modulo 2^31 ms (about 24 days), and so is
            // the distance to it.
            const qint64 wrap = qint64(1) << 31;
            const qint64 now = pixtestClock() % wrap;
            if (lastPixtestTime >= 0 && (now - lastPixtestTime + wrap) % wrap < gap)
                return;
            lastPixtestTime = qint32(now);
        } else if (placement == QLatin1String("never")) {
            pixtest_noLabels();
            return;
        } else if (placement == QLatin1String("proximity")) {
            if (!plot->window()->windowTitle().startsWith(QLatin1String("Subassembly "))) {
                const QwtPlot *qwt = plot->plot;
                const double ySpan = qwt->axisScaleDiv(QwtPlot::yLeft).range();
                const double xSpan = qwt->axisScaleDiv(QwtPlot::xBottom).range();
                const double q = qMax(ySpan / settings->fullSize.height(),
                                      xSpan / settings->fullSize.width());
                const double ratio =
                    tarvoGeneralProps::get(QStringLiteral("perform label placement ratio"))
                        .toDouble();
                labels = !(q > ratio);
            }
        }

        if (labels) {
            if (delay < 0) {
                pixtest_labels();
                return;
            }
            noLabelTimer.stop();
            if (labelTimer.remainingTime() <= 0 && hideItems)
                hideLabels();
            labelTimer.start(delay);
        } else {
            if (delay < 0) {
                pixtest_noLabels();
                return;
            }
            labelTimer.stop();
            if (noLabelTimer.remainingTime() <= 0)
                hideLabels();
            noLabelTimer.start(delay);
        }
    });
}

void NetUpdate::pixtest(int delay)
{
    pixtest(delay, true);
}

void NetUpdate::pixtest()
{
    pixtest(-1, true);
}

void NetUpdate::pixtest_labels()
{
    const auto cursor = waitCursor(Qt::BusyCursor);
    const QRectF axes = plot->axesRect();
    QElapsedTimer timer;
    timer.start();

    subnetUpdate->update_subnets(false);
    if (clickSeen)
        clickSeen = false;
    else if (tarvoGeneralProps::get(QStringLiteral("perform pixtest on click")) == QLatin1String("1"))
        return;

    WhiteCanvas white(plot->plot, settings->canvasColor());
    determineVisibleSymbols();
    items->hideExtraItems();

    // With "build labels" "off" the labels stay hidden, and only the test's
    // own white goes again.
    const bool buildLabels =
        tarvoGeneralProps::get(QStringLiteral("build labels")) != QLatin1String("off");
    if (buildLabels)
        placeLabels(*this, axes);
    white.restore(buildLabels);
    updateSelectionMarkers(false, false);
    TarvoMsg::debug(
        QStringLiteral("Pixtest (incl. last update_subnets): %1 sec.").arg(secondsText(timer)));
}

void NetUpdate::pixtest_noLabels()
{
    const auto cursor = waitCursor(Qt::BusyCursor);
    QElapsedTimer timer;
    timer.start();

    subnetUpdate->update_subnets(false);
    if (clickSeen)
        clickSeen = false;
    else if (tarvoGeneralProps::get(QStringLiteral("perform pixtest on click")) == QLatin1String("1"))
        return;

    determineVisibleSymbols();
    items->hideExtraItems();
    updateSelectionMarkers(false, false);
    TarvoMsg::debug(QStringLiteral("Pixtest_noLabels (incl. last update_subnets): %1 sec.")
                        .arg(secondsText(timer)));
}

bool NetUpdate::driveFollowsRule(const QString &name, const element &drive) const
{
    const PlotItemRecord *record = items->find(name);
    if (record && !items->isOn(name))
        return true;
    const QString *driven = findPtr(drive, keyDriven);
    if (!driven)
        return false;
    const element *compressor = findPtr(data->edges, *driven);
    return compressor && typeIs(*compressor, QLatin1String("c"));
}

void NetUpdate::showSymbolsByLength()
{
    double px = 0.0;
    double py = 0.0;
    plot->pixelScale(px, py);

    const PlotSettings &s = *settings;
    auto squared = [](int pixels) { return double(pixels) * double(pixels); };
    const double t1 = squared(3 * s.nodeMag);
    const double t2 = squared(2 * (s.arrowMag + s.symMag + s.nodeMag));
    const double t3 = squared(2 * (s.arrowMag + s.nodeMag));
    const double t4 = squared(s.symMag + s.nodeMag);
    // PlotItems::setSymbolVisible(name, true) on a record found already.
    auto showSymbol = [](PlotItemRecord *record) {
        if (!record)
            return;
        if (record->symbol)
            record->symbol->setVisible(true);
        else if (record->svg)
            record->svg->setVisible(true);
    };

    const DrawnIndex &index = drawnIndex();
    const std::vector<DrawnNode> &nodes = index.nodes();
    const std::vector<DrawnEdge> &edges = index.edges();
    // What does not depend on the view: every edge whose record is not
    // "on" or that has "vis.size" shows its end nodes' plain symbols.
    for (const DrawnEdge &e : edges) {
        // An edge without both end nodes (or their coordinates) stops the
        // pass here, as the lookups by name do.
        if (!(e.flags & DrawnIndex::HasXY)) {
            const element &n1 = data->nodes.at(e.ele->at(keyNode1));
            const element &n2 = data->nodes.at(e.ele->at(keyNode2));
            n1.at(keyX);
            n1.at(keyY);
            n2.at(keyX);
            n2.at(keyY);
        }
        PlotItemRecord *r = e.record;
        const bool on = PlotItems::isOn(r);
        if (!on || (e.flags & DrawnIndex::VisSize)) {
            // Only the plain symbol markers of the end nodes, not their SVG
            // symbols.
            for (const int end : {e.node1, e.node2}) {
                PlotItemRecord *rn = nodes[size_t(end)].record;
                if (PlotItems::isOn(rn) && rn->symbol)
                    rn->symbol->setVisible(true);
            }
        }
    }

    // The edges in view, from the index's grid, in the containers' order.
    const QwtScaleDiv &xDiv = plot->plot->axisScaleDiv(QwtPlot::xBottom);
    const QwtScaleDiv &yDiv = plot->plot->axisScaleDiv(QwtPlot::yLeft);
    std::vector<int> inView;
    edgesInView(index, xDiv, yDiv, inView);
    std::vector<PlotItemRecord *> shown;
    for (const int i : inView) {
        const DrawnEdge &e = edges[size_t(i)];
        PlotItemRecord *r = e.record;
        if (!PlotItems::isOn(r))
            continue;

        const double lx = (e.x2 - e.x1) * px;
        const double ly = (e.y2 - e.y1) * py;
        const double length = lx * lx + ly * ly;
        if (!isSegmentVisible(plot->plot, e.x1, e.y1, e.x2, e.y2))
            continue;

        if (length > t1) {
            showSymbol(nodes[size_t(e.node1)].record);
            showSymbol(nodes[size_t(e.node2)].record);
        }
        if (e.flags & DrawnIndex::LayerHidden)
            continue;

        if (!r->arrow)
            continue;
        // An arrow turned by neither direction stands for no flow.
        const bool showsDirection = r->arrow.rotationMode() != 0;
        if (!(e.flags & DrawnIndex::ActivePipe)) {
            if (showsDirection && length > t2)
                shown.push_back(r);
            if (length > t4)
                showSymbol(r);
        } else if (showsDirection && length > t3) {
            shown.push_back(r);
        }
    }
    // The arrows shown that were only due are made together.
    items->makeDueArrows(shown);
    for (PlotItemRecord *r : shown)
        r->arrow->setVisible(true);

    for (const int i : index.drives()) {
        const DrawnNode &drive = nodes[size_t(i)];
        if (drive.flags & DrawnIndex::LayerHidden)
            continue;
        if (drive.record && !PlotItems::isOn(drive.record)) {
            PlotItems::setSymbolVisible(*drive.record, false);
            if (drive.record->curve)
                drive.record->curve->setVisible(false);
            continue;
        }
        const QString *driven = findPtr(*drive.ele, keyDriven);
        if (!driven)
            continue;
        const element *compressor = findPtr(data->edges, *driven);
        if (!compressor || !typeIs(*compressor, QLatin1String("c")))
            continue;
        const bool visible = items->isSymbolVisible(compressor->at(keyName));
        if (drive.record) {
            PlotItems::setSymbolVisible(*drive.record, visible);
            if (drive.record->curve)
                drive.record->curve->setVisible(visible);
        }
    }
}
