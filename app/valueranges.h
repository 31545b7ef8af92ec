#pragma once
// The value ranges of every catalogued property over a network, computed from
// a snapshot that the GUI thread takes of the model, so that the computation
// may run on any thread while the model changes or goes.
//
// The snapshot keeps, per element, the texts of the catalogued properties it
// holds (shared copies) and, per edge, the positions of its end nodes.  The
// computation makes one pass over the nodes and one over the edges and gives
// for each property the same range as the plain scans of the model
// (NetData::minMaxEdges for an edge function of the catalogue, else
// NetData::minMaxNodes, without absolute values), widened.

#include <QString>

#include <atomic>
#include <map>
#include <utility>
#include <vector>

class NetData;
class NetMetaData;

struct ValueRangeInput
{
    // Takes the snapshot; GUI thread (or whoever owns the model).
    static ValueRangeInput fromModel(const NetData &model, const NetMetaData &catalogue);

    // One entry per long name of the catalogue: its key's position in keys.
    std::vector<std::pair<QString, int>> properties;
    // The distinct keys (letter case ignored) and whether each is an edge
    // function of the catalogue.
    std::vector<QString> keys;
    std::vector<char> keyIsEdgeFunction;

    // The catalogued values of element i are values[begin[i]] ..
    // values[begin[i + 1] - 1], as (key position, text).
    struct Values
    {
        std::vector<std::pair<int, QString>> values;
        std::vector<int> begin{0};
    };
    Values nodes;
    Values edges;
    // Node names in the model's order, and the end-node names of edge i
    // (empty when the edge names none); the computation finds the nodes.
    std::vector<QString> nodeNames;
    std::vector<std::pair<QString, QString>> edgeEnds;
};

// The five range maps of the Configure Draw dialog, keyed by long name.
struct ValueRangeMaps
{
    std::map<QString, double> userMinValues;
    std::map<QString, double> userMaxValues;
    std::map<QString, bool> absValues;
    std::map<QString, double> dataMinValues;
    std::map<QString, double> dataMaxValues;
};

// The widened ranges of every property of the input: user and data ranges
// equal, absolute-value flags false.  Returns false, with the maps
// incomplete, when `cancel` was set meanwhile (checked every few thousand
// elements).
bool computeValueRanges(const ValueRangeInput &input, ValueRangeMaps &out,
                        const std::atomic<bool> *cancel = nullptr);

// The margin of a widened range on a side with value x: a relative 1e-5, at
// least 1e-10.
double valueRangeWidening(double x);
