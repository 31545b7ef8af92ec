#pragma once
// What the user has selected in one view: the selected nodes, edges, text
// boxes and sub-networks, the element under the cursor of the last pick, the
// current name and the mode in which the next pick is applied.
//
// The selected entries and the cursors are positions in the model's
// node-based containers: they stay valid while the containers are not
// cleared, swapped or rebuilt, so the owner clears the selection and resets
// the cursors whenever it resets or initialises the graph.  GUI thread only.

#include "model/element.h"

#include <QString>
#include <QStringList>

#include <map>
#include <set>
#include <unordered_map>
#include <utility>

class NetData;

// The selected edges by name (without regard to case), each with its entry in
// the model's edge container, and for every end node the number of selected
// edges ending there: whether a node still has a selected edge is one lookup
// instead of a walk over the selected edges.
//
// Reads like a std::map; every change goes through the operations below,
// which keep the counts.  An edge's ends are read from its element when it
// is added and when it is removed (the model does not change an edge's ends
// while a selection refers to it: the selection is cleared whenever the
// graph is reset or initialised).
// Hash and equality of names without regard to case, matching the order of
// CaseInsensitiveLess: names that order as equal hash alike.
struct CaseInsensitiveHash
{
    size_t operator()(const QString &name) const noexcept;
};
struct CaseInsensitiveEqual
{
    bool operator()(const QString &a, const QString &b) const noexcept
    {
        return compareKeys(a, b) == 0;
    }
};

class SelectedEdgeMap
{
public:
    // End node name -> selected edges ending there.
    using EndCounts = std::unordered_map<QString, int, CaseInsensitiveHash, CaseInsensitiveEqual>;

    using Map = std::map<QString, elements::iterator, CaseInsensitiveLess>;
    using key_type = Map::key_type;
    using mapped_type = Map::mapped_type;
    using value_type = Map::value_type;
    using size_type = Map::size_type;
    using const_iterator = Map::const_iterator;
    using iterator = Map::const_iterator;

    // Write-only handle of one name: assigning an entry adds or replaces it.
    class Slot
    {
    public:
        Slot &operator=(elements::iterator entry)
        {
            owner->insert_or_assign(name, entry);
            return *this;
        }

    private:
        friend class SelectedEdgeMap;
        Slot(SelectedEdgeMap *owner, QString name) : owner(owner), name(std::move(name)) {}
        SelectedEdgeMap *owner;
        QString name;
    };

    const_iterator begin() const { return map.begin(); }
    const_iterator end() const { return map.end(); }
    const_iterator cbegin() const { return map.cbegin(); }
    const_iterator cend() const { return map.cend(); }
    const_iterator find(const QString &name) const { return map.find(name); }
    size_type count(const QString &name) const { return map.count(name); }
    size_type size() const { return map.size(); }
    bool empty() const { return map.empty(); }

    // Adds the edge or replaces the entry stored under its name.
    std::pair<const_iterator, bool> insert_or_assign(const QString &name, elements::iterator entry);
    // Adds the edge unless its name is present (then nothing changes).
    std::pair<const_iterator, bool> insert(const value_type &value);
    // `selectedEdges[name] = entry` adds or replaces.
    Slot operator[](const QString &name) { return Slot(this, name); }
    // Removes the edge of that name; the number removed (0 or 1).
    size_type erase(const QString &name);
    const_iterator erase(const_iterator position);
    void clear();
    // Room for the end counts of edges ending at up to `nodes` nodes.
    void reserveEnds(size_t nodes) { ends.reserve(nodes); }

    // Selected edges ending at `node` (either end; an edge from a node to
    // itself counts twice).
    int endCount(const QString &node) const;
    // Every node name that a selected edge ends at (in the spelling of the
    // first such edge), with its count; in no particular order.
    const EndCounts &endCounts() const { return ends; }

private:
    void countEnds(const element &edge, int delta);

    Map map;
    EndCounts ends;
};

class Selection
{
public:
    // Selected entries by name (without regard to case); the value is the
    // entry in the model's container.
    using EntryMap = std::map<QString, elements::iterator, CaseInsensitiveLess>;
    // Sub-network path -> drawn opened.
    using OpenMap = std::map<QString, bool, CaseInsensitiveLess>;

    // Pick modes.
    enum Mode : qint32 {
        Replace = 0,
        Toggle = 1,
        Rectangle = 2,
        RectangleToggle = 3,
        Idle = 99
    };

    // Empty containers, mode 0, cursors at the containers' ends, no current
    // name.  The model is not owned and must outlive the selection.
    explicit Selection(NetData *data);

    // Empties the selected nodes, edges, boxes and sub-networks.
    void clear();
    // Cursors to the containers' ends; the current name becomes "".
    void resetCursor();
    // Name of the node under the cursor, else of the edge, else of the box,
    // else the current name.
    QString currentName() const;
    // The node under the cursor (else the edge) has "echar" or "cchar".
    bool currentHasCharacteristics() const;

    // Selected edges, nodes and boxes whose "type" contains a match of the
    // case-insensitive expression `pattern` (an empty one matches every
    // type; an invalid one none), each name escaped for an expression, then
    // `current` when the word "subnet" matches.  A leading "noSubnets" (and
    // a "|" after it) is removed and leaves `current` out.
    QStringList selectByType(QString pattern) const;
    // Without "|" in its name: the element has "vis.layerhidden" (any
    // value).  With one: its outermost sub-network element exists and has
    // "vis.layerhidden".
    bool isHidden(const elements::value_type &entry) const;
    // Some selected edge ends at `node` (without regard to case).
    bool nodeHasSelectedEdge(const QString &node) const;

    // nameList becomes selectByType("") when that is neither empty nor
    // equal to it.
    void refreshNames();
    // Applies one pick under `mode`: an end position means none, `name` is a
    // sub-network path or "".  A name is the whole pick; else a node takes
    // precedence over an edge and an edge over a box.  Selecting an edge
    // selects its end nodes; a node stays selected while one of its
    // selected edges does.  An end node missing from the model is passed
    // over.
    void pick(elements::iterator nodeIt, elements::iterator edgeIt, elements::iterator boxIt,
              QString name);
    // Replaces the selection with every node, edge, text box and assembled
    // sub-network that is not hidden; cursors and current name reset.
    void selectAll();
    // Takes what isHidden hides out of the selection (a layer was hidden):
    // hidden edges leave with their end nodes as a toggling pick takes an
    // edge out (an end node stays while another selected edge ends at it),
    // hidden nodes, boxes and sub-networks leave.  Cursors and current name
    // stay.  True when anything left.
    bool dropHidden();
    // Lets the members of closed sub-networks follow their sub-network
    // (`open`: path -> drawn opened; a path missing counts as closed):
    // members of a selected closed sub-network are selected; with the
    // setting "subnet deselection to its nodes" "on", those of an unselected
    // one are deselected.  Members of an assembled sub-network element
    // (unless generated, "doSave" "false") are left alone and never removed
    // as end nodes.  The end nodes of every selected edge are selected, and
    // a selected sub-network selects the sub-networks inside it.
    void selectSubnets(OpenMap open);

    NetData *data;
    qint32 mode = Replace;
    EntryMap selectedNodes;
    SelectedEdgeMap selectedEdges;
    EntryMap selectedBoxes;
    std::set<QString, CaseInsensitiveLess> selectedSubnets;
    elements::iterator nodeCursor;
    elements::iterator edgeCursor;
    elements::iterator boxCursor;
    QString current;
    QStringList nameList;
};
