// The main window and its Configure Draw dialog: the dialog made once, at the
// first opening, as the first entry of the dock list; the case's plot
// settings surviving the dialog's defaults; the redraw each apply asks for,
// with the report of an inverted colour range and both flags cleared; the
// colour bar rebuilt on the dialog's request; a double click on the colour
// bar bringing the dialog up; a colour property without values said so by
// the colour bar, the dialog and the status bar; the canvas in the background
// colour of the settings after every opening and every apply, and whatever
// style sheet the user opens.

#include "app/tarvoviewer.h"
#include "app/viewfuncdialog.h"
#include "app/netdata_viewsub.h"

#include "docks/tarvonetlayerseditor.h"
#include "docks/tarvovectable.h"
#include "logcapture.h"
#include "model/keys.h"
#include "model/netmetadata.h"
#include "plot/netplot.h"
#include "plot/netupdate.h"
#include "plot/netpicker.h"
#include "plot/netviscontrol.h"
#include "plot/plotexport.h"
#include "plot/qwtfastplot.h"
#include "services/tarvodialogs.h"
#include "services/units.h"
#include "testfiles.h"
#include "wiringcheck.h"

#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QPushButton>
#include <QTableWidget>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTabBar>
#include <QHash>
#include <QImage>
#include <QToolBox>

#include <qwt_plot.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>

#include <memory>

namespace {

const QString kDemoCase = QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1");
const QString kDemoScen = kDemoCase + QStringLiteral("/scen1/scen1.scen");
const QString kRoadCaseA = QStringLiteral(TARVO_TEST_DATA "/openroad/ws/caseA");


// The receivers of the dialog's apply signal, through QObject's protected
// receivers() named by a pointer to member of QObject: no cast to a class
// the dialog is not.
class ProbedDialog : public viewFuncDialog
{
public:
    static int applyReceivers(viewFuncDialog *d)
    {
        int (QObject::*count)(const char *) const = &ProbedDialog::receivers;
        return (d->*count)(SIGNAL(apply()));
    }
};

} // namespace

class tst_tarvoviewerdraw : public QObject
{
    Q_OBJECT

private slots:
    void dialogMadeOnce();
    void plotSettingsOfTheCase_data();
    void plotSettingsOfTheCase();
    void applyRedraws_data();
    void applyRedraws();
    void colorBarRebuilt();
    void colorPropertyWithoutValues();
    void noValuesInTheOtherPlots();
    void doubleClickOpens();
    void templatesOfTheDemo();
    void templatesOfTheLastCase();
    void backgroundOfTheSettings();
    void backgroundFromTheFirstShow_data();
    void backgroundFromTheFirstShow();
    void backgroundWhateverTheStyleSheet_data();
    void backgroundWhateverTheStyleSheet();
};

void tst_tarvoviewerdraw::dialogMadeOnce()
{
    WiringCheck check;
    LogCapture log;
    TarvoViewer window;
    QVERIFY(!window.findWidget<viewFuncDialog>());
    window.openFile(kDemoScen);
    viewFuncDialog *dialog = window.findWidget<viewFuncDialog>();
    QVERIFY(dialog);
    QCOMPARE(window.dockList.value(0), static_cast<QWidget *>(dialog));
    QCOMPARE(dialog->parentWidget(), static_cast<QWidget *>(&window));
    QVERIFY(!dialog->isVisible());
    // The opening applied: the plot was redrawn and nothing waits.
    QVERIFY(log.count(QtDebugMsg, QStringLiteral("Updating plot - rebuild: ")) >= 1);
    QVERIFY(!dialog->restyleRequested);
    QVERIFY(!dialog->rebuildRequested);
    QCOMPARE(ProbedDialog::applyReceivers(dialog), 1);

    window.openFile(kDemoScen);
    QCOMPARE(window.findWidget<viewFuncDialog>(), dialog);
    QCOMPARE(int(window.findChildren<viewFuncDialog *>().size()), 1);
    QCOMPARE(ProbedDialog::applyReceivers(dialog), 1);
    QVERIFY_WIRED(check);
}

void tst_tarvoviewerdraw::plotSettingsOfTheCase_data()
{
    QTest::addColumn<QByteArray>("ini"); // empty: the case has none
    QTest::addColumn<QString>("colorFunc");
    QTest::addColumn<QString>("colorText");
    QTest::addColumn<QString>("widthFunc");
    QTest::addColumn<int>("symMag");

    QTest::newRow("no settings file: the dialog's defaults")
        << QByteArray() << "P.gauge" << "pressure (gauge)" << "D" << 20;
    QTest::newRow("settings file: its functions")
        << QByteArray("[General]\ncolorFunc=D\nwidthFunc=P\nnodeColorFunc=P\n"
                      "[magnitudes]\nsymMag=13\n")
        << "D" << "pipe diameter" << "P" << 13;
}

void tst_tarvoviewerdraw::plotSettingsOfTheCase()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, colorFunc);
    QFETCH(QString, colorText);
    QFETCH(QString, widthFunc);
    QFETCH(int, symMag);
    QTemporaryDir dir;
    const QString caseDir = dir.path() + QStringLiteral("/caseA");
    QVERIFY(copyTree(kRoadCaseA, caseDir));
    if (!ini.isEmpty())
        QVERIFY(writeFile(caseDir + QStringLiteral("/plotsettings.ini"), ini));

    WiringCheck check;
    LogCapture log;
    TarvoViewer window;
    window.openFile(caseDir + QStringLiteral("/sA/sA.scen"));
    viewFuncDialog *dialog = window.findWidget<viewFuncDialog>();
    QVERIFY(dialog);
    const PlotSettings &settings = window.netVis.netPlot()->settings;
    QCOMPARE(settings.colorFunc, colorFunc);
    QCOMPARE(settings.widthFunc, widthFunc);
    QCOMPARE(settings.symMag, symMag);
    auto *colorBox = dialog->findChild<QComboBox *>(QStringLiteral("color_comboBox"));
    QCOMPARE(colorBox->currentText(), colorText);
    QVERIFY_WIRED(check);
}

void tst_tarvoviewerdraw::applyRedraws_data()
{
    QTest::addColumn<bool>("restyle");
    QTest::addColumn<bool>("rebuild");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<QString>("redraw");
    QTest::addColumn<bool>("inverted");

    QTest::newRow("plain") << false << false << 1.0 << 2.0 << "rebuild: 0, which: 1, relabel: 0"
                           << false;
    QTest::newRow("restyle") << true << false << 1.0 << 2.0 << "rebuild: 0, which: 1, relabel: 1"
                             << false;
    QTest::newRow("rebuild") << true << true << 1.0 << 2.0 << "rebuild: 1, which: 1, relabel: 4"
                             << false;
    // Rebuild alone is no request: only a restyle looks at it.
    QTest::newRow("rebuild alone") << false << true << 1.0 << 2.0
                                   << "rebuild: 0, which: 1, relabel: 0" << false;
    // An inverted range is reported and drawn all the same.
    QTest::newRow("min above max") << false << false << 5.0 << 2.0
                                   << "rebuild: 0, which: 1, relabel: 0" << true;
    QTest::newRow("min above max, restyle") << true << false << 5.0 << 2.0
                                            << "rebuild: 0, which: 1, relabel: 1" << true;
}

void tst_tarvoviewerdraw::applyRedraws()
{
    QFETCH(bool, restyle);
    QFETCH(bool, rebuild);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(QString, redraw);
    QFETCH(bool, inverted);
    WiringCheck check;
    TarvoViewer window;
    window.openFile(kDemoScen);
    viewFuncDialog *dialog = window.findWidget<viewFuncDialog>();
    QVERIFY(dialog);
    PlotSettings &settings = window.netVis.netPlot()->settings;

    LogCapture log;
    settings.minVal_edgeColor = min;
    settings.maxVal_edgeColor = max;
    dialog->restyleRequested = restyle;
    dialog->rebuildRequested = rebuild;
    emit dialog->apply();

    QCOMPARE(log.texts(QtDebugMsg, QStringLiteral("Updating plot - ")).size(), 1);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("Updating plot - ") + redraw), 1);
    const QStringList console = log.consoleTexts();
    if (inverted) {
        QCOMPARE(console.filter(QStringLiteral("Min. value is larger than max. value chosen for "
                                               "color-property!"))
                     .size(),
                 1);
        QVERIFY(console.contains(QStringLiteral("Either values do not exist for this property. Or, "
                                                "a result of user inputs.\n")));
        QVERIFY(console.contains(QStringLiteral(
            "\nMin. value is larger than max. value chosen for color-property!")));
    } else {
        QVERIFY2(console.filter(QStringLiteral("Min. value")).isEmpty(), qPrintable(console.join('|')));
    }
    QVERIFY(!dialog->restyleRequested);
    QVERIFY(!dialog->rebuildRequested);
    QVERIFY_WIRED(check);
}

void tst_tarvoviewerdraw::colorBarRebuilt()
{
    WiringCheck check;
    TarvoViewer window;
    window.openFile(kDemoScen);
    viewFuncDialog *dialog = window.findWidget<viewFuncDialog>();
    QVERIFY(dialog);
    QwtScaleWidget *bar = window.netVis.netPlot()->plot->axisWidget(QwtPlot::yRight);
    bar->setTitle(QStringLiteral("stale"));
    // A log-scale box asks for the bar, which takes the colour function's
    // title again.
    dialog->findChild<QCheckBox *>(QStringLiteral("checkBox_logScaleColor"))->click();
    QVERIFY(bar->title().text() != QLatin1String("stale"));
    QVERIFY(bar->title().text().startsWith(QStringLiteral("pressure ")));
    QVERIFY_WIRED(check);
}

void tst_tarvoviewerdraw::colorPropertyWithoutValues()
{
    // The case colours by the pipe diameter, which none of its pipes has;
    // the demo opened after it has diameters.
    QTemporaryDir dir;
    const QString caseDir = dir.path() + QStringLiteral("/caseA");
    QVERIFY(copyTree(kRoadCaseA, caseDir));
    QVERIFY(writeFile(caseDir + QStringLiteral("/plotsettings.ini"), "[General]\ncolorFunc=D\n"));

    WiringCheck check;
    LogCapture log;
    TarvoViewer window;
    window.openFile(caseDir + QStringLiteral("/sA/sA.scen"));
    viewFuncDialog *dialog = window.findWidget<viewFuncDialog>();
    QVERIFY(dialog);
    NetPlot *plot = window.netVis.netPlot();
    QCOMPARE(plot->settings.colorFunc, QStringLiteral("D"));
    const QString longName = NetMetaData::instance()->getPropLongName(QStringLiteral("D"));
    const QString message = window.statusBar()->currentMessage();
    QVERIFY2(message.startsWith(QStringLiteral("Startup finished in ")), qPrintable(message));
    QVERIFY2(message.endsWith(QStringLiteral("No element has a value of the colour property \"")
                              + longName + QStringLiteral("\" (D)")),
             qPrintable(message));

    // The colour bar: its title says it, no colours, no scale.
    auto barShowsNoValues = [&] {
        QwtScaleWidget *bar = plot->plot->axisWidget(QwtPlot::yRight);
        const QwtAbstractScaleDraw *draw = plot->plot->axisScaleDraw(QwtPlot::yRight);
        return plot->plot->axisEnabled(QwtPlot::yRight)
               && bar->title().text().endsWith(QStringLiteral(": no values"))
               && bar->title().text().startsWith(longName) && !bar->isColorBarEnabled()
               && !draw->hasComponent(QwtAbstractScaleDraw::Labels)
               && !draw->hasComponent(QwtAbstractScaleDraw::Ticks);
    };
    QVERIFY(barShowsNoValues());
    // The dialog: no number near 1e30 anywhere.
    for (const char *label : {"labelColor_min", "labelColor_max"})
        QCOMPARE(dialog->findChild<QLabel *>(QLatin1String(label))->text(), QStringLiteral("no values"));
    dialog->updateAndOpen();
    for (const char *edit : {"colorMin_lineEdit", "colorMax_lineEdit"}) {
        auto *field = dialog->findChild<QLineEdit *>(QLatin1String(edit));
        QVERIFY2(field->text().isEmpty(), qPrintable(field->text()));
        QCOMPARE(field->placeholderText(), QStringLiteral("no values"));
    }

    // Another layer property redraws the plot: still no range.
    auto *layers = window.findWidget<TarvoNetLayersEditor>();
    QVERIFY(layers);
    window.statusBar()->clearMessage();
    layers->changeLayerProp(QStringLiteral("vis.other"), false);
    QCOMPARE(plot->settings.layerProp, QStringLiteral("vis.other"));
    QVERIFY(barShowsNoValues());
    QCOMPARE(window.statusBar()->currentMessage(),
             QStringLiteral("No element has a value of the colour property \"") + longName
                 + QStringLiteral("\" (D)"));
    for (const char *label : {"labelColor_min", "labelColor_max"})
        QCOMPARE(dialog->findChild<QLabel *>(QLatin1String(label))->text(), QStringLiteral("no values"));

    // A case whose colour property has values: a scale again, and no word
    // of missing values.
    window.openFile(kDemoScen);
    QVERIFY(!window.statusBar()->currentMessage().contains(QStringLiteral("No element")));
    QwtScaleWidget *bar = plot->plot->axisWidget(QwtPlot::yRight);
    QVERIFY(bar->isColorBarEnabled());
    QVERIFY(!bar->title().text().contains(QStringLiteral("no values")));
    QVERIFY(plot->plot->axisScaleDraw(QwtPlot::yRight)->hasComponent(QwtAbstractScaleDraw::Labels));
    QVERIFY_WIRED(check);
}

// A case whose pressures have no values: the value table's plot tab and a
// sub-network window say "no values" on their colour bars as the main plot
// does, with no range from the stand-in or start values.
void tst_tarvoviewerdraw::noValuesInTheOtherPlots()
{
    QTemporaryDir dir;
    const QString caseDir = dir.path() + QStringLiteral("/ws/caseB");
    QVERIFY(writeFile(caseDir + QStringLiteral("/caseB.geom.cfg"), "1\ncaseB\ncaseB.geom\n0\ncaseB.geom\n"));
    QVERIFY(writeFile(caseDir + QStringLiteral("/caseB.geom"),
                      "n, name=A, x=0, y=0\n"
                      "n, name=B, x=1000, y=0\n"
                      "n, name=C, x=2000, y=500\n"
                      "n, name=S|in, x=2500, y=500\n"
                      "n, name=S|out, x=3000, y=500\n"
                      "p, name=P1, node1=A, node2=B, L=1000, D=0.6\n"
                      "p, name=P2, node1=B, node2=C, L=1000, D=0.6\n"
                      "p, name=P3, node1=C, node2=S|in, L=500, D=0.6\n"
                      "p, name=S|P4, node1=S|in, node2=S|out, L=500, D=0.6\n"));
    QVERIFY(writeFile(caseDir + QStringLiteral("/plotsettings.ini"), "[General]\ncolorFunc=P\nnodeColorFunc=P\n"));

    WiringCheck check;
    LogCapture log;
    TarvoViewer window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.openFile(caseDir + QStringLiteral("/caseB.geom"));
    QVERIFY(window.statusBar()->currentMessage().startsWith(QStringLiteral("Startup finished in ")));
    const QString longName = NetMetaData::instance()->getPropLongName(QStringLiteral("P"));
    // What the colour bar of a plot shows: its title and, when it shows a
    // scale, the scale's ends.
    auto barOf = [&](NetPlot *plot) {
        const QwtPlot *qwt = plot->plot;
        if (!qwt->axisEnabled(QwtPlot::yRight))
            return QStringLiteral("no bar");
        const QwtScaleWidget *bar = qwt->axisWidget(QwtPlot::yRight);
        const QwtAbstractScaleDraw *draw = qwt->axisScaleDraw(QwtPlot::yRight);
        QString shown = bar->title().text();
        if (bar->isColorBarEnabled() || draw->hasComponent(QwtAbstractScaleDraw::Labels)
            || draw->hasComponent(QwtAbstractScaleDraw::Ticks))
            shown += QStringLiteral(" from %1 to %2")
                         .arg(qwt->axisScaleDiv(QwtPlot::yRight).lowerBound())
                         .arg(qwt->axisScaleDiv(QwtPlot::yRight).upperBound());
        return shown;
    };
    const QString noValues = longName + QLatin1Char(' ') + defaultUnit(QStringLiteral("P"))
                             + QStringLiteral(": no values");
    QCOMPARE(barOf(window.netVis.netPlot()), noValues);

    // The value table, its plot tab chosen with the mouse.
    window.findChild<QAction *>(QStringLiteral("actionElement_Table"))->trigger();
    auto *table = window.findWidget<TarvoVecTable>();
    QVERIFY(table && table->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(table));
    QTabBar *tabs = table->tabBar();
    QCOMPARE(tabs->tabText(1), QStringLiteral("Plot"));
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    QCOMPARE(table->currentIndex(), 1);
    NetPlot *tablePlot = table->findChild<NetPlot *>();
    QVERIFY(tablePlot && tablePlot->isVisible());
    QCOMPARE(tablePlot->settings.colorFunc, QStringLiteral("P"));
    QCOMPARE(barOf(tablePlot), noValues);

    // A sub-network window.
    emit window.netVis.netPicker().elementAction(QStringLiteral("S"), NetPicker::Show);
    const QList<NetData_viewSub *> windows = window.netVis.netPlot()->findChildren<NetData_viewSub *>();
    QCOMPARE(windows.size(), 1);
    QCOMPARE(barOf(windows.first()->ownView()->netPlot()), noValues);
    delete table;
    QVERIFY_WIRED(check);
}

void tst_tarvoviewerdraw::doubleClickOpens()
{
    WiringCheck check;
    TarvoViewer window;
    window.openFile(kDemoScen);
    viewFuncDialog *dialog = window.findWidget<viewFuncDialog>();
    QVERIFY(dialog);
    auto *pages = dialog->findChild<QToolBox *>(QStringLiteral("toolBox"));
    pages->setCurrentIndex(2);
    emit window.netVis.netPlot()->colorScaleDblClicked();
    QVERIFY(dialog->isVisible());
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(pages->itemText(0), QStringLiteral("Properties Displayed"));
    QVERIFY_WIRED(check);
}

void tst_tarvoviewerdraw::templatesOfTheDemo()
{
    // The demo's view settings file holds one template, which two valves
    // name in both file forms.
    for (const QString &file : {kDemoScen, kDemoScen + QStringLiteral(".jsn")}) {
        WiringCheck check;
        LogCapture log;
        TarvoViewer window;
        window.openFile(file);
        const PlotSettings &settings = window.netVis.netPlot()->settings;
        QCOMPARE(settings.templateSize.at(QStringLiteral("bigValve")), 40);
        QVERIFY(NetMetaData::instance()
                    ->getAllowedValues(keyVisTemplate, QString())
                    .contains(QStringLiteral("bigValve")));
        int users = 0;
        for (const auto &edge : window.netData.edges) {
            const QString *t = findPtr(edge.second, keyVisTemplate);
            users += t && *t == QLatin1String("bigValve");
        }
        QCOMPARE(users, 2);
        QVERIFY_WIRED(check);
    }
}

namespace {

// A view settings file of the catalogue's types with the given templates.
bool writeTemplates(const QString &path, const QStringList &names)
{
    NetData model;
    PlotSettings settings;
    viewFuncDialog dialog(&model, &settings, QString());
    QStringList et, el, ot, ol;
    NetData::getTypesAndLabels(et, el, ot, ol);
    dialog.fillElementTable(et, el, ot, ol, true);
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget_elements"));
    for (const QString &name : names) {
        dialog.findChild<QPushButton *>(QStringLiteral("pushButton_add"))->click();
        table->item(table->rowCount() - 1, 1)->setText(name);
    }
    dialog.writeVfdFile(path);
    return QFileInfo::exists(path);
}

} // namespace

void tst_tarvoviewerdraw::templatesOfTheLastCase()
{
    // A case with three templates, then one with one: only the second's
    // reach the table, the plot and "vis.template".
    QTemporaryDir dir;
    const QString first = dir.path() + QStringLiteral("/one/caseA");
    const QString second = dir.path() + QStringLiteral("/two/caseA");
    QVERIFY(copyTree(kRoadCaseA, first));
    QVERIFY(copyTree(kRoadCaseA, second));
    QVERIFY(writeTemplates(first + QStringLiteral("/vfd.csv"), {"tA1", "tA2", "tA3"}));
    QVERIFY(writeTemplates(second + QStringLiteral("/vfd.csv"), {"tB"}));

    WiringCheck check;
    LogCapture log;
    TarvoViewer window;
    window.openFile(first + QStringLiteral("/sA/sA.scen"));
    viewFuncDialog *dialog = window.findWidget<viewFuncDialog>();
    QVERIFY(dialog);
    const PlotSettings &settings = window.netVis.netPlot()->settings;
    QVERIFY(settings.templateSize.count(QStringLiteral("tA3")));
    QCOMPARE(dialog->vfdFile, first + QStringLiteral("/vfd.csv"));

    window.openFile(second + QStringLiteral("/sA/sA.scen"));
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tableWidget_elements"));
    QCOMPARE(table->rowCount(), dialog->typeRowCount + 1);
    QCOMPARE(table->item(dialog->typeRowCount, 1)->text(), QStringLiteral("tB"));
    QVERIFY(settings.templateSize.count(QStringLiteral("tB")));
    const QStringList allowed = NetMetaData::instance()->getAllowedValues(keyVisTemplate, QString());
    QVERIFY(allowed.contains(QStringLiteral("tB")));
    for (const char *gone : {"tA1", "tA2", "tA3"}) {
        QVERIFY(!settings.templateSize.count(QLatin1String(gone)));
        QVERIFY(!allowed.contains(QLatin1String(gone)));
    }
    QCOMPARE(dialog->vfdFile, second + QStringLiteral("/vfd.csv"));
    QCOMPARE(dialog->plotSettingsFile, second + QStringLiteral("/plotsettings.ini"));
    QVERIFY_WIRED(check);
}

namespace {

// The colour that fills most of the canvas as grabbed: its background,
// whatever the network covers.
QColor canvasShows(QwtPlot *plot)
{
    const QImage image = plot->canvas()->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb most = 0;
    int count = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > count) {
            most = it.key();
            count = it.value();
        }
    }
    return QColor::fromRgb(most);
}

// A copy of the demo whose case names `color` as its background, as a
// person writes it into "plotsettings.ini".
bool demoWithBackground(const QString &root, const QByteArray &color)
{
    if (!copyTree(QStringLiteral(TARVO_SOURCE_DIR "/examples/demo"), root))
        return false;
    const QString ini = root + QStringLiteral("/case1/plotsettings.ini");
    QList<QByteArray> lines = readFile(ini).split('\n');
    int replaced = 0;
    for (QByteArray &line : lines) {
        if (line.startsWith("bgrColor=")) {
            line = "bgrColor=" + color;
            ++replaced;
        }
    }
    return replaced == 1 && writeFile(ini, lines.join('\n'));
}

} // namespace

void tst_tarvoviewerdraw::backgroundOfTheSettings()
{
    // A case with a tinted background, one with white, the tinted one
    // again, then the dialog's "Background" and "Apply": the canvas shows
    // the colour of the settings each time, also after a label placement
    // (which draws on white for its own use), and so does a sub-network
    // window that copies the settings.
    QTemporaryDir dir;
    const QString tinted = dir.path() + QStringLiteral("/tinted");
    const QString white = dir.path() + QStringLiteral("/white");
    QVERIFY(demoWithBackground(tinted, "#fffacd"));
    QVERIFY(demoWithBackground(white, "#ffffff"));
    const QString scen = QStringLiteral("/case1/scen1/scen1.scen");
    const QColor lemon(0xff, 0xfa, 0xcd);
    const QColor blue(0xad, 0xd8, 0xe6);

    WiringCheck check;
    TarvoViewer window;
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    NetPlot *plot = window.netVis.netPlot();
    NetUpdate &update = window.netVis.netUpdate();
    auto shows = [&](const QColor &expected, const char *step) -> QString {
        const QString what = QLatin1String(step);
        const QColor inSettings = plot->settings.bgrColor;
        if (inSettings != expected)
            return what + QStringLiteral(": settings hold ") + inSettings.name();
        const QColor before = canvasShows(plot->plot);
        update.pixtest_labels();
        const QColor after = canvasShows(plot->plot);
        if (before != expected || after != expected)
            return what + QStringLiteral(": canvas %1, after a label placement %2, settings %3")
                              .arg(before.name(), after.name(), expected.name());
        return QString();
    };

    window.openFile(tinted + scen);
    QString failure = shows(lemon, "tinted case");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    {
        emit window.netVis.netPicker().elementAction(QStringLiteral("CS2"), NetPicker::Show);
        const QList<NetData_viewSub *> subnets = plot->findChildren<NetData_viewSub *>();
        QCOMPARE(subnets.size(), 1);
        std::unique_ptr<NetData_viewSub> subnet(subnets.first());
        QCOMPARE(canvasShows(subnet->findChild<NetPlot *>()->plot), lemon);
    }
    window.openFile(white + scen);
    failure = shows(Qt::white, "white case after the tinted one");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    window.openFile(tinted + scen);
    failure = shows(lemon, "tinted case again");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    viewFuncDialog *dialog = window.findWidget<viewFuncDialog>();
    QVERIFY(dialog);
    QColor chosen;
    TarvoDialogs::ChooserGuard guard([&](const TarvoDialogs::Request &) {
        TarvoDialogs::Answer a;
        a.accepted = true;
        a.color = chosen;
        return a;
    });
    auto *background = dialog->findChild<QPushButton *>(QStringLiteral("pushButton_setBgrColor"));
    auto *apply = dialog->findChild<QPushButton *>(QStringLiteral("pushButton_apply"));
    QVERIFY(background && apply);
    for (const QColor &next : {blue, QColor(Qt::white), lemon}) {
        chosen = next;
        background->click();
        apply->click();
        failure = shows(next, qPrintable(QStringLiteral("\"Apply\" with ") + next.name()));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    QVERIFY_WIRED(check);
}

namespace {

// Every place where a plot of the network is made, shown or written: the
// main view, a sub-network window, the value table's plot tab (chosen with a
// click on its tab, as the user does, and chosen again), an export of the
// main plot and of the table's plot, each also after a style sheet has been
// opened (which polishes every widget anew).
enum class PlotPlace { MainView, SubnetWindow, TablePlot, TablePlotAgain, MainExport, TableExport };

const char *placeName(PlotPlace place)
{
    switch (place) {
    case PlotPlace::MainView: return "main view";
    case PlotPlace::SubnetWindow: return "sub-network window";
    case PlotPlace::TablePlot: return "value table's plot";
    case PlotPlace::TablePlotAgain: return "value table's plot chosen again";
    case PlotPlace::MainExport: return "export of the main plot";
    case PlotPlace::TableExport: return "export of the value table's plot";
    }
    return "";
}

// The colour that fills most of an image: its background.
QColor mostOf(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb most = 0;
    int count = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > count) {
            most = it.key();
            count = it.value();
        }
    }
    return QColor::fromRgb(most);
}

} // namespace

void tst_tarvoviewerdraw::backgroundFromTheFirstShow_data()
{
    QTest::addColumn<int>("place");
    QTest::addColumn<bool>("styleSheetOpened");
    for (PlotPlace place : {PlotPlace::MainView, PlotPlace::SubnetWindow, PlotPlace::TablePlot,
                            PlotPlace::TablePlotAgain, PlotPlace::MainExport, PlotPlace::TableExport}) {
        for (bool sheet : {false, true})
            QTest::addRow("%s%s", placeName(place), sheet ? ", a style sheet opened" : "")
                << int(place) << sheet;
    }
}

void tst_tarvoviewerdraw::backgroundFromTheFirstShow()
{
    QFETCH(int, place);
    QFETCH(bool, styleSheetOpened);
    const auto where = PlotPlace(place);
    QTemporaryDir dir;
    const QString tinted = dir.path() + QStringLiteral("/tinted");
    QVERIFY(demoWithBackground(tinted, "#fffacd"));
    const QColor lemon(0xff, 0xfa, 0xcd);
    const QString sheet = dir.path() + QStringLiteral("/look.qss");
    QVERIFY(writeFile(sheet, "QTabWidget::pane { border: 1px solid gray; }\n"));
    const QString appSheet = qApp->styleSheet();
    struct SheetBack
    {
        QString sheet;
        ~SheetBack() { qApp->setStyleSheet(sheet); }
    } sheetBack{appSheet};

    WiringCheck check;
    TarvoViewer window;
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.openFile(tinted + QStringLiteral("/case1/scen1/scen1.scen"));
    QVERIFY(window.statusBar()->currentMessage().startsWith(QStringLiteral("Startup finished in ")));
    if (styleSheetOpened) {
        window.openFile(sheet);
        QVERIFY(qApp->styleSheet().contains(QLatin1String("QTabWidget::pane")));
    }

    // The value table with its plot tab clicked.
    auto tablePlot = [&]() -> NetPlot * {
        window.findChild<QAction *>(QStringLiteral("actionElement_Table"))->trigger();
        auto *table = window.findWidget<TarvoVecTable>();
        if (!table || !QTest::qWaitForWindowExposed(table))
            return nullptr;
        QTabBar *tabs = table->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
        if (table->currentIndex() != 1)
            return nullptr;
        if (where == PlotPlace::TablePlotAgain) {
            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
        }
        NetPlot *plot = table->findChild<NetPlot *>();
        return plot && plot->isVisible() ? plot : nullptr;
    };
    // The plot's file as an export without questions writes it.
    auto exported = [&](NetPlot *plot) {
        const QString file = dir.path() + QStringLiteral("/export.png");
        exportPlot(plot->plot, file, QString(), false);
        return QImage(file);
    };

    std::unique_ptr<QWidget> extraWindow;
    QColor shown;
    switch (where) {
    case PlotPlace::MainView:
        shown = canvasShows(window.netVis.netPlot()->plot);
        break;
    case PlotPlace::SubnetWindow: {
        emit window.netVis.netPicker().elementAction(QStringLiteral("CS2"), NetPicker::Show);
        const QList<NetData_viewSub *> subnets = window.netVis.netPlot()->findChildren<NetData_viewSub *>();
        QCOMPARE(subnets.size(), 1);
        extraWindow.reset(subnets.first());
        QVERIFY(QTest::qWaitForWindowExposed(extraWindow.get()));
        shown = canvasShows(subnets.first()->findChild<NetPlot *>()->plot);
        break;
    }
    case PlotPlace::TablePlot:
    case PlotPlace::TablePlotAgain: {
        NetPlot *plot = tablePlot();
        QVERIFY(plot);
        extraWindow.reset(window.findWidget<TarvoVecTable>());
        shown = canvasShows(plot->plot);
        break;
    }
    case PlotPlace::MainExport: {
        const QImage image = exported(window.netVis.netPlot());
        QVERIFY(!image.isNull());
        shown = mostOf(image);
        break;
    }
    case PlotPlace::TableExport: {
        NetPlot *plot = tablePlot();
        QVERIFY(plot);
        extraWindow.reset(window.findWidget<TarvoVecTable>());
        const QImage image = exported(plot);
        QVERIFY(!image.isNull());
        shown = mostOf(image);
        break;
    }
    }
    QCOMPARE(shown.name(), lemon.name());
    extraWindow.reset();
    QVERIFY_WIRED(check);
}


namespace {

// The places a style sheet must leave in the colour of the settings.
enum class SheetPlace { MainView, SubnetWindow, TablePlot, MainExport };

const char *sheetPlaceName(SheetPlace place)
{
    switch (place) {
    case SheetPlace::MainView: return "main view";
    case SheetPlace::SubnetWindow: return "sub-network window";
    case SheetPlace::TablePlot: return "value table's plot";
    case SheetPlace::MainExport: return "export of the main plot";
    }
    return "";
}

// What the user does before the place is looked at: nothing (the place as
// opened), opening a style sheet file (one painting every widget in a
// colour, one tiling every widget with a picture, the program's own), or
// opening the case again.
enum class SheetStep { Look, ColourSheet, TileSheet, BundledSheet, ReopenCase };

const char *sheetStepName(SheetStep step)
{
    switch (step) {
    case SheetStep::Look: return "as opened";
    case SheetStep::ColourSheet: return "colour sheet";
    case SheetStep::TileSheet: return "tile sheet";
    case SheetStep::BundledSheet: return "bundled sheet";
    case SheetStep::ReopenCase: return "case reopened";
    }
    return "";
}

} // namespace

void tst_tarvoviewerdraw::backgroundWhateverTheStyleSheet_data()
{
    QTest::addColumn<int>("place");
    QTest::addColumn<QList<int>>("steps");
    const struct
    {
        const char *name;
        QList<SheetStep> steps;
    } sequences[] = {
        {"colour sheet, bundled sheet, case reopened",
         {SheetStep::Look, SheetStep::ColourSheet, SheetStep::BundledSheet, SheetStep::ReopenCase}},
        {"tile sheet, bundled sheet", {SheetStep::Look, SheetStep::TileSheet, SheetStep::BundledSheet}},
        // A sub-network window or a value table made while a sheet is in
        // use is polished by it at once.
        {"colour sheet first (a window made under it), case reopened", {SheetStep::ColourSheet, SheetStep::Look, SheetStep::ReopenCase}},
        {"tile sheet first (a window made under it)", {SheetStep::TileSheet, SheetStep::Look}},
    };
    for (SheetPlace place : {SheetPlace::MainView, SheetPlace::SubnetWindow, SheetPlace::TablePlot,
                             SheetPlace::MainExport}) {
        for (const auto &sequence : sequences) {
            QList<int> steps;
            for (SheetStep step : sequence.steps)
                steps << int(step);
            QTest::addRow("%s: %s", sheetPlaceName(place), sequence.name) << int(place) << steps;
        }
    }
}

void tst_tarvoviewerdraw::backgroundWhateverTheStyleSheet()
{
    // A case whose settings name a lemon background; the user opens style
    // sheets the way the window opens them (openFile of a ".qss") and the
    // case again: every plot of the network shows the lemon of its settings
    // each time, never the sheet's colour, its picture or the window's grey.
    QFETCH(int, place);
    QFETCH(QList<int>, steps);
    const auto where = SheetPlace(place);
    QTemporaryDir dir;
    const QString tinted = dir.path() + QStringLiteral("/tinted");
    QVERIFY(demoWithBackground(tinted, "#fffacd"));
    const QString scen = tinted + QStringLiteral("/case1/scen1/scen1.scen");
    const QColor lemon(0xff, 0xfa, 0xcd);
    const QString colourSheet = dir.path() + QStringLiteral("/colour.qss");
    QVERIFY(writeFile(colourSheet, "QWidget { background-color: #334455; }\n"));
    const QString tile = dir.path() + QStringLiteral("/tile.png");
    {
        QImage magenta(16, 16, QImage::Format_RGB32);
        magenta.fill(QColor(0xff, 0x00, 0xff));
        QVERIFY(magenta.save(tile));
    }
    const QString tileSheet = dir.path() + QStringLiteral("/tile.qss");
    QVERIFY(writeFile(tileSheet, "QWidget { background-image: url(" + tile.toUtf8() + "); }\n"));
    const QString bundledSheet = QStringLiteral(TARVO_SOURCE_DIR "/resources/user/stylesheet.qss");
    struct SheetBack
    {
        QString sheet;
        ~SheetBack() { qApp->setStyleSheet(sheet); }
    } sheetBack{qApp->styleSheet()};

    WiringCheck check;
    TarvoViewer window;
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.openFile(scen);
    QVERIFY(window.statusBar()->currentMessage().startsWith(QStringLiteral("Startup finished in ")));

    // The place, made at its first look and kept open through the steps
    // after it (made again only when an opening closed it).
    QPointer<NetData_viewSub> subnet;
    QPointer<TarvoVecTable> table;
    struct Closer
    {
        QPointer<NetData_viewSub> &subnet;
        QPointer<TarvoVecTable> &table;
        ~Closer()
        {
            delete subnet.data();
            delete table.data();
        }
    } closer{subnet, table};
    // A canvas as it shows now (which may be a picture kept from before),
    // and as it paints anew; "(a, repainted b)" when they differ.
    auto shownAndRepainted = [](NetPlot *plot) -> QString {
        const QColor now = canvasShows(plot->plot);
        plot->plot->replot();
        const QColor repainted = canvasShows(plot->plot);
        return now == repainted ? now.name()
                                : QStringLiteral("%1, repainted %2").arg(now.name(), repainted.name());
    };
    auto shownAt = [&]() -> QString {
        const QString none = QStringLiteral("(not shown)");
        switch (where) {
        case SheetPlace::MainView:
            return shownAndRepainted(window.netVis.netPlot());
        case SheetPlace::SubnetWindow: {
            if (!subnet) {
                emit window.netVis.netPicker().elementAction(QStringLiteral("CS2"), NetPicker::Show);
                const QList<NetData_viewSub *> made = window.netVis.netPlot()->findChildren<NetData_viewSub *>();
                if (made.size() != 1 || !QTest::qWaitForWindowExposed(made.first()))
                    return none;
                subnet = made.first();
            }
            return shownAndRepainted(subnet->findChild<NetPlot *>());
        }
        case SheetPlace::TablePlot: {
            if (!table) {
                window.findChild<QAction *>(QStringLiteral("actionElement_Table"))->trigger();
                table = window.findWidget<TarvoVecTable>();
                if (!table || !QTest::qWaitForWindowExposed(table))
                    return none;
                QTabBar *tabs = table->tabBar();
                QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
                if (table->currentIndex() != 1)
                    return none;
            }
            NetPlot *plot = table->findChild<NetPlot *>();
            return plot && plot->isVisible() ? shownAndRepainted(plot) : none;
        }
        case SheetPlace::MainExport: {
            // Written as the plot shows now, and once more after a repaint.
            const QString file = dir.path() + QStringLiteral("/export.png");
            auto written = [&]() {
                QFile::remove(file);
                exportPlot(window.netVis.netPlot()->plot, file, QString(), false);
                const QImage image(file);
                return image.isNull() ? none : mostOf(image).name();
            };
            const QString now = written();
            window.netVis.netPlot()->plot->replot();
            const QString repainted = written();
            return now == repainted ? now : QStringLiteral("%1, repainted %2").arg(now, repainted);
        }
        }
        return none;
    };

    QStringList seen;
    bool allLemon = true;
    for (int s : steps) {
        const auto step = SheetStep(s);
        switch (step) {
        case SheetStep::Look:
            break;
        case SheetStep::ColourSheet:
            window.openFile(colourSheet);
            QVERIFY(qApp->styleSheet().contains(QLatin1String("#334455")));
            break;
        case SheetStep::TileSheet:
            window.openFile(tileSheet);
            QVERIFY(qApp->styleSheet().contains(QLatin1String("background-image")));
            break;
        case SheetStep::BundledSheet:
            window.openFile(bundledSheet);
            QVERIFY(qApp->styleSheet().contains(QLatin1String("QDockWidget")));
            break;
        case SheetStep::ReopenCase:
            window.openFile(scen);
            QVERIFY(window.statusBar()->currentMessage().startsWith(QStringLiteral("Startup finished in ")));
            break;
        }
        const QString shown = shownAt();
        seen << QStringLiteral("%1: %2").arg(QLatin1String(sheetStepName(step)), shown);
        allLemon = allLemon && shown == lemon.name();
    }
    qInfo().noquote() << "canvas colours:" << seen.join(QStringLiteral(", "));
    QVERIFY2(allLemon, qPrintable(QStringLiteral("the settings name %1; the canvas showed %2")
                                      .arg(lemon.name(), seen.join(QStringLiteral(", ")))));
    QVERIFY_WIRED(check);
}

QTEST_MAIN(tst_tarvoviewerdraw)
#include "tst_tarvoviewerdraw.moc"
