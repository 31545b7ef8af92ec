// The view side of one network view: construction, ownership, the graph's
// initialisation and reset, and the handlers of the formula engine and the
// assembler.

#include "plot/netviscontrol.h"

#include "loading/subassembler.h"
#include "model/modeldisposal.h"
#include "model/netdata.h"
#include "plot/guardedentry.h"
#include "plot/netplot.h"
#include "plot/plotitems.h"
#include "plot/subnetupdate.h"
#include "plot/subnetupdateimpl.h"
#include "services/tarvomsg.h"

NetVisControl::NetVisControl(NetData *data, QString path)
    : NetDataControl(data, path)
    , m_netPlot(new NetPlot(nullptr))
    , m_netUpdate(m_netPlot, data, nullptr)
    , m_selection(data)
    , m_netPicker(&m_netUpdate, &m_selection, nullptr)
{
    useSubnetUpdate(true);

    subnetView = false;
    m_netUpdate.selection = &m_selection;
    m_netUpdate.workPath = &workPath;
    m_netPlot->plotItems->createRectCurve();

    // The engine is the context of both connections: they end with it.
    QObject::connect(&formulas, &Formulas::subnetUpdateRequest, &m_netUpdate,
                     [this](bool full) { onSubnetUpdateRequest(full); });
    QObject::connect(subAssembler, &SubAssembler::elementInserted, &m_netUpdate,
                     [this](QString name) { onElementInserted(name); });

    contextMenu.reset(new PlotContextMenu);
    initContextMenu();
}

NetVisControl::~NetVisControl()
{
    TarvoMsg::debug(QStringLiteral("~NetVisControl"));
    // A plot placed into a window belongs to that window.  The engine stops
    // filtering the plot's events before the plot and its children go.
    m_netUpdate.stopWatchingPlot();
    if (m_netPlot && !m_netPlot->parent())
        delete m_netPlot.data();
    contextMenu.reset();
}

void NetVisControl::useSubnetUpdate(bool on)
{
    if (on)
        m_subnetUpdate = std::make_shared<SubnetUpdateImpl>(&m_netUpdate, &m_selection, &workPath);
    else
        m_subnetUpdate = std::make_shared<SubnetUpdateNullImpl>();
    m_netUpdate.subnetUpdate = m_subnetUpdate;
}

void NetVisControl::initGraph()
{
    NetDataControl::initGraph();
    drawCheckedGraph();
}

void NetVisControl::drawGraph()
{
    drawCheckedGraph();
}

void NetVisControl::setSvgSymbolsRead(const TextFileLines &table)
{
    m_svgSymbolsRead = std::make_unique<TextFileLines>(table);
}

void NetVisControl::drawCheckedGraph()
{
    // Taken by this drawing only.
    const std::unique_ptr<TextFileLines> symbols = std::move(m_svgSymbolsRead);
    guardedEntry("NetVisControl::initGraph", [&] {
        m_selection.resetCursor();
        m_selection.clear();
        if (symbols)
            m_subnetUpdate->readSvgSymbols(*symbols);
        else
            m_subnetUpdate->readSvgSymbols();
        m_netUpdate.zoomini(true, subnetView);
    });
}

void NetVisControl::resetGraph()
{
    // The view's items go right after the model: the allocator would make
    // their large frees pay for merging what the disposal worker frees
    // meanwhile, so the worker starts on the model once the view is empty.
    ModelDisposal::Hold viewFirst;
    NetDataControl::resetGraph();
    guardedEntry("NetVisControl::resetGraph", [&] {
        m_selection.mode = 0;
        m_selection.resetCursor();
        m_selection.clear();
        m_netPlot->plotItems->clear();
        // The figures of the next network are read anew.
        m_netUpdate.figures.clear();
        // The outlines of the selection just cleared go with it.
        m_netPlot->plotItems->clearExtraItems();
        m_subnetUpdate->update_subnets(true);
        m_netUpdate.setMouseMode(1);
    });
}

NetPlot *NetVisControl::netPlot() const
{
    return m_netPlot.data();
}

NetUpdate &NetVisControl::netUpdate()
{
    return m_netUpdate;
}

Selection &NetVisControl::selection()
{
    return m_selection;
}

NetPicker &NetVisControl::netPicker()
{
    return m_netPicker;
}

SubnetUpdate *NetVisControl::subnetUpdate() const
{
    return m_subnetUpdate.get();
}

void NetVisControl::setSubnetView(bool on)
{
    subnetView = on;
}

void NetVisControl::onSubnetUpdateRequest(bool full)
{
    guardedEntry("NetVisControl::onSubnetUpdateRequest", [&] {
        TarvoMsg::debug(
            QStringLiteral("update_subnets(%1) requested by Formulas").arg(full ? 1 : 0));
        m_subnetUpdate->update_subnets(full);
    });
}

void NetVisControl::onElementInserted(QString name)
{
    guardedEntry("NetVisControl::onElementInserted",
                 [&] { m_netPlot->plotItems->setStateOff(name); });
}
