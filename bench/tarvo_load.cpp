// Headless load of a network: reads the topology and the scenario-like files
// of a workspace into the model, the way the main window's opening road does,
// and reports time per phase and memory as "name: value" lines.
//
// Usage: tarvo_load [--reference] [--files topo-res|all] [--verbose]
//                   <geometry file> [<scenario file>]
//   --reference  read with the straightforward reference reader instead
//   --files      topo-res: topology and the ".res" file (default);
//                all: topology, scenario, ".fix", ".gaspar", ".res", ".res.sub"
//   --verbose    keep the readers' debug and information log lines
//
// Lines: reader, <phase>_ms per file, read_ms (all phases), model_mb (heap
// held by the loaded model), rss_mb (after the load), peak_rss_mb, nodes,
// edges, others, properties.

#include "netdata.h"
#include "reference_reader.h"
#include "tarvoreader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

bool verbose = false;

void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (!verbose && (type == QtDebugMsg || type == QtInfoMsg))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(msg));
}

double heapInUseMb()
{
    const struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks + mi.hblkhd) / (1024.0 * 1024.0);
}

double peakRssMb()
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_maxrss) / 1024.0;
}

double rssMb()
{
    long pages = 0, resident = 0;
    if (std::FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Phase
{
    const char *name;
    QString path;
};

template <class Map>
long long countProperties(const Map &container)
{
    long long n = 0;
    for (const auto &entry : container)
        n += (long long)entry.second.size();
    return n;
}

int usage()
{
    std::fprintf(stderr, "usage: tarvo_load [--reference] [--files topo-res|all] [--verbose] "
                         "<geometry file> [<scenario file>]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("TARVO_BATCH", "1");
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietHandler);

    bool reference = false;
    bool allFiles = false;
    QStringList paths;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--reference"))
            reference = true;
        else if (a == QLatin1String("--verbose"))
            verbose = true;
        else if (a == QLatin1String("--files") && i + 1 < args.size())
            allFiles = args.at(++i) == QLatin1String("all");
        else if (!a.startsWith(QLatin1Char('-')))
            paths << a;
        else
            return usage();
    }
    if (paths.isEmpty() || paths.size() > 2)
        return usage();
    const QString geomPath = paths.at(0);
    const QString scenPath = paths.value(1);

    std::vector<Phase> phases;
    if (!scenPath.isEmpty()) {
        if (allFiles) {
            phases.push_back({"scen", scenPath});
            phases.push_back({"fix", TarvoReader::companionPath(scenPath, QStringLiteral(".fix"))});
            phases.push_back({"gaspar", TarvoReader::companionPath(scenPath, QStringLiteral(".gaspar"))});
        }
        phases.push_back({"res", TarvoReader::companionPath(scenPath, QStringLiteral(".res"))});
        if (allFiles)
            phases.push_back({"ressub", TarvoReader::resultSubPath(scenPath)});
    }

    std::vector<std::pair<std::string, double>> times;
    double total = 0;
    auto timed = [&](const char *name, const std::function<bool()> &step) {
        QElapsedTimer t;
        t.start();
        const bool ok = step();
        const double ms = t.nsecsElapsed() * 1e-6;
        total += ms;
        times.emplace_back(std::string(name) + "_ms", ms);
        if (!ok)
            std::fprintf(stderr, "tarvo_load: %s not read\n", name);
        return ok;
    };

    long long nodes = 0, edges = 0, others = 0, properties = 0;
    double modelMb = 0;
    if (reference) {
        Reference::Model model;
        const double before = heapInUseMb();
        if (!timed("geom", [&] { return Reference::readGeom(geomPath, model); }))
            return 1;
        for (const Phase &p : phases)
            timed(p.name, [&] { return Reference::readValues(p.path, model); });
        modelMb = heapInUseMb() - before;
        nodes = (long long)model.nodes.size();
        edges = (long long)model.edges.size();
        others = (long long)model.others.size();
        properties = countProperties(model.nodes) + countProperties(model.edges)
                     + countProperties(model.others);
        std::printf("reader: reference\n");
        for (const auto &t : times)
            std::printf("%s: %.1f\n", t.first.c_str(), t.second);
        std::printf("read_ms: %.1f\nmodel_mb: %.1f\nrss_mb: %.1f\npeak_rss_mb: %.1f\n", total,
                    modelMb, rssMb(), peakRssMb());
        std::printf("nodes: %lld\nedges: %lld\nothers: %lld\nproperties: %lld\n", nodes, edges,
                    others, properties);
        std::fflush(stdout);
        std::_Exit(0); // the maps are not taken apart: that is not loading
    }

    NetData model; // builds the catalogue before the heap is measured
    const double before = heapInUseMb();
    {
        TarvoReader reader(&model, nullptr, nullptr, true, false, false, true);
        const bool geomOk = timed("geom", [&] {
            QFile file(geomPath);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                return false;
            reader.readGeom(&file, QString(), QString());
            return true;
        });
        if (!geomOk)
            return 1;
        for (const Phase &p : phases)
            timed(p.name, [&] { return reader.readScenariofileByPath(p.path) == 1; });
    }
    modelMb = heapInUseMb() - before;
    nodes = (long long)model.nodes.size();
    edges = (long long)model.edges.size();
    others = (long long)(model.tBoxes.size() + model.assembledSubnets.size());
    properties = countProperties(model.nodes) + countProperties(model.edges)
                 + countProperties(model.tBoxes) + countProperties(model.assembledSubnets);
    std::printf("reader: tarvo\n");
    for (const auto &t : times)
        std::printf("%s: %.1f\n", t.first.c_str(), t.second);
    std::printf("read_ms: %.1f\nmodel_mb: %.1f\nrss_mb: %.1f\npeak_rss_mb: %.1f\n", total, modelMb,
                rssMb(), peakRssMb());
    std::printf("nodes: %lld\nedges: %lld\nothers: %lld\nproperties: %lld\n", nodes, edges, others,
                properties);
    std::fflush(stdout);
    std::_Exit(0);
}
