/*
 * Copies one sub-network out of the main view's model into the window's own model and lets a
 * second view draw it. The constructor makes the form, the own view and the tool bar, then
 * setupNet collects the elements, copies the main plot's settings and runs the drawing steps. The
 * tool bar's entries act on the own view alone. When the main network is replaced, showNewNetwork
 * closes the window or takes a new colour range and redraws through on_actionUpdatePlot. The main
 * view is kept as a plain pointer and read again at each refresh, so it must outlive these uses.
 */
#include "app/netdata_viewsub.h"
#include "ui_netdata_viewsub.h"

#include "model/keys.h"
#include "plot/guardedentry.h"
#include "plot/netpicker.h"
#include "plot/netplot.h"
#include "plot/netupdate.h"
#include "plot/netviscontrol.h"
#include "plot/plotsettings.h"
#include "plot/subnetupdate.h"
#include "services/tarvomsg.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QShowEvent>
#include <QIcon>
#include <QMenu>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>

namespace {

// These texts are both the menu entries and the values stored in settings.label_mode, so changing
// one changes the mode that the plot is given.
const QString selectedProperties = QStringLiteral("selected properties");
const QString nameOnly = QStringLiteral("name only");
const QString noLabel = QStringLiteral("no label");

bool hasPrefix(const QString &name, const QString &prefix)
{
    return name.startsWith(prefix, Qt::CaseInsensitive);
}

// Writes every property of the main model's element `name` of `from` over
// the element of that name in `to` (made when missing); a name `from` does
// not hold is skipped.
void copyElement(const elements &from, const QString &name, elements &to)
{
    const auto found = from.find(name);
    if (found == from.end())
        return;
    // try_emplace keeps an element that is already there, so copying a name twice only writes the
    // same properties again.
    element &target = to.try_emplace(found->first).first->second;
    for (const auto &property : found->second)
        target[property.first] = property.second;
    TarvoMsg::debug(QStringLiteral("collectSubnetElements: ") + name);
}

} // namespace

QSize NetData_viewSub::subnetWindowSize(400, 300);

void collectSubnetElements(const NetData &main, const QString &name, NetData &out)
{
    // The bar ends the name: for "S1" the prefix "S1|" takes "S1|a" but not "S10|a", nor an entry
    // called just "S1".
    const QString prefix = name + QLatin1Char('|');
    QStringList edgeNames;
    QStringList nodeNames;
    for (const auto &entry : main.edges) {
        const QString node1 = entry.second.value(keyNode1);
        const QString node2 = entry.second.value(keyNode2);
        if (hasPrefix(entry.first, prefix) || hasPrefix(node1, prefix) || hasPrefix(node2, prefix)) {
            edgeNames << entry.first;
            // Both ends are noted even if only one lies inside: an edge from "S1|a" to "b" brings
            // "b" along, so the copied edge has both its end nodes. A node shared by several edges
            // is listed several times, which copyElement tolerates.
            nodeNames << node1 << node2;
        }
    }
    // The sub-network's own nodes that no edge ends at (its drives, which
    // name their gas node and compressor): without them the window's network
    // check would report the compressors' drive references as broken.
    for (const auto &entry : main.nodes) {
        if (hasPrefix(entry.first, prefix))
            nodeNames << entry.first;
    }
    QStringList subnetNames;
    for (const auto &entry : main.assembledSubnets) {
        if (hasPrefix(entry.first, prefix))
            subnetNames << entry.first;
    }
    for (const QString &node : nodeNames)
        copyElement(main.nodes, node, out.nodes);
    for (const QString &edge : edgeNames)
        copyElement(main.edges, edge, out.edges);
    for (const QString &subnet : subnetNames)
        copyElement(main.assembledSubnets, subnet, out.assembledSubnets);
}

NetData_viewSub::NetData_viewSub(QString name, NetVisControl *mainView)
    : QMainWindow(mainView->netPlot(), Qt::WindowFlags())
    , ui(new Ui_NetData_viewSub)
    , subnetName(name)
    , mainView(mainView)
{
    ui->setupUi(this);
    resize(subnetWindowSize);
    // The view holds a pointer to ownNetData, which is declared before m_ownView and therefore
    // outlives it. The view must exist before setupNet, which draws with it.
    m_ownView.reset(new NetVisControl(&ownNetData, mainView->path()));
    setupToolbar();
    setupNet();
}

NetData_viewSub::~NetData_viewSub()
{
    delete ui;
    ui = nullptr;
    // The own plot widget is a child of this window: the base deletes it.
    m_ownView.reset();
}

NetPicker *NetData_viewSub::picker()
{
    return &m_ownView->netPicker();
}

void NetData_viewSub::setupToolbar()
{
    m_toolBar = new QToolBar(QStringLiteral("Configuration Actions"), this);
    m_toolBar->setObjectName(QStringLiteral("Configuration Actions"));
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    // The label mode: the button advances it, its menu chooses one.
    m_labelModeGroup = new QActionGroup(this);
    m_labelModeGroup->setExclusive(true);
    auto *menu = new QMenu(this);
    for (const QString &mode : {selectedProperties, nameOnly, noLabel}) {
        QAction *action = menu->addAction(mode);
        action->setCheckable(true);
        m_labelModeGroup->addAction(action);
    }
    const QList<QAction *> modes = m_labelModeGroup->actions();
    // The positions follow the order of the list in the loop above; reordering that list means
    // changing these indices too.
    m_selectedPropertiesAction = modes.at(0);
    m_nameOnlyAction = modes.at(1);
    m_noLabelAction = modes.at(2);
    m_selectedPropertiesAction->setChecked(true);
    // The group's triggered signal comes from a user's choice, not from setChecked, so the handler
    // can move the check mark without calling itself again.
    connect(m_labelModeGroup, &QActionGroup::triggered, this,
            [this](QAction *action) { on_actionConfigure_View_triggered(action->text()); });

    m_labelModeButton = new QToolButton(m_toolBar);
    m_labelModeButton->setIcon(
        QIcon(QStringLiteral(":/menuVORN/svg VORN/menu actions/10_ConfigureDrawV2.svg")));
    m_labelModeButton->setToolTip(
        QStringLiteral("Toggle label contents (selection, name only, no label)"));
    m_labelModeButton->setMenu(menu);
    m_labelModeButton->setPopupMode(QToolButton::MenuButtonPopup);
    // The empty text asks the handler for the next mode; a menu choice passes its own text
    // instead.
    connect(m_labelModeButton, &QToolButton::clicked, this,
            [this] { on_actionConfigure_View_triggered(QString()); });
    m_toolBar->addWidget(m_labelModeButton);

    m_axesAction = new QAction(
        QIcon(QStringLiteral(":/menuVORN/svg VORN/menu actions/9_IndependencyOfAxis.svg")),
        QStringLiteral("Independency of Axes"), this);
    m_axesAction->setToolTip(
        QStringLiteral("Toggle: Resize to original ratio / Independency of the net axes"));
    m_axesAction->setCheckable(true);
    // Checked stands for independent axes and agrees with fixAxesRatio = false in setupNet. It is
    // set before the connection is made, so the handler does not run during construction.
    m_axesAction->setChecked(true);
    connect(m_axesAction, &QAction::triggered, this,
            [this](bool checked) { on_actionToggle_Independency_of_Axes_toggled(checked); });
    m_toolBar->addAction(m_axesAction);

    m_fullSizeAction = new QAction(
        QIcon(QStringLiteral(
            ":/iconsToolBar/crystal_project_icons/32x32//actions/window_fullscreen.png")),
        QStringLiteral("Reset View to Full Size"), this);
    m_fullSizeAction->setToolTip(QStringLiteral("Reset View to Full Size"));
    connect(m_fullSizeAction, &QAction::triggered, this,
            [this] { on_actionReset_View_to_Full_Size_triggered(); });
    m_toolBar->addAction(m_fullSizeAction);

    m_gridBox = new QCheckBox(QStringLiteral("Grid"), m_toolBar);
    m_gridBox->setToolTip(
        QStringLiteral("Toggle on/off showing a standard grid with automatic scaling"));
    m_gridBox->setChecked(false);
    connect(m_gridBox, &QCheckBox::stateChanged, this,
            [this](int state) { on_actionShow_Grid_toggled(state); });
    m_toolBar->addWidget(m_gridBox);
}

void NetData_viewSub::setupNet()
{
    // A step that throws ends the whole sequence. The title then stays "Assembled Subnet ..."; the
    // form starting with "View" is set only after the last step.
    guardedEntry("NetData_viewSub::setupNet", [&] {
        setAttribute(Qt::WA_DeleteOnClose);
        // Qt::Window keeps this a separate window although it has a parent. CustomizeWindowHint
        // drops the default title bar hints, so the wanted buttons are named one by one.
        setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                       | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

        // Signal to signal: a double click in this window reaches whatever is connected to the
        // main view's picker.
        connect(&m_ownView->netPicker(), &NetPicker::elementDoubleClicked,
                &mainView->netPicker(), &NetPicker::elementDoubleClicked);

        m_ownView->resetGraph();
        NetPlot *plot = m_ownView->netPlot();
        plot->setParent(this);
        setWindowTitle(QStringLiteral("Assembled Subnet ") + subnetName);

        collectSubnetElements(*mainView->netData, subnetName, ownNetData);

        PlotSettings &s = plot->settings;
        // This copies the values into the own plot's settings, so later changes here do not reach
        // the main plot. The assignments to s further down must follow the copy, which would
        // overwrite them.
        s = mainView->netPlot()->settings;
        // A stand-in range of the main plot (no element has a value) is no
        // range here either.
        plot->colorValuesMissing = mainView->netPlot()->colorValuesMissing;
        s.fixAxesRatio = false;
        s.colorScalePos = 1;
        s.alphaSubnet = 0;

        m_ownView->setSubnetView(true);
        m_ownView->initGraph();
        TarvoMsg::debug(QStringLiteral("NetData_viewSub::setupNet: after initGraph"));
        m_ownView->subnetUpdate()->update_subnets(true);
        TarvoMsg::debug(QStringLiteral("NetData_viewSub::setupNet: after update_subnets"));
        NetUpdate &engine = m_ownView->netUpdate();
        engine.updatePlot(true, 1, 1);
        TarvoMsg::debug(QStringLiteral("NetData_viewSub::setupNet: after updatePlot"));
        engine.pixtest(-1, true);
        TarvoMsg::debug(QStringLiteral("NetData_viewSub::setupNet: after pixtest"));

        ui->verticalLayout->addWidget(plot);
        plot->show();
        engine.resetViewToFullSize();
        setWindowTitle(QStringLiteral("View Assembled Subnet ") + subnetName);
    });
}

// Runs the same drawing steps as setupNet but leaves settings, window flags, layout and
// connections alone. The main model is looked up through mainView each time, so a model replaced
// there is picked up.
void NetData_viewSub::on_actionUpdatePlot()
{
    guardedEntry("NetData_viewSub::on_actionUpdatePlot", [&] {
        TarvoMsg::debug(QStringLiteral("Updating View of ") + subnetName);
        m_ownView->resetGraph();
        collectSubnetElements(*mainView->netData, subnetName, ownNetData);
        m_ownView->setSubnetView(true);
        m_ownView->initGraph();
        m_ownView->subnetUpdate()->update_subnets(true);
        NetUpdate &engine = m_ownView->netUpdate();
        engine.updatePlot(true, 1, 1);
        engine.pixtest(-1, true);
    });
}

bool NetData_viewSub::showNewNetwork()
{
    // close() passes through closeEvent, so the size is still remembered. With WA_DeleteOnClose
    // the deletion is deferred to the event loop, which is why returning from here is fine; after
    // a false result the caller must not keep the pointer.
    if (mainView->netData->assembledSubnets.count(subnetName) == 0) {
        // Its elements would be the earlier network's, shown as current.
        close();
        return false;
    }
    // The range has to be in the settings before the redraw uses them. It has a guard of its own,
    // so an exception there does not stop the redraw.
    guardedEntry("NetData_viewSub::showNewNetwork", [&] { takeColorRange(); });
    on_actionUpdatePlot();
    return true;
}

void NetData_viewSub::takeColorRange()
{
    // The range belongs to the values, not to the window's choices: the
    // settings copy keeps its label mode, axes and functions, and takes the
    // range of the network now shown.
    PlotSettings &s = m_ownView->netPlot()->settings;
    const NetPlot *mainPlot = mainView->netPlot();
    // Both the property and absColor must agree, because the range depends on both; only then can
    // the main plot's range be taken over without a new search.
    if (s.colorFunc == mainPlot->settings.colorFunc && s.absColor == mainPlot->settings.absColor) {
        s.minVal_edgeColor = mainPlot->settings.minVal_edgeColor;
        s.maxVal_edgeColor = mainPlot->settings.maxVal_edgeColor;
        m_ownView->netPlot()->colorValuesMissing = mainPlot->colorValuesMissing;
        return;
    }
    // The main plot has turned to another property since the window opened:
    // the range of the window's own property over the whole network.
    mainView->netData->minMax(s.colorFunc, s.minVal_edgeColor, s.maxVal_edgeColor, s.absColor);
    // Written as a negated <= so that a NaN bound also counts as missing. A range of 2 to 7 is
    // present, and so is 5 to 5; 1 to -1 is missing.
    m_ownView->netPlot()->colorValuesMissing = !(s.minVal_edgeColor <= s.maxVal_edgeColor);
}

void NetData_viewSub::on_actionConfigure_View_triggered(QString state)
{
    guardedEntry("NetData_viewSub::on_actionConfigure_View_triggered", [&] {
        // A reference into the own plot's settings: the assignments below change the stored mode
        // directly. Advancing goes from "selected properties" to "name only" to "no label" and
        // back; an unknown text also leads to "selected properties".
        QString &mode = m_ownView->netPlot()->settings.label_mode;
        if (!state.isEmpty()) {
            mode = state;
        } else if (mode.compare(selectedProperties, Qt::CaseInsensitive) == 0) {
            mode = nameOnly;
        } else if (mode.compare(nameOnly, Qt::CaseInsensitive) == 0) {
            mode = noLabel;
        } else {
            mode = selectedProperties;
        }
        // Brings the menu in step after the button advanced the mode. The exclusive group unchecks
        // the previous entry; a mode that matches no entry leaves the check mark where it was.
        for (QAction *action : m_labelModeGroup->actions()) {
            if (action->text().compare(mode, Qt::CaseInsensitive) == 0)
                action->setChecked(true);
        }
        NetUpdate &engine = m_ownView->netUpdate();
        // Only the label mode changed, so the elements are not collected again and initGraph is
        // not repeated.
        engine.updatePlot(false, 0, 1);
        engine.pixtest(-1, true);
    });
}

void NetData_viewSub::on_actionShow_Grid_toggled(int isOn)
{
    // The number is a Qt::CheckState: 0 is unchecked, and any other value shows the grid.
    guardedEntry("NetData_viewSub::on_actionShow_Grid_toggled",
                 [&] { m_ownView->netPlot()->showGrid(isOn != 0); });
}

void NetData_viewSub::on_actionReset_View_to_Full_Size_triggered()
{
    guardedEntry("NetData_viewSub::on_actionReset_View_to_Full_Size_triggered",
                 [&] { m_ownView->netUpdate().resetViewToFullSize(); });
}

void NetData_viewSub::on_actionToggle_Independency_of_Axes_toggled(bool arg1)
{
    guardedEntry("NetData_viewSub::on_actionToggle_Independency_of_Axes_toggled", [&] {
        NetPlot *plot = m_ownView->netPlot();
        // The meaning is inverted: checked (true) gives fixAxesRatio = false. It is written before
        // keepAspectRatio, which is called for both states and gets no argument. The pixel test
        // comes last, since new axis scales change the edges' length on screen.
        plot->settings.fixAxesRatio = !arg1;
        plot->keepAspectRatio();
        m_ownView->netUpdate().pixtest(-1, true);
    });
}

void NetData_viewSub::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored. Skipping them and later showings keeps the part of the network the user had zoomed
    // to.
    if (event->spontaneous() || m_shownOnce)
        return;
    // Set before the fitting, so a failure there is not tried again at the next showing.
    m_shownOnce = true;
    // The view was fitted and pixel-tested before the window had a size of
    // its own: the plot's canvas was not laid out yet, so every edge looked
    // a few pixels long and its symbol stayed hidden.  Now it has its size.
    guardedEntry("NetData_viewSub::showEvent",
                 [&] { m_ownView->netUpdate().resetViewToFullSize(); });
}

void NetData_viewSub::closeEvent(QCloseEvent *event)
{
    // The size is shared by all windows of this class: after one is closed at 600 x 500, the next
    // one opens at 600 x 500. Windows already open keep theirs.
    subnetWindowSize = size();
    QMainWindow::closeEvent(event);
}
