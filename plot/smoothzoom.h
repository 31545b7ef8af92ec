#pragma once
// Animated wheel zoom of one network view: every wheel request starts a time
// line whose ticks zoom the plot by a small factor that grows with the steps
// still pending; requests add up, a request in the opposite direction stops
// the running ones.  When the last time line ends, one pixel test is asked
// for.  Embedded in the view's update engine; GUI thread only.
//
// The zoom follows the clock, not the count of ticks: for every update
// interval of real time that a request's time line covers, the view zooms
// once by the factor of the steps pending then (1.02 to the power of the
// steps, in or out), however many time lines run at once and however late
// their ticks arrive.  A tick applies what the time since the previous one
// is due.  So one notch zooms by the same amount on a fast and on a slow
// plot, overlapping notches zoom as deep as the same notches one after the
// other, and N notches out undo N notches in.

#include <QElapsedTimer>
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
    // Zooms about the zoom centre by the factor of `pendingSteps` pending
    // steps (1.02 to the power |pendingSteps|, in for positive steps, out
    // for negative ones), `ticks` times; the plot's step factor is the same
    // afterwards.
    void zoomTicks(qint32 pendingSteps, double ticks);

    NetPlot *plot;
    // Zoom about fixedPoint (plot coordinates) instead of the mouse cursor.
    bool useFixedPoint = false;
    QPointF fixedPoint;
    // Wheel steps requested and not yet finished.
    qint32 pending = 0;
    // Running time lines in order of start, each with its request's steps;
    // the time lines are children of this object.
    std::deque<std::pair<QTimeLine *, int>> timelines;

private:
    // The span of real time (ms on `clock`) that a request zooms over.
    struct Span
    {
        qint64 start;
        qint64 end;
        int steps;
        int interval; // ms of one update interval
    };
    // Applies the zoom due for the time from `applied` to `until` (at most
    // the end of the last span); spans that have ended are dropped.
    void advanceTo(qint64 until);

    QElapsedTimer clock;
    qint64 applied = 0;
    std::deque<Span> spans;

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
