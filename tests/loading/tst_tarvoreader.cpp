// The text network reader: field rules of topology, scenario-like and gas
// files, the road through the companion files with its console lines, broken
// inputs, and the demo workspace.

#include "elementfixtures.h"
#include "logcapture.h"
#include "model/keys.h"
#include "model/netdata.h"
#include "readerfixture.h"
#include "services/fileaccess.h"
#include "testfiles.h"
#include "loading/netlistreader.h"
#include "loading/openworkspace.h"
#include "loading/tarvocase.h"
#include "loading/tarvoreader.h"
#include "loading/tarvoscenario.h"
#include "loading/tarvoworkspace.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <algorithm>
#include <map>

namespace {

QString dataDir()
{
    return QStringLiteral(TARVO_TEST_DATA);
}

// Feeds topology text to the reader from memory, so there is no file and no companion. The reader
// has to close the device itself, which the last check holds it to. A failed QVERIFY leaves this
// helper but not the calling test, which goes on with whatever the model holds by then.
void readGeomText(NetData &model, const QString &text, const QString &incTypes = QString(),
                  const QString &incProps = QString())
{
    QByteArray bytes = text.toUtf8();
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly | QIODevice::Text));
    TarvoReader reader(&model, nullptr);
    reader.readGeom(&buffer, incTypes, incProps);
    QVERIFY(!buffer.isOpen());
}

// Applies scenario text to a model that is already filled. The text is taken by value because
// QTextStream needs a pointer to a string it may change, and the copy lives as long as the stream.
void readScenText(NetData &model, QString text)
{
    QTextStream stream(&text, QIODevice::ReadOnly);
    TarvoReader reader(&model, nullptr);
    QCOMPARE(reader.readScenariofile(&stream), 1);
}

// Base network of the scenario tests.
const char *const baseGeom = "n, name=N1, x=1, y=2\n"
                             "n, name=N2\n"
                             "p, name=P1, node1=N1, node2=N2, x=3\n"
                             "tBox, name=B1\n"
                             "sub, name=S1\n";

// The bytes of a literal, NUL bytes included.
template <size_t N>
QByteArray bytes(const char (&text)[N])
{
    // N counts the terminating NUL of the literal, so N - 1 is the length of the content. A
    // QByteArray built from the pointer alone would end at the first NUL inside the text: "a\0b"
    // has N = 4 and gives 3 bytes here, not 1.
    return QByteArray(text, int(N - 1));
}

// Writes the properties as key=value in the iteration order of the element. Tests that compare the
// whole list therefore also notice a property too many, and their expected lists must follow that
// order, with an empty key in front.
QStringList propertyList(const element &ele)
{
    QStringList out;
    for (const auto &p : ele)
        out << p.first + QLatin1Char('=') + p.second;
    return out;
}

} // namespace

// Qt Test runs the private slots in turn and takes the rows for a slot from the slot of the same
// name with _data at its end. The tests share no members: each one builds its own model, reader
// and log capture, so that a test can be run alone. A new test has to keep to that.
class TestTarvoReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void stripQuotesRule_data();
    void stripQuotesRule();
    void propertyFieldSplit_data();
    void propertyFieldSplit();
    void insertUniquePropertyRefusesKnownKey();

    void geomLines_data();
    void geomLines();
    void geomLaterLineReplaces();
    void geomIncludePatterns();
    void geomCrLf();
    void keysShareOneText();

    void scenarioLines_data();
    void scenarioLines();
    void scenarioCounterAndLog();
    void unusableLinesCounted_data();
    void unusableLinesCounted();
    void scenarioLaterLineWins();
    void isScenarioProperty_data();
    void isScenarioProperty();

    void gasLines_data();
    void gasLines();
    void gasWithoutTable();

    void companionPaths_data();
    void companionPaths();
    void wholeRoad();
    void roadWithoutCompanions();
    void roadEmptyPaths();
    void unreadableFiles();

    void brokenGeometry();
    void brokenScenario();
    void brokenGas();
    void findingsNameTheirPlace_data();
    void findingsNameTheirPlace();
    void encodings_data();
    void encodings();
    void strayBytesCostTheirLines_data();
    void strayBytesCostTheirLines();
    void duplicateNamesTold_data();
    void duplicateNamesTold();
    void longLinesQuotedBounded_data();
    void longLinesQuotedBounded();
    void secondEqualsToldByEveryLineReader_data();
    void secondEqualsToldByEveryLineReader();

    void demoWorkspace();
};

// Qt Test runs this slot first and skips the tests when it fails, so a wrong locale shows up as
// one clear failure here instead of many odd ones about names with umlauts.
void TestTarvoReader::initTestCase()
{
    // The readers decode in the locale's encoding.
    QCOMPARE(qgetenv("LC_ALL"), QByteArray("C.UTF-8"));
}

// ---------------------------------------------------------------------------

void TestTarvoReader::stripQuotesRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "abc" << "abc";
    QTest::newRow("trimmed") << "  abc \t" << "abc";
    QTest::newRow("double quotes") << "\"abc\"" << "abc";
    QTest::newRow("single quotes") << "'abc'" << "abc";
    // The two ends are treated independently: a double quote in front and a single quote at the
    // end are both removed, and the next row shows that one end alone is enough.
    QTest::newRow("mixed ends") << "\"abc'" << "abc";
    QTest::newRow("leading only") << "\"abc" << "abc";
    // The one character is both the first and the last. It may be removed once only; the result is
    // empty.
    QTest::newRow("one quote") << "\"" << "";
    // The order is trim first, then remove the quotes. Blanks inside the quotes come to light only
    // after the trimming and so they stay. The topology reader trims once more, the scenario
    // reader does not.
    QTest::newRow("not trimmed again") << "\" abc \"" << " abc ";
    // At most one quote goes from each end, so the text is not stripped down to abc.
    QTest::newRow("one per end") << "\"\"abc\"\"" << "\"abc\"";
    QTest::newRow("inner kept") << "a\"b" << "a\"b";
    QTest::newRow("empty") << "" << "";
}

// The rule exists in two forms, one that returns a narrowed view and one that changes a string in
// place. Both must agree on each row, so the same text goes through both.
void TestTarvoReader::stripQuotesRule()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(stripQuotes(QStringView(text)).toString(), expected);
    QString inPlace = text;
    stripQuotes(inPlace);
    QCOMPARE(inPlace, expected);
}

void TestTarvoReader::propertyFieldSplit_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("keyProtected");
    QTest::newRow("simple") << "a=b" << true << "a" << "b" << false;
    QTest::newRow("empty value") << "a=" << true << "a" << "" << false;
    // A second "=" outside parentheses makes the whole field unusable; the split does not settle
    // for the first sign and keep the rest as value.
    QTest::newRow("two signs") << "a=b=c" << false << "" << "" << false;
    QTest::newRow("no sign") << "abc" << false << "" << "" << false;
    QTest::newRow("protected value") << "curve=f(a=1)" << true << "curve" << "f(a=1)" << false;
    // An opening parenthesis without a closing one protects up to the end of the field, so the "="
    // after it does not count as a second sign.
    QTest::newRow("unclosed") << "curve=f(a=1" << true << "curve" << "f(a=1" << false;
    // The first ")" ends the protection, however many were opened. In c=f((a)=1) the text is
    // protected up to the ")" after a, so the next "=" counts as the second sign and the field is
    // refused.
    QTest::newRow("no nesting count") << "c=f((a)=1)" << false << "" << "" << false;
    // Here the first "=" lies inside the parentheses and the split happens at the one behind them.
    // The flag tells the caller that the key itself holds a protected "=", which the readers then
    // store as a comma: f(a,1).
    QTest::newRow("protected key") << "f(a=1)=2" << true << "f(a=1)" << "2" << true;
}

void TestTarvoReader::propertyFieldSplit()
{
    QFETCH(QString, field);
    QFETCH(bool, ok);
    // These are views that own no text. They are turned into strings below while field, the text
    // they were cut from, is still alive.
    QStringView key, value;
    bool keyProtected = false;
    QCOMPARE(splitPropertyField(field, key, value, keyProtected), ok);
    // For a refused field the contents of key, value and flag are not checked; the empty columns
    // in those rows are mere fillers.
    if (!ok)
        return;
    QTEST(key.toString(), "key");
    QTEST(value.toString(), "value");
    QTEST(keyProtected, "keyProtected");
}

// Unlike the field rules of the topology, where a later field replaces an earlier one, this
// insertion throws on a key that is already there. The gas reader's refusal of a line with a
// repeated key is the matching rule at file level. Both overloads, key with value and pair, are
// held to it.
void TestTarvoReader::insertUniquePropertyRefusesKnownKey()
{
    element ele;
    insertUniqueProperty(ele, QStringLiteral("pressure"), QStringLiteral("1"));
    insertUniqueProperty(ele, std::make_pair(QStringLiteral("x"), QStringLiteral("2")));
    QCOMPARE(ele.value(QStringLiteral("pressure")), QStringLiteral("1"));
    QCOMPARE(ele.value(QStringLiteral("x")), QStringLiteral("2"));
    // Another letter case names the same key: refused, the value stays.
    QVERIFY_EXCEPTION_THROWN(insertUniqueProperty(ele, QStringLiteral("PRESSURE"), QStringLiteral("9")),
                             element_insert_exception);
    QVERIFY_EXCEPTION_THROWN(insertUniqueProperty(ele, std::make_pair(QStringLiteral("X"), QStringLiteral("9"))),
                             element_insert_exception);
    // A refused insertion must leave the element as it was, with neither a third entry nor a
    // changed value.
    QCOMPARE(ele.size(), size_t(2));
    QCOMPARE(ele.value(QStringLiteral("pressure")), QStringLiteral("1"));
    QCOMPARE(ele.value(QStringLiteral("x")), QStringLiteral("2"));
}

// ---------------------------------------------------------------------------
// Topology

void TestTarvoReader::geomLines_data()
{
    // Each row is read into an empty model. In the expected lists an entry key=value has to be
    // held by the element, and an entry that begins with "!" names a key it must not hold.
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container"); // empty: the element must not exist
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("console");

    // The first field gives the type, and the type decides the container. The reader adds type and
    // vis=AUTO by itself; neither stands in the line as a key.
    QTest::newRow("edge") << "p, name=P1, node1=N1, node2=N2" << "P1" << "edges"
                          << QStringList{"type=p", "vis=AUTO", "node1=N1", "node2=N2"} << "";
    QTest::newRow("node") << "n, name=N1, x=10, y=2.5" << "N1" << "nodes"
                          << QStringList{"type=n", "x=10", "y=2.5"} << "";
    QTest::newRow("box") << "tBox, name=B1, x=1" << "B1" << "tBoxes" << QStringList{"type=tBox"} << "";
    QTest::newRow("sub-network") << "sub, name=S1" << "S1" << "assembledSubnets"
                                 << QStringList{"type=sub"} << "";
    QTest::newRow("vis replaced") << "p, name=A, vis=ON" << "A" << "edges" << QStringList{"vis=ON"}
                                  << "";
    // The key compressor is stored under the name driven, in the topology as well as in the
    // scenario, where the key is found in any letter case.
    QTest::newRow("compressor key") << "p, name=A, compressor=C1" << "A" << "edges"
                                    << QStringList{"driven=C1", "!compressor"} << "";
    QTest::newRow("protected value") << "p, name=A, curve=x(a=1)" << "A" << "edges"
                                     << QStringList{"curve=x(a=1)"} << "";
    // The line is cut at commas before parentheses are looked at; they protect an "=" but no
    // comma. So a(1,2) falls into the field curve=a(1 and the field 2), and the second has no "="
    // and is dropped.
    QTest::newRow("comma cuts") << "p, name=A, curve=a(1,2)" << "A" << "edges"
                                << QStringList{"curve=a(1", "!2"} << "";
    // The "=" inside the key's parentheses is stored as a comma, so the key is f(a,1). Code that
    // looks for such a property has to use that spelling.
    QTest::newRow("protected key") << "p, name=A, f(a=1)=2" << "A" << "edges"
                                   << QStringList{"f(a,1)=2"} << "";
    // One quote is taken from each end of "ab"c", and the double quote left inside becomes a
    // single one: ab'c. The scenario reader leaves such an inner quote as it is.
    QTest::newRow("inner quote") << "p, name=A, label=\"ab\"c\"" << "A" << "edges"
                                 << QStringList{"label=ab'c"} << "";
    // Three quotes lose one at each end. The one that is left makes up the whole value and stays a
    // double quote, unlike the inner quote of the row above.
    QTest::newRow("short value keeps quote") << "p, name=A, q=\"\"\"" << "A" << "edges"
                                             << QStringList{"q=\""} << "";
    QTest::newRow("empty value") << "p, name=A, a=" << "A" << "edges" << QStringList{"a="} << "";
    // A field with two signs and a field with none both vanish without harm to the line. The "!"
    // alone checks that no empty key was stored in their place.
    QTest::newRow("ignored fields") << "p, name=A, a=b=c, noval" << "A" << "edges"
                                    << QStringList{"!a", "!noval", "!"} << "";
    // The network check reports and removes an empty key later.
    QTest::newRow("empty key kept") << "p, name=A, =5" << "A" << "edges" << QStringList{"=5"} << "";
    QTest::newRow("key of quotes only") << "p, name=A, ''=6" << "A" << "edges" << QStringList{"=6"}
                                        << "";
    // After the quotes are removed, name and value are trimmed again, so ' A ' becomes A and " 5 "
    // becomes 5. Without the second trim the element would be stored under a name with blanks
    // around it.
    QTest::newRow("trimmed twice") << "  p ,  name = ' A ' ,  x = \" 5 \" " << "A" << "edges"
                                   << QStringList{"type=p", "x=5"} << "";
    QTest::newRow("quoted type") << "\"n\", name=N1" << "N1" << "nodes" << QStringList{"type=n"}
                                 << "";
    // The type in field 0 is only a first value. A later type=n overrides it before the container
    // is chosen, so the element lands among the nodes although the line begins with p.
    QTest::newRow("type field wins") << "p, name=A, type=n" << "A" << "nodes"
                                     << QStringList{"type=n"} << "";
    // Keys are compared without regard to letter case, so X=2 replaces the value of x instead of
    // adding a second property.
    QTest::newRow("later field wins") << "p, name=A, x=1, X=2" << "A" << "edges"
                                      << QStringList{"x=2"} << "";
    QTest::newRow("comment #") << "# p, name=A" << "A" << "" << QStringList() << "";
    QTest::newRow("comment *") << "  * p, name=A" << "A" << "" << QStringList() << "";
    // A line without type and properties is named in the log.
    QTest::newRow("one field") << "p,,, " << "" << "" << QStringList()
                               << "ERROR: Line holds no element! Line will be ignored: p,,,";
    // An empty field 0 is thrown away, so name=A moves to the front and is taken as the only
    // field. Nothing is left that could serve as type and properties.
    QTest::newRow("empty field 0 dropped") << ", name=A" << "A" << "" << QStringList()
                                           << "ERROR: Line holds no element! Line will be ignored: , name=A";
    QTest::newRow("unknown type") << "zz, name=Z1, x=1" << "Z1" << "" << QStringList()
                                  << "ERROR: Type zz of element Z1 not known! Element will be ignored!";
    // The type p is known here; the missing name alone brings the message. The two blanks in the
    // expected text are right, since the empty name stands between them.
    QTest::newRow("no name") << "p, x=1" << "" << "" << QStringList()
                             << "ERROR: Type p of element  not known! Element will be ignored!";
}

void TestTarvoReader::geomLines()
{
    QFETCH(QString, lines);
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QStringList, expected);
    QFETCH(QString, console);

    NetData model;
    LogCapture log;
    readGeomText(model, lines);
    // The search gives back a pair: the type, by which the container is checked below, and the
    // element, which is null when the name is unknown.
    const auto found = model.findElement(name);
    if (container.isEmpty()) {
        // Rows without a name have nothing to search for, so for them the empty containers alone
        // are the proof that the line created no element.
        QVERIFY(!found.second || name.isEmpty());
        QCOMPARE(model.nodes.size() + model.edges.size() + model.tBoxes.size()
                     + model.assembledSubnets.size(),
                 size_t(0));
    } else {
        QVERIFY2(found.second, qPrintable(name));
        QCOMPARE(model.containerByType.at(found.first), containerNamed(model, container));
        checkProperties(*found.second, expected);
    }
    // A row without an expected message demands that no error is told at all, so a rule that drops
    // fields quietly cannot start to report them unnoticed.
    if (console.isEmpty())
        QCOMPARE(log.consoleCount(QStringLiteral("ERROR")), 0);
    else
        QCOMPARE(log.consoleCount(console), 1);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("### To read elements of geom file took")), 1);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("### To read elements of geom buffer took")), 1);
}

// A second line of the same name takes the place of the whole element; the two are not merged.
// From x=1, k=old and then y=2 only y=2 is left, together with the name as the later line spells
// it. The search with "A" still finds it, since names ignore letter case.
void TestTarvoReader::geomLaterLineReplaces()
{
    NetData model;
    readGeomText(model, QStringLiteral("n, name=A, x=1, k=old\nn, name=a, y=2\n"));
    QCOMPARE(model.nodes.size(), size_t(1));
    const element &a = model.nodes.at(QStringLiteral("A"));
    checkProperties(a, {"y=2", "!x", "!k", "name=a"});
}

// The first pattern chooses elements by type, the second chooses properties by key, and both
// ignore letter case: ^N$ matches the type n and ^X the key x. H is dropped. The type and vis stay
// although the second pattern names neither, and P1 is left out because its type p does not match.
void TestTarvoReader::geomIncludePatterns()
{
    NetData model;
    readGeomText(model,
                 QStringLiteral("n, name=N1, x=1, H=5\np, name=P1, node1=N1, node2=N1, x=2\n"),
                 QStringLiteral("^N$"), QStringLiteral("name|^X"));
    QCOMPARE(model.nodes.size(), size_t(1));
    QCOMPARE(model.edges.size(), size_t(0));
    QCOMPARE(propertyList(model.nodes.at(QStringLiteral("N1"))),
             (QStringList{"name=N1", "type=n", "vis=AUTO", "x=1"}));
}

// A carriage return left at the end of a line would become part of its last value, here x, so the
// values are compared exactly.
void TestTarvoReader::geomCrLf()
{
    NetData model;
    readGeomText(model, QStringLiteral("n, name=N1, x=1\r\nn, name=N2, x=2\r\n"));
    QCOMPARE(model.nodes.at(QStringLiteral("N1")).at(QStringLiteral("x")), QStringLiteral("1"));
    QCOMPARE(model.nodes.at(QStringLiteral("N2")).at(QStringLiteral("x")), QStringLiteral("2"));
}

// A key repeated over many elements costs a pointer: the topology and the
// scenario readers store texts of the process-wide key pool, one text for
// the elements that one worker read.
void TestTarvoReader::keysShareOneText()
{
    NetData model;
    readGeomText(model, QStringLiteral("n, name=N1, geoKey17=1\nn, name=N2, geoKey17=2\n"));
    readScenText(model, QStringLiteral("name=N1, scenKey17=1\nname=N2, scenKey17=2\n"));
    for (const char *key : {"geoKey17", "scenKey17"}) {
        // Null for the first element of a key, whose text is then kept for the comparison with the
        // second. Equal addresses prove that both elements share one buffer; equal contents would
        // not.
        const QChar *text = nullptr;
        for (const char *name : {"N1", "N2"}) {
            const element &ele = model.nodes.at(QString::fromLatin1(name));
            const auto it = ele.find(QString::fromLatin1(key));
            QVERIFY2(it != ele.end(), key);
            QVERIFY2(isPooledKey(it->first), qPrintable(QStringLiteral("%1 of %2").arg(key, name)));
            // Two short lines are one range, read by one worker.
            if (text)
                QVERIFY2(it->first.constData() == text, key);
            text = it->first.constData();
        }
    }
}

// ---------------------------------------------------------------------------
// Scenario-like files

void TestTarvoReader::scenarioLines_data()
{
    // The rows are applied to the small base network, in which N1 already has x=1. A scenario
    // changes elements that exist, so the names must come from that network.
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("value") << "name=N1, p=5" << "N1" << QStringList{"p=5"};
    // X=7 overwrites the x from the topology. The property is found in any letter case, so no
    // second key appears beside it.
    QTest::newRow("existing key, other case") << "name=N1, X=7" << "N1" << QStringList{"x=7"};
    QTest::newRow("element name any case") << "NAME=n1, p=5" << "N1" << QStringList{"p=5"};
    QTest::newRow("quoted name, blanks") << " name = 'N1' , p=5" << "N1" << QStringList{"p=5"};
    // Only the leading name field is this lenient: empty parts between the signs are dropped
    // there. In the fields after it, a second "=" outside parentheses makes the field unusable.
    QTest::newRow("empty parts of field 0") << "name==N1, p=5" << "N1" << QStringList{"p=5"};
    QTest::newRow("edge") << "name=P1, q=1" << "P1" << QStringList{"q=1"};
    QTest::newRow("box") << "name=B1, q=1" << "B1" << QStringList{"q=1"};
    QTest::newRow("sub-network") << "name=S1, q=1" << "S1" << QStringList{"q=1"};
    // The element is chosen by the first field. A later name or type is ignored, so a scenario can
    // neither rename an element nor move it to another container.
    QTest::newRow("name and type ignored") << "name=N1, name=N2, type=g" << "N1"
                                           << QStringList{"name=N1", "type=n"};
    QTest::newRow("compressor") << "name=P1, COMPRESSOR=C1" << "P1"
                                << QStringList{"driven=C1", "!compressor"};
    // An empty value is kept only for a scenario property. For other keys the field is skipped:
    // foo does not appear, and in the next row x keeps its 1. The two rows after that show the
    // kept ones, qset by its type's catalogue and foo.comment by its ending.
    QTest::newRow("empty non-scenario value") << "name=N1, foo=" << "N1" << QStringList{"!foo"};
    QTest::newRow("empty value clears nothing") << "name=N1, x=" << "N1" << QStringList{"x=1"};
    QTest::newRow("empty scenario value") << "name=N1, qset=" << "N1" << QStringList{"qset="};
    QTest::newRow("empty comment value") << "name=N1, foo.comment=" << "N1"
                                         << QStringList{"foo.comment="};
    QTest::newRow("quotes stay inside") << "name=N1, s=a\"b" << "N1" << QStringList{"s=a\"b"};
    // The scenario reader does not trim again after removing the quotes, so the blanks stay. The
    // topology reader would have stored "a b".
    QTest::newRow("not trimmed beyond quotes") << "name=N1, s=\" a b \"" << "N1"
                                               << QStringList{"s= a b "};
    QTest::newRow("protected value") << "name=N1, curve=x(a=1)" << "N1"
                                     << QStringList{"curve=x(a=1)"};
    QTest::newRow("protected key") << "name=N1, f(a=1)=2" << "N1" << QStringList{"f(a,1)=2"};
    QTest::newRow("comment marker is no marker") << "# name=N1, p=5" << "N1" << QStringList{"!p"};
    QTest::newRow("one field") << "name=N1" << "N1" << QStringList{"!p"};
    QTest::newRow("empty key kept") << "name=N1, =5" << "N1" << QStringList{"=5"};
    QTest::newRow("crlf") << "name=N1, p=5\r\nname=N2, p=6\r\n" << "N2" << QStringList{"p=6"};
    // Lines for the same element are merged, key by key, with the later value winning. A topology
    // line would have replaced the element as a whole.
    QTest::newRow("two lines") << "name=N1, a=1, b=1\nname=N1, b=2, c=2" << "N1"
                               << QStringList{"a=1", "b=2", "c=2"};
}

void TestTarvoReader::scenarioLines()
{
    QFETCH(QString, lines);
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    NetData model;
    readGeomText(model, QString::fromLatin1(baseGeom));
    readScenText(model, lines);
    const element *ele = model.getElement(name);
    QVERIFY(ele);
    checkProperties(*ele, expected);
    // A scenario, whatever it names, must not add elements, so the sizes have to be those of the
    // base network.
    QCOMPARE(model.nodes.size(), size_t(2)); // nothing created
    QCOMPARE(model.edges.size(), size_t(1));
}

// The count in the console line is not the number of fields after the leading names (there are
// seven), nor the number of values stored (only e=1 reaches an element). The test pins the figure
// 5, so a change in the way of counting shows here.
void TestTarvoReader::scenarioCounterAndLog()
{
    NetData model;
    readGeomText(model, QString::fromLatin1(baseGeom));
    LogCapture log;
    readScenText(model, QStringLiteral("name=N1, name=N2, type=g\n"
                                       "name=Nx, p=1, q=2\n"
                                       "name=N1, a, b=c=d, e=1\n"));
    QCOMPARE(log.consoleCount(QStringLiteral("### To read elements of scenario buffer took ")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("s for 5 properties")), 1);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("name not found, is no valid node or element: Nx")), 1);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("TarvoReader::readScenariofile [2 threads]")), 1);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("### To read elements of scenario file took")), 1);
    QVERIFY(!model.getElement(QStringLiteral("Nx")));
}

// Each reader counts, per file, the lines it could not use; blank lines,
// comments and the braces of a JSON-lines file are no such lines.
void TestTarvoReader::unusableLinesCounted_data()
{
    QTest::addColumn<bool>("json");
    QTest::addColumn<QByteArray>("geom");
    QTest::addColumn<QByteArray>("scen");
    QTest::addColumn<int>("geomUnusable");
    QTest::addColumn<int>("scenUnusable");

    const QByteArray geom = "n, name=N1\nn, name=N2\np, name=P1, node1=N1, node2=N2\n";
    const QByteArray geomJsn = "{\n\"N1\": {\"obj_type\": \"n\"}\n,\"N2\": {\"obj_type\": \"n\"}\n}\n";
    QTest::newRow("clean text") << false << geom + "\n# note\n* note\n" << QByteArray("# s\n\nname=N1, p=1\n")
                                << 0 << 0;
    // Three lines count: "just words" has no fields to make an element of, zz is no known type,
    // and the last line has no name. The lines of the base topology before them add nothing.
    QTest::newRow("text topology: no fields, unknown type, no name")
        << false << geom + "just words\nzz, name=Z\nn, x=1\n" << QByteArray() << 3 << 0;
    // The line without a name and the one with the unknown NX count. The line with name=N1 alone
    // sets nothing, yet it is not counted, because it does name an existing element.
    QTest::newRow("text scenario: no name, unknown name")
        << false << geom << QByteArray("p=1, q=2\nname=NX, p=1\nname=N1\nname=N1, p=2\n") << 0 << 2;
    QTest::newRow("clean JSON lines") << true << geomJsn << QByteArray("{\n\"N1\": {\"p\": 1}\n}\n") << 0 << 0;
    // The two bad topology lines stand behind the closing brace. The file is read line by line, so
    // they are still looked at and counted.
    QTest::newRow("JSON lines: invalid, unknown type, unknown name")
        << true << geomJsn + "\"Z\": {\"obj_type\": \"zz\"}\n\"broken\n"
        << QByteArray("{\n\"NX\": {\"p\": 1}\nnot json\n\"N1\": {\"p\": 2}\n}\n") << 2 << 2;
}

void TestTarvoReader::unusableLinesCounted()
{
    QFETCH(bool, json);
    QFETCH(QByteArray, geom);
    QFETCH(QByteArray, scen);
    QFETCH(int, geomUnusable);
    QFETCH(int, scenUnusable);

    QTemporaryDir dir;
    // The reader is given the paths without .jsn and finds the JSON lines files by itself. Its
    // counts are kept under the real file name, so the suffix has to be added when asking for
    // them.
    const QString suffix = json ? QStringLiteral(".jsn") : QString();
    const QString geomPath = dir.path() + QStringLiteral("/c.geom");
    const QString scenPath = dir.path() + QStringLiteral("/s.scen");
    QVERIFY(writeFile(geomPath + suffix, geom));
    QVERIFY(writeFile(scenPath + suffix, scen));

    NetData model;
    LogCapture log;
    TarvoReader reader(&model, nullptr, nullptr, true, false, json, true);
    QCOMPARE(reader.readTopoAndScen(geomPath, scenPath, QString()), 1);
    QCOMPARE(reader.unusableLinesOf(geomPath + suffix), qint64(geomUnusable));
    QCOMPARE(reader.unusableLinesOf(scenPath + suffix), qint64(scenUnusable));
    // Only files with such lines are listed, the topology first.
    QStringList listed;
    for (const TarvoReader::UnusableLines &u : reader.unusableLines())
        listed << u.file;
    QStringList expected;
    if (geomUnusable)
        expected << geomPath + suffix;
    if (scenUnusable)
        expected << scenPath + suffix;
    // A file with nothing to report must not be listed, not even with a zero, and the order is
    // that of reading.
    QCOMPARE(listed, expected);
}

void TestTarvoReader::scenarioLaterLineWins()
{
    // Many lines for the same elements, spread over the workers: for one
    // element and key the last line of the file wins.
    NetData model;
    readGeomText(model, QString::fromLatin1(baseGeom));
    QString text;
    // Odd numbers write to N1 and even ones to P1. The value is the line's own number, counted
    // from 0, so a value left by an earlier line gives itself away.
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("name=%1, v=%2, k%3=%2\n").arg(i % 2 ? "N1" : "P1").arg(i).arg(i % 7);
    readScenText(model, text);
    QCOMPARE(model.nodes.at(QStringLiteral("N1")).at(QStringLiteral("v")), QStringLiteral("19999"));
    QCOMPARE(model.edges.at(QStringLiteral("P1")).at(QStringLiteral("v")), QStringLiteral("19998"));
    // The expected numbers are worked out by a plain loop over the same rule. For k = 0 the last
    // odd multiple of 7 below 20000 is 19999 and the last even one is 19992, so k0 must be 19999
    // at N1 and 19992 at P1.
    for (int k = 0; k < 7; ++k) {
        int lastOdd = -1, lastEven = -1;
        for (int i = 0; i < 20000; ++i)
            if (i % 7 == k)
                (i % 2 ? lastOdd : lastEven) = i;
        const QString key = QStringLiteral("k%1").arg(k);
        QCOMPARE(model.nodes.at(QStringLiteral("N1")).at(key), QString::number(lastOdd));
        QCOMPARE(model.edges.at(QStringLiteral("P1")).at(key), QString::number(lastEven));
    }
}

void TestTarvoReader::isScenarioProperty_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("expected");
    // Two ways lead to yes: the type's catalogue, which knows qset for a node, and one of the
    // endings .deactivated, .source, .comment or .copy in any letter case, whatever stands before
    // it. The last row shows that the ending has to close the key.
    QTest::newRow("scenario property of the type") << "n" << "qset" << true;
    QTest::newRow("transient scenario property") << "n" << "qset.transient" << true;
    QTest::newRow("unknown key") << "n" << "foo" << false;
    QTest::newRow(".deactivated") << "n" << "foo.DEACTIVATED" << true;
    QTest::newRow(".source") << "n" << "foo.source" << true;
    QTest::newRow(".comment") << "p" << "foo.comment" << true;
    QTest::newRow(".copy") << "p" << "foo.Copy" << true;
    QTest::newRow("suffix only at the end") << "p" << "foo.copy.x" << false;
}

void TestTarvoReader::isScenarioProperty()
{
    QFETCH(QString, type);
    QFETCH(QString, key);
    NetData model; // builds the catalogue
    QTEST(TarvoReader::isScenarioProperty(type, key), "expected");
}

// ---------------------------------------------------------------------------
// Gas file

void TestTarvoReader::gasLines_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QStringList>("sets");     // "name: key=value, ..." in table order
    QTest::addColumn<int>("wrongLines");
    QTest::addColumn<bool>("noData");

    // Unlike a scenario line, a gas line may carry its name in any field, since the whole line is
    // split before the set is stored.
    QTest::newRow("named anywhere") << "pressure=1, name=G1, x=2" << QStringList{"G1: pressure=1, x=2"}
                                    << 0 << false;
    // With two names the last one holds, and the first leaves no entry behind.
    QTest::newRow("last name wins") << "name=G1, a=1, NAME=G2" << QStringList{"G2: a=1"} << 0
                                    << false;
    QTest::newRow("nameless") << "a=1, b=2" << QStringList() << 1 << true;
    QTest::newRow("empty name") << "name='', b=2" << QStringList() << 1 << true;
    // A key given twice makes the whole line wrong, so G1 gets no entry at all. The next line is
    // read as usual. The topology would have taken the later value instead.
    QTest::newRow("repeated key") << "name=G1, a=1, A=2\nname=G2, a=1" << QStringList{"G2: a=1"}
                                  << 1 << false;
    // The gas file is split at each "=", parentheses or not, so f(a=1)=2 falls into three parts.
    // That field is dropped, but the rest of the line stands and the line is not counted as wrong.
    QTest::newRow("no protection of parentheses") << "name=G1, f(a=1)=2, x=1"
                                                  << QStringList{"G1: x=1"} << 0 << false;
    // Empty parts between the signs vanish, so a==1 reads as a=1, while b= is left with its key
    // alone and is dropped. Gas properties thus never have an empty value here.
    QTest::newRow("empty parts dropped") << "name==G1, a==1, b=" << QStringList{"G1: a=1"} << 0
                                         << false;
    QTest::newRow("quotes") << "\"name\"='G1', 'a'=\"x\"" << QStringList{"G1: a=x"} << 0 << false;
    // Both comment marks and the blank line are passed over, and so is name=Z: a name without any
    // property makes neither an entry nor a wrong line.
    QTest::newRow("skipped lines") << "# name=X, a=1\n* name=Y, a=1\n\nname=Z\nname=G1, a=1"
                                   << QStringList{"G1: a=1"} << 0 << false;
    // The entry is replaced as a whole, so a and b are gone. The table compares names without
    // regard to letter case and keeps the first spelling, which is why the set is still listed as
    // G1.
    QTest::newRow("line replaces entry") << "name=G1, a=1, b=1\nname=g1, c=3"
                                         << QStringList{"G1: c=3"} << 0 << false;
    QTest::newRow("no valid gas data") << "# nothing" << QStringList() << 0 << true;
}

void TestTarvoReader::gasLines()
{
    QFETCH(QString, lines);
    QFETCH(QStringList, sets);
    QFETCH(int, wrongLines);
    QFETCH(bool, noData);

    NetData model;
    GasTable table;
    table[QStringLiteral("old")][QStringLiteral("a")] = QStringLiteral("1"); // emptied first
    QByteArray bytes = lines.toUtf8();
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly | QIODevice::Text));
    TarvoReader reader(&model, &table);
    LogCapture log;
    // Zero is the result even when no line was usable. Whether there was any gas data can be seen
    // from the table and the warning, not from the return value.
    QCOMPARE(reader.readGas(&buffer), 0);
    QVERIFY(!buffer.isOpen());

    QStringList got;
    // Turns the table into one text per set, in table order, so that one comparison covers names,
    // keys, values and surplus entries such as the old one put in before.
    for (const auto &entry : table) {
        QStringList props;
        for (const auto &p : entry.second)
            props << p.first + QLatin1Char('=') + p.second;
        got << entry.first + QStringLiteral(": ") + props.join(QStringLiteral(", "));
    }
    QCOMPARE(got, sets);
    // Each wrong line is told twice, once as information beginning with "Warning:" and once as a
    // log warning. Both are counted, so neither can get lost.
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("Warning: TarvoReader::readGas(): wrong line: ")),
             wrongLines);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("TarvoReader::readGas(): wrong line:")),
             wrongLines);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("TarvoReader::readGas(): no valid gas data")),
             noData ? 1 : 0);
}

void TestTarvoReader::gasWithoutTable()
{
    NetData model;
    QByteArray bytes("name=G1, a=1\n");
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly | QIODevice::Text));
    TarvoReader reader(&model, nullptr);
    // Without a table there is nowhere to store the sets, and the reader refuses with -1 instead
    // of the usual 0.
    QCOMPARE(reader.readGas(&buffer), -1);
}

// ---------------------------------------------------------------------------
// The road through the files

void TestTarvoReader::companionPaths_data()
{
    QTest::addColumn<QString>("scen");
    QTest::addColumn<QString>("fix");
    QTest::addColumn<QString>("resultSub");
    const QString cwd = QDir::currentPath();
    QTest::newRow("absolute") << "/w/c/s/net.scen" << "/w/c/s/net.fix" << "/w/c/s/net.res.sub";
    // The two paths cut a name with several dots differently. For the fixes only the last suffix
    // goes, so a.b.scen gives a.b.fix; for the sub-network results the name ends at its first dot,
    // which gives a.res.sub.
    QTest::newRow("dots in name") << "/w/a.b.scen" << "/w/a.b.fix" << "/w/a.res.sub";
    // The companion path is made absolute against the current directory, while the path of the
    // sub-network results stays relative as it was given. The next row adds "./" for a bare file
    // name.
    QTest::newRow("relative") << "s/net.scen" << cwd + "/s/net.fix" << "s/net.res.sub";
    QTest::newRow("bare name") << "net.scen" << cwd + "/net.fix" << "./net.res.sub";
}

void TestTarvoReader::companionPaths()
{
    QFETCH(QString, scen);
    QTEST(TarvoReader::companionPath(scen, QStringLiteral(".fix")), "fix");
    QTEST(TarvoReader::resultSubPath(scen), "resultSub");
}

void TestTarvoReader::wholeRoad()
{
    const QString geom = dataDir() + QStringLiteral("/reader/net.geom");
    const QString scen = dataDir() + QStringLiteral("/reader/scen/net.scen");
    const QString gas = dataDir() + QStringLiteral("/reader/scen/gas.txt");
    NetData model;
    GasTable table;
    LogCapture log;
    TarvoReader reader(&model, &table);
    QSignalSpy spy(&reader, &TarvoReader::readGlobalParameters);
    QCOMPARE(reader.readTopoAndScen(geom, scen, gas), 1);
    // The sub-network results are not part of readTopoAndScen(). The caller has to read them
    // afterwards, so that their values lie over those of the scenario and its companions.
    QCOMPARE(reader.readScenariofileByPath(TarvoReader::resultSubPath(scen)), 1);

    // The signal comes once for the scenario and not again for the companion files. It carries the
    // path of the parameter file, which is the scenario path with .cfg.jsn added.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), dataDir() + QStringLiteral("/reader/scen/net.scen.cfg.jsn"));
    // scenario, then fixes, gas percentages, results, sub-network results
    checkReaderFixtureModel(model, table);

    const QStringList expectedConsole = {
        "Fixes for scenario are loaded!",
        "Previously saved gas percentages for scenario are loaded!",
        "Previously saved results for scenario are loaded!"};
    // Collects the three messages as they turn up, so that the comparison checks their order as
    // well. Since a later file overrides the values of an earlier one, that order decides what the
    // model holds at the end.
    QStringList loaded;
    for (const QString &line : log.console)
        for (const QString &e : expectedConsole)
            if (line.endsWith(e))
                loaded << e;
    QCOMPARE(loaded, expectedConsole);
    // Five files pass through the same line reader: the scenario, the fixes, the gas percentages,
    // the results and the sub-network results.
    QCOMPARE(log.consoleCount(QStringLiteral("### To read elements of scenario buffer took")), 5);
    QCOMPARE(log.consoleCount(QStringLiteral("cannot read")), 0);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("name not found, is no valid node or element: S1|X")), 1);
}

// Companion files are optional. The scenario is still applied and the signal still sent, with 1 as
// result, while the gas file and the three companions are each told once as unreadable. The fixes
// get one more line of their own.
void TestTarvoReader::roadWithoutCompanions()
{
    const QString scen = dataDir() + QStringLiteral("/reader/bare/net.scen");
    const QString dir = dataDir() + QStringLiteral("/reader/bare/");
    NetData model;
    LogCapture log;
    TarvoReader reader(&model, nullptr);
    QSignalSpy spy(&reader, &TarvoReader::readGlobalParameters);
    QCOMPARE(reader.readTopoAndScen(dataDir() + QStringLiteral("/reader/net.geom"), scen,
                                    dir + QStringLiteral("nogas.txt")),
             1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(model.nodes.at(QStringLiteral("N2")).at(QStringLiteral("qset")), QStringLiteral("-3"));
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("readScen: cannot read gas file ") + dir
                                      + QStringLiteral("nogas.txt")),
             1);
    for (const char *suffix : {".fix", ".gaspar", ".res"})
        QCOMPARE(log.consoleCount(QStringLiteral(" ==> reading scenario files: cannot read file ")
                                  + dir + QStringLiteral("net") + QLatin1String(suffix)),
                 1);
    QCOMPARE(log.consoleCount(QStringLiteral("There is no scenario fixes file ") + dir
                              + QStringLiteral("net.fix")),
             1);
    QCOMPARE(log.consoleCount(QStringLiteral("are loaded!")), 0);
}

void TestTarvoReader::roadEmptyPaths()
{
    const QString geom = dataDir() + QStringLiteral("/reader/net.geom");
    const QString scen = dataDir() + QStringLiteral("/reader/scen/net.scen");
    {
        NetData model;
        TarvoReader reader(&model, nullptr);
        QSignalSpy spy(&reader, &TarvoReader::readGlobalParameters);
        QCOMPARE(reader.readTopoAndScen(QString(), QString(), QString()), 1);
        // The signal belongs to a scenario. With an empty scenario path it does not come, whether
        // a topology was read, as in the next block, or not.
        QCOMPARE(spy.count(), 0);
        QCOMPARE(model.nodes.size(), size_t(0));
    }
    {
        NetData model;
        TarvoReader reader(&model, nullptr);
        QSignalSpy spy(&reader, &TarvoReader::readGlobalParameters);
        QCOMPARE(reader.readTopoAndScen(geom, QString(), QString()), 1);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(model.nodes.size(), size_t(3));
        // The topology alone was read: N1 is there, but the pset that only the scenario sets is
        // not.
        QVERIFY(!findPtr(model.nodes.at(QStringLiteral("N1")), QStringLiteral("pset")));
    }
    {
        // Scenario without geometry: the readers create nothing.
        NetData model;
        LogCapture log;
        TarvoReader reader(&model, nullptr);
        QCOMPARE(reader.readTopoAndScen(QString(), scen, QString()), 1);
        QCOMPARE(model.nodes.size(), size_t(0));
        // The one name N1 is looked up in vain three times on this road, so the message is not
        // limited to its first occurrence.
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("name not found, is no valid node or element: N1")), 3);
    }
}

void TestTarvoReader::unreadableFiles()
{
    NetData model;
    LogCapture log;
    TarvoReader reader(&model, nullptr);
    QSignalSpy spy(&reader, &TarvoReader::readGlobalParameters);
    const QString missing = dataDir() + QStringLiteral("/reader/missing.geom");
    // An unreadable topology ends the road at once with 0. Applying the scenario would be
    // pointless, because it can only change elements that exist.
    QCOMPARE(reader.readTopoAndScen(missing, dataDir() + QStringLiteral("/reader/scen/net.scen"),
                                    QString()),
             0);
    QCOMPARE(spy.count(), 0); // the scenario is not read
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("readTopoAndScen: cannot read ") + missing), 1);

    const QString missingScen = dataDir() + QStringLiteral("/reader/nothere/x.scen");
    // Called directly, an unreadable scenario file gives 0. readScen() below goes over the same
    // missing file and still returns 1, so its result does not tell whether the scenario was read.
    QCOMPARE(reader.readScenariofileByPath(missingScen), 0);
    QCOMPARE(log.consoleCount(QStringLiteral(" ==> reading scenario files: cannot read file ")
                              + missingScen),
             1);
    // The signal comes also when the scenario file itself cannot be read.
    QCOMPARE(reader.readScen(missingScen, QString()), 1);
    QCOMPARE(spy.count(), 1);
}

// ---------------------------------------------------------------------------
// Broken inputs

void TestTarvoReader::brokenGeometry()
{
    NetData model;
    LogCapture log;
    TarvoReader reader(&model, nullptr);
    QCOMPARE(reader.readTopoAndScen(dataDir() + QStringLiteral("/bad/reader_broken.geom"), QString(),
                                    QString()),
             1);
    QCOMPARE(model.nodes.size(), size_t(2));
    QCOMPARE(model.edges.size(), size_t(1));
    // The whole list is compared, so leftovers show as well. A comma inside the parentheses would
    // cut a field like this one into curve=f(a=1 and tail=x), and the unclosed parenthesis
    // protects the "=" in the first part.
    QCOMPARE(propertyList(model.nodes.at(QStringLiteral("N2"))),
             (QStringList{"=5", "curve=f(a=1", "name=N2", "tail=x)", "type=n", "vis=AUTO"}));
    // The second P1 replaced the first.
    QCOMPARE(propertyList(model.edges.at(QStringLiteral("P1"))),
             (QStringList{"D=0.7", "name=P1", "type=p", "vis=AUTO"}));
    QCOMPARE(log.consoleCount(QStringLiteral("ERROR: Type zz of element Z1 not known!")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("ERROR: Type n of element  not known!")), 1);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Overwriting existing element")), 1);
}

void TestTarvoReader::brokenScenario()
{
    NetData model;
    readGeomText(model, QString::fromLatin1(baseGeom));
    // A copy taken before the reading. The expected element is this copy with just the two entries
    // below added, so a broken line that changed anything else in N1 would be noticed.
    const element before = model.nodes.at(QStringLiteral("N1"));
    LogCapture log;
    TarvoReader reader(&model, nullptr);
    QCOMPARE(reader.readScenariofileByPath(dataDir() + QStringLiteral("/bad/reader_broken.scen")), 1);
    element expected = before;
    expected[QStringLiteral("ok")] = QStringLiteral("1");
    expected[QString()] = QStringLiteral("6"); // an empty key is kept for the network check
    QCOMPARE(propertyList(model.nodes.at(QStringLiteral("N1"))), propertyList(expected));
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("name not found, is no valid node or element: Unknown")), 1);
    QCOMPARE(log.consoleCount(QStringLiteral("s for 4 properties")), 1);
}

void TestTarvoReader::brokenGas()
{
    NetData model;
    GasTable table;
    LogCapture log;
    TarvoReader reader(&model, &table);
    QFile file(dataDir() + QStringLiteral("/bad/gas_broken.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QCOMPARE(reader.readGas(&file), 0);
    QCOMPARE(table.size(), size_t(1));
    // G2 is the one set left. Each of the two wrong lines costs itself alone and does not stop the
    // reading.
    QCOMPARE(propertyList(table.at(QStringLiteral("G2"))), QStringList{"x=1"});
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("TarvoReader::readGas(): wrong line:")), 2);
}

// A finding about a line of a file ends with " (FILE:LINE)", the line counted
// in the file (also beyond the first block of a large file), in both
// flavours of every reader.
void TestTarvoReader::findingsNameTheirPlace_data()
{
    QTest::addColumn<bool>("json");
    QTest::addColumn<QString>("reader");   // geom, scen, gas, gaspar
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("type");         // QtMsgType of the log line
    QTest::addColumn<QString>("text");     // the finding's own words
    QTest::addColumn<int>("line");

    QTest::newRow("topology, unknown type") << false << "geom"
        << QByteArray("n, name=A\n# comment\n\nzz, name=Z1\n") << int(QtInfoMsg)
        << "ERROR: Type zz of element Z1 not known! Element will be ignored!" << 4;
    QTest::newRow("scenario, no such element") << false << "scen"
        << QByteArray("name=N1, p=1\nname=NX, p=2\n") << int(QtDebugMsg)
        << "name not found, is no valid node or element: NX" << 2;
    QByteArray many;
    for (int i = 1; i <= 120000; ++i)
        many += i == 110000 ? QByteArray("name=NX, p=2\n") : QByteArray("name=N1, pressure=12.5\n");
    QTest::newRow("scenario, finding in a later block") << false << "scen" << many << int(QtDebugMsg)
        << "name not found, is no valid node or element: NX" << 110000;
    // The control bytes must come out written as text, \0 and \x1b, since a raw NUL would cut the
    // log line short. The helper bytes() is needed because the input itself holds a NUL.
    QTest::newRow("topology, control bytes in a line") << false << "geom"
        << bytes("n, name=A\nbin\0ary\x1b[0m\n") << int(QtInfoMsg)
        << "ERROR: Line holds no element! Line will be ignored: bin\\0ary\\x1b[0m" << 2;
    QTest::newRow("topology, control bytes in type and name") << false << "geom"
        << bytes("n, name=A\nz\0z, name=Z\x01\n") << int(QtInfoMsg)
        << "ERROR: Type z\\0z of element Z\\x01 not known!" << 2;
    // The literal is split after \x7f because a hexadecimal escape takes in as many hex digits as
    // follow, and the E of ELF is one.
    QTest::newRow("scenario, control bytes in a line") << false << "scen"
        << bytes("name=N1, p=1\n\x7f" "ELF\x02\x01\x01\0\0\n") << int(QtDebugMsg)
        << "ignored: \\x7fELF\\x02\\x01\\x01\\0\\0" << 2;
    QTest::newRow("scenario, control byte in a name") << false << "scen"
        << bytes("name=N\0X, p=2\n") << int(QtDebugMsg)
        << "name not found, is no valid node or element: N\\0X" << 1;
    QTest::newRow("gas, line without name, as information") << false << "gas"
        << QByteArray("name=G1, x=1\n\nx=2, y=3\n") << int(QtInfoMsg)
        << "Warning: TarvoReader::readGas(): wrong line: x=2, y=3" << 3;
    QTest::newRow("gas, line without name, as warning") << false << "gas"
        << QByteArray("name=G1, x=1\n\nx=2, y=3\n") << int(QtWarningMsg)
        << "TarvoReader::readGas(): wrong line: x=2, y=3" << 3;

    // The reader makes each line an object of its own before parsing: the leading comma becomes a
    // blank and braces are put around the rest. The finding quotes that text, not the line of the
    // file.
    QTest::newRow("JSON topology, invalid line") << true << "geom"
        << QByteArray("{\n\"A\": {\"obj_type\": \"n\"}\n,\"B\": {\"obj_type\": \"n\",}\n}\n") << int(QtWarningMsg)
        << "!!!!!!!!!!!!! Problem with JSON at { \"B\": {\"obj_type\": \"n\",}}" << 3;
    // The same input as in the row before, but the message for the user instead of the log
    // warning. Both have to name the place.
    QTest::newRow("JSON topology, invalid line, first-time message") << true << "geom"
        << QByteArray("{\n\"A\": {\"obj_type\": \"n\"}\n,\"B\": {\"obj_type\": \"n\",}\n}\n") << int(QtInfoMsg)
        << "Check console for info!" << 3;
    QTest::newRow("JSON topology, unknown type") << true << "geom"
        << QByteArray("{\n\"A\": {\"obj_type\": \"zz\"}\n}\n") << int(QtInfoMsg)
        << "ERROR: Type zz of element A not known! Element will be erased!" << 2;
    QTest::newRow("JSON scenario, no such element") << true << "scen"
        << QByteArray("{\n\"N1\": {\"p\": 1}\n,\"NX\": {\"p\": 2}\n}\n") << int(QtWarningMsg)
        << "name not found, is no valid node or element: NX" << 3;
    // The line has no leading comma, so no blank follows the added brace. The closing brace added
    // at the end is the only one, which is why the object does not parse.
    QTest::newRow("JSON scenario, invalid line") << true << "scen"
        << QByteArray("{\n\"N1\": {\"p\": 1\n}\n") << int(QtWarningMsg)
        << "!!!!!!!!!!!!! Problem with JSON at {\"N1\": {\"p\": 1}" << 2;
    QTest::newRow("JSON gas percentages, not a node") << true << "gaspar"
        << QByteArray("{\n\"P1\": {\"x\": 1}\n}\n") << int(QtWarningMsg)
        << "name not found, is no valid node: P1" << 2;
    QTest::newRow("JSON gas, invalid line") << true << "gas"
        << QByteArray("{\n\"G1\": {\"x\": 1}\n,\"G2\": {\"x\": }\n}\n") << int(QtWarningMsg)
        << "!!!!!!!!!!!!! Problem with JSON at { \"G2\": {\"x\": }}" << 3;
    QTest::newRow("JSON topology, control bytes in an invalid line") << true << "geom"
        << bytes("{\n\"A\": {\"obj_type\": \"n\"}\n,\"B\0\": {\"x\": }\n}\n") << int(QtWarningMsg)
        << "!!!!!!!!!!!!! Problem with JSON at { \"B\\0\": {\"x\": }}" << 3;
    QTest::newRow("JSON gas, empty name") << true << "gas"
        << QByteArray("{\n\"G1\": {\"name\": \"\", \"x\": 1}\n}\n") << int(QtWarningMsg)
        << "TarvoReader::readGas(): wrong line: {\"G1\": {\"name\": \"\", \"x\": 1}}" << 2;
}

// Reads the file at path over the small base network with the named reader:
// "geom", "scen", "gas" or "gaspar" (JSON lines only).
static void readWith(bool json, const QString &reader, const QString &path)
{
    NetData model;
    // The base network comes from memory and is read before the file, because the scenario and gas
    // percentage readers need elements to work on.
    readGeomText(model, QString::fromLatin1(baseGeom));
    GasTable table;
    TarvoReader r(&model, &table, nullptr, true, false, json);
    QFile file(path);
    if (reader == QLatin1String("geom")) {
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        // The topology and gas readers take an open device, so the file is opened here, while the
        // other two open the path themselves. The checks in this helper end only the helper, which
        // is why its callers ask currentTestFailed() afterwards.
        json ? r.readGeomJsn(&file, QString(), QString()) : r.readGeom(&file, QString(), QString());
    } else if (reader == QLatin1String("scen")) {
        QCOMPARE(json ? r.readScenariofileJsnByPath(path) : r.readScenariofileByPath(path), 1);
    } else if (reader == QLatin1String("gas")) {
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QCOMPARE(json ? r.readGasJsn(&file) : r.readGas(&file), 0);
    } else {
        QCOMPARE(r.readGasParamsJsn(path), 1);
    }
}

void TestTarvoReader::findingsNameTheirPlace()
{
    QFETCH(bool, json);
    QFETCH(QString, reader);
    QFETCH(QByteArray, content);
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(int, line);

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/input.txt");
    QVERIFY(writeFile(path, content));
    LogCapture log;
    readWith(json, reader, path);
    if (QTest::currentTestFailed())
        return;
    const QString place = QStringLiteral(" (%1:%2)").arg(path).arg(line);
    // Each line that contains the words has to carry the place, not just the first one.
    const QStringList found = log.texts(QtMsgType(type), text);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    for (QString f : found) {
        if (type == QtInfoMsg && f.endsWith(QLatin1Char('"'))) // a message: quoted in the log
            f.chop(1);
        QVERIFY2(f.endsWith(place), qPrintable(f + QStringLiteral(" does not end with") + place));
        // No control character but the line breaks of a message: written
        // out, a NUL would end the log line before its place.
        for (const QChar c : f)
            QVERIFY2(c.unicode() >= 0x20 || c.unicode() == '\n', qPrintable(f));
    }
}

// A file that does not decode is told, and two different byte strings never
// become one name: text that is not UTF-8 and holds no multi-byte UTF-8
// sequence anywhere is Latin-1 and read as such; in a file that holds UTF-8
// text, the lines that do not decode are refused.  Valid files read as they
// always did (byte-order marks, CR LF, UTF-16).
void TestTarvoReader::encodings_data()
{
    QTest::addColumn<bool>("json");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<qint64>("firstUndecodable");
    QTest::addColumn<bool>("latin1");
    QTest::addColumn<qint64>("unusable");

    // The two names differ in their last letter only. If bytes that do not decode were replaced by
    // one common sign, both would become the same name and one node would overwrite the other.
    const QString ae = QStringLiteral("Stra\u00dfe_\u00e4");
    const QString oe = QStringLiteral("Stra\u00dfe_\u00f6");
    const QString text = QStringLiteral("n, name=%1, x=1, y=1\n# %2\nn, name=%2, x=2, y=1\n").arg(ae, oe);
    const QByteArray utf8 = text.toUtf8();
    QByteArray crlf = utf8;
    crlf.replace("\n", "\r\n");
    QByteArray utf16le("\xff\xfe", 2);
    QByteArray utf16be("\xfe\xff", 2);
    // Writes each UTF-16 unit byte by byte in both orders, so that the input does not depend on
    // the byte order of the machine.
    for (const QChar c : text) {
        utf16le += char(c.unicode() & 0xff);
        utf16le += char(c.unicode() >> 8);
        utf16be += char(c.unicode() >> 8);
        utf16be += char(c.unicode() & 0xff);
    }
    const QStringList both{ae, oe};
    QTest::newRow("UTF-8") << false << utf8 << both << qint64(0) << false << qint64(0);
    QTest::newRow("UTF-8, byte-order mark") << false << QByteArray("\xef\xbb\xbf") + utf8 << both << qint64(0)
                                            << false << qint64(0);
    QTest::newRow("UTF-8, CR LF") << false << crlf << both << qint64(0) << false << qint64(0);
    QTest::newRow("UTF-16 LE") << false << utf16le << both << qint64(0) << false << qint64(0);
    QTest::newRow("UTF-16 BE") << false << utf16be << both << qint64(0) << false << qint64(0);
    QTest::newRow("UTF-8, JSON lines")
        << true << QStringLiteral("{\n\"%1\": {\"obj_type\": \"n\"}\n,\"%2\": {\"obj_type\": \"n\"}\n}\n").arg(ae, oe).toUtf8()
        << both << qint64(0) << false << qint64(0);

    const QByteArray latin1 = readFile(dataDir() + QStringLiteral("/bad/latin1_names.geom"));
    QTest::newRow("Latin-1") << false << latin1 << both << qint64(2) << true << qint64(0);
    QTest::newRow("Latin-1, JSON lines") << true << readFile(dataDir() + QStringLiteral("/bad/latin1_names.geom.jsn"))
                                         << both << qint64(2) << true << qint64(0);
    // The 300000 lines of plain ASCII (almost 4 MB) decode either way and give no hint about the
    // encoding. The decision falls only at the end of the file, and the line is 300000 + 2 =
    // 300002.
    QTest::newRow("Latin-1 after blocks of ASCII")
        << false << QByteArray("# ascii only\n").repeated(300000) + latin1 << both << qint64(300002) << true
        << qint64(0);
    QTest::newRow("UTF-8, then Latin-1")
        << false << readFile(dataDir() + QStringLiteral("/bad/mixed_encodings.geom"))
        << QStringList{QStringLiteral("Plain"), ae} << qint64(2) << false << qint64(2);
    // The comment lines hold a UTF-8 letter, so the file counts as UTF-8 and the three Latin-1
    // lines at its end are refused. One node line and 300000 comments come before them, and the
    // second line of the appended text is the first that fails: 1 + 300000 + 2 = 300003.
    QTest::newRow("UTF-8, then Latin-1 in a later block")
        << false << QByteArray("n, name=Plain, x=0, y=0\n") + QStringLiteral("# %1\n").arg(oe).toUtf8().repeated(300000) + latin1
        << QStringList{QStringLiteral("Plain")} << qint64(300003) << false << qint64(3);
    // The byte 0xe4 makes the file Latin-1, in which a NUL decodes too. The one unusable line is
    // therefore not refused for its bytes but because it holds no element.
    QTest::newRow("NUL byte in Latin-1 text") << false << bytes("n, name=A\xe4\nbin\0ary\nn, name=B\n")
                                             << QStringList{QStringLiteral("A\u00e4"), QStringLiteral("B")}
                                             << qint64(1) << true << qint64(1);
    // The byte 0xc3 would begin a two-byte character, but the file ends there. As no complete
    // multi-byte sequence stands anywhere else, the file is Latin-1 and the byte is the letter of
    // that code.
    QTest::newRow("ends inside a character") << false << QByteArray("n, name=A\nn, name=B\xc3")
                                             << QStringList{QStringLiteral("A"), QStringLiteral("B\u00c3")}
                                             << qint64(2) << true << qint64(0);
}

void TestTarvoReader::encodings()
{
    QFETCH(bool, json);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, nodes);
    QFETCH(qint64, firstUndecodable);
    QFETCH(bool, latin1);
    QFETCH(qint64, unusable);

    QTemporaryDir dir;
    const QString geomPath = dir.path() + QStringLiteral("/c.geom");
    const QString file = geomPath + (json ? QStringLiteral(".jsn") : QString());
    QVERIFY(writeFile(file, content));
    NetData model;
    LogCapture log;
    TarvoReader reader(&model, nullptr, nullptr, true, false, json, true);
    QCOMPARE(reader.readTopoAndScen(geomPath, QString(), QString()), 1);
    QStringList names;
    for (const auto &n : model.nodes)
        names << n.first;
    nodes.sort();
    names.sort();
    QCOMPARE(names, nodes);
    // No node may have replaced another: that would mean two different byte strings had been read
    // as one name.
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Overwriting existing element")), 0);

    const auto notes = reader.unusableLines();
    // A file is listed only if there is something to tell about it, so a file not found in the
    // list stands for zero and not Latin-1. A file read as Latin-1 is listed even when all of its
    // lines were usable.
    const auto it = std::find_if(notes.begin(), notes.end(),
                                 [&file](const TarvoReader::UnusableLines &u) { return u.file == file; });
    QCOMPARE(it == notes.end() ? qint64(0) : it->firstUndecodable, firstUndecodable);
    QCOMPARE(it == notes.end() ? false : it->latin1, latin1);
    QCOMPARE(reader.unusableLinesOf(file), unusable);
    const QString place = QStringLiteral(" (%1:%2)").arg(file).arg(firstUndecodable);
    // One warning for the whole file, at the first line that does not decode, however many follow.
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("WARNING: Text is not valid ")), firstUndecodable ? 1 : 0);
    if (firstUndecodable)
        QVERIFY(log.texts(QtWarningMsg, QStringLiteral("WARNING: Text is not valid ")).first().endsWith(place));
    // Lines refused for their bytes (in a file read as Latin-1 every byte decodes).
    QCOMPARE(qint64(log.count(QtWarningMsg, QStringLiteral("ERROR: Line is not valid UTF-8! Line will be ignored ("))),
             latin1 ? 0 : unusable);

    // The pipe between the two Latin-1 names joins two nodes.
    if (QByteArray(QTest::currentDataTag()).startsWith("Latin-1")) {
        const element *pipe = findPtr(model.edges, QStringLiteral("Stra\u00dfe_\u00e4|Stra\u00dfe_\u00f6"));
        QVERIFY(pipe);
        QCOMPARE(pipe->value(QStringLiteral("node1")), QStringLiteral("Stra\u00dfe_\u00e4"));
        QCOMPARE(pipe->value(QStringLiteral("node2")), QStringLiteral("Stra\u00dfe_\u00f6"));
    }
}

// A byte that is not UTF-8 in a UTF-8 workspace costs its own line and no
// other: the file is UTF-8 when any of its bytes form a multi-byte UTF-8
// sequence, wherever they stand, so the names before and after the byte
// keep their letters, and the scenario and result values find them.  A
// workspace without any such sequence is Latin-1 and opens whole.
//
// The workspace: topology c.geom (nodes Plain, Ölhafen, Straße_Süd, Last and
// a pipe between the two UTF-8 names), scenario s.scen with a qset and
// results s.res with a p for each node; both file forms.  Line 2 of the
// topology is a stretch of `filler` blank lines (comments in the text form),
// so that the lines after it lie in a later block.  A row puts the byte 0x92
// into one line of one file: appended, or in place of `from`.
void TestTarvoReader::strayBytesCostTheirLines_data()
{
    QTest::addColumn<bool>("json");
    QTest::addColumn<bool>("latin1");
    QTest::addColumn<int>("filler");
    QTest::addColumn<QString>("file");  // "geom", "scen" or "res"
    QTest::addColumn<int>("line");      // line of that file, the filler counted as one line
    QTest::addColumn<QString>("from");  // replaced by itself with the byte inside; empty: appended
    QTest::addColumn<QStringList>("lost"); // "Name" (no element), "Name.qset", "Name.p" (no value)
    QTest::addColumn<QStringList>("refused"); // "file:line" of the lines refused

    const QStringList none;
    QString geomFile = QStringLiteral("c.geom");
    // Captures the file name by reference, so the same helper gives c.geom:N for the text rows
    // and, after the assignment further down, c.geom.jsn:N for the JSON rows.
    const auto geomAt = [&geomFile](int line) { return QStringLiteral("%1:%2").arg(geomFile).arg(line); };
    // Text form.
    QTest::newRow("text, comment on line 2") << false << false << 1 << "geom" << 2 << "" << none
                                             << QStringList{geomAt(2)};
    QTest::newRow("text, first line") << false << false << 1 << "geom" << 1 << "" << none << QStringList{geomAt(1)};
    // Losing the line of a node loses its values too: the scenario and the results no longer find
    // an element of that name. This is why three entries are listed as lost for one refused line.
    QTest::newRow("text, ASCII name, UTF-8 names after it")
        << false << false << 1 << "geom" << 3 << "Plain" << QStringList{"Plain", "Plain.qset", "Plain.p"}
        << QStringList{geomAt(3)};
    QTest::newRow("text, UTF-8 name, UTF-8 names before and after it")
        << false << false << 1 << "geom" << 5 << "Stra\u00dfe"
        << QStringList{"Stra\u00dfe_S\u00fcd", "Stra\u00dfe_S\u00fcd.qset", "Stra\u00dfe_S\u00fcd.p"}
        << QStringList{geomAt(5)};
    QTest::newRow("text, last line") << false << false << 1 << "geom" << 7 << "Last"
                                     << QStringList{"Last", "Last.qset", "Last.p"} << QStringList{geomAt(7)};
    QTest::newRow("text, line 2, UTF-8 names 40000 lines later")
        << false << false << 40000 << "geom" << 2 << "" << none << QStringList{geomAt(2)};
    QTest::newRow("text, after 40000 lines, in a name")
        << false << false << 40000 << "geom" << 3 << "Plain" << QStringList{"Plain", "Plain.qset", "Plain.p"}
        << QStringList{geomAt(40002)};
    QTest::newRow("text, first line of the scenario") << false << false << 1 << "scen" << 1 << "" << none
                                                      << QStringList{"s.scen:1"};
    // The byte spoils a line of the scenario, so the node stays, with its p from the results, and
    // only its qset is lost.
    QTest::newRow("text, value in the scenario") << false << false << 1 << "scen" << 2 << "qset=1"
                                                 << QStringList{"Plain.qset"} << QStringList{"s.scen:2"};
    QTest::newRow("text, last line of the results") << false << false << 1 << "res" << 4 << ""
                                                    << QStringList{"Last.p"} << QStringList{"s.res:4"};
    // JSON lines.
    geomFile = QStringLiteral("c.geom.jsn");
    // The line with the opening brace is refused, yet nothing is lost, since the lines of the
    // elements are read one by one and do not depend on it.
    QTest::newRow("JSON, opening brace") << true << false << 1 << "geom" << 1 << "" << none << QStringList{geomAt(1)};
    QTest::newRow("JSON, line 2") << true << false << 1 << "geom" << 2 << "" << none << QStringList{geomAt(2)};
    // In lower case, "plain" is the text of the note and not the name. Even so the whole line is
    // refused, and the node goes with it.
    QTest::newRow("JSON, inside a string, UTF-8 names after it")
        << true << false << 1 << "geom" << 3 << "plain" << QStringList{"Plain", "Plain.qset", "Plain.p"}
        << QStringList{geomAt(3)};
    QTest::newRow("JSON, inside a UTF-8 name") << true << false << 1 << "geom" << 5 << "Stra\u00dfe"
        << QStringList{"Stra\u00dfe_S\u00fcd", "Stra\u00dfe_S\u00fcd.qset", "Stra\u00dfe_S\u00fcd.p"}
        << QStringList{geomAt(5)};
    QTest::newRow("JSON, last element") << true << false << 1 << "geom" << 7 << "Last"
                                        << QStringList{"Last", "Last.qset", "Last.p"} << QStringList{geomAt(7)};
    QTest::newRow("JSON, after 40000 lines, in a name")
        << true << false << 40000 << "geom" << 3 << "Plain" << QStringList{"Plain", "Plain.qset", "Plain.p"}
        << QStringList{geomAt(40002)};
    QTest::newRow("JSON, line 2, UTF-8 names 40000 lines later")
        << true << false << 40000 << "geom" << 2 << "" << none << QStringList{geomAt(2)};
    QTest::newRow("JSON, string in the scenario") << true << false << 1 << "scen" << 2 << "plain"
                                                  << QStringList{"Plain.qset"} << QStringList{"s.scen.jsn:2"};
    QTest::newRow("JSON, opening brace of the results") << true << false << 1 << "res" << 1 << "" << none
                                                        << QStringList{"s.res.jsn:1"};
    // A Latin-1 workspace (0x92 being one more Latin-1 byte) reads whole.
    QTest::newRow("Latin-1, text") << false << true << 1 << "geom" << 2 << "" << none << none;
    QTest::newRow("Latin-1, text, 40000 lines") << false << true << 40000 << "res" << 4 << "" << none << none;
    QTest::newRow("Latin-1, JSON") << true << true << 1 << "geom" << 3 << "plain" << none << none;
}

void TestTarvoReader::strayBytesCostTheirLines()
{
    QFETCH(bool, json);
    QFETCH(bool, latin1);
    QFETCH(int, filler);
    QFETCH(QString, file);
    QFETCH(int, line);
    QFETCH(QString, from);
    QFETCH(QStringList, lost);
    QFETCH(QStringList, refused);

    const QString plain = QStringLiteral("Plain");
    const QString oil = QStringLiteral("\u00d6lhafen");
    const QString street = QStringLiteral("Stra\u00dfe_S\u00fcd");
    const QString last = QStringLiteral("Last");
    std::map<QString, QStringList> lines;
    if (json) {
        // The second entry is left empty on purpose of the table: the filler goes there, so that
        // the other entries keep their positions whatever its length.
        lines["geom"] = QStringList{
            "{", QString(),
            "\"Plain\": {\"obj_type\": \"n\", \"x\": 1, \"y\": 0, \"note\": \"plain\"}",
            ",\"" + oil + "\": {\"obj_type\": \"n\", \"x\": 0, \"y\": 0}",
            ",\"" + street + "\": {\"obj_type\": \"n\", \"x\": 2, \"y\": 0}",
            ",\"P1\": {\"obj_type\": \"p\", \"node1\": \"" + oil + "\", \"node2\": \"" + street + "\"}",
            ",\"Last\": {\"obj_type\": \"n\", \"x\": 3, \"y\": 0}", "}"};
        lines["scen"] = QStringList{"{", "\"Plain\": {\"qset\": 1, \"note\": \"plain\"}",
                                    ",\"" + oil + "\": {\"qset\": -3}", ",\"" + street + "\": {\"qset\": 12.5}",
                                    ",\"Last\": {\"qset\": 4}", "}"};
        lines["res"] = QStringList{"{", "\"Plain\": {\"p\": 63}", ",\"" + oil + "\": {\"p\": 62}",
                                   ",\"" + street + "\": {\"p\": 61.5}", ",\"Last\": {\"p\": 64}", "}"};
    } else {
        lines["geom"] = QStringList{"# test network", "# with names beyond ASCII",
                                    "n, name=Plain, x=1, y=0",
                                    "n, name=" + oil + ", x=0, y=0",
                                    "n, name=" + street + ", x=2, y=0",
                                    "p, name=P1, node1=" + oil + ", node2=" + street,
                                    "n, name=Last, x=3, y=0"};
        lines["scen"] = QStringList{"# scenario", "name=Plain, qset=1", "name=" + oil + ", qset=-3",
                                    "name=" + street + ", qset=12.5", "name=Last, qset=4"};
        lines["res"] = QStringList{"name=Plain, p=63", "name=" + oil + ", p=62", "name=" + street + ", p=61.5",
                                   "name=Last, p=64"};
    }
    // The byte stands as U+0001 until the text is encoded.
    QString &spoilt = lines[file][line - 1];
    if (from.isEmpty())
        spoilt += QStringLiteral(", note=it\u0001s");
    else
        spoilt.replace(from, from.left(2) + QChar(1) + from.mid(2));
    const QString fillLine = (json ? QString() : QStringLiteral("#")) + QString(63, QLatin1Char(' '));
    // The filler is added to one entry as text with line breaks. With 40000 lines of 64 or 65
    // bytes it comes to about 2.6 MB.
    for (int i = 1; i < filler; ++i)
        lines["geom"][1] += QLatin1Char('\n') + fillLine;

    QTemporaryDir dir;
    const QString suffix = json ? QStringLiteral(".jsn") : QString();
    const std::map<QString, QString> names{{"geom", "c.geom"}, {"scen", "s.scen"}, {"res", "s.res"}};
    for (const auto &f : lines) {
        const QString text = f.second.join(QLatin1Char('\n')) + QLatin1Char('\n');
        QByteArray content = latin1 ? text.toLatin1() : text.toUtf8();
        // U+0001 is the single byte 0x01 in either encoding and can be exchanged after encoding.
        // The byte 0x92 could not be put in earlier: as a character it would be encoded properly
        // in UTF-8, while alone behind an ASCII letter it is not valid there.
        content.replace('\x01', '\x92');
        QVERIFY(writeFile(dir.path() + QLatin1Char('/') + names.at(f.first) + suffix, content));
    }

    NetData model;
    LogCapture log;
    TarvoReader reader(&model, nullptr, nullptr, true, false, json, true);
    // The results in s.res need no call of their own: they are read as a companion of s.scen.
    QCOMPARE(reader.readTopoAndScen(dir.path() + QStringLiteral("/c.geom"), dir.path() + QStringLiteral("/s.scen"),
                                    QString()),
             1);

    // Every node by its name, with its values.
    QStringList expected;
    for (const QString &name : {plain, oil, street, last}) {
        // A lost node is skipped with its values, whether or not these are listed. A value lost by
        // itself is left out in the inner loop.
        if (lost.contains(name))
            continue;
        expected << name;
        const std::map<QString, QString> values{{"qset", name == plain ? "1" : name == oil ? "-3" : name == street ? "12.5" : "4"},
                                                {"p", name == plain ? "63" : name == oil ? "62" : name == street ? "61.5" : "64"}};
        for (const auto &v : values)
            if (!lost.contains(name + QLatin1Char('.') + v.first))
                expected << name + QLatin1Char('.') + v.first + QLatin1Char('=') + v.second;
    }
    QStringList got;
    for (const auto &n : model.nodes) {
        got << n.first;
        for (const char *key : {"qset", "p"})
            if (const QString *value = findPtr(n.second, QString::fromLatin1(key)))
                got << n.first + QLatin1Char('.') + QLatin1String(key) + QLatin1Char('=') + *value;
    }
    expected.sort();
    got.sort();
    // Both lists are sorted and compared as one text, so a node under a damaged name, a lost value
    // and a surplus one all show up in the same message.
    QCOMPARE(got.join(QStringLiteral(", ")), expected.join(QStringLiteral(", ")));
    if (!lost.contains(street)) {
        const element *pipe = findPtr(model.edges, QStringLiteral("P1"));
        QVERIFY(pipe);
        QCOMPARE(pipe->value(QStringLiteral("node2")), street);
    }

    // The refused lines, each with its place; a file read as Latin-1 refuses none.
    QStringList places;
    const QString refusal = QStringLiteral("ERROR: Line is not valid UTF-8! Line will be ignored (");
    for (const QString &t : log.texts(QtWarningMsg, refusal))
        places << t.mid(refusal.size() + dir.path().size() + 1).chopped(1);
    QCOMPARE(places, refused);
    QStringList readAsLatin1;
    QStringList firstUndecodable;
    for (const TarvoReader::UnusableLines &u : reader.unusableLines()) {
        const QString name = QFileInfo(u.file).fileName();
        if (u.latin1)
            readAsLatin1 << name;
        // Files read as Latin-1 have a first undecodable line as well, but they are checked by
        // their own list.
        if (u.firstUndecodable > 0 && !u.latin1)
            firstUndecodable << name + QLatin1Char(':') + QString::number(u.firstUndecodable);
    }
    readAsLatin1.sort();
    const QStringList allFiles{"c.geom" + suffix, "s.res" + suffix, "s.scen" + suffix};
    QCOMPARE(readAsLatin1, latin1 ? allFiles : QStringList());
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("the file is read as Latin-1")), int(readAsLatin1.size()));
    // At most one place is expected, since each row spoils one line of one file. For the Latin-1
    // rows refused is empty, and so is this part of it.
    QCOMPARE(firstUndecodable, refused.mid(0, 1));
}

// A topology line that replaces an element of the same name, or names its
// element twice, is told with its place and counted (the later one still
// wins).
void TestTarvoReader::duplicateNamesTold_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("text") << false;
    QTest::newRow("JSON lines") << true;
}

void TestTarvoReader::duplicateNamesTold()
{
    QFETCH(bool, json);
    const QString geomPath = dataDir() + QStringLiteral("/bad/duplicate_names.geom");
    const QString file = geomPath + (json ? QStringLiteral(".jsn") : QString());
    NetData model;
    LogCapture log;
    TarvoReader reader(&model, nullptr, nullptr, true, false, json, true);
    QCOMPARE(reader.readTopoAndScen(geomPath, QString(), QString()), 1);

    // The later element replaced the earlier one; the key keeps its first spelling.
    QCOMPARE(model.nodes.size(), size_t(3));
    // The later line spells the name n1, and the warning below quotes it that way, but the
    // container goes on listing the element under N1.
    QCOMPARE(model.nodes.begin()->first, QStringLiteral("N1"));
    QCOMPARE(model.nodes.at(QStringLiteral("N1")).value(QStringLiteral("x")), QStringLiteral("9"));
    QCOMPARE(model.edges.at(QStringLiteral("P1")).value(QStringLiteral("D")), QStringLiteral("0.7"));
    QVERIFY(findPtr(model.nodes, QStringLiteral("N4")));
    QVERIFY(!findPtr(model.nodes, QStringLiteral("N3")));

    // The JSON-lines file has its opening brace on line 1.
    const int first = json ? 5 : 4;
    const QStringList replaced = log.texts(QtWarningMsg, QStringLiteral("Overwriting existing element"));
    QCOMPARE(replaced,
             (QStringList{QStringLiteral("Overwriting existing element \"n1\" (%1:%2)").arg(file).arg(first),
                          QStringLiteral("Overwriting existing element \"P1\" (%1:%2)").arg(file).arg(first + 1)}));
    QCOMPARE(log.texts(QtWarningMsg, QStringLiteral("twice")),
             QStringList{QStringLiteral("Line names its element twice, N3 and then N4: the last name holds (%1:%2)")
                             .arg(file)
                             .arg(first + 2)});
    QCOMPARE(reader.unusableLines().size(), size_t(1));
    const TarvoReader::UnusableLines &notes = reader.unusableLines().front();
    QCOMPARE(notes.file, file);
    // Replacements and double names have counters of their own. The lines themselves were used, so
    // they must not count as unusable.
    QCOMPARE(notes.lines, qint64(0));
    QCOMPARE(notes.replaced, qint64(2));
    QCOMPARE(notes.twoNames, qint64(1));
}

// A key=value field with a second "=" outside parentheses is ignored, as
// every text line reader reads fields, but never without a word: it is told
// with its file and line and counted for the warning after an opening.  An
// "=" inside parentheses stays in the value (the gas file protects none).
void TestTarvoReader::secondEqualsToldByEveryLineReader_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("stored"); // key=value as stored; "-" nothing; "no element"
    QTest::addColumn<bool>("told");

    struct Field
    {
        const char *text;
        const char *stored;
    };
    // The first sign belongs to the field, so a value that holds another one, such as the src= of
    // a tag, costs the whole field. In memo=(a=b)=c the sign in the parentheses is protected, but
    // the one behind them is the second outside and the field is still refused.
    const Field fields[] = {
        {"note=a=b", "-"},
        {"c4=<img src=x.png>", "-"},
        {"name=<img src=x.png>", "no element"},
        {"curve=f(a=1)", "curve=f(a=1)"},
        {"memo=(a=b)=c", "-"},
        {"note=plain", "note=plain"},
    };
    for (const char *reader : {"geometry", "scenario", "result file", "netlist template", "gas"}) {
        const QString r = QLatin1String(reader);
        for (const Field &f : fields) {
            const QString field = QLatin1String(f.text);
            QString stored = QLatin1String(f.stored);
            // What is not stored has to be told. The two columns part only if a reader drops a
            // field in silence, and that is what the test is there to catch.
            bool told = stored == QLatin1String("-") || stored == QLatin1String("no element");
            // Only the topology readers make an element of the line: a name
            // field that is ignored leaves the others their element.
            if (stored == QLatin1String("no element") && r != QLatin1String("geometry")
                && r != QLatin1String("netlist template"))
                stored = QStringLiteral("-");
            // The gas file splits at every "=".
            if (r == QLatin1String("gas") && field.contains(QLatin1Char('(')))
                stored = QStringLiteral("-"), told = true;
            QTest::addRow("%s: %s", reader, f.text) << r << field << stored << told;
        }
    }
}

void TestTarvoReader::secondEqualsToldByEveryLineReader()
{
    QFETCH(QString, reader);
    QFETCH(QString, field);
    QFETCH(QString, stored);
    QFETCH(bool, told);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // If the field under test is itself the name, the topology line must not have another one;
    // otherwise the element would exist anyway and the loss of the name would not show.
    const bool named = !field.startsWith(QLatin1String("name="));
    const QString geomLine = QStringLiteral("n, ") + (named ? QStringLiteral("name=N1, ") : QString())
                             + QStringLiteral("x=1, y=2, ") + field + QLatin1Char('\n');
    const QString scenLine = QStringLiteral("name=N1, ") + field + QLatin1Char('\n');
    NetData model;
    GasTable gas;
    const element *ele = nullptr;
    QString file;
    qint64 counted = 0;
    LogCapture log;
    {
        // Has to exist before the reading starts, as it gathers what is reported during its life.
        // The template reader needs it: readNetlist() is a plain function and has no reader object
        // to ask afterwards.
        UnreadableFilesRecorder recorder;
        if (reader == QLatin1String("geometry")) {
            file = dir.filePath(QStringLiteral("net.geom"));
            QVERIFY(writeFile(file, geomLine.toUtf8()));
            TarvoReader r(&model, nullptr);
            QCOMPARE(r.readTopoAndScen(file, QString(), QString()), 1);
            for (const TarvoReader::UnusableLines &u : r.unusableLines())
                counted += u.fields;
            if (told) {
                // The warning after an opening names it with its file.
                const QString warning = unusableLinesWarning(r.unusableLines(), {}, 0);
                QVERIFY2(warning.contains(QDir::toNativeSeparators(file) + QStringLiteral(": "))
                             && warning.contains(QStringLiteral("1 field with a second \"=\" outside parentheses "
                                                                "was ignored")),
                         qPrintable(warning));
            }
            ele = findPtr(model.nodes, QStringLiteral("N1"));
        } else if (reader == QLatin1String("scenario") || reader == QLatin1String("result file")) {
            const QString geom = dir.filePath(QStringLiteral("net.geom"));
            QVERIFY(writeFile(geom, QByteArray("n, name=N1, x=1, y=2\n")));
            const bool results = reader == QLatin1String("result file");
            file = dir.filePath(results ? QStringLiteral("s.res.sub") : QStringLiteral("s.scen"));
            QVERIFY(writeFile(file, scenLine.toUtf8()));
            TarvoReader r(&model, nullptr);
            // For the result file the topology is read alone and the results are applied by a
            // direct call. The base file has no doubtful fields, and the sum below takes only the
            // file under test.
            QCOMPARE(r.readTopoAndScen(geom, results ? QString() : file, QString()), 1);
            if (results)
                QCOMPARE(r.readScenariofileByPath(file), 1);
            for (const TarvoReader::UnusableLines &u : r.unusableLines())
                if (u.file == file)
                    counted += u.fields;
            ele = findPtr(model.nodes, QStringLiteral("N1"));
        } else if (reader == QLatin1String("netlist template")) {
            file = dir.filePath(QStringLiteral("tpl.geom"));
            QVERIFY(writeFile(file, geomLine.toUtf8()));
            QFile device(file);
            QVERIFY(device.open(QIODevice::ReadOnly | QIODevice::Text));
            readNetlist(model, &device, QString(), QString());
            ele = findPtr(model.nodes, QStringLiteral("N1"));
        } else {
            file = dir.filePath(QStringLiteral("gas.txt"));
            QVERIFY(writeFile(file, (QStringLiteral("name=G1, ") + field + QLatin1Char('\n')).toUtf8()));
            QFile device(file);
            QVERIFY(device.open(QIODevice::ReadOnly | QIODevice::Text));
            TarvoReader r(&model, &gas);
            QCOMPARE(r.readGas(&device), 0);
            for (const TarvoReader::UnusableLines &u : r.unusableLines())
                counted += u.fields;
            const auto set = gas.find(QStringLiteral("G1"));
            // The set is looked up in the gas table, not in the model. The rows give it no other
            // property, so a dropped field can leave no set at all, and ele is then null.
            ele = set == gas.end() ? nullptr : &set->second;
        }
        // This is added to what the reader object counted. A field must reach one of the two lists
        // and not both, or the sum would be 2 where 1 is expected.
        for (const UnusableFileLines &u : recorder.unusableLines())
            if (u.file == file)
                counted += u.fields;
    }

    // What is stored.
    const QString key = field.section(QLatin1Char('='), 0, 0);
    if (stored == QLatin1String("no element")) {
        QVERIFY(!ele);
        QVERIFY(model.nodes.empty() && model.edges.empty());
    } else {
        QVERIFY(ele);
        if (stored == QLatin1String("-"))
            QVERIFY2(!findPtr(*ele, key) || key == QLatin1String("name"), qPrintable(propertyList(*ele).join(", ")));
        else
            QCOMPARE(key + QLatin1Char('=') + ele->value(key), stored);
    }

    // What is told: one warning naming the field, its file and line 1, and
    // one field counted for the file.
    const QStringList lines =
        log.texts(QtWarningMsg, QStringLiteral("Field holds a second \"=\" outside parentheses and is ignored"));
    if (told) {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.front().endsWith(QStringLiteral(": %1 (%2:1)").arg(field, file)),
                 qPrintable(lines.front()));
        QCOMPARE(counted, qint64(1));
    } else {
        QCOMPARE(lines, QStringList());
        QCOMPARE(counted, qint64(0));
    }
}

// A finding about a very long line quotes its beginning and its length, in
// the log and in a message, whatever the reader: one long line costs no more
// text than a short one.
void TestTarvoReader::longLinesQuotedBounded_data()
{
    QTest::addColumn<bool>("json");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("finding");

    const QByteArray longText(1000000, 'x');
    QTest::newRow("topology, no fields") << false << "geom" << longText + "\n" << "Line holds no element!";
    QTest::newRow("topology, unknown type")
        << false << "geom" << "zz, name=" + longText + "\n" << "ERROR: Type zz of element ";
    QTest::newRow("topology, name given twice")
        << false << "geom" << "n, name=" + longText + ", name=B\n" << "Line names its element twice";
    // The same long name twice gives a finding that could quote a million characters more than
    // once, so each quotation has to be shortened.
    QTest::newRow("topology, duplicate name")
        << false << "geom" << "n, name=" + longText + "\nn, name=" + longText + "\n" << "Overwriting existing element";
    QTest::newRow("scenario, no name") << false << "scen" << longText + "\n" << "line does not begin with name=";
    QTest::newRow("scenario, no element") << false << "scen" << "name=" + longText + ", p=1\n"
                                          << "name not found, is no valid node or element: ";
    QTest::newRow("gas, no name") << false << "gas" << "x=" + longText + ", y=1\n" << "wrong line: ";
    // The string is never closed, so the rest of the line belongs to it and the parser's complaint
    // covers the whole line. The next row checks the message for the same input, which is built
    // separately from the log line.
    QTest::newRow("JSON topology, unclosed string")
        << true << "geom" << "{\n\"A\": {\"obj_type\": \"n\", \"x\": \"" + longText + "\n}\n" << "Problem with JSON at ";
    QTest::newRow("JSON topology, unclosed string, the message")
        << true << "geom" << "{\n\"A\": {\"obj_type\": \"n\", \"x\": \"" + longText + "\n}\n"
        << "Severe JSON problem with line: ";
    QTest::newRow("JSON topology, valid line, duplicate name")
        << true << "geom" << "{\n\"" + longText + "\": {\"obj_type\": \"n\"}\n,\"" + longText + "\": {\"obj_type\": \"n\"}\n}\n"
        << "Overwriting existing element";
    QTest::newRow("JSON scenario, unclosed string")
        << true << "scen" << "{\n\"N1\": {\"p\": \"" + longText + "\n}\n" << "Problem with JSON at ";
    QTest::newRow("JSON scenario, no element")
        << true << "scen" << "{\n\"" + longText + "\": {\"p\": 1}\n}\n" << "name not found, is no valid node";
    QTest::newRow("JSON gas, unclosed string")
        << true << "gas" << "{\n\"G\": {\"x\": \"" + longText + "\n}\n" << "Problem with JSON at ";
}

void TestTarvoReader::longLinesQuotedBounded()
{
    QFETCH(bool, json);
    QFETCH(QString, reader);
    QFETCH(QByteArray, content);
    QFETCH(QString, finding);

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/input.txt");
    QVERIFY(writeFile(path, content));
    LogCapture log;
    readWith(json, reader, path);
    if (QTest::currentTestFailed())
        return;
    bool found = false;
    QStringList all;
    for (const LogCapture::Line &l : log.lines)
        all << l.text;
    // The console lines are checked along with the log, whatever their type, so the limit holds
    // for each text the reading produced and not just for the finding.
    all << log.console;
    for (const QString &text : all) {
        // A line that quotes the long text (or two of them) in a few hundred characters.
        QVERIFY2(text.size() < 1500, qPrintable(text.left(300)));
        if (text.contains(finding)) {
            found = true;
            // A shortened quotation ends with the length of the whole text. Without it a reader of
            // the log could take the beginning for the complete name.
            QVERIFY2(text.contains(QStringLiteral(" characters)")), qPrintable(text));
        }
    }
    QVERIFY2(found, qPrintable(finding));
}

// ---------------------------------------------------------------------------

void TestTarvoReader::demoWorkspace()
{
    const QString scenFile =
        QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1/scen1/scen1.scen");
    // The workspace is worked out from the scenario path alone. The checks below make sure that it
    // leads to a topology that exists and back to the same scenario file.
    TarvoWorkspace ws = TarvoWorkspace::fromScenFile(scenFile);
    QVERIFY(ws.currentCase);
    QVERIFY(ws.textFormat);
    const QString geomPath = ws.currentCase->geomFilePath();
    const QString scenPath = ws.currentCase->scenarioFilePath();
    QVERIFY2(QFileInfo::exists(geomPath), qPrintable(geomPath));
    // Compares canonical paths, because the workspace may spell the path differently from the
    // constant while meaning the same file.
    QCOMPARE(QFileInfo(scenPath).canonicalFilePath(), QFileInfo(scenFile).canonicalFilePath());

    NetData model;
    LogCapture log;
    {
        // The sixth argument chooses JSON lines, hence the negated textFormat. The reader ends
        // with this block, so the checks that follow run on a model that has to stand without it.
        TarvoReader reader(&model, nullptr, nullptr, true, false, !ws.textFormat, true);
        reader.readTopoAndScen(geomPath, scenPath, QString());
        QCOMPARE(reader.readScenariofileByPath(TarvoReader::resultSubPath(scenPath)), 1);
    }
    // The sizes are those of the demo files. Whoever adds or removes an element there has to
    // change the numbers here, and the count of sub-network names at the end if the results
    // change.
    QCOMPARE(model.nodes.size(), size_t(49));
    QCOMPARE(model.edges.size(), size_t(47));
    QCOMPARE(model.assembledSubnets.size(), size_t(1));
    QCOMPARE(model.tBoxes.size(), size_t(2));
    QCOMPARE(log.consoleCount(QStringLiteral("not known")), 0);

    checkProperties(model.nodes.at(QStringLiteral("Entry_W")),
                    {"type=n", "x=0", "y=20000", "pset=68", "p=68", "x_methane=0.9382", "gasmix=north"});
    checkProperties(model.nodes.at(QStringLiteral("city1")), {"qset=140"});
    checkProperties(model.edges.at(QStringLiteral("V_L1")),
                    {"state=off", "state.comment=ring closed for maintenance"});
    // CB_info holds "<", ";" and parentheses and comes through unchanged: none of them ends a
    // field, and there is no "=" in the value that could count as a second sign.
    checkProperties(model.edges.at(QStringLiteral("C_main")),
                    {"type=c", "spo=70", "mode=po", "CB_info=(prat < pratmin;rev < revmin;)"});
    checkProperties(model.nodes.at(QStringLiteral("City2")), {"CB_info=p < pmin;t < tmin"});
    checkProperties(model.assembledSubnets.at(QStringLiteral("CS2")),
                    {"variant=compstation", "P_in=64.4404", "state=on"});
    checkProperties(model.tBoxes.at(QStringLiteral("Info_CS1")),
                    {"vis.prop=(Element Info:<br/>;name;<br/>;mode)", "vis=auto",
                     "vis.zoom=80000;2",
                     "figure.file=:/iconsNetSymbols/svg VORN/network_symbols/c.svg",
                     "figure.width=48", "figure.height=48"});
    checkProperties(model.tBoxes.at(QStringLiteral("Info_CS2")),
                    {"type=subBox", "subnet=CS2", "vis=auto", "vis.zoom=80000"});
    // The sub-network members of the result file exist only after assembly.
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("name not found, is no valid node or element: CS2|")), 19);
}

// The guiless form creates a core application only, so this test runs without a display.
QTEST_GUILESS_MAIN(TestTarvoReader)
#include "tst_tarvoreader.moc"
