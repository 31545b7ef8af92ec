// Dashed and dotted curves of every kind keep their dashes: what the program
// draws of them, on the canvas and in the raster exports, is each curve
// drawn whole, as one polyline with its own pen, the dash pattern running on
// from one sample to the next.

#include "../charact/charactrecords.h"
#include "subnetfixture.h"
#include "viewfixture.h"

#include "charact/tarvocharact2d.h"
#include "plot/plotexport.h"
#include "services/units.h"

#include <qwt_clipper.h>
#include <qwt_painter.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_map.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <list>
#include <memory>

using namespace CharactRecords;

namespace {

// A curve drawn whole: its samples mapped, rounded and clipped as the curve
// maps, rounds and clips them, drawn with one drawPolyline of its pen (or of
// a solid pen of the same colour and width).
class WholeCurve : public QwtPlotItem
{
public:
    // The item copies the z value, axes and antialiasing hint, so the plot hands it the same maps
    // and painter setup as the curve. The samples and the pen are read only in draw(), through a
    // pointer it does not own: the curve must outlive this item.
    WholeCurve(const QwtPlotCurve *curve, bool solid)
        : m_curve(curve)
        , m_solid(solid)
    {
        setZ(curve->z());
        setXAxis(curve->xAxis());
        setYAxis(curve->yAxis());
        setItemAttribute(Legend, false);
        setRenderHint(RenderAntialiased, curve->testRenderHint(RenderAntialiased));
    }

    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override
    {
        // The rounding has to come before the test for repeated points. With rounding on, samples
        // mapped to x 10.2 and 10.4 at the same height both become 10, and the second is dropped
        // if the curve filters points; unrounded, both would stay.
        const bool round = QwtPainter::roundingAlignment(painter);
        const bool weed = m_curve->testPaintAttribute(QwtPlotCurve::FilterPoints);
        QPolygonF line;
        for (size_t i = 0; i < m_curve->dataSize(); ++i) {
            const QPointF s = m_curve->sample(int(i));
            QPointF p(xMap.transform(s.x()), yMap.transform(s.y()));
            if (round)
                p = QPointF(qRound(p.x()), qRound(p.y()));
            if (weed && !line.isEmpty() && line.last() == p)
                continue;
            line << p;
        }
        QPen pen = m_curve->pen();
        if (m_solid)
            pen.setStyle(Qt::SolidLine);
        painter->setPen(pen);
        if (m_curve->testPaintAttribute(QwtPlotCurve::ClipPolygons)) {
            // The clip rectangle grows by the pen width, at least one pixel, so the cut ends of a
            // line stay outside the visible canvas: a pen 3 wide gives 3 pixels on each side, a
            // pen of width 0 gives 1. Where the line is cut also decides where its dash pattern
            // starts, so another margin here could shift the dashes against those of the curve.
            const double pw = std::max(1.0, pen.widthF());
            line = QwtClipper::clipPolygonF(canvasRect.adjusted(-pw, -pw, pw, pw), line, false);
        }
        // A single call lets the dash pattern run on through the vertices; drawing segment by
        // segment would start it afresh at every sample.
        painter->drawPolyline(line);
    }

private:
    const QwtPlotCurve *m_curve;
    bool m_solid;
};

QList<QwtPlotCurve *> curvesOf(const QwtPlot *plot, const std::function<bool(const QwtPlotCurve *)> &take)
{
    QList<QwtPlotCurve *> out;
    // The Rtti filter admits plot curves alone, which is what the static_cast below relies on.
    for (QwtPlotItem *item : plot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
        auto *curve = static_cast<QwtPlotCurve *>(item);
        if (curve->isVisible() && take(curve))
            out << curve;
    }
    return out;
}

bool penIs(const QwtPlotCurve *c, Qt::PenStyle style, const QColor &color = QColor())
{
    // An invalid colour, the default argument, matches any pen colour.
    return c->pen().style() == style && (!color.isValid() || c->pen().color() == color);
}

// The picture of `plot` showing only `shown` (its other items hidden for the
// while), on the surface: "canvas" grabs the canvas, any other word is the
// suffix of a raster file written by the plot export and read back.
QImage pictureOf(QwtPlot *plot, const QList<QwtPlotItem *> &shown, const QString &surface, const QString &dir)
{
    // Visibility is noted for every item before it is changed, and put back after the picture is
    // taken, so successive calls start from the same plot. Items in `shown` must be attached to
    // the plot already, and stay alive until the return.
    QList<QPair<QwtPlotItem *, bool>> was;
    for (QwtPlotItem *item : plot->itemList()) {
        was << qMakePair(item, item->isVisible());
        item->setVisible(shown.contains(item));
    }
    plot->replot();
    QImage image;
    if (surface == QLatin1String("canvas")) {
        image = plot->canvas()->grab().toImage();
    } else {
        const QString name = dir + QStringLiteral("/plot.") + surface;
        // All pictures of one surface share this file name. Without the removal, an export that
        // fails would leave the previous picture to be read back and compared as if it were new;
        // now the image is null instead.
        QFile::remove(name);
        exportPlot(plot, name, QString(), false);
        image = QImage(name);
    }
    for (const auto &w : was)
        w.first->setVisible(w.second);
    plot->replot();
    // With 32 bits per pixel and no transparency, scan lines of the canvas grab and of every file
    // format can be compared as QRgb values.
    return image.convertToFormat(QImage::Format_RGB32);
}

int differingPixels(const QImage &a, const QImage &b)
{
    // Pictures of different size give -1, which fails both the "more than 0" and the "equal to 0"
    // check of the caller.
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            n += pa[x] != pb[x];
    }
    return n;
}

// Shows the tab of the window that holds `plot`.
void showTabOf(TarvoCharact2D &w, QwtPlot *plot)
{
    for (int i = 0; i < w.count(); ++i) {
        if (w.widget(i)->isAncestorOf(plot))
            w.setCurrentIndex(i);
    }
}

} // namespace

class TestDashedCurves : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initUnitTables();
        tarvoGeneralProps::registerDefaults();
        QVERIFY(m_dir.isValid());
    }
    void cleanup()
    {
        // Objects waiting in deleteLater() go first, while the elements they may refer to still
        // exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_elements.clear();
    }

    void drawnWhole_data();
    void drawnWhole();

private:
    std::unique_ptr<TarvoCharact2D> openCharact(const QString &key)
    {
        const RecordRecipe recipe = recordRecipe(key);
        m_elements.push_back(elementOf(recipe.props));
        auto d = recordOf(recipe.file, m_elements.back());
        if (!d)
            return nullptr;
        // std::move(d) is only a cast at this point, and make_unique takes its arguments by
        // reference, so d->dataFile is still reached through a filled pointer whatever the order
        // of evaluation.
        auto w = std::make_unique<TarvoCharact2D>(m_elements.back(), d->dataFile, QStringLiteral("txtTARVO"),
                                                  std::move(d));
        w->resize(1000, 800);
        w->show();
        return w;
    }

    QTemporaryDir m_dir;
    // A list, because adding an element leaves references to the earlier ones valid.
    std::list<element> m_elements;
};

// Every kind of dashed or dotted curve, on the canvas and in the lossless
// raster exports.
void TestDashedCurves::drawnWhole_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("surface");

    // These texts also steer drawnWhole(), which picks its branch by their first and last words. A
    // kind it does not recognise ends in the last network branch, so reword both together.
    const QStringList kinds{
        "compressor map: fitted speed lines",
        "compressor map: joins of the efficiency rows",
        "compressor map: joins of the surge line",
        "piston compressor map: operating box",
        "drive diagram: fitted drive lines",
        "drive diagram: fitted consumption",
        "network: edges of a changed type and drive connectors",
        "network: dotted drive connectors",
        "network: pin lines of a closed sub-network",
    };
    for (const QString &kind : kinds) {
        for (const char *surface : {"canvas", "png", "bmp", "tif"})
            QTest::addRow("%s, %s", qPrintable(kind), surface) << kind << QString::fromLatin1(surface);
    }
}

// Each row takes three pictures of one plot: the program's own curves, WholeCurve items with the
// same pens, and WholeCurve items with solid pens. The first two must agree in every pixel. The
// last two must differ, or the row would pass without any dash in sight.
void TestDashedCurves::drawnWhole()
{
    QFETCH(QString, kind);
    QFETCH(QString, surface);

    std::unique_ptr<TarvoCharact2D> window;
    std::unique_ptr<ViewFixture> view;
    std::unique_ptr<Fixture> subnets;
    QwtPlot *plot = nullptr;
    QList<QwtPlotCurve *> curves;
    const QColor blue(Qt::blue), red(Qt::red), black(Qt::black);

    if (kind.startsWith(QLatin1String("compressor map"))) {
        window = openCharact(QStringLiteral("T1"));
        QVERIFY(window);
        plot = window->mapPlot();
        if (kind.endsWith(QLatin1String("speed lines")))
            curves = curvesOf(plot, [&](const QwtPlotCurve *c) { return penIs(c, Qt::DashLine, blue); });
        else if (kind.endsWith(QLatin1String("efficiency rows")))
            curves = curvesOf(plot, [&](const QwtPlotCurve *c) {
                // Red dotted curves are the joins of the surge line, which have rows of their own.
                return penIs(c, Qt::DotLine) && c->pen().color() != red;
            });
        else
            curves = curvesOf(plot, [&](const QwtPlotCurve *c) { return penIs(c, Qt::DotLine, red); });
    } else if (kind.startsWith(QLatin1String("piston"))) {
        window = openCharact(QStringLiteral("K1"));
        QVERIFY(window);
        plot = window->mapPlot();
        curves = curvesOf(plot, [&](const QwtPlotCurve *c) { return penIs(c, Qt::DashLine, black); });
    } else if (kind.startsWith(QLatin1String("drive"))) {
        window = openCharact(QStringLiteral("P1"));
        QVERIFY(window);
        plot = kind.endsWith(QLatin1String("consumption")) ? window->consPerfPlot() : window->driveLinesPlot();
        QVERIFY(plot);
        curves = curvesOf(plot, [&](const QwtPlotCurve *c) { return penIs(c, Qt::DashLine, blue); });
    } else if (kind.endsWith(QLatin1String("sub-network"))) {
        subnets = std::make_unique<Fixture>();
        subnets->drawer().update_subnets(true);
        subnets->record("S").open = false;
        // The closed state is set between two updates, and the curves are collected only after the
        // second, so the list holds what is drawn for the closed sub-network.
        subnets->drawer().update_subnets(true);
        plot = subnets->plot();
        curves = curvesOf(plot, [&](const QwtPlotCurve *c) { return penIs(c, Qt::DashLine); });
    } else {
        view = std::make_unique<ViewFixture>();
        plot = view->control->netPlot()->plot;
        if (kind.contains(QLatin1String("dotted"))) {
            // Nodes drawn plain: the drive's connector is dotted.
            view->settings().nodeColorFunc = QStringLiteral("m");
            view->engine().updatePlot(true, 3, 0);
            curves = curvesOf(plot, [&](const QwtPlotCurve *c) { return penIs(c, Qt::DotLine); });
        } else {
            view->engine().updatePlot(true, 1, 0);
            curves = curvesOf(plot, [&](const QwtPlotCurve *c) { return penIs(c, Qt::DashLine); });
        }
    }
    // With no curves all pictures would show the same empty plot; stopping here names the real
    // cause.
    QVERIFY2(!curves.isEmpty(), "no curve of the kind drawn");
    if (window)
        showTabOf(*window, plot);
    QVERIFY(QTest::qWaitForWindowExposed(plot->window()));

    QList<QwtPlotItem *> drawn;
    for (QwtPlotCurve *c : curves)
        drawn << c;
    const QImage asDrawn = pictureOf(plot, drawn, surface, m_dir.path());
    QVERIFY(!asDrawn.isNull());

    // The same curves drawn whole, dashed and solid.
    auto whole = [&](bool solid) {
        std::vector<std::unique_ptr<WholeCurve>> items;
        QList<QwtPlotItem *> shown;
        for (QwtPlotCurve *c : curves) {
            items.push_back(std::make_unique<WholeCurve>(c, solid));
            // The curves come in the plot's drawing order, and items of equal z are drawn in the
            // order they were attached, so overlapping lines cover each other as in the original.
            items.back()->attach(plot);
            shown << items.back().get();
        }
        const QImage image = pictureOf(plot, shown, surface, m_dir.path());
        // Detaching waits until pictureOf() has returned, since that restores the visibility of
        // these items too. It leaves the plot with its own items only before the next picture.
        for (auto &item : items)
            item->detach();
        return image;
    };
    const QImage dashed = whole(false);
    const QImage solid = whole(true);
    // The kind is dashed at all where it is drawn.
    QVERIFY(differingPixels(dashed, solid) > 0);
    // No tolerance is needed because the canvas grab and the png, bmp and tif files lose nothing;
    // a lossy format could not be added to the table under this check.
    QCOMPARE(differingPixels(asDrawn, dashed), 0);
}

QTEST_MAIN(TestDashedCurves)
#include "tst_dashedcurves.moc"
