// The generic template cache with a counting loader, the loaders of the
// sub-assembly templates, and the table of cache sets with its eviction.

#include "logcapture.h"

#include "model/netdata.h"
#include "loading/templatecache.h"
#include "loading/templatecacheset.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <map>

namespace {

// Loads a key as its own UTF-8 bytes and fails for keys starting with
// "missing"; counts its calls per key.
struct CountingLoader
{
    // Held as a pointer so that the const call operator can still count, and so that copies or
    // moves of the loader keep counting into the same map. The map must outlive the cache, which
    // is why the tests declare it first.
    std::map<QString, int> *calls;
    std::pair<QByteArray, bool> operator()(const QString &key) const
    {
        // Counted before the check for "missing", so failed loads show up in the counts too.
        ++(*calls)[key];
        // The value beside false is deliberately not empty. A cache that stored it would then fail
        // the isEmpty() check in failuresAreNotCached.
        if (key.startsWith(QLatin1String("missing")))
            return {QByteArray("discarded"), false};
        return {key.toUtf8(), true};
    }
};

} // namespace

// The slots build their own caches and share nothing, except through SubAssemblyCache, whose table
// outlives a single call. Slots run in the order declared here, and sharedSubassemblyFolder
// expects that table to be empty at its start ("0/3"). No slot before it may therefore request a
// set for a real directory; emptyDirectoryGivesNull passes an empty path, which adds none.
class TestTemplateCache : public QObject
{
    Q_OBJECT

private slots:
    // TemplateCache
    void hitsEntriesAndLogLines();
    void failuresAreNotCached();
    void keysDifferingInCaseAreDistinct();
    void referencesStayValid();
    void moveConstructor();
    void defaultLoaderFails();
    void missingLoaderThrows();

    // Loaders and cache sets
    void cacheSetNames();
    void geometryTemplates();
    void textTemplates_data();
    void textTemplates();

    // Table of cache sets
    void emptyDirectoryGivesNull();
    void sharedSubassemblyFolder();
    void eviction_data();
    void eviction();
};

void TestTemplateCache::hitsEntriesAndLogLines()
{
    std::map<QString, int> calls;
    TemplateCache<QByteArray> cache(QStringLiteral("Counting"), CountingLoader{&calls});
    LogCapture log;

    // Kept as a reference, since the next get must return the same object and not just an equal
    // value.
    QByteArray &a = cache.get(QStringLiteral("a"));
    QCOMPARE(a, QByteArray("a"));
    QCOMPARE(cache.hits, 0u);
    // The first number is the hit count at the time of the load, the second the number of entries
    // with the new one included.
    QCOMPARE(log.texts(QtDebugMsg, "adding new entry"),
             QStringList{"Counting [0 hits]: adding new entry [1] a"});

    QByteArray &again = cache.get(QStringLiteral("a"));
    QCOMPARE(&again, &a);
    QCOMPARE(calls[QStringLiteral("a")], 1);
    QCOMPARE(cache.hits, 1u);
    QCOMPARE(log.texts(QtDebugMsg, "adding new entry").size(), 1);

    QCOMPARE(cache.get(QStringLiteral("b")), QByteArray("b"));
    // The one hit on "a" now shows in the line, and "b" is the second entry.
    QCOMPARE(log.texts(QtDebugMsg, "adding new entry").last(),
             QStringLiteral("Counting [1 hits]: adding new entry [2] b"));
    QCOMPARE(int(cache.entries.size()), 2);
    QVERIFY(!cache.lastLoadFailed);
}

void TestTemplateCache::failuresAreNotCached()
{
    std::map<QString, int> calls;
    TemplateCache<QByteArray> cache(QStringLiteral("Counting"), CountingLoader{&calls});
    LogCapture log;

    cache.get(QStringLiteral("a"));
    // A failed get still returns a valid reference. It points to the fallback entry, which is
    // stored under the empty key and not under the requested one.
    QByteArray &failed = cache.get(QStringLiteral("missing1"));
    QVERIFY(cache.lastLoadFailed);
    QVERIFY(failed.isEmpty()); // the loader's value is discarded
    QCOMPARE(int(cache.entries.count(QStringLiteral("missing1"))), 0);
    QCOMPARE(int(cache.entries.count(QString())), 1);

    // Retried at every get; all failures share the one fallback entry.
    QByteArray &failedAgain = cache.get(QStringLiteral("missing1"));
    QCOMPARE(calls[QStringLiteral("missing1")], 2);
    QCOMPARE(&failedAgain, &failed);
    QVERIFY(cache.lastLoadFailed);
    QCOMPARE(&cache.get(QStringLiteral("missing2")), &failed);
    // Handing out the fallback is not a hit, although the entry already exists by the second
    // failure.
    QCOMPARE(cache.hits, 0u);
    // Only "a" has been logged so far; creating the fallback entry writes no such line.
    QCOMPARE(log.texts(QtDebugMsg, "adding new entry").size(), 1);

    // A success resets the flag; the fallback counts among the entries.
    cache.get(QStringLiteral("c"));
    QVERIFY(!cache.lastLoadFailed);
    // The number is 3 because "a", the fallback and "c" are all in the map.
    QCOMPARE(log.texts(QtDebugMsg, "adding new entry").last(),
             QStringLiteral("Counting [0 hits]: adding new entry [3] c"));

    // A hit resets it as well.
    cache.get(QStringLiteral("missing1"));
    // The flag has to be true here, or the following hit on "a" would prove nothing about the
    // reset.
    QVERIFY(cache.lastLoadFailed);
    cache.get(QStringLiteral("a"));
    QVERIFY(!cache.lastLoadFailed);
}

void TestTemplateCache::keysDifferingInCaseAreDistinct()
{
    std::map<QString, int> calls;
    TemplateCache<QByteArray> cache(QStringLiteral("Counting"), CountingLoader{&calls});

    // Both references are held at once, so a cache that folded case would show up as one address,
    // one load and one hit.
    QByteArray &upper = cache.get(QStringLiteral("Sub.geom"));
    QByteArray &lower = cache.get(QStringLiteral("sub.geom"));
    QVERIFY(&upper != &lower);
    QCOMPARE(upper, QByteArray("Sub.geom"));
    QCOMPARE(lower, QByteArray("sub.geom"));
    QCOMPARE(calls[QStringLiteral("Sub.geom")], 1);
    QCOMPARE(calls[QStringLiteral("sub.geom")], 1);
    QCOMPARE(cache.hits, 0u);
    QCOMPARE(int(cache.entries.size()), 2);
}

void TestTemplateCache::referencesStayValid()
{
    std::map<QString, int> calls;
    TemplateCache<QByteArray> cache(QStringLiteral("Counting"), CountingLoader{&calls});

    QByteArray &first = cache.get(QStringLiteral("m"));
    // The data pointer is compared as well as the object's address: the QByteArray could stay in
    // place while its contents were replaced. constData() does not detach, so taking it changes
    // nothing.
    const char *firstData = first.constData();
    cache.get(QStringLiteral("missing")); // the fallback entry joins too
    // Enough insertions that a container which moves its elements as it grows would have moved "m"
    // by now.
    for (int i = 0; i < 500; ++i)
        cache.get(QStringLiteral("k%1").arg(i));
    QCOMPARE(&cache.get(QStringLiteral("m")), &first);
    QCOMPARE(first, QByteArray("m"));
    QCOMPARE(first.constData(), firstData);

    // Moving the cache keeps the stored values where they are.
    TemplateCache<QByteArray> moved(std::move(cache));
    // A hit in the new cache, so the value is neither loaded again nor copied. References handed
    // out before the move remain usable as long as the new cache lives.
    QCOMPARE(&moved.get(QStringLiteral("m")), &first);
    QCOMPARE(first, QByteArray("m"));
}

void TestTemplateCache::moveConstructor()
{
    std::map<QString, int> calls;
    TemplateCache<QByteArray> cache(QStringLiteral("Source"), CountingLoader{&calls});
    // The three calls give every member a value other than its default: one load, one hit and one
    // failure, thus hits 1, the flag set, and two entries ("a" and the fallback).
    cache.get(QStringLiteral("a"));
    cache.get(QStringLiteral("a"));
    cache.get(QStringLiteral("missing"));

    TemplateCache<QByteArray> moved(std::move(cache));
    QCOMPARE(moved.name, QStringLiteral("Source"));
    QCOMPARE(moved.hits, 1u);
    QVERIFY(moved.lastLoadFailed);
    QCOMPARE(int(moved.entries.size()), 2);

    // The loader came along.
    LogCapture log;
    // The count goes up in the test's own map, which shows that the loader and its pointer moved.
    // The log line continues with the old name, the one hit and entry number 3.
    QCOMPARE(moved.get(QStringLiteral("b")), QByteArray("b"));
    QCOMPARE(calls[QStringLiteral("b")], 1);
    QCOMPARE(log.texts(QtDebugMsg, "adding new entry"),
             QStringList{"Source [1 hits]: adding new entry [3] b"});
}

void TestTemplateCache::defaultLoaderFails()
{
    // Without a loader argument each load fails, so the single entry is the fallback.
    TemplateCache<QByteArray> bytes(QStringLiteral("Bytes"));
    QVERIFY(bytes.get(QStringLiteral("x")).isEmpty());
    QVERIFY(bytes.lastLoadFailed);
    QCOMPARE(int(bytes.entries.size()), 1);

    // The same with a structured value: the fallback is an empty network, so callers can read it
    // without checking for null, but must look at lastLoadFailed to tell it from an empty
    // template.
    TemplateCache<NetData> nets(QStringLiteral("Nets"));
    const NetData &net = nets.get(QStringLiteral("x"));
    QVERIFY(nets.lastLoadFailed);
    QVERIFY(net.nodes.empty() && net.edges.empty() && net.tBoxes.empty()
            && net.assembledSubnets.empty());
}

void TestTemplateCache::missingLoaderThrows()
{
    TemplateCache<QByteArray> cache(QStringLiteral("NoLoader"));
    // An empty function is a different case from the default loader: calling it throws, and get
    // lets the exception through instead of turning it into a failed load.
    cache.loader = nullptr;
    QVERIFY_EXCEPTION_THROWN(cache.get(QStringLiteral("x")), std::bad_function_call);
}

void TestTemplateCache::cacheSetNames()
{
    TemplateCacheSet set;
    QCOMPARE(set.useCount, quint64(0));
    // The trailing spaces belong to the name. They pad 17, 19 and 20 letters to a common 20, so
    // that the log lines of the three caches align.
    QCOMPARE(set.geomCache.name, QStringLiteral("TemplateGeomCache   "));
    QCOMPARE(set.constrCache.name, QStringLiteral("TemplateConstrCache "));
    QCOMPARE(set.formulaCache.name, QStringLiteral("TemplateFormulaCache"));
    for (const QString &name : {set.geomCache.name, set.constrCache.name, set.formulaCache.name})
        QCOMPARE(name.size(), 20);
}

void TestTemplateCache::geometryTemplates()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString geom = tmp.filePath(QStringLiteral("station.geom"));
    // One "sub" line, two "n" lines and one "p" line, giving the counts of 1, 2 and 1 checked
    // below.
    QVERIFY(writeFile(geom, "sub, name=SUB, pins=IN;OUT\nn, name=IN, x=0\nn, name=OUT, x=9\n"
                            "p, name=P, node1=IN, node2=OUT\n"));
    const QString missing = tmp.filePath(QStringLiteral("nothere.geom"));
    const QString unreadable = tmp.filePath(QStringLiteral("folder.geom"));
    // A directory with the name of a template exists but cannot be read as a file, so this reaches
    // the reading error and not the "could not find" message. It needs no change of permissions.
    QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("folder.geom")));

    TemplateCacheSet set;
    LogCapture log;

    const NetData &net = set.geomCache.get(geom);
    QVERIFY(!set.geomCache.lastLoadFailed);
    QCOMPARE(int(net.nodes.size()), 2);
    QCOMPARE(int(net.edges.size()), 1);
    QCOMPARE(int(net.assembledSubnets.size()), 1);
    QCOMPARE(net.nodes.at(QStringLiteral("OUT")).value(QStringLiteral("x")), QStringLiteral("9"));
    // Four spaces before the bracket: three from the padded name and one from the log format.
    QCOMPARE(log.texts(QtDebugMsg, "adding new entry"),
             QStringList{"TemplateGeomCache    [0 hits]: adding new entry [1] " + geom});
    QCOMPARE(&set.geomCache.get(geom), &net);
    QCOMPARE(set.geomCache.hits, 1u);

    const NetData &none = set.geomCache.get(missing);
    QVERIFY(set.geomCache.lastLoadFailed);
    QVERIFY(none.nodes.empty());
    QCOMPARE(log.consoleTexts(),
             QStringList{"Error - could not find subassembly: " + missing});

    // Cannot be opened: a console line, no box (the warning after an opening
    // lists the file).
    {
        // Lives only for this block, so that just the boxes of this one get are looked at.
        TarvoMsg::BoxHold boxes;
        set.geomCache.get(unreadable);
        QVERIFY(boxes.texts().isEmpty());
    }
    QVERIFY(set.geomCache.lastLoadFailed);
    QCOMPARE(log.consoleCount("Cannot read " + unreadable), 1);
    // One line for the missing file and one for the unreadable one; the successful load wrote
    // nothing to the console.
    QCOMPARE(log.console.size(), 2);
    // The station and the fallback that both failures share.
    QCOMPARE(int(set.geomCache.entries.size()), 2);

    // A template added later is picked up at the next get.
    const QString late = tmp.filePath(QStringLiteral("late.geom"));
    set.geomCache.get(late);
    QVERIFY(set.geomCache.lastLoadFailed);
    QVERIFY(writeFile(late, "n, name=L\n"));
    QCOMPARE(int(set.geomCache.get(late).nodes.size()), 1);
    QVERIFY(!set.geomCache.lastLoadFailed);
}

void TestTemplateCache::textTemplates_data()
{
    // False picks the constraint cache with ".geom.csv" files, true the formula cache with
    // ".formulas" files; the expectations are the same for both.
    QTest::addColumn<bool>("formulas");
    QTest::newRow("constraints") << false;
    QTest::newRow("formulas") << true;
}

void TestTemplateCache::textTemplates()
{
    QFETCH(bool, formulas);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString ending = formulas ? QStringLiteral(".formulas") : QStringLiteral(".geom.csv");
    const QString file = tmp.filePath("station" + ending);
    // The first line ends with CR LF and the last with a line feed. The expected text has a plain
    // line feed between the lines and none at the end.
    QVERIFY(writeFile(file, "all;SUB|V1;state;\"on\"\r\nresults;SUB|V1;q;1\n"));
    const QString missing = tmp.filePath("other" + ending);

    TemplateCacheSet set;
    // A reference, so that the gets act on the cache inside the set.
    TemplateCache<QString> &cache = formulas ? set.formulaCache : set.constrCache;
    LogCapture log;

    // Whole contents, read in text mode.
    QCOMPARE(cache.get(file), QStringLiteral("all;SUB|V1;state;\"on\"\nresults;SUB|V1;q;1"));
    QVERIFY(!cache.lastLoadFailed);
    QCOMPARE(log.texts(QtDebugMsg, "adding new entry"),
             QStringList{cache.name + " [0 hits]: adding new entry [1] " + file});

    QVERIFY(cache.get(missing).isEmpty());
    QVERIFY(cache.lastLoadFailed);
    // Constraint files are reported with the same words.
    QCOMPARE(log.consoleTexts(),
             QStringList{"### File containing formulas " + missing + " not found!"});
}

void TestTemplateCache::emptyDirectoryGivesNull()
{
    LogCapture log;
    // The cast gives both sides of QCOMPARE the same type, as its template requires.
    QCOMPARE(SubAssemblyCache(QString()), static_cast<TemplateCacheSet *>(nullptr));
    QVERIFY(log.lines.isEmpty());
    QVERIFY(log.console.isEmpty());
}

void TestTemplateCache::sharedSubassemblyFolder()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QDir root(tmp.path());
    // The template folder lies two levels above the scenario directories and one above the case
    // directory, so the three requests find it from different depths.
    QVERIFY(root.mkpath(QStringLiteral("net_subassemblies")));
    QVERIFY(root.mkpath(QStringLiteral("case1/scen1")));
    QVERIFY(root.mkpath(QStringLiteral("case1/scen2")));
    const QString subDir = QDir::cleanPath(root.absoluteFilePath(QStringLiteral("net_subassemblies")));

    LogCapture log;
    TemplateCacheSet *first = SubAssemblyCache(root.filePath(QStringLiteral("case1/scen1")));
    QVERIFY(first);
    // Making a set does not count as a use; only finding it again does. The three calls thus give
    // 0, 1 and 2.
    QCOMPARE(first->useCount, quint64(0));
    TemplateCacheSet *second = SubAssemblyCache(root.filePath(QStringLiteral("case1/scen2")));
    QCOMPARE(second, first);
    QCOMPARE(first->useCount, quint64(1));
    // The case directory (no scenario) shares it too.
    QCOMPARE(SubAssemblyCache(root.filePath(QStringLiteral("case1"))), first);
    QCOMPARE(first->useCount, quint64(2));

    // Text parts of these debug lines are quoted.
    const QStringList lines = log.texts(QtDebugMsg, "SubAssemblyCache");
    // Each of the three calls writes two lines: the number of cached directories before the
    // request, then whether a set is created or reused.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.at(0), QStringLiteral("\"SubAssemblyCache: 0/3 cached dirs\""));
    QCOMPARE(lines.at(1),
             QStringLiteral("SubAssemblyCache: creating new cache for dir \"%1\"").arg(subDir));
    QCOMPARE(lines.at(2), QStringLiteral("\"SubAssemblyCache: 1/3 cached dirs\""));
    QCOMPARE(lines.at(3),
             QStringLiteral("SubAssemblyCache: using existing cache for dir \"%1\"").arg(subDir));
}

void TestTemplateCache::eviction_data()
{
    // Directories are made in the given order, then found again as often as
    // `uses` says; a request for D follows.
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QList<int>>("uses");
    QTest::addColumn<QString>("evicted");

    QTest::newRow("fewest uses goes") << QStringList{"A", "B", "C"} << QList<int>{2, 1, 0}
                                      << QStringLiteral("C");
    QTest::newRow("fewest uses goes, not the newest") << QStringList{"A", "B", "C"}
                                                      << QList<int>{0, 1, 1} << QStringLiteral("A");
    // C is the oldest and B the newest, so A can only be chosen by key order and not by age.
    QTest::newRow("all unused: first in key order") << QStringList{"C", "A", "B"}
                                                    << QList<int>{0, 0, 0} << QStringLiteral("A");
    QTest::newRow("all equal: first in key order") << QStringList{"B", "C", "A"}
                                                   << QList<int>{3, 3, 3} << QStringLiteral("A");
    // A comes first in key order but has one use. The choice is between B and C with none, and B
    // comes first.
    QTest::newRow("tie among the fewest") << QStringList{"C", "B", "A"} << QList<int>{0, 0, 1}
                                          << QStringLiteral("B");
    // Capital letters sort before small ones, so "B" precedes "a"; a comparison without case would
    // give "a".
    QTest::newRow("key order is case-sensitive") << QStringList{"a", "B", "c"}
                                                 << QList<int>{0, 0, 0} << QStringLiteral("B");
}

void TestTemplateCache::eviction()
{
    QFETCH(QStringList, order);
    QFETCH(QList<int>, uses);
    QFETCH(QString, evicted);

    // Directories without a template folder above them key their own set.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // These directories are not created on disk; the table works with the path alone, and the path
    // itself is the key looked up in sets() below.
    auto dirOf = [&tmp](const QString &name) { return tmp.path() + "/x/y/z/" + name; };

    TemplateCacheTable table;
    std::map<QString, TemplateCacheSet *> made;
    for (const QString &name : order)
        made[name] = table.setFor(dirOf(name));
    // The first request made the set with useCount 0, so n further requests bring it to exactly n.
    for (int i = 0; i < order.size(); ++i)
        for (int n = 0; n < uses.at(i); ++n)
            QCOMPARE(table.setFor(dirOf(order.at(i))), made[order.at(i)]);
    QCOMPARE(int(table.sets().size()), 3);

    // Created only once the table is full, so that it holds just the lines of the request for D.
    LogCapture log;
    TemplateCacheSet *d = table.setFor(dirOf(QStringLiteral("D")));
    QVERIFY(d);
    QCOMPARE(d->useCount, quint64(0));
    QCOMPARE(int(table.sets().size()), 3);
    QCOMPARE(int(table.sets().count(dirOf(evicted))), 0);
    QCOMPARE(log.texts(QtDebugMsg, "removing"),
             QStringList{QStringLiteral("SubAssemblyCache: removing cache for dir \"%1\"")
                             .arg(dirOf(evicted))});
    // The count is logged before the removal, hence 3/3 although the table has room again when D
    // is added.
    QCOMPARE(log.texts(QtDebugMsg, "SubAssemblyCache").first(),
             QStringLiteral("\"SubAssemblyCache: 3/3 cached dirs\""));

    // The survivors are the very same sets, uses intact.
    for (int i = 0; i < order.size(); ++i) {
        if (order.at(i) == evicted)
            continue;
        // Looked up through sets() and not setFor(), which would raise the very useCount that is
        // checked below.
        const auto it = table.sets().find(dirOf(order.at(i)));
        QVERIFY(it != table.sets().end());
        // sets() gives const access, so the remembered pointer is cast to const to match the type.
        QCOMPARE(&it->second, static_cast<const TemplateCacheSet *>(made[order.at(i)]));
        QCOMPARE(it->second.useCount, quint64(uses.at(i)));
    }
}

// The class with Q_OBJECT stands in a .cpp file, so the output of moc has to be included after it.
QTEST_MAIN(TestTemplateCache)
#include "tst_templatecache.moc"
