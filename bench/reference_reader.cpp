/*
 * Parses comma-separated text files into three maps of string properties keyed by element name,
 * and times that parsing against TarvoReader. In the plain reader the geometry creates the
 * elements and the later files only add or replace properties on them, so the geometry has to be
 * read first. The main program turns the options into a list of files, runs each load as a timed
 * step, and ends inside its report step. Just one of the two readers runs per process, because
 * heap growth and peak memory are process-wide figures that a second load would blur.
 */
#include "reference_reader.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

namespace Reference {

namespace {

// Loads the whole file into memory before splitting it, so the text and the list of lines exist
// together for a while and count towards the peak. Text mode turns CR LF into LF, which is why
// splitting on LF is enough. A final newline yields one empty last entry, which the callers drop
// for having fewer than two fields. On failure the list stays as it was.
bool readLines(const QString &path, QStringList &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    const QString text = stream.readAll();
    lines = text.split(QStringLiteral("\n"));
    return true;
}

// Takes off at most one quote at each end, and the two need not match: "abc' becomes abc. Blanks
// inside the quotes survive, so readGeom trims the result once more.
QString stripQuotes(QString s)
{
    s = s.trimmed();
    if (s.startsWith(QLatin1Char('"')) || s.startsWith(QLatin1Char('\'')))
        s.remove(0, 1);
    if (s.endsWith(QLatin1Char('"')) || s.endsWith(QLatin1Char('\'')))
        s.chop(1);
    return s;
}

bool isNodeType(const QString &type)
{
    return type == QLatin1String("n") || type == QLatin1String("d");
}

bool isEdgeType(const QString &type)
{
    static const QStringList edgeTypes = {"p", "g", "r", "v", "s", "k", "w", "c", "f"};
    return edgeTypes.contains(type);
}

} // namespace

// Builds one element per line. For example "p, name=P1, L=200" gives type p and the properties
// name and L, stored in the edges under P1. A name that comes again within the same map replaces
// the earlier element as a whole, while types that are neither node nor edge go to the others.
bool readGeom(const QString &path, Model &model)
{
    QStringList lines;
    if (!readLines(path, lines))
        return false;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char('*')))
            continue;
        const QStringList fields = line.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (fields.size() < 2)
            continue;
        const QString type = stripQuotes(fields.at(0)).trimmed();
        Element ele;
        ele[QStringLiteral("type")] = type;
        // Set before the fields are parsed, so a vis given on the line wins over this default.
        ele[QStringLiteral("vis")] = QStringLiteral("AUTO");
        for (int i = 1; i < fields.size(); ++i) {
            const QStringList kv = fields.at(i).split(QLatin1Char('='));
            // Empty parts are kept here: "k=" is stored with an empty value, while a field without
            // an equals sign or with two of them is skipped.
            if (kv.size() != 2)
                continue;
            ele[stripQuotes(kv.at(0)).trimmed()] = stripQuotes(kv.at(1)).trimmed();
        }
        const QString name = ele[QStringLiteral("name")];
        if (isNodeType(type))
            model.nodes[name] = ele;
        else if (isEdgeType(type))
            model.edges[name] = ele;
        else
            model.others[name] = ele;
    }
    return true;
}

// Merges a values file into elements that are already loaded: "name=N0000020, qset=12.5" sets qset
// on that element. A key that is already there is overwritten, so the file read last wins. Lines
// for unknown names are dropped without an error, as happens to names the topology does not hold.
bool readValues(const QString &path, Model &model)
{
    QStringList lines;
    if (!readLines(path, lines))
        return false;
    for (const QString &raw : lines) {
        const QStringList fields = raw.trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (fields.size() < 2)
            continue;
        const QStringList first = fields.at(0).split(QLatin1Char('='), Qt::SkipEmptyParts);
        if (first.size() != 2 || stripQuotes(first.at(0)).compare(QLatin1String("name"), Qt::CaseInsensitive) != 0)
            continue;
        const QString name = stripQuotes(first.at(1));
        Element *ele = nullptr;
        // The first hit wins, in the order nodes, edges, others. The pointer stays good while the
        // fields are applied, because nothing is inserted into these maps here.
        for (Elements *container : {&model.nodes, &model.edges, &model.others}) {
            auto it = container->find(name);
            if (it != container->end()) {
                ele = &it->second;
                break;
            }
        }
        if (!ele)
            continue;
        for (int i = 1; i < fields.size(); ++i) {
            const QStringList kv = fields.at(i).split(QLatin1Char('='));
            if (kv.size() != 2)
                continue;
            (*ele)[stripQuotes(kv.at(0))] = stripQuotes(kv.at(1));
        }
    }
    return true;
}

} // namespace Reference

// ---------------------------------------------------------------------------
// The comparison program: the same files read by the reference reader or by
// TarvoReader, one reader per process, with the same figures.
//
// Usage: reference_reader [--tarvo [--json]] [--files topo-res|all] [--verbose]
//                         <geometry file> [<scenario file>]
//   --tarvo    read with TarvoReader instead of the reference reader
//   --json     with --tarvo: read the JSON-lines flavour of the same files
//              (the paths given are those of the text flavour)
//   --files    topo-res: topology and the ".res" file (default);
//              all: topology, scenario, ".fix", ".gaspar", ".res", ".res.sub"
//   --verbose  keep TarvoReader's debug and information log lines
//
// Lines ("name: value"): reader, <phase>_ms per file, read_ms (all phases),
// model_mb (heap held by the loaded model), rss_mb (after the load),
// peak_rss_mb, nodes, edges, others, properties.

#include "benchsupport.h"
#include "model/netdata.h"
#include "loading/tarvoreader.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace bench;

// One file to load after the geometry. The name labels the time in the output and also selects the
// separate gas percentage reader in JSON mode.
struct Phase
{
    const char *name;
    QString path;
};

// A template because the maps of both models go through it. For the reference model the sum
// includes the type and vis entries that readGeom adds itself.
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
    std::fprintf(stderr, "usage: reference_reader [--tarvo [--json]] [--files topo-res|all] [--verbose] "
                         "<geometry file> [<scenario file>]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("TARVO_BATCH", "1");
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietHandler);

    bool reference = true;
    bool json = false;
    bool allFiles = false;
    QStringList paths;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--tarvo"))
            reference = false;
        else if (a == QLatin1String("--json"))
            json = true;
        else if (a == QLatin1String("--verbose"))
            verboseLog = true;
        else if (a == QLatin1String("--files") && i + 1 < args.size())
            allFiles = args.at(++i) == QLatin1String("all");
        else if (!a.startsWith(QLatin1Char('-')))
            paths << a;
        else
            return usage();
    }
    // Checked after the loop, so --json may stand before --tarvo.
    if (paths.isEmpty() || paths.size() > 2 || (json && reference))
        return usage();
    const QString geomPath = paths.at(0);
    // Empty when just one path was given; then no further files are queued and the geometry alone
    // is timed.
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
    // Runs one step and records its time even when it fails; the caller decides whether to go on.
    // A step of 12,345,678 ns is kept as 12.345678 ms and printed as 12.3.
    auto timed = [&](const char *name, const std::function<bool()> &step) {
        QElapsedTimer t;
        t.start();
        const bool ok = step();
        const double ms = t.nsecsElapsed() * 1e-6;
        total += ms;
        times.emplace_back(std::string(name) + "_ms", ms);
        if (!ok)
            std::fprintf(stderr, "reference_reader: %s not read\n", name);
        return ok;
    };

    // Prints the figures and ends the process: the maps are not taken apart,
    // that is not loading.
    auto report = [&](const char *reader, double modelMb, long long nodes, long long edges,
                      long long others, long long properties) {
        std::printf("reader: %s\n", reader);
        for (const auto &t : times)
            std::printf("%s: %.1f\n", t.first.c_str(), t.second);
        std::printf("read_ms: %.1f\nmodel_mb: %.1f\nrss_mb: %.1f\npeak_rss_mb: %.1f\n", total,
                    modelMb, rssMb(), peakRssMb());
        std::printf("nodes: %lld\nedges: %lld\nothers: %lld\nproperties: %lld\n", nodes, edges,
                    others, properties);
        // Needed because _Exit does not promise to flush the stdio buffers; with output sent to a
        // pipe the figures could be lost.
        std::fflush(stdout);
        std::_Exit(0);
    };

    if (reference) {
        Reference::Model model;
        const double before = heapInUseMb();
        if (!timed("geom", [&] { return Reference::readGeom(geomPath, model); }))
            return 1;
        // A file that cannot be read is reported on standard error and the run goes on, unlike the
        // geometry, without which there are no elements to fill.
        for (const Phase &p : phases)
            timed(p.name, [&] { return Reference::readValues(p.path, model); });
        // Does not return, so the TarvoReader part below is not entered in this mode.
        report("reference", heapInUseMb() - before, (long long)model.nodes.size(),
               (long long)model.edges.size(), (long long)model.others.size(),
               countProperties(model.nodes) + countProperties(model.edges)
                   + countProperties(model.others));
    }

    NetData model; // builds the catalogue before the heap is measured
    const double before = heapInUseMb();
    {
        // Lives in a block of its own so that it is destroyed before the heap is measured again;
        // model_mb then leaves out what the reader releases at its end.
        TarvoReader reader(&model, nullptr, nullptr, true, false, json, true);
        const bool geomOk = timed("geom", [&] {
            // The command line names the text file, so grid.geom becomes grid.geom.jsn here.
            QFile file(json ? geomPath + QStringLiteral(".jsn") : geomPath);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                return false;
            if (json)
                reader.readGeomJsn(&file, QString(), QString());
            else
                reader.readGeom(&file, QString(), QString());
            return true;
        });
        if (!geomOk)
            return 1;
        for (const Phase &p : phases) {
            // The JSON-lines gas percentages have a reader of their own.
            if (json && std::strcmp(p.name, "gaspar") == 0)
                timed(p.name, [&] { return reader.readGasParamsJsn(p.path + QStringLiteral(".jsn")) == 1; });
            else
                timed(p.name, [&] { return reader.readScenariofileByPath(p.path) == 1; });
        }
    }
    // The others figure adds up two containers of this model, whereas the reference reader counts
    // elements of unlisted types, so the two need not agree.
    report(json ? "tarvo-json" : "tarvo", heapInUseMb() - before, (long long)model.nodes.size(),
           (long long)model.edges.size(),
           (long long)(model.tBoxes.size() + model.assembledSubnets.size()),
           countProperties(model.nodes) + countProperties(model.edges)
               + countProperties(model.tBoxes) + countProperties(model.assembledSubnets));
    return 0;
}
