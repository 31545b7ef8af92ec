// Expansion of assembled sub-networks from the templates of
// tests/data/subassembly: placement, pins, defaults, retries and erasure,
// nesting, template formulas and constraints, the inserted-element signal,
// repeated expansion, and the demo compressor station.

#include "logcapture.h"

#include "model/element.h"
#include "services/findingbound.h"
#include "loading/formulas.h"
#include "model/netdata.h"
#include "loading/netdatacontrol.h"
#include "loading/netlistreader.h"
#include "loading/subassembler.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <initializer_list>

namespace {

// The macro is a string literal that the preprocessor joins with the path behind it. This folder
// has a template "default" to fall back on; the plain one has none, so failing instances are
// erased there.
const QString templateDir = QStringLiteral(TARVO_TEST_DATA "/subassembly/net_subassemblies");
const QString plainDir = QStringLiteral(TARVO_TEST_DATA "/subassembly/plain/net_subassemblies");

// A model with its formulas, constraints and assembler working in `dir`.
struct Bench
{
    explicit Bench(const QString &dir) : path(dir) {}

    NetData net;
    Formulas formulas{&net};
    Constraints constraints;
    QString path;
    // Members are built in the order of their declaration and destroyed in reverse. The assembler
    // takes the addresses of the other four, so it has to stay last.
    SubAssembler assembler{&net, &formulas, &constraints, &path};

    void node(const QString &name, double x, double y)
    {
        element e;
        e[QStringLiteral("name")] = name;
        e[QStringLiteral("type")] = QStringLiteral("n");
        // The default of six digits would turn 4512345.5 into 4.51235e+06 and spoil the tests with
        // projected coordinates.
        e[QStringLiteral("x")] = QString::number(x, 'g', 16);
        e[QStringLiteral("y")] = QString::number(y, 'g', 16);
        QVERIFY(net.addElement(e) == NetData::Node);
    }

    element &sub(const QString &name, const QString &variant, const QString &pins,
                 const std::map<QString, QString> &more = {})
    {
        element e;
        e[QStringLiteral("name")] = name;
        e[QStringLiteral("type")] = QStringLiteral("sub");
        e[QStringLiteral("variant")] = variant;
        // A null string leaves the key "pins" out altogether, which is how copyPins() asks for new
        // pins. An empty but non-null string would still write the key.
        if (!pins.isNull())
            e[QStringLiteral("pins")] = pins;
        // These come last, so a caller can also override the keys set above.
        for (const auto &kv : more)
            e[kv.first] = kv.second;
        // The instance goes straight into the map, past addElement(), and replaces one of the same
        // name. The reference handed back is to the stored element, so a test can still change it
        // before the run.
        net.assembledSubnets[name] = e;
        return net.assembledSubnets.at(name);
    }

    // The nodes A (0, 0) and B (10, 0) and the instance `name` of `variant`
    // on them.
    element &subOnAB(const QString &name, const QString &variant,
                     const std::map<QString, QString> &more = {})
    {
        node(QStringLiteral("A"), 0, 0);
        node(QStringLiteral("B"), 10, 0);
        return sub(name, variant, QStringLiteral("A;B"), more);
    }

    // The three lookups give null for a name the model lacks; tests rely on that to show that
    // something was not made or was erased.
    const element *nodeOf(const QString &name) const { return findPtr(net.nodes, name); }
    const element *edgeOf(const QString &name) const { return findPtr(net.edges, name); }
    const element *subOf(const QString &name) const { return findPtr(net.assembledSubnets, name); }
};

QString val(const element *e, const QString &key)
{
    return e ? e->value(key, QStringLiteral("<none>")) : QStringLiteral("<no element>");
}

// Where a generated node lies.
struct NodePosition
{
    const char *name;
    const char *x;
    const char *y;
};

// Fails unless each node exists at its position.
void checkPositions(const Bench &b, std::initializer_list<NodePosition> expected)
{
    // The QVERIFY2 and QCOMPARE macros return from this helper and not from the test that called
    // it. Callers with further checks therefore ask QTest::currentTestFailed() afterwards.
    // Coordinates are compared as text, so a right number in exponent form fails as well.
    for (const NodePosition &row : expected) {
        const element *node = b.nodeOf(QString::fromLatin1(row.name));
        QVERIFY2(node, row.name);
        QCOMPARE(val(node, QStringLiteral("x")), QString::fromLatin1(row.x));
        QCOMPARE(val(node, QStringLiteral("y")), QString::fromLatin1(row.y));
    }
}

// manyInstances() compares this with the whole text of a box, so it has to match the assembler's
// wording to the last character.
const QString pinWarning = QStringLiteral("Pin nodes have been added to net! Save manually!");

// The run's summary warning (the log quotes it, so its line break is
// escaped there).
int summaryCount(const LogCapture &log, int replaced, int erased)
{
    // The two halves are looked for separately because of the escaped line break between them. For
    // one replaced and no erased instance, a line must contain both "1 assembled subnets had to be
    // replaced with default," and "0 assembled subnets had to be erased! See log for details!".
    int n = 0;
    for (const LogCapture::Line &l : log.lines)
        if (l.type == QtWarningMsg
            && l.text.contains(
                QStringLiteral("%1 assembled subnets had to be replaced with default,").arg(replaced))
            && l.text.contains(
                QStringLiteral("%1 assembled subnets had to be erased! See log for details!")
                    .arg(erased)))
            ++n;
    return n;
}

} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once per row.
// The tests share no model: each builds its own, so their order does not matter.
class TestSubAssembler : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void pinMapping();
    void copyPins();
    void pinListSize();
    void templateProperties_data();
    void templateProperties();
    void instanceNamedSub();
    void failures_data();
    void failures();
    void retryLeavesNoConstraints();
    void erasedInstance();
    void manyInstances_data();
    void manyInstances();
    void noWorkingDirectory();
    void nested();
    void nestedInTemplateWithoutExtent();
    void selfNesting_data();
    void selfNesting();
    void templateFormulas();
    void expandTwice();
    void initGraphExpands();
    void demoStation();
    void uniqueCopyName_data();
    void uniqueCopyName();
};

// Instance S1 of template pq (pins P(0,0), Q(2,0), inner node C(1,1)) on the
// pins A and B; the expected position of S1|C and the derived placement.
void TestSubAssembler::placement_data()
{
    // The first five columns are input and the rest expected text. The values of a row must follow
    // this order and these types.
    QTest::addColumn<QString>("templ");
    QTest::addColumn<double>("ax");
    QTest::addColumn<double>("ay");
    QTest::addColumn<double>("bx");
    QTest::addColumn<double>("by");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("rotation");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QString>("cx");
    QTest::addColumn<QString>("cy");

    // The pins are 10 apart and the template is 2 wide, so the scale is 5. The pin centre (1, 0)
    // falls on the middle (5, 0), and C, one unit above it, lands five units above at (5, 5).
    QTest::newRow("turn 0") << "pq" << 0.0 << 0.0 << 10.0 << 0.0 << "10"
                            << "0"
                            << "5"
                            << "0"
                            << "5"
                            << "5";
    // The middle is (0, 5). C's scaled offset (0, 5) turned by 90 degrees becomes (-5, 0), which
    // gives (-5, 5).
    QTest::newRow("turn 90") << "pq" << 0.0 << 0.0 << 0.0 << 10.0 << "10"
                             << "90"
                             << "0"
                             << "5"
                             << "-5"
                             << "5";
    // Turned the other way the offset (0, 5) becomes (5, 0); added to the middle (0, -5) this
    // gives (5, -5).
    QTest::newRow("turn -90") << "pq" << 0.0 << 0.0 << 0.0 << -10.0 << "10"
                              << "-90"
                              << "0"
                              << "-5"
                              << "5"
                              << "-5";
    // The half turn has to be written as 180 and not as -180. The offset becomes (0, -5), and the
    // middle (-5, 0) moves C to (-5, -5).
    QTest::newRow("turn 180") << "pq" << 0.0 << 0.0 << -10.0 << 0.0 << "10"
                              << "180"
                              << "-5"
                              << "0"
                              << "-5"
                              << "-5";
    // Projected coordinates keep all their digits.
    QTest::newRow("projected") << "pq" << 4512345.5 << 5612345.25 << 4512355.5 << 5612345.25
                               << "10"
                               << "0"
                               << "4512350.5"
                               << "5612345.25"
                               << "4512350.5"
                               << "5612350.25";
    // All template nodes on one x: the extent along y (4) gives the scale
    // 2.5; C lies 3 below the pin centre.
    QTest::newRow("vertical template") << "vert" << 0.0 << 0.0 << 10.0 << 0.0 << "10"
                                       << "0"
                                       << "5"
                                       << "0"
                                       << "5"
                                       << "-7.5";
}

// Fetches just the input columns; QTEST looks up the expected value itself by the column name it
// is given. A missing S1|C shows as "<no element>" through val() and does not crash the row.
void TestSubAssembler::placement()
{
    QFETCH(QString, templ);
    QFETCH(double, ax);
    QFETCH(double, ay);
    QFETCH(double, bx);
    QFETCH(double, by);

    Bench b(templateDir);
    b.node(QStringLiteral("A"), ax, ay);
    b.node(QStringLiteral("B"), bx, by);
    b.sub(QStringLiteral("S1"), templ, QStringLiteral("A;B"));
    b.assembler.createElesOfAssembledSubnets(true);

    const element *s1 = b.subOf(QStringLiteral("S1"));
    QTEST(val(s1, QStringLiteral("width")), "width");
    QTEST(val(s1, QStringLiteral("rotation")), "rotation");
    QTEST(val(s1, QStringLiteral("x")), "x");
    QTEST(val(s1, QStringLiteral("y")), "y");
    const element *c = b.nodeOf(QStringLiteral("S1|C"));
    QTEST(val(c, QStringLiteral("x")), "cx");
    QTEST(val(c, QStringLiteral("y")), "cy");
}

// The Part's main case: pins map onto existing nodes, no pin nodes are made,
// generated elements carry their marks, and the signal names each insertion.
void TestSubAssembler::pinMapping()
{
    Bench b(templateDir);
    b.subOnAB(QStringLiteral("S1"), QStringLiteral("pq"));
    // Set on A so that its removal by the run can be seen further down.
    b.net.nodes.at(QStringLiteral("A"))[QStringLiteral("doSave")] = QStringLiteral("true");

    LogCapture log;
    // The spy records from its construction on, so it has to stand before the run.
    QSignalSpy inserted(&b.assembler, &SubAssembler::elementInserted);
    b.assembler.createElesOfAssembledSubnets(true);

    // A, B and S1|C. The template's pins P and Q add nothing, since A and B take their places in
    // the order of the "pins" list.
    QCOMPARE(b.net.nodes.size(), std::size_t(3));
    QVERIFY(!b.nodeOf(QStringLiteral("S1|P")));
    QVERIFY(!b.nodeOf(QStringLiteral("S1|Q")));
    QVERIFY(!b.nodeOf(QStringLiteral("P")));
    const element *c = b.nodeOf(QStringLiteral("S1|C"));
    QVERIFY(c);
    QCOMPARE(val(c, QStringLiteral("name")), QStringLiteral("S1|C"));
    QCOMPARE(val(c, QStringLiteral("doSave")), QStringLiteral("false"));
    QCOMPARE(val(c, QStringLiteral("vis")), QStringLiteral("AUTO"));
    QCOMPARE(val(c, QStringLiteral("H")), QStringLiteral("0"));
    QCOMPARE(val(c, QStringLiteral("role")), QStringLiteral("inner"));
    // Display keys such as these must not reach a generated node, while ordinary template
    // properties such as "role" do.
    QVERIFY(!findPtr(*c, QStringLiteral("vis.size")));
    QVERIFY(!findPtr(*c, QStringLiteral("pSymbol")));

    const element *e = b.edgeOf(QStringLiteral("S1|E"));
    QVERIFY(e);
    // References are renamed along with the elements: a pin name becomes the network node in its
    // place, an inner name gets the prefix "S1|".
    QCOMPARE(val(e, QStringLiteral("node1")), QStringLiteral("A"));
    QCOMPARE(val(e, QStringLiteral("node2")), QStringLiteral("S1|C"));
    QCOMPARE(val(e, QStringLiteral("doSave")), QStringLiteral("false"));
    QCOMPARE(val(e, QStringLiteral("vis")), QStringLiteral("AUTO"));
    QVERIFY(!findPtr(*e, QStringLiteral("pLine")));

    // The pins lose "doSave"; the instance keeps its pins.
    QVERIFY(!findPtr(b.net.nodes.at(QStringLiteral("A")), QStringLiteral("doSave")));
    QCOMPARE(val(b.subOf(QStringLiteral("S1")), QStringLiteral("pins")), QStringLiteral("A;B"));

    // The node is announced before the edge that refers to it, and the names sent are the full
    // ones with the prefix.
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(inserted.at(0).at(0).toString(), QStringLiteral("S1|C"));
    QCOMPARE(inserted.at(1).at(0).toString(), QStringLiteral("S1|E"));

    // The run writes this line once. Mapping onto existing nodes is the normal case and must raise
    // neither the pin warning nor the summary.
    QCOMPARE(log.consoleCount(QStringLiteral("### createElesOfAssembledSubnets:")), 1);
    QCOMPARE(log.count(QtWarningMsg, pinWarning), 0);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("assembled subnets had to be")), 0);
}

// An instance without pins gets new pins named after the template's, with
// "_Copy" where a name is taken, and is placed by its own values.
void TestSubAssembler::copyPins()
{
    Bench b(templateDir);
    // Takes the name P, far from where the instance will lie, so the new pin for P needs another
    // name while Q stays free.
    b.node(QStringLiteral("P"), -50, -50);
    // The width 4 over the template's extent of 2 gives the scale 2. P lies one unit left of the
    // pin centre and so lands at x = 100 - 2 = 98, Q at 102, and C one unit above at y = 202.
    b.sub(QStringLiteral("S"), QStringLiteral("pq"), QString(),
          {{QStringLiteral("x"), QStringLiteral("100")},
           {QStringLiteral("y"), QStringLiteral("200")},
           {QStringLiteral("width"), QStringLiteral("4")},
           {QStringLiteral("rotation"), QStringLiteral("0")}});

    LogCapture log;
    QSignalSpy inserted(&b.assembler, &SubAssembler::elementInserted);
    b.assembler.createElesOfAssembledSubnets(true);

    const element *s = b.subOf(QStringLiteral("S"));
    // The names chosen are written back to the instance, so it refers to its new pins from now on.
    QCOMPARE(val(s, QStringLiteral("pins")), QStringLiteral("P_Copy1;Q"));
    QCOMPARE(log.consoleCount(QStringLiteral("pinList contains non-net nodes: P_Copy1;Q")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("This pin is new and needs saving: P_Copy1")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("This pin is new and needs saving: Q")), 1);
    QCOMPARE(log.count(QtWarningMsg, pinWarning), 1);

    // Scale 2 around (100, 200); the new pins carry no "doSave".
    const element *p = b.nodeOf(QStringLiteral("P_Copy1"));
    QCOMPARE(val(p, QStringLiteral("x")), QStringLiteral("98"));
    QCOMPARE(val(p, QStringLiteral("y")), QStringLiteral("200"));
    // Inner nodes carry doSave "false"; a new pin must not, because the instance's "pins" list
    // depends on it and the user is told to save it.
    QCOMPARE(val(p, QStringLiteral("doSave")), QStringLiteral("<none>"));
    QCOMPARE(val(b.nodeOf(QStringLiteral("Q")), QStringLiteral("x")), QStringLiteral("102"));
    QCOMPARE(val(b.nodeOf(QStringLiteral("S|C")), QStringLiteral("y")), QStringLiteral("202"));
    // The older P is neither moved nor taken as a pin, although it bears the template's name.
    QCOMPARE(val(b.nodeOf(QStringLiteral("P")), QStringLiteral("x")), QStringLiteral("-50"));
    QCOMPARE(val(b.edgeOf(QStringLiteral("S|E")), QStringLiteral("node1")),
             QStringLiteral("P_Copy1"));
    // P_Copy1, Q, S|C and S|E: new pins are announced like other insertions.
    QCOMPARE(inserted.count(), 4);
}

// Three pins are given for a template that has two. The whole list is dropped, not cut to fit, and
// new pins are made as for an instance without pins.
void TestSubAssembler::pinListSize()
{
    Bench b(templateDir);
    b.node(QStringLiteral("A"), 0, 0);
    b.node(QStringLiteral("B"), 10, 0);
    b.node(QStringLiteral("Z"), 20, 0);
    // The replaced list gives no distance between network nodes to derive a width from, so the
    // instance brings its own.
    b.sub(QStringLiteral("S1"), QStringLiteral("pq"), QStringLiteral("A;B;Z"),
          {{QStringLiteral("width"), QStringLiteral("2")}});

    LogCapture log;
    b.assembler.createElesOfAssembledSubnets(true);
    QCOMPARE(log.consoleCount(
                 QStringLiteral("Assembled subnet S1|: pinList sizes not consistent! reset tried!")),
             1);
    // P and Q are free names here, so they get no "_Copy" suffix. A, B and Z remain in the model
    // but are no longer pins.
    QCOMPARE(val(b.subOf(QStringLiteral("S1")), QStringLiteral("pins")), QStringLiteral("P;Q"));
    QVERIFY(b.nodeOf(QStringLiteral("P")));
    QVERIFY(b.nodeOf(QStringLiteral("Q")));
}

// Template properties: ".default" keys, and the keys that never overwrite
// the instance's own values.
void TestSubAssembler::templateProperties_data()
{
    // A null ownPset means that the instance does not have the key; the tested method then leaves
    // it out.
    QTest::addColumn<bool>("applyDefaults");
    QTest::addColumn<QString>("ownPset");
    QTest::addColumn<QString>("pset");

    QTest::newRow("default fills") << true << QString() << "7";
    QTest::newRow("own value stays") << true << "3"
                                     << "3";
    // Without defaults "pset" stays absent, although "pset.default" itself is still copied, which
    // the test checks in each row.
    QTest::newRow("defaults off") << false << QString() << "<none>";
}

void TestSubAssembler::templateProperties()
{
    QFETCH(bool, applyDefaults);
    QFETCH(QString, ownPset);

    Bench b(templateDir);
    // Both keys also matter to the template's copying: the instance's own values must survive it.
    // The reference returned lets the row add "pset" before the run.
    element &s = b.subOnAB(QStringLiteral("S1"), QStringLiteral("pq"),
                           {{QStringLiteral("h"), QStringLiteral("1")},
                            {QStringLiteral("constraints"), QStringLiteral("mine.csv")}});
    if (!ownPset.isNull())
        s[QStringLiteral("pset")] = ownPset;
    b.assembler.createElesOfAssembledSubnets(applyDefaults);

    const element *s1 = b.subOf(QStringLiteral("S1"));
    QTEST(val(s1, QStringLiteral("pset")), "pset");
    // The ".default" key is copied as it stands in each case; the flag just decides whether "pset"
    // is filled from it.
    QCOMPARE(val(s1, QStringLiteral("pset.default")), QStringLiteral("7"));
    QCOMPARE(val(s1, QStringLiteral("kind")), QStringLiteral("pq"));
    QCOMPARE(val(s1, QStringLiteral("variant")), QStringLiteral("pq"));
    QCOMPARE(val(s1, QStringLiteral("h")), QStringLiteral("1"));
    QCOMPARE(val(s1, QStringLiteral("icon")), QStringLiteral("pq.svg"));
    // The instance's own file name wins here. Where the instance has none, the run enters the
    // template's path, as templateFormulas() shows.
    QCOMPARE(val(s1, QStringLiteral("constraints")), QStringLiteral("mine.csv"));
    // Width, rotation and centre come from the pins A (0, 0) and B (10, 0): distance 10, angle 0,
    // middle x = 5.
    QCOMPARE(val(s1, QStringLiteral("width")), QStringLiteral("10"));
    QCOMPARE(val(s1, QStringLiteral("rotation")), QStringLiteral("0"));
    QCOMPARE(val(s1, QStringLiteral("x")), QStringLiteral("5"));
}

// An instance named "SUB" generates the template's own names; one stored
// under the key "SUB" is not expanded by a run.
void TestSubAssembler::instanceNamedSub()
{
    Bench b(templateDir);
    element &stored = b.subOnAB(QStringLiteral("SUB"), QStringLiteral("pq"));
    b.assembler.createElesOfAssembledSubnets(true);
    // The run passes over this key, so nothing was generated although the pins and the variant are
    // valid.
    QCOMPARE(b.net.edges.size(), std::size_t(0));

    // A direct call does expand the element and must return 0. The pins are handed over as a list
    // here.
    QCOMPARE(b.assembler.createEleOfAssembledSubnet(stored, {QStringLiteral("A"), QStringLiteral("B")},
                                                    true, true),
             0);
    // The names carry no "SUB|" in front, unlike those of an instance with another name.
    QVERIFY(b.nodeOf(QStringLiteral("C")));
    QCOMPARE(val(b.edgeOf(QStringLiteral("E")), QStringLiteral("node2")), QStringLiteral("C"));
}

// Instances that cannot be expanded with their own template are expanded
// with the template "default".
void TestSubAssembler::failures_data()
{
    // The column "console" holds a piece of the message of the first attempt. It has to turn up
    // exactly once, so the retry with "default" must not repeat it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("console");

    QTest::newRow("missing template") << "S1"
                                      << "missing"
                                      << "Error - could not find subassembly: " + templateDir
                                             + "/missing.geom";
    QTest::newRow("no pins") << "S1"
                             << "nopins"
                             << "Problem with creating assembledsubnet: loaded pins empty! Skipped!";
    QTest::newRow("no SUB element") << "S1"
                                    << "nosub"
                                    << "has no element SUB! Skipped!";
    // The key "variant" exists but holds a null string, so the failure comes before a template
    // file can be named.
    QTest::newRow("no variant") << "S1" << QString()
                                << "Assembled subnet: variant empty for S1! Skipped!";
}

// The first attempt fails for a reason that depends on the row, but the outcome is the same: the
// instance survives under its name, with its pins, as an expansion of "default".
void TestSubAssembler::failures()
{
    QFETCH(QString, name);
    QFETCH(QString, variant);
    QFETCH(QString, console);

    Bench b(templateDir);
    b.subOnAB(name, variant);

    LogCapture log;
    b.assembler.createElesOfAssembledSubnets(true);

    QCOMPARE(log.consoleCount(console), 1);
    const element *s = b.subOf(name);
    QVERIFY(s);
    // The variant is rewritten in the model, so a later run starts with "default" directly.
    QCOMPARE(val(s, QStringLiteral("variant")), QStringLiteral("default"));
    QCOMPARE(val(s, QStringLiteral("pins")), QStringLiteral("A;B"));
    // The node M and the edge L belong to the template "default". M lying at x = 5, midway between
    // A and B, and L starting at A show that the retry used the old pins.
    QCOMPARE(val(b.nodeOf(name + QStringLiteral("|M")), QStringLiteral("x")), QStringLiteral("5"));
    QCOMPARE(val(b.edgeOf(name + QStringLiteral("|L")), QStringLiteral("node1")),
             QStringLiteral("A"));
    // One instance replaced and none erased: a successful retry counts as a replacement.
    QCOMPARE(summaryCount(log, 1, 0), 1);
}

// A failed first attempt leaves no template constraints behind.
void TestSubAssembler::retryLeavesNoConstraints()
{
    Bench b(templateDir);
    b.subOnAB(QStringLiteral("S1"), QStringLiteral("nopins"));
    b.assembler.createElesOfAssembledSubnets(true);

    // Both places are checked, the shared constraint map and the instance's own key. An entry left
    // in either would belong to a template that is no longer in use.
    QVERIFY(b.constraints.templateConstraints.empty());
    const element *s = b.subOf(QStringLiteral("S1"));
    QCOMPARE(val(s, QStringLiteral("constraints")), QStringLiteral("<none>"));
    // Copied properties of the failed attempt stay.
    QCOMPARE(val(s, QStringLiteral("kind")), QStringLiteral("nopins"));
}

// Without a template "default" a failing instance is erased; the others of
// the run are expanded.
void TestSubAssembler::erasedInstance()
{
    // This folder has solo.geom but no default.geom, so the retry fails too.
    Bench b(plainDir);
    b.subOnAB(QStringLiteral("GONE"), QStringLiteral("missing"));
    // subOnAB() has already made A and B; the second instance shares them, so it is added by sub()
    // alone.
    b.sub(QStringLiteral("KEPT"), QStringLiteral("solo"), QStringLiteral("A;B"));

    LogCapture log;
    b.assembler.createElesOfAssembledSubnets(true);

    QVERIFY(!b.subOf(QStringLiteral("GONE")));
    QVERIFY(b.subOf(QStringLiteral("KEPT")));
    QVERIFY(b.edgeOf(QStringLiteral("KEPT|E")));
    QCOMPARE(log.consoleCount(QStringLiteral("Problem with assembled subnet GONE! It will be erased!")),
             1);
    // The instance's own template is looked for first, then "default". Both misses are reported.
    QCOMPARE(log.consoleCount(QStringLiteral("/missing.geom")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("/default.geom")), 1);
    QCOMPARE(summaryCount(log, 0, 1), 1);
}

// Many instances that fail alike, or add pins alike: a template file is
// asked for and told of once, the instances' console lines are bounded as the
// readers' findings are, and each warning is one box at the end of the run.
void TestSubAssembler::manyInstances_data()
{
    QTest::addColumn<QString>("dir");      // "pipe": a folder whose template is a pipe
    QTest::addColumn<QString>("variant");
    QTest::addColumn<bool>("pinsInNet");
    QTest::addColumn<QStringList>("once"); // console lines written once
    QTest::addColumn<QStringList>("each"); // console lines of each instance
    QTest::addColumn<QString>("closing");  // what the closing line names
    QTest::addColumn<QStringList>("boxes");

    // Going 25 over the bound makes sure that lines are held back and a closing line is written.
    // manyInstances() computes the same number and has to be kept in step.
    const int n = int(FindingBound::perKind) + 25;
    // The line break is real here, because the box text is compared and not its quotation in the
    // log.
    const QString summary = QStringLiteral(
        "%1 assembled subnets had to be replaced with default,\n"
        "%2 assembled subnets had to be erased! See log for details!");
    QTest::newRow("missing template")
        << plainDir << "missing" << true
        << QStringList{"could not find subassembly: " + plainDir + "/missing.geom",
                       "could not find subassembly: " + plainDir + "/default.geom"}
        << QStringList{"! It will be erased!"} << "Problem with assembled subnet"
        << QStringList{summary.arg(0).arg(n)};
    // Opening a named pipe for reading normally blocks until a writer comes. The run must report
    // it as unreadable and go on to look for "default", which is missing in this folder as well.
    QTest::newRow("template that is a pipe")
        << "pipe" << "pipe" << true
        << QStringList{"Cannot read ", "could not find subassembly: "}
        << QStringList{"! It will be erased!"} << "Problem with assembled subnet"
        << QStringList{summary.arg(0).arg(n)};
    // The template "default" has neither formulas nor constraints.
    const QStringList noDefaultFiles{"/default.geom.csv not found!", "/default.formulas not found!"};
    // The retry succeeds for each instance, so the summary counts n replacements. With "each"
    // empty, no bounded lines and no closing line may appear.
    QTest::newRow("template without element SUB")
        << templateDir << "nosub" << true
        << QStringList{"has no element SUB! Skipped!"} + noDefaultFiles << QStringList() << QString()
        << QStringList{summary.arg(n).arg(0)};
    // The folder is temporary, so its path is not known yet. The test fills in both %1 marks with
    // a single arg() call, which replaces all marks of the lowest number. The 2 behind the colon
    // is the line with too few entries.
    QTest::newRow("formulas file with a bad line")
        << "bad formulas" << "bad" << true
        << QStringList{"/bad.geom.csv not found!"} << QStringList() << QString()
        << QStringList{"### Format of line in formulas file\n" + QStringLiteral("%1")
                       + "\nnot correct (<4 entries)! Stopped!\n\nLine was: all;SUB|V1"
                       + " (%1:2)"};
    // The same text stands twice in "each" because the template has two pins, each told of on its
    // own line. An instance thus accounts for three lines, and the list's size enters the expected
    // count.
    QTest::newRow("pins not in the network")
        << templateDir << "default" << false << noDefaultFiles
        << QStringList{"pinList contains non-net nodes: ", "This pin is new and needs saving: ",
                       "This pin is new and needs saving: "}
        << "pinList sizes not consistent, pinList contains non-net nodes or This pin is new"
        << QStringList{pinWarning};
}

void TestSubAssembler::manyInstances()
{
    // QFETCH makes local copies, so "dir" and "boxes" can be rewritten below without touching the
    // row's data.
    QFETCH(QString, dir);
    QFETCH(QString, variant);
    QFETCH(bool, pinsInNet);
    QFETCH(QStringList, once);
    QFETCH(QStringList, each);
    QFETCH(QString, closing);
    QFETCH(QStringList, boxes);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // The two special names are not folders but orders to build one. Both cases use the temporary
    // directory, which has to outlive the run.
    if (dir == QLatin1String("pipe")) {
        dir = tmp.filePath(QStringLiteral("net_subassemblies"));
        QVERIFY(QDir().mkpath(dir));
        // mkfifo returns 0 on success. The pipe bears the name of a template file, so the variant
        // "pipe" leads to it.
        QVERIFY(::mkfifo(QFile::encodeName(dir + QStringLiteral("/pipe.geom")).constData(), 0644) == 0);
    } else if (dir == QLatin1String("bad formulas")) {
        dir = tmp.filePath(QStringLiteral("net_subassemblies"));
        QVERIFY(QDir().mkpath(dir));
        // The geometry is a working one, so the formulas file is the sole source of trouble in
        // this row.
        QVERIFY(QFile::copy(plainDir + QStringLiteral("/solo.geom"), dir + QStringLiteral("/bad.geom")));
        QFile formulas(dir + QStringLiteral("/bad.formulas"));
        QVERIFY(formulas.open(QIODevice::WriteOnly));
        // The first line has four entries and is well formed; the second has two and stops the
        // reading.
        formulas.write("all;SUB|V0;state;\"on\"\nall;SUB|V1\n");
        formulas.close();
        for (QString &box : boxes)
            box = box.arg(formulas.fileName());
    }
    // Must equal the n of manyInstances_data(), since the box texts there already contain it.
    const int n = int(FindingBound::perKind) + 25;
    Bench b(dir);
    for (int i = 0; i < n; ++i) {
        const QString a = QStringLiteral("A%1").arg(i);
        const QString z = QStringLiteral("Z%1").arg(i);
        // Each instance has its own pair of pins, 10 apart. When the row leaves them out of the
        // network, the names in the list refer to nothing and the expansion has to make the pins.
        if (pinsInNet) {
            b.node(a, i, 0);
            b.node(z, i, 10);
        }
        b.sub(QStringLiteral("S%1").arg(i), variant, a + QLatin1Char(';') + z);
    }

    LogCapture log;
    // Set up before the run, like the log capture, so that the boxes of the run can be compared as
    // one list at the end.
    TarvoMsg::BoxHold hold;
    b.assembler.createElesOfAssembledSubnets(true);

    QStringList told; // the console lines without their time
    // The line with the run's time differs from run to run, so it is left out of the counts.
    for (const QString &line : log.consoleTexts())
        if (!line.startsWith(QLatin1String("### createElesOfAssembledSubnets")))
            told << line;
    // The texts are fragments, so filter() finds them inside longer lines. Comparing with
    // once.count() also allows a fragment to be listed, and expected, more than once.
    for (const QString &line : once)
        QVERIFY2(told.filter(line).size() == once.count(line), qPrintable(line));
    int written = 0;
    // The set merges repeated entries; without it the doubled pin message would be counted twice.
    for (const QString &line : QSet<QString>(each.begin(), each.end()))
        written += told.filter(line).size();
    const int bound = int(FindingBound::perKind);
    // The bound covers the kinds of line in "each" together and not one by one: three kinds still
    // give just perKind lines in total.
    QCOMPARE(written, each.isEmpty() ? 0 : bound);
    const QStringList closingLines = told.filter(QStringLiteral("more such lines"));
    if (closing.isEmpty()) {
        QVERIFY(closingLines.isEmpty());
    } else {
        // The number and the fixed beginning are tested here. The tail is taken from the line
        // itself and checked against "closing" below. One line per instance leaves 25 unwritten;
        // three per instance leave 2 * bound + 75. value(0) avoids reading past the end of an
        // empty list.
        QCOMPARE(closingLines,
                 QStringList{QStringLiteral("... and %1 more such lines in the sub-network expansion: ")
                                 .arg(n * each.size() - bound)
                             + closingLines.value(0).section(QStringLiteral(": "), 1)});
        QVERIFY2(closingLines.at(0).contains(closing), qPrintable(closingLines.at(0)));
    }
    // The sums must add up, so a console line that no column foresees makes the row fail.
    QCOMPARE(told.size(), once.size() + written + closingLines.size());
    // An exact comparison: one box for the whole run, however many instances were affected.
    QCOMPARE(hold.texts(), boxes);
}

// A view without a working directory has no template folder: its instances
// fail like those of a missing template, and nothing dereferences a cache.
void TestSubAssembler::noWorkingDirectory()
{
    // A null path stands for the missing directory.
    Bench b{QString()};
    b.subOnAB(QStringLiteral("S1"), QStringLiteral("pq"));

    LogCapture log;
    QSignalSpy inserted(&b.assembler, &SubAssembler::elementInserted);
    b.assembler.createElesOfAssembledSubnets(true);

    QVERIFY(!b.subOf(QStringLiteral("S1")));
    QCOMPARE(inserted.count(), 0);
    // The message has the bare file name, since there is no folder to put in front. The fallback
    // "default" cannot be found either, so the instance is erased.
    QCOMPARE(log.consoleCount(QStringLiteral("Error - could not find subassembly: pq.geom")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("Problem with assembled subnet S1! It will be erased!")),
             1);
    QCOMPARE(summaryCount(log, 0, 1), 1);
}

// Template outer holds an instance N of pq between its nodes X and Y.
void TestSubAssembler::nested()
{
    // Two levels of expansion in one run: the nodes generated for S2 become the pins of its inner
    // instance N, so the outer nodes have to exist before N is placed.
    Bench b(templateDir);
    b.subOnAB(QStringLiteral("S2"), QStringLiteral("outer"));

    QSignalSpy inserted(&b.assembler, &SubAssembler::elementInserted);
    b.assembler.createElesOfAssembledSubnets(true);

    // Outer scale 2.5 around (5, 0), pin centre (2, 0).
    QCOMPARE(val(b.nodeOf(QStringLiteral("S2|X")), QStringLiteral("x")), QStringLiteral("2.5"));
    // The nodes are 5 * 2 / 2.5 = 2 template units apart at the outer scale; this distance of 5 in
    // the network becomes the width of N.
    QCOMPARE(val(b.nodeOf(QStringLiteral("S2|Y")), QStringLiteral("x")), QStringLiteral("7.5"));
    QCOMPARE(val(b.subOf(QStringLiteral("S2")), QStringLiteral("subassemblies")),
             QStringLiteral("S2|N"));

    const element *n = b.subOf(QStringLiteral("S2|N"));
    QVERIFY(n);
    // The pins of N are renamed like the nodes of an edge, so they name the outer instance's nodes
    // in the network.
    QCOMPARE(val(n, QStringLiteral("pins")), QStringLiteral("S2|X;S2|Y"));
    QCOMPARE(val(n, QStringLiteral("doSave")), QStringLiteral("false"));
    QCOMPARE(val(n, QStringLiteral("vis")), QStringLiteral("AUTO"));
    QCOMPARE(val(n, QStringLiteral("pLabel")), QStringLiteral("<none>"));
    // Derived from the pins at x = 2.5 and 7.5: distance 5, middle (5, 0). Over the extent 2 of pq
    // this gives the inner scale 2.5 and puts C at y = 2.5.
    QCOMPARE(val(n, QStringLiteral("width")), QStringLiteral("5"));
    QCOMPARE(val(n, QStringLiteral("x")), QStringLiteral("5"));
    QCOMPARE(val(n, QStringLiteral("y")), QStringLiteral("0"));

    // The nested template: scale 2.5 around (5, 0).
    const element *c = b.nodeOf(QStringLiteral("S2|N|C"));
    QCOMPARE(val(c, QStringLiteral("x")), QStringLiteral("5"));
    QCOMPARE(val(c, QStringLiteral("y")), QStringLiteral("2.5"));
    // The prefixes are chained for the edge's own name, but its end is the outer node S2|X itself
    // and no copy of it.
    QCOMPARE(val(b.edgeOf(QStringLiteral("S2|N|E")), QStringLiteral("node1")),
             QStringLiteral("S2|X"));
    // The outer pins were not touched by the nested pins' rule.
    QCOMPARE(val(b.nodeOf(QStringLiteral("S2|X")), QStringLiteral("doSave")),
             QStringLiteral("false"));

    // Outer: X, Y, L, R; nested: C, E.  Nested instances send no signal.
    QCOMPARE(inserted.count(), 6);
}

// Template point has all its nodes on one point, so it is not scaled (scale
// 1); its nested instance N of pq, without pins in the network, is placed at
// the outer origin plus its own offset (1, 2) and is the origin of its own
// expansion.  Projected coordinates keep all their digits on the way.
void TestSubAssembler::nestedInTemplateWithoutExtent()
{
    // An extent of zero cannot serve as a divisor. Although A and B give the instance a width of
    // 10, the offsets in the template are therefore taken as they are.
    Bench b(templateDir);
    b.node(QStringLiteral("A"), 4512340.5, 5612345.25);
    b.node(QStringLiteral("B"), 4512350.5, 5612345.25);
    b.sub(QStringLiteral("S5"), QStringLiteral("point"), QStringLiteral("A;B"));

    LogCapture log;
    b.assembler.createElesOfAssembledSubnets(true);

    const element *s5 = b.subOf(QStringLiteral("S5"));
    QCOMPARE(val(s5, QStringLiteral("x")), QStringLiteral("4512345.5"));
    QCOMPARE(val(s5, QStringLiteral("width")), QStringLiteral("10"));

    const element *n = b.subOf(QStringLiteral("S5|N"));
    QVERIFY(n);
    QCOMPARE(val(n, QStringLiteral("x")), QStringLiteral("4512346.5"));
    QCOMPARE(val(n, QStringLiteral("y")), QStringLiteral("5612347.25"));
    QCOMPARE(val(n, QStringLiteral("width")), QStringLiteral("2"));
    QCOMPARE(val(n, QStringLiteral("rotation")), QStringLiteral("0"));
    // New pins of a nested instance carry its full prefix, in contrast to copyPins(), where an
    // instance of the model gets bare names.
    QCOMPARE(val(n, QStringLiteral("pins")), QStringLiteral("S5|N|P;S5|N|Q"));

    // pq scaled by 1 around the nested origin, pin centre (1, 0).
    checkPositions(b, {{"S5|N|C", "4512346.5", "5612348.25"},
                       {"S5|N|P", "4512345.5", "5612347.25"},
                       {"S5|N|Q", "4512347.5", "5612347.25"}});
    // checkPositions() returns to this point even after a failure, so the test has to stop by
    // itself.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(log.consoleCount(QStringLiteral("pinList contains non-net nodes: S5|N|P;S5|N|Q")), 1);
    // New pins inside a nested instance lead to the same warning, once for the run.
    QCOMPARE(log.count(QtWarningMsg, pinWarning), 1);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("assembled subnets had to be")), 0);
}

// A template that contains itself, directly or through another: the inner
// instance is refused and left out, the outer one is expanded.
void TestSubAssembler::selfNesting_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("refused");

    // The null "kept" says that there is no level between S3 and the refused instance.
    QTest::newRow("direct") << "selfnest" << QString() << "S3|INNER";
    // S3 expands loopa, which holds B; the expansion of B meets an instance A of loopa again, and
    // this third level is refused. The level between them, S3|B, must survive with its edge.
    QTest::newRow("through another") << "loopa"
                                     << "S3|B"
                                     << "S3|B|A";
}

void TestSubAssembler::selfNesting()
{
    QFETCH(QString, variant);
    QFETCH(QString, kept);
    QFETCH(QString, refused);

    Bench b(templateDir);
    b.subOnAB(QStringLiteral("S3"), variant);

    LogCapture log;
    b.assembler.createElesOfAssembledSubnets(true);

    const element *s3 = b.subOf(QStringLiteral("S3"));
    QVERIFY(s3);
    // The variant is unchanged, so S3 was not sent through the retry with "default" on account of
    // its inner instance.
    QCOMPARE(val(s3, QStringLiteral("variant")), variant);
    QVERIFY(b.edgeOf(QStringLiteral("S3|E")));
    if (!kept.isEmpty()) {
        QVERIFY(b.subOf(kept));
        QVERIFY(b.edgeOf(kept + QStringLiteral("|E")));
    }
    // The refused instance must not stay in the model, because a later run would take it for an
    // instance to expand.
    QVERIFY(!b.subOf(refused));
    QCOMPARE(log.consoleCount(QStringLiteral("contains itself! Skipped!")), 1);
    QCOMPARE(log.consoleCount(
                 QStringLiteral("### in createEleOfAssembledSubnet: Problem with assembled subnet ")
                 + refused),
             1);
    // A refused inner instance is reported on the console but counts neither as replaced nor as
    // erased in the summary.
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("assembled subnets had to be")), 0);
}

// Template formulas with the instance's names, ordered by "refEle"; template
// constraints with the instance's names.
void TestSubAssembler::templateFormulas()
{
    Bench b(templateDir);
    b.subOnAB(QStringLiteral("F1"), QStringLiteral("form"));
    b.assembler.createElesOfAssembledSubnets(true);

    const element *f1 = b.subOf(QStringLiteral("F1"));
    // The list keeps entries that have no template formula, such as q@A and x@F1|NOFORMULA, and
    // renames them like the others.
    QCOMPARE(val(f1, QStringLiteral("refEle")),
             QStringLiteral("pdiff@F1;dp@F1|K;q@A;x@F1|NOFORMULA;dq@F1|K"));

    const FormulaMap &fm = b.formulas.templateFormulas;
    QCOMPARE(fm.size(), std::size_t(3));
    // The names inside the expressions are translated too: pins become the network nodes A and B,
    // inner elements get the prefix "F1|", and the instance's own name stands where its attribute
    // is meant.
    QCOMPARE(fm.at(QStringLiteral("pdiff@F1")).expression, QStringLiteral("p@B-p@A"));
    QCOMPARE(fm.at(QStringLiteral("pdiff@F1")).orderKey, QStringLiteral("s000n0000,pdiff@F1"));
    QCOMPARE(fm.at(QStringLiteral("dp@F1|K")).expression, QStringLiteral("p@F1|K2-p@A"));
    QCOMPARE(fm.at(QStringLiteral("dp@F1|K")).orderKey, QStringLiteral("s001n0001,dp@F1|K"));
    QCOMPARE(fm.at(QStringLiteral("dq@F1|K")).expression, QStringLiteral("q@F1"));
    QCOMPARE(fm.at(QStringLiteral("dq@F1|K")).category, QStringLiteral("geometry"));
    // The number after "n" counts just the entries that have a formula. dq@F1|K is fifth in
    // "refEle" but gets n0002, since the two entries before it have none.
    QCOMPARE(fm.at(QStringLiteral("dq@F1|K")).orderKey, QStringLiteral("s001n0002,dq@F1|K"));

    const FormulaMap &cm = b.constraints.templateConstraints;
    QCOMPARE(cm.size(), std::size_t(2));
    // The map's keys begin with a running number, followed by the renamed attribute, so the
    // template's order remains visible.
    QCOMPARE(cm.at(QStringLiteral("c0,pdiff@F1")).expression, QStringLiteral("pdiff@F1"));
    QCOMPARE(cm.at(QStringLiteral("c1,power@F1|K")).constraintArg2, QStringLiteral("15"));
    // The instance had no "constraints" of its own, so the path of the template's file is entered.
    QCOMPARE(val(f1, QStringLiteral("constraints")), templateDir + QStringLiteral("/form.geom.csv"));
}

// Expanding an expanded model again merges the nodes and replaces the edges.
void TestSubAssembler::expandTwice()
{
    Bench b(templateDir);
    b.subOnAB(QStringLiteral("S1"), QStringLiteral("pq"));
    b.sub(QStringLiteral("S2"), QStringLiteral("outer"), QStringLiteral("A;B"));
    b.assembler.createElesOfAssembledSubnets(true);

    // Taken after the first run, these numbers already include the generated elements and the
    // nested instance S2|N.
    const std::size_t nodeCount = b.net.nodes.size();
    const std::size_t edgeCount = b.net.edges.size();
    const std::size_t subCount = b.net.assembledSubnets.size();
    const std::size_t formulaCount = b.formulas.templateFormulas.size();

    element &c = b.net.nodes.at(QStringLiteral("S1|C"));
    // The changes tell the two rules apart: the position is computed anew, while other values of
    // an existing node win over the template's. The edge gets an extra key that must vanish with
    // the old edge.
    c[QStringLiteral("x")] = QStringLiteral("99");
    c[QStringLiteral("note")] = QStringLiteral("kept");
    c[QStringLiteral("role")] = QStringLiteral("changed");
    c[QStringLiteral("vis")] = QStringLiteral("OFF");
    b.net.edges.at(QStringLiteral("S1|E"))[QStringLiteral("extra")] = QStringLiteral("gone");

    LogCapture log;
    QSignalSpy inserted(&b.assembler, &SubAssembler::elementInserted);
    b.assembler.createElesOfAssembledSubnets(true);

    // Equal counts mean that the second run found its own elements again and made no copies beside
    // them.
    QCOMPARE(b.net.nodes.size(), nodeCount);
    QCOMPARE(b.net.edges.size(), edgeCount);
    QCOMPARE(b.net.assembledSubnets.size(), subCount);
    QCOMPARE(b.formulas.templateFormulas.size(), formulaCount);

    const element &merged = b.net.nodes.at(QStringLiteral("S1|C"));
    QCOMPARE(val(&merged, QStringLiteral("x")), QStringLiteral("5"));
    QCOMPARE(val(&merged, QStringLiteral("note")), QStringLiteral("kept"));
    QCOMPARE(val(&merged, QStringLiteral("role")), QStringLiteral("changed"));
    QCOMPARE(val(&merged, QStringLiteral("vis")), QStringLiteral("OFF"));
    QCOMPARE(val(b.edgeOf(QStringLiteral("S1|E")), QStringLiteral("extra")),
             QStringLiteral("<none>"));
    // The list is rebuilt and not added to; otherwise S2|N would stand in it twice.
    QCOMPARE(val(b.subOf(QStringLiteral("S2")), QStringLiteral("subassemblies")),
             QStringLiteral("S2|N"));

    // Only edges are signalled: S1|E, S2|L, S2|R and S2|N|E, the last twice
    // (the nested instance S2|N is expanded within S2 and, being an instance
    // of the model now, once more on its own).
    QCOMPARE(inserted.count(), 5);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("assembled subnets had to be")), 0);
}

// The data side runs the expansion when it completes a model.
void TestSubAssembler::initGraphExpands()
{
    NetData net;
    NetDataControl control(&net, templateDir);
    element a{{QStringLiteral("name"), QStringLiteral("A")},
              {QStringLiteral("type"), QStringLiteral("n")},
              {QStringLiteral("x"), QStringLiteral("0")},
              {QStringLiteral("y"), QStringLiteral("0")}};
    net.addElement(a);
    a[QStringLiteral("name")] = QStringLiteral("B");
    a[QStringLiteral("x")] = QStringLiteral("10");
    net.addElement(a);
    element s{{QStringLiteral("name"), QStringLiteral("S1")},
              {QStringLiteral("type"), QStringLiteral("sub")},
              {QStringLiteral("variant"), QStringLiteral("pq")},
              {QStringLiteral("pins"), QStringLiteral("A;B")}};
    // The type "sub" makes addElement() file the element among the assembled sub-networks, where
    // the expansion looks for it.
    QCOMPARE(net.addElement(s), NetData::AssembledSubnet);

    control.initGraph();
    QVERIFY(findPtr(net.nodes, QStringLiteral("S1|C")));
    QVERIFY(findPtr(net.edges, QStringLiteral("S1|E")));
}

// The compressor station CS2 of the demo workspace.
void TestSubAssembler::demoStation()
{
    // The case folder serves as the working directory of the assembler, so the demo's own
    // templates are used.
    Bench b(QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1"));
    QFile geom(QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1/demo.geom"));
    QVERIFY(geom.open(QIODevice::ReadOnly | QIODevice::Text));
    readNetlist(b.net, &geom, QString(), QString());
    QVERIFY(b.subOf(QStringLiteral("CS2")));
    // Counted after reading and before the run, so the difference further down is what the
    // expansion added.
    const std::size_t nodesBefore = b.net.nodes.size();

    LogCapture log;
    QSignalSpy inserted(&b.assembler, &SubAssembler::elementInserted);
    b.assembler.createElesOfAssembledSubnets(true);

    const element *cs2 = b.subOf(QStringLiteral("CS2"));
    // The width is the distance of the two pins in the network. With the scale 20 it corresponds
    // to a template extent of 100, and CS2|H1 at x = 41300 to the template position 50 - 700 / 20
    // = 15.
    QCOMPARE(val(cs2, QStringLiteral("width")), QStringLiteral("2000"));
    QCOMPARE(val(cs2, QStringLiteral("rotation")), QStringLiteral("0"));
    QCOMPARE(val(cs2, QStringLiteral("x")), QStringLiteral("42000"));
    QCOMPARE(val(cs2, QStringLiteral("y")), QStringLiteral("12000"));
    QCOMPARE(val(cs2, QStringLiteral("icon")), QStringLiteral("compstation.svg"));
    QCOMPARE(val(cs2, QStringLiteral("state")), QStringLiteral("on"));
    QCOMPARE(val(cs2, QStringLiteral("refEle")),
             QStringLiteral("pdiff@CS2;dp@CS2|C_A;dp@CS2|C_B"));

    // Template scale 20 around the pin centre (50, 0).
    checkPositions(b, {{"CS2|H1", "41300", "12000"}, {"CS2|A1", "41700", "12300"},
                       {"CS2|A2", "42100", "12300"}, {"CS2|B1", "41700", "11700"},
                       {"CS2|B2", "42100", "11700"}, {"CS2|H2", "42400", "12000"},
                       {"CS2|H3", "42700", "12000"}, {"CS2|DA", "41900", "12600"},
                       {"CS2|DB", "41900", "11400"}});
    if (QTest::currentTestFailed())
        return;
    // Nine inner nodes and no pins: the station's ends are nodes that the demo file already has.
    QCOMPARE(b.net.nodes.size(), nodesBefore + 9);
    QVERIFY(!b.nodeOf(QStringLiteral("CS2|IN")));
    // Besides node1 and node2, other properties that name an element are translated as well:
    // "gasnode" and "driven" on the node DA, and "drive" on the edge C_A, which point at each
    // other.
    QCOMPARE(val(b.nodeOf(QStringLiteral("CS2|DA")), QStringLiteral("gasnode")),
             QStringLiteral("CS2|A1"));
    QCOMPARE(val(b.nodeOf(QStringLiteral("CS2|DA")), QStringLiteral("driven")),
             QStringLiteral("CS2|C_A"));
    QCOMPARE(val(b.edgeOf(QStringLiteral("CS2|V_in")), QStringLiteral("node1")),
             QStringLiteral("N_cs2_in"));
    QCOMPARE(val(b.edgeOf(QStringLiteral("CS2|V_byp")), QStringLiteral("node2")),
             QStringLiteral("N_cs2_out"));
    QCOMPARE(val(b.edgeOf(QStringLiteral("CS2|C_A")), QStringLiteral("drive")),
             QStringLiteral("CS2|DA"));
    // Nine nodes and ten edges, each signalled once.
    QCOMPARE(inserted.count(), 9 + 10);

    QCOMPARE(b.formulas.templateFormulas.at(QStringLiteral("pdiff@CS2")).expression,
             QStringLiteral("p@N_cs2_out-p@N_cs2_in"));
    // dp@CS2|C_B is the third entry of "refEle" and the ones before it have formulas too, so its
    // number is 2.
    QCOMPARE(b.formulas.templateFormulas.at(QStringLiteral("dp@CS2|C_B")).orderKey,
             QStringLiteral("s001n0002,dp@CS2|C_B"));
    QCOMPARE(b.constraints.templateConstraints.size(), std::size_t(3));
    QCOMPARE(log.count(QtWarningMsg, pinWarning), 0);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("assembled subnets had to be")), 0);
}

void TestSubAssembler::uniqueCopyName_data()
{
    // "taken" lists the names put into the model first; "warnings" is how often the bad-name
    // message must appear.
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("warnings");
    QTest::newRow("free name unchanged") << QStringList{"other"} << "pipe" << "pipe" << 0;
    QTest::newRow("taken") << QStringList{"pipe"} << "pipe" << "pipe_Copy1" << 0;
    QTest::newRow("taken twice") << QStringList{"pipe", "pipe_Copy1"} << "pipe" << "pipe_Copy2" << 0;
    // Counting goes on from the number in the name, so pipe_Copy3 does not become
    // pipe_Copy3_Copy1.
    QTest::newRow("counter goes on") << QStringList{"pipe_Copy3"} << "pipe_Copy3" << "pipe_Copy4" << 0;
    QTest::newRow("counter 0 is the bare base") << QStringList{} << "pipe_Copy0" << "pipe" << 0;
    // The suffix is recognised in other spellings but written back as "_Copy"; the base keeps its
    // own case.
    QTest::newRow("case of _Copy ignored") << QStringList{"PIPE_copy2"} << "PIPE_copy2" << "PIPE_Copy3" << 0;
    QTest::newRow("names compare without case") << QStringList{"PIPE"} << "pipe" << "pipe_Copy1" << 0;
    // Without a number behind it "_Copy" is no counter but part of the base, so a whole new suffix
    // is added.
    QTest::newRow("trailing _Copy") << QStringList{"pipe_Copy"} << "pipe_Copy" << "pipe_Copy_Copy1" << 0;
    QTest::newRow("last part no number") << QStringList{"a_Copyx"} << "a_Copyx" << "a_Copyx_Copy1" << 0;
    // With several suffixes the base is the text before the first one and the counter comes from
    // the last: "a" and 5 here. a_Copy5 is taken, so the result is a_Copy6.
    QTest::newRow("several parts, first is base")
        << QStringList{"a_Copy2_Copy5", "a_Copy5"} << "a_Copy2_Copy5" << "a_Copy6" << 0;
    QTest::newRow("empty name") << QStringList{} << "" << "element" << 1;
    QTest::newRow("empty name, element taken") << QStringList{"element"} << "" << "element_Copy1" << 1;
    QTest::newRow("space") << QStringList{} << "a b" << "element" << 1;
    QTest::newRow("leading zero") << QStringList{} << "0abc" << "element" << 1;
    // Just the base is replaced by "element". Its counter 3 survives and is raised to 4, because
    // "element" itself is taken.
    QTest::newRow("bad name keeps its counter")
        << QStringList{"element"} << "a b_Copy3" << "element_Copy4" << 1;
}

void TestSubAssembler::uniqueCopyName()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(int, warnings);

    NetData model;
    for (const QString &t : taken) {
        element e;
        e[QStringLiteral("name")] = t;
        e[QStringLiteral("type")] = QStringLiteral("n");
        model.addElement(e);
        // A name that did not reach the model would make the function see it as free, so the
        // set-up is checked before the result is.
        QVERIFY(model.getElement(t));
    }
    LogCapture catcher;
    // The leading :: is needed: inside the class the plain name means the test slot, which hides
    // the free function.
    QCOMPARE(::uniqueCopyName(model, name), expected);
    QCOMPARE(catcher.texts(QtWarningMsg).count(QStringLiteral("Name is empty or contains forbidden characters!")),
             warnings);
}

// Unlike QTEST_GUILESS_MAIN, this macro creates the application object that suits the Qt modules
// linked in, with GUI support if they bring it.
QTEST_MAIN(TestSubAssembler)
#include "tst_subassembler.moc"
