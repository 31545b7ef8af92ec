// The characteristic window, offscreen: the tab set and tool buttons per
// type letter, the failed constructions, the working point, the option
// toggles and what they redraw, the slots reached by name, detaching from
// the element and showing another, closing and the frame of the map and
// drive plots.

#include "charact/compressormap.h"
#include "charact/drivediagram.h"
#include "charact/myzoomer.h"
#include "charact/tarvocharact2d.h"
#include "charact/tarvocharactdata.h"
#include "charact/tarvoplot2d.h"
#include "charactfields.h"
#include "charactrecords.h"
#include "logcapture.h"
#include "services/tarvodialogs.h"
#include "services/tarvomsg.h"
#include "services/units.h"
#include "wiringcheck.h"

#include <QLabel>
#include <QMetaMethod>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_spectrogram.h>

#include <list>
#include <memory>

using namespace CharactRecords;

namespace {

// Changes made to a record after reading, "field=value".
void tweak(TarvoCharactData &d, const QString &change)
{
    // prepare() drops empty parts before it calls this, so the check matters only for a direct
    // call with an empty string.
    if (change.isEmpty())
        return;
    // The text is cut at the first "=", and all that follows is the value: "compType=" gives an
    // empty letter and "compType= " gives one blank, which are two separate rows of
    // failedConstructions_data(). A field not listed below marks the test as failed, but QFAIL
    // returns from this helper alone and the calling test runs on.
    const QString field = change.section(QLatin1Char('='), 0, 0);
    const QString value = change.section(QLatin1Char('='), 1);
    if (field == QLatin1String("compType"))
        d.compType = value;
    else if (field == QLatin1String("compAvailable"))
        d.compAvailable = value == QLatin1String("1");
    else if (field == QLatin1String("driveAvailable"))
        d.driveAvailable = value == QLatin1String("1");
    else
        QFAIL(qPrintable(QStringLiteral("unknown change ") + change));
}

// The window's tool buttons in tab order, each "text", then "+" checked or
// "-" unchecked for a toggle, then "!" when disabled in its tab.
QStringList buttons(const TarvoCharact2D &w)
{
    // The result is one flat list over all tabs, disabled ones included, so a button's position
    // tells its tab only together with the tab list.
    QStringList out;
    for (int i = 0; i < w.count(); ++i) {
        for (QToolButton *b : w.widget(i)->findChildren<QToolButton *>()) {
            // QToolBar creates this button itself for actions that do not fit its width. It is no
            // button of the window, and listing it would make the result depend on the toolbar's
            // layout.
            if (b->objectName() == QLatin1String("qt_toolbar_ext_button"))
                continue;
            QString s = b->text();
            if (b->isCheckable())
                s += b->isChecked() ? QLatin1Char('+') : QLatin1Char('-');
            // isEnabledTo() asks whether the button would be enabled if its tab page were. A
            // disabled tab disables its page too, so plain isEnabled() would put "!" behind each
            // button of such a tab and hide which ones were disabled for themselves.
            if (!b->isEnabledTo(w.widget(i)))
                s += QLatin1Char('!');
            out << s;
        }
    }
    return out;
}

// The tab has to be named because texts such as "Save Plot" or "Spectrogram" occur on several
// tabs. The first match within the tab wins, and a missing tab or text gives nullptr, which
// callers have to check if the button may be absent.
QToolButton *button(const TarvoCharact2D &w, const QString &tab, const QString &text)
{
    for (int i = 0; i < w.count(); ++i)
        if (w.tabText(i) == tab)
            for (QToolButton *b : w.widget(i)->findChildren<QToolButton *>())
                if (b->text() == text)
                    return b;
    return nullptr;
}

// Tab texts, "~" in front of a disabled one.
QStringList tabs(const TarvoCharact2D &w)
{
    QStringList out;
    // The parentheses keep the tab text outside the choice. Without them it would be appended to
    // the "~" branch alone, and enabled tabs would come out empty.
    for (int i = 0; i < w.count(); ++i)
        out << (w.isTabEnabled(i) ? QString() : QStringLiteral("~")) + w.tabText(i);
    return out;
}

// The plots a window has, by short name.
QStringList plots(const TarvoCharact2D &w)
{
    // The order of the names is fixed by this function, not by the window, so the joined result
    // can be compared with a table entry such as "map eff had" or "pow cons consPerf lines".
    QStringList out;
    if (w.mapPlot())
        out << "map";
    if (w.effPlot())
        out << "eff";
    if (w.hadPlot())
        out << "had";
    if (w.drivePowPlot())
        out << "pow";
    if (w.driveConsPlot())
        out << "cons";
    if (w.consPerfPlot())
        out << "consPerf";
    if (w.driveLinesPlot())
        out << "lines";
    return out;
}

// Counts the drawings of a plot: each drawing lays one grid.
class DrawCounter
{
public:
    // A null plot is allowed and leaves the count at 0. Tests can therefore set up a counter for
    // each kind of plot and expect 0 for those the window does not have.
    explicit DrawCounter(QwtPlot *plot)
    {
        // The plot is also the context object of the connection, so the connection ends with the
        // plot if that is deleted before the counter.
        if (plot)
            m_connection = QObject::connect(plot, &QwtPlot::itemAttached, plot, [this](QwtPlotItem *item, bool on) {
                // The signal comes for attaching and detaching alike. Removing the old grid at the
                // start of a drawing arrives with on == false and must not count, or one redraw
                // would be taken for two.
                if (on && item->rtti() == QwtPlotItem::Rtti_PlotGrid)
                    ++drawings;
            });
    }
    // The lambda holds this counter's address, so the connection must not outlive the counter
    // while the plot lives on. Disconnecting the empty connection left by a null plot does
    // nothing.
    ~DrawCounter() { QObject::disconnect(m_connection); }
    // A copy would have its own count, while the lambda went on writing to the original, so
    // copying is ruled out.
    DrawCounter(const DrawCounter &) = delete;
    DrawCounter &operator=(const DrawCounter &) = delete;
    // Public so that a test can set it back to 0 after preparing a plot by hand, as
    // optionToggleRedraws() does after attaching its stray grid.
    int drawings = 0;

private:
    QMetaObject::Connection m_connection;
};

// Gives a whole list as one string, in the same form as the table columns, so a failed comparison
// prints both lists in full rather than the first differing entry.
QString texts(const QStringList &list)
{
    return list.join(QStringLiteral(" | "));
}

} // namespace

// Qt Test runs the private slots as test functions, a function with a "_data" partner once per
// row, and wraps init() and cleanup() around each run. The windows refer to elements kept in
// m_elements, so a test makes its element first, builds the window on it, and lets the window go
// before cleanup() empties the list.
class TestTarvoCharact2D : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tabSets_data();
    void tabSets();
    void failedConstructions_data();
    void failedConstructions();
    void refusedRecordIsToldOnce_data();
    void refusedRecordIsToldOnce();
    void workingPointOfTheElement_data();
    void workingPointOfTheElement();
    void optionToggleRedraws_data();
    void optionToggleRedraws();
    void spectrogramButtons();
    void updateWorkingPoint_data();
    void updateWorkingPoint();
    void updateWorkingPointFromSteps_data();
    void updateWorkingPointFromSteps();
    void slotsByName_data();
    void slotsByName();
    void detachedWindowReadsItsCopy();
    void showsAnotherElement_data();
    void showsAnotherElement();
    void showsAnotherRecord_data();
    void showsAnotherRecord();
    void closingDeletesTheWindow();
    void languageChangeKeepsTheTitle();
    void frameAndGrid();
    void zoomerOfTheDrawings();
    void gasQuestionsOncePerWindow_data();
    void gasQuestionsOncePerWindow();

private:
    // A window over a fixture element kept by the test.
    std::unique_ptr<TarvoCharact2D> open(const QString &key, const QString &change = QString(),
                                         const QStringList &extraProps = QStringList());
    // The record of a fixture element, the element kept by the test; then
    // the window over both.
    std::unique_ptr<TarvoCharactData> prepare(const QString &key, const QString &change = QString(),
                                              const QStringList &extraProps = QStringList());
    // Builds on the last element of m_elements, so prepare() or a push_back() has to come first.
    // The record may be null, which is how a window without data is made.
    std::unique_ptr<TarvoCharact2D> windowOf(std::unique_ptr<TarvoCharactData> d);
    // Refers to whatever was added last. A test that prepares a second element has to take its
    // reference to the first one before that.
    element &lastElement() { return m_elements.back(); }

    // Lives from init() to cleanup(), so each test function or data row gets a check of its own.
    std::unique_ptr<WiringCheck> m_check;
    // A list and not a vector: the windows keep references to these elements, and adding to a
    // std::list leaves the addresses of the earlier ones unchanged.
    std::list<element> m_elements;
};

void TestTarvoCharact2D::init()
{
    m_check = std::make_unique<WiringCheck>();
}

void TestTarvoCharact2D::cleanup()
{
    QVERIFY_WIRED(*m_check);
    m_check.reset();
    // Widgets given to deleteLater() wait for an event loop that does not turn here. They are
    // deleted now, before the elements they may still refer to are cleared below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_elements.clear();
}

std::unique_ptr<TarvoCharactData> TestTarvoCharact2D::prepare(const QString &key, const QString &change,
                                                              const QStringList &extraProps)
{
    // The element goes into the list before the record is read, because recordOf() works on the
    // kept element and not on a temporary one. The recipe supplies the basic properties and the
    // database file for the key.
    const RecordRecipe recipe = recordRecipe(key);
    m_elements.push_back(elementOf(recipe.props + extraProps));
    // A recipe without a file gives no record. The "no data" row relies on this: its key is empty
    // and its element comes from extraProps alone.
    auto d = recipe.file.isEmpty() ? nullptr : recordOf(recipe.file, m_elements.back());
    // Several changes are separated by commas and applied in order, so
    // "compAvailable=0,driveAvailable=0" ends up as two calls of tweak(). Without a record there
    // is nothing to change.
    if (d)
        for (const QString &c : change.split(QLatin1Char(','), Qt::SkipEmptyParts))
            tweak(*d, c);
    return d;
}

std::unique_ptr<TarvoCharact2D> TestTarvoCharact2D::windowOf(std::unique_ptr<TarvoCharactData> d)
{
    // The file name is taken out before the record is moved into the window in the next statement.
    // Without a record a fixed name stands in, since the constructor needs some file name.
    const QString file = d ? d->dataFile : QStringLiteral("db.txt");
    return std::make_unique<TarvoCharact2D>(m_elements.back(), file, QStringLiteral("txtTARVO"), std::move(d));
}

std::unique_ptr<TarvoCharact2D> TestTarvoCharact2D::open(const QString &key, const QString &change,
                                                         const QStringList &extraProps)
{
    // Does both steps at once, for tests that need nothing in between. A test that wants the log
    // of the construction alone calls prepare() and windowOf() itself and starts its LogCapture
    // between them.
    return windowOf(prepare(key, change, extraProps));
}

void TestTarvoCharact2D::tabSets_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("tabs");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<QString>("plots");

    // Read by tabs: the first nine entries, up to the first "Save Plot", belong to
    // "Characteristics"; then come three each for "Efficiency" and "Head", two each for the 3D
    // tabs, and "Save Info" for "Info". "Edit" adds none.
    const QString turboButtons = "Orig. Data+ | Interpol. Lines+ | Surge Line+ | Working Point+ | Labels- | "
                                 "Max. Eff. in Range+ | Max. Eff. Overall+ | Regions of Const. Eff.- | Save Plot | "
                                 "Spectrogram+ | Contour- | Save Plot | Spectrogram+ | Contour- | Save Plot | "
                                 "Background Color | Save Plot | Background Color | Save Plot | Save Info";
    const QString turboTabs = "Characteristics | Efficiency | Head | ~3D Efficiency | ~3D Head | Info | ~Edit";
    const QString driveTabs = "Info | ~Edit | Drive Power | Drive Consumption | Drive Lines";
    // The part that gas, electric and steam drives share: "Save Info" from "Info", nothing from
    // "Edit", then three buttons each from "Drive Power" and "Drive Consumption". The buttons of
    // "Drive Lines" are added per kind.
    const QString spectra = "Save Info | Spectrogram+ | Contour- | Save Plot | Spectrogram+ | Contour- | Save Plot | ";
    const QString driveButtons = spectra
        + "Cons. Plot+ | Orig. Data+ | Interpol. Lines+ | Working Point+ | Labels- | Save Plots";
    // An S drive's power depends on its steam consumption alone: its
    // spectrograms would cover no area and are disabled.
    const QString steamTabs = "Info | ~Edit | ~Drive Power | ~Drive Consumption | Drive Lines";
    // Just two buttons carry "!", both on the enabled "Drive Lines" tab. The spectrogram buttons
    // sit on disabled tabs but are not disabled themselves, so buttons() reports them without the
    // mark.
    const QString steamButtons = spectra
        + "Cons. Plot-! | Orig. Data-! | Interpol. Lines+ | Working Point+ | Labels- | Save Plots";

    // The key picks the fixture and need not be the name in the title: "S1a" and "S3b" carry a
    // flag letter in the key, while their titles say S1 and S3.
    QTest::newRow("T") << "T1" << "Characteristics T1 of element C1" << turboTabs << "Characteristics"
                       << turboButtons << "map eff had";
    QTest::newRow("t") << "t1" << "Characteristics t1 of element c1" << turboTabs << "Characteristics"
                       << turboButtons << "map eff had";
    // A piston map has neither efficiency nor head plot, so the tabs for them are expected to be
    // gone and not merely disabled.
    QTest::newRow("K") << "K1" << "Characteristics K1 of element C2" << "Characteristics | Info | ~Edit"
                       << "Characteristics" << "Working Point+ | Save Plot | Save Info" << "map";
    QTest::newRow("P") << "P1" << "Characteristics P1 of element D1" << driveTabs << "Drive Lines" << driveButtons
                       << "pow cons consPerf lines";
    QTest::newRow("M") << "M1" << "Characteristics M1 of element D2" << driveTabs << "Drive Lines" << driveButtons
                       << "pow cons consPerf lines";
    QTest::newRow("E read as P") << "E2" << "Characteristics E2 of element D3" << driveTabs << "Drive Lines"
                                 << driveButtons << "pow cons consPerf lines";
    QTest::newRow("E read as M") << "E3" << "Characteristics E3 of element D4" << driveTabs << "Drive Lines"
                                 << driveButtons << "pow cons consPerf lines";
    // Steam drives have no consumption plot beside their lines, hence "consPerf" is missing here
    // while "pow" and "cons" exist behind disabled tabs.
    QTest::newRow("S flag a") << "S1a" << "Characteristics S1 of element D5" << steamTabs << "Drive Lines"
                              << steamButtons << "pow cons lines";
    QTest::newRow("S flag b") << "S3b" << "Characteristics S3 of element D6" << steamTabs << "Drive Lines"
                              << steamButtons << "pow cons lines";
}

void TestTarvoCharact2D::tabSets()
{
    QFETCH(QString, key);
    QFETCH(QString, title);
    QFETCH(QString, tabs);
    QFETCH(QString, current);
    QFETCH(QString, buttons);
    QFETCH(QString, plots);
    // The record is read before the log capture starts, so the findings below can come only from
    // building the window and not from reading the fixture.
    auto d = prepare(key);
    LogCapture log;
    auto w = windowOf(std::move(d));
    // An S drive without flag A has no power from its steam consumption: its
    // fitted line says so once.
    const QStringList findings = key == QLatin1String("S3b")
        ? QStringList{"\"warning: drive S3 has unknown type or unsupported driveFlag\""}
        : QStringList();
    QCOMPARE(log.findings(), findings);
    QCOMPARE(w->windowTitle(), title);
    // The qualified names are needed because the fetched strings tabs, buttons and plots hide the
    // helper functions of the same names.
    QCOMPARE(texts(::tabs(*w)), tabs);
    QCOMPARE(w->tabText(w->currentIndex()), current);
    QCOMPARE(texts(::buttons(*w)), buttons);
    QCOMPARE(::plots(*w).join(QLatin1Char(' ')), plots);

    // One font for the labels and every button of the toolbars.
    for (int i = 0; i < w->count(); ++i) {
        for (QToolButton *b : w->widget(i)->findChildren<QToolButton *>()) {
            if (b->objectName() == QLatin1String("qt_toolbar_ext_button"))
                continue;
            QCOMPARE(b->font().pointSize(), 11);
            QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        }
    }
    QCOMPARE(w->mapWorkPointLabel()->font().pointSize(), 11);
    QCOMPARE(w->driveWorkPointLabel()->font().pointSize(), 11);
    QVERIFY(w->mapWorkPointLabel()->wordWrap());

    // The consumption plot is shown for all but S drives; the drive label
    // of an S drive waits for its next drawing, the others are drawn again
    // at the end of the set-up.
    if (w->consPerfPlot()) {
        // isHidden() tells whether the widget was explicitly hidden. The window is not shown in
        // this test, so isVisible() would be false whatever the set-up did.
        QVERIFY(!w->consPerfPlot()->isHidden());
        QCOMPARE(w->consPerfPlot()->minimumHeight(), 170);
    }
    if (w->driveLinesPlot()) {
        QCOMPARE(w->driveLinesPlot()->minimumHeight(), 280);
        QCOMPARE(w->driveWorkPointLabel()->text(),
                 w->consPerfPlot() ? DriveDiagram::workingPointText(*w->charactData(), w->shownElement())
                                   : QStringLiteral("Working point information currently not available!"));
        // A label with a parent has been placed in the window's widget tree. Having the right text
        // would not prove that.
        QVERIFY(w->driveWorkPointLabel()->parent());
    }
    // The map's drawing writes its working point under it.
    if (w->mapPlot()) {
        const TarvoCharactData &d = *w->charactData();
        const element &ele = w->shownElement();
        if (key.startsWith(QLatin1Char('K'))) {
            // The expected text is built from the record and the element with the map's own
            // functions. The limit goes into both the value and the text, so it is worked out once
            // and shared.
            const CompressorMap::PistonLimit limit = CompressorMap::pistonLimit(d);
            QCOMPARE(w->mapWorkPointLabel()->text(),
                     CompressorMap::pistonWorkPointText(CompressorMap::pistonWorkPointFlow(ele),
                                                        CompressorMap::pistonWorkPointValue(ele, limit), limit));
        } else {
            QCOMPARE(w->mapWorkPointLabel()->text(), CompressorMap::turboWorkPointText(ele, d));
        }
    }
    // The spectrograms show their images, without contour lines.
    for (TarvoPlot2D *p : {w->effPlot(), w->hadPlot(), w->drivePowPlot(), w->driveConsPlot()}) {
        // Piston windows have none of the four plots and the others have two each, so null entries
        // are normal here and are skipped.
        if (!p)
            continue;
        QVERIFY(p->spectrogram()->testDisplayMode(QwtPlotSpectrogram::ImageMode));
        QVERIFY(!p->spectrogram()->testDisplayMode(QwtPlotSpectrogram::ContourMode));
    }
}

void TestTarvoCharact2D::failedConstructions_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("props"); // the element instead of a fixture, when given
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");

    // The one row that builds its element from props alone. There is no record to name, so the
    // title stays at the bare "Characteristics".
    QTest::newRow("no data") << "" << "" << QStringList{"name=N1", "type=c"} << "Characteristics"
                             << "critical: Could not create characteristic data!";
    QTest::newRow("empty letter") << "T1" << "compType=" << QStringList() << "Characteristics T1 of element C1"
                                  << "info: Visualization for this element is not possible!";
    // A blank letter has to be handled like an empty one. If it were taken as a type, the message
    // would be the "not supported yet" text of the next row.
    QTest::newRow("blank letter") << "T1" << "compType= " << QStringList() << "Characteristics T1 of element C1"
                                  << "info: Visualization for this element is not possible!";
    QTest::newRow("letter X") << "T1" << "compType=X" << QStringList() << "Characteristics T1 of element C1"
                              << "info: Sorry, but visualization of type X not supported yet!";
    QTest::newRow("nothing available") << "T1" << "compAvailable=0,driveAvailable=0" << QStringList()
                                       << "Characteristics T1 of element C1"
                                       << "critical: Characteristic data are not available!";
    // Only the map is switched off here; the drive flag stays as it was read. The row after it
    // does the reverse with a drive, so together they show that each type asks for its own kind of
    // data.
    QTest::newRow("T without its map") << "T1" << "compAvailable=0" << QStringList()
                                       << "Characteristics T1 of element C1"
                                       << "critical: Characteristic data are not available!";
    QTest::newRow("drive without its data") << "P1" << "driveAvailable=0,compAvailable=1" << QStringList()
                                            << "Characteristics P1 of element D1"
                                            << "critical: Characteristic data are not available!";
}

// A stopped construction reports why and keeps the form's ten empty tabs.
void TestTarvoCharact2D::failedConstructions()
{
    QFETCH(QString, key);
    QFETCH(QString, change);
    QFETCH(QStringList, props);
    QFETCH(QString, title);
    QFETCH(QString, message);

    auto d = prepare(key, change, props);
    LogCapture log;
    auto w = windowOf(std::move(d));
    // Collects information and critical messages in the order they came. Comparing with a list of
    // one then proves both the text and that no second message of these two kinds followed.
    // Warnings are left out on purpose of this comparison.
    QStringList reported;
    for (const LogCapture::Line &l : log.lines) {
        if (l.type == QtInfoMsg)
            reported << QStringLiteral("info: ") + CharactFields::unquoted(l.text);
        else if (l.type == QtCriticalMsg)
            reported << QStringLiteral("critical: ") + CharactFields::unquoted(l.text);
    }
    QCOMPARE(reported, QStringList{message});
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(w->count(), 10);
    // No "~" appears, so all ten tabs are still enabled. slotsByName() uses this count of ten to
    // recognise a failed window.
    QCOMPARE(texts(tabs(*w)), QStringLiteral("Characteristics | Efficiency | Head | 3D Efficiency | 3D Head | Info | "
                                             "Edit | Drive Power | Drive Consumption | Drive Lines"));
    // Index 9 is the last of the ten tabs, "Drive Lines".
    QCOMPARE(w->currentIndex(), 9);
    QCOMPARE(plots(*w), QStringList());
    QCOMPARE(buttons(*w), QStringList());
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("Not implemented yet!"));
}

// A window given a refused record tells the reason: one refusal, one
// message, with every box kept; what the readers found goes to the log.
void TestTarvoCharact2D::refusedRecordIsToldOnce_data()
{
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QStringList>("messages");
    // The same path is used to read the record and to build the expected messages, since both
    // messages quote the file name.
    const QString file = fixture(QStringLiteral("axes.txt"));
    QTest::newRow("map efficiency out of range")
        << QStringList{"name=C1", "type=c", "cchar=TEFFNEG"}
        << QStringList{"Characteristic data are not available!\nTEFFNEG, file " + file
                       + ", line 102: the efficiency -0.59 lies outside (0, 1]"};
    QTest::newRow("map section missing")
        << QStringList{"name=C1", "type=c", "cchar=T_NONE"}
        << QStringList{"Characteristic data are not available!\nCould not find section: T_NONE in file " + file};
}

void TestTarvoCharact2D::refusedRecordIsToldOnce()
{
    QFETCH(QStringList, props);
    QFETCH(QStringList, messages);
    // The element is added directly and not by prepare(), because this test reads its record from
    // axes.txt with its own constructor call instead of a recipe.
    m_elements.push_back(elementOf(props));
    LogCapture log;
    // Set up before the record is read, so a box raised by the reader would be counted as well as
    // one raised by the window. One message in total is then proof that the refusal is not told
    // twice.
    TarvoMsg::BoxHold hold;
    auto d = std::make_unique<TarvoCharactData>(fixture(QStringLiteral("axes.txt")), QStringLiteral("txtTARVO"),
                                                m_elements.back(), NetData());
    auto w = windowOf(std::move(d));
    QCOMPARE(hold.texts(), messages);
    QCOMPARE(log.texts(QtCriticalMsg).size(), 1);
}

void TestTarvoCharact2D::workingPointOfTheElement_data()
{
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<double>("head");
    QTest::addColumn<double>("flow");

    // -1 stands for a value the element does not have. The row holds only as long as the T1 and P1
    // fixtures bring no "had" or "qvol" of their own.
    QTest::newRow("absent") << QStringList() << -1.0 << -1.0;
    QTest::newRow("numbers") << QStringList{"had=12.5", "qvol=3.25"} << 12.5 << 3.25;
    QTest::newRow("keys of another case") << QStringList{"HAD=7", "QVol=2"} << 7.0 << 2.0;
    // A property that is present but is no number gives 0, not the -1 of a missing one. Here "abc"
    // and the empty text both end as 0.
    QTest::newRow("no number gives 0") << QStringList{"had=abc", "qvol="} << 0.0 << 0.0;
    QTest::newRow("head only") << QStringList{"had=20"} << 20.0 << -1.0;
}

void TestTarvoCharact2D::workingPointOfTheElement()
{
    QFETCH(QStringList, props);
    QFETCH(double, head);
    QFETCH(double, flow);
    // One compressor and one drive, since both kinds of window have to read the two values from
    // the element in the same way.
    for (const char *key : {"T1", "P1"}) {
        auto w = open(QString::fromLatin1(key), QString(), props);
        QCOMPARE(w->workPointHad(), head);
        QCOMPARE(w->workPointQvol(), flow);
    }
}

void TestTarvoCharact2D::optionToggleRedraws_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("button");
    // The three counts are the drawings expected from a single click. A plot the window does not
    // have is entered as 0, which is what its DrawCounter gives.
    QTest::addColumn<int>("map");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("consPerf");

    for (const char *b : {"Orig. Data", "Interpol. Lines", "Surge Line", "Working Point", "Labels",
                          "Max. Eff. in Range", "Max. Eff. Overall", "Regions of Const. Eff."})
        QTest::addRow("T %s", b) << "T1" << "Characteristics" << b << 1 << 0 << 0;
    QTest::newRow("K Working Point") << "K1" << "Characteristics" << "Working Point" << 1 << 0 << 0;
    for (const char *b : {"Orig. Data", "Interpol. Lines", "Working Point", "Labels"})
        QTest::addRow("P %s", b) << "P1" << "Drive Lines" << b << 0 << 1 << 1;
    QTest::newRow("P Cons. Plot draws nothing") << "P1" << "Drive Lines" << "Cons. Plot" << 0 << 0 << 0;
    // "Orig. Data" is left out for the steam drive because its button is disabled there, and the
    // test requires an enabled one.
    for (const char *b : {"Interpol. Lines", "Working Point", "Labels"})
        QTest::addRow("S %s", b) << "S1a" << "Drive Lines" << b << 0 << 1 << 0;
}

// Each option toggle stores its flag and draws the plots it concerns once;
// "Cons. Plot" only shows or hides the consumption plot.
void TestTarvoCharact2D::optionToggleRedraws()
{
    QFETCH(QString, key);
    QFETCH(QString, tab);
    QFETCH(QString, button);
    QFETCH(int, map);
    QFETCH(int, lines);
    QFETCH(int, consPerf);
    auto w = open(key);
    // The fetched text named button hides the helper function, hence the qualified call.
    QToolButton *b = ::button(*w, tab, button);
    QVERIFY(b);
    QVERIFY(b->isEnabled());
    DrawCounter mapDrawings(w->mapPlot());
    DrawCounter lineDrawings(w->driveLinesPlot());
    DrawCounter consDrawings(w->consPerfPlot());
    // A stray item shows that a drawing starts from an empty plot.
    QwtPlot *target = w->mapPlot() ? w->mapPlot() : w->driveLinesPlot();
    // Remembers the canvas object so that the end of the test can tell whether the redraws kept
    // it. A guarded pointer turns null if the canvas is deleted, where a plain one would dangle.
    QPointer<QwtPlotCanvas> canvas(qobject_cast<QwtPlotCanvas *>(target->canvas()));
    auto *stray = new QwtPlotGrid();
    stray->attach(target);
    // Attaching the stray grid raised the count of its plot to 1, so all counts go back to 0
    // before the click.
    mapDrawings.drawings = lineDrawings.drawings = consDrawings.drawings = 0;

    const bool was = b->isChecked();
    b->click();
    QCOMPARE(b->isChecked(), !was);
    QCOMPARE(mapDrawings.drawings, map);
    QCOMPARE(lineDrawings.drawings, lines);
    QCOMPARE(consDrawings.drawings, consPerf);
    // One grid means the stray was removed and one new grid laid. A drawing that added to the old
    // contents would leave at least two. Where nothing is drawn, the stray is still there and the
    // check is skipped.
    if (map + lines > 0)
        QCOMPARE(target->itemList(QwtPlotItem::Rtti_PlotGrid).size(), 1);
    // The button starts checked, so the first click hides the plot and the second shows it again.
    // Neither may draw, since hiding and showing change nothing in the plot's contents.
    if (button == QLatin1String("Cons. Plot")) {
        QVERIFY(w->consPerfPlot()->isHidden());
        b->click();
        QVERIFY(!w->consPerfPlot()->isHidden());
        QCOMPARE(consDrawings.drawings, 0);
    }
    // Back again: one more drawing each.
    if (button != QLatin1String("Cons. Plot")) {
        b->click();
        // The counts go on from the first click, so a toggle that draws once each way stands at 2
        // and one that does not concern the plot stays at 0.
        QCOMPARE(mapDrawings.drawings, 2 * map);
        QCOMPARE(lineDrawings.drawings, 2 * lines);
        QCOMPARE(consDrawings.drawings, 2 * consPerf);
    }
    // The canvas is still the same object after both redraws. Zoomer and panner are children of
    // the canvas, so replacing it would take them along.
    QVERIFY(canvas);
}

void TestTarvoCharact2D::spectrogramButtons()
{
    auto w = open(QStringLiteral("T1"));
    QwtPlotSpectrogram *s = w->hadPlot()->spectrogram();
    // Contour lines start switched off and the image switched on, as tabSets() checks. The first
    // click therefore adds the lines and the next one removes the image.
    button(*w, QStringLiteral("Head"), QStringLiteral("Contour"))->click();
    QVERIFY(s->testDisplayMode(QwtPlotSpectrogram::ContourMode));
    button(*w, QStringLiteral("Head"), QStringLiteral("Spectrogram"))->click();
    QVERIFY(!s->testDisplayMode(QwtPlotSpectrogram::ImageMode));
    // With no default pen style, Qwt colours each contour line from its level. The lines then
    // still show the values once the image behind them is gone.
    QCOMPARE(s->defaultContourPen().style(), Qt::NoPen);
    // The other tab's plot is untouched.
    QVERIFY(w->effPlot()->spectrogram()->testDisplayMode(QwtPlotSpectrogram::ImageMode));
    QVERIFY(!w->effPlot()->spectrogram()->testDisplayMode(QwtPlotSpectrogram::ContourMode));

    // "Save Plot" asks for the plot's file.
    QStringList asked;
    // Answers the file chooser in place of the real dialog, which would block the test. The
    // requested path is recorded and an empty answer goes back.
    TarvoDialogs::ChooserGuard guard([&](const TarvoDialogs::Request &r) {
        asked << r.dir;
        return TarvoDialogs::Answer();
    });
    // The output directory is set before the click, so the request and the defaultFileName() it is
    // compared with are formed under the same setting.
    w->charactData()->outDir = QStringLiteral("/o");
    button(*w, QStringLiteral("Efficiency"), QStringLiteral("Save Plot"))->click();
    QCOMPARE(asked, QStringList{w->effPlot()->defaultFileName()});
}

void TestTarvoCharact2D::updateWorkingPoint_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("map");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("consPerf");

    QTest::newRow("T") << "T1" << 1 << 0 << 0;
    QTest::newRow("K") << "K1" << 1 << 0 << 0;
    QTest::newRow("P") << "P1" << 0 << 1 << 1;
    QTest::newRow("S: its lines too") << "S1a" << 0 << 1 << 0;
}

// The working point is read again from the element and the plots that show
// it are drawn again.
void TestTarvoCharact2D::updateWorkingPoint()
{
    QFETCH(QString, key);
    QFETCH(int, map);
    QFETCH(int, lines);
    QFETCH(int, consPerf);
    auto w = open(key, QString(), {"had=10", "qvol=2"});
    // The counters start after the window is built, so the drawings of its set-up are not
    // included.
    DrawCounter mapDrawings(w->mapPlot());
    DrawCounter lineDrawings(w->driveLinesPlot());
    DrawCounter consDrawings(w->consPerfPlot());
    // Changes the element the window refers to, one value by replacement and one by removal.
    // Expected are 11 for the head and -1 for the flow: a removed property has to read as absent
    // and must not keep the earlier 2.
    lastElement()[QStringLiteral("had")] = QStringLiteral("11");
    lastElement().erase(QStringLiteral("qvol"));
    w->updateWorkingPoint();
    QCOMPARE(mapDrawings.drawings, map);
    QCOMPARE(lineDrawings.drawings, lines);
    QCOMPARE(consDrawings.drawings, consPerf);
    if (w->mapPlot()) {
        QCOMPARE(w->workPointHad(), 11.0);
        QCOMPARE(w->workPointQvol(), -1.0);
    }
}

void TestTarvoCharact2D::updateWorkingPointFromSteps_data()
{
    // The step number is a position counted from 0, not the key of the step: 1 means the step at
    // 20, and -1 and 4 lie outside the four steps. Head 10 and flow 2 are the element's own
    // values, so rows that expect them show that nothing was taken over.
    QTest::addColumn<QString>("source"); // none, empty, steps
    QTest::addColumn<int>("nStep");
    QTest::addColumn<double>("head");
    QTest::addColumn<double>("flow");
    QTest::addColumn<int>("drawings");
    QTest::addColumn<QString>("warning");

    // Steps 10 (without the element), 20 (HAD 5, QVOL 2), 30 (HAD -1), 40
    // (no values).
    QTest::newRow("no source") << "none" << 1 << 10.0 << 2.0 << 0 << "";
    QTest::newRow("empty source") << "empty" << 0 << 10.0 << 2.0 << 0 << "";
    QTest::newRow("negative step") << "steps" << -1 << 10.0 << 2.0 << 0 << "";
    QTest::newRow("beyond the steps") << "steps" << 4 << 10.0 << 2.0 << 0 << "";
    QTest::newRow("found") << "steps" << 1 << 5.0 << 2.0 << 1 << "";
    // The values of the step are stored, so the head becomes -1, but a negative head is no point
    // to draw and the plot is left as it is.
    QTest::newRow("negative head: kept, not drawn") << "steps" << 2 << -1.0 << 2.0 << 0 << "";
    // In the results a missing value counts as 0 and is drawn, unlike a missing property of the
    // shown element, which gives -1.
    QTest::newRow("without values: 0") << "steps" << 3 << 0.0 << 0.0 << 1 << "";
    // The warning quotes the position 0 and not the key 10, and the earlier working point stays in
    // place.
    QTest::newRow("element missing at the step")
        << "steps" << 0 << 10.0 << 2.0 << 0
        << "TarvoCharact2D: element \"C1\" does not exist in transient results at step 0";
}

void TestTarvoCharact2D::updateWorkingPointFromSteps()
{
    QFETCH(QString, source);
    QFETCH(int, nStep);
    QFETCH(double, head);
    QFETCH(double, flow);
    QFETCH(int, drawings);
    QFETCH(QString, warning);

    // Declared before the window, which is given a pointer to it, so that it is destroyed after
    // the window.
    TarvoCharact2D::TransientResults steps;
    if (source == QLatin1String("steps")) {
        steps[10].insertUnique(QStringLiteral("C9"), elementOf({"name=C9", "HAD=1", "QVOL=1"}));
        // Stored under "c1" while the window shows "C1". The row "found" therefore also proves
        // that the element is looked up without regard to case.
        steps[20].insertUnique(QStringLiteral("c1"), elementOf({"name=c1", "HAD=5", "QVOL=2"}));
        steps[30].insertUnique(QStringLiteral("C1"), elementOf({"name=C1", "HAD=-1", "QVOL=2"}));
        steps[40].insertUnique(QStringLiteral("C1"), elementOf({"name=C1"}));
    }
    auto w = open(QStringLiteral("T1"), QString(), {"had=10", "qvol=2"});
    // For "none" the window is left without a source; for "empty" it gets one without steps. Both
    // have to leave the working point alone.
    if (source != QLatin1String("none"))
        w->setTransientResults(&steps);
    DrawCounter mapDrawings(w->mapPlot());
    LogCapture log;
    w->updateWorkingPoint(nStep);
    QCOMPARE(w->workPointHad(), head);
    QCOMPARE(w->workPointQvol(), flow);
    QCOMPARE(mapDrawings.drawings, drawings);
    QCOMPARE(log.texts(QtWarningMsg), warning.isEmpty() ? QStringList() : QStringList{warning});
}

void TestTarvoCharact2D::slotsByName_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("change");

    QTest::newRow("failed") << "T1" << "compType=X";
    QTest::newRow("T") << "T1" << "";
    QTest::newRow("K") << "K1" << "";
    QTest::newRow("P") << "P1" << "";
    QTest::newRow("S") << "S3b" << "";
}

// Every slot can be reached by name on every kind of window; a slot without
// its plot does nothing, the 3D tabs' slots ask nothing, and the element
// keeps its properties.
void TestTarvoCharact2D::slotsByName()
{
    QFETCH(QString, key);
    QFETCH(QString, change);
    QTemporaryDir dir;
    auto w = open(key, change);
    // A copy taken before the calls, to be compared with the element at the end.
    const element before = lastElement();
    // A failed construction leaves the ten tabs of the form, while finished windows have fewer.
    // The flag selects the stricter rule in the loop below.
    const bool failed = w->count() == 10;

    QStringList asked;
    // Keeps slots that save something from opening a dialog and records what they ask. The empty
    // answer names no file.
    TarvoDialogs::ChooserGuard guard([&](const TarvoDialogs::Request &r) {
        asked << r.caption;
        return TarvoDialogs::Answer();
    });
    // The whole round of calls has to emit this signal exactly once, for a failed window as well.
    QSignalSpy destroyMe(w.get(), &TarvoCharact2D::destroyMe);
    const QString d = dir.path();
    // Keeps the name beside the call, for the failure message and for telling the 3D slots. The
    // function returns what invokeMethod() returns, which is false when no slot of that name and
    // signature exists.
    struct Call
    {
        const char *slot;
        std::function<bool(QObject *)> invoke;
    };
    auto noArgs = [](const char *slot) {
        return Call{slot, [slot](QObject *o) { return QMetaObject::invokeMethod(o, slot); }};
    };
    // Calls the slot with false and then with true, so both directions run whatever the option was
    // before, and the option ends switched on.
    auto flag = [](const char *slot) {
        return Call{slot, [slot](QObject *o) {
                        return QMetaObject::invokeMethod(o, slot, Q_ARG(bool, false))
                            && QMetaObject::invokeMethod(o, slot, Q_ARG(bool, true));
                    }};
    };
    // The order matters for failed windows: "save_info_triggered" is the one slot that may ask
    // something there, and it stands last so that the list of questions is still empty for the
    // others. "updateWorkingPoint(int)" is only a label; its argument picks the overload.
    const QList<Call> calls = {
        {"printPlot_Rpm_auto",
         [d](QObject *o) {
             return QMetaObject::invokeMethod(o, "printPlot_Rpm_auto", Q_ARG(int, 64), Q_ARG(int, 48), Q_ARG(QString, d));
         }},
        {"printPlot_driveChar_auto",
         [d](QObject *o) {
             return QMetaObject::invokeMethod(o, "printPlot_driveChar_auto", Q_ARG(int, 64), Q_ARG(int, 48),
                                              Q_ARG(QString, d));
         }},
        {"updateWorkingPoint(int)",
         [](QObject *o) { return QMetaObject::invokeMethod(o, "updateWorkingPoint", Q_ARG(int, 0)); }},
        noArgs("updateWorkingPoint"),
        noArgs("closeTheWidget"),
        noArgs("setMyBackgroundColor_eff3D"),
        noArgs("setMyBackgroundColor_Had3D"),
        noArgs("printPlot_eff3D"),
        noArgs("printPlot_Had3D"),
        noArgs("printPlot_Rpm"),
        noArgs("printPlot_driveLines"),
        flag("set_OrigData"),
        flag("set_RevLine"),
        flag("set_EffMax"),
        flag("set_InterpolLines"),
        flag("set_EffMaxInRange"),
        flag("set_RegConstEff"),
        flag("set_WorkPoint"),
        flag("set_drive_ConsPowPlot"),
        flag("set_drive_InterpolLines"),
        flag("set_drive_OrigData"),
        flag("set_drive_WorkPoint"),
        noArgs("save_info_triggered"),
    };
    LogCapture log;
    for (const Call &c : calls) {
        // The questions gather over all calls, so a 3D slot is judged by whether the count grew
        // during its own call.
        const int before3d = asked.size();
        QVERIFY2(c.invoke(w.get()), c.slot);
        if (QByteArray(c.slot).contains("3D"))
            QCOMPARE(asked.size(), before3d);
        if (failed && QByteArray(c.slot) != "save_info_triggered")
            QVERIFY2(asked.isEmpty(), c.slot);
    }
    QCOMPARE(destroyMe.count(), 1);
    QCOMPARE(log.count(QtCriticalMsg, QString()), 0);
    QCOMPARE(lastElement(), before);
    QVERIFY(!w->isDetached());
}

// Once detached, the window reads its copy: the model's element may go.
void TestTarvoCharact2D::detachedWindowReadsItsCopy()
{
    for (const char *key : {"T1", "P1"}) {
        auto w = open(QString::fromLatin1(key), QString(), {"had=10", "qvol=2"});
        element &original = lastElement();
        w->detachElement();
        QVERIFY(w->isDetached());
        // The address differs while the contents are equal, which shows a real copy and not
        // another reference to the original.
        QVERIFY(&w->shownElement() != &original);
        QCOMPARE(w->shownElement(), original);
        original[QStringLiteral("had")] = QStringLiteral("99");
        // The original is changed and then emptied, but its place in the list remains. A window
        // still reading it would find no "had" and report -1, or 99 from before, instead of 10.
        original = element();
        w->updateWorkingPoint();
        if (w->mapPlot())
            QCOMPARE(w->workPointHad(), 10.0);
        w->detachElement(); // a second time changes nothing
        QCOMPARE(w->shownElement().value(QStringLiteral("had")), QStringLiteral("10"));
        // Read from the copy, since the original has no name any more at this point.
        QCOMPARE(w->shownElement().value(QStringLiteral("name")),
                 QString::fromLatin1(key[0] == 'T' ? "C1" : "D1"));
    }
}

// A detached window turned to an element of another model, its record
// kept: the working point, the texts drawn from the element and the title
// come from the new element.
void TestTarvoCharact2D::showsAnotherElement_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("turbo map") << "T1";
    QTest::newRow("piston map") << "K1";
    QTest::newRow("gas turbine") << "P1";
    QTest::newRow("steam turbine") << "S1a";
}

void TestTarvoCharact2D::showsAnotherElement()
{
    QFETCH(QString, key);
    auto w = open(key, QString(), {"had=10", "qvol=2", "rev=4000", "perf=1.5", "cons=2", "Tamb.fromDrive=280"});
    // Kept to show later that the very same record object is still in use and was not read again.
    const TarvoCharactData *record = w->charactData();
    const QStringList before{w->mapWorkPointLabel()->text(), w->driveWorkPointLabel()->text()};
    w->detachElement();

    // The element of the new model: another working point, its name in
    // other letters.
    element next = w->shownElement();
    // The new name differs only in case, for example "c1" instead of "C1", so the check on the
    // title can tell the new element from the old one.
    const QString name = next.value(QStringLiteral("name")).toLower();
    // The empty value next to "name" is a marker: the name was worked out at run time and is put
    // in there. The other pairs are fixed texts, each different from the value the window was
    // opened with.
    for (const auto &[k, v] : {std::pair<const char *, const char *>{"name", ""}, {"had", "20"}, {"qvol", "3"},
                               {"rev", "5000"}, {"perf", "2.5"}, {"cons", "3"}, {"Tamb.fromDrive", "290"}})
        next[QString::fromLatin1(k)] = v[0] ? QString::fromLatin1(v) : name;
    w->showElement(next);

    // Showing an element ends the detached state: the window refers to the caller's element again,
    // as the equal addresses below confirm, and no longer to a copy.
    QVERIFY(!w->isDetached());
    QCOMPARE(&w->shownElement(), &next);
    QCOMPARE(w->charactData(), record);
    QCOMPARE(w->elementName(), name);
    QVERIFY(w->windowTitle().endsWith(QStringLiteral(" of element ") + name));
    // As a window built on the new element now, drawn once more (an S
    // drive tells its working point from its first redrawing on).
    m_elements.push_back(next);
    // The reference window takes the last kept element, which is the copy of the new one added
    // just before, while its record is read for the new element itself.
    auto fresh = windowOf(recordOf(recordRecipe(key).file, next));
    fresh->updateWorkingPoint();
    QCOMPARE(w->windowTitle(), fresh->windowTitle());
    QCOMPARE(w->workPointHad(), fresh->workPointHad());
    QCOMPARE(w->workPointQvol(), fresh->workPointQvol());
    QCOMPARE(w->mapWorkPointLabel()->text(), fresh->mapWorkPointLabel()->text());
    QCOMPARE(w->driveWorkPointLabel()->text(), fresh->driveWorkPointLabel()->text());
    // Guards against an empty success: if neither label had changed, the comparisons with the
    // fresh window would prove little. One changed label is enough, as a window uses only one of
    // them for its plot.
    QVERIFY(QStringList({w->mapWorkPointLabel()->text(), w->driveWorkPointLabel()->text()}) != before);
}

// A window given a new record is built anew from it, as a window built on
// that record now, in its own size.
void TestTarvoCharact2D::showsAnotherRecord_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("turbo map to piston map") << "T1" << "K1";
    QTest::newRow("piston map to gas turbine") << "K1" << "P1";
    QTest::newRow("gas turbine to turbo map") << "P1" << "T1";
    QTest::newRow("steam turbine to electric motor") << "S3b" << "M1";
    // The same record type again must still lead to a rebuild, which the check on the old plot
    // shows.
    QTest::newRow("turbo map to the same again") << "T1" << "T1";
    QTest::newRow("no data to turbo map") << "X" << "T1";
}

void TestTarvoCharact2D::showsAnotherRecord()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    // "X" is no fixture key. It stands for a window whose construction failed, so the test also
    // covers building tabs where there were only the form's ten.
    auto w = from == QLatin1String("X") ? open(QStringLiteral("T1"), QStringLiteral("compType=X")) : open(from);
    w->resize(640, 480);
    w->detachElement();
    // Null from the start for the failed window, where the later check then holds by itself. In
    // the other rows it has to become null during showElement().
    QPointer<QwtPlot> oldPlot = w->mapPlot() ? w->mapPlot() : w->driveLinesPlot();

    auto record = prepare(to);
    element &next = lastElement();
    // Read before the record is moved into the window, after which it can no longer be asked.
    const QString file = record->dataFile;
    LogCapture log;
    w->showElement(next, file, std::move(record));
    // No events are processed in between, so the old plot has to be deleted within showElement()
    // and not merely scheduled for it.
    QVERIFY(!oldPlot);
    QCOMPARE(&w->shownElement(), &next);
    QCOMPARE(w->dataFile(), file);
    QCOMPARE(w->size(), QSize(640, 480));

    auto fresh = windowOf(recordOf(recordRecipe(to).file, next));
    QCOMPARE(w->windowTitle(), fresh->windowTitle());
    QCOMPARE(texts(::tabs(*w)), texts(::tabs(*fresh)));
    QCOMPARE(w->tabText(w->currentIndex()), fresh->tabText(fresh->currentIndex()));
    QCOMPARE(texts(::buttons(*w)), texts(::buttons(*fresh)));
    QCOMPARE(::plots(*w), ::plots(*fresh));
    QCOMPARE(w->infoText(), fresh->infoText());
    QCOMPARE(w->mapWorkPointLabel()->text(), fresh->mapWorkPointLabel()->text());
    QCOMPARE(w->driveWorkPointLabel()->text(), fresh->driveWorkPointLabel()->text());
    // Nothing of the earlier tabs is left among the window's widgets.
    QCOMPARE(w->findChildren<QwtPlot *>().size(), fresh->findChildren<QwtPlot *>().size());
    QCOMPARE(w->findChildren<QToolButton *>().size(), fresh->findChildren<QToolButton *>().size());
    QCOMPARE(w->findChildren<QLabel *>().size(), fresh->findChildren<QLabel *>().size());
}

void TestTarvoCharact2D::closingDeletesTheWindow()
{
    for (const char *key : {"T1", "K1", "S3b"}) {
        // The test gives up ownership, since the window deletes itself after closing. A unique_ptr
        // would delete it a second time, while the QPointer only watches and turns null.
        QPointer<TarvoCharact2D> w = open(QString::fromLatin1(key)).release();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.data()));
        LogCapture log;
        QVERIFY(!w->isClosed());
        QVERIFY(w->close());
        QVERIFY(w); // still there until the event loop turns
        QVERIFY(w->isClosed());
        // There is no running event loop to carry out the deferred deletion, so it is triggered by
        // hand. The checks before and after show that close() itself left the window alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w);
        // The element outlives the window in m_elements, so its name is still at hand for the
        // expected log line.
        const QString name = lastElement().value(QStringLiteral("name"));
        QCOMPARE(log.texts(QtDebugMsg, QStringLiteral("deleting TarvoCharact2D")),
                 QStringList{QStringLiteral("deleting TarvoCharact2D object ") + name + QStringLiteral(" ...")});
    }
}

void TestTarvoCharact2D::languageChangeKeepsTheTitle()
{
    auto w = open(QStringLiteral("K1"));
    // Sent directly and handled before sendEvent() returns, so the results can be checked at once.
    // Setting the texts anew must not bring back the general title or the tabs that were taken
    // out.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(w.get(), &change);
    QCOMPARE(w->windowTitle(), QStringLiteral("Characteristics K1 of element C2"));
    QCOMPARE(texts(tabs(*w)), QStringLiteral("Characteristics | Info | ~Edit"));

    // The same for a window that stopped early and has no plots to work with.
    auto failed = open(QStringLiteral("T1"), QStringLiteral("compType=X"));
    QCoreApplication::sendEvent(failed.get(), &change);
    QCOMPARE(failed->windowTitle(), QStringLiteral("Characteristics T1 of element C1"));
    QCOMPARE(failed->count(), 10);
}

void TestTarvoCharact2D::frameAndGrid()
{
    // A bare plot without a window around it: the function is called on the class. The plot owns
    // the grid once that is attached, so the test does not delete it.
    QwtPlot plot;
    QwtPlotGrid *grid = TarvoCharact2D::plotFrameAndGrid(&plot);
    QCOMPARE(plot.itemList(QwtPlotItem::Rtti_PlotGrid), QwtPlotItemList{grid});
    QCOMPARE(plot.canvasBackground(), QBrush(QColor(255, 255, 255), Qt::SolidPattern));
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
        QVERIFY(plot.plotLayout()->alignCanvasToScale(axis));
    QVERIFY(grid->xEnabled() && grid->yEnabled() && grid->xMinEnabled() && grid->yMinEnabled());
    // Width 0 makes the pens cosmetic: the lines stay one pixel wide at any scale.
    QCOMPARE(grid->majorPen(), QPen(QColor(192, 192, 192), 0, Qt::DashLine));
    QCOMPARE(grid->minorPen(), QPen(QColor(211, 211, 211), 0, Qt::DotLine));
}

void TestTarvoCharact2D::zoomerOfTheDrawings()
{
    auto w = open(QStringLiteral("P1"));
    for (QwtPlot *plot : {w->driveLinesPlot(), w->consPerfPlot()}) {
        // Both helpers are children of the canvas, so they are looked for there. A single one of
        // each matters because the plots are drawn again and again, and a second zoomer or panner
        // would react to the same mouse events.
        const QList<MyZoomer *> zoomers = plot->canvas()->findChildren<MyZoomer *>();
        QCOMPARE(zoomers.size(), 1);
        MyZoomer *z = zoomers.front();
        QCOMPARE(z->trackerMode(), QwtPicker::AlwaysOn);
        QCOMPARE(z->rubberBandPen().color(), QColor(Qt::darkGreen));
        QCOMPARE(z->trackerPen().color(), QColor(Qt::darkGreen));
        // The patterns are indexed by the selection codes of Qwt. Both selections use the right
        // button and differ only in the Ctrl key, so the modifiers have to be checked as well.
        const QVector<QwtEventPattern::MousePattern> patterns = z->mousePattern();
        QCOMPARE(patterns[QwtEventPattern::MouseSelect2].button, Qt::RightButton);
        QCOMPARE(patterns[QwtEventPattern::MouseSelect2].modifiers, Qt::ControlModifier);
        QCOMPARE(patterns[QwtEventPattern::MouseSelect3].button, Qt::RightButton);
        QCOMPARE(patterns[QwtEventPattern::MouseSelect3].modifiers, Qt::NoModifier);
        const QList<QwtPlotPanner *> panners = plot->canvas()->findChildren<QwtPlotPanner *>();
        QCOMPARE(panners.size(), 1);
        // Panning must leave the right-hand axis where it is.
        QVERIFY(!panners.front()->isAxisEnabled(QwtPlot::yRight));
        Qt::MouseButton b = Qt::NoButton;
        Qt::KeyboardModifiers m;
        panners.front()->getMouseButton(b, m);
        QCOMPARE(b, Qt::MiddleButton);
        // The zoom base is the first drawing's scale.
        QCOMPARE(z->zoomBase().left(), plot->axisScaleDiv(QwtPlot::xBottom).lowerBound());
        QCOMPARE(z->zoomBase().right(), plot->axisScaleDiv(QwtPlot::xBottom).upperBound());
    }
}

void TestTarvoCharact2D::gasQuestionsOncePerWindow_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("expectedText");
    QTest::newRow("T map") << "T1" << "Characteristics" << ", perf: 0.5 1000Nm^3/h";
    QTest::newRow("P drive") << "P1" << "Drive Lines" << ", perf: 0.5 1000Nm^3/h";
}

// A working-point value whose conversion needs the gas's calorific value
// asks for it once per window, not at every redraw or toggle.
void TestTarvoCharact2D::gasQuestionsOncePerWindow()
{
    QFETCH(QString, key);
    QFETCH(QString, tab);
    QFETCH(QString, expectedText);
    // "perf" stored in MW, shown in 1000 Nm^3/h: the conversion needs CV.
    const UnitMap defaults = defaultUnits();
    const UnitMap convention = conventionUnits();
    initUnitTables();
    // The tables are handed out as const, hence the cast. The unit has to be changed before the
    // window is opened, as its set-up already writes the working-point text.
    const_cast<UnitMap &>(conventionUnits())[QStringLiteral("perf")] = QStringLiteral("[1000Nm^3/h]");
    int questions = 0;
    {
        // Counts each question, not only those for the calorific value, so an unexpected one would
        // break the counts below. "Enter CV" is answered with 10, anything else with an empty
        // text.
        TarvoMsg::AnswererGuard guard([&questions](const TarvoMsg::Question &q) {
            ++questions;
            return TarvoMsg::Answer{true, q.title == QLatin1String("Enter CV") ? QStringLiteral("10") : QString()};
        });
        auto w = open(key, QString(), QStringList{"perf=5", "rev=7000", "Tamb=288.15"});
        QLabel *label = tab == QLatin1String("Characteristics") ? w->mapWorkPointLabel() : w->driveWorkPointLabel();
        // Pairs of clicks switch an option and switch it back, so the working point is shown again
        // when the label is read. These five redraws come on top of the drawing at set-up, and
        // together they may ask only once.
        for (const char *b : {"Working Point", "Working Point", "Labels", "Labels", "Orig. Data"}) {
            QToolButton *button = ::button(*w, tab, QLatin1String(b));
            QVERIFY(button);
            button->click();
        }
        // With the answer 10, the stored 5 appears as 5 / 10 = 0.5 in the new unit, so the answer
        // was really used and not just asked for.
        QVERIFY2(label->text().contains(expectedText), qPrintable(label->text()));
        QCOMPARE(questions, 1);
        // Another window asks again, once.
        auto other = open(key, QString(), QStringList{"perf=5"});
        ::button(*other, tab, QStringLiteral("Working Point"))->click();
        // One question from the first window and one from the second: the answer is kept per
        // window, not for the program, and the toggle adds none.
        QCOMPARE(questions, 2);
    }
    // Done after the inner block has closed, when both windows and the question handler are gone
    // and nothing is drawn with the changed units any more.
    const_cast<UnitMap &>(defaultUnits()) = defaults;
    const_cast<UnitMap &>(conventionUnits()) = convention;
}

// Supplies main() with the application object that widgets need. The include after it is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTarvoCharact2D)
#include "tst_tarvocharact2d.moc"
