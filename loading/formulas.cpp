// The formula engine of one view and the constraint records: reading formula
// and constraint files into FormulaRecords (with the renaming of template
// expressions to the names of a sub-network instance and the entity
// convention for element names inside expressions), applying formulas to
// the model, the dependency map between formulas and the search for
// dependency cycles.  Evaluating one expression is formulaeval.cpp's.
#include "formulas.h"

#include "formulaeval.h"
#include "model/element.h"
#include "model/netdata.h"
#include "services/fileaccess.h"
#include "services/safewrite.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"
#include "services/utilities.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <QRegExp>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <QVector>

#include <algorithm>
#include <vector>

Formulas::Formulas(NetData *netData)
    : QObject(nullptr), netData(netData)
{
}

Formulas::~Formulas() = default;

Constraints::Constraints() = default;

Constraints::~Constraints() = default;

// ===========================================================================
// Formula and constraint files

namespace {

// Operator characters of element names and their entities, in the order in
// which they are replaced.  The bar is only decoded: in expressions it is
// written unchanged.
struct EntityRow
{
    QLatin1String character;
    QLatin1String entity;
    bool encoded;
};

const EntityRow entityTable[] = {
    {QLatin1String("<"), QLatin1String("&lt;"), true},
    {QLatin1String(">"), QLatin1String("&gt;"), true},
    {QLatin1String("*"), QLatin1String("&#42;"), true},
    {QLatin1String("+"), QLatin1String("&#43;"), true},
    {QLatin1String("-"), QLatin1String("&#45;"), true},
    {QLatin1String("."), QLatin1String("&#46;"), true},
    {QLatin1String("/"), QLatin1String("&#47;"), true},
    {QLatin1String("|"), QLatin1String("&#124;"), false},
};

const QLatin1String barEntity("&#124;");

// Characters that end an element name when template expressions are renamed.
// (The dependency scan and the evaluation use a set of their own.)
const QLatin1String renameSeparators("*/+-()?=<>!,:|&\"");

bool isRenameSeparator(QChar c)
{
    return renameSeparators.contains(c);
}

// Replaces every `from` that is followed by a renaming separator, white
// space or the end of the text by `to` (case respected).  A name that merely
// starts like `from` ("SUB2" for "SUB") is left alone.
void replaceWholeName(QString &text, const QString &from, const QString &to)
{
    if (from.isEmpty())
        return;
    int pos = 0;
    while ((pos = text.indexOf(from, pos)) >= 0) {
        const int end = pos + from.size();
        if (end == text.size() || isRenameSeparator(text.at(end)) || text.at(end).isSpace()) {
            text.replace(pos, from.size(), to);
            pos += to.size();
        } else {
            pos = end;
        }
    }
}

// The regular expression character class of the renaming separators.
QString renameSeparatorClass()
{
    QString cls = QStringLiteral("[");
    for (QChar c : renameSeparators)
        cls += QRegularExpression::escape(QString(c));
    cls += QLatin1Char(']');
    return cls;
}

// The pattern of step "name map": "@" + the old name (encoded, escaped) and
// one separator character, matched without regard to case.
QRegularExpression referencePattern(const QString &oldName)
{
    static const QString separatorClass = renameSeparatorClass();
    return QRegularExpression(QStringLiteral("(@") + QRegularExpression::escape(oldName)
                                  + QStringLiteral(")(") + separatorClass + QLatin1Char(')'),
                              QRegularExpression::CaseInsensitiveOption);
}

// Rewrites the references matched by `pattern` in `expression` to "@" +
// newName (already encoded), keeping the separator that follows.
void renameReferences(QString &expression, const QRegularExpression &pattern,
                      const QString &newName)
{
    expression.replace(QLatin1Char('|'), barEntity);
    expression.append(QLatin1Char(','));

    QString out;
    out.reserve(expression.size() + 16);
    int last = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(expression);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += expression.midRef(last, m.capturedStart() - last);
        out += QLatin1Char('@');
        out += newName;
        out += m.capturedRef(2);
        last = m.capturedEnd();
    }
    out += expression.midRef(last);

    out.replace(barEntity, QStringLiteral("|"));
    out.chop(1);
    expression = out;
}

QString withoutLastChar(const QString &text)
{
    return text.isEmpty() ? QString() : text.left(text.size() - 1);
}

} // namespace

void Formulas::encodeOperators(QString &text)
{
    for (const EntityRow &row : entityTable) {
        if (row.encoded)
            text.replace(row.character, row.entity, Qt::CaseSensitive);
    }
}

void Formulas::decodeOperators(QString &text)
{
    for (const EntityRow &row : entityTable)
        text.replace(row.entity, row.character, Qt::CaseSensitive);
}

int Formulas::readFormulasFile(bool constraintMode, FormulaMap *target, const QString &filePath,
                               const QString &namePrefixToReplace, const QString &replacingPrefix,
                               const FormulaNameMap *nameMap)
{
    QString text;
    {
        TextFileReader in(filePath); // listed in the warning after an opening when it is there
        if (!in.isOpen()) {
            TarvoMsg::console(QStringLiteral("### File containing formulas ") + filePath
                              + (in.check().present() ? QLatin1Char(' ') + in.check().words + QLatin1Char('!')
                                                      : QStringLiteral(" not found!")));
            return 1;
        }
        text = in.readAll();
    }
    return parseFormulas(constraintMode, target, filePath, text, namePrefixToReplace,
                         replacingPrefix, nameMap);
}

int Formulas::parseFormulas(bool constraintMode, FormulaMap *target, const QString &fileName,
                            const QByteArray &bytes, const QString &namePrefixToReplace,
                            const QString &replacingPrefix, const FormulaNameMap *nameMap)
{
    QTextStream stream(bytes, QIODevice::ReadOnly);
    return parseFormulas(constraintMode, target, fileName, stream.readAll(), namePrefixToReplace,
                         replacingPrefix, nameMap);
}

int Formulas::parseFormulas(bool constraintMode, FormulaMap *target, const QString &fileName,
                            const QString &text, const QString &namePrefixToReplace,
                            const QString &replacingPrefix, const FormulaNameMap *nameMap)
{
    if (!target)
        return 2;

    // The last character of a prefix is its separator.
    QString encodedPrefix = replacingPrefix;
    encodeOperators(encodedPrefix);
    const QString encodedPrefixBase = withoutLastChar(encodedPrefix);
    const QString replacedBase = withoutLastChar(namePrefixToReplace);
    const QString replacingBase = withoutLastChar(replacingPrefix);
    const bool renaming = !namePrefixToReplace.isEmpty();
    const bool templateFile = renaming || !replacingPrefix.isEmpty();

    const QString everyReference = QStringLiteral("@") + encodedPrefix;
    const QString selfReference = QStringLiteral("@") + encodedPrefix + replacedBase;
    const QString selfReplacement = QStringLiteral("@") + encodedPrefixBase;

    // The name map's pairs, prepared once per call: encoded old and new names
    // of the pairs that change anything.
    QVector<QPair<QRegularExpression, QString>> renames;
    if (renaming && nameMap) {
        for (const auto &pair : *nameMap) {
            QString oldName = pair.first;
            oldName.replace(QLatin1Char('|'), barEntity);
            if (oldName == pair.second)
                continue;
            QString newName = pair.second;
            encodeOperators(oldName);
            encodeOperators(newName);
            renames.append(qMakePair(referencePattern(oldName), newName));
        }
    }

    qint32 counter = 0;
    qsizetype lineNumber = 0;
    // Lines as a text stream reads them: "\n", "\r\n" or "\r" ends a line;
    // a line end at the very end starts no further line.
    const qsizetype size = text.size();
    qsizetype from = 0;
    while (from < size) {
        qsizetype end = from;
        while (end < size && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        const QString line = text.mid(from, end - from);
        from = end + 1;
        if (end + 1 < size && text.at(end) == QLatin1Char('\r') && text.at(end + 1) == QLatin1Char('\n'))
            ++from;
        ++lineNumber;

        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('#'))
            && !(constraintMode && line.startsWith(QLatin1String("#constraints"))))
            continue;
        if (line.startsWith(QLatin1String("category;element;"))
            || line.startsWith(QLatin1String("#category;element;")))
            continue;

        const QStringList fields = line.split(QLatin1Char(';'));
        if (!constraintMode && fields.size() < 4) {
            TarvoMsg::info(QStringLiteral("### Format of line in formulas file\n") + fileName
                           + QStringLiteral("\nnot correct (<4 entries)! Stopped!\n\nLine was: ")
                           + line + filePlace(fileName, lineNumber));
            return 2;
        }
        if (constraintMode && fields.size() < 6) {
            TarvoMsg::info(QStringLiteral("### Format of line in constraints file\n") + fileName
                           + QStringLiteral("\nnot correct (<6 entries)! Stopped!\n\nLine was: ")
                           + line + filePlace(fileName, lineNumber));
            return 2;
        }

        QString elementName = fields.at(1).trimmed();
        if (elementName.isEmpty()) {
            TarvoMsg::info(QStringLiteral("### Empty element name in constraints file\n") + fileName
                           + QStringLiteral("\n! Stopped!\n\nLine was: ") + line
                           + filePlace(fileName, lineNumber));
            return 2;
        }

        if (renaming && QString::compare(elementName, replacedBase, Qt::CaseInsensitive) == 0)
            elementName = replacingBase;
        else if (renaming)
            elementName = replacingPrefix + elementName;

        QString category = fields.at(0);
        if (constraintMode) {
            if (category != QLatin1String("constraints") && category != QLatin1String("#constraints")) {
                TarvoMsg::info(QStringLiteral("### Format of line in constraints file ") + fileName
                               + QStringLiteral(" not correct (first entry: constraints w/o trailing #)! Stopped!")
                               + filePlace(fileName, lineNumber));
                return 2;
            }
        } else if (category != QLatin1String("scenario") && category != QLatin1String("geometry")
                   && category != QLatin1String("constraints") && category != QLatin1String("extra")) {
            category = QStringLiteral("results");
        }

        const QString propertyName = fields.at(2);
        QString expression = fields.at(3);
        if (renaming) {
            // Every reference names an element of the instance ...
            expression.replace(QLatin1Char('@'), everyReference);
            // ... and a reference to the template itself names the instance.
            replaceWholeName(expression, selfReference, selfReplacement);
            for (const auto &pair : qAsConst(renames))
                renameReferences(expression, pair.first, pair.second);
        }

        FormulaRecord record;
        record.category = category;
        record.elementName = elementName;
        record.propertyName = propertyName;
        record.expression = expression;

        QString key;
        if (constraintMode) {
            key = QStringLiteral("c%1,%2@%3").arg(counter).arg(propertyName, elementName);
            record.constraintArg1 = fields.at(4);
            record.constraintArg2 = fields.at(5);
        } else {
            key = propertyName + QLatin1Char('@') + elementName;
            if (!templateFile)
                record.orderKey = QStringLiteral("a%1,").arg(counter, 10, 10, QLatin1Char('0')) + key;
        }

        target->emplace(key, record);
        ++counter;
    }
    return 0;
}

FormulaRecord *Formulas::findFormula(const QString &key)
{
    auto it = templateFormulas.find(key);
    if (it != templateFormulas.end())
        return &it->second;
    it = fileFormulas.find(key);
    if (it != fileFormulas.end())
        return &it->second;
    return nullptr;
}

// ===========================================================================
// Application, dependencies and cycles

namespace {

// Characters at which an expression is cut into tokens while scanning for
// references ("|" only after single bars have been turned into entities).
const QRegularExpression &scanSeparators()
{
    static const QRegularExpression re(QStringLiteral("[*/+\\-()?=<>!,:|'\"]"));
    return re;
}

// Logical and/or stay operators, a single bar belongs to an element name.
QString protectBars(QString text)
{
    text.replace(QLatin1String("&&"), QLatin1String("'"));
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
    explicit CycleSearch(const FormulaDependencies &deps) : m_deps(deps) {}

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

    struct Frame
    {
        int vertex;
        const Successors *successors; // null: no successors
        Successors::const_iterator next;
        int child; // a successor whose visit just ended, else -1
    };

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

    void enter(int v, std::vector<Frame> &frames)
    {
        m_index[v] = m_lowLink[v] = m_counter++;
        m_stack.push_back(v);
        m_onStack[v] = true;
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
            if (frames[top].child != -1) {
                m_lowLink[v] = std::min(m_lowLink[v], m_lowLink[frames[top].child]);
                frames[top].child = -1;
            }
            bool descended = false;
            if (frames[top].successors) {
                while (frames[top].next != frames[top].successors->end()) {
                    const int w = idOf(*frames[top].next);
                    ++frames[top].next;
                    if (m_index[w] == -1) {
                        frames[top].child = w;
                        enter(w, frames); // may move the frames
                        descended = true;
                        break;
                    }
                    if (m_onStack[w])
                        m_lowLink[v] = std::min(m_lowLink[v], m_index[w]);
                }
            }
            if (descended)
                continue;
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
    std::vector<int> m_stack;
    int m_counter = 0;
    std::vector<QStringList> m_components;
};

} // namespace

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
            FormulaRecord rec = original;
            rec.elementName = rec.elementName.trimmed();
            rec.propertyName = rec.propertyName.trimmed();
            if (rec.propertyName.isEmpty() || rec.elementName.isEmpty()
                || rec.expression.isEmpty())
                continue;
            QString order = rec.orderKey.trimmed();
            if (order.isEmpty()) {
                order = QStringLiteral("Z") + QStringLiteral("%1").arg(unordered, 10, 10, QLatin1Char('0'))
                        + QLatin1Char(',') + rec.propertyName + QLatin1Char('@') + rec.elementName;
                ++unordered;
            }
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
        QString result;
        evaluateFormula(rec.expression, equation, result, netData);
        (*ele)[rec.propertyName] = result;
        ++applied;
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

QStringList Formulas::collectDependentFormulas(const QStringList &references)
{
    const quint64 formulaCount = quint64(fileFormulas.size()) + quint64(templateFormulas.size());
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
    for (int i = 0; i < result.size(); ++i) {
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
                if (part.split(QLatin1Char('@'), Qt::SkipEmptyParts).size() != 2)
                    continue;
                QString reference = part.simplified();
                reference.remove(QLatin1Char(' '));
                decodeOperators(reference);
                if (QString::compare(reference, key, Qt::CaseInsensitive) == 0)
                    continue;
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
    scanDependencies();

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
    // A dump that cannot be opened is told as such; one whose content did
    // not reach the disk leaves any earlier dump in place and says why.
    QString reason;
    SafeWriteStep failedAt = SafeWriteStep::Write;
    const bool written = writeTextFileSafely(
        dumpPath,
        [&components](QTextStream &out) {
            int n = 0;
            for (const QStringList &component : components) {
                out << "Strongly Connected Component " << ++n << '\n';
                for (const QString &member : component)
                    out << member << '\n';
                out << '\n';
            }
        },
        &reason, nullptr, &failedAt);
    if (!written)
        qCritical().nospace() << (failedAt == SafeWriteStep::Open ? "Cannot open " : "Cannot write ")
                              << dumpPath << ": " << qPrintable(reason);
}

void Formulas::clearDependencies()
{
    dependencies.clear();
}
