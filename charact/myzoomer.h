#pragma once
// Zoomer of the characteristic plots: its tracker text stands on a white,
// slightly transparent background so that it stays legible over a coloured
// spectrogram or a dense map.

#include <qwt_plot_zoomer.h>

class MyZoomer : public QwtPlotZoomer
{
public:
    explicit MyZoomer(QWidget *canvas, bool doReplot = true);
    ~MyZoomer() override;

protected:
    QwtText trackerTextF(const QPointF &pos) const override;
};
