#pragma once
// Expansion of assembled sub-networks from their templates.
//
// Every element of "assembledSubnets" (type "sub") names a template by its
// "variant" and its pins by "pins".  The assembler copies the template's
// nodes and edges into the network under the instance's prefix, places them
// on the instance's pins, expands nested sub-networks and hands the
// template's formulas and constraints to the view's formula engine.
//
// GUI thread only.

#include "model/element.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class NetData;
class Formulas;
class Constraints;
class TemplateCacheSet;
class FindingBound;
template <typename T>
class TemplateCache;

class SubAssembler : public QObject
{
    Q_OBJECT
public:
    // Stores the pointers (none owned) and the four container addresses of
    // `network` and fetches the cache set for *path (null while it is
    // empty).  `path` is read again at every run.
    SubAssembler(NetData *network, Formulas *formulas, Constraints *constraints, QString *path);
    ~SubAssembler() override;

    SubAssembler(const SubAssembler &) = delete;
    SubAssembler &operator=(const SubAssembler &) = delete;

    // Expands all instances of the network (an element stored under "SUB"
    // excepted); failing instances are retried with the variant "default"
    // and removed when that fails too.  A run reads each template file once
    // (a missing one is told once, however many instances name it), bounds
    // the console lines of its instances as the readers bound their findings
    // and shows each of its message boxes once, at its end.
    void createElesOfAssembledSubnets(bool applyDefaults);

    // Expands one instance with the given pins: 0 when expanded, 1 when
    // skipped.
    int createEleOfAssembledSubnet(element &instance, QStringList pins, bool applyDefaults,
                                   bool uniquePins);

    NetData *network;
    Formulas *formulas;
    Constraints *constraints;
    QString *path;
    TemplateCacheSet *cacheSet = nullptr;
    elements *nodes;
    elements *edges;
    elements *tBoxes;
    elements *assembledSubnets;

private:
    // Template bases (directory and variant) of the instances being expanded,
    // outermost first: a template that contains itself is refused instead
    // of recursing without end.
    QStringList expansionPath;

    // Set while createElesOfAssembledSubnets runs: the bound of its console
    // lines, the template files that failed in it and whether an instance
    // added pin nodes.
    FindingBound *runBound = nullptr;
    QSet<QString> failedTemplateFiles;
    bool inRun = false;
    bool pinsAdded = false;

    // The value of a template file from `cache`, or null when it cannot be
    // had; in a run a file that failed is not asked for again.
    template <typename T>
    const T *templateFile(TemplateCache<T> &cache, const QString &file);

signals:
    // A node inserted into "nodes" or an edge inserted into or replaced in
    // "edges".
    void elementInserted(QString newName);
    // Progress of a run.
    void updateProgress(QString format, int dval = 0, int dmin = 0, int dmax = 0);
};

// First name not yet used in the model: the name itself, or its base followed
// by "_Copy" and a counter. Names that are empty, start with "0" or hold a
// forbidden character are replaced by "element" (with a warning).
QString uniqueCopyName(const NetData &model, const QString &name);
