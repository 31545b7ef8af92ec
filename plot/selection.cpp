// The selection of one view.

#include "plot/selection.h"

#include "model/netdata.h"

Selection::Selection(NetData *data)
    : data(data)
    , nodeCursor(data->nodes.end())
    , edgeCursor(data->edges.end())
    , boxCursor(data->tBoxes.end())
{
}

void Selection::clear()
{
    selectedNodes.clear();
    selectedEdges.clear();
    selectedBoxes.clear();
    selectedSubnets.clear();
}

void Selection::resetCursor()
{
    nodeCursor = data->nodes.end();
    edgeCursor = data->edges.end();
    boxCursor = data->tBoxes.end();
    current.clear();
}

QString Selection::currentName() const
{
    if (nodeCursor != data->nodes.end())
        return nodeCursor->first;
    if (edgeCursor != data->edges.end())
        return edgeCursor->first;
    if (boxCursor != data->tBoxes.end())
        return boxCursor->first;
    return current;
}

bool Selection::currentHasCharacteristics() const
{
    return false;
}

QStringList Selection::selectByType(QString pattern) const
{
    Q_UNUSED(pattern)
    return QStringList();
}

bool Selection::isHidden(const elements::value_type &entry) const
{
    Q_UNUSED(entry)
    return false;
}

bool Selection::nodeHasSelectedEdge(const QString &node) const
{
    Q_UNUSED(node)
    return false;
}

void Selection::refreshNames()
{
}

void Selection::pick(elements::iterator nodeIt, elements::iterator edgeIt,
                     elements::iterator boxIt, QString name)
{
    Q_UNUSED(nodeIt)
    Q_UNUSED(edgeIt)
    Q_UNUSED(boxIt)
    Q_UNUSED(name)
}

void Selection::selectAll()
{
}

void Selection::selectSubnets(OpenMap open)
{
    Q_UNUSED(open)
}
