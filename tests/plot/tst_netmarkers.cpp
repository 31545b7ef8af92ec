// The turned markers painted into small images with explicit scale maps,
// and the SVG store that feeds them.

#include "logcapture.h"

#include "plot/netmarker.h"
#include "plot/netsvgmarker.h"
#include "plot/netsvgstore.h"
#include "plot/symbolmarker.h"
#include "testfiles.h"

#include <qwt_scale_map.h>
#include <qwt_symbol.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include <sys/stat.h>

namespace {

// A 50 x 50 drawing whose only dark part is a bar right of the centre:
// x 30..50, y 20..30.  Its centre of mass lies 15 units right of the middle.
const QByteArray barSvg = QByteArrayLiteral(
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"50\" height=\"50\" viewBox=\"0 0 50 50\">"
    "<rect x=\"30\" y=\"20\" width=\"20\" height=\"10\" fill=\"#000000\"/></svg>");

// Plot coordinates 0..100 on a 100 x 100 image, y upward.
struct Maps
{
    QwtScaleMap x;
    QwtScaleMap y;
    Maps()
    {
        x.setScaleInterval(0.0, 100.0);
        x.setPaintInterval(0.0, 100.0);
        y.setScaleInterval(0.0, 100.0);
        y.setPaintInterval(100.0, 0.0);
    }
};

// Centre of mass of the dark pixels, and their number.
struct Ink
{
    QPointF centre;
    int count = 0;
};

Ink inkOf(const QImage &image)
{
    Ink ink;
    double sx = 0.0, sy = 0.0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                sx += x + 0.5;
                sy += y + 0.5;
                ++ink.count;
            }
        }
    }
    if (ink.count)
        ink.centre = QPointF(sx / ink.count, sy / ink.count);
    return ink;
}

// The item painted on a 100 x 100 canvas; with a scale, through a painter
// that scales the canvas to an image that much larger (as an export does).
template <typename Item>
QImage paint(const Item &item, int scale = 1)
{
    QImage image(100 * scale, 100 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    const QTransform before = painter.transform();
    const Maps maps;
    item.draw(&painter, maps.x, maps.y, QRectF(0, 0, 100, 100));
    // The marker leaves the painter's transformation as it found it.
    const bool restored = painter.transform() == before;
    painter.end();
    return restored ? image : QImage();
}

QPointF turned(double radius, double degrees)
{
    const double a = degrees * M_PI / 180.0;
    return QPointF(50.0 + radius * std::cos(a), 50.0 + radius * std::sin(a));
}

} // namespace

class TestNetMarkers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void svgMarkerTurns_data();
    void svgMarkerTurns();
    void arrowTurns_data();
    void arrowTurns();
    void sharedArrowSymbol();
    void sharedNodeSymbolDrawsAsOwn_data();
    void sharedNodeSymbolDrawsAsOwn();
    void ownNodeSymbolReplacesShared();
    void missingSvgDrawsNothingAndIsRetried();
    void fileIsReadOncePerProcess();
    void keptContentsHoldOnlyTheFile_data();
    void keptContentsHoldOnlyTheFile();
    void unparsableSvg();
    void notARegularSvgFile_data();
    void notARegularSvgFile();

private:
    QTemporaryDir m_dir;
    QString m_bar;
};

void TestNetMarkers::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_bar = m_dir.filePath(QStringLiteral("bar.svg"));
    QVERIFY(writeFile(m_bar, barSvg));
}

void TestNetMarkers::svgMarkerTurns_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("angle"); // expected turn in pixels, clockwise
    QTest::addColumn<int>("scale");    // of the painter
    // The end points run straight down the image (90 degrees).
    QTest::newRow("mode 0 ignores the direction") << 0 << 50.0 << 0.0 << 1;
    QTest::newRow("mode 1 follows it") << 1 << 50.0 << 90.0 << 1;
    QTest::newRow("mode -1 turns around") << -1 << 50.0 << 270.0 << 1;
    QTest::newRow("mode 30 adds 30 degrees") << 30 << 50.0 << 120.0 << 1;
    QTest::newRow("half size") << 0 << 25.0 << 0.0 << 1;
    // A scaling painter gets the drawing itself, not a stored picture.
    QTest::newRow("scaling painter, mode 30") << 30 << 50.0 << 120.0 << 2;
    QTest::newRow("scaling painter, mode 0") << 0 << 50.0 << 0.0 << 2;
}

void TestNetMarkers::svgMarkerTurns()
{
    QFETCH(int, mode);
    QFETCH(double, size);
    QFETCH(double, angle);
    QFETCH(int, scale);

    NetSVGMarker marker;
    QVERIFY(marker.setSymbol(m_bar));
    marker.position = QPointF(50.0, 50.0);
    marker.size = size;
    marker.rotationMode = mode;
    marker.endPoint1 = QPointF(50.0, 60.0);
    marker.endPoint2 = QPointF(50.0, 10.0);

    const QImage image = paint(marker, scale);
    QVERIFY(!image.isNull());
    const Ink ink = inkOf(image);
    // The bar is 20 x 10 units of the 50-unit box.
    const double f = size / 50.0 * scale;
    QVERIFY2(std::abs(ink.count - 200.0 * f * f) <= 30.0 * f, qPrintable(QString::number(ink.count)));
    const QPointF expected = turned(15.0 * size / 50.0, angle) * scale;
    QVERIFY2(QLineF(ink.centre, expected).length() < 1.0,
             qPrintable(QStringLiteral("ink at %1,%2").arg(ink.centre.x()).arg(ink.centre.y())));
}

void TestNetMarkers::arrowTurns_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("angle");
    QTest::newRow("mode 0") << 0 << 0.0;
    QTest::newRow("mode 1") << 1 << 90.0;
    QTest::newRow("mode -1") << -1 << 270.0;
    // Only 0 and -1 are special: 30 draws along the direction.
    QTest::newRow("mode 30") << 30 << 90.0;
}

void TestNetMarkers::arrowTurns()
{
    QFETCH(int, mode);
    QFETCH(double, angle);

    NetMarker arrow;
    arrow.setSymbol(new QwtSymbol(QwtSymbol::RTriangle, QBrush(Qt::black), QPen(Qt::black), QSize(21, 21)));
    arrow.setValue(50.0, 50.0);
    arrow.rotationMode = mode;
    arrow.endPoint1 = QPointF(50.0, 60.0);
    arrow.endPoint2 = QPointF(50.0, 10.0);

    const QImage image = paint(arrow);
    QVERIFY(!image.isNull());
    const Ink ink = inkOf(image);
    QVERIFY(ink.count > 100);
    // A triangle pointing along the turn has its mass towards its base,
    // behind the centre: the offset from the centre points backwards.
    const QPointF offset = ink.centre - QPointF(50.0, 50.0);
    const QPointF back = turned(1.0, angle + 180.0) - QPointF(50.0, 50.0);
    QVERIFY2(QPointF::dotProduct(offset, back) > 2.0,
             qPrintable(QStringLiteral("ink at %1,%2").arg(ink.centre.x()).arg(ink.centre.y())));
    QVERIFY(std::abs(offset.x() * back.y() - offset.y() * back.x()) < 1.0);
}

void TestNetMarkers::sharedArrowSymbol()
{
    QCOMPARE(NetMarker::arrowSymbol(9), NetMarker::arrowSymbol(9));
    QVERIFY(NetMarker::arrowSymbol(9) != NetMarker::arrowSymbol(7));
    QCOMPARE(NetMarker::arrowSymbol(7)->size(), QSize(7, 7));

    // An arrow with the shared symbol draws as one with its own.
    NetMarker own, shared;
    own.setSymbol(new QwtSymbol(QwtSymbol::RTriangle, QBrush(Qt::black, Qt::SolidPattern), QPen(Qt::black),
                                QSize(9, 9)));
    shared.setSharedSymbol(NetMarker::arrowSymbol(9));
    for (NetMarker *arrow : {&own, &shared}) {
        arrow->setValue(50.0, 50.0);
        arrow->rotationMode = -1;
        arrow->endPoint1 = QPointF(20.0, 30.0);
        arrow->endPoint2 = QPointF(70.0, 60.0);
    }
    const QImage a = paint(own);
    QVERIFY(inkOf(a).count > 20);
    QCOMPARE(paint(shared), a);

    // A symbol of its own takes precedence.
    shared.setSymbol(new QwtSymbol(QwtSymbol::Ellipse, QBrush(Qt::red), QPen(Qt::red), QSize(5, 5)));
    QCOMPARE(shared.symbol()->style(), QwtSymbol::Ellipse);
}

void TestNetMarkers::sharedNodeSymbolDrawsAsOwn_data()
{
    // A marker showing a shared symbol paints what a marker owning an equal
    // symbol paints, its label placed beside the symbol alike.
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("lineStyle");
    QTest::newRow("no label") << int(QwtSymbol::Ellipse) << 9 << QString() << int(Qt::AlignCenter)
                              << int(Qt::Horizontal) << int(QwtPlotMarker::NoLine);
    QTest::newRow("label below") << int(QwtSymbol::Diamond) << 12 << "N12" << int(Qt::AlignBottom)
                                 << int(Qt::Horizontal) << int(QwtPlotMarker::NoLine);
    QTest::newRow("label top left") << int(QwtSymbol::Triangle) << 15 << "Node" << int(Qt::AlignTop | Qt::AlignLeft)
                                    << int(Qt::Horizontal) << int(QwtPlotMarker::NoLine);
    QTest::newRow("label right, vertical") << int(QwtSymbol::DTriangle) << 10 << "up" << int(Qt::AlignRight)
                                           << int(Qt::Vertical) << int(QwtPlotMarker::NoLine);
    QTest::newRow("label bottom right, vertical")
        << int(QwtSymbol::Ellipse) << 7 << "x1" << int(Qt::AlignBottom | Qt::AlignRight) << int(Qt::Vertical)
        << int(QwtPlotMarker::NoLine);
    QTest::newRow("centred label") << int(QwtSymbol::Rect) << 20 << "c" << int(Qt::AlignCenter)
                                   << int(Qt::Horizontal) << int(QwtPlotMarker::NoLine);
    QTest::newRow("cross lines") << int(QwtSymbol::Ellipse) << 11 << "L" << int(Qt::AlignTop | Qt::AlignRight)
                                 << int(Qt::Horizontal) << int(QwtPlotMarker::Cross);
    QTest::newRow("vertical line") << int(QwtSymbol::Ellipse) << 11 << "V" << int(Qt::AlignTop)
                                   << int(Qt::Horizontal) << int(QwtPlotMarker::VLine);
}

void TestNetMarkers::sharedNodeSymbolDrawsAsOwn()
{
    QFETCH(int, style);
    QFETCH(int, size);
    QFETCH(QString, text);
    QFETCH(int, alignment);
    QFETCH(int, orientation);
    QFETCH(int, lineStyle);
    const QColor fill = QColor::fromHsv(120, 200, 90);
    SymbolMarker shared;
    QwtPlotMarker own;
    shared.setSharedSymbol(SymbolMarker::sharedSymbol(QwtSymbol::Style(style), fill, Qt::black, size));
    QVERIFY(shared.hasSharedSymbol());
    own.setSymbol(new QwtSymbol(QwtSymbol::Style(style), QBrush(fill), QPen(QColor(Qt::black)), QSize(size, size)));
    for (QwtPlotMarker *m : {static_cast<QwtPlotMarker *>(&shared), &own}) {
        m->setValue(47.0, 52.0);
        m->setLabel(QwtText(text));
        m->setLabelAlignment(Qt::Alignment(alignment));
        m->setLabelOrientation(Qt::Orientation(orientation));
        m->setLineStyle(QwtPlotMarker::LineStyle(lineStyle));
        m->setSpacing(3);
    }
    // As the plot draws an item: the painter saved around it (a label moves
    // the painter).
    auto drawn = [](const QwtPlotMarker &m) {
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        const Maps maps;
        painter.save();
        m.draw(&painter, maps.x, maps.y, QRectF(0, 0, 100, 100));
        painter.restore();
        return image;
    };
    const QImage expected = drawn(own);
    QVERIFY(inkOf(expected).count > 10);
    QCOMPARE(drawn(shared), expected);
    // What the marker tells of its symbol is the shared one.
    QCOMPARE(shared.symbol()->size(), QSize(size, size));
    QCOMPARE(markerSymbol(&shared), shared.symbol());
    QCOMPARE(shared.symbol()->brush(), QBrush(fill));
}

void TestNetMarkers::ownNodeSymbolReplacesShared()
{
    // Equal looks share one symbol; another look is another symbol.
    const auto a = SymbolMarker::sharedSymbol(QwtSymbol::Ellipse, Qt::white, Qt::black, 8);
    QCOMPARE(SymbolMarker::sharedSymbol(QwtSymbol::Ellipse, QColor(Qt::white), QColor(Qt::black), 8), a);
    QVERIFY(SymbolMarker::sharedSymbol(QwtSymbol::Ellipse, Qt::white, Qt::black, 9) != a);
    QVERIFY(SymbolMarker::sharedSymbol(QwtSymbol::Ellipse, Qt::red, Qt::black, 8) != a);
    QVERIFY(SymbolMarker::sharedSymbol(QwtSymbol::Diamond, Qt::white, Qt::black, 8) != a);

    SymbolMarker marker;
    QwtPlotMarker *plain = &marker;
    setMarkerSymbol(plain, QwtSymbol::Ellipse, Qt::white, Qt::black, 8);
    QCOMPARE(markerSymbol(plain), a.get());
    // An own symbol takes its place, and a shared one the own one's.
    auto *own = new QwtSymbol(QwtSymbol::Rect, QBrush(Qt::red), QPen(Qt::red), QSize(5, 5));
    setMarkerSymbol(plain, own);
    QCOMPARE(markerSymbol(plain), own);
    QVERIFY(!marker.hasSharedSymbol());
    setMarkerSymbol(plain, QwtSymbol::Ellipse, Qt::white, Qt::black, 8);
    QCOMPARE(markerSymbol(plain), a.get());
    QVERIFY(!plain->QwtPlotMarker::symbol());
    // None: the marker draws nothing.
    setMarkerSymbol(plain, nullptr);
    QVERIFY(!markerSymbol(plain));
    marker.setValue(50.0, 50.0);
    QCOMPARE(inkOf(paint(marker)).count, 0);

    // Any other marker gets a symbol of its own.
    QwtPlotMarker other;
    setMarkerSymbol(&other, QwtSymbol::Ellipse, Qt::white, Qt::black, 8);
    QVERIFY(other.symbol());
    QVERIFY(other.symbol() != a.get());
    QCOMPARE(other.symbol()->size(), QSize(8, 8));
}

void TestNetMarkers::missingSvgDrawsNothingAndIsRetried()
{
    const QString path = m_dir.filePath(QStringLiteral("later.svg"));
    LogCapture log;
    NetSVGMarker early;
    QVERIFY(!early.setSymbol(path));
    QCOMPARE(log.texts(QtDebugMsg, QStringLiteral("error: cannot open file")),
             QStringList{QStringLiteral("error: cannot open file ") + path});
    early.position = QPointF(50.0, 50.0);
    early.size = 50.0;
    QCOMPARE(inkOf(paint(early)).count, 0);

    // The file appears; the next marker that asks finds it.
    QVERIFY(writeFile(path, barSvg));
    NetSVGMarker late;
    QVERIFY(late.setSymbol(path));
    late.position = QPointF(50.0, 50.0);
    late.size = 50.0;
    QVERIFY(inkOf(paint(late)).count > 100);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("error: cannot open file")), 1);
}

void TestNetMarkers::fileIsReadOncePerProcess()
{
    const QString path = m_dir.filePath(QStringLiteral("once.svg"));
    QVERIFY(writeFile(path, barSvg));
    LogCapture log;
    NetSVGMarker a, b;
    QVERIFY(a.setSymbol(path));
    QVERIFY(b.setSymbol(path));
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("NetSVGStore")), 1);
    QVERIFY(NetSVGStore.entries.count(path));
    // Changed on disk: the process keeps what it read.
    QVERIFY(writeFile(path, QByteArrayLiteral("<svg/>")));
    NetSVGMarker c;
    QVERIFY(c.setSymbol(path));
    c.position = QPointF(50.0, 50.0);
    c.size = 50.0;
    QVERIFY(inkOf(paint(c)).count > 100);
}

void TestNetMarkers::keptContentsHoldOnlyTheFile_data()
{
    // The store keeps every symbol file for the process's life: what it
    // keeps must be the file, not the most a symbol file may hold.
    QTest::addColumn<QString>("path"); // empty: a file written here
    QTest::newRow("file") << QString();
    QTest::newRow("embedded symbol") << QStringLiteral(":/iconsNetSymbols/svg VORN/network_symbols/ac.svg");
}

void TestNetMarkers::keptContentsHoldOnlyTheFile()
{
    QFETCH(QString, path);
    QByteArray expected = barSvg;
    if (path.isEmpty()) {
        path = m_dir.filePath(QStringLiteral("kept.svg"));
        QVERIFY(writeFile(path, barSvg));
    } else {
        QFile embedded(path);
        QVERIFY(embedded.open(QIODevice::ReadOnly));
        expected = embedded.readAll();
        QVERIFY(!expected.isEmpty());
    }
    const std::pair<QByteArray, bool> read = loadSvgFile(path);
    QVERIFY(read.second);
    QCOMPARE(read.first, expected);
    QVERIFY2(read.first.capacity() <= read.first.size() + 64,
             qPrintable(QStringLiteral("%1 bytes held for %2").arg(read.first.capacity()).arg(read.first.size())));
}

void TestNetMarkers::unparsableSvg()
{
    const QString path = m_dir.filePath(QStringLiteral("broken.svg"));
    QVERIFY(writeFile(path, QByteArrayLiteral("this is not svg")));
    LogCapture log;
    log.ignore(QString()); // the SVG parser's own complaint varies
    NetSVGMarker marker;
    QVERIFY(!marker.setSymbol(path));
    QCOMPARE(marker.symbolFile, path);
    QCOMPARE(marker.boundingRect(), QRectF(0, 0, 50, 50));
    marker.position = QPointF(50.0, 50.0);
    marker.size = 50.0;
    QCOMPARE(inkOf(paint(marker)).count, 0);
}

void TestNetMarkers::notARegularSvgFile_data()
{
    // What a symbol table may name besides an SVG file: nothing of it is read
    // (a named pipe without a writer would block the open for ever, a huge
    // file would be read whole into memory) and nothing is kept.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // "dir", "fifo" or "huge"
    QTest::newRow("folder") << "folder.svg" << "dir";
    QTest::newRow("named pipe") << "pipe.svg" << "fifo";
    QTest::newRow("larger than any symbol") << "huge.svg" << "huge";
}

void TestNetMarkers::notARegularSvgFile()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    const QString path = m_dir.filePath(name);
    if (kind == QLatin1String("dir")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        // Sparse: takes no room on the disk.
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(qint64(1) << 30));
    }
    LogCapture log;
    NetSVGMarker marker;
    QVERIFY(!marker.setSymbol(path));
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("error: cannot open file ") + path), 1);
    QCOMPARE(NetSVGStore.entries.count(path), size_t(0));
    marker.position = QPointF(50.0, 50.0);
    marker.size = 50.0;
    QCOMPARE(inkOf(paint(marker)).count, 0);
}

QTEST_MAIN(TestNetMarkers)
#include "tst_netmarkers.moc"
