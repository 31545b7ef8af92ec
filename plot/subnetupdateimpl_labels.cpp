// Sub-network symbols, labels and colours: the label of every drawn
// sub-network, the "cb_info" texts of its member edges, the ring around a
// closed symbol by the ring mode, whether labels show at this zoom, and the
// places of the sub-network elements' labels where the canvas is free.
// Member information is gathered only for the records in view, from their
// own edge lists.

#include "plot/subnetupdateimpl.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "plot/netplot.h"
#include "plot/netsvgmarker.h"
#include "plot/plotexport.h"
#include "plot/plotsettings.h"
#include "plot/qwtfastplot.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"
#include "services/utilities.h"

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

const QString keyCbInfo = QStringLiteral("cb_info");
const QString keySearchResult = QStringLiteral("isSearchResult");
const QString keyOffsetX = QStringLiteral("offsetx");
const QString keyOffsetY = QStringLiteral("offsety");
const QString keyNetRatio = QStringLiteral("netratio");
const QString keyRotation = QStringLiteral("rotation");

bool equalsNoCase(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

void setVisible(QwtPlotItem *item, bool on)
{
    if (item && item->isVisible() != on)
        item->setVisible(on);
}

// What the member edges of a record tell.
struct MemberInfo
{
    bool visOn = false;
    bool anyCb = false;
    bool major = false;
    bool searchResult = false;
    QString text;
};

} // namespace

namespace {

MemberInfo memberInfo(const SubnetRecordMap &records, const elements &edges,
                      const QString &path, const SubnetRecord &R, bool searchMode)
{
    MemberInfo info;
    QStringList members = R.children;
    members << path;
    for (const QString &member : qAsConst(members)) {
        const auto it = records.find(member);
        if (it == records.end())
            continue;
        for (const QString &name : it->second.edges) {
            const element &e = edges.at(name);
            if (const QString *vis = findPtr(e, keyVis))
                info.visOn = info.visOn || equalsNoCase(*vis, "on");
            if (const QString *cb = findPtr(e, keyCbInfo)) {
                info.anyCb = true;
                if (cb->contains(QLatin1String("major"))) {
                    info.major = true;
                    info.text += name + QStringLiteral(": ") + *cb;
                }
            }
            if (searchMode && findPtr(e, keySearchResult))
                info.searchResult = true;
        }
    }
    info.text.remove(QLatin1Char('('));
    info.text.remove(QLatin1Char(')'));
    info.text.replace(QLatin1Char(';'), QLatin1Char('\n'));
    if (info.anyCb) {
        if (!info.major)
            info.text = QStringLiteral("minor BV(s) only");
        else
            info.text += QStringLiteral("and element(s) with minor BV(s)");
    }
    return info;
}

} // namespace

void SubnetUpdateImpl::subnetLabel(const QString &path, SubnetRecord &R, bool visOn)
{
    QwtText text;
    if (R.subassembly.isEmpty()) {
        element temp;
        temp[keyName] = path;
        update->makeLabel(temp, QStringLiteral("sub"), text, QStringLiteral("name only"), 10,
                          QColor(Qt::red));
    } else {
        update->makeLabel(assembledSubnets->at(path), QStringLiteral("sub"), text,
                          settings->label_mode, 10, QColor(Qt::red));
    }
    if (R.labelMarker)
        R.labelMarker->setLabel(text);
    if (visOn && R.symbolMarker && R.symbolMarker->isVisible()) {
        R.symbolMarker->setLabel(text);
        R.symbolMarker->setLabelAlignment(Qt::AlignRight);
    }
}

void SubnetUpdateImpl::updateSubnetLabels()
{
    QwtPlot *qwt = plot ? plot->plot : nullptr;
    if (!qwt || !update)
        return;
    const bool noLabel = equalsNoCase(settings->label_mode, "no label");
    const QString ringMode = tarvoGeneralProps::get(QStringLiteral("show subnet ring colors"));

    if (noLabel) {
        for (auto &entry : *records) {
            SubnetRecord &r = entry.second;
            if (!r.subassembly.isEmpty())
                setVisible(r.symbolMarker, false);
            if (!r.open && r.labelMarker) {
                r.labelMarker->setLabel(QwtText());
                setVisible(r.labelMarker, false);
            }
        }
    } else {
        const bool bvMode = ringMode == QLatin1String("BV status");
        const bool searchMode = ringMode == QLatin1String("search results");
        const bool controlMode = ringMode == QLatin1String("SP/SM control");
        const QString unknownRing = tarvoGeneralProps::get(QStringLiteral("subnet ring color BV unknown"));
        const QString noBvRing = tarvoGeneralProps::get(QStringLiteral("subnet ring color no BV"));
        const QColor majorColor(tarvoGeneralProps::get(QStringLiteral("subnet ring color BV major")));
        const QColor minorColor(tarvoGeneralProps::get(QStringLiteral("subnet ring color BV minor")));
        const QColor unknownColorRing(unknownRing);
        const QColor searchColor(tarvoGeneralProps::get(QStringLiteral("subnet ring color search result")));
        const int penWidth = int(tarvoGeneralProps::get(QStringLiteral("subnet pen width")).toFloat());
        const double backgroundZ = tarvoGeneralProps::get(QStringLiteral("subnet background z")).toDouble();
        const int backgroundSize = tarvoGeneralProps::get(QStringLiteral("subnet background size")).toInt();

        for (auto &entry : *records) {
            const QString &path = entry.first;
            SubnetRecord &R = entry.second;
            if (!isSegmentVisible(qwt, R.xMin, R.yMin, R.xMax, R.yMax))
                continue;
            const bool ringed = !R.open && R.parent.isEmpty() && R.symbolMarker;
            if ((bvMode || searchMode) && ringed) {
                const MemberInfo info = memberInfo(*records, *edges, path, R, searchMode);
                R.cbInfo = info.text;
                QwtPlotMarker *marker = R.symbolMarker;
                const QwtSymbol *old = marker->symbol();
                const bool shown = marker->isVisible();
                const bool filled = info.anyCb && !info.text.isEmpty();
                if (old && !(!info.anyCb && unknownRing.isEmpty())
                    && !(info.text.isEmpty() && noBvRing.isEmpty()) && (shown || filled)) {
                    QColor ring = info.anyCb ? (info.major ? majorColor : minorColor) : unknownColorRing;
                    if (searchMode && info.searchResult)
                        ring = searchColor;
                    QPen pen(ring);
                    pen.setWidth(penWidth);
                    auto *symbol = new QwtSymbol(old->style());
                    if (shown) {
                        symbol->setBrush(old->brush());
                        symbol->setSize(old->size());
                    } else {
                        symbol->setBrush(QBrush(ring, Qt::SolidPattern));
                        symbol->setSize(backgroundSize, backgroundSize);
                        if (searchMode && info.searchResult)
                            marker->setZ(2 * backgroundZ);
                        else if (backgroundZ > 0)
                            marker->setZ(backgroundZ);
                    }
                    if (R.svgMarker && R.svgMarker->isVisible()) {
                        symbol->setBrush(QBrush(ring, Qt::SolidPattern));
                        symbol->setSize(2 * backgroundSize, 2 * backgroundSize);
                        marker->setZ(0.0);
                    }
                    symbol->setPen(pen);
                    marker->setSymbol(symbol);
                }
                subnetLabel(path, R, info.visOn);
                setVisible(marker, !info.text.isEmpty());
            } else if (controlMode && ringed) {
                const auto counter = [&](const char *key) { return R.stateCounters.value(QLatin1String(key), 0); };
                const bool anyC = counter("c-flow") > 0 || counter("c-press") > 0 || counter("c-on") > 0
                                  || counter("c-bp") > 0 || counter("c-off") > 0;
                const bool anyR = counter("r-flow") > 0 || counter("r-press") > 0 || counter("r-on") > 0
                                  || counter("r-bp") > 0 || counter("r-off") > 0;
                const bool inControl =
                    anyC ? counter("c-flow") > 0 || counter("c-press") > 0 || counter("c-on") > 0
                         : anyR && (counter("r-flow") > 0 || counter("r-press") > 0 || counter("r-on") > 0);
                bool visOn = false;
                for (const QString &name : qAsConst(R.nodes)) {
                    const element *node = findPtr(*nodes, name);
                    const QString *vis = node ? findPtr(*node, keyVis) : nullptr;
                    if (vis && equalsNoCase(*vis, "on")) {
                        visOn = true;
                        break;
                    }
                }
                QwtPlotMarker *marker = R.symbolMarker;
                const QwtSymbol *old = marker->symbol();
                const bool shown = marker->isVisible();
                if (old && (shown || inControl)) {
                    QColor color = old->brush().color();
                    color.setAlpha(255);
                    QPen pen(color);
                    auto *symbol = new QwtSymbol(old->style());
                    if (!shown) {
                        symbol->setBrush(QBrush(color, Qt::SolidPattern));
                        symbol->setSize(backgroundSize, backgroundSize);
                        if (backgroundZ > 0)
                            marker->setZ(backgroundZ);
                        pen = QPen(QColor(Qt::black));
                    } else {
                        symbol->setBrush(old->brush());
                        symbol->setSize(old->size());
                        pen.setWidth(penWidth);
                    }
                    if (R.svgMarker && R.svgMarker->isVisible()) {
                        symbol->setBrush(QBrush(pen.color(), Qt::SolidPattern));
                        symbol->setSize(2 * backgroundSize, 2 * backgroundSize);
                        marker->setZ(0.0);
                    }
                    symbol->setPen(pen);
                    marker->setSymbol(symbol);
                }
                subnetLabel(path, R, visOn);
                setVisible(marker, true);
            } else if (!bvMode && !searchMode && !controlMode && R.labelMarker) {
                const MemberInfo info = memberInfo(*records, *edges, path, R, false);
                R.cbInfo = info.text;
                subnetLabel(path, R, info.visOn);
            }
        }
    }

    // The sub-network element "SUB" is never drawn.
    if (findPtr(*assembledSubnets, QStringLiteral("SUB"))) {
        const auto sub = records->find(QStringLiteral("SUB"));
        if (sub != records->end())
            sub->second.hideItems(true);
    }

    qwt->replot();
    const QwtScaleDiv &xd = qwt->axisScaleDiv(QwtPlot::xBottom);
    const QwtScaleDiv &yd = qwt->axisScaleDiv(QwtPlot::yLeft);
    const QSizeF full = settings->fullSize;
    const double ratio = std::max(full.height() > 0 ? std::fabs(yd.range()) / full.height() : 0.0,
                                  full.width() > 0 ? std::fabs(xd.range()) / full.width() : 0.0);

    if (update->busy || tarvoGeneralProps::get(QStringLiteral("perform pixtest")) == QLatin1String("0"))
        return;

    bool hideLabels = false;
    const QString placement = tarvoGeneralProps::get(QStringLiteral("perform label placement"));
    if (placement == QLatin1String("wait")) {
        const qint64 gap =
            std::max(tarvoGeneralProps::get(QStringLiteral("perform label placement msec")).toInt(), 100);
        const qint64 wrap = qint64(1) << 31;
        const qint64 now = NetUpdate::pixtestClock() % wrap;
        hideLabels = update->lastPixtestTime >= 0 && (now - update->lastPixtestTime + wrap) % wrap < gap;
    } else if (placement == QLatin1String("never")) {
        hideLabels = true;
    } else if (placement == QLatin1String("proximity")) {
        const QWidget *window = plot->window();
        hideLabels = !(window && window->windowTitle().startsWith(QLatin1String("Subassembly ")))
                     && ratio > tarvoGeneralProps::get(QStringLiteral("perform subnet label placement ratio")).toDouble();
    }
    if (equalsNoCase(tarvoGeneralProps::get(QStringLiteral("subnet label mode")), "off"))
        hideLabels = true;

    if (noLabel || equalsNoCase(ringMode, "off") || hideLabels) {
        for (auto &entry : *records)
            setVisible(entry.second.labelMarker, false);
        return;
    }

    placeSubnetLabels(ratio);
    qwt->replot();
}

void SubnetUpdateImpl::placeSubnetLabels(double ratio)
{
    QwtPlot *qwt = plot->plot;
    double xs = 0, ys = 0;
    plot->pixelScale(xs, ys);
    if (xs <= 0 || ys <= 0)
        return;
    const QwtScaleDiv &xd = qwt->axisScaleDiv(QwtPlot::xBottom);
    const QwtScaleDiv &yd = qwt->axisScaleDiv(QwtPlot::yLeft);
    const double xLow = std::min(xd.lowerBound(), xd.upperBound());
    const double xHigh = std::max(xd.lowerBound(), xd.upperBound());
    const double yLow = std::min(yd.lowerBound(), yd.upperBound());
    const double yHigh = std::max(yd.lowerBound(), yd.upperBound());

    QImage grab;
    const QFontMetrics metrics{QFont()};
    static const double XW[] = {1, 0, -1, 0, 1, -1, -1, 1};
    static const double XS[] = {1, 0, -1, 0, 0.7, -0.7, -0.7, 0.7};
    static const double YH[] = {0, 1, 0, -1, 1, 1, -1, -1};
    static const double YS[] = {0, 1, 0, -1, 0.7, 0.7, -0.7, -0.7};

    auto allWhite = [&](double x, double y, double w, double h) {
        const int x0 = int(std::floor(x));
        const int y0 = int(std::floor(y));
        const int x1 = int(std::ceil(x + w));
        const int y1 = int(std::ceil(y + h));
        for (int py = std::max(0, y0); py < std::min(grab.height(), y1); ++py) {
            const QRgb *line = reinterpret_cast<const QRgb *>(grab.constScanLine(py));
            for (int px = std::max(0, x0); px < std::min(grab.width(), x1); ++px)
                if (line[px] != 0xFFFFFFFFu)
                    return false;
        }
        return true;
    };

    for (auto &entry : *records) {
        SubnetRecord &R = entry.second;
        if (!R.labelMarker || R.subassembly.isEmpty())
            continue;
        const element &E = assembledSubnets->at(entry.first);
        const double x = E.getDouble(keyX, 0.0);
        const double y = E.getDouble(keyY, 0.0);
        if (x < xLow || x > xHigh || y < yLow || y > yHigh)
            continue;
        bool parentClosed = false;
        if (!R.parent.isEmpty()) {
            const auto parent = records->find(R.parent);
            parentClosed = parent != records->end() && !parent->second.open;
        }
        const QString *vis = findPtr(E, keyVis);
        const bool hide = (vis && equalsNoCase(*vis, "off")) || R.open || !R.svgMarker || parentClosed;
        if (hide || !R.svgMarker->isVisible()) {
            setVisible(R.labelMarker, false);
            continue;
        }
        if (grab.isNull()) {
            grab = qwt->canvas()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        }
        const QSize textSize = metrics.size(0, R.labelMarker->label().text());
        const double w = textSize.width();
        const double h = textSize.height();
        const QPointF pixel = plot->transform(QPointF(x, y));
        const double px = pixel.x();
        const double py = pixel.y();
        const double s = E.getDouble(keyVisSize, settings->symMag);
        const double W = w + 30;
        const double H = h + 30;
        const double rot = E.getDouble(keyRotation, 0.0);
        const double ox = E.getDouble(keyOffsetX, 0.0);
        const double oy = E.getDouble(keyOffsetY, 0.0);
        const double nr = E.getDouble(keyNetRatio, 0.0);

        if (nr >= ratio && (ox != 0 || oy != 0)) {
            R.labelMarker->setValue(x + ox, y + oy);
            setVisible(R.labelMarker, true);
            continue;
        }
        bool found = false;
        double dx = 0, dy = 0;
        if (ox != 0 || oy != 0) {
            if (!(px + w / 2 + ox >= grab.width() || py + h / 2 + oy >= grab.height())
                && allWhite(px - w / 2 + ox, py - h / 2 + oy, W, H)) {
                dx = ox;
                dy = oy;
                found = true;
            }
        } else {
            for (int k = 0; k < 8 && !found; ++k) {
                const double bx = px + W * XW[k] / 2 + s * XS[k];
                const double by = py + H * YH[k] / 2 + s * YS[k];
                if (bx + W / 2 >= grab.width() || by + H / 2 >= grab.height())
                    continue;
                if (allWhite(bx - W / 2, by - H / 2, W, H)) {
                    dx = w * XW[k] / 2 + s * XS[k];
                    dy = h * YH[k] / 2 + s * YS[k];
                    found = true;
                }
            }
        }
        if (!found) {
            if (std::fabs(rot) < 45 || std::fabs(rot - 180) < 45) {
                dx = 0;
                dy = h / 2 + s;
            } else {
                dx = w / 2 + s;
                dy = 0;
            }
        }
        // Screen rows grow downward, the plot's y upward.
        if (found || (vis && equalsNoCase(*vis, "on")) || ratio <= nr) {
            R.labelMarker->setValue(x + dx / xs, y - dy / ys);
            setVisible(R.labelMarker, true);
        }
    }
}
