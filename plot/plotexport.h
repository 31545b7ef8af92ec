#pragma once
// Writing a plot to an image or document file, a picture to an image file, the width question of a
// network plot's export, and the visibility test of a segment against the
// current axes.  GUI thread only.
//
// Every file is written through a QSaveFile: documents (svg, pdf) are drawn
// into it, raster images are saved into it in the format of the name's
// suffix.  A name without a suffix gets the suffix of the filter chosen in
// the file dialog.  What cannot be written leaves no file and is reported as
// the console line and the warning "Could not write " + the name + ": " +
// the reason (no suffix, a suffix that names no format, the system's
// reason).  PostScript, which Qt 5 cannot produce, is not offered; a name
// ending in ".ps" is told to export as PDF instead.

#include <QString>

#include <functional>

class NetUpdate;
class QByteArray;
class QDialog;
class QPixmap;
class QwtPlot;

// Asks for the pixel width of the export of the engine's plot, then
// exportPlotAtWidth with the file base.
void askExportWidth(NetUpdate *engine, QString fileBase);
// Exports the engine's plot at `width` pixels, keeping its aspect ratio, and
// restores its size afterwards; thumbnail name and ask as for exportPlot.
// The file (and the size question) is asked for first, while the plot has
// its size on screen: a dialog's event loop would let the plot's layout take
// the export size back.  The plot is then drawn at the export size, its
// labels placed for it, written, and given its place and labels back.
void exportPlotAtWidth(NetUpdate *engine, QString fileBase, QString thumbnailName, int width,
                       bool ask);
// Writes the plot to a file.  With `ask` the file name is asked for (preset
// with `defaultFileName`; an empty answer writes nothing) and the large
// formats bmp and tif need a yes first; without it `defaultFileName` is
// written at once.  A non-empty `thumbnailName` also gets a grab of the
// widget at 0.3 of its size.
void exportPlot(QwtPlot *plot, QString defaultFileName, QString thumbnailName, bool ask);
// Saves the pixmap into `name` through a save file, in the format of the
// name's suffix (letter case ignored).  False, and no file, when nothing
// could be written (a null pixmap, no suffix or one Qt cannot write, an
// unwritable place); the reason then in *error when given.
bool writeRaster(const QPixmap &pixmap, const QString &name, QString *error = nullptr);
// The same in the given format (such as "png") whatever the suffix.
bool writeRaster(const QPixmap &pixmap, const QString &name, const QByteArray &format,
                 QString *error = nullptr);
// False when both ends lie beyond the same bound of the bottom or left axis.
bool isSegmentVisible(const QwtPlot *plot, double x1, double y1, double x2, double y2);

// Runs a modal dialog of the export (the width question) and returns its
// result code, QDialog::Accepted or QDialog::Rejected.
using ExportDialogRunner = std::function<int(QDialog *dialog)>;

// While a guard lives, the export's dialogs are run by its function instead
// of QDialog::exec (GUI thread only).  Guards nest; the innermost runs.
// Meant for tests.
class ExportDialogGuard
{
public:
    explicit ExportDialogGuard(ExportDialogRunner runner);
    ~ExportDialogGuard();
    ExportDialogGuard(const ExportDialogGuard &) = delete;
    ExportDialogGuard &operator=(const ExportDialogGuard &) = delete;

private:
    ExportDialogRunner m_previous;
};
