#pragma once
// How one network view is drawn: the properties that colour and size edges
// and nodes, their value ranges and scales, the hue scale's colour options,
// the magnitudes of symbols, arrows and labels, the label mode, the axes and
// zoom options and the per-template label and size settings.
//
// A plain value type, copied member-wise (maps included).  Persisted in the
// INI file "plotsettings.ini" of a case directory; minNodeSize, minZoomSize,
// fullSize and the template maps are never stored.  GUI thread only.

#include "model/element.h"

#include <QColor>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <map>

class PlotSettings
{
public:
    // Maps keyed by a template's short name, compared without regard to case.
    using TemplateTexts = std::map<QString, QString, CaseInsensitiveLess>;
    using TemplateSizes = std::map<QString, int, CaseInsensitiveLess>;
    using TemplateRows = std::map<QString, QStringList, CaseInsensitiveLess>;

    // Columns of a template row as handed to setTemplatesSizeLabel.
    enum TemplateColumn {
        ColLongName = 0,
        ColShort = 1,
        ColSize = 2,
        ColShow = 3,
        ColContents = 4,
        ColColor = 5,
        ColBgrColor = 6,
        ColBgrAlpha = 7,
        ColBordColor = 8,
        ColBordAlpha = 9,
        ColFont = 10,
        TemplateColumnCount = 11
    };

    PlotSettings();

    // Every scalar field to its default; the template maps stay.
    void setDefaults();
    // Empties the ten template maps.
    void clearTemplates();
    // Reads the stored fields from the INI file at path; a missing file
    // leaves the record unchanged (debug line).
    void readIni(const QString &path);
    // Writes every stored field to the INI file at path, keeping the file's
    // other keys, in the text QSettings writes; absColor is always written
    // as false.  The file is replaced whole or not at all: one that cannot
    // be written in full keeps its previous content and is reported with a
    // warning that names it and the reason.
    void writeIni(const QString &path) const;
    // Replaces the template maps from rows (short name -> 11 texts) and icons
    // (short name -> symbol file).  Rows are visited in key order; the first
    // row of another length stops the visit with an information message.
    void setTemplatesSizeLabel(TemplateRows rows, TemplateTexts icons);

    // Per-template label and size settings.
    TemplateTexts templateContents;
    TemplateTexts templateColor;
    TemplateTexts templateBgrColor;
    TemplateTexts templateBgrAlpha;
    TemplateTexts templateBordColor;
    TemplateTexts templateBordAlpha;
    TemplateTexts templateFont;
    TemplateTexts templateIcon;
    TemplateSizes templateSize;
    TemplateRows templateRows;

    // Scalar fields.
    QString edgeShowFlow;
    QString colorFunc;
    QString widthFunc;
    QString nodeColorFunc;
    QString nodeSizeFunc;
    int colorScalePos;
    int legendPos;
    int nodeMag;
    int minNodeSize;
    double edgeMag;
    double edgeConst;
    int labelMargin;
    int labelMag;
    int arrowMag;
    int symMag;
    int saturation;
    int lightness;
    int firstColor;
    int lastColor;
    double logFactor;
    QColor bgrColor;
    // The colour the canvas shows: bgrColor, or white when the settings hold
    // no readable colour (an invalid colour would paint the canvas black).
    QColor canvasColor() const { return bgrColor.isValid() ? bgrColor : QColor(Qt::white); }
    QColor edgeLabelsColor;
    QColor nodeLabelsColor;
    QColor edgeColorInactive;
    QColor edgeColorNoFlow;
    QColor gridMajorColor;
    QColor gridMinorColor;
    bool absColor;
    bool absWidth;
    bool absNodeColor;
    bool absNodeSize;
    bool logScaleColor;
    bool logScaleWidth;
    bool logScaleNodeColor;
    bool logScaleNodeSize;
    double minVal_edgeColor;
    double maxVal_edgeColor;
    double minVal_nodeColor;
    double maxVal_nodeColor;
    double minVal_Width;
    double maxVal_Width;
    double minVal_nodeSize;
    double maxVal_nodeSize;
    QString label_mode;
    bool fixAxesRatio;
    bool showXYaxes;
    double zoomFact;
    QSizeF minZoomSize;
    QSizeF fullSize;
    int alphaSubnet;
    QString layerProp;
};
