// Pixel test and label placement of the update engine.

#include "plot/netupdate.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "plot/netmarker.h"
#include "plot/netplot.h"
#include "plot/plotexport.h"
#include "plot/plotitems.h"
#include "plot/plotsettings.h"
#include "plot/qwtfastplot.h"
#include "plot/subnetupdate.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"
#include "services/utilities.h"

#include <QElapsedTimer>

#include <qwt_plot.h>
#include <qwt_plot_marker.h>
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

bool typeIs(const element &ele, QLatin1String word)
{
    const QString *type = findPtr(ele, keyType);
    return type && type->compare(word, Qt::CaseInsensitive) == 0;
}

QString secondsText(const QElapsedTimer &timer)
{
    return QString::number(double(timer.elapsed()) * 0.001);
}

// While a pixel test draws on a white canvas: the background of the
// settings comes back on every way out.
class WhiteCanvas
{
public:
    WhiteCanvas(QwtPlot *plot, const QColor &background)
        : m_plot(plot), m_background(background)
    {
        if (m_background != QColor(Qt::white)) {
            m_plot->setCanvasBackground(QBrush(Qt::white));
            m_changed = true;
        }
    }
    WhiteCanvas(const WhiteCanvas &) = delete;
    WhiteCanvas &operator=(const WhiteCanvas &) = delete;
    ~WhiteCanvas() { restore(); }

    void restore()
    {
        if (!m_changed)
            return;
        m_changed = false;
        m_plot->setCanvasBackground(QBrush(m_background));
    }

private:
    QwtPlot *m_plot;
    QColor m_background;
    bool m_changed = false;
};

} // namespace

qint64 (*NetUpdate::pixtestClock)() = &monotonicMs;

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
            const qint64 now = pixtestClock() % wrap;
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
    const auto cursor = waitCursor(Qt::BusyCursor);
    QElapsedTimer timer;
    timer.start();

    subnetUpdate->update_subnets(false);
    if (clickSeen)
        clickSeen = false;
    else if (tarvoGeneralProps::get(QStringLiteral("perform pixtest on click")) == QLatin1String("1"))
        return;

    WhiteCanvas white(plot->plot, settings->bgrColor);
    determineVisibleSymbols();
    items->hideExtraItems();

    // The labels stay hidden.
    white.restore();
    updateSelectionMarkers(false, false);
    TarvoMsg::debug(
        QStringLiteral("Pixtest (incl. last update_subnets): %1 sec.").arg(secondsText(timer)));
}

void NetUpdate::pixtest_noLabels()
{
    const auto cursor = waitCursor(Qt::BusyCursor);
    QElapsedTimer timer;
    timer.start();

    subnetUpdate->update_subnets(false);
    if (clickSeen)
        clickSeen = false;
    else if (tarvoGeneralProps::get(QStringLiteral("perform pixtest on click")) == QLatin1String("1"))
        return;

    determineVisibleSymbols();
    items->hideExtraItems();
    updateSelectionMarkers(false, false);
    TarvoMsg::debug(QStringLiteral("Pixtest_noLabels (incl. last update_subnets): %1 sec.")
                        .arg(secondsText(timer)));
}

bool NetUpdate::driveFollowsRule(const QString &name, const element &drive) const
{
    const PlotItemRecord *record = items->find(name);
    if (record && !items->isOn(name))
        return true;
    const QString *driven = findPtr(drive, keyDriven);
    if (!driven)
        return false;
    const element *compressor = findPtr(data->edges, *driven);
    return compressor && typeIs(*compressor, QLatin1String("c"));
}

void NetUpdate::showSymbolsByLength()
{
    double px = 0.0;
    double py = 0.0;
    plot->pixelScale(px, py);

    const PlotSettings &s = *settings;
    auto squared = [](int pixels) { return double(pixels) * double(pixels); };
    const double t1 = squared(3 * s.nodeMag);
    const double t2 = squared(2 * (s.arrowMag + s.symMag + s.nodeMag));
    const double t3 = squared(2 * (s.arrowMag + s.nodeMag));
    const double t4 = squared(s.symMag + s.nodeMag);

    for (const auto &entry : data->edges) {
        const QString &name = entry.first;
        const element &edge = entry.second;
        const QString &node1 = edge.at(keyNode1);
        const QString &node2 = edge.at(keyNode2);
        const element &n1 = data->nodes.at(node1);
        const element &n2 = data->nodes.at(node2);

        const bool on = items->isOn(name);
        if (!on || findPtr(edge, keyVisSize)) {
            // Only the plain symbol markers of the end nodes, not their SVG
            // symbols.
            for (const QString *end : {&node1, &node2}) {
                PlotItemRecord *r = items->find(*end);
                if (r && items->isOn(*end) && r->symbol)
                    r->symbol->setVisible(true);
            }
        }
        if (!on)
            continue;

        const double x1 = n1.at(keyX).toDouble();
        const double y1 = n1.at(keyY).toDouble();
        const double x2 = n2.at(keyX).toDouble();
        const double y2 = n2.at(keyY).toDouble();
        const double lx = (x2 - x1) * px;
        const double ly = (y2 - y1) * py;
        const double length = lx * lx + ly * ly;
        if (!isSegmentVisible(plot->plot, x1, y1, x2, y2))
            continue;

        if (length > t1) {
            items->setSymbolVisible(node1, true);
            items->setSymbolVisible(node2, true);
        }
        if (findPtr(edge, keyVisLayerHidden))
            continue;

        const PlotItemRecord *r = items->find(name);
        if (!r || !r->arrow)
            continue;
        // An arrow turned by neither direction stands for no flow.
        const bool showsDirection = r->arrow->rotationMode != 0;
        if (activeType(edge).compare(QLatin1String("p"), Qt::CaseInsensitive) != 0) {
            if (showsDirection && length > t2)
                r->arrow->setVisible(true);
            if (length > t4)
                items->setSymbolVisible(name, true);
        } else if (showsDirection && length > t3) {
            r->arrow->setVisible(true);
        }
    }

    for (const auto &entry : data->nodes) {
        const QString &name = entry.first;
        const element &node = entry.second;
        if (findPtr(node, keyVisLayerHidden) || !typeIs(node, QLatin1String("d")))
            continue;
        if (items->find(name) && !items->isOn(name)) {
            items->setSymbolVisible(name, false);
            items->setCurveVisible(name, false);
            continue;
        }
        const QString *driven = findPtr(node, keyDriven);
        if (!driven)
            continue;
        const element *compressor = findPtr(data->edges, *driven);
        if (!compressor || !typeIs(*compressor, QLatin1String("c")))
            continue;
        const bool visible = items->isSymbolVisible(compressor->at(keyName));
        items->setSymbolVisible(name, visible);
        items->setCurveVisible(name, visible);
    }
}
