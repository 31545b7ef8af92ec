// The plot widget of a network view, shown and resized offscreen: colour
// bar and legend, aspect ratio, axes limits and zoom steps, the zoom stack's
// reset, the context menu and the colour bar's double click; and the hue
// scale (clamped HSV colour, symmetric logarithm, logarithmic mapping and
// colour map) with the colour bar's scale engine.

#include "plot/huescale.h"
#include "plot/menubuilder.h"
#include "plot/netplot.h"
#include "plot/plotsettings.h"
#include "plot/qwtfastplot.h"

#include "model/netmetadata.h"
#include "services/tarvogeneralprops.h"
#include "services/units.h"

#include "logcapture.h"
#include "wiringcheck.h"

#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>
#include <qwt_text_engine.h>

#include <cfloat>
#include <climits>
#include <cmath>

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Sends a mouse event of that type to the widget (event filters see it as
// they see a user's click).
void sendMouse(QWidget *w, QEvent::Type type, Qt::MouseButton button,
               Qt::MouseButtons buttons, QPoint pos = QPoint(20, 20),
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The event lives on the stack because sendEvent delivers it synchronously and takes no
    // ownership. Event filters and handlers have finished when the helper returns, so a test can
    // check the result on its next line without spinning the event loop.
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, modifiers);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

// Qt Test calls the private slots one after another and runs a slot once per row of the slot that
// shares its name plus "_data". The tests build their own NetPlot, so a view's state does not pass
// between them. The general properties and unit tables are process-wide, so a test that changes a
// property puts it back.
class tst_netplot : public QObject
{
    Q_OBJECT

private:
    // A plot widget of that size, shown; null (and a failed check) when it
    // could not be shown.
    std::unique_ptr<NetPlot> shownPlot(QSize size = QSize(500, 300))
    {
        // The size is set before show, so the first layout already has the requested shape. The
        // canvas is what remains after enabled axes and their titles have taken their share, so
        // tests measure the canvas instead of assuming this size.
        auto p = std::make_unique<NetPlot>();
        p->resize(size);
        p->show();
        // QVERIFY returns from a void function and so cannot be used here. The null pointer
        // carries the failure to the caller, which has to check it before touching the plot.
        if (!QTest::qWaitForWindowExposed(p.get()))
            return nullptr;
        return p;
    }

    // In this rectangle left() and top() are the lower limits of the x and y axes. Since y grows
    // upwards in the plot, top() is the bottom of the picture: limits 50 to 250 on yLeft give
    // top() 50 and bottom() 250.
    static QRectF axes(const NetPlot &p) { return p.axesRect(); }

private slots:
    void initTestCase()
    {
        // Qt Test runs this once before the other slots. What is set up here is shared by the
        // whole program, so the tests depend on it even when one of them is run alone.
        tarvoGeneralProps::registerDefaults();
        initUnitTables();
        NetMetaData::instance();
    }

    void construction()
    {
        WiringCheck check;
        // The log capture is declared before the plot, so it is still alive when the plot is
        // destroyed further down and can count the destructor's message.
        LogCapture log;
        auto p = shownPlot();
        QVERIFY(p);
        QCOMPARE(p->minimumSize(), QSize(200, 200));
        // With automatic replotting off, setAxisScale only records the new limits. They reach the
        // scale divisions and coordinate maps at the next replot, which is why the tests call
        // replot between setting an axis and measuring.
        QVERIFY(!p->plot->autoReplot());
        QVERIFY(!p->plot->axisEnabled(QwtPlot::xBottom));
        QVERIFY(!p->plot->axisEnabled(QwtPlot::yLeft));
        QVERIFY(p->plot->canvas()->acceptDrops());
        // QCOMPARE is a template that wants the same type on both sides, hence the cast of the
        // derived plot pointer to its base.
        QCOMPARE(p->plotItems->plot, static_cast<QwtPlot *>(p->plot));
        QVERIFY(p->grid->plot() == p->plot && !p->grid->isVisible());
        QVERIFY(p->legendMarker->plot() == p->plot && !p->legendMarker->isVisible());
        QCOMPARE(p->zoomer->trackerMode(), QwtPicker::AlwaysOff);
        QCOMPARE(p->zoomer->rubberBandPen().color(), QColor(0, 170, 0));
        QCOMPARE(p->zoomer->rubberBandPen().width(), 3);
        QVERIFY(!p->mouseMoved);

        // The registry's items go before the plot's own dictionary.
        QPointer<QwtFastPlot> plot(p->plot);
        // A curve and a shown marker are left registered so that the destructor has items to
        // dispose of. QwtPlot deletes attached items itself by default, so taking the plot down
        // first would leave the registry with dangling pointers and free the items twice.
        p->plotItems->curve("e1");
        p->plotItems->symbolMarker("n1")->show();
        // Destroying the plot here instead of at the end of the scope lets the two checks below
        // see the result: the guarded pointer has become null, and the destructor has logged
        // exactly once.
        p.reset();
        QVERIFY(plot.isNull());
        QCOMPARE(log.count(QtDebugMsg, "~NetPlot"), 1);
        QVERIFY_WIRED(check);
    }

    // Two positions have a bar, 1 on the right axis and 3 on the top axis. The other rows give -1
    // because the position has no bar, or because a range from 7 to 7 has no extent to colour.
    void colorScale_data()
    {
        QTest::addColumn<int>("pos");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<bool>("logScale");
        QTest::addColumn<int>("barAxis"); // -1: no bar

        QTest::newRow("right") << 1 << 0.0 << 50.0 << false << int(QwtPlot::yRight);
        QTest::newRow("top, logarithmic") << 3 << 0.0 << 50.0 << true << int(QwtPlot::xTop);
        QTest::newRow("position 0") << 0 << 0.0 << 50.0 << false << -1;
        QTest::newRow("position 2 (bottom)") << 2 << 0.0 << 50.0 << false << -1;
        QTest::newRow("empty range") << 1 << 7.0 << 7.0 << false << -1;
    }

    void colorScale()
    {
        QFETCH(int, pos);
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(bool, logScale);
        QFETCH(int, barAxis);

        WiringCheck check;
        auto p = shownPlot();
        QVERIFY(p);
        // A bar shown before must go.
        p->settings.minVal_edgeColor = 0;
        p->settings.maxVal_edgeColor = 1;
        p->settings.colorScalePos = 1;
        p->updateColorScale();
        // This is the precondition for the rows without a bar: the right axis is on now, so
        // finding it off later shows that updateColorScale removed it. The same holds for the row
        // that moves the bar to the top.
        QVERIFY(p->plot->axisEnabled(QwtPlot::yRight));

        p->settings.colorScalePos = pos;
        p->settings.minVal_edgeColor = lo;
        p->settings.maxVal_edgeColor = hi;
        p->settings.logScaleColor = logScale;
        p->settings.colorFunc = "p";
        p->updateColorScale();
        // Both axes that can carry the bar are checked, so a bar left on the old side fails as
        // surely as one missing from the new side.
        for (int axis : {int(QwtPlot::yRight), int(QwtPlot::xTop)})
            QCOMPARE(p->plot->axisEnabled(axis), axis == barAxis);
        if (barAxis >= 0) {
            QwtScaleWidget *bar = p->plot->axisWidget(barAxis);
            QVERIFY(bar->isColorBarEnabled());
            QCOMPARE(bar->colorBarInterval().minValue(), lo);
            QCOMPARE(bar->colorBarInterval().maxValue(), hi);
            // The logarithmic setting changes the class of the colour map and nothing else about
            // the bar. The cast gives null for a linear map, so one comparison covers both rows.
            QCOMPARE(dynamic_cast<const LogarithmicColorMap *>(bar->colorMap()) != nullptr, logScale);
            // The special scale engine is expected in the linear and the logarithmic row alike,
            // because it is what puts labels on the two ends of the bar.
            QVERIFY(dynamic_cast<const MinMaxScaleEngine *>(p->plot->axisScaleEngine(barAxis)));
            const QString longName = NetMetaData::instance()->getPropLongName("p");
            // The title is the long name, a space and the unit, while the tool tip also has the
            // short name between them. The check for the unit "[bar]" guards against both sides of
            // this comparison having lost the unit together.
            QCOMPARE(bar->title().text(), longName + " " + defaultUnit("p"));
            QVERIFY(bar->title().text().endsWith("[bar]"));
            QCOMPARE(bar->toolTip(), longName + " p " + defaultUnit("p"));
            // The ends: minimum in the hue lastColor, maximum in firstColor.
            const QColor atMin = QColor::fromRgba(bar->colorMap()->rgb(bar->colorBarInterval(), lo));
            const QColor atMax = QColor::fromRgba(bar->colorMap()->rgb(bar->colorBarInterval(), hi));
            // The hues run against the values: the smallest value has lastColor and the largest
            // has firstColor. The ends are the same for both kinds of map, so one pair of checks
            // serves the linear and the logarithmic row.
            QCOMPARE(atMin.hsvHue(), p->settings.lastColor);
            QCOMPARE(atMax.hsvHue(), p->settings.firstColor);
            // The bar's ends are labelled.
            p->plot->replot();
            // The scale division is computed at the replot just above. contains compares doubles
            // exactly, which works because rounding the limits 0 and 50 to a few decimals leaves
            // them unchanged.
            const QList<double> majors = p->plot->axisScaleDiv(barAxis).ticks(QwtScaleDiv::MajorTick);
            QVERIFY(majors.contains(lo) && majors.contains(hi));
        }
        QVERIFY_WIRED(check);
    }

    // Property names come from files: the bar's title, its tool tip and
    // the legend show them as text, never as markup that names a file.
    void namesShownAsText()
    {
        auto p = shownPlot();
        QVERIFY(p);
        // The name is a complete image tag, so automatic format detection would treat a text
        // consisting of it as rich text and try to load the picture.
        const QString name = QStringLiteral("<img src='/x/pic'>");
        p->settings.colorScalePos = 1;
        p->settings.minVal_edgeColor = 0;
        p->settings.maxVal_edgeColor = 1;
        p->settings.colorFunc = name;
        p->settings.widthFunc = name;
        p->settings.legendPos = 1;
        p->updateColorScale();
        p->updateColorScaleTitle();
        // Qwt has one engine object per text format, so comparing engine pointers tells which
        // format would be used. AutoText picks the first engine that recognises the text and falls
        // back to this plain one.
        const QwtTextEngine *plain = QwtText::textEngine(QwtText::PlainText);
        QwtScaleWidget *bar = p->plot->axisWidget(QwtPlot::yRight);
        // The name must still be in the title unaltered. Without this check, a title that dropped
        // or cut the name would pass the format checks that follow.
        QVERIFY(bar->title().text().contains(name));
        QCOMPARE(QwtText::textEngine(bar->title().text(), QwtText::AutoText), plain);
        QCOMPARE(QwtText::textEngine(p->legendMarker->label().text(), QwtText::AutoText), plain);
        // Qt tool tips detect rich text on their own and have no format to set, so here the markup
        // is escaped instead: "<img" has to arrive as "&lt;img", which is displayed as the
        // original characters.
        QVERIFY2(!bar->toolTip().contains(QLatin1String("<img")), qPrintable(bar->toolTip()));
        QVERIFY(bar->toolTip().contains(QLatin1String("&lt;img")));
        // A plain tool tip stays as it is.
        p->settings.colorFunc = QStringLiteral("p");
        p->updateColorScale();
        QCOMPARE(bar->toolTip(), NetMetaData::instance()->getPropLongName("p") + " p " + defaultUnit("p"));
    }

    // The position number encodes the corner: 1 and 2 are on the left, 3 and 4 on the right, odd
    // numbers are at the top and even ones at the bottom.
    void legend_data()
    {
        QTest::addColumn<int>("pos");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("upper");

        QTest::newRow("1 upper left") << 1 << false << true;
        QTest::newRow("2 lower left") << 2 << false << false;
        QTest::newRow("3 upper right") << 3 << true << true;
        QTest::newRow("4 lower right") << 4 << true << false;
    }

    void legend()
    {
        QFETCH(int, pos);
        QFETCH(bool, right);
        QFETCH(bool, upper);

        WiringCheck check;
        auto p = shownPlot(QSize(500, 300));
        QVERIFY(p);
        // The axes differ from the canvas in origin and in units per pixel, and y starts below
        // zero. A marker position computed in pixels but not converted through both axes would
        // therefore land visibly in the wrong place.
        p->plot->setAxisScale(QwtPlot::xBottom, 0, 1000);
        p->plot->setAxisScale(QwtPlot::yLeft, -50, 250);
        p->plot->replot();
        p->settings.legendPos = pos;
        p->settings.colorFunc = "q";
        p->settings.widthFunc = "v";
        // The two flags are set differently so that the expected text shows whether "abs. "
        // follows its own flag: it must stand before the colour property and not before the width
        // property.
        p->settings.absColor = true;
        p->settings.absWidth = false;
        p->updateColorScaleTitle();

        QVERIFY(p->legendMarker->isVisible());
        const QwtText label = p->legendMarker->label();
        QCOMPARE(label.text(), QString("Color: abs. q\nWidth: v"));
        QVERIFY(label.font().bold());
        QCOMPARE(label.font().pointSize(), p->settings.labelMag + 2);
        QCOMPARE(label.color(), p->settings.edgeLabelsColor);

        // The text's box stands 10 pixels from the two edges of its corner.
        const QSizeF size = label.textSize(label.font());
        // The marker's value is the centre of its label in axis units. It is taken back to canvas
        // pixels, and half the text size on either side gives the edges of the box.
        const QPointF centre = p->transform(p->legendMarker->value());
        const QWidget *canvas = p->plot->canvas();
        // For a label 100 pixels wide on a canvas 500 wide, the right corner needs its centre at
        // 440: 500 - (440 + 50) is a gap of 10. On the left the centre would be at 60.
        const double gapX = right ? canvas->width() - (centre.x() + size.width() / 2)
                                  : centre.x() - size.width() / 2;
        // Canvas pixels grow downwards, so the gap at the top is the centre minus half the height,
        // and the gap at the bottom is measured from the canvas height.
        const double gapY = upper ? centre.y() - size.height() / 2
                                  : canvas->height() - (centre.y() + size.height() / 2);
        // Two pixels of tolerance absorb the rounding of the text size and of the conversion
        // between pixels and axis units.
        QVERIFY2(std::fabs(gapX - 10) <= 2, qPrintable(QString::number(gapX)));
        QVERIFY2(std::fabs(gapY - 10) <= 2, qPrintable(QString::number(gapY)));

        // 5 names no corner, so the legend has to be hidden. It was visible a moment ago, so this
        // also shows that an update takes it away again.
        p->settings.legendPos = 5;
        p->updateColorScaleTitle();
        QVERIFY(!p->legendMarker->isVisible());
        QVERIFY_WIRED(check);
    }

    // The rows pair both canvas shapes with data that is too wide and too tall for them, up to a
    // ratio of 1000 to 1. Both sides thus have to be adjusted in turn.
    void keepAspect_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRectF>("before"); // x, y, width, height of the axes

        QTest::newRow("wide canvas, tall data") << QSize(600, 300) << QRectF(0, 0, 10, 100);
        QTest::newRow("wide canvas, wide data") << QSize(600, 300) << QRectF(-500, 3, 1000, 1);
        QTest::newRow("tall canvas, wide data") << QSize(250, 500) << QRectF(0, 0, 100, 10);
        QTest::newRow("tall canvas, tall data") << QSize(250, 500) << QRectF(5, 5, 1, 1000);
    }

    // The test fixes equal units on both axes and an unchanged centre. It does not fix which side
    // changes or by how much, because away from the zoom base that is not part of the contract
    // checked here.
    void keepAspect()
    {
        QFETCH(QSize, size);
        QFETCH(QRectF, before);

        WiringCheck check;
        auto p = shownPlot(size);
        QVERIFY(p);
        // Zoomed in: away from the zoom base, which is shown whole.
        p->zoomer->zoom(QRectF(1, 2, 3, 4));
        // The axes are set past the zoomer, so its stack still holds the entry zoomed to above.
        // keepAspectRatio therefore works on these axes and not on the zoom base.
        p->plot->setAxisScale(QwtPlot::xBottom, before.left(), before.right());
        p->plot->setAxisScale(QwtPlot::yLeft, before.top(), before.bottom());
        p->plot->replot();
        // The measurements below follow without a replot of their own, so keepAspectRatio must
        // itself have brought the new limits into effect.
        p->keepAspectRatio();

        // One unit on the x axis is as long as one on the y axis.
        const QPointF o = p->transform(before.center());
        // A step of one unit from the centre is measured in pixels along each axis. The absolute
        // value is needed for y, where a step up in the data is a step down in pixels.
        const double ux = std::fabs(p->transform(before.center() + QPointF(1, 0)).x() - o.x());
        const double uy = std::fabs(p->transform(before.center() + QPointF(0, 1)).y() - o.y());
        QVERIFY2(std::fabs(ux / uy - 1) < 0.005, qPrintable(QString("%1 / %2").arg(ux).arg(uy)));
        double sx = 0, sy = 0;
        // pixelScale derives the same ratio from the axis limits and the canvas size, without
        // pixel positions, so it can be held to a much tighter tolerance than the measured steps.
        p->pixelScale(sx, sy);
        QVERIFY(std::fabs(sx / sy - 1) < 1e-9);
        // About the same centre.
        QVERIFY(std::fabs(axes(*p).center().x() - before.center().x()) < 1e-9 * before.width() + 1e-12);
        // The tolerance grows with the extent, because rounding errors do: 1e-9 of a height of
        // 1000 is 1e-6. The small constant keeps it above zero.
        QVERIFY(std::fabs(axes(*p).center().y() - before.center().y()) < 1e-9 * before.height() + 1e-12);

        // Without fixAxesRatio the axes stay as they are.
        p->settings.fixAxesRatio = false;
        // The first call has changed the limits, so they are set again. Otherwise the comparison
        // would be with axes already brought to equal units, and a second adjustment would go
        // unnoticed.
        p->plot->setAxisScale(QwtPlot::xBottom, before.left(), before.right());
        p->plot->setAxisScale(QwtPlot::yLeft, before.top(), before.bottom());
        p->keepAspectRatio();
        p->plot->replot();
        QCOMPARE(axes(*p), before);
        QVERIFY_WIRED(check);
    }

    // At the zoom base the whole base is shown, its shorter side grown to
    // the canvas's shape about its centre, whatever the axes were before
    // (a resize, a return to the base): every return to the base shows the
    // view of the opening.
    void keepAspectShowsTheWholeBase_data()
    {
        // On a canvas of 2 to 1, a base of 1000 by 100 grows in height to 500, from -200 to 300,
        // and a base of 100 by 100 grows in width to 200, from -50 to 150.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRectF>("base");

        QTest::newRow("wide canvas, wide base") << QSize(600, 300) << QRectF(0, 0, 1000, 100);
        QTest::newRow("wide canvas, tall base") << QSize(600, 300) << QRectF(0, 0, 100, 100);
        QTest::newRow("tall canvas, wide base") << QSize(250, 500) << QRectF(-10, 20, 100, 100);
        QTest::newRow("tall canvas, tall base") << QSize(250, 500) << QRectF(0, 0, 10, 100);
    }

    void keepAspectShowsTheWholeBase()
    {
        QFETCH(QSize, size);
        QFETCH(QRectF, base);

        auto p = shownPlot(size);
        QVERIFY(p);
        p->plot->setAxisScale(QwtPlot::xBottom, base.left(), base.right());
        p->plot->setAxisScale(QwtPlot::yLeft, base.top(), base.bottom());
        // With true, setZoomBase replots first, so the limits just recorded take effect, and then
        // makes them the base of a fresh stack. Without the replot the base would be the old axes
        // and the checks below would fail.
        p->zoomer->setZoomBase(true);
        QCOMPARE(p->zoomer->zoomRectIndex(), 0u);
        QCOMPARE(p->zoomer->zoomBase(), base);
        // Axes of another shape, as a resize leaves them.
        p->plot->setAxisScale(QwtPlot::xBottom, base.left() + 3, base.left() + 7);
        // The view is now 4 units wide and 200 high and does not cover the base in x. Fitting this
        // view instead of the base would leave part of the base outside, which the containment
        // check detects.
        p->plot->setAxisScale(QwtPlot::yLeft, base.top(), base.top() + 200);
        p->plot->replot();
        p->keepAspectRatio();

        const QRectF now = axes(*p);
        // The tolerance is scaled to the longer side of the base, so that rounding in large
        // coordinates does not count as a cut edge.
        const double eps = 1e-9 * std::max(base.width(), base.height());
        QVERIFY2(now.left() <= base.left() + eps && now.right() >= base.right() - eps
                     && now.top() <= base.top() + eps && now.bottom() >= base.bottom() - eps,
                 qPrintable(QStringLiteral("%1 %2 %3 %4")
                                .arg(now.left())
                                .arg(now.right())
                                .arg(now.top())
                                .arg(now.bottom())));
        // Grown on one side only, about the base's centre, to equal units.
        QVERIFY(std::fabs(now.width() - base.width()) < eps || std::fabs(now.height() - base.height()) < eps);
        // Growth about the centre adds the same amount on both sides. Growing from one corner
        // would also contain the base and have equal units, and only this check tells the two
        // apart.
        QVERIFY(QLineF(now.center(), base.center()).length() < eps);
        double sx = 0, sy = 0;
        p->pixelScale(sx, sy);
        QVERIFY(std::fabs(sx / sy - 1) < 1e-9);
    }

    // Steps in beside the network's only point stop while the point is still
    // in the view's middle; a view that shows nothing of it zooms on.
    void zoomInStopsBeforeAnEmptyView_data()
    {
        // Three rows approach the point from beside or below it, with equal and with free units.
        // The fourth starts in a view without the point, where the limit must not hold the zoom
        // back.
        QTest::addColumn<bool>("fixAxesRatio");
        QTest::addColumn<QPointF>("pos0");  // the zoom's centre
        QTest::addColumn<bool>("emptyView"); // panned away from the point first

        QTest::newRow("equal units") << true << QPointF(520, 310) << false;
        QTest::newRow("equal units, below the point") << true << QPointF(500, 290) << false;
        QTest::newRow("free units") << false << QPointF(520, 310) << false;
        QTest::newRow("panned beside it") << true << QPointF(900, 900) << true;
    }

    void zoomInStopsBeforeAnEmptyView()
    {
        QFETCH(bool, fixAxesRatio);
        QFETCH(QPointF, pos0);
        QFETCH(bool, emptyView);

        auto p = shownPlot(QSize(500, 300));
        QVERIFY(p);
        p->settings.fixAxesRatio = fixAxesRatio;
        // setAxesLimits pushes a stack entry, and setZoomBase then turns the view into the base.
        // The steps below thus start from index 0 with the whole network in view.
        p->setAxesLimits(0, 1000, 0, 600, QSizeF());
        p->zoomer->setZoomBase(true);
        p->plot->replot();
        // This has to come after setAxesLimits, which computes its own minimum. Sixty steps by the
        // default factor 1.5 shrink a width of 1100 to about 3e-8, still above 1e-9, so the size
        // limit cannot be what stops the zoom.
        p->settings.minZoomSize = QSizeF(1e-9, 1e-9);
        const QPointF point(500, 300);
        // The callback answers whether a rectangle shows something of the network, here a single
        // point. Normalising first is needed because contains can fail for a rectangle with a
        // negative width or height.
        p->showsNetwork = [&](const QRectF &r) { return r.normalized().contains(point); };
        if (emptyView) {
            // The view covers 800 to 1000 in x and 800 to 920 in y, far from the point at (500,
            // 300).
            p->zoomer->zoom(QRectF(800, 800, 200, 120));
            p->plot->replot();
        }
        const QRectF start = axes(*p);
        for (int step = 0; step < 60; ++step)
            p->zoomOneStepIn(pos0);
        const QRectF now = axes(*p).normalized();
        if (emptyView) {
            // A view that was empty from the start must shrink by more than a factor of 1000. The
            // position of the point says nothing in this row, so the remaining checks are skipped.
            QVERIFY(now.width() < start.width() / 1000);
            return;
        }
        // Stopping at once would also keep the point in view, so the zoom has to get at least ten
        // times closer before the limit may hold it.
        QVERIFY2(now.width() < start.width() / 10,
                 qPrintable(QStringLiteral("zoomed to a width of %1 only").arg(now.width())));
        // A margin of width / 10.5 is cut from each side, which leaves about 81 percent of the
        // view. In a view 105 wide, 10 go on either side and the point must lie within the middle
        // 85.
        const QRectF middle = now.marginsRemoved(
            QMarginsF(now.width() / 10.5, now.height() / 10.5, now.width() / 10.5, now.height() / 10.5));
        QVERIFY2(middle.contains(point),
                 qPrintable(QStringLiteral("(%1, %2) to (%3, %4)")
                                .arg(now.left()).arg(now.top()).arg(now.right()).arg(now.bottom())));
        // Zooming out from there is free.
        p->zoomOneStepOut(pos0);
        // The stop applies to steps inwards alone: one step out from the closest view must widen
        // it.
        QVERIFY(axes(*p).width() > now.width());
    }

    // A canvas without area (a plot not laid out yet) keeps finite axes.
    void canvasWithoutArea_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::newRow("zero height") << QSize(300, 0);
        QTest::newRow("zero width") << QSize(0, 300);
        QTest::newRow("no area") << QSize(0, 0);
    }

    void canvasWithoutArea()
    {
        QFETCH(QSize, canvas);
        WiringCheck check;
        NetPlot p; // not shown: nothing lays the canvas out again
        p.plot->canvas()->resize(canvas);
        // Corner 4 is the lower right one, whose position depends on both the width and the height
        // of the canvas. That makes it the most demanding choice for a side of zero.
        p.settings.legendPos = 4;
        // The limits with their margins (inside the zoom base), not widened
        // to an aspect.
        const QRectF limits(95, 97.5, 110, 55);
        // Each side gets a margin of 5 percent of its span: 100 - 5 = 95 with width 110, and 100 -
        // 2.5 = 97.5 with height 55. The ratio of the sides stays as it is, since a canvas without
        // area has no aspect to fit.
        p.setAxesLimits(100, 200, 100, 150, QSizeF());
        p.plot->replot();
        QCOMPARE(axes(p), limits);
        QCOMPARE(p.zoomer->zoomRect(), limits);
        // The calls that relate the view to the canvas shape are run one after another. A division
        // by a zero side in one of them would put an infinite or NaN limit into the axes, which
        // the final comparison would show.
        p.keepAspectRatio();
        p.onZoom(p.zoomer->zoomRect());
        p.updateColorScaleTitle();
        p.plot->replot();
        QCOMPARE(axes(p), limits);
        // The legend's place is worked out from pixels, so it is checked separately: axes that
        // stayed finite do not prove that the marker did.
        QVERIFY(std::isfinite(p.legendMarker->xValue()) && std::isfinite(p.legendMarker->yValue()));
        QVERIFY_WIRED(check);
    }

    void axesLimits()
    {
        WiringCheck check;
        auto p = shownPlot(QSize(600, 300));
        QVERIFY(p);
        // Inside the initial zoom base (0..1000 on both axes).
        p->setAxesLimits(100, 500, 200, 400, QSizeF());
        p->plot->replot(); // the axes take effect at the replot
        // The stack entry has its origin at the lower limits minus the margin.
        const QRectF entry = p->zoomer->zoomRect();
        // The margin is 5 percent of the span on each side: 100 - 0.05 * 400 = 80 and 200 - 0.05 *
        // 200 = 190. Both sides together make the factor 1.1 in the width and height.
        QCOMPARE(entry.x(), 80.0);
        QCOMPARE(entry.y(), 190.0);
        QCOMPARE(entry.width(), 1.1 * 400);
        QCOMPARE(entry.height(), 1.1 * 200);
        QCOMPARE(p->zoomer->zoomRectIndex(), 1u);
        // Axes about the data's centre, widened to the canvas aspect.
        const QRectF a = axes(*p);
        // The entry runs from 80 to 520 and from 190 to 410, so its centre is (300, 300). Fitting
        // to the canvas must widen it evenly about that point.
        QVERIFY(std::fabs(a.center().x() - 300) < 1e-9);
        QVERIFY(std::fabs(a.center().y() - 300) < 1e-9);
        // The fit may widen a side but not cut one, so the view is at least as large as the entry
        // of 440 by 220. The entry itself keeps its own shape on the stack.
        QVERIFY(a.width() >= 440 - 1e-9 && a.height() >= 220 - 1e-9);
        const QWidget *canvas = p->plot->canvas();
        QVERIFY(std::fabs(a.width() / a.height() - double(canvas->width()) / canvas->height()) < 1e-9);
        // Zoom limits from the stack entry.
        QCOMPARE(p->settings.fullSize, QSizeF(1.1 * 440, 1.1 * 220));
        // The margin enters twice: the data span of 400 becomes an entry of 440, and the full size
        // is 1.1 times that, 484. The smallest zoom is a hundredth of the full size, 4.84 by 2.42.
        QCOMPARE(p->settings.minZoomSize, QSizeF(4.84, 2.42));

        // A degenerate rectangle counts as one unit wide and high: the stack
        // entry is 1.1 units, the axes get the margins of such a unit.
        p->settings.fixAxesRatio = false;
        // The aspect is released first so that the tiny axes can be compared directly, without a
        // side widened to fit the canvas.
        p->setAxesLimits(300, 300, 300, 300, QSizeF());
        p->plot->replot();
        QCOMPARE(p->zoomer->zoomRect(), QRectF(299.95, 299.95, 1.1, 1.1));
        // The two results differ here. The entry is a unit with its margins, 1.1 wide from 299.95,
        // while the axes are the zero span with 0.05 on either side, from 299.95 to 300.05.
        QVERIFY(std::fabs(axes(*p).width() - 0.1) < 1e-9 && std::fabs(axes(*p).height() - 0.1) < 1e-9);
        QCOMPARE(axes(*p).center(), QPointF(300, 300));
        QVERIFY_WIRED(check);
    }

    // The full size is 1.1 times the extent, with a side below 1 counted as 1. The smallest zoom
    // is a hundredth of that, unless the given minimum for that side is above 10 and below the
    // hundredth.
    void zoomLimits_data()
    {
        QTest::addColumn<QRectF>("extent");
        QTest::addColumn<QSizeF>("minSize");
        QTest::addColumn<QSizeF>("fullSize");
        QTest::addColumn<QSizeF>("minZoomSize");

        QTest::newRow("hundredth") << QRectF(5, 5, 1000, 500) << QSizeF(0, 0) << QSizeF(1100, 550)
                                   << QSizeF(11, 5.5);
        QTest::newRow("minimum above the hundredth is not taken")
            << QRectF(0, 0, 1000, 500) << QSizeF(20, 30) << QSizeF(1100, 550) << QSizeF(11, 5.5);
        // The sides are decided separately. The hundredths are 110 and 220: the minimum 50 lies
        // between 10 and 110 and is taken, while 5 is not above 10, so the height keeps 220.
        QTest::newRow("minimum above 10 and below the hundredth")
            << QRectF(0, 0, 10000, 20000) << QSizeF(50, 5) << QSizeF(11000, 22000)
            << QSizeF(50, 220);
        // Sides of 0.5 and 0 both count as 1, so the full size is 1.1 and the smallest zoom 0.011.
        // Without this floor an extent of zero would allow zooming down to nothing.
        QTest::newRow("tiny extent counts as 1")
            << QRectF(0, 0, 0.5, 0) << QSizeF(0, 0) << QSizeF(1.1, 1.1) << QSizeF(0.011, 0.011);
    }

    void zoomLimits()
    {
        QFETCH(QRectF, extent);
        QFETCH(QSizeF, minSize);
        QFETCH(QSizeF, fullSize);
        QFETCH(QSizeF, minZoomSize);
        // The plot is not shown, because the limits depend on the two arguments and not on the
        // canvas.
        NetPlot p;
        p.setZoomLimits(extent, minSize);
        QVERIFY(std::fabs(p.settings.fullSize.width() - fullSize.width()) < 1e-9);
        QVERIFY(std::fabs(p.settings.fullSize.height() - fullSize.height()) < 1e-9);
        QVERIFY(std::fabs(p.settings.minZoomSize.width() - minZoomSize.width()) < 1e-9);
        QVERIFY(std::fabs(p.settings.minZoomSize.height() - minZoomSize.height()) < 1e-9);
    }

    void zoomInStopsAtMinimum()
    {
        WiringCheck check;
        auto p = shownPlot();
        QVERIFY(p);
        p->setAxesLimits(0, 1000, 0, 1000, QSizeF());
        p->plot->replot(); // the base is what is shown
        // The current axes become the base of a fresh stack. False suffices because the replot
        // above has already brought them up to date.
        p->zoomer->setZoomBase(false);
        const QSizeF minSize = p->settings.minZoomSize;
        // The point is away from the centre in both directions, and by different signs, so a step
        // that merely shrinks the rectangle about its centre would fail.
        const QPointF pos0(300, 700);
        QRectF before = p->zoomer->zoomRect();
        // The point keeps its relative place in the zoom rectangle.
        p->zoomOneStepIn(pos0);
        QRectF after = p->zoomer->zoomRect();
        QVERIFY(std::fabs(after.width() - before.width() / 1.5) < 1e-9);
        // The distance to the edge must shrink with the width. For a rectangle from 0 with width
        // 900, the point 300 lies at one third; after a step the width is 600 and the left edge
        // 100, again one third.
        QVERIFY(std::fabs((pos0.x() - after.x()) / after.width()
                          - (pos0.x() - before.x()) / before.width()) < 1e-9);
        QVERIFY(std::fabs((pos0.y() - after.y()) / after.height()
                          - (pos0.y() - before.y()) / before.height()) < 1e-9);
        // With the aspect ratio kept, both sides shrink alike (the view
        // fitted to the canvas keeps pos0 in its place) until the first
        // reaches its smallest size.
        for (int i = 0; i < 40; ++i)
            p->zoomOneStepIn(pos0);
        // Forty steps by 1.5 would shrink the view by a factor of about ten million, far beyond
        // the smallest size, so the limit has certainly been reached.
        after = p->zoomer->zoomRect();
        QVERIFY(std::fabs(after.width() / after.height() - before.width() / before.height()) < 1e-9);
        // The smaller of the two ratios belongs to the side that reaches its limit first, and it
        // must end exactly on it. The other side may still be larger, because shrinking it further
        // would break the shape.
        QVERIFY(std::fabs(std::min(after.width() / minSize.width(), after.height() / minSize.height())
                          - 1.0)
                < 1e-9);
        // Without it each side stops at its own smallest size.
        p->settings.fixAxesRatio = false;
        for (int i = 0; i < 40; ++i)
            p->zoomOneStepIn(pos0);
        // The side that was held back by the shape can now go on to its own limit, so the size
        // equals the minimum in both directions.
        QCOMPARE(p->zoomer->zoomRect().size(), minSize);
        const uint index = p->zoomer->zoomRectIndex();
        QSignalSpy zoomed(p->zoomer, &QwtPlotZoomer::zoomed);
        // At the limit a further step must do nothing at all. A repeated entry of the same size
        // would fill the zoom stack while the picture stays the same, so the signal and the index
        // are both checked.
        p->zoomOneStepIn(pos0);
        QCOMPARE(zoomed.count(), 0);
        QCOMPARE(p->zoomer->zoomRectIndex(), index);
        QVERIFY_WIRED(check);
    }

    void zoomOutAtBase()
    {
        WiringCheck check;
        LogCapture log;
        auto p = shownPlot();
        QVERIFY(p);
        p->setAxesLimits(0, 1000, 0, 1000, QSizeF());
        p->plot->replot(); // the base is what is shown
        p->zoomer->setZoomBase(false);
        const QRectF base = p->zoomer->zoomBase();
        const QPointF centre = base.center();

        // The step starts from the base at index 0 and becomes entry 1, with sides 1 / 1.5 of the
        // base.
        p->zoomOneStepIn(centre);
        QCOMPARE(p->zoomer->zoomRectIndex(), 1u);
        // One step out reaches the base's size as a new entry.
        p->zoomOneStepOut(centre);
        // Multiplying by 1.5 restores the base's size, yet the step adds entry 2 and does not go
        // back on the stack. The comparison of sizes ends at the base's size, so this step is
        // still within it.
        QCOMPARE(p->zoomer->zoomRectIndex(), 2u);
        QCOMPARE(p->zoomer->zoomRect().size(), base.size());

        QSignalSpy zoomed(p->zoomer, &QwtPlotZoomer::zoomed);
        // The next step would be larger than the base, so it returns to index 0 instead, and it
        // does so with a single zoomed signal.
        p->zoomOneStepOut(centre);
        QCOMPARE(p->zoomer->zoomRectIndex(), 0u);
        QCOMPARE(zoomed.count(), 1);
        // Already at the base, further steps are ignored: neither the signal count nor the number
        // of log messages goes up.
        p->zoomOneStepOut(centre);
        p->zoomOneStepOut(centre);
        QCOMPARE(p->zoomer->zoomRectIndex(), 0u);
        QCOMPARE(zoomed.count(), 1);
        QCOMPARE(log.count(QtDebugMsg, "zooming back to zoombase"), 1);
        QVERIFY_WIRED(check);
    }

    // A zoom factor that is no finite number above 0 (a typed 0, a text that
    // is no number, a malformed settings file) leaves the view alone instead
    // of making it infinite, empty or mirrored.
    void zoomStepUnusableFactor_data()
    {
        // The NaN row matters because a NaN compares false with everything. A guard of the form
        // "factor <= 0" would let it through, as it would the infinite factor.
        QTest::addColumn<double>("factor");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -1.5;
        QTest::newRow("nan") << std::nan("");
        QTest::newRow("infinite") << HUGE_VAL;
    }

    void zoomStepUnusableFactor()
    {
        QFETCH(double, factor);
        WiringCheck check;
        auto p = shownPlot();
        QVERIFY(p);
        p->setAxesLimits(0, 1000, 0, 1000, QSizeF());
        p->plot->replot(); // the base is what is shown
        p->zoomer->setZoomBase(false);
        const QPointF centre = p->zoomer->zoomBase().center();
        p->zoomOneStepIn(centre); // one step in, so that a step out could act
        const QRectF before = p->zoomer->zoomRect();
        // The rectangle and the index are both kept, because a step could push an entry equal in
        // shape to the current one and would then be visible in the index alone.
        const uint index = p->zoomer->zoomRectIndex();

        p->settings.zoomFact = factor;
        p->zoomOneStepIn(centre);
        QCOMPARE(p->zoomer->zoomRect(), before);
        QCOMPARE(p->zoomer->zoomRectIndex(), index);
        // The way out is tried as well as the way in. The view is one step inside the base, so a
        // step out is possible here and its absence is due to the factor.
        p->zoomOneStepOut(centre);
        QCOMPARE(p->zoomer->zoomRect(), before);
        QCOMPARE(p->zoomer->zoomRectIndex(), index);

        // A usable factor zooms again.
        p->settings.zoomFact = 2.0;
        p->zoomOneStepIn(centre);
        // A factor of 2 halves the width, which shows that the refused steps have left no state
        // behind that blocks later ones.
        QVERIFY(std::fabs(p->zoomer->zoomRect().width() - before.width() / 2.0) < 1e-9);
        QVERIFY_WIRED(check);
    }

    void zoomStackReset()
    {
        WiringCheck check;
        LogCapture log;
        auto p = shownPlot();
        QVERIFY(p);
        // Without the fixed ratio the axes take over the zoom rectangle unchanged, which the exact
        // comparison at the end needs.
        p->settings.fixAxesRatio = false;
        const QRectF base = p->zoomer->zoomBase();
        QSignalSpy zoomed(p->zoomer, &QwtPlotZoomer::zoomed);
        // The rectangles have half the base's size and are shifted by i, so no two neighbours are
        // equal. The zoomer ignores a zoom to the rectangle it already shows, and the count would
        // then be off.
        auto rectAt = [&base](int i) {
            return QRectF(base.x() + i, base.y() + i, base.width() / 2, base.height() / 2);
        };
        for (int i = 1; i < 256; ++i)
            p->zoomer->zoom(rectAt(i));
        // With the base at index 0, 255 zooms fill the stack to 256 rectangles. This is the last
        // state before the reset, so the log must not mention one yet.
        QCOMPARE(p->zoomer->zoomRectIndex(), 255u);
        QCOMPARE(log.count(QtDebugMsg, "zoomStack reset"), 0);

        p->zoomer->zoom(rectAt(256));
        // One signal per zoom, 256 in total, means that rebuilding the stack emits none of its own
        // to the listeners.
        QCOMPARE(zoomed.count(), 256);
        QCOMPARE(log.count(QtDebugMsg, "zoomStack reset"), 1);
        QCOMPARE(p->zoomer->zoomRectIndex(), 1u);
        const QStack<QRectF> stack = p->zoomer->zoomStack();
        // The reset keeps the base and the newest view and drops the history between them, so
        // zooming back one step from here leads to the base.
        QCOMPARE(stack.size(), 2);
        QCOMPARE(stack.at(0), base);
        QCOMPARE(stack.at(1), rectAt(256));
        // The user must not notice the reset in the picture: the axes show the rectangle that was
        // asked for and not the base.
        QCOMPARE(axes(*p), rectAt(256));
        QVERIFY_WIRED(check);
    }

    void mouseZoomKeepsCursorPoint()
    {
        WiringCheck check;
        auto p = shownPlot();
        QVERIFY(p);
        p->settings.fixAxesRatio = false;
        p->plot->setAxisScale(QwtPlot::xBottom, 0, 1000);
        p->plot->setAxisScale(QwtPlot::yLeft, 0, 500);
        p->plot->replot();
        QWidget *canvas = p->plot->canvas();
        const QPoint cursor(canvas->width() / 4, canvas->height() / 3);
        // mouseZoom takes no position but works from the global cursor, so the real cursor has to
        // be moved. Where the platform refuses that, the expected numbers would be meaningless and
        // the test is skipped.
        QCursor::setPos(canvas->mapToGlobal(cursor));
        if (canvas->mapFromGlobal(QCursor::pos()) != cursor)
            QSKIP("the platform does not move the cursor");
        // The fractions are measured from the left and from the bottom, hence 1 minus the pixel
        // ratio in y. On a canvas of 400 by 300 the cursor is at (100, 100), giving 0.25 and 2/3.
        const QPointF fx(double(cursor.x()) / canvas->width(), 1 - double(cursor.y()) / canvas->height());
        // With those fractions the cursor stands on (250, 333.3) in axis units.
        const QPointF before(1000 * fx.x(), 500 * fx.y());
        const unsigned stackIndex = p->zoomer->zoomRectIndex();
        p->mouseZoom(2);
        const QRectF a = axes(*p);
        QVERIFY(std::fabs(a.width() - 500) < 1e-9);
        QVERIFY(std::fabs(a.height() - 250) < 1e-9);
        // The new left edge plus the same fraction of the new width must give the old point: 125 +
        // 0.25 * 500 = 250.
        QVERIFY(std::fabs(a.x() + fx.x() * a.width() - before.x()) < 1e-9);
        QVERIFY(std::fabs(a.y() + fx.y() * a.height() - before.y()) < 1e-9);
        // This zoom changes the axes directly and leaves the stack alone, unlike the step
        // functions, which add entries.
        QCOMPARE(p->zoomer->zoomRectIndex(), stackIndex);
        QVERIFY_WIRED(check);
    }

    void panBecomesStackEntry()
    {
        WiringCheck check;
        auto p = shownPlot();
        QVERIFY(p);
        p->settings.fixAxesRatio = false;
        // The axes are set past the zoomer, so at this moment its current entry is something else.
        // The index is read after that and serves as the starting point.
        p->plot->setAxisScale(QwtPlot::xBottom, 10, 110);
        p->plot->setAxisScale(QwtPlot::yLeft, 20, 70);
        p->plot->replot();
        const uint index = p->zoomer->zoomRectIndex();
        // The panner moves the axes, then the view becomes a stack entry.
        emit p->panner->panned(5, 5);
        // Slots run in the order of their connection, and QwtPlotPanner connects its own axis
        // shift in its constructor. The shift has therefore happened when the plot records the
        // view, as the comparison with the axes below confirms.
        QCOMPARE(p->zoomer->zoomRectIndex(), index + 1);
        QVERIFY(axes(*p) != QRectF(10, 20, 100, 50));
        // A pan moves the view without scaling it. This holds exactly because the aspect ratio is
        // not enforced here.
        QCOMPARE(axes(*p).size(), QSizeF(100, 50));
        QCOMPARE(p->zoomer->zoomRect(), axes(*p));
        QVERIFY(p->plot->axisEnabled(QwtPlot::yRight)); // the colour bar rebuilt
        QVERIFY_WIRED(check);
    }

    void coordinates()
    {
        WiringCheck check;
        auto p = shownPlot();
        QVERIFY(p);
        p->settings.fixAxesRatio = false;
        p->plot->setAxisScale(QwtPlot::xBottom, -100, 300);
        p->plot->setAxisScale(QwtPlot::yLeft, 50, 250);
        p->plot->replot();
        QCOMPARE(axes(*p), QRectF(-100, 50, 400, 200));
        // The points include one inside the view, one on a corner of the axes and one with
        // fractional coordinates. The round trip works in floating point, so no rounding to whole
        // pixels may take place.
        for (const QPointF &pt : {QPointF(0, 60), QPointF(-100, 250), QPointF(123.5, 77.25)}) {
            const QPointF back = p->invTransform(p->transform(pt));
            QVERIFY(std::fabs(back.x() - pt.x()) < 1e-9 && std::fabs(back.y() - pt.y()) < 1e-9);
        }
        // y grows upwards.
        QVERIFY(p->transform(QPointF(0, 250)).y() < p->transform(QPointF(0, 50)).y());
        double sx = 0, sy = 0;
        p->pixelScale(sx, sy);
        // The scale is pixels per unit: the canvas width over the x span of 400 and the canvas
        // height over the y span of 200.
        QCOMPARE(sx, p->plot->canvas()->width() / 400.0);
        QCOMPARE(sy, p->plot->canvas()->height() / 200.0);
        // A reversed or empty axis gives no scale.
        p->plot->setAxisScale(QwtPlot::yLeft, 250, 50);
        p->plot->replot();
        // sx and sy still hold the scales from before, so zero shows that both outputs are
        // overwritten, including the one whose axis is in order.
        p->pixelScale(sx, sy);
        QVERIFY(sx == 0 && sy == 0);
        p->plot->setAxisScale(QwtPlot::yLeft, 50, 250);
        // An axis from 7 to 7 has no span, and dividing by it would give infinity. Callers can
        // test for zero instead.
        p->plot->setAxisScale(QwtPlot::xBottom, 7, 7);
        p->plot->replot();
        p->pixelScale(sx, sy);
        QVERIFY(sx == 0 && sy == 0);
        QVERIFY_WIRED(check);
    }

    void gridAndAxes()
    {
        WiringCheck check;
        auto p = shownPlot();
        QVERIFY(p);
        // The colours are set first because showGrid applies the settings to the grid's pens when
        // it is called.
        p->settings.gridMajorColor = QColor(Qt::red);
        p->settings.gridMinorColor = QColor(Qt::blue);
        p->showGrid(true);
        QVERIFY(p->grid->isVisible());
        QCOMPARE(p->grid->majorPen().color(), QColor(Qt::red));
        QCOMPARE(p->grid->majorPen().style(), Qt::DashLine);
        QCOMPARE(p->grid->minorPen().color(), QColor(Qt::blue));
        QCOMPARE(p->grid->minorPen().style(), Qt::DotLine);
        QVERIFY(p->grid->xMinEnabled() && p->grid->yMinEnabled());
        p->showGrid(false);
        QVERIFY(!p->grid->isVisible());

        // The axes start hidden, so showing them comes first. Hiding them afterwards then proves a
        // change and not merely the initial state.
        p->settings.showXYaxes = true;
        p->applyAxesVisibility();
        QVERIFY(p->plot->axisEnabled(QwtPlot::xBottom) && p->plot->axisEnabled(QwtPlot::yLeft));
        p->settings.showXYaxes = false;
        p->applyAxesVisibility();
        QVERIFY(!p->plot->axisEnabled(QwtPlot::xBottom) && !p->plot->axisEnabled(QwtPlot::yLeft));
        QVERIFY_WIRED(check);
    }

    // The setting is matched exactly, including upper and lower case. The last row, "left_ctrl",
    // is therefore unknown and falls back to the middle button without a modifier.
    void panningPattern_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");

        QTest::newRow("Left_Ctrl") << "Left_Ctrl" << int(Qt::LeftButton) << int(Qt::ControlModifier);
        QTest::newRow("RightButton") << "RightButton" << int(Qt::RightButton) << int(Qt::NoModifier);
        QTest::newRow("MidButton") << "MidButton" << int(Qt::MiddleButton) << int(Qt::NoModifier);
        QTest::newRow("anything else") << "left_ctrl" << int(Qt::MiddleButton) << int(Qt::NoModifier);
    }

    void panningPattern()
    {
        QFETCH(QString, setting);
        QFETCH(int, button);
        QFETCH(int, modifiers);

        // The property is set before the plot is built, because the panner takes its mouse pattern
        // from it at construction.
        tarvoGeneralProps::set("MousePattern_Panning", setting);
        NetPlot p;
        Qt::MouseButton b;
        Qt::KeyboardModifiers m;
        p.panner->getMouseButton(b, m);
        // The casts to int let the row tables hold plain numbers and give QCOMPARE the same type
        // on both sides.
        QCOMPARE(int(b), button);
        QCOMPARE(int(m), modifiers);
        tarvoGeneralProps::set("MousePattern_Panning", "Left_Ctrl");
    }

    // A pan needs the panner enabled, its button among those held and its modifiers among those
    // pressed. Further buttons or modifiers do not matter, so a pattern without a modifier accepts
    // Alt too.
    void panEvent_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("pan");

        QTest::newRow("left with ctrl") << "Left_Ctrl" << true << int(Qt::LeftButton) << int(Qt::ControlModifier) << true;
        QTest::newRow("left, ctrl and shift") << "Left_Ctrl" << true << int(Qt::LeftButton | Qt::RightButton)
                                             << int(Qt::ControlModifier | Qt::ShiftModifier) << true;
        QTest::newRow("left without ctrl") << "Left_Ctrl" << true << int(Qt::LeftButton) << int(Qt::NoModifier) << false;
        QTest::newRow("ctrl with right") << "Left_Ctrl" << true << int(Qt::RightButton) << int(Qt::ControlModifier) << false;
        QTest::newRow("panner disabled") << "Left_Ctrl" << false << int(Qt::LeftButton) << int(Qt::ControlModifier) << false;
        QTest::newRow("right, any modifier") << "RightButton" << true << int(Qt::RightButton) << int(Qt::AltModifier) << true;
        QTest::newRow("no button held") << "RightButton" << true << int(Qt::NoButton) << int(Qt::NoModifier) << false;
    }

    void panEvent()
    {
        QFETCH(QString, setting);
        QFETCH(bool, enabled);
        QFETCH(int, buttons);
        QFETCH(int, modifiers);
        QFETCH(bool, pan);

        tarvoGeneralProps::set("MousePattern_Panning", setting);
        NetPlot p;
        // The property can go back at once, since the panner has read it during construction.
        // Doing it here keeps later tests unaffected even if the comparison below fails.
        tarvoGeneralProps::set("MousePattern_Panning", "Left_Ctrl");
        p.panner->setEnabled(enabled);
        // A move event has no button of its own, so button() is NoButton and the held ones are in
        // buttons(). The decision therefore has to rest on the latter.
        const QMouseEvent e(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton,
                           Qt::MouseButtons(buttons), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(p.isPanEvent(&e), pan);
    }

    void contextMenu_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QStringList>("menu"); // empty: no menu run

        // The order follows the numbers given with the entries: 5 for zero, 10 for the separator
        // and 50 for one. The entry two comes without a number and goes last.
        QTest::newRow("right click") << int(Qt::RightButton) << false
                                     << QStringList{"zero", "-", "one", "two"};
        QTest::newRow("right click after a move") << int(Qt::RightButton) << true << QStringList{};
        QTest::newRow("left click") << int(Qt::LeftButton) << false << QStringList{};
    }

    void contextMenu()
    {
        QFETCH(int, button);
        QFETCH(bool, moved);
        QFETCH(QStringList, menu);

        WiringCheck check;
        auto p = shownPlot();
        QVERIFY(p);
        QAction one("one"), two("two"), zero("zero");
        int requests = 0;
        // Two contributors, in the order of their connection.
        connect(p.get(), &NetPlot::contextMenuRequest, p.get(), [&](MenuBuilder &b) {
            ++requests;
            b.addAction(&one, 50);
        }, Qt::DirectConnection);
        // The slots fill a builder passed by reference, so they have to run directly, before emit
        // returns and the menu is put together. The entries are added out of order here to show
        // that the numbers decide.
        connect(p.get(), &NetPlot::contextMenuRequest, p.get(), [&](MenuBuilder &b) {
            b.addAction(&two);
            b.addSeparator(10);
            b.addAction(&zero, 5);
        }, Qt::DirectConnection);
        QStringList shown;
        QPoint shownAt;
        int runs = 0;
        // The runner takes the place of the menu's blocking execution, so the test continues by
        // itself. The texts are copied out inside the call, which avoids relying on the menu
        // living longer than that.
        p->menuRunner = [&](QMenu *m, const QPoint &at) {
            ++runs;
            shownAt = at;
            for (QAction *a : m->actions())
                shown << (a->isSeparator() ? QString("-") : a->text());
        };

        QWidget *canvas = p->plot->canvas();
        const QPoint at(40, 30);
        const Qt::MouseButton b = Qt::MouseButton(button);
        // The press starts a new gesture and clears mouseMoved. A movement from an earlier drag
        // would otherwise suppress the menu of this click.
        sendMouse(canvas, QEvent::MouseButtonPress, b, b, at);
        QVERIFY(!p->mouseMoved);
        if (moved) {
            // Three pixels with the button held are enough to count as a move. A right button drag
            // can be a pan, so its release must not open a menu.
            sendMouse(canvas, QEvent::MouseMove, Qt::NoButton, b, at + QPoint(3, 0));
            QVERIFY(p->mouseMoved);
        }
        sendMouse(canvas, QEvent::MouseButtonRelease, b, Qt::NoButton, at);

        QCOMPARE(runs, menu.isEmpty() ? 0 : 1);
        // The contributors are asked only when a menu is really going to be shown, so the number
        // of requests matches the number of runs.
        QCOMPARE(requests, menu.isEmpty() ? 0 : 1);
        QCOMPARE(shown, menu);
        if (runs)
            QCOMPARE(shownAt, canvas->mapToGlobal(at));
        QVERIFY_WIRED(check);
    }

    // Enter and leave stop at the filter.
    void enterLeaveConsumed()
    {
        NetPlot p;
        QEvent enter(QEvent::Enter);
        QEvent leave(QEvent::Leave);
        // The filter is called directly, and true means that the event is consumed and does not
        // reach the canvas.
        QVERIFY(p.eventFilter(p.plot->canvas(), &enter));
        QVERIFY(p.eventFilter(p.plot->canvas(), &leave));
        // The same enter event passes when it belongs to the plot itself, so the filter must look
        // at the receiver and not at the event type alone.
        QVERIFY(!p.eventFilter(p.plot, &enter));
    }

    // The signal needs three things together: a double click, on an axis widget, and that axis
    // being the one the bar's position names. The last three rows break one condition at a time.
    void colorBarDoubleClick_data()
    {
        QTest::addColumn<int>("colorScalePos");
        QTest::addColumn<int>("clicked");  // axis whose widget gets the event
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("emissions");

        QTest::newRow("right bar") << 1 << int(QwtPlot::yRight) << int(QEvent::MouseButtonDblClick) << 1;
        QTest::newRow("top bar") << 3 << int(QwtPlot::xTop) << int(QEvent::MouseButtonDblClick) << 1;
        QTest::newRow("the other axis") << 1 << int(QwtPlot::xTop) << int(QEvent::MouseButtonDblClick) << 0;
        QTest::newRow("no bar") << 0 << int(QwtPlot::yRight) << int(QEvent::MouseButtonDblClick) << 0;
        QTest::newRow("single click") << 1 << int(QwtPlot::yRight) << int(QEvent::MouseButtonPress) << 0;
    }

    void colorBarDoubleClick()
    {
        QFETCH(int, colorScalePos);
        QFETCH(int, clicked);
        QFETCH(int, type);
        QFETCH(int, emissions);

        WiringCheck check;
        auto p = shownPlot();
        QVERIFY(p);
        p->settings.colorScalePos = colorScalePos;
        // A range from 0 to 10 gives the bar an extent; with equal limits it would not be shown at
        // all.
        p->settings.minVal_edgeColor = 0;
        p->settings.maxVal_edgeColor = 10;
        p->updateColorScale();
        QSignalSpy spy(p.get(), &NetPlot::colorScaleDblClicked);
        sendMouse(p->plot->axisWidget(clicked), QEvent::Type(type), Qt::LeftButton, Qt::LeftButton,
                  QPoint(3, 3));
        QCOMPARE(spy.count(), emissions);
        QVERIFY_WIRED(check);
    }

    // Hues and sizes computed in double become integers only through this
    // guard: NaN and values beyond the 32-bit range would be undefined.
    void truncatedIntValues_data()
    {
        // Values within range lose their fraction toward zero, so 239.9 gives 239 and -0.7 gives
        // 0. Larger ones stop at the nearest int limit, and NaN, which has no nearest value, gives
        // the caller's fallback, here -5.
        QTest::addColumn<double>("v");
        QTest::addColumn<int>("expected");

        QTest::newRow("toward zero") << 239.9 << 239;
        QTest::newRow("negative toward zero") << -0.7 << 0;
        QTest::newRow("nan gives the given value") << std::nan("") << -5;
        QTest::newRow("huge") << 1e300 << INT_MAX;
        QTest::newRow("infinite") << HUGE_VAL << INT_MAX;
        QTest::newRow("minus huge") << -1e300 << INT_MIN;
        // A double represents INT_MAX exactly, so this row sits right on the boundary between
        // converting and clamping.
        QTest::newRow("int max") << double(INT_MAX) << INT_MAX;
    }

    void truncatedIntValues()
    {
        QFETCH(double, v);
        QFETCH(int, expected);
        QCOMPARE(truncatedInt(v, -5), expected);
    }

    void singlePrecisionValues_data()
    {
        // Narrowing a double beyond the float range is undefined in C++. The largest float is
        // about 3.4e38, so 1e39 has to become infinity explicitly, with its sign kept.
        QTest::addColumn<double>("v");
        QTest::addColumn<double>("expected");

        QTest::newRow("rounded") << 0.1 << double(0.1f);
        QTest::newRow("beyond the single range") << 1e39 << HUGE_VAL;
        QTest::newRow("below the single range") << -1e39 << -HUGE_VAL;
        QTest::newRow("single max stays") << double(FLT_MAX) << double(FLT_MAX);
    }

    void singlePrecisionValues()
    {
        QFETCH(double, v);
        QFETCH(double, expected);
        // QCOMPARE allows doubles a relative difference of about 1e-12. 0.1 and its single
        // precision value differ by about 1.5e-8, so returning the input unrounded would still
        // fail.
        QCOMPARE(singlePrecision(v), expected);
    }

    // A value equal to a bound is inside however single precision rounds
    // the bound; what lies beyond the bound rounded outward is outside.
    void colorRangeBounds_data()
    {
        // In single precision 0.1 becomes about 0.1000000015, so a plain comparison would put 0.1
        // below its own lower bound. The bounds are therefore taken one rounding step wider, and
        // values just beyond that step are outside.
        QTest::addColumn<double>("v");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<bool>("inside");

        QTest::newRow("least value, bound rounded up") << -1.387 << -1.387 << 2.7183 << true;
        QTest::newRow("greatest value, bound rounded up") << 2.7183 << -1.387 << 2.7183 << true;
        QTest::newRow("least value 0.1") << 0.1 << 0.1 << 1.387 << true;
        QTest::newRow("greatest value, bound rounded down") << 1.387 << 0.1 << 1.387 << true;
        QTest::newRow("below the lower bound in single precision")
            << double(std::nextafter(float(0.1), 0.0f)) - 1e-12 << 0.1 << 1.387 << false;
        QTest::newRow("above the upper bound in single precision")
            << double(std::nextafter(float(1.387), 2.0f)) + 1e-12 << 0.1 << 1.387 << false;
        QTest::newRow("invalid value, default range") << -1e30 << -1e30 << 1e30 << true;
        QTest::newRow("greatest in default range") << 1e30 << -1e30 << 1e30 << true;
        QTest::newRow("invalid value above a range") << -1e30 << 10.0 << 100.0 << false;
        // Bounds of plus and minus 1e39 exceed the single range and act as infinite, so even 1e300
        // is inside. In the next row 1e38 stays outside, since it lies below the largest float,
        // about 3.4e38.
        QTest::newRow("bounds beyond the single range enclose every value") << 1e300 << -1e39 << 1e39 << true;
        QTest::newRow("lower bound beyond the single range") << 1e38 << 1e39 << 1e40 << false;
    }

    void colorRangeBounds()
    {
        QFETCH(double, v);
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(bool, inside);
        QCOMPARE(inColorRange(v, lo, hi), inside);
    }

    void symLog10Values_data()
    {
        // The function is the sign of x times log10(|x| / |c| + 1). For x = 9 and c = 1 that is
        // log10(10) = 1, and for x = 990 and c = 10 it is log10(100) = 2. The added 1 makes it
        // pass through zero.
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("c");
        QTest::addColumn<double>("expected");

        QTest::newRow("zero") << 0.0 << 5.0 << 0.0;
        QTest::newRow("zero with c 0") << 0.0 << 0.0 << 0.0;
        QTest::newRow("one decade") << 9.0 << 1.0 << 1.0;
        QTest::newRow("negative is odd") << -9.0 << 1.0 << -1.0;
        QTest::newRow("two decades of c") << 990.0 << 10.0 << 2.0;
        QTest::newRow("negative c like positive") << 990.0 << -10.0 << 2.0;
        // c = 0 stands for 1 / ln 10.
        QTest::newRow("c 0") << 1.0 << 0.0 << std::log10(std::log(10.0) + 1.0);
        QTest::newRow("c 0 negative") << -1.0 << 0.0 << -std::log10(std::log(10.0) + 1.0);
    }

    void symLog10Values()
    {
        QFETCH(double, x);
        QFETCH(double, c);
        QFETCH(double, expected);
        // The tolerance is absolute because some expected values are zero, where a relative one
        // would demand exact equality.
        QVERIFY2(std::fabs(symLog10(x, c) - expected) < 1e-12,
                 qPrintable(QString::number(symLog10(x, c), 'g', 17)));
    }

    void logMapValues_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("f");
        QTest::addColumn<double>("expected");

        // Hues a = 0 and b = 240 throughout.
        // logFactor 0: c = 100.
        QTest::newRow("f 0, minimum") << 5.0 << 5.0 << 9905.0 << 0.0 << 0.0;
        QTest::newRow("f 0, maximum") << 9905.0 << 5.0 << 9905.0 << 0.0 << 240.0;
        // The span of 9900 is 99 times c, so the whole range covers log10(99 + 1) = 2 decades. The
        // value lies 900 above the minimum, log10(9 + 1) = 1 decade, which is half of 240.
        QTest::newRow("f 0, one decade of two") << 905.0 << 5.0 << 9905.0 << 0.0 << 120.0;
        // logFactor -7.8: c = 100 / 2^7.8, measured from the maximum.
        const double c = 100.0 / std::pow(2.0, 7.8);
        // The upper limit is chosen as 99 * c so that the range again covers exactly two decades,
        // whatever c is.
        QTest::newRow("f -7.8, minimum") << 0.0 << 0.0 << 99 * c << -7.8 << 0.0;
        QTest::newRow("f -7.8, maximum") << 99 * c << 0.0 << 99 * c << -7.8 << 240.0;
        QTest::newRow("f -7.8, one decade below the maximum")
            << 90 * c << 0.0 << 99 * c << -7.8 << 120.0;
        // A positive factor measures from the minimum: 9 * c gives log10(10) = 1 of 2 decades,
        // hence 120. A negative factor spends the resolution at the other end of the range.
        QTest::newRow("f 7.8, one decade above the minimum")
            << 9 * c << 0.0 << 99 * c << 7.8 << 120.0;
        // Measured from the maximum, the distance is 90 * c, which is log10(91) or about 1.96
        // decades. The result is about 240 - 235.1 = 4.9, whereas the same value gives 120 with
        // the positive factor.
        QTest::newRow("f -7.8, one decade above the minimum")
            << 9 * c << 0.0 << 99 * c << -7.8 << 240.0 - 240.0 * std::log10(91.0) / 2.0;
    }

    void logMapValues()
    {
        QFETCH(double, v);
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, f);
        QFETCH(double, expected);
        const double got = logMapValue(v, lo, hi, 0.0, 240.0, f);
        QVERIFY2(std::fabs(got - expected) < 1e-9, qPrintable(QString::number(got, 'g', 17)));
    }

    // Hue is limited to 0 to 359, saturation and value to 0 to 255. The hue is clamped and not
    // wrapped around, so 360 gives 359 and 400 does too.
    void clampedHsv_data()
    {
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("s");
        QTest::addColumn<int>("v");
        QTest::addColumn<QColor>("expected");

        QTest::newRow("inside") << 120 << 255 << 230 << QColor::fromHsv(120, 255, 230);
        QTest::newRow("above") << 400 << 300 << 256 << QColor::fromHsv(359, 255, 255);
        QTest::newRow("below") << -10 << -1 << -500 << QColor::fromHsv(0, 0, 0);
        QTest::newRow("hue 360 is not red again") << 360 << 200 << 200 << QColor::fromHsv(359, 200, 200);
    }

    void clampedHsv()
    {
        QFETCH(int, h);
        QFETCH(int, s);
        QFETCH(int, v);
        QFETCH(QColor, expected);
        const QColor c = clampedHsvColor(h, s, v);
        // QColor yields an invalid colour for components out of range, so validity shows that the
        // clamping comes before the colour is made.
        QVERIFY(c.isValid());
        QCOMPARE(c, expected);
        QCOMPARE(c.alpha(), 255);
    }

    // The logarithmic map gives the ends the colours of the linear map and
    // spreads the values between them logarithmically.
    void logarithmicColorMap_data()
    {
        QTest::addColumn<int>("firstColor");
        QTest::addColumn<int>("lastColor");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("hue");

        // Interval 0 .. 9900 with logFactor 0 (c = 100): 900 lies half way.
        QTest::newRow("minimum") << 0 << 240 << 0.0 << 240;
        QTest::newRow("maximum") << 0 << 240 << 9900.0 << 0;
        QTest::newRow("log middle") << 0 << 240 << 900.0 << 120;
        QTest::newRow("reversed hues, minimum") << 240 << 0 << 0.0 << 0;
        QTest::newRow("reversed hues, maximum") << 240 << 0 << 9900.0 << 240;
        QTest::newRow("reversed hues, log middle") << 240 << 0 << 900.0 << 120;
    }

    void logarithmicColorMap()
    {
        QFETCH(int, firstColor);
        QFETCH(int, lastColor);
        QFETCH(double, value);
        QFETCH(int, hue);

        PlotSettings s;
        s.firstColor = firstColor;
        s.lastColor = lastColor;
        s.logFactor = 0;
        // The colour bar's map: minimum has the hue lastColor, maximum firstColor.
        const QColor atMin = clampedHsvColor(lastColor, s.saturation, s.lightness);
        const QColor atMax = clampedHsvColor(firstColor, s.saturation, s.lightness);
        // The map is given a pointer to the settings for the logarithm's factor, so the settings
        // are declared first and outlive it.
        LogarithmicColorMap map(atMin, atMax, &s);
        // A Qwt colour map interpolates red, green and blue between its stops. With the two ends
        // alone, blue to red would pass through purple; nine stops between them keep the colours
        // on the hue circle.
        for (int i = 1; i < 10; ++i) {
            const double pos = i / 10.0;
            // Position 0 has lastColor and position 1 has firstColor. With 240 and 0, position 0.1
            // has hue 216 and position 0.5 has hue 120, which is the hue expected in the
            // logarithmic middle.
            const int h = int((lastColor - firstColor) * (1 - pos) + firstColor);
            map.addColorStop(pos, clampedHsvColor(h, s.saturation, s.lightness));
        }
        const QColor got = QColor::fromRgba(map.rgb(QwtInterval(0.0, 9900.0), value));
        // A hue read back from 8-bit colour components is not exact, so a difference of 2 is
        // allowed.
        QVERIFY2(std::abs(got.hsvHue() - hue) <= 2,
                 qPrintable(QString("hue %1, expected %2").arg(got.hsvHue()).arg(hue)));
    }

    void divideScale_data()
    {
        QTest::addColumn<double>("x1");
        QTest::addColumn<double>("x2");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<QList<double>>("major"); // empty: not checked
        QTest::addColumn<double>("medium");       // a tick that must be medium, or NaN

        const double none = std::nan("");
        // The number of decimals depends on the span, so that the end labels stay short but
        // distinct. Here 0.1234567 becomes 0.123 and 0.1734567 becomes 0.173, whereas a span of
        // 1000 needs two decimals and one of 0.0005 needs five.
        QTest::newRow("span 0.05: three decimals")
            << 0.1234567 << 0.1734567 << 0.123 << 0.173 << QList<double>{} << none;
        QTest::newRow("span 1000: two decimals")
            << 0.004 << 999.996 << 0.0 << 1000.0 << QList<double>{} << none;
        QTest::newRow("span below 0.001: five decimals")
            << 1.2345678 << 1.2350678 << 1.23457 << 1.23507 << QList<double>{} << none;
        // The plain majors are 2, 4, 6 and 8, and 8 is so close to the end 8.2 that their labels
        // would collide. It becomes a medium tick, which is drawn without a label, and the two
        // ends are added.
        QTest::newRow("upper end near a major tick")
            << 0.3 << 8.2 << 0.3 << 8.2 << QList<double>{8.2, 2, 4, 6, 0.3} << 8.0;
        // The same at the lower end: the plain majors are 0, 2, 4 and 6, and 0 gives way to the
        // end at -0.1.
        QTest::newRow("lower end near a major tick")
            << -0.1 << 7.9 << -0.1 << 7.9 << QList<double>{7.9, 2, 4, 6, -0.1} << 0.0;
    }

    void divideScale()
    {
        QFETCH(double, x1);
        QFETCH(double, x2);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(QList<double>, major);
        QFETCH(double, medium);

        const MinMaxScaleEngine engine;
        const QwtScaleDiv div = engine.divideScale(x1, x2, 5, 5);
        QVERIFY2(std::fabs(div.lowerBound() - lower) < 1e-12,
                 qPrintable(QString::number(div.lowerBound(), 'g', 17)));
        QVERIFY2(std::fabs(div.upperBound() - upper) < 1e-12,
                 qPrintable(QString::number(div.upperBound(), 'g', 17)));
        // Both ends are always labelled.
        const QList<double> majors = div.ticks(QwtScaleDiv::MajorTick);
        QVERIFY(majors.size() >= 2);
        // The list is not sorted: the upper end is put first and the lower end last, with the
        // regular majors between them. The expected lists in the rows follow the same order.
        QCOMPARE(majors.first(), div.upperBound());
        QCOMPARE(majors.last(), div.lowerBound());
        if (!major.isEmpty()) {
            // The plain division of this interval has the majors 2, 4, 6 and
            // 8 or 0 (step 2).
            const QwtScaleDiv plain = QwtLinearScaleEngine().divideScale(x1, x2, 5, 5);
            // This secures the premise of the two rows with lists. Four plain majors, less the one
            // demoted, plus the two ends make the five that are expected.
            QCOMPARE(plain.ticks(QwtScaleDiv::MajorTick).size(), 4);
            QCOMPARE(majors.size(), major.size());
            for (int i = 0; i < major.size(); ++i)
                QVERIFY2(std::fabs(majors.at(i) - major.at(i)) < 1e-12,
                         qPrintable(QString("major %1: %2").arg(i).arg(majors.at(i))));
        }
        // NaN marks a row without an expected medium tick. It has to be tested with isnan, since a
        // NaN is not equal even to itself.
        if (!std::isnan(medium)) {
            bool found = false;
            // The ticks are searched with a tolerance, because a computed tick at 0 can come out
            // as a tiny number instead.
            for (double t : div.ticks(QwtScaleDiv::MediumTick))
                found = found || std::fabs(t - medium) < 1e-12;
            QVERIFY(found);
        }
    }
};

// Widgets need a QApplication, which this macro creates before it runs the slots. Since the class
// with Q_OBJECT is defined in a source file, its generated moc code has to be included after it.
QTEST_MAIN(tst_netplot)
#include "tst_netplot.moc"
