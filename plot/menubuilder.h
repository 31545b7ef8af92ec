#pragma once
// Collects the entries of a context menu from several contributors, each
// with a numeric order, and turns them into one QMenu: ascending order,
// equal orders in the order of their addition.  Order 0 means "the order of
// the previous addition that named one" (0 until one does).
//
// The builder does not own the actions and menus added to it; it owns only
// the separators it makes, which go with it.  GUI thread only.

#include <QList>

#include <map>

class QAction;
class QMenu;

class MenuBuilder
{
public:
    MenuBuilder();
    ~MenuBuilder();
    MenuBuilder(const MenuBuilder &) = delete;
    MenuBuilder &operator=(const MenuBuilder &) = delete;

    void addAction(QAction *action, int order = 0);
    // Adds the menu's menuAction().
    void addMenu(QMenu *menu, int order = 0);
    // Adds a new separator action owned by the builder.
    void addSeparator(int order = 0);

    // A new menu without parent holding every entry in order; the caller
    // executes and deletes it (before the builder goes).
    QMenu *createMenu() const;

private:
    void add(QAction *action, int order);

    std::multimap<int, QAction *> entries;
    QList<QAction *> owned;
    int lastOrder = 0;
};
