/*
 * Turns the network's node and edge containers into dense arrays with parsed coordinates, flags
 * and record pointers, and answers rectangle queries over them through a uniform grid. A pass
 * calls current(), which rebuilds everything when the registry's generation or a container's size
 * has moved on; build() fills the nodes, then the edges, then the grid. The stored generation ties
 * the parts together: each method that makes or removes a record compares it with the registry's
 * value before the change, and follows the registry only if they were equal. Queries gather
 * candidates by cell and add the "always" lists, which hold what the cells do not.
 */
#include "plot/drawnindex.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "plot/plotitems.h"

#include <qwt_plot_curve.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// A null text stands for an attribute the element does not have and matches no word, so callers
// pass the result of findPtr straight in.
bool textIs(const QString *text, QLatin1String word)
{
    return text && text->compare(word, Qt::CaseInsensitive) == 0;
}

// Equality of names as the model's containers compare them; the registry's
// hash agrees with it.
struct NameEqual
{
    bool operator()(QStringView a, QStringView b) const noexcept { return compareKeys(a, b) == 0; }
};

// An edge covering more cells than this is kept in the "always" list.
constexpr long maxEdgeCells = 16;

// Whether the segment from (x1, y1) to (x2, y2) meets the closed rectangle
// [left, right] x [low, high]: the part of the segment's parameter range in
// the rectangle's slab of each axis is not empty (Liang-Barsky).
bool segmentMeets(double x1, double y1, double x2, double y2, double left, double right,
                  double low, double high)
{
    // The segment is the points at t from 0 to 1; each clip cuts this range down to the part
    // inside one border of the rectangle.
    double t0 = 0.0;
    double t1 = 1.0;
    // A negative p means the segment enters across this border as t grows, so it raises t0; a
    // positive p means it leaves, so it lowers t1. With p zero the segment runs parallel to the
    // border and lies wholly on one side, which the sign of q tells.
    auto clip = [&](double p, double q) {
        // p * t <= q for the points inside.
        if (p == 0.0)
            return q >= 0.0;
        const double t = q / p;
        if (p < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        // Equality counts as a hit, so a segment that only touches a corner or border meets the
        // closed rectangle.
        return t0 <= t1;
    };
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    // Example: (0, 0) to (4, 4) against x from 1 to 2 gives t0 = 0.25 and t1 = 0.5. With y from 0
    // to 10 the range stays so and the answer is true; with y from 3 to 10 t0 rises to 0.75, past
    // t1, and it is false. A segment of no length has every p zero and becomes a plain point test.
    return clip(-dx, x1 - left) && clip(dx, right - x1) && clip(-dy, y1 - low)
           && clip(dy, high - y1);
}

} // namespace

// A rebuild refills the same object, so element references and indices taken from an earlier call
// do not outlive one that builds.
const DrawnIndex &DrawnIndex::current(const NetData &data, PlotItems &items)
{
    if (!isCurrent(data, items))
        build(data, items);
    return *this;
}

bool DrawnIndex::isCurrent(const NetData &data, const PlotItems &items) const
{
    // Only the generation and the two sizes are compared. An edit that leaves them alone, such as
    // a new coordinate text, is not noticed here and needs invalidate() or a fresh build.
    return m_built && m_generation == items.generation() && m_nodeCount == data.nodes.size()
           && m_edgeCount == data.edges.size();
}

PlotItemRecord &DrawnIndex::nodeRecord(std::size_t i, PlotItems &items)
{
    DrawnNode &n = m_nodes[i];
    // A record already known is returned without asking the registry, so the pointer has to be
    // kept in step with every removal; removeNodeRecord and recordsChanged do that.
    if (!n.record) {
        // Taken before record(), which may raise the generation. Example: index and registry both
        // at 7, the new record makes it 8, and the index follows to 8. Had the registry stood at 9
        // already, the index stays at 7, so the next current() still rebuilds.
        const quint64 before = items.generation();
        n.record = &items.record(*n.name);
        if (m_generation == before)
            m_generation = items.generation();
    }
    return *n.record;
}

PlotItemRecord &DrawnIndex::edgeRecord(std::size_t i, PlotItems &items)
{
    DrawnEdge &e = m_edges[i];
    if (!e.record) {
        // Same order as in nodeRecord: the generation is read before the record is made, so an
        // index that was already out of date is not marked current.
        const quint64 before = items.generation();
        e.record = &items.record(*e.name);
        if (m_generation == before)
            m_generation = items.generation();
    }
    return *e.record;
}

void DrawnIndex::removeNodeRecord(std::size_t i, PlotItems &items)
{
    DrawnNode &n = m_nodes[i];
    const quint64 before = items.generation();
    items.remove(*n.name);
    // The registry has deleted the record, so the pointer must go too; a later nodeRecord() then
    // makes a new one.
    n.record = nullptr;
    if (m_generation == before)
        m_generation = items.generation();
}

void DrawnIndex::removeEdgeRecord(std::size_t i, PlotItems &items)
{
    DrawnEdge &e = m_edges[i];
    const quint64 before = items.generation();
    items.remove(*e.name);
    e.record = nullptr;
    if (m_generation == before)
        m_generation = items.generation();
}

void DrawnIndex::recordsChanged(bool node, std::size_t i, PlotItems &items, quint64 before)
{
    // Nothing to do when no record changed; when the index was already behind, it must stay behind
    // so that current() rebuilds it.
    if (items.generation() == before || m_generation != before)
        return;
    // Looked up rather than made: the pointer becomes null if the record was removed.
    if (node)
        m_nodes[i].record = items.find(*m_nodes[i].name);
    else
        m_edges[i].record = items.find(*m_edges[i].name);
    m_generation = items.generation();
}

void DrawnIndex::foreignRecordsChanged(const PlotItems &items, quint64 before)
{
    // No pointer needs a new lookup, since the names concerned belong to no element of the index;
    // only the generation moves on.
    if (m_generation == before)
        m_generation = items.generation();
}

void DrawnIndex::build(const NetData &data, PlotItems &items)
{
    m_nodes.clear();
    m_edges.clear();
    m_drives.clear();
    m_nodes.reserve(data.nodes.size());
    m_edges.reserve(data.edges.size());

    // Nodes by name, compared as the model's containers compare them.
    std::unordered_map<QStringView, int, PlotItemNameHash, NameEqual> nodeIndex;
    // The keys are views of the names held by the model, not copies; the map is needed only until
    // the edges have found their ends.
    nodeIndex.reserve(data.nodes.size());
    for (const auto &entry : data.nodes) {
        const element &ele = entry.second;
        DrawnNode n;
        n.name = &entry.first;
        n.ele = &ele;
        n.record = items.find(entry.first);
        const QString *xs = findPtr(ele, keyX);
        const QString *ys = findPtr(ele, keyY);
        if (xs && ys) {
            n.x = xs->toDouble();
            n.y = ys->toDouble();
            n.flags |= HasXY;
        }
        if (entry.first.contains(QLatin1Char('|')))
            n.flags |= SubnetPart;
        const QString *type = findPtr(ele, keyType);
        if (textIs(type, QLatin1String("n")))
            n.flags |= TypeN;
        else if (textIs(type, QLatin1String("d")))
            n.flags |= TypeD;
        if (findPtr(ele, keyVisLayerHidden))
            n.flags |= LayerHidden;
        // The position in m_nodes, which edges store as node1 and node2; it grows with the walk,
        // so m_drives comes out rising.
        const int index = int(m_nodes.size());
        if (n.flags & TypeD)
            m_drives.push_back(index);
        nodeIndex.emplace(QStringView(entry.first), index);
        m_nodes.push_back(n);
    }

    for (const auto &entry : data.edges) {
        const element &ele = entry.second;
        DrawnEdge e;
        e.name = &entry.first;
        e.ele = &ele;
        e.record = items.find(entry.first);
        // Gives -1 both for a missing attribute and for a name that no node has.
        auto end = [&](const QString &key) {
            const QString *name = findPtr(ele, key);
            if (!name)
                return -1;
            const auto found = nodeIndex.find(QStringView(*name));
            return found == nodeIndex.end() ? -1 : found->second;
        };
        e.node1 = end(keyNode1);
        e.node2 = end(keyNode2);
        // The coordinates are copied into the edge so that later passes need not visit its nodes.
        // If one end has no position, its zeros are copied as well, but HasXY stays unset.
        if (e.node1 >= 0 && e.node2 >= 0) {
            const DrawnNode &n1 = m_nodes[size_t(e.node1)];
            const DrawnNode &n2 = m_nodes[size_t(e.node2)];
            e.x1 = n1.x;
            e.y1 = n1.y;
            e.x2 = n2.x;
            e.y2 = n2.y;
            if ((n1.flags & HasXY) && (n2.flags & HasXY))
                e.flags |= HasXY;
        }
        if (entry.first.contains(QLatin1Char('|')))
            e.flags |= SubnetPart;
        const QString *type = findPtr(ele, keyType);
        if (textIs(type, QLatin1String("p")))
            e.flags |= TypeN;
        // The active type: "act" when it is there and not empty, else "type".
        const QString *act = findPtr(ele, keyAct);
        // After the fallback, act points to the type text, or is null when that is missing too. An
        // edge of type "p" with act "v" thus gets TypeN and HasAct but not ActivePipe.
        if (act && !act->isEmpty())
            e.flags |= HasAct;
        else
            act = type;
        if (textIs(act, QLatin1String("p")))
            e.flags |= ActivePipe;
        if (findPtr(ele, keyVisLayerHidden))
            e.flags |= LayerHidden;
        if (findPtr(ele, keyVisSize))
            e.flags |= VisSize;
        m_edges.push_back(e);
    }

    // The grid reads the finished arrays, so it comes after both loops.
    buildGrid();
    m_generation = items.generation();
    m_nodeCount = data.nodes.size();
    m_edgeCount = data.edges.size();
    m_built = true;
}

void DrawnIndex::buildGrid()
{
    m_nodeStart.clear();
    m_nodeMembers.clear();
    m_nodeAlways.clear();
    m_edgeStart.clear();
    m_edgeMembers.clear();
    m_edgeAlways.clear();

    auto finite = [](double x, double y) { return std::isfinite(x) && std::isfinite(y); };
    // A maximum below the minimum marks that no finite position has been met yet.
    double xmin = 0.0, xmax = -1.0, ymin = 0.0, ymax = -1.0;
    for (const DrawnNode &n : m_nodes) {
        if (!finite(n.x, n.y))
            continue;
        if (xmax < xmin) {
            xmin = xmax = n.x;
            ymin = ymax = n.y;
        } else {
            xmin = std::min(xmin, n.x);
            xmax = std::max(xmax, n.x);
            ymin = std::min(ymin, n.y);
            ymax = std::max(ymax, n.y);
        }
    }
    if (xmax < xmin) {
        xmin = xmax = ymin = ymax = 0.0;
    }
    // About two nodes a cell, cells about square.
    const double w = std::max(xmax - xmin, 1e-9);
    // The lower bound keeps the divisions below defined when all nodes share one x or one y.
    const double h = std::max(ymax - ymin, 1e-9);
    const double cells = std::max(1.0, double(m_nodes.size()) / 2.0);
    // Example: 200 nodes over 400 x 100 give 100 cells, sqrt(100 * 400 / 100) = 20 columns and 100
    // / 20 = 5 rows, so each cell is 20 x 20. The limit of 4096 matters for nearly flat networks,
    // where w / h becomes huge.
    double columns = std::ceil(std::sqrt(cells * w / h));
    columns = std::min(std::max(columns, 1.0), 4096.0);
    double rows = std::ceil(cells / columns);
    rows = std::min(std::max(rows, 1.0), 4096.0);
    m_columns = int(columns);
    m_rows = int(rows);
    m_x0 = xmin;
    m_y0 = ymin;
    m_cellW = w / m_columns;
    m_cellH = h / m_rows;
    const std::size_t cellCount = std::size_t(m_columns) * std::size_t(m_rows);

    // The largest x divides to m_columns, one past the last column, and is clamped back into it.
    auto column = [&](double x) { return std::min(std::max(int((x - m_x0) / m_cellW), 0), m_columns - 1); };
    auto row = [&](double y) { return std::min(std::max(int((y - m_y0) / m_cellH), 0), m_rows - 1); };

    // Counting sort of the members by cell: indices stay rising within a cell.
    std::vector<int> count(cellCount + 1, 0);
    std::vector<int> cellOf(m_nodes.size(), -1);
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        const DrawnNode &n = m_nodes[i];
        if (!(n.flags & HasXY) || !finite(n.x, n.y)) {
            m_nodeAlways.push_back(int(i));
            continue;
        }
        cellOf[i] = row(n.y) * m_columns + column(n.x);
        // Counted one slot further on, so that the running sum below turns counts into start
        // positions: cells with 2, 0 and 3 members give 0, 2, 0, 3 and then 0, 2, 2, 5.
        ++count[size_t(cellOf[i]) + 1];
    }
    for (std::size_t c = 0; c < cellCount; ++c)
        count[c + 1] += count[c];
    // Copied before the members are placed, because placing them advances count as the write
    // position of each cell.
    m_nodeStart = count;
    m_nodeMembers.resize(size_t(count[cellCount]));
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        if (cellOf[i] >= 0)
            m_nodeMembers[size_t(count[size_t(cellOf[i])]++)] = int(i);
    }

    std::fill(count.begin(), count.end(), 0);
    struct Span
    {
        int c0, c1, r0, r1;
    };
    // The default span is empty, so an edge put in the "always" list adds nothing in the placing
    // loop below.
    std::vector<Span> spans(m_edges.size(), Span{0, -1, 0, -1});
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
        const DrawnEdge &e = m_edges[i];
        if (!(e.flags & HasXY) || !finite(e.x1, e.y1) || !finite(e.x2, e.y2)) {
            m_edgeAlways.push_back(int(i));
            continue;
        }
        // The cells of the edge's bounding box, not only those its line crosses; a slanted edge is
        // therefore also found from cells it misses.
        Span s{column(std::min(e.x1, e.x2)), column(std::max(e.x1, e.x2)),
               row(std::min(e.y1, e.y2)), row(std::max(e.y1, e.y2))};
        // A box of 4 x 4 cells is still entered in each of them; one of 5 x 4 makes 20 and goes to
        // the "always" list, which bounds the memory a long edge takes.
        if (long(s.c1 - s.c0 + 1) * long(s.r1 - s.r0 + 1) > maxEdgeCells) {
            m_edgeAlways.push_back(int(i));
            continue;
        }
        spans[i] = s;
        for (int r = s.r0; r <= s.r1; ++r)
            for (int c = s.c0; c <= s.c1; ++c)
                ++count[size_t(r * m_columns + c) + 1];
    }
    for (std::size_t c = 0; c < cellCount; ++c)
        count[c + 1] += count[c];
    m_edgeStart = count;
    m_edgeMembers.resize(size_t(count[cellCount]));
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
        // The placing loop uses the very spans that were counted, so each cell receives exactly as
        // many members as it has room for.
        const Span &s = spans[i];
        for (int r = s.r0; r <= s.r1; ++r)
            for (int c = s.c0; c <= s.c1; ++c)
                m_edgeMembers[size_t(count[size_t(r * m_columns + c)]++)] = int(i);
    }
}

bool DrawnIndex::cellRange(const QRectF &rect, int &c0, int &c1, int &r0, int &r1) const
{
    // A QRectF may have a negative width or height, so its sides are put in order first.
    const double left = std::min(rect.left(), rect.right());
    const double right = std::max(rect.left(), rect.right());
    const double low = std::min(rect.top(), rect.bottom());
    const double high = std::max(rect.top(), rect.bottom());
    // Negated so that a rectangle whose left or top is NaN, for which every comparison is false,
    // is turned away.
    if (!(left <= right) || !(low <= high))
        return false;
    const double gridRight = m_x0 + m_cellW * m_columns;
    const double gridTop = m_y0 + m_cellH * m_rows;
    // Coordinates on the grid's far border fall into its last cells.
    if (right < m_x0 || left > gridRight || high < m_y0 || low > gridTop)
        return false;
    // Limits the value before the cast, since the rectangle may reach far beyond the grid and
    // converting a double outside the range of int is undefined. Example: with cells 20 wide from
    // x0 = 0, a rectangle from -50 to 45 covers columns 0 to 2.
    auto clampCell = [](double v, int n) {
        if (!(v > 0.0))
            return 0;
        if (v >= double(n))
            return n - 1;
        return int(v);
    };
    c0 = clampCell((left - m_x0) / m_cellW, m_columns);
    c1 = clampCell((right - m_x0) / m_cellW, m_columns);
    r0 = clampCell((low - m_y0) / m_cellH, m_rows);
    r1 = clampCell((high - m_y0) / m_cellH, m_rows);
    return true;
}

void DrawnIndex::collect(const std::vector<int> &start, const std::vector<int> &members,
                         const std::vector<int> &always, const QRectF &rect,
                         std::vector<int> &out) const
{
    out.clear();
    int c0, c1, r0, r1;
    // Before the first build the start list is empty and must not be indexed.
    if (!start.empty() && cellRange(rect, c0, c1, r0, r1)) {
        for (int r = r0; r <= r1; ++r) {
            // Cells of one row are neighbours in the member list, so one copy takes the whole run.
            // With 20 columns, row 1 and columns 0 to 2, it goes from start[20] up to start[23].
            const int first = r * m_columns;
            out.insert(out.end(), members.begin() + start[size_t(first + c0)],
                       members.begin() + start[size_t(first + c1 + 1)]);
        }
    }
    // Added even when the rectangle misses the grid, because these members have no cell that could
    // find them.
    out.insert(out.end(), always.begin(), always.end());
    // An edge in several cells was collected several times; sorting brings the repeats together
    // for unique and gives the rising order.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

void DrawnIndex::nodesNear(const QRectF &rect, std::vector<int> &out) const
{
    collect(m_nodeStart, m_nodeMembers, m_nodeAlways, rect, out);
}

void DrawnIndex::edgesNear(const QRectF &rect, std::vector<int> &out) const
{
    collect(m_edgeStart, m_edgeMembers, m_edgeAlways, rect, out);
}

bool DrawnIndex::anyShownWithin(const QRectF &rect) const
{
    const QRectF r = rect.normalized();
    const double left = r.left();
    const double right = r.right();
    const double low = r.top();
    const double high = r.bottom();
    if (!(left <= right) || !(low <= high))
        return false;
    // Hidden by its layer, or a part of a sub-network drawn closed.
    auto hidden = [](quint8 flags, const PlotItemRecord *record) {
        // The record is asked at the time of the call, so switching a sub-network on or off needs
        // no rebuild.
        return (flags & LayerHidden) || ((flags & SubnetPart) && !PlotItems::isOn(record));
    };
    auto nodeIn = [&](int i) {
        const DrawnNode &n = m_nodes[size_t(i)];
        return (n.flags & HasXY) && n.x >= left && n.x <= right && n.y >= low && n.y <= high
               && !hidden(n.flags, n.record);
    };
    // An edge without a record or without a curve counts as shown; only an existing curve that is
    // invisible hides it. The finite tests come before segmentMeets, whose arithmetic relies on
    // them.
    auto edgeIn = [&](int i) {
        const DrawnEdge &e = m_edges[size_t(i)];
        return (e.flags & HasXY) && std::isfinite(e.x1) && std::isfinite(e.y1)
               && std::isfinite(e.x2) && std::isfinite(e.y2)
               && segmentMeets(e.x1, e.y1, e.x2, e.y2, left, right, low, high)
               && !hidden(e.flags, e.record)
               && !(e.record && e.record->curve && !e.record->curve->isVisible());
    };
    // Walks the cells directly instead of calling collect(), so nothing is gathered or sorted
    // before the first hit. An edge may be tested once per cell, which does not change the answer.
    int c0, c1, r0, r1;
    if (cellRange(r, c0, c1, r0, r1)) {
        for (int row = r0; row <= r1; ++row) {
            for (int column = c0; column <= c1; ++column) {
                const std::size_t cell = std::size_t(row * m_columns + column);
                if (!m_nodeStart.empty()) {
                    for (int k = m_nodeStart[cell]; k < m_nodeStart[cell + 1]; ++k)
                        if (nodeIn(m_nodeMembers[size_t(k)]))
                            return true;
                }
                if (!m_edgeStart.empty()) {
                    for (int k = m_edgeStart[cell]; k < m_edgeStart[cell + 1]; ++k)
                        if (edgeIn(m_edgeMembers[size_t(k)]))
                            return true;
                }
            }
        }
    }
    // Nodes without finite coordinates are never in a rectangle; long edges
    // are kept apart from the cells.
    for (int i : m_edgeAlways)
        if (edgeIn(i))
            return true;
    return false;
}
