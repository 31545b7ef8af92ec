// Sub-network building and update.
//
// A full update brings the records of the sub-networks in step with the
// model (build_subnets makes the items of new ones and deletes those of
// vanished ones), gathers every record's members, extent, pins and state in
// a local map and draws each record opened or closed; a non-full update
// redraws the records it has.  Every walk over the model visits each element
// once and looks its sub-network paths up in the record map, so a full update
// costs n log n; a non-full one costs the records and their members.

#include "plot/subnetupdateimpl.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "plot/netmarker.h"
#include "plot/netplot.h"
#include "plot/netsvgmarker.h"
#include "plot/plotexport.h"
#include "plot/plotitems.h"
#include "plot/plotsettings.h"
#include "plot/qwtfastplot.h"
#include "plot/selection.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"
#include "services/utilities.h"

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QHash>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>
#include <utility>
#include <vector>

namespace {

const QString keyPins = QStringLiteral("pins");
const QString keyWidth = QStringLiteral("width");

const QString routineBuild = QStringLiteral("build version");
const QString routineOld = QStringLiteral("old version");

QString seconds(qint64 ms)
{
    return QString::number(double(ms) * 0.001, 'g', QLocale::FloatingPointShortest);
}

// Calls f with the length of every sub-network path of `name`, outermost
// first: the paths subnetPathPrefixes lists, without building the list.
template <typename F>
void forEachPathLength(QStringView name, F &&f)
{
    qsizetype p = name.indexOf(QLatin1Char('|'));
    while (p >= 1 && p < name.size() - 1) {
        f(p);
        p = name.indexOf(QLatin1Char('|'), p + 1);
    }
}

// The length of the innermost sub-network path of `name`; 0 when it lies in
// none.
qsizetype innermostPathLength(QStringView name)
{
    qsizetype last = 0;
    forEachPathLength(name, [&](qsizetype p) { last = p; });
    return last;
}

// The record of a path in `map`, made when missing.
SubnetRecord &recordOf(SubnetRecordMap &map, QStringView path)
{
    auto it = map.find(path);
    if (it == map.end())
        it = map.emplace(path.toString(), SubnetRecord()).first;
    return it->second;
}

void growExtent(SubnetRecord &r, double x, double y)
{
    r.xMin = std::min(r.xMin, x);
    r.xMax = std::max(r.xMax, x);
    r.yMin = std::min(r.yMin, y);
    r.yMax = std::max(r.yMax, y);
}

// The sub-network, one level below the outer end's depth, that holds the
// inner end of an edge across a border; null with a debug line when the
// inner end's name does not hold that many paths.
QString pinOwner(const QString &edgeName, const QString &inner, int depthDifference)
{
    const QStringList prefixes = subnetPathPrefixes(inner);
    const int index = prefixes.size() - depthDifference;
    if (index < 0) {
        TarvoMsg::debug(QStringLiteral("Sub-networks: edge %1 has the inner end %2 without the "
                                       "path of its depth, skipped")
                            .arg(edgeName, inner));
        return QString();
    }
    return prefixes.at(index);
}

template <typename Item>
Item *hiddenItem(Item *item, double z)
{
    item->setItemAttribute(QwtPlotItem::Legend, false);
    item->setItemAttribute(QwtPlotItem::AutoScale, false);
    item->setItemInterest(QwtPlotItem::ScaleInterest, false);
    item->setVisible(false);
    item->setZ(z);
    return item;
}

// A new curve of a record: hidden, z set, attached.
QwtPlotCurve *newCurve(QwtPlot *plot, double z)
{
    QwtPlotCurve *curve = hiddenItem(new QwtFastCurve(QString()), z);
    curve->attach(plot);
    return curve;
}

// Deletes the items, those attached in the plot's item order (each removal
// then finds its item first among those of its z).
void deleteItems(QwtPlot *plot, QSet<QwtPlotItem *> items)
{
    items.remove(nullptr);
    if (items.isEmpty())
        return;
    if (plot) {
        const QwtPlotItemList list = plot->itemList();
        for (QwtPlotItem *item : list) {
            if (items.remove(item))
                delete item;
        }
    }
    for (QwtPlotItem *item : qAsConst(items))
        delete item;
}

void collectItems(SubnetRecord &r, QSet<QwtPlotItem *> &out)
{
    out << r.frameCurve << r.areaCurve << r.labelMarker << r.symbolMarker << r.svgMarker;
    for (QwtPlotCurve *pin : qAsConst(r.pinCurves))
        out << pin;
}

void forgetItems(SubnetRecord &r)
{
    r.frameCurve = nullptr;
    r.areaCurve = nullptr;
    r.labelMarker = nullptr;
    r.symbolMarker = nullptr;
    r.svgMarker = nullptr;
    r.pinCurves.clear();
}

void setVisible(QwtPlotItem *item, bool on)
{
    if (item && item->isVisible() != on)
        item->setVisible(on);
}

double frameZ(int i, int n)
{
    return 400.0 - (i - 0.1) * 100.0 / n;
}

double labelZ(int i, int n)
{
    return 400.0 - (i - 0.2) * 100.0 / n;
}

// A member of a closed sub-network: switched off and, where it was drawn
// while its sub-network was opened, its items hidden.
void switchOff(PlotItems &items, const QString &name)
{
    items.setStateOff(name);
    if (PlotItemRecord *r = items.find(name)) {
        setVisible(r->symbol, false);
        setVisible(r->label.made(), false); // a due label is hidden
        setVisible(r->svg, false);
        setVisible(r->curve, false);
        setVisible(r->arrow.made(), false); // a due arrow is hidden
    }
}

// A record's parent in the map is drawn closed.
bool parentClosed(const SubnetRecordMap &map, const SubnetRecord &r)
{
    if (r.parent.isEmpty())
        return false;
    const auto it = map.find(r.parent);
    return it != map.end() && !it->second.open;
}

} // namespace

bool SubnetUpdateImpl::Drawing::exists(const QString &file)
{
    auto it = fileExists.find(file);
    if (it == fileExists.end())
        it = fileExists.insert(file, !file.isEmpty() && QFile::exists(file));
    return it.value();
}

// --- dispatcher ---------------------------------------------------------------------

void SubnetUpdateImpl::update_subnets(bool full)
{
    if (tarvoGeneralProps::get(QStringLiteral("block update subnets")) == QLatin1String("true"))
        return;
    QElapsedTimer timer;
    timer.start();
    const QString routine = tarvoGeneralProps::get(QStringLiteral("subnet update routine"));

    auto report = [](const std::exception &e) {
        qCritical("%s", e.what());
        TarvoMsg::message(TarvoMsg::MsgCritical,
                          QStringLiteral("Caught an exception in SubnetUpdateImpl::update_subnets.\n"
                                         "Please report this to TARVO Dev Team!"));
    };
    try {
        if (full && routine == routineBuild) {
            build_subnets();
            update_subnets_noRebuild(true);
        } else if (full) {
            update_subnets_old(true);
        } else if (routine == routineOld) {
            update_subnets_old(false);
        } else {
            update_subnets_light();
        }
    } catch (const elements_out_of_range &e) {
        report(e);
    } catch (const element_out_of_range &e) {
        // An edge without an end's key, found after the structure pass.
        report(e);
    }

    // Sub-networks the layers hide keep all their items hidden, pin lines
    // included: a sub-network element with the layer mark, and a plain
    // sub-network whose pins all carry it.
    for (auto &entry : *records) {
        if (isSubnetLayerHidden(*records, entry.first, *assembledSubnets, *nodes))
            entry.second.hideItems(true);
    }

    TarvoMsg::debug(QStringLiteral("   update_subnets (full=%2): %1 sec.")
                        .arg(seconds(timer.elapsed()))
                        .arg(full ? 1 : 0));
}

// --- building -----------------------------------------------------------------------

void SubnetUpdateImpl::build_subnets()
{
    QElapsedTimer timer;
    timer.start();
    // A: paths that need new items, with their pins; B: all paths in use.
    SubnetRecordMap newRecords;
    std::set<QString, CaseInsensitiveLess> inUse;

    auto usePath = [&](QStringView path) {
        if (inUse.find(path) != inUse.end())
            return;
        const QString p = path.toString();
        inUse.insert(p);
        if (records->find(path) == records->end())
            newRecords.emplace(p, SubnetRecord());
    };
    for (const elements *container : {nodes, edges, tBoxes}) {
        for (const auto &entry : *container) {
            const QStringView name(entry.first);
            forEachPathLength(name, [&](qsizetype p) { usePath(name.left(p)); });
        }
    }
    for (const auto &sub : *assembledSubnets)
        usePath(sub.first);

    // Vanished sub-networks lose their records and items.
    QSet<QwtPlotItem *> dropped;
    for (auto it = records->begin(); it != records->end();) {
        if (inUse.find(it->first) == inUse.end()) {
            collectItems(it->second, dropped);
            forgetItems(it->second);
            it->second.pins.clear();
            it = records->erase(it);
        } else {
            ++it;
        }
    }
    deleteItems(plot ? plot->plot : nullptr, dropped);

    // Pins of the new records: the outer ends of the edges across their
    // border, or the pins of their sub-network element.
    if (!newRecords.empty()) {
        for (const auto &entry : *edges) {
            const element &e = entry.second;
            const QString *n1 = findPtr(e, keyNode1);
            const QString *n2 = findPtr(e, keyNode2);
            if (!n1 || !n2) {
                TarvoMsg::debug(QStringLiteral("Sub-networks: edge %1 has no node1 or node2, "
                                               "skipped")
                                    .arg(entry.first));
                continue;
            }
            const QString &node1 = *n1;
            const QString &node2 = *n2;
            const int c1 = node1.count(QLatin1Char('|'));
            const int c2 = node2.count(QLatin1Char('|'));
            if (c1 == c2)
                continue;
            const QString &inner = c1 > c2 ? node1 : node2;
            const QString &outer = c1 > c2 ? node2 : node1;
            const QString owner = pinOwner(entry.first, inner, std::abs(c1 - c2));
            if (owner.isNull())
                continue;
            const auto it = newRecords.find(owner);
            if (it == newRecords.end())
                continue;
            SubnetRecord &r = it->second;
            if (const element *sub = findPtr(*assembledSubnets, owner))
                r.pins = sub->value(keyPins).split(QLatin1Char(';'));
            else if (!r.pins.contains(outer, Qt::CaseInsensitive))
                r.pins << outer;
        }
    }

    // Items of the new records, z set before they are attached: the frames
    // and labels take the places of their records among all records.
    if (!newRecords.empty()) {
        QwtPlot *qwt = plot ? plot->plot : nullptr;
        for (auto &entry : newRecords)
            (*records)[entry.first].name = entry.first;
        const int n = int(records->size());
        // One kind after the other, in rising z: symbols (0), areas and pin
        // lines (1), then frames, labels and symbols of the records in
        // falling z.
        std::vector<std::pair<SubnetRecord *, int>> made;
        int i = 0;
        for (auto &entry : *records) {
            if (newRecords.count(entry.first))
                made.emplace_back(&entry.second, i);
            ++i;
        }
        for (auto &m : made) {
            SubnetRecord &r = *m.first;
            r.createItems(r.name, nullptr, newRecords.at(r.name).pins);
            r.symbolMarker->setZ(0.0);
            r.areaCurve->setZ(1.0);
            for (QwtPlotCurve *pin : qAsConst(r.pinCurves))
                pin->setZ(1.0);
            r.frameCurve->setZ(frameZ(m.second, n));
            r.labelMarker->setZ(labelZ(m.second, n));
            r.svgMarker->setZ(labelZ(m.second, n));
        }
        if (qwt) {
            for (auto &m : made)
                m.first->symbolMarker->attach(qwt);
            for (auto &m : made) {
                m.first->areaCurve->attach(qwt);
                for (QwtPlotCurve *pin : qAsConst(m.first->pinCurves))
                    pin->attach(qwt);
            }
            for (auto it = made.rbegin(); it != made.rend(); ++it) {
                it->first->frameCurve->attach(qwt);
                it->first->svgMarker->attach(qwt);
                it->first->labelMarker->attach(qwt);
            }
        }
    }

    TarvoMsg::debug(QStringLiteral("   ... build_subnets: %1 sec.").arg(seconds(timer.elapsed())));
}

// --- structure pass -----------------------------------------------------------------

void SubnetUpdateImpl::structurePass(bool full, SubnetRecordMap &L)
{
    if (!full) {
        for (const auto &entry : *records) {
            const SubnetRecord &o = entry.second;
            SubnetRecord &r = L[entry.first];
            r.name = o.name;
            r.children = o.children;
            r.parent = o.parent;
            r.nodes = o.nodes;
            r.edges = o.edges;
            r.subassembly = o.subassembly;
            r.icon = o.icon;
            r.constraints = o.constraints;
            r.cbInfo = o.cbInfo;
            r.mainElement = o.mainElement;
            r.entry = o.entry;
            r.exit = o.exit;
            r.summary = o.summary;
        }
        updatePins(false, L, records);
        return;
    }

    // Members and extent: every node and edge widens every sub-network it
    // lies in and is listed in its innermost one.
    for (const auto &entry : *nodes) {
        const QStringView name(entry.first);
        const qsizetype innermost = innermostPathLength(name);
        if (innermost == 0)
            continue;
        const double x = entry.second.getDouble(keyX, 0.0);
        const double y = entry.second.getDouble(keyY, 0.0);
        forEachPathLength(name, [&](qsizetype p) {
            SubnetRecord &r = recordOf(L, name.left(p));
            growExtent(r, x, y);
            if (p == innermost)
                r.nodes << entry.first;
        });
    }
    for (const auto &entry : *edges) {
        const QStringView name(entry.first);
        const qsizetype innermost = innermostPathLength(name);
        if (innermost == 0)
            continue;
        const QString *n1 = findPtr(entry.second, keyNode1);
        const QString *n2 = findPtr(entry.second, keyNode2);
        if (!n1 || !n2) {
            TarvoMsg::debug(QStringLiteral("Sub-networks: edge %1 has no node1 or node2, skipped")
                                .arg(entry.first));
            continue;
        }
        const element &end1 = nodes->at(*n1);
        const element &end2 = nodes->at(*n2);
        const double x1 = end1.getDouble(keyX, 0.0);
        const double y1 = end1.getDouble(keyY, 0.0);
        const double x2 = end2.getDouble(keyX, 0.0);
        const double y2 = end2.getDouble(keyY, 0.0);
        forEachPathLength(name, [&](qsizetype p) {
            SubnetRecord &r = recordOf(L, name.left(p));
            growExtent(r, x1, y1);
            growExtent(r, x2, y2);
            if (p == innermost)
                r.edges << entry.first;
        });
    }

    // Elements bearing a sub-network's own name, parents and children.
    for (auto &entry : L) {
        SubnetRecord &r = entry.second;
        r.name = entry.first;
        if (findPtr(*nodes, entry.first))
            r.nodes << entry.first;
        if (findPtr(*edges, entry.first))
            r.edges << entry.first;
        r.nodes.removeDuplicates();
        r.edges.removeDuplicates();
        const qsizetype parentLength = innermostPathLength(entry.first);
        r.parent = parentLength > 0 ? entry.first.left(int(parentLength)) : QString();
        if (!r.parent.isEmpty()) {
            const auto parent = L.find(r.parent);
            if (parent != L.end())
                parent->second.children << entry.first;
        }
    }

    applySvgSymbolFiles(L);
    subnetIcon(L);
    updatePins(true, L, records);
}

void SubnetUpdateImpl::passOpenFlags(SubnetRecordMap &L) const
{
    for (auto &entry : L) {
        const auto old = records->find(entry.first);
        entry.second.open = old == records->end() ? true : old->second.open;
    }
    for (auto &entry : L) {
        if (parentClosed(L, entry.second))
            entry.second.open = false;
    }
}

// --- drawing ------------------------------------------------------------------------

void SubnetUpdateImpl::prepareDrawing(Drawing &d)
{
    readDrawSettings(d);
    if (selection) {
        Selection::OpenMap open;
        for (const auto &entry : *records)
            open.emplace_hint(open.end(), entry.first, entry.second.open);
        selection->selectSubnets(std::move(open));
    }
}

double SubnetUpdateImpl::subnetSymbolSize(const Drawing &d, const element &sub) const
{
    const QString *visSize = findPtr(sub, keyVisSize);
    const double vs = visSize ? sub.getDouble(keyVisSize, 0.0) : 0.0;
    const bool useVisSize = visSize && vs > 1.0;
    if (d.sizeMode == QLatin1String("width"))
        return sub.getDouble(keyWidth, 0.0) * d.xs;
    if (d.sizeMode == QLatin1String("take vis.size"))
        return useVisSize ? vs : d.typeSize;
    if (d.sizeMode == QLatin1String("vis.size and width")) {
        const double w = sub.getDouble(keyWidth, 0.0);
        return (useVisSize ? std::min(w, vs) : w) * d.xs;
    }
    return d.typeSize;
}

SubnetUpdateImpl::SymbolBox SubnetUpdateImpl::symbolBox(const Drawing &d, const SubnetRecord &R,
                                                      const element *sub) const
{
    SymbolBox b;
    b.extentPx = std::fabs(R.xMax - R.xMin) * d.xs + std::fabs(R.yMax - R.yMin) * d.ys;
    if (!sub) {
        b.size = d.typeSize;
        b.s = 2 * d.typeSize <= b.extentPx ? d.factor * 2 * d.typeSize : 1.0;
    } else {
        b.size = subnetSymbolSize(d, *sub);
        b.s = b.size <= b.extentPx ? b.size * d.factor : 1.0;
    }
    // Without a pixel scale (a canvas without area) the box is a point.
    b.hw = d.xs > 0 ? b.s / d.xs : 0.0;
    b.hh = d.ys > 0 ? b.s / d.ys : 0.0;
    b.anchored = !R.open && !sub;
    if (b.anchored) {
        b.left = R.anchor[0] - b.hw;
        b.right = R.anchor[2] + b.hw;
        b.bottom = R.anchor[1] - b.hh;
        b.top = R.anchor[3] + b.hh;
    } else {
        const double cx = (R.xMin + R.xMax) * 0.5;
        const double cy = (R.yMin + R.yMax) * 0.5;
        b.left = cx - b.hw;
        b.right = cx + b.hw;
        b.bottom = cy - b.hh;
        b.top = cy + b.hh;
    }
    return b;
}

void SubnetUpdateImpl::readDrawSettings(Drawing &d)
{
    const auto size = settings ? settings->templateSize.find(QStringLiteral("sub"))
                               : PlotSettings::TemplateSizes::const_iterator();
    d.typeSize = settings && size != settings->templateSize.end() ? size->second : 0;
    d.symbolPx = int(2 * d.typeSize);

    bool ok = false;
    d.factor = tarvoGeneralProps::get(QStringLiteral("subnet selection size factor")).toDouble(&ok);
    if (!ok)
        d.factor = 0.8;
    d.sizeMode = tarvoGeneralProps::get(QStringLiteral("subassembly size"));

    // A selection colour with its alpha, or none for an empty setting or "none".
    auto selectionColor = [](const QString &colorKey, const QString &alphaKey, QColor &color) {
        const QString name = tarvoGeneralProps::get(colorKey).simplified();
        if (name.isEmpty() || name == QLatin1String("none"))
            return false;
        color = QColor(name);
        color.setAlpha(qBound(0, tarvoGeneralProps::get(alphaKey).toInt(), 255));
        return true;
    };
    QColor c;
    if (selectionColor(QStringLiteral("subnet selection pen color"),
                       QStringLiteral("subnet selection pen alpha"), c))
        d.selectionPen = QPen(c);
    else
        d.selectionPen = QPen(Qt::NoPen);
    if (!selectionColor(QStringLiteral("subnet selection brush color"),
                        QStringLiteral("subnet selection brush alpha"), c)) {
        d.selectionBrush = QBrush(Qt::NoBrush);
    } else {
        d.selectionBrush = QBrush(c, Qt::SolidPattern);
        const int style = tarvoGeneralProps::get(QStringLiteral("subnet selection brush style")).toInt(&ok);
        if (ok && style >= Qt::NoBrush && style <= Qt::DiagCrossPattern)
            d.selectionBrush.setStyle(Qt::BrushStyle(style));
    }

    if (plot) {
        plot->pixelScale(d.xs, d.ys);
        const QwtScaleDiv &xd = plot->plot->axisScaleDiv(QwtPlot::xBottom);
        const QwtScaleDiv &yd = plot->plot->axisScaleDiv(QwtPlot::yLeft);
        d.xLow = std::min(xd.lowerBound(), xd.upperBound());
        d.xHigh = std::max(xd.lowerBound(), xd.upperBound());
        d.yLow = std::min(yd.lowerBound(), yd.upperBound());
        d.yHigh = std::max(yd.lowerBound(), yd.upperBound());
    }
}

void SubnetUpdateImpl::placeFrame(const Drawing &d, SubnetRecord &R, bool selected, double left,
                                  double right, double bottom, double top, double z)
{
    if (!R.frameCurve)
        return;
    if (selected) {
        R.frameCurve->setPen(d.selectionPen);
        R.frameCurve->setBrush(d.selectionBrush);
    }
    const double xs[] = {left, right, right, left, left};
    const double ys[] = {bottom, bottom, top, top, bottom};
    R.frameCurve->setSamples(xs, ys, 5);
    R.frameCurve->setZ(z);
}

void SubnetUpdateImpl::placeArea(SubnetRecord &R, double left, double right, double bottom, double top)
{
    if (!R.areaCurve)
        return;
    R.areaCurve->setStyle(QwtPlotCurve::Lines);
    R.areaCurve->setOrientation(Qt::Vertical);
    R.areaCurve->setBrush(QBrush(R.color, Qt::SolidPattern));
    R.areaCurve->setPen(QPen(Qt::NoPen));
    const double xs[] = {left, right};
    const double ys[] = {bottom, bottom};
    R.areaCurve->setSamples(xs, ys, 2);
    R.areaCurve->setBaseline(top);
    R.areaCurve->setZ(1.0);
}

void SubnetUpdateImpl::drawRecord(Drawing &d, SubnetRecordMap &L, const QString &recordPath,
                                  SubnetRecord &R, int i, int n)
{
    // A record without a known place (no member lies anywhere) draws nothing.
    if (R.xMin > R.xMax || R.yMin > R.yMax) {
        R.hideItems(true);
        return;
    }
    const bool plain = R.subassembly.isEmpty();
    const element *sub = plain ? nullptr : &assembledSubnets->at(recordPath);
    const SymbolBox box = symbolBox(d, R, sub);
    // Half size of the symbol in pixels.
    const double s = box.s;
    const double left = box.left, right = box.right, bottom = box.bottom, top = box.top;
    const bool small = box.anchored ? box.extentPx < d.symbolPx
                       : R.open     ? box.spanPx(d) < d.symbolPx
                                    : s < 1.5;

    // The gate: a box covering the whole view is not redrawn; the light
    // routine hides what lies off the view.
    if (d.routine == Drawing::Light) {
        if (!plot || !isSegmentVisible(plot->plot, R.xMin, R.yMin, R.xMax, R.yMax)) {
            R.hideItems(false);
            return;
        }
    } else if (!d.full && left <= d.xLow && right >= d.xHigh && bottom <= d.yLow
               && top >= d.yHigh) {
        return;
    }

    if (parentClosed(L, R))
        R.open = false;
    const double centreX = (left + right) * 0.5;
    const double centreY = (bottom + top) * 0.5;
    const double zFrame = frameZ(i, n);
    const double zLabel = labelZ(i, n);

    if (d.routine == Drawing::Old)
        makeOldItems(d, R, recordPath, s, centreX, centreY, zFrame, zLabel);

    const bool selected = selection && selection->selectedSubnets.count(recordPath) != 0;
    placeFrame(d, R, selected, left, right, bottom, top, zFrame);
    if (R.symbolMarker && !R.open && (plain || d.routine == Drawing::Light)) {
        R.symbolMarker->setSymbol(new QwtSymbol(QwtSymbol::Ellipse, QBrush(R.color), QPen(R.color),
                                                QSize(d.symbolPx, d.symbolPx)));
        R.symbolMarker->setValue(centreX, centreY);
        R.symbolMarker->setZ(0.0);
    }

    PlotItems *items = update ? update->items : nullptr;
    if (R.open) {
        placeArea(R, left, right, bottom, top);
        setVisible(R.areaCurve, d.routine != Drawing::Light || !small);
        // An opened sub-network shows its members instead of its symbol.
        setVisible(R.symbolMarker, false);
        setVisible(R.svgMarker, false);
        for (QwtPlotCurve *pin : qAsConst(R.pinCurves))
            setVisible(pin, false);
        if (items) {
            for (const QString &name : qAsConst(R.nodes))
                items->setStateOn(name);
            for (const QString &name : qAsConst(R.edges))
                items->setStateOn(name);
        }
        return;
    }

    // Closed: the members give way to the symbol.
    if (items) {
        for (const QString &name : qAsConst(R.nodes))
            switchOff(*items, name);
        for (const QString &name : qAsConst(R.edges))
            switchOff(*items, name);
    }
    const bool closedParent = parentClosed(L, R);
    if (sub && !closedParent && items) {
        for (const QString &pin : sub->value(keyPins).split(QLatin1Char(';'))) {
            if (!pin.isEmpty())
                items->setStateOn(pin);
        }
    }
    if (closedParent) {
        R.hideItems(d.routine == Drawing::Light);
        return;
    }
    if (selected)
        setVisible(R.frameCurve, true);
    setVisible(R.areaCurve, false);
    setVisible(R.symbolMarker, !small && plain);

    bool svgShown = false;
    if (s > 3.0) {
        if (R.labelMarker) {
            R.labelMarker->setZ(zLabel);
            if (small)
                setVisible(R.labelMarker, false);
        }
        if (R.svgMarker && d.exists(R.icon)) {
            NetSVGMarker *svg = R.svgMarker;
            svg->setSymbol(R.icon);
            svg->setZ(zLabel);
            svg->position = QPointF(centreX, centreY);
            svg->size = s;
            svg->rotationMode = R.rotationMode;
            svg->endPoint1 = QPointF(R.svgP1[0], R.svgP1[1]);
            svg->endPoint2 = QPointF(R.svgP2[0], R.svgP2[1]);
            svg->setRenderHint(QwtPlotItem::RenderAntialiased, false);
            svg->itemChanged();
            svgShown = !small;
        }
    }
    // A symbol too small to draw, or without its file, is not left behind
    // from an earlier drawing.
    setVisible(R.svgMarker, svgShown);

    // Pin lines from the pins to the symbol.
    if (d.routine == Drawing::NoRebuild && R.pins.size() != R.pinCurves.size()) {
        TarvoMsg::debug(QStringLiteral("##### rebuilding subPinCurves for ") + recordPath);
        QSet<QwtPlotItem *> old;
        for (QwtPlotCurve *pin : qAsConst(R.pinCurves))
            old << pin;
        R.pinCurves.clear();
        deleteItems(plot ? plot->plot : nullptr, old);
        for (int k = 0; k < R.pins.size(); ++k)
            R.pinCurves << newCurve(plot ? plot->plot : nullptr, 1.0);
    }
    const int pinCount = std::min(R.pins.size(), R.pinCurves.size());
    for (int k = 0; k < pinCount; ++k) {
        const element &node = nodes->at(R.pins.at(k));
        QwtPlotCurve *line = R.pinCurves.at(k);
        const double xs[] = {node.getDouble(keyX, 0.0), centreX};
        const double ys[] = {node.getDouble(keyY, 0.0), centreY};
        line->setSamples(xs, ys, 2);
        QPen pen = R.pinPens.value(k);
        pen.setStyle(Qt::DashLine);
        line->setPen(pen);
        line->setZ(1.0);
        setVisible(line, true);
    }
}

void SubnetUpdateImpl::makeOldItems(Drawing &d, SubnetRecord &R, const QString &recordPath,
                                    double s, double centreX, double centreY, double zFrame,
                                    double zLabel)
{
    QwtPlot *qwt = plot ? plot->plot : nullptr;
    forgetItems(R);
    R.name = recordPath;
    R.frameCurve = newCurve(qwt, zFrame);
    d.made << R.frameCurve;
    R.symbolMarker = hiddenItem(new QwtFastMarker(QString()), 0.0);
    R.symbolMarker->attach(qwt);
    d.made << R.symbolMarker;
    if (R.open) {
        R.areaCurve = newCurve(qwt, 1.0);
        d.made << R.areaCurve;
    }
    if (s > 3.0) {
        R.labelMarker = hiddenItem(new QwtFastMarker(QString()), zLabel);
        R.labelMarker->setValue(centreX, centreY);
        // Rich text like every label (the element information shows it so),
        // the path escaped.
        QwtText text(recordPath.toHtmlEscaped(), QwtText::RichText);
        QFont font(QStringLiteral("Times"));
        font.setPointSize(std::max(1, (settings ? settings->labelMag : 0) + 2));
        font.setWeight(75);
        text.setFont(font);
        R.labelMarker->setLabel(text);
        R.labelMarker->setVisible(true);
        R.labelMarker->attach(qwt);
        d.made << R.labelMarker;
    }
    R.svgMarker = hiddenItem(new NetSVGMarker, zLabel);
    R.svgMarker->attach(qwt);
    d.made << R.svgMarker;
    for (int k = 0; k < R.pins.size(); ++k) {
        QwtPlotCurve *pin = newCurve(qwt, 1.0);
        R.pinCurves << pin;
        d.made << pin;
    }
}

// --- the three routines -------------------------------------------------------------

void SubnetUpdateImpl::update_subnets_noRebuild(bool full)
{
    QElapsedTimer timer;
    timer.start();
    SubnetRecordMap L;
    structurePass(full, L);

    // The items go over to the new records; from here on the new map is the
    // one owner of every item, also when the drawing fails.
    for (auto &entry : *records) {
        SubnetRecord &o = entry.second;
        SubnetRecord &r = L[entry.first];
        r.frameCurve = o.frameCurve;
        r.areaCurve = o.areaCurve;
        r.labelMarker = o.labelMarker;
        r.symbolMarker = o.symbolMarker;
        r.svgMarker = o.svgMarker;
        r.pinCurves = o.pinCurves;
    }
    try {
        passOpenFlags(L);
        Drawing d;
        d.routine = Drawing::NoRebuild;
        d.full = full;
        prepareDrawing(d);
        const int n = int(L.size());
        int i = 0;
        for (auto &entry : L)
            drawRecord(d, L, entry.first, entry.second, i++, n);
    } catch (...) {
        records->swap(L);
        throw;
    }
    records->swap(L);
    TarvoMsg::debug(
        QStringLiteral("   ... update_subnets_noRebuild: %1 sec.").arg(seconds(timer.elapsed())));
    updateSubnetLabels();
}

void SubnetUpdateImpl::update_subnets_old(bool full)
{
    QElapsedTimer timer;
    timer.start();
    qint64 last = 0;
    auto lap = [&](const char *what) {
        const qint64 now = timer.elapsed();
        TarvoMsg::console(QStringLiteral("   ... %1 update_subnets: %2 sec.")
                              .arg(QLatin1String(what), seconds(now - last)));
        last = now;
    };
    lap("START");
    SubnetRecordMap L;
    structurePass(full, L);
    lap("STRUCTURE");
    passOpenFlags(L);
    lap("STRUCTURE and ISOPEN");

    Drawing d;
    d.routine = Drawing::Old;
    d.full = full;
    try {
        prepareDrawing(d);
        const int n = int(L.size());
        int i = 0;
        for (auto &entry : L)
            drawRecord(d, L, entry.first, entry.second, i++, n);
    } catch (...) {
        // The previous records and their items stay; what was made goes.
        deleteItems(plot ? plot->plot : nullptr, d.made);
        throw;
    }
    lap("MAIN");

    QSet<QwtPlotItem *> previous;
    for (auto &entry : *records) {
        collectItems(entry.second, previous);
        forgetItems(entry.second);
        entry.second.pins.clear();
    }
    deleteItems(plot ? plot->plot : nullptr, previous);
    lap("CLEANUP");
    records->swap(L);
    lap("CLEAR");
    updateSubnetLabels();
}

void SubnetUpdateImpl::update_subnets_light()
{
    // The records are drawn in place: nothing but their open flags and items
    // change, so no copy of the map is needed.
    Drawing d;
    d.routine = Drawing::Light;
    prepareDrawing(d);
    const int n = int(records->size());
    int i = 0;
    for (auto &entry : *records)
        drawRecord(d, *records, entry.first, entry.second, i++, n);
    updateSubnetLabels();
}
