// Headless element search over a loaded workspace.
//
// Usage: tarvo_search [--runs R] <workspace file>
//   R  runs of each search (default 5); the medians are printed
//
// Loads the file as tarvo_load does, then prints "name: value" lines:
// elements, search_ms (property "^name$" over all elements), search_rows,
// search_formula_ms (the same with the formula "p@ELE>0"),
// search_formula_rows.

#include "benchsupport.h"
#include "searchbench.h"

#include "loading/netdatacontrol.h"
#include "loading/openworkspace.h"
#include "loading/tarvoworkspace.h"
#include "model/netdata.h"
#include "services/tarvogeneralprops.h"
#include "services/units.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

using namespace bench;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: tarvo_search [--runs R] <workspace file>\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("TARVO_BATCH", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietHandler);

    QString file;
    int runs = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--runs") && i + 1 < args.size())
            runs = qMax(1, args.at(++i).toInt());
        else if (a.startsWith(QLatin1Char('-')) || !file.isEmpty())
            return usage();
        else
            file = a;
    }
    if (file.isEmpty())
        return usage();

    tarvoGeneralProps::load(QString(), QString());
    initUnitTables();
    NetData model;
    NetDataControl control(&model, QString());
    TarvoWorkspace workspace;
    if (!openWorkspace(file, workspace, control)) {
        std::fprintf(stderr, "Invalid Workspace\n");
        return 1;
    }

    const SearchFigures f = timeSearches(model, runs);
    long long elements = 0;
    model.forEachElement(NetData::AllTypes, [&elements](element &) { ++elements; });
    std::printf("elements: %lld\n", elements);
    std::printf("search_ms: %.1f\n", f.searchMs);
    std::printf("search_rows: %lld\n", (long long)f.rows);
    std::printf("search_formula_ms: %.1f\n", f.searchFormulaMs);
    std::printf("search_formula_rows: %lld\n", (long long)f.formulaRows);
    std::fflush(stdout);
    std::_Exit(0);
}
