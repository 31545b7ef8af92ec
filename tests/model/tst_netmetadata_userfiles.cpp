/*
 * Checks how files in a user folder change the catalogue and how the two readers treat missing,
 * unreadable or malformed files. main copies three data files into a temporary home and sets
 * TARVOHOME before the catalogue is built; initTestCase then builds it and keeps the messages in
 * g_constructionLog. Tests of that build copy those lines back into g_log, the list that lines()
 * searches, because reader tests overwrite it. The reader tests hand a path and a fresh
 * NetListProperties to readTemplates, which throws a QString on failure, or to readCustomTypes,
 * which throws for a missing file but logs a warning for content that does not parse or is no
 * object.
 */
#include <QtTest>

#include "logcapture.h"
#include "model/netlistproperties.h"
#include "model/netlistuserfiles.h"
#include "model/netmetadata.h"
#include "services/fileaccess.h"
#include "testfiles.h"
#include "unreadablekinds.h"

// The catalogue in a process whose user folder holds its own "Attribute.csv"
// (without any result property), "netlist_templates.csv" and
// "TestNewTarvoTypes.json"; and the two user-file readers on their own.

namespace {

// The lines the checks look at.
QList<LogCapture::Line> g_log;

// Searches whatever g_log holds at the moment, so a test has to fill it first. Without start, each
// line of the given type matches.
QStringList lines(QtMsgType type, const QString &start = QString())
{
    QStringList out;
    for (const auto &l : g_log)
        if (l.type == type && l.text.startsWith(start))
            out << l.text;
    return out;
}

QString dataFile(const QString &name)
{
    // The macro must expand to a string literal, because the compiler joins it with the slash into
    // one literal.
    return QStringLiteral(TARVO_TEST_DATA "/") + name;
}

// Set once by main, without a slash at the end; the users of the path add "/" and the file name.
QString g_userDir;
// Written only by initTestCase. It stays as the untouched copy from which tests of the build
// refill g_log.
QList<LogCapture::Line> g_constructionLog;

} // namespace

class tst_netmetadata_userfiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    // The catalogue built from the user folder.
    void userFilesReadWithoutWarning();
    void userAttributeTable();
    void overriddenTemplates();
    void customTypes();
    void customTypeLogLines();
    void userFileCombinations_data();
    void userFileCombinations();

    // The readers on their own.
    void missingFiles();
    void presentButUnreadableTemplates_data();
    void presentButUnreadableTemplates();
    void invalidTemplateLine_data();
    void invalidTemplateLine();
    void invalidLineKeepsEarlierLines();
    void brokenCustomTypesFile();
    void customTypesWithoutArray_data();
    void customTypesWithoutArray();
    void customTypesNotObject_data();
    void customTypesNotObject();
};

void tst_netmetadata_userfiles::initTestCase()
{
    LogCapture log;
    // This has to be the first request for the instance in the process, since only the build
    // writes the messages that the tests look for.
    NetMetaData::instance();
    g_log = log.lines;
    g_constructionLog = g_log;
}

void tst_netmetadata_userfiles::userFilesReadWithoutWarning()
{
    // Refilled first, so that the result does not depend on which tests ran before.
    g_log = g_constructionLog;
    const QStringList warnings = lines(QtWarningMsg);
    // Only the seven fallback functions without a long name.
    QCOMPARE(warnings.size(), 7);
    for (const QString &w : warnings)
        QVERIFY2(w.startsWith("WARNING: fallback "), qPrintable(w));
    QVERIFY(lines(QtWarningMsg, "NetListProperties").isEmpty());
    QVERIFY(lines(QtCriticalMsg).isEmpty());
}

void tst_netmetadata_userfiles::userAttributeTable()
{
    g_log = g_constructionLog;
    QCOMPARE(lines(QtInfoMsg, "CSVProperties: using"),
             QStringList("CSVProperties: using " + g_userDir + "/Attribute.csv as source"));
    QCOMPARE(lines(QtInfoMsg, "CSVProperties: reading"), QStringList("CSVProperties: reading 5 lines"));

    // No result property in the table: exactly the fallback result keys, each logged once.
    const NetMetaData *meta = NetMetaData::instance();
    // The table has no result property, so the expected lines are the complete fallback list.
    // count() compares whole texts; 1 for each of the 128 keys leaves no room for a further line.
    const QStringList added = lines(QtDebugMsg, "INFO: adding missing result parameter");
    QCOMPARE(added.size(), 128);
    for (const QString &key : fallbackResultParms())
        QCOMPARE(added.count("INFO: adding missing result parameter \"" + key + "\" from Fallbacks"), 1);
    QStringList expected = fallbackResultParms();
    CSVProperties::sortNoCase(expected);
    QCOMPARE(meta->getResultParms(), expected);
    QVERIFY(meta->isResultParm("P"));
    QVERIFY(!meta->isResultParm("PSET"));

    // "name", "X" and "Y" are in the table ("x", "y"): not added again.
    const QStringList geom = lines(QtDebugMsg, "INFO: adding missing geom parameter");
    // The fallback list has 47 geometry keys and the table already holds 3 of them, so 44 lines
    // are logged. The finished list again has 3 + 44 = 47 entries.
    QCOMPARE(geom.size(), 47 - 3);
    QVERIFY(!geom.join('\n').contains("\"X\""));
    QVERIFY(!geom.join('\n').contains("\"name\""));
    QCOMPARE(meta->getGeomParms().size(), 3 + 44);
}

void tst_netmetadata_userfiles::overriddenTemplates()
{
    // A registry built the same way shows the template values.
    NetListProperties props;
    const element &pipe = props.templates.at("p");
    QCOMPARE(pipe.value("D"), QString("0.8"));
    // The blanks belong to the value: the reader does not trim the third field.
    QCOMPARE(pipe.value("k"), QString(" 0.2 "));
    QCOMPARE(pipe.value("L"), QString("1000.0")); // built-in, untouched
    // The fallback text "missing" separates two cases: an empty result means that the key is there
    // with an empty value, while an absent key would return "missing".
    QCOMPARE(props.templates.at("r").value("sm", "missing"), QString());
    QCOMPARE(props.templates.at("x1").value("vis"), QString("AUTO"));
    // The template is found under X1 as well as x1, so type names are matched without regard to
    // case.
    QCOMPARE(props.templates.at("X1").value("name"), QString("extra type"));

    const NetMetaData *meta = NetMetaData::instance();
    const QStringList types = meta->getElementTypes();
    QVERIFY(types.contains("x1"));
    // The user template of p holds "SM", which the attribute table gives to compressors only.
    QVERIFY(meta->isPropertyOfType("p", "SM"));
    // The template of p affects p alone; for n the table still decides, and it says no.
    QVERIFY(!meta->isPropertyOfType("n", "SM"));
}

void tst_netmetadata_userfiles::customTypes()
{
    const NetMetaData *meta = NetMetaData::instance();
    QVERIFY(meta->isEdgeType("hx"));
    QVERIFY(meta->isEdgeType("HX"));
    QVERIFY(!meta->isNodeType("hx"));
    // The second entry of the same short name replaced the long name.
    QCOMPARE(meta->getTypeLongName("hx"), QString("heat exchanger unit"));
    // Replacing the long name does not remove the old one from the reverse map, so both long names
    // lead to hx.
    QCOMPARE(meta->edgeTypesByLong.at("heat exchanger"), QString("hx"));
    QCOMPARE(meta->edgeTypesByLong.at("heat exchanger unit"), QString("hx"));
    QVERIFY(meta->isBoxType("noteBox"));
    QCOMPARE(meta->boxTypesByLong.at("note box"), QString("noteBox"));
    // A wrong kind registers no type, but its template makes an element type.
    QVERIFY(!meta->isNodeType("nn"));
    QVERIFY(meta->getElementTypes().contains("nn"));
    QVERIFY(meta->getElementTypes().contains("hx"));
    QVERIFY(!meta->getElementTypes().contains("noteBox"));
    // bypass comes from the template of the custom type, which makes it a property of that type.
    QVERIFY(meta->isPropertyOfType("hx", "bypass"));

    NetListProperties props;
    const element &tpl = props.templates.at("hx");
    QCOMPARE(tpl.value("type"), QString("hx"));
    QCOMPARE(tpl.value("name"), QString("hx1"));
    // Numbers and booleans keep their text.
    QCOMPARE(tpl.value("D"), QString("0.5"));
    QCOMPARE(tpl.value("count"), QString("3"));
    QCOMPARE(tpl.value("Pmax"), QString("1e-07"));
    QCOMPARE(tpl.value("bypass"), QString("true"));
    // As with sm above, "missing" would reveal an absent key; the key must exist with an empty
    // value.
    QCOMPARE(tpl.value("note", "missing"), QString());
    QCOMPARE(tpl.value("tag"), QString("A"));
}

void tst_netmetadata_userfiles::customTypeLogLines()
{
    g_log = g_constructionLog;
    const QStringList debug = lines(QtDebugMsg, "\"NetListProperties: ");
    // Three lines in file order: the second hx entry without a template, the refused kind Node,
    // and the note box without a template. The first hx entry brings its template and so adds no
    // line.
    QCOMPARE(debug.size(), 3);
    QVERIFY2(debug.at(0).startsWith("\"NetListProperties: type heat exchanger unithas no template\""),
             qPrintable(debug.at(0)));
    QVERIFY2(debug.at(1).startsWith("\"NetListProperties: Node is not a valid typeKind\""),
             qPrintable(debug.at(1)));
    QVERIFY2(debug.at(2).startsWith("\"NetListProperties: type note boxhas no template\""),
             qPrintable(debug.at(2)));
}

void tst_netmetadata_userfiles::userFileCombinations_data()
{
    QTest::addColumn<QByteArray>("templates");   // null: the user's own file
    QTest::addColumn<bool>("customTypes");       // whether the custom types file is there
    QTest::addColumn<QString>("warning");        // after "NetListProperties: "; %USER the user folder
    QTest::addColumn<QString>("pipeDiameter");   // template value of p / D
    QTest::addColumn<bool>("customTypeRead");

    QTest::newRow("templates without custom types")
        << QByteArray() << false
        // The path as the user-file lookup gives it: the embedded folder, where there is none.
        << "File with Custom element Types ':/user/TestNewTarvoTypes.json' not found!"
        << "0.8" << false;
    QTest::newRow("invalid templates line stops before the custom types")
        << QByteArray("p;D;0.7\np;k\np;D;0.6\n") << true
        << "File with element templates %USER/netlist_templates.csv contains at least one invalid line! Stopped!"
           " (%USER/netlist_templates.csv:2)"
        << "0.7" << false;
}

void tst_netmetadata_userfiles::userFileCombinations()
{
    QFETCH(QByteArray, templates);
    QFETCH(bool, customTypes);
    QFETCH(QString, warning);
    QFETCH(QString, pipeDiameter);
    QFETCH(bool, customTypeRead);

    // The user folder is changed for this case and put back afterwards.
    const QString templatesPath = g_userDir + QStringLiteral("/netlist_templates.csv");
    const QString typesPath = g_userDir + QStringLiteral("/TestNewTarvoTypes.json");
    // The destructor puts both files back even when a check fails, since the Qt Test macros then
    // return from the function early. A local struct cannot use the function's local variables, so
    // it builds the paths again from g_userDir.
    struct Restore {
        ~Restore()
        {
            writeFile(g_userDir + QStringLiteral("/netlist_templates.csv"), templates);
            writeFile(g_userDir + QStringLiteral("/TestNewTarvoTypes.json"), types);
        }
        QByteArray templates;
        QByteArray types;
    } restore;
    {
        // Both files are read before either is changed. The inner block closes them again, so that
        // they can be rewritten or removed below.
        QFile t(templatesPath), c(typesPath);
        QVERIFY(t.open(QIODevice::ReadOnly) && c.open(QIODevice::ReadOnly));
        restore.templates = t.readAll();
        restore.types = c.readAll();
    }
    // Null means that the user's own file stays as it is; any given content, even an empty one,
    // would replace it.
    if (!templates.isNull())
        QVERIFY(writeFile(templatesPath, templates));
    if (!customTypes)
        QVERIFY(QFile::remove(typesPath));

    QStringList warnings;
    {
        // Created before props because the constructor does the reading. It catches the text a
        // reader throws and logs it as a warning, so nothing is thrown here.
        LogCapture capture;
        NetListProperties props;
        warnings = capture.texts(QtWarningMsg);
        QCOMPARE(props.templates.at("p").value("D"), pipeDiameter);
        QCOMPARE(props.isEdgeType("hx"), customTypeRead);
        // The type and its template must appear together or not at all, hence the same expected
        // value for both.
        QCOMPARE(props.templates.count("hx") == 1, customTypeRead);
    }
    // replace() changes every %USER, and the text of the second row has two of them. It works on
    // the local copy made by QFETCH. The exact list also rules out a second warning.
    QCOMPARE(warnings, QStringList("NetListProperties: " + warning.replace("%USER", g_userDir)));
}

void tst_netmetadata_userfiles::missingFiles()
{
    NetListProperties props;
    const QString csv = QStringLiteral("/nonexistent-folder/netlist_templates.csv");
    const QString json = QStringLiteral("/nonexistent-folder/TestNewTarvoTypes.json");
    // Both readers report a missing file by throwing a QString. QFAIL is reached only if the call
    // returns normally, and it then ends the test.
    try {
        readTemplates(csv, props);
        QFAIL("no text thrown");
    } catch (const QString &text) {
        QCOMPARE(text, "File with element templates " + csv + " not found!");
    }
    try {
        readCustomTypes(json, props);
        QFAIL("no text thrown");
    } catch (const QString &text) {
        QCOMPARE(text, "File with Custom element Types '" + json + "' not found!");
    }
}

// A templates file that is there but cannot be read is named with why, never
// "not found".
void tst_netmetadata_userfiles::presentButUnreadableTemplates_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("words");
    QTest::newRow("directory") << "directory" << "is a directory, not a file";
    // Takes at most the first two kinds, so the order in unreadableKinds decides which rows run.
    for (const UnreadableKind &k : unreadableKinds(false).mid(0, 2))
        QTest::newRow(qPrintable(k.name)) << k.name << k.words;
}

void tst_netmetadata_userfiles::presentButUnreadableTemplates()
{
    QFETCH(QString, kind);
    QFETCH(QString, words);
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("netlist_templates.csv"));
    // The folder is created under the name of the file itself, so the path exists but cannot be
    // read as a file.
    if (kind == "directory")
        QVERIFY(QDir().mkpath(csv));
    else
        QVERIFY(makeUnreadable(csv, kind, 0));
    NetListProperties props;
    try {
        readTemplates(csv, props);
        QFAIL("no text thrown");
    } catch (const QString &text) {
        // Only the beginning is compared, which leaves room for further detail after the reason.
        QVERIFY2(text.startsWith("File with element templates " + csv + " " + words), qPrintable(text));
        QVERIFY2(!text.contains("not found"), qPrintable(text));
    }
}

void tst_netmetadata_userfiles::invalidTemplateLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("line"); // the faulty line, named in the text
    QTest::newRow("blanks only") << QByteArray("n;H;1\n   \n") << 2;
    // The # marks a comment only as the first character. After a blank, the line is taken as data
    // and has one field instead of three.
    QTest::newRow("blank before #") << QByteArray(" # not a comment\n") << 1;
    QTest::newRow("two fields") << QByteArray("n;H\n") << 1;
    QTest::newRow("four fields, after a comment and an empty line") << QByteArray("# c\n\nn;H;1;2\n") << 3;
}

void tst_netmetadata_userfiles::invalidTemplateLine()
{
    QFETCH(QByteArray, content);
    QFETCH(int, line);
    QTemporaryDir dir;
    const QString path = dir.filePath("netlist_templates.csv");
    QVERIFY(writeFile(path, content));

    NetListProperties props;
    try {
        readTemplates(path, props);
        QFAIL("no text thrown");
    } catch (const QString &text) {
        QCOMPARE(text, "File with element templates " + path + " contains at least one invalid line! Stopped! ("
                           + path + ":" + QString::number(line) + ")");
    }
}

void tst_netmetadata_userfiles::invalidLineKeepsEarlierLines()
{
    NetListProperties props;
    // Remembered before the reading, to show afterwards that this value did not change.
    const QString x = props.templates.at("n").value("X");
    const QString path = dataFile("bad/netlist_templates_invalid.csv");
    QVERIFY_EXCEPTION_THROWN(readTemplates(path, props), QString);
    // The exception undoes nothing: values applied before the faulty line remain in props, so a
    // caller that catches it is left with a partly updated set.
    QCOMPARE(props.templates.at("n").value("H"), QString("5"));
    QCOMPARE(props.templates.at("n").value("X"), x);
}

void tst_netmetadata_userfiles::brokenCustomTypesFile()
{
    NetListProperties props;
    // auto without a reference makes a separate object, so the comparison below sets the state
    // before the reading against the state after it.
    const auto edgeTypes = props.edgeTypes;
    const auto templateCount = props.templates.size();
    const QString path = dataFile("bad/custom_types_broken.json");
    {
        LogCapture log;
        readCustomTypes(path, props);
        g_log = log.lines;
    }
    const QStringList warnings = lines(QtWarningMsg);
    QCOMPARE(warnings.size(), 1);
    // The comparison stops after "cannot be parsed: ", leaving the parser's own wording open.
    QVERIFY2(warnings.at(0).startsWith("NetListProperties: File with Custom element Types '" + path
                                       + "' cannot be parsed: "),
             qPrintable(warnings.at(0)));
    QVERIFY(props.edgeTypes == edgeTypes);
    QCOMPARE(props.templates.size(), templateCount);
    QVERIFY(!props.isEdgeType("zz"));
}

void tst_netmetadata_userfiles::customTypesWithoutArray_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("types is an object") << QByteArray(R"({"types": {"kind": "edge", "short": "zz"}})");
    QTest::newRow("no types member") << QByteArray(R"({"kinds": []})");
}

void tst_netmetadata_userfiles::customTypesWithoutArray()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath("TestNewTarvoTypes.json");
    QVERIFY(writeFile(path, content));

    NetListProperties props;
    const auto edgeTypes = props.edgeTypes;
    {
        LogCapture log;
        readCustomTypes(path, props);
        g_log = log.lines;
    }
    // A missing or wrongly typed "types" member is passed over in silence: no message of any type,
    // and no change to the registry.
    QVERIFY(g_log.isEmpty());
    QVERIFY(props.edgeTypes == edgeTypes);
    QVERIFY(!props.isEdgeType("zz"));
}

// Valid JSON that holds no object is refused like a file that does not
// parse: one warning that says what it holds, and the file is listed among
// those that could not be read.
void tst_netmetadata_userfiles::customTypesNotObject_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("held");
    QTest::newRow("top level array") << QByteArray(R"([{"kind": "edge", "short": "zz"}])") << "an array";
    QTest::newRow("top level text") << QByteArray(R"("types")") << "a text";
    QTest::newRow("top level number") << QByteArray("5") << "a number";
}

void tst_netmetadata_userfiles::customTypesNotObject()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, held);
    QTemporaryDir dir;
    const QString path = dir.filePath("TestNewTarvoTypes.json");
    QVERIFY(writeFile(path, content));

    NetListProperties props;
    const auto edgeTypes = props.edgeTypes;
    // Created before the reading, so that the refusal is among the files it lists.
    UnreadableFilesRecorder recorder;
    {
        LogCapture log;
        readCustomTypes(path, props);
        g_log = log.lines;
    }
    // The same words serve twice. For the content 5 the recorded reason is "is not a JSON object
    // (it holds a number)", and the warning puts "it " in front and "; file ignored" behind.
    const QString words = "is not a JSON object (it holds " + held + ")";
    QCOMPARE(lines(QtWarningMsg), QStringList("NetListProperties: File with Custom element Types '" + path
                                              + "' cannot be parsed: it " + words + "; file ignored"));
    QCOMPARE(recorder.files().size(), size_t(1));
    QCOMPARE(recorder.files().front().reason, words);
    QVERIFY(props.edgeTypes == edgeTypes);
    QVERIFY(!props.isEdgeType("zz"));
}

int main(int argc, char **argv)
{
    // Before anything reads it: a home whose user folder holds the user's files.
    QTemporaryDir home;
    g_userDir = home.path() + QStringLiteral("/user");
    // QFile::copy does not create folders, so the target must exist before the loop.
    QDir().mkpath(g_userDir);
    for (const char *name : {"Attribute.csv", "netlist_templates.csv", "TestNewTarvoTypes.json"}) {
        // Ends the program when a file cannot be copied; otherwise the tests would run against a
        // folder that lacks it and fail in misleading ways.
        if (!QFile::copy(dataFile(QStringLiteral("userfiles/") + name), g_userDir + '/' + name)) {
            fprintf(stderr, "cannot copy %s\n", name);
            return 1;
        }
    }
    qputenv("TARVOHOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    tst_netmetadata_userfiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_netmetadata_userfiles.moc"
