// Animated wheel zoom.

#include "plot/smoothzoom.h"

#include "plot/netplot.h"
#include "services/tarvogeneralprops.h"

SmoothZoom::SmoothZoom(NetPlot *plot)
    : plot(plot)
{
}

SmoothZoom::~SmoothZoom() = default;

void SmoothZoom::zoom(int steps)
{
    if (steps == 0)
        return;
    // For now one plain zoom step per wheel step, all at once.
    const QPointF centre = useFixedPoint ? fixedPoint : plot->cursorPlotPos();
    for (int i = 0; i < steps; ++i)
        plot->zoomOneStepIn(centre);
    for (int i = 0; i > steps; --i)
        plot->zoomOneStepOut(centre);
    emit pixtest(long(tarvoGeneralProps::get(QStringLiteral("smooth zoom pixtest delay")).toInt()),
                 true);
}

void SmoothZoom::stopAll()
{
}

void SmoothZoom::zoomAction()
{
}

void SmoothZoom::zoomFinished()
{
}
