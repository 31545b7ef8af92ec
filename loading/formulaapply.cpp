// Applying formulas to the model, the dependency map between formulas and the
// search for dependency cycles.
#include "formulas.h"

#include "model/element.h"
#include "formulaeval.h"
#include "model/netdata.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QRegExp>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

// Characters at which an expression is cut into tokens while scanning for
// references ("|" only after single bars have been turned into entities).
const QRegularExpression &scanSeparators()
{
    // The hyphen is escaped because it would otherwise form a range inside the character class.
    static const QRegularExpression re(QStringLiteral("[*/+\\-()?=<>!,:|'\"]"));
    return re;
}

// Logical and/or stay operators, a single bar belongs to an element name.
QString protectBars(QString text)
{
    // The apostrophe stands in for && because it is in the separator set and "&" is not.
    text.replace(QLatin1String("&&"), QLatin1String("'"));
    // Each bar becomes an entity first, then adjacent pairs are turned back: "a||b|c" ends as
    // "a||b&#124;c". The entity holds no separator character, so the name around a single bar
    // stays in one token.
    text.replace(QLatin1String("|"), QLatin1String("&#124;"));
    text.replace(QLatin1String("&#124;&#124;"), QLatin1String("||"));
    return text;
}

// Strongly connected components with more than one member, found by
// Tarjan's algorithm.  The depth-first search keeps its own stack of frames
// instead of recursing, so that long dependency chains cannot exhaust the
// call stack; the order of visits, of completed components and of the
// members inside a component is that of the recursive formulation.
class CycleSearch
{
public:
    // Only a reference is kept, so the map must outlive the search and stay unchanged while it
    // runs; the frames hold iterators into its sets.
    explicit CycleSearch(const FormulaDependencies &deps) : m_deps(deps) {}

    // Numbering carries over from one start vertex to the next, so duplicates in the list, or
    // vertices already reached from an earlier start, are skipped.
    void run(const QStringList &vertices)
    {
        for (const QString &v : vertices) {
            const int id = idOf(v);
            if (m_index[id] == -1)
                visit(id);
        }
    }

    const std::vector<QStringList> &components() const { return m_components; }

private:
    using Successors = std::set<QString>;

    // One suspended call of the recursive form: where it stands in its successor set and which
    // child it is waiting for.
    struct Frame
    {
        int vertex;
        const Successors *successors; // null: no successors
        // Set only when there are successors, and not read otherwise.
        Successors::const_iterator next;
        int child; // a successor whose visit just ended, else -1
    };

    // Gives a name its number on first sight and grows the per-vertex vectors in step, so that an
    // id is a valid index into each of them. Names are compared exactly; callers pass them in
    // lower case.
    int idOf(const QString &name)
    {
        const auto it = m_ids.constFind(name);
        if (it != m_ids.constEnd())
            return it.value();
        const int id = int(m_names.size());
        m_ids.insert(name, id);
        m_names.push_back(name);
        m_index.push_back(-1);
        m_lowLink.push_back(-1);
        m_onStack.push_back(false);
        return id;
    }

    // Expects an unvisited vertex. Its low link starts equal to its own index and can only fall
    // from there.
    void enter(int v, std::vector<Frame> &frames)
    {
        m_index[v] = m_lowLink[v] = m_counter++;
        m_stack.push_back(v);
        m_onStack[v] = true;
        // A name that nobody reads has no entry; find() leaves the map untouched where operator[]
        // would add one.
        const auto it = m_deps.find(m_names[v]);
        Frame f;
        f.vertex = v;
        f.successors = it == m_deps.end() ? nullptr : &it->second;
        if (f.successors)
            f.next = f.successors->begin();
        f.child = -1;
        frames.push_back(f);
    }

    void visit(int root)
    {
        std::vector<Frame> frames;
        enter(root, frames);
        while (!frames.empty()) {
            const size_t top = frames.size() - 1;
            const int v = frames[top].vertex;
            // This is the step that follows the recursive call: the child is finished, so what it
            // could reach counts for its parent too.
            if (frames[top].child != -1) {
                m_lowLink[v] = std::min(m_lowLink[v], m_lowLink[frames[top].child]);
                frames[top].child = -1;
            }
            bool descended = false;
            if (frames[top].successors) {
                while (frames[top].next != frames[top].successors->end()) {
                    const int w = idOf(*frames[top].next);
                    // Advanced before descending, so that the loop resumes behind w when this
                    // frame is on top again.
                    ++frames[top].next;
                    if (m_index[w] == -1) {
                        frames[top].child = w;
                        enter(w, frames); // may move the frames
                        descended = true;
                        break;
                    }
                    // A visited vertex that has left the stack belongs to a finished component and
                    // must not lower the link.
                    if (m_onStack[w])
                        m_lowLink[v] = std::min(m_lowLink[v], m_index[w]);
                }
            }
            if (descended)
                continue;
            // No earlier vertex on the stack is reachable from v, so v and everything above it
            // form one component. With a and b reading each other, a gets index 0 and b index 1;
            // b's link falls to 0, so only a passes this test, and b and a are popped together.
            if (m_lowLink[v] == m_index[v]) {
                QStringList component;
                int w;
                do {
                    w = m_stack.back();
                    m_stack.pop_back();
                    m_onStack[w] = false;
                    component << m_names[w];
                } while (w != v);
                if (component.size() > 1)
                    m_components.push_back(component);
            }
            frames.pop_back();
        }
    }

    const FormulaDependencies &m_deps;
    QHash<QString, int> m_ids;
    std::vector<QString> m_names;
    std::vector<int> m_index;
    std::vector<int> m_lowLink;
    std::vector<bool> m_onStack;
    // Vertices entered but not yet assigned to a component. They can stay here after their frame
    // is gone, so this is not the same as the frame stack.
    std::vector<int> m_stack;
    int m_counter = 0;
    std::vector<QStringList> m_components;
};

} // namespace

// Gathers copies of the matching records into one ordered run, then evaluates them one by one and
// writes each result straight into the model, so that later formulas see the values of earlier
// ones. If references are given, only formulas depending on them are taken and bothMaps has no
// effect.
void Formulas::applyFormulas(const QString &category, bool bothMaps, bool noSignal,
                             const QStringList &references)
{
    if (tarvoGeneralProps::get(QStringLiteral("block formulas")) == QLatin1String("true"))
        return;

    TarvoMsg::console(QStringLiteral("Applying formulas of category ") + category
                      + QStringLiteral(" now ..."));
    QElapsedTimer timer;
    timer.start();

    // Sources, in the order in which their records are taken.
    FormulaMap dependent;
    std::vector<const FormulaMap *> sources;
    if (!references.isEmpty()) {
        const QStringList keys = collectDependentFormulas(references);
        for (const QString &key : keys) {
            // The key list may name a formula twice; emplace keeps one copy.
            if (const FormulaRecord *rec = findFormula(key))
                dependent.emplace(key, *rec);
        }
        sources.push_back(&dependent);
    } else if (!bothMaps) {
        sources.push_back(&fileFormulas);
    } else {
        sources.push_back(&fileFormulas);
        sources.push_back(&templateFormulas);
    }

    const bool everyCategory = category == QLatin1String("all");
    // The category is used as a pattern, so "geom.*" also takes "geometry"; an empty one matches
    // records without a category.
    const QRegExp filter(QStringLiteral("^") + category.trimmed() + QStringLiteral("$"),
                         Qt::CaseInsensitive);

    // The run, ordered by the records' ordering texts (without regard to
    // case); the first record of an ordering text wins.
    FormulaMap run;
    int unordered = 0;
    for (const FormulaMap *source : sources) {
        for (const auto &entry : *source) {
            const FormulaRecord &original = entry.second;
            if (!everyCategory && filter.indexIn(original.category.trimmed()) < 0)
                continue;
            // Trimming works on a copy, leaving the stored record as it was loaded.
            FormulaRecord rec = original;
            rec.elementName = rec.elementName.trimmed();
            rec.propertyName = rec.propertyName.trimmed();
            if (rec.propertyName.isEmpty() || rec.elementName.isEmpty()
                || rec.expression.isEmpty())
                continue;
            QString order = rec.orderKey.trimmed();
            if (order.isEmpty()) {
                // Zero padding makes text order equal to counting order: the third such record,
                // for L of Q1, gets "Z0000000002,L@Q1". The counter runs on across the sources,
                // which also keeps these texts distinct.
                order = QStringLiteral("Z") + QStringLiteral("%1").arg(unordered, 10, 10, QLatin1Char('0'))
                        + QLatin1Char(',') + rec.propertyName + QLatin1Char('@') + rec.elementName;
                ++unordered;
            }
            // The file formulas come first among the sources, so they win over template formulas
            // with the same ordering text.
            run.emplace(order, std::move(rec));
        }
    }

    int applied = 0;
    bool geometryChanged = false;
    for (const auto &entry : run) {
        const FormulaRecord &rec = entry.second;
        element *ele = netData->getElement(rec.elementName);
        if (!ele)
            continue;
        QString equation;
        // Declared inside the loop so that no value carries over: evaluateFormula leaves it
        // untouched on an error or for a complex or matrix value.
        QString result;
        evaluateFormula(rec.expression, equation, result, netData);
        (*ele)[rec.propertyName] = result;
        ++applied;
        // Decided by the category of the applied record, not by the one requested, and it stays
        // set once found.
        if (!geometryChanged
            && (rec.category.contains(QLatin1String("geom"), Qt::CaseInsensitive)
                || rec.category.contains(QLatin1String("all"), Qt::CaseInsensitive)))
            geometryChanged = true;
    }

    TarvoMsg::console(QStringLiteral("Done applying ") + QString::number(applied)
                      + QStringLiteral(" formulas in ")
                      + QString::number(double(timer.elapsed()) * 0.001, 'g', 6)
                      + QStringLiteral("s"));

    if (!noSignal && !run.empty())
        emit subnetUpdateRequest(geometryChanged);
}

// Looks up the direct readers of the references, then extends the list with readers of those
// readers. Keys come back in lower case and may repeat.
QStringList Formulas::collectDependentFormulas(const QStringList &references)
{
    const quint64 formulaCount = quint64(fileFormulas.size()) + quint64(templateFormulas.size());
    // Only an empty map or a grown number of formulas leads to a new scan. An edited expression
    // does not change the count and needs clearDependencies() first.
    if (dependencies.empty() || scannedFormulaCount < formulaCount)
        scanDependencies();

    QStringList result;
    for (const QString &reference : references) {
        const std::set<QString> &readers = dependencies[reference.toLower()];
        for (const QString &key : readers)
            result << key;
    }

    // The closure: formulas reading the results of formulas already found.
    QSet<QString> appended;
    // The list grows while it is walked. If b reads a and c reads b, the reference a first gives
    // b, and the step at b adds c. Since a key is appended here at most once, cycles end too.
    for (int i = 0; i < result.size(); ++i) {
        // Copied, because appending to the list may move its items.
        const QString current = result.at(i);
        const std::set<QString> &readers = dependencies[current];
        for (const QString &key : readers) {
            if (appended.contains(key))
                continue;
            appended.insert(key);
            result << key;
        }
    }
    return result;
}

// Builds the map from a value to the formulas that read it, rather than from a formula to its
// inputs.
void Formulas::scanDependencies()
{
    QElapsedTimer timer;
    timer.start();
    dependencies.clear();

    const QRegularExpression &separators = scanSeparators();
    for (const FormulaMap *source : {&fileFormulas, &templateFormulas}) {
        for (const auto &entry : *source) {
            const QString &key = entry.first;
            const QString keyLower = key.toLower();
            const QStringList parts =
                protectBars(entry.second.expression).split(separators, Qt::KeepEmptyParts);
            for (const QString &part : parts) {
                // Numbers, function names and other tokens without exactly two non-empty pieces
                // around "@" are no references.
                if (part.split(QLatin1Char('@'), Qt::SkipEmptyParts).size() != 2)
                    continue;
                QString reference = part.simplified();
                reference.remove(QLatin1Char(' '));
                // Decoding comes after the split, so the characters it yields can no longer cut
                // the token.
                decodeOperators(reference);
                // A formula reading its own property is not recorded, so it never shows up as a
                // dependency on itself.
                if (QString::compare(reference, key, Qt::CaseInsensitive) == 0)
                    continue;
                // For the formula l@q1 with the expression "K@Q2*2", the entry k@q2 receives l@q1.
                // Lower case on both sides lets a reader's key be looked up as a reference in
                // turn.
                dependencies[reference.toLower()].insert(keyLower);
            }
        }
    }

    scannedFormulaCount = quint64(fileFormulas.size()) + quint64(templateFormulas.size());
    qDebug() << "scanning formula depenencies took" << timer.elapsed() << "ms";
    qDebug() << "Dependency Map size:" << dependencies.size();
}

void Formulas::checkCycles()
{
    // Scanned afresh regardless of the count, so edited expressions are included.
    scanDependencies();

    // Lower case matches the keys of the dependency map. A formula present in both maps is listed
    // twice, which the search tolerates.
    QStringList vertices;
    for (const auto &entry : templateFormulas)
        vertices << entry.first.toLower();
    for (const auto &entry : fileFormulas)
        vertices << entry.first.toLower();

    QElapsedTimer timer;
    timer.start();
    CycleSearch search(dependencies);
    search.run(vertices);
    const std::vector<QStringList> &components = search.components();
    qDebug() << "Tarjan time:" << timer.elapsed();
    qDebug() << "number of SCCs:" << components.size();

    if (components.empty())
        return;

    TarvoMsg::message(TarvoMsg::MsgWarning,
                      QStringLiteral("%1 formula dependency cycles found!\nCheck dump_formula_cycles.txt")
                          .arg(components.size()),
                      nullptr);

    const QString dumpPath =
        QFileInfo(topologyFormulaFile).path() + QStringLiteral("/dump_formula_cycles.txt");
    // The text goes to a temporary file that replaces the target on commit(), so a failed write
    // leaves an earlier dump intact.
    QSaveFile file(dumpPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qCritical() << "Cannot open" << dumpPath;
        return;
    }
    {
        // The inner scope destroys the stream, and so flushes it, before the file is committed.
        QTextStream out(&file);
        int n = 0;
        for (const QStringList &component : components) {
            out << "Strongly Connected Component " << ++n << '\n';
            for (const QString &member : component)
                out << member << '\n';
            out << '\n';
        }
    }
    if (!file.commit())
        qCritical() << "Cannot write" << dumpPath;
}

void Formulas::clearDependencies()
{
    // The emptiness alone makes the next collectDependentFormulas() scan again; the stored count
    // need not be reset.
    dependencies.clear();
}
