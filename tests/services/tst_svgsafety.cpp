// Drawings made self-contained before a renderer sees them: every way an
// SVG names something outside itself is left out (or the drawing refused),
// what it may keep stays, and the bundled drawings come out drawing exactly
// as before.  Nothing here hands hostile bytes to a renderer: what comes
// out must not even name the outside file.

#include "services/fileaccess.h"
#include "services/picturebound.h"
#include "services/svgsafety.h"

#include "fakepictures.h"

#include <QDirIterator>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

namespace {

// The outside file every hostile row names.
const QString kOutside = QStringLiteral("/nonexistent/outside-picture");

QByteArray svgAround(const QString &body, const QString &prolog = QString())
{
    return (prolog
            + QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
                             " width=\"20\" height=\"20\">")
            + body + QStringLiteral("<rect width=\"10\" height=\"10\" fill=\"red\"/></svg>"))
        .toUtf8();
}

QImage rendered(const QByteArray &bytes)
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(bytes);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

} // namespace

class TestSvgSafety : public QObject
{
    Q_OBJECT

private slots:
    void outsideReferences_data();
    void outsideReferences();
    void keptReferences_data();
    void keptReferences();
    void otherPictures_data();
    void otherPictures();
    void bundledDrawingsUnchanged_data();
    void bundledDrawingsUnchanged();
    void dropToldForTheFile();
    void heldPictureLeftOutAndTold_data();
    void heldPictureLeftOutAndTold();
    void heldPictureWithinTheBoundKept_data();
    void heldPictureWithinTheBoundKept();
    void drawingsInsideDrawings_data();
    void drawingsInsideDrawings();
};

// Each way a drawing can name an outside file: the file's name is gone from
// what a renderer gets, and the drop is said.
void TestSvgSafety::outsideReferences_data()
{
    QTest::addColumn<QByteArray>("svg");
    QTest::addColumn<bool>("refused");
    const QString o = kOutside;
    struct Row
    {
        const char *name;
        QString body;
        QString prolog;
        bool refused;
    };
    const Row rows[] = {
        {"image by xlink:href", QStringLiteral("<image width=\"5\" height=\"5\" xlink:href=\"%1\"/>").arg(o), {}, false},
        {"image by href", QStringLiteral("<image width=\"5\" height=\"5\" href=\"%1\"/>").arg(o), {}, false},
        {"image by file URL", QStringLiteral("<image width=\"5\" height=\"5\" xlink:href=\"file://%1\"/>").arg(o), {}, false},
        {"image by a fragment-like name", QStringLiteral("<image width=\"5\" height=\"5\" xlink:href=\"#%1\"/>").arg(o), {}, false},
        {"image under another prefix", QStringLiteral("<svg:image xmlns:svg=\"http://www.w3.org/2000/svg\" width=\"5\" height=\"5\" xlink:href=\"%1\"/>").arg(o), {}, false},
        {"image inside a group", QStringLiteral("<g><g><image width=\"5\" height=\"5\" xlink:href=\"%1\"><title>t</title></image></g></g>").arg(o), {}, false},
        {"use of another file", QStringLiteral("<use xlink:href=\"%1#shape\"/>").arg(o), {}, false},
        {"filter image", QStringLiteral("<filter id=\"f\"><feImage xlink:href=\"%1\"/></filter>").arg(o), {}, false},
        {"gradient from another file", QStringLiteral("<linearGradient id=\"g\" xlink:href=\"%1#g\"/>").arg(o), {}, false},
        {"link", QStringLiteral("<a xlink:href=\"%1\"><circle r=\"3\"/></a>").arg(o), {}, false},
        {"style sheet instruction", QString(), QStringLiteral("<?xml-stylesheet type=\"text/css\" href=\"%1\"?>").arg(o), false},
        {"style importing a sheet", QStringLiteral("<style>@import url(%1);</style>").arg(o), {}, false},
        {"href of the document type's defaults",
         QStringLiteral("<image width=\"5\" height=\"5\"/>"),
         QStringLiteral("<!DOCTYPE svg [<!ATTLIST image xlink:href CDATA \"%1\">]>").arg(o), false},
        {"href from an internal entity",
         QStringLiteral("<image width=\"5\" height=\"5\" xlink:href=\"&pic;\"/>"),
         QStringLiteral("<!DOCTYPE svg [<!ENTITY pic \"%1\">]>").arg(o), false},
        {"external entity",
         QStringLiteral("<text>&ext;</text>"),
         QStringLiteral("<!DOCTYPE svg [<!ENTITY ext SYSTEM \"%1\">]>").arg(o), true},
        {"external entity never used",
         QString(),
         QStringLiteral("<!DOCTYPE svg [<!ENTITY ext PUBLIC \"-//x\" \"%1\">]>").arg(o), true},
    };
    for (const Row &r : rows)
        QTest::newRow(r.name) << svgAround(r.body, r.prolog) << r.refused;
    // Broken off after an image: the renderer acts on the start.
    QTest::newRow("broken after an image")
        << QStringLiteral("<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\"><image xlink:href=\"%1\"/><g>").arg(o).toUtf8()
        << true;
    QTest::newRow("compressed") << QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8) + kOutside.toUtf8() << true;
}

void TestSvgSafety::outsideReferences()
{
    QFETCH(QByteArray, svg);
    QFETCH(bool, refused);
    const SvgCleaning c = cleanSvg(svg);
    QVERIFY2(!c.bytes.contains("outside-picture"), c.bytes.constData());
    QVERIFY(!c.dropped.isEmpty());
    QCOMPARE(c.refused, refused);
    QVERIFY(c.drawing);
    QVERIFY(!c.bytes.contains("DOCTYPE") && !c.bytes.contains("<?xml-stylesheet"));
    if (!refused) {
        // What stays draws: the red square of every row.
        QSvgRenderer renderer(c.bytes);
        QVERIFY2(renderer.isValid(), c.bytes.constData());
        QCOMPARE(rendered(c.bytes).pixelColor(2, 2), QColor(Qt::red));
    }
}

// What names nothing outside stays as it is written.
void TestSvgSafety::keptReferences_data()
{
    QTest::addColumn<QByteArray>("svg");
    QTest::addColumn<QByteArray>("kept");
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    const QString data = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    QTest::newRow("image from a data URI")
        << svgAround(QStringLiteral("<image width=\"5\" height=\"5\" xlink:href=\"%1\"/>").arg(data)) << data.toUtf8();
    QTest::newRow("use of a shape of the drawing")
        << svgAround(QStringLiteral("<defs><circle id=\"c\" r=\"2\"/></defs><use xlink:href=\"#c\"/>"))
        << QByteArray("xlink:href=\"#c\"");
    QTest::newRow("gradient from a gradient of the drawing")
        << svgAround(QStringLiteral("<linearGradient id=\"a\"/><linearGradient id=\"b\" xlink:href=\"#a\"/>"))
        << QByteArray("xlink:href=\"#a\"");
    QTest::newRow("internal entity in text")
        << svgAround(QStringLiteral("<text>&w;</text>"), QStringLiteral("<!DOCTYPE svg [<!ENTITY w \"words\">]>"))
        << QByteArray("<text>words</text>");
    QTest::newRow("style without import")
        << svgAround(QStringLiteral("<style>rect { stroke: blue; }</style>")) << QByteArray("rect { stroke: blue; }");
    QTest::newRow("character data")
        << svgAround(QStringLiteral("<text><![CDATA[a < b]]></text>")) << QByteArray("<![CDATA[a < b]]>");
}

void TestSvgSafety::keptReferences()
{
    QFETCH(QByteArray, svg);
    QFETCH(QByteArray, kept);
    const SvgCleaning c = cleanSvg(svg);
    QVERIFY2(c.dropped.isEmpty(), qPrintable(c.dropped.join('\n')));
    QVERIFY(!c.refused);
    QVERIFY2(c.bytes.contains(kept), c.bytes.constData());
}

// Pictures of other formats, and bytes that are no XML, pass unchanged.
void TestSvgSafety::otherPictures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    for (const char *format : {"png", "jpg", "bmp", "gif", "tif", "ico"}) {
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::green);
        const QByteArray bytes = encodedPicture(image, format);
        if (!bytes.isEmpty())
            QTest::newRow(format) << bytes;
    }
    QTest::newRow("text") << QByteArray("not a picture at all");
    QTest::newRow("empty") << QByteArray();
}

void TestSvgSafety::otherPictures()
{
    QFETCH(QByteArray, bytes);
    const SvgCleaning c = cleanSvg(bytes);
    QVERIFY(!c.drawing);
    QVERIFY(c.dropped.isEmpty());
    QCOMPARE(c.bytes, bytes);
}

// Every drawing built into the program draws the same after the pass.
void TestSvgSafety::bundledDrawingsUnchanged_data()
{
    QTest::addColumn<QString>("path");
    QDirIterator it(QStringLiteral(":/"), {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.startsWith(QLatin1String(":/qt-project.org")))
            QTest::newRow(qPrintable(path)) << path;
    }
}

void TestSvgSafety::bundledDrawingsUnchanged()
{
    QFETCH(QString, path);
    QByteArray bytes;
    QVERIFY(readWholeFile(path, bytes));
    const SvgCleaning c = cleanSvg(bytes);
    QVERIFY2(c.dropped.isEmpty(), qPrintable(c.dropped.join('\n')));
    QVERIFY(c.drawing);
    QCOMPARE(QSvgRenderer(c.bytes).defaultSize(), QSvgRenderer(bytes).defaultSize());
    QCOMPARE(rendered(c.bytes), rendered(bytes));
}

// The drop is told for the file: in the list after an opening while one is
// read, and the drawing's own parts stay.
void TestSvgSafety::dropToldForTheFile()
{
    const QByteArray svg = svgAround(QStringLiteral("<image width=\"5\" height=\"5\" xlink:href=\"%1\"/>").arg(kOutside));
    UnreadableFilesRecorder recorder;
    const QByteArray out = selfContainedPicture(svg, QStringLiteral("/ws/symbols/valve.svg"));
    QVERIFY(!out.contains("outside-picture"));
    QVERIFY(out.contains("<rect"));
    const std::vector<UnreadableFile> files = recorder.files();
    QCOMPARE(files.size(), size_t(1));
    QCOMPARE(files[0].file, QStringLiteral("/ws/symbols/valve.svg"));
    QVERIFY2(files[0].reason.contains(kOutside) && files[0].reason.contains(QLatin1String("not read")),
             qPrintable(files[0].reason));
}

// A picture a drawing holds in a "data:" URI, in every container, claiming
// a size past the bound or holding one behind a directory that claims less,
// whatever the URI says it is; drawings inside drawings; pictures each within
// the bound but past it together; a "data" reference the renderer would take
// for a file name; one it would not decode.  The picture is left out with
// its <image> before any reader sees it, the drawing keeps the rest, and the
// file is told with the reason.
void TestSvgSafety::heldPictureLeftOutAndTold_data()
{
    QTest::addColumn<QByteArray>("svg");
    QTest::addColumn<QByteArray>("inside");
    QTest::addColumn<QString>("words");
    for (const ClaimingPicture &p : claimingPictures()) {
        const QString words = QStringLiteral("holding a picture that is too large to be drawn: ") + p.claimed;
        QTest::addRow("%s", p.name) << svgHolding(p.bytes, "image/" + QByteArray(p.format)) << p.bytes << words;
        QTest::addRow("%s, said to be a PNG", p.name) << svgHolding(p.bytes, "image/png") << p.bytes << words;
    }
    const QByteArray png = pngClaiming(20000, 20000);
    QTest::addRow("drawing holding a drawing holding a PNG")
        << svgHolding(svgHolding(png), "image/svg+xml") << png
        << QStringLiteral("inside <image>: <image> holding a picture that is too large to be drawn: 20000 x 20000");
    QByteArray deep = encodedPicture(smallPicture(), "png");
    for (int level = 0; level <= maxPictureDepth; ++level)
        deep = svgHolding(deep, "image/svg+xml");
    QTest::addRow("drawings nested too deep") << deep << QByteArray() << QStringLiteral("deeper than is read");
    const QByteArray atBound = pngClaiming(8192, 8192);
    QByteArray two = svgHolding(atBound);
    two.replace("</svg>", "<image width=\"9\" height=\"9\" xlink:href=\"data:image/png;base64," + atBound.toBase64()
                              + "\"/></svg>");
    QTest::addRow("two pictures past the bound together")
        << two << QByteArray() << QStringLiteral("is too large to be drawn with the pictures before it: 8192 x 8192");
    QTest::addRow("a drawing at the bound holding a picture at the bound")
        << svgHolding(svgHolding(atBound, "image/png", "width=\"8192\" height=\"8192\""), "image/svg+xml")
        << QByteArray() << QStringLiteral("is too large to be drawn with the pictures it holds: 8192 x 8192");
    QByteArray capitals = svgHolding(encodedPicture(smallPicture(), "png"));
    capitals.replace("\"data:", "\"DATA:");
    QTest::addRow("DATA: in capitals, a file name to the renderer")
        << capitals << QByteArray() << QStringLiteral("<image> naming \"DATA:image/png;base64,");
    QByteArray plain = svgHolding(encodedPicture(smallPicture(), "png"));
    plain.replace(";base64,", ",");
    QTest::addRow("not in base64") << plain << QByteArray() << QStringLiteral("not in base64");
    // Each format Qt writes whose size is not read before it is decoded.
    const QList<QByteArray> sized{"png", "jpeg", "jpg", "gif", "bmp", "ico", "cur", "pbm", "pgm", "ppm", "svg", "tif",
                                  "tiff"};
    for (const QByteArray &format : QImageWriter::supportedImageFormats()) {
        const QByteArray bytes = sized.contains(format) ? QByteArray() : encodedPicture(smallPicture(), format);
        if (!bytes.isEmpty())
            QTest::addRow("%s, whose size is not read", format.constData())
                << svgHolding(bytes, "image/" + format) << bytes
                << QStringLiteral("whose size cannot be read before it is decoded");
    }
}

void TestSvgSafety::heldPictureLeftOutAndTold()
{
    QFETCH(QByteArray, svg);
    QFETCH(QByteArray, inside);
    QFETCH(QString, words);
    const SvgCleaning c = cleanSvg(svg);
    QVERIFY(c.drawing);
    QVERIFY(!c.refused);
    QVERIFY2(c.dropped.filter(words).size() == 1, qPrintable(c.dropped.join('\n')));
    if (!inside.isEmpty())
        QVERIFY(!c.bytes.contains(inside.toBase64().left(64)));
    QCOMPARE(rendered(c.bytes).pixelColor(2, 2), QColor(Qt::red));
    UnreadableFilesRecorder recorder;
    selfContainedPicture(svg, QStringLiteral("/ws/symbols/held.svg"));
    const std::vector<UnreadableFile> files = recorder.files();
    QCOMPARE(files.size(), size_t(1));
    QCOMPARE(files[0].file, QStringLiteral("/ws/symbols/held.svg"));
    QVERIFY2(files[0].reason.contains(words), qPrintable(files[0].reason));
}

// A picture within the bound stays, in every container the drawing may hold,
// and is drawn.
void TestSvgSafety::heldPictureWithinTheBoundKept_data()
{
    QTest::addColumn<QByteArray>("svg");
    QImage blue(8, 8, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    for (const char *format : {"png", "jpeg", "bmp", "ico", "ppm", "tiff"})
        QTest::addRow("%s", format) << svgHolding(encodedPicture(blue, format), "image/" + QByteArray(format));
    QTest::addRow("gif") << svgHolding(gifClaiming(1, 1, 1, 1), "image/gif");
    QTest::addRow("drawing")
        << svgHolding("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><rect width=\"8\" "
                      "height=\"8\" fill=\"blue\"/></svg>",
                      "image/svg+xml");
}

void TestSvgSafety::heldPictureWithinTheBoundKept()
{
    QFETCH(QByteArray, svg);
    const SvgCleaning c = cleanSvg(svg);
    QVERIFY2(c.dropped.isEmpty(), qPrintable(c.dropped.join('\n')));
    QVERIFY(c.bytes.contains(";base64,"));
    // The picture covers the drawing beside the red square.
    QCOMPARE(rendered(c.bytes).pixelColor(30, 30).alpha(), 255);
    QVERIFY(rendered(c.bytes).pixelColor(30, 30) != QColor(Qt::red));
}

// Drawings held inside drawings, the deepest holding a PNG: each level
// counts once, whether the outermost drawing is cleaned itself or examined
// as a picture file is.  Drawings nested up to maxPictureDepth deep are
// kept whole; one inside maxPictureDepth drawings is left out, told with
// that depth.
void TestSvgSafety::drawingsInsideDrawings_data()
{
    QTest::addColumn<int>("drawings");
    QTest::addColumn<bool>("examined");
    for (int drawings = 1; drawings <= maxPictureDepth + 1; ++drawings)
        for (const bool examined : {false, true})
            QTest::addRow("%d drawings, %s", drawings, examined ? "examined as a picture file" : "cleaned")
                << drawings << examined;
}

void TestSvgSafety::drawingsInsideDrawings()
{
    QFETCH(int, drawings);
    QFETCH(bool, examined);
    const QByteArray png = encodedPicture(smallPicture(), "png");
    QByteArray svg = png;
    for (int level = 0; level < drawings; ++level)
        svg = svgHolding(svg, level == 0 ? "image/png" : "image/svg+xml");
    QStringList dropped;
    QByteArray bytes;
    if (examined) {
        const PictureExam exam = examinePicture(svg, QStringLiteral("/ws/deep.svg"));
        QVERIFY2(exam.check.readable(), qPrintable(exam.check.words));
        dropped = exam.dropped;
        bytes = exam.bytes;
    } else {
        const SvgCleaning c = cleanSvg(svg);
        dropped = c.dropped;
        bytes = c.bytes;
    }
    if (drawings <= maxPictureDepth) {
        QVERIFY2(dropped.isEmpty(), qPrintable(dropped.join('\n')));
        QVERIFY(bytes.contains(";base64,"));
    } else {
        QVERIFY2(dropped.filter(QStringLiteral("is a drawing inside %1 drawings, deeper than is read").arg(maxPictureDepth))
                         .size() == 1,
                 qPrintable(dropped.join('\n')));
    }
}

QTEST_MAIN(TestSvgSafety)
#include "tst_svgsafety.moc"
