#pragma once
// The template caches of one sub-assembly directory and the process-wide
// table that keeps them for at most three directories.
//
// Every template file of a sub-assembly directory (geometry ".geom",
// constraints ".geom.csv", formulas ".formulas") is read once and then served
// from memory until its set is evicted or the program ends; a file changed on
// disk meanwhile is not reloaded.  A failed load is retried at every get().
//
// GUI thread only; nothing is locked.

#include "model/netdata.h"
#include "templatecache.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <map>
#include <utility>

// Loads a geometry template with readNetlist (everything read).  A missing
// file gives a console line, an unreadable one an information message; both
// return an empty model with false.
std::pair<NetData, bool> loadTemplateGeom(const QString &path);

// The text of a constraint or formula template file (its lines joined by
// "\n", read through TextFileReader), or an empty text with false (and a
// console line) when it cannot be opened.
std::pair<QString, bool> loadTemplateFile(const QString &path);

// The caches of one sub-assembly directory; keys are full file paths.
class TemplateCacheSet
{
public:
    // Empty caches with their names and loaders, useCount 0.
    TemplateCacheSet();
    TemplateCacheSet(TemplateCacheSet &&) = default;
    TemplateCacheSet(const TemplateCacheSet &) = delete;
    TemplateCacheSet &operator=(const TemplateCacheSet &) = delete;

    // How often SubAssemblyCache found this set again.
    quint64 useCount = 0;
    TemplateCache<NetData> geomCache;
    TemplateCache<QString> constrCache;
    TemplateCache<QString> formulaCache;
};

// A table of cache sets by sub-assembly directory (case-sensitive order)
// holding at most `maxSets`.  The process uses one (see SubAssemblyCache).
class TemplateCacheTable
{
public:
    static constexpr int maxSets = 3;

    // The set of the sub-assembly directory that belongs to the working
    // directory `dir` (findSubassembliesDir), made when missing; null when
    // dir is empty.  A set found again gains a use; a new set beyond the
    // limit first evicts the set of fewest uses (the first in key order
    // among equals).  A returned pointer stays valid until its set is
    // evicted.
    TemplateCacheSet *setFor(const QString &dir);

    // The sets held, by sub-assembly directory.
    const std::map<QString, TemplateCacheSet> &sets() const { return m_sets; }

private:
    std::map<QString, TemplateCacheSet> m_sets;
};

// The process-wide table's set for the working directory `dir`, or null
// when dir is empty (see TemplateCacheTable::setFor).
TemplateCacheSet *SubAssemblyCache(const QString &dir);
