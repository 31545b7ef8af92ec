#pragma once
// Writing a plot to an image or document file, the width question of a
// network plot's export, and the visibility test of a segment against the
// current axes.  GUI thread only.

#include <QString>

class NetUpdate;
class QwtPlot;

// Asks for the pixel width of the export of the engine's plot, then
// exportPlotAtWidth with the file base.
void askExportWidth(NetUpdate *engine, QString fileBase);
// Exports the engine's plot at `width` pixels, keeping its aspect ratio, and
// restores its size afterwards; thumbnail name and ask go to exportPlot.
void exportPlotAtWidth(NetUpdate *engine, QString fileBase, QString thumbnailName, int width,
                       bool ask);
// Asks for the file name (preset with `defaultFileName`) and writes the plot
// as a document (svg, pdf, ps) or a raster image.
void exportPlot(QwtPlot *plot, QString defaultFileName, QString thumbnailName, bool ask);
// False when both ends lie beyond the same bound of the bottom or left axis.
bool isSegmentVisible(const QwtPlot *plot, double x1, double y1, double x2, double y2);
