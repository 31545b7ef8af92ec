#pragma once
// The registry of a plot's items by element name.
//
// Every element of a drawn network has up to five plot items: a curve (an
// edge's line), a symbol marker (a node's symbol), an SVG marker, a label
// marker and an arrow marker, kept in one PlotItemRecord per element name
// together with the element's state "on" or "off".  An edge's arrow is made
// when first asked for (PlotItemArrow): most arrows of a large network are
// never shown.  Names compare without regard to case ("Pipe1" and "PIPE1"
// are one record); a lookup allocates nothing.  Beside the per-element
// items the registry owns the item that draws the selection-highlight outlines
// ("extra items") and
// the rubber band of the rectangle selection.
//
// Items are made with Legend, AutoScale and ScaleInterest off and their z set
// before they are attached, so attaching and drawing cost no per-item walk of
// the plot; clear() deletes the items in the plot's item order.
//
// Operations by name on an element without a record do nothing and give
// false or 0; only record(), the get-or-create operations and the two state
// setters make records.  GUI thread only.

#include "plot/symbolmarker.h"

#include <QBrush>
#include <QHash>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QString>

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <vector>

class NetMarker;
class NetSVGMarker;
class QwtPlot;
class QwtPlotCurve;
class QwtPlotItem;
class QwtPlotMarker;
class SelectionOutlines;

class PlotItems;
class QwtText;

// What an edge's flow arrow will be once it is made: the arrow of every
// edge is due from the edges' first update, but the marker is made and
// attached only when something asks for it (most arrows of a large network
// are never shown).
struct PlotItemDueArrow
{
    PlotItems *owner = nullptr;
    QPointF value;
    QPointF endPoint1;
    QPointF endPoint2;
    int size = 0;
    qint32 rotationMode = 0;
};

// The flow arrow of an edge: a NetMarker that is made, hidden, when first
// used as one.  As a truth value it says whether the edge has an arrow,
// made or due, without making it.
class PlotItemArrow
{
public:
    // The arrow, made and attached first when it was due; null without
    // arrow.
    NetMarker *get() const;
    operator NetMarker *() const { return get(); }
    NetMarker *operator->() const { return get(); }
    explicit operator bool() const { return m_marker || m_due; }
    // The arrow when it is made already, else null; makes nothing.
    NetMarker *made() const { return m_marker; }
    // The arrow's NetMarker::rotationMode, made or due; 0 without arrow.
    qint32 rotationMode() const;

private:
    friend class PlotItems;
    mutable NetMarker *m_marker = nullptr;
    mutable PlotItemDueArrow *m_due = nullptr;
};

// The label of an element: a QwtPlotMarker that is made, hidden, when first
// used as one.  Until then the label is due: its place, z and sequence are
// kept, and its text is computed when it is made, from the element as it is
// then.  As a truth value it says whether the element has a label, made or
// due, without making it.
class PlotItemLabel
{
public:
    // The label, made and attached first when it was due; null without
    // label.
    QwtPlotMarker *get() const;
    operator QwtPlotMarker *() const { return get(); }
    QwtPlotMarker *operator->() const { return get(); }
    explicit operator bool() const { return m_marker || m_owner; }
    // The label when it is made already, else null; makes nothing.
    QwtPlotMarker *made() const { return m_marker; }
    bool isDue() const { return !m_marker && m_owner; }
    // Takes that marker (or none) as the made label, in place of a due one;
    // deletes nothing.
    PlotItemLabel &operator=(QwtPlotMarker *marker)
    {
        *this = PlotItemLabel();
        m_marker = marker;
        return *this;
    }
    PlotItemLabel() = default;
    PlotItemLabel(const PlotItemLabel &) = default;
    PlotItemLabel &operator=(const PlotItemLabel &) = default;
    // Labels of one z lie in the plot's item list in the order of this
    // number: the order in which they were first asked for.
    quint64 sequence() const { return m_sequence; }

private:
    friend class PlotItems;
    mutable QwtPlotMarker *m_marker = nullptr;
    // Set while the label is due.
    mutable PlotItems *m_owner = nullptr;
    QString m_name;
    QPointF m_value;
    double m_z = 150.0;
    quint64 m_sequence = 0;
};

// The items of one element.  The registry owns the items; copying or
// destroying a record deletes nothing.  (An arrow that is due is made
// through the registry's own record; a copy of the record must not be asked
// for it.)
struct PlotItemRecord
{
    SymbolMarker *symbol = nullptr;  // node symbol, z 100
    PlotItemLabel label;             // label, z 150 (edges place theirs at 200)
    NetSVGMarker *svg = nullptr;     // SVG symbol, z 100
    QwtPlotCurve *curve = nullptr;   // the element's line
    PlotItemArrow arrow;             // flow arrow of an edge, z 30
    // "on" or "off"; an element whose name contains "|" is drawn only while
    // its record is "on".
    QString state = QStringLiteral("on");
};

// Hash and equality of element names without regard to case; neither
// allocates.
struct PlotItemNameHash
{
    std::size_t operator()(const QString &name) const noexcept;
    std::size_t operator()(QStringView name) const noexcept;
};

struct PlotItemNameEqual
{
    bool operator()(const QString &a, const QString &b) const noexcept
    {
        return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
    }
};

#ifdef __GLIBCXX__
// Element names of one network often share their length and differ in few
// characters: the registry's map keeps each name's hash, so that a lookup
// compares names only when their hashes agree.
template <>
struct std::__is_fast_hash<PlotItemNameHash> : std::false_type
{
};
#endif

class PlotItems
{
public:
    explicit PlotItems(QwtPlot *plot);
    // Deletes the rubber band, the extra items and every record's items.
    ~PlotItems();
    PlotItems(const PlotItems &) = delete;
    PlotItems &operator=(const PlotItems &) = delete;

    // Attaches the item to `plot`; without a plot the debug line
    // " !!! warning: plot not known" and nothing is attached.
    void attach(QwtPlotItem *item);

    // Deletes every item of every record and all records; extra items and
    // rubber band stay.  Debug line "PlotItems::clear() took" and the
    // milliseconds.  Always true.
    bool clear();
    // Removes the element's record and deletes its items; true when there
    // was one.
    bool remove(const QString &name);
    // The element's record or null.
    PlotItemRecord *find(const QString &name);
    const PlotItemRecord *find(const QString &name) const;
    // The element's record, made (state "on", no items) when missing.
    PlotItemRecord &record(const QString &name);

    // Get-or-create: an existing item is returned untouched unless `rebuild`
    // is set, which deletes it first; a new item is made and attached.
    // Symbol marker: a QwtPlotMarker (a SymbolMarker), z 100, hidden.
    SymbolMarker *symbolMarker(const QString &name, bool rebuild = false);
    // Label marker at (x, y) with that z, hidden.
    QwtPlotMarker *labelMarker(const QString &name, double x, double y, double z, bool rebuild);
    // Label marker at (0, 0) with z 150, hidden.
    QwtPlotMarker *labelMarker(const QString &name, bool rebuild = false);
    // SVG marker, z 100, hidden, showing `file` or, when that is empty, the
    // network symbol of `type` (lower case) among the embedded symbols.
    NetSVGMarker *svgMarker(const QString &name, const QString &type, bool rebuild = false,
                            const QString &file = QString());
    // The element's line, shown.
    QwtPlotCurve *curve(const QString &name, bool rebuild = false);
    // The same three on a record found or made already (for passes over
    // every element).
    SymbolMarker *symbolMarker(PlotItemRecord &record, bool rebuild);
    NetSVGMarker *svgMarker(PlotItemRecord &record, const QString &type, bool rebuild,
                            const QString &file);
    QwtPlotCurve *curve(PlotItemRecord &record, bool rebuild);
    // Arrow marker, hidden: a black right-pointing triangle size x size
    // pixels; size -1 gives a marker without symbol that is not attached.
    NetMarker *arrowMarker(const QString &name, bool rebuild, int size);
    // Makes the record's arrow due, as arrowMarker with that size (not -1)
    // followed by setting the rotation mode, end points and value would
    // make it, or brings an arrow that is due already to those; an arrow
    // made already is left alone (false).  The marker is made when first
    // asked for (PlotItemArrow::get), attached then after the items of z 30
    // and below, as an arrow made now would be among the arrows.
    bool setDueArrow(PlotItemRecord &record, int size, qint32 rotationMode, const QPointF &endPoint1,
                     const QPointF &endPoint2, const QPointF &value);
    // Makes the due arrows of those records at once: one pass over the
    // plot's item list for all of them instead of one move of its tail per
    // arrow.
    void makeDueArrows(const std::vector<PlotItemRecord *> &records);

    // Makes the record's label due, as labelMarker with that place, z and
    // `rebuild` would make it, or leaves a label made already alone
    // (false).  A due label keeps its place unless `rebuild` is set.
    bool setDueLabel(PlotItemRecord &record, const QString &name, const QPointF &value, double z,
                     bool rebuild);
    // Makes the due labels of those records at once: one pass over the
    // plot's item list for all of them.  Each lands among the labels of its
    // z in the order of their sequence.
    void makeDueLabels(const std::vector<PlotItemRecord *> &records);
    // Computes the text of a label when it is made, from the element's name
    // and the label's z.  Without it a label is made with no text.
    std::function<void(const QString &name, double z, QwtText &text)> labelText;
    // Who set labelText (cleared by it when it goes).
    const void *labelTextOwner = nullptr;

    // Delete one item of a record and clear its pointer.
    void deleteLabel(PlotItemRecord &record);
    void deleteArrow(PlotItemRecord &record);
    void deleteSvgMarker(PlotItemRecord &record);

    bool hasLabel(const QString &name) const;
    // A symbol marker or an SVG marker.
    bool hasSymbol(const QString &name) const;
    // A record whose state is "on".
    bool isOn(const QString &name) const;
    void setStateOn(const QString &name);
    void setStateOff(const QString &name);

    // The curve exists and is visible.
    bool isCurveVisible(const QString &name) const;
    // The symbol marker, or when there is none the SVG marker, exists and is
    // visible.
    bool isSymbolVisible(const QString &name) const;
    // Shows or hides the symbol marker, or when there is none the SVG
    // marker; false when there is neither.
    bool setSymbolVisible(const QString &name, bool on);
    // Shows or hides the curve; false without curve.
    bool setCurveVisible(const QString &name, bool on);
    // Hides label, arrow and symbol marker (or SVG marker); shows the curve
    // exactly when the state is "on".
    void hideSymbolsAndLabel(const QString &name);
    // Hides symbol marker (or SVG marker), label and curve; the arrow stays.
    void hideElement(const QString &name);
    // The same on a record found already (for passes over every element).
    static bool isOn(const PlotItemRecord *record);
    static bool isSymbolVisible(const PlotItemRecord &record);
    static bool setSymbolVisible(PlotItemRecord &record, bool on);
    static void hideSymbolsAndLabel(PlotItemRecord &record);
    static void hideElement(PlotItemRecord &record);
    static double symbolExtent(const PlotItemRecord &record);
    // Half-size that keeps labels clear of the symbol, in pixels: 0.7 times
    // the larger side of the symbol marker's symbol (0 without symbol), else
    // of the SVG marker's 50 x 50 box (35), else 0.
    double symbolExtent(const QString &name) const;

    // Selection pen and brush from the general settings "element selection
    // pen color/alpha" and "element selection brush color/alpha/style".
    void setSelectionStyle();
    // Appends a selection-highlight outline of `count` points to the one
    // item that draws them all (extraOutlines), made with the selection pen
    // and brush, z 0, and attached when there is none.
    void addExtraOutline(const double *x, const double *y, int count);
    // The number of outlines.
    int extraCount() const;
    // Detaches and deletes the outlines' item; false when there was no outline.
    bool clearExtraItems();
    void hideExtraItems();
    // Whether the point (plot coordinates) lies inside the closed outline
    // of the first five points of the outline at `index`, clockwise or
    // counter-clockwise; a point on the outline is outside.  False for an
    // index out of range or an outline of fewer points.
    bool extraCurveContains(int index, const QPointF &p) const;

    // A new rubber band (red pen, hidden, z 500), replacing an existing one.
    void createRectCurve();
    // Gives the rubber band those five samples and shows it.
    void setRectCurve(const double *x, const double *y);
    void hideRectCurve();

    // Counts the records made and removed (and every clear): an index that
    // holds pointers to records is current while this stays the same.
    quint64 generation() const { return m_generation; }

    using NameHash = PlotItemNameHash;
    using NameEqual = PlotItemNameEqual;

    std::unordered_map<QString, PlotItemRecord, NameHash, NameEqual> records;
    QwtPlot *plot = nullptr;
    SelectionOutlines *extraOutlines = nullptr; // the selection's outlines, or none
    QwtPlotCurve *rectCurve = nullptr;
    QPen selectionPen;
    QBrush selectionBrush;

private:
    friend class PlotItemArrow;
    friend class PlotItemLabel;
    quint64 m_generation = 0;
    quint64 m_labelSequence = 0;
    // A new label marker, made and set up with its text, not attached.
    QwtPlotMarker *newLabel(const PlotItemLabel &label);
    // Puts made label markers, not attached, into the plot's item list.
    void attachLabels(std::vector<QwtPlotMarker *> &made);
    // Deletes the items of one record.
    static void deleteItems(PlotItemRecord &record);
    // The marker of a due arrow, made and set up, not attached.
    static NetMarker *newDueArrow(const PlotItemDueArrow &due);
};

