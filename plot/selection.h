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

class NetData;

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

    // Selected edges, nodes and boxes whose "type" matches `pattern`
    // (escaped names), then the current name when "subnet" matches; a
    // leading "noSubnets" (and "|") leaves sub-networks out.
    QStringList selectByType(QString pattern) const;
    // The entry's element is on a hidden layer, itself or through its
    // outermost sub-network.
    bool isHidden(const elements::value_type &entry) const;
    // Some selected edge ends at `node`.
    bool nodeHasSelectedEdge(const QString &node) const;

    // Refreshes nameList from selectByType("") when that is not empty.
    void refreshNames();
    // Applies one pick under the current mode; an end position means none,
    // `name` is a sub-network path or "".
    void pick(elements::iterator nodeIt, elements::iterator edgeIt, elements::iterator boxIt,
              QString name);
    // Selects every element and assembled sub-network that is not hidden.
    void selectAll();
    // Lets the members of closed sub-networks follow their sub-network.
    void selectSubnets(OpenMap open);

    NetData *data;
    qint32 mode = Replace;
    EntryMap selectedNodes;
    EntryMap selectedEdges;
    EntryMap selectedBoxes;
    std::set<QString, CaseInsensitiveLess> selectedSubnets;
    elements::iterator nodeCursor;
    elements::iterator edgeCursor;
    elements::iterator boxCursor;
    QString current;
    QStringList nameList;
};
