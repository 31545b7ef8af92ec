#pragma once
// One spectrogram of a characteristic window: a fitted quantity of the
// window's characteristic record over two variables as a coloured image
// with optional contour lines, a colour bar on the right axis, a zoomer and
// a panner.  The mode texts are those of SpectrogramData ("eff", "Had",
// "drivePow", "driveCons").
//
// A raster whose bottom or left interval has no width (the speed range
// 0..0 of an S drive) covers no area: the plot keeps its axes, titles and
// colour bar but draws neither image nor contour lines, so its values are
// never evaluated.
//
// GUI thread only; the plot library renders the image on its own worker
// tasks and waits for them.

#include <QList>
#include <QString>

#include <qwt_plot.h>

class element;
class MyZoomer;
class QwtPlotPanner;
class QwtPlotSpectrogram;
class SpectrogramData;
class TarvoCharactData;

class TarvoPlot2D : public QwtPlot
{
    Q_OBJECT

public:
    // The element is accepted for the raster data, which does not read it;
    // the record is not owned and must outlive the plot.
    TarvoPlot2D(const element &ele, TarvoCharactData *charactData, const QString &mode,
                QWidget *parent = nullptr);
    ~TarvoPlot2D() override;

    QwtPlotSpectrogram *spectrogram() const { return m_spectrogram; }
    const SpectrogramData *rasterData() const;
    // True when the raster covers an area: both axis intervals valid and
    // wider than 0.  An S drive's plots (no speed range) cover none.
    bool hasDataRange() const;
    // The start of the save dialog: outDir + "/" + cchar + the mode's suffix
    // ("" for an unknown mode).
    const QString &defaultFileName() const { return m_defaultFileName; }
    MyZoomer *zoomer() const { return m_zoomer; }
    QwtPlotPanner *panner() const { return m_panner; }

    // Levels lo + (0.05 + 0.1 k)(hi - lo), k = 0..9, as long as they lie
    // below hi.
    static QList<double> contourLevels(double lo, double hi);

    // Margin of the speed and flow (temperature) axes beyond the raster's
    // intervals, as a share of their width at each end.
    static constexpr double kAxisMargin = 0.025;

public slots:
    // Black crosses at the table points of a T map (entries marked 0 at flow
    // 0), white crosses at its surge points; nothing for other records.
    void plotOrigDataPoints(TarvoCharactData *charactData);
    void showContour(bool on);
    void showSpectrogram(bool on);
    // Asks for a file name and writes the whole plot as an image whose format
    // follows the name's suffix; "Could not write " + the name + ": " + the
    // reason as a warning when that fails.
    void printPlot();

private:
    QwtPlotSpectrogram *m_spectrogram = nullptr;
    QString m_defaultFileName;
    MyZoomer *m_zoomer = nullptr;
    QwtPlotPanner *m_panner = nullptr;
};
