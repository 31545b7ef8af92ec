// Animated wheel zoom.

#include "plot/smoothzoom.h"

#include "plot/guardedentry.h"
#include "plot/netplot.h"
#include "services/tarvogeneralprops.h"

#include <QTimeLine>

#include <algorithm>

namespace {

int settingInt(const char *name)
{
    return tarvoGeneralProps::get(QString::fromUtf8(name)).toInt();
}

// The factor of one tick: 1.02 per pending step in, 0.98 per step out.  At
// 50 steps out the factor would reach 0 and then turn negative; it stays at
// its value for 49 steps instead, so every tick is a valid zoom.
double tickFactor(qint32 pending)
{
    return std::max(double(pending) / 50.0 + 1.0, 0.02);
}

} // namespace

SmoothZoom::SmoothZoom(NetPlot *plot)
    : plot(plot)
{
}

// The time lines are children of this object and go with it.
SmoothZoom::~SmoothZoom() = default;

void SmoothZoom::zoom(int steps)
{
    guardedEntry("SmoothZoom::zoom", [&] {
        if (steps == 0)
            return;
        if (qint64(pending) * steps < 0) {
            pending = steps;
            stopAll();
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
        connect(timeline, &QTimeLine::valueChanged, this, &SmoothZoom::zoomAction);
        connect(timeline, &QTimeLine::finished, this, &SmoothZoom::zoomFinished);
        timelines.emplace_back(timeline, steps);
        emit pixtest(1000L, true);
        timeline->start();
    });
}

void SmoothZoom::stopAll()
{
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
    guardedEntry("SmoothZoom::zoomAction", [&] {
        double &zoomFact = plot->settings.zoomFact;
        // The step factor is lent to the plot's step and comes back on every
        // way out.
        struct Restore
        {
            double &target;
            double value;
            ~Restore() { target = value; }
        } restore{zoomFact, zoomFact};

        const double f = tickFactor(pending);
        const QPointF centre = useFixedPoint ? fixedPoint : plot->cursorPlotPos();
        if (f > 1.0) {
            zoomFact = f;
            plot->zoomOneStepIn(centre);
        } else {
            zoomFact = 1.0 / f;
            plot->zoomOneStepOut(centre);
        }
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
            pending = 0;
            emit pixtest(long(settingInt("smooth zoom pixtest delay")), true);
        }

        done->stop();
        disconnect(done, nullptr, this, nullptr);
        done->deleteLater();
    });
}
