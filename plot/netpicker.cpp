// Picking and marking on the canvas of one view.

#include "plot/netpicker.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "model/netmetadata.h"
#include "plot/guardedentry.h"
#include "plot/menubuilder.h"
#include "plot/netplot.h"
#include "plot/netupdate.h"
#include "plot/plotitems.h"
#include "plot/qwtfastplot.h"
#include "plot/selection.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"
#include "services/utilities.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>

#include <cmath>

// These flags are static, so the pickers of all views share them. followDrag() relies on that: it
// can still reset following after its own picker was destroyed.
bool NetPicker::pressPending = false;
bool NetPicker::buttonDown = false;
bool NetPicker::following = false;

namespace {

// The element's ("X", "Y"); false when either is missing.
bool position(const element &ele, double &x, double &y)
{
    // Only a missing key counts as no position. Text that is not a number reads as 0 and is taken
    // as a coordinate; on false, x and y stay unset.
    const QString *xs = findPtr(ele, keyX);
    const QString *ys = findPtr(ele, keyY);
    if (!xs || !ys)
        return false;
    x = xs->toDouble();
    y = ys->toDouble();
    return true;
}

// Chooses the pick reach in pickAt(): nodeMag + 5 pixels for these types, the symbol reach for
// others. An element without a type counts as another type.
bool typeIsNodeOrDrive(const element &ele)
{
    const QString *type = findPtr(ele, keyType);
    return type
           && (type->compare(QLatin1String("n"), Qt::CaseInsensitive) == 0
               || type->compare(QLatin1String("d"), Qt::CaseInsensitive) == 0);
}

// Restores a flag however the scope is left.
struct FlagScope
{
    explicit FlagScope(bool &flag) : flag(flag) { flag = true; }
    // Sets false, not the earlier value, so two scopes on the same flag must not nest.
    ~FlagScope() { flag = false; }
    bool &flag;
};

} // namespace

// The picker keeps plain pointers into netUpdate, its plot and selection->data and owns none of
// them, so they must stay alive as long as it handles events.
NetPicker::NetPicker(NetUpdate *netUpdate, Selection *selection, QObject *parent)
    : QObject(parent)
    , netUpdate(netUpdate)
    , selection(selection)
    , nodes(&selection->data->nodes)
    , edges(&selection->data->edges)
    , boxes(&selection->data->tBoxes)
    , subnetRecords(&netUpdate->subnetRecords)
    , plot(netUpdate->plot)
{
    QWidget *canvas = plot->plot->canvas();
    selectAllAction = new QAction(QStringLiteral("Select All (Ctrl+A)"), canvas);
    connect(selectAllAction, &QAction::triggered, this, &NetPicker::selectAll);
    // Connected after the engine, so the view's own entries come first.
    connect(plot, &NetPlot::contextMenuRequest, this,
            [this](MenuBuilder &menu) { onContextMenuRequest(menu); });
    // As a filter on the canvas, the picker sees mouse and key events before the canvas does and
    // can hold them back.
    canvas->installEventFilter(this);
}

bool NetPicker::eventFilter(QObject *watched, QEvent *event)
{
    bool consumed = false;
    bool handled = false;
    guardedEntry("NetPicker::eventFilter", [&] {
        consumed = filterEvent(event);
        handled = true;
    });
    // A consumed event returns without touching a member, because followDrag() may have seen this
    // picker destroyed.
    if (handled && consumed)
        return true;
    // After an exception the event goes on to the canvas as if it had not been filtered.
    if (!handled)
        return false;
    return QObject::eventFilter(watched, event);
}

// Returns true to keep the event from the canvas. A press and its release share pressPending and
// buttonDown, while selection->mode carries the kind of drag from pickAt() through the moves to
// finishRectSelection().
bool NetPicker::filterEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // In mode 1 the pick happens at the press, since it may start a rectangle to drag. In mode
        // 0 it waits for the release, so a press followed by a mouse move picks nothing.
        if (netUpdate->mouseMode == 1)
            pickAt(static_cast<QMouseEvent *>(event));
        else if (netUpdate->mouseMode == 0)
            pressPending = true;
        buttonDown = true;
        return false;
    }
    case QEvent::MouseButtonRelease: {
        if (pressPending && !plot->mouseMoved) {
            TarvoMsg::debug(QStringLiteral("pick on Release"));
            pressPending = false;
            pickAt(static_cast<QMouseEvent *>(event));
        }
        pressPending = false;
        // finishRectSelection() reads selection->mode, so the mode goes back to Idle only after
        // it. buttonDown is already false at the release that ends a double click, which therefore
        // skips showSubnetSelection().
        if (netUpdate->mouseMode == 1) {
            finishRectSelection();
            if (buttonDown)
                netUpdate->showSubnetSelection();
            selection->mode = Selection::Idle;
        }
        buttonDown = false;
        return false;
    }
    case QEvent::MouseButtonDblClick:
        buttonDown = false;
        return onDoubleClick();
    case QEvent::MouseMove: {
        // followDrag() runs the event loop, so further moves arrive here while it is still
        // working. Swallowing them keeps a second loop from starting inside the first.
        if (following)
            return true;
        auto *me = static_cast<QMouseEvent *>(event);
        if (plot->isPanEvent(me) || netUpdate->mouseMode != 1)
            return false;
        if (selection->mode != Selection::Rectangle
            && selection->mode != Selection::RectangleToggle)
            return false;
        // When the view went away meanwhile, the event must not travel on.
        return !followDrag();
    }
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->matches(QKeySequence::SelectAll)) {
            selection->selectAll();
            netUpdate->updateSelectionMarkers(false, false);
            return true;
        }
        if (ke->key() == Qt::Key_Escape) {
            clearSelection();
            return true;
        }
        // A non-numeric setting reads as 0 and matches no key.
        const int rectZoomKey =
            tarvoGeneralProps::get(QStringLiteral("UserKey_RectZoom")).toInt();
        // The key is ignored while a button is down, so it cannot change the mouse mode in the
        // middle of a drag.
        if (!buttonDown && rectZoomKey != 0 && ke->key() == rectZoomKey) {
            netUpdate->toggleMouseMode();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// Follows the cursor by polling until the button is up or followPoint() returns false. The release
// is delivered by processEvents() inside the loop and clears buttonDown through filterEvent().
// Returns false when the picker or the view is gone, which the caller turns into a consumed event.
bool NetPicker::followDrag()
{
    // The loop keeps the event loop running: the view (and this picker with
    // it) may be destroyed meanwhile, and then nothing of it is touched.
    QPointer<NetPicker> self(this);
    QPointer<NetPlot> view(plot);
    following = true;
    QPointF p = plot->cursorPlotPos();
    bool k = netUpdate->followPoint(p, 1);
    dragRectTo(p);
    while (buttonDown && k) {
        QThread::msleep(10);
        QCoreApplication::processEvents();
        if (!self || !view) {
            following = false;
            return false;
        }
        p = plot->cursorPlotPos();
        k = netUpdate->followPoint(p, 1);
        // The release has already gone through finishRectSelection(), so the rectangle must not be
        // set again.
        if (!buttonDown)
            break;
        dragRectTo(p);
    }
    following = false;
    return true;
}

// Five equal points make a closed rectangle of no size. dragRectTo() later reads point 0 as the
// fixed corner, and finishRectSelection() reads points 0 and 2 as opposite corners.
void NetPicker::startRect(QPointF p)
{
    const double x[5] = {p.x(), p.x(), p.x(), p.x(), p.x()};
    const double y[5] = {p.y(), p.y(), p.y(), p.y(), p.y()};
    plot->plotItems->setRectCurve(x, y);
}

// Handles one click in steps that build on each other: button and modifiers set selection->mode,
// the search sets the cursors or the current sub-network, pick() applies them, and the signal and
// the marker update follow. The search order is closed sub-networks, boxes, nodes, then edges only
// if no node was found.
void NetPicker::pickAt(QMouseEvent *event)
{
    if (!event)
        return;
    // While this is set, markElement() ignores calls, so a receiver of elementPicked() that marks
    // the same element cannot clear the selection just made.
    FlagScope pickingScope(picking);
    const QPointF p = plot->invTransform(event->localPos());
    double sx = 0;
    double sy = 0;
    // sx and sy turn plot distances into pixels. The search needs both above 0, because it also
    // divides by them.
    plot->pixelScale(sx, sy);
    selection->mode = Selection::Idle;

    const Qt::MouseButton button = event->button();
    // The modes below compare for equality, so modifiers such as the keypad's are masked out
    // first.
    const Qt::KeyboardModifiers mods = event->modifiers()
                                       & (Qt::ShiftModifier | Qt::ControlModifier
                                          | Qt::AltModifier | Qt::MetaModifier);
    const bool shiftSelect = tarvoGeneralProps::get(QStringLiteral("SelectionModifiers"))
                             == QLatin1String("ShiftSelect");
    if (button == Qt::LeftButton || button == Qt::RightButton) {
        netUpdate->clickSeen = true;
        // Ctrl toggles with either button, while the rectangle modes here need the left one. A
        // combination not listed, such as Shift without the ShiftSelect setting, leaves Idle, and
        // then nothing is searched.
        if (mods == Qt::NoModifier || mods == Qt::AltModifier)
            selection->mode = Selection::Replace;
        else if (mods == Qt::ControlModifier)
            selection->mode = Selection::Toggle;
        else if (shiftSelect && button == Qt::LeftButton && mods == Qt::ShiftModifier)
            selection->mode = Selection::Rectangle;
        else if (shiftSelect && button == Qt::LeftButton
                 && mods == (Qt::ShiftModifier | Qt::ControlModifier))
            selection->mode = Selection::RectangleToggle;
    }

    // oldName must be read before resetCursor(); the last call of this method uses it to tell that
    // a sub-network was current before the click. The search then relies on the cursors standing
    // at their container's end.
    selection->refreshNames();
    const QString oldName = selection->current;
    selection->resetCursor();

    const auto nodeEnd = nodes->end();
    const auto edgeEnd = edges->end();
    const auto boxEnd = boxes->end();

    const qint32 mode = selection->mode;
    if (mode == Selection::Rectangle || mode == Selection::RectangleToggle)
        startRect(p);
    const bool search = mode == Selection::Replace || mode == Selection::Toggle;

    if (search && sx > 0 && sy > 0) {
        const PlotItems *items = plot->plotItems;
        const PlotSettings &settings = plot->settings;
        const elements &assembled = selection->data->assembledSubnets;
        bool subnetFound = false;

        // A closed sub-network's frame under the cursor decides.
        for (const auto &entry : *subnetRecords) {
            const SubnetRecord &r = entry.second;
            if (isSubnetLayerHidden(*subnetRecords, entry.first, assembled, selection->data->nodes))
                continue;
            // The first match in the order of the records ends the search, and boxes, nodes and
            // edges are then not looked at.
            if (!r.open && r.frameCurve && curveRectContains(r.frameCurve, p)) {
                selection->current = entry.first;
                subnetFound = true;
                break;
            }
        }

        if (!subnetFound) {
            // A squared distance in pixels, carried on from the boxes to the nodes: a node is
            // taken only if it is nearer than the nearest visible box.
            double best = 1e30;
            auto distance2 = [&](const element &ele, double &d2) {
                double x, y;
                if (!position(ele, x, y))
                    return false;
                // The axes may have different scales, so each difference is scaled by itself. With
                // sx = 2 and sy = 1, an offset of (3, 4) gives 36 + 16 = 52.
                const double dx = (x - p.x()) * sx;
                const double dy = (y - p.y()) * sy;
                d2 = dx * dx + dy * dy;
                return true;
            };
            const double symReach = 2.0 * settings.symMag;

            for (auto it = boxes->begin(); it != boxEnd; ++it) {
                double d2;
                if (!items->isSymbolVisible(it->first) || !distance2(it->second, d2))
                    continue;
                if (d2 < best) {
                    selection->boxCursor = it;
                    best = d2;
                }
            }
            // Both sides are squares, which saves a root: with symMag 8 the reach is 16 pixels,
            // and a box at 20 is dropped because 400 > 256.
            if (selection->boxCursor != boxEnd && best > symReach * symReach)
                selection->boxCursor = boxEnd;

            // The drawn index holds the nodes and edges in the containers'
            // order, with their records and coordinates.  Only nodes within
            // the larger pick reach can be picked: the nearest visible node
            // is taken only when it lies within its reach, so one farther
            // away decides nothing.  The index's grid gives those near the
            // cursor (a pixel more, against rounding), in the container's
            // order.
            const DrawnIndex &index = netUpdate->drawnIndex();
            const std::vector<DrawnNode> &drawnNodes = index.nodes();
            // With nodeMag 10 and symMag 6 this is max(15, 12) + 1 = 16 pixels; dividing by sx and
            // sy below gives the search rectangle in plot coordinates.
            const double pickReach = std::max(settings.nodeMag + 5.0, symReach) + 1.0;
            std::vector<int> near;
            index.nodesNear(QRectF(QPointF(p.x() - pickReach / sx, p.y() - pickReach / sy),
                                   QPointF(p.x() + pickReach / sx, p.y() + pickReach / sy)),
                            near);
            int nearest = -1;
            for (const int i : near) {
                const DrawnNode &node = drawnNodes[size_t(i)];
                if (!node.record || !PlotItems::isSymbolVisible(*node.record)
                    || !(node.flags & DrawnIndex::HasXY))
                    continue;
                const double dx = (node.x - p.x()) * sx;
                const double dy = (node.y - p.y()) * sy;
                const double d2 = dx * dx + dy * dy;
                if (d2 < best) {
                    nearest = i;
                    best = d2;
                }
            }
            // The index knows elements by position and name, while the selection works with
            // iterators of the container, hence the lookup.
            if (nearest >= 0)
                selection->nodeCursor = nodes->find(*drawnNodes[size_t(nearest)].name);
            if (selection->nodeCursor != nodeEnd) {
                // The grid was asked with the larger reach, so the node found is measured against
                // its own. With nodeMag 4 and symMag 10 a node of type n has a reach of 9 pixels:
                // at 12 it is near enough for the grid but dropped here.
                const double reach = typeIsNodeOrDrive(selection->nodeCursor->second)
                                         ? settings.nodeMag + 5.0
                                         : symReach;
                if (best > reach * reach)
                    selection->nodeCursor = nodeEnd;
            }

            // The highlight outlines stand for the selected nodes, then the
            // selected edges, one each, only while their count says so.
            const bool outlinesMatch =
                items->extraCount()
                == int(selection->selectedNodes.size() + selection->selectedEdges.size());
            if (selection->nodeCursor == nodeEnd && outlinesMatch) {
                // The counter runs along with selectedNodes, so outline number k belongs to the
                // k-th selected node. This lets a click on a highlight outline pick the node even
                // beyond its reach.
                int index = 0;
                for (const auto &entry : selection->selectedNodes) {
                    if (items->extraCurveContains(index, p)) {
                        selection->nodeCursor = entry.second;
                        break;
                    }
                    ++index;
                }
            }

            if (selection->nodeCursor == nodeEnd) {
                // What a visible curve shows lies within its bounding box
                // (kept by its data): an edge whose box lies farther than
                // the pick distance is passed over before its end nodes are
                // looked up.
                const double marginX = 11.0 / sx;
                // 11 pixels is one more than the 10 that pointSegmentDistance() accepts, so this
                // coarse test drops no edge the exact one would take.
                const double marginY = 11.0 / sy;
                // Edges whose ends' box lies within the margin of the
                // cursor, from the grid, in the container's order.
                index.edgesNear(QRectF(QPointF(p.x() - marginX, p.y() - marginY),
                                       QPointF(p.x() + marginX, p.y() + marginY)),
                                near);
                // The loop does not stop at a hit: of several edges near the cursor the last in
                // the container's order is picked, not the nearest.
                int picked = -1;
                const std::vector<DrawnEdge> &drawnEdges = index.edges();
                for (const int i : near) {
                    const DrawnEdge &edge = drawnEdges[size_t(i)];
                    const PlotItemRecord *record = edge.record;
                    const QwtPlotCurve *curve = record ? record->curve : nullptr;
                    if (!curve || !curve->isVisible())
                        continue;
                    const QRectF box = curve->boundingRect();
                    // A rectangle of negative width or height gives no extent to test against, so
                    // such a curve goes on to the exact test.
                    if (box.width() >= 0 && box.height() >= 0
                        && (p.x() < box.left() - marginX || p.x() > box.right() + marginX
                            || p.y() < box.top() - marginY || p.y() > box.bottom() + marginY))
                        continue;
                    // An edge whose end node (or its position) is missing
                    // cannot be picked.
                    if (!(edge.flags & DrawnIndex::HasXY))
                        continue;
                    // The cursor becomes the origin and the ends are given in pixels, so the
                    // tolerance is the same on screen at every zoom.
                    if (pointSegmentDistance(0.0, 0.0, (edge.x1 - p.x()) * sx,
                                             (edge.y1 - p.y()) * sy, (edge.x2 - p.x()) * sx,
                                             (edge.y2 - p.y()) * sy))
                        picked = i;
                }
                if (picked >= 0)
                    selection->edgeCursor = edges->find(*drawnEdges[size_t(picked)].name);
                if (selection->edgeCursor == edgeEnd && outlinesMatch) {
                    // The edges' outlines follow those of the nodes: with 3 nodes and 2 edges
                    // selected, the edges have numbers 3 and 4.
                    int index = int(selection->selectedNodes.size());
                    for (const auto &entry : selection->selectedEdges) {
                        if (items->extraCurveContains(index, p)) {
                            selection->edgeCursor = entry.second;
                            break;
                        }
                        ++index;
                    }
                }
            }

            // In mode 1 without ShiftSelect, a click that hit nothing starts a rectangle. The mode
            // changes before pick() runs, so pick() already sees the rectangle mode.
            if (netUpdate->mouseMode == 1 && !shiftSelect && selection->nodeCursor == nodeEnd
                && selection->edgeCursor == edgeEnd && selection->boxCursor == boxEnd) {
                startRect(p);
                selection->mode = (mods & Qt::ControlModifier) ? Selection::RectangleToggle
                                                               : Selection::Rectangle;
            }
        }
    }

    selection->pick(selection->nodeCursor, selection->edgeCursor, selection->boxCursor,
                    selection->current);

    // The innermost open sub-network around a picked element.
    if (selection->current.isEmpty()) {
        // Worked out after pick(), so the surrounding sub-network becomes the current one without
        // having been handed to pick().
        QString name;
        if (selection->nodeCursor != nodeEnd)
            name = selection->nodeCursor->first;
        else if (selection->edgeCursor != edgeEnd)
            name = selection->edgeCursor->first;
        if (!name.isEmpty()) {
            for (const QString &prefix : subnetPathPrefixes(name)) {
                // A prefix without a record lies in no drawn sub-network.
                const auto record = subnetRecords->find(prefix);
                // There is no break, so the last open prefix in the list is the one kept.
                if (record != subnetRecords->end() && record->second.open)
                    selection->current = record->first;
            }
        }
    }

    emit elementPicked(selection->currentName());
    // oldName makes the first argument true also when this click has just left a sub-network.
    netUpdate->updateSelectionMarkers(!selection->current.isEmpty() || !oldName.isEmpty(),
                                      false);
}

// Ends a rectangle drag: reads the two corners from the curve and passes each element inside to
// pick() one at a time, with the other cursors at their end. In the other modes, or without a
// curve of at least three points, it does nothing.
void NetPicker::finishRectSelection()
{
    TarvoMsg::debug(QStringLiteral("selection mode = %1").arg(selection->mode));
    const qint32 mode = selection->mode;
    if (mode != Selection::Rectangle && mode != Selection::RectangleToggle)
        return;
    const QwtPlotCurve *band = plot->plotItems->rectCurve;
    if (!band || band->dataSize() < 3)
        return;
    const QPointF a = band->sample(0);
    const QPointF c = band->sample(2);
    // The drag may go in any direction, so the corners are sorted: (5, 1) and (2, 4) give x from 2
    // to 5 and y from 1 to 4. The limits themselves count as inside.
    const double xMin = qMin(a.x(), c.x());
    const double xMax = qMax(a.x(), c.x());
    const double yMin = qMin(a.y(), c.y());
    const double yMax = qMax(a.y(), c.y());
    auto inside = [&](double x, double y) {
        return x >= xMin && x <= xMax && y >= yMin && y <= yMax;
    };

    selection->resetCursor();
    // Rectangle replaces the old selection; RectangleToggle keeps it and works on top of it.
    if (mode == Selection::Rectangle)
        selection->clear();

    const auto nodeEnd = nodes->end();
    const auto edgeEnd = edges->end();
    const auto boxEnd = boxes->end();
    const elements &assembled = selection->data->assembledSubnets;
    int passed = 0;

    for (const auto &entry : *subnetRecords) {
        const SubnetRecord &r = entry.second;
        if (isSubnetLayerHidden(*subnetRecords, entry.first, assembled, *nodes))
            continue;
        // A sub-network counts when two opposite corners of its extent lie inside, or when its
        // anchor alone does.
        if ((inside(r.xMin, r.yMin) && inside(r.xMax, r.yMax))
            || inside(r.anchor[0], r.anchor[1])) {
            TarvoMsg::debug(entry.first);
            selection->pick(nodeEnd, edgeEnd, boxEnd, entry.first);
            ++passed;
        }
    }
    // The drawn index holds the nodes and edges in the containers' order
    // with their coordinates and end nodes; an entry that does not stand for
    // the element met is read from the element itself.
    const DrawnIndex &index = netUpdate->drawnIndex();
    const std::vector<DrawnNode> &drawnNodes = index.nodes();
    const std::vector<DrawnEdge> &drawnEdges = index.edges();
    std::size_t i = 0;
    std::size_t nodesPassed = 0;
    // i advances in the loop header, so it stays in step with the iterator when an element is
    // skipped.
    for (auto it = nodes->begin(); it != nodeEnd; ++it, ++i) {
        if (selection->isHidden(*it))
            continue;
        double x, y;
        const DrawnNode *drawn = i < drawnNodes.size() ? &drawnNodes[i] : nullptr;
        // Comparing addresses proves that the entry belongs to this very element; position alone
        // would not if index and container differ.
        if (drawn && drawn->ele == &it->second) {
            if (!(drawn->flags & DrawnIndex::HasXY))
                continue;
            x = drawn->x;
            y = drawn->y;
        } else if (!position(it->second, x, y)) {
            continue;
        }
        if (!inside(x, y))
            continue;
        selection->pick(it, edgeEnd, boxEnd, QString());
        ++passed;
        ++nodesPassed;
    }
    // The selected edges' end nodes lie among the nodes passed.
    selection->selectedEdges.reserveEnds(selection->selectedEdges.endCounts().size() + nodesPassed);
    i = 0;
    for (auto it = edges->begin(); it != edgeEnd; ++it, ++i) {
        if (selection->isHidden(*it))
            continue;
        // The end nodes are looked up without inserting: an edge whose end
        // node is missing is not selected.
        double x1, y1, x2, y2;
        const DrawnEdge *drawn = i < drawnEdges.size() ? &drawnEdges[i] : nullptr;
        if (drawn && drawn->ele == &it->second) {
            if (!(drawn->flags & DrawnIndex::HasXY))
                continue;
            x1 = drawn->x1;
            y1 = drawn->y1;
            x2 = drawn->x2;
            y2 = drawn->y2;
        } else {
            const QString *n1 = findPtr(it->second, keyNode1);
            const QString *n2 = findPtr(it->second, keyNode2);
            const element *e1 = n1 ? findPtr(*nodes, *n1) : nullptr;
            const element *e2 = n2 ? findPtr(*nodes, *n2) : nullptr;
            if (!e1 || !e2 || !position(*e1, x1, y1) || !position(*e2, x2, y2))
                continue;
        }
        // Both ends must lie inside; an edge that merely crosses the rectangle is not selected.
        if (!inside(x1, y1) || !inside(x2, y2))
            continue;
        selection->pick(nodeEnd, it, boxEnd, QString());
        ++passed;
    }
    for (auto it = boxes->begin(); it != boxEnd; ++it) {
        double x, y;
        // A box is judged by its X and Y point alone, not by the area it covers.
        if (selection->isHidden(*it) || !position(it->second, x, y) || !inside(x, y))
            continue;
        selection->pick(nodeEnd, edgeEnd, it, QString());
        ++passed;
    }

    plot->plotItems->hideRectCurve();
    if (passed > 0)
        netUpdate->updateSelectionMarkers(!selection->current.isEmpty(), false);
}

// Moves the corner opposite the fixed one to p and redraws. Without a started rectangle it does
// nothing, so followDrag() may call it freely.
void NetPicker::dragRectTo(QPointF p)
{
    const QwtPlotCurve *band = plot->plotItems->rectCurve;
    if (!band || band->dataSize() < 1)
        return;
    // Copied out before setRectCurve() replaces the points, so the fixed corner stays the same
    // through the whole drag.
    const QPointF anchor = band->sample(0);
    const QwtScaleDiv &xs = plot->plot->axisScaleDiv(QwtPlot::xBottom);
    const QwtScaleDiv &ys = plot->plot->axisScaleDiv(QwtPlot::yLeft);
    // Holds the corner within the visible axis range when the cursor leaves the canvas. An
    // inverted axis has its lower bound above the upper one, and qBound() needs them in order.
    const double x = qBound(qMin(xs.lowerBound(), xs.upperBound()), p.x(),
                            qMax(xs.lowerBound(), xs.upperBound()));
    const double y = qBound(qMin(ys.lowerBound(), ys.upperBound()), p.y(),
                            qMax(ys.lowerBound(), ys.upperBound()));
    // The order of the points matters: from (1, 1) to (4, 3) they are (1, 1), (4, 1), (4, 3), (1,
    // 3), (1, 1), so point 2 is the moving corner that finishRectSelection() reads.
    const double xv[5] = {anchor.x(), x, x, anchor.x(), anchor.x()};
    const double yv[5] = {anchor.y(), anchor.y(), y, y, anchor.y()};
    plot->plotItems->setRectCurve(xv, yv);
    plot->plot->replot();
}

// Entered from the action's signal and so guarded here; Ctrl+A takes the same two steps under the
// guard of eventFilter().
void NetPicker::selectAll()
{
    guardedEntry("NetPicker::selectAll", [&] {
        selection->selectAll();
        netUpdate->updateSelectionMarkers(false, false);
    });
}

void NetPicker::clearSelection()
{
    selection->clear();
    selection->resetCursor();
    netUpdate->updateSelectionMarkers(false, false);
}

void NetPicker::onContextMenuRequest(MenuBuilder &menu)
{
    guardedEntry("NetPicker::onContextMenuRequest", [&] {
        // Offered only when the selection has no element or sub-network under its cursors. Order 0
        // files both entries under the order last named, behind what was added there before.
        if (selection->nodeCursor == nodes->end() && selection->edgeCursor == edges->end()
            && selection->boxCursor == boxes->end() && selection->current.isEmpty()
            && selectAllAction) {
            menu.addAction(selectAllAction, 0);
            menu.addSeparator(0);
        }
    });
}

// Does no pick of its own: the name comes from the pick of the first click. With no name the event
// goes on to the canvas.
bool NetPicker::onDoubleClick()
{
    const QString name = selection->currentName();
    if (name.isEmpty())
        return false;
    emit elementDoubleClicked(name);
    return true;
}

void NetPicker::markElement(QString eleName)
{
    // A pick's own announcement coming back.
    if (picking)
        return;
    guardedEntry("NetPicker::markElement", [&] {
        TarvoMsg::debug(QStringLiteral("NetPicker::markElement: ") + eleName);
        selection->clear();
        selection->resetCursor();
        // The name is looked up in every container, and a miss leaves that cursor at its end. An
        // unknown name therefore ends with the old selection cleared.
        selection->nodeCursor = nodes->find(eleName);
        selection->edgeCursor = edges->find(eleName);
        selection->boxCursor = boxes->find(eleName);
        const auto record = subnetRecords->find(eleName);
        if (record != subnetRecords->end())
            selection->current = record->first;
        selection->pick(selection->nodeCursor, selection->edgeCursor, selection->boxCursor,
                        selection->current);
        netUpdate->updateSelectionMarkers(!selection->current.isEmpty(), false);
    });
}

// Selects the elements flagged as search results by writing to the selected sets directly, without
// pick(), so the selection mode plays no part. With additive the earlier selection stays, and
// insert_or_assign() keeps one entry per name.
void NetPicker::markSearchResults(bool topoClosure, bool additive)
{
    guardedEntry("NetPicker::markSearchResults", [&] {
        if (!additive) {
            selection->clear();
            selection->resetCursor();
        }
        const NetMetaData *meta = NetMetaData::instance();
        for (elements *container : {nodes, edges, boxes}) {
            for (auto it = container->begin(); it != container->end(); ++it) {
                const QString *flag = findPtr(it->second, keyIsSearchResult);
                if (!flag)
                    continue;
                bool ok = false;
                // Only a whole number other than 0 counts as a result: " 1 " does, while "1.0",
                // "true" and an empty text do not.
                const int value = flag->trimmed().toInt(&ok);
                if (!ok || value == 0)
                    continue;
                const QString type = it->second.value(keyType);
                if (meta->isEdgeType(type))
                    selection->selectedEdges.insert_or_assign(it->first, it);
                else if (meta->isNodeType(type))
                    selection->selectedNodes.insert_or_assign(it->first, it);
                else if (meta->isBoxType(type))
                    selection->selectedBoxes.insert_or_assign(it->first, it);
            }
        }
        netUpdate->updateSelectionMarkers(topoClosure, topoClosure);
    });
}

// Tells whether (x, y) lies within 10 units of the segment; it does not return the distance. t is
// the position along the segment and h the offset across it. For the segment (0, 0) to (100, 0),
// the point (50, 8) gives t = 50, h = 8 and true, while (105, 0) gives t = 105 and false, for
// nothing is added beyond the ends.
bool pointSegmentDistance(double x, double y, double x1, double y1, double x2, double y2)
{
    const double ux = x2 - x1;
    const double uy = y2 - y1;
    const double length = std::sqrt(ux * ux + uy * uy);
    // Rejects a segment of no length before the divisions, and a NaN length too, since the
    // comparison is negated.
    if (!(length > 0))
        return false;
    const double vx = x - x1;
    const double vy = y - y1;
    const double t = (vx * ux + vy * uy) / length;
    const double h = (vx * -uy + vy * ux) / length;
    return std::fabs(h) <= 10.0 && t >= 0.0 && t <= length;
}

bool curveRectContains(const QwtPlotItem *item, QPointF p)
{
    // The rtti check is what makes the static_cast below valid.
    if (!item || item->rtti() != QwtPlotItem::Rtti_PlotCurve)
        return false;
    const auto *curve = static_cast<const QwtPlotCurve *>(item);
    if (curve->dataSize() < 3)
        return false;
    const QPointF a = curve->sample(0);
    const QPointF b = curve->sample(1);
    const QPointF c = curve->sample(2);
    // Expects a rectangle whose first side runs along x: points 0 and 1 give the x range, points 0
    // and 2 the y range. (0, 0), (4, 0), (4, 3) cover x from 0 to 4 and y from 0 to 3, edges
    // included.
    const bool inX = p.x() >= qMin(a.x(), b.x()) && p.x() <= qMax(a.x(), b.x());
    const bool inY = p.y() >= qMin(a.y(), c.y()) && p.y() <= qMax(a.y(), c.y());
    return inX && inY;
}
