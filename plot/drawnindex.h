#pragma once
// The nodes and edges of a drawn network in dense arrays, for the passes
// that walk the whole network (visible symbols, label candidates, picking):
// each element's item record, its coordinates read from text once, the
// properties those passes ask, and its end nodes by index, in the order of
// the model's containers.  A uniform grid over the coordinates answers which
// nodes and edges lie in a rectangle.
//
// The index holds pointers into the model and the registry.  It is current
// while the registry has made or removed no record (PlotItems::generation)
// and the containers kept their sizes; the update engine builds it afresh at
// the start of every redraw, makes and removes the records of nodes and
// edges through it during the redraw (so it stays current for the passes
// that follow), and builds it again when a pass finds it out of date.  States
// ("on"/"off") and item visibility are read live through the records.
// GUI thread only.

#include "model/element.h"

#include <QRectF>
#include <QtGlobal>

#include <cstdint>
#include <vector>

class NetData;
class PlotItems;
struct PlotItemRecord;

struct DrawnNode
{
    const QString *name = nullptr;
    const element *ele = nullptr;
    PlotItemRecord *record = nullptr; // null while the registry has none
    double x = 0.0;
    double y = 0.0;
    quint8 flags = 0;
};

struct DrawnEdge
{
    const QString *name = nullptr;
    const element *ele = nullptr;
    PlotItemRecord *record = nullptr;
    // Indices of the end nodes; -1 when the edge names none or one that is
    // not there (then the coordinates are 0).
    int node1 = -1;
    int node2 = -1;
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    quint8 flags = 0;
};

class DrawnIndex
{
public:
    enum Flag : quint8 {
        SubnetPart = 1,   // the name holds "|"
        TypeN = 2,        // "type" is "n" (nodes) or "p" (edges)
        TypeD = 4,        // "type" is "d" (nodes)
        LayerHidden = 8,  // "vis.layerHidden" is there
        VisSize = 16,     // "vis.size" is there (edges)
        ActivePipe = 32,  // the active type is "p" (edges)
        HasXY = 64,       // "X" and "Y" both there (nodes); both ends found (edges)
        HasAct = 128,     // "act" is there and not empty (edges)
    };

    // Drops the index; the next current() builds it.
    void invalidate() { m_built = false; }
    // Whether current() would answer without building.
    bool upToDate(const NetData &data, const PlotItems &items) const
    {
        return isCurrent(data, items);
    }
    // The index, built first when it is out of date.
    const DrawnIndex &current(const NetData &data, PlotItems &items);
    // Whether the index is current (built and not out of date).
    bool isCurrent(const NetData &data, const PlotItems &items) const;

    // The record of node or edge i, made in the registry when it has none.
    // The index stays current when it was so before: it knows the record.
    PlotItemRecord &nodeRecord(std::size_t i, PlotItems &items);
    PlotItemRecord &edgeRecord(std::size_t i, PlotItems &items);
    // Removes the record of node or edge i from the registry (deleting its
    // items), as PlotItems::remove by its name does; the index stays
    // current when it was so before.
    void removeNodeRecord(std::size_t i, PlotItems &items);
    void removeEdgeRecord(std::size_t i, PlotItems &items);
    // Takes note that the registry made or removed records of node or edge
    // i only (by name, elsewhere), since its generation was `before`: when
    // the index was current then, it looks the record up again and stays
    // current.
    void recordsChanged(bool node, std::size_t i, PlotItems &items, quint64 before);
    // Takes note that the registry made or removed records since its
    // generation was `before` of names that are no node and no edge: when the
    // index was current then, it stays so.
    void foreignRecordsChanged(const PlotItems &items, quint64 before);

    const std::vector<DrawnNode> &nodes() const { return m_nodes; }
    const std::vector<DrawnEdge> &edges() const { return m_edges; }
    // Indices of the nodes of type "d", rising.
    const std::vector<int> &drives() const { return m_drives; }

    // Indices, rising, of the nodes whose position lies in `rect` (closed),
    // is not finite or is not there, and of some more near it; the caller
    // tests each.
    void nodesNear(const QRectF &rect, std::vector<int> &out) const;
    // Indices, rising, of the edges whose ends' bounding box meets `rect`
    // (closed) or whose coordinates are not finite or not there, and of some
    // more near it; the caller tests each.
    void edgesNear(const QRectF &rect, std::vector<int> &out) const;

    // Whether a drawn node lies in `rect` (closed), or a drawn edge's line
    // crosses it: not hidden by its layer, not a part of a sub-network drawn
    // closed, an edge's line not hidden.  Elements without finite
    // coordinates are never in it.  Stops at the first one found.
    bool anyShownWithin(const QRectF &rect) const;

private:
    void build(const NetData &data, PlotItems &items);
    void buildGrid();
    // The cells of the grid that `rect` covers, clamped to the grid.
    bool cellRange(const QRectF &rect, int &c0, int &c1, int &r0, int &r1) const;
    void collect(const std::vector<int> &start, const std::vector<int> &members,
                 const std::vector<int> &always, const QRectF &rect, std::vector<int> &out) const;

    bool m_built = false;
    quint64 m_generation = 0;
    std::size_t m_nodeCount = 0;
    std::size_t m_edgeCount = 0;
    std::vector<DrawnNode> m_nodes;
    std::vector<DrawnEdge> m_edges;
    std::vector<int> m_drives;

    // The grid: m_columns x m_rows cells of m_cellW x m_cellH over the
    // finite coordinates, from (m_x0, m_y0).  Cell c's members are
    // members[start[c] .. start[c + 1]) (rising indices).  An edge is kept in
    // every cell its box covers, unless that is more than a few cells: such
    // edges and everything not finite are in the "always" lists.
    int m_columns = 0;
    int m_rows = 0;
    double m_x0 = 0.0;
    double m_y0 = 0.0;
    double m_cellW = 1.0;
    double m_cellH = 1.0;
    std::vector<int> m_nodeStart;
    std::vector<int> m_nodeMembers;
    std::vector<int> m_nodeAlways;
    std::vector<int> m_edgeStart;
    std::vector<int> m_edgeMembers;
    std::vector<int> m_edgeAlways;
};
