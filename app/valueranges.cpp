/*
 * Finds the smallest and largest value of each catalogued property in a network and widens both a
 * little. ValueRangeInput::fromModel first flattens the model into arrays of key positions and
 * property texts, and computeValueRanges then works on that copy alone, without going back to the
 * model. Keys are compared without regard to case, and a key counts either on nodes or, as an edge
 * function, on edges. Element i owns the entries from begin[i] up to begin[i + 1], and both steps
 * rely on that layout.
 */
#include "valueranges.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "model/netmetadata.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// The scans rely on this lying below -1e20: their comparisons with that bound are what skips it.
constexpr double noValue = NetData::noValue;

// A property text as the scans read it: noValue for no number or one
// outside +-1e20.
double readNumber(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    // Written as a negated range test so that NaN, which fails both comparisons, also becomes
    // noValue; the sort in parse needs values free of NaN.
    if (!ok || !(v > -1e20 && v < 1e20))
        return noValue;
    return v;
}

// The parsed values of one element, sorted by key position.
using Parsed = std::vector<std::pair<int, double>>;

// Binary search, so the range must be sorted by key position. An empty range gives null. A key
// with an unreadable text is still found, and the result then points to noValue.
const double *findValue(const std::pair<int, double> *first, const std::pair<int, double> *last,
                        int key)
{
    const auto it = std::lower_bound(first, last, key,
                                     [](const std::pair<int, double> &v, int k) { return v.first < k; });
    return it != last && it->first == key ? &it->second : nullptr;
}

void widen(double &lo, double &hi)
{
    lo -= valueRangeWidening(lo);
    hi += valueRangeWidening(hi);
}

} // namespace

double valueRangeWidening(double x)
{
    // Relative to the size of x, with a floor for values near zero: 200 gives 0.002, 0 gives
    // 1e-10. A property with one single value thus still gets a range of non-zero width.
    return std::max(1e-5, std::abs(x)) * 1e-5;
}

ValueRangeInput ValueRangeInput::fromModel(const NetData &model, const NetMetaData &catalogue)
{
    ValueRangeInput in;
    QHash<QString, int> keyByFolded;
    for (const auto &entry : catalogue.getPropLongNameMap()) {
        const QString folded = entry.second.toCaseFolded();
        auto it = keyByFolded.find(folded);
        // Properties whose keys differ only in case share one position, and the first spelling met
        // decides whether it is an edge function.
        if (it == keyByFolded.end()) {
            it = keyByFolded.insert(folded, int(in.keys.size()));
            in.keys.push_back(entry.second);
            in.keyIsEdgeFunction.push_back(catalogue.isEdgeFunction(entry.second) ? 1 : 0);
        }
        in.properties.emplace_back(entry.first, it.value());
    }

    // The elements share their key strings: a key is folded once per string.
    QHash<const QChar *, int> keyOfString;
    // The cache goes by the address of the string data, which holds only while the model's strings
    // stay alive and unchanged during the copy. Unknown keys are cached too, as -1.
    auto keyPosition = [&](const QString &key) {
        const auto cached = keyOfString.constFind(key.constData());
        if (cached != keyOfString.constEnd())
            return cached.value();
        const int position = keyByFolded.value(key.toCaseFolded(), -1);
        keyOfString.insert(key.constData(), position);
        return position;
    };
    auto take = [&](const element &ele, Values &into) {
        for (const auto &property : ele) {
            const int position = keyPosition(property.first);
            if (position >= 0)
                into.values.emplace_back(position, property.second);
        }
        // Pushed even for an element without any known key, so that begin stays in step with
        // nodeNames and edgeEnds.
        into.begin.push_back(int(into.values.size()));
    };

    in.nodeNames.reserve(model.nodes.size());
    for (const auto &node : model.nodes) {
        take(node.second, in.nodes);
        in.nodeNames.push_back(node.first);
    }
    auto endName = [](const element &edge, const QString &endKey) {
        const QString *name = findPtr(edge, endKey);
        return name ? *name : QString();
    };
    in.edgeEnds.reserve(model.edges.size());
    for (const auto &edge : model.edges) {
        take(edge.second, in.edges);
        in.edgeEnds.emplace_back(endName(edge.second, keyNode1), endName(edge.second, keyNode2));
    }
    return in;
}

// Returns false when cancelled. Stopped inside a scan, it leaves `out` untouched; a cancel seen
// only at the end returns false with `out` already filled.
bool computeValueRanges(const ValueRangeInput &in, ValueRangeMaps &out,
                        const std::atomic<bool> *cancel)
{
    auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    const int keyCount = int(in.keys.size());
    // Inverted start values: a key without any usable value keeps lo above hi, even after the
    // widening.
    std::vector<double> lo(keyCount, 1e30);
    std::vector<double> hi(keyCount, -1e30);

    // Nodes: the node scan of every key that is no edge function; the parsed
    // values stay for the edges' means.
    auto parse = [](const ValueRangeInput::Values &v) {
        Parsed parsed;
        parsed.reserve(v.values.size());
        const int elements = int(v.begin.size()) - 1;
        for (int i = 0; i < elements; ++i) {
            const auto first = parsed.size();
            for (int j = v.begin[i]; j < v.begin[i + 1]; ++j)
                parsed.emplace_back(v.values[j].first, readNumber(v.values[j].second));
            // Sorts only this element's slice, so the offsets in begin fit the parsed values as
            // well.
            std::sort(parsed.begin() + first, parsed.end());
        }
        return parsed;
    };
    const Parsed nodeValues = parse(in.nodes);
    const int nodeCount = int(in.nodes.begin.size()) - 1;
    for (int i = 0; i < nodeCount; ++i) {
        if ((i & 4095) == 0 && cancelled())
            return false;
        for (int j = in.nodes.begin[i]; j < in.nodes.begin[i + 1]; ++j) {
            const auto &v = nodeValues[j];
            // Node values of an edge function do not enter its range themselves; they serve only
            // the means below.
            if (in.keyIsEdgeFunction[v.first] || !(v.second > -1e20))
                continue;
            lo[v.first] = std::min(lo[v.first], v.second);
            hi[v.first] = std::max(hi[v.first], v.second);
        }
    }

    // Edges: the edge scan of every edge function; an edge without the key
    // takes the mean of its end nodes' values.
    std::vector<int> edgeKeys;
    for (int k = 0; k < keyCount; ++k) {
        if (in.keyIsEdgeFunction[k])
            edgeKeys.push_back(k);
    }
    const Parsed edgeValues = parse(in.edges);
    auto nodeRange = [&](int node) {
        // An unknown or empty end name (-1) gives an empty range, in which findValue finds
        // nothing.
        return node < 0 ? std::make_pair(nodeValues.data(), nodeValues.data())
                        : std::make_pair(nodeValues.data() + in.nodes.begin[node],
                                         nodeValues.data() + in.nodes.begin[node + 1]);
    };
    // The model finds node names without regard to case.
    QHash<QString, int> nodeByName;
    nodeByName.reserve(int(in.nodeNames.size()));
    for (int i = 0; i < int(in.nodeNames.size()); ++i)
        nodeByName.insert(in.nodeNames[i].toCaseFolded(), i);
    auto nodeOf = [&nodeByName](const QString &name) {
        return name.isEmpty() ? -1 : nodeByName.value(name.toCaseFolded(), -1);
    };
    const int edgeCount = int(in.edges.begin.size()) - 1;
    for (int i = 0; i < edgeCount; ++i) {
        if ((i & 4095) == 0 && cancelled())
            return false;
        const auto *own = edgeValues.data() + in.edges.begin[i];
        const auto *ownEnd = edgeValues.data() + in.edges.begin[i + 1];
        const auto end1 = nodeRange(nodeOf(in.edgeEnds[i].first));
        const auto end2 = nodeRange(nodeOf(in.edgeEnds[i].second));
        for (const int k : edgeKeys) {
            double y = noValue;
            // An edge's own entry takes precedence even when unreadable: y is then noValue and no
            // mean is formed.
            if (const double *v = findValue(own, ownEnd, k)) {
                y = *v;
            } else {
                const double *a = findValue(end1.first, end1.second, k);
                const double *b = findValue(end2.first, end2.second, k);
                // Both ends need a usable value. With 3 and 5 at the ends the edge counts as 4,
                // and the range sees only that 4.
                if (a && b && !(*a < -1e20 || *b < -1e20))
                    y = (*b + *a) * 0.5;
            }
            if (y > -1e20) {
                lo[k] = std::min(lo[k], y);
                hi[k] = std::max(hi[k], y);
            }
        }
    }

    for (const auto &property : in.properties) {
        double l = lo[property.second];
        double h = hi[property.second];
        widen(l, h);
        out.userMinValues[property.first] = l;
        out.userMaxValues[property.first] = h;
        out.absValues[property.first] = false;
        out.dataMinValues[property.first] = l;
        out.dataMaxValues[property.first] = h;
    }
    return !cancelled();
}
