#pragma once
// The sub-network drawer of a view and the drawing record of one assembled
// sub-network.
//
// An assembled sub-network is the group of elements whose names share a path
// prefix ("A|B|k7" lies in "A|B", which lies in "A").  The plot draws each
// either opened (members shown, with a coloured box) or closed (members
// hidden, a symbol in their place with dashed pin lines, a state ring and a
// label).  SubnetUpdate is the interface through which a view drives that
// drawing; SubnetUpdateNullImpl draws nothing.
//
// Ownership of a record's plot items: createItems attaches them to the plot;
// the update routines delete them when the record goes away, and when the
// plot goes first its item dictionary deletes them.  Records are copied by
// value between maps during an update; the copies share the item pointers, so
// destroying or copying a record deletes nothing.

#include "model/element.h"
#include "services/fileaccess.h"

#include <QColor>
#include <QMap>
#include <QPen>
#include <QString>
#include <QStringList>
#include <QList>
#include <QtGlobal>

class NetSVGMarker;
class QwtPlot;
class QwtPlotCurve;
class QwtPlotMarker;

class SubnetUpdate
{
public:
    virtual ~SubnetUpdate();
    // Rebuilds (full) or refreshes the drawing of all sub-networks.
    virtual void update_subnets(bool full) = 0;
    // The selection look of one sub-network.
    virtual void updateSubnetSelection(QString name, bool full) = 0;
    // Symbols' labels, rings and label placement.
    virtual void updateSubnetLabels() = 0;
    // Reads the table of sub-network SVG files.
    virtual void readSvgSymbols() = 0;
    // The same with the table read before (an opening reads it before the
    // network on screen is replaced): readTextFileLines of svgSymbolsFile.
    virtual void readSvgSymbols(const TextFileLines &table) = 0;

    // The table of sub-network SVG files of a view whose working directory
    // is `dir`.
    static QString svgSymbolsFile(const QString &dir);
};

// The drawer of a view without sub-network drawing, and the update engine's
// first drawer: every operation returns at once.
class SubnetUpdateNullImpl : public SubnetUpdate
{
public:
    void update_subnets(bool full) override;
    void updateSubnetSelection(QString name, bool full) override;
    void updateSubnetLabels() override;
    void readSvgSymbols() override;
    void readSvgSymbols(const TextFileLines &table) override;
};

// The drawing record of one sub-network, kept by the update engine by path.
struct SubnetRecord
{
    QString name; // the sub-network's path
    // Extent box in plot coordinates; starts inverted so the first point sets it.
    double xMin = 1e30;
    double yMin = 1e30;
    double xMax = -1e30;
    double yMax = -1e30;
    bool open = false; // drawn opened (members shown)
    // Box of a closed plain sub-network's symbol (x1, y1, x2, y2); while pins
    // are collected x1 and y1 hold the sums of the pin positions.
    double anchor[4] = {0.0, 0.0, 0.0, 0.0};
    QwtPlotCurve *frameCurve = nullptr; // rectangle around the drawn box
    QwtPlotCurve *areaCurve = nullptr;  // filled box of an opened sub-network
    QwtPlotMarker *labelMarker = nullptr;
    QwtPlotMarker *symbolMarker = nullptr; // ellipse of a closed plain sub-network
    QString cbInfo;                        // shown under "CB_info:"
    QStringList nodes;                     // nodes lying directly in it
    QStringList edges;                     // edges lying directly in it
    QStringList summary;                   // state summary lines
    QColor color;                          // state colour with the sub-network alpha
    QString mainElement;                   // the edge bearing the sub-network's name
    // Control states of the compressors ("c-") and regulators ("r-") inside.
    QMap<QString, int> stateCounters = defaultStateCounters();
    QString parent;       // enclosing sub-network, empty at top level
    QStringList children; // directly enclosed sub-networks
    QString icon;         // SVG file of the closed symbol
    NetSVGMarker *svgMarker = nullptr;
    QString subassembly; // "variant" of the SUB element; empty for a plain one
    QString constraints; // "constraints" of the SUB element
    qint32 rotationMode = 0;
    double pinFlow = 0.0;
    QString state; // "unknown", "BP", "FlowCtrl", "PressCtrl" or "OFF"
    double svgP1[2] = {0.0, 0.0};
    double svgP2[2] = {0.0, 0.0};
    QStringList pins;     // outside nodes through which it connects
    QStringList pinInner; // per pin of a plain sub-network, the inside node
    QList<QPen> pinPens;
    QList<QwtPlotCurve *> pinCurves; // one dashed line per pin
    QString entry;                   // the "entry for control" node
    QString exit;                    // the "exit for control" node

    // Sets `name` and makes, hidden and attached to `plot`: frameCurve,
    // areaCurve, labelMarker, symbolMarker, svgMarker, then one curve per
    // entry of `pins` appended to pinCurves.  Meant for a record without
    // items; stores nothing else and deletes nothing.
    void createItems(const QString &name, QwtPlot *plot, const QStringList &pins);
    // Hides symbolMarker, frameCurve, areaCurve, labelMarker, with withPins
    // the pin curves, then svgMarker; null items are skipped, items stay
    // attached.
    void hideItems(bool withPins);
    // The information text: name, subassembly, constraints, state, main
    // element, pins, entry, exit, summary and the CB_info part.
    QString toolTipText() const;

    // The ten counters "c-flow" ... "r-off", each 0.
    static QMap<QString, int> defaultStateCounters();
};

// Whether the layers hide the sub-network `path`: its element among the
// assembled sub-networks carries "vis.layerhidden"; or, for a plain
// sub-network (no such element, its members take no part in layers), it has
// pins and every pin node carries it; or the sub-network around it is
// hidden so.  `records` is the view's map of drawing records by path (any
// letter case).
bool isSubnetLayerHidden(const std::map<QString, SubnetRecord, CaseInsensitiveLess> &records,
                         const QString &path, const elements &assembled, const elements &nodes);
