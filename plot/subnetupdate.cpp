/*
 * Gives the drawers their shared ground: a drawer that does nothing, and the handling of one
 * record's plot items. createItems makes the items hidden, a drawing routine later places and
 * shows those it needs, and hideItems takes them out of sight again while they stay attached.
 * isSubnetLayerHidden works on the finished records, following their parent links and pins, so
 * these must be filled before it is asked.
 */
#include "subnetupdate.h"

#include "model/keys.h"
#include "netsvgmarker.h"
#include "qwtfastplot.h"

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>

#include <algorithm>

namespace {

template <typename Item>
Item *hiddenItem(Item *item)
{
    // Without these attributes the item gets no legend entry, and its bounds neither widen an
    // autoscaled axis nor make it follow scale changes.
    item->setItemAttribute(QwtPlotItem::Legend, false);
    item->setItemAttribute(QwtPlotItem::AutoScale, false);
    item->setItemInterest(QwtPlotItem::ScaleInterest, false);
    item->setVisible(false);
    return item;
}

void hide(QwtPlotItem *item)
{
    if (item && item->isVisible())
        item->setVisible(false);
}

QwtPlotCurve *newHiddenCurve()
{
    return hiddenItem(new QwtFastCurve(QString()));
}

} // namespace

SubnetUpdate::~SubnetUpdate() = default;

void SubnetUpdateNullImpl::update_subnets(bool) {}

void SubnetUpdateNullImpl::updateSubnetSelection(QString, bool) {}

void SubnetUpdateNullImpl::updateSubnetLabels() {}

void SubnetUpdateNullImpl::readSvgSymbols() {}
void SubnetUpdateNullImpl::readSvgSymbols(const TextFileLines &) {}

QString SubnetUpdate::svgSymbolsFile(const QString &dir)
{
    return dir + QStringLiteral("/svg_symbols.csv");
}

QMap<QString, int> SubnetRecord::defaultStateCounters()
{
    // Built once on the first call; the returned copies share their data until a record changes
    // its own counters.
    static const QMap<QString, int> counters = [] {
        QMap<QString, int> m;
        for (const char *key : {"c-flow", "c-press", "c-on", "c-bp", "c-off", "r-flow", "r-press",
                                "r-on", "r-bp", "r-off"})
            m.insert(QLatin1String(key), 0);
        return m;
    }();
    return counters;
}

// With a null plot the items stay unattached, so that build_subnets can set their z before it
// attaches them itself.
void SubnetRecord::createItems(const QString &subnetName, QwtPlot *plot, const QStringList &pinNames)
{
    name = subnetName;
    frameCurve = newHiddenCurve();
    frameCurve->attach(plot);
    areaCurve = newHiddenCurve();
    areaCurve->attach(plot);
    labelMarker = hiddenItem(new QwtFastMarker(QString()));
    labelMarker->attach(plot);
    symbolMarker = hiddenItem(new QwtFastMarker(QString()));
    symbolMarker->attach(plot);
    svgMarker = hiddenItem(new NetSVGMarker);
    svgMarker->attach(plot);
    // One curve per pin in the order of pinNames, because the drawing pairs pinCurves with pins by
    // index.
    for (int i = 0; i < pinNames.size(); ++i) {
        QwtPlotCurve *pin = newHiddenCurve();
        pin->attach(plot);
        pinCurves.append(pin);
    }
}

void SubnetRecord::hideItems(bool withPins)
{
    hide(symbolMarker);
    hide(frameCurve);
    hide(areaCurve);
    hide(labelMarker);
    // With false the pin lines keep their present visibility, as the light routine wants for a
    // sub-network off the view.
    if (withPins) {
        for (QwtPlotCurve *pin : qAsConst(pinCurves))
            hide(pin);
    }
    hide(svgMarker);
}

QString SubnetRecord::toolTipText() const
{
    // Each value goes into its own one-placeholder template, so a "%1" inside a name or constraint
    // is not replaced by a later value.
    QString text = QStringLiteral("name of subnet: %1").arg(name);
    text += QStringLiteral("\nsubassembly: %1").arg(subassembly);
    text += QStringLiteral("\nconstraints: %1").arg(constraints);
    text += QStringLiteral("\nstate: %1").arg(state);
    text += QStringLiteral("\nmain element: %1").arg(mainElement);
    text += QStringLiteral("\npins: %1").arg(pins.join(QLatin1Char(' ')));
    text += QStringLiteral("\nentry for control: %1").arg(entry);
    text += QStringLiteral("\nexit for control: %1").arg(exit);
    text += QStringLiteral("\n%1").arg(summary.join(QLatin1Char('\n')));
    if (!cbInfo.isEmpty())
        text += QStringLiteral("\nCB_info:\n%1").arg(cbInfo);
    else
        text += QStringLiteral("\nNO CB_info");
    return text;
}

// Climbs from `path` through the parents until one level is hidden. For "A|B" with B unmarked and
// A a plain sub-network whose pins are all marked, the first round moves on to A and the second
// returns true.
bool isSubnetLayerHidden(const std::map<QString, SubnetRecord, CaseInsensitiveLess> &records,
                         const QString &path, const elements &assembled, const elements &nodes)
{
    QString current = path;
    // Paths nest, so the walk up ends; the bound only keeps a malformed map
    // (a record its own ancestor) from looping.
    for (int depth = 0; depth < 256 && !current.isEmpty(); ++depth) {
        if (const element *sub = findPtr(assembled, current)) {
            if (findPtr(*sub, keyVisLayerHidden))
                return true;
        } else {
            const auto it = records.find(current);
            if (it == records.end())
                return false;
            const QStringList &pins = it->second.pins;
            // The empty check is needed because all_of is true for an empty list; a pin missing
            // from `nodes` counts as shown.
            const bool pinsHidden =
                !pins.isEmpty() && std::all_of(pins.begin(), pins.end(), [&](const QString &pin) {
                    const element *node = findPtr(nodes, pin);
                    return node && findPtr(*node, keyVisLayerHidden);
                });
            if (pinsHidden)
                return true;
        }
        const auto it = records.find(current);
        if (it == records.end())
            return false;
        current = it->second.parent;
    }
    return false;
}
