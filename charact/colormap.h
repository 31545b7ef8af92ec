#pragma once
// Colour scale of the characteristic spectrograms: linear in RGB from dark
// cyan at 0 over cyan, green and yellow to red at 1.

#include <qwt_color_map.h>

class ColorMap : public QwtLinearColorMap
{
public:
    ColorMap();
};
