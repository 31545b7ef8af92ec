/*
 * Checks the property catalogue CSVProperties: how usage expressions become type keys, how table
 * rows turn into flags and sorted name lists, and what remains when a table is missing, unreadable
 * or without rows. Qt Test runs the private slots and feeds some of them row by row from the slot
 * of the same name ending in _data. Tests that need a catalogue build their own, so no state
 * passes between them. The constructor does the reading and logging, so a log capture or file
 * recorder has to exist before the catalogue is built.
 */
#include <QtTest>

#include "model/csvproperties.h"
#include "logcapture.h"
#include "services/fileaccess.h"
#include "unreadablekinds.h"

#include <QTemporaryDir>

namespace {

// TARVO_TEST_DATA has to be a string literal, because it is joined with "/" while compiling.
QString dataFile(const QString &name)
{
    return QStringLiteral(TARVO_TEST_DATA "/") + name;
}

// The order counts: lists are compared entry by entry, so evaluateUsage has to give the full set
// in just this order. "ALL" is not in it, since it is expected only where the word "alle" occurs.
const QStringList allKeys = {"n", "p", "v", "r", "f", "s", "g", "k", "w", "d", "c", "sub"};

} // namespace

class tst_csvproperties : public QObject
{
    Q_OBJECT
private slots:
    void usageExpression_data();
    void usageExpression();

    void readsSmallTable();
    void logLines();
    void flagsAndLists();
    void caseInsensitiveLookups();
    void getField_data();
    void getField();
    void isPropOfType_data();
    void isPropOfType();
    void addParmsKeepsListsSorted();

    void unreadableFile();
    void presentButUnreadableFile_data();
    void presentButUnreadableFile();
    void fileWithoutRows_data();
    void fileWithoutRows();
    void shortRows();

    void sortedSearch();
};

void tst_csvproperties::usageExpression_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("keys");

    QStringList notNode = allKeys;
    notNode.removeAll("n");
    QStringList alle = allKeys;
    alle << "ALL";

    QTest::newRow("single word") << "node" << QStringList{"n"};
    QTest::newRow("word in other case") << "Compressor" << QStringList{"c"};
    // The keys follow the order of the words, not that of allKeys, so "c" comes before "r" here.
    QTest::newRow("three words") << "compressor OR regulator OR SUB" << QStringList{"c", "r", "sub"};
    // Repeated words are not merged, so a caller can get the same key twice.
    QTest::newRow("repeated word") << "pipe OR pipe" << QStringList{"p", "p"};
    // Only a capital OR separates words. The whole text counts as one unknown word here and gives
    // no key.
    QTest::newRow("small or joins nothing") << "pipe or valve" << QStringList{};
    QTest::newRow("global") << "global" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("alle") << "alle" << alle;
    // ALLE replaces what the other words gave: "n" is not listed a second time.
    QTest::newRow("ALLE among words") << "node OR ALLE" << alle;
    QTest::newRow("not node") << "NOT( node )" << notNode;
    QTest::newRow("not in small letters") << "not( node )" << notNode;
    // Removing n, d and sub from the twelve keys leaves nine, still in the order of allKeys.
    QTest::newRow("not three") << "NOT( node OR drive OR SUB )"
                               << QStringList{"p", "v", "r", "f", "s", "g", "k", "w", "c"};
    QTest::newRow("not alle") << "NOT( alle )" << QStringList{};
    // The cut takes four characters off the front and two off the end,
    // whatever they are.
    QTest::newRow("not without blanks") << "NOT(node)" << allKeys;
    // Any text with "not" inside counts as negated. Cutting four characters in front and two at
    // the end leaves "tati", which names no type, so nothing is taken out of the full set.
    QTest::newRow("not word inside") << "annotation" << allKeys;
    // Three characters are fewer than the six to be cut, so no word is left to exclude.
    QTest::newRow("too short to cut") << "not" << allKeys;
}

void tst_csvproperties::usageExpression()
{
    QFETCH(QString, expression);
    QFETCH(QStringList, keys);
    QCOMPARE(CSVProperties::evaluateUsage(expression), keys);
}

void tst_csvproperties::readsSmallTable()
{
    const CSVProperties props(dataFile("attribute_small.csv"));
    // 13 data lines, "Q" replaced by the later "q".
    QCOMPARE(props.rowCount(), 12);
    QCOMPARE(props.getSource(), dataFile("attribute_small.csv"));
    // Windows-1252 text, leading empty fields and blanks around the name.
    QCOMPARE(props.getField("GeoLat", CSVProperties::UNIT), QString(QChar(0xB0)));
    // The bytes c3 b6 are the UTF-8 form of o with umlaut. Written as escapes, they do not depend
    // on the encoding of this source file.
    QCOMPARE(props.getField("GeoLat", CSVProperties::DESCRIPTION),
             QString::fromUtf8("Geographic latitude (Breite, n\xc3\xb6rdlich)"));
    // The later row of a repeated name wins.
    QCOMPARE(props.getField("Q", CSVProperties::DESCRIPTION), QString("Standard volume flow, later row"));
    QVERIFY(!props.isResultParm("Q"));
}

void tst_csvproperties::logLines()
{
    LogCapture log;
    const QString path = dataFile("attribute_small.csv");
    { const CSVProperties props(path); }
    const QStringList info = log.texts(QtInfoMsg);
    QCOMPARE(info.size(), 3);
    QCOMPARE(info.at(0), "CSVProperties: using " + path + " as source");
    // The line gives the number of rows kept, 12, and not the 13 data lines of the table.
    QCOMPARE(info.at(1), QString("CSVProperties: reading 12 lines"));
    // The time differs from run to run, so only its form is checked. The letter e and the signs
    // admit very short times such as 1e-05.
    QVERIFY2(QRegularExpression("^CSVProperties: init in [0-9.e+-]+s$").match(info.at(2)).hasMatch(),
             qPrintable(info.at(2)));
    // The total equals the number of info lines, so no warning or other message was logged besides
    // them.
    QCOMPARE(log.count(), 3);
}

void tst_csvproperties::flagsAndLists()
{
    const CSVProperties props(dataFile("attribute_small.csv"));
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    QCOMPARE(props.getGeomParms(), (QStringList{"D", "GeoLat", "name"}));
    // "JA" counts, "nein" and "-" do not.
    QCOMPARE(props.getScenParms(), (QStringList{"act", "htc", "STATE", "vis", "vis.size"}));
    QCOMPARE(props.getResultParms(), (QStringList{"P", "x_methane"}));
    QCOMPARE(props.getGasParms(), QStringList{"x_methane"});
    QCOMPARE(props.getVisParms(), (QStringList{"vis", "vis.size"}));

    QCOMPARE(props.getPropsOfType("n"), (QStringList{"GeoLat", "name", "P", "vis", "vis.size", "x_methane"}));
    // The name appears as "q", the spelling of the later row that replaced "Q".
    QCOMPARE(props.getPropsOfType("p"), (QStringList{"act", "name", "q", "vis", "vis.size"}));
    QCOMPARE(props.getPropsOfType("sub"),
             (QStringList{"act", "CONF", "name", "q", "STATE", "vis", "vis.size"}));
    // Only names that apply to all types are listed under "ALL"; "act" or "q" are missing although
    // several types have them.
    QCOMPARE(props.getPropsOfType("ALL"), (QStringList{"name", "vis", "vis.size"}));
    // A type without a list gives an empty list here, whereas isPropOfType answers true for it.
    QCOMPARE(props.getPropsOfType("tBox"), QStringList());
}

void tst_csvproperties::caseInsensitiveLookups()
{
    const CSVProperties props(dataFile("attribute_small.csv"));
    QCOMPARE(props.getField("state", CSVProperties::DESCRIPTION),
             props.getField("STATE", CSVProperties::DESCRIPTION));
    QVERIFY(props.isScenParm("state"));
    QVERIFY(props.isScenParm("State"));
    QVERIFY(props.isGeomParm("geolat"));
    QVERIFY(props.isResultParm("X_METHANE"));
    QVERIFY(props.isVisParm("VIS.SIZE"));
    QVERIFY(props.isPropOfType("sub", "state"));
    // "vis" is a stored name and a prefix of this one, but only whole names match.
    QVERIFY(!props.isVisParm("visibility"));
    QCOMPARE(props.getPropsOfType("N"), props.getPropsOfType("n"));
}

void tst_csvproperties::getField_data()
{
    QTest::addColumn<QString>("name");
    // The enum travels through the test table as an int, which needs no metatype declaration, and
    // getField casts it back.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");

    QTest::newRow("usage") << "STATE" << int(CSVProperties::USAGE) << "heater OR regulator OR valve OR SUB";
    QTest::newRow("kind") << "name" << int(CSVProperties::KIND) << "ID";
    QTest::newRow("unit") << "P" << int(CSVProperties::UNIT) << "bar";
    QTest::newRow("gas flag") << "x_methane" << int(CSVProperties::GASPAR_JSN) << "ja";
    QTest::newRow("empty default") << "P" << int(CSVProperties::DEFAULTVALUE) << "";
    QTest::newRow("last field") << "P" << int(CSVProperties::REMARK) << "";
    // QCOMPARE takes null and empty QStrings as equal, so this row does not tell which of them a
    // missing name gives.
    QTest::newRow("no such row") << "nothing" << int(CSVProperties::DESCRIPTION) << "";
}

void tst_csvproperties::getField()
{
    QFETCH(QString, name);
    QFETCH(int, column);
    QFETCH(QString, value);
    const CSVProperties props(dataFile("attribute_small.csv"));
    QCOMPARE(props.getField(name, CSVProperties::COLUMN(column)), value);
}

void tst_csvproperties::isPropOfType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("applies");

    QTest::newRow("node property") << "n" << "P" << true;
    QTest::newRow("node property on pipe") << "p" << "P" << false;
    QTest::newRow("global property") << "n" << "htc" << false;
    // "D" is in the table but not in the list of "p", so the answer is no. Only names or types the
    // catalogue does not know get a yes by default, as the next two rows show.
    QTest::newRow("no type word matched") << "p" << "D" << false;
    QTest::newRow("unknown property") << "p" << "unknownProp" << true;
    QTest::newRow("type without list") << "tBox" << "P" << true;
    QTest::newRow("type key in capitals") << "N" << "p" << true;
    QTest::newRow("negated usage") << "c" << "act" << true;
    QTest::newRow("negated usage, excluded") << "n" << "act" << false;
    QTest::newRow("alle") << "ALL" << "vis" << true;
    QTest::newRow("not in ALL") << "ALL" << "P" << false;
}

void tst_csvproperties::isPropOfType()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(bool, applies);
    const CSVProperties props(dataFile("attribute_small.csv"));
    QCOMPARE(props.isPropOfType(type, name), applies);
}

void tst_csvproperties::addParmsKeepsListsSorted()
{
    CSVProperties props(dataFile("attribute_small.csv"));
    // The names come unsorted and need no row in the table. They must land in caseless order: by
    // character code "P" would stand before "m".
    props.addResultParms({"zeta", "Alpha", "m"});
    QCOMPARE(props.getResultParms(), (QStringList{"Alpha", "m", "P", "x_methane", "zeta"}));
    QVERIFY(props.isResultParm("ALPHA"));
    QVERIFY(props.isResultParm("Zeta"));
    props.addGeomParms({"type", "X"});
    QCOMPARE(props.getGeomParms(), (QStringList{"D", "GeoLat", "name", "type", "X"}));
    QVERIFY(props.isGeomParm("x"));
    // Adding nothing leaves the five names from before: three from the table and two added.
    props.addGeomParms({});
    QCOMPARE(props.getGeomParms().size(), 5);
}

void tst_csvproperties::unreadableFile()
{
    LogCapture log;
    const QString path = QStringLiteral("/nonexistent-folder/Attribute.csv");
    const CSVProperties props(path);
    // The inner quotes are part of the logged text, as when a QString is streamed into a Qt
    // message.
    QCOMPARE(log.texts(QtCriticalMsg),
             QStringList("\"CSVProperties: " + path + " cannot be opened!\""));
    QVERIFY(props.getSource().isEmpty());
    QCOMPARE(props.rowCount(), 0);
    QVERIFY(props.getGeomParms().isEmpty());
    QVERIFY(!props.isResultParm("P"));
    // Without any lists each type is unknown, so the permissive answer applies.
    QVERIFY(props.isPropOfType("n", "anything"));
    QVERIFY(props.getField("P", CSVProperties::DESCRIPTION).isEmpty());
    const QStringList info = log.texts(QtInfoMsg);
    // Only the timing line is left: neither the "using" nor the "reading" line appears when
    // opening fails.
    QCOMPARE(info.size(), 1);
    QVERIFY(info.at(0).startsWith("CSVProperties: init in "));
}

void tst_csvproperties::fileWithoutRows_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("no marker") << "bad/attribute_no_marker.csv";
    QTest::newRow("marker on the last line") << "bad/attribute_marker_last.csv";
}

void tst_csvproperties::fileWithoutRows()
{
    QFETCH(QString, file);
    LogCapture log;
    const CSVProperties props(dataFile(file));
    QCOMPARE(props.rowCount(), 0);
    QVERIFY(props.getGeomParms().isEmpty());
    QVERIFY(props.getResultParms().isEmpty());
    QVERIFY(props.isPropOfType("n", "name"));
    // Unlike a file that cannot be opened, one without rows still gets its "reading" line, with a
    // count of 0.
    QVERIFY(log.texts(QtInfoMsg).contains("CSVProperties: reading 0 lines"));
}

void tst_csvproperties::shortRows()
{
    // Rows with fewer fields than the table expects, and a row without a name.
    const CSVProperties props(dataFile("bad/attribute_short_rows.csv"));
    // The rows kept are onlyname, shortrow, ok and full. The row without a name is dropped.
    QCOMPARE(props.rowCount(), 4);
    QCOMPARE(props.getField("onlyname", CSVProperties::USAGE), QString());
    QCOMPARE(props.getField("onlyname", CSVProperties::REMARK), QString());
    QCOMPARE(props.getField("shortrow", CSVProperties::KIND), QString("number"));
    // A field beyond the end of a short row reads as empty, and its flag counts as not set.
    QCOMPARE(props.getField("shortrow", CSVProperties::GEOM), QString());
    QVERIFY(!props.isGeomParm("shortrow"));
    // Sixteen fields are enough for every flag the reader uses.
    QVERIFY(props.isGeomParm("ok"));
    QVERIFY(props.isScenParm("ok"));
    QVERIFY(props.isResultParm("ok"));
    QCOMPARE(props.getGasParms(), QStringList{"ok"});
    QCOMPARE(props.getField("ok", CSVProperties::REMARK), QString());
    QVERIFY(props.isGeomParm("full"));
    // A row without usage applies to no type that has a list.
    QVERIFY(!props.isPropOfType("n", "onlyname"));
    QCOMPARE(props.getPropsOfType("n"), (QStringList{"ok", "shortrow"}));
}

void tst_csvproperties::sortedSearch()
{
    QStringList list{"b", "A", "c.x", "C", "aa"};
    CSVProperties::sortNoCase(list);
    QCOMPARE(list, (QStringList{"A", "aa", "b", "C", "c.x"}));
    for (const QString &s : {"a", "AA", "B", "c", "C.X"})
        QVERIFY2(CSVProperties::sortedContains(list, s), qPrintable(s));
    // These misses probe each kind of gap: "" and "0" lie before the first entry, "ab" between
    // "aa" and "b", "c." between "C" and "c.x", and "d" after the last.
    for (const QString &s : {"", "ab", "c.", "d", "0"})
        QVERIFY2(!CSVProperties::sortedContains(list, s), qPrintable(s));
    QVERIFY(!CSVProperties::sortedContains(QStringList(), "a"));
}


// A table that is there but cannot be read is named with why, never as one
// that "cannot be opened" without a reason; the catalogue stays empty, and
// the file is listed for the warning that tells it.
void tst_csvproperties::presentButUnreadableFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("words");
    QTest::newRow("directory") << "directory" << "is a directory, not a file";
    // At most the first two kinds are taken from the shared list; the directory row above is added
    // by hand.
    for (const UnreadableKind &k : unreadableKinds(false).mid(0, 2))
        QTest::newRow(qPrintable(k.name)) << k.name << k.words;
}

void tst_csvproperties::presentButUnreadableFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, words);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Attribute.csv"));
    // A directory at the table's path exists but cannot be read as a file. The other kinds are set
    // up by makeUnreadable.
    if (kind == "directory")
        QVERIFY(QDir().mkpath(path));
    else
        QVERIFY(makeUnreadable(path, kind, 0));
    UnreadableFilesRecorder recorder;
    LogCapture log;
    const CSVProperties props(path);
    const QStringList told = log.texts(QtCriticalMsg);
    // A failed QCOMPARE leaves the function, so front() below is not reached with an empty list.
    QCOMPARE(told.size(), 1);
    // Only the beginning is compared, which leaves room for further text after the reason.
    QVERIFY2(told.front().startsWith("\"CSVProperties: " + path + " " + words), qPrintable(told.front()));
    QCOMPARE(props.rowCount(), 0);
    // QCOMPARE wants the same type on both sides, hence the size_t.
    QCOMPARE(recorder.files().size(), size_t(1));
    QVERIFY(recorder.files().front().reason.startsWith(words));
}
// No window is needed, so this main creates only a QCoreApplication. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_csvproperties)
#include "tst_csvproperties.moc"
