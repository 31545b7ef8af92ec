/*
 * Runs a plain and a formula search in turn over one model, so that drift in machine speed falls
 * on both series alike, and reduces each to its median.
 */
#include "searchbench.h"

#include "docks/tarvosearch.h"
#include "model/netdata.h"

#include <QElapsedTimer>
#include <QList>
#include <QTreeWidgetItem>

#include <algorithm>
#include <vector>

namespace bench {

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // An even count takes the mean of the middle pair: 1, 2, 4, 9 gives 3. At least one value is
    // needed.
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Milliseconds of one search over all elements; the row count in `rows`.
double timeOne(NetData &model, const SearchParams &params, qint64 &rows)
{
    QElapsedTimer timer;
    timer.start();
    QList<element *> all;
    model.forEachElement(NetData::AllTypes, [&all](element &e) { all.append(&e); });
    QList<QTreeWidgetItem *> result = TarvoSearch::search(params, all, &model);
    // Read before the rows are deleted, so the time covers listing and searching but not freeing.
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    rows = result.size();
    qDeleteAll(result);
    return ms;
}

} // namespace

SearchFigures timeSearches(NetData &model, int runs)
{
    SearchParams plain;
    plain.prop = QStringLiteral("^name$");
    SearchParams formula = plain;
    formula.formula = QStringLiteral("p@ELE>0");

    SearchFigures figures;
    std::vector<double> plainMs, formulaMs;
    for (int i = 0; i < runs; ++i) {
        // Each run overwrites the row counts, so the last run's remain.
        plainMs.push_back(timeOne(model, plain, figures.rows));
        formulaMs.push_back(timeOne(model, formula, figures.formulaRows));
    }
    figures.searchMs = median(plainMs);
    figures.searchFormulaMs = median(formulaMs);
    return figures;
}

} // namespace bench
