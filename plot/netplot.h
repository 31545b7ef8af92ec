#pragma once
// The widget of one network view: the plot (a QwtFastPlot) with a zoomer and
// a panner on its canvas, the view's plot settings, the registry of its plot
// items, a grid, a legend text and, on the right or top axis, a colour bar of
// the edge-colour scale.
//
// A right click without movement on the canvas builds an ordered context
// menu: contextMenuRequest hands an empty MenuBuilder to its receivers
// (connect them directly: the menu is made as soon as the emission returns),
// then the menu runs through menuRunner.  A double click on the colour bar
// emits colorScaleDblClicked.  With fixAxesRatio set, one plot unit keeps the
// same pixel length on both axes.
//
// Automatic replot is off; the operations that change the view replot
// explicitly or through the zoomer.  GUI thread only.

#include "plot/menubuilder.h"
#include "plot/plotitems.h"
#include "plot/plotsettings.h"

#include <QBrush>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>

class QMenu;
class QMouseEvent;
class QwtFastPlot;
class QwtPlotGrid;
class QwtPlotMarker;
class QwtPlotPanner;
class QwtPlotZoomer;

class NetPlot : public QWidget
{
    Q_OBJECT

public:
    explicit NetPlot(QWidget *parent = nullptr);
    ~NetPlot() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Rebuilds the colour bar from the settings: on the right axis
    // (colorScalePos 1) or the top axis (3) over the edge-colour range;
    // both axes disabled otherwise or for an empty range.  While
    // colorValuesMissing is set the axis shows only its title, which says
    // that the colour property has no values: no colours, no scale.
    void updateColorScale();
    // Set by the owner when no element has a value of the colour property,
    // so that the edge-colour range is a stand-in.
    bool colorValuesMissing = false;
    // Rebuilds the legend text and places it in the corner legendPos names
    // (1 upper left, 2 lower left, 3 upper right, 4 lower right), 10 pixels
    // from the canvas edges; hidden for any other position.
    void updateColorScaleTitle();
    // With fixAxesRatio: equal pixel lengths of a plot unit on both axes,
    // about the current centre; replots.  Nothing while the canvas has no
    // area.
    void keepAspectRatio();
    // Shows or hides the grid in the settings' colours; replots.
    void showGrid(bool on);
    // The panner's button from the general setting "MousePattern_Panning".
    void applyPanningPattern();
    // Bottom and left axes shown exactly when showXYaxes is set.
    void applyAxesVisibility();
    // The canvas background: a solid brush of bgrColor, whatever the canvas
    // showed before.  The canvas keeps it whatever style sheet the
    // application has or is given later: no rule of a style sheet paints
    // the canvas (QwtFastPlot::keepCanvasBackground).
    void applyCanvasBackground();
    // Shows the data rectangle with a margin of 5 % on each side: a zoom
    // stack entry (origin at the lower limits), the axes (widened to the
    // canvas aspect with fixAxesRatio) and the zoom limits.
    void setAxesLimits(double xmin, double xmax, double ymin, double ymax, const QSizeF &minSize);
    // fullSize = 1.1 times the extent (at least 1 x 1); minZoomSize = a
    // hundredth of it, or the minimum size's component where that is above
    // 10 and smaller than the hundredth.
    void setZoomLimits(const QRectF &extent, const QSizeF &minSize);
    // The axes' ranges: x from the bottom axis, y from the left axis.  As in
    // the zoomer's rectangles, y() (Qt's top()) is the lower y bound and the
    // height is positive for increasing axes.
    QRectF axesRect() const;
    // Canvas pixels to plot coordinates (bottom and left axes) and back.
    QPointF invTransform(const QPointF &pos) const;
    QPointF transform(const QPointF &pos) const;
    // The mouse cursor in plot coordinates.
    QPointF cursorPlotPos() const;
    // Pixels per plot unit on the x and y axes; both 0 when either axis
    // span is not positive.
    void pixelScale(double &sx, double &sy) const;
    // The panner is enabled and the event holds its button and modifiers.
    bool isPanEvent(const QMouseEvent *event) const;

    // Whether a rectangle of plot coordinates shows some of the network.
    // Set by the view's update engine; while set, a step in stops before the
    // view would show none of it (see zoomOneStepIn).
    using ContentTest = std::function<bool(const QRectF &rect)>;
    ContentTest showsNetwork;

    // Runs a context menu at a global position; by default QMenu::exec.
    // Tests replace it to read the menu without blocking.
    using MenuRunner = std::function<void(QMenu *menu, const QPoint &globalPos)>;
    MenuRunner menuRunner;

signals:
    void colorScaleDblClicked();
    void contextMenuRequest(MenuBuilder &menu);

public slots:
    // One zoom step (zoomFact) about the plot point pos0, which keeps its
    // place in the view; in stops at minZoomSize, out at the zoom base.  A
    // step in also stops where the view would leave the network: when the
    // view shows some of it (showsNetwork), the step goes only as deep as
    // keeps some of it in view.
    void zoomOneStepIn(QPointF pos0);
    void zoomOneStepOut(QPointF pos0);
    // Zooms both axes by the factor z about the mouse cursor; the zoom
    // stack is not touched.
    void mouseZoom(double z);
    void onZoom(QRectF rectF);
    void onPann(int, int);

protected:
    void resizeEvent(QResizeEvent *event) override;

public:
    QwtFastPlot *plot;
    QwtPlotZoomer *zoomer;
    QwtPlotPanner *panner;
    PlotSettings settings;

private:
    // The largest factor up to f by which `shown`, scaled about pos0 to
    // (width / f) x (height / f) but not below minSize, keeps some of the
    // network in view; f itself when it does or when `shown` shows none.
    double factorKeepingNetwork(const QRectF &shown, const QPointF &pos0, double f,
                                const QSizeF &minSize) const;

    PlotItems itemRegistry;

public:
    // The registry of the view's plot items.
    PlotItems *const plotItems;
    // Set by every mouse move over the canvas, cleared by every press on it.
    bool mouseMoved = false;
    QwtPlotGrid *grid;
    QwtPlotMarker *legendMarker;
};
