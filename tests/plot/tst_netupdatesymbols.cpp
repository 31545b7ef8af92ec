// Labels, arrows, SVG symbols and text boxes of the update engine: the label
// text and look, the symbol file of an element, the arrows' turn and place,
// the items a rebuild renews, and the text boxes by zoom level with their
// figures.

#include "logcapture.h"
#include "testfiles.h"
#include "viewfixture.h"

#include "loading/openworkspace.h"
#include "loading/tarvoworkspace.h"
#include "model/keys.h"
#include "plot/netmarker.h"
#include "plot/netsvgmarker.h"
#include "services/fileaccess.h"
#include "services/picturebound.h"
#include "services/tarvogeneralprops.h"
#include "services/units.h"

#include <qwt_plot_marker.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {

element elementOf(const QStringList &props)
{
    element e;
    for (const QString &p : props) {
        const int eq = p.indexOf(QLatin1Char('='));
        e[p.left(eq)] = p.mid(eq + 1);
    }
    return e;
}

// A PNG of the given size in `dir`; its path.
QString writeImage(const QString &dir, const QString &name, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString path = dir + QLatin1Char('/') + name;
    if (!image.save(path))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The text box B1 at (50, 50) with these further properties.
const element &addBox(ViewFixture &f, const QStringList &props)
{
    element box = elementOf(props);
    box[keyName] = QStringLiteral("B1");
    box[keyType] = QStringLiteral("tBox");
    box[keyX] = QStringLiteral("50");
    box[keyY] = QStringLiteral("50");
    f.data.tBoxes.erase(QStringLiteral("B1"));
    f.data.tBoxes.insertUnique(QStringLiteral("B1"), box);
    return f.data.tBoxes.at(QStringLiteral("B1"));
}

// Shows `height` plot units on the left axis.
void setVisibleHeight(ViewFixture &f, double height)
{
    f.control->netPlot()->plot->setAxisScale(QwtPlot::yLeft, 0.0, height);
    f.control->netPlot()->plot->updateAxes();
}

QwtPlotMarker *boxMarker(ViewFixture &f)
{
    const PlotItemRecord *r = f.items().find(QStringLiteral("B1"));
    return r ? r->symbol : nullptr;
}

// Pixels of the canvas drawn in pure red (the figure files' colour) after a
// replot.
int redPixelsOnCanvas(QwtPlot *plot)
{
    plot->replot();
    const QImage shot = plot->canvas()->grab().toImage();
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            red += shot.pixelColor(x, y) == QColor(Qt::red);
    return red;
}

// The size a box's figure is drawn at: the symbol's size, or its picture's
// where it has none.
QSize figureSize(const QwtPlotMarker *marker)
{
    const QwtSymbol *symbol = marker->symbol();
    if (!symbol || symbol->style() != QwtSymbol::Pixmap)
        return QSize(-1, -1);
    return symbol->size().isValid() ? symbol->size() : symbol->pixmap().size();
}

// A drawing of 64 x 64 holding `picture` in a "data:" URI (and, with
// `misplaced`, a circle inside a rectangle, which the SVG reader warns of
// each time it parses the drawing), written as `name` in `dir`; its path.
QString writeDrawingHolding(const QString &dir, const QString &name, const QByteArray &picture, bool misplaced = false)
{
    const QString path = dir + QLatin1Char('/') + name;
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                           "width=\"64\" height=\"64\">"
                           + QByteArray(misplaced ? "<rect width=\"4\" height=\"4\"><circle r=\"2\"/></rect>" : "")
                           + "<image width=\"64\" height=\"64\" xlink:href=\"data:image/png;base64,"
                           + picture.toBase64() + "\"/></svg>";
    if (!writeFile(path, svg))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A PNG of `w` x `h` red pixels.
QByteArray redPng(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

} // namespace

class TestNetUpdateSymbols : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        tarvoGeneralProps::registerDefaults();
        initUnitTables();
    }

    void labelText_data();
    void labelText();
    void layoutNamingFiles_data();
    void layoutNamingFiles();
    void noLabelLeavesTextAlone();
    void labelLook_data();
    void labelLook();
    void symbolFile_data();
    void symbolFile();
    void arrows_data();
    void arrows();
    void edgeSymbolsAndLabels();
    void rebuildRenewsItemsInPlace();
    void drawingOrder();
    void buildMask();
    void nodeLabels();
    void textBoxByZoom_data();
    void textBoxByZoom();
    void textBoxAfterZoom();
    void figureSizeFromProperties();
    void figureBackAfterLayerShown();
    void labelInsideItsBackground();
    void figureFileRelativeToWorkingDirectory();
    void unreadableFigure();
    void figureDecodedOnce_data();
    void figureDecodedOnce();
    void figureDecodingBudget();
    void drawingsPayForThePicturesTheyHold();
    void drawingParsedOnce();
    void figureKeptAtMostItsOwnSize_data();
    void figureKeptAtMostItsOwnSize();
    void figureNotReadListed_data();
    void figureNotReadListed();
    void drawingSharpWhenGrown();
    void figureDrawnSizeBound_data();
    void figureDrawnSizeBound();
    void characteristicsWindowGrabbed();
    void characteristicsWindowOpenedOnRequest();
    void textBoxTexts_data();
    void textBoxTexts();
    void demoTextBoxes_data();
    void demoTextBoxes();
};

// Columns: the contents of the type key's template, the element, the label
// mode and the label text expected.
void TestNetUpdateSymbols::labelText_data()
{
    QTest::addColumn<QString>("contents");
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QString>("labelMode");
    QTest::addColumn<QString>("expected");

    const QString sel = QStringLiteral("selected properties");
    // A property without value drops its own line only; p keeps its unit.
    QTest::newRow("name, p, q without q")
        << "(name;<br/>;p;<br/>;q)" << QStringList{"name=N9", "p=50"} << sel << "N9<br />50 bar";
    QTest::newRow("missing property between others")
        << "(name;<br/>;q;<br/>;p)" << QStringList{"name=N9", "p=50"} << sel << "N9<br />50 bar";
    // The unit "1" is written in brackets.
    QTest::newRow("unit 1") << "(z)" << QStringList{"z=0.9"} << sel << "0.9 [1]";
    // A value is converted into the convention unit.
    QTest::newRow("gauge pressure") << "(pset)" << QStringList{"pset=50"} << sel
                                    << "48.98675 barg";
    QTest::newRow("no unit") << "(note)" << QStringList{"note=abc"} << sel << "abc";
    // A value that merely contains the words stays.
    QTest::newRow("value containing not found")
        << "(name;<br/>;note)" << QStringList{"name=N9", "note=file not found"} << sel
        << "N9<br />file not found";
    // Parts with a quote, blank, "=" or "<" are copied.
    QTest::newRow("literal parts") << "(a=b;<br />;x y;\"q\")" << QStringList{} << sel
                                   << "a=b<br />x y\"q\"";
    QTest::newRow("literal before a missing property on one line")
        << "(name;<br/>;Flow: ;q)" << QStringList{"name=N9"} << sel << "N9";
    QTest::newRow("comma entity") << "(\"a&#44;b\")" << QStringList{} << sel << "\"a,b\"";
    QTest::newRow("empty lines dropped") << "(<br/>;<br/>;name;<br/>)" << QStringList{"name=N9"}
                                         << sel << "N9";
    QTest::newRow("any enclosing characters") << "[name]" << QStringList{"name=N9"} << sel << "N9";
    QTest::newRow("name only") << "(p)" << QStringList{"name=N9", "p=50"} << "Name Only" << "N9";
    QTest::newRow("name only with vis.prop")
        << "(p)" << QStringList{"name=N9", "type=c", "vis.prop=(type)"} << "name only" << "c";
    QTest::newRow("vis.prop replaces the template")
        << "(name)" << QStringList{"name=N9", "p=50", "vis.prop=(p)"} << sel << "50 bar";
    // The contents come from the type key, not from "vis.template".
    QTest::newRow("contents of the type key")
        << "(name)" << QStringList{"name=N9", "p=50", "vis.template=t2"} << sel << "N9";
    QTest::newRow("no contents") << "" << QStringList{"name=N9"} << sel << "";
    // Values are text inside the label's markup: escaped, their own line
    // breaks kept; the layout's markup stays as the settings give it.
    QTest::newRow("value naming a picture")
        << "(name;<br/>;note)" << QStringList{"name=N9", "note=<img src='/x/pic'>"} << sel
        << "N9<br />&lt;img src='/x/pic'&gt;";
    QTest::newRow("value with markup and ampersand")
        << "(note)" << QStringList{"note=<b>a & b</b>"} << sel << "&lt;b&gt;a &amp; b&lt;/b&gt;";
    QTest::newRow("value with line breaks")
        << "(note;<br/>;name)" << QStringList{"name=N9", "note=a<br/>b<br />c"} << sel
        << "a<br />b<br />c<br />N9";
    QTest::newRow("name with markup") << "(name)" << QStringList{"name=<i>N9</i>"} << sel
                                      << "&lt;i&gt;N9&lt;/i&gt;";
    QTest::newRow("settings' bold markup stays")
        << "(<b>;name;</b>)" << QStringList{"name=N9"} << sel << "<b>N9</b>";
    QTest::newRow("settings' font markup stays")
        << "(<font color=\"#aa0000\">;name;</font>;<br />;p)" << QStringList{"name=N9", "p=50"} << sel
        << "<font color=\"#aa0000\">N9</font><br />50 bar";
}

void TestNetUpdateSymbols::labelText()
{
    QFETCH(QString, contents);
    QFETCH(QStringList, props);
    QFETCH(QString, labelMode);
    QFETCH(QString, expected);

    ViewFixture f;
    f.settings().templateContents[QStringLiteral("n")] = contents;
    f.settings().templateContents[QStringLiteral("t2")] = QStringLiteral("(p)");
    QwtText text;
    f.engine().makeLabel(elementOf(props), QStringLiteral("n"), text, labelMode, 9, Qt::black);
    QCOMPARE(text.text(), expected);
}

// A label layout (settings or "vis.prop") with markup that names a file:
// the label keeps its text, and nothing in it names the file any more.
void TestNetUpdateSymbols::layoutNamingFiles_data()
{
    QTest::addColumn<QString>("visProp");
    QTest::addColumn<bool>("textKept"); // the markup's text part is shown
    QTest::newRow("picture") << "(name;<img src='/x/pic'>)" << true;
    QTest::newRow("picture in upper case") << "(name;<IMG SRC=\"/x/pic\">)" << true;
    QTest::newRow("table background") << "(<table background='/x/pic'><tr><td>;name;</td></tr></table>)" << true;
    QTest::newRow("background image style") << "(<p style='background-image:url(/x/pic)'>;name;</p>)" << true;
    QTest::newRow("style sheet import") << "(<style>@import url(/x/pic);</style>;name)" << true;
    QTest::newRow("style sheet background") << "(<style>body { background-image: url(/x/pic) }</style>;name)" << true;
    // The text parser takes what follows an unclosed <link> for the head.
    QTest::newRow("linked style sheet") << "(<link rel='stylesheet' href='/x/pic'>;name)" << false;
}

void TestNetUpdateSymbols::layoutNamingFiles()
{
    QFETCH(QString, visProp);
    QFETCH(bool, textKept);
    ViewFixture f;
    f.settings().templateContents[QStringLiteral("n")] = QStringLiteral("(name)");
    QwtText text;
    f.engine().makeLabel(elementOf({"name=N9", "vis.prop=" + visProp}), QStringLiteral("n"), text,
                         QStringLiteral("selected properties"), 9, Qt::black);
    QVERIFY2(!text.text().contains(QLatin1String("/x/pic")), qPrintable(text.text()));
    QVERIFY2(!textKept || text.text().contains(QLatin1String("N9")), qPrintable(text.text()));
}

void TestNetUpdateSymbols::noLabelLeavesTextAlone()
{
    ViewFixture f;
    f.settings().templateContents[QStringLiteral("n")] = QStringLiteral("(name)");
    QwtText text(QStringLiteral("kept"));
    text.setColor(Qt::green);
    f.engine().makeLabel(elementOf({"name=N9"}), QStringLiteral("n"), text,
                         QStringLiteral("No Label"), 9, Qt::black);
    QCOMPARE(text.text(), QStringLiteral("kept"));
    QCOMPARE(text.color(), QColor(Qt::green));
}

// Columns: template entries of "n" and "t2" ("map:key=value"), the element,
// then the colour, font family and size, background and border expected
// (an invalid colour: none).
void TestNetUpdateSymbols::labelLook_data()
{
    QTest::addColumn<QStringList>("templates");
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("border");

    const QColor none;
    QTest::newRow("defaults") << QStringList{} << QStringList{} << QColor(Qt::darkRed) << "Arial"
                              << 9 << none << none;
    QTest::newRow("template colour and font")
        << QStringList{"color:n=#00ff00", "font:n=Courier,11,-1,5,50,0,0,0,0,0"} << QStringList{}
        << QColor(0, 255, 0) << "Courier" << 11 << none << none;
    QTest::newRow("vis.template chooses the template")
        << QStringList{"color:n=#00ff00", "color:t2=#0000ff"} << QStringList{"vis.template=t2"}
        << QColor(0, 0, 255) << "Arial" << 9 << none << none;
    QTest::newRow("element's font and colour")
        << QStringList{"color:n=#00ff00", "font:n=Courier,11,-1,5,50,0,0,0,0,0"}
        << QStringList{"vis.font=Times&#44;13&#44;-1&#44;5&#44;50&#44;0&#44;0&#44;0&#44;0&#44;0",
                       "vis.color=red"}
        << QColor(Qt::red) << "Times" << 13 << none << none;
    QTest::newRow("template background and border with alphas")
        << QStringList{"bgr:n=yellow", "bgrAlpha:n=100", "bord:n=blue", "bordAlpha:n=50"}
        << QStringList{} << QColor(Qt::darkRed) << "Arial" << 9 << QColor(255, 255, 0, 100)
        << QColor(0, 0, 255, 50);
    QTest::newRow("element's background and border")
        << QStringList{"bgr:n=yellow", "bgrAlpha:n=100", "bord:n=blue", "bordAlpha:n=50"}
        << QStringList{"vis.bgr-color=white", "vis.bgr-alpha=20", "vis.bord-color=black",
                       "vis.bord-alpha="}
        << QColor(Qt::darkRed) << "Arial" << 9 << QColor(255, 255, 255, 20)
        << QColor(0, 0, 0, 255);
    QTest::newRow("alpha beyond 255 is opaque")
        << QStringList{"bgr:n=yellow", "bgrAlpha:n=900"} << QStringList{} << QColor(Qt::darkRed)
        << "Arial" << 9 << QColor(255, 255, 0, 255) << none;
}

void TestNetUpdateSymbols::labelLook()
{
    QFETCH(QStringList, templates);
    QFETCH(QStringList, props);
    QFETCH(QColor, color);
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    QFETCH(QColor, background);
    QFETCH(QColor, border);

    ViewFixture f;
    PlotSettings &s = f.settings();
    s.templateContents[QStringLiteral("n")] = QStringLiteral("(name)");
    const std::map<QString, PlotSettings::TemplateTexts *> maps = {
        {"color", &s.templateColor},    {"font", &s.templateFont},
        {"bgr", &s.templateBgrColor},   {"bgrAlpha", &s.templateBgrAlpha},
        {"bord", &s.templateBordColor}, {"bordAlpha", &s.templateBordAlpha}};
    for (const QString &t : templates) {
        const int colon = t.indexOf(QLatin1Char(':'));
        const int eq = t.indexOf(QLatin1Char('='));
        (*maps.at(t.left(colon)))[t.mid(colon + 1, eq - colon - 1)] = t.mid(eq + 1);
    }
    element e = elementOf(props);
    e[keyName] = QStringLiteral("N9");

    QwtText text;
    f.engine().makeLabel(e, QStringLiteral("n"), text, QStringLiteral("selected properties"), 9,
                         Qt::darkRed);
    QCOMPARE(text.text(), QStringLiteral("N9"));
    QCOMPARE(text.color(), color);
    QCOMPARE(text.font().family(), family);
    QCOMPARE(text.font().pointSize(), pointSize);
    QCOMPARE(text.font().bold(), false);
    QCOMPARE(text.font().italic(), false);
    if (background.isValid()) {
        QCOMPARE(text.backgroundBrush().style(), Qt::SolidPattern);
        QCOMPARE(text.backgroundBrush().color(), background);
    } else {
        QCOMPARE(text.backgroundBrush().style(), Qt::NoBrush);
    }
    if (border.isValid())
        QCOMPARE(text.borderPen().color(), border);
    else
        QCOMPARE(text.borderPen().style(), Qt::NoPen);
    QCOMPARE(text.borderRadius(), 5.0);
    QCOMPARE(text.renderFlags(), int(Qt::AlignLeft));
}

// Columns: the element (with "type"), the template icon of "T1", the file
// expected (relative names lie among the embedded network symbols).
void TestNetUpdateSymbols::symbolFile_data()
{
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QString>("templateIcon");
    QTest::addColumn<QString>("expected");

    QTest::newRow("compressor in mode on") << QStringList{"type=c", "mode=on"} << "" << "c_on.svg";
    QTest::newRow("mode in capitals") << QStringList{"type=c", "mode=ON"} << "" << "c_on.svg";
    QTest::newRow("mode without variant") << QStringList{"type=c", "mode=xyz"} << "" << "c.svg";
    QTest::newRow("changed mode wins") << QStringList{"type=c", "mode=on", "act.mode=off"} << ""
                                       << "c_off.svg";
    // The mode is a scenario property of compressors: their state is not
    // asked.
    QTest::newRow("compressor state ignored") << QStringList{"type=c", "state=off"} << ""
                                              << "c.svg";
    QTest::newRow("valve by state") << QStringList{"type=v", "state=on"} << "" << "v_on.svg";
    QTest::newRow("changed type") << QStringList{"type=r", "act=v", "state=off"} << ""
                                  << "v_off.svg";
    QTest::newRow("no mode or state") << QStringList{"type=w"} << "" << "w.svg";
    // Files on disk never get a variant.
    QTest::newRow("vis.symbol on disk")
        << QStringList{"type=c", "mode=on", "vis.symbol=/opt/icons/c.svg"} << ""
        << "/opt/icons/c.svg";
    QTest::newRow("template icon on disk")
        << QStringList{"type=c", "mode=on", "vis.template=T1"} << "/opt/icons/k.svg"
        << "/opt/icons/k.svg";
    QTest::newRow("template without icon: the type's")
        << QStringList{"type=c", "mode=on", "vis.template=T1"} << "" << "c_on.svg";
    QTest::newRow("vis.symbol wins over the template")
        << QStringList{"type=c", "vis.symbol=/opt/icons/s.svg", "vis.template=T1"}
        << "/opt/icons/k.svg" << "/opt/icons/s.svg";
    QTest::newRow("embedded vis.symbol gets a variant")
        << QStringList{"type=c", "mode=bp",
                       "vis.symbol=:/iconsNetSymbols/svg VORN/network_symbols/r.svg"}
        << "" << "r_bp.svg";
}

void TestNetUpdateSymbols::symbolFile()
{
    QFETCH(QStringList, props);
    QFETCH(QString, templateIcon);
    QFETCH(QString, expected);

    ViewFixture f;
    f.settings().templateIcon[QStringLiteral("T1")] = templateIcon;
    const QString file = f.engine().symbolFile(elementOf(props));
    QCOMPARE(file, expected.startsWith(QLatin1Char('/')) ? expected : netSymbolIconPath + expected);
}

// Columns: the edge, its flow "M" (none: not set), the arrow's turn and
// position.
void TestNetUpdateSymbols::arrows_data()
{
    QTest::addColumn<QString>("edge");
    QTest::addColumn<QString>("flow");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QPointF>("position");

    // P1 runs from (0, 0) to (100, 0); V1 from (0, 100) to (0, 0); R1, a
    // regulator now a valve, from (0, 0) to (100, 100).
    QTest::newRow("pipe, flow along") << "P1" << "5" << 1 << QPointF(50, 0);
    QTest::newRow("pipe, flow against") << "P1" << "-5" << -1 << QPointF(50, 0);
    QTest::newRow("flow just above 1e-8") << "P1" << "2e-8" << 1 << QPointF(50, 0);
    QTest::newRow("flow within 1e-8") << "P1" << "1e-9" << 0 << QPointF(50, 0);
    QTest::newRow("flow within -1e-8") << "P1" << "-1e-9" << 0 << QPointF(50, 0);
    QTest::newRow("flow just below -1e-8") << "P1" << "-2e-8" << -1 << QPointF(50, 0);
    QTest::newRow("flow no number") << "P1" << "abc" << 0 << QPointF(50, 0);
    QTest::newRow("flow invalid") << "P1" << "-1e25" << 0 << QPointF(50, 0);
    // Keys ignore case: P1's mass flow "m" is its "M"; V1 has none.
    QTest::newRow("flow of the other case") << "P1" << "none" << 1 << QPointF(50, 0);
    QTest::newRow("no flow") << "V1" << "none" << 0 << QPointF(0, 75);
    QTest::newRow("valve a quarter from node 1") << "V1" << "1" << 1 << QPointF(0, 75);
    QTest::newRow("changed type") << "R1" << "-1" << -1 << QPointF(25, 25);
}

void TestNetUpdateSymbols::arrows()
{
    QFETCH(QString, edge);
    QFETCH(QString, flow);
    QFETCH(int, rotation);
    QFETCH(QPointF, position);

    ViewFixture f;
    element &e = f.data.edges.at(edge);
    if (flow != QLatin1String("none"))
        e[QStringLiteral("M")] = flow;
    f.engine().updateEdgeSymbols(e, false, 3);

    const PlotItemRecord *r = f.items().find(edge);
    QVERIFY(r && r->arrow);
    QCOMPARE(int(r->arrow->rotationMode), rotation);
    QCOMPARE(r->arrow->value(), position);
    const element &n1 = f.data.nodes.at(e.at(keyNode1));
    const element &n2 = f.data.nodes.at(e.at(keyNode2));
    QCOMPARE(r->arrow->endPoint1, QPointF(n1.at(keyX).toDouble(), n1.at(keyY).toDouble()));
    QCOMPARE(r->arrow->endPoint2, QPointF(n2.at(keyX).toDouble(), n2.at(keyY).toDouble()));
    QVERIFY(r->arrow->symbol());
    QCOMPARE(r->arrow->symbol()->size(), QSize(f.settings().arrowMag, f.settings().arrowMag));
}

void TestNetUpdateSymbols::edgeSymbolsAndLabels()
{
    // Without sub-network drawing nothing switches the member A|b on.
    ViewFixture f(addFixtureNetwork, 800, 600, false);
    PlotSettings &s = f.settings();
    s.templateContents[QStringLiteral("p")] = QStringLiteral("(name;<br/>;q)");
    s.templateContents[QStringLiteral("v")] = QStringLiteral("(\"valve \";name)");
    s.templateSize[QStringLiteral("v")] = 22;
    s.label_mode = QStringLiteral("selected properties");
    f.engine().updatePlot(true, 1, 4);

    // A pipe: label at its middle with z 200 and the pipe's template, an
    // arrow, no SVG symbol.
    const PlotItemRecord *p1 = f.items().find(QStringLiteral("P1"));
    QVERIFY(p1 && p1->label && p1->arrow);
    QVERIFY(!p1->svg);
    QCOMPARE(p1->label->value(), QPointF(50, 0));
    QCOMPARE(p1->label->z(), 200.0);
    QCOMPARE(p1->label->label().text(), QStringLiteral("P1<br />10 1000Nm^3/h"));
    QCOMPARE(p1->label->label().font().pointSize(), s.labelMag + 2);
    QCOMPARE(p1->label->label().color(), s.edgeLabelsColor);
    QVERIFY(!p1->label->isVisible());
    QVERIFY(!p1->arrow->isVisible());

    // A valve: an SVG symbol at its middle, turned along it, its template's
    // size, hidden.
    const PlotItemRecord *v1 = f.items().find(QStringLiteral("V1"));
    QVERIFY(v1 && v1->svg);
    QCOMPARE(v1->svg->symbolFile, netSymbolIconPath + QStringLiteral("v.svg"));
    QCOMPARE(v1->svg->position, QPointF(0, 50));
    QCOMPARE(v1->svg->size, 22.0);
    QCOMPARE(int(v1->svg->rotationMode), 1);
    QCOMPARE(v1->svg->endPoint1, QPointF(0, 100));
    QCOMPARE(v1->svg->endPoint2, QPointF(0, 0));
    QVERIFY(!v1->svg->isVisible());
    QCOMPARE(v1->label->label().text(), QStringLiteral("\"valve \"V1"));

    // A regulator changed into a valve is drawn as a valve.
    const PlotItemRecord *r1 = f.items().find(QStringLiteral("R1"));
    QVERIFY(r1 && r1->svg);
    QCOMPARE(r1->svg->symbolFile, netSymbolIconPath + QStringLiteral("v.svg"));
    QCOMPARE(r1->label->label().text(), QStringLiteral("\"valve \"R1"));

    // A compressor's symbol follows its mode when rebuilt.
    f.data.edges.at(QStringLiteral("C1"))[keyMode] = QStringLiteral("off");
    f.engine().updatePlot(false, 1, 1);
    QCOMPARE(f.items().find(QStringLiteral("C1"))->svg->symbolFile,
             netSymbolIconPath + QStringLiteral("c.svg"));
    f.engine().updatePlot(true, 1, 1);
    QCOMPARE(f.items().find(QStringLiteral("C1"))->svg->symbolFile,
             netSymbolIconPath + QStringLiteral("c_off.svg"));

    // Hidden edges get nothing.
    QVERIFY(!f.items().find(QStringLiteral("HID")));
    QVERIFY(!f.items().find(QStringLiteral("A|b")));
}

void TestNetUpdateSymbols::rebuildRenewsItemsInPlace()
{
    ViewFixture f;
    f.settings().templateContents[QStringLiteral("p")] = QStringLiteral("(name)");
    f.engine().updatePlot(true, 1, 4);

    PlotItemRecord *v1 = f.items().find(QStringLiteral("V1"));
    // (Labels and arrows are made when first asked for.)
    QwtPlotMarker *label = v1->label;
    NetMarker *arrow = v1->arrow;
    NetSVGMarker *svg = v1->svg;
    PlotItemRecord *n1 = f.items().find(QStringLiteral("N1"));
    QwtPlotMarker *nodeLabel = n1->label;
    const int itemCount = f.control->netPlot()->plot->itemList().size();
    label->setVisible(true);
    label->setValue(QPointF(-7, -7));
    arrow->setVisible(true);
    svg->setVisible(true);
    nodeLabel->setVisible(true);

    // A restyle keeps what is shown ...
    f.engine().updatePlot(false, 1, 1);
    QVERIFY(label->isVisible() && arrow->isVisible() && svg->isVisible());
    // ... a rebuild makes the same items new: hidden, at their places.
    f.settings().arrowMag = 17;
    f.engine().updatePlot(true, 1, 4);
    v1 = f.items().find(QStringLiteral("V1"));
    n1 = f.items().find(QStringLiteral("N1"));
    QCOMPARE(v1->label, label);
    QCOMPARE(v1->arrow, arrow);
    QCOMPARE(v1->svg, svg);
    QCOMPARE(n1->label, nodeLabel);
    QVERIFY(!label->isVisible() && !arrow->isVisible() && !svg->isVisible());
    QVERIFY(!nodeLabel->isVisible());
    QCOMPARE(label->value(), QPointF(0, 50));
    QCOMPARE(arrow->symbol()->size(), QSize(17, 17));
    QCOMPARE(f.control->netPlot()->plot->itemList().size(), itemCount);

    // An edge whose type is changed is rebuilt on every update.
    PlotItemRecord *r1 = f.items().find(QStringLiteral("R1"));
    r1->label->setVisible(true);
    r1->svg->setVisible(true);
    f.engine().updatePlot(false, 1, 1);
    QVERIFY(!r1->label->isVisible());
    QVERIFY(!r1->svg->isVisible());
}

// Items of equal z are drawn in the order they were attached: an edge's
// SVG symbol above the node symbols and the text boxes, also for items made
// by a later redraw.
void TestNetUpdateSymbols::drawingOrder()
{
    ViewFixture f;
    addBox(f, {"vis=on", "vis.prop=(name)"});
    f.data.edges.at(QStringLiteral("E1"))[keyType] = QStringLiteral("v");
    f.data.edges.at(QStringLiteral("V1"))[QStringLiteral("vis.layerhidden")] = QString();
    f.engine().updatePlot(true, 1, 1);
    QVERIFY(!f.items().find(QStringLiteral("V1")));
    f.data.edges.at(QStringLiteral("V1")).erase(QStringLiteral("vis.layerhidden"));
    f.engine().updatePlot(false, 1, 1);

    const QwtPlotItemList list = f.control->netPlot()->plot->itemList();
    auto indexOf = [&](QwtPlotItem *item) { return item ? list.indexOf(item) : -1; };
    const PlotItemRecord *n1 = f.items().find(QStringLiteral("N1"));
    const PlotItemRecord *v1 = f.items().find(QStringLiteral("V1"));
    const PlotItemRecord *e1 = f.items().find(QStringLiteral("E1"));
    const PlotItemRecord *box = f.items().find(QStringLiteral("B1"));
    QVERIFY(n1 && v1 && e1 && box && v1->svg && e1->svg);
    QVERIFY(indexOf(n1->symbol) < indexOf(box->symbol));
    QVERIFY(indexOf(box->symbol) < indexOf(e1->svg));
    QVERIFY(indexOf(box->symbol) < indexOf(v1->svg));
}

void TestNetUpdateSymbols::buildMask()
{
    ViewFixture f;
    NetUpdate &engine = f.engine();
    const element &v1 = f.data.edges.at(QStringLiteral("V1"));
    const element &n1 = f.data.nodes.at(QStringLiteral("N1"));
    auto has = [&](bool label, bool arrow, bool svg) {
        const PlotItemRecord *r = f.items().find(QStringLiteral("V1"));
        return r && r->curve && bool(r->label) == label && bool(r->arrow) == arrow
               && bool(r->svg) == svg;
    };
    QVERIFY(has(true, true, true));

    engine.updateEdgeSymbols(v1, false, 1);
    QVERIFY(has(true, false, false));
    engine.updateEdgeSymbols(v1, false, 2);
    QVERIFY(has(false, true, true));
    engine.updateEdgeSymbols(v1, false, 0);
    QVERIFY(has(false, false, false));

    QVERIFY(f.items().hasLabel(QStringLiteral("N1")));
    engine.updateNodeLabel(n1, false, 2);
    QVERIFY(!f.items().hasLabel(QStringLiteral("N1")));
    // No record is made for an element without one.
    engine.updateNodeLabel(n1, false, 0);
    engine.updateEdgeSymbols(f.data.edges.at(QStringLiteral("HID")), false, 0);
    QVERIFY(!f.items().find(QStringLiteral("HID")));

    // The general settings clear the mask's bits.
    tarvoGeneralProps::set(QStringLiteral("build symbols"), QStringLiteral("off"));
    engine.updatePlot(false, 1, 1);
    QVERIFY(has(true, false, false));
    tarvoGeneralProps::set(QStringLiteral("build labels"), QStringLiteral("off"));
    engine.updatePlot(false, 1, 1);
    QVERIFY(has(false, false, false));
    tarvoGeneralProps::set(QStringLiteral("build symbols"), QString());
    tarvoGeneralProps::set(QStringLiteral("build labels"), QString());
    engine.updatePlot(false, 1, 1);
    QVERIFY(has(true, true, true));
}

void TestNetUpdateSymbols::nodeLabels()
{
    ViewFixture f;
    PlotSettings &s = f.settings();
    s.templateContents[QStringLiteral("n")] = QStringLiteral("(name)");
    s.templateContents[QStringLiteral("pset")] = QStringLiteral("(\"set \";pset)");
    s.templateContents[QStringLiteral("d")] = QStringLiteral("(\"drive \";name)");
    s.labelMag = 7;
    f.engine().updatePlot(false, 1, 1);

    const PlotItemRecord *n1 = f.items().find(QStringLiteral("N1"));
    QVERIFY(n1 && n1->label);
    QCOMPARE(n1->label->value(), QPointF(0, 0));
    QCOMPARE(n1->label->z(), 150.0);
    QCOMPARE(n1->label->label().text(), QStringLiteral("N1"));
    QCOMPARE(n1->label->label().font().pointSize(), 7);
    QCOMPARE(n1->label->label().color(), s.nodeLabelsColor);
    // The role chooses the template of an ordinary node.
    QCOMPARE(f.items().find(QStringLiteral("PS"))->label->label().text(),
             QStringLiteral("\"set \"48.98675 barg"));
    // A drive: its type's template, two points larger.
    const PlotItemRecord *dr = f.items().find(QStringLiteral("DR"));
    QCOMPARE(dr->label->value(), QPointF(150, 50));
    QCOMPARE(dr->label->label().text(), QStringLiteral("\"drive \"DR"));
    QCOMPARE(dr->label->label().font().pointSize(), 9);
    // Other node types get no label.
    const PlotItemRecord *sup = f.items().find(QStringLiteral("SUP"));
    QVERIFY(!sup || !sup->label);
}

// Columns: the visible height, then whether the box is shown, its figure's
// size (-1 x -1: no figure), its text and the text's point size.
void TestNetUpdateSymbols::textBoxByZoom_data()
{
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QSize>("figure");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pointSize");

    // Limits 100 and 3, a figure of 20 x 10 pixels.
    QTest::newRow("far below the limit: three times") << 30.0 << true << QSize(60, 30) << "B1" << 9;
    QTest::newRow("half the limit: twice") << 50.0 << true << QSize(40, 20) << "B1" << 9;
    QTest::newRow("just below the limit") << 99.0 << true << QSize(20, 10) << "B1" << 9;
    QTest::newRow("from the limit: symbol") << 100.0 << true << QSize(-1, -1) << "" << 4;
    QTest::newRow("symbol") << 120.0 << true << QSize(-1, -1) << "" << 4;
    QTest::newRow("from 1.5 times the limit: hidden") << 150.0 << false << QSize(-1, -1) << "" << 0;
    QTest::newRow("hidden") << 200.0 << false << QSize(-1, -1) << "" << 0;
}

void TestNetUpdateSymbols::textBoxByZoom()
{
    QFETCH(double, height);
    QFETCH(bool, shown);
    QFETCH(QSize, figure);
    QFETCH(QString, text);
    QFETCH(int, pointSize);

    ViewFixture f;
    f.settings().labelMag = 9;
    f.settings().templateContents[QStringLiteral("tBox")] = QStringLiteral("(x)");
    const QString image = writeImage(f.dir.path(), QStringLiteral("fig.png"), 20, 10);
    const element &box = addBox(f, {"vis=auto", "vis.zoom=100;3", "vis.prop=(name)",
                                    "figure.file=" + image});
    // Shown first, so that a hidden box is seen to be hidden again.
    setVisibleHeight(f, 10);
    f.engine().updateTextBox(box, true);
    QVERIFY(boxMarker(f)->isVisible());

    setVisibleHeight(f, height);
    f.engine().updateTextBox(box, true);
    QwtPlotMarker *marker = boxMarker(f);
    QVERIFY(marker);
    QCOMPARE(marker->isVisible(), shown);
    QCOMPARE(marker->value(), QPointF(50, 50));
    QCOMPARE(figureSize(marker), figure);
    QCOMPARE(marker->label().text(), text);
    if (shown) {
        QCOMPARE(marker->label().font().pointSize(), pointSize);
        QCOMPARE(marker->label().color(), QColor(Qt::black));
    }
    if (figure.isValid()) {
        QCOMPARE(marker->labelAlignment(), Qt::AlignBottom);
        QCOMPARE(marker->spacing(), 10 + figure.height() / 2);
    }
}

void TestNetUpdateSymbols::textBoxAfterZoom()
{
    // A box made with the view, then the zoom handler: its figure follows
    // the zoom.
    ViewFixture f;
    const QString image = writeImage(f.dir.path(), QStringLiteral("fig.png"), 20, 10);
    addBox(f, {"vis=auto", "vis.zoom=100;3", "vis.prop=(name)", "figure.file=" + image});
    setVisibleHeight(f, 50);
    f.engine().zoomed(QRectF());
    QCOMPARE(figureSize(boxMarker(f)), QSize(40, 20));
    setVisibleHeight(f, 130);
    f.engine().zoomed(QRectF());
    QCOMPARE(figureSize(boxMarker(f)), QSize(-1, -1));
    QVERIFY(boxMarker(f)->isVisible());
    // A restyle without rebuild keeps the figure of an "on" box.
    setVisibleHeight(f, 50);
    f.engine().zoomed(QRectF());
    f.engine().updatePlot(false, 0, 0);
    QCOMPARE(figureSize(boxMarker(f)), QSize(40, 20));

    // "on" ignores the zoom, anything else but "auto" is off.
    const element &on = addBox(f, {"vis=On ", "vis.zoom=100", "vis.prop=(name)"});
    setVisibleHeight(f, 1000);
    f.engine().updateTextBox(on, true);
    QVERIFY(boxMarker(f)->isVisible());
    const element &other = addBox(f, {"vis=sometimes", "vis.prop=(name)"});
    setVisibleHeight(f, 1);
    f.engine().updateTextBox(other, true);
    QVERIFY(!boxMarker(f)->isVisible());
}

// A box of a hidden layer loses its items; shown again by a redraw without
// rebuild (as after a change in the layers editor) it has its figure again,
// on the screen too.
void TestNetUpdateSymbols::figureBackAfterLayerShown()
{
    ViewFixture f;
    const QString image = writeImage(f.dir.path(), QStringLiteral("fig.png"), 20, 10);
    addBox(f, {"vis=on", "vis.prop=(name)", "figure.file=" + image});
    f.engine().updatePlot(true, 1, 1);
    QCOMPARE(figureSize(boxMarker(f)), QSize(20, 10));

    element &box = f.data.tBoxes.at(QStringLiteral("B1"));
    for (int round = 0; round < 2; ++round) {
        box[QStringLiteral("vis.layerhidden")] = QStringLiteral("true");
        f.engine().updatePlot(false, 1, 1);
        QVERIFY(!boxMarker(f));
        box.erase(QStringLiteral("vis.layerhidden"));
        f.engine().updatePlot(false, 1, 1);
        QVERIFY(boxMarker(f));
        QCOMPARE(figureSize(boxMarker(f)), QSize(20, 10));
        QVERIFY(boxMarker(f)->isVisible());
    }
    QwtPlot *plot = f.control->netPlot()->plot;
    const int red = redPixelsOnCanvas(plot);
    QVERIFY2(red >= 20 * 10 * 0.9 && red <= 20 * 10, qPrintable(QString::number(red)));
}

// A box's text in an italic font, ending in a bracket, stays inside the
// background drawn for it, clear of its left and right edges.
void TestNetUpdateSymbols::labelInsideItsBackground()
{
    ViewFixture f;
    const element &box = addBox(
        f, {"vis=on", "vis.prop=(overall: C(2,0,0,0,0) BP(0))", "vis.color=#000000",
            "vis.bgr-color=#ffff00", "vis.bgr-alpha=255",
            "vis.font=DejaVu Sans,16,-1,5,50,1,0,0,0,0"});
    f.data.tBoxes.at(QStringLiteral("B1"))[keyX] = QStringLiteral("1000");
    f.data.tBoxes.at(QStringLiteral("B1"))[keyY] = QStringLiteral("1000");
    f.engine().updateTextBox(box, true);
    QwtPlot *plot = f.control->netPlot()->plot;
    plot->setAxisScale(QwtPlot::xBottom, 900, 1100);
    plot->setAxisScale(QwtPlot::yLeft, 900, 1100);
    plot->replot();
    QVERIFY(boxMarker(f)->isVisible());
    const QImage shot = plot->canvas()->grab().toImage();
    QRect background;
    QRect ink;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c == QColor(Qt::yellow))
                background |= QRect(x, y, 1, 1);
            else if (qGray(c.rgb()) < 128)
                ink |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY(!ink.isEmpty());
    // Inside, with room to spare at both ends of the line.
    QVERIFY2(background.contains(ink) && ink.left() > background.left()
                 && ink.right() < background.right(),
             qPrintable(QStringLiteral("text (%1, %2)-(%3, %4) outside its background (%5, %6)-(%7, %8)")
                            .arg(ink.left()).arg(ink.top()).arg(ink.right()).arg(ink.bottom())
                            .arg(background.left()).arg(background.top())
                            .arg(background.right()).arg(background.bottom())));
}

void TestNetUpdateSymbols::figureSizeFromProperties()
{
    ViewFixture f;
    const QString image = writeImage(f.dir.path(), QStringLiteral("fig.png"), 20, 10);
    const element &box = addBox(f, {"vis=on", "vis.prop=(name)", "figure.file=" + image,
                                    "figure.width=200", "figure.height=100"});
    f.engine().updateTextBox(box, true);
    QCOMPARE(figureSize(boxMarker(f)), QSize(200, 100));
    QCOMPARE(boxMarker(f)->spacing(), 60);

    // The figure is drawn that large.
    QwtPlot *plot = f.control->netPlot()->plot;
    plot->setAxisScale(QwtPlot::xBottom, 0, 100);
    plot->setAxisScale(QwtPlot::yLeft, 0, 100);
    const int red = redPixelsOnCanvas(plot);
    QVERIFY2(red >= 200 * 100 * 0.95 && red <= 200 * 100, qPrintable(QString::number(red)));
}

void TestNetUpdateSymbols::figureFileRelativeToWorkingDirectory()
{
    ViewFixture f;
    writeImage(f.dir.path(), QStringLiteral("rel.png"), 30, 12);
    const element &box = addBox(f, {"vis=on", "vis.prop=(name)", "figure.file=rel.png"});
    f.engine().updateTextBox(box, true);
    QCOMPARE(figureSize(boxMarker(f)), QSize(30, 12));

    // An embedded file is read as it is.
    const element &embedded = addBox(
        f, {"vis=on", "vis.prop=(name)", "figure.file=" + netSymbolIconPath + "c.svg"});
    f.engine().updateTextBox(embedded, true);
    QVERIFY(figureSize(boxMarker(f)).width() > 0);
}

void TestNetUpdateSymbols::unreadableFigure()
{
    ViewFixture f;
    const QString path = f.dir.path() + QStringLiteral("/bad.png");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("no image");
    file.close();
    const element &box = addBox(f, {"vis=on", "vis.prop=(name)", "figure.file=" + path});
    LogCapture log;
    f.engine().updateTextBox(box, true);
    QCOMPARE(log.consoleCount(QStringLiteral("Could not read figure.file ") + path), 1);
    QCOMPARE(figureSize(boxMarker(f)), QSize(0, 0));
    QVERIFY(boxMarker(f)->isVisible());

    // A file that does not exist gives an empty figure.
    const element &missing =
        addBox(f, {"vis=on", "vis.prop=(name)", "figure.file=" + f.dir.path() + "/none.png"});
    f.engine().updateTextBox(missing, true);
    QCOMPARE(figureSize(boxMarker(f)), QSize(0, 0));
}

// Columns: the figure (a PNG of 20 x 10 written for the test, or an
// embedded drawing), the box's further properties, and the view heights
// zoomed to one after the other.
void TestNetUpdateSymbols::figureDecodedOnce_data()
{
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QList<double>>("heights");
    const QList<double> steps{90, 60, 40, 30, 20, 30, 60, 90, 20, 500};
    QTest::newRow("picture at its own size") << "fig.png" << QStringList{"vis=on"} << steps;
    QTest::newRow("picture growing with the zoom") << "fig.png" << QStringList{"vis=auto", "vis.zoom=100;3"} << steps;
    QTest::newRow("picture at a size asked, growing")
        << "fig.png" << QStringList{"vis=on", "vis.zoom=100;4", "figure.width=50", "figure.height=40"} << steps;
    QTest::newRow("drawing growing with the zoom")
        << netSymbolIconPath + "c.svg" << QStringList{"vis=on", "vis.zoom=100;4", "figure.width=48", "figure.height=48"}
        << steps;
}

// A figure is read and decoded once however often the view zooms (each zoom
// draws every box again), and is drawn at the size of each zoom.
void TestNetUpdateSymbols::figureDecodedOnce()
{
    QFETCH(QString, figure);
    QFETCH(QStringList, props);
    QFETCH(QList<double>, heights);
    ViewFixture f;
    const QString path = figure.startsWith(QLatin1Char(':')) ? figure : writeImage(f.dir.path(), figure, 20, 10);
    int reads = 0;
    setBeforeOpenHook([&](const QString &opened) { reads += opened == path; });
    addBox(f, props << "vis.prop=(name)" << "figure.file=" + path);
    const QSize own = figure.startsWith(QLatin1Char(':')) ? QSize(32, 32) : QSize(20, 10);
    const element &box = f.data.tBoxes.at(QStringLiteral("B1"));
    const QSize base(box.value(QStringLiteral("figure.width"), QString::number(own.width())).toInt(),
                     box.value(QStringLiteral("figure.height"), QString::number(own.height())).toInt());
    const QStringList zoom = box.value(QStringLiteral("vis.zoom")).split(QLatin1Char(';'));
    for (double height : heights) {
        setVisibleHeight(f, height);
        f.engine().zoomed(QRectF());
        double factor = 1;
        if (zoom.size() == 2)
            factor = qMax(1.0, qMin(zoom[0].toDouble() / height, zoom[1].toDouble()));
        if (box.value(QStringLiteral("vis")) == QLatin1String("auto") && height >= zoom[0].toDouble())
            continue; // no figure in this mode
        QCOMPARE(figureSize(boxMarker(f)), QSize(int(base.width() * factor), int(base.height() * factor)));
    }
    setBeforeOpenHook(nullptr);
    // (The door is not asked for an embedded file.)
    if (!path.startsWith(QLatin1Char(':')))
        QCOMPARE(reads, 1);
    QCOMPARE(f.engine().figures.decodes(), 1);

    // A new opening reads it again.
    f.control->resetGraph();
    addBox(f, props);
    setVisibleHeight(f, 20);
    f.engine().updateTextBox(f.data.tBoxes.at(QStringLiteral("B1")), true);
    QCOMPARE(f.engine().figures.decodes(), 2);
}

// The pictures one opening decodes are bounded as a whole: a figure past the
// budget is not decoded, and told with its name, in the list of the warning
// after the opening while one is read and on the console.
void TestNetUpdateSymbols::figureDecodingBudget()
{
    ViewFixture f;
    f.engine().figures.setBudget(20 * 10 * 2 + 50);
    QStringList paths;
    for (int i = 0; i < 3; ++i)
        paths << writeImage(f.dir.path(), QStringLiteral("fig%1.png").arg(i), 20, 10);
    UnreadableFilesRecorder recorder;
    LogCapture log;
    QList<QSize> sizes;
    for (int round = 0; round < 2; ++round)
        for (const QString &path : paths) {
            const element &box = addBox(f, {"vis=on", "vis.prop=(name)", "figure.file=" + path});
            f.engine().updateTextBox(box, true);
            sizes << figureSize(boxMarker(f));
        }
    QCOMPARE(sizes, (QList<QSize>{QSize(20, 10), QSize(20, 10), QSize(0, 0), QSize(20, 10), QSize(20, 10), QSize(0, 0)}));
    QCOMPARE(f.engine().figures.decodes(), 3);
    const std::vector<UnreadableFile> listed = recorder.files();
    QCOMPARE(int(listed.size()), 1);
    QCOMPARE(listed[0].file, paths[2]);
    QVERIFY2(listed[0].reason.contains(QLatin1String("decoding budget")), qPrintable(listed[0].reason));
    // Told once, not at every drawing.
    QCOMPARE(log.consoleCount(QStringLiteral("Could not read figure.file ") + paths[2]), 1);
}

// A drawing's figure pays from the opening's budget for the pictures it
// holds too (the SVG reader decodes each at its own size and keeps it), not
// only for the size it is rendered at.
void TestNetUpdateSymbols::drawingsPayForThePicturesTheyHold()
{
    ViewFixture f;
    f.engine().figures.setBudget(2 * (64 * 64 + 100 * 100) + 50);
    QStringList paths;
    for (int i = 0; i < 3; ++i)
        paths << writeDrawingHolding(f.dir.path(), QStringLiteral("held%1.svg").arg(i), redPng(100, 100));
    UnreadableFilesRecorder recorder;
    QList<QSize> sizes;
    for (const QString &path : paths) {
        const element &box = addBox(f, {"vis=on", "vis.prop=(name)", "figure.file=" + path});
        f.engine().updateTextBox(box, true);
        sizes << figureSize(boxMarker(f));
    }
    QCOMPARE(sizes, (QList<QSize>{QSize(64, 64), QSize(64, 64), QSize(0, 0)}));
    const std::vector<UnreadableFile> listed = recorder.files();
    QCOMPARE(int(listed.size()), 1);
    QCOMPARE(listed[0].file, paths[2]);
    QVERIFY2(listed[0].reason.contains(QLatin1String("decoding budget")), qPrintable(listed[0].reason));
}

// A drawing is parsed (and the pictures it holds decoded) once when its
// figure is first drawn, and not again at the zoom steps after it.
void TestNetUpdateSymbols::drawingParsedOnce()
{
    ViewFixture f;
    const QString path = writeDrawingHolding(f.dir.path(), QStringLiteral("held.svg"), redPng(10, 10), true);
    LogCapture log;
    addBox(f, {"vis=on", "vis.zoom=100;4", "vis.prop=(name)", "figure.file=" + path});
    for (double height : {90.0, 60.0, 40.0, 30.0}) {
        setVisibleHeight(f, height);
        f.engine().zoomed(QRectF());
    }
    QCOMPARE(figureSize(boxMarker(f)), QSize(64 * 100 / 30, 64 * 100 / 30));
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Could not add child element")), 1);
}

// Columns: where the figure comes from (a PNG file, or the grab of the
// characteristics window of the element the box describes), both 20 x 10
// red pixels; the box's properties besides its figure, the view height, and
// the size the figure is drawn at.
void TestNetUpdateSymbols::figureKeptAtMostItsOwnSize_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<double>("height");
    QTest::addColumn<QSize>("drawn");
    for (const char *source : {"file", "characteristics window"}) {
        QTest::addRow("%s, asked larger", source)
            << source << QStringList{"vis=on", "figure.width=2000", "figure.height=1000"} << 100.0
            << QSize(2000, 1000);
        QTest::addRow("%s, grown by the zoom", source)
            << source << QStringList{"vis=on", "vis.zoom=100;40"} << 5.0 << QSize(400, 200);
        QTest::addRow("%s, asked larger, grown by the zoom", source)
            << source
            << QStringList{"vis=on", "vis.zoom=100;4", "figure.width=400", "figure.height=300"}
            << 25.0 << QSize(1600, 1200);
        QTest::addRow("%s, asked wider, lower", source)
            << source << QStringList{"vis=on", "figure.width=200", "figure.height=5"} << 100.0
            << QSize(200, 5);
    }
}

// A small picture shown large is kept at its own size (or less) and scaled
// as it is drawn: the figure holds no picture of the size drawn.
void TestNetUpdateSymbols::figureKeptAtMostItsOwnSize()
{
    QFETCH(QString, source);
    QFETCH(QStringList, props);
    QFETCH(double, height);
    QFETCH(QSize, drawn);
    ViewFixture f;
    std::unique_ptr<QWidget> window;
    if (source == QLatin1String("file")) {
        props << "figure.file=" + writeImage(f.dir.path(), QStringLiteral("fig.png"), 20, 10);
    } else {
        // The part grabbed leaves out the window's frame: 2 pixels on the
        // left, 21 above and 69 below.
        window.reset(new QWidget);
        window->setWindowTitle(QStringLiteral("Characteristics C1"));
        window->setStyleSheet(QStringLiteral("background: red"));
        window->setFixedSize(22, 100);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        props << "element=C1" << "figure.char=1";
    }
    addBox(f, props << "vis.prop=(name)");
    setVisibleHeight(f, height);
    f.engine().zoomed(QRectF());
    QCOMPARE(figureSize(boxMarker(f)), drawn);
    const QSize kept = boxMarker(f)->symbol()->pixmap().size();
    QVERIFY2(kept.width() <= 20 && kept.height() <= 10 && !kept.isEmpty(),
             qPrintable(QStringLiteral("kept at %1 x %2").arg(kept.width()).arg(kept.height())));
    // Drawn at that size all the same: the box at the middle of a view of
    // 200 x 200 units.
    QwtPlot *plot = f.control->netPlot()->plot;
    plot->setAxisScale(QwtPlot::xBottom, 0, 100);
    plot->setAxisScale(QwtPlot::yLeft, 0, 100);
    plot->resize(600, 400);
    const int red = redPixelsOnCanvas(plot);
    const QSize canvas = plot->canvas()->size();
    const int expected = qMin(drawn.width(), canvas.width()) * qMin(drawn.height(), canvas.height());
    QVERIFY2(red >= expected * 0.9, qPrintable(QStringLiteral("%1 red pixels, %2 expected").arg(red).arg(expected)));
}

// Columns: what the figure file is, and the reason told.
void TestNetUpdateSymbols::figureNotReadListed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not there") << "absent" << "does not exist";
    QTest::newRow("not there, named relative to the view") << "relative" << "does not exist";
    QTest::newRow("a folder") << "folder" << "directory";
    QTest::newRow("no picture") << "text" << "no picture";
}

// A figure file that cannot be drawn, also one that is not there, is listed
// with its name among the files of the opening that could not be read.
void TestNetUpdateSymbols::figureNotReadListed()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    ViewFixture f;
    QString named = f.dir.path() + QStringLiteral("/figure.png");
    QString path = named;
    if (kind == QLatin1String("relative"))
        named = QStringLiteral("figure.png");
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (kind == QLatin1String("text"))
        QVERIFY(writeFile(path, "no image"));
    const element &box = addBox(f, {"vis=on", "vis.prop=(name)", "figure.file=" + named});
    UnreadableFilesRecorder recorder;
    f.engine().updateTextBox(box, true);
    QCOMPARE(figureSize(boxMarker(f)), QSize(0, 0));
    const std::vector<UnreadableFile> listed = recorder.files();
    QCOMPARE(int(listed.size()), 1);
    QCOMPARE(listed[0].file, path);
    QVERIFY2(listed[0].reason.contains(reason), qPrintable(listed[0].reason));
}

// A drawing grown with the zoom is drawn at the size shown, as sharp as the
// drawing rendered at that size, not a small picture enlarged.
void TestNetUpdateSymbols::drawingSharpWhenGrown()
{
    ViewFixture f;
    const QString file = netSymbolIconPath + QStringLiteral("c.svg");
    addBox(f, {"vis=on", "vis.zoom=100;4", "vis.prop=(name)", "figure.width=48", "figure.height=48",
               "figure.file=" + file});
    setVisibleHeight(f, 25);
    f.engine().zoomed(QRectF());
    const QImage drawn = boxMarker(f)->symbol()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(drawn.size(), QSize(192, 192));
    QImage direct(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::transparent);
    {
        QSvgRenderer renderer(file);
        QPainter painter(&direct);
        renderer.render(&painter, QRectF(0, 0, 192, 192));
    }
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = drawn.pixel(x, y);
            const QRgb b = direct.pixel(x, y);
            const int d = qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))),
                               qMax(qAbs(qBlue(a) - qBlue(b)), qAbs(qAlpha(a) - qAlpha(b))));
            differing += d > 8;
        }
    QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 of %2 pixels differ from the drawing rendered at that size")
                                            .arg(differing).arg(192 * 192)));
}

// Columns: the size asked for, the zoom limits, the view height, the size
// drawn and whether the size is told as too large.
void TestNetUpdateSymbols::figureDrawnSizeBound_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<double>("height");
    QTest::addColumn<QSize>("drawn");
    QTest::addColumn<bool>("told");
    QTest::newRow("grown within the bound") << QSize(2000, 1000) << "1000;8" << 500.0 << QSize(4000, 2000) << false;
    QTest::newRow("grown past the bound (zmax)") << QSize(2000, 1000) << "1000;8" << 100.0 << QSize(4096, 2048) << false;
    QTest::newRow("grown far past the bound") << QSize(3000, 3000) << "1e9;1e6" << 1.0 << QSize(4096, 4096) << false;
    QTest::newRow("asked past the bound") << QSize(20000, 100) << "" << 100.0 << QSize(4096, 20) << true;
    QTest::newRow("asked past the bound, grown") << QSize(20000, 100) << "1000;3" << 100.0 << QSize(4096, 20) << true;
}

// A figure is never drawn larger than the bound a side, whether its size is
// asked for or grown by the zoom; it is cut keeping its shape, and a size
// asked for past the bound is told.
void TestNetUpdateSymbols::figureDrawnSizeBound()
{
    QFETCH(QSize, asked);
    QFETCH(QString, zoom);
    QFETCH(double, height);
    QFETCH(QSize, drawn);
    QFETCH(bool, told);
    ViewFixture f;
    const QString image = writeImage(f.dir.path(), QStringLiteral("fig.png"), 20, 10);
    QStringList props{"vis=on", "vis.prop=(name)", "figure.file=" + image,
                      QStringLiteral("figure.width=%1").arg(asked.width()),
                      QStringLiteral("figure.height=%1").arg(asked.height())};
    if (!zoom.isEmpty())
        props << "vis.zoom=" + zoom;
    addBox(f, props);
    LogCapture log;
    setVisibleHeight(f, height);
    f.engine().zoomed(QRectF());
    f.engine().zoomed(QRectF());
    QCOMPARE(figureSize(boxMarker(f)), drawn);
    QVERIFY(drawn.width() <= maxDrawnSide && drawn.height() <= maxDrawnSide);
    QCOMPARE(boxMarker(f)->spacing(), 10 + drawn.height() / 2);
    QCOMPARE(log.consoleCount(QStringLiteral("too large to be drawn at %1 x %2").arg(asked.width()).arg(asked.height())),
             told ? 1 : 0);
}

void TestNetUpdateSymbols::characteristicsWindowGrabbed()
{
    ViewFixture f;
    QWidget window;
    window.setWindowTitle(QStringLiteral("characteristics of c1"));
    window.resize(300, 200);
    window.setStyleSheet(QStringLiteral("background: blue"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    int requests = 0;
    connect(&f.engine(), &NetUpdate::openCharacteristicsFor, [&] { ++requests; });
    const element &box = addBox(f, {"vis=on", "vis.prop=(name)", "element=C1", "figure.char=1",
                                    "figure.file=/none.png"});
    f.engine().updateTextBox(box, true);
    QCOMPARE(requests, 0);
    QCOMPARE(figureSize(boxMarker(f)), QSize(298, 110));
    QVERIFY(window.isHidden());

    // A box of an element that is no node or edge takes its figure file.
    window.show();
    const QString image = writeImage(f.dir.path(), QStringLiteral("fig.png"), 20, 10);
    const element &other = addBox(f, {"vis=on", "vis.prop=(name)", "element=B9",
                                      "figure.char=1", "figure.file=" + image});
    f.engine().updateTextBox(other, true);
    QCOMPARE(figureSize(boxMarker(f)), QSize(20, 10));
    QVERIFY(window.isVisible());
}

void TestNetUpdateSymbols::characteristicsWindowOpenedOnRequest()
{
    ViewFixture f;
    std::unique_ptr<QWidget> window;
    QStringList requested;
    connect(&f.engine(), &NetUpdate::openCharacteristicsFor, [&](QString name) {
        requested << name;
        window.reset(new QWidget);
        window->setWindowTitle(QStringLiteral("Characteristics ") + name);
        window->resize(200, 190);
        window->show();
    });
    const element &box = addBox(f, {"vis=on", "vis.prop=(name)", "element=P2", "figure.char=x"});
    f.engine().updateTextBox(box, true);
    QCOMPARE(requested, QStringList{QStringLiteral("P2")});
    QVERIFY(window);
    QCOMPARE(figureSize(boxMarker(f)), QSize(198, 100));
    QVERIFY(window->isHidden());

    // Nobody answers: an empty figure.
    requested.clear();
    window.reset();
    disconnect(&f.engine(), &NetUpdate::openCharacteristicsFor, nullptr, nullptr);
    const element &lone = addBox(f, {"vis=on", "vis.prop=(name)", "element=P3", "figure.char=x"});
    f.engine().updateTextBox(lone, true);
    QCOMPARE(figureSize(boxMarker(f)), QSize(0, 0));
}

// Columns: the box's properties, then its text when shown.
void TestNetUpdateSymbols::textBoxTexts_data()
{
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QString>("expected");

    // The described element's properties, not its visualisation ones.
    QTest::newRow("element") << QStringList{"element=P1", "vis.prop=(name;<br/>;q;<br/>;active)"}
                             << "P1<br />10 1000Nm^3/h<br />1 [1]";
    QTest::newRow("element's visualisation properties not taken")
        << QStringList{"element=P1", "vis.prop=(name;<br/>;vis.size)", "vis.size=3"}
        << "P1<br />3";
    QTest::newRow("node") << QStringList{"element=N1", "vis.prop=(\"node \";name;\" P \";P)"}
                          << "\"node \"N1\" P \"10 bar";
    QTest::newRow("sub-network")
        << QStringList{"subnet=s1", "vis.prop=(name;<br/>;main_element;<br/>;substate)"}
        << "s1<br />C1<br />on: 1<br />off: 0";
    QTest::newRow("sub-network not drawn")
        << QStringList{"subnet=S2", "vis.prop=(name;<br/>;main_element)"} << "B1";
    QTest::newRow("nothing described") << QStringList{"vis.prop=(name;<br/>;text)", "text=Hello"}
                                       << "B1<br />Hello";
}

void TestNetUpdateSymbols::textBoxTexts()
{
    QFETCH(QStringList, props);
    QFETCH(QString, expected);

    ViewFixture f;
    SubnetRecord record;
    record.name = QStringLiteral("S1");
    record.mainElement = QStringLiteral("C1");
    record.summary = QStringList{QStringLiteral("on: 1"), QStringLiteral("off: 0")};
    f.engine().subnetRecords.emplace(QStringLiteral("S1"), record);
    f.data.edges.at(QStringLiteral("P1"))[QStringLiteral("vis.size")] = QStringLiteral("9");
    props << QStringLiteral("vis=on");
    const element &box = addBox(f, props);
    f.engine().updateTextBox(box, false);
    QCOMPARE(boxMarker(f)->label().text(), expected);
    QVERIFY(boxMarker(f)->isVisible());
    // The box keeps its own properties.
    QCOMPARE(box.at(keyName), QStringLiteral("B1"));
}

void TestNetUpdateSymbols::demoTextBoxes_data()
{
    QTest::addColumn<QString>("file");
    const QString scen = QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1/scen1/scen1.scen");
    QTest::newRow("text files") << scen;
    QTest::newRow("JSON lines") << scen + QStringLiteral(".jsn");
}

// The demo's text boxes are shown in the full view, the first with its
// compressor figure, however the workspace is opened.
void TestNetUpdateSymbols::demoTextBoxes()
{
    QFETCH(QString, file);

    NetData data;
    NetVisControl control(&data, QString());
    control.netPlot()->resize(900, 700);
    control.netPlot()->show();
    TarvoWorkspace workspace;
    QVERIFY(openWorkspace(file, workspace, control));

    const PlotItemRecord *info = control.netPlot()->plotItems->find(QStringLiteral("Info_CS1"));
    QVERIFY(info && info->symbol);
    QVERIFY(info->symbol->isVisible());
    QCOMPARE(info->symbol->label().text(), QStringLiteral("Element Info:<br />C_main<br />po"));
    const QSize figure = figureSize(info->symbol);
    QVERIFY2(figure.width() >= 48 && figure.width() <= 96, qPrintable(QString::number(figure.width())));
    QCOMPARE(figure.height(), figure.width());

    const PlotItemRecord *sub = control.netPlot()->plotItems->find(QStringLiteral("Info_CS2"));
    QVERIFY(sub && sub->symbol);
    QVERIFY(sub->symbol->isVisible());
    QVERIFY(sub->symbol->label().text().startsWith(QLatin1String("Subnet Info<br />name:")));
}

QTEST_MAIN(TestNetUpdateSymbols)
#include "tst_netupdatesymbols.moc"
