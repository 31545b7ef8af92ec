// Benchmark of the sub-network pass that gives every record its symbol file,
// pins, symbol place and control state, on a generated model whose elements
// all lie in sub-networks.
//
// Usage: tarvo_subnetpins [--elements N] [--runs R]
//   N  elements, nodes plus edges (default 200000)
//   R  runs per phase; the median processor time is printed (default 9)
//
// The model: top-level sub-networks S<k> of nine nodes in a chain, three of
// them in a nested sub-network S<k>|T; each chain holds a compressor and a
// regulator, most have a bypass edge S<k>|bp; an outside node O<k> joins
// S<k> to S<k+1>, so every plain sub-network has two pins.  Every tenth
// top-level sub-network is also a SUB element with an icon and two pins.
// The records are made as the structure pass makes them (extent, member
// lists, parent and children).
//
// Prints one figure a line as "name: value":
//   elements      elements in the model
//   records       sub-network records
//   symbols_ms    the symbol table's files, then the template icons
//   pins_full_ms  the full pass: states, entry and exit, pins, places
//   pins_keep_ms  the pass that takes the previous records' results over

#include "benchsupport.h"
#include "model/element.h"
#include "model/netdata.h"
#include "plot/netupdate.h"
#include "plot/netviscontrol.h"
#include "plot/subnetupdateimpl.h"
#include "services/tarvogeneralprops.h"
#include "services/utilities.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

QString num(int i)
{
    return QString::number(i);
}

void addNode(NetData &data, const QString &name, double x, double y)
{
    element &e = data.nodes[name];
    e[QStringLiteral("type")] = QStringLiteral("n");
    e[QStringLiteral("x")] = QString::number(x);
    e[QStringLiteral("y")] = QString::number(y);
}

element &addEdge(NetData &data, const QString &name, const char *type, const QString &n1,
                 const QString &n2, double m)
{
    element &e = data.edges[name];
    e[QStringLiteral("type")] = QString::fromLatin1(type);
    e[QStringLiteral("node1")] = n1;
    e[QStringLiteral("node2")] = n2;
    e[QStringLiteral("m")] = QString::number(m);
    return e;
}

// Roughly 20 elements per top-level sub-network.
void generate(NetData &data, int elements)
{
    const int groups = std::max(1, elements / 20);
    for (int k = 0; k < groups; ++k) {
        const QString s = QStringLiteral("S") + num(k);
        const double x0 = (k % 300) * 100.0;
        const double y0 = (k / 300) * 100.0;
        QStringList chain;
        for (int i = 0; i < 9; ++i) {
            const QString name = i < 6 ? s + QStringLiteral("|n") + num(i)
                                       : s + QStringLiteral("|T|n") + num(i);
            addNode(data, name, x0 + i * 10, y0 + (i % 2) * 5);
            chain << name;
        }
        for (int i = 0; i + 1 < chain.size(); ++i) {
            const char *type = i == 2 ? "c" : i == 4 ? "r" : "p";
            element &e = addEdge(data, s + QStringLiteral("|e") + num(i), type, chain[i],
                                 chain[i + 1], 5 + i);
            if (i == 2)
                e[QStringLiteral("mode")] = k % 3 ? QStringLiteral("pow") : QStringLiteral("pi");
            if (i == 4)
                e[QStringLiteral("state")] = QStringLiteral("on");
        }
        const QString outside = QStringLiteral("O") + num(k);
        addNode(data, outside, x0 + 95, y0 + 50);
        addEdge(data, QStringLiteral("in") + num(k), "p", outside, chain.first(), 7);
        if (k + 1 < groups)
            addEdge(data, QStringLiteral("out") + num(k), "p",
                    QStringLiteral("S") + num(k + 1) + QStringLiteral("|n0"), outside, 7);
        if (k % 4)
            addEdge(data, s + QStringLiteral("|bp"), "v", chain.first(), chain.last(), 0)
                [QStringLiteral("mode")] = QStringLiteral("off");
        if (k % 10 == 0) {
            element &sub = data.assembledSubnets[s];
            sub[QStringLiteral("type")] = QStringLiteral("sub");
            sub[QStringLiteral("x")] = QString::number(x0 + 40);
            sub[QStringLiteral("y")] = QString::number(y0 + 2);
            sub[QStringLiteral("variant")] = QStringLiteral("cs");
            sub[QStringLiteral("icon")] = QStringLiteral("cs.svg");
            sub[QStringLiteral("iconmode")] = QStringLiteral("on");
            sub[QStringLiteral("pins")] = chain.first() + QLatin1Char(';') + chain.last();
        }
    }
}

void grow(SubnetRecord &r, const element &node)
{
    const double x = node.getDouble(QStringLiteral("x"), 0.0);
    const double y = node.getDouble(QStringLiteral("y"), 0.0);
    r.xMin = std::min(r.xMin, x);
    r.xMax = std::max(r.xMax, x);
    r.yMin = std::min(r.yMin, y);
    r.yMax = std::max(r.yMax, y);
}

// The records as the structure pass leaves them before the pins.
SubnetRecordMap structure(const NetData &data)
{
    SubnetRecordMap L;
    for (const auto &n : data.nodes) {
        const QStringList prefixes = subnetPathPrefixes(n.first);
        for (const QString &p : prefixes)
            grow(L[p], n.second);
        if (!prefixes.isEmpty())
            L[prefixes.last()].nodes << n.first;
    }
    for (const auto &e : data.edges) {
        const QStringList prefixes = subnetPathPrefixes(e.first);
        if (prefixes.isEmpty())
            continue;
        const element &n1 = data.nodes.at(e.second.at(QStringLiteral("node1")));
        const element &n2 = data.nodes.at(e.second.at(QStringLiteral("node2")));
        for (const QString &p : prefixes) {
            grow(L[p], n1);
            grow(L[p], n2);
        }
        L[prefixes.last()].edges << e.first;
    }
    for (const auto &s : data.assembledSubnets)
        L[s.first];
    for (auto &entry : L) {
        const QStringList prefixes = subnetPathPrefixes(entry.first);
        if (prefixes.isEmpty())
            continue;
        entry.second.parent = prefixes.last();
        const auto parent = L.find(prefixes.last());
        if (parent != L.end())
            parent->second.children << entry.first;
    }
    return L;
}

// Processor time of the process: the machine's other load does not count.
double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Evicts the caches, so that every run starts cold whatever the model's
// size (a small model would otherwise be timed from the cache that its
// preparation filled).
void evictCaches()
{
    static std::vector<char> buffer(size_t(256) << 20);
    static char salt = 0;
    ++salt;
    for (size_t i = 0; i < buffer.size(); i += 64)
        buffer[i] = char(buffer[i] + salt);
}

double medianMs(int runs, const std::function<void()> &prepare, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        evictCaches();
        const double start = cpuMs();
        work();
        times.push_back(cpuMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(bench::quietHandler);
    QApplication app(argc, argv);
    int elements = 200000;
    int runs = 9;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--elements"))
            elements = args[++i].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[++i].toInt());
    }
    tarvoGeneralProps::registerDefaults();

    QTemporaryDir dir;
    NetData data;
    generate(data, elements);
    NetVisControl control(&data, dir.path());
    auto *drawer = dynamic_cast<SubnetUpdateImpl *>(control.subnetUpdate());
    drawer->svgSymbols[QStringLiteral("S1")] = QStringLiteral("s1.svg");
    drawer->svgSymbols[QStringLiteral("S3|T")] = QStringLiteral("t.svg");

    const SubnetRecordMap base = structure(data);
    SubnetRecordMap L;
    const double symbols = medianMs(runs, [&] { L = base; }, [&] {
        drawer->applySvgSymbolFiles(L);
        drawer->subnetIcon(L);
    });
    const SubnetRecordMap withIcons = L;
    const double full = medianMs(runs, [&] { L = withIcons; },
                                 [&] { drawer->updatePins(true, L, nullptr); });
    const SubnetRecordMap previous = L;
    const double keep = medianMs(runs, [&] { L = base; },
                                 [&] { drawer->updatePins(false, L, const_cast<SubnetRecordMap *>(&previous)); });

    std::printf("elements: %zu\n", data.nodes.size() + data.edges.size() + data.assembledSubnets.size());
    std::printf("records: %zu\n", base.size());
    std::printf("symbols_ms: %.2f\n", symbols);
    std::printf("pins_full_ms: %.2f\n", full);
    std::printf("pins_keep_ms: %.2f\n", keep);
    return 0;
}
