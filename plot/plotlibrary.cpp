/*
 * Installs the text engines, then turns off polyline splitting in QwtPainter's process-wide state.
 */
#include "plotlibrary.h"

#include "textengines.h"

#include <qwt_painter.h>

void setUpPlotLibrary()
{
    installTextEngines();
    QwtPainter::setPolylineSplitting(false);
}
