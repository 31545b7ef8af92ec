// The sub-network drawer's pins, states and symbol files: the state colours
// it reads, the pins and symbol places a full update computes, the control
// states and the text and colour that follow, the pin pens, the symbol
// table "svg_symbols.csv" and the template icons.

#include "elementfixtures.h"
#include "logcapture.h"

#include "model/element.h"
#include "model/netdata.h"
#include "plot/netupdate.h"
#include "plot/netviscontrol.h"
#include "plot/plotsettings.h"
#include "plot/selection.h"
#include "plot/subnetupdateimpl.h"
#include "services/tarvogeneralprops.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>

namespace {

// Built-in icons that subnetStateSummary falls back on when a record has none: the first when
// compressors decide the state, the second when regulators do, and the third when neither is
// counted.
const QString symbolC = QStringLiteral(":/iconsNetSymbols/svg VORN/network_symbols/c.svg");
const QString symbolR = QStringLiteral(":/iconsNetSymbols/svg VORN/network_symbols/r.svg");
const QString symbolSub = QStringLiteral(":/iconsNetSymbols/svg VORN/network_symbols/sub.svg");

// A view over a model filled by the test, with a working directory two
// levels below a workspace root that holds the template folder.
struct Fixture
{
    // Removed with all its contents when the fixture goes, so each test starts with empty folders.
    QTemporaryDir dir;
    QString workDir;
    QString templateDir;
    // Declared before the control because the drawer points into this model. Members are destroyed
    // in reverse order, so the control goes first.
    NetData data;
    std::unique_ptr<NetVisControl> control;

    Fixture()
    {
        workDir = dir.path() + QStringLiteral("/ws/case/scen");
        templateDir = dir.path() + QStringLiteral("/ws/net_subassemblies");
        QDir().mkpath(workDir);
        QDir().mkpath(templateDir);
        // Both folders exist by now, so nothing the control does on construction can find them
        // missing. Properties that a test wants the drawer to start with must be set before the
        // fixture is built.
        control.reset(new NetVisControl(&data, workDir));
    }

    // Gives the implementation class and not just its interface, because the tests call single
    // steps such as controlMode and read its colours. The cast holds only while the control
    // installs a SubnetUpdateImpl.
    SubnetUpdateImpl &drawer() { return *dynamic_cast<SubnetUpdateImpl *>(control->subnetUpdate()); }
    PlotSettings &settings() { return *control->netUpdate().settings; }

    // Replaces a node of the same name. Coordinates are stored as text, and QString::number keeps
    // six significant digits by default, so test positions should stay short, like 0.3.
    void node(const QString &name, double x, double y)
    {
        data.nodes[name] = makeElement({{"type", "n"}});
        data.nodes[name][QStringLiteral("x")] = QString::number(x);
        data.nodes[name][QStringLiteral("y")] = QString::number(y);
    }
    // Returns a reference into the model so that callers can add keys such as "m" or "mode" in the
    // same statement. A name used before gets its type and ends overwritten but keeps its other
    // keys.
    element &edge(const QString &name, const char *type, const QString &node1, const QString &node2)
    {
        element &e = data.edges[name];
        e[QStringLiteral("type")] = QString::fromLatin1(type);
        // Only a null name leaves the key out. malformedEdgesSkipped relies on this to build an
        // edge with one end missing.
        if (!node1.isNull())
            e[QStringLiteral("node1")] = node1;
        if (!node2.isNull())
            e[QStringLiteral("node2")] = node2;
        return e;
    }
    // Every element gets a "variant", because subnetIcon copies it into the record; tests that
    // check the copy overwrite "tpl" with a value of their own.
    element &sub(const QString &name, double x, double y)
    {
        element &e = data.assembledSubnets[name];
        e[QStringLiteral("type")] = QStringLiteral("sub");
        e[QStringLiteral("variant")] = QStringLiteral("tpl");
        e[QStringLiteral("x")] = QString::number(x);
        e[QStringLiteral("y")] = QString::number(y);
        return e;
    }
    // A failed QVERIFY in here returns from this helper only; the test that called it runs on,
    // although it is already marked as failed. The file is closed, and so fully written, when f
    // goes out of scope.
    void writeWorkFile(const QString &name, const QByteArray &contents)
    {
        QFile f(workDir + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
    // The content is a bare svg element, since only the existence of the file matters to the
    // choice of icon.
    void writeTemplateFile(const QString &name)
    {
        QFile f(templateDir + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    }
};

// Records of the given paths, each listing the named edges as lying in it.
SubnetRecordMap recordsOf(std::initializer_list<std::pair<QString, QStringList>> paths)
{
    SubnetRecordMap L;
    for (const auto &p : paths)
        L[p.first].edges = p.second;
    return L;
}

// Renders the counters as "key=count" joined by blanks. Zero counts are dropped, so a test need
// not know which states are set up in advance, and the expected strings rely on the counters being
// listed in key order.
QString counterText(const SubnetRecord &r)
{
    QStringList parts;
    for (auto it = r.stateCounters.cbegin(); it != r.stateCounters.cend(); ++it)
        if (it.value() != 0)
            parts << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    return parts.join(QLatin1Char(' '));
}

QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

} // namespace

// Checks the drawer step by step on hand-made records, mostly without drawing anything. The chain
// it follows is: applySvgSymbolFiles and subnetIcon choose an icon, updatePins finds pins, symbol
// place and direction, controlMode counts the states of the edges inside, and subnetStateSummary
// turns the counts into text, colour and a default icon. A full updatePins runs the counting and
// the summary itself, so the pin tests can read the state straight after it. Names of nodes, edges
// and records are matched without regard to case, and many rows mix the case on purpose.
class TestSubnetPins : public QObject
{
    Q_OBJECT

private slots:
    void init() { tarvoGeneralProps::registerDefaults(); }

    void readColors_data();
    void readColors();
    void controlCounts_data();
    void controlCounts();
    void mainElementCountsOnce();
    void stateAndColor_data();
    void stateAndColor();
    void alikeColorsKeepTheirStates();
    void unknownColorNameStaysInvalid();
    void pinsOfEdges_data();
    void pinsOfEdges();
    void pinCentreAndExtent_data();
    void pinCentreAndExtent();
    void twoPinsDirection_data();
    void twoPinsDirection();
    void subElement_data();
    void subElement();
    void entryAndExit_data();
    void entryAndExit();
    void malformedEdgesSkipped_data();
    void malformedEdgesSkipped();
    void pinWithoutNodeThrows();
    void fullUpdateRepeatsItself();
    void notFullTakesOverRecords();
    void pinPen_data();
    void pinPen();
    void readSvgSymbols_data();
    void readSvgSymbols();
    void missingSymbolTable();
    void applySvgSymbolFiles();
    void subnetIcon_data();
    void subnetIcon();
};

// --- state colours -----------------------------------------------------------------

void TestSubnetPins::readColors_data()
{
    QTest::addColumn<QString>("setting");
    // Index into the colors array in readColors, so the rows and that array must keep the same
    // order.
    QTest::addColumn<int>("member");
    QTest::newRow("flow") << "subnet color flow control" << 0;
    QTest::newRow("pressure") << "subnet color pressure control" << 1;
    QTest::newRow("bypass") << "subnet color bypass" << 2;
    QTest::newRow("maybe") << "subnet color maybe in control" << 3;
    QTest::newRow("off") << "subnet color off" << 4;
    QTest::newRow("unknown") << "subnet color unknown" << 5;
}

// Each row changes one property and expects exactly one colour member to follow. Two members read
// from swapped properties would fail in both of their rows.
void TestSubnetPins::readColors()
{
    QFETCH(QString, setting);
    QFETCH(int, member);
    // Every colour distinct, the one under test a value no default has.
    tarvoGeneralProps::set(QStringLiteral("subnet color flow control"), QStringLiteral("#000001"));
    tarvoGeneralProps::set(QStringLiteral("subnet color pressure control"), QStringLiteral("#000002"));
    tarvoGeneralProps::set(QStringLiteral("subnet color bypass"), QStringLiteral("#000003"));
    tarvoGeneralProps::set(QStringLiteral("subnet color maybe in control"), QStringLiteral("#000004"));
    tarvoGeneralProps::set(QStringLiteral("subnet color off"), QStringLiteral("#000005"));
    tarvoGeneralProps::set(QStringLiteral("subnet color unknown"), QStringLiteral("#000006"));
    // Comes after the six distinct values because it overwrites one of them.
    tarvoGeneralProps::set(setting, QStringLiteral("#123456"));

    Fixture f;
    const SubnetUpdateImpl &d = f.drawer();
    // The members are read straight after construction, with no update in between.
    const QColor colors[] = {d.flowColor, d.pressureColor, d.bypassColor,
                             d.maybeColor, d.offColor, d.unknownColor};
    for (int i = 0; i < 6; ++i) {
        if (i == member)
            QCOMPARE(colors[i], QColor(QStringLiteral("#123456")));
        else
            QVERIFY2(colors[i] != QColor(QStringLiteral("#123456")), qPrintable(QString::number(i)));
    }
    QCOMPARE(d.grey, QColor(Qt::gray));
    QCOMPARE(d.black, QColor(Qt::black));
    // The drawer works on the engine's model and records.
    QCOMPARE(d.edges, &f.data.edges);
    QCOMPARE(d.records, &f.control->netUpdate().subnetRecords);
}

// --- control states ------------------------------------------------------------------

void TestSubnetPins::controlCounts_data()
{
    QTest::addColumn<QStringList>("compressorModes"); // "-" for no mode
    QTest::addColumn<QStringList>("regulatorStates");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QString>("summary");

    // In the summary the first number of each group counts pressure control, the second flow
    // control and the third "on". The last two belong to bypass and off. "Pow" counts as flow and
    // "pi" as pressure, whatever the case.
    QTest::newRow("pow pi on") << QStringList{"Pow", "pi", "on"} << QStringList{}
                               << "c-flow=1 c-on=1 c-press=1"
                               << "overall: C(1,1,1,0,0) R(0,0,0,0,0) BP(0)";
    // "POWX" shows that a word starting with "pow" is enough for flow control, while a mere "m"
    // must stand alone, as "mx" in the near misses shows.
    QTest::newRow("flow words") << QStringList{"m", "M", "power", "POWX"} << QStringList{}
                                << "c-flow=4" << "overall: C(0,4,0,0,0) R(0,0,0,0,0) BP(0)";
    QTest::newRow("pressure words") << QStringList{"pi", "PO", "max", "pout"} << QStringList{}
                                    << "c-press=4" << "overall: C(4,0,0,0,0) R(0,0,0,0,0) BP(0)";
    // A word that is not recognised gets a counter under its own name, such as "c-mx", but adds
    // nothing to the overall line. "xpow" shows that "pow" has to stand at the start.
    QTest::newRow("near misses") << QStringList{"mx", "maxi", "xpow"} << QStringList{}
                                 << "c-maxi=1 c-mx=1 c-xpow=1"
                                 << "overall: C(0,0,0,0,0) R(0,0,0,0,0) BP(0)";
    // An edge without a mode is still counted, under the bare prefix: "c-=1" is the key "c-" with
    // the count 1. "OFF" ends up in the lower-case counter.
    QTest::newRow("bp off and no mode") << QStringList{"bp", "OFF", "-"} << QStringList{}
                                        << "c-=1 c-bp=1 c-off=1"
                                        << "overall: C(0,0,0,1,1) R(0,0,0,0,0) BP(0)";
    QTest::newRow("regulators") << QStringList{} << QStringList{"m", "pi", "on", "bp", "off"}
                                << "r-bp=1 r-flow=1 r-off=1 r-on=1 r-press=1"
                                << "overall: C(0,0,0,0,0) R(1,1,1,1,1) BP(0)";
}

// Counts and summary are checked one after the other, since subnetStateSummary works only from the
// counters that controlMode left in the record.
void TestSubnetPins::controlCounts()
{
    QFETCH(QStringList, compressorModes);
    QFETCH(QStringList, regulatorStates);
    QFETCH(QString, counts);
    QFETCH(QString, summary);

    Fixture f;
    QStringList inside;
    int i = 0;
    for (const QString &mode : compressorModes) {
        const QString name = QStringLiteral("S|c%1").arg(i++);
        // The type alternates between "c" and "C", because i has already been raised when it is
        // tested: the first edge gets "c", the second "C". Both spellings must count as
        // compressors.
        element &e = f.edge(name, i % 2 ? "c" : "C", "S|a", "S|b");
        if (mode != QLatin1String("-"))
            e[QStringLiteral("mode")] = mode;
        inside << name;
    }
    for (const QString &state : regulatorStates) {
        // The counter runs on from the compressor loop, so the names in one record stay distinct.
        const QString name = QStringLiteral("S|r%1").arg(i++);
        f.edge(name, "r", "S|a", "S|b")[QStringLiteral("state")] = state;
        inside << name;
    }
    // Other types count nothing, whatever their mode; a compressor that does
    // not lie in the record is not counted.
    f.edge(QStringLiteral("S|p"), "p", "S|a", "S|b")[QStringLiteral("mode")] = QStringLiteral("m");
    // "S|missing" is listed in the record but has no edge in the model; the counting has to pass
    // over it.
    inside << QStringLiteral("S|p") << QStringLiteral("S|missing");
    f.edge(QStringLiteral("T|c"), "c", "T|a", "T|b")[QStringLiteral("mode")] = QStringLiteral("m");

    SubnetRecord r;
    r.edges = inside;
    f.drawer().controlMode(QStringLiteral("S"), r);
    QCOMPARE(counterText(r), counts);
    // No edge here bears the record's own path "S", so no main element may be set.
    QVERIFY(r.mainElement.isNull());
    f.drawer().subnetStateSummary(QStringLiteral("S"), r);
    QCOMPARE(r.summary, QStringList{summary});
}

// An edge whose name equals the record's path becomes its main element. It is listed among the
// record's edges as well, yet it must be counted once, so the flow counter is 1 and not 2.
void TestSubnetPins::mainElementCountsOnce()
{
    Fixture f;
    f.edge(QStringLiteral("S"), "c", "a", "b")[QStringLiteral("mode")] = QStringLiteral("m");
    SubnetRecord r;
    r.children = QStringList{QStringLiteral("S|A"), QStringLiteral("S|B")};
    r.edges = QStringList{QStringLiteral("S")};
    f.drawer().controlMode(QStringLiteral("S"), r);
    QCOMPARE(r.mainElement, QStringLiteral("S"));
    QCOMPARE(counterText(r), QStringLiteral("c-flow=1"));
    // A second pass counts afresh.
    f.drawer().controlMode(QStringLiteral("S"), r);
    // controlMode starts from zero on each call; adding to the old counters would give 2 here.
    QCOMPARE(counterText(r), QStringLiteral("c-flow=1"));
    f.drawer().subnetStateSummary(QStringLiteral("S"), r);
    // The line about children comes after the overall line and is missing for records without
    // children, as controlCounts shows.
    QCOMPARE(r.summary, (QStringList{QStringLiteral("overall: C(0,1,0,0,0) R(0,0,0,0,0) BP(0)"),
                                     QStringLiteral("has 2 children")}));
}

void TestSubnetPins::stateAndColor_data()
{
    QTest::addColumn<QStringList>("compressorModes");
    QTest::addColumn<QStringList>("regulatorStates");
    QTest::addColumn<QString>("bypassName"); // empty for none
    QTest::addColumn<QString>("bypassKey");
    QTest::addColumn<QString>("bypassValue");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("colorSetting");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("bpText");

    const QStringList none;
    QTest::newRow("nothing inside") << none << none << "" << "" << "" << "unknown"
                                    << "subnet color unknown" << symbolSub << "BP(0)";
    // This row and the four below fix the order of precedence with pairs of states: flow beats
    // pressure, pressure beats "on", "on" beats bypass, and bypass beats off.
    QTest::newRow("flow") << QStringList{"m", "pi"} << none << "" << "" << "" << "FlowCtrl"
                          << "subnet color flow control" << symbolC << "BP(0)";
    QTest::newRow("pressure") << QStringList{"pi", "on"} << none << "" << "" << "" << "PressCtrl"
                              << "subnet color pressure control" << symbolC << "BP(0)";
    // "on" alone does not say what is controlled, so the text stays "unknown" while the colour is
    // the one for maybe in control.
    QTest::newRow("maybe") << QStringList{"on", "bp"} << none << "" << "" << "" << "unknown"
                           << "subnet color maybe in control" << symbolC << "BP(0)";
    QTest::newRow("compressor bypass") << QStringList{"bp", "off"} << none << "" << "" << ""
                                       << "BP" << "subnet color bypass" << symbolC << "BP(0)";
    QTest::newRow("off") << QStringList{"off"} << none << "" << "" << "" << "OFF"
                         << "subnet color off" << symbolC << "BP(0)";
    // A mode of no known state counts under its own name only.
    QTest::newRow("unnamed mode") << QStringList{"turbo"} << none << "" << "" << "" << "unknown"
                                  << "subnet color unknown" << symbolSub << "BP(0)";
    // An open bypass edge overrides what the compressors do, even flow control. In the summary it
    // counts 1 when open, -1 when closed and 0 when it has no setting.
    QTest::newRow("open bypass over flow") << QStringList{"m"} << none << "S|bypass" << "mode"
                                           << "on" << "BP" << "subnet color bypass" << symbolC
                                           << "BP(1)";
    // A closed bypass leaves the state to the compressors; only the summary shows it, as -1.
    QTest::newRow("closed bypass") << QStringList{"m"} << none << "S|bypass" << "mode" << "OFF"
                                   << "FlowCtrl" << "subnet color flow control" << symbolC
                                   << "BP(-1)";
    // The short name "S|bp" is accepted too. An "m" of 3 is no setting, so the bypass counts 0 and
    // does not change the state.
    QTest::newRow("bypass without setting") << QStringList{"m"} << none << "S|bp" << "m" << "3"
                                            << "FlowCtrl" << "subnet color flow control"
                                            << symbolC << "BP(0)";
    // The setting of a bypass may stand under "state" as well as under "mode". The icon still
    // follows the regulators.
    QTest::newRow("regulators with bypass") << none << QStringList{"on"} << "S|bp" << "state"
                                            << "on" << "BP" << "subnet color bypass" << symbolR
                                            << "BP(1)";
    QTest::newRow("regulators") << none << QStringList{"on", "po"} << "" << "" << ""
                                << "PressCtrl" << "subnet color pressure control" << symbolR
                                << "BP(0)";
    // As soon as a known compressor state is counted, regulators no longer matter: one compressor
    // off wins over a regulator in flow control.
    QTest::newRow("compressors before regulators") << QStringList{"off"} << QStringList{"m"} << ""
                                                   << "" << "" << "OFF" << "subnet color off"
                                                   << symbolC << "BP(0)";
    // An open bypass needs a compressor or a regulator beside it to name the state. Alone it shows
    // only in the summary.
    QTest::newRow("bypass alone") << none << none << "S|bypass" << "mode" << "on" << "unknown"
                                  << "subnet color unknown" << symbolSub << "BP(1)";
}

void TestSubnetPins::stateAndColor()
{
    QFETCH(QStringList, compressorModes);
    QFETCH(QStringList, regulatorStates);
    QFETCH(QString, bypassName);
    QFETCH(QString, bypassKey);
    QFETCH(QString, bypassValue);
    QFETCH(QString, state);
    QFETCH(QString, colorSetting);
    QFETCH(QString, icon);
    QFETCH(QString, bpText);

    Fixture f;
    // An arbitrary value, set so that the alpha of the record's colour can be traced back to this
    // setting.
    f.settings().alphaSubnet = 77;
    SubnetRecord r;
    int i = 0;
    for (const QString &mode : compressorModes) {
        const QString name = QStringLiteral("S|c%1").arg(i++);
        f.edge(name, "c", "S|a", "S|b")[QStringLiteral("mode")] = mode;
        r.edges << name;
    }
    for (const QString &s : regulatorStates) {
        const QString name = QStringLiteral("S|r%1").arg(i++);
        f.edge(name, "r", "S|a", "S|b")[QStringLiteral("state")] = s;
        r.edges << name;
    }
    // The bypass is added to the model but not to the record's edges, so it has to be found by its
    // name below the record's path.
    if (!bypassName.isEmpty())
        f.edge(bypassName, "v", "S|a", "S|b")[bypassKey] = bypassValue;

    f.drawer().controlMode(QStringLiteral("S"), r);
    f.drawer().subnetStateSummary(QStringLiteral("S"), r);
    QCOMPARE(r.state, state);
    QColor expected(tarvoGeneralProps::get(colorSetting));
    expected.setAlpha(77);
    QCOMPARE(r.color, expected);
    QCOMPARE(r.icon, icon);
    // summary.value(0) yields an empty string if the list is empty, so a missing summary fails the
    // check instead of stopping the program.
    QVERIFY2(r.summary.value(0).endsWith(bpText), qPrintable(r.summary.value(0)));

    // An icon chosen before stays.
    SubnetRecord withIcon = r;
    // The icon is filled in only when empty. This is what lets applySvgSymbolFiles and subnetIcon
    // choose one earlier in the chain.
    withIcon.icon = QStringLiteral("own.svg");
    f.drawer().subnetStateSummary(QStringLiteral("S"), withIcon);
    QCOMPARE(withIcon.icon, QStringLiteral("own.svg"));
}

// Guards against working out the state text from the chosen colour, which would mix up two states
// as soon as a user gives them the same colour.
void TestSubnetPins::alikeColorsKeepTheirStates()
{
    // Flow control drawn in the bypass colour, and the unknown colour equal
    // to the off colour: the texts still name the states.
    tarvoGeneralProps::set(QStringLiteral("subnet color flow control"), QStringLiteral("blue"));
    tarvoGeneralProps::set(QStringLiteral("subnet color unknown"), QStringLiteral("red"));
    Fixture f;
    // A check on the test's own setup: if the bypass colour were not blue, the rest would prove
    // nothing.
    QCOMPARE(f.drawer().flowColor, f.drawer().bypassColor);

    f.edge(QStringLiteral("S|c"), "c", "S|a", "S|b")[QStringLiteral("mode")] = QStringLiteral("m");
    SubnetRecord flow;
    flow.edges << QStringLiteral("S|c");
    f.drawer().controlMode(QStringLiteral("S"), flow);
    f.drawer().subnetStateSummary(QStringLiteral("S"), flow);
    QCOMPARE(flow.state, QStringLiteral("FlowCtrl"));
    // rgb() leaves out the alpha, which the summary takes from the plot settings.
    QCOMPARE(flow.color.rgb(), QColor(Qt::blue).rgb());

    SubnetRecord empty;
    f.drawer().controlMode(QStringLiteral("T"), empty);
    f.drawer().subnetStateSummary(QStringLiteral("T"), empty);
    QCOMPARE(empty.state, QStringLiteral("unknown"));
    QCOMPARE(empty.color.rgb(), QColor(Qt::red).rgb());
}

void TestSubnetPins::unknownColorNameStaysInvalid()
{
    tarvoGeneralProps::set(QStringLiteral("subnet color pressure control"), QStringLiteral("no such colour"));
    // QColor knows no form with five hex digits, so this is as invalid as the unknown name above.
    tarvoGeneralProps::set(QStringLiteral("subnet color off"), QStringLiteral("#12345"));
    Fixture f;
    QVERIFY(!f.drawer().pressureColor.isValid());
    QVERIFY(!f.drawer().offColor.isValid());
    QVERIFY(f.drawer().flowColor.isValid());

    f.edge(QStringLiteral("S|c"), "c", "S|a", "S|b")[QStringLiteral("mode")] = QStringLiteral("pi");
    SubnetRecord r;
    r.edges << QStringLiteral("S|c");
    f.drawer().controlMode(QStringLiteral("S"), r);
    f.drawer().subnetStateSummary(QStringLiteral("S"), r);
    // The state text must not suffer from the bad colour, and the colour stays invalid without a
    // replacement.
    QCOMPARE(r.state, QStringLiteral("PressCtrl"));
    QVERIFY(!r.color.isValid());
}

// --- pins ------------------------------------------------------------------------------

void TestSubnetPins::pinsOfEdges_data()
{
    // Edges as "name:node1:node2:m" (m "-" for none); the pins per record as
    // "path=pin,pin/inner,inner/pinFlow".
    QTest::addColumn<QStringList>("edgeList");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("expected");

    // The flow is positive into the sub-network. "e:p:S|k:5" enters S and gives 5; with the ends
    // swapped in the next row the same m gives -5. The pin is the outer end, the inner name the
    // end inside S.
    QTest::newRow("into S") << QStringList{"e:p:S|k:5"} << QStringList{"S"}
                            << QStringList{"S=p/S|k/5"};
    QTest::newRow("out of S") << QStringList{"e:S|k:p:5"} << QStringList{"S"}
                              << QStringList{"S=p/S|k/-5"};
    QTest::newRow("no m") << QStringList{"e:p:S|k:-"} << QStringList{"S"}
                          << QStringList{"S=p/S|k/0"};
    // Ends at the same depth cross no border. This holds for two nodes inside X as for two nodes
    // outside, so X gets neither pins nor flow.
    QTest::newRow("equal depth") << QStringList{"e:X|a:X|b:5", "f:p:q:1"} << QStringList{"X"}
                                 << QStringList{"X=//0"};
    // The edge starts inside S and enters S|T, so only the child gets a pin, and that pin is
    // itself a node of S.
    QTest::newRow("one level down") << QStringList{"e:S|k:S|T|m:2"} << QStringList{"S", "S|T"}
                                    << QStringList{"S=//0", "S|T=S|k/S|T|m/2"};
    // An edge that crosses two borders at once gives a pin to the outermost record it enters, S,
    // with the deep node S|T|m as its inner end. The child gets none.
    QTest::newRow("two levels down") << QStringList{"e:p:S|T|m:2"} << QStringList{"S", "S|T"}
                                     << QStringList{"S=p/S|T|m/2", "S|T=//0"};
    // Only the edge that made the first pin counts for the flow; a pin
    // named again in other letters is the same pin.
    QTest::newRow("first pin's flow") << QStringList{"a1:p:S|k:5", "a2:S|j:q:7", "a3:P:S|i:11"}
                                      << QStringList{"S"} << QStringList{"S=p,q/S|k,S|j/5"};
}

void TestSubnetPins::pinsOfEdges()
{
    QFETCH(QStringList, edgeList);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, expected);

    Fixture f;
    SubnetRecordMap L;
    // Merely naming the key creates an empty record; updatePins fills existing records, so each
    // path has to be there before.
    for (const QString &p : paths)
        L[p];
    for (const QString &recipe : edgeList) {
        const QStringList parts = recipe.split(QLatin1Char(':'));
        for (int i = 1; i <= 2; ++i)
            if (!findPtr(f.data.nodes, parts.at(i)))
                f.node(parts.at(i), 0, 0);
        element &e = f.edge(parts.at(0), "p", parts.at(1), parts.at(2));
        if (parts.at(3) != QLatin1String("-"))
            e[QStringLiteral("m")] = parts.at(3);
    }
    f.drawer().updatePins(true, L, &f.control->netUpdate().subnetRecords);

    QStringList got;
    // The three names go in with one call of arg and the number with a second one, since the
    // overload taking several arguments accepts strings only.
    for (const auto &entry : L)
        got << QStringLiteral("%1=%2/%3/%4")
                   .arg(entry.first, entry.second.pins.join(QLatin1Char(',')),
                        entry.second.pinInner.join(QLatin1Char(',')))
                   .arg(entry.second.pinFlow);
    QCOMPARE(got, expected);
    // Pins and pens are parallel lists, read by the same index, so their lengths must agree in
    // records without pins too.
    for (const auto &entry : L)
        QCOMPARE(entry.second.pinPens.size(), entry.second.pins.size());
}

void TestSubnetPins::pinCentreAndExtent_data()
{
    QTest::addColumn<QList<QPointF>>("pinPositions");
    QTest::addColumn<QRectF>("extent"); // as (xMin, yMin) - (xMax, yMax)
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<int>("rotationMode");
    QTest::addColumn<QPointF>("p1");
    QTest::addColumn<QPointF>("p2");

    // Two pins without flow give the mode 30, no direction, and the symbol points are the pins
    // themselves. The anchor is the mean of the pins, (0 + 10) / 2 = 5.
    QTest::newRow("two pins") << QList<QPointF>{{0, 0}, {10, 0}} << QRectF(QPointF(0, 0), QPointF(10, 0))
                              << QPointF(5, 0) << 30 << QPointF(0, 0) << QPointF(10, 0);
    // The mean is ((0 + 10 + 5) / 3, (0 + 0 + 0.3) / 3) = (5, 0.1). The anchors keep it in double
    // precision, but the symbol points pass through a float, where 0.1 becomes about 0.1000000015,
    // more than QCOMPARE tolerates for doubles.
    QTest::newRow("three pins") << QList<QPointF>{{0, 0}, {10, 0}, {5, 0.3}}
                                << QRectF(QPointF(0, 0), QPointF(10, 0.3)) << QPointF(5, 0.1) << 0
                                << QPointF(5, double(float(0.1))) << QPointF(5, double(float(0.1)));
    // Without pins the symbol sits in the middle of the members' extent.
    QTest::newRow("no pins") << QList<QPointF>{} << QRectF(QPointF(3, 4), QPointF(3, 4)) << QPointF(3, 4)
                             << 0 << QPointF(3, 4) << QPointF(3, 4);
}

void TestSubnetPins::pinCentreAndExtent()
{
    QFETCH(QList<QPointF>, pinPositions);
    QFETCH(QRectF, extent);
    QFETCH(QPointF, centre);
    QFETCH(int, rotationMode);
    QFETCH(QPointF, p1);
    QFETCH(QPointF, p2);

    Fixture f;
    // The inner node lies away from every pin position, so it would show in the results if it
    // wrongly took part in the mean or the extent.
    f.node(QStringLiteral("S|k"), 2, 2);
    for (int i = 0; i < pinPositions.size(); ++i) {
        const QString pin = QStringLiteral("pin%1").arg(i);
        f.node(pin, pinPositions[i].x(), pinPositions[i].y());
        f.edge(QStringLiteral("e%1").arg(i), "p", pin, QStringLiteral("S|k"));
    }
    SubnetRecordMap L;
    SubnetRecord &r = L[QStringLiteral("S")];
    // These limits matter in the row without pins only; otherwise the box of the pins must replace
    // them.
    r.xMin = 1;
    r.yMin = 2;
    r.xMax = 5;
    r.yMax = 6;
    f.drawer().updatePins(true, L, nullptr);

    QCOMPARE(r.pins.size(), pinPositions.size());
    QCOMPARE(r.anchor[0], centre.x());
    QCOMPARE(r.anchor[1], centre.y());
    QCOMPARE(r.anchor[2], centre.x());
    QCOMPARE(r.anchor[3], centre.y());
    QCOMPARE(QRectF(QPointF(r.xMin, r.yMin), QPointF(r.xMax, r.yMax)), extent);
    QCOMPARE(r.rotationMode, rotationMode);
    QCOMPARE(QPointF(r.svgP1[0], r.svgP1[1]), p1);
    QCOMPARE(QPointF(r.svgP2[0], r.svgP2[1]), p2);
    // The single-precision points are exactly what a float holds.
    if (pinPositions.size() != 2)
        QCOMPARE(r.svgP1[1], double(float(r.svgP1[1])));
}

void TestSubnetPins::twoPinsDirection_data()
{
    // Pins a (first) and b; the edge S|byp inside joins them.
    QTest::addColumn<QString>("firstPinM"); // m of the edge that makes a a pin
    QTest::addColumn<bool>("withBypass");
    QTest::addColumn<QString>("bypassFrom");
    QTest::addColumn<QString>("bypassM");
    QTest::addColumn<QString>("compressorMode"); // empty: none inside
    QTest::addColumn<int>("rotationMode");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("bypassPens");

    // Without flow and without a compressor the joining edge names the state "BP", but it gives no
    // direction, so the mode stays 30.
    QTest::newRow("no flow, bypass") << "0" << true << "a" << "0" << "" << 30 << "BP" << true;
    // A compressor that is off keeps its own state against the bypass, and the mode becomes 1,
    // from the first pin to the second, even without flow. The pin lines still take the bypass
    // pen.
    QTest::newRow("no flow, bypass, off") << "0" << true << "a" << "0" << "off" << 1 << "OFF" << true;
    QTest::newRow("no flow, no bypass") << "0" << false << "a" << "0" << "" << 30 << "unknown" << false;
    QTest::newRow("bypass flow forward") << "0" << true << "a" << "3" << "" << 1 << "BP" << true;
    // The bypass runs from "B" to "a", against the order of the pins, so its flow of 3 turns the
    // direction to -1. The capital letter checks that ends are matched to pins without regard to
    // case.
    QTest::newRow("bypass flow from b") << "0" << true << "B" << "3" << "" << -1 << "BP" << true;
    QTest::newRow("pin flow backward") << "-4" << false << "a" << "0" << "m" << -1 << "FlowCtrl"
                                       << false;
    // With flow through the pins the bypass neither names the state nor
    // colours the pin lines, but its flow still counts.
    QTest::newRow("pin flow, bypass against") << "4" << true << "b" << "6" << "m" << -1
                                              << "FlowCtrl" << false;
}

void TestSubnetPins::twoPinsDirection()
{
    QFETCH(QString, firstPinM);
    QFETCH(bool, withBypass);
    QFETCH(QString, bypassFrom);
    QFETCH(QString, bypassM);
    QFETCH(QString, compressorMode);
    QFETCH(int, rotationMode);
    QFETCH(QString, state);
    QFETCH(bool, bypassPens);

    Fixture f;
    f.node(QStringLiteral("a"), 0, 0);
    f.node(QStringLiteral("b"), 10, 0);
    f.node(QStringLiteral("S|x"), 3, 1);
    f.node(QStringLiteral("S|y"), 7, 1);
    // Widths show which edge a pen came from.
    f.settings().widthFunc = QStringLiteral("w");
    f.settings().minVal_Width = 0;
    f.settings().maxVal_Width = 100;
    f.settings().edgeMag = 1;
    f.settings().edgeConst = 0;
    element &in = f.edge(QStringLiteral("e1"), "p", QStringLiteral("a"), QStringLiteral("S|x"));
    // e1 comes first by name, so its "m" is the one that sets the record's pin flow. e2 has no "m"
    // at all.
    in[QStringLiteral("m")] = firstPinM;
    in[QStringLiteral("w")] = QStringLiteral("25");
    f.edge(QStringLiteral("e2"), "p", QStringLiteral("S|y"), QStringLiteral("b"))[QStringLiteral("w")] =
        QStringLiteral("50");
    SubnetRecordMap L;
    SubnetRecord &r = L[QStringLiteral("S")];
    if (withBypass) {
        const QString to = bypassFrom.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0
                               ? QStringLiteral("b")
                               : QStringLiteral("a");
        element &bp = f.edge(QStringLiteral("S|byp"), "v", bypassFrom, to);
        bp[QStringLiteral("m")] = bypassM;
        bp[QStringLiteral("w")] = QStringLiteral("75");
        // Unlike the bypass in stateAndColor, this edge is listed among the record's edges and
        // does not bear a bypass name; joining the two pins is what makes it a bypass.
        r.edges << QStringLiteral("S|byp");
    }
    if (!compressorMode.isEmpty()) {
        f.edge(QStringLiteral("S|c"), "c", QStringLiteral("S|x"), QStringLiteral("S|y"))
            [QStringLiteral("mode")] = compressorMode;
        r.edges << QStringLiteral("S|c");
    }
    f.drawer().updatePins(true, L, nullptr);

    QCOMPARE(r.pins, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(r.rotationMode, rotationMode);
    QCOMPARE(r.state, state);
    // The symbol points follow the order of the pins, even when the flow runs backward; the sign
    // of the mode alone carries the direction.
    QCOMPARE(QPointF(r.svgP1[0], r.svgP1[1]), QPointF(0, 0));
    QCOMPARE(QPointF(r.svgP2[0], r.svgP2[1]), QPointF(10, 0));
    QCOMPARE(r.pinPens.size(), 2);
    // When the bypass colours the lines, both pins take its pen, width 3. Otherwise each pin keeps
    // the pen of its own edge, 1 for e1 and 2 for e2.
    if (bypassPens) {
        QCOMPARE(r.pinPens[0].widthF(), 3.0);
        QCOMPARE(r.pinPens[1].widthF(), 3.0);
    } else {
        QCOMPARE(r.pinPens[0].widthF(), 1.0);
        QCOMPARE(r.pinPens[1].widthF(), 2.0);
    }
}

void TestSubnetPins::subElement_data()
{
    QTest::addColumn<QString>("pins");
    QTest::addColumn<QStringList>("expectedPins");
    QTest::addColumn<QRectF>("extent");

    // The element lies at (20, 30) with "width" 8.
    QTest::newRow("no pins") << "" << QStringList{} << QRectF(QPointF(20, 30), QPointF(20, 30));
    // A single pin gives no box, so the extent is a square around the element's position reaching
    // a quarter of "width" to each side: 8 / 4 = 2, thus 18 to 22 and 28 to 32.
    QTest::newRow("one pin") << "a" << QStringList{"a"} << QRectF(QPointF(18, 28), QPointF(22, 32));
    // Empty parts in the pin list are skipped. The pins a (-4, 50) and b (6, 1) give the box from
    // (-4, 1) to (6, 50), and the element's own position does not enter into it.
    QTest::newRow("two pins") << "a;;b;" << QStringList{"a", "b"}
                              << QRectF(QPointF(-4, 1), QPointF(6, 50));
}

void TestSubnetPins::subElement()
{
    QFETCH(QString, pins);
    QFETCH(QStringList, expectedPins);
    QFETCH(QRectF, extent);

    Fixture f;
    f.node(QStringLiteral("a"), -4, 50);
    f.node(QStringLiteral("b"), 6, 1);
    f.node(QStringLiteral("V|k"), 0, 0);
    element &sub = f.sub(QStringLiteral("V"), 20, 30);
    sub[QStringLiteral("rotation")] = QStringLiteral("90");
    sub[QStringLiteral("width")] = QStringLiteral("8");
    sub[QStringLiteral("variant")] = QStringLiteral("valve2");
    if (!pins.isEmpty())
        sub[QStringLiteral("pins")] = pins;
    // Edges across the border give a SUB record no pins of their own.
    f.edge(QStringLiteral("e"), "p", QStringLiteral("a"), QStringLiteral("V|k"))[QStringLiteral("m")] =
        QStringLiteral("5");

    SubnetRecordMap L;
    // Only the key is needed: subnetIcon fills in the variant, and updatePins runs after it so
    // that the record is already known as a SUB element.
    L[QStringLiteral("V")];
    f.drawer().subnetIcon(L);
    f.drawer().updatePins(true, L, nullptr);
    const SubnetRecord &r = L.at(QStringLiteral("V"));
    QCOMPARE(r.subassembly, QStringLiteral("valve2"));
    QCOMPARE(r.pins, expectedPins);
    QCOMPARE(r.pinPens.size(), expectedPins.size());
    // The edge e carries a flow and touches pin a, yet the pens stay black, since a SUB element's
    // pins come from its "pins" text and not from edges.
    for (const QPen &pen : r.pinPens)
        QCOMPARE(pen.color(), QColor(Qt::black));
    QVERIFY(r.pinInner.isEmpty());
    QCOMPARE(r.pinFlow, 0.0);
    QCOMPARE(r.rotationMode, 1);
    // For a SUB element the two symbol points hold a direction and not a place: from the origin to
    // (cos, sin) of the rotation, which for 90 degrees is (0, 1).
    QCOMPARE(QPointF(r.svgP1[0], r.svgP1[1]), QPointF(0, 0));
    // The cosine of 90 degrees comes out as about 6e-17 in double precision, and QCOMPARE's
    // relative tolerance does not accept that as equal to zero.
    QVERIFY(std::fabs(r.svgP2[0]) < 1e-12);
    QCOMPARE(r.svgP2[1], 1.0);
    QCOMPARE(QRectF(QPointF(r.xMin, r.yMin), QPointF(r.xMax, r.yMax)), extent);
}

void TestSubnetPins::entryAndExit_data()
{
    // The record S with the pins a and b (pin flow -2 turns it backward).
    QTest::addColumn<QString>("carrier");   // edge holding "entry" and "exit"
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("exit");
    QTest::addColumn<bool>("applies");
    QTest::addColumn<bool>("asSub");

    QTest::newRow("edge inside") << "S|ctl" << "S|in" << "S|out" << true << false;
    // "CTL" has no path of its own, so the exit "S|out" decides that the pair belongs to S.
    QTest::newRow("exit names the path") << "CTL" << "S|in" << "S|out" << true << false;
    // The pair counts only when complete and when both names are nodes of the model; half a pair
    // is treated as none. The next row has both names, but "S|ghost" is no node.
    QTest::newRow("no exit") << "S|ctl" << "S|in" << "" << false << false;
    QTest::newRow("entry no node") << "S|ctl" << "S|ghost" << "S|out" << false << false;
    // An edge with a path of its own belongs to that sub-network alone, even if its entry and exit
    // lie in S.
    QTest::newRow("other sub-network") << "T|ctl" << "S|in" << "S|out" << false << false;
    QTest::newRow("SUB element") << "S|ctl" << "S|in" << "S|out" << true << true;
}

void TestSubnetPins::entryAndExit()
{
    QFETCH(QString, carrier);
    QFETCH(QString, entry);
    QFETCH(QString, exit);
    QFETCH(bool, applies);
    QFETCH(bool, asSub);

    Fixture f;
    f.node(QStringLiteral("a"), 0, 0);
    f.node(QStringLiteral("b"), 10, 0);
    f.node(QStringLiteral("S|in"), 2, 5);
    f.node(QStringLiteral("S|out"), 8, -5);
    // The flow of -2 gives the mode -1 by itself. A mode of 1 in the results thus proves that
    // entry and exit took over the direction.
    f.edge(QStringLiteral("e1"), "p", QStringLiteral("a"), QStringLiteral("S|in"))[QStringLiteral("m")] =
        QStringLiteral("-2");
    f.edge(QStringLiteral("e2"), "p", QStringLiteral("S|out"), QStringLiteral("b"));
    // Both ends lie at the same depth, so the carrier makes no pin and leaves the flow as e1 set
    // it.
    element &c = f.edge(carrier, "v", QStringLiteral("S|in"), QStringLiteral("S|out"));
    if (!entry.isEmpty())
        c[QStringLiteral("entry")] = entry;
    if (!exit.isEmpty())
        c[QStringLiteral("exit")] = exit;
    // A later edge of S does not replace the first entry and exit.
    if (applies) {
        element &late =
            f.edge(QStringLiteral("S|zz"), "v", QStringLiteral("S|in"), QStringLiteral("S|out"));
        late[QStringLiteral("entry")] = QStringLiteral("a");
        late[QStringLiteral("exit")] = QStringLiteral("b");
    }
    if (asSub)
        f.sub(QStringLiteral("S"), 50, 60)[QStringLiteral("pins")] = QStringLiteral("a;b");

    SubnetRecordMap L;
    L[QStringLiteral("S")];
    f.drawer().subnetIcon(L);
    f.drawer().updatePins(true, L, nullptr);
    const SubnetRecord &r = L.at(QStringLiteral("S"));

    if (!applies) {
        QVERIFY(r.entry.isEmpty());
        QVERIFY(r.exit.isEmpty());
        // Without entry and exit the record looks as its pins make it: backward from the flow of
        // -2, with the box from a to b.
        QCOMPARE(r.rotationMode, -1);
        QCOMPARE(QRectF(QPointF(r.xMin, r.yMin), QPointF(r.xMax, r.yMax)),
                 QRectF(QPointF(0, 0), QPointF(10, 0)));
        return;
    }
    QCOMPARE(r.entry, entry);
    QCOMPARE(r.exit, exit);
    QCOMPARE(r.rotationMode, 1);
    if (asSub) {
        // A SUB element keeps its own direction and the box of its pins.
        QCOMPARE(QPointF(r.svgP2[0], r.svgP2[1]), QPointF(1, 0));
        QCOMPARE(QRectF(QPointF(r.xMin, r.yMin), QPointF(r.xMax, r.yMax)),
                 QRectF(QPointF(0, 0), QPointF(10, 0)));
    } else {
        QCOMPARE(QPointF(r.svgP1[0], r.svgP1[1]), QPointF(2, 5));
        QCOMPARE(QPointF(r.svgP2[0], r.svgP2[1]), QPointF(8, -5));
        // The limits are compared one by one because they are not sorted: the entry (2, 5)
        // supplies the min fields and the exit (8, -5) the max fields, so yMin is greater than
        // yMax in this record.
        QCOMPARE(r.xMin, 2.0);
        QCOMPARE(r.yMin, 5.0);
        QCOMPARE(r.xMax, 8.0);
        QCOMPARE(r.yMax, -5.0);
    }
}

void TestSubnetPins::malformedEdgesSkipped_data()
{
    QTest::addColumn<QString>("node1"); // null: key absent
    QTest::addColumn<QString>("node2");
    QTest::addColumn<QString>("debugFragment");

    QTest::newRow("no node1") << QString() << "S|k" << "edge bad has no node1 or node2";
    QTest::newRow("no node2") << "p" << QString() << "edge bad has no node1 or node2";
    // With nothing before or after the bar, a name yields no usable path or no node name, so it
    // cannot be an inner end. The message must quote the name as it stands.
    QTest::newRow("leading bar") << "p" << "|k" << "edge bad has the inner end |k";
    QTest::newRow("trailing bar") << "p" << "S|" << "edge bad has the inner end S|";
}

void TestSubnetPins::malformedEdgesSkipped()
{
    QFETCH(QString, node1);
    QFETCH(QString, node2);
    QFETCH(QString, debugFragment);

    Fixture f;
    f.node(QStringLiteral("p"), 0, 0);
    f.node(QStringLiteral("q"), 4, 0);
    f.node(QStringLiteral("S|k"), 2, 2);
    // "bad" comes before "good" by name and carries 9, so if it were not skipped it would make the
    // first pin and set the flow. The results must show q and 1 instead.
    f.edge(QStringLiteral("bad"), "p", node1, node2)[QStringLiteral("m")] = QStringLiteral("9");
    f.edge(QStringLiteral("good"), "p", QStringLiteral("q"), QStringLiteral("S|k"))
        [QStringLiteral("m")] = QStringLiteral("1");
    SubnetRecordMap L;
    L[QStringLiteral("S")];

    LogCapture log;
    f.drawer().updatePins(true, L, nullptr);
    // Exactly one message: the edge is reported once per update and the update goes on with the
    // next edge.
    QCOMPARE(log.count(QtDebugMsg, debugFragment), 1);
    const SubnetRecord &r = L.at(QStringLiteral("S"));
    QCOMPARE(r.pins, QStringList{QStringLiteral("q")});
    QCOMPARE(r.pinFlow, 1.0);
}

// Unlike a malformed edge, a pin whose name is no node ends the update with an exception, both for
// the pin list of a SUB element and for a pin found through an edge.
void TestSubnetPins::pinWithoutNodeThrows()
{
    Fixture f;
    f.node(QStringLiteral("a"), 0, 0);
    f.sub(QStringLiteral("V"), 0, 0)[QStringLiteral("pins")] = QStringLiteral("a;ghost");
    SubnetRecordMap L;
    L[QStringLiteral("V")];
    f.drawer().subnetIcon(L);
    QVERIFY_EXCEPTION_THROWN(f.drawer().updatePins(true, L, nullptr), elements_out_of_range);

    // A plain record whose pin names no node.
    Fixture g;
    g.node(QStringLiteral("S|k"), 0, 0);
    g.edge(QStringLiteral("e"), "p", QStringLiteral("ghost"), QStringLiteral("S|k"));
    SubnetRecordMap M;
    M[QStringLiteral("S")];
    QVERIFY_EXCEPTION_THROWN(g.drawer().updatePins(true, M, nullptr), elements_out_of_range);
}

// A full update has to start from cleared lists. Were pins, pens or counters appended to, the
// second pass would show six pens instead of three and a doubled count.
void TestSubnetPins::fullUpdateRepeatsItself()
{
    Fixture f;
    f.node(QStringLiteral("a"), 0, 0);
    f.node(QStringLiteral("b"), 10, 4);
    f.node(QStringLiteral("c"), 6, 8);
    f.node(QStringLiteral("S|x"), 3, 1);
    f.edge(QStringLiteral("e1"), "p", QStringLiteral("a"), QStringLiteral("S|x"))[QStringLiteral("m")] =
        QStringLiteral("2");
    f.edge(QStringLiteral("e2"), "p", QStringLiteral("b"), QStringLiteral("S|x"));
    f.edge(QStringLiteral("e3"), "p", QStringLiteral("S|x"), QStringLiteral("c"));
    f.edge(QStringLiteral("S|c"), "c", QStringLiteral("S|x"), QStringLiteral("S|x"))
        [QStringLiteral("mode")] = QStringLiteral("m");
    SubnetRecordMap L = recordsOf({{QStringLiteral("S"), {QStringLiteral("S|c")}}});
    f.drawer().updatePins(true, L, nullptr);
    // A copy, not a reference, because the next update writes to the same record.
    const SubnetRecord once = L.at(QStringLiteral("S"));
    f.drawer().updatePins(true, L, nullptr);
    const SubnetRecord &twice = L.at(QStringLiteral("S"));
    QCOMPARE(twice.pins, once.pins);
    QCOMPARE(twice.pinInner, once.pinInner);
    QCOMPARE(twice.pinPens.size(), 3);
    // The flow comes from e1, the edge that makes the first pin; e2 and e3 have no "m".
    QCOMPARE(twice.pinFlow, 2.0);
    QCOMPARE(twice.anchor[0], once.anchor[0]);
    // The mean of the pin heights: (0 + 4 + 8) / 3 = 4. The x value, 16 / 3, has no short form, so
    // it is compared with the first pass only.
    QCOMPARE(twice.anchor[1], 4.0);
    QCOMPARE(twice.stateCounters, once.stateCounters);
    QCOMPARE(twice.state, QStringLiteral("FlowCtrl"));
}

// When not full, updatePins computes nothing from the model, which is empty here; it copies the
// pin, place and state fields from the earlier records into the new map.
void TestSubnetPins::notFullTakesOverRecords()
{
    Fixture f;
    SubnetRecordMap records;
    SubnetRecord &o = records[QStringLiteral("S")];
    o.pins = QStringList{QStringLiteral("a")};
    o.pinInner = QStringList{QStringLiteral("S|k")};
    o.pinPens = QList<QPen>{QPen(Qt::green)};
    o.pinFlow = 3;
    o.rotationMode = -1;
    o.state = QStringLiteral("PressCtrl");
    o.color = Qt::cyan;
    o.xMin = 1;
    o.yMin = 2;
    o.xMax = 3;
    o.yMax = 4;
    o.anchor[0] = 5;
    o.anchor[3] = 6;
    o.svgP1[1] = 7;
    o.svgP2[0] = 8;
    o.icon = QStringLiteral("x.svg");
    o.summary = QStringList{QStringLiteral("overall")};
    o.stateCounters[QStringLiteral("c-on")] = 2;
    o.mainElement = QStringLiteral("S");
    o.entry = QStringLiteral("kept by the caller");

    SubnetRecordMap L;
    // The lower-case key must find the earlier record "S". The parent is set to show that fields
    // describing the new structure are not overwritten.
    L[QStringLiteral("s")].parent = QStringLiteral("P");
    L[QStringLiteral("T")];
    f.drawer().updatePins(false, L, &records);
    const SubnetRecord &r = L.at(QStringLiteral("S"));
    QCOMPARE(r.pins, o.pins);
    QCOMPARE(r.pinInner, o.pinInner);
    QCOMPARE(r.pinPens, o.pinPens);
    QCOMPARE(r.pinFlow, 3.0);
    QCOMPARE(r.rotationMode, -1);
    QCOMPARE(r.state, o.state);
    QCOMPARE(r.color, o.color);
    QCOMPARE(QRectF(QPointF(r.xMin, r.yMin), QPointF(r.xMax, r.yMax)),
             QRectF(QPointF(1, 2), QPointF(3, 4)));
    QCOMPARE(r.anchor[0], 5.0);
    QCOMPARE(r.anchor[3], 6.0);
    QCOMPARE(r.svgP1[1], 7.0);
    QCOMPARE(r.svgP2[0], 8.0);
    QCOMPARE(r.icon, o.icon);
    QCOMPARE(r.summary, o.summary);
    QCOMPARE(r.stateCounters, o.stateCounters);
    QCOMPARE(r.mainElement, o.mainElement);
    // Only the listed fields come over; a record without a predecessor stays.
    QVERIFY(r.entry.isEmpty());
    QCOMPARE(r.parent, QStringLiteral("P"));
    // 1e30 is the starting value of an extent that nothing has been added to yet. It shows that
    // "T", which has no predecessor, was left alone.
    QCOMPARE(L.at(QStringLiteral("T")).xMin, 1e30);
    // Looking up "T" must not add it to the earlier records.
    QCOMPARE(records.size(), size_t(1));
}

// --- pin pens ------------------------------------------------------------------------

void TestSubnetPins::pinPen_data()
{
    // Colour range 0..10 over the hues 0..240, width range 0..10, edgeMag 2,
    // edgeConst 1; "-" leaves the value out (edge and end nodes).
    QTest::addColumn<QString>("colorValue");
    QTest::addColumn<QString>("widthValue");
    QTest::addColumn<bool>("colorRange");
    QTest::addColumn<bool>("widthRange");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<double>("width");

    const QColor noFlow(Qt::darkGray);
    const QColor inactive(Qt::magenta);
    // The hue runs backward, from 240 at the minimum to 0 at the maximum, so 5 gives 240 - 240 x
    // 0.5 = 120. The width is 4 x edgeMag x share + edgeConst: 4 x 2 x 0.5 + 1 = 5.
    QTest::newRow("middle") << "5" << "5" << true << true << QColor::fromHsv(120, 200, 180) << 5.0;
    QTest::newRow("maximum") << "10" << "10" << true << true << QColor::fromHsv(0, 200, 180) << 9.0;
    QTest::newRow("minimum") << "0" << "0" << true << true << QColor::fromHsv(240, 200, 180) << 1.0;
    // 240 - 240 x 0.499 = 120.24, and the fraction is cut off to give 120. The width is 4 x 2 x
    // 0.25 + 1 = 3.
    QTest::newRow("truncated hue") << "4.99" << "2.5" << true << true
                                   << QColor::fromHsv(120, 200, 180) << 3.0;
    // Values outside the range are not clamped to its ends but get the colour for inactive edges.
    // The width is worked out on its own and stays 5.
    QTest::newRow("above range") << "12" << "5" << true << true << inactive << 5.0;
    QTest::newRow("below range") << "-1" << "5" << true << true << inactive << 5.0;
    // A value found neither on the edge nor on its end nodes gives the inactive colour and the
    // width 2.
    QTest::newRow("no colour value") << "-" << "-" << true << true << inactive << 2.0;
    // With minimum and maximum both 0 there is nothing to scale by. The value 0 then gets the
    // no-flow colour and any value off it, as the 15 in the next row, the inactive one. The width
    // falls back to 2 although a value is given.
    QTest::newRow("no ranges") << "0" << "5" << false << false << noFlow << 2.0;
    QTest::newRow("no range, outside") << "15" << "5" << false << true << inactive << 5.0;
}

void TestSubnetPins::pinPen()
{
    QFETCH(QString, colorValue);
    QFETCH(QString, widthValue);
    QFETCH(bool, colorRange);
    QFETCH(bool, widthRange);
    QFETCH(QColor, color);
    QFETCH(double, width);

    Fixture f;
    PlotSettings &s = f.settings();
    s.colorFunc = QStringLiteral("cv");
    s.widthFunc = QStringLiteral("wv");
    // Both false, so that the values are taken with their sign; "below range" needs -1 to stay
    // negative.
    s.absColor = false;
    s.absWidth = false;
    s.minVal_edgeColor = 0;
    s.maxVal_edgeColor = colorRange ? 10 : 0;
    s.minVal_Width = 0;
    s.maxVal_Width = widthRange ? 10 : 0;
    s.firstColor = 0;
    s.lastColor = 240;
    // Saturation and lightness go into the colour as the S and V of HSV, as the expected values
    // above are built with fromHsv(hue, 200, 180).
    s.saturation = 200;
    s.lightness = 180;
    s.edgeMag = 2;
    s.edgeConst = 1;
    s.edgeColorNoFlow = Qt::darkGray;
    s.edgeColorInactive = Qt::magenta;
    f.node(QStringLiteral("a"), 0, 0);
    f.node(QStringLiteral("b"), 1, 0);
    element &e = f.edge(QStringLiteral("e"), "p", QStringLiteral("a"), QStringLiteral("b"));
    if (colorValue != QLatin1String("-"))
        e[QStringLiteral("cv")] = colorValue;
    if (widthValue != QLatin1String("-"))
        e[QStringLiteral("wv")] = widthValue;

    const QPen pen = f.drawer().pinPen(e);
    QCOMPARE(pen.color(), color);
    QCOMPARE(pen.widthF(), width);
    QCOMPARE(pen.style(), Qt::SolidLine);
}

// --- symbol files ----------------------------------------------------------------------

void TestSubnetPins::readSvgSymbols_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("entries"); // "key=file" in key order

    // The header needs no special handling: its second field does not end in ".svg", so the line
    // is skipped like any other without a symbol file. Blanks around the fields are removed.
    QTest::newRow("header, comment, blanks")
        << QByteArray("subnet;svg file\n# S2;s2.svg\n\n S1 ;  s1.svg \n") << QStringList{"S1=s1.svg"};
    // Empty fields are dropped before the first two are taken, so "C;;c.SVG;extra" gives C and
    // c.SVG. The ending is compared without regard to case, and the carriage return after "d.svg"
    // must not stick to the name.
    QTest::newRow("skipped lines")
        << QByteArray("A;a.png\nB\nC;;c.SVG;extra\n;;\nD;d.svg\r\n") << QStringList{"C=c.SVG", "D=d.svg"};
    // Both lines name the same key, as case does not count. The entry keeps the spelling of the
    // first line and takes the file of the second.
    QTest::newRow("later line wins") << QByteArray("A|b;one.svg\na|B;two.svg\n")
                                     << QStringList{"A|b=two.svg"};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void TestSubnetPins::readSvgSymbols()
{
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, entries);

    Fixture f;
    // An entry from before the read; it must be gone afterwards, since reading replaces the table
    // and does not add to it.
    f.drawer().svgSymbols[QStringLiteral("old")] = QStringLiteral("old.svg");
    f.writeWorkFile(QStringLiteral("svg_symbols.csv"), contents);
    LogCapture log;
    f.drawer().readSvgSymbols();
    QStringList got;
    for (const auto &entry : f.drawer().svgSymbols)
        got << entry.first + QLatin1Char('=') + entry.second;
    QCOMPARE(got, entries);
    // Skipped lines are normal and must not be reported to the user.
    QVERIFY(log.console.isEmpty());
}

// A missing file clears the table as well, so old symbols do not live on, and the user gets
// exactly one message with the full path.
void TestSubnetPins::missingSymbolTable()
{
    Fixture f;
    f.drawer().svgSymbols[QStringLiteral("old")] = QStringLiteral("old.svg");
    LogCapture log;
    f.drawer().readSvgSymbols();
    QVERIFY(f.drawer().svgSymbols.empty());
    QCOMPARE(log.consoleTexts(),
             QStringList{QStringLiteral("SVG symbols file %1/svg_symbols.csv not found! Using "
                                        "built-in defaults!")
                             .arg(f.workDir)});
}

// Every record's icon is set afresh from the table: "s1" matches S1 despite the case, S2 has no
// entry and loses its icon, and "Gone" must not create a record. The path is taken over as
// written, without being resolved.
void TestSubnetPins::applySvgSymbolFiles()
{
    Fixture f;
    f.drawer().svgSymbols[QStringLiteral("s1")] = QStringLiteral("../icons/S1.svg");
    f.drawer().svgSymbols[QStringLiteral("Gone")] = QStringLiteral("gone.svg");
    SubnetRecordMap L;
    L[QStringLiteral("S1")].icon = QStringLiteral("before.svg");
    L[QStringLiteral("S2")].icon = QStringLiteral("before.svg");
    f.drawer().applySvgSymbolFiles(L);
    QCOMPARE(L.size(), size_t(2));
    QCOMPARE(L.at(QStringLiteral("S1")).icon, QStringLiteral("../icons/S1.svg"));
    // Left empty so that subnetStateSummary can put in a built-in icon later.
    QVERIFY(L.at(QStringLiteral("S2")).icon.isEmpty());
}

void TestSubnetPins::subnetIcon_data()
{
    QTest::addColumn<QString>("icon");     // null: no "icon" key
    QTest::addColumn<QString>("iconMode"); // null: no "iconmode" key
    QTest::addColumn<QStringList>("templateFiles");
    QTest::addColumn<QString>("tableIcon"); // from "svg_symbols.csv", or empty
    QTest::addColumn<QString>("expected");  // relative to the template folder, or absolute

    // The mode is put in lower case and set before the ending: "valve.svg" with "Open" gives
    // "valve_open.svg", which is used only if that file exists in the template folder. Otherwise
    // the plain icon is taken.
    QTest::newRow("mode file exists") << "valve.svg" << "Open" << QStringList{"valve_open.svg"} << ""
                                      << "valve_open.svg";
    QTest::newRow("mode file missing") << "valve.svg" << "Open" << QStringList{"valve.svg"} << ""
                                       << "valve.svg";
    // Outer blanks are removed and inner runs reduced to one, so "  Half  Open " becomes "half
    // open".
    QTest::newRow("mode simplified") << "valve.svg" << "  Half  Open " << QStringList{"valve_half open.svg"}
                                     << "" << "valve_half open.svg";
    // A mode of blanks only counts as no mode; the file "valve_.svg" is put there to show that it
    // is not picked up.
    QTest::newRow("blank mode") << "valve.svg" << "   " << QStringList{"valve_.svg"} << "" << "valve.svg";
    // The plain icon's path is given even though the file does not exist; only the variant with a
    // mode is checked on disk.
    QTest::newRow("no mode") << "valve.svg" << QString() << QStringList{} << "" << "valve.svg";
    QTest::newRow("icon over table") << "valve.svg" << QString() << QStringList{} << "t.svg"
                                     << "valve.svg";
    // Without an icon of its own the table's entry stands, else the default.
    QTest::newRow("no icon, table") << QString() << QString() << QStringList{} << "t.svg" << "/t.svg";
    QTest::newRow("no icon") << QString() << "Open" << QStringList{} << "" << symbolSub;
    QTest::newRow("empty icon") << "" << QString() << QStringList{} << "" << symbolSub;
}

void TestSubnetPins::subnetIcon()
{
    QFETCH(QString, icon);
    QFETCH(QString, iconMode);
    QFETCH(QStringList, templateFiles);
    QFETCH(QString, tableIcon);
    QFETCH(QString, expected);

    Fixture f;
    for (const QString &file : templateFiles)
        f.writeTemplateFile(file);
    element &sub = f.sub(QStringLiteral("V1"), 0, 0);
    sub[QStringLiteral("variant")] = QStringLiteral("v2");
    sub[QStringLiteral("constraints")] = QStringLiteral("pmax");
    if (!icon.isNull())
        sub[QStringLiteral("icon")] = icon;
    if (!iconMode.isNull())
        sub[QStringLiteral("iconmode")] = iconMode;
    // An element of the model without a record. It has an icon, so adding a record for it by
    // mistake would show in the size check below.
    element &bare = f.sub(QStringLiteral("V2"), 0, 0);
    bare[QStringLiteral("icon")] = QStringLiteral("x.svg");
    // The slash makes the entry look like an absolute path, which tells it apart below from icons
    // in the template folder.
    if (!tableIcon.isEmpty())
        f.drawer().svgSymbols[QStringLiteral("V1")] = QStringLiteral("/") + tableIcon;

    SubnetRecordMap L;
    // The lower-case key checks the match with "V1". The stale texts show that subassembly is
    // rewritten in every record, even emptied for "P", which is no SUB element, while constraints
    // is written only where there is an element.
    L[QStringLiteral("v1")].subassembly = QStringLiteral("stale");
    L[QStringLiteral("P")].subassembly = QStringLiteral("stale");
    L[QStringLiteral("P")].constraints = QStringLiteral("kept");
    // The table must be applied before subnetIcon: an element's own icon then overwrites the
    // table's entry, and applying the table afterwards would wipe it out.
    f.drawer().applySvgSymbolFiles(L);
    f.drawer().subnetIcon(L);
    const SubnetRecord &r = L.at(QStringLiteral("V1"));
    QCOMPARE(r.subassembly, QStringLiteral("v2"));
    QCOMPARE(r.constraints, QStringLiteral("pmax"));
    QVERIFY(L.at(QStringLiteral("P")).subassembly.isEmpty());
    QCOMPARE(L.at(QStringLiteral("P")).constraints, QStringLiteral("kept"));
    // Only records of the model's paths are touched; none is added.
    QCOMPARE(L.size(), size_t(2));

    // A copy takes the last step of the chain, where an icon that is still empty is replaced by
    // the built-in one. No edges are counted here, so that is the sub-network symbol.
    SubnetRecord drawn = r;
    f.drawer().subnetStateSummary(QStringLiteral("V1"), drawn);
    // The drawer reaches the template folder from the working directory two levels further down,
    // so the path is cleaned before the comparison.
    const QString templateDir = QDir::cleanPath(f.templateDir);
    // Paths starting with a colon are Qt resources and those with a slash are absolute; all other
    // expected names are meant relative to the template folder.
    const QString want = expected.startsWith(QLatin1Char(':')) || expected.startsWith(QLatin1Char('/'))
                             ? expected
                             : templateDir + QLatin1Char('/') + expected;
    QCOMPARE(drawn.icon, want);
}

QTEST_MAIN(TestSubnetPins)
#include "tst_subnetpins.moc"
