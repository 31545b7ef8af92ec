// The compressor maps of the characteristic window and their exports.

#include "tarvocharact2d.h"

#include "charact/tarvocharactdata.h"

#include <qwt_plot.h>

// The turbo map: speed lines, efficiency rows, surge line and working point
// over the frame; so far the frame alone.
void TarvoCharact2D::plotTurboMap()
{
    plotFrameAndGrid(m_plotRpm);
    m_plotRpm->replot();
}

// The piston map: the operating box with the working point over the frame;
// so far the frame alone.
void TarvoCharact2D::plotPistonMap()
{
    plotFrameAndGrid(m_plotRpm);
    m_plotRpm->replot();
}

void TarvoCharact2D::printPlot_Rpm() {}

void TarvoCharact2D::printPlot_Rpm_auto(int width, int height, QString directory)
{
    Q_UNUSED(width)
    Q_UNUSED(height)
    Q_UNUSED(directory)
}
