#pragma once
// Turns mouse and key events on the canvas of one view into picks and
// selections, marks elements named by other windows and announces picks.
// Installed as event filter on the view's canvas; GUI thread only.
//
// A press in the pick/pan mouse mode picks at once; in the zoom mode a press
// without movement is picked on its release.  A press on empty canvas (or
// with Shift under "ShiftSelect") spans a rectangle; while the mouse is held
// outside the canvas the view follows it.  Ctrl+A selects all, Escape
// clears, the key "UserKey_RectZoom" switches the mouse mode.

#include "model/element.h"
#include "plot/netupdate.h"

#include <QObject>
#include <QPointF>
#include <QString>

class MenuBuilder;
class NetPlot;
class QAction;
class QEvent;
class QMouseEvent;
class QwtPlotItem;
class Selection;

class NetPicker : public QObject
{
    Q_OBJECT
public:
    // The action an element action signal asks for.
    enum EleAction {
        Show = 0,
        ShowInfo = 1,
        EditProperties = 2,
        OpenCharacteristics = 3
    };
    Q_ENUM(EleAction)

    // Takes the model containers from the selection's model and the records
    // and plot from the engine (none owned); makes "Select All (Ctrl+A)" on
    // the canvas, adds it to the plot's context menu on an empty spot and
    // installs itself as event filter on the canvas.
    NetPicker(NetUpdate *netUpdate, Selection *selection, QObject *parent = nullptr);

    // Lets no exception out: a failure is a critical log line and the event
    // goes on unconsumed.
    bool eventFilter(QObject *watched, QEvent *event) override;

    // One pick at the event's position (canvas pixels): the mode from the
    // button, the modifiers and "SelectionModifiers", then the closed
    // sub-network frame, box, node or edge under the cursor to the selection.
    void pickAt(QMouseEvent *event);
    // Ends a rectangle selection (modes 2 and 3): passes what lies inside
    // the rubber band to the selection.
    void finishRectSelection();
    // Clears the selection and its highlight.
    void clearSelection();
    // Offers "Select All" when nothing is under the cursor.
    void onContextMenuRequest(MenuBuilder &menu);
    // Moves the rubber band's free corner to `p` (plot coordinates), kept
    // inside the axes' ranges.
    void dragRectTo(QPointF p);
    // Emits elementDoubleClicked for the current name; true when it did.
    bool onDoubleClick();

    NetUpdate *netUpdate;
    Selection *selection;
    elements *nodes;
    elements *edges;
    elements *boxes;
    SubnetRecordMap *subnetRecords;
    NetPlot *plot;
    QAction *selectAllAction = nullptr;
    bool picking = false;

    // Shared by the pickers of all views: a press in zoom mode waits to be
    // picked on release; a mouse button is held on a canvas; the rectangle
    // drag loop runs.
    static bool pressPending;
    static bool buttonDown;
    static bool following;

public slots:
    void markElement(QString eleName);
    void markSearchResults(bool topoClosure, bool additive);
    void selectAll();

signals:
    void elementPicked(QString elename);
    void elementDoubleClicked(QString elename);
    void elementAction(QString elename, NetPicker::EleAction action);

private:
    bool filterEvent(QEvent *event);
    // The rectangle follow loop of a mouse move; false when the view went
    // away while it ran (then nothing of it may be touched any more).
    bool followDrag();
    // The rubber band as a rectangle of five points at p.
    void startRect(QPointF p);
};

// The pixel point (x, y) lies at most 10 pixels from the segment's line and
// projects onto the segment (ends included); false for a segment of length 0.
// In double precision: callers pass positions relative to the click point,
// so that large coordinates at a close zoom keep their pixel accuracy.
bool pointSegmentDistance(double x, double y, double x1, double y1, double x2, double y2);
// The plot point lies in the rectangle spanned by a curve's first and third
// samples (x between the first and second, y between the first and third,
// borders included); false for an item that is not a curve or has fewer
// than three samples.
bool curveRectContains(const QwtPlotItem *item, QPointF p);
