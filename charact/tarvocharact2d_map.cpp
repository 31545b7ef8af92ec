// The compressor maps of the characteristic window and their exports.

#include "tarvocharact2d.h"

#include "charact/compressormap.h"
#include "charact/labelmarker.h"
#include "charact/plotgrab.h"
#include "charact/tarvocharactdata.h"
#include "plot/guardedentry.h"
#include "plot/plotexport.h"
#include "services/tarvomsg.h"

#include <QLabel>

#include <qwt_legend.h>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

namespace {

// The digits are significant digits, not decimals: with 3 digits 0.84567 becomes 0.846 and 12345
// becomes 1.23e+04.
QString number(double value, int digits = 6)
{
    return QString::number(value, 'g', digits);
}

// A marker at (x, y) with a symbol of that style, size and colour (pen and
// solid brush), attached to the plot; no symbol for QwtSymbol::NoSymbol.
QwtPlotMarker *addMarker(QwtPlot *plot, double x, double y, QwtSymbol::Style style, int size, const QColor &color,
                         qreal penWidth = 0)
{
    auto *marker = new LabelMarker();
    marker->setValue(x, y);
    // The marker takes ownership of the symbol. Without a symbol it serves only as an anchor for a
    // label, as for the efficiency and speed texts below.
    if (style != QwtSymbol::NoSymbol)
        marker->setSymbol(new QwtSymbol(style, QBrush(color), QPen(color, penWidth), QSize(size, size)));
    // By Qwt's default the plot deletes its attached items, so callers may change the returned
    // marker but must not delete it.
    marker->attach(plot);
    return marker;
}

// A label on a white background beside the marker's point.
void setLabel(QwtPlotMarker *marker, const QString &text, const QColor &color, Qt::Alignment alignment,
              int spacing = 10)
{
    QwtText label(text);
    // An invalid colour, QColor(), keeps the default text colour; the speed labels of the surge
    // line rely on this.
    if (color.isValid())
        label.setColor(color);
    label.setBackgroundBrush(QBrush(Qt::white));
    marker->setLabel(label);
    marker->setLabelAlignment(alignment);
    marker->setSpacing(spacing);
}

// A curve through the points, out of the legend, attached to the plot.
QwtPlotCurve *addCurve(QwtPlot *plot, const QVector<QPointF> &points, const QColor &color, qreal width,
                       Qt::PenStyle style)
{
    auto *curve = new QwtPlotCurve();
    // Qwt curves ask for a legend entry by default, so this must be switched off or each line of
    // the map would add one.
    curve->setItemAttribute(QwtPlotItem::Legend, false);
    curve->setPen(QPen(color, width, style));
    curve->setSamples(points);
    curve->attach(plot);
    return curve;
}

// Row colours alternate, starting with dark cyan.
QColor nextRowColor(const QColor &color)
{
    // Any colour other than magenta leads to magenta, so a loop that should begin with dark cyan
    // has to start from magenta.
    return color == QColor(Qt::magenta) ? QColor(Qt::darkCyan) : QColor(Qt::magenta);
}

// Row i is an efficiency, column j a speed. An index outside the table gives 0 instead of a read
// past the end, so counts larger than the stored rows do no harm here. The row is tested before
// its length is looked up, and that order must stay.
double tableValue(const std::vector<std::vector<double>> &rows, int i, int j)
{
    return i >= 0 && size_t(i) < rows.size() && j >= 0 && size_t(j) < rows[size_t(i)].size()
        ? rows[size_t(i)][size_t(j)]
        : 0.0;
}

// The same rule for a plain list: a negative index or one past the end gives 0.
double listValue(const std::vector<double> &values, int i)
{
    return i >= 0 && size_t(i) < values.size() ? values[size_t(i)] : 0.0;
}

void setFrameTitles(QwtPlot *plot, const QString &bottom, const QString &left)
{
    plot->setAxisTitle(QwtPlot::xBottom, bottom);
    plot->setAxisTitle(QwtPlot::yLeft, left);
}

} // namespace

// Draws the map layer by layer, each behind its own display flag. The plot, the data, the element
// and the working-point label are used without a test, so they must exist before the call. Items
// of equal depth are drawn in the order they are attached, so moving a section changes what covers
// what.
void TarvoCharact2D::plotTurboMap()
{
    QwtPlot *plot = m_plotRpm;
    const TarvoCharactData &d = *m_charactData;
    const element &ele = *m_element;

    // 1.-3. Frame, titles, a legend that no item of the map enters, axes.
    plotFrameAndGrid(plot);
    plot->setTitle(QStringLiteral("Lines for Fixed Rpm Values"));
    plot->setFooter(
        QStringLiteral("Characteristics %1 of Compressor %2").arg(d.cchar, ele.value(QStringLiteral("name"))));
    plot->insertLegend(new QwtLegend(), QwtPlot::BottomLegend);
    setFrameTitles(plot, QStringLiteral("qVol [m^3/s]"), QStringLiteral("Head [kJ/kg]"));

    // 4.
    const CompressorMap::Axes axes = CompressorMap::turboAxes(d, WorkPoint, m_workPointHad, m_workPointQvol);
    // Fixed limits switch off Qwt's autoscaling, so items attached later do not shift the axes.
    // The final 0 leaves the step between the ticks to Qwt.
    plot->setAxisScale(QwtPlot::xBottom, axes.xMin, axes.xMax, 0);
    plot->setAxisScale(QwtPlot::yLeft, axes.yMin, axes.yMax, 0);

    // 5.
    m_labelWorkPoint->setText(CompressorMap::turboWorkPointText(ele, d, &m_gas));

    // 6. Regions of constant efficiency.  A large map has a million hits
    // and more, so each row's hits are one item drawing the same 3 x 3
    // crosses without a line, at the depth of the markers.
    if (RegConstEff) {
        // Starts from the same colour as the loop over the table's points, so the crosses of row i
        // match the colour of that row's efficiency label.
        QColor color(Qt::magenta);
        for (int i = 0; i < d.numOfEff; ++i) {
            color = nextRowColor(color);
            QVector<QPointF> hits;
            // Cell j lies between the speeds j and j + 1, so five speeds give four cells, and a
            // single speed gives none.
            for (int j = 0; j + 1 < d.numOfRev; ++j)
                hits += CompressorMap::constEfficiencyPoints(d, i, j);
            // A row without hits gets no item at all.
            if (hits.isEmpty())
                continue;
            auto *crosses = new QwtPlotCurve();
            crosses->setItemAttribute(QwtPlotItem::Legend, false);
            crosses->setStyle(QwtPlotCurve::NoCurve);
            crosses->setSymbol(new QwtSymbol(QwtSymbol::Cross, QBrush(color), QPen(color), QSize(3, 3)));
            // Curves lie below markers by default. A temporary marker supplies the markers' depth,
            // which lifts these crosses above the lines; markers attached later still cover them.
            crosses->setZ(QwtPlotMarker().z());
            crosses->setSamples(hits);
            crosses->attach(plot);
        }
    }

    // 7. Speed lines and the best efficiency of each speed.
    if (InterpolLines || EffMaxInRange) {
        // The speed line is computed once per speed and serves both flags: its points for the
        // dashed line, qBest and etaBest for the star.
        for (int j = 0; j < d.numOfRev; ++j) {
            const CompressorMap::SpeedLine line = CompressorMap::speedLine(d, j);
            if (InterpolLines)
                addCurve(plot, line.points, Qt::blue, 2, Qt::DashLine);
            if (EffMaxInRange) {
                // The star's height is what getHad returns for this speed and the flow qBest, so
                // it is computed and not read from the table.
                const double n = listValue(d.revs, j);
                QwtPlotMarker *star
                    = addMarker(plot, line.qBest, d.getHad(n, line.qBest), QwtSymbol::Star2, 10, Qt::green);
                // Three significant digits keep the label short: 0.84567 is shown as 0.846.
                setLabel(star, number(line.etaBest, 3), Qt::darkGreen, Qt::AlignBottom);
            }
        }
    }

    // 8. The table's points, their joins and the rows' efficiencies.
    if (OrigData) {
        QColor color(Qt::magenta);
        for (int i = 0; i < d.numOfEff; ++i) {
            color = nextRowColor(color);
            // With the efficiency regions on, the points and joins turn black to stand out from
            // the coloured crosses. The row colour still advances, because the efficiency label
            // keeps using it.
            const QColor pointColor = RegConstEff ? QColor(Qt::black) : color;
            for (int j = 0; j < d.numOfRev; ++j) {
                addMarker(plot, tableValue(d.flows, i, j), tableValue(d.heads, i, j), QwtSymbol::Cross, 10,
                          pointColor, 3);
                // Joins a point with the one at the next speed in the same efficiency row. The
                // test on j comes first, so isCompleteCell is not asked about a column past the
                // last speed.
                if (j + 1 < d.numOfRev && CompressorMap::isCompleteCell(d, i, j))
                    addCurve(plot,
                             {QPointF(tableValue(d.flows, i, j), tableValue(d.heads, i, j)),
                              QPointF(tableValue(d.flows, i, j + 1), tableValue(d.heads, i, j + 1))},
                             pointColor, 2, Qt::DotLine);
            }
            // The efficiency is written once per row, at the point of the last speed. Without any
            // speeds this is -1, for which tableValue returns 0.
            const int last = d.numOfRev - 1;
            const double head = tableValue(d.heads, i, last);
            const double flow = tableValue(d.flows, i, last);
            // A 0 counts as a missing entry, which is also what tableValue gives outside the
            // table, so such a row gets no label at the edge of the plot.
            if (last >= 0 && head != 0 && flow != 0) {
                QwtPlotMarker *label = addMarker(plot, flow, head, QwtSymbol::NoSymbol, 0, color);
                setLabel(label, QStringLiteral("eff=\n%1").arg(number(listValue(d.effs, i))), color, Qt::AlignTop);
            }
        }
    }

    // 9. The surge line.
    if (RevLine) {
        // Each speed gets a red cross and its speed as text, and is joined to the next one: three
        // speeds give three crosses, three texts and two joins.
        for (int j = 0; j < d.numOfRev; ++j) {
            const double flow = listValue(d.surgeFlows, j);
            const double head = listValue(d.surgeHeads, j);
            addMarker(plot, flow, head, QwtSymbol::Cross, 10, Qt::red, 3);
            // A second marker at the same point carries the text alone. Its colour is unused
            // without a symbol, and the label keeps the default text colour.
            QwtPlotMarker *speed = addMarker(plot, flow, head, QwtSymbol::NoSymbol, 0, QColor());
            setLabel(speed, number(listValue(d.revs, j)), QColor(), Qt::AlignTop);
            if (j + 1 < d.numOfRev)
                addCurve(plot,
                         {QPointF(flow, head),
                          QPointF(listValue(d.surgeFlows, j + 1), listValue(d.surgeHeads, j + 1))},
                         Qt::red, 2, Qt::DotLine);
        }
    }

    // 10. The best efficiency over the whole speed range.
    if (EffMax)
        addCurve(plot, CompressorMap::bestEfficiencyCurve(d), Qt::darkGreen, 3, Qt::SolidLine);

    // 11. The working point, where it has a head and a flow.
    if (WorkPoint && m_workPointHad >= 0 && m_workPointQvol >= 0) {
        // Negative values mean that there is no working point to draw, while a head or flow of 0
        // is still drawn.
        QwtPlotMarker *point
            = addMarker(plot, m_workPointQvol, m_workPointHad, QwtSymbol::XCross, 12, Qt::blue, 3);
        point->setLegendIconSize(QSize(11, 11));
        point->setTitle(QStringLiteral("Working point"));
        if (Labels)
            setLabel(point,
                     QStringLiteral("(qVol,Head)=\n(%1,%2)").arg(number(m_workPointQvol), number(m_workPointHad)),
                     Qt::blue, Qt::AlignBottom, 2);
    }

    // 12.
    plot->replot();
}

// Draws the operating box and the working point. One limit supplies the axis title, the top of the
// box, the working point's height and the name in its label, so these agree; it must be computed
// before the value that depends on it. As in plotTurboMap, the members used must be set before.
void TarvoCharact2D::plotPistonMap()
{
    QwtPlot *plot = m_plotRpm;
    const TarvoCharactData &d = *m_charactData;
    const element &ele = *m_element;

    // 1., 2.
    plotFrameAndGrid(plot);
    plot->setTitle(
        QStringLiteral("Characteristics %1 of Compressor %2").arg(d.cchar, ele.value(QStringLiteral("name"))));
    const double qMin = CompressorMap::pistonFlowMin(d);
    const double qMax = CompressorMap::pistonFlowMax(d);

    // 3., 4.
    const CompressorMap::PistonLimit limit = CompressorMap::pistonLimit(d);
    const double flow = CompressorMap::pistonWorkPointFlow(ele);
    const double value = CompressorMap::pistonWorkPointValue(ele, limit);
    setFrameTitles(plot, QStringLiteral("qVol [m^3/s]"), limit.title);

    // 5.
    const CompressorMap::Axes axes = CompressorMap::pistonAxes(d);
    plot->setAxisScale(QwtPlot::xBottom, axes.xMin, axes.xMax, 0);
    plot->setAxisScale(QwtPlot::yLeft, axes.yMin, axes.yMax, 0);

    // 6. The operating box: top, bottom, left, right.
    const QPointF corners[] = {{qMin, limit.value}, {qMax, limit.value}, {qMin, 0}, {qMax, 0}};
    // Pairs of indices into corners, where 0 and 1 are the top left and right, 2 and 3 the bottom
    // left and right. With flows from 1 to 5 and a limit of 3, {2, 0} is the left side from (1, 0)
    // to (1, 3).
    const std::pair<int, int> sides[] = {{0, 1}, {2, 3}, {2, 0}, {3, 1}};
    for (const auto &side : sides)
        addCurve(plot, {corners[side.first], corners[side.second]}, Qt::black, 2, Qt::DashLine);

    // 7. The working point, whatever its signs.
    if (WorkPoint) {
        // The flag affects only the star; the text label below the plot code is set either way.
        QwtPlotMarker *star = addMarker(plot, flow, value, QwtSymbol::Star2, 10, Qt::blue);
        setLabel(star,
                 QStringLiteral("%1=%2\n%3=%4").arg(QStringLiteral("QVol"), number(flow), limit.name, number(value)),
                 Qt::blue, Qt::AlignBottom);
    }

    // 8.
    m_labelWorkPoint->setText(CompressorMap::pistonWorkPointText(flow, value, limit));

    // 9.
    plot->replot();
}

void TarvoCharact2D::printPlot_Rpm()
{
    // A return in here leaves only the lambda, not guardedEntry. The data is needed as well as the
    // plot, because the output directory comes from it.
    guardedEntry("TarvoCharact2D::printPlot_Rpm", [&] {
        if (!m_plotRpm || !m_charactData)
            return;
        exportPlot(m_plotRpm, CompressorMap::rpmExportName(m_charactData->outDir, *m_element), QString(), true);
    });
}

void TarvoCharact2D::printPlot_Rpm_auto(int width, int height, QString directory)
{
    guardedEntry("TarvoCharact2D::printPlot_Rpm_auto", [&] {
        // The data is not tested here, since the caller supplies the directory.
        if (!m_plotRpm)
            return;
        const QString file = CompressorMap::rpmAutoExportName(directory, *m_element);
        QString error;
        // The layout is passed along with the plot, as the grab takes a size of its own. A failure
        // is reported on the console with the file name and the reason.
        if (!grabPlotToFile(m_plotRpm, m_layoutRpm, width, height, file, &error))
            TarvoMsg::console(QStringLiteral("Could not write %1: %2").arg(file, error));
    });
}
