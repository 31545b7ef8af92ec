// Times the characteristic data of elements as the main window builds them:
// the database of the workspace (its compressor data file, else the user
// file), read and fitted for each element.
//
// Usage: tarvo_charact [--repeat N] [--grab DIR] <workspace file> ELEMENT...
//        tarvo_charact [--repeat N] [--grab DIR] --large
//   --large     a generated database instead of a workspace: a T map of 100
//               rows by 40 speeds driven by a P drive of 40 speeds by 100
//               temperatures; its compressor and its drive are timed
//   --repeat N  runs per figure (default 21); the medians are printed
//   --grab DIR  also shows each element's characteristic window and saves
//               one PNG per enabled tab into DIR (spectrogram tabs once more
//               with their contour lines on, tabs with a Labels button once
//               more with labels), named
//               <element>_<tab index>_<tab text>.png with "|" as "__"
//   --size WxH  size of the grabbed windows (default 1000x800)
//
// Prints, per element, "element: NAME", then "name: value" lines:
// comp_available, drive_available, read_ms (the readers, in the
// constructor's order and with its fall-back to the generic file),
// fit_ms (the fits and checks on what was read), build_ms (the whole
// constructor), and for each spectrogram of the element's window
// spectrogram_ms.<mode> and spectrogram_contour_ms.<mode> (a replot and
// paint of the plot at 1200 x 900, without and with contour lines); for a
// drive, drive_ms (both drive plots of its window drawn again, as the
// Working Point button does, and painted at 1000 x 400 each); for a
// compressor map map_size and map_ms (a redraw of the window's map with the
// default layers, painted at that size, about 1200 x 900), and for a
// turbo map map_regions_ms (the same with "Regions of Const. Eff." on)
// and region_markers (the crosses of that layer).
// Without --grab the program draws offscreen.

#include "benchsupport.h"
#include "charact/tarvocharact2d.h"
#include "charact/tarvocharactdata.h"
#include "charact/tarvoplot2d.h"
#include "loading/netdatacontrol.h"
#include "loading/openworkspace.h"
#include "loading/tarvoworkspace.h"
#include "model/element.h"
#include "model/netdata.h"
#include "services/tarvoenv.h"
#include "services/tarvogeneralprops.h"
#include "services/units.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_symbol.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <functional>
#include <vector>

using namespace bench;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: tarvo_charact [--repeat N] <workspace file> ELEMENT...\n"
                         "       tarvo_charact [--repeat N] --large\n"
                         "  either form also takes --grab DIR [--size WxH]\n");
    return 2;
}

// Median of `runs` timings of f, in milliseconds.
double medianMs(int runs, const std::function<void()> &f)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

bool isLetter(const QString &text, char letter)
{
    return !text.isEmpty() && text.at(0).toUpper() == QLatin1Char(letter);
}

// The readers as the constructor calls them for this record's names.
void readAsBuilt(TarvoCharactData &d)
{
    const QString generic = TarvoCharactData::genericFilePath(d.dataFile);
    if (isLetter(d.compType, 'T')) {
        if (d.readTurboCompressor(d.dataFile) != 0)
            d.readTurboCompressor(generic);
    } else if (isLetter(d.compType, 'K')) {
        if (d.readPistonCompressor(d.dataFile) != 0)
            d.readPistonCompressor(generic);
    }
    if (d.readDrive(d.dataFile) != 0)
        d.readDrive(generic);
}

// The fits and checks as the constructor runs them.
void fitAsBuilt(TarvoCharactData &d)
{
    if (isLetter(d.compType, 'T')) {
        d.interpolateCompressor();
        d.findHeadRange();
        d.findFlowRange();
        d.checkSurgeLine();
    }
    d.interpolateDrive();
}

// The spectrogram modes of the element's window.
QStringList spectrogramModes(const TarvoCharactData &d)
{
    if (!d.compType.isEmpty() && d.compType.at(0).toUpper() == QLatin1Char('T'))
        return d.compAvailable ? QStringList{"eff", "Had"} : QStringList();
    if (!d.compType.isEmpty() && QStringLiteral("PMES").contains(d.compType.at(0).toUpper()))
        return d.driveAvailable ? QStringList{"drivePow", "driveCons"} : QStringList();
    return {};
}

// Each spectrogram replotted and painted at 1200 x 900.
void timeSpectrograms(const element &ele, TarvoCharactData &d, int runs)
{
    for (const QString &mode : spectrogramModes(d)) {
        TarvoPlot2D plot(ele, &d, mode);
        plot.resize(1200, 900);
        plot.showSpectrogram(true);
        for (bool contours : {false, true}) {
            plot.showContour(contours);
            const double ms = medianMs(runs, [&] {
                plot.replot();
                const QPixmap image = plot.grab();
                Q_UNUSED(image)
            });
            std::printf("%s.%s: %.3f\n", contours ? "spectrogram_contour_ms" : "spectrogram_ms",
                        mode.toUtf8().constData(), ms);
        }
    }
}

// The drive plots of the element's window redrawn and painted.
void timeDrivePlots(const element &ele, const NetData &net, const QString &database, int runs)
{
    auto d = std::make_unique<TarvoCharactData>(database, QStringLiteral("txtTARVO"), ele, net);
    if (!d->driveAvailable || d->compType.isEmpty() || !QStringLiteral("PMES").contains(d->compType.at(0).toUpper()))
        return;
    TarvoCharact2D window(ele, database, QStringLiteral("txtTARVO"), std::move(d));
    for (QwtPlot *plot : {window.driveLinesPlot(), window.consPerfPlot()})
        if (plot)
            plot->resize(1000, 400);
    const double ms = medianMs(runs, [&] {
        window.set_drive_WorkPoint(true);
        for (QwtPlot *plot : {window.driveLinesPlot(), window.consPerfPlot()})
            if (plot) {
                const QPixmap image = plot->grab();
                Q_UNUSED(image)
            }
    });
    std::printf("drive_ms: %.3f\n", ms);
}

QString fileNamePart(QString text)
{
    text.replace(QLatin1Char('|'), QStringLiteral("__"));
    text.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("_"));
    return text;
}

// The element's window shown, one picture per enabled tab.
void grabWindow(const QString &name, const element &ele, const QString &database, const NetData &net,
                const QString &outDir, const QString &grabDir, const QSize &size)
{
    auto d = std::make_unique<TarvoCharactData>(database, QStringLiteral("txtTARVO"), ele, net);
    d->outDir = outDir;
    TarvoCharact2D window(ele, database, QStringLiteral("txtTARVO"), std::move(d));
    window.resize(size);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "tarvo_charact: the window of %s was not shown\n", qPrintable(name));
    auto save = [&](int index, const QString &suffix) {
        QTest::qWait(200);
        const QString file = grabDir + QLatin1Char('/') + fileNamePart(name) + QLatin1Char('_')
            + QString::number(index) + QLatin1Char('_') + fileNamePart(window.tabText(index)) + suffix + ".png";
        if (!window.grab().save(file))
            std::fprintf(stderr, "tarvo_charact: could not write %s\n", qPrintable(file));
        else
            std::printf("grabbed: %s\n", qPrintable(file));
    };
    for (int i = 0; i < window.count(); ++i) {
        if (!window.isTabEnabled(i))
            continue;
        window.setCurrentIndex(i);
        save(i, QString());
        for (QToolButton *button : window.widget(i)->findChildren<QToolButton *>()) {
            if (button->text() == QLatin1String("Contour")) {
                button->setChecked(true);
                save(i, QStringLiteral("_contour"));
            }
            if (button->text() == QLatin1String("Labels") && !button->isChecked()) {
                button->click();
                save(i, QStringLiteral("_labels"));
            }
        }
    }
}

// The crosses of the regions of constant efficiency drawn on a map (each
// row's hits are one item of 3 x 3 crosses without a line).
int regionMarkers(const QwtPlot *plot)
{
    int n = 0;
    for (const QwtPlotItem *item : plot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
        const auto *curve = static_cast<const QwtPlotCurve *>(item);
        const QwtSymbol *s = curve->symbol();
        if (curve->style() == QwtPlotCurve::NoCurve && s && s->size() == QSize(3, 3))
            n += int(curve->dataSize());
    }
    return n;
}

// The map of a compressor's window redrawn (items rebuilt, replotted and
// painted at 1200 x 900) with the default layers and with the regions of
// constant efficiency on.
void timeMap(const element &ele, const NetData &net, const QString &database, int runs)
{
    auto d = std::make_unique<TarvoCharactData>(database, QStringLiteral("txtTARVO"), ele, net);
    const bool turbo = isLetter(d->compType, 'T');
    if (!d->compAvailable || !(turbo || isLetter(d->compType, 'K')))
        return;
    TarvoCharact2D window(ele, database, QStringLiteral("txtTARVO"), std::move(d));
    QwtPlot *plot = window.mapPlot();
    if (!plot)
        return;
    // Shown (offscreen without --grab), so that the map is painted; the
    // window is sized for a map of about 1200 x 900.
    window.resize(1240, 1060);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "tarvo_charact: the map window was not shown\n");
    std::printf("map_size: %dx%d\n", plot->width(), plot->height());
    auto redraw = [&] {
        window.set_WorkPoint(true);
        const QPixmap image = plot->grab();
        Q_UNUSED(image)
    };
    std::printf("map_ms: %.3f\n", medianMs(runs, redraw));
    if (!turbo)
        return;
    window.set_RegConstEff(true);
    std::printf("map_regions_ms: %.3f\n", medianMs(std::min(runs, 5), redraw));
    std::printf("region_markers: %d\n", regionMarkers(plot));
}

void timeElement(const QString &name, const element &ele, const NetData &net, const QString &database, int runs)
{
    std::printf("element: %s\n", name.toUtf8().constData());
    const double buildMs = medianMs(runs, [&] { TarvoCharactData d(database, QStringLiteral("txtTARVO"), ele, net); });
    TarvoCharactData d(database, QStringLiteral("txtTARVO"), ele, net);
    std::printf("comp_available: %d\n", int(d.compAvailable));
    std::printf("drive_available: %d\n", int(d.driveAvailable));
    // The spectrograms read the record as built.
    timeSpectrograms(ele, d, runs);
    timeDrivePlots(ele, net, database, runs);
    timeMap(ele, net, database, runs);
    // The fits only read what the readers filled, so both repeat on one
    // record.
    const double readMs = medianMs(runs, [&] { readAsBuilt(d); });
    const double fitMs = medianMs(runs, [&] { fitAsBuilt(d); });
    std::printf("read_ms: %.3f\n", readMs);
    std::printf("fit_ms: %.3f\n", fitMs);
    std::printf("build_ms: %.3f\n", buildMs);
}

// A database of one large T map and one large P drive.
QByteArray largeDatabase()
{
    QByteArray out = "! generated: 100 efficiency rows by 40 speeds\nT_LARGE\n3000 12750 0.85\n";
    std::vector<double> speeds;
    for (int i = 0; i < 40; ++i)
        speeds.push_back(3000 + 250 * i);
    auto line = [](const std::vector<double> &values) {
        QByteArray l;
        for (double v : values)
            l += QByteArray::number(v, 'g', 8) + ' ';
        return l.trimmed() + '\n';
    };
    out += line(speeds);
    auto point = [](double n, double phi, double &head, double &flow) {
        const double r = n / 8000;
        flow = phi * r;
        head = r * r * (30 - 8 * phi * phi);
    };
    std::vector<double> surge;
    for (double n : speeds) {
        double h = 0, q = 0;
        point(n, 0.45, h, q);
        surge.push_back(h);
        surge.push_back(q);
    }
    out += line(surge);
    for (int j = 0; j < 100; ++j) {
        const double phi = 0.5 + 0.01 * j;
        std::vector<double> row{0.85 - 0.2 * (phi - 1) * (phi - 1)};
        for (double n : speeds) {
            double h = 0, q = 0;
            point(n, phi, h, q);
            row.push_back(h);
            row.push_back(q);
        }
        out += line(row);
    }
    out += "/\n\nP_LARGE ! generated: 40 speeds by 100 temperatures\n";
    std::vector<double> pow, cons;
    for (int k = 0; k < 10; ++k) {
        pow.push_back(3000 * (k + 1));
        cons.push_back(2000 + 2.6 * pow.back() + 1e-5 * pow.back() * pow.back());
    }
    out += line(pow) + line(cons) + line(speeds);
    for (int k = 0; k < 100; ++k) {
        const double t = -30 + 0.7 * k;
        std::vector<double> row{t};
        for (double n : speeds)
            row.push_back((30000 - 150 * (t + 30)) * (1 - 0.3 * ((n - 8000) / 6000) * ((n - 8000) / 6000)));
        out += line(row);
    }
    out += "/\n";
    return out;
}

element makeElement(std::initializer_list<std::pair<const char *, const char *>> props)
{
    element e;
    for (const auto &p : props)
        e.insertUnique(QString::fromUtf8(p.first), QString::fromUtf8(p.second));
    return e;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("TARVO_BATCH", "1");
    // Timing alone draws offscreen; pictures are taken on the real display.
    bool grab = false;
    for (int i = 1; i < argc; ++i)
        grab = grab || std::strcmp(argv[i], "--grab") == 0;
    if (!grab && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietHandler);

    int runs = 21;
    bool large = false;
    QString file;
    QString grabDir;
    QSize grabSize(1000, 800);
    QStringList names;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--repeat") && i + 1 < args.size())
            runs = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--grab") && i + 1 < args.size())
            grabDir = args.at(++i);
        else if (a == QLatin1String("--size") && i + 1 < args.size()) {
            const QStringList wh = args.at(++i).split(QLatin1Char('x'));
            grabSize = wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
            if (grabSize.width() <= 0 || grabSize.height() <= 0)
                return usage();
        } else if (a == QLatin1String("--large"))
            large = true;
        else if (a.startsWith(QLatin1Char('-')))
            return usage();
        else if (file.isEmpty() && !large)
            file = a;
        else
            names << a;
    }
    if (large ? !file.isEmpty() || !names.isEmpty() : file.isEmpty() || names.isEmpty())
        return usage();
    if (grab && (grabDir.isEmpty() || !QDir().mkpath(grabDir)))
        return usage();

    tarvoGeneralProps::load(QString(), QString());
    initUnitTables();

    if (large) {
        QTemporaryDir dir;
        const QString database = dir.path() + QStringLiteral("/verdichter_daten.txt");
        QFile f(database);
        if (!f.open(QIODevice::WriteOnly) || f.write(largeDatabase()) < 0)
            return 1;
        f.close();
        NetData net;
        const element compressor =
            makeElement({{"name", "C_LARGE"}, {"type", "c"}, {"cchar", "T_LARGE"}, {"echar", "P_LARGE"}});
        const element drive = makeElement({{"name", "D_LARGE"}, {"type", "d"}, {"echar", "P_LARGE"}});
        timeElement(QStringLiteral("C_LARGE"), compressor, net, database, runs);
        timeElement(QStringLiteral("D_LARGE"), drive, net, database, runs);
        if (grab) {
            grabWindow(QStringLiteral("C_LARGE"), compressor, database, net, dir.path(), grabDir, grabSize);
            grabWindow(QStringLiteral("D_LARGE"), drive, database, net, dir.path(), grabDir, grabSize);
        }
        std::fflush(stdout);
        return 0;
    }

    NetData model;
    NetDataControl control(&model, QString());
    TarvoWorkspace workspace;
    if (!openWorkspace(file, workspace, control)) {
        std::fprintf(stderr, "Invalid Workspace\n");
        return 1;
    }
    const QString database = workspace.compressorDataFile(userFile(QStringLiteral("verdichter_daten.txt")));
    std::printf("database: %s\n", database.toUtf8().constData());
    for (const QString &name : names) {
        const element *ele = findPtr(model.edges, name);
        if (!ele)
            ele = findPtr(model.nodes, name);
        if (!ele) {
            std::fprintf(stderr, "tarvo_charact: no element %s\n", qPrintable(name));
            continue;
        }
        timeElement(name, *ele, model, database, runs);
        if (grab)
            grabWindow(name, *ele, database, model, workspace.workDir(), grabDir, grabSize);
    }
    std::fflush(stdout);
    std::_Exit(0);
}
