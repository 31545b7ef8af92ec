// Symbols, labels and text boxes of the update engine.

#include "plot/netupdate.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "model/netmetadata.h"
#include "model/propclass.h"
#include "plot/netmarker.h"
#include "plot/netplot.h"
#include "plot/netsvgmarker.h"
#include "plot/plotitems.h"
#include "plot/plotsettings.h"
#include "plot/qwtfastplot.h"
#include "plot/textengines.h"
#include "services/fileaccess.h"
#include "services/picturebound.h"
#include "services/tarvomsg.h"
#include "services/unitconversion.h"
#include "services/units.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QWidget>

#include <qwt_plot.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <utility>
#include <vector>

namespace {

const QString keyVisProp = QStringLiteral("vis.prop");
const QString keyVisFont = QStringLiteral("vis.font");
const QString keyVisColor = QStringLiteral("vis.color");
const QString keyVisBgrColor = QStringLiteral("vis.bgr-color");
const QString keyVisBgrAlpha = QStringLiteral("vis.bgr-alpha");
const QString keyVisBordColor = QStringLiteral("vis.bord-color");
const QString keyVisBordAlpha = QStringLiteral("vis.bord-alpha");
const QString keyVisZoom = QStringLiteral("vis.zoom");
const QString keyFigureFile = QStringLiteral("figure.file");
const QString keyFigureChar = QStringLiteral("figure.char");
const QString keyFigureWidth = QStringLiteral("figure.width");
const QString keyFigureHeight = QStringLiteral("figure.height");
const QString keyElement = QStringLiteral("element");
const QString keySubnet = QStringLiteral("subnet");
const QString keyFlow = QStringLiteral("M");
const QString lineBreak = QStringLiteral("<br />");
const QString commaEntity = QStringLiteral("&#44;");

bool equalsNoCase(const QString &a, QLatin1String b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QPointF nodePosition(const element &node)
{
    return QPointF(node.at(keyX).toDouble(), node.at(keyY).toDouble());
}

// The entry of a template map, or the empty text (the map is not changed).
const QString &templateEntry(const PlotSettings::TemplateTexts &map, const QString &key)
{
    static const QString none;
    const auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

// A marker as the registry makes a new one: hidden, no symbol, no label,
// the label centred and 2 pixels from the symbol, no lines.  A rebuilt item
// is its existing marker made new in place: deleting it from the plot's
// item list (sorted by z, with hundreds of thousands of items at the same z)
// and attaching a successor would cost time in proportion to the list for
// every element, so rebuilding them all would grow with the square of their
// number.
void renewMarker(QwtPlotMarker *marker)
{
    marker->setVisible(false);
    setMarkerSymbol(marker, nullptr);
    marker->setLabel(QwtText());
    marker->setLabelAlignment(Qt::AlignCenter);
    marker->setLabelOrientation(Qt::Horizontal);
    marker->setSpacing(2);
    marker->setLineStyle(QwtPlotMarker::NoLine);
    marker->setRenderHint(QwtPlotItem::RenderAntialiased, false);
}

// NetUpdate::labelMarkerAt with the element's record (or null) found
// already.
QwtPlotMarker *labelMarkerOf(PlotItems &items, const QString &name, const PlotItemRecord *record,
                             const QPointF &pos, double z, bool rebuild)
{
    QwtPlotMarker *existing = record ? record->label.made() : nullptr;
    if (!existing)
        return items.labelMarker(name, pos.x(), pos.y(), z, false);
    if (!rebuild)
        return existing;
    if (existing->z() != z)
        return items.labelMarker(name, pos.x(), pos.y(), z, true);
    renewMarker(existing);
    existing->setValue(pos);
    return existing;
}

// Whether an embedded file exists; asked once per path and process.
bool resourceExists(const QString &path)
{
    static QHash<QString, bool> known;
    const auto found = known.constFind(path);
    if (found != known.constEnd())
        return found.value();
    const bool exists = QResource(path).isValid();
    known.insert(path, exists);
    return exists;
}

// Splits `text` at every "<br/>" or "<br />" (one white-space character
// allowed before the slash, as the regular expression "<br\s?/>" does) and
// gives the [begin, end) ranges of the lines.
std::vector<std::pair<int, int>> splitLines(const QString &text)
{
    std::vector<std::pair<int, int>> lines;
    const QChar *p = text.constData();
    const int n = text.size();
    int lineStart = 0;
    int i = 0;
    while (i < n) {
        if (p[i] == QLatin1Char('<') && i + 3 < n && p[i + 1] == QLatin1Char('b')
            && p[i + 2] == QLatin1Char('r')) {
            int j = i + 3;
            const ushort c = p[j].unicode();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')
                ++j;
            if (j + 1 < n && p[j] == QLatin1Char('/') && p[j + 1] == QLatin1Char('>')) {
                lines.emplace_back(lineStart, i);
                i = j + 2;
                lineStart = i;
                continue;
            }
        }
        ++i;
    }
    lines.emplace_back(lineStart, n);
    return lines;
}

// A value of the network put into a label's rich text: its line breaks
// ("<br/>", "<br />") stay line breaks, everything else is text, escaped
// (markup of a value, such as an <img>, would make the label's text
// document open the file it names).
QString labelValueText(const QString &value)
{
    QString escaped;
    bool first = true;
    for (const auto &line : splitLines(value)) {
        if (!first)
            escaped += lineBreak;
        first = false;
        escaped += value.mid(line.first, line.second - line.first).toHtmlEscaped();
    }
    return escaped;
}

// A colour with the integer value of an alpha text when that is not empty.
QColor colorWithAlpha(const QString &name, const QString &alpha)
{
    QColor color(name);
    if (!alpha.isEmpty())
        color.setAlpha(qBound(0, alpha.toInt(), 255));
    return color;
}

} // namespace

// --- labels -------------------------------------------------------------------

void NetUpdate::makeLabel(const element &ele, const QString &typeKey, QwtText &out,
                          const QString &labelMode, int fontSize, const QColor &defaultColor)
{
    if (equalsNoCase(labelMode, QLatin1String("no label")))
        return;
    const PlotSettings &s = *settings;

    QString contents = templateEntry(s.templateContents, typeKey);
    QFont font(QStringLiteral("Arial"), fontSize, QFont::Normal, false);
    const QString *visTemplate = findPtr(ele, keyVisTemplate);
    const QString &tmpl = visTemplate ? *visTemplate : typeKey;

    const QString &templateColor = templateEntry(s.templateColor, tmpl);
    QColor color = templateColor.isEmpty() ? defaultColor : QColor(templateColor);
    const QString &templateFont = templateEntry(s.templateFont, tmpl);
    if (!templateFont.isEmpty())
        font.fromString(templateFont);

    if (equalsNoCase(labelMode, QLatin1String("name only")))
        contents = QStringLiteral("(name)");
    if (const QString *visProp = findPtr(ele, keyVisProp))
        contents = *visProp;

    // The contents sit in one pair of enclosing characters.
    contents = contents.mid(1, contents.size() - 2);
    contents.replace(commaEntity, QStringLiteral(","));

    // The label text, with the ranges of the items that name a missing
    // property: the lines holding them are dropped below.  (Looking for the
    // words "not found" instead would drop a value that merely contains
    // them.)
    QString text;
    std::vector<std::pair<int, int>> missing;
    for (const QStringRef &part : contents.splitRef(QLatin1Char(';'))) {
        if (part.isEmpty())
            continue;
        if (part.startsWith(QLatin1Char('"')) || part.contains(QLatin1Char(' '))
            || part.contains(QLatin1Char('=')) || part.contains(QLatin1Char('<'))) {
            text += part;
            continue;
        }
        const QString key = part.toString();
        const QString *value = findPtr(ele, key);
        if (!value) {
            const int begin = text.size();
            text += key;
            text += QLatin1String(" not found");
            missing.emplace_back(begin, text.size());
            continue;
        }
        // Values are text: escaped where they enter the label's markup.
        const QString defaultUnit = defaultUnitName(key);
        if (defaultUnit.isEmpty()) {
            text += labelValueText(*value);
            continue;
        }
        const QString conventionUnit = conventionUnitName(key);
        const QString converted = convertValueText(*value, defaultUnit, conventionUnit, -1, -1);
        text += labelValueText(NetMetaData::instance()->propertyFormats.formatLabelValue(key, converted));
        if (!conventionUnit.isEmpty()) {
            text += QLatin1Char(' ');
            text += conventionUnit == QLatin1String("1") ? QStringLiteral("[1]") : conventionUnit;
        }
    }

    QString label;
    for (const auto &line : splitLines(text)) {
        if (line.first == line.second)
            continue;
        bool dropped = false;
        for (const auto &item : missing) {
            if (item.first < line.second && item.second > line.first) {
                dropped = true;
                break;
            }
        }
        if (dropped)
            continue;
        if (!label.isEmpty())
            label += lineBreak;
        label += QStringView(text).mid(line.first, line.second - line.first);
    }

    if (const QString *visFont = findPtr(ele, keyVisFont))
        font.fromString(QString(*visFont).replace(commaEntity, QStringLiteral(",")));
    if (const QString *visColor = findPtr(ele, keyVisColor))
        color = QColor(*visColor);

    const QString *bgrColor = findPtr(ele, keyVisBgrColor);
    const QString *bgrAlpha = findPtr(ele, keyVisBgrAlpha);
    const QString *bordAlpha = findPtr(ele, keyVisBordAlpha);
    const QString *bordColor = findPtr(ele, keyVisBordColor);
    const QString &background = bgrColor ? *bgrColor : templateEntry(s.templateBgrColor, tmpl);
    const QString &backgroundAlpha =
        bgrAlpha ? *bgrAlpha : templateEntry(s.templateBgrAlpha, tmpl);
    const QString &border = bordColor ? *bordColor : templateEntry(s.templateBordColor, tmpl);
    const QString &borderAlpha =
        bordAlpha ? *bordAlpha : templateEntry(s.templateBordAlpha, tmpl);

    // The layout's markup stays, unless it names a file to be laid out.
    out.setText(sealedMarkup(label), QwtText::RichText);
    out.setFont(font);
    out.setColor(color);
    if (!background.isEmpty())
        out.setBackgroundBrush(QBrush(colorWithAlpha(background, backgroundAlpha)));
    if (!border.isEmpty())
        out.setBorderPen(QPen(colorWithAlpha(border, borderAlpha)));
    out.setBorderRadius(5);
    out.setRenderFlags(Qt::AlignLeft);
}

QwtPlotMarker *NetUpdate::labelMarkerAt(const QString &name, const QPointF &pos, double z,
                                         bool rebuild)
{
    return labelMarkerOf(*items, name, items->find(name), pos, z, rebuild);
}

void NetUpdate::updateNodeLabel(const element &node, bool rebuild, int buildMask)
{
    const QString &name = node.at(keyName);
    if (!(buildMask & 1)) {
        if (PlotItemRecord *record = items->find(name))
            items->deleteLabel(*record);
        return;
    }
    if (skipHidden(node, name))
        return;
    const PlotSettings &s = *settings;
    const QString *type = findPtr(node, keyType);
    if (!type)
        return;
    QString typeKey;
    int fontSize = s.labelMag;
    if (equalsNoCase(*type, QLatin1String("n"))) {
        typeKey = NetData::nodeRole(node);
    } else if (equalsNoCase(*type, QLatin1String("d"))) {
        typeKey = *type;
        fontSize = s.labelMag + 2;
    } else {
        return;
    }
    // A label not made yet stays due: it is made, with its text, when first
    // shown.
    PlotItemRecord &record = items->record(name);
    if (items->setDueLabel(record, name, nodePosition(node), 150.0, rebuild))
        return;
    QwtPlotMarker *marker = labelMarkerOf(*items, name, &record, nodePosition(node), 150.0, rebuild);
    QwtText text;
    makeLabel(node, typeKey, text, s.label_mode, fontSize, s.nodeLabelsColor);
    marker->setLabel(text);
}

void NetUpdate::updateNodeLabelAt(std::size_t i, bool rebuild, int buildMask)
{
    DrawnIndex &idx = index();
    const DrawnNode &n = idx.nodes()[i];
    if (!(buildMask & 1)) {
        if (n.record)
            items->deleteLabel(*n.record);
        return;
    }
    // Nodes of other types and nodes without position by name.
    if (!(n.flags & (DrawnIndex::TypeN | DrawnIndex::TypeD)) || !(n.flags & DrawnIndex::HasXY)) {
        byName(true, i, [&] { updateNodeLabel(*n.ele, rebuild, buildMask); });
        return;
    }
    if (skipHiddenNode(i))
        return;
    // A label not made yet stays due: it is made, with its text, when first
    // shown.
    PlotItemRecord &record = idx.nodeRecord(i, *items);
    const QPointF pos(n.x, n.y);
    if (items->setDueLabel(record, *n.name, pos, 150.0, rebuild))
        return;
    const PlotSettings &s = *settings;
    const bool drive = !(n.flags & DrawnIndex::TypeN);
    const QString typeKey = drive ? n.ele->at(keyType) : NetData::nodeRole(*n.ele);
    QwtPlotMarker *marker = labelMarkerOf(*items, *n.name, &record, pos, 150.0, rebuild);
    QwtText text;
    makeLabel(*n.ele, typeKey, text, s.label_mode, drive ? s.labelMag + 2 : s.labelMag,
              s.nodeLabelsColor);
    marker->setLabel(text);
}

void NetUpdate::dueLabelText(const QString &name, double z, QwtText &text)
{
    const PlotSettings &s = *settings;
    if (z == 200.0) {
        const auto found = data->edges.find(name);
        if (found == data->edges.end())
            return;
        const element &edge = found->second;
        makeLabel(edge, activeType(edge), text, s.label_mode, s.labelMag + 2, s.edgeLabelsColor);
        return;
    }
    const auto found = data->nodes.find(name);
    if (found == data->nodes.end())
        return;
    const element &node = found->second;
    const QString *type = findPtr(node, keyType);
    if (!type)
        return;
    if (equalsNoCase(*type, QLatin1String("n")))
        makeLabel(node, NetData::nodeRole(node), text, s.label_mode, s.labelMag, s.nodeLabelsColor);
    else if (equalsNoCase(*type, QLatin1String("d")))
        makeLabel(node, *type, text, s.label_mode, s.labelMag + 2, s.nodeLabelsColor);
}

// --- edge labels, arrows and symbols ----------------------------------------

void NetUpdate::updateEdgeSymbols(const element &edge, bool rebuild, int buildMask)
{
    updateEdgeSymbolParts(edge, rebuild, buildMask, AllEdgeSymbols);
}

namespace {

// The items of NetUpdate::updateEdgeSymbolParts for one edge that is drawn:
// `record` is its record or null, `makeRecord` gives the record (made when
// missing), `flags` the edge's flags in the dense index or null, and
// `ends(p1, p2)` its end points.
template <typename MakeRecord, typename Ends>
void edgeSymbolParts(NetUpdate &u, const element &edge, const QString &name, PlotItemRecord *record,
                     const quint8 *flags, MakeRecord &&makeRecord, Ends &&ends, bool rebuild,
                     int buildMask, int parts)
{
    enum { Label = 1, Arrow = 2, Svg = 4 };
    PlotItems &items = *u.items;
    if (record) {
        if (!(buildMask & 1))
            items.deleteLabel(*record);
        if (!(buildMask & 2)) {
            items.deleteArrow(*record);
            items.deleteSvgMarker(*record);
        }
    }
    if (buildMask == 0)
        return;

    const PlotSettings &s = *u.settings;
    // The active type; a pipe known from the index reads it only for a
    // label that is made now.
    QString t;
    bool pipe;
    if (flags && (*flags & DrawnIndex::ActivePipe)) {
        pipe = true;
        if (!(*flags & DrawnIndex::TypeN))
            rebuild = true;
    } else {
        t = activeType(edge);
        const QString *type = findPtr(edge, keyType);
        if (!type || type->compare(t, Qt::CaseInsensitive) != 0)
            rebuild = true;
        pipe = equalsNoCase(t, QLatin1String("p"));
    }
    if (!(buildMask & 1) || !(parts & Label)) {
        // Nothing but an SVG symbol asked of a pipe, which has none.
        if (pipe && !((buildMask & 2) && (parts & Arrow)))
            return;
    }

    QPointF p1;
    QPointF p2;
    ends(p1, p2);
    const QPointF middle = (p1 + p2) / 2.0;

    if ((buildMask & 1) && (parts & Label)) {
        if (!record)
            record = &makeRecord();
        // A label not made yet stays due (made when first shown).
        if (!items.setDueLabel(*record, name, middle, 200.0, rebuild)) {
            QwtPlotMarker *marker = labelMarkerOf(items, name, record, middle, 200.0, rebuild);
            QwtText text;
            u.makeLabel(edge, t.isNull() ? activeType(edge) : t, text, s.label_mode,
                        s.labelMag + 2, s.edgeLabelsColor);
            marker->setLabel(text);
        }
    }
    if (!(buildMask & 2))
        return;
    const bool hadArrow = record && record->arrow;
    const bool hadSvg = record && record->svg;

    if (parts & Arrow) {
        // The arrow points along the flow "M": with the edge for a positive
        // flow, against it for a negative one, not turned without flow.
        const double f = NetData::getOwnValue(keyFlow, edge);
        qint32 rotation = 0;
        if (f > 1e-8)
            rotation = 1;
        else if (f < -1e-8 && f > -1e20)
            rotation = -1;
        const QPointF at = pipe ? middle : 0.75 * p1 + 0.25 * p2;
        // An arrow not made yet stays due (it is made when first shown);
        // a made one is restyled in place.
        const bool made = hadArrow && record->arrow.made();
        if (!record)
            record = &makeRecord();
        if (!made && s.arrowMag != -1) {
            items.setDueArrow(*record, s.arrowMag, rotation, p1, p2, at);
        } else {
            NetMarker *arrow = made && !rebuild
                                   ? record->arrow.made()
                                   : items.arrowMarker(name, rebuild && s.arrowMag == -1, s.arrowMag);
            if (made && rebuild && s.arrowMag != -1) {
                renewMarker(arrow);
                arrow->setSharedSymbol(NetMarker::arrowSymbol(s.arrowMag));
            }
            if (arrow->rotationMode != rotation || arrow->endPoint1 != p1 || arrow->endPoint2 != p2) {
                arrow->rotationMode = rotation;
                arrow->endPoint1 = p1;
                arrow->endPoint2 = p2;
                arrow->itemChanged();
            }
            arrow->setValue(at);
        }
    }

    if (pipe || !(parts & Svg))
        return;
    NetSVGMarker *svg;
    if (hadSvg && !rebuild) {
        svg = record->svg;
    } else {
        const bool hasSymbol = record && (record->symbol || record->svg);
        const QString file = (rebuild || !hasSymbol) ? u.symbolFile(edge) : QString();
        svg = items.svgMarker(record ? *record : makeRecord(), t, false, file);
        if (hadSvg) {
            svg->setVisible(false);
            svg->setSymbol(file);
        }
    }
    svg->position = middle;
    svg->size = u.templateSizeFor(edge, t);
    svg->rotationMode = 1;
    svg->endPoint1 = p1;
    svg->endPoint2 = p2;
    svg->setRenderHint(QwtPlotItem::RenderAntialiased, false);
}

} // namespace

void NetUpdate::updateEdgeSymbolParts(const element &edge, bool rebuild, int buildMask, int parts)
{
    const QString &name = edge.at(keyName);
    if (skipHidden(edge, name))
        return;
    // The record is looked up once here and once more only when the label
    // made it: a pass over every edge costs its lookups most.
    edgeSymbolParts(
        *this, edge, name, items->find(name), nullptr,
        [&]() -> PlotItemRecord & { return items->record(name); },
        [&](QPointF &p1, QPointF &p2) {
            p1 = nodePosition(data->nodes.at(edge.at(keyNode1)));
            p2 = nodePosition(data->nodes.at(edge.at(keyNode2)));
        },
        rebuild, buildMask, parts);
}

void NetUpdate::updateEdgeSymbolPartsAt(std::size_t i, bool rebuild, int buildMask, int parts)
{
    DrawnIndex &idx = index();
    const DrawnEdge &e = idx.edges()[i];
    if (e.node1 < 0 || e.node2 < 0 || !(e.flags & DrawnIndex::HasXY)) {
        byName(false, i, [&] { updateEdgeSymbolParts(*e.ele, rebuild, buildMask, parts); });
        return;
    }
    if (skipHiddenEdge(i))
        return;
    edgeSymbolParts(
        *this, *e.ele, *e.name, e.record, &e.flags,
        [&]() -> PlotItemRecord & { return idx.edgeRecord(i, *items); },
        [&](QPointF &p1, QPointF &p2) {
            p1 = QPointF(e.x1, e.y1);
            p2 = QPointF(e.x2, e.y2);
        },
        rebuild, buildMask, parts);
}

QString NetUpdate::symbolFile(const element &ele)
{
    const QString t = activeType(ele).toLower();
    QString base;
    if (const QString *visSymbol = findPtr(ele, keyVisSymbol)) {
        base = visSymbol->left(qMax(0, visSymbol->size() - 4));
    } else if (const QString *tmpl = findPtr(ele, keyVisTemplate)) {
        const QString &icon = templateEntry(settings->templateIcon, *tmpl);
        base = icon.left(qMax(0, icon.size() - 4));
    }
    if (base.isEmpty())
        base = netSymbolIconPath + t;

    // A variant by mode, or where the mode is no scenario property of the
    // type, by state; only embedded files have variants.
    const QString variantKey = isScenarioProp(t, keyMode) ? keyMode : keyState;
    const QString m = actValue(ele, variantKey).toLower();
    if (!m.isEmpty() && base.startsWith(QLatin1Char(':'))) {
        const QString variant = base + QLatin1Char('_') + m;
        if (resourceExists(variant + QStringLiteral(".svg")))
            base = variant;
    }
    return base + QStringLiteral(".svg");
}

// --- text boxes -----------------------------------------------------------------

void NetUpdate::updateTextBox(const element &box, bool rebuild)
{
    const QString &name = box.at(keyName);
    if (skipHidden(box, name))
        return;
    const PlotSettings &s = *settings;

    double zmin = 1e10;
    double zmax = 0;
    {
        const QString zoom = box.value(keyVisZoom);
        const QVector<QStringRef> limits = zoom.splitRef(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (!limits.isEmpty()) {
            const double first = limits.at(0).toDouble();
            if (first > 1e-10)
                zmin = first;
        }
        if (limits.size() > 1)
            zmax = limits.at(1).toDouble();
    }

    const QwtScaleDiv &yDiv = plot->plot->axisScaleDiv(QwtPlot::yLeft);
    const double span = yDiv.upperBound() - yDiv.lowerBound();

    QString mode = box.value(keyVis).trimmed();
    if (equalsNoCase(mode, QLatin1String("auto"))) {
        if (span >= 1.5 * zmin)
            mode = QStringLiteral("off");
        else if (span >= zmin)
            mode = QStringLiteral("symbol");
        else
            mode = QStringLiteral("on");
    } else if (!equalsNoCase(mode, QLatin1String("on"))) {
        mode = QStringLiteral("off");
    }
    const bool on = equalsNoCase(mode, QLatin1String("on"));
    const bool symbolOnly = equalsNoCase(mode, QLatin1String("symbol"));

    // A box whose items were removed (its layer was hidden) comes back with
    // a new marker: that one needs its figure as after a rebuild.
    const PlotItemRecord *before = items->find(name);
    if (!before || !before->symbol)
        rebuild = true;
    QwtPlotMarker *marker = items->symbolMarker(name, false);
    if (rebuild)
        renewMarker(marker);

    const QString figureFile = box.value(keyFigureFile);
    const QString figureChar = box.value(keyFigureChar);
    if (rebuild && on && (!figureFile.isEmpty() || !figureChar.isEmpty())) {
        auto *symbol = new FigureSymbol;
        // The figure grows as the view zooms in below zmin, up to zmax times.
        double factor = 1;
        double largest = 1;
        if (zmax > 0 && zmin < 1e10) {
            factor = qMax(1.0, qMin(zmin / span, zmax));
            largest = qMax(1.0, zmax);
        }
        // A size asked for replaces the picture's own.
        const QString figureWidth = box.value(keyFigureWidth);
        const QString figureHeight = box.value(keyFigureHeight);
        const QSize asked(figureWidth.isEmpty() ? -1 : qMax(0, figureWidth.toInt()),
                          figureHeight.isEmpty() ? -1 : qMax(0, figureHeight.toInt()));
        QPixmap pixmap;
        QSize base;  // the size drawn without growth
        QSize drawn; // the size drawn now, within the bound
        QString figurePath; // the file the figure comes from; "" for a grab
        const QString elementName = box.value(keyElement);
        const bool drawnElement = !elementName.isEmpty()
                                  && (findPtr(data->edges, elementName)
                                      || findPtr(data->nodes, elementName));
        if (drawnElement && !figureChar.isEmpty()) {
            auto findWindow = [&]() -> QWidget * {
                const QWidgetList windows = QApplication::topLevelWidgets();
                for (QWidget *window : windows) {
                    const QString title = window->windowTitle();
                    if (title.startsWith(QLatin1String("Characteristics"), Qt::CaseInsensitive)
                        && title.contains(elementName, Qt::CaseInsensitive))
                        return window;
                }
                return nullptr;
            };
            QWidget *window = findWindow();
            if (!window) {
                emit openCharacteristicsFor(elementName);
                // Only events without user input: a drop or a menu action
                // run now could change the model this update walks.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                window = findWindow();
            }
            QPixmap grab;
            if (window) {
                grab = window->grab(QRect(2, 21, window->width() - 2, window->height() - 90));
                window->hide();
            }
            base = QSize(asked.width() >= 0 ? asked.width() : grab.width(),
                         asked.height() >= 0 ? asked.height() : grab.height());
            drawn = drawnFigureSize(base, factor);
            // Kept at most at its own size, scaled up as it is painted.
            const QSize kept(qMin(drawn.width(), grab.width()), qMin(drawn.height(), grab.height()));
            if (!grab.isNull() && !kept.isEmpty())
                pixmap = kept == grab.size() ? grab : grab.scaled(kept, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        } else if (!figureFile.isEmpty()) {
            // A relative name is taken relative to the view's working
            // directory; embedded files (":/...") and absolute names as they
            // are.
            QString path = figureFile;
            if (!path.startsWith(QLatin1Char(':')) && QFileInfo(path).isRelative() && workPath
                && !workPath->isEmpty())
                path = QDir(*workPath).filePath(path);
            figurePath = path;
            // Decoded once per opening, at the largest size it is drawn at.
            const FigureStore::Drawn figure = figures.figure(path, asked, factor, largest);
            pixmap = figure.pixmap;
            base = figure.base;
            drawn = figure.drawn;
        }
        // A figure is drawn at most maxDrawnSide pixels a side
        // (drawnFigureSize); a size past it, asked for or its own, is told
        // once per opening.
        if (!pixmap.isNull() && (base.width() > maxDrawnSide || base.height() > maxDrawnSide)
            && figures.firstTelling(name + QLatin1Char('\n') + figurePath)) {
            FileCheck cut;
            cut.kind = FileCheck::TooLarge;
            cut.words = QStringLiteral("is too large to be drawn at %1 x %2 pixels (the text box %3), more than %4 "
                                       "pixels a side: it is drawn at %5 x %6")
                            .arg(base.width())
                            .arg(base.height())
                            .arg(name)
                            .arg(maxDrawnSide)
                            .arg(drawnFigureSize(base, 1).width())
                            .arg(drawnFigureSize(base, 1).height());
            const QString figure = figurePath.isEmpty() ? QStringLiteral("The figure") : figurePath;
            if (recordingUnreadable())
                noteUnreadable(figure, cut);
            else
                TarvoMsg::console(figure + QLatin1Char(' ') + cut.words);
        }
        symbol->setPixmap(pixmap);
        // Drawn at the size shown, the picture scaled as it is painted.
        if (!pixmap.isNull())
            symbol->setSize(drawn);
        // The figure is a picture already: a cached copy of it would hold
        // it twice.
        symbol->setCachePolicy(QwtSymbol::NoCache);
        const int h = qMax(0, drawn.height());
        marker->setSymbol(symbol);
        marker->setLabelAlignment(Qt::AlignBottom);
        marker->setSpacing(10 - int(h * -0.5));
    }

    marker->setValue(box.at(keyX).toDouble(), box.at(keyY).toDouble());
    marker->setRenderHint(QwtPlotItem::RenderAntialiased, false);

    if (!on && !symbolOnly)
        return;
    QwtText text;
    if (on) {
        element shown = box;
        const auto found = data->findElement(box.value(keyElement), NetData::Node | NetData::Edge);
        if (found.second) {
            for (const auto &property : *found.second) {
                if (!isVisProp(property.first))
                    shown[property.first] = property.second;
            }
        } else {
            const auto record = subnetRecords.find(box.value(keySubnet));
            if (record != subnetRecords.end()) {
                shown[keyName] = box.value(keySubnet);
                shown[QStringLiteral("main_element")] = record->second.mainElement;
                shown[QStringLiteral("substate")] =
                    record->second.summary.join(QStringLiteral("<br/>"));
            }
        }
        makeLabel(shown, box.value(keyType), text, QStringLiteral("selected properties"),
                  s.labelMag, QColor(Qt::black));
    } else {
        makeLabel(element(), QString(), text, QStringLiteral("selected properties"), s.labelMag,
                  QColor(Qt::black));
        QFont font = text.font();
        font.setPointSize(4);
        text.setFont(font);
    }
    marker->setLabel(text);
    marker->setVisible(true);
}
