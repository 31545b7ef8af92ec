// Plot export and the segment visibility test.

#include "plot/plotexport.h"

void askExportWidth(NetUpdate *engine, QString fileBase)
{
    Q_UNUSED(engine)
    Q_UNUSED(fileBase)
}

void exportPlotAtWidth(NetUpdate *engine, QString fileBase, QString thumbnailName, int width,
                       bool ask)
{
    Q_UNUSED(engine)
    Q_UNUSED(fileBase)
    Q_UNUSED(thumbnailName)
    Q_UNUSED(width)
    Q_UNUSED(ask)
}

void exportPlot(QwtPlot *plot, QString defaultFileName, QString thumbnailName, bool ask)
{
    Q_UNUSED(plot)
    Q_UNUSED(defaultFileName)
    Q_UNUSED(thumbnailName)
    Q_UNUSED(ask)
}

bool isSegmentVisible(const QwtPlot *plot, double x1, double y1, double x2, double y2)
{
    Q_UNUSED(plot)
    Q_UNUSED(x1)
    Q_UNUSED(y1)
    Q_UNUSED(x2)
    Q_UNUSED(y2)
    return true;
}
