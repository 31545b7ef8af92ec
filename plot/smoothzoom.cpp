// Animated wheel zoom.

#include "plot/smoothzoom.h"

#include "plot/guardedentry.h"
#include "plot/netplot.h"
#include "services/tarvogeneralprops.h"

#include <QTimeLine>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int settingInt(const char *name)
{
    return tarvoGeneralProps::get(QString::fromUtf8(name)).toInt();
}

// The natural logarithm of the factor of one tick: 1.02 for each step
// pending, in or out alike, so that a tick out undoes a tick in.  The factor
// of p steps is 1.02 to the power p (for one step the 1 + 1 / 50 of a
// single notch): the zoom of overlapping notches is then the product of
// their own zooms, so notches zoom as deep whether they come fast or slow,
// and N notches out undo N notches in however the event loop delivered
// either.
double tickLog(qint32 pending)
{
    return std::fabs(double(pending)) * std::log(1.02);
}

// Beyond this a zoom factor (e^700) is no longer a finite double; the
// plot's limits stop the zoom long before.
const double kMaxLog = 700.0;

} // namespace

SmoothZoom::SmoothZoom(NetPlot *plot)
    : plot(plot)
{
    clock.start();
}

// The time lines are children of this object and go with it.
SmoothZoom::~SmoothZoom() = default;

void SmoothZoom::zoom(int steps)
{
    guardedEntry("SmoothZoom::zoom", [&] {
        if (steps == 0)
            return;
        const qint64 now = clock.elapsed();
        // What the running requests were due up to now zooms at the factor
        // of their steps, before the new request changes it.
        advanceTo(now);
        if (spans.empty())
            applied = now;
        if (qint64(pending) * steps < 0) {
            pending = steps;
            stopAll();
            applied = now;
        } else {
            pending += steps;
        }

        // A time line cannot last 0 ms (it would take its default of a
        // second): a duration below 1 lasts 1 ms, which ends at once.  Fewer
        // than one tick counts as one, so the interval is never a division
        // by 0, and an interval below 1 ms is 1 ms, so the ticks stay
        // bounded by the duration.
        const int duration = std::max(settingInt("smooth zoom duration"), 1);
        const int ticks = std::max(settingInt("smooth zoom steps"), 1);
        const int interval = std::max(duration / ticks, 1);

        auto *timeline = new QTimeLine(duration, this);
        timeline->setUpdateInterval(interval);
        // A duration below 1 ms zooms nothing: the request costs only its
        // pixel test.
        spans.push_back(Span{now, now + std::max(settingInt("smooth zoom duration"), 0), steps,
                             interval});
        connect(timeline, &QTimeLine::valueChanged, this, &SmoothZoom::zoomAction);
        connect(timeline, &QTimeLine::finished, this, &SmoothZoom::zoomFinished);
        timelines.emplace_back(timeline, steps);
        emit pixtest(1000L, true);
        timeline->start();
    });
}

void SmoothZoom::stopAll()
{
    spans.clear();
    while (!timelines.empty()) {
        QTimeLine *timeline = timelines.front().first;
        timelines.pop_front();
        timeline->stop();
        // One that is sending the signal being handled is deleted once its
        // signal has returned; all others at once.
        if (timeline == sender()) {
            disconnect(timeline, nullptr, this, nullptr);
            timeline->deleteLater();
        } else {
            delete timeline;
        }
    }
}

void SmoothZoom::zoomAction()
{
    guardedEntry("SmoothZoom::zoomAction", [&] { advanceTo(clock.elapsed()); });
}

void SmoothZoom::advanceTo(qint64 until)
{
    // The zoom of each stretch of time between the starts and ends of the
    // spans is the factor of the steps pending in it, once per update
    // interval; the stretches add up to one step of the plot.
    double total = 0.0;
    qint64 t = applied;
    while (t < until && !spans.empty()) {
        qint64 next = until;
        qint32 steps = 0;
        int interval = 0;
        for (const Span &s : spans) {
            if (s.start > t) {
                next = std::min(next, s.start);
            } else if (s.end > t) {
                next = std::min(next, s.end);
                steps += s.steps;
                interval = s.interval;
            }
        }
        if (steps != 0 && interval > 0) {
            const double ticks = double(next - t) / interval;
            total += (steps > 0 ? 1.0 : -1.0) * ticks * tickLog(steps);
        }
        t = next;
        spans.erase(std::remove_if(spans.begin(), spans.end(),
                                   [t](const Span &s) { return s.end <= t; }),
                    spans.end());
    }
    applied = std::max(applied, until);
    if (total != 0.0)
        zoomTicks(total > 0 ? 1 : -1, std::fabs(total) / tickLog(1));
}

void SmoothZoom::zoomTicks(qint32 pendingSteps, double ticks)
{
    guardedEntry("SmoothZoom::zoomTicks", [&] {
        if (pendingSteps == 0 || !(ticks > 0.0))
            return;
        double &zoomFact = plot->settings.zoomFact;
        // The step factor is lent to the plot's step and comes back on every
        // way out.
        struct Restore
        {
            double &target;
            double value;
            ~Restore() { target = value; }
        } restore{zoomFact, zoomFact};

        const double f = std::exp(std::min(ticks * tickLog(pendingSteps), kMaxLog));
        const QPointF centre = useFixedPoint ? fixedPoint : plot->cursorPlotPos();
        zoomFact = f;
        if (pendingSteps > 0)
            plot->zoomOneStepIn(centre);
        else
            plot->zoomOneStepOut(centre);
    });
}

void SmoothZoom::zoomFinished()
{
    guardedEntry("SmoothZoom::zoomFinished", [&] {
        // The entry of the time line that finished; called without a
        // sender, the oldest.  Time lines of different durations (the
        // setting may change between requests) need not finish in order of
        // start, and an entry must never outlive its time line.
        QTimeLine *finished = qobject_cast<QTimeLine *>(sender());
        auto it = std::find_if(timelines.begin(), timelines.end(),
                               [finished](const std::pair<QTimeLine *, int> &entry) {
                                   return entry.first == finished;
                               });
        if (it == timelines.end()) {
            if (finished) {
                // Not one of the running ones any more: nothing to count.
                disconnect(finished, nullptr, this, nullptr);
                finished->deleteLater();
                return;
            }
            if (timelines.empty())
                return;
            it = timelines.begin();
        }
        QTimeLine *done = it->first;
        pending -= it->second;
        timelines.erase(it);

        if (timelines.empty()) {
            // The zoom still due up to the end of the last request, however
            // late this signal comes.
            advanceTo(std::numeric_limits<qint64>::max());
            spans.clear();
            pending = 0;
            emit pixtest(long(settingInt("smooth zoom pixtest delay")), true);
        }

        done->stop();
        disconnect(done, nullptr, this, nullptr);
        done->deleteLater();
    });
}
