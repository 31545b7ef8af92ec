#pragma once
// The view side of one network view: the plot widget, the update engine, the
// selection, the picker, the shared sub-network drawer and the view's
// context-menu entries, over the data side that binds the model to its
// formulas, constraints and sub-network assembler.
//
// Not a QObject: the formula engine's and the assembler's signals reach the
// handlers through lambdas whose context is the embedded update engine.
// The plot widget is created without Qt parent and deleted with the
// controller only while it still has none.  GUI thread only.

#include "loading/netdatacontrol.h"
#include "plot/netpicker.h"
#include "plot/netupdate.h"
#include "plot/selection.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QString>

#include <memory>

class MenuBuilder;
class NetData;
class NetPlot;
class SubnetUpdate;

// The view's context-menu entries, all without parent; deleting the record
// deletes the menu and the four actions.
struct PlotContextMenu
{
    QAction savePlot;
    QAction viewProperties;
    QAction zoomAndCenter;
    QAction openCharacteristics;
    QMenu subnetMenu;
};

class NetVisControl : public NetDataControl
{
public:
    // Builds the data side, the plot widget (no parent), the engine, the
    // selection and the picker, installs the real sub-network drawer, wires
    // the formula engine and the assembler and makes the context menu.
    NetVisControl(NetData *data, QString path);
    ~NetVisControl() override;

    NetVisControl(const NetVisControl &) = delete;
    NetVisControl &operator=(const NetVisControl &) = delete;

    // Completes a freshly read model and draws it.
    void initGraph() override;
    // Draws a model completed elsewhere, as initGraph draws its own.
    void drawGraph() override;
    // The table of sub-network SVG files read ahead, which the next drawing
    // of a completed model (drawGraph) takes instead of reading it.
    void setSvgSymbolsRead(const TextFileLines &table);
    // Empties the model and the view.
    void resetGraph() override;
    // Installs the real drawer (true) or the one that does nothing (false);
    // the engine gets a copy of the shared pointer.
    virtual void useSubnetUpdate(bool on);

    NetPlot *netPlot() const;
    NetUpdate &netUpdate();
    Selection &selection();
    NetPicker &netPicker();
    SubnetUpdate *subnetUpdate() const;
    void setSubnetView(bool on);

    // --- context menu ---------------------------------------------------------

    // Texts and connections of the four actions and the sub-network menu.
    void initContextMenu();
    // The view's entries of a right click's menu.
    void onContextMenuRequest(MenuBuilder &menu, const Selection *sel);
    // "Edit Properties of" and "Open Characteristics of" for a sub-network.
    void addSubnetSubMenus(QMenu *parent, QString name);
    // An entry of the sub-network menu was chosen.
    void onSubnetMenuTriggered(QAction *action);
    // 0 "Save Plot", 1 "View Properties", 2 "Zoom and Center",
    // 3 "Open Characteristics"; null for any other index.
    QAction *contextAction(int index);

    // --- handlers ---------------------------------------------------------------

    // The formula engine asks for a sub-network update.
    void onSubnetUpdateRequest(bool full);
    // The assembler inserted an element: its plot items go "off".
    void onElementInserted(QString name);

protected:
    // The drawing half of initGraph: a completed and checked model drawn
    // into a fresh view (selection and cursor reset, symbols read, zoomini).
    void drawCheckedGraph();

private:
    // Named apart from the accessors, which carry the view's names.
    QPointer<NetPlot> m_netPlot;
    NetUpdate m_netUpdate;
    std::shared_ptr<SubnetUpdate> m_subnetUpdate;
    Selection m_selection;
    NetPicker m_netPicker;
    bool subnetView = false;
    std::unique_ptr<TextFileLines> m_svgSymbolsRead;
    std::unique_ptr<PlotContextMenu> contextMenu;
};
