// Selection look of one sub-network: the record redrawn alone, with its
// frame, symbol, area, member states, label and SVG symbol.

#include "plot/subnetupdateimpl.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "plot/netplot.h"
#include "plot/netsvgmarker.h"
#include "plot/plotitems.h"
#include "plot/qwtfastplot.h"
#include "plot/selection.h"
#include "services/tarvomsg.h"

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_symbol.h>

#include <QFile>

#include <algorithm>

namespace {

const QString keyPins = QStringLiteral("pins");
const QString keyWidth = QStringLiteral("width");

// A null item is passed over, so callers need not test first for a marker or curve the record
// lacks.
void setVisible(QwtPlotItem *item, bool on)
{
    if (item && item->isVisible() != on)
        item->setVisible(on);
}

} // namespace

// Both lookups come before the first change, so an unknown name or a missing element leaves the
// record as it was. After the frame and symbol the path splits three ways: an open record ends
// with its area and members, a closed one with its label and SVG symbol, and one under a closed
// parent with hideItems().
void SubnetUpdateImpl::updateSubnetSelection(QString name, bool full)
{
    const auto found = records->find(name);
    if (found == records->end()) {
        TarvoMsg::debug(QStringLiteral("updateSubnetSelection: no sub-network %1").arg(name));
        return;
    }
    SubnetRecord &R = found->second;
    // A record of a sub-network element needs its element: looked up before
    // anything changes.
    const element *sub = findPtr(*assembledSubnets, found->first);
    if (!R.subassembly.isEmpty() && !sub) {
        qCritical("updateSubnetSelection: the sub-network element %s is missing",
                  qPrintable(found->first));
        return;
    }

    Drawing d;
    readDrawSettings(d);
    // At least 1, since the record was found, so the divisions by n are defined. With 10 records
    // the frame gets z 391 and the label 392; with one, 310 and 320.
    const double n = double(records->size());
    applySvgSymbolFiles(*records);
    subnetIcon(*records);

    // A record with an element of its name is drawn as that element.
    const bool plain = !sub;
    const SymbolBox box = symbolBox(d, R, sub);
    const double size = box.size;
    const double left = box.left, right = box.right, bottom = box.bottom, top = box.top;
    const bool small = box.anchored ? box.extentPx < 2 * d.typeSize
                       : R.open     ? box.spanPx(d) < 2 * d.typeSize
                                    : box.hw * d.xs < 1.5 && box.hh * d.ys < 1.5;
    // Without full, a box that reaches or passes all four bounds ends the call before the frame is
    // placed: for bounds 0 to 10 on both axes, a box from -1 to 11 on both returns, one from -1 to
    // 9 goes on.
    if (!full && left <= d.xLow && right >= d.xHigh && bottom <= d.yLow && top >= d.yHigh)
        return;

    // Only the direct parent is asked, and a parent without a record counts as open.
    bool parentClosed = false;
    if (!R.parent.isEmpty()) {
        const auto parent = records->find(R.parent);
        parentClosed = parent != records->end() && !parent->second.open;
    }
    // R refers into records, so the closing outlasts this call.
    if (parentClosed)
        R.open = false;

    const bool selected = selection && selection->selectedSubnets.count(found->first) != 0;
    placeFrame(d, R, selected, left, right, bottom, top, 400.0 - 90.0 / n);
    if (R.symbolMarker) {
        if (!R.open && plain)
            R.symbolMarker->setSymbol(new QwtSymbol(QwtSymbol::Ellipse, QBrush(R.color),
                                                    QPen(R.color), QSize(d.symbolPx, d.symbolPx)));
        R.symbolMarker->setValue((left + right) * 0.5, (bottom + top) * 0.5);
        R.symbolMarker->setZ(0.0);
    }

    PlotItems *items = update ? update->items : nullptr;
    if (R.open) {
        placeArea(R, left, right, bottom, top);
        if (items) {
            for (const QString &member : qAsConst(R.nodes))
                items->setStateOn(member);
            for (const QString &member : qAsConst(R.edges))
                items->setStateOn(member);
        }
        return;
    }

    // Members go off before the pins come on: a pin that is also a member would otherwise end
    // switched off. Empty parts of the list, as in "a;;b", are skipped.
    if (items) {
        for (const QString &member : qAsConst(R.nodes))
            items->setStateOff(member);
        for (const QString &member : qAsConst(R.edges))
            items->setStateOff(member);
        if (sub && !parentClosed) {
            for (const QString &pin : sub->value(keyPins).split(QLatin1Char(';'))) {
                if (!pin.isEmpty())
                    items->setStateOn(pin);
            }
        }
    }
    if (!parentClosed) {
        if (small)
            setVisible(R.symbolMarker, false);
        if (size > 3.0) {
            const double zLabel = 400.0 - 80.0 / n;
            if (R.labelMarker) {
                R.labelMarker->setZ(zLabel);
                if (small)
                    setVisible(R.labelMarker, false);
            }
            if (R.svgMarker && !R.icon.isEmpty() && QFile::exists(R.icon)) {
                NetSVGMarker *svg = R.svgMarker;
                svg->setSymbol(R.icon);
                svg->setZ(zLabel);
                svg->position = QPointF((left + right) * 0.5, (bottom + top) * 0.5);
                svg->size = double(float(size));
                svg->rotationMode = R.rotationMode;
                svg->endPoint1 = QPointF(R.svgP1[0], R.svgP1[1]);
                svg->endPoint2 = QPointF(R.svgP2[0], R.svgP2[1]);
                svg->setRenderHint(QwtPlotItem::RenderAntialiased, false);
                svg->setVisible(!small);
                // The fields above are assigned directly, which tells the plot nothing; this call
                // after the last of them does.
                svg->itemChanged();
            }
        }
        return;
    }
    // Reached only under a closed parent.
    R.hideItems(false);
    if (selected)
        setVisible(R.frameCurve, false);
}
