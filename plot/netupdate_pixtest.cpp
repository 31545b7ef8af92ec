// Pixel test and label placement of the update engine.

#include "plot/netupdate.h"

#include "plot/netplot.h"
#include "plot/plotsettings.h"
#include "plot/qwtfastplot.h"
#include "services/tarvogeneralprops.h"

#include <QElapsedTimer>

#include <qwt_plot.h>
#include <qwt_scale_div.h>

namespace {

// Milliseconds on a monotonic clock that starts with the first request of
// the process.
qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

bool labelPriorityGreater(const LabelCandidate &a, const LabelCandidate &b)
{
    return a.priority > b.priority;
}

void NetUpdate::pixtest(int delay, bool hideItems)
{
    guarded("NetUpdate::pixtest", [&] {
        if (busy || tarvoGeneralProps::get(QStringLiteral("perform pixtest")) == QLatin1String("0"))
            return;

        const QString placement = tarvoGeneralProps::get(QStringLiteral("perform label placement"));
        bool labels = true;
        if (placement == QLatin1String("wait")) {
            const qint64 gap = qMax(
                tarvoGeneralProps::get(QStringLiteral("perform label placement msec")).toInt(), 100);
            // The time stamp is kept modulo 2^31 ms (about 24 days), and so is
            // the distance to it.
            const qint64 wrap = qint64(1) << 31;
            const qint64 now = monotonicMs() % wrap;
            if (lastPixtestTime >= 0 && (now - lastPixtestTime + wrap) % wrap < gap)
                return;
            lastPixtestTime = qint32(now);
        } else if (placement == QLatin1String("never")) {
            pixtest_noLabels();
            return;
        } else if (placement == QLatin1String("proximity")) {
            if (!plot->window()->windowTitle().startsWith(QLatin1String("Subassembly "))) {
                const QwtPlot *qwt = plot->plot;
                const double ySpan = qwt->axisScaleDiv(QwtPlot::yLeft).range();
                const double xSpan = qwt->axisScaleDiv(QwtPlot::xBottom).range();
                const double q = qMax(ySpan / settings->fullSize.height(),
                                      xSpan / settings->fullSize.width());
                const double ratio =
                    tarvoGeneralProps::get(QStringLiteral("perform label placement ratio"))
                        .toDouble();
                labels = !(q > ratio);
            }
        }

        if (labels) {
            if (delay < 0) {
                pixtest_labels();
                return;
            }
            noLabelTimer.stop();
            if (labelTimer.remainingTime() <= 0 && hideItems)
                hideLabels();
            labelTimer.start(delay);
        } else {
            if (delay < 0) {
                pixtest_noLabels();
                return;
            }
            labelTimer.stop();
            if (noLabelTimer.remainingTime() <= 0)
                hideLabels();
            noLabelTimer.start(delay);
        }
    });
}

void NetUpdate::pixtest(int delay)
{
    pixtest(delay, true);
}

void NetUpdate::pixtest()
{
    pixtest(-1, true);
}

void NetUpdate::pixtest_labels()
{
}

void NetUpdate::pixtest_noLabels()
{
}

void NetUpdate::showSymbolsByLength()
{
}
