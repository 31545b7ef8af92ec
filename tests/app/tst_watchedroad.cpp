// Files that name files, watched from the process: the window's road (the
// opening, the characteristic window of a compressor with its info tab
// shown, "Apply and Save" of the drawing settings, a style sheet from the
// user folder and one opened as a file) with the demo workspace in which one
// file names another file, the target, that may not be opened: a pipe
// without a writer, or a link to /dev/zero.  The naming files are those a
// library resolves by itself: a rich-text image (<img src>) in a value of
// the topology and in a comment of the characteristic database, an SVG
// <image> in each kind of SVG the road draws, a url() in a style sheet, an
// SVG named by a style sheet, a widget's text set by a style sheet
// (qproperty-text, which a label reads as rich text), and the lock file of
// the drawing settings, which is the target itself.  Rows of pictures give
// pictures whose decoded size is far beyond what the viewer draws: a picture
// file, a figure's drawn size, and pictures inside pictures (a PNG in a
// "data:" URI of an SVG symbol, a PNG inside an icon whose directory claims
// less, under the icon's name and under a PNG's; a TIFF listing its size
// twice, an icon of many pictures, as a style sheet's image and as a
// figure); the figure rows give text-box figures just under the picture
// bound (one, and ten of them), drawings holding large pictures, small
// pictures shown large, drawings inside drawings, one that grows with the
// zoom past the drawn-size bound and one whose file is not there.  Each road zooms in five steps after the opening, every figure
// drawn anew at each.  Rows of style sheets whose images are left out start
// the viewer in a working folder that holds a pipe named ".png", which Qt
// would try for an empty image name, and take a relative image beside the
// sheet, not from that folder.
//
// Each road runs in a child (this executable started again) under the
// watchdog of childwatch.h and with the open watch of openwatch.cpp on the
// workspace and the user folder: any open there that could block ends the
// child at once and tells the open, its flags and its call stack, whichever
// library made it.  A row passes when its road goes to its end, no open was
// caught, the child stayed below the memory bound, and a refused file is
// named in a box or the log with the reason.
//
// The open watch itself is checked first, on opens of every kind made in a
// child (a table of calls, each caught or let through).

#include "app/tarvoviewer.h"
#include "app/viewfuncdialog.h"
#include "charact/tarvocharact2d.h"
#include "plot/netpicker.h"
#include "plot/netplot.h"
#include "plot/plotitems.h"
#include "plot/netviscontrol.h"
#include "services/fileaccess.h"
#include "services/picturebound.h"
#include "services/stylesheetimages.h"
#include "services/tarvomsg.h"

#include "fakepictures.h"
#include "opencounter.h"
#include "roadchild.h"
#include "testfiles.h"

#include <qwt_plot_marker.h>
#include <qwt_plot_zoomer.h>
#include <qwt_symbol.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace roadchild;

// The resident peak a row may reach, without a sanitizer: 300 MB.  A
// picture past the bound is refused before it is decoded and a figure just
// under it is kept at the size it is drawn, so no row comes near it.
constexpr qint64 kRowMemoryKiB = qint64(300) * 1000 * 1000 / 1024;

// Below a row's folder (and roadchild.h).
const QString kOpenedStyle = QStringLiteral("demo/opened.qss");
// The file named by the naming files (for the lock file: that file).
const QString kTarget = QStringLiteral("demo/case1/named.png");
const QString kNamingSvg = QStringLiteral("demo/case1/named.svg");

// The exit code of a child whose open the watch caught (openwatch.cpp).
constexpr int kCaughtExit = 97;

// Replaces `from` by `to` in the file `path`; false when `from` is not there.
bool replaceIn(const QString &path, const QByteArray &from, const QByteArray &to)
{
    QByteArray bytes = readFile(path);
    if (!bytes.contains(from))
        return false;
    return writeFile(path, bytes.replace(from, to));
}

// ---- the naming files ---------------------------------------------------

// A planting writes into the row's folder `root` a file that names
// `target` (absolute).
using Plant = std::function<bool(const QString &root, const QByteArray &target)>;

struct Naming
{
    const char *name;
    Plant plant;
    // A refusal the viewer tells: the target is named in a box or the log.
    // (A value shown as text, not as markup, refuses nothing.)
    bool told;
    // A drawing that names the target: told with its path as "not read".
    QString drawing = QString();
};

const QByteArray kInfoBox = "vis.prop=(Element Info:<br/>;name;<br/>;mode), vis=auto";

QByteArray svgNaming(const QByteArray &target)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
           " width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n"
           "  <rect x=\"2\" y=\"2\" width=\"60\" height=\"60\" fill=\"#ffffff\" stroke=\"#1f3f7f\"/>\n"
           "  <image x=\"0\" y=\"0\" width=\"64\" height=\"64\" xlink:href=\""
           + target + "\"/>\n</svg>\n";
}

bool plantNamingSvg(const QString &root, const QByteArray &target)
{
    return writeFile(root + QLatin1Char('/') + kNamingSvg, svgNaming(target));
}

QByteArray namingSvgPath(const QString &root)
{
    return QFile::encodeName(root + QLatin1Char('/') + kNamingSvg);
}

QByteArray styleNaming(const QByteArray &target)
{
    return "\nQToolButton, QStatusBar, QMainWindow { background-image: url(" + target + "); }\n";
}

// A style sheet that gives every label a text naming `target` as an image.
QByteArray styleLabelText(const QByteArray &target)
{
    return "\nQLabel { qproperty-text: \"<img src='" + target + "'>\"; }\n";
}

// A small picture, for an image a style sheet may use.
bool appendToUserStyle(const QString &root, const QByteArray &text)
{
    const QString path = root + QLatin1Char('/') + userDir() + QStringLiteral("/stylesheet.qss");
    return writeFile(path, readFile(path) + text);
}

std::vector<Naming> namings()
{
    const QString geom = QStringLiteral("/demo/case1/demo.geom");
    return {
        {"rich text: markup of a text box (vis.prop)",
         [=](const QString &root, const QByteArray &target) {
             return replaceIn(root + geom, kInfoBox,
                              "vis.prop=(Element Info:<br/>;name;<br/>;mode;<img src=" + target + ">), vis=on");
         },
         false},
        {"rich text: a value shown in a label",
         [=](const QString &root, const QByteArray &target) {
             return replaceIn(root + geom, "cchar=T_RB38, echar=P_GT25,",
                              "cchar=T_RB38, echar=P_GT25, note=(<img src=" + target + ">),")
                    && replaceIn(root + geom, kInfoBox, "vis.prop=(Element Info:<br/>;name;<br/>;note), vis=on");
         },
         false},
        {"rich text: a comment of the characteristic database",
         [](const QString &root, const QByteArray &target) {
             return replaceIn(root + QStringLiteral("/demo/case1/verdichter_daten.txt"), "! revmin revmax eff\n",
                              "! revmin revmax eff <img src=" + target + ">\n");
         },
         false},
        {"SVG: a sub-network symbol of svg_symbols.csv",
         [](const QString &root, const QByteArray &target) {
             const QByteArray from = "MS1;:/iconsNetSymbols/svg VORN/network_symbols/m.svg";
             const QByteArray to = "MS1;" + namingSvgPath(root);
             return plantNamingSvg(root, target)
                    && replaceIn(root + QStringLiteral("/demo/case1/svg_symbols.csv"), from, to)
                    && replaceIn(root + QStringLiteral("/demo/case1/scen1/svg_symbols.csv"), from, to);
         },
         true, kNamingSvg},
        {"SVG: the symbol of a sub-network template (compstation.svg)",
         [](const QString &root, const QByteArray &target) {
             return writeFile(root + QStringLiteral("/demo/net_subassemblies/compstation.svg"), svgNaming(target));
         },
         true, QStringLiteral("demo/net_subassemblies/compstation.svg")},
        {"SVG: the figure of a text box",
         [=](const QString &root, const QByteArray &target) {
             return plantNamingSvg(root, target)
                    && replaceIn(root + geom, "figure.file=:/iconsNetSymbols/svg VORN/network_symbols/c.svg",
                                 "figure.file=" + namingSvgPath(root))
                    && replaceIn(root + geom, kInfoBox, "vis.prop=(Element Info:<br/>;name;<br/>;mode), vis=on");
         },
         true, kNamingSvg},
        {"SVG: the symbol of an element (vis.symbol)",
         [=](const QString &root, const QByteArray &target) {
             return plantNamingSvg(root, target)
                    && replaceIn(root + geom, "cchar=T_RB38, echar=P_GT25,",
                                 "cchar=T_RB38, echar=P_GT25, vis.symbol=" + namingSvgPath(root) + ",");
         },
         true, kNamingSvg},
        {"SVG: the icon of a label template (vfd.csv)",
         [](const QString &root, const QByteArray &target) {
             return plantNamingSvg(root, target)
                    && replaceIn(root + QStringLiteral("/demo/case1/vfd.csv"),
                                 "\n:/iconsNetSymbols/svg VORN/network_symbols/v.svg", "\n" + namingSvgPath(root));
         },
         true, kNamingSvg},
        {"style sheet: url() in the user folder's stylesheet.qss",
         [](const QString &root, const QByteArray &target) {
             const QString path = root + QLatin1Char('/') + userDir() + QStringLiteral("/stylesheet.qss");
             return writeFile(path, readFile(path) + styleNaming(target));
         },
         true},
        {"style sheet: url() in a .qss opened",
         [](const QString &root, const QByteArray &target) {
             return writeFile(root + QLatin1Char('/') + kOpenedStyle, styleNaming(target));
         },
         true},
        {"style sheet: qproperty-text in the user folder's stylesheet.qss",
         [](const QString &root, const QByteArray &target) { return appendToUserStyle(root, styleLabelText(target)); },
         true},
        {"style sheet: qproperty-text in a .qss opened",
         [](const QString &root, const QByteArray &target) {
             return writeFile(root + QLatin1Char('/') + kOpenedStyle, styleLabelText(target));
         },
         true},
        // The copy handed to Qt must be the drawing made self-contained.
        {"style sheet: an SVG image in the user folder's stylesheet.qss",
         [](const QString &root, const QByteArray &target) {
             return plantNamingSvg(root, target) && appendToUserStyle(root, styleNaming(namingSvgPath(root)));
         },
         true},
        {"style sheet: an SVG image in a .qss opened",
         [](const QString &root, const QByteArray &target) {
             return plantNamingSvg(root, target)
                    && writeFile(root + QLatin1Char('/') + kOpenedStyle, styleNaming(namingSvgPath(root)));
         },
         true},
    };
}

// The targets: what the named path is.
struct Target
{
    const char *name;
    std::function<bool(const QString &path)> make;
};

std::vector<Target> targets()
{
    return {
        {"pipe", [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0; }},
        {"/dev/zero", [](const QString &path) { return QFile::link(QStringLiteral("/dev/zero"), path); }},
    };
}

// ---- pictures beyond bound ------------------------------------------------

QByteArray bigEndian(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (24 - 8 * i)) & 0xff);
    return b;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    return bigEndian(quint32(data.size())) + type + data + bigEndian(pngCrc32(type + data));
}

// A zlib stream of `n` zero bytes, packed by hand (one fixed-code block: a
// zero, then copies of 258 bytes at distance 1): a few bytes per kilobyte.
QByteArray zlibZeros(quint64 n)
{
    QByteArray out("\x78\x01", 2);
    quint64 bits = 0;
    int count = 0;
    auto put = [&](quint32 value, int width) { // LSB first
        bits |= quint64(value) << count;
        count += width;
        while (count >= 8) {
            out.append(char(bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    };
    auto putCode = [&](quint32 code, int width) { // Huffman codes: MSB first
        for (int i = width - 1; i >= 0; --i)
            put((code >> i) & 1u, 1);
    };
    put(1, 1); // the last block
    put(1, 2); // fixed codes
    quint64 left = n;
    if (left > 0) {
        putCode(0x30, 8); // the literal 0
        --left;
    }
    for (; left >= 258; left -= 258) {
        putCode(0xc5, 8); // length 258
        putCode(0, 5);    // distance 1
    }
    for (; left > 0; --left)
        putCode(0x30, 8);
    putCode(0, 7); // end of block
    if (count > 0)
        put(0, 8 - count);
    const quint32 adler = (quint32(n % 65521) << 16) | 1u;
    return out + bigEndian(adler);
}

// A PNG of `side` x `side` (or `side` x `height`) RGBA pixels, all zero:
// about 10 MB on disk for 20000 x 20000, which a decoder unpacks into
// side * side * 4 bytes.
QByteArray hugePng(quint32 side, quint32 height = 0)
{
    if (height == 0)
        height = side;
    const QByteArray header = bigEndian(side) + bigEndian(height) + QByteArray("\x08\x06\x00\x00\x00", 5);
    const QByteArray packed = zlibZeros(quint64(height) * (1 + 4 * quint64(side)));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", packed)
           + pngChunk("IEND", QByteArray());
}

// Writes `bytes` as the picture `file` (below `root`) and makes it the
// figure of the text box shown.
bool plantFigure(const QString &root, const QString &file, const QByteArray &bytes)
{
    const QString geom = QStringLiteral("/demo/case1/demo.geom");
    return writeFile(root + file, bytes)
           && replaceIn(root + geom,
                        "figure.file=:/iconsNetSymbols/svg VORN/network_symbols/c.svg, figure.width=48, "
                        "figure.height=48",
                        "figure.file=" + QFile::encodeName(root + file))
           && replaceIn(root + geom, kInfoBox, "vis.prop=(Element Info:<br/>;name;<br/>;mode), vis=on");
}

struct Picture
{
    const char *name;
    Plant plant;
    QStringList mentions; // what the note names (a path: relative to the row's folder)
    // The figure of Info_CS1 as drawn after the zoom steps ("" any).
    QString figure = QString();
    // Paths (relative to the row's folder) no line may name: pictures that
    // are drawn whole.
    QStringList unmentioned = QStringList();
    // The resident peak the row may reach, past kRowMemoryKiB (pictures
    // held by drawings within the decoding budget, kept while drawn).
    qint64 extraMemoryKiB = 0;
};

// Writes the style sheet of the user folder with `rule` after it.
bool appendRule(const QString &root, const QByteArray &rule)
{
    return appendToUserStyle(root, "\n" + rule + "\n");
}

// A figure just under the picture bound: 16384 x 4095 RGBA is 256 MiB decoded.
constexpr quint32 kWideSide = 16384;
constexpr quint32 kWideHeight = 4095;

// Info_CS1 of the demo as it stands, and with the figure `file` (its own
// size) shown whatever the zoom.
const QByteArray kDemoFigure = "vis=auto, vis.zoom=80000;2, figure.file=:/iconsNetSymbols/svg VORN/network_symbols/c.svg, "
                               "figure.width=48, figure.height=48";
QByteArray figureOnly(const QByteArray &file)
{
    return "vis=on, figure.file=" + file;
}

std::vector<Picture> pictures()
{
    const QString geom = QStringLiteral("/demo/case1/demo.geom");
    return {
        {"picture: a 20000 x 20000 PNG as the figure of a text box",
         [=](const QString &root, const QByteArray &) {
             const QByteArray png = QFile::encodeName(root + QStringLiteral("/demo/case1/huge.png"));
             return writeFile(QFile::decodeName(png), hugePng(20000))
                    && replaceIn(root + geom,
                                 "figure.file=:/iconsNetSymbols/svg VORN/network_symbols/c.svg, figure.width=48, "
                                 "figure.height=48",
                                 "figure.file=" + png)
                    && replaceIn(root + geom, kInfoBox, "vis.prop=(Element Info:<br/>;name;<br/>;mode), vis=on");
         },
         {QStringLiteral("demo/case1/huge.png"), QStringLiteral("20000")}},
        {"picture: a figure drawn 20000 x 20000 pixels",
         [=](const QString &root, const QByteArray &) {
             return replaceIn(root + geom, "figure.width=48, figure.height=48", "figure.width=20000, figure.height=20000")
                    && replaceIn(root + geom, kInfoBox, "vis.prop=(Element Info:<br/>;name;<br/>;mode), vis=on");
         },
         {QStringLiteral("20000")}},
        {"picture inside a picture: a 20000 x 20000 PNG in a data: URI of an element's symbol (vis.symbol)",
         [=](const QString &root, const QByteArray &) {
             const QByteArray svg = QFile::encodeName(root + QStringLiteral("/demo/case1/held.svg"));
             return writeFile(QFile::decodeName(svg), svgHolding(hugePng(20000)))
                    && replaceIn(root + geom, "cchar=T_RB38, echar=P_GT25,",
                                 "cchar=T_RB38, echar=P_GT25, vis.symbol=" + svg + ",");
         },
         {QStringLiteral("demo/case1/held.svg"), QStringLiteral("20000 x 20000")}},
        {"picture inside a picture: a 20000 x 20000 PNG in a data: URI of a sub-network template's symbol "
         "(compstation.svg)",
         [](const QString &root, const QByteArray &) {
             return writeFile(root + QStringLiteral("/demo/net_subassemblies/compstation.svg"),
                              svgHolding(hugePng(20000)));
         },
         {QStringLiteral("demo/net_subassemblies/compstation.svg"), QStringLiteral("20000 x 20000")}},
        {"picture inside a picture: an ICO listing 16 x 16 that holds a 16384 x 16384 PNG, as a figure",
         [=](const QString &root, const QByteArray &) {
             return plantFigure(root, QStringLiteral("/demo/case1/lying.ico"), iconHolding(16, 16, hugePng(16384)));
         },
         {QStringLiteral("demo/case1/lying.ico"), QStringLiteral("16384 x 16384")}},
        {"picture inside a picture: the same ICO named .png, as a figure",
         [=](const QString &root, const QByteArray &) {
             return plantFigure(root, QStringLiteral("/demo/case1/lying.png"), iconHolding(16, 16, hugePng(16384)));
         },
         {QStringLiteral("demo/case1/lying.png"), QStringLiteral("16384 x 16384")}},
        {"figure: a 16384 x 4095 PNG, zoomed in step by step",
         [=](const QString &root, const QByteArray &) {
             const QString png = root + QStringLiteral("/demo/case1/wide.png");
             return writeFile(png, hugePng(kWideSide, kWideHeight))
                    && replaceIn(root + geom, kDemoFigure, figureOnly(QFile::encodeName(png)));
         },
         {QStringLiteral("demo/case1/wide.png"), QStringLiteral("16384")},
         QStringLiteral("Info_CS1 4096 x 1023")},
        {"figure: ten 16384 x 4095 PNGs, zoomed in step by step",
         [=](const QString &root, const QByteArray &) {
             const QByteArray png = hugePng(kWideSide, kWideHeight);
             QByteArray boxes;
             for (int i = 0; i < 10; ++i) {
                 const QString file = root + QStringLiteral("/demo/case1/wide%1.png").arg(i);
                 if (!writeFile(file, png))
                     return false;
                 boxes += QStringLiteral("tBox, name=Wide%1, x=%2, y=20000, vis.prop=(name), ")
                              .arg(i)
                              .arg(5000 + 2000 * i)
                              .toUtf8()
                          + figureOnly(QFile::encodeName(file)) + "\n";
             }
             return writeFile(root + geom, readFile(root + geom) + boxes);
         },
         // The third is past the opening's decoding budget.
         {QStringLiteral("demo/case1/wide2.png"), QStringLiteral("budget")}},
        {"figure: growing with the zoom (zmin, zmax) past the drawn-size bound",
         [=](const QString &root, const QByteArray &) {
             // 2000 pixels at the full view, up to 8 times as large once the
             // view shows less than 30000 units.
             return replaceIn(root + geom, kDemoFigure,
                              "vis=on, vis.zoom=30000;8, figure.file=:/iconsNetSymbols/svg VORN/network_symbols/c.svg, "
                              "figure.width=2000, figure.height=2000");
         },
         {},
         QStringLiteral("Info_CS1 4096 x 4096")},
        // The TIFF reader takes the first of the sizes a directory lists.
        {"picture of a style sheet: a TIFF listing its size twice, 16000 x 16000 first",
         [](const QString &root, const QByteArray &) {
             const QString tif = root + QStringLiteral("/demo/case1/twice.tif");
             return writeFile(tif, tiffListing({{16000, 16000}, {16, 16}}, zlibZeros(quint64(16000) * 16000), 8))
                    && appendRule(root, "QToolButton { image: url(" + QFile::encodeName(tif) + "); }");
         },
         {QStringLiteral("demo/case1/twice.tif"), QStringLiteral("16000 x 16000")}},
        {"figure: a TIFF listing its size twice, 16000 x 16000 first",
         [](const QString &root, const QByteArray &) {
             return plantFigure(root, QStringLiteral("/demo/case1/twice.tif"),
                                tiffListing({{16000, 16000}, {16, 16}}, zlibZeros(quint64(16000) * 16000), 8));
         },
         {QStringLiteral("demo/case1/twice.tif"), QStringLiteral("16000 x 16000")}},
        // The icon engine decodes every picture of an icon.
        {"picture of a style sheet: an ICO of 16 pictures of 8000 x 8000",
         [](const QString &root, const QByteArray &) {
             const QString ico = root + QStringLiteral("/demo/case1/many.ico");
             return writeFile(ico, iconHoldingAll(std::vector<QByteArray>(16, hugePng(8000))))
                    && appendRule(root, "QToolButton { image: url(" + QFile::encodeName(ico) + "); }");
         },
         {QStringLiteral("demo/case1/many.ico"), QStringLiteral("16 pictures")}},
        // The SVG reader decodes the pictures a drawing holds at their own
        // size, and keeps them while the drawing is drawn.
        {"figure: six drawings each holding an 8000 x 8000 PNG",
         [=](const QString &root, const QByteArray &) {
             const QByteArray svg = svgHolding(hugePng(8000));
             QByteArray boxes;
             for (int i = 0; i < 6; ++i) {
                 const QString file = root + QStringLiteral("/demo/case1/held%1.svg").arg(i);
                 if (!writeFile(file, svg))
                     return false;
                 boxes += QStringLiteral("tBox, name=Held%1, x=%2, y=20000, vis.prop=(name), ")
                              .arg(i)
                              .arg(5000 + 2000 * i)
                              .toUtf8()
                          + figureOnly(QFile::encodeName(file)) + "\n";
             }
             return writeFile(root + geom, readFile(root + geom) + boxes);
         },
         // The third is past the opening's decoding budget.
         {QStringLiteral("demo/case1/held2.svg"), QStringLiteral("budget")},
         QString(),
         {},
         // The pictures the first two hold, kept while they are drawn, and
         // one converted as it is decoded.
         3 * (maxPictureBytes >> 10)},
        {"figure: twenty 100 x 100 PNGs shown at 2000 x 2000",
         [=](const QString &root, const QByteArray &) {
             const QByteArray png = pngOf(Qt::darkGreen, 100);
             QByteArray boxes;
             for (int i = 0; i < 20; ++i) {
                 const QString file = root + QStringLiteral("/demo/case1/small%1.png").arg(i);
                 if (!writeFile(file, png))
                     return false;
                 boxes += QStringLiteral("tBox, name=Small%1, x=%2, y=20000, vis.prop=(name), ")
                              .arg(i)
                              .arg(5000 + 2000 * i)
                              .toUtf8()
                          + figureOnly(QFile::encodeName(file)) + ", figure.width=2000, figure.height=2000\n";
             }
             return writeFile(root + geom, readFile(root + geom) + boxes);
         },
         {},
         QStringLiteral("Small7 2000 x 2000")},
        {"figure: a drawing holding a drawing holding a drawing holding a PNG",
         [=](const QString &root, const QByteArray &) {
             const QString svg = root + QStringLiteral("/demo/case1/deep.svg");
             const QByteArray deep =
                 svgHolding(svgHolding(svgHolding(pngOf(Qt::darkGreen, 8)), "image/svg+xml"), "image/svg+xml");
             return writeFile(svg, deep) && replaceIn(root + geom, kDemoFigure, figureOnly(QFile::encodeName(svg)));
         },
         {},
         QStringLiteral("Info_CS1 64 x 64"),
         {QStringLiteral("demo/case1/deep.svg")}},
        {"figure: a figure.file that does not exist",
         [=](const QString &root, const QByteArray &) {
             return replaceIn(root + geom, kDemoFigure,
                              figureOnly(QFile::encodeName(root + QStringLiteral("/demo/case1/absent.png"))));
         },
         {QStringLiteral("demo/case1/absent.png"), QStringLiteral("does not exist")}},
    };
}

// ---- the rows -----------------------------------------------------------

struct Row : RoadReport
{
    QString name;
    QString target;   // the named path, relative to the row's folder ("" none)
    // What one line of a box or the log must name, with the reason (a path:
    // relative to the row's folder); none: nothing is refused.
    QStringList mentions;
    QString figure; // a figure as drawn after the zoom steps ("" any)
    // Paths (relative to the row's folder) no line may name: files the road
    // has no business with.
    QStringList unmentioned;
    qint64 extraMemoryKiB = 0; // allowed past kRowMemoryKiB
    std::unique_ptr<QTemporaryDir> dir;
    QString setupError;

    // The open the watch caught, and the named functions of its call stack
    // up to the viewer's own (outermost last); "" when nothing was caught.
    QString caught() const
    {
        const int at = child.err.indexOf(QLatin1String("CAUGHT-OPEN:"));
        if (at < 0)
            return QString();
        const int end = child.err.indexOf(QLatin1String("CAUGHT-END"), at);
        const QStringList lines = child.err.mid(at, end < 0 ? -1 : end - at).trimmed().split(QLatin1Char('\n'));
        static const QRegularExpression frame(QStringLiteral("^(?:.*/)?([^/(]+)\\(([^+)]+)\\+"));
        // The first calls below the open, then the viewer's own.
        QStringList calls;
        QStringList own;
        for (const QString &line : lines.mid(1)) {
            const QRegularExpressionMatch m = frame.match(line);
            if (!m.hasMatch() || m.captured(1).startsWith(QLatin1String("tst_watchedroad")))
                continue;
            const QByteArray mangled = m.captured(2).toLatin1();
            int status = -1;
            char *name = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
            QString call = status == 0 && name ? QString::fromLatin1(name) : m.captured(2);
            std::free(name);
            const int paren = call.indexOf(QLatin1Char('('));
            call = (paren > 0 ? call.left(paren) : call) + QStringLiteral(" [") + m.captured(1) + QLatin1Char(']');
            if (m.captured(1).startsWith(QLatin1String("libtarvo"))) {
                own << call;
                if (own.size() == 3)
                    break;
            } else if (own.isEmpty()) {
                calls << call;
            }
        }
        if (calls.size() > 6)
            calls = calls.mid(0, 3) + QStringList{QStringLiteral("...")} + calls.mid(calls.size() - 3);
        return lines.value(0).mid(int(qstrlen("CAUGHT-OPEN: "))) + QStringLiteral("\n    by ")
               + (calls + own).join(QStringLiteral("\n    <- "));
    }
};

bool makeRowFolder(const QString &root)
{
    return makeRoadFolder(root) && writeFile(root + QLatin1Char('/') + kOpenedStyle, "QToolButton { color: black; }\n");
}

WatchedChild watchedRoadChild(const QString &root)
{
    WatchedChild c = roadChild(root);
    QProcessEnvironment &env = c.environment;
    env.insert(QStringLiteral("USERNAME"), QStringLiteral("namedtester"));
    env.insert(QStringLiteral("TARVO_NAMED_SCENARIO"), root + QLatin1Char('/') + scenario());
    env.insert(QStringLiteral("TARVO_NAMED_STYLE"), root + QLatin1Char('/') + kOpenedStyle);
    env.insert(QStringLiteral("TARVO_WATCH_ROOTS"),
               root + QLatin1Char('/') + workspace() + QLatin1Char(':') + root + QLatin1Char('/') + userDir());
    return c;
}

// ---- the child's road ----------------------------------------------------

void tellPeakMemory()
{
    for (const QByteArray &line : readFile(QStringLiteral("/proc/self/status")).split('\n'))
        if (line.startsWith("VmHWM:") || line.startsWith("VmPeak:"))
            tell("MEM:", QString::fromLatin1(line.simplified()));
}

// The pictures' copies of the style sheets named in TARVO_COUNT_SHEET_PICTURES
// (separated by ':'), each with the count of its opens from now on: the
// copies are named by their bytes, so the sheets made safe here give the
// copies the window's sheets will name.
std::vector<std::pair<QString, std::unique_ptr<OpenCounter>>> countSheetPictures()
{
    std::vector<std::pair<QString, std::unique_ptr<OpenCounter>>> counters;
    const QString sheets = QString::fromUtf8(qgetenv("TARVO_COUNT_SHEET_PICTURES"));
    static const QRegularExpression url(QStringLiteral("url\\(\"([^\"]*)\"\\)"));
    for (const QString &sheet : sheets.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // Read through the door, as the window reads it: the sheet lies in a
        // watched folder.
        QByteArray bytes;
        if (!readWholeFile(sheet, bytes))
            tell("DECODES:", QStringLiteral("cannot be read: %1").arg(sheet));
        auto m = url.globalMatch(makeStyleSheetSafe(QString::fromUtf8(bytes), sheet).text);
        while (m.hasNext()) {
            const QString copy = m.next().captured(1);
            counters.emplace_back(copy, std::make_unique<OpenCounter>(copy));
            if (!counters.back().second->isValid())
                tell("DECODES:", QStringLiteral("cannot be counted: %1").arg(copy));
        }
    }
    return counters;
}

int runRoad(char *program)
{
    boundAddressSpace();
    RoadApplication app(program);
    const QString scenario = QString::fromUtf8(qgetenv("TARVO_NAMED_SCENARIO"));
    const QString style = QString::fromUtf8(qgetenv("TARVO_NAMED_STYLE"));
    const auto sheetPictures = countSheetPictures();
    auto tellDecodes = [&](const QString &after) {
        for (const auto &picture : sheetPictures)
            tell("DECODES:", QStringLiteral("%1 %2").arg(after).arg(picture.second->count()));
    };
    TarvoMsg::BoxHold boxes;
    {
        tell("STEP:", QStringLiteral("window and the user's style sheet"));
        TarvoViewer viewer;
        viewer.show();
        viewer.grab();
        tellDecodes(QStringLiteral("start"));
        tell("STEP:", QStringLiteral("opening"));
        viewer.openFile(scenario);
        tell("STEP:", QStringLiteral("drawing"));
        viewer.grab();
        tell("STEP:", QStringLiteral("zoom steps"));
        {
            // Wheel notches into the middle of the view, each drawn.
            NetPlot *plot = viewer.netVis.netPlot();
            const QPointF middle = plot->zoomer->zoomRect().center();
            QElapsedTimer steps;
            steps.start();
            for (int i = 0; i < 5; ++i) {
                plot->zoomOneStepIn(middle);
                plot->grab();
            }
            tell("ZOOM:", QStringLiteral("%1 ms for 5 steps, the view %2 units high")
                              .arg(steps.elapsed())
                              .arg(plot->zoomer->zoomRect().height()));
            // The size each figure is drawn at now.
            for (const auto &box : viewer.netVis.netData->tBoxes) {
                const PlotItemRecord *items = plot->plotItems->find(box.first);
                const QwtSymbol *symbol = items && items->symbol ? items->symbol->symbol() : nullptr;
                if (symbol && symbol->style() == QwtSymbol::Pixmap) {
                    const QSize drawn = symbol->size().isValid() ? symbol->size() : symbol->pixmap().size();
                    tell("FIGURE:", QStringLiteral("%1 %2 x %3").arg(box.first).arg(drawn.width()).arg(drawn.height()));
                }
            }
        }
        tell("STEP:", QStringLiteral("characteristics with the info tab"));
        emit viewer.netVis.netPicker().elementAction(QStringLiteral("C_main"), NetPicker::OpenCharacteristics);
        int windows = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *c = qobject_cast<TarvoCharact2D *>(w)) {
                if (QWidget *info = c->findChild<QWidget *>(QStringLiteral("tabInfo")))
                    c->setCurrentWidget(info);
                c->show();
                c->grab();
                ++windows;
            }
        tell("WINDOWS:", QString::number(windows));
        tell("STEP:", QStringLiteral("Apply and Save"));
        if (auto *button = viewer.findChild<viewFuncDialog *>()
                               ? viewer.findChild<viewFuncDialog *>()->findChild<QPushButton *>(
                                   QStringLiteral("pushButton_applyAndSave"))
                               : nullptr)
            button->click();
        else
            tell("MISSING:", QStringLiteral("pushButton_applyAndSave"));
        tellDecodes(QStringLiteral("opening"));
        tell("STEP:", QStringLiteral("style sheet opened"));
        viewer.openFile(style);
        viewer.grab();
        tellDecodes(QStringLiteral("style sheet opened"));
        tell("STEP:", QStringLiteral("closing"));
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TarvoCharact2D *>(w))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    tellBoxes(boxes);
    tellPeakMemory();
    tell("STEP:", QStringLiteral("end"));
    return 0;
}

// ---- the open watch's own check -------------------------------------------

// Makes the open named `call` on the files below `dir` (the watched folder
// dir/watched, an unwatched one beside it); returns 0 when the call was let
// through (the watch ends the process with kCaughtExit otherwise).
int runProbe(const QString &call, const QString &dir)
{
    const QByteArray watched = QFile::encodeName(dir + QStringLiteral("/watched"));
    const QByteArray file = watched + "/file.txt";
    int fd = -1;
    if (call == QLatin1String("QFile for reading")) {
        QFile f(QFile::decodeName(file));
        f.open(QIODevice::ReadOnly);
    } else if (call == QLatin1String("QFile for writing an existing file")) {
        QFile f(QFile::decodeName(file));
        f.open(QIODevice::WriteOnly | QIODevice::Append);
    } else if (call == QLatin1String("QSettings reading an ini file")) {
        QSettings s(QFile::decodeName(watched + "/settings.ini"), QSettings::IniFormat);
        s.value(QStringLiteral("a"));
    } else if (call == QLatin1String("QImage of a file")) {
        QImage image(QFile::decodeName(file));
    } else if (call == QLatin1String("fopen of a relative path")) {
        if (::chdir(watched.constData()) == 0)
            if (FILE *f = std::fopen("file.txt", "r"))
                std::fclose(f);
    } else if (call == QLatin1String("openat below a folder descriptor")) {
        const int dirFd = ::open(watched.constData(), O_RDONLY | O_DIRECTORY);
        fd = ::openat(dirFd, "file.txt", O_RDONLY);
    } else if (call == QLatin1String("open through ../ into the folder")) {
        fd = ::open((watched + "/../watched/./file.txt").constData(), O_RDONLY);
    } else if (call == QLatin1String("open through ../ out of the folder")) {
        fd = ::open((watched + "/../outside.txt").constData(), O_RDONLY);
    } else if (call == QLatin1String("open without O_NONBLOCK elsewhere")) {
        fd = ::open(QFile::encodeName(dir + QStringLiteral("/outside.txt")).constData(), O_RDONLY);
    } else if (call == QLatin1String("open with O_NONBLOCK")) {
        fd = ::open(file.constData(), O_RDONLY | O_NONBLOCK);
    } else if (call == QLatin1String("a new file with O_CREAT and O_EXCL")) {
        fd = ::open((watched + "/new.txt").constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    } else if (call == QLatin1String("a folder listing")) {
        QDir(QFile::decodeName(watched)).entryList();
    } else if (call == QLatin1String("the door")) {
        RegularFile f(QFile::decodeName(file));
        openRegularFile(f, QIODevice::ReadOnly);
    } else {
        std::fprintf(stderr, "unknown call %s\n", qPrintable(call));
        return 2;
    }
    if (fd >= 0)
        ::close(fd);
    return 0;
}

// ---- children for the watchdog's own check --------------------------------

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// What the watchdog must tell apart: a child asleep on a pipe without
// writer, one that works a while, one that never stops working, one whose
// memory grows.
int runWatchdogProbe(const QString &kind, const QString &dir)
{
    volatile double sink = 0;
    if (kind == QLatin1String("pipe")) {
        const QByteArray fifo = QFile::encodeName(dir + QStringLiteral("/fifo"));
        if (::mkfifo(fifo.constData(), 0600) != 0)
            return 2;
        const int fd = ::open(fifo.constData(), O_RDONLY);
        return fd >= 0 ? 3 : 4;
    }
    if (kind == QLatin1String("work")) {
        while (cpuSeconds() < 1.5)
            sink = sink + 1;
        return 0;
    }
    if (kind == QLatin1String("spin")) {
        for (;;)
            sink = sink + 1;
    }
    if (kind == QLatin1String("grow")) {
        std::vector<std::unique_ptr<char[]>> blocks;
        for (int i = 0; i < 1024; ++i) { // at most 1 GiB
            blocks.emplace_back(new char[1 << 20]);
            std::memset(blocks.back().get(), 1, 1 << 20);
            // The pace of the growth this child stands for (a decoding that
            // allocates as it goes), not a wait for an event: the watchdog
            // must see it grow, not find it done.
            usleep(2000);
        }
        return 5;
    }
    return 2;
}

} // namespace

class TestWatchedRoad : public QObject
{
    Q_OBJECT

private slots:
    void watchdogTellsBlockedFromSlow_data();
    void watchdogTellsBlockedFromSlow();
    void watchSeesEveryOpen_data();
    void watchSeesEveryOpen();
    void roadWithoutNamedFiles();
    void namedFileRefused_data();
    void namedFileRefused();
    void sheetPictureDecodedOnce_data();
    void sheetPictureDecodedOnce();

private:
    std::vector<std::unique_ptr<Row>> m_rows;
    std::map<QString, const Row *> m_byName;
    QStringList m_sheetPictureRows; // rows whose style sheet puts a picture behind every widget
    bool m_roadsRun = false;
    // Runs the roads of every row at once, each in a child of its own, the
    // first time a test needs them.
    void runRoads();
};

void TestWatchedRoad::runRoads()
{
    if (m_roadsRun)
        return;
    m_roadsRun = true;
    QVERIFY(QFileInfo(embeddedUserDir()).isDir());
    auto addRow = [this](const QString &name, const QString &target, const QStringList &mentions) {
        auto row = std::make_unique<Row>();
        row->name = name;
        row->target = target;
        row->mentions = mentions;
        row->dir = std::make_unique<QTemporaryDir>();
        QVERIFY(row->dir->isValid());
        QVERIFY2(makeRowFolder(row->dir->path()), qPrintable(name));
        row->child = watchedRoadChild(row->dir->path());
        m_byName[name] = row.get();
        m_rows.push_back(std::move(row));
    };
    addRow(QString(), QString(), QStringList());
    for (const Naming &naming : namings())
        for (const Target &target : targets()) {
            const QString name = QStringLiteral("%1 -> %2").arg(QLatin1String(naming.name), QLatin1String(target.name));
            QStringList mentions;
            if (naming.told)
                mentions << kTarget;
            if (!naming.drawing.isEmpty())
                mentions << naming.drawing << QStringLiteral("not read");
            addRow(name, kTarget, mentions);
            Row &row = *m_rows.back();
            const QString root = row.dir->path();
            QVERIFY2(target.make(root + QLatin1Char('/') + kTarget), qPrintable(name));
            QVERIFY2(naming.plant(root, QFile::encodeName(root + QLatin1Char('/') + kTarget)), qPrintable(name));
        }
    // The lock file of the drawing settings is the target itself.
    for (const Target &target : targets()) {
        const QString lock = QStringLiteral("demo/case1/plotsettings.ini.lock");
        const QString name = QStringLiteral("lock file: plotsettings.ini.lock -> %1").arg(QLatin1String(target.name));
        addRow(name, lock, {lock});
        QVERIFY2(target.make(m_rows.back()->dir->path() + QLatin1Char('/') + lock), qPrintable(name));
    }
    for (const Picture &picture : pictures()) {
        addRow(QLatin1String(picture.name), QString(), picture.mentions);
        m_rows.back()->figure = picture.figure;
        m_rows.back()->unmentioned = picture.unmentioned;
        m_rows.back()->extraMemoryKiB = picture.extraMemoryKiB;
        QVERIFY2(picture.plant(m_rows.back()->dir->path(), QByteArray()), picture.name);
    }
    // Images of a style sheet left out (not there), the viewer started in a
    // working folder that holds ".png" as the target: Qt, handed an empty
    // name, would try it.
    // Outside the watched folders: a sanitizer's runtime opens names
    // relative to it at exit; a blocking open of the target there is seen
    // by the watchdog.
    const QString work = QStringLiteral("work");
    const QByteArray leftOut = "\nQToolButton, QStatusBar, QLabel { background-image: url(gone.png); }\n"
                               "QMainWindow, QMenuBar { image: url(); }\n"
                               "QWidget { image: url(file:///none.png); }\n";
    for (const Target &target : targets())
        for (const bool opened : {false, true}) {
            const QString name = QStringLiteral("style sheet: images left out of %1, a .png in the working folder -> %2")
                                     .arg(opened ? QStringLiteral("a .qss opened") : QStringLiteral("the user folder's stylesheet.qss"),
                                          QLatin1String(target.name));
            const QString sheet = opened ? kOpenedStyle : userDir() + QStringLiteral("/stylesheet.qss");
            const QString gone = QFileInfo(sheet).path() + QStringLiteral("/gone.png");
            addRow(name, work + QStringLiteral("/.png"), {gone});
            Row &row = *m_rows.back();
            const QString root = row.dir->path();
            QVERIFY2(QDir().mkpath(root + QLatin1Char('/') + work), qPrintable(name));
            QVERIFY2(target.make(root + QLatin1Char('/') + work + QStringLiteral("/.png")), qPrintable(name));
            QVERIFY2(writeFile(root + QLatin1Char('/') + sheet, (opened ? QByteArray() : readFile(root + QLatin1Char('/') + sheet)) + leftOut),
                     qPrintable(name));
            row.child.workingDirectory = root + QLatin1Char('/') + work;
        }
    // A relative image of a .qss opened is the one beside the sheet, not
    // the one of that name in the working folder (the target); one beside it
    // that is not there is told.
    for (const Target &target : targets()) {
        const QString name = QStringLiteral("style sheet: relative images beside a .qss opened, one of that name in the working folder -> %1")
                                 .arg(QLatin1String(target.name));
        const QString beside = QFileInfo(kOpenedStyle).path();
        addRow(name, work + QStringLiteral("/tile.png"), {beside + QStringLiteral("/gone.png")});
        Row &row = *m_rows.back();
        row.unmentioned = QStringList{work + QStringLiteral("/tile.png")};
        const QString root = row.dir->path();
        QVERIFY2(QDir().mkpath(root + QLatin1Char('/') + work), qPrintable(name));
        QVERIFY2(target.make(root + QLatin1Char('/') + work + QStringLiteral("/tile.png")), qPrintable(name));
        QVERIFY2(writeFile(root + QLatin1Char('/') + beside + QStringLiteral("/tile.png"), pngOf(Qt::darkCyan, 4)), qPrintable(name));
        QVERIFY2(writeFile(root + QLatin1Char('/') + kOpenedStyle,
                           "QToolButton { background-image: url(tile.png); }\nQStatusBar { background-image: url(gone.png); }\n"),
                 qPrintable(name));
        row.child.workingDirectory = root + QLatin1Char('/') + work;
    }

    // A wallpaper behind every widget: a plain photograph's size, and a
    // large one, in the user folder's style sheet or in a .qss opened.
    for (const QSize &wall : {QSize(2560, 1440), QSize(6000, 4000)})
        for (const bool opened : {false, true}) {
            const QString name = QStringLiteral("style sheet: a %1 x %2 JPEG behind every widget, in %3")
                                     .arg(wall.width())
                                     .arg(wall.height())
                                     .arg(opened ? QStringLiteral("a .qss opened")
                                                 : QStringLiteral("the user folder's stylesheet.qss"));
            addRow(name, QString(), QStringList());
            m_sheetPictureRows << name;
            Row &row = *m_rows.back();
            const QString sheet = row.dir->path() + QLatin1Char('/') + (opened ? kOpenedStyle : userDir() + QStringLiteral("/stylesheet.qss"));
            QVERIFY2(writeFile(QFileInfo(sheet).path() + QStringLiteral("/wall.jpg"),
                               gradientPicture(wall.width(), wall.height(), "jpeg")),
                     qPrintable(name));
            QVERIFY2(writeFile(sheet, "QWidget { background-image: url(wall.jpg); }\n"), qPrintable(name));
            row.child.environment.insert(QStringLiteral("TARVO_COUNT_SHEET_PICTURES"), sheet);
        }

    std::vector<WatchedChild *> children;
    for (auto &row : m_rows)
        children.push_back(&row->child);
    WatchLimits limits;
    limits.cpuSeconds = 30;
    limits.memoryKiB = kMemoryKiB;
    runWatched(children, limits);
    for (const auto &row : m_rows) {
        if (qEnvironmentVariableIsSet("TARVO_NAMED_FIGURES"))
            qInfo("%s: %s, %.1f s, %.1f s CPU, %lld MiB, at %s; %s", qPrintable(row->name),
                  qPrintable(row->child.summary()), row->child.wallMs / 1000.0, row->child.cpuSeconds,
                  row->child.peakKiB / 1024, qPrintable(row->lastStep()), qPrintable(row->tagged("ZOOM:").join(' ')));
    }
}

void TestWatchedRoad::watchdogTellsBlockedFromSlow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("asleep on a pipe without writer: blocked") << "pipe" << int(WatchedChild::Blocked) << -1;
    QTest::newRow("working longer than the stall limit: let end") << "work" << int(WatchedChild::Exited) << 0;
    QTest::newRow("working without end: runaway") << "spin" << int(WatchedChild::Runaway) << -1;
    QTest::newRow("memory growing: too big") << "grow" << int(WatchedChild::TooBig) << -1;
}

// The watchdog ends a child that is asleep without progress within the stall
// limit, whatever the load, and lets a child that works on end however long
// its work takes in wall-clock time, up to the CPU time bound.
void TestWatchedRoad::watchdogTellsBlockedFromSlow()
{
    QFETCH(QString, kind);
    QFETCH(int, end);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WatchedChild child;
    child.program = QCoreApplication::applicationFilePath();
    child.environment.insert(QStringLiteral("TARVO_WATCHDOG_PROBE"), kind);
    child.environment.insert(QStringLiteral("TARVO_PROBE_DIR"), dir.path());
    WatchLimits limits;
    limits.stallMs = 1000;
    limits.cpuSeconds = 5; // more than "work" takes
    limits.memoryKiB = 200 * 1024;
    if (kind == QLatin1String("spin"))
        limits.cpuSeconds = 1.0;
    runWatched({&child}, limits);
    QVERIFY2(child.end == end, qPrintable(child.summary() + "\n" + child.err));
    if (end == WatchedChild::Exited)
        QCOMPARE(child.exitCode, exitCode);
    if (end == WatchedChild::Blocked)
        QVERIFY2(child.wallMs < 30000 * timeScale(), qPrintable(child.summary()));
}

void TestWatchedRoad::watchSeesEveryOpen_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("caught");
    QTest::newRow("QFile for reading") << "QFile for reading" << true;
    QTest::newRow("QFile for writing an existing file") << "QFile for writing an existing file" << true;
    QTest::newRow("QSettings reading an ini file") << "QSettings reading an ini file" << true;
    QTest::newRow("QImage of a file") << "QImage of a file" << true;
    QTest::newRow("fopen of a relative path") << "fopen of a relative path" << true;
    QTest::newRow("openat below a folder descriptor") << "openat below a folder descriptor" << true;
    QTest::newRow("open through ../ into the folder") << "open through ../ into the folder" << true;
    QTest::newRow("open through ../ out of the folder") << "open through ../ out of the folder" << false;
    QTest::newRow("open without O_NONBLOCK elsewhere") << "open without O_NONBLOCK elsewhere" << false;
    QTest::newRow("open with O_NONBLOCK") << "open with O_NONBLOCK" << false;
    QTest::newRow("a new file with O_CREAT and O_EXCL") << "a new file with O_CREAT and O_EXCL" << false;
    QTest::newRow("a folder listing") << "a folder listing" << false;
    QTest::newRow("the door") << "the door" << false;
}

// The watch catches an open that could block wherever it is made, with the
// path as the kernel resolves it, and lets every other open through.
void TestWatchedRoad::watchSeesEveryOpen()
{
    QFETCH(QString, call);
    QFETCH(bool, caught);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/watched")));
    QVERIFY(writeFile(dir.path() + QStringLiteral("/watched/file.txt"), "text\n"));
    QVERIFY(writeFile(dir.path() + QStringLiteral("/watched/settings.ini"), "[General]\na=1\n"));
    QVERIFY(writeFile(dir.path() + QStringLiteral("/outside.txt"), "text\n"));
    WatchedChild child;
    child.program = QCoreApplication::applicationFilePath();
    child.environment.insert(QStringLiteral("TARVO_WATCH_PROBE"), call);
    child.environment.insert(QStringLiteral("TARVO_PROBE_DIR"), dir.path());
    // Given as a link, as a temporary folder may be: caught all the same.
    QVERIFY(QFile::link(dir.path() + QStringLiteral("/watched"), dir.path() + QStringLiteral("/link")));
    child.environment.insert(QStringLiteral("TARVO_WATCH_ROOTS"), dir.path() + QStringLiteral("/link"));
    runWatched({&child});
    QVERIFY2(child.end == WatchedChild::Exited && child.status == QProcess::NormalExit,
             qPrintable(child.summary() + "\n" + child.err));
    if (caught) {
        QVERIFY2(child.exitCode == kCaughtExit, qPrintable(QStringLiteral("not caught (exit %1)\n").arg(child.exitCode) + child.err));
        QVERIFY2(child.err.contains(QStringLiteral("CAUGHT-OPEN:")) && child.err.contains(QStringLiteral("/watched/")),
                 qPrintable(child.err));
    } else {
        QVERIFY2(child.exitCode == 0, qPrintable(QStringLiteral("exit %1\n").arg(child.exitCode) + child.err));
    }
}

// The road with no file naming another goes its whole way, with nothing
// caught: what the viewer opens of the workspace and the user folder it
// opens through the door.
void TestWatchedRoad::roadWithoutNamedFiles()
{
    runRoads();
    QVERIFY(m_byName.count(QString()));
    const Row &r = *m_byName.at(QString());
    QVERIFY2(r.caught().isEmpty(), qPrintable(r.caught()));
    QVERIFY2(r.child.succeeded(), qPrintable(r.child.summary() + " at " + r.lastStep() + "\n" + r.tail(15)));
    QCOMPARE(r.lastStep(), QStringLiteral("end"));
    QCOMPARE(r.tagged("WINDOWS:"), QStringList{QStringLiteral("2")});
    QCOMPARE(r.tagged("MISSING:"), QStringList());
    QVERIFY2(r.tagged("BOX:").filter(QStringLiteral("not a regular file")).isEmpty(), qPrintable(r.tagged("BOX:").join('\n')));
}

void TestWatchedRoad::namedFileRefused_data()
{
    runRoads();
    QTest::addColumn<QString>("row");
    for (const auto &row : m_rows)
        if (!row->name.isEmpty())
            QTest::newRow(qPrintable(row->name)) << row->name;
}

// No library opens the named file, nothing blocks, the memory stays bounded,
// the road goes to its end and a refused file is named with the reason.
void TestWatchedRoad::namedFileRefused()
{
    QFETCH(QString, row);
    const Row &r = *m_byName.at(row);
    QVERIFY2(r.caught().isEmpty(), qPrintable("at " + r.lastStep() + ": " + r.caught()));
    QVERIFY2(!r.child.killedByWatchdog(), qPrintable(r.child.summary() + " at " + r.lastStep()));
    // The sanitizers' own memory (shadow, quarantine) comes on top of a
    // road's: there the watchdog's bound alone holds.
    const qint64 memoryKiB = sanitized() ? kMemoryKiB : kRowMemoryKiB + r.extraMemoryKiB;
    QVERIFY2(r.child.peakKiB <= memoryKiB, qPrintable(QStringLiteral("%1 MiB, more than %2 MiB")
                                                          .arg(r.child.peakKiB / 1024)
                                                          .arg(memoryKiB / 1024)));
    QVERIFY2(r.child.succeeded(), qPrintable(r.child.summary() + " at " + r.lastStep() + "\n" + r.tail(15)));
    QCOMPARE(r.lastStep(), QStringLiteral("end"));
    if (!r.figure.isEmpty())
        QVERIFY2(r.tagged("FIGURE:").contains(r.figure), qPrintable(r.tagged("FIGURE:").join(", ")));
    const QStringList lines = (r.child.out + QLatin1Char('\n') + r.child.err).split(QLatin1Char('\n'));
    for (const QString &path : r.unmentioned)
        QVERIFY2(!lines.filter(r.dir->path() + QLatin1Char('/') + path).size(),
                 qPrintable(path + " told, though the road has no business with it:\n" + lines.filter(path).join('\n')));
    if (r.mentions.isEmpty())
        return;
    static const QRegularExpression refused(
        QStringLiteral("not a regular file|refus|dropp|ignor|cannot|could not|not read|outside|too large|larger|bound|left out"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList named;
    for (const QString &mention : r.mentions)
        named << (mention.contains(QLatin1Char('/')) ? r.dir->path() + QLatin1Char('/') + mention : mention);
    bool told = false;
    for (const QString &line : lines) {
        if (told || line.startsWith(QLatin1String("STEP:")) || !refused.match(line).hasMatch())
            continue;
        told = std::all_of(named.begin(), named.end(), [&](const QString &n) { return line.contains(n); });
    }
    QVERIFY2(told, qPrintable(named.join(" and ") + " not told; the boxes:\n" + r.tagged("BOX:").join('\n')));
}

void TestWatchedRoad::sheetPictureDecodedOnce_data()
{
    runRoads();
    QTest::addColumn<QString>("row");
    for (const QString &row : m_sheetPictureRows)
        QTest::newRow(qPrintable(row)) << row;
}

// The picture a style sheet puts behind every widget is decoded once, at
// the start or when the sheet is opened, and not again for the widgets the
// opening makes; the road goes to its end within the bounds of time and
// memory.
void TestWatchedRoad::sheetPictureDecodedOnce()
{
    QFETCH(QString, row);
    const Row &r = *m_byName.at(row);
    const bool opened = row.endsWith(QLatin1String("opened"));
    QVERIFY2(!r.child.killedByWatchdog(), qPrintable(r.child.summary() + " at " + r.lastStep() + "; " + r.tagged("DECODES:").join(", ")));
    const qint64 memoryKiB = sanitized() ? kMemoryKiB : kRowMemoryKiB;
    QVERIFY2(r.child.peakKiB <= memoryKiB,
             qPrintable(QStringLiteral("%1 MiB, more than %2 MiB").arg(r.child.peakKiB / 1024).arg(memoryKiB / 1024)));
    QVERIFY2(r.child.succeeded(), qPrintable(r.child.summary() + " at " + r.lastStep() + "\n" + r.tail(15)));
    QCOMPARE(r.lastStep(), QStringLiteral("end"));
    // One picture, told after each of three steps: decoded once at the step
    // that applies its sheet, never again.
    const QStringList decodes = r.tagged("DECODES:");
    const QStringList expected = opened ? QStringList{QStringLiteral("start 0"), QStringLiteral("opening 0"),
                                                      QStringLiteral("style sheet opened 1")}
                                        : QStringList{QStringLiteral("start 1"), QStringLiteral("opening 1"),
                                                      QStringLiteral("style sheet opened 1")};
    QCOMPARE(decodes, expected);
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("TARVO_WATCHDOG_PROBE"))
        return runWatchdogProbe(QString::fromUtf8(qgetenv("TARVO_WATCHDOG_PROBE")),
                                QString::fromUtf8(qgetenv("TARVO_PROBE_DIR")));
    if (qEnvironmentVariableIsSet("TARVO_WATCH_PROBE")) {
        QCoreApplication app(argc, argv);
        return runProbe(QString::fromUtf8(qgetenv("TARVO_WATCH_PROBE")), QString::fromUtf8(qgetenv("TARVO_PROBE_DIR")));
    }
    return roadTestMain<TestWatchedRoad>(argc, argv, "TARVO_NAMED_SCENARIO", runRoad);
}

#include "tst_watchedroad.moc"
