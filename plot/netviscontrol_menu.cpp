// The view's context-menu entries: the four actions, the sub-network menu
// with its element lists, and what choosing an entry asks for.

#include "plot/netviscontrol.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "plot/guardedentry.h"
#include "plot/menubuilder.h"
#include "plot/plotexport.h"
#include "services/tarvomsg.h"

#include <QRegularExpression>

namespace {

// Both titles name a submenu and later identify it: onSubnetMenuTriggered compares the title of
// the chosen entry's menu with them. Creation and comparison must therefore share these constants.
const QString titleEditProperties = QStringLiteral("Edit Properties of");
const QString titleOpenCharacteristics = QStringLiteral("Open Characteristics of");

} // namespace

void NetVisControl::initContextMenu()
{
    // The record has to exist before this call, as in the constructor; without it nothing is set
    // up.
    PlotContextMenu *m = contextMenu.get();
    if (!m)
        return;
    m->savePlot.setText(QStringLiteral("Save Plot"));
    m->viewProperties.setText(QStringLiteral("View Properties"));
    m->zoomAndCenter.setText(QStringLiteral("Zoom and Center"));
    m->openCharacteristics.setText(QStringLiteral("Open Characteristics"));

    // Each connection ends with the record's object it starts from, so a
    // record made anew leaves no connection of the old one behind.
    QObject::connect(&m->savePlot, &QAction::triggered, &m->savePlot, [this] {
        guardedEntry("Save Plot", [&] {
            askExportWidth(&m_netUpdate, workPath + QStringLiteral("/netplot"));
        });
    });
    QObject::connect(&m->viewProperties, &QAction::triggered, &m->viewProperties, [this] {
        guardedEntry("View Properties", [&] {
            // The name is read when the entry is chosen, not when the menu was built, so it
            // follows the selection of that moment.
            emit m_netPicker.elementAction(m_selection.currentName(), NetPicker::EditProperties);
        });
    });
    QObject::connect(&m->openCharacteristics, &QAction::triggered, &m->openCharacteristics,
                     [this] {
                         guardedEntry("Open Characteristics", [&] {
                             emit m_netPicker.elementAction(m_selection.currentName(),
                                                            NetPicker::OpenCharacteristics);
                         });
                     });
    // The checked state (false) arrives as 0 steps.  The slot is
    // overloaded, so the connection names the one taking steps.
    QObject::connect(&m->zoomAndCenter, &QAction::triggered, &m_netUpdate,
                     QOverload<int>::of(&NetUpdate::zoomToSelectedEle));
    // QMenu reports a choice in a nested menu to its parent menus too, so this one connection also
    // serves the element lists that addSubnetSubMenus makes anew for each request.
    QObject::connect(&m->subnetMenu, &QMenu::triggered, &m->subnetMenu,
                     [this](QAction *action) { onSubnetMenuTriggered(action); });
    QObject::connect(&m_netUpdate, &NetUpdate::contextMenuRequest, &m->subnetMenu,
                     [this](MenuBuilder &menu, const Selection *sel) {
                         onContextMenuRequest(menu, sel);
                     });
}

void NetVisControl::onContextMenuRequest(MenuBuilder &menu, const Selection *sel)
{
    PlotContextMenu *m = contextMenu.get();
    if (!m)
        return;
    guardedEntry("NetVisControl::onContextMenuRequest", [&] {
        if (sel) {
            // An iterator equal to end() means that no element of that kind is under the cursor.
            // The comparison holds only against the containers of the selection's own data, hence
            // sel->data.
            const NetData *d = sel->data;
            const bool cursor = sel->nodeCursor != d->nodes.end()
                                || sel->edgeCursor != d->edges.end()
                                || sel->boxCursor != d->tBoxes.end();
            // Either an element under the cursor or a current sub-network name is enough for the
            // properties entry.
            if (cursor || !sel->current.isEmpty())
                menu.addAction(&m->viewProperties, 0);
            if (sel->currentHasCharacteristics())
                menu.addAction(&m->openCharacteristics, 0);
            if (!sel->current.isEmpty()) {
                const QString name = sel->current;
                TarvoMsg::debug(QStringLiteral("sel has sub ") + name);
                // The same menu object is emptied and refilled for each request, so its connection
                // to onSubnetMenuTriggered needs to be made only once.
                QMenu &sub = m->subnetMenu;
                // The element lists of the previous request go with their
                // menus: clearing removes only the menu's own actions.
                qDeleteAll(sub.findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly));
                sub.clear();
                sub.setTitle(QStringLiteral("Subnet"));
                sub.addSection(name);
                sub.addAction(QStringLiteral("Show"));
                sub.addAction(QStringLiteral("Show Info"));
                // The name is passed as a copy taken from the selection, and the submenus made
                // there become children of this menu, where the next request finds and deletes
                // them.
                addSubnetSubMenus(&sub, name);
                menu.addMenu(&sub, 0);
            }
        }
        // Outside the test for a selection, so the plot can be saved from a right click without
        // one.
        menu.addSeparator(100);
        menu.addAction(&m->savePlot, 100);
    });
}

void NetVisControl::addSubnetSubMenus(QMenu *parent, QString name)
{
    if (!parent)
        return;
    // Both menus are created before the record is looked up, so they appear even when there is
    // nothing to list and a placeholder entry explains why.
    QMenu *edit = parent->addMenu(titleEditProperties);
    QMenu *chars = parent->addMenu(titleOpenCharacteristics);
    // The anchors demand the whole type, in either case: "C" and "c" match, "cd" does not. Being
    // static, the patterns are built on the first call only.
    static const QRegularExpression editTypes(QStringLiteral("^c$|^d$|^r$|^m$"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression charTypes(QStringLiteral("^c$|^d$"),
                                              QRegularExpression::CaseInsensitiveOption);

    // A reference to the engine's records, not a copy; they are only read here.
    const SubnetRecordMap &records = m_netUpdate.subnetRecords;
    const auto record = records.find(name);
    if (record == records.end()) {
        edit->addAction(QStringLiteral("<Could not find subnet>!"));
        chars->addAction(QStringLiteral("<Could not find subnet>!"));
    } else {
        // Sorts each name into the menus by its element's type. A "d" goes into both lists, an "r"
        // only into the one for properties, and a name without an element in the model is passed
        // over.
        auto offer = [&](const QStringList &names) {
            for (const QString &eleName : names) {
                const element *ele = netData->getElement(eleName);
                if (!ele)
                    continue;
                const QString type = ele->value(keyType);
                if (editTypes.match(type).hasMatch())
                    edit->addAction(eleName);
                if (charTypes.match(type).hasMatch())
                    chars->addAction(eleName);
            }
        };
        // Edges are offered before nodes, and the sub-network's own elements before those of its
        // children.
        offer(record->second.edges);
        offer(record->second.nodes);
        // One level of enclosed sub-networks.
        for (const QString &child : record->second.children) {
            // A child name without a record is skipped and the remaining children are still
            // offered.
            const auto childRecord = records.find(child);
            if (childRecord == records.end())
                continue;
            offer(childRecord->second.edges);
            offer(childRecord->second.nodes);
        }
    }

    // Covers a record whose elements are all missing or of other types, so that the submenu
    // doesn't open empty.
    if (edit->actions().isEmpty())
        edit->addAction(QStringLiteral("<empty element list>!"));
    if (!chars->actions().isEmpty()) {
        chars->addSeparator();
        // The sub-network's name is part of the entry's text, and the whole text is what
        // onSubnetMenuTriggered hands on: for a sub-network "N1" that is "ALL of N1".
        chars->addAction(QStringLiteral("ALL of ") + name);
        chars->addAction(QStringLiteral("ALL active of ") + name);
    } else {
        chars->addAction(QStringLiteral("<empty characteristics list>!"));
    }
}

void NetVisControl::onSubnetMenuTriggered(QAction *action)
{
    if (!action)
        return;
    guardedEntry("NetVisControl::onSubnetMenuTriggered", [&] {
        // The text and the parent menu are all that tells the entries apart, so a changed label
        // must be changed in the comparisons below as well.
        const QString text = action->text();
        // The two direct entries carry no element name, so the current name of the selection goes
        // out instead.
        if (text == QLatin1String("Show")) {
            emit m_netPicker.elementAction(m_selection.currentName(), NetPicker::Show);
            return;
        }
        if (text == QLatin1String("Show Info")) {
            emit m_netPicker.elementAction(m_selection.currentName(), NetPicker::ShowInfo);
            return;
        }
        // An action added by text gets the menu as its parent, which leads from the entry back to
        // its list. With another kind of parent nothing is emitted.
        const auto *menu = qobject_cast<const QMenu *>(action->parent());
        if (!menu)
            return;
        // Here the entry's text is the argument itself, such as an element name, and the menu's
        // title decides which action is asked for. A menu with neither title emits nothing.
        if (menu->title() == titleEditProperties)
            emit m_netPicker.elementAction(text, NetPicker::EditProperties);
        else if (menu->title() == titleOpenCharacteristics)
            emit m_netPicker.elementAction(text, NetPicker::OpenCharacteristics);
    });
}

QAction *NetVisControl::contextAction(int index)
{
    // The returned actions are members of the record, so the caller must not delete them, and the
    // pointers end with the record.
    PlotContextMenu *m = contextMenu.get();
    if (!m)
        return nullptr;
    switch (index) {
    case 0:
        return &m->savePlot;
    case 1:
        return &m->viewProperties;
    case 2:
        return &m->zoomAndCenter;
    case 3:
        return &m->openCharacteristics;
    default:
        return nullptr;
    }
}
