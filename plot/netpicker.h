#pragma once
// Turns mouse and key events on the canvas of one view into picks and
// selections, marks elements named by other windows and announces picks.
// Installed as event filter on the view's canvas; GUI thread only.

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
    // and plot from the engine (none owned).
    NetPicker(NetUpdate *netUpdate, Selection *selection, QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // One pick at the event's position.
    void pickAt(QMouseEvent *event);
    // Ends a rectangle selection: selects what lies inside the rubber band.
    void finishRectSelection();
    // Clears the selection and its highlight.
    void clearSelection();
    // Offers "Select All" when nothing is under the cursor.
    void onContextMenuRequest(MenuBuilder &menu);
    // Moves the rubber band's free corner to `p` (plot coordinates).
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

public slots:
    void markElement(QString eleName);
    void markSearchResults(bool topoClosure, bool additive);
    void selectAll();

signals:
    void elementPicked(QString elename);
    void elementDoubleClicked(QString elename);
    void elementAction(QString elename, NetPicker::EleAction action);
};

// The pixel point (x, y) lies at most 10 pixels from the segment's line and
// projects onto the segment (ends included); false for a segment of length 0.
bool pointSegmentDistance(float x, float y, float x1, float y1, float x2, float y2);
// The plot point lies in the rectangle spanned by a curve's first and third
// samples (borders included); false for an item that is not a curve.
bool curveRectContains(const QwtPlotItem *item, QPointF p);
