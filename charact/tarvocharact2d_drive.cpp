// The drive diagrams of the characteristic window and their exports.

#include "tarvocharact2d.h"

#include "charact/drivediagram.h"
#include "charact/labelmarker.h"
#include "charact/tarvocharactdata.h"
#include "plot/guardedentry.h"
#include "plot/plotexport.h"
#include "services/tarvomsg.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <qwt_legend.h>
#include <qwt_legend_data.h>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

namespace {

using namespace DriveDiagram;

QwtPlotCurve *addCurve(QwtPlot *plot, const QVector<QPointF> &points, const QPen &pen, bool inLegend)
{
    auto *curve = new QwtPlotCurve();
    curve->setPen(pen);
    curve->setItemAttribute(QwtPlotItem::Legend, inLegend);
    curve->setSamples(points);
    curve->attach(plot);
    return curve;
}

QwtPlotMarker *addMarker(QwtPlot *plot, const QPointF &at, QwtSymbol::Style style, int size, const QColor &colour,
                         int penWidth)
{
    auto *marker = new LabelMarker();
    marker->setValue(at);
    marker->setSymbol(new QwtSymbol(style, QBrush(colour), QPen(colour, penWidth), QSize(size, size)));
    marker->attach(plot);
    return marker;
}

void setLabel(QwtPlotMarker *marker, const QString &text, const QColor &colour, Qt::Alignment alignment,
              int spacing)
{
    QwtText label(text);
    label.setColor(colour);
    label.setBackgroundBrush(QBrush(Qt::white));
    marker->setLabel(label);
    marker->setLabelAlignment(alignment);
    marker->setSpacing(spacing);
}

// The export name of an element: every "|" made "__".
QString fileNamePart(QString name)
{
    return name.replace(QLatin1Char('|'), QLatin1String("__"));
}

// Draws the plot alone at width x height into the file (format from the
// suffix) and puts it back at its place in `home`.  False when the file
// could not be written, the reason in *error.
bool exportAlone(QwtPlot *plot, QBoxLayout *home, int width, int height, const QString &fileName,
                 QString *error)
{
    QWidget *previousParent = plot->parentWidget();
    const bool wasHidden = plot->isHidden();
    const int index = home ? home->indexOf(plot) : -1;
    plot->setGeometry(0, 0, width, height);
    plot->repaint();

    QPixmap pixmap;
    {
        QWidget container;
        container.setMinimumSize(width, height);
        container.setMaximumSize(width, height);
        container.resize(width, height);
        auto *layout = new QVBoxLayout(&container);
        layout->addWidget(plot);
        plot->show();
        layout->activate();
        pixmap = container.grab();
        layout->removeWidget(plot);
        if (home && index >= 0)
            home->insertWidget(index, plot);
        else
            plot->setParent(previousParent);
        plot->setHidden(wasHidden);
    }

    const QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    return writeRaster(pixmap, fileName, format.isEmpty() ? QByteArrayLiteral("png") : format, error);
}

} // namespace

// Power lines over speed, one per ambient temperature (for an S drive the
// power over the steam consumption), the data points, the working point and
// its text.
void TarvoCharact2D::plotDriveLines()
{
    QwtPlot *plot = m_plotDriveLines;
    if (!plot || !m_charactData)
        return;
    const TarvoCharactData &d = *m_charactData;
    const element &ele = *m_element;
    const bool steam = hasSteamLayout(d);

    // 1. Frame, grid, title.
    plotFrameAndGrid(plot);
    plot->setTitle(steam ? QStringLiteral("Power vs. Steam Consumption")
                         : QStringLiteral("Lines for Fixed Temperatures"));

    // 2. A legend whose first entry, without icon, names the drive.
    auto *legend = new QwtLegend();
    plot->insertLegend(legend, QwtPlot::BottomLegend);
    QwtLegendData description;
    description.setValue(QwtLegendData::TitleRole,
                         QVariant::fromValue(QwtText(QStringLiteral("Characteristics %1 of Drive %2")
                                                         .arg(d.cchar, ele.value(QStringLiteral("name"))))));
    legend->updateLegend(QVariant(QStringLiteral("Desc")), QList<QwtLegendData>() << description);

    // 3. Axis titles.
    plot->setAxisTitle(QwtPlot::xBottom, steam ? QStringLiteral("Steam Cons [kW]") : QStringLiteral("Rpm [1/min]"));
    plot->setAxisTitle(QwtPlot::yLeft, QStringLiteral("Pow [kW]"));

    // 4., 6. The power range, widened by the working point.
    const Range power = powerRange(d, ele, drive_WorkPoint);

    // 5. The working-point text.
    if (m_labelDriveWorkPoint)
        m_labelDriveWorkPoint->setText(workingPointText(d, ele, &m_gas));

    // 7. Axis scales.
    const Scales scales = driveLinesScales(d, ele, power);
    plot->setAxisScale(QwtPlot::xBottom, scales.x.min, scales.x.max);
    plot->setAxisScale(QwtPlot::yLeft, scales.y.min, scales.y.max);

    // 8. Fitted lines; the steam line keeps its (untitled) legend entry.
    if (drive_InterpolLines) {
        const QPen pen(QColor(Qt::blue), 2, Qt::DashLine);
        for (const QVector<QPointF> &line : fittedLines(d))
            if (!line.isEmpty())
                addCurve(plot, line, pen, steam);
    }

    // 9. Data points, row by row in alternating colours.  Each "T = …"
    // label is centred on its own line, moved along it off the data points
    // and the other labels, in the order of the line ends, drawn over the
    // data points.
    if (drive_OrigData) {
        QColor colour(Qt::magenta);
        for (const DataRow &row : dataRows(d)) {
            colour = colour == QColor(Qt::magenta) ? QColor(Qt::darkCyan) : QColor(Qt::magenta);
            for (const QPointF &p : row.points)
                addMarker(plot, p, QwtSymbol::Cross, 10, colour, 3);
            if (row.hasLabel) {
                auto *marker = new LabelMarker();
                marker->setValue(row.labelAt);
                marker->setOwnLine(row.line);
                marker->setZ(marker->z() + 1);
                setLabel(marker, QStringLiteral("T = %1").arg(row.temperature), colour, Qt::AlignTop, 3);
                marker->attach(plot);
            }
        }
    }

    // 10. The working point: power limit and power needed.
    if (drive_WorkPoint) {
        const Candidates candidates = workingPointCandidates(d, ele);
        const bool steamMarkers = hasSteamMarkers(d);
        struct Shown
        {
            PointKind kind;
            const Candidate &point;
            QwtSymbol::Style style;
            int size;
            QColor colour;
            const char *title;
        };
        const Shown shown[] = {
            {PowerLimit, candidates.limit, QwtSymbol::XCross, 12, QColor(Qt::red), "power limit"},
            {PowerNeeded, candidates.needed, QwtSymbol::Cross, 16, QColor(Qt::blue), "power needed"},
        };
        for (const Shown &s : shown) {
            if (!s.point.isDrawn())
                continue;
            auto *marker = new LabelMarker(QString::fromLatin1(s.title));
            marker->setValue(s.point.x, s.point.y);
            marker->setSymbol(
                new QwtSymbol(s.style, QBrush(s.colour), QPen(s.colour, 3), QSize(s.size, s.size)));
            marker->setItemAttribute(QwtPlotItem::Legend, true);
            marker->setLegendIconSize(QSize(11, 11));
            if (Labels)
                setLabel(marker, candidateLabel(d, ele, s.kind, s.point), s.colour,
                         steamMarkers ? Qt::AlignBottom : lineLabelAlignment(s.kind, s.point.y, power), 10);
            marker->attach(plot);
            if (steamMarkers && s.kind == PowerLimit) {
                const QVector<QPointF> limit = {QPointF(d.consMin, s.point.y), QPointF(d.consMax, s.point.y),
                                                QPointF(d.consMax, d.powMin)};
                addCurve(plot, limit, QPen(QColor(Qt::red), 3, Qt::SolidLine), false);
            }
        }
    }

    // 11.
    plot->replot();
}

// Consumption over the delivered power: the fitted consumption, the pairs
// of the record and the working point.  An S drive has no such plot.
void TarvoCharact2D::plotConsPerf()
{
    QwtPlot *plot = m_plotConsPerf;
    if (!plot || !m_charactData || hasSteamLayout(*m_charactData))
        return;
    const TarvoCharactData &d = *m_charactData;
    const element &ele = *m_element;

    // 1. Frame, the grid's minor lines on the bottom axis only, title.
    plotFrameAndGrid(plot)->enableYMin(false);
    plot->setTitle(QStringLiteral("Consumption vs. Performance"));

    // 2. Axis titles.
    plot->setAxisTitle(QwtPlot::xBottom, QStringLiteral("Perf [kW]"));
    plot->setAxisTitle(QwtPlot::yLeft, QStringLiteral("Cons [kW]"));

    // 3., 4. Ranges and scales.
    const Scales ranges = consPerfRanges(d, ele, drive_WorkPoint);
    const Scales scales = consPerfScales(ranges);
    plot->setAxisScale(QwtPlot::xBottom, scales.x.min, scales.x.max);
    plot->setAxisScale(QwtPlot::yLeft, scales.y.min, scales.y.max);

    // 5. Fitted consumption.
    if (drive_InterpolLines) {
        const QVector<QPointF> line = fittedConsumption(d);
        if (!line.isEmpty())
            addCurve(plot, line, QPen(QColor(Qt::blue), 2, Qt::DashLine), false);
    }

    // 6. The pairs of the record, all in one colour.
    if (drive_OrigData) {
        const size_t n = std::min(d.powValues.size(), d.consValues.size());
        for (size_t i = 0; i < size_t(std::max(d.numOfPow, 0)) && i < n; ++i)
            addMarker(plot, QPointF(d.powValues[i], d.consValues[i]), QwtSymbol::Cross, 10, QColor(Qt::magenta), 3);
    }

    // 7. The working point; a 0 is drawn, negative values are not.
    if (drive_WorkPoint) {
        const Candidate point = consPerfWorkingPoint(ele);
        if (point.isDrawn()) {
            QwtPlotMarker *marker =
                addMarker(plot, QPointF(point.x, point.y), QwtSymbol::XCross, 12, QColor(Qt::blue), 3);
            if (Labels)
                setLabel(marker, consPerfLabel(point), QColor(Qt::blue), consLabelAlignment(point.y, ranges.y),
                         10);
        }
    }

    // 8.
    plot->replot();
}

void TarvoCharact2D::printPlot_driveLines()
{
    guardedEntry("TarvoCharact2D::printPlot_driveLines", [&] {
        if (!m_charactData)
            return;
        const QString base = m_charactData->outDir + QLatin1Char('/')
                             + fileNamePart(m_element->value(QStringLiteral("name")));
        if (m_plotConsPerf && !hasSteamLayout(*m_charactData))
            exportPlot(m_plotConsPerf, base + QStringLiteral("_cons"), QString(), true);
        if (m_plotDriveLines)
            exportPlot(m_plotDriveLines, base + QStringLiteral("_pow"), QString(), true);
    });
}

void TarvoCharact2D::printPlot_driveChar_auto(int width, int height, QString directory)
{
    guardedEntry("TarvoCharact2D::printPlot_driveChar_auto", [&] {
        QString name = m_element->value(QStringLiteral("name"));
        if (name.startsWith(QLatin1String("d_")))
            name.remove(0, 2);
        const QString base = directory + QLatin1Char('/') + fileNamePart(name);
        const struct
        {
            QwtPlot *plot;
            const char *suffix;
        } exports[] = {{m_plotConsPerf, "_CPs.png"}, {m_plotDriveLines, "_lines.png"}};
        for (const auto &e : exports) {
            if (!e.plot)
                continue;
            const QString file = base + QString::fromLatin1(e.suffix);
            QString error;
            if (!exportAlone(e.plot, m_layoutDriveLines, width, height, file, &error))
                TarvoMsg::console(QStringLiteral("Could not write %1: %2").arg(file, error));
        }
    });
}
