// The drive diagrams of the characteristic window and their exports.

#include "tarvocharact2d.h"

#include "charact/tarvocharactdata.h"

#include <qwt_plot.h>

// Power lines over speed (or, for an S drive, over the steam consumption)
// with the working point over the frame; so far the frame alone.
void TarvoCharact2D::plotDriveLines()
{
    plotFrameAndGrid(m_plotDriveLines);
    m_plotDriveLines->replot();
}

// Consumption over the delivered power over the frame; so far the frame
// alone.
void TarvoCharact2D::plotConsPerf()
{
    plotFrameAndGrid(m_plotConsPerf);
    m_plotConsPerf->replot();
}

void TarvoCharact2D::printPlot_driveLines() {}

void TarvoCharact2D::printPlot_driveChar_auto(int width, int height, QString directory)
{
    Q_UNUSED(width)
    Q_UNUSED(height)
    Q_UNUSED(directory)
}
