#pragma once
// The plot every network view draws into.
//
// A network view holds one or more plot items per element, so the plot's
// per-replot bookkeeping over all items is what costs: the automatic-scaling
// scan, the scale divisions handed to items that do not want them, and the
// legend.  The axes of a network view are always set explicitly, so this plot
// never scales an axis from item bounds: replot() holds automatic scaling off
// on every axis while the axes are updated (the flags are restored
// afterwards, so axisAutoScale() answers what the caller set).  Only items
// with QwtPlotItem::ScaleInterest receive scale divisions.  The plot's own
// legend bookkeeping is disconnected at construction.
//
// GUI thread only.

#include <qwt_plot.h>

#include <QList>

class QwtPlotItem;

class QwtFastPlot : public QwtPlot
{
    Q_OBJECT

public:
    explicit QwtFastPlot(QWidget *parent = nullptr);
    ~QwtFastPlot() override;

    // The attached items that have QwtPlotItem::ScaleInterest, in attachment
    // order (not owned: the plot's item dictionary owns the items).  An
    // item's interest is tested when it is attached or detached only.
    QList<QwtPlotItem *> trackedItems;

public slots:
    void replot() override;

private slots:
    void onItemAttached(QwtPlotItem *item, bool on);
};
