#include "qwtfastplot.h"

#include <qwt_plot_item.h>

#include <QDebug>

QwtFastPlot::QwtFastPlot(QWidget *parent)
    : QwtPlot(parent)
{
    // The base connects its own legend update here; with thousands of items
    // each legend change would walk them all.
    disconnect(this, &QwtPlot::legendDataChanged, nullptr, nullptr);
    connect(this, &QwtPlot::itemAttached, this, &QwtFastPlot::onItemAttached);
    qDebug() << "QwtFastPlot: plot optimizations enabled";
}

QwtFastPlot::~QwtFastPlot()
{
    qDebug() << "~QwtFastPlot()";
    disconnect(this, &QwtPlot::itemAttached, this, &QwtFastPlot::onItemAttached);
    trackedItems.clear();
}

void QwtFastPlot::onItemAttached(QwtPlotItem *item, bool on)
{
    if (!item || !item->testItemInterest(QwtPlotItem::ScaleInterest))
        return;
    if (on)
        trackedItems.append(item);
    else
        trackedItems.removeOne(item);
}

void QwtFastPlot::replot()
{
    // Switching a flag may refresh the plot; nothing may replot meanwhile.
    const bool doAutoReplot = autoReplot();
    setAutoReplot(false);

    bool autoScaled[axisCnt];
    for (int axis = 0; axis < axisCnt; ++axis) {
        autoScaled[axis] = axisAutoScale(axis);
        if (autoScaled[axis])
            setAxisAutoScale(axis, false);
    }

    QwtPlot::replot();

    for (int axis = 0; axis < axisCnt; ++axis) {
        if (autoScaled[axis])
            setAxisAutoScale(axis, true);
    }
    setAutoReplot(doAutoReplot);
}
