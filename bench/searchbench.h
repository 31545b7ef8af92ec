#pragma once
// The element search timed over a loaded model: the search dock's default
// definition (property "^name$", one row per element) and the same with the
// formula "p@ELE>0", both over all elements.  Shared by the bench programs.

#include <QtGlobal>

class NetData;

namespace bench {

struct SearchFigures
{
    double searchMs = 0;        // median of the runs
    double searchFormulaMs = 0; // median of the runs
    qint64 rows = 0;            // rows of one default search
    qint64 formulaRows = 0;     // rows of one formula search
};

// Runs each search `runs` times (the element list built in every run, as the
// search dock builds it) and returns the medians.  Leaves the marks of the
// last formula search on the model.
SearchFigures timeSearches(NetData &model, int runs = 5);

} // namespace bench
