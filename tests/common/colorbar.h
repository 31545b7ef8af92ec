#pragma once
// What a plot's colour bar shows.

#include "plot/netplot.h"
#include "plot/qwtfastplot.h"

#include <QString>

#include <qwt_interval.h>
#include <qwt_plot.h>
#include <qwt_scale_widget.h>

// The range the plot's colour bar shows, "no bar" without one.
inline QString barRange(const NetPlot *plot)
{
    const QwtScaleWidget *bar = plot->plot->axisWidget(QwtPlot::yRight);
    if (!bar || !bar->isColorBarEnabled())
        return QStringLiteral("no bar");
    return QStringLiteral("%1 .. %2")
        .arg(bar->colorBarInterval().minValue(), 0, 'f', 2)
        .arg(bar->colorBarInterval().maxValue(), 0, 'f', 2);
}
