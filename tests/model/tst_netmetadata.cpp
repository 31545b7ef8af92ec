/*
 * Checks the catalogue that NetMetaData::instance() builds from embedded defaults: the messages
 * logged during the build, the fallback functions and parameters added to the table, the lookups
 * by key and type, and reads from two threads. main sets the environment before the first access;
 * initTestCase then triggers the build inside a LogCapture and keeps the lines in g_log, which the
 * log checks search afterwards. The slots share one instance through m_meta. Qt Test runs them in
 * the order of declaration, so the slot that writes to the catalogue has to stay behind those that
 * compare its contents.
 */
#include <QtTest>

#include "model/csvproperties.h"
#include "logcapture.h"
#include "model/netmetadata.h"

#include <atomic>
#include <thread>

// The catalogue in a process without user files: TARVOHOME names an empty
// folder, so every user file comes from the embedded defaults.

namespace {

// What was logged while the catalogue was built.
QList<LogCapture::Line> g_log;

// Gives the position of the first line that begins with start, whatever its message type, or -1 if
// there is none. The position is used directly as an index, so from must be 0 or more.
int indexOf(const QString &start, int from = 0)
{
    for (int i = from; i < g_log.size(); ++i)
        if (g_log.at(i).text.startsWith(start))
            return i;
    return -1;
}

// Keeps the logged order and repeated lines, so comparing the result with a literal list checks
// number, order and wording at once.
QStringList linesStarting(const QString &start, QtMsgType type)
{
    QStringList out;
    for (const auto &l : g_log)
        if (l.type == type && l.text.startsWith(start))
            out << l.text;
    return out;
}

// Answers of the read-only queries, as one list of texts.
QStringList queryAnswers(const NetMetaData *meta)
{
    // Several keys come in two spellings (P and p, x and X, STATE and state), and zzz_unknown
    // takes the path for keys the catalogue does not hold.
    static const QStringList keys = {"P", "p", "Q", "x_methane", "Cons", "Perf", "name", "x", "X", "htc",
                                     "vis", "vis.size", "STATE", "state", "act.state", "pset.deactivated",
                                     "mode", "D", "sm", "zzz_unknown", "pin", "ES_PV", "CONN", "tsoil"};
    static const QStringList types = {"n", "p", "r", "c", "d", "sub", "tBox", "pset"};
    // The length is fixed by the loops: 24 keys give 10 texts plus 2 for each of 8 types, that is
    // 24 * 26 = 624; the types add 8 * 5 = 40 and the totals 6, so 670 texts. Two answers are
    // equal only if all of them match in the same order.
    QStringList out;
    auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    for (const QString &key : keys) {
        out << b(meta->isNodeFunction(key)) << b(meta->isEdgeFunction(key)) << b(meta->isGeomParm(key))
            << b(meta->isScenParm(key)) << b(meta->isResultParm(key)) << b(meta->isVisParm(key))
            << meta->getPropLongName(key) << meta->getPropShortName(meta->getPropLongName(key))
            << meta->getDefaultValue(key) << meta->getField(key, CSVProperties::DESCRIPTION);
        for (const QString &type : types) {
            out << b(meta->isPropertyOfType(type, key));
            out << meta->getAllowedValues(key, type).join(',');
        }
    }
    for (const QString &type : types) {
        out << b(meta->isNodeType(type)) << b(meta->isEdgeType(type)) << b(meta->isBoxType(type))
            << b(meta->isSubassemblyType(type)) << meta->getTypeLongName(type);
    }
    // Joining keeps the order of each list visible, so a list with the same keys in another order
    // also counts as a difference.
    out << meta->getElementTypes().join(',') << meta->getNodeFunctions().join(',')
        << meta->getEdgeFunctions().join(',') << meta->getResultParms().join(',')
        << meta->getGeomParms().join(',') << QString::number(int(meta->getPropLongNameMap().size()));
    return out;
}

} // namespace

class tst_netmetadata : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void buildsOnce();
    void constructionLog();
    void fallbackWarnings();
    void fallbackParameters();
    void functionLists();
    void forwardingQueries();
    void propertyOfType_data();
    void propertyOfType();
    void registryReferences();
    void valueFormatting();
    void concurrentQueries();
    void setPropRange(); // changes the catalogue: keep last

private:
    // Set by initTestCase and used by the later slots; it points to the shared instance, so
    // nothing here deletes it.
    NetMetaData *m_meta = nullptr;
};

void tst_netmetadata::initTestCase()
{
    {
        // The capture must exist before the instance is first requested, or the messages of the
        // build would be missed. The lines are copied inside the block because log ends with it.
        LogCapture log;
        m_meta = NetMetaData::instance();
        g_log = log.lines;
    }
    QVERIFY(m_meta);
}

void tst_netmetadata::buildsOnce()
{
    // Lines of the second request are appended to g_log. An unchanged size therefore shows that it
    // logged nothing, and the check of the source line below covers both requests.
    const int before = g_log.size();
    NetMetaData *again = nullptr;
    {
        LogCapture log;
        again = NetMetaData::instance();
        g_log += log.lines;
    }
    QCOMPARE(again, m_meta);
    QCOMPARE(g_log.size(), before);
    QCOMPARE(linesStarting("CSVProperties: using", QtInfoMsg),
             QStringList("CSVProperties: using :/user/Attribute.csv as source"));
}

void tst_netmetadata::constructionLog()
{
    QCOMPARE(linesStarting("CSVProperties: reading", QtInfoMsg), QStringList("CSVProperties: reading 360 lines"));
    // A missing line gives -1. Since csvInit must be at least 0 and each later position must be
    // greater than the one before, the chain of checks also proves that those lines exist.
    const int csvInit = indexOf("CSVProperties: init in ");
    const int listInit = indexOf("NetListProperties: init in ");
    const int hardcoded = indexOf("using hardcoded values for nodeFunctions and edgeFunctions");
    const int firstWarning = indexOf("WARNING: fallback");
    const int firstResult = indexOf("INFO: adding missing result parameter");
    const int firstGeom = indexOf("INFO: adding missing geom parameter");
    const int timing = indexOf("\"NetMetaData: init in ");
    QVERIFY(csvInit >= 0);
    QVERIFY(listInit > csvInit);
    QVERIFY(hardcoded > listInit);
    QVERIFY(firstWarning > hardcoded);
    QVERIFY(firstResult > firstWarning);
    // Every result line before every geometry line, the timing line last.
    QVERIFY(indexOf("INFO: adding missing result parameter", firstGeom) < 0);
    // indexOf finds the first match, so equality with the last index also means that there is just
    // one timing line. The quotation mark at its start belongs to the logged text.
    QCOMPARE(timing, g_log.size() - 1);
    QCOMPARE(g_log.at(timing).type, QtDebugMsg);
    // The character class admits plain and exponent notation, such as 0.0123 or 1.2e-05, because
    // the duration differs from run to run.
    QVERIFY2(QRegularExpression("^\"NetMetaData: init in [0-9.e+-]+s\"$").match(g_log.at(timing).text).hasMatch(),
             qPrintable(g_log.at(timing).text));

    // Without user files the one other warning is the missing templates file.
    QStringList otherWarnings;
    for (const auto &l : g_log)
        if (l.type == QtWarningMsg && !l.text.startsWith("WARNING: fallback"))
            otherWarnings << l.text;
    QCOMPARE(otherWarnings,
             QStringList("NetListProperties: File with element templates :/user/netlist_templates.csv not found!"));
    for (const auto &l : g_log)
        QVERIFY2(l.type != QtCriticalMsg, qPrintable(l.text));
}

void tst_netmetadata::fallbackWarnings()
{
    // The same keys return in functionLists, where functions without a long name stand at the end
    // of their lists in this order.
    const QStringList warnings = linesStarting("WARNING: fallback", QtWarningMsg);
    QCOMPARE(warnings, (QStringList{
                           "WARNING: fallback nodeFunc \"pin\" is missing an internal LongName!",
                           "WARNING: fallback edgeFunc \"ES_PV\" is missing an internal LongName!",
                           "WARNING: fallback edgeFunc \"ES_SPEZ\" is missing an internal LongName!",
                           "WARNING: fallback edgeFunc \"ES_PHEFF_OUT\" is missing an internal LongName!",
                           "WARNING: fallback edgeFunc \"ES_Verh\" is missing an internal LongName!",
                           "WARNING: fallback edgeFunc \"ES_state\" is missing an internal LongName!",
                           "WARNING: fallback edgeFunc \"ES_output\" is missing an internal LongName!"}));
}

void tst_netmetadata::fallbackParameters()
{
    // What the embedded table lacks, in fallback order, one line each.
    const CSVProperties table(QStringLiteral(":/user/Attribute.csv"));
    // The expectation is worked out from a second reading of the embedded table, so it follows
    // changes to that table without edits here.
    QStringList expectedResult;
    for (const QString &key : fallbackResultParms())
        if (!table.isResultParm(key))
            expectedResult << "INFO: adding missing result parameter \"" + key + "\" from Fallbacks";
    QStringList expectedGeom;
    for (const QString &key : fallbackGeomParms())
        if (!table.isGeomParm(key))
            expectedGeom << "INFO: adding missing geom parameter \"" + key + "\" from Fallbacks";
    // Without these two checks the comparisons below would also pass if nothing were expected and
    // nothing logged.
    QVERIFY(!expectedResult.isEmpty());
    QVERIFY(!expectedGeom.isEmpty());
    QCOMPARE(linesStarting("INFO: adding missing result parameter", QtDebugMsg), expectedResult);
    QCOMPARE(linesStarting("INFO: adding missing geom parameter", QtDebugMsg), expectedGeom);

    // "X" and "Y" stand in the table as "x" and "y": neither logged nor added.
    QVERIFY(!expectedGeom.join('\n').contains("\"X\""));
    // contains() compares exact spelling, while isGeomParm ignores case. That is why X is absent
    // from this list and still passes the isGeomParm loop below.
    QVERIFY(!m_meta->getGeomParms().contains("X"));
    QVERIFY(m_meta->getGeomParms().contains("x"));

    for (const QString &key : fallbackResultParms())
        QVERIFY2(m_meta->isResultParm(key), qPrintable(key));
    for (const QString &key : fallbackGeomParms())
        QVERIFY2(m_meta->isGeomParm(key), qPrintable(key));
    // The sums only work out if each logged key was added exactly once and no table entry was lost
    // or doubled.
    QCOMPARE(m_meta->getResultParms().size(), table.getResultParms().size() + expectedResult.size());
    QCOMPARE(m_meta->getGeomParms().size(), table.getGeomParms().size() + expectedGeom.size());
    QStringList sorted = m_meta->getResultParms();
    CSVProperties::sortNoCase(sorted);
    QCOMPARE(m_meta->getResultParms(), sorted);
}

void tst_netmetadata::functionLists()
{
    // These counts tie the test to the fallback lists: adding or removing a key there means
    // changing the number here, and the counts for the user table in tst_netmetadata_userfiles.cpp
    // as well.
    QCOMPARE(fallbackEdgeFunctions().size(), 44);
    QCOMPARE(fallbackNodeFunctions().size(), 64);
    QCOMPARE(fallbackGeomParms().size(), 47);
    QCOMPARE(fallbackResultParms().size(), 128);

    for (const char *key : {"p", "P", "x_methane", "Cons", "Perf", "pin", "T"})
        QVERIFY2(m_meta->isNodeFunction(key), key);
    // ES_output has no long name and still counts as an edge function; es_pv shows that the lookup
    // ignores case. Cons and Perf belong to both kinds of function.
    for (const char *key : {"q", "Q", "Cons", "Perf", "ES_output", "es_pv"})
        QVERIFY2(m_meta->isEdgeFunction(key), key);
    QVERIFY(!m_meta->isNodeFunction("q"));
    QVERIFY(!m_meta->isEdgeFunction("x_methane"));
    QVERIFY(!m_meta->isNodeFunction("name"));

    // Keys with a long name first, ordered by long name; then the ones without.
    const QStringList nodes = m_meta->getNodeFunctions();
    const QStringList edges = m_meta->getEdgeFunctions();
    QCOMPARE(nodes.last(), QString("pin"));
    // The last six entries are the edge functions named in the fallback warnings, in fallback
    // order rather than sorted.
    QCOMPARE(edges.mid(edges.size() - 6),
             (QStringList{"ES_PV", "ES_SPEZ", "ES_PHEFF_OUT", "ES_Verh", "ES_state", "ES_output"}));
    QStringList longNames;
    // The last entry, pin, is left out because it has no long name and stands behind the ordered
    // part.
    for (const QString &key : nodes.mid(0, nodes.size() - 1))
        longNames << m_meta->getPropLongName(key);
    QStringList sortedLongNames = longNames;
    CSVProperties::sortNoCase(sortedLongNames);
    QCOMPARE(longNames, sortedLongNames);
    for (const QString &key : fallbackNodeFunctions())
        QVERIFY2(nodes.contains(key, Qt::CaseInsensitive), qPrintable(key));
    for (const QString &key : fallbackEdgeFunctions())
        QVERIFY2(edges.contains(key, Qt::CaseInsensitive), qPrintable(key));
}

void tst_netmetadata::forwardingQueries()
{
    QVERIFY(m_meta->isNodeType("N"));
    QVERIFY(m_meta->isNodeType("d"));
    QVERIFY(!m_meta->isEdgeType("d"));
    QVERIFY(m_meta->isEdgeType("c"));
    QVERIFY(m_meta->isBoxType("tbox"));
    QVERIFY(m_meta->isSubassemblyType("SUB"));
    QCOMPARE(m_meta->getTypeLongName("N"), QString("node"));
    QCOMPARE(m_meta->getTypeLongName("negqset"), QString("special supply"));
    QVERIFY(m_meta->getElementTypes().contains("p"));

    QVERIFY(m_meta->isScenParm("state"));
    QVERIFY(m_meta->isVisParm("vis.size"));
    QVERIFY(!m_meta->isVisParm("name"));
    QCOMPARE(m_meta->getVisParms().size(), 5);
    QCOMPARE(m_meta->getGasParms().size(), 29);
    QCOMPARE(m_meta->getScenParms().size(), 206);
    QVERIFY(!m_meta->getField("Q", CSVProperties::DESCRIPTION).isEmpty());

    QCOMPARE(m_meta->getPropShortName("no such long name"), QString("no such long name"));
    const NetListProperties::NameMap &longNames = m_meta->getPropLongNameMap();
    QVERIFY(!longNames.empty());
    // The map leads from long to short name, so each pair has to agree with the lookup in that
    // direction.
    for (const auto &entry : longNames)
        QCOMPARE(m_meta->getPropShortName(entry.first), entry.second);
    QCOMPARE(m_meta->getPropLongName("zzz_unknown"), QString("zzz_unknown"));

    // The prefix act. and the suffix .deactivated must not change the answer: the longer key gives
    // the same list as state, and R the same as r.
    QCOMPARE(m_meta->getAllowedValues("state", "r"), (QStringList{"M", "PI", "PO", "BP", "OFF", "ON"}));
    QCOMPARE(m_meta->getAllowedValues("act.state.deactivated", "R"), m_meta->getAllowedValues("state", "r"));
    // A null and an empty QString compare equal, so this asks for no default text and does not
    // tell the two apart.
    QCOMPARE(m_meta->getDefaultValue("zzz_unknown"), QString());
}

// The rows show the order of decision. With the same table, SM applies to r through its template
// but not to p, so the template is asked first and the table second. A property unknown to the
// table, or a type for which it has no list, counts as applicable.
void tst_netmetadata::propertyOfType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("prop");
    QTest::addColumn<bool>("applies");

    // The built-in template of r holds "sm"; the table gives SM to compressors only.
    QTest::newRow("template wins over table") << "r" << "SM" << true;
    QTest::newRow("table says no, no template") << "p" << "SM" << false;
    QTest::newRow("table says yes") << "c" << "SM" << true;
    QTest::newRow("global property") << "n" << "htc" << false;
    QTest::newRow("unknown property") << "p" << "zzz_unknown" << true;
    QTest::newRow("type without list") << "tBox" << "htc" << true;
}

void tst_netmetadata::propertyOfType()
{
    QFETCH(QString, type);
    QFETCH(QString, prop);
    QFETCH(bool, applies);
    QCOMPARE(m_meta->isPropertyOfType(type, prop), applies);
}

void tst_netmetadata::registryReferences()
{
    // QCOMPARE wants the same type on both sides, hence the size_t around the literals.
    QCOMPARE(m_meta->nodeTypes.size(), size_t(5));
    QCOMPARE(m_meta->edgeTypes.size(), size_t(9));
    QCOMPARE(m_meta->boxTypes.size(), size_t(2));
    QCOMPARE(m_meta->subassemblyTypes.size(), size_t(1));
    QCOMPARE(m_meta->nodeTypes.at("pset"), QString("supply"));
    QCOMPARE(m_meta->nodeTypesByLong.at("special supply"), QString("negqset"));
    QCOMPARE(m_meta->edgeTypesByLong.at("Flaptrap"), QString("f"));
    QCOMPARE(m_meta->boxTypesByLong.at("subnet info box"), QString("subBox"));
    QCOMPARE(m_meta->subassemblyTypesByLong.at("subassembly"), QString("sub"));
    // Keys are found in any case: C finds the entry of the compressor and tbox that of the element
    // info box.
    QCOMPARE(m_meta->edgeTypes.at("C"), QString("compressor"));
    QCOMPARE(m_meta->boxTypes.at("tbox"), QString("element info box"));
    QCOMPARE(m_meta->subassemblyTypes.at("sub"), QString("subassembly"));
}

void tst_netmetadata::valueFormatting()
{
    const PropertyFormats &formats = m_meta->propertyFormats;
    // With no user formats in place each text must come back unchanged, including the blanks
    // around 7, the empty text and text that is not a number.
    for (const char *value : {"1.23456789", "", "abc", " 7 ", "1e30"}) {
        QCOMPARE(formats.formatTableValue("P", value), QString(value));
        QCOMPARE(formats.formatLabelValue("Q", value), QString(value));
    }
}

void tst_netmetadata::concurrentQueries()
{
    // The reference is taken before the threads start, so they compare with answers from a single
    // thread.
    const QStringList expected = queryAnswers(m_meta);
    std::atomic<int> ready{0};
    std::atomic<int> mismatches{0};
    auto worker = [&]() {
        ++ready;
        // Each thread waits until both have arrived, so that their queries overlap. The 2 must
        // equal the number of threads started below; a larger value would leave them spinning
        // forever.
        while (ready.load() < 2) {
        }
        for (int round = 0; round < 50; ++round) {
            if (queryAnswers(NetMetaData::instance()) != expected)
                ++mismatches;
        }
    };
    std::thread a(worker);
    std::thread b(worker);
    a.join();
    b.join();
    QCOMPARE(mismatches.load(), 0);
    QCOMPARE(queryAnswers(m_meta), expected);
}

void tst_netmetadata::setPropRange()
{
    // The second value comes back as the default with its blanks, whereas the list is split at
    // commas and trimmed: " a, b ,c " becomes a, b and c.
    m_meta->setPropRange("zzz_range", " 1 ", " 5 ", " a, b ,c ");
    QCOMPARE(m_meta->getDefaultValue("ZZZ_RANGE"), QString(" 5 "));
    QCOMPARE(m_meta->getAllowedValues("zzz_range", "n"), (QStringList{"a", "b", "c"}));
    // A second call replaces the first: the empty text clears the default, and 10, having no
    // comma, yields no list of allowed values.
    m_meta->setPropRange("zzz_range", "", "", "10");
    QCOMPARE(m_meta->getAllowedValues("zzz_range", "n"), QStringList());
    QCOMPARE(m_meta->getDefaultValue("zzz_range"), QString());
}

int main(int argc, char **argv)
{
    // Before anything reads it: a home whose "user" folder does not exist.
    QTemporaryDir home;
    qputenv("TARVOHOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    tst_netmetadata test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_netmetadata.moc"
