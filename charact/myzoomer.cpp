/*
 * Lets the picker base class format the position, then puts a white brush of alpha 200 behind the
 * returned text.
 */
#include "myzoomer.h"

#include <QBrush>
#include <QColor>

#include <qwt_text.h>

MyZoomer::MyZoomer(QWidget *canvas, bool doReplot) : QwtPlotZoomer(canvas, doReplot) {}

MyZoomer::~MyZoomer() = default;

QwtText MyZoomer::trackerTextF(const QPointF &pos) const
{
    QwtText text = QwtPlotPicker::trackerTextF(pos);
    text.setBackgroundBrush(QBrush(QColor(255, 255, 255, 200), Qt::SolidPattern));
    return text;
}
