// Sub-network pins, states and symbol files.
//
// A full update gives every record its pins (the outside nodes it connects
// to), the place and direction of its closed symbol, the control state of the
// compressors and regulators inside with the colour and text that follow, and
// the SVG file that shows it.  Every pass walks the edges once; nothing here
// grows faster than n log n.

#include "plot/subnetupdateimpl.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "plot/huescale.h"
#include "plot/plotsettings.h"
#include "services/fileaccess.h"
#include "services/tarvomsg.h"
#include "services/utilities.h"

#include <QFile>
#include <QHash>
#include <QPointF>
#include <QVector>
#include <QTextStream>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <set>
#include <unordered_map>

namespace {

const QString keyM = QStringLiteral("m");
const QString keyEntry = QStringLiteral("entry");
const QString keyExit = QStringLiteral("exit");
const QString keyPins = QStringLiteral("pins");
const QString keyRotation = QStringLiteral("rotation");
const QString keyWidth = QStringLiteral("width");
const QString keyVariant = QStringLiteral("variant");
const QString keyConstraints = QStringLiteral("constraints");
const QString keyIcon = QStringLiteral("icon");
const QString keyIconMode = QStringLiteral("iconmode");

// These texts land in SubnetRecord::state. The placing step of updatePins later reads that field
// through equalsOff, so the off text must keep matching "off" without regard to case.
const QString stateUnknown = QStringLiteral("unknown");
const QString stateBypass = QStringLiteral("BP");
const QString stateFlow = QStringLiteral("FlowCtrl");
const QString statePressure = QStringLiteral("PressCtrl");
const QString stateOff = QStringLiteral("OFF");

// Fallback symbols for a record that still has no icon when subnetStateSummary reaches it.
const QString symbolCompressor = QStringLiteral(":/iconsNetSymbols/svg VORN/network_symbols/c.svg");
const QString symbolRegulator = QStringLiteral(":/iconsNetSymbols/svg VORN/network_symbols/r.svg");
const QString symbolOther = QStringLiteral(":/iconsNetSymbols/svg VORN/network_symbols/sub.svg");

// Ignores case, so it accepts both a raw setting such as "Off" and the state text "OFF" written by
// subnetStateSummary.
bool equalsOff(const QString &text)
{
    return text.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0;
}

void setPoint(double (&p)[2], double x, double y)
{
    p[0] = x;
    p[1] = y;
}

// Collapses the extent to one point. This gives growExtent a valid box to start from.
void setExtentPoint(SubnetRecord &r, double x, double y)
{
    r.xMin = r.xMax = x;
    r.yMin = r.yMax = y;
}

// Widens the box just enough to hold the point. The extent must already hold a real point, or the
// inverted limits that updatePins sets for assembled sub-networks; a stale extent would otherwise
// survive in the result.
void growExtent(SubnetRecord &r, double x, double y)
{
    r.xMin = std::min(r.xMin, x);
    r.xMax = std::max(r.xMax, x);
    r.yMin = std::min(r.yMin, y);
    r.yMax = std::max(r.yMax, y);
}

double nodeX(const element &node)
{
    return node.getDouble(keyX, 0.0);
}

double nodeY(const element &node)
{
    return node.getDouble(keyY, 0.0);
}

// The first "|"-separated component of a text that contains "|", or null.
QString topLevelOf(const QString &text)
{
    // "A|B|n" gives "A". A text without a bar gives null rather than itself, so callers can test
    // isNull() to tell a top-level name from a nested one.
    const int bar = text.indexOf(QLatin1Char('|'));
    return bar < 0 ? QString() : text.left(bar);
}

// Entry or exit map: first insertion of a key wins, keys compared with case.
void insertFirst(QHash<QString, QString> &map, const QString &key, const QString &value)
{
    if (!map.contains(key))
        map.insert(key, value);
}

// A mode or state (in lower case) of flow control begins with "pow" or is
// "m"; one of pressure control begins with "pi" or "po" or is "max".  Flow
// is asked first, so "pow..." counts as flow.
bool isFlowControl(const QString &t)
{
    return t.startsWith(QLatin1String("pow")) || t == QLatin1String("m");
}

bool isPressureControl(const QString &t)
{
    return t.startsWith(QLatin1String("pi")) || t.startsWith(QLatin1String("po"))
           || t == QLatin1String("max");
}

// The counters of the states that decide colour and text, per prefix.
struct StateKeys
{
    QString flow, press, on, bp, off;
};

// Both tables are function statics, built once, so the returned reference stays valid for the
// whole run.
const StateKeys &stateKeys(bool compressors)
{
    static const StateKeys c{QStringLiteral("c-flow"), QStringLiteral("c-press"),
                             QStringLiteral("c-on"), QStringLiteral("c-bp"), QStringLiteral("c-off")};
    static const StateKeys r{QStringLiteral("r-flow"), QStringLiteral("r-press"),
                             QStringLiteral("r-on"), QStringLiteral("r-bp"), QStringLiteral("r-off")};
    return compressors ? c : r;
}

int counter(const SubnetRecord &r, const QString &key)
{
    // A state that was never counted has no key of its own and reads as 0.
    return r.stateCounters.value(key, 0);
}

} // namespace

// --- the symbol table ---------------------------------------------------------------

void SubnetUpdateImpl::readSvgSymbols()
{
    readSvgSymbols(readTextFileLines(svgSymbolsFile(path ? *path : QString()), "UTF-8"));
}

void SubnetUpdateImpl::readSvgSymbols(const TextFileLines &table)
{
    // Cleared before the open check, so a failed read leaves an empty table and no symbols from an
    // earlier file.
    svgSymbols.clear();
    const QString &fileName = table.path;
    if (!table.isOpen()) {
        // One that is there but no regular file, or unreadable, says why.
        TarvoMsg::console(QStringLiteral("SVG symbols file ") + fileName
                          + (table.check.present() ? QLatin1Char(' ') + table.check.words + QLatin1Char('!')
                                                   : QStringLiteral(" not found!"))
                          + QStringLiteral(" Using built-in defaults!"));
        return;
    }
    for (const QString &line : table.lines) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Empty parts are dropped, so "A;;x.svg" reads like "A;x.svg". Fields after the second are
        // ignored.
        const QStringList parts = line.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (parts.size() < 2)
            continue;
        const QString key = parts.at(0).trimmed();
        const QString svg = parts.at(1).trimmed();
        // A header line names its columns, so its second one is no SVG file.
        if (!svg.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
            continue;
        // A key listed twice keeps the file of its last line.
        svgSymbols[key] = svg;
    }
}

// Resets the icon of every record before handing out the table's symbols, so an icon from an
// earlier pass cannot linger. It therefore has to run before subnetIcon, whose own icons it would
// erase.
void SubnetUpdateImpl::applySvgSymbolFiles(SubnetRecordMap &L)
{
    for (auto &entry : L)
        entry.second.icon.clear();
    for (const auto &symbol : svgSymbols) {
        const auto it = L.find(symbol.first);
        if (it != L.end())
            it->second.icon = symbol.second;
    }
}

// Marks the records that are instances of a template and gives them the template's icon. It must
// run before a full updatePins: that pass treats an empty subassembly as a plain sub-network, and
// subnetStateSummary fills in a default symbol only where the icon is still empty.
void SubnetUpdateImpl::subnetIcon(SubnetRecordMap &L)
{
    for (auto &entry : L)
        entry.second.subassembly.clear();

    QString templateDir;
    bool templateDirKnown = false;
    // Instances of one template share its icon files: each is looked for once.
    QHash<QString, bool> fileExists;
    for (const auto &sub : *assembledSubnets) {
        const auto it = L.find(sub.first);
        if (it == L.end())
            continue;
        SubnetRecord &r = it->second;
        const element &e = sub.second;
        r.subassembly = e.value(keyVariant);
        r.constraints = e.value(keyConstraints);

        // Without an icon of its own the record keeps what the symbol table
        // gave it, or the default symbol of its state.
        const QString icon = e.value(keyIcon);
        if (icon.isEmpty())
            continue;
        // The directory is looked up at the first record that has an icon, and not at all when
        // none has one.
        if (!templateDirKnown) {
            templateDir = findSubassembliesDir(path ? *path : QString());
            templateDirKnown = true;
        }
        // Cuts the last four characters, taken to be ".svg". The max keeps the length from going
        // negative when the name is shorter than that.
        const QString base =
            templateDir + QLatin1Char('/') + icon.left(std::max(0, icon.size() - 4));
        const QString mode = e.value(keyIconMode).simplified();
        const QString plain = base + QStringLiteral(".svg");
        if (mode.isEmpty()) {
            r.icon = plain;
            continue;
        }
        // Icon "valve.svg" with mode "Open" gives "valve_open.svg" in the template directory. If
        // that file does not exist, the plain "valve.svg" is used instead.
        const QString withMode = base + QLatin1Char('_') + mode.toLower() + QStringLiteral(".svg");
        auto known = fileExists.find(withMode);
        if (known == fileExists.end())
            known = fileExists.insert(withMode, QFile::exists(withMode));
        r.icon = known.value() ? withMode : plain;
    }
}

// --- states -------------------------------------------------------------------------

void SubnetUpdateImpl::controlMode(QString path, SubnetRecord &R)
{
    QStringList listed = R.edges;
    if (findPtr(*edges, path)) {
        R.mainElement = path;
        listed << path;
    }
    // The edge named by path may already be in R.edges; without this step it would be counted
    // twice.
    listed.removeDuplicates();

    // The counts describe this pass only.
    R.stateCounters = SubnetRecord::defaultStateCounters();
    for (const QString &name : qAsConst(listed)) {
        const element *e = findPtr(*edges, name);
        if (!e)
            continue;
        const QString *type = findPtr(*e, keyType);
        if (!type)
            continue;
        // Only types "c" and "r" carry a control state here; other edges are passed over.
        const bool compressor = type->compare(QLatin1String("c"), Qt::CaseInsensitive) == 0;
        if (!compressor && type->compare(QLatin1String("r"), Qt::CaseInsensitive) != 0)
            continue;
        // Compressors keep their setting under the mode key, regulators under the state key. A
        // missing setting becomes an empty text and is counted under the bare prefix, which no
        // colour rule reads.
        const QString *setting = findPtr(*e, compressor ? keyMode : keyState);
        const QString t = setting ? setting->toLower() : QString();
        const StateKeys &keys = stateKeys(compressor);
        if (isFlowControl(t))
            ++R.stateCounters[keys.flow];
        else if (isPressureControl(t))
            ++R.stateCounters[keys.press];
        else
            ++R.stateCounters[(compressor ? QStringLiteral("c-") : QStringLiteral("r-")) + t];
    }
}

// Turns the counters from controlMode into state, colour, summary text and, where none is set, a
// symbol. Compressors take precedence: regulators decide only when no compressor counter of
// interest is above zero.
void SubnetUpdateImpl::subnetStateSummary(QString path, SubnetRecord &R)
{
    R.state = stateUnknown;
    R.color = unknownColor;
    R.summary.clear();

    // Stays 0 when there is no bypass edge or it has no setting, becomes -1 when the bypass is off
    // and 1 for other settings. Only 1 affects the colour; the value itself is shown in the
    // summary.
    int bp = 0;
    const element *bypass = findPtr(*edges, path + QStringLiteral("|bypass"));
    if (!bypass)
        bypass = findPtr(*edges, path + QStringLiteral("|bp"));
    if (bypass) {
        const QString *setting = findPtr(*bypass, keyMode);
        if (!setting)
            setting = findPtr(*bypass, keyState);
        if (setting)
            bp = equalsOff(*setting) ? -1 : 1;
    }

    const StateKeys &c = stateKeys(true);
    const StateKeys &r = stateKeys(false);
    // Within each bracket the order is pressure, flow, on, bypass, off. One flow-controlled
    // compressor and nothing else gives C(0,1,0,0,0).
    R.summary << QString::asprintf("overall: C(%d,%d,%d,%d,%d) R(%d,%d,%d,%d,%d) BP(%d)",
                                   counter(R, c.press), counter(R, c.flow), counter(R, c.on),
                                   counter(R, c.bp), counter(R, c.off), counter(R, r.press),
                                   counter(R, r.flow), counter(R, r.on), counter(R, r.bp),
                                   counter(R, r.off), bp);
    if (!R.children.isEmpty())
        R.summary << QStringLiteral("has %1 children").arg(R.children.size());

    auto anyOf = [&](const StateKeys &k) {
        return counter(R, k.flow) > 0 || counter(R, k.press) > 0 || counter(R, k.on) > 0
               || counter(R, k.bp) > 0 || counter(R, k.off) > 0;
    };
    const bool anyC = anyOf(c);
    const bool anyR = anyOf(r);

    // The state text comes from the rule that chose the colour, so two state
    // colours set alike still tell the states apart.
    auto choose = [&](const QColor &color, const QString &state) {
        R.color = color;
        R.state = state;
    };
    // The order of the tests is the priority. An active bypass edge wins over the counters, then
    // flow, pressure, on and bypass follow; off is left when none of these applies. One compressor
    // in flow control and two that are off therefore show as flow control.
    auto chooseBy = [&](const StateKeys &k) {
        if (bp >= 1)
            choose(bypassColor, stateBypass);
        else if (counter(R, k.flow) > 0)
            choose(flowColor, stateFlow);
        else if (counter(R, k.press) > 0)
            choose(pressureColor, statePressure);
        else if (counter(R, k.on) > 0)
            choose(maybeColor, stateUnknown);
        else if (counter(R, k.bp) > 0)
            choose(bypassColor, stateBypass);
        else
            choose(offColor, stateOff);
    };
    // With neither kind counted, the unknown state and colour set at the top remain, even if a
    // bypass edge is active.
    if (anyC)
        chooseBy(c);
    else if (anyR)
        chooseBy(r);

    if (R.icon.isEmpty())
        R.icon = anyC ? symbolCompressor : anyR ? symbolRegulator : symbolOther;

    // Done last because each rule above replaces the whole colour, alpha included.
    R.color.setAlpha(settings ? qBound(0, settings->alphaSubnet, 255) : 255);
}

// Builds the pen of an edge from the plot settings, with colour and width scaled from two
// separately chosen values. It dereferences settings and data, so both must be set before a full
// update.
QPen SubnetUpdateImpl::pinPen(const element &edge)
{
    const PlotSettings &s = *settings;

    const double v = data->getValue(s.colorFunc, edge, s.absColor);
    QColor color = s.edgeColorNoFlow;
    const double colorRange = s.maxVal_edgeColor - s.minVal_edgeColor;
    // A range near zero would make the division below meaningless, so the no-flow colour stays. It
    // also stays for values at or below -1e20 and for NaN, which fails the comparison.
    if (std::fabs(colorRange) > 1e-10 && v > -1e20) {
        // The scale runs backwards: the maximum gets firstColor and the minimum lastColor. With
        // hues 0 to 240 and values 0 to 10, a value of 2.5 gives 240 * 7.5 / 10 = 180.
        const double hue =
            s.firstColor + double(s.lastColor - s.firstColor) * (s.maxVal_edgeColor - v) / colorRange;
        if (!std::isnan(hue))
            color = clampedHsvColor(truncatedInt(hue, 0), s.saturation, s.lightness);
    }

    double width = s.edgeMag;
    const double w = data->getValue(s.widthFunc, edge, s.absWidth);
    const double widthRange = s.maxVal_Width - s.minVal_Width;
    if (std::fabs(widthRange) > 1e-10 && w > -1e20) {
        // The minimum gives edgeConst and the maximum 4 * edgeMag + edgeConst. With edgeMag 2 and
        // edgeConst 1, a value halfway gives a width of 5. A result that is not finite leaves the
        // width at edgeMag.
        const double scaled = (w - s.minVal_Width) * 4 * s.edgeMag / widthRange + s.edgeConst;
        if (std::isfinite(scaled))
            width = scaled;
    }

    // Comes after the hue so that it overrides it: a value outside the colour range is drawn as
    // inactive.
    if (!inColorRange(v, s.minVal_edgeColor, s.maxVal_edgeColor))
        color = s.edgeColorInactive;

    QPen pen(color);
    pen.setWidthF(width);
    return pen;
}

// --- pins ---------------------------------------------------------------------------

void SubnetUpdateImpl::updatePins(bool full, SubnetRecordMap &L, SubnetRecordMap *records)
{
    if (!full) {
        if (!records)
            return;
        // Both maps share their order: one walk through both.
        auto from = records->begin();
        for (auto &entry : L) {
            // Both maps must be sorted by compareKeys. The iterator only moves forward and skips
            // keys that L lacks; an entry of L without a partner keeps what it had.
            while (from != records->end() && compareKeys(from->first, entry.first) < 0)
                ++from;
            if (from == records->end())
                break;
            if (compareKeys(from->first, entry.first) != 0)
                continue;
            const SubnetRecord &o = from->second;
            SubnetRecord &r = entry.second;
            r.pins = o.pins;
            r.pinFlow = o.pinFlow;
            r.rotationMode = o.rotationMode;
            r.pinInner = o.pinInner;
            r.state = o.state;
            r.color = o.color;
            r.pinPens = o.pinPens;
            r.xMin = o.xMin;
            r.yMin = o.yMin;
            r.xMax = o.xMax;
            r.yMax = o.yMax;
            std::copy(std::begin(o.anchor), std::end(o.anchor), std::begin(r.anchor));
            std::copy(std::begin(o.svgP1), std::end(o.svgP1), std::begin(r.svgP1));
            std::copy(std::begin(o.svgP2), std::end(o.svgP2), std::begin(r.svgP2));
            r.icon = o.icon;
            r.summary = o.summary;
            r.stateCounters = o.stateCounters;
            r.mainElement = o.mainElement;
        }
        return;
    }

    // 1. States; everything collected below starts afresh.
    for (auto &entry : L) {
        SubnetRecord &r = entry.second;
        r.pins.clear();
        r.pinInner.clear();
        r.pinPens.clear();
        std::fill(std::begin(r.anchor), std::end(r.anchor), 0.0);
        r.entry.clear();
        r.exit.clear();
        // controlMode fills the counters that subnetStateSummary reads, so these two calls cannot
        // change places.
        controlMode(entry.first, r);
        subnetStateSummary(entry.first, r);
        r.pinFlow = 0.0;
    }

    // 2. and 3. in one walk over the edges.
    // Entry and exit nodes of the top-level sub-networks: the first edge of a
    // sub-network (by its name, else by its exit's) that names them wins.
    QHash<QString, QString> entryMap;
    QHash<QString, QString> exitMap;
    // Pins of the plain sub-networks: the outer ends of the edges that cross
    // their border.  Whether a pin is listed is asked of a set per record,
    // not of its list; the pins' positions are kept for the places below.
    struct PinsFound
    {
        std::set<QString, CaseInsensitiveLess> listed;
        QVector<QPointF> positions;
    };
    // Keyed by the record's address, which holds because L gains and loses no entries during this
    // function.
    std::unordered_map<const SubnetRecord *, PinsFound> found;
    for (const auto &edge : *edges) {
        const element &e = edge.second;
        const QString *entryNode = findPtr(e, keyEntry);
        const QString *exitNode = findPtr(e, keyExit);
        if (entryNode || exitNode) {
            // Edge "A|e1" belongs to "A". For an edge named "e1" with exit "B|n", the exit
            // supplies "B".
            QString top = topLevelOf(edge.first);
            if (top.isNull() && exitNode)
                top = topLevelOf(*exitNode);
            if (!top.isNull()) {
                // Only nodes that exist are stored; the at() calls on the entry and exit nodes at
                // the end of the function rely on this.
                if (entryNode && findPtr(*nodes, *entryNode))
                    insertFirst(entryMap, top, *entryNode);
                if (exitNode && findPtr(*nodes, *exitNode))
                    insertFirst(exitMap, top, *exitNode);
            }
        }

        const QString *node1 = findPtr(e, keyNode1);
        const QString *node2 = findPtr(e, keyNode2);
        if (!node1 || !node2) {
            TarvoMsg::debug(QStringLiteral("Sub-network pins: edge %1 has no node1 or node2, skipped")
                                .arg(edge.first));
            continue;
        }
        const int c1 = node1->count(QLatin1Char('|'));
        const int c2 = node2->count(QLatin1Char('|'));
        // Ends at equal depth give no pin. From here on the depths differ by at least one, which
        // keeps the index below inside the prefix list.
        if (c1 == c2)
            continue;
        const QString &inner = c2 < c1 ? *node1 : *node2;
        const QString &outer = c2 < c1 ? *node2 : *node1;

        // The sub-network one level below the outer end's depth that holds
        // the inner end.
        const QStringList prefixes = subnetPathPrefixes(inner);
        // With two prefixes, a depth difference of one picks index 1, the inner one, and a
        // difference of two picks index 0, the outermost.
        const int index = prefixes.size() - std::abs(c1 - c2);
        if (index < 0) {
            TarvoMsg::debug(
                QStringLiteral("Sub-network pins: edge %1 has the inner end %2 without the path "
                               "of its depth, skipped")
                    .arg(edge.first, inner));
            continue;
        }
        const auto it = L.find(prefixes.at(index));
        if (it == L.end())
            continue;
        SubnetRecord &r = it->second;
        // Instances of a template take their pins from their own list in the placing step, so
        // crossing edges are not collected for them.
        if (!r.subassembly.isEmpty())
            continue;
        PinsFound &pinsOfR = found[&r];
        // A further edge to the same outer node is skipped entirely. This keeps pins, pinInner,
        // pinPens and positions at one entry per pin, in the same order.
        if (!pinsOfR.listed.insert(outer).second)
            continue;
        r.pins << outer;
        r.pinInner << inner;
        const element &outerNode = nodes->at(outer);
        const QPointF position(nodeX(outerNode), nodeY(outerNode));
        pinsOfR.positions << position;
        // The anchor serves as a running sum here; the placing step divides it by the number of
        // pins.
        r.anchor[0] += position.x();
        r.anchor[1] += position.y();
        // True only for the first pin found, so pinFlow is the flow through that pin alone. If
        // node1 lies outside and m is 5, pinFlow becomes 5; with the ends exchanged it becomes -5.
        if (r.pins.first() == outer) {
            // Flow into the sub-network counts positive.
            const double m = e.getDouble(keyM, 0.0);
            r.pinFlow += c2 < c1 ? -m : m;
        }
        r.pinPens << pinPen(e);
    }

    // 4. Symbol place, direction and extent of every record.
    for (auto &entry : L) {
        const QString &recordPath = entry.first;
        SubnetRecord &r = entry.second;
        if (r.subassembly.isEmpty()) {
            const int n = r.pins.size();
            double cx, cy;
            // Without pins the centre of the previous extent is kept, so the symbol stays where it
            // was. Otherwise the centre is the mean of the pin positions: pins at x 2 and 6 give
            // 4.
            if (n == 0) {
                cx = (r.xMin + r.xMax) * 0.5;
                cy = (r.yMin + r.yMax) * 0.5;
            } else {
                cx = r.anchor[0] / n;
                cy = r.anchor[1] / n;
            }
            r.anchor[0] = r.anchor[2] = cx;
            r.anchor[1] = r.anchor[3] = cy;
            // The old extent has been used above and is dropped here. Growing from the centre then
            // yields the bounding box of the pins.
            setExtentPoint(r, cx, cy);
            const auto pinsOfR = found.find(&r);
            const QVector<QPointF> positions =
                pinsOfR == found.end() ? QVector<QPointF>() : pinsOfR->second.positions;
            for (const QPointF &p : positions)
                growExtent(r, p.x(), p.y());

            // Only two pins define a direction. The symbol runs from the first to the second, and
            // the sign of pinFlow tells which way the flow goes.
            if (n == 2) {
                setPoint(r.svgP1, positions.at(0).x(), positions.at(0).y());
                setPoint(r.svgP2, positions.at(1).x(), positions.at(1).y());
                // A bypass inside: an edge between the two pins.
                for (const QString &name : qAsConst(r.edges)) {
                    const element *e = findPtr(*edges, name);
                    if (!e)
                        continue;
                    const QString *node1 = findPtr(*e, keyNode1);
                    const QString *node2 = findPtr(*e, keyNode2);
                    if (!node1 || !node2 || !r.pins.contains(*node1, Qt::CaseInsensitive)
                        || !r.pins.contains(*node2, Qt::CaseInsensitive))
                        continue;
                    // The bypass edge sets state and pens only while no flow has been found so
                    // far, so the sub-network is then drawn with the bypass's pen at both pins.
                    if (std::fabs(r.pinFlow) < 1e-7) {
                        if (!equalsOff(r.state))
                            r.state = stateBypass;
                        const QPen pen = pinPen(*e);
                        r.pinPens = QList<QPen>{pen, pen};
                    }
                    const double m = e->getDouble(keyM, 0.0);
                    // An edge that starts at the first pin carries its flow from first to second
                    // and adds m; one that starts at the second pin subtracts it.
                    if (node1->compare(r.pins.first(), Qt::CaseInsensitive) == 0)
                        r.pinFlow += m;
                    else
                        r.pinFlow -= m;
                }
                // 1 means flow from the first pin to the second, -1 the reverse. Without
                // noticeable flow the mode is 30, unless the state is off, which keeps 1.
                if (r.pinFlow > 1e-7)
                    r.rotationMode = 1;
                else if (r.pinFlow < -1e-7)
                    r.rotationMode = -1;
                else
                    r.rotationMode = equalsOff(r.state) ? 1 : 30;
            } else {
                // With no, one or more than two pins there is no direction: both ends fall on the
                // anchor.
                r.rotationMode = 0;
                setPoint(r.svgP1, singlePrecision(r.anchor[0]), singlePrecision(r.anchor[1]));
                setPoint(r.svgP2, singlePrecision(r.anchor[2]), singlePrecision(r.anchor[3]));
            }
        } else {
            // The subassembly mark is set by subnetIcon from assembledSubnets, so the path is
            // expected to be a key there.
            const element &sub = assembledSubnets->at(recordPath);
            setExtentPoint(r, nodeX(sub), nodeY(sub));
            r.rotationMode = 1;
            // Rotation is stored in degrees. The two points form a unit direction vector, not
            // places on the plot: a rotation of 90 gives about (0, 1).
            const double theta = sub.getDouble(keyRotation, 0.0) / 180.0 * M_PI;
            setPoint(r.svgP1, 0.0, 0.0);
            setPoint(r.svgP2, std::cos(theta), std::sin(theta));
            const QStringList subPins = sub.value(keyPins).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            for (const QString &pin : subPins) {
                r.pins << pin;
                r.pinPens << QPen(black);
            }
            // One pin spans no box, so the extent is widened around the sub-network's own place by
            // a quarter of its width on each side: a width of 8 gives x - 2 to x + 2.
            if (subPins.size() == 1) {
                const double margin = sub.getDouble(keyWidth, 0.0) * 0.25;
                r.xMin -= margin;
                r.yMin -= margin;
                r.xMax += margin;
                r.yMax += margin;
            } else if (subPins.size() >= 2) {
                // Inverted limits make the first pin replace them, so the box covers the pins
                // alone and not the sub-network's own place. With no pins listed, the extent stays
                // that single point.
                r.xMin = r.yMin = 1e30;
                r.xMax = r.yMax = -1e30;
                for (const QString &pin : subPins) {
                    const element &node = nodes->at(pin);
                    growExtent(r, nodeX(node), nodeY(node));
                }
            }
        }

        // Entry and exit for control override direction, ends and extent.
        const QString &key = r.mainElement.isEmpty() ? recordPath : r.mainElement;
        const QString entryNode = entryMap.value(key);
        const QString exitNode = exitMap.value(key);
        // Both nodes are required; a lone entry or exit changes nothing.
        if (!entryNode.isEmpty() && !exitNode.isEmpty()) {
            // A reversed direction was relative to the pin order. The symbol is now to run from
            // entry to exit, so it is turned forward; the other modes are left alone.
            if (r.rotationMode == -1)
                r.rotationMode = 1;
            r.entry = entryNode;
            r.exit = exitNode;
            // For a template instance svgP1 and svgP2 hold a direction vector from its rotation,
            // so node positions must not replace them. Only its entry and exit names are recorded.
            if (r.subassembly.isEmpty()) {
                const element &in = nodes->at(entryNode);
                const element &out = nodes->at(exitNode);
                setPoint(r.svgP1, nodeX(in), nodeY(in));
                setPoint(r.svgP2, nodeX(out), nodeY(out));
                r.xMin = nodeX(in);
                r.yMin = nodeY(in);
                r.xMax = nodeX(out);
                r.yMax = nodeY(out);
            }
        }
    }
}
