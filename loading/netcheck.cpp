#include "netcheck.h"

#include "keys.h"
#include "netdata.h"
#include "tarvomsg.h"

#include <QDebug>
#include <QSet>

#include <vector>

namespace {

const QString keyGasnode = QStringLiteral("gasnode");
const QString keyDriven = QStringLiteral("driven");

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

bool isReferenceKey(const QString &key)
{
    const int n = key.size();
    if (n < 4 || n > 6)
        return false;
    return key.compare(QLatin1String("drive"), Qt::CaseInsensitive) == 0
        || key.compare(QLatin1String("driven"), Qt::CaseInsensitive) == 0
        || key.compare(QLatin1String("entry"), Qt::CaseInsensitive) == 0
        || key.compare(QLatin1String("exit"), Qt::CaseInsensitive) == 0;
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

void placeDrive(element &drive, double x, double y)
{
    const QString xs = coordinate(x);
    const QString ys = coordinate(y);
    insertingValue(drive, keyX) = xs;
    insertingValue(drive, keyY) = ys;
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
            const QString name = insertingValue(ele, keyName);
            const QString type = insertingValue(ele, keyType);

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

bool checkNode(element &node)
{
    const QString name = insertingValue(node, keyName);
    if (name.isEmpty()) {
        TarvoMsg::console(QStringLiteral("Error for node: ") + propertyList(node));
        TarvoMsg::console(QStringLiteral(
            "ERROR for current node: Could not find property name! Node will be erased!"));
        return false;
    }
    if (isDriveType(insertingValue(node, keyType)))
        return true;
    if (!findPtr(node, keyX)) {
        node.try_emplace(keyX, QStringLiteral("0"));
        TarvoMsg::console(QStringLiteral("Node %1 did not possess x-value. Set to 0.").arg(name));
    }
    if (!findPtr(node, keyY)) {
        node.try_emplace(keyY, QStringLiteral("0"));
        TarvoMsg::console(QStringLiteral("Node %1 did not possess y-value. Set to 0.").arg(name));
    }
    return true;
}

bool checkEdge(element &edge, NetData &netData)
{
    const QString name = insertingValue(edge, keyName);
    if (name.isEmpty()) {
        TarvoMsg::console(QStringLiteral("Error for edge: ") + propertyList(edge));
        TarvoMsg::console(QStringLiteral(
            "ERROR for current edge: Could not find property name! Edge will be erased!"));
        return false;
    }

    const QString *node1 = findPtr(edge, keyNode1);
    const QString *node2 = findPtr(edge, keyNode2);
    if (!node1 || !node2) {
        if (!node1)
            TarvoMsg::console(QStringLiteral(
                "ERROR for edge %1: Could not find property node1! Edge will be erased!").arg(name));
        if (!node2)
            TarvoMsg::console(QStringLiteral(
                "ERROR for edge %1: Could not find property node2! Edge will be erased!").arg(name));
        return false;
    }

    const auto it1 = netData.nodes.find(*node1);
    const auto it2 = netData.nodes.find(*node2);
    if (it1 == netData.nodes.end() || it2 == netData.nodes.end()) {
        if (it1 == netData.nodes.end())
            TarvoMsg::console(QStringLiteral(
                "ERROR for edge %1: Could not find node1 %2! Edge will be erased!").arg(name, *node1));
        if (it2 == netData.nodes.end())
            TarvoMsg::console(QStringLiteral(
                "ERROR for edge %1: Could not find node2 %2! Edge will be erased!").arg(name, *node2));
        return false;
    }

    const bool ok1 = checkNode(it1->second);
    const bool ok2 = checkNode(it2->second);
    if (!ok1)
        TarvoMsg::console(QStringLiteral("ERROR for edge %1: Node1 %2 not ok! Edge will be erased!")
                              .arg(name, *node1));
    if (!ok2)
        TarvoMsg::console(QStringLiteral("ERROR for edge %1: Node2 %2 not ok! Edge will be erased!")
                              .arg(name, *node2));
    return ok1 && ok2;
}

bool checkDrive(element &drive, NetData &netData)
{
    const QString *x = findPtr(drive, keyX);
    const QString *y = findPtr(drive, keyY);
    if (x && y && !x->isEmpty() && !y->isEmpty())
        return true;

    const QString name = drive.value(keyName);
    const QString *gasnode = findPtr(drive, keyGasnode);
    const QString *driven = findPtr(drive, keyDriven);
    if (!gasnode || !driven) {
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
        if (!nodeFound)
            TarvoMsg::console(
                QStringLiteral("Drive %1: Could not find GASNODE %2. Check!").arg(name, gasnodeName));
        const QString *n1 = findPtr(edge->second, keyNode1);
        const QString *n2 = findPtr(edge->second, keyNode2);
        const double x1 = coordinateOf(netData, n1, keyX);
        const double y1 = coordinateOf(netData, n1, keyY);
        const double x2 = coordinateOf(netData, n2, keyX);
        const double y2 = coordinateOf(netData, n2, keyY);
        placeDrive(drive, x2 * 0.7 + x1 * 0.3, y2 * 0.7 + y1 * 0.3);
        return true;
    }
    if (nodeFound) {
        TarvoMsg::console(
            QStringLiteral("Drive %1: Could not find DRIVEN %2. Check!").arg(name, drivenName));
        const QString nodeKey = node->first;
        placeDrive(drive, coordinateOf(netData, &nodeKey, keyX) + 50.0,
                   coordinateOf(netData, &nodeKey, keyY) + 50.0);
        return true;
    }
    TarvoMsg::console(
        QStringLiteral("Drive %1: Neither GASNODE %2 nor DRIVEN %3 could be found. Drive is excluded!")
            .arg(name, gasnodeName, drivenName));
    return false;
}

void repairNetData(NetData &netData)
{
    int removedNodes = 0;
    int removedEdges = 0;

    for (auto it = netData.edges.begin(); it != netData.edges.end();) {
        if (checkEdge(it->second, netData)) {
            ++it;
            continue;
        }
        TarvoMsg::console(QStringLiteral("... edge was: ") + it->first);
        it = netData.edges.erase(it);
        ++removedEdges;
    }

    for (auto it = netData.nodes.begin(); it != netData.nodes.end();) {
        if (checkNode(it->second)) {
            ++it;
            continue;
        }
        TarvoMsg::console(QStringLiteral("... node was: ") + it->first);
        it = netData.nodes.erase(it);
        ++removedNodes;
    }

    // Removed drives, by key without regard to case (as the node lookup).
    elements removedDrives;
    for (auto it = netData.nodes.begin(); it != netData.nodes.end();) {
        if (!isDriveType(it->second.value(keyType)) || checkDrive(it->second, netData)) {
            ++it;
            continue;
        }
        TarvoMsg::console(QStringLiteral("... drive was: ") + it->first);
        removedDrives.try_emplace(it->first);
        it = netData.nodes.erase(it);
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
            if (!atRemovedDrive || checkEdge(it->second, netData)) {
                ++it;
                continue;
            }
            TarvoMsg::console(QStringLiteral("... edge was: ") + it->first);
            it = netData.edges.erase(it);
            ++removedEdges;
        }
    }

    if (removedNodes > 0 || removedEdges > 0)
        TarvoMsg::console(QStringLiteral("CRITICAL - %1 nodes and %2 edges had to be removed!")
                              .arg(removedNodes)
                              .arg(removedEdges));
}
