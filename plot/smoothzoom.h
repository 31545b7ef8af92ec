#pragma once
// Animated wheel zoom of one network view: every wheel request starts a time
// line whose ticks zoom the plot by a small factor that grows with the steps
// still pending; requests add up, a request in the opposite direction stops
// the running ones.  When the last time line ends, one pixel test is asked
// for.  Embedded in the view's update engine; GUI thread only.

#include <QObject>
#include <QPointF>

#include <deque>
#include <utility>

class NetPlot;
class QTimeLine;

class SmoothZoom : public QObject
{
    Q_OBJECT
public:
    // The plot is not owned and must outlive the object.
    explicit SmoothZoom(NetPlot *plot);
    ~SmoothZoom() override;

    SmoothZoom(const SmoothZoom &) = delete;
    SmoothZoom &operator=(const SmoothZoom &) = delete;

    // One wheel request of `steps` notches (positive zooms in); 0 does
    // nothing.
    void zoom(int steps);
    // Stops and deletes every running time line at once.
    void stopAll();

    NetPlot *plot;
    // Zoom about fixedPoint (plot coordinates) instead of the mouse cursor.
    bool useFixedPoint = false;
    QPointF fixedPoint;
    // Wheel steps requested and not yet finished.
    qint32 pending = 0;
    // Running time lines in order of start, each with its request's steps;
    // the time lines are children of this object.
    std::deque<std::pair<QTimeLine *, int>> timelines;

public slots:
    // One tick of any running time line.
    void zoomAction();
    // A time line has finished.
    void zoomFinished();

signals:
    void pixtest(long delay, bool hideItems);
    void pixtest(long delay);
    void pixtest();
};
