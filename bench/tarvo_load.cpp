// Headless load of a workspace: the data steps of the main window's opening
// road (settings, configuration, topology, scenario, sub-network expansion,
// formulas, network check and repair, results), without any window.
//
// Usage: tarvo_load [--verbose] [--show NAME]... <workspace file>
//   <workspace file>  a *.geom, *.geom.jsn, *.scen or *.scen.jsn file
//   --verbose         print every log line (debug and information too) on
//                     standard error: the readers' findings, each element the
//                     network check removes with its reason (the first 200 of
//                     each kind, then a line with the number of the others),
//                     the console lines
//   --show NAME       after the load, print every property of element NAME
//
// Prints one figure a line as "name: value": nodes, edges, tBoxes,
// assembledSubnets, findings (lines of the network check's findings),
// removed_nodes, removed_edges (all of them, from the repair's closing
// line), formulas (file and template records),
// constraints, unusable_lines, unreadable_files (files there but not
// read), read_ms, init_ms, formulas_ms, results_ms, total_ms, model_mb
// (heap held after the load), peak_rss_mb.  Then, for each --show, a line
// "element: NAME" and one "key=value" line per property.
// Without --verbose only warnings and worse reach standard error, and the
// warning the window shows after the opening.
// A file that gives no case ends with "Invalid Workspace" on standard error
// and status 1; a topology file that cannot be read ends with a line naming
// it on standard error and status 2 (nothing was loaded).

#include "benchsupport.h"
#include "loading/netdatacontrol.h"
#include "loading/openworkspace.h"
#include "loading/tarvocase.h"
#include "loading/tarvoworkspace.h"
#include "model/netdata.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"
#include "services/units.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

using namespace bench;

namespace {

// What the network check and repair wrote on the console.
struct CheckLines
{
    long long findings = 0;
    long long removedNodes = 0;
    long long removedEdges = 0;

    void take(QString line)
    {
        static const QRegularExpression stamp(QStringLiteral("^<i>[^<]*</i>"));
        static const QStringList findingStarts = {
            QStringLiteral("ID or name-property empty: "),
            QStringLiteral("ID and value of name-property not identical: "),
            QStringLiteral("value of type-property not OK: "),
            QStringLiteral("A property name is empty for element "),
            QStringLiteral("Cannot find element: ")};
        // The repair names only the first few hundred removed elements of
        // each kind; its closing line counts them all.
        static const QRegularExpression removed(
            QStringLiteral("^CRITICAL - (\\d+) nodes and (\\d+) edges had to be removed!$"));
        line.remove(stamp);
        const QRegularExpressionMatch m = removed.match(line);
        if (m.hasMatch()) {
            removedNodes += m.captured(1).toLongLong();
            removedEdges += m.captured(2).toLongLong();
        } else {
            for (const QString &start : findingStarts) {
                if (line.startsWith(start)) {
                    findings += line.count(QLatin1String("<br/>"));
                    break;
                }
            }
        }
    }
};

int usage()
{
    std::fprintf(stderr, "usage: tarvo_load [--verbose] [--show NAME]... <workspace file>\n");
    return 2;
}

void figure(const char *name, long long value)
{
    std::printf("%s: %lld\n", name, value);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("TARVO_BATCH", "1");
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietHandler);

    QString file;
    QStringList shown;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--show") && i + 1 < args.size())
            shown << args.at(++i);
        else if (a == QLatin1String("--verbose"))
            verboseLog = true;
        else if (a.startsWith(QLatin1Char('-')) || !file.isEmpty())
            return usage();
        else
            file = a;
    }
    if (file.isEmpty())
        return usage();

    // What the main window does once at start-up.
    tarvoGeneralProps::load(QString(), QString());
    initUnitTables();

    NetData model; // builds the catalogue before the heap is measured
    NetDataControl control(&model, QString());
    TarvoWorkspace workspace;

    CheckLines check;
    QObject::connect(TarvoMsg::logger(), &TarvoMsg::TarvoLogger::msgConsole,
                     [&check](const QString &line) { check.take(line); });

    const double heapBefore = heapInUseMb();
    OpenWorkspaceTimes times;
    if (!openWorkspace(file, workspace, control, &times)) {
        std::fprintf(stderr, "Invalid Workspace\n");
        return 1;
    }
    const double modelMb = heapInUseMb() - heapBefore;
    if (!times.topologyRead) {
        // The file the reader tried (the JSON-lines reader appends ".jsn"),
        // then why it gave no network.
        std::fprintf(stderr, "tarvo_load: cannot read the topology file %s\n%s\n",
                     qPrintable(times.topologyFile), qPrintable(times.failure));
        return 2;
    }

    // The warning the window shows after the opening.
    const QString warning = unusableLinesWarning(times.unusable, times.unreadable);
    if (!warning.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(warning));

    figure("nodes", (long long)model.nodes.size());
    figure("edges", (long long)model.edges.size());
    figure("tBoxes", (long long)model.tBoxes.size());
    figure("assembledSubnets", (long long)model.assembledSubnets.size());
    figure("findings", check.findings);
    figure("removed_nodes", check.removedNodes);
    figure("removed_edges", check.removedEdges);
    figure("formulas", (long long)(control.formulas.fileFormulas.size()
                                   + control.formulas.templateFormulas.size()));
    figure("constraints", (long long)(control.constraints.fileConstraints.size()
                                      + control.constraints.templateConstraints.size()));
    long long unusable = 0;
    for (const TarvoReader::UnusableLines &u : times.unusable)
        unusable += u.lines;
    figure("unusable_lines", unusable);
    figure("unreadable_files", (long long)times.unreadable.size());
    figure("read_ms", times.readMs);
    figure("init_ms", times.initMs);
    figure("formulas_ms", times.formulasMs);
    figure("results_ms", times.resultsMs);
    figure("total_ms", times.totalMs);
    std::printf("model_mb: %.1f\n", modelMb);
    std::printf("peak_rss_mb: %.1f\n", peakRssMb());

    for (const QString &name : shown) {
        std::printf("element: %s\n", name.toUtf8().constData());
        const element *ele = model.getElement(name);
        if (!ele) {
            std::fprintf(stderr, "tarvo_load: no element %s\n", qPrintable(name));
            continue;
        }
        for (const auto &kv : *ele)
            std::printf("%s=%s\n", kv.first.toUtf8().constData(), kv.second.toUtf8().constData());
    }
    std::fflush(stdout);
    // The model is not taken apart: that is not loading.
    std::_Exit(0);
}
