/*
 * Reads a network's geometry, scenario and gas files into the model and the gas table. Geometry
 * comes first, because a scenario line looks up its element by name in the model. Both kinds are
 * parsed block by block by a small team of threads into batches; after each block a merge step
 * changes the model, reports findings within a bound and adds up counts per file. Gas data is read
 * serially into its own table. In JSON mode the topology and the scenario-like files go to
 * separate readers instead.
 */
#include "tarvoreader.h"
#include "services/fileaccess.h"

#include "model/keys.h"
#include "model/netdata.h"
#include "parallellines.h"
#include "model/propclass.h"
#include "readerhelpers.h"
#include "services/tarvomsg.h"
#include "services/utilities.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QVarLengthArray>

using namespace ParallelLines;
using namespace ReaderHelpers;

namespace {

// Team size of the parallel parse of scenario-like files and of the topology.
constexpr int readerThreads = 2;

using Fields = QVarLengthArray<QStringView, 64>;

// The line split at every ",", empty fields dropped.
void splitFields(QStringView line, Fields &fields)
{
    // The container is reused from line to line by readGas, so old fields have to go first. The
    // fields are views into the line and must not outlive it.
    fields.clear();
    const QChar *data = line.data();
    const qsizetype n = line.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        // The end of the text counts as a last separator, so the final field needs no code of its
        // own. "pipe,,name=A," gives "pipe" and "name=A". Quotes and parentheses do not protect a
        // comma.
        if (i == n || data[i].unicode() == ',') {
            if (i > start)
                fields.append(QStringView(data + start, i - start));
            start = i + 1;
        }
    }
}

// The text split at "=", empty parts dropped; false unless exactly two parts.
bool splitTwoNonEmpty(QStringView text, QStringView &first, QStringView &second)
{
    int parts = 0;
    const QChar *data = text.data();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || data[i].unicode() == '=') {
            if (i > start) {
                if (parts == 0)
                    first = QStringView(data + start, i - start);
                else if (parts == 1)
                    second = QStringView(data + start, i - start);
                // Parts beyond the second are counted but not stored. "name=A" gives 2 and
                // "name==A" too, because the empty part is dropped; "name=" gives 1 and "a=b=c"
                // gives 3, and both are refused. The outputs may already be written when the
                // result is false.
                ++parts;
            }
            start = i + 1;
        }
    }
    return parts == 2;
}

// The trimmed line; empty for a comment line (first character "#" or "*").
QStringView dataLine(QStringView raw)
{
    // Trimming comes before the test, so an indented "#" or "*" also makes a comment line. Callers
    // treat the empty result as nothing to do.
    const QStringView line = raw.trimmed();
    if (line.isEmpty())
        return line;
    const ushort c0 = line.front().unicode();
    return c0 == '#' || c0 == '*' ? QStringView() : line;
}

inline bool isQuote(QChar c)
{
    return c.unicode() == '"' || c.unicode() == '\'';
}

// The shared key of a property field: "compressor" is stored as "driven";
// an "=" inside parentheses of the key (keyProtectedEq) is stored as ",".
const QString &fieldKey(QStringView keyView, bool keyProtectedEq, KeyCache &keys)
{
    if (equalsNoCase(keyView, "compressor"))
        return keyDriven;
    // Without a protected "=" the view goes straight to the key cache, which spares the temporary
    // string needed below.
    if (!keyProtectedEq)
        return keys.get(keyView);
    // A comma cannot stand in a key in the file, because splitFields would cut there. The key
    // "f(a=b)" is therefore stored as "f(a,b)".
    QString converted = keyView.toString();
    replaceInParentheses(converted, QLatin1Char('='), QLatin1Char(','));
    return keys.get(converted);
}

// The log line of a field ignored for a second "=" outside parentheses.
QString secondEqualsText(QStringView field, const QString &file, qsizetype line)
{
    return QStringLiteral("Field holds a second \"=\" outside parentheses and is ignored: ")
        + quotedInput(field.trimmed()) + filePlace(file, line);
}

// ---------------------------------------------------------------------------
// Geometry

struct GeomRecord
{
    // The element is moved into the model during the merge, while the text members beside it are
    // views into the parsed text and hold only as long as that text is kept.
    element ele;
    QStringView typeText; // field 0 after stripQuotes, for the error line; the
                          // whole line of an unusable one
    qsizetype line;       // line of the file, for the error line
    bool unusable = false; // a data line without type and property fields
    std::vector<QStringView> secondEquals; // fields ignored for a second "="
    QString earlierName;  // a name the line gave before its last one; null: none
};

// Notes the name a line gave before a later "name" field of another name.
inline void noteEarlierName(const element &ele, const QString &key, const QString &value,
                            QString &earlierName)
{
    // The first name that differs from its successor is kept: "name=A,name=B,name=C" notes A, and
    // the element ends up as C. This has to run before the new value is stored, while the element
    // still holds the old name.
    if (!earlierName.isNull() || !equalsNoCase(key, "name"))
        return;
    const QString *name = findPtr(ele, keyName);
    if (name && compareKeys(*name, value) != 0)
        earlierName = *name;
}

using GeomBatch = TopologyBatch<GeomRecord>;

void parseGeomLine(QStringView raw, qsizetype fileLine, GeomBatch &batch, const IncludePatterns &patterns)
{
    // Runs on the threads of the team, so it touches nothing but its own batch and the key cache
    // of its thread. Errors are put into the batch as well and told later in file order.
    const QStringView line = dataLine(raw);
    if (line.isEmpty())
        return;
    Fields fields;
    splitFields(line, fields);
    // A type without any further field is no element, yet the line is kept as a record so that the
    // merge can report it at its place in the file.
    if (fields.size() < 2) {
        GeomRecord rec;
        rec.typeText = line;
        rec.line = fileLine;
        rec.unusable = true;
        batch.records.push_back(std::move(rec));
        return;
    }
    const QStringView typeText = stripQuotes(fields[0]);
    const QStringView type = typeText.trimmed();
    // A type left out by the include pattern is dropped without a message and does not count as
    // unusable.
    if (!accepted(batch.incTypes, patterns.types, type))
        return;

    GeomRecord rec;
    rec.typeText = typeText;
    rec.line = fileLine;
    element &ele = rec.ele;
    // Type and visibility are set before the property fields. Fields are stored by assignment, so
    // a field with the same key replaces these values, and of repeated keys the last one wins.
    ele.emplace(keyType, threadKeys().get(type));
    ele.emplace(keyVis, valueAuto);
    for (int i = 1; i < fields.size(); ++i) {
        QStringView k, v;
        bool keyProtectedEq = false;
        if (!splitPropertyField(fields[i], k, v, keyProtectedEq)) {
            // A field that cannot be split is skipped. It is noted for a warning only when a
            // second "=" was the cause; a field without any "=" is passed over silently.
            if (hasSecondEquals(fields[i]))
                rec.secondEquals.push_back(fields[i]);
            continue;
        }
        const QStringView keyView = stripQuotes(k).trimmed();
        const QStringView valueView = stripQuotes(v).trimmed();
        // An empty key is kept: the network check reports and removes it.
        const QString &key = fieldKey(keyView, keyProtectedEq, threadKeys());
        // The pattern is tested against the stored key, so a field written as "compressor" has to
        // be accepted as "driven".
        if (!accepted(batch.incProps, patterns.props, key))
            continue;
        // The value needs its own copy here, because the element outlives the text that the view
        // points into.
        QString value(valueView.data(), int(valueView.size()));
        singleQuotes(value);
        noteEarlierName(ele, key, value, rec.earlierName);
        ele[key] = std::move(value);
    }
    batch.records.push_back(std::move(rec));
}

// ---------------------------------------------------------------------------
// Scenario-like files

void parseScenarioLine(QStringView raw, qsizetype fileLine, const QString &file, PropertyBatch &batch,
                       NetData &model)
{
    // Runs on the team's threads and only looks elements up in the model. New values are collected
    // in the batch and set after the block has been parsed, so lookups do not meet half-written
    // elements.
    const QStringView line = dataLine(raw);
    if (line.isEmpty())
        return;
    Fields fields;
    splitFields(line, fields);
    if (fields.isEmpty())
        return;
    QStringView first, second;
    // The name has to be the first field, unlike in a gas line, where it may stand anywhere.
    // Because the strict split is used, a name containing a further "=" is refused even inside
    // parentheses.
    if (!splitTwoNonEmpty(fields[0], first, second) || !equalsNoCase(stripQuotes(first), "name")) {
        ++batch.unusable;
        batch.log.push_back(LogLine{QtDebugMsg,
                                    QStringLiteral("line does not begin with name=..., ignored: ")
                                        + quotedInput(line) + filePlace(file, fileLine),
                                    FindingBound::NotNameLine});
        return;
    }
    // Such a line changes nothing and is not counted as unusable.
    if (fields.size() < 2)
        return; // a name without values
    const QStringView name = stripQuotes(second);
    element *target = findAnyElement(model, name);
    if (!target) {
        ++batch.unusable;
        batch.log.push_back(LogLine{
            QtDebugMsg,
            QStringLiteral("name not found, is no valid node or element: ") + quotedInput(name)
                + filePlace(file, fileLine),
            FindingBound::NameNotFound});
        return;
    }

    // Remembers where this line's updates begin in the shared list, so that endLine can tie them
    // to the target. With 5 updates already there, this line's own start at index 5.
    const size_t firstUpdate = batch.updates.size();
    for (int i = 1; i < fields.size(); ++i) {
        // Counts every field after the name, including those skipped below; the sum appears in the
        // closing console line of readScenariofile.
        ++batch.counted;
        QStringView k, v;
        bool keyProtectedEq = false;
        if (!splitPropertyField(fields[i], k, v, keyProtectedEq)) {
            if (hasSecondEquals(fields[i])) {
                ++batch.ignoredFields;
                batch.log.push_back(LogLine{QtWarningMsg, secondEqualsText(fields[i], file, fileLine),
                                            FindingBound::SecondEquals});
            }
            continue;
        }
        const QStringView keyView = stripQuotes(k);
        const QStringView valueView = stripQuotes(v);
        // A scenario line cannot rename an element or change its type; these fields are passed
        // over without a message.
        if (equalsNoCase(keyView, "name") || equalsNoCase(keyView, "type"))
            continue;
        // The last argument marks an empty value. Such an entry is kept rather than dropped,
        // because resolveEmptyValues decides on it after the block has been parsed.
        batch.add(fieldKey(keyView, keyProtectedEq, threadKeys()),
                  QString(valueView.data(), int(valueView.size())), valueView.isEmpty());
    }
    batch.endLine(target, firstUpdate);
}

} // namespace

// ---------------------------------------------------------------------------
// Free helpers

QStringView stripQuotes(QStringView text)
{
    // Blanks go first so that a quote behind them is found. At most one quote is taken from each
    // end, and the two need not be of the same kind. Blanks inside the quotes stay, which is why
    // the geometry parser trims once more.
    text = text.trimmed();
    if (!text.isEmpty() && isQuote(text.front()))
        text = text.mid(1);
    // The second test for empty text is needed because a text of a single quote is already used up
    // by the step above.
    if (!text.isEmpty() && isQuote(text.back()))
        text.chop(1);
    return text;
}

void stripQuotes(QString &text)
{
    const QStringView stripped = stripQuotes(QStringView(text));
    // Stripping can only shorten the text, so an equal length means nothing changed and the copy
    // can be saved.
    if (stripped.size() == text.size())
        return;
    text = stripped.toString();
}

void insertUniqueProperty(element &ele, const QString &key, const QString &value)
{
    // A key that is already there is not overwritten but raises element_insert_exception, which
    // readGas uses to detect a repeated key.
    ele.insertUnique(key, value);
}

void insertUniqueProperty(element &ele, const std::pair<QString, QString> &keyValue)
{
    ele.insertUnique(keyValue);
}

bool splitPropertyField(QStringView field, QStringView &key, QStringView &value,
                        bool &keyProtectedEq)
{
    // An "=" inside parentheses does not split. "p(x=1)=5" gives the key "p(x=1)", the value "5"
    // and a protected "=". "k=f(a=1)" gives the value "f(a=1)" without that mark, because only an
    // "=" before the split concerns the key.
    const QChar *data = field.data();
    const qsizetype n = field.size();
    bool inParentheses = false;
    bool protectedEq = false;
    qsizetype split = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const ushort c = data[i].unicode();
        if (c == '(') {
            inParentheses = true;
        } else if (c == ')') {
            inParentheses = false;
        } else if (c == '=') {
            if (inParentheses) {
                if (split < 0)
                    protectedEq = true;
            } else if (split >= 0) {
                return false; // a second "=" outside parentheses
            } else {
                split = i;
            }
        }
    }
    // A field without a separating "=" fails here. The outputs are written only after this point,
    // so the caller's variables are untouched on failure. "a=" passes with an empty value, and
    // "=5" with an empty key.
    if (split < 0)
        return false;
    key = QStringView(data, split);
    value = QStringView(data + split + 1, n - split - 1);
    keyProtectedEq = protectedEq;
    return true;
}

bool hasSecondEquals(QStringView field)
{
    // Tells apart the two reasons for which splitPropertyField fails: true for "a=b=c", false for
    // a field without "=". Parentheses are followed in the same way, so both functions must be
    // changed together.
    bool inParentheses = false;
    bool first = false;
    for (const QChar ch : field) {
        const ushort c = ch.unicode();
        if (c == '(')
            inParentheses = true;
        else if (c == ')')
            inParentheses = false;
        else if (c == '=' && !inParentheses) {
            if (first)
                return true;
            first = true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// TarvoReader

TarvoReader::TarvoReader(NetData *model, GasTable *gasTable, elements *unusedContainer,
                         bool unused1, bool unused2, bool jsonMode, bool unused4)
    : QObject(nullptr), m_model(model), m_gasTable(gasTable), m_jsonMode(jsonMode)
{
    Q_UNUSED(unusedContainer)
    Q_UNUSED(unused1)
    Q_UNUSED(unused2)
    Q_UNUSED(unused4)
}

TarvoReader::~TarvoReader() = default;

qint64 TarvoReader::unusableLinesOf(const QString &file) const
{
    // A file without an entry had nothing to note, so it yields 0 just like one whose entry counts
    // other findings only.
    for (const UnusableLines &u : m_unusable)
        if (u.file == file)
            return u.lines;
    return 0;
}

TarvoReader::UnusableLines &TarvoReader::notesOf(const QString &file)
{
    for (UnusableLines &u : m_unusable)
        if (u.file == file)
            return u;
    // The entry is made on first use. The counting methods therefore test for something to add
    // before they call this, which keeps files without findings out of the list.
    m_unusable.push_back(UnusableLines());
    m_unusable.back().file = file;
    return m_unusable.back();
}

void TarvoReader::countUnusable(const QString &file, qint64 lines)
{
    if (lines > 0)
        notesOf(file).lines += lines;
}

void TarvoReader::countIgnoredFields(const QString &file, qint64 fields)
{
    if (fields > 0)
        notesOf(file).fields += fields;
}

void TarvoReader::countReplacements(const QString &file, qint64 replaced, qint64 twoNames)
{
    // Either count alone is enough for an entry; the call returns early only when there is nothing
    // of both.
    if (replaced <= 0 && twoNames <= 0)
        return;
    UnusableLines &notes = notesOf(file);
    notes.replaced += replaced;
    notes.twoNames += twoNames;
}

void TarvoReader::noteDecoding(const QString &file, qint64 firstUndecodable, bool latin1,
                               const QString &encoding)
{
    // Line numbers start at 1, so 0 means that the whole text could be decoded.
    if (firstUndecodable <= 0)
        return;
    const QString text = latin1
        ? QStringLiteral("WARNING: Text is not valid UTF-8; the file is read as Latin-1")
        : QStringLiteral("WARNING: Text is not valid %1; its lines that are not were ignored").arg(encoding);
    qWarning().noquote() << text + filePlace(file, firstUndecodable);
    UnusableLines &notes = notesOf(file);
    // When a file is noted more than once, the first place stays, and the Latin-1 mark, once set,
    // is not taken back.
    if (notes.firstUndecodable == 0)
        notes.firstUndecodable = firstUndecodable;
    notes.latin1 = notes.latin1 || latin1;
}

QString TarvoReader::companionPath(const QString &scenPath, const QString &suffix)
{
    // completeBaseName drops just the last suffix, so "net.v2.scen" with ".fix" gives "net.v2.fix"
    // in the same directory, as an absolute path.
    const QFileInfo info(scenPath);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + suffix;
}

QString TarvoReader::resultSubPath(const QString &scenPath)
{
    // Unlike companionPath, this cuts at the first dot and leaves a relative path relative:
    // "S1/net.v2.scen" gives "S1/net.res.sub".
    const QFileInfo info(scenPath);
    return info.path() + QLatin1Char('/') + info.baseName() + QStringLiteral(".res.sub");
}

int TarvoReader::readTopoAndScen(const QString &geomPath, const QString &scenPath,
                                 const QString &gasPath)
{
    if (m_jsonMode)
        return readTopoAndScenJsn(geomPath, scenPath, gasPath);
    if (!geomPath.isEmpty()) {
        RegularFile file(geomPath);
        if (!openRegularFile(file, QIODevice::ReadOnly | QIODevice::Text)) {
            TarvoMsg::info(QStringLiteral("readTopoAndScen: cannot read ") + geomPath + QStringLiteral(" (")
                           + unopenedFile(geomPath).words + QStringLiteral(")"));
            // Without the geometry the scenario is not read either, since its lines could not find
            // the elements they name. An empty geometry path, in contrast, skips this part and
            // works on the model as it is.
            return 0;
        }
        readGeom(&file, QString(), QString());
    }
    if (!scenPath.isEmpty())
        readScen(scenPath, gasPath);
    return 1;
}

void TarvoReader::readGeom(QIODevice *device, const QString &incTypes, const QString &incProps)
{
    // Expects an open device and closes it at the end. The parse function below refers to these
    // patterns, so they have to live until parseBlocks returns.
    const IncludePatterns patterns{incTypes, incProps};
    const QString file = deviceName(device);
    qDebug() << "started reading geom file" << file;

    QTextStream stream(device);
    LineBlockReader reader(&stream);
    FindingBound bound(file);
    std::vector<GeomBatch> batches;
    const auto parse = [&patterns](qsizetype fileLine, QStringView line, GeomBatch &batch) {
        parseGeomLine(line, fileLine, batch, patterns);
    };
    // The function passed last merges one finished block. It may run many times for one file, so
    // its counters start at 0 for each block and are added to the file's notes at its end.
    const qint64 parseNs = parseBlocks(
        reader, readerThreads, batches, parse, [&](int, const std::vector<RangeError> &errors) {
        reportFailures(file, errors);
        // Lines that failed in the parser and lines the reader refused left no record in a batch,
        // so they have to be counted here.
        qint64 unusable = qint64(errors.size()) + reportRefusedLines(file, reader, &bound);
        qint64 replaced = 0;
        qint64 twoNames = 0;
        qint64 ignoredFields = 0;
        // Inserted in file order on this thread: a later line of the same
        // name replaces an earlier one, as in a serial reading.
        for (GeomBatch &batch : batches) {
            for (GeomRecord &rec : batch.records) {
                for (const QStringView field : rec.secondEquals) {
                    // Counted before the bound is asked, so the total stays right when the warning
                    // itself is held back.
                    ++ignoredFields;
                    if (bound.admit(FindingBound::SecondEquals, QtWarningMsg))
                        qWarning().noquote() << secondEqualsText(field, file, rec.line);
                }
                if (rec.unusable) {
                    ++unusable;
                    if (bound.admit(FindingBound::NoElement, QtInfoMsg))
                        TarvoMsg::consoleRaw(QStringLiteral("ERROR: Line holds no element! Line will be ignored: ")
                                             + quotedInput(rec.typeText) + filePlace(file, rec.line));
                    continue;
                }
                // The name is copied before the element is moved into the model, because the error
                // text below still needs it.
                const QString *namePtr = findPtr(rec.ele, keyName);
                const QString name = namePtr ? *namePtr : QString();
                if (!rec.earlierName.isNull()) {
                    ++twoNames;
                    if (bound.admit(FindingBound::TwoNames, QtWarningMsg))
                        tellTwoNames(rec.earlierName, name, file, rec.line);
                }
                bool replacedOne = false;
                // The last two arguments tell the model whether its own messages still fit the
                // bound. An element of unknown type is not added and counts as unusable.
                if (m_model->addElement(std::move(rec.ele), file, rec.line, replacedOne,
                                        !bound.full(FindingBound::Replaced),
                                        !bound.full(FindingBound::UnknownType))
                    == NetData::NoType) {
                    ++unusable;
                    if (bound.admit(FindingBound::UnknownType, QtInfoMsg))
                        TarvoMsg::consoleRaw(
                            QStringLiteral("ERROR: Type %1 of element %2 not known! Element will be ignored!")
                                .arg(quotedInput(rec.typeText), quotedInput(name))
                            + filePlace(file, rec.line));
                } else if (replacedOne) {
                    ++replaced;
                    // The result is not needed, because whether to tell was already passed to
                    // addElement; the call keeps the bound's count going.
                    bound.admit(FindingBound::Replaced, QtWarningMsg);
                }
            }
        }
        countUnusable(file, unusable);
        countReplacements(file, replaced, twoNames);
        countIgnoredFields(file, ignoredFields);
    });
    bound.close();
    // Has to follow parseBlocks, as an undecodable line may turn up in any block up to the last.
    noteDecoding(file, reader.firstUndecodableLine(), reader.readAsLatin1(), reader.encodingName());
    device->close();
    TarvoMsg::debug(QStringLiteral("### To read elements of geom file took %1s")
                        .arg(reader.readMs() * 0.001, 0, 'g'));
    // The parse time is in nanoseconds and the read time above in milliseconds, hence the two
    // factors: 2500 ms and 2.5e9 ns both print as 2.5s.
    TarvoMsg::debug(QStringLiteral("### To read elements of geom buffer took %1s")
                        .arg(parseNs * 1e-9, 0, 'g'));
}

int TarvoReader::readScen(const QString &scenPath, const QString &gasPath)
{
    qDebug() << "start reading scenario file" << scenPath;
    readScenariofileByPath(scenPath);
    // The parameter file is not opened here; its path goes to whoever is connected to the signal.
    // "N.scen" leads to "N.scen.cfg.jsn" beside it.
    emit readGlobalParameters(companionPath(scenPath, QStringLiteral(".scen.cfg.jsn")));

    if (!gasPath.isEmpty()) {
        RegularFile gasFile(gasPath);
        // A gas file that cannot be opened is reported, but the companion files below are read all
        // the same.
        if (!openRegularFile(gasFile, QIODevice::ReadOnly | QIODevice::Text)) {
            TarvoMsg::info(QStringLiteral("readScen: cannot read gas file ") + gasPath + QStringLiteral(" (")
                           + unopenedFile(gasPath).words + QStringLiteral(")"));
        } else {
            readGas(&gasFile);
        }
    }

    const QString fixPath = companionPath(scenPath, QStringLiteral(".fix"));
    // The companion files have the line format of the scenario and take the same way through the
    // reader. A missing fix file is mentioned on the console, whereas missing ".gaspar" and ".res"
    // files get no message here.
    if (readScenariofileByPath(fixPath) == 1)
        TarvoMsg::console(QStringLiteral("Fixes for scenario are loaded!"));
    else
        TarvoMsg::console(QStringLiteral("There is no scenario fixes file ") + fixPath);

    if (readScenariofileByPath(companionPath(scenPath, QStringLiteral(".gaspar"))) == 1)
        TarvoMsg::console(QStringLiteral("Previously saved gas percentages for scenario are loaded!"));

    if (readScenariofileByPath(companionPath(scenPath, QStringLiteral(".res"))) == 1)
        TarvoMsg::console(QStringLiteral("Previously saved results for scenario are loaded!"));
    // The result is 1 whatever became of the single files, so it does not show whether the
    // scenario file was read.
    return 1;
}

int TarvoReader::readScenariofileByPath(const QString &path)
{
    // JSON mode adds its suffix to the full name, so "N.fix" becomes "N.fix.jsn". Callers pass the
    // plain name in both modes.
    if (m_jsonMode)
        return readScenariofileJsnByPath(path + QStringLiteral(".jsn"));
    return readScenarioPath(path, [this](QTextStream *stream) { readScenariofile(stream); });
}

int TarvoReader::readScenariofile(QTextStream *stream)
{
    const QString what = deviceName(stream->device());
    // Lives outside the merge step because it sums over all blocks, as does the flag that lets the
    // thread count be logged once.
    qint64 counted = 0;
    bool first = true;

    LineBlockReader reader(stream);
    FindingBound bound(what);
    std::vector<PropertyBatch> batches;
    NetData &model = *m_model;
    const auto parse = [&model, &what](qsizetype fileLine, QStringView line, PropertyBatch &batch) {
        parseScenarioLine(line, fileLine, what, batch, model);
    };
    const qint64 parseNs = parseBlocks(
        reader, readerThreads, batches, parse, [&](int team, const std::vector<RangeError> &errors) {
        if (first) {
            qDebug().noquote() << QStringLiteral("TarvoReader::readScenariofile [%1 threads]").arg(team);
            first = false;
        }
        // The parser threads only collected their messages; they are written here, after the
        // block, so that lines of different threads do not mix.
        writeLog(batches, &bound);
        reportFailures(what, errors);
        const qint64 refused = reportRefusedLines(what, reader, &bound);
        // Has to run before the batches are applied, while the entries marked as empty can still
        // be settled.
        resolveEmptyValues(batches, &TarvoReader::isScenarioProperty);
        reportFailures(what, applyPropertyBatches(batches, readerThreads));
        counted += countedProperties(batches);
        // Three sources add up: lines the parser rejected, lines that failed with an error and
        // lines refused by the reader. With 2, 1 and 1 the file's count grows by 4.
        countUnusable(what, ParallelLines::unusableLines(batches) + qint64(errors.size()) + refused);
        qint64 ignoredFields = 0;
        for (const PropertyBatch &batch : batches)
            ignoredFields += batch.ignoredFields;
        countIgnoredFields(what, ignoredFields);
    });
    bound.close();
    noteDecoding(what, reader.firstUndecodableLine(), reader.readAsLatin1(), reader.encodingName());
    TarvoMsg::debug(QStringLiteral("### To read elements of scenario file took %1s")
                        .arg(reader.readMs() * 0.001, 0, 'g'));
    TarvoMsg::consoleRaw(QStringLiteral("### To read elements of scenario buffer took %1s for %2 properties")
                             .arg(parseNs * 1e-9, 0, 'g')
                             .arg(counted));
    return 1;
}

int TarvoReader::readGas(QIODevice *device)
{
    // Without a table there is nowhere to store the sets, and the device is left unread. Otherwise
    // the result is 0, even when no valid line was found.
    if (!m_gasTable)
        return -1;
    const QString file = deviceName(device);
    // The lines are views, so the text behind them has to stay unchanged until the loop is done.
    QString text;
    std::vector<QStringView> lines;
    readGasDevice(device, text, lines);
    // The former gas sets are dropped once the new text has been read; sets of two files are not
    // mixed.
    m_gasTable->clear();

    Fields fields;
    qint64 ignoredFields = 0;
    for (size_t index = 0; index < lines.size(); ++index) {
        const QStringView line = dataLine(lines[index]);
        if (line.isEmpty())
            continue;
        splitFields(line, fields);
        if (fields.size() < 2)
            continue;
        // Name and properties are gathered per line and stored only when the whole line is good. A
        // later line with the same set name replaces the earlier set.
        QString setName;
        element props;
        bool repeatedKey = false;
        for (const QStringView field : fields) {
            QStringView k, v;
            // A field with an empty value, such as "x=", is not split either and is skipped
            // without a message, so its key is missing from the set.
            if (!splitTwoNonEmpty(field, k, v)) {
                // No protection of parentheses here: any second "=" is one.
                if (field.count(QLatin1Char('=')) > 1) {
                    ++ignoredFields;
                    qWarning().noquote() << secondEqualsText(field, file, qsizetype(index) + 1);
                }
                continue;
            }
            const QStringView key = stripQuotes(k);
            const QStringView value = stripQuotes(v);
            if (equalsNoCase(key, "name")) {
                // The name becomes the key of the table and is not stored among the properties. If
                // it is given twice, the last one counts.
                setName = value.toString();
                continue;
            }
            try {
                insertUniqueProperty(props, internKey(key.toString()), value.toString());
            } catch (const element_insert_exception &) {
                // A key given twice: the line is malformed.
                repeatedKey = true;
                break;
            }
        }
        // A line without a name, or with a key given twice, is refused as a whole. Both cases are
        // told in a message and in the log, with the line number counted from 1.
        if (setName.isEmpty() || repeatedKey) {
            const QString text = quotedInput(line);
            const QString place = filePlace(file, qsizetype(index) + 1);
            TarvoMsg::info(QStringLiteral("Warning: TarvoReader::readGas(): wrong line: ") + text + place);
            qWarning().noquote() << QStringLiteral("TarvoReader::readGas(): wrong line: ") + text + place;
            continue;
        }
        (*m_gasTable)[setName] = std::move(props);
    }
    countIgnoredFields(file, ignoredFields);
    if (m_gasTable->empty())
        qWarning() << "TarvoReader::readGas(): no valid gas data";
    return 0;
}

bool TarvoReader::isScenarioProperty(const QString &type, const QString &key)
{
    // Decides for resolveEmptyValues which properties count as scenario properties. The three
    // lists are asked first; the suffixes below cover keys derived from another key.
    if (isScenarioProp(type, key) || isResultProp(key) || isMetaProp(key))
        return true;
    // The part before the suffix is not checked: "abc.source" and "abc.SOURCE" are both accepted,
    // whatever "abc" is and for every type.
    for (const char *suffix : {".deactivated", ".source", ".comment", ".copy"})
        if (key.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    return false;
}
