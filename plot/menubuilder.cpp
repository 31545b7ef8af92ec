/*
 * Gathers actions under numeric orders in a multimap, which createMenu() walks in key order to
 * fill a new menu.
 */
#include "menubuilder.h"

#include <QAction>
#include <QMenu>

MenuBuilder::MenuBuilder() = default;

MenuBuilder::~MenuBuilder()
{
    qDeleteAll(owned);
    owned.clear();
    entries.clear();
}

void MenuBuilder::add(QAction *action, int order)
{
    // After an addition with order 5, one with order 0 is filed under 5 and comes right behind it.
    if (order != 0)
        lastOrder = order;
    // A multimap inserts after the entries of an equal key.
    entries.emplace(lastOrder, action);
}

void MenuBuilder::addAction(QAction *action, int order)
{
    add(action, order);
}

void MenuBuilder::addMenu(QMenu *menu, int order)
{
    // A null menu is stored as a null entry, which createMenu() passes over.
    add(menu ? menu->menuAction() : nullptr, order);
}

void MenuBuilder::addSeparator(int order)
{
    auto *separator = new QAction(nullptr);
    separator->setSeparator(true);
    owned.append(separator);
    add(separator, order);
}

QMenu *MenuBuilder::createMenu() const
{
    auto *menu = new QMenu;
    for (const auto &entry : entries)
        if (entry.second)
            menu->addAction(entry.second);
    return menu;
}
