// Picking and marking on the canvas of one view.

#include "plot/netpicker.h"

#include "model/netdata.h"
#include "plot/netupdate.h"
#include "plot/selection.h"

#include <QEvent>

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
}

bool NetPicker::eventFilter(QObject *watched, QEvent *event)
{
    return QObject::eventFilter(watched, event);
}

void NetPicker::pickAt(QMouseEvent *event)
{
    Q_UNUSED(event)
}

void NetPicker::finishRectSelection()
{
}

void NetPicker::selectAll()
{
}

void NetPicker::clearSelection()
{
}

void NetPicker::onContextMenuRequest(MenuBuilder &menu)
{
    Q_UNUSED(menu)
}

void NetPicker::dragRectTo(QPointF p)
{
    Q_UNUSED(p)
}

bool NetPicker::onDoubleClick()
{
    return false;
}

void NetPicker::markElement(QString eleName)
{
    Q_UNUSED(eleName)
}

void NetPicker::markSearchResults(bool topoClosure, bool additive)
{
    Q_UNUSED(topoClosure)
    Q_UNUSED(additive)
}

bool pointSegmentDistance(float x, float y, float x1, float y1, float x2, float y2)
{
    Q_UNUSED(x)
    Q_UNUSED(y)
    Q_UNUSED(x1)
    Q_UNUSED(y1)
    Q_UNUSED(x2)
    Q_UNUSED(y2)
    return false;
}

bool curveRectContains(const QwtPlotItem *item, QPointF p)
{
    Q_UNUSED(item)
    Q_UNUSED(p)
    return false;
}
