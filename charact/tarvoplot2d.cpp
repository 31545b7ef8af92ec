#include "tarvoplot2d.h"

#include "charact/colormap.h"
#include "charact/myzoomer.h"
#include "charact/spectrogramdata.h"
#include "charact/tarvocharactdata.h"
#include "plot/guardedentry.h"
#include "plot/plotexport.h"
#include "plot/plotlibrary.h"
#include "services/tarvodialogs.h"
#include "services/tarvomsg.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPen>
#include <QPixmap>

#include <qwt_plot_layout.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_spectrogram.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>
#include <qwt_symbol.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A spectrogram that draws nothing while its raster covers no area.  The
// library would otherwise take a raster of zero width for one without
// bounds and evaluate it over the whole canvas.
class CharactSpectrogram : public QwtPlotSpectrogram
{
public:
    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override
    {
        if (coversNoArea())
            return;
        QwtPlotSpectrogram::draw(painter, xMap, yMap, canvasRect);
    }

private:
    bool coversNoArea() const
    {
        const QwtRasterData *raster = data();
        if (!raster)
            return true;
        for (Qt::Axis axis : {Qt::XAxis, Qt::YAxis}) {
            const QwtInterval iv = raster->interval(axis);
            if (iv.isValid() && !(iv.width() > 0.0))
                return true;
        }
        return false;
    }
};

// Suffix of the default file name per mode.
QString fileSuffix(SpectrogramData::Mode mode)
{
    switch (mode) {
    case SpectrogramData::Mode::Eff:
        return QStringLiteral("_eff");
    case SpectrogramData::Mode::Had:
        return QStringLiteral("_head");
    case SpectrogramData::Mode::DrivePow:
        return QStringLiteral("_power");
    case SpectrogramData::Mode::DriveCons:
        return QStringLiteral("_consumption");
    case SpectrogramData::Mode::Other:
        break;
    }
    return QString();
}

QString rightAxisTitle(SpectrogramData::Mode mode)
{
    switch (mode) {
    case SpectrogramData::Mode::Eff:
        return QStringLiteral("Efficiency [1]");
    case SpectrogramData::Mode::Had:
        return QStringLiteral("Head (Change of Isentropic Enthalpy) [kJ/kg]");
    case SpectrogramData::Mode::DrivePow:
        return QStringLiteral("Power [MW]");
    case SpectrogramData::Mode::DriveCons:
        return QStringLiteral("Consumption [MW]");
    case SpectrogramData::Mode::Other:
        break;
    }
    return QString();
}

QwtPlotMarker *crossMarker(double x, double y, const QColor &color)
{
    auto *marker = new QwtPlotMarker();
    marker->setValue(x, y);
    marker->setSymbol(new QwtSymbol(QwtSymbol::Cross, QBrush(color), QPen(color, 2), QSize(10, 10)));
    return marker;
}

} // namespace

QList<double> TarvoPlot2D::contourLevels(double lo, double hi)
{
    QList<double> levels;
    const double range = hi - lo;
    for (int k = 0; k < 10; ++k) {
        const double level = lo + (0.05 + 0.1 * k) * range;
        if (!(level < hi))
            break;
        levels << level;
    }
    return levels;
}

TarvoPlot2D::TarvoPlot2D(const element &ele, TarvoCharactData *charactData, const QString &mode,
                         QWidget *parent)
    : QwtPlot(parent)
{
    Q_UNUSED(ele)
    setUpPlotLibrary();
    // 1. The spectrogram over the record.
    m_spectrogram = new CharactSpectrogram();
    m_spectrogram->setRenderThreadCount(0); // as many tasks as the system has threads
    m_spectrogram->setColorMap(new ColorMap());
    auto *raster = new SpectrogramData(charactData, mode);
    m_spectrogram->setData(raster);
    m_spectrogram->attach(this);

    // 2.
    plotOrigDataPoints(charactData);

    // 3., 4.
    setAxisTitle(QwtPlot::xBottom, QStringLiteral("Rpm [1/min]"));
    setAxisTitle(QwtPlot::yLeft, QStringLiteral("q [m^3/s]"));
    const SpectrogramData::Mode m = raster->mode();
    const QwtInterval z = raster->interval(Qt::ZAxis);
    QList<double> levels;
    switch (m) {
    case SpectrogramData::Mode::Eff:
        levels = contourLevels(0.0, 1.0);
        break;
    case SpectrogramData::Mode::Had:
        levels = contourLevels(z.minValue(), z.maxValue());
        break;
    case SpectrogramData::Mode::DrivePow:
    case SpectrogramData::Mode::DriveCons:
        setAxisTitle(QwtPlot::xBottom, QStringLiteral("Rpm [1/min]"));
        setAxisTitle(QwtPlot::yLeft, QStringLiteral("T [degree Celsius]"));
        levels = contourLevels(z.minValue(), z.maxValue());
        break;
    case SpectrogramData::Mode::Other:
        break;
    }
    setAxisTitle(QwtPlot::yRight, rightAxisTitle(m));
    const QString suffix = fileSuffix(m);
    if (!suffix.isEmpty() && charactData)
        m_defaultFileName = charactData->outDir + QLatin1Char('/') + charactData->cchar + suffix;

    // 5.
    m_spectrogram->setContourLevels(levels);

    // 6. The colour bar over the z interval.
    QwtScaleWidget *rightAxis = axisWidget(QwtPlot::yRight);
    rightAxis->setColorBarEnabled(true);
    rightAxis->setColorMap(z, new ColorMap());
    setAxisScale(QwtPlot::yRight, z.minValue(), z.maxValue());
    enableAxis(QwtPlot::yRight);

    // The speed and flow (or temperature) axes are the raster's intervals
    // with a margin of kAxisMargin of their width at both ends, so that the
    // table points at the ends of the intervals show whole; the library's
    // rounded autoscale would widen them further, by chance.
    for (const auto &axis : {std::make_pair(QwtPlot::xBottom, Qt::XAxis), std::make_pair(QwtPlot::yLeft, Qt::YAxis)}) {
        const QwtInterval iv = raster->interval(axis.second);
        if (iv.isValid() && iv.width() > 0.0 && std::isfinite(iv.width()))
            setAxisScale(axis.first, iv.minValue() - kAxisMargin * iv.width(), iv.maxValue() + kAxisMargin * iv.width());
    }

    // 7.
    plotLayout()->setAlignCanvasToScales(true);
    replot();

    // 8. Made after the replot, so its zoom base is the first scale rectangle.
    m_zoomer = new MyZoomer(canvas(), true);
    m_zoomer->setTrackerMode(QwtPicker::AlwaysOn);
    m_zoomer->setMousePattern(QwtEventPattern::MouseSelect2, Qt::RightButton, Qt::ControlModifier);
    m_zoomer->setMousePattern(QwtEventPattern::MouseSelect3, Qt::RightButton);

    // 9.
    m_panner = new QwtPlotPanner(canvas());
    m_panner->setAxisEnabled(QwtPlot::yRight, false);
    m_panner->setMouseButton(Qt::MiddleButton);

    // 10. Labels of changing width do not move the canvas.
    const QFontMetrics fm(axisWidget(QwtPlot::yLeft)->font());
    axisScaleDraw(QwtPlot::yLeft)->setMinimumExtent(fm.horizontalAdvance(QStringLiteral("100.00")));

    // 11.
    const QColor blue(Qt::darkBlue);
    m_zoomer->setRubberBandPen(blue);
    m_zoomer->setTrackerPen(blue);
}

TarvoPlot2D::~TarvoPlot2D()
{
    // The item takes its raster data and first colour map with it; the
    // colour bar's map belongs to the axis widget.
    delete m_spectrogram;
    m_spectrogram = nullptr;
}

const SpectrogramData *TarvoPlot2D::rasterData() const
{
    return m_spectrogram ? static_cast<const SpectrogramData *>(m_spectrogram->data()) : nullptr;
}

bool TarvoPlot2D::hasDataRange() const
{
    const SpectrogramData *raster = rasterData();
    if (!raster)
        return false;
    for (Qt::Axis axis : {Qt::XAxis, Qt::YAxis}) {
        const QwtInterval iv = raster->interval(axis);
        if (!iv.isValid() || !(iv.width() > 0.0) || !std::isfinite(iv.width()))
            return false;
    }
    return true;
}

void TarvoPlot2D::plotOrigDataPoints(TarvoCharactData *charactData)
{
    guardedEntry("TarvoPlot2D::plotOrigDataPoints", [&] {
        if (!charactData)
            return;
        const TarvoCharactData &d = *charactData;
        // The table as far as its lists reach.
        const size_t speeds = std::min(size_t(std::max(d.numOfRev, 0)), d.revs.size());
        const size_t rows = std::min({size_t(std::max(d.numOfEff, 0)), d.flows.size()});
        for (size_t i = 0; i < rows; ++i) {
            const std::vector<double> &row = d.flows[i];
            for (size_t j = 0; j < speeds && j < row.size(); ++j)
                crossMarker(d.revs[j], row[j], Qt::black)->attach(this);
        }
        for (size_t j = 0; j < speeds && j < d.surgeFlows.size(); ++j)
            crossMarker(d.revs[j], d.surgeFlows[j], Qt::white)->attach(this);
    });
}

void TarvoPlot2D::showContour(bool on)
{
    guardedEntry("TarvoPlot2D::showContour", [&] {
        m_spectrogram->setDisplayMode(QwtPlotSpectrogram::ContourMode, on);
        replot();
    });
}

void TarvoPlot2D::showSpectrogram(bool on)
{
    guardedEntry("TarvoPlot2D::showSpectrogram", [&] {
        m_spectrogram->setDisplayMode(QwtPlotSpectrogram::ImageMode, on);
        // Over the image the contour lines are black; alone they take the
        // colour of their level.
        m_spectrogram->setDefaultContourPen(on ? QPen() : QPen(Qt::NoPen));
        replot();
    });
}

void TarvoPlot2D::printPlot()
{
    guardedEntry("TarvoPlot2D::printPlot", [&] {
        const QString fileName = TarvoDialogs::getSaveFileName(
            this, tr("Choose File"), m_defaultFileName,
            tr("PNG (*.png);;JPEG (*.jpg);;TIFF (*.tif);;Bitmap (*.bmp);;All Files (*)"));
        if (fileName.isEmpty())
            return;
        QString error;
        if (!writeRaster(grab(), fileName, &error))
            TarvoMsg::message(TarvoMsg::MsgWarning, QStringLiteral("Could not write %1: %2").arg(fileName, error),
                              this);
    });
}
