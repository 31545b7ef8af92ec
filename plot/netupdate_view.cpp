// The update engine's view geometry: network extent, aspect fit, centring,
// following a point, visible symbols, selection outlines, full redraws and
// the wheel and key handling of the canvas.

#include "plot/netupdate.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "plot/netplot.h"
#include "plot/plotexport.h"
#include "plot/plotitems.h"
#include "plot/plotsettings.h"
#include "plot/qwtfastplot.h"
#include "plot/selection.h"
#include "plot/selectionoutlines.h"
#include "plot/subnetupdate.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLineF>
#include <QResizeEvent>
#include <QStack>
#include <QWheelEvent>

#include <qwt_interval.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_zoomer.h>
#include <qwt_text.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

qint32 NetUpdate::accumulatedWheelAngle = 0;

namespace {

// Equal up to the twelfth significant digit in x, y, width and height.
bool fuzzyEqual(const QRectF &a, const QRectF &b)
{
    return qFuzzyCompare(a.x(), b.x()) && qFuzzyCompare(a.y(), b.y())
           && qFuzzyCompare(a.width(), b.width()) && qFuzzyCompare(a.height(), b.height());
}

bool typeIs(const element &ele, QLatin1String word)
{
    const QString *type = findPtr(ele, keyType);
    return type && type->compare(word, Qt::CaseInsensitive) == 0;
}

// A coordinate of an element, 0 when it has none.
double coordinateOr0(const element &ele, const QString &key)
{
    const QString *value = findPtr(ele, key);
    return value ? value->toDouble() : 0.0;
}

// The closed outline of five points that a selection highlight draws.
using Outline = std::array<QPointF, 5>;

// A square of half-size `a` pixels about (x, y), in plot units.
Outline squareOutline(double x, double y, double a, double sx, double sy)
{
    const double ax = a / sx;
    const double ay = a / sy;
    return {QPointF(x - ax, y - ay), QPointF(x + ax, y - ay), QPointF(x + ax, y + ay),
            QPointF(x - ax, y + ay), QPointF(x - ax, y - ay)};
}

// The segment p1-p2 extended by 5 pixels at both ends and widened by 5
// pixels to each side, in plot units.
Outline segmentOutline(const QPointF &p1, const QPointF &p2, double sx, double sy)
{
    QLineF along(p1.x() * sx, p1.y() * sy, p2.x() * sx, p2.y() * sy);
    if (along.length() == 0.0)
        along = QLineF(along.p1() - QPointF(1, 1), along.p2() + QPointF(1, 1));
    QLineF normal = along.normalVector();
    along.setLength(5);
    normal.setLength(5);
    const QPointF d(along.dx() / sx, along.dy() / sy);
    const QPointF n(normal.dx() / sx, normal.dy() / sy);
    return {p1 - d - n, p2 + d - n, p2 + d + n, p1 - d + n, p1 - d - n};
}

bool isFinite(const Outline &outline)
{
    return std::all_of(outline.begin(), outline.end(), [](const QPointF &p) {
        return std::isfinite(p.x()) && std::isfinite(p.y());
    });
}

// Finds the index entries of elements met in the containers' order (that of
// their names): each search looks on from the entry found last, first at the
// next entry, then by name, so a pass over a selection walks the index once
// or searches it by halves.  An element met out of that order is found
// through a map of all entries, made once.
template <typename Entry>
class IndexCursor
{
public:
    explicit IndexCursor(const std::vector<Entry> &entries) : m_entries(entries) {}

    // The entry of the container entry `entry`, or null when the index has none.
    const Entry *find(const elements::value_type &entry)
    {
        if (m_entries.empty())
            return nullptr;
        const element *ele = &entry.second;
        if (m_next < m_entries.size() && m_entries[m_next].ele == ele)
            return &m_entries[m_next++];
        const auto from = m_entries.begin() + std::ptrdiff_t(m_next);
        const auto at = std::lower_bound(from, m_entries.end(), entry.first,
                                         [](const Entry &e, const QString &name) {
                                             return compareKeys(*e.name, name) < 0;
                                         });
        if (at != m_entries.end() && at->ele == ele) {
            m_next = size_t(at - m_entries.begin()) + 1;
            return &*at;
        }
        if (m_byElement.empty()) {
            m_byElement.reserve(m_entries.size());
            for (size_t i = 0; i < m_entries.size(); ++i)
                m_byElement.emplace(m_entries[i].ele, i);
        }
        const auto found = m_byElement.find(ele);
        if (found == m_byElement.end())
            return nullptr;
        m_next = found->second + 1;
        return &m_entries[found->second];
    }

private:
    const std::vector<Entry> &m_entries;
    size_t m_next = 0;
    std::unordered_map<const element *, size_t> m_byElement;
};

// Whether the outlines' item (or, without one, an item that would be
// attached now at z 0) is drawn after every other item of z 0.
bool outlinesDrawnLastOfTheirZ(const QwtPlot *plot, const QwtPlotItem *outlines)
{
    const QwtPlotItemList &list = plot->itemList();
    if (!outlines)
        return true;
    const int at = list.lastIndexOf(const_cast<QwtPlotItem *>(outlines));
    if (at < 0)
        return false;
    return at + 1 >= list.size() || list.at(at + 1)->z() > outlines->z();
}

// The canvas pixels where the outlines `now` differ from the old ones
// (points, and where each outline begins among them), outline by outline:
// the extent of both of every outline that is not the same, grown by the
// pen and the rounding.  False when an extent cannot be told or the area
// grows beyond `limit` square pixels.
bool changedOutlines(const std::vector<QPointF> &oldPoints, const std::vector<int> &oldStarts,
                     const SelectionOutlines *now, const QwtScaleMap &xMap,
                     const QwtScaleMap &yMap, double penWidth, double limit, QRect &changed)
{
    std::vector<QPointF> nowPoints;
    const int oldCount = int(oldStarts.size());
    const int nowCount = now ? now->count() : 0;
    const double margin = std::ceil(std::max(1.0, penWidth)) + 2.0;
    QRectF area;
    bool told = true;
    auto extent = [&](const QPolygonF &outline) {
        double left = 0, right = 0, top = 0, bottom = 0;
        for (int k = 0; k < outline.size(); ++k) {
            const double x = xMap.transform(outline.at(k).x());
            const double y = yMap.transform(outline.at(k).y());
            if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e6 || std::abs(y) > 1e6) {
                told = false;
                return;
            }
            if (k == 0) {
                left = right = x;
                top = bottom = y;
            } else {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        if (outline.isEmpty())
            return;
        const QRectF r(QPointF(left - margin, top - margin), QPointF(right + margin, bottom + margin));
        area = area.isNull() ? r : area.united(r);
    };
    auto oldOutline = [&](int i) {
        const int from = oldStarts[size_t(i)];
        const int to = i + 1 < oldCount ? oldStarts[size_t(i) + 1] : int(oldPoints.size());
        QPolygonF outline;
        outline.reserve(to - from);
        for (int k = from; k < to; ++k)
            outline << oldPoints[size_t(k)];
        return outline;
    };
    const int most = std::max(oldCount, nowCount);
    for (int i = 0; i < most && told; ++i) {
        const QPolygonF before = i < oldCount ? oldOutline(i) : QPolygonF();
        const QPolygonF after = i < nowCount ? now->outline(i) : QPolygonF();
        if (i < oldCount && i < nowCount && before == after)
            continue;
        extent(before);
        extent(after);
        if (area.width() * area.height() > limit)
            return false;
    }
    if (!told)
        return false;
    changed = area.isNull() ? QRect()
                            : QRect(QPoint(int(std::floor(area.left())), int(std::floor(area.top()))),
                                    QPoint(int(std::ceil(area.right())), int(std::ceil(area.bottom()))));
    return true;
}

// For the duration of a full redraw: `busy` cleared and the general setting
// "perform label placement" at "always"; both are put back on every way
// out, at the latest when the object goes.
class ForcedPlacement
{
public:
    explicit ForcedPlacement(bool &busy)
        : m_busy(busy)
        , m_busyBefore(busy)
        , m_placementBefore(tarvoGeneralProps::get(placementKey()))
    {
        m_busy = false;
        m_active = true;
        tarvoGeneralProps::set(placementKey(), QStringLiteral("always"));
    }
    ForcedPlacement(const ForcedPlacement &) = delete;
    ForcedPlacement &operator=(const ForcedPlacement &) = delete;
    ~ForcedPlacement()
    {
        try {
            restore();
        } catch (...) {
            qCritical("Restoring \"perform label placement\" failed");
        }
    }

    void restore()
    {
        if (!m_active)
            return;
        m_active = false;
        m_busy = m_busyBefore;
        tarvoGeneralProps::set(placementKey(), m_placementBefore);
    }

private:
    static QString placementKey() { return QStringLiteral("perform label placement"); }

    bool &m_busy;
    bool m_busyBefore;
    QString m_placementBefore;
    bool m_active = false;
};

} // namespace


void NetUpdate::networkBounds(double &xmin, double &xmax, double &ymin, double &ymax,
                              double &minDx, double &minDy) const
{
    networkBounds(xmin, xmax, ymin, ymax, minDx, minDy, false);
}

void NetUpdate::networkBounds(double &xmin, double &xmax, double &ymin, double &ymax,
                              double &minDx, double &minDy, bool justDrawn) const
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
    auto edgeEnds = [&](double x1, double y1, double x2, double y2) {
        widen(x1, y1);
        widen(x2, y2);
        const double dx = std::fabs(x2 - x1);
        const double dy = std::fabs(y2 - y1);
        if (dx > 10)
            minDx = qMin(minDx, dx);
        if (dy > 10)
            minDy = qMin(minDy, dy);
    };
    // Just after a redraw the coordinates as the current index holds them,
    // when it has all of them; else read here (a missing one is reported as
    // before).
    bool indexed = justDrawn && drawn.isCurrent(*data, *items);
    if (indexed) {
        for (const DrawnNode &n : drawn.nodes())
            indexed = indexed && (n.flags & DrawnIndex::HasXY);
        for (const DrawnEdge &e : drawn.edges())
            indexed = indexed && e.node1 >= 0 && e.node2 >= 0;
    }
    if (indexed) {
        for (const DrawnNode &n : drawn.nodes())
            widen(n.x, n.y);
        for (const DrawnEdge &e : drawn.edges())
            edgeEnds(e.x1, e.y1, e.x2, e.y2);
    } else {
        for (const auto &entry : data->nodes)
            widen(entry.second.at(keyX).toDouble(), entry.second.at(keyY).toDouble());
        for (const auto &entry : data->edges) {
            const element &n1 = data->nodes.at(entry.second.at(keyNode1));
            const element &n2 = data->nodes.at(entry.second.at(keyNode2));
            const double x1 = n1.at(keyX).toDouble();
            const double y1 = n1.at(keyY).toDouble();
            const double x2 = n2.at(keyX).toDouble();
            const double y2 = n2.at(keyY).toDouble();
            edgeEnds(x1, y1, x2, y2);
        }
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
    guarded("NetUpdate::centerToMarkedElement", [&] {
        const QRectF current = plot->zoomer->zoomRect();
        QRectF r = current;
        r.moveCenter(zoomToElement().center());
        if (!fuzzyEqual(r, current)) {
            plot->zoomer->zoom(r);
            pixtest(-1, true);
        }
    });
}

void NetUpdate::centerViewTo(QRectF rect)
{
    guarded("NetUpdate::centerViewTo", [&] {
        if (!fuzzyEqual(rect, plot->zoomer->zoomRect())) {
            plot->zoomer->zoom(rect);
            pixtest(-1, true);
        }
    });
}

void NetUpdate::extendZoomBaseToInclude(QRectF rect)
{
    guarded("NetUpdate::extendZoomBaseToInclude", [&] {
        const QRectF base = plot->zoomer->zoomBase().united(rect);
        // The base alone on the stack: the view goes back to it and nothing
        // is left to go forward to.
        QStack<QRectF> stack;
        stack.push(base);
        plot->zoomer->setZoomStack(stack, 0);
        settings->fullSize = QSizeF(base.width() * 1.1, base.height() * 1.1);
        pixtest(-1, true);
    });
}

bool NetUpdate::followPoint(QPointF &pos, int pixThr)
{
    bool moved = false;
    guarded("NetUpdate::followPoint", [&] {
        const QwtInterval xi = plot->plot->axisInterval(QwtPlot::xBottom).normalized();
        const QwtInterval yi = plot->plot->axisInterval(QwtPlot::yLeft).normalized();
        auto beyond = [](double v, const QwtInterval &iv) {
            if (v < iv.minValue())
                return v - iv.minValue();
            if (v > iv.maxValue())
                return v - iv.maxValue();
            return 0.0;
        };
        const double dx = beyond(pos.x(), xi);
        const double dy = beyond(pos.y(), yi);
        moved = dx != 0.0 || dy != 0.0;

        double sx = 0.0;
        double sy = 0.0;
        plot->pixelScale(sx, sy);
        // (dx, dy) is how far the point lies outside.  Whole pixels only: a
        // point less than pixThr pixels outside is put back onto the border
        // and the view stays.
        if (std::trunc(std::fabs(dx * sx)) < pixThr && std::trunc(std::fabs(dy * sy)) < pixThr) {
            pos -= QPointF(dx, dy);
            return;
        }
        const QRectF r = plot->zoomer->zoomRect().translated(dx, dy);
        {
            // No pixel test for the zoom itself; one follows below.
            const bool busyBefore = busy;
            busy = true;
            struct Restore
            {
                bool &flag;
                bool value;
                ~Restore() { flag = value; }
            } restore{busy, busyBefore};
            plot->zoomer->zoom(r);
        }
        pixtest(1000, true);
        // The point comes back by as much: where the border was before.
        pos -= QPointF(dx, dy);
    });
    return moved;
}

bool NetUpdate::followPoint(QPointF &pos)
{
    return followPoint(pos, 1);
}

void NetUpdate::hideLabels()
{
    for (auto &entry : items->records) {
        if (QwtPlotMarker *label = entry.second.label.made())
            label->setVisible(false);
    }
    if (selection)
        items->hideExtraItems();
    for (auto &entry : subnetRecords) {
        if (entry.second.labelMarker && !isHiddenSubnetPart(entry.first))
            entry.second.labelMarker->setVisible(false);
    }
}

void NetUpdate::determineVisibleSymbols()
{
    QElapsedTimer timer;
    timer.start();

    const DrawnIndex &index = drawnIndex();
    const std::vector<DrawnNode> &nodes = index.nodes();
    const std::vector<DrawnEdge> &edges = index.edges();
    // A part of a sub-network whose record is not "on" is left as it is.
    auto hiddenPart = [](quint8 flags, const PlotItemRecord *record) {
        return (flags & DrawnIndex::SubnetPart) && !PlotItems::isOn(record);
    };

    // Nodes of type "n" or "d" that no drawn edge ends at; the drawn edges
    // take their end nodes out again.
    std::vector<char> connected(nodes.size(), 0);
    std::vector<int> candidates;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const DrawnNode &node = nodes[i];
        if (hiddenPart(node.flags, node.record))
            continue;
        if (node.flags & (DrawnIndex::TypeN | DrawnIndex::TypeD))
            candidates.push_back(int(i));
        if (node.record)
            PlotItems::hideElement(*node.record);
    }
    for (const DrawnEdge &edge : edges) {
        if (hiddenPart(edge.flags, edge.record))
            continue;
        if (edge.node1 >= 0)
            connected[size_t(edge.node1)] = 1;
        if (edge.node2 >= 0)
            connected[size_t(edge.node2)] = 1;
        if (edge.record)
            PlotItems::hideSymbolsAndLabel(*edge.record);
    }

    showSymbolsByLength();

    for (const int i : candidates) {
        if (connected[size_t(i)])
            continue;
        const DrawnNode &node = nodes[size_t(i)];
        // A drive that drives a compressor follows the compressor's symbol,
        // and one whose record is not "on" stays hidden: the rule for drives
        // has decided both.  Only a drive without a compressor stands alone
        // like an unconnected node.
        if ((node.flags & DrawnIndex::TypeD) && driveFollowsRule(*node.name, *node.ele))
            continue;
        if (node.record)
            PlotItems::setSymbolVisible(*node.record, true);
    }

    qDebug() << "determineVisibleSymbols() took" << timer.elapsed() << "ms";
}

void NetUpdate::updateSelectionMarkers(bool updateSubnets, bool fullSubnetUpdate)
{
    if (!selection)
        return;

    // When the canvas shows the items as they are and only the outlines
    // change, the canvas is painted anew where they change: the old outlines
    // are kept for the comparison.  That holds while the outlines' item is
    // drawn after every other item of its z (so the new one, attached last,
    // takes its place in the drawing order).
    QwtFastPlot *const fast = plot->plot;
    const bool fromPicture = !updateSubnets && fast->paintIsCurrent()
                             && outlinesDrawnLastOfTheirZ(fast, items->extraOutlines);
    std::vector<QPointF> oldPoints;
    std::vector<int> oldStarts;
    QPen oldPen;
    QBrush oldBrush;
    // Item changes besides the outlines' own (one item detached, one
    // attached) leave the picture to a full paint.
    const quint64 changesBefore = fast->changeCount() + (items->extraOutlines ? 1 : 0);
    if (fromPicture && items->extraOutlines) {
        oldPen = items->extraOutlines->pen();
        oldBrush = items->extraOutlines->brush();
        items->extraOutlines->takeOutlines(oldPoints, oldStarts);
    }

    items->clearExtraItems();
    items->setSelectionStyle();
    double sx = 0.0;
    double sy = 0.0;
    plot->pixelScale(sx, sy);
    const QRectF visible = plot->axesRect();

    // An element of a hidden layer is not drawn, so it gets no outline; nor
    // does a member of a sub-network drawn closed.  The layer is read from
    // the element as it is now.
    auto hidden = [this](const elements::value_type &entry) {
        if (!entry.first.contains(QLatin1Char('|')))
            return findPtr(entry.second, keyVisLayerHidden) != nullptr;
        return isHiddenSubnetPart(entry.first) || findPtr(entry.second, keyVisLayerHidden)
               || selection->isHidden(entry);
    };
    // One item draws them all, in the selection's order: nodes, edges,
    // boxes.  An outline that is not finite is left out.
    const std::size_t expected = selection->selectedNodes.size() + selection->selectedEdges.size()
                                 + selection->selectedBoxes.size();
    auto add = [&](const Outline &o) {
        if (!isFinite(o))
            return;
        std::array<double, 5> x;
        std::array<double, 5> y;
        for (size_t k = 0; k < 5; ++k) {
            x[k] = o[k].x();
            y[k] = o[k].y();
        }
        const bool first = !items->extraOutlines;
        items->addExtraOutline(x.data(), y.data(), 5);
        if (first)
            items->extraOutlines->reserve(expected, expected * 5);
    };
    // A scale of 0 (a canvas without extent or an axis without span) would
    // put the outlines at infinity: then there are none.  An element that
    // cannot be read leaves no outline at all.
    try {
        if (sx > 0.0 && sy > 0.0) {
            const PlotSettings &s = *settings;
            // The boxes' outlines (their symbol markers asked for first).
            std::vector<Outline> boxOutlines;
            const QFont defaultFont;
            for (const auto &entry : selection->selectedBoxes) {
                const element &box = entry.second->second;
                if (hidden(*entry.second))
                    continue;
                const QSizeF text =
                    items->symbolMarker(entry.second->first)->label().textSize(defaultFont);
                const double h = 0.5 * qMax(text.width(), text.height()) + 3;
                boxOutlines.push_back(squareOutline(coordinateOr0(box, keyX),
                                                    coordinateOr0(box, keyY), h, sx, sy));
            }
            // The selection and the drawn index both follow the containers'
            // order: each selected element is found walking on from the last.
            // A few elements are read by name rather than building the index.
            const std::size_t walked =
                selection->selectedNodes.size() + selection->selectedEdges.size();
            const bool indexed = walked > 0
                                 && (drawn.upToDate(*data, *items)
                                     || walked >= data->nodes.size() / 8 + 1024);
            static const std::vector<DrawnNode> noNodes;
            static const std::vector<DrawnEdge> noEdges;
            const DrawnIndex *index = indexed ? &drawnIndex() : nullptr;
            IndexCursor<DrawnNode> nodeAt(index ? index->nodes() : noNodes);
            IndexCursor<DrawnEdge> edgeAt(index ? index->edges() : noEdges);
            for (const auto &entry : selection->selectedNodes) {
                const elements::value_type &node = *entry.second;
                if (hidden(node))
                    continue;
                const DrawnNode *drawn = nodeAt.find(node);
                const bool typeN = drawn ? (drawn->flags & DrawnIndex::TypeN) != 0
                                         : typeIs(node.second, QLatin1String("n"));
                const double a = typeN ? s.nodeMag + 1 : s.symMag * 0.5 + 3;
                const QPointF p = drawn && (drawn->flags & DrawnIndex::HasXY)
                                      ? QPointF(drawn->x, drawn->y)
                                      : QPointF(coordinateOr0(node.second, keyX),
                                                coordinateOr0(node.second, keyY));
                if (visible.contains(p))
                    add(squareOutline(p.x(), p.y(), a, sx, sy));
            }
            for (const auto &entry : selection->selectedEdges) {
                const elements::value_type &edge = *entry.second;
                if (hidden(edge))
                    continue;
                QPointF p1, p2;
                const DrawnEdge *drawn = edgeAt.find(edge);
                if (drawn && (drawn->flags & DrawnIndex::HasXY)) {
                    p1 = QPointF(drawn->x1, drawn->y1);
                    p2 = QPointF(drawn->x2, drawn->y2);
                } else {
                    const element &n1 = data->nodes.at(edge.second.at(keyNode1));
                    const element &n2 = data->nodes.at(edge.second.at(keyNode2));
                    p1 = QPointF(n1.at(keyX).toDouble(), n1.at(keyY).toDouble());
                    p2 = QPointF(n2.at(keyX).toDouble(), n2.at(keyY).toDouble());
                }
                if (isSegmentVisible(plot->plot, p1.x(), p1.y(), p2.x(), p2.y()))
                    add(segmentOutline(p1, p2, sx, sy));
            }
            for (const Outline &o : boxOutlines)
                add(o);
        }
    } catch (...) {
        items->clearExtraItems();
        throw;
    }

    if (updateSubnets)
        subnetUpdate->update_subnets(fullSubnetUpdate);
    if (fromPicture
        && fast->changeCount() == changesBefore + (items->extraOutlines ? 1 : 0)) {
        const SelectionOutlines *now = items->extraOutlines;
        const bool sameLook = oldStarts.empty() || !now
                              || (oldPen == now->pen() && oldBrush == now->brush());
        const QRect contents = fast->canvas()->contentsRect();
        const double limit = 0.25 * contents.width() * contents.height();
        QRect changed;
        if (sameLook
            && changedOutlines(oldPoints, oldStarts, now, fast->canvasMap(QwtPlot::xBottom),
                               fast->canvasMap(QwtPlot::yLeft),
                               now ? now->pen().widthF() : oldPen.widthF(), limit, changed)) {
            // Only the canvas's contents show items.  Nothing changed
            // there: a pixel is painted anew all the same, which marks the
            // picture current.
            changed = changed.intersected(contents);
            if (changed.isEmpty())
                changed = QRect(contents.topLeft(), QSize(1, 1));
            if (fast->repaintRegion(changed))
                return;
        }
    }
    plot->plot->replot();
}

void NetUpdate::do_plotupdate_and_pixtest()
{
    guarded("NetUpdate::do_plotupdate_and_pixtest", [&] {
        ForcedPlacement forced(busy);
        updatePlot(true, 1, 1);
        pixtest(-1, true);
        subnetUpdate->update_subnets(true);
        subnetUpdate->updateSubnetLabels();
        forced.restore();
        pixtest(-1, true);
    });
}

void NetUpdate::do_replot_and_pixtest()
{
    guarded("NetUpdate::do_replot_and_pixtest", [&] {
        ForcedPlacement forced(busy);
        updatePlot(true, 1, 1);
        pixtest(-1, true);
        updateSelectionMarkers(true, true);
        plot->plot->replot();
        forced.restore();
    });
}

bool NetUpdate::eventFilter(QObject *watched, QEvent *event)
{
    // Nothing of the plot is read once part of it is gone (see watchedPlot).
    QWidget *const canvas = watchedCanvas.data();
    if (!canvas || !watchedPlot || (watched != canvas && watched != watchedPlot.data()))
        return QObject::eventFilter(watched, event);
    bool consumed = false;
    guarded("NetUpdate::eventFilter", [&] {
        if (watched == plot && event->type() == QEvent::Resize) {
            consumed = true;
            plot->updateColorScaleTitle();
            plot->keepAspectRatio();
            // The pixel scale changed with the canvas: which symbols fit is
            // decided anew once the resizing ends, as after a zoom.  Without
            // it the symbols stay as drawn for the old size until some click
            // redraws the sub-networks at the new one.  The first size a
            // plot gets is its drawing's own.
            if (static_cast<const QResizeEvent *>(event)->oldSize().isValid())
                pixtest(250, true);
            return;
        }
        if (watched != canvas)
            return;

        switch (event->type()) {
        case QEvent::Wheel: {
            consumed = true;
            const auto *wheel = static_cast<const QWheelEvent *>(event);
            // Eighths of a degree to whole degrees, halves upward.
            accumulatedWheelAngle += qint32(std::floor(wheel->angleDelta().y() * 0.125 + 0.5));
            if (qAbs(accumulatedWheelAngle) < 15)
                return;
            const int steps = accumulatedWheelAngle / 15;
            accumulatedWheelAngle = 0;

            const bool toElement =
                tarvoGeneralProps::get(QStringLiteral("zoom to element")) == QLatin1String("1");
            const QPointF centre = toElement ? zoomToElement().center() : plot->cursorPlotPos();
            if (tarvoGeneralProps::get(QStringLiteral("smooth zoom")) != QLatin1String("1")) {
                for (int i = 0; i < steps; ++i)
                    plot->zoomOneStepIn(centre);
                for (int i = 0; i > steps; --i)
                    plot->zoomOneStepOut(centre);
                pixtest(tarvoGeneralProps::get(QStringLiteral("pixtest delay")).toInt(), true);
            } else {
                smoothZoom.useFixedPoint = toElement;
                if (toElement)
                    smoothZoom.fixedPoint = centre;
                smoothZoom.zoom(steps);
            }
            return;
        }
        case QEvent::KeyPress: {
            const auto *key = static_cast<const QKeyEvent *>(event);
            switch (key->key()) {
            case Qt::Key_Plus:
            case Qt::Key_Minus: {
                const QPointF centre =
                    plot->invTransform(QPointF(canvas->width() / 2, canvas->height() / 2));
                if (key->key() == Qt::Key_Plus)
                    plot->zoomOneStepIn(centre);
                else
                    plot->zoomOneStepOut(centre);
                break;
            }
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down: {
                QRectF r = plot->zoomer->zoomRect();
                const double f = (settings->zoomFact - 1) * 0.5;
                if (key->key() == Qt::Key_Left)
                    r.translate(-f * r.width(), 0);
                else if (key->key() == Qt::Key_Right)
                    r.translate(f * r.width(), 0);
                else if (key->key() == Qt::Key_Up)
                    r.translate(0, f * r.height());
                else
                    r.translate(0, -f * r.height());
                plot->zoomer->zoom(r);
                break;
            }
            default:
                return;
            }
            consumed = true;
            pixtest(2000, true);
            return;
        }
        case QEvent::KeyRelease: {
            const auto *key = static_cast<const QKeyEvent *>(event);
            if (key->isAutoRepeat())
                return;
            consumed = true;
            switch (key->key()) {
            case Qt::Key_Plus:
            case Qt::Key_Minus:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
                pixtest(250, true);
                break;
            default:
                break;
            }
            return;
        }
        default:
            return;
        }
    });
    return consumed || QObject::eventFilter(watched, event);
}
