// The embedded resource bundles: every path the program names resolves, the
// network symbols render and are told apart, the default user files hold what
// the program expects, and the bundles are registered in their order.
#include "logcapture.h"
#include "testfiles.h"

#include <QtTest>
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QResource>
#include <QSvgRenderer>
#include <QTreeWidget>

namespace {

// The trailing slash belongs to the value, because file names are appended with no separator: with
// "v_on" and ".svg" the path ends in network_symbols/v_on.svg.
const QString symbolDir = QStringLiteral(":/iconsNetSymbols/svg VORN/network_symbols/");

// Base names without folder or extension. The list must match the symbol folder exactly in both
// directions, so a symbol added to or removed from the bundle needs the same change here and in
// the fixed count in symbolFolderHoldsTheSymbols().
const char *const symbolNames[] = {
    "c", "d", "f", "g", "k", "m", "n", "p", "r", "s", "t", "v", "w", "c_qfollow", "c_max",
    "r_bp", "c_bp", "hc_off", "voff", "c_off", "w_off", "v_off", "r_off", "t_off", "k_off",
    "k_on", "v_on", "w_on", "t_on", "c_on", "hc_on", "r_pi", "c_pi", "r_po", "c_po", "ac",
    "ac_cool", "hc", "he", "ac_cold", "hm", "hp", "hs", "rp", "v3", "tp", "ts", "demand",
    "r_m", "subass", "punreg", "preg", "negqset", "c_m", "subBox", "tBox", "pset", "sub",
    "c_qvol", "von", "c_follow", "ac_hot"};

// Paths below the 32x32 folder of the toolbar icons. imagesLoad_data() also expects each of them
// to be a PNG of 32 x 32 pixels, so an icon of another size does not belong in this list.
const char *const toolBarIcons[] = {
    "actions/search.png", "actions/exit.png", "actions/edit_add.png", "actions/edit_remove.png",
    "actions/agt_reload.png", "actions/filesave.png", "actions/agt_update_misc.png",
    "actions/agt_update_recommended1.png", "actions/locationbar_erase.png", "actions/funct.png",
    "actions/fileimport.png", "actions/window_fullscreen.png", "devices/file_doc.png",
    "mimetypes/spreadsheet_document.png", "mimetypes/kchart_chrt.png"};

// Bundle 6: the default user files, the fallback of userFile().
const char *const userDefaults[] = {"generalsettings.csv", "Attribute.csv", "favorites.txt", "scenprops.txt",
                                    "stylesheet.qss", "tsoil_tamb.txt", "propsettings.csv"};

// Besides locating the image, this constant is pasted into the url() setting that
// styleSheetRules_data() expects, so the path in the default style sheet must agree with it
// character for character.
const QString branchClosed =
    QStringLiteral(":/iconsStyleSheet/icons stylesheet/stylesheet-branch-closed.png");
const QString branchOpen =
    QStringLiteral(":/iconsStyleSheet/icons stylesheet/stylesheet-branch-open.png");

// Draws the SVG scaled to a square of the given edge length. A path that does not load draws
// nothing and gives a fully transparent image, which opaquePixels() counts as 0.
QImage renderSvg(const QString &path, int size)
{
    QSvgRenderer r(path);
    QImage img(size, size, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels. Without this fill the alpha counts and the comparison
    // of raw bytes in symbolsAreDistinct() would depend on leftover memory.
    img.fill(Qt::transparent);
    QPainter p(&img);
    r.render(&p);
    return img;
}

// Counts every pixel with an alpha above 0, so the half-transparent pixels of smoothed edges count
// too. mainColour() is stricter and takes only an alpha of 255.
int opaquePixels(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0)
                ++n;
    return n;
}

// Number of pixels close to the given colour.
int pixelsOfColour(const QImage &img, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            // Each channel may be off by up to 12, so for white every channel from 243 to 255
            // counts. Alpha is not compared: a fully transparent pixel read as 0, 0, 0 is no match
            // for white but would match a colour near black.
            if (qAbs(qRed(p) - qRed(colour)) <= 12 && qAbs(qGreen(p) - qGreen(colour)) <= 12
                && qAbs(qBlue(p) - qBlue(colour)) <= 12)
                ++n;
        }
    return n;
}

// Number of pixels in which two images of one size clearly differ.
int clearlyDifferingPixels(const QImage &a, const QImage &b)
{
    // The loops run over the size of the first image, so the second must be at least as large.
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // The four channel differences are added up and the sum must exceed 96. A grey shift
            // of 32 in red, green and blue gives exactly 96 and does not count, a shift of 33
            // gives 99 and does; opaque white against a cleared pixel gives 1020.
            if (qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q))
                    + qAbs(qAlpha(p) - qAlpha(q))
                > 96)
                ++n;
        }
    return n;
}

// The most frequent opaque colour of an image.
QRgb mainColour(const QImage &img)
{
    // A histogram of exact colour values. Smoothed edge pixels with partial alpha are left out, so
    // blended shades at the rim do not compete with the fill colour.
    QHash<QRgb, int> count;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qAlpha(p) == 255)
                ++count[p];
        }
    // An image without a fully opaque pixel, a null image included, leaves the histogram empty and
    // returns 0. When two colours are equally frequent, the iteration order of the hash decides
    // which one is returned.
    QRgb best = 0;
    int most = 0;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return best;
}

// Gives access to the children of a resource directory in the order of the
// registered bundles that hold it.
class ResourceDir : public QResource
{
public:
    using QResource::QResource;
    using QResource::children;
    using QResource::isDir;
};

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot with the suffix _data
// fills a table first, and the slot of the same name without the suffix then runs once for each
// row, fetching the columns by name.
class tst_resources : public QObject
{
    Q_OBJECT
private slots:
    void namedPathsResolve_data();
    void namedPathsResolve();
    void symbolFolderHoldsTheSymbols();
    void userFolderHoldsTheDefaults();
    void symbolRenders_data();
    void symbolRenders();
    void symbolsAreDistinct();
    void stateSymbolsDiffer_data();
    void stateSymbolsDiffer();
    void imagesLoad_data();
    void imagesLoad();
    void filesWithoutDefaultDoNotExist_data();
    void filesWithoutDefaultDoNotExist();
    void soilTemperatureTable();
    void styleSheetRules_data();
    void styleSheetRules();
    void styleSheetImagesResolve();
    void styleSheetAppliesWithBranchImages();
    void bundlesRegisteredInOrder();
};

// Builds one row per path: 62 symbols, 15 toolbar icons, 9 single files and 7 user defaults, 93 in
// all. The row tag carries the name, so a failing path can be read from the test output.
void tst_resources::namedPathsResolve_data()
{
    QTest::addColumn<QString>("path");
    for (const char *name : symbolNames)
        QTest::addRow("symbol %s", name) << symbolDir + QLatin1String(name) + QLatin1String(".svg");
    for (const char *icon : toolBarIcons)
        QTest::addRow("toolbar %s", icon)
            << QStringLiteral(":/iconsToolBar/crystal_project_icons/32x32/") + QLatin1String(icon);
    const QStringList others = {
        QStringLiteral(":/iconsVORN/icons VORN/logo_tarvo_blatt_noBack.png"),
        QStringLiteral(":/menuVORN/svg VORN/menu actions/2_OpenWorkspace.svg"),
        QStringLiteral(":/menuVORN/svg VORN/menu actions/10_ConfigureDrawV2.svg"),
        QStringLiteral(":/menuVORN/svg VORN/menu actions/9_IndependencyOfAxis.svg"),
        QStringLiteral(":/iconsMisc/svg VORN/regex.svg"),
        branchClosed,
        branchOpen,
        QStringLiteral(":/report/style.css"),
        QStringLiteral(":/report/sections.js"),
    };
    // newRow() takes the tag as it is, while addRow() treats its first argument as a printf
    // format; a whole path is therefore passed here as a plain tag.
    for (const QString &p : others)
        QTest::newRow(qPrintable(p)) << p;
    for (const char *name : userDefaults)
        QTest::addRow("user %s", name) << QStringLiteral(":/user/") + QLatin1String(name);
}

void tst_resources::namedPathsResolve()
{
    QFETCH(QString, path);
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QFileInfo fi(path);
    // An existence check is also met by a folder, so the path must be a file as well. The read
    // that follows rules out an entry that was embedded with no content.
    QVERIFY(fi.isFile());
    QVERIFY(!readFile(path).isEmpty());
    // Resources are read-only.
    QFile f(path);
    QVERIFY(!f.open(QIODevice::WriteOnly));
}

void tst_resources::symbolFolderHoldsTheSymbols()
{
    QDir dir(symbolDir);
    QVERIFY(dir.exists());
    QStringList expected;
    for (const char *name : symbolNames)
        expected << QLatin1String(name) + QLatin1String(".svg");
    QStringList actual = dir.entryList(QDir::Files);
    // The array is grouped by hand and the directory listing has an order of its own. Sorting both
    // lists the same way makes the comparison depend on the names alone, and a missing or an extra
    // file fails it.
    expected.sort();
    actual.sort();
    QCOMPARE(actual, expected);
    // The comparison above would still hold if a symbol were dropped from both the folder and the
    // array; the fixed number notices that.
    QCOMPARE(actual.size(), 62);
    // The folder path is used with names appended directly.
    QCOMPARE(symbolDir.size(), 43);
}

void tst_resources::userFolderHoldsTheDefaults()
{
    QStringList expected;
    for (const char *name : userDefaults)
        expected << QLatin1String(name);
    // Subfolders are listed too, not only files, so anything unexpected below the user folder
    // makes the comparison fail.
    QStringList actual = QDir(QStringLiteral(":/user")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    expected.sort();
    actual.sort();
    QCOMPARE(actual, expected);
}

void tst_resources::symbolRenders_data()
{
    QTest::addColumn<QString>("path");
    for (const char *name : symbolNames)
        QTest::newRow(name) << symbolDir + QLatin1String(name) + QLatin1String(".svg");
}

void tst_resources::symbolRenders()
{
    QFETCH(QString, path);
    QSvgRenderer r(path);
    QVERIFY(r.isValid());
    // The size and the view box decide how the drawing is scaled onto a square; an empty one would
    // leave nothing sensible to scale.
    QVERIFY(!r.defaultSize().isEmpty());
    QVERIFY(!r.viewBoxF().isEmpty());
    const QImage img = renderSvg(path, 32);
    const int drawn = opaquePixels(img);
    // Integer division makes the bound 1024 / 10 = 102, so at least 103 of the 1024 pixels must be
    // drawn.
    QVERIFY2(drawn > 32 * 32 / 10, qPrintable(QStringLiteral("only %1 pixels drawn").arg(drawn)));
    QVERIFY(drawn < 32 * 32);  // transparent around the symbol
    // QIcon finds its SVG support through plugins at run time, a different route from the direct
    // use of QSvgRenderer above, so it is tested separately.
    QVERIFY(!QIcon(path).pixmap(24, 24).isNull());
}

void tst_resources::symbolsAreDistinct()
{
    // Maps the raw pixels of each symbol seen so far to its name, so that a duplicate can be
    // reported together with the symbol it repeats.
    QHash<QByteArray, QString> seen;
    for (const char *name : symbolNames) {
        const QImage img = renderSvg(symbolDir + QLatin1String(name) + QLatin1String(".svg"), 32);
        // Copies the pixel data, 32 * 32 * 4 = 4096 bytes. Lines of 32-bit pixels have no padding,
        // so equal images give equal bytes.
        const QByteArray bits(reinterpret_cast<const char *>(img.constBits()), int(img.sizeInBytes()));
        QVERIFY2(!seen.contains(bits),
                 qPrintable(QStringLiteral("%1 looks like %2").arg(QLatin1String(name), seen.value(bits))));
        seen.insert(bits, QLatin1String(name));
    }

    // Not merely different bits: any two symbols differ clearly in a dozen
    // pixels at least (a letter marks the smallest differences, P/S/M).
    QVector<QImage> images;
    // Filled in the order of symbolNames, because the message below uses the image index to look
    // up the name.
    for (const char *name : symbolNames)
        images << renderSvg(symbolDir + QLatin1String(name) + QLatin1String(".svg"), 32);
    // Starting at i + 1 visits each unordered pair once and never compares a symbol with itself:
    // 62 * 61 / 2 = 1891 pairs.
    for (int i = 0; i < images.size(); ++i)
        for (int j = i + 1; j < images.size(); ++j) {
            const int differing = clearlyDifferingPixels(images.at(i), images.at(j));
            QVERIFY2(differing >= 12, qPrintable(QStringLiteral("%1 and %2 differ in %3 pixels only")
                                                     .arg(QLatin1String(symbolNames[i]),
                                                          QLatin1String(symbolNames[j]))
                                                     .arg(differing)));
        }

    // The states of a valve differ at a glance: an open valve is hollow, a
    // closed one filled.
    const QImage open = renderSvg(symbolDir + QStringLiteral("v_on.svg"), 32);
    const QImage closed = renderSvg(symbolDir + QStringLiteral("v_off.svg"), 32);
    // Samples a point on the middle row, left of the centre, which lies inside the body of the
    // valve in both drawings. A redrawn symbol must keep its body over this point.
    const QRgb centreOpenLeft = open.pixel(9, 16), centreClosedLeft = closed.pixel(9, 16);
    // qRgb() sets the alpha to 255, so rebuilding the value from its channels compares the colour
    // only.
    QCOMPARE(qRgb(qRed(centreOpenLeft), qGreen(centreOpenLeft), qBlue(centreOpenLeft)), qRgb(255, 255, 255));
    QVERIFY(qRed(centreClosedLeft) > 150 && qGreen(centreClosedLeft) < 80);
    QVERIFY(pixelsOfColour(open, qRgb(255, 255, 255)) > 30);
    // The transparent surroundings do not disturb this zero, since cleared pixels read as black
    // and not as white.
    QCOMPARE(pixelsOfColour(closed, qRgb(255, 255, 255)), 0);
}

// The columns hold base names only; stateSymbolsDiffer() adds the folder and the extension. Both
// names of a row should also stand in symbolNames, where the other symbol tests pick them up.
void tst_resources::stateSymbolsDiffer_data()
{
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("off");
    QTest::newRow("valve") << "v_on" << "v_off";
    QTest::newRow("valve, short names") << "von" << "voff";
    QTest::newRow("compressor") << "c_on" << "c_off";
    QTest::newRow("cooler") << "k_on" << "k_off";
    QTest::newRow("heater") << "w_on" << "w_off";
    QTest::newRow("flap trap") << "t_on" << "t_off";
    QTest::newRow("heat exchanger") << "hc_on" << "hc_off";
}

// The working and the idle state of an element differ at a glance: in more
// than a tenth of a 32 x 32 symbol.
void tst_resources::stateSymbolsDiffer()
{
    QFETCH(QString, on);
    QFETCH(QString, off);
    const QImage a = renderSvg(symbolDir + on + QLatin1String(".svg"), 32);
    const QImage b = renderSvg(symbolDir + off + QLatin1String(".svg"), 32);
    const int differing = clearlyDifferingPixels(a, b);
    // The bound is again 102 pixels, far stricter than the 12 that symbolsAreDistinct() asks of
    // any two symbols, because on and off must be told apart without a close look.
    QVERIFY2(differing > 32 * 32 / 10, qPrintable(QString::number(differing)));
}

void tst_resources::imagesLoad_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("size");  // expected edge length of a PNG, 0 for SVG
    for (const char *icon : toolBarIcons)
        QTest::newRow(icon) << QStringLiteral(":/iconsToolBar/crystal_project_icons/32x32/") + QLatin1String(icon)
                            << 32;
    QTest::newRow("logo") << QStringLiteral(":/iconsVORN/icons VORN/logo_tarvo_blatt_noBack.png") << 64;
    QTest::newRow("branch closed") << branchClosed << 14;
    QTest::newRow("branch open") << branchOpen << 14;
    QTest::newRow("open workspace") << QStringLiteral(":/menuVORN/svg VORN/menu actions/2_OpenWorkspace.svg") << 0;
    QTest::newRow("configure draw") << QStringLiteral(":/menuVORN/svg VORN/menu actions/10_ConfigureDrawV2.svg")
                                    << 0;
    QTest::newRow("axes") << QStringLiteral(":/menuVORN/svg VORN/menu actions/9_IndependencyOfAxis.svg") << 0;
    QTest::newRow("regex") << QStringLiteral(":/iconsMisc/svg VORN/regex.svg") << 0;
}

void tst_resources::imagesLoad()
{
    QFETCH(QString, path);
    QFETCH(int, size);
    // The size column also selects the loader: a positive edge length means a pixel image read by
    // QImage, 0 means a drawing that has no fixed pixel size and goes through QSvgRenderer.
    if (size > 0) {
        QImage img(path);
        QVERIFY(!img.isNull());
        QCOMPARE(img.size(), QSize(size, size));
        // An image without an alpha channel reports an alpha of 255 everywhere; checking the
        // channel first tells that case from an opaque corner in the next check.
        QVERIFY(img.hasAlphaChannel());
        QCOMPARE(qAlpha(img.pixel(0, 0)), 0);  // no background
        QVERIFY(opaquePixels(img) > 0);
    } else {
        QSvgRenderer r(path);
        QVERIFY(r.isValid());
        QVERIFY(opaquePixels(renderSvg(path, 18)) > 0);
    }
    QVERIFY(!QIcon(path).pixmap(18, 18).isNull());
}

void tst_resources::filesWithoutDefaultDoNotExist_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("templates") << QStringLiteral("netlist_templates.csv");
    QTest::newRow("characteristics") << QStringLiteral("verdichter_daten.txt");
    QTest::newRow("custom types") << QStringLiteral("TestNewTarvoTypes.json");
}

void tst_resources::filesWithoutDefaultDoNotExist()
{
    QFETCH(QString, name);
    const QString path = QStringLiteral(":/user/") + name;
    QVERIFY(!QFile::exists(path));
    QFile f(path);
    // Opening is tried as well as the existence check, so code that simply opens the file is also
    // shown to get a failure and not an empty file.
    QVERIFY(!f.open(QIODevice::ReadOnly));
}

void tst_resources::soilTemperatureTable()
{
    // The bytes are compared exactly, CR LF line ends and leading blanks included. A degree of 3
    // goes with four coefficients in ascending powers: at 10.0 they give 6.0 + 2.54 + 1.18 + 0.3 =
    // 10.02, close to the 10.0 in the table.
    const QByteArray expected = "Degree\r\n"
                                "3\r\n"
                                "Coefficients\r\n"
                                "6.0\r\n"
                                "0.254\r\n"
                                "0.0118\r\n"
                                "0.0003\r\n"
                                "tamb_degC ; tsoil_degC\r\n"
                                "-14.0 ; 4.0\r\n"
                                "  0.0 ; 6.0\r\n"
                                " 10.0 ; 10.0\r\n"
                                " 20.0 ; 18.0\r\n";
    QCOMPARE(readFile(QStringLiteral(":/user/tsoil_tamb.txt")), expected);

    // Read as text line by line, the reader gets twelve lines.
    QFile f(QStringLiteral(":/user/tsoil_tamb.txt"));
    // Text mode turns CR LF into a single newline, so no line keeps a carriage return. The line
    // end after the last row does not start a thirteenth, empty line.
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream ts(&f);
    QStringList lines;
    while (!ts.atEnd())
        lines << ts.readLine();
    QCOMPARE(lines.size(), 12);
    QCOMPARE(lines.first(), QStringLiteral("Degree"));
    QCOMPARE(lines.last(), QStringLiteral(" 20.0 ; 18.0"));
}

void tst_resources::styleSheetRules_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QStringList>("settings");
    // Uses the selector both as the row tag and as the text to look for. The settings are
    // fragments that must occur in the rule body in any order; the body may hold more than these.
    const auto row = [](const char *sel, QStringList settings) {
        QTest::newRow(sel) << QString::fromLatin1(sel) << settings;
    };
    row("QDockWidget", {"border: 1px solid lightgray;"});
    row("QDockWidget::title",
        {"text-align: left;", "stop: 0 white, stop: 1 darkgray", "padding: 2px 2px 0px 5px;"});
    row("QDockWidget::close-button, QDockWidget::float-button", {"border: 0px solid transparent;", "padding: 0px;"});
    row("QDockWidget::close-button:hover, QDockWidget::float-button:hover", {"background: gray;"});
    row("QDockWidget::close-button:pressed, QDockWidget::float-button:pressed", {"padding: 1px -1px -1px 1px;"});
    row("QMenuBar", {"stop: 0 white, stop: 1 darkgray"});
    row("QMenuBar::item", {"spacing: 5px;", "padding: 1.5px 4px;", "background: transparent;", "border-radius: 4px;"});
    row("QMenuBar::item:selected", {"background: #a8a8a8;", "color: white;"});
    row("QMenuBar::item:pressed", {"background: #888888;"});
    // The only demand on this rule and the next is that the body contains the start of a comment.
    row("QTabWidget::pane", {"/*"});
    row("QTabWidget::tab-bar", {"/*"});
    row("QTabBar::tab",
        {"stop: 0 white, stop: 1 darkgray", "border: 2px solid transparent;", "border-bottom-color: transparent;",
         "border-top-left-radius: 4px;", "border-top-right-radius: 4px;", "min-width: 10ex;", "padding: 4px;"});
    row("QTabBar::tab:selected, QTabBar::tab:hover",
        {"stop: 0 #fafafa, stop: 0.4 #f4f4f4", "stop: 0.5 #e7e7e7, stop: 1.0 #f4f4f4"});
    row("QTabBar::tab:selected", {"border-bottom-color: transparent;", "color: darkgreen;"});
    row("QTabBar::tab:!selected", {"margin-top: 2px;"});
    row("QToolBox::tab",
        {"stop: 0 #E1E1E1, stop: 0.4 #DDDDDD", "stop: 0.5 #D8D8D8, stop: 1.0 #D3D3D3", "border-radius: 5px;",
         "color: black;"});
    row("QToolBox::tab:selected", {"font: bold;", "color: darkgreen;"});
    // The line break is part of the selector, so the sheet must split the list at this place with
    // a bare newline. Joining the two selectors on one line would make the rule unfindable for
    // this row.
    row("QTreeView::branch:has-children:!has-siblings:closed,\nQTreeView::branch:closed:has-children:has-siblings",
        {"border-image: none;", "image: url(\"" + branchClosed + "\");"});
    row("QTreeView::branch:open:has-children:!has-siblings,\nQTreeView::branch:open:has-children:has-siblings",
        {"border-image: none;", "image: url(\"" + branchOpen + "\");"});
}

void tst_resources::styleSheetRules()
{
    QFETCH(QString, selector);
    QFETCH(QStringList, settings);
    const QString sheet = QString::fromUtf8(readFile(QStringLiteral(":/user/stylesheet.qss")));
    // The rule body that follows the selector exactly (a selector line of its own).
    const QRegularExpression rule(QStringLiteral("(?:^|\\n)") + QRegularExpression::escape(selector)
                                  + QStringLiteral("\\s*\\{([^}]*)\\}"));
    // Only white space may stand between the selector and the brace, so "QTabBar::tab" does not
    // pick up the rule of "QTabBar::tab:selected". The body ends at the first closing brace, and
    // only the first matching rule is looked at.
    const QRegularExpressionMatch m = rule.match(sheet);
    QVERIFY2(m.hasMatch(), qPrintable(selector));
    // Collapses runs of blanks and line breaks into one space. The settings get the same treatment
    // below, so indentation in the sheet does not matter.
    const QString body = m.captured(1).simplified();
    for (const QString &s : settings)
        QVERIFY2(body.contains(QString(s).simplified()), qPrintable(selector + QLatin1String(": ") + s));
    // Gradients run from top to bottom.
    if (body.contains(QLatin1String("qlineargradient")))
        QVERIFY(body.contains(QLatin1String("x1: 0, y1: 0, x2: 0, y2: 1")));
}

void tst_resources::styleSheetImagesResolve()
{
    const QString sheet = QString::fromUtf8(readFile(QStringLiteral(":/user/stylesheet.qss")));
    // Matches only paths in double quotes; an image named without quotes is not seen here.
    const QRegularExpression url(QStringLiteral("url\\(\"([^\"]*)\"\\)"));
    int n = 0;
    for (auto it = url.globalMatch(sheet); it.hasNext(); ++n) {
        const QString path = it.next().captured(1);
        QVERIFY2(QFile::exists(path), qPrintable(path));
    }
    // Guards against an empty run: if the pattern matched nothing, the loop would check no path
    // and the test would pass.
    QVERIFY(n >= 4);
}

void tst_resources::styleSheetAppliesWithBranchImages()
{
    const QString sheet = QString::fromUtf8(readFile(QStringLiteral(":/user/stylesheet.qss")));
    // The arrow colour is taken from the image itself, so a recoloured arrow needs no change here.
    // Both images must share it, because one colour is used to look for either arrow below.
    const QRgb arrow = mainColour(QImage(branchClosed));
    QCOMPARE(mainColour(QImage(branchOpen)), arrow);

    QTreeWidget tree;
    tree.setHeaderHidden(true);
    auto *parent = new QTreeWidgetItem(&tree, {QStringLiteral("parent")});
    // The child belongs to its parent item and the parent to the tree, so the tree deletes both.
    // Without a child the parent would have no branch arrow to draw.
    new QTreeWidgetItem(parent, {QStringLiteral("child")});
    tree.resize(200, 120);
    // A baseline before the sheet is set: the plain tree holds no pixel near the arrow colour, so
    // those found later come from the sheet.
    QCOMPARE(pixelsOfColour(tree.grab().toImage(), arrow), 0);

    QStringList styleSheetWarnings;
    QImage closed;
    QImage open;
    {
        // The capture starts before the sheet is set and lasts through both grabs, because a
        // complaint may come when the sheet is parsed or only when an image is first drawn.
        LogCapture log;
        qApp->setStyleSheet(sheet);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        // The collapsed state has to be grabbed before expandItem(), as both pictures come from
        // the same widget.
        closed = tree.grab().toImage();
        tree.expandItem(parent);
        open = tree.grab().toImage();
        styleSheetWarnings = log.texts(QtWarningMsg) + log.texts(QtCriticalMsg);
    }
    // Taken back before the checks below: a failing check returns from the function at once and
    // would otherwise leave the sheet on the application for the tests that follow.
    qApp->setStyleSheet(QString());

    QVERIFY2(styleSheetWarnings.isEmpty(), qPrintable(styleSheetWarnings.join(QLatin1Char('\n'))));
    QVERIFY(pixelsOfColour(closed, arrow) > 4);
    QVERIFY(pixelsOfColour(open, arrow) > 4);
    QVERIFY(closed != open);
}

void tst_resources::bundlesRegisteredInOrder()
{
    // Top folders of the six bundles; "/iconsMisc" is shared by bundles 1 and
    // 3 and first appears with bundle 1.
    const QHash<QString, int> bundleOf = {
        {QStringLiteral("iconsMisc"), 1},  {QStringLiteral("iconsStyleSheet"), 1},
        {QStringLiteral("iconsNetSymbols"), 2}, {QStringLiteral("iconsVORN"), 3},
        {QStringLiteral("menuVORN"), 3},   {QStringLiteral("iconsToolBar"), 4},
        {QStringLiteral("report"), 5},     {QStringLiteral("user"), 6}};

    // QResource keeps its listing functions protected; the small subclass makes them callable.
    // QDir is no substitute here, since it may sort the entries and so hide the order under test.
    ResourceDir root(QStringLiteral(":/"));
    QVERIFY(root.isValid());
    QVERIFY(root.isDir());
    // The children of the root come bundle by bundle, in registration order.
    QList<int> order;
    QStringList seen;
    for (const QString &child : root.children()) {
        // The root can also hold folders that Qt's own libraries register; names outside the table
        // are skipped.
        if (bundleOf.contains(child)) {
            order << bundleOf.value(child);
            seen << child;
        }
    }
    // All eight folders must turn up, otherwise a missing bundle would go unnoticed by the order
    // check, which sees only the folders found.
    QCOMPARE(seen.size(), bundleOf.size());
    // Equal neighbours are allowed, since a bundle may bring several top folders: 1 1 2 3 3 4 5 6
    // passes, while a 4 before a 3 fails.
    QVERIFY2(std::is_sorted(order.cbegin(), order.cend()), qPrintable(seen.join(QLatin1Char(' '))));

    // Folders shared by two bundles show the files of both.
    QDir misc(QStringLiteral(":/iconsMisc"));
    QVERIFY(misc.entryList(QDir::Dirs).contains(QStringLiteral("animate")));
    QVERIFY(misc.entryList(QDir::Dirs).contains(QStringLiteral("svg VORN")));
}

// Supplies a main() with an application object, which the pixmaps, icons and the tree widget need.
// The moc file is included after it because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(tst_resources)
#include "tst_resources.moc"
