#include "netcheck.h"

#include "services/findingbound.h"
#include "model/keys.h"
#include "model/netdata.h"
#include "services/tarvomsg.h"

#include <QDebug>

#include <unordered_map>
#include <vector>

namespace {

// How many lines of the findings the warning box shows; the console line
// always carries all of them.
constexpr int boxFindingLines = 12;

// The value of `key`, added with an empty value when the element lacks it.
QString &insertingValue(element &ele, const QString &key)
{
    return ele.try_emplace(key).first->second;
}

bool isDriveType(const QString &type)
{
    return type.compare(QLatin1String("d"), Qt::CaseInsensitive) == 0;
}

// "drive", "driven", "entry" or "exit", without regard to case.
bool isReferenceKey(const QString &key)
{
    switch (key.size()) {
    case 4:
        return compareKeys(key, "exit") == 0;
    case 5:
        return compareKeys(key, "drive") == 0 || compareKeys(key, "entry") == 0;
    case 6:
        return compareKeys(key, "driven") == 0;
    default:
        return false;
    }
}

// The key is empty or white space only.
bool isBlankKey(const QString &key)
{
    for (const QChar c : key)
        if (!c.isSpace())
            return false;
    return true;
}

// "key=value;" for every property, in key order.
QString propertyList(const element &ele)
{
    QString out;
    for (const auto &kv : ele)
        out += kv.first + QLatin1Char('=') + kv.second + QLatin1Char(';');
    return out;
}

QString coordinate(double v)
{
    return QString::number(v, 'g', 8);
}

// A coordinate of the node `nodeName`: 0 when the node, the value or its
// number is missing.  Adds nothing to the model.
double coordinateOf(const NetData &netData, const QString *nodeName, const QString &key)
{
    if (!nodeName)
        return 0.0;
    const auto it = netData.nodes.find(*nodeName);
    if (it == netData.nodes.end())
        return 0.0;
    const QString *text = findPtr(it->second, key);
    if (!text)
        return 0.0;
    bool ok = false;
    const double v = text->toDouble(&ok);
    return ok ? v : 0.0;
}

// The first `lines` lines of the findings, each with its line end.
QString beginningOf(const QString &findings, int lines)
{
    int pos = 0;
    for (int i = 0; i < lines; ++i) {
        const int nl = findings.indexOf(QLatin1Char('\n'), pos);
        if (nl < 0)
            return findings;
        pos = nl + 1;
    }
    return findings.left(pos);
}

void placeDrive(element &drive, double x, double y, bool say)
{
    const QString xs = coordinate(x);
    const QString ys = coordinate(y);
    insertingValue(drive, keyX) = xs;
    insertingValue(drive, keyY) = ys;
    if (say)
        TarvoMsg::console(QStringLiteral("Drive %1 did not possess x- or y-value. Set to (%2,%3).")
                              .arg(drive.value(keyName), xs, ys));
}

} // namespace

bool checkNetData(NetData &netData)
{
    QString findings;
    elements *containers[] = {&netData.nodes, &netData.edges};
    for (elements *container : containers) {
        for (auto &entry : *container) {
            const QString &id = entry.first;
            element &ele = entry.second;
            // References stay valid: only blank keys are erased, after the
            // last use.
            const QString &name = insertingValue(ele, keyName);
            const QString &type = insertingValue(ele, keyType);

            if (id.isEmpty() || name.isEmpty())
                findings += QStringLiteral("ID or name-property empty: ") + id + QStringLiteral(", ")
                            + name + QLatin1Char('\n');
            if (id != name)
                findings += QStringLiteral("ID and value of name-property not identical: ") + id
                            + QStringLiteral(", ") + name + QLatin1Char('\n');
            if (type.isEmpty() || type.contains(QLatin1Char(' ')))
                findings += QStringLiteral("value of type-property not OK: ") + id
                            + QStringLiteral(", ") + type + QLatin1Char('\n');

            std::vector<QString> emptyKeys;
            for (const auto &kv : ele) {
                const QString &key = kv.first;
                const QString &value = kv.second;
                if (isBlankKey(key)) {
                    findings += QStringLiteral("A property name is empty for element ") + id
                                + QStringLiteral("! Property will be erased!\n");
                    emptyKeys.push_back(key);
                } else if (isReferenceKey(key) && !value.isEmpty()) {
                    if (netData.nodes.find(value) == netData.nodes.end()
                        && netData.edges.find(value) == netData.edges.end())
                        findings += QStringLiteral("Cannot find element: ") + key + QLatin1Char('@')
                                    + id + QLatin1Char('=') + value + QStringLiteral("!\n");
                }
            }
            for (const QString &key : emptyKeys)
                ele.erase(key);
        }
    }

    const bool ok = findings.isEmpty();
    if (!ok) {
        TarvoMsg::message(TarvoMsg::MsgWarning,
                          QStringLiteral("Check with findings! See log! Beginning:\n")
                              + beginningOf(findings, boxFindingLines));
        findings.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
        TarvoMsg::console(findings);
    }
    qDebug() << "after checkNetData";
    return ok;
}

namespace {

// Nodes of one repair that passed the node check, each with whether it is a
// drive.  Until the repair removes it, such a node passes every further node
// check without a line: the check only completes coordinates it found
// missing, and nothing else changes the node during the repair.  Keeping
// them spares the lookups of the node check for the second and later edges
// at a node and for the node pass.
using PassedNodes = std::unordered_map<const element *, bool>;

// checkNode; on success also tells whether the node is a drive.  The lines
// of a failure are written when `sayFailure`; a completion is a finding of
// its own under `bound` (null: every line is written).
bool checkNodeImpl(element &node, bool &isDrive, FindingBound *bound, bool sayFailure)
{
    isDrive = false;
    const QString name = insertingValue(node, keyName);
    if (name.isEmpty()) {
        if (sayFailure) {
            TarvoMsg::console(QStringLiteral("Error for node: ") + propertyList(node));
            TarvoMsg::console(QStringLiteral(
                "ERROR for current node: Could not find property name! Node will be erased!"));
        }
        return false;
    }
    if (isDriveType(insertingValue(node, keyType))) {
        isDrive = true;
        return true;
    }
    const bool needX = !findPtr(node, keyX);
    const bool needY = !findPtr(node, keyY);
    if (!needX && !needY)
        return true;
    const bool say = FindingBound::admitConsole(bound, FindingBound::NodeCompleted);
    if (needX) {
        node.try_emplace(keyX, QStringLiteral("0"));
        if (say)
            TarvoMsg::console(QStringLiteral("Node %1 did not possess x-value. Set to 0.").arg(name));
    }
    if (needY) {
        node.try_emplace(keyY, QStringLiteral("0"));
        if (say)
            TarvoMsg::console(QStringLiteral("Node %1 did not possess y-value. Set to 0.").arg(name));
    }
    return true;
}

// The node check, skipped for a node in `passed` (null: no record kept).
bool checkNodeOnce(element &node, PassedNodes *passed, FindingBound *bound, bool sayFailure)
{
    if (passed && passed->find(&node) != passed->end())
        return true;
    bool isDrive = false;
    if (!checkNodeImpl(node, isDrive, bound, sayFailure))
        return false;
    if (passed)
        passed->emplace(&node, isDrive);
    return true;
}

// checkEdge, with the record of passed end nodes (may be null).  The
// reasons for a removal are written while `bound` (null: no bound) has room
// for one more removed edge; the caller counts the removal.
bool checkEdgeImpl(element &edge, NetData &netData, PassedNodes *passed, FindingBound *bound)
{
    const bool say = FindingBound::within(bound, FindingBound::EdgeRemoved);
    const QString name = insertingValue(edge, keyName);
    if (name.isEmpty()) {
        if (say) {
            TarvoMsg::console(QStringLiteral("Error for edge: ") + propertyList(edge));
            TarvoMsg::console(QStringLiteral(
                "ERROR for current edge: Could not find property name! Edge will be erased!"));
        }
        return false;
    }

    const QString *node1 = findPtr(edge, keyNode1);
    const QString *node2 = findPtr(edge, keyNode2);
    if (!node1 || !node2) {
        if (say && !node1)
            TarvoMsg::console(QStringLiteral(
                "ERROR for edge %1: Could not find property node1! Edge will be erased!").arg(name));
        if (say && !node2)
            TarvoMsg::console(QStringLiteral(
                "ERROR for edge %1: Could not find property node2! Edge will be erased!").arg(name));
        return false;
    }

    const auto it1 = netData.nodes.find(*node1);
    const auto it2 = netData.nodes.find(*node2);
    if (it1 == netData.nodes.end() || it2 == netData.nodes.end()) {
        if (say && it1 == netData.nodes.end())
            TarvoMsg::console(QStringLiteral(
                "ERROR for edge %1: Could not find node1 %2! Edge will be erased!").arg(name, *node1));
        if (say && it2 == netData.nodes.end())
            TarvoMsg::console(QStringLiteral(
                "ERROR for edge %1: Could not find node2 %2! Edge will be erased!").arg(name, *node2));
        return false;
    }

    // A failing end node's lines belong to this edge's removal.
    const bool ok1 = checkNodeOnce(it1->second, passed, bound, say);
    const bool ok2 = checkNodeOnce(it2->second, passed, bound, say);
    if (say && !ok1)
        TarvoMsg::console(QStringLiteral("ERROR for edge %1: Node1 %2 not ok! Edge will be erased!")
                              .arg(name, *node1));
    if (say && !ok2)
        TarvoMsg::console(QStringLiteral("ERROR for edge %1: Node2 %2 not ok! Edge will be erased!")
                              .arg(name, *node2));
    return ok1 && ok2;
}

// checkDrive under `bound` (null: every line is written): the reason for an
// exclusion is written while the bound has room for one more excluded drive
// (the caller counts it); a placement is a finding of its own.
bool checkDriveImpl(element &drive, NetData &netData, FindingBound *bound)
{
    const QString *x = findPtr(drive, keyX);
    const QString *y = findPtr(drive, keyY);
    if (x && y && !x->isEmpty() && !y->isEmpty())
        return true;

    const bool sayExclusion = FindingBound::within(bound, FindingBound::DriveRemoved);
    const QString name = drive.value(keyName);
    const QString *gasnode = findPtr(drive, keyGasnode);
    const QString *driven = findPtr(drive, keyDriven);
    if (!gasnode || !driven) {
        if (sayExclusion)
            TarvoMsg::console(
                QStringLiteral("Drive %1: Could not find properties GASNODE and/or DRIVEN. Drive is excluded!")
                    .arg(name));
        return false;
    }
    const QString gasnodeName = *gasnode;
    const QString drivenName = *driven;

    const auto node = netData.nodes.find(gasnodeName);
    const bool nodeFound = node != netData.nodes.end();
    const auto edge = netData.edges.find(drivenName);

    if (edge != netData.edges.end()) {
        const bool say = FindingBound::admitConsole(bound, FindingBound::DrivePlaced);
        if (say && !nodeFound)
            TarvoMsg::console(
                QStringLiteral("Drive %1: Could not find GASNODE %2. Check!").arg(name, gasnodeName));
        const QString *n1 = findPtr(edge->second, keyNode1);
        const QString *n2 = findPtr(edge->second, keyNode2);
        const double x1 = coordinateOf(netData, n1, keyX);
        const double y1 = coordinateOf(netData, n1, keyY);
        const double x2 = coordinateOf(netData, n2, keyX);
        const double y2 = coordinateOf(netData, n2, keyY);
        placeDrive(drive, x2 * 0.7 + x1 * 0.3, y2 * 0.7 + y1 * 0.3, say);
        return true;
    }
    if (nodeFound) {
        const bool say = FindingBound::admitConsole(bound, FindingBound::DrivePlaced);
        if (say)
            TarvoMsg::console(
                QStringLiteral("Drive %1: Could not find DRIVEN %2. Check!").arg(name, drivenName));
        const QString nodeKey = node->first;
        placeDrive(drive, coordinateOf(netData, &nodeKey, keyX) + 50.0,
                   coordinateOf(netData, &nodeKey, keyY) + 50.0, say);
        return true;
    }
    if (sayExclusion)
        TarvoMsg::console(
            QStringLiteral("Drive %1: Neither GASNODE %2 nor DRIVEN %3 could be found. Drive is excluded!")
                .arg(name, gasnodeName, drivenName));
    return false;
}

} // namespace

bool checkNode(element &node)
{
    bool isDrive = false;
    return checkNodeImpl(node, isDrive, nullptr, true);
}

bool checkEdge(element &edge, NetData &netData)
{
    return checkEdgeImpl(edge, netData, nullptr, nullptr);
}

bool checkDrive(element &drive, NetData &netData)
{
    return checkDriveImpl(drive, netData, nullptr);
}

void repairNetData(NetData &netData, int *removed)
{
    int removedNodes = 0;
    int removedEdges = 0;

    // A network with a million broken edges writes the lines of the first
    // few hundred of each kind of finding and one line for the rest; the
    // counts below stay exact.
    FindingBound bound(QStringLiteral("the network check"));

    PassedNodes passed;
    passed.reserve(netData.nodes.size());

    for (auto it = netData.edges.begin(); it != netData.edges.end();) {
        if (checkEdgeImpl(it->second, netData, &passed, &bound)) {
            ++it;
            continue;
        }
        if (FindingBound::admitConsole(&bound, FindingBound::EdgeRemoved))
            TarvoMsg::console(QStringLiteral("... edge was: ") + it->first);
        it = netData.edges.erase(it);
        ++removedEdges;
    }

    // The node pass notes the drives among the nodes it keeps, in key order,
    // for the drive pass.
    std::vector<elements::iterator> drives;
    for (auto it = netData.nodes.begin(); it != netData.nodes.end();) {
        bool isDrive = false;
        bool ok = true;
        const auto known = passed.find(&it->second);
        if (known != passed.end())
            isDrive = known->second;
        else
            ok = checkNodeImpl(it->second, isDrive, &bound, FindingBound::within(&bound, FindingBound::NodeRemoved));
        if (ok) {
            if (isDrive)
                drives.push_back(it);
            ++it;
            continue;
        }
        if (FindingBound::admitConsole(&bound, FindingBound::NodeRemoved))
            TarvoMsg::console(QStringLiteral("... node was: ") + it->first);
        it = netData.nodes.erase(it);
        ++removedNodes;
    }
    PassedNodes().swap(passed);

    // Removed drives, by key without regard to case (as the node lookup).
    elements removedDrives;
    for (const auto &it : drives) {
        if (checkDriveImpl(it->second, netData, &bound))
            continue;
        if (FindingBound::admitConsole(&bound, FindingBound::DriveRemoved))
            TarvoMsg::console(QStringLiteral("... drive was: ") + it->first);
        removedDrives.try_emplace(it->first);
        netData.nodes.erase(it);
        ++removedNodes;
    }

    // An edge may end at a drive that the drive pass has just removed: such
    // edges go through the edge rules again, so that no edge is left with a
    // missing end node.
    if (!removedDrives.empty()) {
        for (auto it = netData.edges.begin(); it != netData.edges.end();) {
            const QString *n1 = findPtr(it->second, keyNode1);
            const QString *n2 = findPtr(it->second, keyNode2);
            const bool atRemovedDrive = (n1 && removedDrives.count(*n1))
                                        || (n2 && removedDrives.count(*n2));
            if (!atRemovedDrive || checkEdgeImpl(it->second, netData, nullptr, &bound)) {
                ++it;
                continue;
            }
            if (FindingBound::admitConsole(&bound, FindingBound::EdgeRemoved))
                TarvoMsg::console(QStringLiteral("... edge was: ") + it->first);
            it = netData.edges.erase(it);
            ++removedEdges;
        }
    }

    bound.close();
    if (removedNodes > 0 || removedEdges > 0)
        TarvoMsg::console(QStringLiteral("CRITICAL - %1 nodes and %2 edges had to be removed!")
                              .arg(removedNodes)
                              .arg(removedEdges));
    if (removed)
        *removed = removedNodes + removedEdges;
}
