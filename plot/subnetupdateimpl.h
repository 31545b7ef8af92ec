#pragma once
// The real sub-network drawer of a view: keeps the update engine's records of
// the assembled sub-networks in step with the model and draws each opened
// (members shown in a coloured box) or closed (a symbol with pin lines, a
// state ring and a label).  Shared between the view controller and its update
// engine through a shared pointer.  GUI thread only.

#include "model/element.h"
#include "plot/netupdate.h"
#include "plot/subnetupdate.h"

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QSet>
#include <QPen>
#include <QString>

#include <map>

class QwtPlotItem;

class NetData;
class NetPlot;
class PlotSettings;
class Selection;

class SubnetUpdateImpl : public SubnetUpdate
{
public:
    // Stores the pointers (none owned), takes the model, its containers, the
    // record map, the plot and its settings from the engine, and reads the
    // six state colours.
    SubnetUpdateImpl(NetUpdate *update, Selection *selection, const QString *path);
    ~SubnetUpdateImpl() override;

    SubnetUpdateImpl(const SubnetUpdateImpl &) = delete;
    SubnetUpdateImpl &operator=(const SubnetUpdateImpl &) = delete;

    // --- drawer interface ---------------------------------------------------

    // Rebuilds (full) or refreshes the drawing of all sub-networks.
    void update_subnets(bool full) override;
    // Redraws one sub-network alone with its selection look.
    void updateSubnetSelection(QString name, bool full) override;
    // Labels, rings and label placement of the drawn sub-networks.
    void updateSubnetLabels() override;
    // Reads the view's table "svg_symbols.csv".
    void readSvgSymbols() override;
    void readSvgSymbols(const TextFileLines &table) override;

    // --- building and update ------------------------------------------------

    // Creates records and items for new sub-networks, removes vanished ones.
    void build_subnets();
    // The three update routines; each ends with updateSubnetLabels.
    void update_subnets_noRebuild(bool full);
    void update_subnets_old(bool full);
    void update_subnets_light();

    // --- pins, states and symbol files --------------------------------------

    // Pins, anchors, end points and states of the records of L (full), or
    // the previous values taken over from `records` (not full).
    void updatePins(bool full, SubnetRecordMap &L, SubnetRecordMap *records);
    // Counts the control states of the compressors and regulators inside.
    void controlMode(QString path, SubnetRecord &R);
    // State text, colour, summary lines and default icon of one record.
    void subnetStateSummary(QString path, SubnetRecord &R);
    // Pen of a pin line, coloured and sized like the edge.
    QPen pinPen(const element &edge);
    // Icons from the "svg_symbols.csv" table.
    void applySvgSymbolFiles(SubnetRecordMap &L);
    // Sub-assembly, constraints and icon of the SUB elements' records.
    void subnetIcon(SubnetRecordMap &L);

    // --- members --------------------------------------------------------------

    QColor flowColor;
    QColor pressureColor;
    QColor bypassColor;
    QColor maybeColor;
    QColor offColor;
    QColor unknownColor;
    QColor grey;
    QColor black;
    // Sub-network path -> SVG file, from "svg_symbols.csv".
    std::map<QString, QString, CaseInsensitiveLess> svgSymbols;
    NetUpdate *update;
    Selection *selection;
    // The view's working directory.
    const QString *path;
    NetData *data;
    elements *nodes;
    elements *edges;
    elements *tBoxes;
    elements *assembledSubnets;
    SubnetRecordMap *records;
    NetPlot *plot;
    PlotSettings *settings;

private:
    // What one update reads before it draws, and the items it made.
    struct Drawing;
    // Where a record's symbol or box lies on the canvas.
    struct SymbolBox;

    // The six state colours from the general settings, then grey and black.
    void readColors();
    // Members, extent, parents, children, symbol files, pins and states of
    // every sub-network into L (full), or the previous records' values.
    void structurePass(bool full, SubnetRecordMap &L);
    // Every record of L opened unless its previous record was closed; a
    // record inside a closed one closed.
    void passOpenFlags(SubnetRecordMap &L) const;
    // Sizes, selection look and pixel scale of this update; the selection
    // follows the records' open flags.
    void prepareDrawing(Drawing &d);
    // Sizes, selection look, pixel scale and visible area alone.
    void readDrawSettings(Drawing &d);
    // Size of a sub-network element's symbol by the "subassembly size" mode.
    double subnetSymbolSize(const Drawing &d, const element &sub) const;
    // The box of record R on the canvas: around its anchors when it is closed
    // and drawn plain (sub null), else around the centre of its extent.
    SymbolBox symbolBox(const Drawing &d, const SubnetRecord &R, const element *sub) const;
    // The frame of a record around the box, in the selection's pen and
    // brush when the record is selected.
    static void placeFrame(const Drawing &d, SubnetRecord &R, bool selected, double left,
                           double right, double bottom, double top, double z);
    // The filled area of an opened record over the box.
    static void placeArea(SubnetRecord &R, double left, double right, double bottom, double top);
    // The label of a record on its label marker and, with visOn and a shown
    // symbol marker, beside the symbol.
    void subnetLabel(const QString &path, SubnetRecord &R, bool visOn);
    // Places the shown labels of sub-network elements where the canvas is
    // free; ratio is the view's zoom ratio.
    void placeSubnetLabels(double ratio);
    // Draws the record at place i of n of the map L, opened or closed.
    void drawRecord(Drawing &d, SubnetRecordMap &L, const QString &path, SubnetRecord &R, int i,
                    int n);
    // The old routine's new items of one record, each attached.
    void makeOldItems(Drawing &d, SubnetRecord &R, const QString &path, double s, double centreX,
                      double centreY, double zFrame, double zLabel);
};

// What every routine reads once per call before it draws the records.
struct SubnetUpdateImpl::Drawing
{
    enum Routine { NoRebuild, Old, Light };
    Routine routine = NoRebuild;
    bool full = false;
    double typeSize = 0;
    int symbolPx = 0;
    double factor = 0.8;
    QString sizeMode;
    QPen selectionPen;
    QBrush selectionBrush;
    double xs = 0;
    double ys = 0;
    // The visible area: lower and upper bounds of the bottom and left axes.
    double xLow = 0, xHigh = 0, yLow = 0, yHigh = 0;
    // Whether a symbol file exists, asked once per file and call.
    QHash<QString, bool> fileExists;
    // Items the old routine made in this call.
    QSet<QwtPlotItem *> made;

    // Whether the file exists, asked of the file system once per call.
    bool exists(const QString &file);
};

// The box symbolBox computes, with the sizes it came from.
struct SubnetUpdateImpl::SymbolBox
{
    // Pixel extent of the record's members (width plus height).
    double extentPx = 0;
    // Size of the symbol: the type size, or the sub-network element's size.
    double size = 0;
    // Half size of the symbol in pixels: 1 when the members' extent is
    // smaller than the symbol.
    double s = 1.0;
    // Half width and half height of the symbol in plot units.
    double hw = 0, hh = 0;
    double left = 0, right = 0, bottom = 0, top = 0;
    // Whether the box is spanned by the anchors (closed and drawn plain).
    bool anchored = false;

    // Width plus height of the box in pixels.
    double spanPx(const Drawing &d) const
    {
        return (right - left) * d.xs + (top - bottom) * d.ys;
    }
};
