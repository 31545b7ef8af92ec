/*
 * Holds one network in four containers and files, finds, evaluates and labels the elements in
 * them. Each addElement overload ends in fileElement, which asks the catalogue for the kind of the
 * element's type and reaches the container through containerByType. Lookups and walks follow
 * typeKeys, so its order decides which container wins when two hold the same name. Values stay
 * texts in the elements; getValue and the minimum and maximum scans turn them into numbers on each
 * call through readValue, with noValue marking what cannot be used.
 */
#include "netdata.h"

#include "keys.h"
#include "modeldisposal.h"
#include "netmetadata.h"
#include "services/utilities.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

// Value of a stored text by the model's number rule, or the marker.
inline double readValue(const QString *text, bool absolute)
{
    if (!text)
        return NetData::noValue;
    bool ok = false;
    const double v = text->toDouble(&ok);
    // The comparisons are false for NaN as well.
    if (!ok || !(v > -1e20 && v < 1e20))
        return NetData::noValue;
    // The marker has been returned before this point, so `absolute` cannot turn -1e30 into 1e30,
    // which callers would take for a value.
    return absolute ? std::fabs(v) : v;
}

// A formula, or a number greater than 0 (a text that is no number reads 0).
inline bool countsAsPositive(const QString &text)
{
    // The formula is not evaluated: "(0-5)" counts as positive because of its bracket alone.
    return text.contains(QLatin1Char('(')) || text.toDouble() > 0;
}

// Long name of `type` in a registry table, or the type itself when the table
// lacks it.
QString longNameIn(const NetListProperties::NameMap &map, const QString &type)
{
    const auto it = map.find(type);
    return it == map.end() ? type : it->second;
}

// A name as a log line shows it: a long one cut (the debug stream quotes and
// escapes what is left).
QString boundedName(const QString &name)
{
    if (name.size() <= quotedInputChars)
        return name;
    // The count in the note is the length of the whole name, not of the part cut off.
    return name.left(int(quotedInputChars)) + QStringLiteral("\u2026 (%1 characters)").arg(name.size());
}

} // namespace

// containerByType stores the addresses of this object's own members. That is why a move starts
// from this constructor and swap leaves the table alone: a table taken from another model would
// point into that model's containers.
NetData::NetData()
    : nodes(QStringLiteral("nodes")),
      edges(QStringLiteral("edges")),
      tBoxes(QStringLiteral("tBoxes")),
      assembledSubnets(QStringLiteral("assembledSubnets")),
      metaData(NetMetaData::instance()),
      containerByType{{Node, &nodes}, {Edge, &edges}, {AssembledSubnet, &assembledSubnets}, {TBox, &tBoxes}},
      typeKeys{Node, Edge, AssembledSubnet, TBox}
{
}

// Elements still held are destroyed here on the calling thread; only clear passes them to the
// disposal worker.
NetData::~NetData() = default;

NetData::NetData(NetData &&other) noexcept : NetData()
{
    swap(other);
}

NetData &NetData::operator=(NetData &&other) noexcept
{
    if (this != &other) {
        // The given-up model is left empty; our old contents go with `taken`.
        NetData taken(std::move(other));
        // The former contents of this model move into `taken` and are freed at the end of the
        // block, before the assignment returns.
        swap(taken);
    }
    return *this;
}

void NetData::swap(NetData &other) noexcept
{
    nodes.swapContents(other.nodes);
    edges.swapContents(other.edges);
    tBoxes.swapContents(other.tBoxes);
    assembledSubnets.swapContents(other.assembledSubnets);
}

void NetData::clear()
{
    // Freeing a large network map node by map node takes a good part of a
    // read; the disposal worker does it while the caller goes on.
    ModelDisposal::discard({&nodes, &edges, &tBoxes, &assembledSubnets});
}

NetData::EleType NetData::eleTypeOf(const QString &typeName) const
{
    if (metaData->isNodeType(typeName))
        return Node;
    if (metaData->isEdgeType(typeName))
        return Edge;
    if (metaData->isBoxType(typeName))
        return TBox;
    if (metaData->isSubassemblyType(typeName))
        return AssembledSubnet;
    return NoType;
}

// Ele becomes `const element &` or `element`, so one body serves both kinds of overload:
// std::forward copies in the first case and moves in the second.
template <typename Ele>
NetData::EleType NetData::fileElement(Ele &&ele, const QString *file, qint64 line, bool *replaced,
                                      bool tellReplaced, bool tellUnknown)
{
    // Both pointers lead into `ele` and must not be read once it has been forwarded.
    const QString *name = findPtr(ele, keyName);
    const QString *type = findPtr(ele, keyType);
    if (!name || !type)
        return NoType;

    const EleType kind = eleTypeOf(*type);
    // NoType has no entry in the table, so an unknown type is caught here and the kind returned
    // below is NoType.
    const auto slot = containerByType.find(kind);
    if (slot == containerByType.end()) {
        if (tellUnknown)
            qWarning().noquote() << QStringLiteral("NetData::addElement failed for %1 with unknown type %2!")
                                        .arg(quotedInput(*name), quotedInput(*type));
        return kind;
    }
    elements &container = *slot->second;

    if (!tellReplaced) {
        // Without its log lines a replacement needs no exception, whose
        // message lists both elements.
        const auto stored = container.find(*name);
        if (stored != container.end()) {
            if (replaced)
                *replaced = true;
            // Only the element is assigned, not its key: if "N1" is replaced by "n1", the entry
            // stays filed under "N1" while the element's own name reads "n1". The replacement in
            // the handler below behaves the same way.
            stored->second = std::forward<Ele>(ele);
            return kind;
        }
    }

    // The name is copied before the element may be moved away.
    std::pair<QString, element> entry(*name, std::forward<Ele>(ele));
    // The insertion doubles as the duplicate test: a name already filed makes insertUnique throw,
    // and the handler does the replacing.
    try {
        container.insertUnique(std::move(entry));
    } catch (const elements_insert_exception &) {
        // insertUnique leaves `entry` untouched when it throws.
        QDebug warning = qWarning();
        warning << "Overwriting existing element" << boundedName(entry.first);
        if (file)
            warning.noquote() << filePlace(*file, line).mid(1); // the stream put the blank
        if (replaced)
            *replaced = true;
        // The exception has shown that the name is present, so the pointer is not tested.
        // Assigning through it keeps the element's address, and pointers handed out earlier now
        // show the new element.
        element *stored = findPtr(container, entry.first);
        *stored = std::move(entry.second);
    }
    return kind;
}

NetData::EleType NetData::addElement(const element &ele)
{
    return fileElement(ele);
}

NetData::EleType NetData::addElement(element &&ele)
{
    return fileElement(std::move(ele));
}

NetData::EleType NetData::addElement(element &&ele, const QString &file, qint64 line, bool &replaced,
                                     bool tellReplaced, bool tellUnknown)
{
    // fileElement only sets the flag and never clears it; without this a reader that reuses one
    // variable would still see the true of an earlier line.
    replaced = false;
    return fileElement(std::move(ele), &file, line, &replaced, tellReplaced, tellUnknown);
}

std::pair<NetData::EleType, element *> NetData::findElement(const QString &name, int mask)
{
    for (const EleType kind : typeKeys) {
        // With mask 9 (Node and TBox), 9 & 2 is 0, so edges are skipped, while 9 & 8 is 8 and
        // boxes are searched. Mask 0 selects nothing.
        if ((mask & kind) != kind)
            continue;
        if (element *ele = findPtr(*containerByType.at(kind), name))
            return {kind, ele};
    }
    return {NoType, nullptr};
}

std::pair<NetData::EleType, const element *> NetData::findElement(const QString &name, int mask) const
{
    // The cast only reaches the shared search, which changes nothing; the element goes out as
    // const again.
    const auto found = const_cast<NetData *>(this)->findElement(name, mask);
    return {found.first, found.second};
}

element *NetData::getElement(const QString &name)
{
    return findElement(name, AllTypes).second;
}

const element *NetData::getElement(const QString &name) const
{
    return findElement(name, AllTypes).second;
}

void NetData::forEachElement(int mask, std::function<void(element &)> f)
{
    for (elements *container : containersOf(mask)) {
        for (auto &entry : *container)
            f(entry.second);
    }
}

std::vector<elements *> NetData::containersOf(int mask)
{
    std::vector<elements *> result;
    result.reserve(typeKeys.size());
    for (const EleType kind : typeKeys) {
        if ((mask & kind) == kind)
            result.push_back(containerByType.at(kind));
    }
    return result;
}

std::vector<const elements *> NetData::containersOf(int mask) const
{
    const std::vector<elements *> all = const_cast<NetData *>(this)->containersOf(mask);
    return std::vector<const elements *>(all.begin(), all.end());
}

double NetData::getOwnValue(const QString &key, const element &ele, bool absolute)
{
    return readValue(findPtr(ele, key), absolute);
}

double NetData::getValue(const QString &key, const element &ele, bool absolute) const
{
    // A key that is present decides the result even when its text is unusable: "abc" gives
    // noValue, not the mean of the end nodes.
    if (const QString *own = findPtr(ele, key))
        return readValue(own, absolute);

    // Both end nodes are looked up before any value is read.
    const QString &name1 = ele.at(keyNode1);
    const element &node1 = nodes.at(name1);
    const QString &name2 = ele.at(keyNode2);
    const element &node2 = nodes.at(name2);

    const double a = readValue(findPtr(node1, key), absolute);
    const double b = readValue(findPtr(node2, key), absolute);
    // One end without a value is enough to give noValue; the other end's value is not used alone.
    if (a < -1e20 || b < -1e20)
        return noValue;
    // With `absolute` this is the mean of the magnitudes: ends of -4 and 2 give 3, not 1.
    return (b + a) * 0.5;
}

void NetData::minMaxEdges(const QString &key, double &min, double &max, bool absolute) const
{
    // Both start values lie outside the range readValue accepts, so the first value found replaces
    // both, and min > max afterwards means that there was none.
    min = 1e30;
    max = -1e30;
    for (const auto &entry : edges) {
        // An edge that lacks the key and has a missing end node makes getValue throw; min and max
        // then cover only the edges visited before it.
        const double y = getValue(key, entry.second, absolute);
        if (y > -1e20) {
            min = std::min(min, y);
            max = std::max(max, y);
        }
    }
}

void NetData::minMaxNodes(const QString &key, double &min, double &max, bool absolute) const
{
    min = 1e30;
    max = -1e30;
    for (const auto &entry : nodes) {
        const double y = readValue(findPtr(entry.second, key), absolute);
        if (y > -1e20) {
            min = std::min(min, y);
            max = std::max(max, y);
        }
    }
}

void NetData::minMax(const QString &key, double &min, double &max, bool absolute) const
{
    if (metaData->isNodeFunction(key))
        minMaxNodes(key, min, max, absolute);
    else
        minMaxEdges(key, min, max, absolute);
}

QString NetData::nodeRole(const element &node)
{
    if (const QString *pset = findPtr(node, QStringLiteral("pset"))) {
        if (countsAsPositive(*pset))
            return rolePset;
    }
    const QString *setValue = nullptr;
    // The first key present decides, whatever its value: with powset "0" and qset "5" the qset is
    // not looked at and the node's type is returned.
    for (const char *key : {"powset", "qset", "mset"}) {
        setValue = findPtr(node, QLatin1String(key));
        if (setValue)
            break;
    }
    if (!setValue)
        return node.at(keyType);
    // A formula does not parse and reads 0 here, so "-(5)" is not negqset but passes on to the
    // next test and becomes a demand.
    if (setValue->toDouble() < 0)
        return roleNegqset;
    if (countsAsPositive(*setValue))
        return roleDemand;
    return node.at(keyType);
}

void NetData::getTypesAndLabels(QStringList &edgeTypes, QStringList &edgeLabels,
                                QStringList &otherTypes, QStringList &otherLabels)
{
    edgeTypes.clear();
    edgeLabels.clear();
    otherTypes.clear();
    otherLabels.clear();

    const NetMetaData *meta = NetMetaData::instance();
    const QStringList types = meta->getElementTypes();
    for (const QString &t : types) {
        if (meta->isEdgeType(t)) {
            edgeTypes << t;
            edgeLabels << pluralOf(longNameIn(meta->edgeTypes, t));
            continue;
        }
        // The three tests from here on do not exclude each other: a type that passes two of them
        // is listed twice. Type and label are appended together, so equal indexes in the two lists
        // belong together.
        if (meta->isSubassemblyType(t)) {
            otherTypes << t;
            otherLabels << pluralOf(longNameIn(meta->subassemblyTypes, t));
        }
        if (meta->isBoxType(t)) {
            otherTypes << t;
            otherLabels << pluralOf(longNameIn(meta->boxTypes, t));
        }
        if (meta->isNodeType(t)) {
            otherTypes << t;
            // These comparisons respect letter case; a type spelled otherwise takes its label from
            // the registry's long name.
            if (t == QLatin1String("node"))
                otherLabels << QStringLiteral("nodes: internal");
            else if (t == QLatin1String("supply"))
                otherLabels << QStringLiteral("nodes: supplies");
            else if (t == QLatin1String("special supply"))
                otherLabels << QStringLiteral("nodes: special supp");
            else if (t == QLatin1String("demand"))
                otherLabels << QStringLiteral("nodes: demands");
            else
                otherLabels << pluralOf(longNameIn(meta->nodeTypes, t));
        }
    }
}

QString pluralOf(const QString &label)
{
    if (label.isEmpty())
        return label;
    QString plural = label;
    // "supply" is cut to "suppl", grows to "supplie" and ends as "supplies"; "box" passes through
    // "boxe" to "boxes".
    if (plural.endsWith(QLatin1Char('y'))) {
        plural.chop(1);
        plural += QLatin1String("ie");
    }
    if (plural.endsWith(QLatin1Char('x')))
        plural += QLatin1Char('e');
    plural += QLatin1Char('s');
    return plural;
}
