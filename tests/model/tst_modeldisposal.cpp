// Emptying a model hands its elements to the disposal worker: the caller gets
// empty containers at once and never frees (or waits for) the old elements;
// the worker frees every one of them, also across many large and small
// models, and the process's exit waits until the worker has freed every
// model given up before it (seen from a child process of this test).
//
// Whether an element is freed shows in a value text of it that the test
// keeps a copy of: while the element lives the copy shares its text; once it
// is freed, the copy is the text's only owner (QString::isDetached).

#include "elementfixtures.h"
#include "model/modeldisposal.h"
#include "model/netdata.h"

#include <QProcess>
#include <QtTest>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARVO_OWN_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARVO_OWN_ALLOCATOR 0
#endif
#endif
#ifndef TARVO_OWN_ALLOCATOR
#define TARVO_OWN_ALLOCATOR 1
#endif

namespace {

// A value text of its own on the heap (a literal would be static data that
// is never freed or shared).
QString heapText(const char *tag)
{
    return QString::fromUtf8(tag) + QString::number(qint64(getpid()));
}

// A network of `count` elements, half nodes and half pipes, each with
// `extra` properties besides name, type and the pipes' ends.
void fillGrid(NetData &net, int count, int extra)
{
    for (int i = 0; i < count; ++i) {
        element e;
        const bool node = i % 2 == 0;
        e.insertUnique(QStringLiteral("name"), QString::number(i));
        e.insertUnique(QStringLiteral("type"), node ? QStringLiteral("n") : QStringLiteral("p"));
        if (!node) {
            e.insertUnique(QStringLiteral("node1"), QString::number(i - 1));
            e.insertUnique(QStringLiteral("node2"), QString::number((i + 1) % count));
        }
        for (int k = 0; k < extra; ++k)
            e.insertUnique(QStringLiteral("v%1").arg(k), QString::number(i * 0.5 + k, 'g', 16));
        net.addElement(std::move(e));
    }
}

// Heap in use (all arenas), in bytes.
double heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks + mi.hblkhd);
}

// Resident set size, in bytes, after the allocator has given back the free
// pages it keeps for later use.
double trimmedRss()
{
    malloc_trim(0);
    long pages = 0, resident = 0;
    if (std::FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// The argument that makes this program the child of exitWhileFreeing.
const char *const exitChildArgument = "--exit-while-freeing";
// Elements of each of the two models the child gives up.
constexpr int exitChildElements = 40000;

// Copies of a value text of every element the child gives up.  Made before
// the disposal worker, so it is destroyed after the worker at the exit: its
// destructor then tells how many of the elements were freed.
class FreedAtExit
{
public:
    std::vector<QString> probes;

    qsizetype freed() const
    {
        qsizetype n = 0;
        for (const QString &p : probes)
            n += p.isDetached() ? 1 : 0;
        return n;
    }
    ~FreedAtExit()
    {
        std::printf("freed after the exit: %lld of %lld\n", (long long)freed(), (long long)probes.size());
        std::fflush(stdout);
    }
};

// The child: gives up two large models while the worker is held, so that
// nothing of them is freed before the exit, and ends the process.
int exitWhileFreeingChild()
{
    static FreedAtExit probes;
    NetData first;
    NetData second;
    fillGrid(first, exitChildElements, 4);
    fillGrid(second, exitChildElements, 4);
    for (NetData *net : {&first, &second}) {
        for (elements *container : {&net->nodes, &net->edges}) {
            for (auto &entry : *container) {
                probes.probes.push_back(heapText("probe") + entry.first);
                entry.second[QStringLiteral("probe")] = probes.probes.back();
            }
        }
    }
    // Never released: at the exit a hold no longer counts.
    ModelDisposal::Hold hold;
    first.clear();
    second.clear();
    std::printf("freed before the exit: %lld of %lld\n", (long long)probes.freed(),
                (long long)probes.probes.size());
    std::fflush(stdout);
    std::exit(0);
}

} // namespace

class TestModelDisposal : public QObject
{
    Q_OBJECT

private slots:
    void clearLeavesTheFreeingToTheWorker_data();
    void clearLeavesTheFreeingToTheWorker();
    void discardTakesTheGivenContainers_data();
    void discardTakesTheGivenContainers();
    void secondClearWaitsForNothing();
    void refilledWhileTheOldIsFreed();
    void memoryReturnsAfterAlternatingModels();
    // Last: the process ends while the worker still frees.
    void exitWhileFreeing();
};

void TestModelDisposal::clearLeavesTheFreeingToTheWorker_data()
{
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("element");
    QTest::newRow("nodes") << "nodes" << "A";
    QTest::newRow("edges") << "edges" << "P1";
    QTest::newRow("text boxes") << "tBoxes" << "T1";
    QTest::newRow("assembled sub-networks") << "assembledSubnets" << "S1";
}

void TestModelDisposal::clearLeavesTheFreeingToTheWorker()
{
    QFETCH(QString, container);
    QFETCH(QString, element);

    NetData net;
    net.addElement(makeElement({{"name", "A"}, {"type", "n"}}));
    net.addElement(makeElement({{"name", "B"}, {"type", "n"}}));
    net.addElement(makeElement({{"name", "P1"}, {"type", "p"}, {"node1", "A"}, {"node2", "B"}}));
    net.addElement(makeElement({{"name", "T1"}, {"type", "tBox"}}));
    net.addElement(makeElement({{"name", "S1"}, {"type", "sub"}}));
    const elements *where = containerNamed(net, container);
    QVERIFY(where);
    ::element *ele = findPtr(const_cast<elements &>(*where), element);
    QVERIFY(ele);
    const QString probe = heapText("probe");
    (*ele)[QStringLiteral("probe")] = probe;
    QVERIFY(!probe.isDetached());

    {
        ModelDisposal::Hold hold;
        net.clear();
        QVERIFY(net.nodes.empty());
        QVERIFY(net.edges.empty());
        QVERIFY(net.tBoxes.empty());
        QVERIFY(net.assembledSubnets.empty());
        QCOMPARE(net.nodes.name(), QStringLiteral("nodes"));
        QCOMPARE(net.edges.name(), QStringLiteral("edges"));
        QCOMPARE(net.tBoxes.name(), QStringLiteral("tBoxes"));
        QCOMPARE(net.assembledSubnets.name(), QStringLiteral("assembledSubnets"));
        // The caller did not free the element: it waits for the worker.
        QVERIFY2(!probe.isDetached(), "the element was freed by the caller of clear");
        // The emptied model is usable at once.
        net.addElement(makeElement({{"name", "A"}, {"type", "n"}}));
        QCOMPARE(int(net.nodes.size()), 1);
        QVERIFY(!findPtr(net.nodes.at(QStringLiteral("A")), QStringLiteral("probe")));
    }
    ModelDisposal::waitUntilFreed();
    QVERIFY2(probe.isDetached(), "the given-up element was never freed");
}

void TestModelDisposal::discardTakesTheGivenContainers_data()
{
    QTest::addColumn<bool>("withNull");
    QTest::addColumn<bool>("withEmpty");
    QTest::newRow("two filled") << false << false;
    QTest::newRow("a null entry") << true << false;
    QTest::newRow("an empty container") << false << true;
}

void TestModelDisposal::discardTakesTheGivenContainers()
{
    QFETCH(bool, withNull);
    QFETCH(bool, withEmpty);

    elements first(QStringLiteral("first"));
    elements second(QStringLiteral("second"));
    elements empty(QStringLiteral("empty"));
    elements untouched(QStringLiteral("untouched"));
    const QString probe1 = heapText("one");
    const QString probe2 = heapText("two");
    const QString probe3 = heapText("three");
    first.insertUnique(QStringLiteral("a"), makeElement({{"name", "a"}}))
        .first->second[QStringLiteral("x")] = probe1;
    second.insertUnique(QStringLiteral("b"), makeElement({{"name", "b"}}))
        .first->second[QStringLiteral("x")] = probe2;
    untouched.insertUnique(QStringLiteral("c"), makeElement({{"name", "c"}}))
        .first->second[QStringLiteral("x")] = probe3;

    {
        ModelDisposal::Hold hold;
        if (withNull)
            ModelDisposal::discard({&first, nullptr, &second});
        else if (withEmpty)
            ModelDisposal::discard({&empty, &first, &second});
        else
            ModelDisposal::discard({&first, &second});
        QVERIFY(first.empty());
        QVERIFY(second.empty());
        QVERIFY(empty.empty());
        QCOMPARE(first.name(), QStringLiteral("first"));
        QCOMPARE(second.name(), QStringLiteral("second"));
        QVERIFY(!probe1.isDetached());
        QVERIFY(!probe2.isDetached());
    }
    ModelDisposal::waitUntilFreed();
    QVERIFY(probe1.isDetached());
    QVERIFY(probe2.isDetached());
    QCOMPARE(int(untouched.size()), 1);
    QVERIFY(!probe3.isDetached());

    // Nothing to hand over: the call returns without queueing anything.
    ModelDisposal::discard({&first, &empty});
    ModelDisposal::discard({});
    ModelDisposal::waitUntilFreed();
}

void TestModelDisposal::secondClearWaitsForNothing()
{
    // Two models given up one after the other while the worker takes up
    // nothing: neither clear waits for it (with the worker held, a clear
    // that waited would never return).
    NetData first;
    NetData second;
    fillGrid(first, 200, 2);
    fillGrid(second, 200, 2);
    const QString probe1 = heapText("first");
    const QString probe2 = heapText("second");
    first.nodes.begin()->second[QStringLiteral("probe")] = probe1;
    second.edges.begin()->second[QStringLiteral("probe")] = probe2;
    {
        ModelDisposal::Hold hold;
        first.clear();
        second.clear();
        // And the first model once more, refilled meanwhile.
        fillGrid(first, 10, 1);
        first.clear();
        QVERIFY(first.nodes.empty() && second.nodes.empty());
        QVERIFY(!probe1.isDetached());
        QVERIFY(!probe2.isDetached());
    }
    ModelDisposal::waitUntilFreed();
    QVERIFY(probe1.isDetached());
    QVERIFY(probe2.isDetached());
}

void TestModelDisposal::refilledWhileTheOldIsFreed()
{
    // The next model is built and read while the worker frees the last one
    // (under the thread sanitizer: nothing of the two is shared but the key
    // texts).
    NetData net;
    for (int round = 0; round < 3; ++round) {
        fillGrid(net, 4000, 4);
        net.clear();
        fillGrid(net, 2000 + round, 3);
        QCOMPARE(int(net.nodes.size() + net.edges.size()), 2000 + round);
        QCOMPARE(net.nodes.at(QStringLiteral("2")).value(QStringLiteral("v1")), QStringLiteral("2"));
        QVERIFY(!findPtr(net.nodes.at(QStringLiteral("2")), QStringLiteral("v3")));
        net.clear();
    }
    ModelDisposal::waitUntilFreed();
}

void TestModelDisposal::memoryReturnsAfterAlternatingModels()
{
#if !TARVO_OWN_ALLOCATOR
    QSKIP("the sanitizer's allocator keeps freed memory in quarantine");
#else
    // A large and a small model in turn, as openings of a large and a small
    // network give them.  After each pair and once the worker is done, the
    // heap in use is back where it was after the first pair, and so is the
    // resident set once the allocator has returned its free pages (without
    // malloc_trim the allocator may keep them for the next model, which
    // says nothing about what the program holds).
    NetData net;
    const int pairs = 5;
    std::vector<double> heap;
    std::vector<double> rss;
    double largeBytes = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        const double before = heapInUse();
        fillGrid(net, 20000, 6);
        largeBytes = heapInUse() - before;
        net.clear();
        fillGrid(net, 500, 2);
        net.clear();
        ModelDisposal::waitUntilFreed();
        heap.push_back(heapInUse());
        rss.push_back(trimmedRss());
    }
    QVERIFY2(largeBytes > 8e6, qPrintable(QStringLiteral("large model %1 bytes").arg(largeBytes)));
    for (int pair = 1; pair < pairs; ++pair) {
        const QString where = QStringLiteral("pair %1: heap %2 against %3, resident %4 against %5 bytes")
                                  .arg(pair + 1)
                                  .arg(heap[pair], 0, 'f', 0)
                                  .arg(heap[0], 0, 'f', 0)
                                  .arg(rss[pair], 0, 'f', 0)
                                  .arg(rss[0], 0, 'f', 0);
        // Free lists of the worker's and this thread's caches: a few hundred
        // KiB at most.
        QVERIFY2(heap[pair] < heap[0] + 2e6, qPrintable(where));
        QVERIFY2(rss[pair] < rss[0] + 0.25 * largeBytes, qPrintable(where));
    }
#endif
}

void TestModelDisposal::exitWhileFreeing()
{
    // A child process gives up two large models with the worker held, and
    // exits: the exit waits for the worker, which frees every element before
    // the process ends (under the address sanitizer the child also reports
    // no leak and no use after free).
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(exitChildArgument)});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    QVERIFY2(child.waitForFinished(240000), "the child did not end");
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    // The catalogue's start-up lines, and what a sanitizer reports.
    const QString err = QString::fromUtf8(child.readAllStandardError());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(QStringLiteral("exit code %1\n%2%3").arg(child.exitCode()).arg(out, err.right(4000))));

    const QString total = QString::number(2 * exitChildElements);
    const QStringList lines = out.split(QLatin1Char('\n'));
    // Nothing was freed while the worker was held, so all of it was left to
    // the exit.
    QVERIFY2(lines.contains(QStringLiteral("freed before the exit: 0 of ") + total), qPrintable(out));
    QVERIFY2(lines.contains(QStringLiteral("freed after the exit: %1 of %1").arg(total)), qPrintable(out));
}

// The test, or with exitChildArgument the child of exitWhileFreeing.
int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], exitChildArgument) == 0)
        return exitWhileFreeingChild();
    QCoreApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestModelDisposal test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_modeldisposal.moc"
