#pragma once
// The network model: one whole network as four element containers, one per
// kind of element, and a table from kind to container.
//
// A model is moved by exchanging its contents and never copied; its table
// always refers to its own containers.  Element pointers handed out stay valid
// until the model is cleared, swapped or destroyed (a replacement by
// addElement overwrites the element in place).
//
// Numeric values: a value text is a number when QString::toDouble succeeds
// and the number lies strictly between -1e20 and 1e20.  Anything else reads as
// the marker -1e30 ("no value"); callers treat a result > -1e20 as a value.
//
// Thread safety: the reading operations change nothing and may run on any
// thread while no thread changes the model.  No operation takes a lock but
// clear, which queues the old elements for the disposal worker.

#include "element.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class NetMetaData;

class NetData
{
public:
    // Kind of element, also used as a bit mask of kinds.
    enum EleType : qint32 {
        NoType = 0,
        Node = 1,
        Edge = 2,
        AssembledSubnet = 4,
        TBox = 8,
        AllTypes = 15
    };

    // "No value" marker of the value operations.
    static constexpr double noValue = -1e30;

    // Empty containers "nodes", "edges", "tBoxes", "assembledSubnets"; the
    // first model of the process creates the catalogue.
    NetData();
    virtual ~NetData();

    // Moving is construction of an empty model followed by swap.
    NetData(NetData &&other) noexcept;
    NetData &operator=(NetData &&other) noexcept;
    NetData(const NetData &) = delete;
    NetData &operator=(const NetData &) = delete;

    // Exchanges the elements of the four containers with `other`; names,
    // catalogue pointer, table and key list stay with their model.
    void swap(NetData &other) noexcept;

    // Empties the four containers.  Their elements are handed to the
    // disposal worker (model/modeldisposal.h), which frees them after the
    // call: nothing may keep using them.
    void clear();

    // Files the element by its "type" into the container of its kind and
    // returns the kind; NoType (nothing stored) when "name" or "type" is
    // missing (silently) or the type is unknown (warning line).  A duplicate
    // name (any letter case) replaces the stored element and logs it.
    EleType addElement(const element &ele);
    EleType addElement(element &&ele);
    // As above, for a reader: the log line of a replacement ends with
    // " (FILE:LINE)" of the line that gave the element, and `replaced` tells
    // whether the element took the place of one of the same name.  With
    // `tellReplaced` false a replacement, with `tellUnknown` false an unknown
    // type is not logged (the reader has told enough of them).
    EleType addElement(element &&ele, const QString &file, qint64 line, bool &replaced,
                       bool tellReplaced = true, bool tellUnknown = true);

    // Kind of an element type name: node, edge, box, sub-assembly (the first
    // test of the catalogue that holds), else NoType.
    EleType eleTypeOf(const QString &typeName) const;

    // First container (nodes, edges, assembled sub-networks, boxes) selected
    // by `mask` that holds `name`: (kind, element), or (NoType, nullptr).
    // A kind is selected when all its bits are set in the mask.
    std::pair<EleType, element *> findElement(const QString &name, int mask = AllTypes);
    std::pair<EleType, const element *> findElement(const QString &name, int mask = AllTypes) const;

    // Element of that name in nodes, else edges, assembledSubnets, tBoxes;
    // nullptr when none.
    element *getElement(const QString &name);
    const element *getElement(const QString &name) const;

    // Calls `f` for every element of the selected containers (order as
    // findElement, then name order).  `f` may change the element but must
    // not insert or erase.  An empty `f` throws std::bad_function_call at the
    // first element.
    void forEachElement(int mask, std::function<void(element &)> f);

    // The selected containers in the order nodes, edges, assembledSubnets,
    // tBoxes.
    std::vector<elements *> containersOf(int mask);
    std::vector<const elements *> containersOf(int mask) const;

    // The element's value of `key`, or the mean of the values at its end
    // nodes when the element lacks the key.  Throws element_out_of_range /
    // elements_out_of_range when then "node1"/"node2" or a node is missing.
    double getValue(const QString &key, const element &ele, bool absolute = false) const;
    // The element's own value of `key`, or noValue.
    static double getOwnValue(const QString &key, const element &ele, bool absolute = false);

    // Smallest and largest value of `key` (min 1e30 / max -1e30 when none).
    void minMaxEdges(const QString &key, double &min, double &max, bool absolute = false) const;
    void minMaxNodes(const QString &key, double &min, double &max, bool absolute = false) const;
    // minMaxNodes for a node function of the catalogue, else minMaxEdges.
    void minMax(const QString &key, double &min, double &max, bool absolute = false) const;

    // Drawing role of a node: "pset", "negqset", "demand" or its "type"
    // (throws element_out_of_range when the type is needed and missing).
    static QString nodeRole(const element &node);

    // Element types of the catalogue with their plural display labels, for
    // the view settings dialog.
    static void getTypesAndLabels(QStringList &edgeTypes, QStringList &edgeLabels,
                                  QStringList &otherTypes, QStringList &otherLabels);

    elements nodes;
    elements edges;
    elements tBoxes;
    elements assembledSubnets;
    NetMetaData *metaData;
    // Always this model's own containers: 1 nodes, 2 edges,
    // 4 assembledSubnets, 8 tBoxes.
    std::map<EleType, elements *> containerByType;
    // 1, 2, 4, 8.
    std::vector<EleType> typeKeys;

private:
    template <typename Ele>
    EleType fileElement(Ele &&ele, const QString *file = nullptr, qint64 line = 0,
                        bool *replaced = nullptr, bool tellReplaced = true, bool tellUnknown = true);
};

inline NetData::EleType operator|(NetData::EleType a, NetData::EleType b)
{
    return NetData::EleType(qint32(a) | qint32(b));
}

inline void swap(NetData &a, NetData &b) noexcept { a.swap(b); }

// English plural of a label: trailing "y" -> "ies", trailing "x" -> "xes",
// else an appended "s"; an empty label stays empty.
QString pluralOf(const QString &label);
