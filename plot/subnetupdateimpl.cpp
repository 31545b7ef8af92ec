// The real sub-network drawer: construction and the state colours.

#include "plot/subnetupdateimpl.h"

#include "model/netdata.h"
#include "plot/netplot.h"
#include "services/tarvogeneralprops.h"

// `update` and its `data` must not be null, as both are dereferenced here. The container pointers
// point into that model and the others are copied once, so the drawer must not be used after the
// model is gone or the engine has switched to another one.
SubnetUpdateImpl::SubnetUpdateImpl(NetUpdate *update, Selection *selection, const QString *path)
    : update(update)
    , selection(selection)
    , path(path)
    , data(update->data)
    , nodes(&update->data->nodes)
    , edges(&update->data->edges)
    , tBoxes(&update->data->tBoxes)
    , assembledSubnets(&update->data->assembledSubnets)
    , records(&update->subnetRecords)
    , plot(update->plot)
    , settings(update->settings)
{
    readColors();
}

SubnetUpdateImpl::~SubnetUpdateImpl() = default;

void SubnetUpdateImpl::readColors()
{
    // A setting that is empty or no colour name Qt knows leaves its colour invalid, without an
    // error.
    flowColor.setNamedColor(tarvoGeneralProps::get(QStringLiteral("subnet color flow control")));
    pressureColor.setNamedColor(
        tarvoGeneralProps::get(QStringLiteral("subnet color pressure control")));
    maybeColor.setNamedColor(
        tarvoGeneralProps::get(QStringLiteral("subnet color maybe in control")));
    bypassColor.setNamedColor(tarvoGeneralProps::get(QStringLiteral("subnet color bypass")));
    offColor.setNamedColor(tarvoGeneralProps::get(QStringLiteral("subnet color off")));
    unknownColor.setNamedColor(tarvoGeneralProps::get(QStringLiteral("subnet color unknown")));
    grey = QColor(Qt::gray);
    black = QColor(Qt::black);
}
