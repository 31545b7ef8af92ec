#include "netplot.h"

#include "plotlibrary.h"
#include "textengines.h"

#include "huescale.h"
#include "qwtfastplot.h"

#include "model/netmetadata.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"
#include "services/units.h"

#include <qwt_color_map.h>
#include <qwt_interval.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>
#include <qwt_text_engine.h>

#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QSignalBlocker>
#include <QStack>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

namespace {

// Zoom stacks are cut back to the base and the current rectangle when they
// reach this index.
const uint kZoomStackLimit = 256;

// A zoom step divides or multiplies the view's size by the zoom factor: only
// a finite factor above 0 gives a finite, non-empty view.
bool usableZoomFactor(double f)
{
    return std::isfinite(f) && f > 0.0;
}

// A canvas side below this many pixels has no area to keep an aspect in.
const double kMinCanvasSide = 1e-10;

// The end labels of the colour bar stand half beyond the ends of its scale,
// which spans the canvas: the plot leaves room for them at those borders,
// so that its frame cuts none.  Without a bar (axis 0) there is no room.
void fitColorBarLabels(QwtPlot *plot, int axis)
{
    int start = 0;
    int end = 0;
    if (axis == QwtPlot::yRight || axis == QwtPlot::xTop) {
        plot->updateAxes();
        plot->axisWidget(axis)->getBorderDistHint(start, end);
    }
    const QMargins margins = axis == QwtPlot::yRight ? QMargins(0, end, 0, start)
                             : axis == QwtPlot::xTop ? QMargins(start, 0, end, 0)
                                                     : QMargins();
    if (plot->contentsMargins() != margins)
        plot->setContentsMargins(margins);
}

// The plot whose zoom step in is under way: its new rectangle lies inside
// what was shown and keeps its place (GUI thread only).
const NetPlot *stepInPlot = nullptr;

// The axes keep equal unit lengths on a canvas with area: what is shown is
// then the zoom rectangle fitted to the canvas.
bool keepsAspect(const NetPlot *p)
{
    // Scales set since the last replot count.
    p->plot->updateAxes();
    const QWidget *canvas = p->plot->canvas();
    const QRectF shown = p->axesRect().normalized();
    return p->settings.fixAxesRatio && canvas->width() >= 1 && canvas->height() >= 1
           && shown.width() > 0.0 && shown.height() > 0.0;
}

bool isColorBarPos(int pos)
{
    return pos == QwtPlot::yRight || pos == QwtPlot::xTop;
}

// Runs a slot's or an event's work; an exception ends it with a critical
// log line instead of leaving through the event loop.
template <typename F>
void guarded(const char *where, F &&work)
{
    try {
        work();
    } catch (const std::exception &e) {
        qCritical().noquote() << where << "failed:" << e.what();
    } catch (...) {
        qCritical().noquote() << where << "failed";
    }
}

// The rectangle r grown on its shorter side to the canvas's shape W x H,
// about its centre: r shown whole with equal unit lengths.
QRectF grownToCanvas(const QRectF &r, double W, double H)
{
    QRectF out = r;
    if (r.width() * H >= r.height() * W)
        out.setHeight(r.width() * H / W);
    else
        out.setWidth(r.height() * W / H);
    out.moveCenter(r.center());
    return out;
}

// A rectangle of size w x h in which pos0 has the relative place it has in r.
QRectF scaledAbout(const QRectF &r, const QPointF &pos0, double w, double h)
{
    const double rx = (r.x() - pos0.x()) / r.width();
    const double ry = (r.y() - pos0.y()) / r.height();
    return QRectF(pos0.x() + w * rx, pos0.y() + h * ry, w, h);
}

double axisSpan(const QwtPlot *plot, int axis)
{
    const QwtInterval iv = plot->axisInterval(axis);
    return iv.isValid() ? iv.width() : 0.0;
}

} // namespace

NetPlot::NetPlot(QWidget *parent)
    : QWidget(parent)
    , plot(new QwtFastPlot(this))
    , zoomer(new QwtPlotZoomer(plot->canvas(), true))
    , panner(new QwtPlotPanner(plot->canvas()))
    , itemRegistry(plot)
    , plotItems(&itemRegistry)
    , grid(new QwtPlotGrid)
    , legendMarker(new QwtPlotMarker)
{
    menuRunner = [](QMenu *menu, const QPoint &globalPos) { menu->exec(globalPos); };

    // The plot.
    plot->setAutoReplot(false);
    plot->enableAxis(QwtPlot::xBottom, settings.showXYaxes);
    plot->enableAxis(QwtPlot::yLeft, settings.showXYaxes);
    plot->setAxisAutoScale(QwtPlot::xTop, false);
    plot->setAxisAutoScale(QwtPlot::yRight, false);
    applyCanvasBackground();
    // The canvas maps span the whole canvas, so that a canvas side in
    // pixels is the pixel length of its axis (aspect, pixel scale and the
    // legend's distance from the edges rest on it).
    plot->plotLayout()->setCanvasMargin(0);
    // The labels' rich text keeps inside the background drawn for it; texts
    // without a format (titles quoting names) are never taken for markup;
    // dashed lines keep their dashes on every device.
    setUpPlotLibrary();
    if (auto *canvas = qobject_cast<QwtPlotCanvas *>(plot->canvas()))
        canvas->setFrameStyle(QFrame::NoFrame);
    plot->canvas()->installEventFilter(this);
    plot->axisWidget(QwtPlot::xTop)->installEventFilter(this);
    plot->axisWidget(QwtPlot::yRight)->installEventFilter(this);
    setMouseTracking(true);
    plot->setMouseTracking(true);
    plot->canvas()->setMouseTracking(true);
    plot->canvas()->setAcceptDrops(true);

    // The zoomer.
    zoomer->setRubberBand(QwtPicker::RectRubberBand);
    zoomer->setRubberBandPen(QPen(QBrush(QColor(0, 170, 0)), 3, Qt::SolidLine, Qt::SquareCap,
                                  Qt::BevelJoin));
    zoomer->setTrackerMode(QwtPicker::AlwaysOff);
    zoomer->setMousePattern(QwtEventPattern::MouseSelect1, Qt::LeftButton);
    zoomer->setMousePattern(QwtEventPattern::MouseSelect2, Qt::MiddleButton, Qt::ShiftModifier);
    zoomer->setMousePattern(QwtEventPattern::MouseSelect3, Qt::MiddleButton, Qt::ControlModifier);
    zoomer->setKeyPattern(QwtEventPattern::KeyHome, Qt::Key_0, Qt::ControlModifier);
    zoomer->setKeyPattern(QwtEventPattern::KeyAbort, Qt::Key_0, Qt::ControlModifier);
    zoomer->setKeyPattern(QwtEventPattern::KeyUndo, 0);
    zoomer->setKeyPattern(QwtEventPattern::KeyRedo, 0);
    connect(zoomer, &QwtPlotZoomer::zoomed, this, &NetPlot::onZoom);

    // The panner.
    panner->setMouseButton(Qt::LeftButton, Qt::ControlModifier);
    connect(panner, &QwtPlotPanner::panned, this, &NetPlot::onPann);
    applyPanningPattern();

    mouseMoved = false;

    grid->setMajorPen(QPen(settings.gridMajorColor, 0, Qt::DashLine));
    grid->enableXMin(true);
    grid->enableYMin(true);
    grid->setMinorPen(QPen(settings.gridMinorColor, 0, Qt::DotLine));
    grid->attach(plot);
    grid->hide();

    legendMarker->setTitle(QString());
    legendMarker->attach(plot);
    legendMarker->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(plot);
    setMinimumWidth(200);
    setMinimumHeight(200);
}

NetPlot::~NetPlot()
{
    TarvoMsg::debug(QStringLiteral("~NetPlot"));
    // The registry (a member) deletes its items before the plot, a child
    // widget, deletes its item dictionary.
}

bool NetPlot::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick
        && watched == plot->axisWidget(settings.colorScalePos)) {
        emit colorScaleDblClicked();
        return true;
    }
    if (watched != plot->canvas())
        return false;

    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mouseMoved = false;
        break;
    case QEvent::MouseMove:
        mouseMoved = true;
        break;
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::RightButton || mouseMoved)
            break;
        // A menu action may close the view while the menu runs.
        QPointer<NetPlot> self(this);
        QPointer<QObject> target(watched);
        const QPoint globalPos = me->globalPos();
        guarded("NetPlot context menu", [&]() {
            MenuBuilder builder;
            emit contextMenuRequest(builder);
            const std::unique_ptr<QMenu> menu(builder.createMenu());
            if (self && menuRunner)
                menuRunner(menu.get(), globalPos);
        });
        if (!self || !target)
            return true;
        break;
    }
    case QEvent::Enter:
    case QEvent::Leave:
        return true;
    default:
        break;
    }
    return false;
}

void NetPlot::updateColorScale()
{
    plot->enableAxis(QwtPlot::xTop, false);
    plot->enableAxis(QwtPlot::yRight, false);

    fitColorBarLabels(plot, 0);
    const int axis = settings.colorScalePos;
    if (!isColorBarPos(axis))
        return;
    const double lo = settings.minVal_edgeColor;
    const double hi = settings.maxVal_edgeColor;
    if (hi - lo == 0.0)
        return;

    QwtScaleWidget *scale = plot->axisWidget(axis);
    const QString longName = NetMetaData::instance()->getPropLongName(settings.colorFunc);
    const QString unit = defaultUnit(settings.colorFunc);
    scale->setTitle(longName + QLatin1Char(' ') + unit);
    scale->setToolTip(plainToolTip(longName + QLatin1Char(' ') + settings.colorFunc + QLatin1Char(' ') + unit));
    QwtAbstractScaleDraw *draw = plot->axisScaleDraw(axis);
    const bool withScale = !colorValuesMissing;
    draw->enableComponent(QwtAbstractScaleDraw::Ticks, withScale);
    draw->enableComponent(QwtAbstractScaleDraw::Labels, withScale);
    scale->setColorBarEnabled(withScale);
    if (!withScale) {
        // A range of no values: the title says so, nothing reads as a value.
        scale->setTitle(longName + QLatin1Char(' ') + unit + QStringLiteral(": no values"));
        plot->enableAxis(axis, true);
        return;
    }

    const QColor atMin = clampedHsvColor(settings.lastColor, settings.saturation, settings.lightness);
    const QColor atMax = clampedHsvColor(settings.firstColor, settings.saturation, settings.lightness);
    QwtLinearColorMap *map = nullptr;
    if (settings.logScaleColor || settings.logScaleNodeColor)
        map = new LogarithmicColorMap(atMin, atMax, &settings, QwtColorMap::RGB);
    else
        map = new QwtLinearColorMap(atMin, atMax, QwtColorMap::RGB);
    for (int i = 1; i <= 9; ++i) {
        const double pos = i / 10.0;
        const int hue = int((settings.lastColor - settings.firstColor) * (1.0 - pos)
                            + settings.firstColor);
        map->addColorStop(pos, clampedHsvColor(hue, settings.saturation, settings.lightness));
    }

    // The scale widget takes the map.
    scale->setColorMap(QwtInterval(lo, hi), map);
    plot->setAxisScale(axis, lo, hi);
    if (!dynamic_cast<const MinMaxScaleEngine *>(plot->axisScaleEngine(axis)))
        plot->setAxisScaleEngine(axis, new MinMaxScaleEngine);
    plot->enableAxis(axis, true);
    fitColorBarLabels(plot, axis);
}

void NetPlot::updateColorScaleTitle()
{
    const int pos = settings.legendPos;
    if (pos < 1 || pos > 4) {
        legendMarker->hide();
        return;
    }

    QString text = QStringLiteral("Color: ");
    if (settings.absColor)
        text += QStringLiteral("abs. ");
    text += settings.colorFunc + QStringLiteral("\nWidth: ");
    if (settings.absWidth)
        text += QStringLiteral("abs. ");
    text += settings.widthFunc;

    QwtText label(text);
    label.setColor(settings.edgeLabelsColor);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(std::max(1, settings.labelMag + 2));
    font.setBold(true);
    label.setFont(font);
    legendMarker->setLabel(label);
    legendMarker->setLabelAlignment(Qt::AlignCenter);

    double sx = 0.0, sy = 0.0;
    pixelScale(sx, sy);
    const QSizeF size = label.textSize(font);
    // Without a pixel scale (no canvas area yet) the text stands at the
    // corner itself; the next resize or zoom places it.
    const double dx = sx > 0.0 ? (size.width() / 2 + 10) / sx : 0.0;
    const double dy = sy > 0.0 ? (size.height() / 2 + 10) / sy : 0.0;
    const QwtInterval xi = plot->axisInterval(QwtPlot::xBottom);
    const QwtInterval yi = plot->axisInterval(QwtPlot::yLeft);
    const double x = (pos == 3 || pos == 4) ? xi.maxValue() - dx : xi.minValue() + dx;
    const double y = (pos == 1 || pos == 3) ? yi.maxValue() - dy : yi.minValue() + dy;
    legendMarker->setValue(x, y);
    legendMarker->show();
}

void NetPlot::keepAspectRatio()
{
    if (!settings.fixAxesRatio)
        return;
    const QwtInterval xi = plot->axisInterval(QwtPlot::xBottom);
    const QwtInterval yi = plot->axisInterval(QwtPlot::yLeft);
    const double xSpan = axisSpan(plot, QwtPlot::xBottom);
    const double ySpan = axisSpan(plot, QwtPlot::yLeft);
    const double cx = (xi.minValue() + xi.maxValue()) / 2;
    const double cy = (yi.minValue() + yi.maxValue()) / 2;
    const double W = plot->canvas()->width();
    const double H = plot->canvas()->height();
    double dx = xi.maxValue() - xi.minValue();
    // A canvas without area (not laid out yet) has no aspect to keep.
    if (dx < 1e-10 || W < kMinCanvasSide || H < kMinCanvasSide)
        return;

    const double r = H / W;
    double dy = 0.0;
    double xc = cx;
    double yc = cy;
    const QRectF zoomBase = zoomer->zoomBase().normalized();
    if (zoomer->zoomRectIndex() == 0 && (zoomBase.width() > 0.0 || zoomBase.height() > 0.0)) {
        // At the zoom base the whole base is shown, as at the opening, so
        // that every return to the base (the last notch out, a resize)
        // shows the same view: its shorter side grows to the canvas's shape.
        const QRectF base = grownToCanvas(zoomBase, W, H);
        dx = base.width();
        dy = base.height();
        xc = base.center().x();
        yc = base.center().y();
    } else if (W > H) {
        dy = yi.maxValue() - yi.minValue();
        dx = dy / r;
    } else {
        dy = dx * r;
    }

    const double step = std::max(
        QwtScaleArithmetic::divideInterval(xSpan, plot->axisMaxMajor(QwtPlot::xBottom), 10),
        QwtScaleArithmetic::divideInterval(ySpan, plot->axisMaxMajor(QwtPlot::yLeft), 10));
    plot->setAxisScale(QwtPlot::xBottom, xc - dx / 2, xc + dx / 2, step);
    plot->setAxisScale(QwtPlot::yLeft, yc - dy / 2, yc + dy / 2, step);
    plot->replot();
}

void NetPlot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    guarded("NetPlot::resizeEvent", [this]() {
        updateColorScaleTitle();
        keepAspectRatio();
    });
}

void NetPlot::showGrid(bool on)
{
    grid->setMajorPen(QPen(settings.gridMajorColor, 0, Qt::DashLine));
    grid->setMinorPen(QPen(settings.gridMinorColor, 0, Qt::DotLine));
    grid->setVisible(on);
    plot->replot();
}

void NetPlot::applyPanningPattern()
{
    const QString pattern = tarvoGeneralProps::get(QStringLiteral("MousePattern_Panning"));
    if (pattern == QLatin1String("Left_Ctrl"))
        panner->setMouseButton(Qt::LeftButton, Qt::ControlModifier);
    else if (pattern == QLatin1String("RightButton"))
        panner->setMouseButton(Qt::RightButton, Qt::NoModifier);
    else
        panner->setMouseButton(Qt::MiddleButton, Qt::NoModifier);
}

void NetPlot::applyAxesVisibility()
{
    plot->enableAxis(QwtPlot::xBottom, settings.showXYaxes);
    plot->enableAxis(QwtPlot::yLeft, settings.showXYaxes);
}

void NetPlot::applyCanvasBackground()
{
    plot->keepCanvasBackground(QBrush(settings.canvasColor()));
}

void NetPlot::setAxesLimits(double xmin, double xmax, double ymin, double ymax,
                            const QSizeF &minSize)
{
    const double W = std::max(1.0, xmax - xmin);
    const double H = std::max(1.0, ymax - ymin);
    const double margin = (1.1 - 1.0) / 2;
    double left = xmin - margin * W;
    double right = xmax + margin * W;
    double bottom = ymin - margin * H;
    double top = ymax + margin * H;

    // The stack entry has its origin at the lower limits, like the zoomer's
    // own rectangles.
    const QRectF rect(left, bottom, 1.1 * W, 1.1 * H);
    zoomer->zoom(rect);
    zoomer->moveTo(rect.topLeft());

    const double Wp = plot->canvas()->width();
    const double Hp = plot->canvas()->height();
    if (settings.fixAxesRatio && Wp >= kMinCanvasSide && Hp >= kMinCanvasSide) {
        const double cx = (left + right) / 2;
        const double cy = (bottom + top) / 2;
        const double span = std::max((top - bottom) * Wp / Hp, right - left);
        left = cx - span / 2;
        right = cx + span / 2;
        bottom = cy - (Hp / Wp) * span / 2;
        top = cy + (Hp / Wp) * span / 2;
    }
    plot->setAxisScale(QwtPlot::xBottom, left, right);
    plot->setAxisScale(QwtPlot::yLeft, bottom, top);

    setZoomLimits(zoomer->zoomRect(), minSize);
}

void NetPlot::setZoomLimits(const QRectF &extent, const QSizeF &minSize)
{
    settings.fullSize = QSizeF(std::max(1.0, extent.width()) * 1.1,
                               std::max(1.0, extent.height()) * 1.1);
    double w = settings.fullSize.width() / 100;
    double h = settings.fullSize.height() / 100;
    if (minSize.width() > 10 && minSize.width() < w)
        w = minSize.width();
    if (minSize.height() > 10 && minSize.height() < h)
        h = minSize.height();
    settings.minZoomSize = QSizeF(w, h);
}

QRectF NetPlot::axesRect() const
{
    const QwtScaleDiv &x = plot->axisScaleDiv(QwtPlot::xBottom);
    const QwtScaleDiv &y = plot->axisScaleDiv(QwtPlot::yLeft);
    return QRectF(QPointF(x.lowerBound(), y.lowerBound()), QPointF(x.upperBound(), y.upperBound()));
}

QPointF NetPlot::invTransform(const QPointF &pos) const
{
    return QPointF(plot->canvasMap(QwtPlot::xBottom).invTransform(pos.x()),
                   plot->canvasMap(QwtPlot::yLeft).invTransform(pos.y()));
}

QPointF NetPlot::transform(const QPointF &pos) const
{
    return QPointF(plot->canvasMap(QwtPlot::xBottom).transform(pos.x()),
                   plot->canvasMap(QwtPlot::yLeft).transform(pos.y()));
}

QPointF NetPlot::cursorPlotPos() const
{
    return invTransform(QPointF(plot->canvas()->mapFromGlobal(QCursor::pos())));
}

void NetPlot::pixelScale(double &sx, double &sy) const
{
    const double xSpan = plot->axisInterval(QwtPlot::xBottom).maxValue()
        - plot->axisInterval(QwtPlot::xBottom).minValue();
    const double ySpan = plot->axisInterval(QwtPlot::yLeft).maxValue()
        - plot->axisInterval(QwtPlot::yLeft).minValue();
    if (!(xSpan > 0.0) || !(ySpan > 0.0)) {
        sx = 0.0;
        sy = 0.0;
        return;
    }
    sx = plot->canvas()->width() / xSpan;
    sy = plot->canvas()->height() / ySpan;
}

bool NetPlot::isPanEvent(const QMouseEvent *event) const
{
    if (!event || !panner->isEnabled())
        return false;
    Qt::MouseButton button = Qt::NoButton;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    panner->getMouseButton(button, modifiers);
    return (event->buttons() & button) && (event->modifiers() & modifiers) == modifiers;
}

void NetPlot::zoomOneStepIn(QPointF pos0)
{
    guarded("NetPlot::zoomOneStepIn", [&]() {
        if (!usableZoomFactor(settings.zoomFact))
            return;
        const QRectF r = zoomer->zoomRect();
        const QSizeF minSize = settings.minZoomSize;
        if (minSize.width() >= r.width() && minSize.height() >= r.height())
            return;
        if (keepsAspect(this)) {
            // The view shown is the zoom rectangle fitted to the canvas (and
            // refitted on every resize): the step scales what is shown, both
            // sides alike, so that pos0 stays where it is on the screen.  It
            // stops at the first side that reaches its smallest size, and
            // the result, inside what was shown, is not moved into the base.
            const QRectF shown = axesRect().normalized();
            const double f = factorKeepingNetwork(
                shown, pos0,
                std::min({settings.zoomFact, shown.width() / minSize.width(),
                          shown.height() / minSize.height()}),
                QSizeF());
            if (!(f > 1.0 + 1e-9))
                return;
            struct StepIn
            {
                explicit StepIn(const NetPlot *p) { stepInPlot = p; }
                ~StepIn() { stepInPlot = nullptr; }
            } stepIn(this);
            zoomer->zoom(scaledAbout(shown, pos0, shown.width() / f, shown.height() / f));
            return;
        }
        const double f = factorKeepingNetwork(r, pos0, settings.zoomFact, minSize);
        const double w = std::max(minSize.width(), r.width() / f);
        const double h = std::max(minSize.height(), r.height() / f);
        zoomer->zoom(scaledAbout(r, pos0, w, h));
    });
}

double NetPlot::factorKeepingNetwork(const QRectF &shown, const QPointF &pos0, double f,
                                     const QSizeF &minSize) const
{
    if (!showsNetwork || !(f > 1.0))
        return f;
    // Some of the network must stay in the view's middle, a tenth of its
    // size away from each border, not only a line's end at its edge.
    auto middleOf = [](const QRectF &r) {
        const QRectF n = r.normalized();
        const double dx = n.width() / 10;
        const double dy = n.height() / 10;
        return n.marginsRemoved(QMarginsF(dx, dy, dx, dy));
    };
    auto rectFor = [&](double g) {
        return middleOf(scaledAbout(shown, pos0, std::max(minSize.width(), shown.width() / g),
                                    std::max(minSize.height(), shown.height() / g)));
    };
    if (showsNetwork(rectFor(f)))
        return f;
    // A view that shows nothing of the network already (panned beside it)
    // has nothing to lose.
    if (!showsNetwork(middleOf(shown)))
        return f;
    // The rectangles shrink about pos0 as the factor grows, so whether they
    // show some of the network changes once: halve the factor's logarithm
    // down to a thousandth of a pixel's worth.
    double low = 0.0;
    double high = std::log(f);
    while (high - low > 1e-6) {
        const double mid = (low + high) / 2;
        if (showsNetwork(rectFor(std::exp(mid))))
            low = mid;
        else
            high = mid;
    }
    return std::exp(low);
}

void NetPlot::zoomOneStepOut(QPointF pos0)
{
    guarded("NetPlot::zoomOneStepOut", [&]() {
        if (!usableZoomFactor(settings.zoomFact))
            return;
        const QRectF r = zoomer->zoomRect();
        const QRectF base = zoomer->zoomBase();
        // Compared as whole numbers (rounded in double: the sizes may exceed
        // every integer type).
        if (std::round(r.width()) >= std::round(base.width())
            && std::round(r.height()) >= std::round(base.height())) {
            if (zoomer->zoomRectIndex() == 0)
                return;
            TarvoMsg::debug(QStringLiteral("zooming back to zoombase"));
            zoomer->zoom(0);
            return;
        }
        if (keepsAspect(this)) {
            // What is shown grows about pos0, both sides alike (see
            // zoomOneStepIn), up to the base's size; a side at that size
            // already leaves the base itself.
            // Up to the base as the canvas shows it (grown to its shape),
            // where the return to the base takes over.
            const QRectF shown = axesRect().normalized();
            const QRectF whole = grownToCanvas(base.normalized(), plot->canvas()->width(),
                                               plot->canvas()->height());
            const double f = std::min({settings.zoomFact, whole.width() / shown.width(),
                                       whole.height() / shown.height()});
            if (!(f > 1.0 + 1e-9)) {
                TarvoMsg::debug(QStringLiteral("zooming back to zoombase"));
                zoomer->zoom(0);
                return;
            }
            zoomer->zoom(scaledAbout(shown, pos0, shown.width() * f, shown.height() * f));
            return;
        }
        const double w = std::min(base.width(), r.width() * settings.zoomFact);
        const double h = std::min(base.height(), r.height() * settings.zoomFact);
        zoomer->zoom(scaledAbout(r, pos0, w, h));
    });
}

void NetPlot::mouseZoom(double z)
{
    guarded("NetPlot::mouseZoom", [&]() {
        const QWidget *canvas = plot->canvas();
        if (canvas->width() <= 0 || canvas->height() <= 0 || !(z != 0.0))
            return;
        const QPoint cursor = canvas->mapFromGlobal(QCursor::pos());
        const double fx = double(cursor.x()) / canvas->width();
        const double fy = 1.0 - double(cursor.y()) / canvas->height();
        auto zoomAxis = [this, z](int axis, double f) {
            const QwtInterval iv = plot->axisInterval(axis);
            const double lo = iv.minValue();
            const double s = iv.maxValue() - lo;
            plot->setAxisScale(axis, lo + s * f - (s / z) * f, lo + s * f + (s / z) * (1 - f));
        };
        zoomAxis(QwtPlot::xBottom, fx);
        zoomAxis(QwtPlot::yLeft, fy);
        plot->replot();
    });
}

void NetPlot::onZoom(QRectF rectF)
{
    guarded("NetPlot::onZoom", [&]() {
        // The zoom rectangle is kept inside the zoom base.  With the aspect
        // ratio kept the canvas shows the base fitted to its shape (wider or
        // higher than the base after a resize): the rectangle is kept inside
        // that, and moved only by as much as it overshoots.  A step in keeps
        // its rectangle, which lies inside what was shown.
        if (stepInPlot == this) {
            // A step in: its rectangle lies inside what was shown.
        } else if (keepsAspect(this)) {
            const QRectF shown = grownToCanvas(zoomer->zoomBase().normalized(),
                                               plot->canvas()->width(),
                                               plot->canvas()->height());
            const QRectF r = rectF.normalized();
            auto inside = [](double pos, double size, double lo, double hi) {
                return size <= hi - lo ? qBound(lo, pos, hi - size) : (lo + hi - size) / 2;
            };
            const QPointF to(inside(r.left(), r.width(), shown.left(), shown.right()),
                             inside(r.top(), r.height(), shown.top(), shown.bottom()));
            if (to != r.topLeft()) {
                QStack<QRectF> stack = zoomer->zoomStack();
                const uint index = zoomer->zoomRectIndex();
                stack[int(index)].moveTopLeft(to);
                const QSignalBlocker blocker(zoomer);
                zoomer->setZoomStack(stack, int(index));
            }
        } else {
            zoomer->moveTo(rectF.topLeft());
        }
        if (zoomer->zoomRectIndex() >= kZoomStackLimit) {
            TarvoMsg::debug(QStringLiteral("zoomStack reset"));
            QStack<QRectF> stack;
            stack.push(zoomer->zoomBase());
            stack.push(zoomer->zoomRect());
            const QSignalBlocker blocker(zoomer);
            zoomer->setZoomStack(stack, 1);
        }
        updateColorScaleTitle();
        keepAspectRatio();
    });
}

void NetPlot::onPann(int, int)
{
    guarded("NetPlot::onPann", [&]() {
        updateColorScale();
        updateColorScaleTitle();
        const QwtInterval xi = plot->axisInterval(QwtPlot::xBottom);
        const QwtInterval yi = plot->axisInterval(QwtPlot::yLeft);
        zoomer->zoom(QRectF(xi.minValue(), yi.minValue(), xi.maxValue() - xi.minValue(),
                            yi.maxValue() - yi.minValue()));
    });
}
