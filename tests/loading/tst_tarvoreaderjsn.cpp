// The JSON-lines network reader: the line parser, the line rules of topology,
// scenario-like, gas and gas-percentage files, invalid lines, the road through
// the companion files, the BRESK conversion, and the equivalence with the
// text flavour (generated network and demo workspace).

#include "elementfixtures.h"
#include "loading/jsonline.h"
#include "logcapture.h"
#include "model/netdata.h"
#include "readerfixture.h"
#include "loading/tarvocase.h"
#include "services/tarvogeneralprops.h"
#include "loading/tarvoreader.h"
#include "loading/tarvoscenario.h"
#include "loading/tarvoworkspace.h"
#include "testfiles.h"
#include "unreadablekinds.h"
#include "services/units.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cmath>
#include <random>

namespace {

// TARVO_TEST_DATA must expand to a string literal, because QStringLiteral accepts nothing else;
// the build has to define it.
QString dataDir()
{
    return QStringLiteral(TARVO_TEST_DATA);
}

// Feeds the text to the topology reader through a buffer, as if it were an opened file. The reader
// closes the device itself, which the last check holds it to. A failed QVERIFY in a helper leaves
// the helper but not the calling test, so the test then goes on with whatever the model holds.
void readGeomJsnText(NetData &model, const QString &text, const QString &incTypes = QString(),
                     const QString &incProps = QString())
{
    QByteArray bytes = text.toUtf8();
    // QBuffer works on the byte array behind the pointer, so bytes has to outlive it and cannot be
    // a temporary.
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly | QIODevice::Text));
    // The second argument is the gas table, null here since topology needs none; the sixth picks
    // the JSON flavour, as readWorkspace shows by passing its json flag there.
    TarvoReader reader(&model, nullptr, nullptr, true, false, true, true);
    reader.readGeomJsn(&buffer, incTypes, incProps);
    QVERIFY(!buffer.isOpen());
}

// Writes the JSON-lines topology "<geom>.jsn" with the node N1 and the
// scenario "<scen>.jsn" that gives it p=1; false when a file was not written.
bool writeNodeN1(const QString &geom, const QString &scen)
{
    // Both paths come without ".jsn", so a test can hand the same strings to readTopoAndScen,
    // which adds the ending in the JSON flavour. If the topology cannot be written, the scenario
    // is not tried.
    return writeFile(geom + QStringLiteral(".jsn"), "\"N1\": {\"obj_type\": \"n\"}\n")
           && writeFile(scen + QStringLiteral(".jsn"), "\"N1\": {\"p\": 1}\n");
}

// The model must already hold the elements, since a scenario line for an unknown name is logged
// and stores nothing. The text is taken by value because QTextStream wants a pointer to a string
// it may change. The reader's 1 means success.
void readScenJsnText(NetData &model, QString text)
{
    QTextStream stream(&text, QIODevice::ReadOnly);
    TarvoReader reader(&model, nullptr, nullptr, true, false, true, true);
    QCOMPARE(reader.readScenariofileJsn(&stream), 1);
}

// Base network of the scenario-like tests.
const char *const baseGeom = "{\n"
                             "\"N1\": {\"obj_type\": \"n\", \"x\": 1, \"y\": 2}\n"
                             ",\"N2\": {\"obj_type\": \"n\"}\n"
                             ",\"P1\": {\"obj_type\": \"p\", \"node1\": \"N1\", \"node2\": \"N2\", \"x\": 3}\n"
                             ",\"B1\": {\"obj_type\": \"tBox\"}\n"
                             ",\"S1\": {\"obj_type\": \"sub\"}\n"
                             "}\n";

// Looks through the four containers in this order and returns the first hit, so a name used in two
// of them gives the node before the edge. The pointer leads into the model, or is null if no
// container has the name.
const element *anyElement(const NetData &model, const QString &name)
{
    for (const elements *c : {&model.nodes, &model.edges, &model.assembledSubnets, &model.tBoxes})
        if (const element *e = findPtr(*c, name))
            return e;
    return nullptr;
}

// The differences of two models (names, keys with their spelling, values).
QStringList modelDifferences(const NetData &a, const NetData &b)
{
    QStringList out;
    // Both lists of pairs must name the same container on either side. A container left out here
    // would make the two equivalence tests blind to its elements.
    const std::pair<const elements *, const elements *> pairs[] = {
        {&a.nodes, &b.nodes}, {&a.edges, &b.edges}, {&a.tBoxes, &b.tBoxes},
        {&a.assembledSubnets, &b.assembledSubnets}};
    for (const auto &p : pairs) {
        if (p.first->size() != p.second->size())
            out << QStringLiteral("%1: %2 vs %3 elements")
                       .arg(p.first->name())
                       .arg(p.first->size())
                       .arg(p.second->size());
        // The walk goes over the first model's elements. One that exists in the second alone shows
        // up through the size line above, not by name.
        for (const auto &entry : *p.first) {
            const element *other = findPtr(*p.second, entry.first);
            // Without the second element there is nothing to compare, so the loop goes on before
            // other is used.
            if (!other) {
                out << QStringLiteral("missing ") + entry.first;
                continue;
            }
            if (entry.second.size() != other->size())
                out << QStringLiteral("%1: %2 vs %3 properties")
                           .arg(entry.first)
                           .arg(entry.second.size())
                           .arg(other->size());
            // A key that only the second element has is likewise seen through the property count,
            // not by name.
            for (const auto &prop : entry.second) {
                // The lookup can hit a key spelt in another case, so the spelling of the found key
                // is compared as well as the value. A flavour that stored "PSET" for "pset" is
                // thus reported.
                const auto it = other->find(prop.first);
                if (it == other->end())
                    out << entry.first + QStringLiteral(": missing key ") + prop.first;
                else if (it->first != prop.first || prop.second != it->second)
                    out << QStringLiteral("%1: %2=%3 vs %4=%5")
                               .arg(entry.first, prop.first, prop.second, it->first, it->second);
            }
        }
        // The limit is tested after a whole container, so the list can grow far beyond 20 entries;
        // it just keeps further containers from adding to a report that is long enough.
        if (out.size() > 20)
            break;
    }
    return out;
}

// Reads a workspace's topology, scenario and result file of the
// sub-networks, as the main window does.
void readWorkspace(NetData &model, const QString &geom, const QString &scen, bool json)
{
    // Takes the paths without ".jsn" in both flavours; the json flag decides which files are read.
    // The empty third path means that no gas file is wanted.
    TarvoReader reader(&model, nullptr, nullptr, true, false, json, true);
    QCOMPARE(reader.readTopoAndScen(geom, scen, QString()), 1);
    // The results of the sub-networks are a step of their own after readTopoAndScen, so their
    // values overwrite earlier ones and come after the BRESK conversion. The return value is left
    // unchecked because it is 0 where the file is missing. An empty scenario path gives no result
    // path to derive.
    if (!scen.isEmpty())
        reader.readScenariofileByPath(TarvoReader::resultSubPath(scen));
}

// Sets the global BRESK mode for one scope. The destructor runs also when a failed QCOMPARE
// returns early, so the mode does not leak into later tests. It goes back to "off", the value set
// in initTestCase, not to the value found before, so nesting two of these would lose the outer
// one. It needs a named variable: a temporary would reset the mode at once.
struct BreskSetting
{
    explicit BreskSetting(const QString &value) { tarvoGeneralProps::set(QStringLiteral("BRESK mode"), value); }
    ~BreskSetting() { tarvoGeneralProps::set(QStringLiteral("BRESK mode"), QStringLiteral("off")); }
};

} // namespace

// QtTest runs the private slots in the order of their declaration, with initTestCase first. A slot
// whose name ends in _data is not a test; it fills the table for the slot named before the ending,
// which then runs once a row. The slots share no model: each builds its own NetData and reader,
// and the one state that reaches across them is the global settings.
class TestTarvoReaderJsn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void lineParser_data();
    void lineParser();
    void lineParserNumbers();
    void numberText_data();
    void numberText();
    void numberTextShortest();

    void geomLines_data();
    void geomLines();
    void geomIncludePatterns();
    void geomBroken();

    void scenarioLines_data();
    void scenarioLines();
    void scenarioCounterAndLog();
    void scenarioInvalidLines();
    void scenarioLaterLineWins();

    void gasParamLines_data();
    void gasParamLines();

    void gasLines_data();
    void gasLines();
    void gasWithoutTable();

    void wholeRoad();
    void roadMissingFiles();
    void roadGasFallback();
    void roadUnreadableGeometry();

    void bresk_data();
    void bresk();

    void generatedEquivalence();
    void demoWorkspace();
};

void TestTarvoReaderJsn::initTestCase()
{
    // A failure here stops the run, as QtTest executes no test function after a failed
    // initTestCase. The environment has to be set by whoever starts the program; the test does not
    // set it itself.
    QCOMPARE(qgetenv("LC_ALL"), QByteArray("C.UTF-8"));
    initUnitTables();
    // The other tests compare values as the files give them, so the conversion must be off unless
    // a BreskSetting turns it on.
    tarvoGeneralProps::set(QStringLiteral("BRESK mode"), QStringLiteral("off"));
}

// ---------------------------------------------------------------------------
// Line parser

void TestTarvoReaderJsn::lineParser_data()
{
    // The values of a row are streamed in the order of these columns, and QtTest checks the type
    // of each value against its column.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("members"); // key=text, in key order

    // The column holds an int, so the enum value is turned into one here; streaming the enum
    // itself would not match the column's type.
    const int el = JsonLine::Element;
    // The members come back sorted by key: "t" is written last in the line but is expected first.
    QTest::newRow("plain") << "\"N1\": {\"x\": 10, \"y\": 2.5, \"t\": \"n\"}" << el << "N1"
                           << QStringList{"t=n", "x=10", "y=2.5"};
    QTest::newRow("blank ends") << " \"N1\": {\"x\": 1} " << el << "N1" << QStringList{"x=1"};
    // The order is that of the character codes: B is 0x42, _ is 0x5F, a is 0x61 and b is 0x62.
    // Capitals therefore come before the underscore and small letters after it.
    QTest::newRow("keys sorted by code unit") << "\"N\": {\"b\": 1, \"B\": 2, \"_\": 3, \"a\": 4}" << el
                                              << "N" << QStringList{"B=2", "_=3", "a=4", "b=1"};
    QTest::newRow("equal keys: the last") << "\"N\": {\"k\": 1, \"k\": 2}" << el << "N"
                                          << QStringList{"k=2"};
    // Booleans, null, arrays and objects have no text of their own. The members still exist, so a
    // reader can tell an empty value from a missing key.
    QTest::newRow("other values empty")
        << "\"N\": {\"a\": true, \"b\": false, \"c\": null, \"d\": [1], \"e\": {\"f\": 1}}" << el << "N"
        << QStringList{"a=", "b=", "c=", "d=", "e="};
    // Numbers are written anew, not copied from the line: 1.0 gives "1", -0 loses its sign, 2.5E+3
    // becomes 2500, and an exponent has at least two digits, so 1e-7 reads 1e-07. From 1e16 on,
    // the exponent form is used.
    QTest::newRow("numbers") << "\"N\": {\"a\": 1000000, \"b\": 0.1, \"c\": 123456789012, \"d\": 1.0, "
                                "\"e\": -0, \"f\": 1e-7, \"g\": 1e16, \"h\": 2.5E+3}"
                             << el << "N"
                             << QStringList{"a=1000000", "b=0.1", "c=123456789012", "d=1", "e=0",
                                            "f=1e-07", "g=1e+16", "h=2500"};
    QTest::newRow("escapes") << "\"N\": {\"a\": \"x\\\"y\\\\z\\u00e4\"}" << el << "N"
                             << QStringList{QString::fromUtf8("a=x\"y\\z\xc3\xa4")};
    QTest::newRow("non-ASCII") << QString::fromUtf8("\"N\xc3\xa4\": {\"\xc3\xb6\": \"\xe2\x82\xac\"}") << el
                               << QString::fromUtf8("N\xc3\xa4") << QStringList{QString::fromUtf8("\xc3\xb6=\xe2\x82\xac")};
    // The first key is meant in sorted order, not in line order: B is written first, yet A and its
    // member are returned, and B is lost.
    QTest::newRow("two elements: the first key") << "\"B\": {\"x\": 1}, \"A\": {\"y\": 2}" << el << "A"
                                                 << QStringList{"y=2"};
    // An object without members and a value that is no object give the same result. The name is
    // still set, so the caller can name the line in its log.
    QTest::newRow("empty property object") << "\"N\": {}" << int(JsonLine::NoProperty) << "N" << QStringList();
    QTest::newRow("no object") << "\"N\": 5" << int(JsonLine::NoProperty) << "N" << QStringList();
    QTest::newRow("empty line") << "" << int(JsonLine::NoElement) << "" << QStringList();
    QTest::newRow("blank line") << " " << int(JsonLine::NoElement) << "" << QStringList();
    // The parser gets the bare content of an object, so a comma with nothing behind it is invalid.
    // Readers that allow commas at the ends of a line have to take them off before parsing.
    QTest::newRow("trailing comma") << "\"N\": {\"x\": 1}," << int(JsonLine::Invalid) << "" << QStringList();
    QTest::newRow("comma in object") << "\"N\": {\"x\": 1,}" << int(JsonLine::Invalid) << "" << QStringList();
    QTest::newRow("unclosed") << "\"N\": {\"x\": 1" << int(JsonLine::Invalid) << "" << QStringList();
    // 1e400 lies beyond the largest double of about 1.8e308; the line is refused instead of
    // yielding infinity.
    QTest::newRow("number too large") << "\"N\": {\"x\": 1e400}" << int(JsonLine::Invalid) << "" << QStringList();
    // JSON allows no zero before further digits of a whole number, so 01 is an error and not 1.
    QTest::newRow("leading zero") << "\"N\": {\"x\": 01}" << int(JsonLine::Invalid) << "" << QStringList();
    QTest::newRow("bare word") << "\"N\": {\"x\": tru}" << int(JsonLine::Invalid) << "" << QStringList();
    QTest::newRow("closing brace") << "}" << int(JsonLine::Invalid) << "" << QStringList();
}

void TestTarvoReaderJsn::lineParser()
{
    QFETCH(QString, line);
    QFETCH(int, result);
    JsonLine json;
    QCOMPARE(int(json.parse(line)), result);
    // An invalid or empty line has no name or members worth comparing; the empty columns of those
    // rows are fillers. NoProperty goes on, so its name must match and its member list must be
    // empty.
    if (result == JsonLine::Invalid || result == JsonLine::NoElement)
        return;
    QTEST(json.name().toString(), "name");
    QStringList members;
    for (const JsonLine::Member &m : json.members())
        members << m.key.toString() + QLatin1Char('=') + JsonLine::valueText(m);
    QTEST(members, "members");
}

// The in-place way and the document way agree on numbers.
void TestTarvoReaderJsn::lineParserNumbers()
{
    // The fixed seed makes a failure come back on the next run.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-1000, 1000);
    // Both parsers are reused for all 20000 lines, so something left over from the line before
    // would show up as a wrong value.
    JsonLine fast;
    JsonLine document;
    for (int i = 0; i < 20000; ++i) {
        double v = u(rng);
        // Spreads the values: whole numbers, magnitudes shifted by factors from 1e-20 to 1e19,
        // integers of up to 64 bits with or without a half, and for the remaining two of five
        // cases the plain value between -1000 and 1000.
        switch (i % 5) {
        case 0: v = std::round(v); break;
        case 1: v *= std::pow(10.0, int(rng() % 40) - 20); break;
        case 2: v = double(qint64(rng() >> (rng() % 40))) + ((rng() & 1) ? 0.5 : 0.0); break;
        default: break;
        }
        // Gives 6 to 17 significant digits. 17 are enough to tell any two doubles apart, fewer
        // give the short texts that files usually hold.
        const int digits = 6 + int(rng() % 12);
        const QString number = QString::number(v, 'g', digits);
        const QString line = QStringLiteral("\"N\": {\"v\": %1}").arg(number);
        QCOMPARE(int(fast.parse(line)), int(JsonLine::Element));
        // A line with nothing but a number must stay on the in-place way; if it fell back to the
        // document, the comparison below would test the document against itself.
        QVERIFY(!fast.usedDocument());
        // An array member sends the line the document way.
        QCOMPARE(int(document.parse(QStringLiteral("\"N\": {\"v\": %1, \"w\": []}").arg(number))),
                 int(JsonLine::Element));
        QVERIFY(document.usedDocument());
        // Both texts stem from the same rounded digits in number, not from v, so a difference can
        // come from the two ways of parsing alone.
        const QString a = JsonLine::valueText(*fast.find(u"v"));
        const QString b = JsonLine::valueText(*document.find(u"v"));
        QVERIFY2(a == b, qPrintable(number + QStringLiteral(": ") + a + QStringLiteral(" vs ") + b));
        QCOMPARE(JsonLine::numberText(v).toDouble(), v);
    }
}

// A JSON number is written in the fewest digits that read back as the same
// double, in the notation of 'g' with 16 digits: the text a file of the text
// flavour holds for that value.
void TestTarvoReaderJsn::numberText_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("text");
    QTest::newRow("a result value") << "72.726976" << "72.726976";
    QTest::newRow("negative") << "-0.000125" << "-0.000125";
    // With 16 digits, 'g' uses plain notation for decimal exponents from -4 to 15 and the exponent
    // form outside. Hence 1e15 is written out and 1e16 is not, and 0.0001 stays plain while
    // 0.00001 becomes 1e-05.
    QTest::newRow("one million") << "1000000" << "1000000";
    QTest::newRow("one million, as a double") << "1.0e6" << "1000000";
    QTest::newRow("a tenth") << "0.1" << "0.1";
    QTest::newRow("twelve digits") << "123456789012" << "123456789012";
    QTest::newRow("sixteen digits") << "1234567890123456" << "1234567890123456";
    QTest::newRow("1e15") << "1e15" << "1000000000000000";
    QTest::newRow("1e16") << "1e16" << "1e+16";
    QTest::newRow("small") << "0.00001" << "1e-05";
    QTest::newRow("just above the exponent") << "0.0001" << "0.0001";
    // Sixteen digits would round this to 0.3, which is another double, so the seventeenth digit is
    // kept although the notation follows the rule for 16.
    QTest::newRow("seventeen digits needed") << "0.30000000000000004" << "0.30000000000000004";
    QTest::newRow("zero") << "0" << "0";
    // The sign of a negative zero is dropped, on both ways of parsing.
    QTest::newRow("negative zero") << "-0.0" << "0";
    // The smallest and the largest finite double, where scaling by powers of ten in the conversion
    // could run out of range.
    QTest::newRow("smallest") << "5e-324" << "5e-324";
    QTest::newRow("largest") << "1.7976931348623157e308" << "1.7976931348623157e+308";
}

void TestTarvoReaderJsn::numberText()
{
    QFETCH(QString, json);
    QFETCH(QString, text);
    JsonLine parser;
    // The second text is appended inside the object: the extra array member sends the line the
    // document way, so each row is checked on both ways.
    for (const QString &extra : {QString(), QStringLiteral(", \"w\": []")}) { // in place and as a document
        QCOMPARE(int(parser.parse(QStringLiteral("\"N\": {\"v\": %1%2}").arg(json, extra))),
                 int(JsonLine::Element));
        QCOMPARE(JsonLine::valueText(*parser.find(u"v")), text);
    }
}

// Numbers of every length and magnitude (values next to powers of ten,
// halves at the 16th digit) read back as the same double, in the fewest
// digits that do, and in the notation of 'g' with 16 digits; where 16 digits
// give those fewest digits, the text is exactly that of 'g' with 16 digits.
void TestTarvoReaderJsn::numberTextShortest()
{
    std::mt19937_64 rng(11);
    QVector<double> values;
    for (int i = 0; i < 60000; ++i) {
        // Builds a number of 1 to 17 digits as text, with a first digit from 1 to 9 so that the
        // wanted length is really reached, and an exponent from -18 to 17.
        const int digits = 1 + int(rng() % 17);
        QString mantissa = QString::number(rng() % 9 + 1);
        for (int k = 1; k < digits; ++k)
            mantissa += QChar(u'0' + int(rng() % 10));
        const int exponent = int(rng() % 36) - 18;
        const QString text = mantissa.left(1) + QLatin1Char('.') + mantissa.mid(1)
                             + QStringLiteral("e%1").arg(exponent);
        const double v = text.toDouble();
        // The neighbours on either side differ from v in the last bit and often need 17 digits
        // where v itself needs few. The 1e300 is just a direction for nextafter, not a value that
        // is tested.
        values << v << -v << std::nextafter(v, 0.0) << std::nextafter(v, 1e300);
    }
    // The range covers both places where the notation changes, 1e-5 to 1e-4 and 1e15 to 1e16. Just
    // below a power of ten, rounding can carry a row of nines over to the next power, which shifts
    // the exponent and with it the choice of notation.
    for (int e = -13; e <= 17; ++e) {
        const double p = std::pow(10.0, e);
        values << p << std::nextafter(p, 0.0) << std::nextafter(p, 1e300) << p * (1 - 1e-16)
               << p * 9.999999999999999 << p * 9.9999999999999995;
    }
    // An integer below 1e15 plus a half is held exactly by a double and has up to 16 digits, the
    // last one a 5; scaling it by 1e-25 to 1e4 moves this to many magnitudes.
    for (int i = 0; i < 2000; ++i) // xxxxxxxxxxxxxxx.5 and the like
        values << (double(rng() % 1000000000000000ULL) + 0.5) * std::pow(10.0, int(rng() % 30) - 25);
    values << 9.3 << 0.1 << 1e15 << 123456789012.0 << 5e-324 << 1.7976931348623157e308;
    for (const double v : values) {
        const QString got = JsonLine::numberText(v);
        QCOMPARE(got.toDouble(), v);
        // The shortest digits, as Qt finds them.
        const QString shortest = QString::number(v, 'e', QLocale::FloatingPointShortest);
        // Reduces a number text to its bare digits so that notations can be compared: "0.00125"
        // and "1.25e-03" both give "125", and "1000000" gives "1" like "1e+06". Trailing zeros may
        // go because they hold the place and not the precision.
        const auto significant = [](QString t) {
            t = t.left(t.indexOf(QLatin1Char('e')) < 0 ? t.size() : t.indexOf(QLatin1Char('e')));
            t.remove(QLatin1Char('-'));
            t.remove(QLatin1Char('.'));
            while (t.startsWith(QLatin1Char('0')))
                t.remove(0, 1);
            while (t.endsWith(QLatin1Char('0')))
                t.chop(1);
            return t;
        };
        // Compares digits alone, since the shortest form is made in exponent notation and would
        // differ as text.
        QCOMPARE(significant(got), significant(shortest));
        const QString g16 = QString::number(v, 'g', 16);
        // The notation is checked apart from the digits, so it is also covered where 17 digits are
        // needed and the full text cannot match.
        QCOMPARE(got.contains(QLatin1Char('e')), g16.contains(QLatin1Char('e')));
        if (significant(g16) == significant(shortest))
            QCOMPARE(got, g16);
    }
}

// ---------------------------------------------------------------------------
// Topology

void TestTarvoReaderJsn::geomLines_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("name");
    // An entry "key=value" is a property the element must have, and "!key" one it must not have.
    // Keys that are not listed are not looked at.
    QTest::addColumn<QStringList>("expected"); // empty: no element of that name
    QTest::addColumn<int>("invalid");

    // The type comes from obj_type, the name from the key of the line, and vis gets AUTO although
    // the line does not give it.
    QTest::newRow("leading comma") << ",\"N1\": {\"obj_type\": \"n\", \"x\": 10, \"y\": 2.5}" << "nodes" << "N1"
                                   << QStringList{"type=n", "name=N1", "x=10", "y=2.5", "vis=AUTO"} << 0;
    QTest::newRow("without comma") << "\"N1\": {\"obj_type\": \"n\"}" << "nodes" << "N1"
                                   << QStringList{"type=n", "vis=AUTO", "!obj_type"} << 0;
    // The topology reader takes a comma at the start of a line but not at the end. The scenario
    // and gas percentage readers accept both, so a file layout that works there can lose its
    // elements here.
    QTest::newRow("trailing comma is invalid")
        << ",\"N1\": {\"obj_type\": \"n\", \"x\": 10},\n" << "nodes" << "N1" << QStringList() << 1;
    // Empty values are stored in topology; the scenario reader drops them for ordinary keys.
    QTest::newRow("true and null empty") << "\"N1\": {\"obj_type\": \"n\", \"a\": true, \"b\": null}"
                                         << "nodes" << "N1" << QStringList{"a=", "b="} << 0;
    QTest::newRow("twelve digits") << "\"N1\": {\"obj_type\": \"n\", \"a\": 123456789012}" << "nodes" << "N1"
                                   << QStringList{"a=123456789012"} << 0;
    // The values set beforehand (vis=AUTO, name=N1) give way to members of the line. A name member
    // even decides the key in the container: the element is found as N9.
    QTest::newRow("members overwrite") << "\"N1\": {\"obj_type\": \"n\", \"vis\": \"ON\", \"name\": \"N9\"}"
                                       << "nodes" << "N9" << QStringList{"vis=ON", "name=N9"} << 0;
    // The type member replaces the type from obj_type before the container is chosen, so this
    // element lands among the edges.
    QTest::newRow("type member wins") << "\"P1\": {\"obj_type\": \"n\", \"type\": \"p\"}" << "edges" << "P1"
                                      << QStringList{"type=p"} << 0;
    // Only the exact spelling obj_type sets the type; another spelling is neither used nor stored.
    QTest::newRow("obj_type in other case dropped")
        << "\"N1\": {\"obj_type\": \"n\", \"OBJ_TYPE\": \"p\"}" << "nodes" << "N1"
        << QStringList{"type=n", "!OBJ_TYPE"} << 0;
    // The key is recognised in any case and stored as "driven"; nothing remains under the old key.
    QTest::newRow("compressor becomes driven")
        << "\"K1\": {\"obj_type\": \"c\", \"Compressor\": \"C7\"}" << "edges" << "K1"
        << QStringList{"driven=C7", "!compressor"} << 0;
    // Commas become "=" within parentheses only: in f(a,b),g the first one changes and the second
    // one stays.
    QTest::newRow("commas in parentheses") << "\"N1\": {\"obj_type\": \"n\", \"curve\": \"f(a,b),g\"}"
                                           << "nodes" << "N1" << QStringList{"curve=f(a=b),g"} << 0;
    // First $' turns into a single quote and $/ into a backslash, and double quotes turn into
    // single ones; then a pair of quotes around the whole value goes. So $'ab$' becomes 'ab' and
    // then ab, and "q"r" becomes 'q'r' and then q'r.
    QTest::newRow("escape and quotes") << "\"N1\": {\"obj_type\": \"n\", \"a\": \"a$'b\", \"b\": \"$'ab$'\", "
                                          "\"c\": \"x$/y\", \"d\": \"\\\"q\\\"r\\\"\"}"
                                       << "nodes" << "N1" << QStringList{"a=a'b", "b=ab", "c=x\\y", "d=q'r"} << 0;
    QTest::newRow("box types are matched by case") // "tBox" does not contain "box"
        << "\"B1\": {\"obj_type\": \"tBox\", \"vis.prop\": \"a\\\"b\"}" << "tBoxes" << "B1"
        << QStringList{"vis.prop=a'b"} << 0;
    QTest::newRow("keys and values trimmed") << "\"N1\": {\"obj_type\": \" n \", \" k \": \" v \"}"
                                             << "nodes" << "N1" << QStringList{"type=n", "k=v"} << 0;
    // The members arrive sorted, capitals first: P=2 is stored, then p=1 finds the same key, as
    // keys ignore case, and replaces the value. The spelling of the first stays, hence P=1,
    // although P comes later in the line.
    QTest::newRow("keys of two cases: the later value") << "\"N1\": {\"obj_type\": \"n\", \"p\": 1, \"P\": 2}"
                                                         << "nodes" << "N1" << QStringList{"P=1"} << 0;
    // The key is trimmed to nothing but is not dropped, so the value sits under the empty key.
    QTest::newRow("key of blanks kept empty") << "\"N1\": {\"obj_type\": \"n\", \" \": 5}" << "nodes"
                                              << "N1" << QStringList{"=5"} << 0;
    // Names are not trimmed, unlike keys and values; the blanks are part of the name by which
    // other lines must refer to the element.
    QTest::newRow("name as written") << "\" N1 \": {\"obj_type\": \"n\"}" << "nodes" << " N1 "
                                     << QStringList{"name= N1 "} << 0;
    QTest::newRow("braces and short lines skipped") << "{\n,\n}\n\"N1\": {\"obj_type\": \"n\"}" << "nodes"
                                                    << "N1" << QStringList{"type=n"} << 0;
    // The line is valid JSON, so it counts as no invalid line; the element is erased with a
    // message of its own, which geomLines checks for this row.
    QTest::newRow("unknown type") << "\"N1\": {\"obj_type\": \"zz\"}" << "nodes" << "N1" << QStringList() << 0;
    QTest::newRow("no properties") << "\"N1\": {}" << "nodes" << "N1" << QStringList() << 0;
    QTest::newRow("two invalid lines") << "\"N1\": {\"obj_type\": \"n\",}\n\"N2\": {\"x\" 1}" << "nodes"
                                       << "N1" << QStringList() << 2;
}

void TestTarvoReaderJsn::geomLines()
{
    QFETCH(QString, lines);
    QFETCH(QString, container);
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    QFETCH(int, invalid);

    NetData model;
    // The capture must exist before the reading starts, or the messages counted below are missed.
    LogCapture log;
    readGeomJsnText(model, lines);
    const elements *c = containerNamed(model, container);
    QVERIFY(c);
    const element *ele = findPtr(*c, name);
    // An empty list asks for the element to be absent, so a row cannot leave it empty to mean that
    // nothing is checked.
    if (expected.isEmpty()) {
        QVERIFY(!ele);
    } else {
        QVERIFY2(ele, qPrintable(name));
        checkProperties(*ele, expected);
    }
    // Each invalid line gives a warning, while the box below appears once however many there are.
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("!!!!!!!!!!!!! Problem with JSON at {")), invalid);
    // One box for the first invalid line of the file (boxes go to the log in tests).
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("!!!! Severe JSON problem with line: ")), invalid ? 1 : 0);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("### To read elements of geom.jsn file took")), 1);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("### To read elements of geom buffer took")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("ERROR: Type zz of element N1 not known! Element will be erased!")),
             QTest::currentDataTag() == QLatin1String("unknown type") ? 1 : 0);
}

void TestTarvoReaderJsn::geomIncludePatterns()
{
    NetData model;
    readGeomJsnText(model,
                    QStringLiteral("\"N1\": {\"obj_type\": \"n\", \"x\": 1, \"H\": 2}\n"
                                   ",\"P1\": {\"obj_type\": \"p\", \"node1\": \"N1\"}\n"),
                    QStringLiteral("^N$"), QStringLiteral("^x$"));
    QCOMPARE(model.nodes.size(), size_t(1));
    QCOMPARE(model.edges.size(), size_t(0));
    // type, name and vis are set before the members are filtered
    checkProperties(model.nodes.at(QStringLiteral("N1")), {"type=n", "name=N1", "vis=AUTO", "x=1", "!H"});
}

void TestTarvoReaderJsn::geomBroken()
{
    QFile file(dataDir() + QStringLiteral("/bad/geomjsn/reader_broken.geom.jsn"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    NetData model;
    LogCapture log;
    TarvoReader reader(&model, nullptr, nullptr, true, false, true, true);
    reader.readGeomJsn(&file, QString(), QString());
    QCOMPARE(model.nodes.size(), size_t(1));
    checkProperties(model.nodes.at(QStringLiteral("N7")), {"x=a'b"});
    // Four lines are invalid, yet the box text is found once. The two box counts together make
    // sure that the one box quotes its line and that no second box with another ending follows.
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("!!!!!!!!!!!!! Problem with JSON at {")), 4);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("!!!! Severe JSON problem with line: {")), 1);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("Severe JSON problem")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("Element will be erased!")), 1);
    // Lines without properties are skipped with a debug message and are not counted among the four
    // invalid ones.
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("JSON line without properties skipped: ")), 2);
}

// ---------------------------------------------------------------------------
// Scenario-like files

void TestTarvoReaderJsn::scenarioLines_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");

    // Both commas are taken off before parsing, so lines of either layout can be mixed in one
    // file.
    QTest::newRow("commas at both ends") << ",\"N1\": {\"p\": 5}\n\"N2\": {\"p\": 6},\n" << "N1"
                                         << QStringList{"p=5"};
    QTest::newRow("trailing comma") << "\"N2\": {\"p\": 6}," << "N2" << QStringList{"p=6"};
    QTest::newRow("every kind") << "\"P1\": {\"q\": 1}\n\"B1\": {\"q\": 2}\n\"S1\": {\"q\": 3}" << "S1"
                                << QStringList{"q=3"};
    // A scenario cannot rename an element or change its type: both keys are ignored in any case
    // and with blanks around them.
    QTest::newRow("name and type ignored") << "\"N1\": {\"name\": \"N2\", \"TYPE\": \"g\", \" type \": \"h\"}"
                                           << "N1" << QStringList{"name=N1", "type=n"};
    QTest::newRow("compressor") << "\"P1\": {\"COMPRESSOR\": \"C1\"}" << "P1" << QStringList{"driven=C1"};
    QTest::newRow("commas in parentheses") << "\"N1\": {\"f\": \"f(a,b)\"}" << "N1" << QStringList{"f=f(a=b)"};
    QTest::newRow("escaped quote") << "\"N1\": {\"a\": \"a$'b\", \"b\": \"$'ab$'\", \"c\": \"x\\\"y\"}" << "N1"
                                   << QStringList{"a=a'b", "b=ab", "c=x'y"};
    // An empty value is stored for a known scenario property such as pset, where it clears the
    // value, but not for an ordinary key such as zz.
    QTest::newRow("empty value of a scenario property") << "\"N1\": {\"pset\": \"\", \"zz\": \"\"}" << "N1"
                                                        << QStringList{"pset=", "!zz"};
    // Keys ending in ".source" keep empty values too; null reads as an empty text here.
    QTest::newRow("empty value of a .source key") << "\"N1\": {\"pset.source\": null}" << "N1"
                                                  << QStringList{"pset.source="};
    // The value 7 is lost under either spelling of the key, because it reads as empty and empty
    // values of ordinary keys are dropped. The next member of the line is not affected.
    QTest::newRow("key with = in parentheses reads empty") << "\"N1\": {\"f(a=1)\": 7, \"g\": 1}" << "N1"
                                                           << QStringList{"!f(a,1)", "!f(a=1)", "g=1"};
    QTest::newRow("key quotes stripped") << "\"N1\": {\"'k'\": \"'v'\"}" << "N1" << QStringList{"k=v"};
    // The order shows in the second value: trimming finds nothing outside the quotes, then the
    // quotes go and the blanks within them stay. The other order would give a bare v.
    QTest::newRow("values trimmed, then unquoted") << "\"N1\": {\"k\": \" v \", \"m\": \"' v '\"}" << "N1"
                                                   << QStringList{"k=v", "m= v "};
    QTest::newRow("name quotes stripped") << "\"'N1'\": {\"k\": 1}" << "N1" << QStringList{"k=1"};
    // Both keys end up empty, the second after its quotes are stripped. It sorts behind the truly
    // empty one, so its 6 replaces the 5.
    QTest::newRow("empty key kept") << "\"N1\": {\"\": 5, \"''\": 6}" << "N1" << QStringList{"=6"};
}

void TestTarvoReaderJsn::scenarioLines()
{
    QFETCH(QString, lines);
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    NetData model;
    // The base network is read before the capture starts, so the counts below hold messages of the
    // scenario alone.
    readGeomJsnText(model, QString::fromUtf8(baseGeom));
    LogCapture log;
    readScenJsnText(model, lines);
    const element *ele = anyElement(model, name);
    QVERIFY(ele);
    checkProperties(*ele, expected);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Severe JSON problem")), 0);
}

void TestTarvoReaderJsn::scenarioCounterAndLog()
{
    NetData model;
    readGeomJsnText(model, QString::fromUtf8(baseGeom));
    LogCapture log;
    // Keys counted: 3 + 1 (the name and type keys too), none for Nx.
    readScenJsnText(model, QStringLiteral("{\n\"N1\": {\"p\": 1, \"name\": \"x\", \"type\": \"g\"}\n"
                                          ",\"Nx\": {\"p\": 2}\n,\"vis\": {\"f\": \"(a,b)\"}\n"
                                          ",\"P1\": {\"v\": \"(a,b)\", \"w\": 1}\n}\n"));
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("DEBUG: TarvoReaderJsn::readScenariofileJsn")), 1);
    // The expected text has a fixed 2, so the number logged must not depend on the cores of the
    // machine.
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("TarvoReader::readScenariofileJsn [2 threads]")), 1);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("### To read elements of scenario jsn file took")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("### To read elements of scenario jsn buffer took")), 1);
    // N1 holds three keys and P1 two, which makes the 5. The names Nx and vis match no element and
    // add nothing.
    QCOMPARE(log.consoleCount(QStringLiteral("[sec] for 5 properties")), 1);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("name not found, is no valid node or element: Nx")), 1);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("name not found, is no valid node or element: vis")), 1);
    // The value with a comma shifts the pieces: the piece of "w" holds no ":".
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("!!!!!!PROBLEM with valList: (\"b)\"\")")), 1);
    checkProperties(model.edges.at(QStringLiteral("P1")), {"v=(a=b)", "w=1"});
}

void TestTarvoReaderJsn::scenarioInvalidLines()
{
    // The fixture holds the topology and the scenario, split by a line "#@@#".
    QFile file(dataDir() + QStringLiteral("/bad/scenjsn/reader_broken.scen.jsn"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // The separator takes the line breaks on both sides with it, so neither part starts or ends
    // with a stray line. The size is checked next because at(1) would fail on a fixture without
    // the marker.
    const QStringList parts = QString::fromUtf8(file.readAll()).split(QStringLiteral("\n#@@#\n"));
    QCOMPARE(parts.size(), 2);
    NetData model;
    readGeomJsnText(model, parts.at(0));
    LogCapture log;
    readScenJsnText(model, parts.at(1));
    // The valid lines around the invalid ones still count: p and t arrive, while q does not.
    checkProperties(model.nodes.at(QStringLiteral("N7")), {"p=3", "t=9", "!q"});
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("!!!!!!!!!!!!! Problem with JSON at {")), 3);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Severe JSON problem! Input line invalid, ignored!")), 1);
    // one box after the file, not one a line
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Invalid input line(s) ignored! Check console for info!")), 1);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("name not found, is no valid node or element: Nx")), 1);
    // A lone comma wraps to an object without members: skipped, not invalid.
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("JSON line without element skipped: { }")), 1);
}

void TestTarvoReaderJsn::scenarioLaterLineWins()
{
    NetData model;
    readGeomJsnText(model, QString::fromUtf8(baseGeom));
    QString text;
    // Even i go to N1 and odd ones to N2, and the remainder by 7 picks the key. For k6 of N1 the
    // last even i with remainder 6 is 4990; 4997 is odd and belongs to N2. As the reader reports
    // two threads, this holds it to the line order.
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral(",\"N%1\": {\"k%2\": %3, \"p\": %3}\n").arg(1 + i % 2).arg(i % 7).arg(i);
    readScenJsnText(model, text);
    // the last lines of N1 and N2, and the last value of every key
    checkProperties(model.nodes.at(QStringLiteral("N1")), {"p=4998", "k0=4998", "k6=4990"});
    checkProperties(model.nodes.at(QStringLiteral("N2")), {"p=4999", "k1=4999", "k6=4997"});
}

// ---------------------------------------------------------------------------
// Gas percentages

void TestTarvoReaderJsn::gasParamLines_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QStringList>("expected"); // of N1
    QTest::addColumn<int>("invalid");
    QTest::addColumn<QString>("logged");

    // The logged column names a message expected exactly once; an empty text skips that check.
    QTest::newRow("leading comma") << ",\"N1\": {\"x_methane\": 0.9}" << QStringList{"x_methane=0.9"} << 0 << "";
    // Lines without a leading comma no longer parse once their quotes are
    // stripped; they are read as written instead of being lost.
    QTest::newRow("trailing comma removed") << "\"N1\": {\"x_ethane\": 0.1}," << QStringList{"x_ethane=0.1"} << 0 << "";
    QTest::newRow("plain layout") << "{\n\"N1\": {\"a\": 1},\n\"N2\": {\"a\": 2}\n}" << QStringList{"a=1"} << 0 << "";
    // The header opens the outer brace on its own line, so it is skipped as a whole and its unit
    // does not reach any node.
    QTest::newRow("header line skipped") << "{\"gaspar\": {\"unit\": \"x\"}\n,\"N1\": {\"a\": 1}"
                                         << QStringList{"a=1", "!unit"} << 0 << "";
    // Once the outer quotes are off, a line with a leading comma remains, which parses like the
    // first row.
    QTest::newRow("quoted whole line") << "\",\"N1\": {\"a\": 2}\"" << QStringList{"a=2"} << 0 << "";
    // Differs from the topology rules: $' and double quotes stay as they are. The commas in
    // parentheses still become "=".
    QTest::newRow("no unescape, no quote change") << ",\"N1\": {\"a\": \"a$'b\", \"b\": \"(x,y)\", \"c\": \"d\\\"e\"}"
                                                  << QStringList{"a=a$'b", "b=(x=y)", "c=d\"e"} << 0 << "";
    // Empty values are stored for any key, and compressor keeps its name instead of becoming
    // driven.
    QTest::newRow("empty values stored") << ",\"N1\": {\"zz\": \"\", \"compressor\": 1}"
                                         << QStringList{"zz=", "compressor=1", "!driven"} << 0 << "";
    // Percentages belong to nodes, so the reader looks there alone; P1 exists as an edge and is
    // still reported as not found.
    QTest::newRow("edges are no nodes") << ",\"P1\": {\"a\": 1}" << QStringList{"!a"} << 0
                                        << "name not found, is no valid node: P1";
    QTest::newRow("only quotes") << "\"\"" << QStringList() << 0 << "JSON line without element skipped: {}";
    // The comma leaves a blank behind, so the log shows "{ }", whereas a line of two quotes leaves
    // nothing and shows "{}".
    QTest::newRow("lone comma") << "," << QStringList() << 0 << "JSON line without element skipped: { }";
    QTest::newRow("invalid") << ",\"N1\": {\"a\": 1,}\n,\"N1\": {\"a\" 1}" << QStringList{"!a"} << 2 << "";
}

void TestTarvoReaderJsn::gasParamLines()
{
    QFETCH(QString, lines);
    QFETCH(QStringList, expected);
    QFETCH(int, invalid);
    QFETCH(QString, logged);
    QTemporaryDir dir;
    // This reader takes a path and opens the file itself, so the lines have to be on disk.
    const QString path = dir.filePath(QStringLiteral("net.gaspar.jsn"));
    QVERIFY(writeFile(path, lines.toUtf8()));
    NetData model;
    readGeomJsnText(model, QString::fromUtf8(baseGeom));
    LogCapture log;
    TarvoReader reader(&model, nullptr, nullptr, true, false, true, true);
    // The result is 1 for rows with invalid lines too; it says that the file was read, not that
    // its lines were good.
    QCOMPARE(reader.readGasParamsJsn(path), 1);
    checkProperties(model.nodes.at(QStringLiteral("N1")), expected);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("!!!!!!!!!!!!! Problem with JSON at {")), invalid);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Severe JSON problem")), 0); // no box here
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("Severe JSON problem")), 0);
    if (!logged.isEmpty())
        QCOMPARE(log.count(QtWarningMsg, logged) + log.count(QtDebugMsg, logged), 1);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("DEBUG: TarvoReader::readGasParamsJsn")), 1);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("TarvoReader::readGasParmsJsn [")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("### To read elements of gas parameter jsn buffer took")), 1);
}

// ---------------------------------------------------------------------------
// Gas file

void TestTarvoReaderJsn::gasLines_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QStringList>("sets"); // name:key=value;...
    QTest::addColumn<int>("wrongLines");
    QTest::addColumn<int>("invalid");

    QTest::newRow("member name") << "{\n\"G1\": {\"a\": 1, \"type\": \"t\"}\n,\"G2\": {\"b\": \"x\"}\n}"
                                 << QStringList{"G1:a=1;type=t", "G2:b=x"} << 0 << 0;
    // The name member, in any case, becomes the key of the set and is not kept as a property.
    QTest::newRow("name member replaces") << "\"G1\": {\"NAME\": \"G9\", \"a\": 1}" << QStringList{"G9:a=1;!name"}
                                          << 0 << 0;
    // The gas file has its own rules: $' becomes a double quote, commas in parentheses stay, and
    // compressor is not renamed.
    QTest::newRow("unescaped, quotes kept") << "\"G1\": {\"a\": \"a$'b\", \"b\": \"(x,y)\", \"compressor\": 2}"
                                            << QStringList{"G1:a=a\"b;b=(x,y);compressor=2"} << 0 << 0;
    // The second line replaces the whole set, so a is gone. Scenario lines for the same element
    // add up key by key instead.
    QTest::newRow("later line replaces") << "\"G1\": {\"a\": 1}\n,\"G1\": {\"b\": 2}"
                                         << QStringList{"G1:b=2;!a"} << 0 << 0;
    // The JSON is valid but the set has no name to be stored under, so this counts as a wrong line
    // and not as an invalid one.
    QTest::newRow("empty name") << "\"G1\": {\"name\": \"\", \"a\": 1}" << QStringList() << 1 << 0;
    QTest::newRow("empty key kept") << "\"G1\": {\"\": 1}" << QStringList{"G1:=1"} << 0 << 0;
    QTest::newRow("invalid lines") << "\"G1\": {\"a\": 1},\n\"G2\": {\"a\" 1}\n,\"G3\": {\"a\": 3}"
                                   << QStringList{"G3:a=3"} << 0 << 2;
}

void TestTarvoReaderJsn::gasLines()
{
    QFETCH(QString, lines);
    QFETCH(QStringList, sets);
    QFETCH(int, wrongLines);
    QFETCH(int, invalid);
    QByteArray bytes = lines.toUtf8();
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly | QIODevice::Text));
    NetData model;
    GasTable table;
    // Reading has to empty the table first. The size check below fails if this entry survives,
    // also in the row that yields no set at all.
    table[QStringLiteral("old")] = element();
    LogCapture log;
    TarvoReader reader(&model, &table, nullptr, true, false, true, true);
    QCOMPARE(reader.readGasJsn(&buffer), 0);
    QVERIFY(!buffer.isOpen());
    QCOMPARE(int(table.size()), sets.size());
    for (const QString &set : sets) {
        // The name ends at the first colon and the properties are split at semicolons, so a row
        // must not use these characters inside a name or a value.
        const QString name = set.section(QLatin1Char(':'), 0, 0);
        QVERIFY2(table.count(name), qPrintable(name));
        checkProperties(table.at(name), set.section(QLatin1Char(':'), 1).split(QLatin1Char(';')));
    }
    // A wrong line is logged twice, as information and as a warning, with different texts.
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("Warning: TarvoReader::readGasJsn(): wrong line: ")), wrongLines);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("TarvoReader::readGas(): wrong line:")), wrongLines);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("!!!!!!!!!!!!! Problem with JSON at {")), invalid);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("Severe JSON problem! Input invalid! Check console for info!")),
             invalid ? 1 : 0);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Warning: TarvoReader::readGasJsn(): no valid gas data")),
             sets.isEmpty() ? 1 : 0);
}

void TestTarvoReaderJsn::gasWithoutTable()
{
    QByteArray bytes("\"G1\": {\"a\": 1}\n");
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly | QIODevice::Text));
    NetData model;
    TarvoReader reader(&model, nullptr, nullptr, true, false, true, true);
    // Without a table there is nowhere to put the sets: the reader returns -1, in contrast to the
    // 0 of a normal read.
    QCOMPARE(reader.readGasJsn(&buffer), -1);
}

// ---------------------------------------------------------------------------
// The road through the files

void TestTarvoReaderJsn::wholeRoad()
{
    const QString geom = dataDir() + QStringLiteral("/readerjsn/net.geom");
    const QString scen = dataDir() + QStringLiteral("/readerjsn/scen/net.scen");
    const QString gas = dataDir() + QStringLiteral("/readerjsn/scen/gas.txt");
    NetData model;
    GasTable table;
    LogCapture log;
    TarvoReader reader(&model, &table, nullptr, true, false, true, true);
    // The spy has to be connected before the reading, since the signal is sent while
    // readTopoAndScen runs.
    QSignalSpy spy(&reader, &TarvoReader::readGlobalParameters);
    QCOMPARE(reader.readTopoAndScen(geom, scen, gas), 1);
    QCOMPARE(reader.readScenariofileByPath(TarvoReader::resultSubPath(scen)), 1);

    QCOMPARE(spy.count(), 1);
    // The path of the global parameters is the full scenario name plus ".cfg.jsn", whereas the
    // other companion files drop ".scen" first, as in net.fix.jsn.
    QCOMPARE(spy.at(0).at(0).toString(), dataDir() + QStringLiteral("/readerjsn/scen/net.scen.cfg.jsn"));
    // scenario, fixes, results, then gas percentages
    checkReaderFixtureModel(model, table);

    // The order of the console lines: "loaded" before each file's own lines.
    QStringList order;
    for (const QString &line : log.console) {
        for (const char *e : {"Fixes for scenario are loaded!", "Results for scenario are loaded!",
                              "Previously saved gas percentages etc. loaded!",
                              "### To read elements of scenario jsn buffer took",
                              "### To read elements of gas parameter jsn buffer took"})
            if (line.contains(QLatin1String(e)))
                order << QString::fromLatin1(e).left(12);
    }
    // Five files give five timing lines: scenario, fixes, results, gas percentages and, from the
    // second call, the results of the sub-networks. The last timing line belongs to that second
    // call, so the message on gas percentages comes after the timing line of its own file.
    QCOMPARE(order, QStringList({"### To read ", "Fixes for sc", "### To read ", "Results for ",
                                 "### To read ", "### To read ", "Previously s", "### To read "}));
    QCOMPARE(log.consoleCount(QStringLiteral("cannot read")), 0);
    QCOMPARE(log.consoleCount(QStringLiteral("Converting")), 0);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("name not found, is no valid node or element: S1|X")), 1);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("starting  readTopoAndScenJsn with \"") + geom), 1);
}

void TestTarvoReaderJsn::roadMissingFiles()
{
    QTemporaryDir dir;
    const QString geom = dir.filePath(QStringLiteral("net.geom"));
    const QString scen = dir.filePath(QStringLiteral("s/net.scen"));
    QVERIFY(writeNodeN1(geom, scen));
    NetData model;
    LogCapture log;
    TarvoReader reader(&model, nullptr, nullptr, true, false, true, true);
    QSignalSpy spy(&reader, &TarvoReader::readGlobalParameters);
    // Missing companion files are reported on the console but do not make the reading fail.
    QCOMPARE(reader.readTopoAndScen(geom, scen, QString()), 1);
    // The signal comes although no net.scen.cfg.jsn was written; it passes on a path and does not
    // promise that the file is there.
    QCOMPARE(spy.count(), 1);
    const QString base = QFileInfo(scen).absolutePath() + QStringLiteral("/net");
    QCOMPARE(log.consoleCount(QStringLiteral("There is no scenario fixes file ") + base + QStringLiteral(".fix.jsn")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("There is no scenario .res.jsn file ") + base + QStringLiteral(".res.jsn")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("Could not find .gaspar.jsn file ") + base + QStringLiteral(".gaspar.jsn")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("Usually this happens if gas percentages etc. were not computed before.")), 1);
    checkProperties(model.nodes.at(QStringLiteral("N1")), {"p=1"});

    // The result file of the sub-networks is missing too.
    QCOMPARE(reader.readScenariofileByPath(TarvoReader::resultSubPath(scen)), 0);
    QCOMPARE(log.consoleCount(QStringLiteral(" ==> reading scenario files: cannot read file ")
                              + QFileInfo(scen).path() + QStringLiteral("/net.res.sub.jsn")),
             1);

    // A missing scenario file: the geometry stays, no companion file is read.
    NetData other;
    LogCapture log2;
    TarvoReader reader2(&other, nullptr, nullptr, true, false, true, true);
    QSignalSpy spy2(&reader2, &TarvoReader::readGlobalParameters);
    // The topology alone is enough for 1, so the result does not tell whether the scenario was
    // read; the log does.
    QCOMPARE(reader2.readTopoAndScen(geom, dir.filePath(QStringLiteral("none.scen")), QString()), 1);
    QCOMPARE(spy2.count(), 0);
    QCOMPARE(other.nodes.size(), size_t(1));
    QCOMPARE(log2.count(QtInfoMsg, QStringLiteral("readScen: cannot read scen file ")
                                       + dir.filePath(QStringLiteral("none.scen.jsn"))),
             1);
    QCOMPARE(log2.consoleCount(QStringLiteral("fixes")), 0);
}

void TestTarvoReaderJsn::roadGasFallback()
{
    QTemporaryDir dir;
    const QString geom = dir.filePath(QStringLiteral("net.geom"));
    const QString scen = dir.filePath(QStringLiteral("net.scen"));
    QVERIFY(writeNodeN1(geom, scen));
    // There is no plain.txt.jsn beside it, so the JSON attempt fails and the text reader gets its
    // turn with the path as given.
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    QVERIFY(writeFile(plain, "name=G1, a=1\n"));

    NetData model;
    // The table is shared by the blocks on purpose: the one set from the first block must still be
    // there after the failed reading in the second.
    GasTable table;
    {
        LogCapture log;
        TarvoReader reader(&model, &table, nullptr, true, false, true, true);
        QCOMPARE(reader.readTopoAndScen(geom, scen, plain), 1);
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("readScen: cannot find or read JSON gas file, but could "
                                                      "read via readGas-function")),
                 1);
        QCOMPARE(table.size(), size_t(1));
    }
    {
        LogCapture log;
        const QString missing = dir.filePath(QStringLiteral("missing.txt"));
        TarvoReader reader(&model, &table, nullptr, true, false, true, true);
        QCOMPARE(reader.readTopoAndScen(geom, scen, missing), 1);
        QCOMPARE(log.count(QtInfoMsg, QStringLiteral("readScen: cannot find or read a gas file ") + missing
                                          + QStringLiteral(".jsn")),
                 1);
        QCOMPARE(table.size(), size_t(1)); // unchanged
    }
    // A JSON gas file that is there but cannot be read: the message says why.
    for (const UnreadableKind &k : unreadableKinds(true).mid(0, 2)) {
        LogCapture log;
        // The plain file of this name does not exist either, so the fallback fails too and the
        // final message is reached.
        const QString gas = dir.filePath(QStringLiteral("unreadable.txt"));
        QVERIFY(makeUnreadable(gas + QStringLiteral(".jsn"), k.name, 0));
        TarvoReader reader(&model, &table, nullptr, true, false, true, true);
        QCOMPARE(reader.readTopoAndScen(geom, scen, gas), 1);
        QVERIFY2(log.count(QtInfoMsg, QStringLiteral("readScen: cannot find or read a gas file ") + gas
                                          + QStringLiteral(".jsn (") + k.words) == 1,
                 qPrintable(k.name));
        // Both kinds use the same path, so the first one has to go before the second is made.
        QFile::remove(gas + QStringLiteral(".jsn"));
    }
    {
        // Without a gas table the plain reader reads nothing, which is reported.
        LogCapture log;
        TarvoReader reader(&model, nullptr, nullptr, true, false, true, true);
        QCOMPARE(reader.readTopoAndScen(geom, scen, plain), 1);
        QCOMPARE(log.count(QtInfoMsg, QStringLiteral("readScen: cannot find or read a gas file ")), 1);
    }
}

void TestTarvoReaderJsn::roadUnreadableGeometry()
{
    NetData model;
    LogCapture log;
    // The conversion is switched on so that its console line would appear if it ran; with the mode
    // off, the last check would prove nothing.
    BreskSetting bresk(QStringLiteral("on"));
    TarvoReader reader(&model, nullptr, nullptr, true, false, true, true);
    const QString missing = dataDir() + QStringLiteral("/readerjsn/none.geom");
    // The scenario exists, but without the topology there is nothing to apply it to, and 0 is
    // returned.
    QCOMPARE(reader.readTopoAndScen(missing, dataDir() + QStringLiteral("/readerjsn/scen/net.scen"), QString()), 0);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("readTopoAndScen: cannot read ") + missing + QStringLiteral(".jsn")), 1);
    QCOMPARE(model.nodes.size(), size_t(0));
    QCOMPARE(log.consoleCount(QStringLiteral("Converting")), 0); // nothing read, no conversion
}

// ---------------------------------------------------------------------------
// BRESK convention

void TestTarvoReaderJsn::bresk_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("withScenario");
    QTest::addColumn<bool>("converted");
    QTest::newRow("on") << "on" << true << true;
    // The setting is compared without regard to case, and a value other than "on" counts as off.
    QTest::newRow("ON") << "ON" << true << true;
    QTest::newRow("on, no scenario") << "on" << false << true;
    QTest::newRow("off") << "off" << true << false;
    QTest::newRow("other value") << "yes" << true << false;
}

void TestTarvoReaderJsn::bresk()
{
    QFETCH(QString, setting);
    QFETCH(bool, withScenario);
    QFETCH(bool, converted);
    QTemporaryDir dir;
    const QString geom = dir.filePath(QStringLiteral("net.geom"));
    const QString scen = dir.filePath(QStringLiteral("s/net.scen"));
    // Each property tests one condition: tset has its companion in another case, H has a companion
    // but is neither pressure nor temperature, pmin is a pressure without a companion, and t of P1
    // has one but holds no number.
    QVERIFY(writeFile(geom + QStringLiteral(".jsn"),
                      "\"N1\": {\"obj_type\": \"n\", \"pset\": 5, \"pset.source\": \"user\", \"tset\": 20, "
                      "\"tset.SOURCE\": \"x\", \"H\": 7, \"H.source\": \"x\", \"pmin\": 5}\n"
                      ",\"P1\": {\"obj_type\": \"p\", \"node1\": \"N1\", \"node2\": \"N1\", \"t\": \"(1)\", "
                      "\"t.source\": \"x\"}\n"));
    QVERIFY(writeFile(scen + QStringLiteral(".jsn"), "\"N1\": {\"p\": 60, \"p.source\": \"x\", \"q\": 3}\n"));
    // Gives pset once more, unconverted, so that the test can tell which step comes last.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("s/net.res.sub.jsn")), "\"N1\": {\"pset\": 5}\n"));

    BreskSetting bresk(setting);
    NetData model;
    LogCapture log;
    readWorkspace(model, geom, withScenario ? scen : QString(), true);
    const element &n1 = model.nodes.at(QStringLiteral("N1"));
    QCOMPARE(log.consoleCount(QStringLiteral("Converting FROM bresk data now ...")), converted ? 1 : 0);
    // Keys with a ".source" companion and the default unit bar or K only.
    if (converted) {
        // Degrees Celsius become kelvin: 20 + 273.15 = 293.15. The companion tset.SOURCE is found
        // in spite of its capitals.
        QCOMPARE(n1.at(QStringLiteral("tset")), QStringLiteral("293.15"));
        if (withScenario) {
            // The gauge pressure becomes an absolute one by adding one atmosphere: 60 + 1.01325 =
            // 61.01325. The value comes from the scenario, so the conversion runs after that file
            // is read.
            QCOMPARE(n1.at(QStringLiteral("p")), QStringLiteral("61.01325"));
            // the result file of the sub-networks is read afterwards: not converted
            QCOMPARE(n1.at(QStringLiteral("pset")), QStringLiteral("5"));
        } else {
            // Without a scenario no result file follows, so the converted value stays visible: 5 +
            // 1.01325 = 6.01325.
            QCOMPARE(n1.at(QStringLiteral("pset")), QStringLiteral("6.01325"));
        }
    } else {
        QCOMPARE(n1.at(QStringLiteral("tset")), QStringLiteral("20"));
        QCOMPARE(n1.at(QStringLiteral("pset")), QStringLiteral("5"));
        if (withScenario)
            QCOMPARE(n1.at(QStringLiteral("p")), QStringLiteral("60"));
    }
    QCOMPARE(n1.at(QStringLiteral("H")), QStringLiteral("7"));    // no pressure or temperature
    QCOMPARE(n1.at(QStringLiteral("pmin")), QStringLiteral("5")); // no companion
    if (withScenario)
        QCOMPARE(n1.at(QStringLiteral("q")), QStringLiteral("3"));
    // The text is no plain number, so it stays as it is with the conversion on as well as off.
    QCOMPARE(model.edges.at(QStringLiteral("P1")).at(QStringLiteral("t")), QStringLiteral("(1)"));
}

// ---------------------------------------------------------------------------
// Equivalence with the text flavour

void TestTarvoReaderJsn::generatedEquivalence()
{
    const QString generator = QStringLiteral(TARVO_BINARY_DIR "/bench/gen_workspace");
    QVERIFY2(QFileInfo::exists(generator), "the benchmark generator is built with the project");
    QTemporaryDir dir;
    QProcess gen;
    // The format "both" writes the same network as text and as JSON lines, which is what makes the
    // two models comparable.
    gen.start(generator, {QStringLiteral("--elements"), QStringLiteral("3000"), QStringLiteral("--values"),
                          QStringLiteral("12"), QStringLiteral("--format"), QStringLiteral("both"), dir.path()});
    // Waits up to 60 seconds. It also gives false if the program could not be started, so the exit
    // code is read from a process that has really ended.
    QVERIFY(gen.waitForFinished(60000));
    QCOMPARE(gen.exitCode(), 0);
    const QString geom = dir.filePath(QStringLiteral("grid/grid.geom"));
    const QString scen = dir.filePath(QStringLiteral("grid/base/base.scen"));
    // The text reader takes the path as it is and the JSON reader adds ".jsn"; without this check
    // a generator that skipped the JSON files would show up as a less clear failure.
    QVERIFY(QFileInfo::exists(geom + QStringLiteral(".jsn")));

    NetData text;
    NetData json;
    {
        LogCapture log;
        readWorkspace(text, geom, scen, false);
        readWorkspace(json, geom, scen, true);
        QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Problem with JSON")), 0);
        QCOMPARE(log.consoleCount(QStringLiteral("not known")), 0);
    }
    // The 3000 elements split evenly into nodes and edges. Fixed sizes are needed because two
    // empty models would also be equal.
    QCOMPARE(text.nodes.size(), size_t(1500));
    QCOMPARE(text.edges.size(), size_t(1500));
    const QStringList differences = modelDifferences(text, json);
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
    // every kind of file arrived
    checkProperties(text.nodes.at(QStringLiteral("N0000000")), {"gasmix=north"});
    // The comparison would pass if both flavours missed the same file. These keys have to be
    // present, so a companion file that was silently skipped is noticed.
    QVERIFY(findPtr(json.nodes.at(QStringLiteral("N0000000")), QStringLiteral("pset")));
    QVERIFY(findPtr(json.nodes.at(QStringLiteral("N0000001")), QStringLiteral("x_methane")));
    QVERIFY(findPtr(json.nodes.at(QStringLiteral("N0000001")), QStringLiteral("vel")));
}

void TestTarvoReaderJsn::demoWorkspace()
{
    const QString scen = QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1/scen1/scen1.scen");
    // The ending of the path chooses the flavour: ".scen" gives a text workspace and ".scen.jsn" a
    // JSON one.
    TarvoWorkspace textWs = TarvoWorkspace::fromScenFile(scen);
    TarvoWorkspace jsonWs = TarvoWorkspace::fromScenFile(scen + QStringLiteral(".jsn"));
    // Both cases are used through their pointers below, so a demo that was not found has to stop
    // the test here.
    QVERIFY(textWs.currentCase && jsonWs.currentCase);
    QVERIFY(textWs.textFormat);
    QVERIFY(!jsonWs.textFormat);
    // The workspace gives the path without ".jsn" in either flavour, which is the form the reader
    // expects.
    QCOMPARE(jsonWs.currentCase->geomFilePath(), textWs.currentCase->geomFilePath());

    NetData text;
    NetData json;
    LogCapture log;
    readWorkspace(text, textWs.currentCase->geomFilePath(), textWs.currentCase->scenarioFilePath(), false);
    readWorkspace(json, jsonWs.currentCase->geomFilePath(), jsonWs.currentCase->scenarioFilePath(),
                  !jsonWs.textFormat);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Problem with JSON")), 0);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("Severe JSON")), 0);
    // The sizes are those of the demo in the source tree; a change to the example has to be
    // followed here.
    QCOMPARE(json.nodes.size(), size_t(49));
    QCOMPARE(json.edges.size(), size_t(47));
    QCOMPARE(json.assembledSubnets.size(), size_t(1));
    QCOMPARE(json.tBoxes.size(), size_t(2));
    const QStringList differences = modelDifferences(text, json);
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
    // Spot checks against fixed values, because modelDifferences shows that the flavours agree but
    // not that they are right.
    checkProperties(json.nodes.at(QStringLiteral("Entry_W")),
                    {"type=n", "x=0", "y=20000", "pset=68", "p=68", "x_methane=0.9382", "gasmix=north"});
    // Texts of violated bounds, with and without parentheses.
    checkProperties(json.edges.at(QStringLiteral("C_main")), {"CB_info=(prat < pratmin;rev < revmin;)"});
    checkProperties(json.nodes.at(QStringLiteral("City2")), {"CB_info=p < pmin;t < tmin"});
}

// Runs without a GUI application, so the tests need no display. The moc file has to be included
// after the class, because a Q_OBJECT class in a source file has no header from which its meta
// code would be built.
QTEST_GUILESS_MAIN(TestTarvoReaderJsn)
#include "tst_tarvoreaderjsn.moc"
