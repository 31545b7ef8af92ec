// The update engine: construction, wiring, and the drawing of edges and nodes.

#include "plot/netupdate.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "model/netmetadata.h"
#include "plot/huescale.h"
#include "plot/menubuilder.h"
#include "plot/netplot.h"
#include "plot/netsvgmarker.h"
#include "plot/plotitems.h"
#include "plot/plotsettings.h"
#include "plot/qwtfastplot.h"
#include "plot/selection.h"
#include "plot/subnetupdate.h"
#include "services/picturebound.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHash>
#include <QPen>
#include <QPointF>
#include <QVector>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_zoomer.h>
#include <qwt_symbol.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

const QString fixedSize = QStringLiteral("--- fixed ---");

// The plot shows a colour bar (right or top axis, a range of some width
// that is not the never-set mark of +-1e30) for the property that also
// colours the nodes.  Such nodes are coloured on the bar's scale, their
// values taken as the bar takes them (absolute or not).
bool nodesReadOnColorBar(const PlotSettings &s)
{
    const bool barShown = (s.colorScalePos == QwtPlot::yRight || s.colorScalePos == QwtPlot::xTop)
                          && s.maxVal_edgeColor > s.minVal_edgeColor
                          && s.minVal_edgeColor > -1e20 && s.maxVal_edgeColor < 1e20;
    return barShown && s.nodeColorFunc == s.colorFunc;
}

// Elapsed seconds as the timing lines write them.
QString secondsText(const QElapsedTimer &timer)
{
    return QString::number(double(timer.elapsed()) * 0.001);
}

QPointF nodePosition(const element &node)
{
    return QPointF(node.at(keyX).toDouble(), node.at(keyY).toDouble());
}

bool typeIs(const element &ele, QLatin1String word)
{
    const QString *type = findPtr(ele, keyType);
    return type && type->compare(word, Qt::CaseInsensitive) == 0;
}

// The curve holds exactly these samples already.
bool hasSamples(const QwtPlotCurve *curve, std::initializer_list<QPointF> points)
{
    if (curve->dataSize() != points.size())
        return false;
    size_t i = 0;
    for (const QPointF &p : points) {
        const QPointF q = curve->sample(i++);
        if (q.x() != p.x() || q.y() != p.y())
            return false;
    }
    return true;
}

// A brush of that colour, or a pen of that colour: one shared object per
// colour for the symbols of all nodes (copies share the data, so neither a
// symbol nor a comparison allocates one), equal to QBrush(colour) and
// QPen(colour).  GUI thread only.
QBrush solidBrush(const QColor &color)
{
    static QHash<QRgb, QBrush> brushes;
    const QRgb key = color.rgba();
    auto found = brushes.find(key);
    if (found == brushes.end())
        found = brushes.insert(key, QBrush(color));
    // Colours of another colour model (RGB, HSV, ...) or finer than 8 bits share the key.
    return found.value().color() == color ? found.value() : QBrush(color);
}

QPen solidPen(const QColor &color)
{
    static QHash<QRgb, QPen> pens;
    const QRgb key = color.rgba();
    auto found = pens.find(key);
    if (found == pens.end())
        found = pens.insert(key, QPen(color));
    return found.value().color() == color ? found.value() : QPen(color);
}

// The marker's symbol looks exactly like the one described: a redraw then
// keeps it instead of making an equal one.
bool hasSymbol(const QwtPlotMarker *marker, QwtSymbol::Style style, const QBrush &brush,
               const QPen &pen, int size)
{
    const QwtSymbol *symbol = markerSymbol(marker);
    return symbol && symbol->style() == style && symbol->brush() == brush
           && symbol->pen() == pen && symbol->size() == QSize(size, size);
}

void setSymbol(QwtPlotMarker *marker, QwtSymbol::Style style, const QColor &fill,
               const QColor &border, int size)
{
    const QBrush brush = solidBrush(fill);
    const QPen pen = solidPen(border);
    // A node's marker shows the symbol all markers of that look share.
    if (!hasSymbol(marker, style, brush, pen, size))
        setMarkerSymbol(marker, style, fill, border, size);
}

// NetData::getValue of an edge with its end nodes found: the edge's own
// value, else the mean of its end nodes' values (no value when either
// lacks one).
double edgeValueOf(const QString &key, const element &edge, const element &node1,
                   const element &node2, bool absolute)
{
    if (findPtr(edge, key))
        return NetData::getOwnValue(key, edge, absolute);
    const double a = NetData::getOwnValue(key, node1, absolute);
    const double b = NetData::getOwnValue(key, node2, absolute);
    if (a < -1e20 || b < -1e20)
        return NetData::noValue;
    return (b + a) * 0.5;
}

} // namespace

NetUpdate::NetUpdate(NetPlot *plot, NetData *data, QObject *parent)
    : QObject(parent)
    , plot(plot)
    , settings(&plot->settings)
    , items(plot->plotItems)
    , data(data)
    , smoothZoom(plot)
    , subnetUpdate(std::make_shared<SubnetUpdateNullImpl>())
{
    connect(&smoothZoom, QOverload<long, bool>::of(&SmoothZoom::pixtest), this,
            [this](long delay, bool hideItems) {
                pixtest(int(qBound(long(INT_MIN), delay, long(INT_MAX))), hideItems);
            });
    connect(plot->zoomer, &QwtPlotZoomer::zoomed, this, &NetUpdate::zoomed);
    connect(plot->panner, &QwtPlotPanner::panned, this, &NetUpdate::panned);

    // The wheel and the keys zoom in no further than the drawn network
    // reaches; once this engine is gone, the plot zooms without the stop
    // (or with that of the engine that took it over).
    plot->showsNetwork = [self = QPointer<NetUpdate>(this)](const QRectF &rect) {
        return !self || self->drawnIndex().anyShownWithin(rect);
    };

    watchedPlot = plot;
    watchedCanvas = plot->plot->canvas();
    watchedCanvas->installEventFilter(this);
    plot->installEventFilter(this);

    labelTimer.setSingleShot(true);
    noLabelTimer.setSingleShot(true);
    connect(&labelTimer, &QTimer::timeout, this,
            [this] { guarded("NetUpdate::pixtest_labels", [this] { pixtest_labels(); }); });
    connect(&noLabelTimer, &QTimer::timeout, this,
            [this] { guarded("NetUpdate::pixtest_noLabels", [this] { pixtest_noLabels(); }); });

    connect(plot, &NetPlot::contextMenuRequest, this,
            [this](MenuBuilder &menu) { emit contextMenuRequest(menu, selection); });

    setMouseMode(1);
    selection = nullptr;

    if (items) {
        items->labelText = [this](const QString &name, double z, QwtText &text) { dueLabelText(name, z, text); };
        items->labelTextOwner = this;
        labelTextPlot = plot;
    }
}

NetUpdate::~NetUpdate()
{
    stopWatchingPlot();
    labelTimer.stop();
    noLabelTimer.stop();
    subnetUpdate.reset();
    subnetRecords.clear();
    // The registry lives in the plot, which may have gone first.
    if (labelTextPlot && items->labelTextOwner == this) {
        items->labelText = nullptr;
        items->labelTextOwner = nullptr;
    }
}

void NetUpdate::stopWatchingPlot()
{
    if (watchedCanvas)
        watchedCanvas->removeEventFilter(this);
    if (watchedPlot)
        watchedPlot->removeEventFilter(this);
    watchedCanvas.clear();
    watchedPlot.clear();
}

// --- the whole view -----------------------------------------------------------

void NetUpdate::updatePlot(bool rebuild, int which, int relabel)
{
    guarded("NetUpdate::updatePlot", [&] {
        edgeFunctionOf.valid = false;
        // Elements, coordinates and properties may have changed since: the
        // index is built afresh, and the passes below keep it current.
        drawn.invalidate();
        index();
        TarvoMsg::debug(QStringLiteral("Updating plot - rebuild: %2, which: %3, relabel: %4 ...")
                            .arg(rebuild ? 1 : 0)
                            .arg(which)
                            .arg(relabel));
        QElapsedTimer timer;
        timer.start();

        PlotSettings &s = *settings;
        // The edges' width values, kept for their curves below.
        std::vector<double> widthValues;
        minMaxEdgeValues(s.widthFunc, s.minVal_Width, s.maxVal_Width, s.absWidth, &widthValues);
        data->minMaxNodes(s.nodeColorFunc, s.minVal_nodeColor, s.maxVal_nodeColor,
                          s.absNodeColor);
        // Nodes coloured by the property of the colour bar read against the
        // bar: they take its range, not the range of the nodes in view (a
        // sub-network window holds only some of them).
        if (nodesReadOnColorBar(s)) {
            s.minVal_nodeColor = s.minVal_edgeColor;
            s.maxVal_nodeColor = s.maxVal_edgeColor;
        }
        if (s.nodeSizeFunc != fixedSize)
            data->minMaxNodes(s.nodeSizeFunc, s.minVal_nodeSize, s.maxVal_nodeSize,
                              s.absNodeSize);

        plot->updateColorScale();
        plot->updateColorScaleTitle();
        plot->applyAxesVisibility();
        // The background of the settings, also where the canvas shows
        // another one (that of the settings the plot had before).
        plot->applyCanvasBackground();

        const NetMetaData *meta = NetMetaData::instance();
        const bool nodesColored =
            meta->isNodeFunction(s.nodeColorFunc) || !meta->isEdgeFunction(s.nodeColorFunc);

        // The build mask: bit 0 labels, bit 1 symbols.
        int mask = 3;
        if (tarvoGeneralProps::get(QStringLiteral("build symbols")) == QLatin1String("off"))
            mask = 1;
        if (tarvoGeneralProps::get(QStringLiteral("build labels")) == QLatin1String("off"))
            mask &= ~1;

        // Which labels and symbols are made, by relabel.
        const bool selectedProperties =
            s.label_mode.compare(QLatin1String("selected properties"), Qt::CaseInsensitive) == 0;
        const bool symbolsOfEdges = relabel == 1 || relabel == 2 || relabel == 4
                                    || (relabel == 0 && selectedProperties);
        const bool labelsOfNodes = relabel == 1 || relabel == 3 || relabel == 4
                                   || (relabel == 0 && selectedProperties);
        const bool rebuildSymbols = relabel == 4 || rebuild;
        // Makes the arrows or SVG symbols that edges lack yet, so that they
        // are attached in their turn (see below); the edges' full pass then
        // styles them.
        auto makeMissing = [&](EdgeSymbolPart part) {
            if (!symbolsOfEdges || !(mask & 2))
                return;
            for (std::size_t i = 0; i < index().edges().size(); ++i) {
                const DrawnEdge &e = index().edges()[i];
                // Pipes have no SVG symbol.
                if (part == EdgeSvg && (e.flags & DrawnIndex::ActivePipe))
                    continue;
                const PlotItemRecord *record = e.record;
                if (record && (part == EdgeArrow ? bool(record->arrow) : record->svg != nullptr))
                    continue;
                updateEdgeSymbolPartsAt(i, rebuildSymbols, mask, part);
            }
        };

        auto drawEdges = [&] {
            if (rebuild) {
                for (std::size_t i = 0; i < index().edges().size(); ++i) {
                    if (!skipHiddenEdge(i))
                        items->curve(index().edgeRecord(i, *items), false);
                }
                TarvoMsg::debug(
                    QStringLiteral("   after rebuild edges: %1 sec.").arg(secondsText(timer)));
            }
            for (std::size_t i = 0; i < index().edges().size(); ++i)
                updateEdgeCurveAt(i, widthValues[i]);
            TarvoMsg::debug(
                QStringLiteral("   after update edge curves: %1 sec.").arg(secondsText(timer)));
        };
        auto drawNodes = [&] {
            for (std::size_t i = 0; i < index().nodes().size(); ++i)
                updateNodeAt(i, nodesColored, rebuild);
            TarvoMsg::debug(
                QStringLiteral("   after update nodes: %1 sec.").arg(secondsText(timer)));
        };

        // New items are made kind by kind in rising z, so that each is
        // appended to the plot's sorted item list (an item attached below
        // existing ones moves the list's tail, which for every element of a
        // large network would grow with the square of their number): curves
        // (z 20), arrows (30), node symbols, text boxes and SVG symbols
        // (100), node labels (150), edge labels (200).  Items of equal z keep
        // the order of the labelling passes: node symbols, then text boxes,
        // then the edges' SVG symbols.
        switch (which) {
        case 1:
            drawEdges();
            makeMissing(EdgeArrow);
            drawNodes();
            break;
        case 2:
            drawEdges();
            TarvoMsg::debug(
                QStringLiteral("   after update edges: %1 sec.").arg(secondsText(timer)));
            makeMissing(EdgeArrow);
            break;
        case 3:
            makeMissing(EdgeArrow);
            drawNodes();
            break;
        default:
            makeMissing(EdgeArrow);
            break;
        }

        for (const auto &entry : data->tBoxes) {
            const quint64 before = items->generation();
            updateTextBox(entry.second, rebuild);
            // The box's own record leaves the index current; a record of a
            // node or edge of the same name does not.
            if (!findPtr(data->nodes, entry.first) && !findPtr(data->edges, entry.first))
                drawn.foreignRecordsChanged(*items, before);
        }

        makeMissing(EdgeSvg);
        if (labelsOfNodes) {
            for (std::size_t i = 0; i < index().nodes().size(); ++i)
                updateNodeLabelAt(i, rebuildSymbols, mask);
        }
        if (symbolsOfEdges) {
            for (std::size_t i = 0; i < index().edges().size(); ++i)
                updateEdgeSymbolPartsAt(i, rebuildSymbols, mask, AllEdgeSymbols);
        }

        TarvoMsg::debug(QStringLiteral("Plot update: %1 sec.").arg(secondsText(timer)));
    });
}

// --- edges ----------------------------------------------------------------------

bool NetUpdate::isHiddenSubnetPart(const QString &name) const
{
    return name.contains(QLatin1Char('|')) && !items->isOn(name);
}

bool NetUpdate::isHiddenSubnetPart(const element &ele) const
{
    return isHiddenSubnetPart(ele.at(keyName));
}

bool NetUpdate::skipHidden(const element &ele, const QString &name)
{
    if (isHiddenSubnetPart(name))
        return true;
    if (findPtr(ele, keyVisLayerHidden)) {
        items->remove(name);
        return true;
    }
    return false;
}

DrawnIndex &NetUpdate::index()
{
    drawn.current(*data, *items);
    return drawn;
}

quint64 NetUpdate::itemsGeneration() const
{
    return items->generation();
}

bool NetUpdate::skipHiddenNode(std::size_t i)
{
    DrawnIndex &idx = index();
    const DrawnNode &n = idx.nodes()[i];
    if ((n.flags & DrawnIndex::SubnetPart) && !PlotItems::isOn(n.record))
        return true;
    if (n.flags & DrawnIndex::LayerHidden) {
        idx.removeNodeRecord(i, *items);
        return true;
    }
    return false;
}

bool NetUpdate::skipHiddenEdge(std::size_t i)
{
    DrawnIndex &idx = index();
    const DrawnEdge &e = idx.edges()[i];
    if ((e.flags & DrawnIndex::SubnetPart) && !PlotItems::isOn(e.record))
        return true;
    if (e.flags & DrawnIndex::LayerHidden) {
        idx.removeEdgeRecord(i, *items);
        return true;
    }
    return false;
}

void NetUpdate::minMaxEdgeValues(const QString &key, double &min, double &max, bool absolute,
                                 std::vector<double> *values)
{
    min = 1e30;
    max = -1e30;
    if (values)
        values->assign(index().edges().size(), NetData::noValue);
    for (std::size_t i = 0; i < index().edges().size(); ++i) {
        const DrawnIndex &idx = index();
        const DrawnEdge &e = idx.edges()[i];
        const double y =
            e.node1 >= 0 && e.node2 >= 0
                ? edgeValueOf(key, *e.ele, *idx.nodes()[size_t(e.node1)].ele,
                              *idx.nodes()[size_t(e.node2)].ele, absolute)
                : data->getValue(key, *e.ele, absolute);
        if (values)
            (*values)[i] = y;
        if (y > -1e20) {
            min = std::min(min, y);
            max = std::max(max, y);
        }
    }
}

void NetUpdate::updateEdgeCurveAt(std::size_t i, double widthValue)
{
    DrawnIndex &idx = index();
    const DrawnEdge &e = idx.edges()[i];
    if (e.node1 < 0 || e.node2 < 0 || !(e.flags & DrawnIndex::HasXY)) {
        byName(false, i, [&] { updateEdgeCurve(*e.ele); });
        return;
    }
    if (skipHiddenEdge(i))
        return;
    QwtPlotCurve *curve = items->curve(idx.edgeRecord(i, *items), false);
    styleEdgeCurve(curve, *e.ele, *idx.nodes()[size_t(e.node1)].ele,
                   *idx.nodes()[size_t(e.node2)].ele, e.flags & DrawnIndex::HasAct,
                   QPointF(e.x1, e.y1), QPointF(e.x2, e.y2), &widthValue);
}

void NetUpdate::rebuildEdge(const element &edge)
{
    const QString &name = edge.at(keyName);
    if (skipHidden(edge, name))
        return;
    items->curve(name, false);
}

void NetUpdate::updateEdgeCurve(const element &edge)
{
    const QString &name = edge.at(keyName);
    if (skipHidden(edge, name))
        return;
    QwtPlotCurve *curve = items->curve(name, false);
    // The end nodes are looked up once for the values and the samples.
    const element &node1 = data->nodes.at(edge.at(keyNode1));
    const element &node2 = data->nodes.at(edge.at(keyNode2));
    styleEdgeCurve(curve, edge, node1, node2, hasAct(edge), nodePosition(node1),
                   nodePosition(node2));
}

void NetUpdate::styleEdgeCurve(QwtPlotCurve *curve, const element &edge, const element &node1,
                               const element &node2, bool act, const QPointF &p1,
                               const QPointF &p2, const double *widthValue)
{
    const PlotSettings &s = *settings;
    auto edgeValue = [&](const QString &key, bool absolute) {
        return edgeValueOf(key, edge, node1, node2, absolute);
    };

    if (s.colorFunc != edgeFunctionOf.key || !edgeFunctionOf.valid) {
        edgeFunctionOf.key = s.colorFunc;
        edgeFunctionOf.isEdgeFunction = NetMetaData::instance()->isEdgeFunction(s.colorFunc);
        edgeFunctionOf.valid = true;
    }
    bool colored;
    if (edgeFunctionOf.isEdgeFunction)
        colored = true;
    else if (edgeValue(s.edgeShowFlow, true) > 0)
        colored = true;
    else if (!s.edgeShowFlow.isEmpty())
        colored = false;
    else {
        const QString *active = findPtr(edge, QStringLiteral("active"));
        colored = active && active->compare(QLatin1String("1"), Qt::CaseInsensitive) == 0;
    }

    double v = 0;
    QColor color = s.edgeColorNoFlow;
    if (colored) {
        v = edgeValue(s.colorFunc, s.absColor);
        const double range = s.maxVal_edgeColor - s.minVal_edgeColor;
        if (range != 0 && v > -1e20) {
            const double hue =
                s.logScaleColor
                    ? logMapValue(v, s.minVal_edgeColor, s.maxVal_edgeColor, s.lastColor,
                                  s.firstColor, s.logFactor)
                    : double(s.lastColor - s.firstColor) * (s.maxVal_edgeColor - v) / range
                          + s.firstColor;
            if (!std::isnan(hue))
                color = clampedHsvColor(truncatedInt(hue, 0), s.saturation, s.lightness);
        }
    }

    QPen pen(color);
    if (act) {
        pen.setStyle(Qt::DashLine);
        curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    }

    double width = s.edgeMag;
    const double w = widthValue ? *widthValue : edgeValue(s.widthFunc, s.absWidth);
    const double wrange = s.maxVal_Width - s.minVal_Width;
    if (wrange != 0 && w > -1e20) {
        width = s.logScaleWidth ? logMapValue(w, s.minVal_Width, s.maxVal_Width, s.edgeConst,
                                              s.edgeConst + 4 * s.edgeMag, s.logFactor)
                                : s.edgeConst + 4 * s.edgeMag * (w - s.minVal_Width) / wrange;
    }
    pen.setWidthF(width);

    if (!inColorRange(v, s.minVal_edgeColor, s.maxVal_edgeColor))
        pen.setColor(s.edgeColorInactive);

    curve->setPen(pen);
    if (!hasSamples(curve, {p1, p2}))
        curve->setSamples(QVector<QPointF>{p1, p2});
}

// --- nodes ------------------------------------------------------------------------

namespace {

// A symbol is drawn onto a picture of its own size: a size from the files
// past the bound is cut to it, and the first few are logged.
int boundedSymbol(int size, const element &ele)
{
    if (size <= maxSymbolSide)
        return size;
    static int told = 0;
    if (told < 10) {
        ++told;
        qWarning().noquote() << QStringLiteral("The symbol size %1 of %2 is more than %3 pixels; it is drawn at %3 pixels")
                                    .arg(size)
                                    .arg(ele.value(keyName))
                                    .arg(maxSymbolSide);
    }
    return maxSymbolSide;
}

} // namespace

int NetUpdate::templateSizeFor(const element &ele, const QString &typeKey) const
{
    return boundedSymbol(unboundedTemplateSize(ele, typeKey), ele);
}

int NetUpdate::unboundedTemplateSize(const element &ele, const QString &typeKey) const
{
    const PlotSettings::TemplateSizes &sizes = settings->templateSize;
    auto typeSize = [&] {
        const auto it = sizes.find(typeKey);
        return it == sizes.end() ? 0 : it->second;
    };
    if (const QString *visSize = findPtr(ele, keyVisSize))
        return visSize->toInt();
    const QString *tmpl = findPtr(ele, keyVisTemplate);
    if (!tmpl)
        return typeSize();
    const auto row = settings->templateRows.find(*tmpl);
    if (row != settings->templateRows.end()
        && (row->second.size() == 8 || row->second.size() == PlotSettings::TemplateColumnCount))
        return row->second.at(PlotSettings::ColSize).toInt();
    return typeSize();
}

QwtPlotMarker *NetUpdate::nodeMarker(const QString &name, bool rebuild)
{
    // The plot keeps its items in one list sorted by z, in which the node
    // symbols lie between the curves and the labels: deleting one there and
    // attaching its successor moves a part of the list each time, so a
    // rebuild of every node would grow with the square of their number.  A
    // rebuilt node marker is therefore the existing one made as a new one
    // is: hidden, z 100, and its symbol replaced by the caller.
    QwtPlotMarker *marker = items->symbolMarker(name, false);
    if (rebuild) {
        marker->setVisible(false);
        setMarkerSymbol(marker, nullptr);
    }
    return marker;
}

void NetUpdate::updateNodeAt(std::size_t i, bool colored, bool rebuild)
{
    DrawnIndex &idx = index();
    const DrawnNode &n = idx.nodes()[i];
    // Drives, nodes of other types and nodes without position by name.
    if (!(n.flags & DrawnIndex::TypeN) || !(n.flags & DrawnIndex::HasXY)) {
        byName(true, i, [&] {
            if (colored)
                updateNode(*n.ele, rebuild);
            else
                updateNodePlain(*n.ele, rebuild);
        });
        return;
    }
    if (skipHiddenNode(i))
        return;
    QwtPlotMarker *marker = items->symbolMarker(idx.nodeRecord(i, *items), false);
    if (rebuild) {
        // As nodeMarker makes a rebuilt one.
        marker->setVisible(false);
        marker->setSymbol(nullptr);
    }
    if (colored)
        styleNode(marker, *n.ele, QPointF(n.x, n.y));
    else
        styleNodePlain(marker, *n.ele, QPointF(n.x, n.y));
}

void NetUpdate::updateNode(const element &node, bool rebuild)
{
    const QString &name = node.at(keyName);
    if (skipHidden(node, name))
        return;
    if (typeIs(node, QLatin1String("n"))) {
        const QPointF pos = nodePosition(node);
        styleNode(nodeMarker(name, rebuild), node, pos);
    } else if (typeIs(node, QLatin1String("d"))) {
        drawDrive(node, rebuild, templateSizeFor(node, node.at(keyType)), Qt::DashLine);
    }
}

void NetUpdate::styleNode(QwtPlotMarker *marker, const element &node, const QPointF &pos)
{
    const PlotSettings &s = *settings;
    QColor fill = s.edgeColorNoFlow;
    const bool onBar = nodesReadOnColorBar(s);
    const double v =
        NetData::getOwnValue(s.nodeColorFunc, node, onBar ? s.absColor : s.absNodeColor);
    const double range = s.maxVal_nodeColor - s.minVal_nodeColor;
    if (range != 0 && v > -1e20) {
        const double hue =
            s.logScaleNodeColor
                ? logMapValue(v, s.minVal_nodeColor, s.maxVal_nodeColor, s.lastColor,
                              s.firstColor, s.logFactor)
                : double(s.lastColor - s.firstColor) * (s.maxVal_nodeColor - v) / range
                      + s.firstColor;
        // On the bar's scale a value beyond its ends takes the colour of
        // the end it passed, as the bar reads it.
        const double bounded = onBar ? qBound(double(qMin(s.firstColor, s.lastColor)), hue,
                                              double(qMax(s.firstColor, s.lastColor)))
                                     : hue;
        if (!std::isnan(hue))
            fill.setHsv(truncatedInt(bounded, 0), s.saturation, s.lightness, 255);
    }
    nodeSymbolSize(node, marker, fill, QColor(Qt::black));
    marker->setValue(pos);
    marker->setRenderHint(QwtPlotItem::RenderAntialiased, false);
}

void NetUpdate::updateNodePlain(const element &node, bool rebuild)
{
    const QString &name = node.at(keyName);
    if (skipHidden(node, name))
        return;
    if (typeIs(node, QLatin1String("n"))) {
        const QPointF pos = nodePosition(node);
        styleNodePlain(nodeMarker(name, rebuild), node, pos);
    } else if (typeIs(node, QLatin1String("d"))) {
        drawDrive(node, rebuild, settings->symMag, Qt::DotLine);
    }
}

void NetUpdate::styleNodePlain(QwtPlotMarker *marker, const element &node, const QPointF &pos)
{
    const PlotSettings &s = *settings;
    const QString role = NetData::nodeRole(node);
    QColor fill;
    QwtSymbol::Style style;
    int size;
    if (role == rolePset || role == roleNegqset || role == roleDemand) {
        const int hue = role == rolePset ? 30 : role == roleNegqset ? 240 : 90;
        fill.setHsv(hue, s.saturation, s.lightness, 255);
        style = role == rolePset      ? QwtSymbol::Diamond
                : role == roleNegqset ? QwtSymbol::Triangle
                                      : QwtSymbol::DTriangle;
        size = int(s.symMag * 0.5);
    } else {
        fill = QColor(Qt::white);
        style = QwtSymbol::Ellipse;
        size = s.nodeMag;
    }
    setSymbol(marker, style, fill, QColor(Qt::black), size);
    marker->setValue(pos);
    marker->setRenderHint(QwtPlotItem::RenderAntialiased, false);
}

void NetUpdate::drawDrive(const element &node, bool rebuild, int size, Qt::PenStyle connectorStyle)
{
    const QString &name = node.at(keyName);
    const QPointF pos = nodePosition(node);
    NetSVGMarker *svg = items->svgMarker(name, node.at(keyType), rebuild, QString());
    svg->position = pos;
    svg->size = size;
    svg->rotationMode = 0;
    svg->endPoint1 = pos;
    svg->endPoint2 = pos;
    svg->setRenderHint(QwtPlotItem::RenderAntialiased, false);

    QwtPlotCurve *curve = items->curve(name, rebuild);
    QPen pen{QColor(Qt::gray)};
    pen.setWidthF(settings->edgeMag);
    pen.setStyle(connectorStyle);
    curve->setPen(pen);
    updateConnectorCurve(node);
}

void NetUpdate::nodeSymbolSize(const element &node, QwtPlotMarker *marker, const QColor &fill,
                               const QColor &border)
{
    const PlotSettings &s = *settings;
    const QString role = NetData::nodeRole(node);
    QwtSymbol::Style style = QwtSymbol::Ellipse;
    if (role == rolePset)
        style = QwtSymbol::Diamond;
    else if (role == roleNegqset)
        style = QwtSymbol::Triangle;
    else if (role == roleDemand)
        style = QwtSymbol::DTriangle;

    int size = templateSizeFor(node, role);
    if (s.nodeSizeFunc != fixedSize) {
        const double v = NetData::getOwnValue(s.nodeSizeFunc, node, s.absNodeSize);
        const auto entry = s.templateSize.find(role);
        const double top = entry == s.templateSize.end() ? 0 : entry->second;
        const double bottom = qMin(top, double(s.minNodeSize));
        const double scaled =
            s.logScaleNodeSize
                ? logMapValue(v, s.minVal_nodeSize, s.maxVal_nodeSize, bottom, top, s.logFactor)
                : (v - s.minVal_nodeSize) / (s.maxVal_nodeSize - s.minVal_nodeSize)
                          * (top - bottom)
                      + bottom;
        // Not a number or beyond the 32-bit range counts as below 1.
        size = (std::isnan(scaled) || scaled >= double(INT_MAX) || scaled <= double(INT_MIN))
                   ? 1
                   : qMax(1, int(scaled));
        size = boundedSymbol(size, node);
    }
    setSymbol(marker, style, fill, border, size);
}

void NetUpdate::updateConnectorCurve(const element &node)
{
    const QString &name = node.at(keyName);
    if (isHiddenSubnetPart(name))
        return;
    QwtPlotCurve *curve = items->curve(name, false);
    const QPointF own = nodePosition(node);
    QPointF gas = own;
    QPointF driven = own;
    if (const QString *gasName = findPtr(node, keyGasnode)) {
        const element *gasNode = findPtr(data->nodes, *gasName);
        if (gasNode && typeIs(*gasNode, QLatin1String("n")))
            gas = nodePosition(*gasNode);
    }
    if (const QString *edgeName = findPtr(node, keyDriven)) {
        const element *edge = findPtr(data->edges, *edgeName);
        if (edge && typeIs(*edge, QLatin1String("c"))) {
            const QPointF p1 = nodePosition(data->nodes.at(edge->at(keyNode1)));
            const QPointF p2 = nodePosition(data->nodes.at(edge->at(keyNode2)));
            driven = (p1 + p2) / 2;
        }
    }
    if (!hasSamples(curve, {gas, own, driven}))
        curve->setSamples(QVector<QPointF>{gas, own, driven});
}
