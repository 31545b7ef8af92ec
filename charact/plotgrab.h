#pragma once
// The unattended export of a plot that lives in a tab layout: the plot is
// drawn alone at a fixed size, grabbed and written, then put back into the
// same place of its layout, where it stays usable.  GUI thread only.

#include <QString>

class QVBoxLayout;
class QwtPlot;

// Lays the plot out alone in a container of exactly width x height pixels,
// grabs the container and writes the picture to `fileName` through a save
// file, in the format of its suffix.  The plot returns to `layout` (when
// given) at the index it had.  False, and no file, when nothing could be
// written (no suffix Qt can write, an unwritable place, a size below 1).
bool grabPlotToFile(QwtPlot *plot, QVBoxLayout *layout, int width, int height, const QString &fileName,
                    QString *error = nullptr);
