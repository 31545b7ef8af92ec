// The view's context-menu entries.

#include "plot/netviscontrol.h"

void NetVisControl::initContextMenu()
{
}

void NetVisControl::onContextMenuRequest(MenuBuilder &menu, const Selection *sel)
{
    Q_UNUSED(menu)
    Q_UNUSED(sel)
}

void NetVisControl::addSubnetSubMenus(QMenu *parent, QString name)
{
    Q_UNUSED(parent)
    Q_UNUSED(name)
}

void NetVisControl::onSubnetMenuTriggered(QAction *action)
{
    Q_UNUSED(action)
}

QAction *NetVisControl::contextAction(int index)
{
    Q_UNUSED(index)
    return nullptr;
}
