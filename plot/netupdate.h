#pragma once
// The update engine of one network view: turns the view's model into the
// items of its plot (a curve per edge, a symbol per node, connector lines of
// drives, symbols, labels and text boxes), carries the state of zooming, the
// pixel test and the label placement, and keeps the drawn sub-networks'
// records.  `updatePlot` is the one entry that redraws a whole view.
//
// The engine is a QObject without Qt parent, held by value by its view
// controller.  Entries reached from signals, timers or the view's owner let
// no exception out: a failure becomes a critical log line, the entry ends
// and `busy` is what it was before.  GUI thread only.

#include "model/element.h"
#include "plot/drawnindex.h"
#include "plot/figurestore.h"
#include "plot/guardedentry.h"
#include "plot/smoothzoom.h"
#include "plot/subnetupdate.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTimer>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class MenuBuilder;
class NetData;
class NetPlot;
class PlotItems;
class PlotSettings;
class QEvent;
class QwtPlotCurve;
class QwtPlotMarker;
class QwtText;
class Selection;
class SubnetUpdate;

// The drawn sub-networks by path, compared without regard to case (a parent
// path comes before the paths of its children).
using SubnetRecordMap = std::map<QString, SubnetRecord, CaseInsensitiveLess>;

// One label that the pixel test may place.
struct LabelCandidate
{
    // Whose label is placed (an element of the model, not owned).
    const ::element *element = nullptr;
    // Anchor in canvas pixels.
    double x = 0;
    double y = 0;
    // The element's colour value, or 1e30 for a forced label.
    double priority = 0;
    // Pixels kept between anchor and label along the position's direction.
    double offset = 0;
};

// Sort order of the label candidates: a before b when a's priority is
// larger.
bool labelPriorityGreater(const LabelCandidate &a, const LabelCandidate &b);

class NetUpdate : public QObject
{
    Q_OBJECT
public:
    // Builds the engine for `plot` (its settings and item registry) and the
    // model `data`; neither is owned.  Installs itself as event filter on
    // the plot widget and its canvas.
    NetUpdate(NetPlot *plot, NetData *data, QObject *parent = nullptr);
    // Removes its event filters, then releases the timers, the engine's
    // share of the sub-network drawer, the records and the smooth zoom;
    // deletes no plot item.
    ~NetUpdate() override;
    // Removes the engine's event filters from the plot widget and its canvas
    // (those still alive).  The owner of both calls it before it deletes the
    // plot widget; a plot widget deleted by someone else (a window) is
    // noticed through the guards below.
    void stopWatchingPlot();

    NetUpdate(const NetUpdate &) = delete;
    NetUpdate &operator=(const NetUpdate &) = delete;

    // --- edges and nodes ----------------------------------------------------

    // Redraws the view.  which: 1 edges and nodes, 2 edges, 3 nodes, other
    // none.  relabel: 0 labels only in the label mode "selected properties",
    // 1 edges and nodes, 2 edges, 3 nodes, 4 both rebuilt, other none.  Does
    // not replot.
    void updatePlot(bool rebuild, int which, int relabel);
    // Styles one edge's curve: colour, dash, width, samples.
    void updateEdgeCurve(const element &edge);
    // Makes sure one edge has a curve.
    void rebuildEdge(const element &edge);
    // Draws one node coloured and sized from its properties.
    void updateNode(const element &node, bool rebuild);
    // Draws one node with fixed styles by role.
    void updateNodePlain(const element &node, bool rebuild);
    // Builds the symbol of an ordinary node and puts it on the marker.
    void nodeSymbolSize(const element &node, QwtPlotMarker *marker, const QColor &fill,
                        const QColor &border);
    // Sets the three points of a drive's connector curve.
    void updateConnectorCurve(const element &node);
    // The name contains "|" and its item record is not "on".
    bool isHiddenSubnetPart(const QString &name) const;
    bool isHiddenSubnetPart(const element &ele) const;
    // Whether the element named name is left undrawn: a part of a hidden
    // sub-network, or on a hidden layer (its items are then removed).
    bool skipHidden(const element &ele, const QString &name);

    // --- symbols, labels and text boxes -------------------------------------

    // Label, arrow and SVG symbol of one edge; buildMask bit 0 labels, bit 1
    // symbols.
    void updateEdgeSymbols(const element &edge, bool rebuild, int buildMask);
    // Label of one node (bit 0 of buildMask).
    void updateNodeLabel(const element &node, bool rebuild, int buildMask);
    // The text of a label made when first shown, from the element named as
    // it is now: an edge's for z 200, else a node's; empty when there is
    // no such element or it has no label.
    void dueLabelText(const QString &name, double z, QwtText &text);
    // Items of one text box.
    void updateTextBox(const element &box, bool rebuild);
    // The SVG file that shows an element.
    QString symbolFile(const element &ele);
    // Fills `out` with the element's label.
    void makeLabel(const element &ele, const QString &typeKey, QwtText &out,
                   const QString &labelMode, int fontSize, const QColor &defaultColor);

    // --- view geometry and visible symbols ----------------------------------

    // Extent of the network (nodes, edge ends, text boxes) and the smallest
    // edge extents above 10 in x and y.
    void networkBounds(double &xmin, double &xmax, double &ymin, double &ymax, double &minDx,
                       double &minDy) const;
    // `rect` grown to the canvas's aspect ratio about its centre.
    QRectF fitToCanvasAspect(const QRectF &rect) const;
    // Hides every label before a delayed pixel test.
    void hideLabels();
    // Decides which node and edge symbols are shown.
    void determineVisibleSymbols();
    // The same; with justDrawn (the model is as the last redraw read it)
    // from the dense index when it is current.
    void networkBounds(double &xmin, double &xmax, double &ymin, double &ymax, double &minDx,
                       double &minDy, bool justDrawn) const;
    // Redraws the highlight outlines of the selection.
    void updateSelectionMarkers(bool updateSubnets, bool fullSubnetUpdate);
    // Wheel, keys and resizes of the plot widget and its canvas.
    bool eventFilter(QObject *watched, QEvent *event) override;

    // --- zoom, mouse modes, first drawing -----------------------------------

    // 1 pick and pan, 0 zoom by rectangle; other values are only stored.
    void setMouseMode(int mode);
    // Switches between modes 0 and 1; any other mode stays.
    void toggleMouseMode();
    // The rectangle to show around the selected element (plot coordinates);
    // the current zoom rectangle when nothing is found.
    QRectF zoomToElement();
    // Forwards to the sub-network drawer.
    void update_subnets(bool full);
    // Shows the frames of the selected top-level sub-networks.
    void showSubnetSelection();
    // The first drawing of a view.
    void zoomini(bool markersFirst, bool openSubnets);
    // The styling mode: 1 normal; 2 would draw the search results
    // highlighted, which nothing switches on.
    int styleMode() const { return 1; }

    // --- pixel test and label placement -------------------------------------

    // The test with label placement.
    void pixtest_labels();
    // The test without labels.
    void pixtest_noLabels();
    // Shows symbols, arrows and drives by the edges' lengths on screen.
    void showSymbolsByLength();

    // The drawn nodes and edges in dense arrays with their records and
    // coordinates, built when first asked for after a redraw or a change of
    // the registry's records.
    const DrawnIndex &drawnIndex() { return drawn.current(*data, *items); }

    // Size of an element's symbol from "vis.size", else from its
    // "vis.template" row (8 or 11 fields: the third), else the template size
    // of `typeKey` (0 when it has none); at most maxSymbolSide
    // (services/picturebound.h).
    int templateSizeFor(const element &ele, const QString &typeKey) const;
    // The same without the bound.
    int unboundedTemplateSize(const element &ele, const QString &typeKey) const;

    // Runs the body of an entry reached from a signal, a timer or the view's
    // owner: an exception becomes a critical log line naming the entry, the
    // body ends and `busy` is what it was when the entry began.
    template <typename F>
    bool guarded(const char *entry, F &&f)
    {
        const bool busyBefore = busy;
        if (guardedEntry(entry, std::forward<F>(f)))
            return true;
        busy = busyBefore;
        return false;
    }

    // --- members --------------------------------------------------------------

    NetPlot *plot;
    PlotSettings *settings;
    PlotItems *items;
    // 1 pick and pan, 0 zoom.
    qint32 mouseMode = 1;
    NetData *data;
    const Selection *selection = nullptr;
    SmoothZoom smoothZoom;
    SubnetRecordMap subnetRecords;
    std::shared_ptr<SubnetUpdate> subnetUpdate;
    QTimer labelTimer;
    QTimer noLabelTimer;
    // Time of the last placement admitted by the "wait" rule; -1 none.
    qint32 lastPixtestTime = -1;
    // While set, pixtest does nothing and zoomed starts no pixel test.
    bool busy = false;
    // A pick happened since the last pixel test.
    bool clickSeen = false;
    // The view's working directory, against which a text box's relative
    // figure file is resolved; set by the view controller (not owned).
    const QString *workPath = nullptr;
    // The text boxes' figures, each decoded once per opening; the view
    // controller empties it when a network is opened.
    FigureStore figures;

    // The wheel angle in degrees turned on any view's canvas and not yet
    // spent on a zoom step; one counter for the whole process, so a partial
    // turn in one view counts towards the next step in another.
    static qint32 accumulatedWheelAngle;
    // Milliseconds on a monotonic clock, as the "wait" rule of the pixel test
    // reads them; tests may put a clock of their own in its place.
    static qint64 (*pixtestClock)();

private:
    // The two objects whose events the engine filters.  The filter reads the
    // plot only while both are alive: when the plot widget is deleted, its
    // children (the canvas among them) go first, and the widget still gets
    // events afterwards.  Held as plain widgets: the plot widget is no
    // NetPlot any more while it goes, and a QPointer<NetPlot> would cast to
    // one.
    QPointer<QWidget> watchedPlot;
    QPointer<QWidget> watchedCanvas;
    // The plot whose registry makes due labels with dueLabelText.
    QPointer<QWidget> labelTextPlot;

    // Whether the edge colour property names an edge function; asked once
    // per property and redraw instead of once per edge.
    struct EdgeFunctionCache
    {
        QString key;
        bool isEdgeFunction = false;
        bool valid = false;
    };
    EdgeFunctionCache edgeFunctionOf;
    DrawnIndex drawn;

    enum EdgeSymbolPart { EdgeLabel = 1, EdgeArrow = 2, EdgeSvg = 4, AllEdgeSymbols = 7 };
    // The dense index, built first when it is out of date.
    DrawnIndex &index();
    // The passes of updatePlot over the dense index, element i of its nodes
    // or edges: the same as the functions by element above, with the
    // record, end nodes, coordinates and flags taken from the index.  An
    // element the index cannot describe (no coordinates, an end node that is
    // not there) is handed to the function by element, which reports it as
    // before.
    bool skipHiddenNode(std::size_t i);
    bool skipHiddenEdge(std::size_t i);
    // widthValue: the edge's value of the width property.
    void updateEdgeCurveAt(std::size_t i, double widthValue);
    void updateNodeAt(std::size_t i, bool colored, bool rebuild);
    void updateNodeLabelAt(std::size_t i, bool rebuild, int buildMask);
    void updateEdgeSymbolPartsAt(std::size_t i, bool rebuild, int buildMask, int parts);
    // Runs `f`, which makes or removes only the records of node (or edge) i
    // by its name, and keeps the index current.
    template <typename F>
    void byName(bool node, std::size_t i, F &&f)
    {
        const quint64 before = itemsGeneration();
        f();
        drawn.recordsChanged(node, i, *items, before);
    }
    quint64 itemsGeneration() const;
    // NetData::minMaxEdges over the index (the end nodes found already);
    // `values`, when given, receives every edge's value (by index).
    void minMaxEdgeValues(const QString &key, double &min, double &max, bool absolute,
                          std::vector<double> *values = nullptr);
    // The styles of one edge's curve, one node's symbol (coloured or by
    // role), with everything they need found.
    void styleEdgeCurve(QwtPlotCurve *curve, const element &edge, const element &node1,
                        const element &node2, bool act, const QPointF &p1, const QPointF &p2,
                        const double *widthValue = nullptr);
    void styleNode(QwtPlotMarker *marker, const element &node, const QPointF &pos);
    void styleNodePlain(QwtPlotMarker *marker, const element &node, const QPointF &pos);

    // The symbol marker of an ordinary node, made afresh with rebuild.
    QwtPlotMarker *nodeMarker(const QString &name, bool rebuild);
    // The label marker of an element at pos with z; with rebuild an existing
    // one is made new in place (hidden, at pos, without label).
    QwtPlotMarker *labelMarkerAt(const QString &name, const QPointF &pos, double z, bool rebuild);
    // The items of updateEdgeSymbols, restricted to the kinds in `parts`, so
    // that a redraw can make the missing arrows and SVG symbols of all edges
    // before it draws the items above them: the plot keeps its items in a
    // list sorted by z, to which a group attached in rising z is appended,
    // while an item attached below existing ones moves the list's tail.
    void updateEdgeSymbolParts(const element &edge, bool rebuild, int buildMask, int parts);
    // The SVG marker and connector curve of a drive.
    void drawDrive(const element &node, bool rebuild, int size, Qt::PenStyle connectorStyle);
    // Whether the visibility of a drive follows the rule for drives: its
    // record is not "on", or it drives an existing edge of type "c".
    bool driveFollowsRule(const QString &name, const element &drive) const;

signals:
    // Emitted after every zoom.
    void updateNavigator();
    void openCharacteristicsFor(QString name);
    void contextMenuRequest(MenuBuilder &menu, const Selection *sel);

public slots:
    void zoomed(QRectF rectf);
    void panned(int x, int y);
    void initZoomLimits();
    void updateZoomLimits();
    void centerViewTo(QRectF rect);
    void resetViewToFullSize();
    void resetViewToOriginalSize();
    void extendZoomBaseToInclude(QRectF rect);
    void zoomToSelectedEle(int steps);
    void zoomToSelectedEle();
    void centerToMarkedElement();
    bool followPoint(QPointF &pos, int pixThr);
    bool followPoint(QPointF &pos);
    void pixtest(int delay, bool hideItems);
    void pixtest(int delay);
    void pixtest();
    void do_replot_and_pixtest();
    void do_plotupdate_and_pixtest();
};
