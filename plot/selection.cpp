// The selection of one view and the rules by which picks and sub-networks
// change it.

#include "plot/selection.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"
#include "services/utilities.h"

#include <QElapsedTimer>
#include <QRegExp>
#include <QSet>

namespace {

const QString keyEchar = QStringLiteral("echar");
const QString keyCchar = QStringLiteral("cchar");
const QString keyDoSave = QStringLiteral("doSave");

// Adds or replaces one entry of a name-ordered map.
void put(Selection::EntryMap &map, const QString &name, elements::iterator entry)
{
    // A name already in the map keeps its stored key; just the iterator beside it is replaced.
    map.insert_or_assign(name, entry);
}

// The first entry of a name-ordered map not before `name`: the entry of
// that name when there is one, else where it would go.  A name after the
// last (as names met in the containers' order are) costs one comparison.
template <typename Map>
auto lowerBound(Map &map, const QString &name) -> decltype(map.end())
{
    // With "n7" as the last key, "n9" returns end() at once, which is also the right hint for
    // emplace_hint; "n3" goes on to the tree search.
    if (map.empty() || compareKeys(std::prev(map.end())->first, name) < 0)
        return map.end();
    return map.lower_bound(name);
}

// Tells whether a position from lowerBound() is the entry of `name` itself. The position must come
// from the same map and the same name: its key is then not before `name`, so one more comparison
// settles equality. With a position got another way, a smaller key would also count as a match.
template <typename Map, typename It>
bool holds(const Map &map, It at, const QString &name)
{
    return at != map.end() && compareKeys(name, at->first) >= 0;
}

} // namespace

// --- SelectedEdgeMap ----------------------------------------------------------

size_t CaseInsensitiveHash::operator()(const QString &name) const noexcept
{
    // FNV-1a over the case-folded UTF-16 units.  ASCII is folded in place;
    // a name with any other character is folded as a whole, as the
    // case-insensitive comparison does.
    auto hashUnits = [](const QChar *p, int n, bool fold) {
        size_t h = size_t(1469598103934665603ull);
        for (int i = 0; i < n; ++i) {
            ushort u = p[i].unicode();
            // The unsigned subtraction makes one test of the range A to Z: 'C' gives 2 and becomes
            // 'c', while '0' lies below 'A', wraps to a huge number and stays as it is.
            if (fold && unsigned(u) - 'A' < 26u)
                u += 'a' - 'A';
            h = (h ^ u) * size_t(1099511628211ull);
        }
        return h;
    };
    const QChar *p = name.constData();
    const int n = name.size();
    for (int i = 0; i < n; ++i) {
        // Both ways of hashing must agree for names that compare equal. The Kelvin sign (U+212A)
        // folds to a plain "k", so it has to give the hash that "K" gets from the ASCII way;
        // folding and then hashing without the ASCII step does that.
        if (p[i].unicode() >= 0x80) {
            const QString folded = name.toCaseFolded();
            return hashUnits(folded.constData(), folded.size(), false);
        }
    }
    return hashUnits(p, n, true);
}

// Keeps `ends` equal to the number of ends that the selected edges have at each node; an edge with
// both ends at one node counts twice there. The ends are read from the edge both when it is added
// and when it is removed, so they must not change while it is selected, or the counts drift.
void SelectedEdgeMap::countEnds(const element &edge, int delta)
{
    for (const QString *key : {&keyNode1, &keyNode2}) {
        const QString *node = findPtr(edge, *key);
        if (!node)
            continue;
        if (delta > 0) {
            ++ends[*node];
            continue;
        }
        // A count that falls to zero loses its entry, so a walk over the counts meets just the
        // nodes that still have a selected edge.
        const auto it = ends.find(*node);
        if (it != ends.end() && --it->second <= 0)
            ends.erase(it);
    }
}

// Adds the edge or, when the name is there already, points its entry at `entry`. The second part
// of the result is true for a new name only. Every path that changes the map also adjusts the end
// counts.
std::pair<SelectedEdgeMap::const_iterator, bool>
SelectedEdgeMap::insert_or_assign(const QString &name, elements::iterator entry)
{
    // Names arriving in container order land at the end of the map.
    if (map.empty() || map.key_comp()(std::prev(map.end())->first, name)) {
        const auto it = map.emplace_hint(map.end(), name, entry);
        countEnds(entry->second, +1);
        return {it, true};
    }
    const auto found = map.lower_bound(name);
    // lower_bound() gave the first key not before `name`; if `name` is not before that key either,
    // the two are equal.
    if (found != map.end() && !map.key_comp()(name, found->first)) {
        // The ends of the old edge are read through the stored iterator, so it must still be valid
        // here, and they are uncounted before it is overwritten. The same iterator again changes
        // nothing, which keeps the edge from being counted twice.
        if (found->second != entry) {
            countEnds(found->second->second, -1);
            found->second = entry;
            countEnds(entry->second, +1);
        }
        return {found, false};
    }
    const auto it = map.emplace_hint(found, name, entry);
    countEnds(entry->second, +1);
    return {it, true};
}

// Unlike insert_or_assign(), leaves an entry of that name untouched.
std::pair<SelectedEdgeMap::const_iterator, bool> SelectedEdgeMap::insert(const value_type &value)
{
    const auto found = map.find(value.first);
    if (found != map.end())
        return {found, false};
    return insert_or_assign(value.first, value.second);
}

SelectedEdgeMap::size_type SelectedEdgeMap::erase(const QString &name)
{
    const auto found = map.find(name);
    if (found == map.end())
        return 0;
    erase(const_iterator(found));
    return 1;
}

SelectedEdgeMap::const_iterator SelectedEdgeMap::erase(const_iterator position)
{
    // The ends must be uncounted first: after the erase, `position` no longer leads to the edge.
    countEnds(position->second->second, -1);
    return map.erase(position);
}

// Empties both tables together without following the stored iterators, so it does not depend on
// the edges they point to.
void SelectedEdgeMap::clear()
{
    map.clear();
    ends.clear();
}

int SelectedEdgeMap::endCount(const QString &node) const
{
    // Uses find() rather than the index operator, so that asking about a node adds no zero count.
    const auto it = ends.find(node);
    return it == ends.end() ? 0 : it->second;
}

// --- Selection ------------------------------------------------------------------

Selection::Selection(NetData *data)
    : data(data)
    , nodeCursor(data->nodes.end())
    , edgeCursor(data->edges.end())
    , boxCursor(data->tBoxes.end())
{
}

// Leaves the cursors and `current` alone; resetCursor() is what resets those.
void Selection::clear()
{
    selectedNodes.clear();
    selectedEdges.clear();
    selectedBoxes.clear();
    selectedSubnets.clear();
}

// The end() of a container stands for "no current element" in that cursor, and the other methods
// test for exactly that.
void Selection::resetCursor()
{
    nodeCursor = data->nodes.end();
    edgeCursor = data->edges.end();
    boxCursor = data->tBoxes.end();
    current.clear();
}

// The first cursor that is set wins, in the order node, edge, box; `current` answers when none is.
QString Selection::currentName() const
{
    if (nodeCursor != data->nodes.end())
        return nodeCursor->first;
    if (edgeCursor != data->edges.end())
        return edgeCursor->first;
    if (boxCursor != data->tBoxes.end())
        return boxCursor->first;
    return current;
}

bool Selection::currentHasCharacteristics() const
{
    const element *ele = nullptr;
    if (nodeCursor != data->nodes.end())
        ele = &nodeCursor->second;
    else if (edgeCursor != data->edges.end())
        ele = &edgeCursor->second;
    if (!ele)
        return false;
    // It is enough that one of the keys is present; its value is not looked at. A current box
    // counts as having none.
    return findPtr(*ele, keyEchar) || findPtr(*ele, keyCchar);
}

// Lists the selected edges, then nodes, then boxes whose type matches `pattern`, and `current`
// last. The pattern is searched for anywhere in the type without regard to case, so "pipe" also
// finds "LongPipe". A leading "noSubnets" leaves out `current`: "noSubnets|pipe" searches for
// "pipe", and "noSubnets" alone matches every type.
QStringList Selection::selectByType(QString pattern) const
{
    bool noSubnets = false;
    static const QString prefix = QStringLiteral("noSubnets");
    if (pattern.startsWith(prefix, Qt::CaseSensitive)) {
        noSubnets = true;
        pattern.remove(0, prefix.size());
        // The bar has to go too: left in place, "|pipe" would have an empty first alternative,
        // which matches any text.
        if (pattern.startsWith(QLatin1Char('|')))
            pattern.remove(0, 1);
    }
    const bool matchAll = pattern.isEmpty();
    const QRegExp rx(pattern, Qt::CaseInsensitive);
    // An invalid expression matches nothing.
    auto matches = [&](const QString &text) {
        if (matchAll)
            return true;
        return rx.isValid() && rx.indexIn(text) >= 0;
    };
    auto typeMatches = [&](const element &ele) {
        const QString *type = findPtr(ele, keyType);
        // An element without a type is matched as empty text, so an empty pattern still lists it.
        return matches(type ? *type : QString());
    };

    QStringList result;
    result.reserve(int(selectedEdges.size() + selectedNodes.size() + selectedBoxes.size()) + 1);
    for (const auto &entry : selectedEdges) {
        if (typeMatches(entry.second->second))
            result.append(QRegExp::escape(entry.first));
    }
    for (const auto &entry : selectedNodes) {
        if (typeMatches(entry.second->second))
            result.append(QRegExp::escape(entry.first));
    }
    for (const auto &entry : selectedBoxes) {
        if (typeMatches(entry.second->second))
            result.append(QRegExp::escape(entry.first));
    }
    // There is no element type to test for `current`, so the pattern is matched against the word
    // "subnet" instead.
    if (!noSubnets && !current.isEmpty() && matches(QStringLiteral("subnet")))
        result.append(current);
    return result;
}

// An element outside any sub-network is hidden by its own mark. One whose name has a "|" takes the
// mark of the assembled sub-network named by its first path prefix, and its own is not consulted;
// without such a sub-network it counts as visible. The presence of the key decides, whatever its
// value.
bool Selection::isHidden(const elements::value_type &entry) const
{
    const QString &name = entry.first;
    if (!name.contains(QLatin1Char('|')))
        return findPtr(entry.second, keyVisLayerHidden) != nullptr;
    const QStringList prefixes = subnetPathPrefixes(name);
    if (prefixes.isEmpty())
        return false;
    const element *outer = findPtr(data->assembledSubnets, prefixes.first());
    return outer && findPtr(*outer, keyVisLayerHidden);
}

bool Selection::nodeHasSelectedEdge(const QString &node) const
{
    return selectedEdges.endCount(node) > 0;
}

// An empty result does not replace `nameList`, so the names of the last non-empty selection
// outlive a deselection.
void Selection::refreshNames()
{
    const QStringList names = selectByType(QString());
    if (!names.isEmpty() && names != nameList)
        nameList = names;
}

// Applies one pick to the selection. A container's end() or an empty name means "not hit", and of
// several hits just the first counts, in the order name, node, edge, box. In Replace mode, picking
// something already selected keeps the whole selection: with n1 and n2 selected, picking n1 leaves
// both, while picking n3 leaves n3 alone.
void Selection::pick(elements::iterator nodeIt, elements::iterator edgeIt,
                     elements::iterator boxIt, QString name)
{
    const bool hasNode = nodeIt != data->nodes.end();
    const bool hasEdge = edgeIt != data->edges.end();
    const bool hasBox = boxIt != data->tBoxes.end();
    const bool hasName = !name.isEmpty();

    if (!hasNode && !hasEdge && !hasBox && !hasName) {
        // A pick that hits nothing deselects everything, except in RectangleToggle mode.
        if (mode != RectangleToggle)
            clear();
        return;
    }

    // Found positions stay valid: the selection is cleared below only when
    // none of them was found.
    auto nodeFound = hasNode ? lowerBound(selectedNodes, nodeIt->first) : selectedNodes.end();
    const bool nodeSelected = hasNode && holds(selectedNodes, nodeFound, nodeIt->first);
    // When the last selected edge sorts before this one, it cannot be selected, and one comparison
    // saves the search.
    const auto edgeFound = hasEdge && !selectedEdges.empty()
                                   && compareKeys(std::prev(selectedEdges.end())->first,
                                                  edgeIt->first) >= 0
                               ? selectedEdges.find(edgeIt->first)
                               : selectedEdges.end();
    const auto boxFound = hasBox ? selectedBoxes.find(boxIt->first) : selectedBoxes.end();
    const bool edgeSelected = edgeFound != selectedEdges.end();
    const bool boxSelected = boxFound != selectedBoxes.end();
    const bool nameSelected = hasName && selectedSubnets.count(name) != 0;
    if (mode == Replace && !nodeSelected && !edgeSelected && !boxSelected && !nameSelected) {
        clear();
        // The old position may have pointed at an entry that is gone now. The edge and box
        // positions were end() already, or the selection would not have been cleared.
        nodeFound = selectedNodes.end();
    }

    const bool toggle = mode == Toggle || mode == RectangleToggle;

    if (hasName) {
        if (toggle && nameSelected)
            selectedSubnets.erase(name);
        else
            selectedSubnets.insert(name);
        return;
    }

    if (hasNode) {
        if (toggle && nodeSelected) {
            // A node stays selected as long as a selected edge ends at it; toggling it has no
            // effect until that edge is deselected.
            if (!nodeHasSelectedEdge(nodeIt->first))
                selectedNodes.erase(nodeFound);
        } else if (!nodeSelected) {
            selectedNodes.emplace_hint(nodeFound, nodeIt->first, nodeIt);
        }
        return;
    }

    if (hasEdge) {
        const element &edge = edgeIt->second;
        if (toggle && edgeSelected) {
            // The edge must go first, so that the counts asked below no longer include it. With
            // edges n1-n2 and n2-n3 selected, toggling the first one off drops n1 but keeps n2,
            // which the second still uses.
            selectedEdges.erase(edgeFound);
            for (const QString *key : {&keyNode1, &keyNode2}) {
                const QString *end = findPtr(edge, *key);
                if (end && !nodeHasSelectedEdge(*end))
                    selectedNodes.erase(*end);
            }
        } else {
            if (!edgeSelected)
                selectedEdges.insert_or_assign(edgeIt->first, edgeIt);
            // The ends are looked up, never inserted: a missing one is not
            // selected.  One already selected keeps its entry.
            for (const QString *key : {&keyNode1, &keyNode2}) {
                const QString *end = findPtr(edge, *key);
                if (!end)
                    continue;
                const auto at = lowerBound(selectedNodes, *end);
                if (holds(selectedNodes, at, *end))
                    continue;
                const auto node = data->nodes.find(*end);
                // The key is the node's own name from the container, not the spelling the edge
                // uses.
                if (node != data->nodes.end())
                    selectedNodes.emplace_hint(at, node->first, node);
            }
        }
        return;
    }

    if (toggle && boxSelected)
        selectedBoxes.erase(boxFound);
    else if (!boxSelected)
        selectedBoxes.emplace(boxIt->first, boxIt);
}

// Takes out of the selection what has become hidden and returns whether anything went.
bool Selection::dropHidden()
{
    bool dropped = false;
    // The ends are gathered first and judged after all hidden edges are gone. If two hidden edges
    // share a node, the second would still count for it while the first is being erased.
    QStringList ends;
    for (auto it = selectedEdges.begin(); it != selectedEdges.end();) {
        if (!isHidden(*it->second)) {
            ++it;
            continue;
        }
        for (const QString *key : {&keyNode1, &keyNode2}) {
            if (const QString *end = findPtr(it->second->second, *key))
                ends << *end;
        }
        it = selectedEdges.erase(it);
        dropped = true;
    }
    for (const QString &end : qAsConst(ends)) {
        if (!nodeHasSelectedEdge(end))
            selectedNodes.erase(end);
    }
    // A hidden node goes here even when a visible selected edge ends at it.
    for (EntryMap *map : {&selectedNodes, &selectedBoxes}) {
        for (auto it = map->begin(); it != map->end();) {
            if (isHidden(*it->second)) {
                it = map->erase(it);
                dropped = true;
            } else {
                ++it;
            }
        }
    }
    for (auto it = selectedSubnets.begin(); it != selectedSubnets.end();) {
        const element *sub = findPtr(data->assembledSubnets, *it);
        // A sub-network is judged by its own mark; a name without an assembled element stays
        // selected.
        if (sub && findPtr(*sub, keyVisLayerHidden)) {
            it = selectedSubnets.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    return dropped;
}

void Selection::selectAll()
{
    // Starts from empty maps, which the end hints below rely on, and also leaves no element
    // current.
    clear();
    resetCursor();
    // The containers and the selection order their names alike, so each
    // name lands at the end of its map.
    for (auto it = data->nodes.begin(); it != data->nodes.end(); ++it) {
        if (!isHidden(*it))
            selectedNodes.emplace_hint(selectedNodes.end(), it->first, it);
    }
    selectedEdges.reserveEnds(data->nodes.size());
    for (auto it = data->edges.begin(); it != data->edges.end(); ++it) {
        if (!isHidden(*it))
            selectedEdges.insert_or_assign(it->first, it);
    }
    for (auto it = data->tBoxes.begin(); it != data->tBoxes.end(); ++it) {
        if (!isHidden(*it))
            selectedBoxes.emplace_hint(selectedBoxes.end(), it->first, it);
    }
    for (auto it = data->assembledSubnets.begin(); it != data->assembledSubnets.end(); ++it) {
        if (!isHidden(*it))
            selectedSubnets.emplace_hint(selectedSubnets.end(), it->first);
    }
}

// Brings the selection into line with the open and closed state of the sub-networks, given as path
// and flag. The order of the four steps matters: step 2 may drop end nodes that step 3 restores,
// and step 3 needs the edges as step 2 left them.
void Selection::selectSubnets(OpenMap open)
{
    const bool deselect =
        tarvoGeneralProps::get(QStringLiteral("subnet deselection to its nodes"))
        == QLatin1String("on");
    QElapsedTimer timer;
    timer.start();
    // Nodes of assembled sub-network elements that this update leaves alone;
    // compared with case.
    QSet<QString> keep;

    auto isOpen = [&](const QString &path) {
        const auto it = open.find(path);
        // A path missing from the map counts as closed.
        return it != open.end() && it->second;
    };

    // 1. Nodes inside closed sub-networks follow them.
    for (auto it = data->nodes.begin(); it != data->nodes.end(); ++it) {
        const QString &name = it->first;
        if (!name.contains(QLatin1Char('|')))
            continue; // in no sub-network: nothing changes
        const bool wasSelected = selectedNodes.count(name) != 0;
        bool s = wasSelected;
        bool decided = false;
        // Goes through the paths until a closed one decides. If P and Q are both closed and just Q
        // is selected, P sets `s` to false, but Q then selects the node all the same.
        for (const QString &p : splitPathPrefixes(name)) {
            if (isOpen(p))
                continue;
            // This test comes before the one for a selected sub-network, so a node of an assembled
            // one keeps its state, selected or not, unless its doSave is "false".
            if (findPtr(data->assembledSubnets, p)
                && !elementPropEquals(it->second, keyDoSave, QStringLiteral("false"))) {
                keep.insert(name);
                decided = true;
                break;
            }
            if (selectedSubnets.count(p) != 0) {
                put(selectedNodes, name, it);
                decided = true;
                break;
            }
            s = false;
        }
        if (decided)
            continue;
        // `s` is still true here when the node was selected and every path is open. Otherwise a
        // closed, unselected path cleared it, and the node is deselected only if the property asks
        // for it.
        if (s)
            put(selectedNodes, name, it);
        else if (wasSelected && deselect)
            selectedNodes.erase(name);
    }

    // 2. Edges inside closed sub-networks follow them.  As with a node, a
    // selected closed sub-network decides: the closed ones inside it are
    // selected by step 4 only afterwards, and must not deselect the edge
    // (and the end nodes that step 1 has just selected) in the meantime.
    for (auto it = data->edges.begin(); it != data->edges.end(); ++it) {
        const QString &name = it->first;
        if (!name.contains(QLatin1Char('|')))
            continue;
        for (const QString &p : splitPathPrefixes(name)) {
            if (isOpen(p))
                continue;
            if (selectedSubnets.count(p) != 0) {
                selectedEdges.insert_or_assign(name, it);
                break;
            }
            // The loop goes on after a deselection, so a later path that is closed and selected
            // puts the edge back, and step 3 brings its ends back with it.
            if (deselect && selectedEdges.count(name) != 0) {
                selectedEdges.erase(name);
                for (const QString *key : {&keyNode1, &keyNode2}) {
                    const QString *end = findPtr(it->second, *key);
                    // The ends go without asking whether another selected edge uses them; step 3
                    // selects those again.
                    if (end && !keep.contains(*end))
                        selectedNodes.erase(*end);
                }
            }
        }
    }

    // 3. The end nodes of every selected edge, when they exist and are not
    // left alone.  A node already selected stays as it is.
    auto selectEnd = [&](const QString &end) {
        if (selectedNodes.count(end) != 0)
            return;
        const auto node = data->nodes.find(end);
        if (node != data->nodes.end())
            put(selectedNodes, node->first, node);
    };
    if (keep.isEmpty()) {
        // Each end once, from the counts of the selected edges.
        for (const auto &end : selectedEdges.endCounts())
            selectEnd(end.first);
    } else {
        // The spelling an edge gives its end decides whether it is kept.
        for (const auto &entry : selectedEdges) {
            for (const QString *key : {&keyNode1, &keyNode2}) {
                const QString *end = findPtr(entry.second->second, *key);
                if (end && !keep.contains(*end))
                    selectEnd(*end);
            }
        }
    }

    // 4. A selected sub-network selects every sub-network inside it.  The
    // paths below S lie together in the open map's order; those added are
    // visited in their turn.
    for (auto s = selectedSubnets.begin(); s != selectedSubnets.end(); ++s) {
        // The bar keeps out names that merely begin alike: below "A" lie "A|B" and "A|B|C", but
        // not "AB".
        const QString below = *s + QLatin1Char('|');
        for (auto o = open.lower_bound(below); o != open.end(); ++o) {
            if (!o->first.startsWith(below, Qt::CaseInsensitive))
                break;
            // The order ignores case, so "a|x" may stand between "A|b" and "A|y"; it is passed
            // over without ending the walk. Whether a path is open does not matter here.
            if (o->first.startsWith(below, Qt::CaseSensitive))
                selectedSubnets.insert(o->first);
        }
    }

    TarvoMsg::debug(QStringLiteral("Selection::selectSubnets() took %1s")
                        .arg(double(timer.elapsed()) * 0.001));
}
