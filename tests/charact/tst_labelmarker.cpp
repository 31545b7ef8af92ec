// Labels that name a line, on a bare plot whose lines and data points are
// laid out in canvas pixels: each label is centred on its own line, clear of
// the data points and of the other labels, in the order of the line ends,
// where the lines fan out when they run closer than a label's height, and
// left out (not drawn) where its line offers no such place.

#include "charact/labelmarker.h"

#include <QImage>
#include <QPixmap>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using Points = QVector<QPointF>;
using Lines = QList<Points>;

// A polyline through `corners`, one point per pixel column.
QPolygonF sampled(const Points &corners)
{
    // Each segment gets one step per whole pixel column and at least one, so a vertical segment
    // still adds its end point. Later segments start at k = 1, which keeps a shared corner from
    // appearing twice: corners at x = 60, 300 and 540 give 241 + 240 = 481 points.
    QPolygonF out;
    for (int i = 0; i + 1 < corners.size(); ++i) {
        const QPointF a = corners[i];
        const QPointF b = corners[i + 1];
        const int n = std::max(1, int(std::abs(b.x() - a.x())));
        for (int k = (i == 0 ? 0 : 1); k <= n; ++k)
            out << a + (b - a) * (qreal(k) / n);
    }
    return out;
}

// The line's pixel row at column x, by linear interpolation; NaN outside.
qreal rowAt(const QPolygonF &line, qreal x)
{
    // The first segment that spans x decides; its points must run from left to right. The test
    // below relies on the NaN: comparisons with it are false, so a label outside its own line's
    // columns fails, while another line that does not reach the column is passed over.
    for (int i = 0; i + 1 < line.size(); ++i) {
        const QPointF a = line[i];
        const QPointF b = line[i + 1];
        if (x >= a.x() && x <= b.x())
            return b.x() > a.x() ? a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()) : a.y();
    }
    return std::numeric_limits<qreal>::quiet_NaN();
}

bool isLabelInk(QRgb c)
{
    // Only strong red counts. White has too much green and blue, the blue curves and crosses have
    // no red, and pale edge pixels of smoothed letters drop out: half red, half white is about
    // (255, 128, 128).
    return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110;
}

} // namespace

class TestLabelMarker : public QObject
{
    Q_OBJECT

private slots:
    void lineLabelsCentredOnTheirLines_data();
    void lineLabelsCentredOnTheirLines();
};

void TestLabelMarker::lineLabelsCentredOnTheirLines_data()
{
    // Lines and points in canvas pixels of a 600 x 400 canvas, lines given
    // top to bottom by their right ends; a label is about 20 px tall.
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<Points>("points"); // data points: crosses of 10 px
    QTest::addColumn<QStringList>("expected"); // per line: clear, crossed or left out

    QTest::newRow("lines apart: each at its end")
        << Lines{{{60, 100}, {540, 100}}, {{60, 160}, {540, 160}}, {{60, 220}, {540, 220}}} << Points()
        << QStringList{"clear", "clear", "clear"};
    // Neighbouring lines are 8 px apart at the right end, 20 px at x = 300 and 50 px at x = 60, so
    // room for a label of 20 px opens only towards the left.
    QTest::newRow("ends closer than a label, fanning out to the left")
        << Lines{{{60, 60}, {300, 150}, {540, 200}},
                 {{60, 110}, {300, 170}, {540, 208}},
                 {{60, 160}, {300, 190}, {540, 216}},
                 {{60, 210}, {300, 210}, {540, 224}}}
        << Points() << QStringList{"clear", "clear", "clear", "clear"};
    // At 8 px apart a neighbour runs through a label that reaches 10 px up and down from its line.
    // The labels may still not overlap, so they have to stand at different columns.
    QTest::newRow("closer than half a label everywhere")
        << Lines{{{60, 200}, {540, 200}}, {{60, 208}, {540, 208}}, {{60, 216}, {540, 216}}} << Points()
        << QStringList{"crossed", "crossed", "crossed"};
    QTest::newRow("data points along the lines and at their ends")
        << Lines{{{60, 100}, {540, 100}}, {{60, 160}, {540, 160}}, {{60, 220}, {300, 200}, {540, 222}}}
        << Points{{540, 100}, {480, 100}, {420, 100}, {540, 160}, {500, 160}, {460, 160}, {420, 160},
                     {540, 222}, {500, 218}, {300, 200}}
        << QStringList{"clear", "clear", "clear"};
    // The first line has row 60 - (x - 60) / 8, which is 10 at x = 460. A label of 20 px centred
    // further right would stick out of the canvas.
    QTest::newRow("line leaving the canvas at the top: inside")
        << Lines{{{60, 60}, {540, 0}}, {{60, 120}, {540, 60}}} << Points() << QStringList{"clear", "clear"};
    QTest::newRow("line along the canvas' top edge: no room to centre a label")
        << Lines{{{60, 0}, {540, 0}}, {{60, 60}, {540, 60}}} << Points() << QStringList{"left out", "clear"};
    // The lines meet at x = 300, row 200, and swap their order there. Label 0 must lie above label
    // 1, so two labels both left of the crossing would fail.
    QTest::newRow("lines crossing: each away from the crossing")
        << Lines{{{60, 300}, {540, 100}}, {{60, 100}, {540, 300}}} << Points{{540, 100}, {540, 300}}
        << QStringList{"clear", "clear"};
    // Both lines are equally far from a label, and the test demands that its own line is strictly
    // nearer.
    QTest::newRow("one line twice: no label can name it")
        << Lines{{{60, 150}, {540, 150}}, {{60, 150}, {540, 150}}} << Points()
        << QStringList{"left out", "left out"};
    // Two label centres on these lines are at most 20 px apart across and 8 px down, too close for
    // two labels; the first line gets the place.
    QTest::newRow("short close lines: room for one label")
        << Lines{{{500, 200}, {520, 200}}, {{500, 208}, {520, 208}}} << Points()
        << QStringList{"crossed", "left out"};
    // The crosses stand 10 px apart and each blocks a 13 px square, so together they block x =
    // 493.5 to 536.5, the whole of the second line.
    QTest::newRow("line covered by data points")
        << Lines{{{60, 100}, {540, 100}}, {{500, 250}, {530, 250}}}
        << Points{{500, 250}, {510, 250}, {520, 250}, {530, 250}} << QStringList{"clear", "left out"};
}

void TestLabelMarker::lineLabelsCentredOnTheirLines()
{
    QFETCH(Lines, lines);
    QFETCH(Points, points);
    QFETCH(QStringList, expected);
    QCOMPARE(expected.size(), lines.size());

    QwtPlot plot;
    plot.enableAxis(QwtPlot::xBottom, false);
    plot.enableAxis(QwtPlot::yLeft, false);
    plot.setAxisScale(QwtPlot::xBottom, 0, 600);
    plot.setAxisScale(QwtPlot::yLeft, 0, 400);
    plot.canvas()->setContentsMargins(0, 0, 0, 0);
    plot.setCanvasBackground(Qt::white);
    plot.resize(600, 400);
    plot.show();
    // The canvas gets its final size with the shown window. The rectangle and the scale maps below
    // are copies, so they have to be taken after that.
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    plot.replot();
    const QRectF canvas = plot.canvas()->contentsRect();
    const QwtScaleMap x = plot.canvasMap(QwtPlot::xBottom);
    const QwtScaleMap y = plot.canvasMap(QwtPlot::yLeft);
    const QFont font = plot.canvas()->font();
    // Pixels as laid out above, scaled to the canvas the plot got.
    auto toPlot = [&](const QPointF &p) {
        // The vertical scale grows upwards while pixel rows grow downwards; invTransform takes
        // care of the flip. On a canvas of 300 x 200 at the origin, the point (540, 100) would
        // land on pixel (270, 50).
        return QPointF(x.invTransform(canvas.left() + p.x() * canvas.width() / 600),
                       y.invTransform(canvas.top() + p.y() * canvas.height() / 400));
    };
    auto toPixel = [&](const QPointF &p) { return QPointF(x.transform(p.x()), y.transform(p.y())); };

    // Data points first, then per line its curve and its label at its right end.
    for (const QPointF &p : points) {
        auto *m = new LabelMarker();
        m->setValue(toPlot(p));
        m->setSymbol(new QwtSymbol(QwtSymbol::Cross, QBrush(Qt::blue), QPen(Qt::blue, 3), QSize(10, 10)));
        m->attach(&plot);
    }
    QVector<QPolygonF> pixelLines;
    std::vector<LabelMarker *> labels;
    for (int i = 0; i < lines.size(); ++i) {
        QVector<QPointF> line;
        for (const QPointF &p : sampled(lines[i]))
            line << toPlot(p);
        QPolygonF pixels;
        for (const QPointF &p : line)
            pixels << toPixel(p);
        pixelLines << pixels;
        auto *curve = new QwtPlotCurve();
        curve->setPen(QPen(Qt::blue, 2, Qt::DashLine));
        curve->setSamples(line);
        curve->attach(&plot);
        auto *m = new LabelMarker();
        m->setValue(line.back());
        m->setOwnLine(line);
        QwtText text(QStringLiteral("T = -1%1.5").arg(i));
        text.setColor(Qt::red);
        text.setBackgroundBrush(Qt::white);
        m->setLabel(text);
        m->setLabelAlignment(Qt::AlignTop);
        m->setSpacing(3);
        // Lifts the label above the data point markers, which keep the default z.
        m->setZ(m->z() + 1);
        m->attach(&plot);
        labels.push_back(m);
    }
    plot.replot();
    const QImage image = plot.canvas()->grab().toImage();
    auto inkIn = [&](const QRectF &r) {
        int ink = 0;
        // An empty rectangle stands for the whole image, as the last check uses it, so a label's
        // rectangle must be known to be non-empty before its ink is counted.
        const QRect area = r.isEmpty() ? image.rect() : r.toAlignedRect().intersected(image.rect());
        for (int py = area.top(); py <= area.bottom(); ++py)
            for (int px = area.left(); px <= area.right(); ++px)
                ink += isLabelInk(image.pixel(px, py)) ? 1 : 0;
        return ink;
    };

    QVector<QRectF> rects;
    for (int i = 0; i < lines.size(); ++i) {
        const QRectF r = labels[size_t(i)]->placedLabelRect(x, y, canvas, font);
        // Stored before the left-out labels are skipped, so that index j in rects keeps matching
        // line j.
        rects << r;
        const QString what = QStringLiteral("label %1 at %2,%3 %4x%5")
                                 .arg(i)
                                 .arg(r.x())
                                 .arg(r.y())
                                 .arg(r.width())
                                 .arg(r.height());
        if (expected[i] == QLatin1String("left out")) {
            QVERIFY2(r.isEmpty(), qPrintable("placed: " + what));
            continue;
        }
        QVERIFY2(!r.isEmpty(), qPrintable(QStringLiteral("label %1 left out").arg(i)));
        QVERIFY2(canvas.adjusted(-0.5, -0.5, 0.5, 0.5).contains(r), qPrintable("cut: " + what));
        QVERIFY2(inkIn(r) > 0, qPrintable("not drawn: " + what));
        // Its own line runs through its middle; every other line is farther.
        const QPointF c = r.center();
        const qreal own = std::abs(rowAt(pixelLines[i], c.x()) - c.y());
        QVERIFY2(own <= 1.5, qPrintable(QStringLiteral("own line %1 px from the middle: %2").arg(own).arg(what)));
        bool crossed = false;
        for (int j = 0; j < lines.size(); ++j) {
            if (j == i)
                continue;
            const qreal other = std::abs(rowAt(pixelLines[j], c.x()) - c.y());
            // Written as a negation so that NaN passes, for a line that does not reach this
            // column. An equal distance fails, since the label could then name either line.
            QVERIFY2(!(other <= own), qPrintable(QStringLiteral("line %1 nearer: %2").arg(j).arg(what)));
            // A sloping line can miss the centre and still cut a corner, so each pixel column of
            // the label is tried, with 1 px of margin above and below.
            for (qreal px = std::floor(r.left()); px <= std::ceil(r.right()); px += 1) {
                const qreal row = rowAt(pixelLines[j], px);
                crossed = crossed || (row > r.top() - 1 && row < r.bottom() + 1);
            }
        }
        QCOMPARE(crossed ? QStringLiteral("crossed") : QStringLiteral("clear"), expected[i]);
        for (const QPointF &p : points) {
            const QPointF at = toPixel(toPlot(p));
            // The square is the 10 px cross plus its 3 px pen, 6.5 px to each side.
            QVERIFY2(!r.intersects(QRectF(at - QPointF(6.5, 6.5), QSizeF(13, 13))),
                     qPrintable(QStringLiteral("covers the point at %1,%2: %3").arg(at.x()).arg(at.y()).arg(what)));
        }
        for (int j = 0; j < i; ++j) {
            if (rects[j].isEmpty())
                continue;
            QVERIFY2(!r.intersects(rects[j]), qPrintable(QStringLiteral("overlaps label %1: %2").arg(j).arg(what)));
            QVERIFY2(rects[j].center().y() < c.y(), qPrintable(QStringLiteral("above label %1: %2").arg(j).arg(what)));
        }
    }
    // Labels left out leave no ink at all.
    if (std::all_of(expected.begin(), expected.end(), [](const QString &e) { return e == QLatin1String("left out"); }))
        QCOMPARE(inkIn(QRectF()), 0);
}

QTEST_MAIN(TestLabelMarker)
#include "tst_labelmarker.moc"
