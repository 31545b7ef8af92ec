/*
 * Builds one NetListProperties object and holds its type registry, templates, property names,
 * ranges and value rules to fixed expected results. The first slot creates the shared object and
 * saves what its construction logged; later slots read that object, so they depend on this slot
 * having run and on the object staying unchanged. Tests that alter settings build an object of
 * their own. Where a test has a matching _data slot, Qt Test runs it first and then calls the test
 * for each row, with QFETCH reading the columns by name.
 */
#include <QtTest>

#include "logcapture.h"
#include "model/netlistproperties.h"

#include <memory>

namespace {

// Gives the keys with their stored spelling. The lookups in these tests ignore letter case, so
// at("d") succeeds even when the key is "D"; searching this list is case-sensitive and shows which
// spelling was really kept.
QStringList keysOf(const element &e)
{
    QStringList keys;
    for (const auto &entry : e)
        keys << entry.first;
    return keys;
}

} // namespace

// Qt Test finds the tests through the meta-object, so a test has to be a private slot to run, and
// a _data slot is matched to its test by name alone. Renaming one of the two without the other
// leaves the test without its rows.
class tst_netlistproperties : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void constructionLog();
    void registry_data();
    void registry();
    void registryOrderAndLookups();
    void unknownTypeLongName();
    void templates();
    void templateProps();
    void longNameTable();
    void propLongName_data();
    void propLongName();
    void propShortName_data();
    void propShortName();
    void propSettings_data();
    void propSettings();
    void setPropRange();
    void allowedValues_data();
    void allowedValues();

private:
    // Shared by the tests and filled in initTestCase, because it needs a log capture around its
    // construction.
    std::unique_ptr<NetListProperties> props;
    // Copy of the lines logged by the constructor, kept so that constructionLog can check them
    // after the capture is gone.
    QList<LogCapture::Line> constructionLines;
};

void tst_netlistproperties::initTestCase()
{
    // The capture has to exist before the constructor runs, or the messages checked in
    // constructionLog would be missed.
    LogCapture log;
    props = std::make_unique<NetListProperties>();
    // Copied before initUserPropMaps, so nothing logged by that call can change the count of two
    // that constructionLog expects.
    constructionLines = log.lines;
    props->initUserPropMaps();
}

void tst_netlistproperties::constructionLog()
{
    // Without user files: one warning for the missing templates file, then
    // the timing line.
    QCOMPARE(constructionLines.size(), 2);
    QCOMPARE(constructionLines[0].type, QtWarningMsg);
    // Only the start and the end of the message are compared, since the directory between them
    // depends on the machine.
    QVERIFY2(constructionLines[0].text.startsWith("NetListProperties: File with element templates ")
                 && constructionLines[0].text.endsWith("netlist_templates.csv not found!"),
             qPrintable(constructionLines[0].text));
    QCOMPARE(constructionLines[1].type, QtDebugMsg);
    // The number of milliseconds varies from run to run, so the pattern fixes the text around it
    // and accepts one or more digits.
    QVERIFY2(QRegularExpression("^NetListProperties: init in \\d+ms$")
                 .match(constructionLines[1].text)
                 .hasMatch(),
             qPrintable(constructionLines[1].text));
}

// ---------------------------------------------------------------------------

void tst_netlistproperties::registry_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("longName");
    // Columns are kind, short name, long name. The short name also serves as the row tag, so it
    // should stay unique across kinds.
    const char *rows[][3] = {
        {"node", "n", "node"},         {"node", "d", "drive"},
        {"node", "pset", "supply"},    {"node", "demand", "demand"},
        {"node", "negqset", "special supply"},
        {"edge", "p", "pipe"},         {"edge", "g", "resistor"},
        {"edge", "r", "regulator"},    {"edge", "v", "valve"},
        {"edge", "s", "shortcut"},     {"edge", "k", "cooler"},
        {"edge", "w", "heater"},       {"edge", "c", "compressor"},
        {"edge", "f", "flaptrap"},     {"box", "tBox", "element info box"},
        {"box", "subBox", "subnet info box"},
        {"subassembly", "sub", "subassembly"},
    };
    for (const auto &row : rows)
        QTest::addRow("%s", row[1]) << row[0] << row[1] << row[2];
}

void tst_netlistproperties::registry()
{
    QFETCH(QString, kind);
    QFETCH(QString, shortName);
    QFETCH(QString, longName);
    const NetListProperties &p = *props;
    // Pairs the short-to-long and long-to-short map of each kind, so one loop can check the kind a
    // type belongs to and the three it must be absent from.
    const std::map<QString, std::pair<const NetListProperties::NameMap *,
                                      const NetListProperties::NameMap *>>
        maps = {{"node", {&p.nodeTypes, &p.nodeTypesByLong}},
                {"edge", {&p.edgeTypes, &p.edgeTypesByLong}},
                {"box", {&p.boxTypes, &p.boxTypesByLong}},
                {"subassembly", {&p.subassemblyTypes, &p.subassemblyTypesByLong}}};
    for (const auto &m : maps) {
        // The count has to be 1 in the map of the row's own kind and not in the others. For "d"
        // that means present among the nodes and absent from the edges, boxes and subassemblies.
        // The at() calls run only for the own kind, as a missing key would throw.
        const bool own = m.first == kind;
        QCOMPARE(m.second.first->count(shortName) == 1, own);
        if (own) {
            QCOMPARE(m.second.first->at(shortName), longName);
            QCOMPARE(m.second.second->at(longName), shortName);
        }
    }
    // The case is changed on purpose: "pset" is asked for as "PSET" and "tBox" as "tbox", and both
    // must still be recognised.
    QCOMPARE(p.isNodeType(shortName.toUpper()), kind == "node");
    QCOMPARE(p.isEdgeType(shortName.toUpper()), kind == "edge");
    QCOMPARE(p.isBoxType(shortName.toLower()), kind == "box");
    QCOMPARE(p.isSubassemblyType(shortName.toUpper()), kind == "subassembly");
    QCOMPARE(p.getTypeLongName(shortName.toUpper()), longName);
    QCOMPARE(p.getTypeLongName(shortName), longName);
}

void tst_netlistproperties::registryOrderAndLookups()
{
    // 5 nodes, 9 edges, 2 boxes and 1 subassembly make 17. Adding a type means updating this sum,
    // the rows of registry_data and the template counts.
    QCOMPARE(props->nodeTypes.size() + props->edgeTypes.size() + props->boxTypes.size()
                 + props->subassemblyTypes.size(),
             size_t(17));
    // The same total by long name shows that no two types of one kind share a long name, as a
    // duplicate key would make its map smaller.
    QCOMPARE(props->nodeTypesByLong.size() + props->edgeTypesByLong.size()
                 + props->boxTypesByLong.size() + props->subassemblyTypesByLong.size(),
             size_t(17));
    QCOMPARE(props->getNodeTypes(), QStringList({"d", "demand", "n", "negqset", "pset"}));
    QCOMPARE(props->getEdgeTypes(),
             QStringList({"c", "f", "g", "k", "p", "r", "s", "v", "w"}));
    QVERIFY(props->isBoxType("tbox"));
    QVERIFY(props->isNodeType("d"));
    QVERIFY(!props->isEdgeType("d"));
    QVERIFY(!props->isNodeType("x"));
    QCOMPARE(props->getTypeLongName("N"), QString("node"));
    QCOMPARE(props->getTypeLongName("negqset"), QString("special supply"));
}

void tst_netlistproperties::unknownTypeLongName()
{
    // A capture local to this test, so the single expected line can come only from the lookup
    // below. An unknown type is reported as critical and yields an empty name; it does not throw.
    LogCapture log;
    QCOMPARE(props->getTypeLongName("zz"), QString());
    const auto lines = log.lines;
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].type, QtCriticalMsg);
    QCOMPARE(lines[0].text, QString("The type \"zz\" is not a valid shortname"));
}

// ---------------------------------------------------------------------------

void tst_netlistproperties::templates()
{
    const elements &t = props->templates;
    QVERIFY(t.name().isEmpty());
    QCOMPARE(t.size(), size_t(17));
    // The sum over all templates has to agree with the table below: its 17 counts add up to 122,
    // so a changed template needs both numbers adjusted.
    size_t entries = 0;
    for (const auto &tmpl : t)
        entries += tmpl.second.size();
    QCOMPARE(entries, size_t(122));

    const std::map<QString, int> counts = {
        {"sub", 3}, {"tBox", 9}, {"subBox", 8}, {"c", 12}, {"d", 7},   {"f", 5},
        {"g", 7},   {"k", 7},    {"n", 6},      {"pset", 9}, {"negqset", 7}, {"demand", 7},
        {"p", 8},   {"r", 8},    {"s", 5},      {"v", 7},    {"w", 7}};
    for (const auto &c : counts)
        QCOMPARE(int(t.at(c.first).size()), c.second);

    // letter case of values and keys kept
    QCOMPARE(t.at("C").at("mode"), QString("po"));
    QCOMPARE(t.at("k").at("state"), QString("on"));
    QCOMPARE(t.at("r").at("state"), QString("M"));
    // The -1 turns a missing entry into a failed comparison instead of a null dereference. The
    // value itself is checked only for its length of 7 characters.
    QCOMPARE(findPtr(t.at("n"), "x") ? findPtr(t.at("n"), "x")->size() : -1, 7);
    // The lookup above used "x", while the stored key must still be spelled "X".
    QVERIFY(keysOf(t.at("n")).contains("X"));
    QVERIFY(keysOf(t.at("p")).contains("D"));
    QCOMPARE(t.at("p").at("d"), QString("0.5"));
    QCOMPARE(t.at("g").at("d"), QString("1.0"));
    // role templates have type "n"
    for (const char *role : {"pset", "negqset", "demand"})
        QCOMPARE(t.at(role).at("type"), QString("n"));
    // Values are compared as text, so trailing zeros count: "51.01325" would fail here although it
    // is the same number.
    QCOMPARE(t.at("pset").at("pset"), QString("51.013250"));
    QCOMPARE(t.at("pset").at("tset"), QString("283.150"));
    QCOMPARE(t.at("negqset").at("powset"), QString("-999.0"));
    QCOMPARE(t.at("k").at("cto"), QString("318.15"));
    QCOMPARE(t.at("w").at("cvto"), QString("253.15"));
    // boxes: empty vis, other types AUTO
    for (const auto &tmpl : t) {
        // This comparison is case-sensitive, so it relies on the templates keeping the spelling
        // "tBox" and "subBox". The subassembly "sub" counts as a non-box and must have AUTO.
        const bool box = tmpl.first == "tBox" || tmpl.first == "subBox";
        QCOMPARE(tmpl.second.at("vis"), box ? QString() : QString("AUTO"));
    }
    QCOMPARE(t.at("tbox").at("vis.prop"), QString("(Element Info:<br/>;name)"));
    QCOMPARE(t.at("subbox").at("vis.prop"),
             QString("(Subnet Info<br/>name:;name;<br/>main element:;main_element;<br/>;substate)"));
    QCOMPARE(t.at("sub").at("name"), QString("SN"));
}

void tst_netlistproperties::templateProps()
{
    // The order ignores letter case, which is why "subBox" and "tBox" stand between "sub" and "v"
    // and not at the front.
    QCOMPARE(props->getElementTypes(),
             QStringList({"c", "d", "demand", "f", "g", "k", "n", "negqset", "p", "pset", "r",
                          "s", "sub", "subBox", "tBox", "v", "w"}));
    QCOMPARE(props->templateProps.size(), size_t(17));
    QCOMPARE(props->templateProps.at("c"),
             QStringList({"cchar", "echar", "mode", "model", "name", "node1", "node2",
                          "powermax", "sm", "spo", "type", "vis"}));
    // Case-insensitive order again: a plain sort would put "H", "X" and "Y" ahead of "name". The
    // six names match the count of 6 for "n" in templates.
    QCOMPARE(props->templateProps.at("N"), QStringList({"H", "name", "type", "vis", "X", "Y"}));

    QVERIFY(props->hasTemplateProp("pset", "tset"));
    QVERIFY(props->hasTemplateProp("PSET", "TSET"));
    // The "pset" template has type "n" but carries its own properties, so "tset" must not show up
    // under "n".
    QVERIFY(!props->hasTemplateProp("n", "tset"));
    QVERIFY(props->hasTemplateProp("n", "x"));
    QVERIFY(props->hasTemplateProp("g", "D"));
    // An unknown type has to give false and not throw.
    QVERIFY(!props->hasTemplateProp("unknown", "name"));
}

// ---------------------------------------------------------------------------

void tst_netlistproperties::longNameTable()
{
    QCOMPARE(props->propShortNames.size(), size_t(138));
    QCOMPARE(props->propLongNames.size(), size_t(138));
    // Counts entries whose long and short names are identical. Lookups return unknown names
    // unchanged, so looking up such a name cannot tell whether it is in the table; this count can.
    int selfNamed = 0;
    for (const auto &entry : props->propShortNames) {
        // Equal sizes plus this round trip prove the two maps are exact inverses, so no long name
        // is used for two keys.
        QCOMPARE(props->propLongNames.at(entry.second), entry.first);
        // both directions keep the spelling of the table
        QCOMPARE(props->propLongNames.find(entry.second)->first, entry.second);
        if (entry.first == entry.second)
            ++selfNamed;
    }
    QCOMPARE(selfNamed, 23);
    QCOMPARE(props->propShortNames.begin()->first, QString("accum. length"));
    QCOMPARE(props->propShortNames.at("pdiv: estimated error of temperature change"),
             QString("pdiv_errT"));
    QCOMPARE(props->propShortNames.at("output power goal (m)"), QString("spowset"));
}

void tst_netlistproperties::propLongName_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("longName");
    QTest::addRow("x") << "x" << "x-coordinate";
    QTest::addRow("X") << "X" << "x-coordinate";
    // The ".transient" suffix is cut off, the rest is translated, and "transient " is put in
    // front. The suffix matches in any letter case, an untranslatable rest is kept as in
    // "transient foo", and an empty rest leaves just the prefix with its trailing space.
    QTest::addRow("x transient") << "x.transient" << "transient x-coordinate";
    QTest::addRow("P TRANSIENT") << "P.TRANSIENT" << "transient pressure";
    QTest::addRow("unknown") << "foo" << "foo";
    QTest::addRow("unknown transient") << "foo.transient" << "transient foo";
    QTest::addRow("transient only") << ".transient" << "transient ";
    // The two spellings differ by one character: the key has a hyphen where the long name has an
    // underscore.
    QTest::addRow("carbon dioxide") << "x_carbon-dioxide" << "x_carbon_dioxide";
    QTest::addRow("res_dx") << "res_dx" << "res_dx";
    QTest::addRow("active") << "active" << "active";
    QTest::addRow("x_argon") << "x_argon" << "x_argon";
    QTest::addRow("powset upper") << "powset" << "demand (power)";
    QTest::addRow("NLEN") << "nlen" << "accum. length";
    QTest::addRow("pdiv_errP") << "pdiv_errP" << "pdiv: estimated error of pressure change";
    QTest::addRow("empty") << "" << "";
}

void tst_netlistproperties::propLongName()
{
    QFETCH(QString, key);
    QFETCH(QString, longName);
    QCOMPARE(props->getPropLongName(key), longName);
}

void tst_netlistproperties::propShortName_data()
{
    QTest::addColumn<QString>("longName");
    QTest::addColumn<QString>("key");
    QTest::addRow("pressure") << "Pressure" << "P";
    QTest::addRow("not a long name") << "no such name" << "no such name";
    // The reverse lookup does not undo the transient form: "transient pressure" comes back
    // unchanged and does not become "P.transient".
    QTest::addRow("transient long name") << "transient pressure" << "transient pressure";
    QTest::addRow("carbon dioxide") << "x_carbon_dioxide" << "x_carbon-dioxide";
    QTest::addRow("x_methane") << "x_methane" << "x_methane";
    QTest::addRow("res_dx") << "res_dx" << "res_dx";
    QTest::addRow("height") << "height" << "H";
}

void tst_netlistproperties::propShortName()
{
    QFETCH(QString, longName);
    QFETCH(QString, key);
    QCOMPARE(props->getPropShortName(longName), key);
}

// ---------------------------------------------------------------------------

void tst_netlistproperties::propSettings_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("def");
    QTest::addColumn<QString>("max");
    // a "-" marks a setting that is absent
    QTest::addRow("vis") << "vis" << "-" << "AUTO" << "AUTO,ON,OFF";
    // A maximum can hold a list of allowed values instead of a number; allowedValues_data shows
    // how such a rule is read.
    QTest::addRow("State") << "State" << "-" << "OFF" << "r:M,PI,PO,BP|OFF,ON";
    QTest::addRow("mode") << "MODE" << "-" << "OFF"
                          << "c:M,PI,PO,QVOL,follow,qfollow,MAX,BP,OFF,ON";
    QTest::addRow("model") << "model" << "-" << "free" << "free,generic,advanced";
    QTest::addRow("pset") << "pset" << "-" << "50" << "150";
    QTest::addRow("qset") << "qset" << "-5000" << "100" << "5000";
    QTest::addRow("powset") << "powset" << "-50000" << "1000" << "50000";
    QTest::addRow("tsoil") << "tsoil" << "-50.0" << "10.0" << "50.0";
    QTest::addRow("l") << "L" << "1e-4" << "1000" << "100000";
    QTest::addRow("d") << "d" << "1e-4" << "0.9" << "3.0";
    QTest::addRow("h") << "h" << "-1000" << "0" << "5000";
    QTest::addRow("p.u") << "P.U" << "-" << "100" << "200";
    QTest::addRow("q.u") << "q.u" << "-1000000" << "-" << "-";
    QTest::addRow("spi") << "spi" << "-2" << "50" << "150";
    QTest::addRow("spiset") << "spiset" << "-2" << "50" << "150";
    QTest::addRow("sposet") << "sposet" << "-2" << "50" << "150";
    QTest::addRow("sm") << "sm" << "-" << "500" << "5000";
    QTest::addRow("smset") << "smset" << "-" << "500" << "5000";
    QTest::addRow("spow") << "spow" << "-" << "5000" << "50000";
    QTest::addRow("spowset") << "spowset" << "-" << "5000" << "50000";
    QTest::addRow("rfact") << "rfact" << "-1000" << "1" << "1000";
    QTest::addRow("cvto") << "cvto" << "-50.0" << "-50.0" << "150.0";
    QTest::addRow("diff_P") << "diff_P" << "-" << "-" << "-";
}

void tst_netlistproperties::propSettings()
{
    QFETCH(QString, key);
    QFETCH(QString, min);
    QFETCH(QString, def);
    QFETCH(QString, max);
    // Uses find so that an absent setting becomes "-" and stays distinct from a stored empty
    // string.
    auto setting = [&](const NetListProperties::NameMap &map) {
        const auto it = map.find(key);
        return it == map.end() ? QString("-") : it->second;
    };
    QCOMPARE(setting(props->propMinima), min);
    QCOMPARE(setting(props->propDefaults), def);
    QCOMPARE(setting(props->propMaxima), max);
    QCOMPARE(props->getDefaultValue(key), def == "-" ? QString() : def);
    // The suffix is ignored in any letter case, so "pset.DeActivated" has the default of "pset",
    // which is "50".
    QCOMPARE(props->getDefaultValue(key + ".DeActivated"), def == "-" ? QString() : def);
}

void tst_netlistproperties::setPropRange()
{
    // A separate object, because the changes below would otherwise reach the tests that read
    // props.
    NetListProperties p;
    p.initUserPropMaps();
    QCOMPARE(p.propMinima.size(), size_t(22));
    QCOMPARE(p.propDefaults.size(), size_t(40));
    QCOMPARE(p.propMaxima.size(), size_t(40));
    // Defaults are not looked up through the "act." prefix, unlike allowed values, where both
    // prefix and suffix are dropped.
    QCOMPARE(p.getDefaultValue("act.pset"), QString());

    // Minimum and maximum are trimmed, while the default is stored exactly as given, spaces
    // included.
    p.setPropRange("PSET", " 1 ", " 2 ", " 3 ");
    QCOMPARE(p.propMinima.at("pset"), QString("1"));
    QCOMPARE(p.propDefaults.at("pset"), QString(" 2 "));
    QCOMPARE(p.propMaxima.at("pset"), QString("3"));
    // Writing through "PSET" must update the existing entry and leave its key spelled "pset".
    QCOMPARE(p.propDefaults.find("pset")->first, QString("pset"));
    // the copies made at build time stay
    QCOMPARE(p.propDefaults.at("spi"), QString("50"));

    // Works for a property that had no range before. The empty minimum is still stored, since at()
    // below has to find it, and the comma in the maximum makes it a value list.
    p.setPropRange("vis.template", "", "T2", "T1,T2");
    QCOMPARE(p.propMinima.at("vis.template"), QString());
    QCOMPARE(p.getDefaultValue("vis.template"), QString("T2"));
    QCOMPARE(p.getAllowedValues("vis.template", "n"), QStringList({"T1", "T2"}));

    // A repeated call starts from the built-in values: the maximum of "pset" goes from 3 back to
    // 150 and the added "vis.template" disappears.
    p.initUserPropMaps();
    QCOMPARE(p.propMaxima.at("pset"), QString("150"));
    QVERIFY(!p.propMaxima.count("vis.template"));
}

void tst_netlistproperties::allowedValues_data()
{
    QTest::addColumn<QString>("rule"); // empty: the built-in rule of the property
    QTest::addColumn<QString>("prop");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("expected");

    // The built-in rule is "r:M,PI,PO,BP|OFF,ON". Parts are separated by "|" and values by ","; a
    // part with a type before the colon counts for that type only. Type "r" therefore gets both
    // parts joined, and "v" gets just OFF and ON.
    const QStringList rState = {"M", "PI", "PO", "BP", "OFF", "ON"};
    QTest::addRow("state r") << "" << "state" << "r" << rState;
    QTest::addRow("state affixes") << "" << "ACT.state.Deactivated" << "R" << rState;
    QTest::addRow("state other type") << "" << "state" << "v" << QStringList({"OFF", "ON"});
    QTest::addRow("mode c") << "" << "mode" << "c"
                            << QStringList({"M", "PI", "PO", "QVOL", "follow", "qfollow", "MAX",
                                            "BP", "OFF", "ON"});
    // The rule for "mode" has a single part, bound to "c", so other types get no values.
    QTest::addRow("mode other type") << "" << "mode" << "p" << QStringList();
    QTest::addRow("vis") << "" << "vis" << "tBox" << QStringList({"AUTO", "ON", "OFF"});
    QTest::addRow("plain maximum") << "" << "pset" << "n" << QStringList();
    QTest::addRow("no rule") << "" << "diff_P" << "n" << QStringList();
    // The suffix is dropped only from the end of the key. Here it stands in the middle, so the key
    // finds no rule.
    QTest::addRow("suffix before prefix only") << "" << "state.deactivated.x" << "r"
                                               << QStringList();
    QTest::addRow("numbers with spaces") << " 1 ,\t2 \n" << "t" << "n" << QStringList({"1", "2"});
    // One value without a separator is a plain limit, not a list, and gives no allowed values.
    QTest::addRow("single number") << " 5 " << "t" << "n" << QStringList();
    // An empty part bound to the matching type still adds one empty value, whereas empty parts
    // without a type are dropped.
    QTest::addRow("typed part empty") << "c:|A" << "t" << "c" << QStringList({"", "A"});
    QTest::addRow("typed part other type") << "c:|A" << "t" << "r" << QStringList({"A"});
    // Text after a second colon is ignored: "c:X,Y:Z" gives X and Y, then the untyped part adds A.
    QTest::addRow("typed part second colon") << "c:X,Y:Z|A" << "t" << "C"
                                             << QStringList({"X", "Y", "A"});
    QTest::addRow("empty values kept") << "a,,b|" << "t" << "n" << QStringList({"a", "", "b"});
    QTest::addRow("empty parts dropped") << "||a|b||" << "t" << "n" << QStringList({"a", "b"});
    QTest::addRow("duplicates kept") << "a,b|a" << "t" << "n" << QStringList({"a", "b", "a"});
    // White space is normally removed, but a quote in the rule keeps it everywhere, even outside
    // the quotes, hence " c".
    QTest::addRow("double quotes keep spaces") << "\"a b\", c" << "t" << "n"
                                               << QStringList({"\"a b\"", " c"});
    QTest::addRow("single quote keeps spaces") << "r: 'x', y|z" << "t" << "r"
                                               << QStringList({" 'x'", " y", "z"});
    // The lone quote at the end is enough to keep spaces, so the type reads "r " and does not
    // equal "r".
    QTest::addRow("spaced type name never matches") << "r :a,b'" << "t" << "r" << QStringList();
}

void tst_netlistproperties::allowedValues()
{
    QFETCH(QString, rule);
    QFETCH(QString, prop);
    QFETCH(QString, type);
    QFETCH(QStringList, expected);
    if (rule.isEmpty()) {
        QCOMPARE(props->getAllowedValues(prop, type), expected);
    } else {
        // A fresh object for each custom rule, so a rule from one row cannot affect the next or
        // the shared object.
        NetListProperties p;
        p.setPropRange(prop, QString(), QString(), rule);
        // setPropRange trims; set the raw rule to check the white-space rule itself
        p.propMaxima[prop] = rule;
        QCOMPARE(p.getAllowedValues(prop, type), expected);
        // The affixes and an upper-case type must not change the result, so every custom rule is
        // checked this way too.
        QCOMPARE(p.getAllowedValues("act." + prop + ".deactivated", type.toUpper()), expected);
    }
}

// Supplies main and runs the slots. The moc output is included below because Q_OBJECT is used in a
// .cpp file, and it has to come after the class definition.
QTEST_MAIN(tst_netlistproperties)
#include "tst_netlistproperties.moc"
