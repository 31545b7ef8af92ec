// Animated wheel zoom.

#include "plot/smoothzoom.h"

SmoothZoom::SmoothZoom(NetPlot *plot)
    : plot(plot)
{
}

SmoothZoom::~SmoothZoom() = default;

void SmoothZoom::zoom(int steps)
{
    Q_UNUSED(steps)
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
