// JSON-lines operations of TarvoReader.
//
// A JSON-lines file is one JSON object written one element a line: the line
// holds the member "name": {properties}; the commas between members stand at
// the beginnings of the lines (the scenario-like and gas-percentage files also
// take them at the ends); the braces of the whole object stand on lines of
// their own.  Every line is parsed by itself (JsonLine), never the whole file.
//
// The topology, the scenario-like files and the gas percentages go through the
// parallel parse of parallellines.h: workers parse ranges of lines into
// records, which are then applied in file order.  Message boxes and log lines
// are written by the calling thread after a block is parsed.

#include "tarvoreader.h"
#include "services/fileaccess.h"

#include "jsonline.h"
#include "model/keys.h"
#include "model/netdata.h"
#include "parallellines.h"
#include "readerhelpers.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"
#include "services/unitconversion.h"
#include "unitconvention.h"
#include "services/utilities.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

using namespace ParallelLines;
using namespace ReaderHelpers;

namespace {

// Team size of the parallel parse of the topology and the scenario-like files.
constexpr int jsnThreads = 2;
// The gas percentages take the OpenMP default team.
constexpr int defaultTeam = 0;

const QString problemPrefix = QStringLiteral("!!!!!!!!!!!!! Problem with JSON at ");

// One parser per worker thread: it keeps its storage from line to line.
JsonLine &lineParser()
{
    thread_local JsonLine parser;
    return parser;
}

// A line after the common preparation: the text between the wrapping braces
// is `blankFront` + body + `blankBack` (a comma at an end turned into a blank).
struct Prepared
{
    QStringView body;
    bool blankFront = false;
    bool blankBack = false;

    // The prepared line, as the readers' diagnostics see it.
    QString text() const
    {
        QString t;
        if (blankFront)
            t += QLatin1Char(' ');
        t.append(body.data(), int(body.size()));
        if (blankBack)
            t += QLatin1Char(' ');
        return t;
    }
    QString wrapped() const { return JsonLine::wrapped(text()); }
    // The wrapped line as a message quotes it (bounded, control characters
    // shown), made without copying a long line whole.
    QString quoted() const
    {
        const qsizetype whole = body.size() + 2 + (blankFront ? 1 : 0) + (blankBack ? 1 : 0);
        if (whole <= quotedInputChars)
            return quotedInput(wrapped());
        QString head;
        head += QLatin1Char('{');
        if (blankFront)
            head += QLatin1Char(' ');
        head.append(body.data(), int(quotedInputChars));
        return quotedInput(head, quotedInputChars, whole);
    }
};

enum class TrailingComma { Keep, Blank, Remove };

// Common preparation after the reader's own tests for an empty line: the
// braces of the whole object are skipped (false), a leading comma becomes a
// blank, a trailing one is kept, blanked or removed.
bool prepare(QStringView line, TrailingComma trailing, Prepared &out)
{
    out = Prepared();
    if (!line.isEmpty()) {
        const ushort c0 = line.front().unicode();
        if (c0 == '{' || c0 == '}')
            return false;
        if (c0 == ',') {
            line = line.mid(1);
            out.blankFront = true;
        }
    }
    if (!line.isEmpty() && line.back().unicode() == ',' && trailing != TrailingComma::Keep) {
        line.chop(1);
        out.blankBack = trailing == TrailingComma::Blank;
    }
    out.body = line;
    return true;
}

// The debug line of a line that names no element or carries no property.
QString skippedLine(JsonLine::Result result, const Prepared &prepared)
{
    return (result == JsonLine::NoElement ? QStringLiteral("JSON line without element skipped: ")
                                          : QStringLiteral("JSON line without properties skipped: "))
        + prepared.quoted();
}

// A key of the scenario-like and gas-percentage files: "=" between "(" and
// ")" becomes ",".  `converted` holds the new text when there was one.
QStringView protectedKey(QStringView key, QString &converted)
{
    if (!key.contains(QLatin1Char('(')) || !key.contains(QLatin1Char('=')))
        return key;
    converted = key.toString();
    replaceInParentheses(converted, QLatin1Char('='), QLatin1Char(','));
    return converted;
}

// The value text of a member, as the readers take it: 'g'/16 numbers,
// strings, everything else empty; optionally unescaped; then stripQuotes.
QString memberValue(const JsonLine::Member *member, bool unescape)
{
    // A number's text (digits, sign, point, exponent) has nothing to unescape
    // or to strip.
    if (member && member->kind == JsonLine::Number)
        return JsonLine::numberText(member->number);
    QString value = member ? JsonLine::valueText(*member) : QString();
    if (unescape && value.contains(QLatin1Char('$')))
        value = unescapeText(value);
    stripQuotes(value);
    return value;
}

void commasInParentheses(QString &value)
{
    if (value.contains(QLatin1Char('(')))
        replaceInParentheses(value, QLatin1Char(','), QLatin1Char('='));
}

// ---------------------------------------------------------------------------
// Topology

struct GeomJsnRecord
{
    enum Kind { Element, Invalid, Skipped } kind;
    element ele;
    QString type;   // trimmed type, for the error line
    QString name;   // member name, for the error line
    QString line;   // wrapped line of an invalid or skipped line, quoted
    qsizetype fileLine; // line of the file, for the messages
    QString earlierName; // the member name when a "name" member renamed the element; null: none
};

using GeomJsnBatch = TopologyBatch<GeomJsnRecord>;

void parseGeomJsnLine(QStringView raw, qsizetype fileLine, GeomJsnBatch &batch,
                      const IncludePatterns &patterns)
{
    const QStringView line = raw.trimmed();
    if (line.size() < 2)
        return;
    Prepared prepared;
    if (!prepare(line, TrailingComma::Keep, prepared))
        return;
    JsonLine &json = lineParser();
    const JsonLine::Result result = json.parse(prepared.body);
    if (result != JsonLine::Element) {
        GeomJsnRecord rec{result == JsonLine::Invalid ? GeomJsnRecord::Invalid : GeomJsnRecord::Skipped,
                          element(), QString(), QString(),
                          result == JsonLine::Invalid ? prepared.quoted() : skippedLine(result, prepared),
                          fileLine, QString()};
        batch.records.push_back(std::move(rec));
        return;
    }

    const JsonLine::Member *typeMember = json.find(u"obj_type");
    const QString typeText = memberValue(typeMember, false);
    const QStringView type = QStringView(typeText).trimmed();
    const QString &sharedType = threadKeys().get(type);
    if (!accepted(batch.incTypes, patterns.types, sharedType))
        return;

    GeomJsnRecord rec{GeomJsnRecord::Element, element(), sharedType, json.name().toString(), QString(),
                      fileLine, QString()};
    element &ele = rec.ele;
    ele.emplace(keyType, sharedType);
    ele.emplace(keyName, rec.name);
    ele.emplace(keyVis, valueAuto);
    // Whether the element's type, as it stands before each member, names a
    // box; a member "type" changes it for the members after it.
    bool boxType = sharedType.contains(QLatin1String("box"), Qt::CaseSensitive);
    for (const JsonLine::Member &m : json.members()) {
        if (equalsNoCase(m.key, "obj_type"))
            continue;
        QString value = memberValue(&m, true);
        const QStringView strippedKey = stripQuotes(m.key);
        if (m.kind != JsonLine::Number) { // a number's text holds no parenthesis or quote
            commasInParentheses(value);
            if (!boxType)
                singleQuotes(value);
        }
        const QString *key;
        if (equalsNoCase(strippedKey, "compressor")) {
            key = &keyDriven;
        } else {
            // An empty key is kept: the network check reports and removes it.
            key = &threadKeys().get(strippedKey.trimmed());
        }
        if (!accepted(batch.incProps, patterns.props, *key))
            continue;
        if (m.kind != JsonLine::Number) {
            const QStringView trimmedValue = QStringView(value).trimmed();
            if (trimmedValue.size() != value.size())
                value = trimmedValue.toString();
        }
        if (rec.earlierName.isNull() && equalsNoCase(*key, "name") && compareKeys(rec.name, value) != 0)
            rec.earlierName = rec.name;
        ele[*key] = std::move(value);
        if (equalsNoCase(*key, "type"))
            boxType = findPtr(ele, keyType)->contains(QLatin1String("box"), Qt::CaseSensitive);
    }
    batch.records.push_back(std::move(rec));
}

// ---------------------------------------------------------------------------
// Scenario-like files and gas percentages

enum class ValuesFile { Scenario, GasParameters };

// The diagnostic of the scenario reader: the piece of the line (split at ",",
// empty pieces kept) with the index of the key must hold a ":".  `pieces`
// are the pieces of the body, filled on first use.
void checkPiece(const Prepared &prepared, size_t index, std::vector<QStringView> &pieces,
                bool &split, PropertyBatch &batch, const QString &place)
{
    if (!split) {
        pieces.clear();
        const QStringView body = prepared.body;
        qsizetype start = 0;
        for (qsizetype i = 0; i <= body.size(); ++i) {
            if (i == body.size() || body[i].unicode() == ',') {
                pieces.push_back(body.mid(start, i - start));
                start = i + 1;
            }
        }
        split = true;
    }
    if (index >= pieces.size() || pieces[index].contains(QLatin1Char(':')))
        return;
    // The piece as the prepared line holds it, with a blanked comma.
    QString piece = pieces[index].toString();
    if (index == 0 && prepared.blankFront)
        piece.prepend(QLatin1Char(' '));
    if (index + 1 == pieces.size() && prepared.blankBack)
        piece.append(QLatin1Char(' '));
    batch.log.push_back(LogLine{QtDebugMsg,
                                QStringLiteral("!!!!!!PROBLEM with valList: (\"%1\")").arg(quotedInput(piece)) + place,
                                FindingBound::ValueList});
}

void parseValuesJsnLine(QStringView raw, qsizetype fileLine, const QString &file, PropertyBatch &batch,
                        NetData &model, ValuesFile kind)
{
    const bool scenario = kind == ValuesFile::Scenario;
    QStringView line = raw.trimmed();
    if (line.isEmpty())
        return;
    // Gas-percentage lines lose a quote at each end first, as files written
    // with whole quoted lines need.  A plain member line such as
    // "N1": {...} would lose its name's opening quote that way and be lost
    // with it, so a line that no longer parses is read again as it stands.
    const QStringView stripped = scenario ? line : stripQuotes(line);
    const TrailingComma comma = scenario ? TrailingComma::Blank : TrailingComma::Remove;
    JsonLine &json = lineParser();
    Prepared prepared;
    JsonLine::Result result = JsonLine::Invalid;
    const bool prepared1 = prepare(stripped, comma, prepared);
    if (prepared1)
        result = json.parse(prepared.body);
    if (result == JsonLine::Invalid && stripped.size() != line.size()) {
        Prepared asWritten;
        if (prepare(line, comma, asWritten)) {
            const JsonLine::Result again = json.parse(asWritten.body);
            if (again != JsonLine::Invalid) {
                prepared = asWritten;
                result = again;
            }
        }
    }
    if (!prepared1 && result == JsonLine::Invalid)
        return;
    if (result == JsonLine::Invalid) {
        ++batch.unusable;
        batch.log.push_back(LogLine{QtWarningMsg, problemPrefix + prepared.quoted() + filePlace(file, fileLine),
                                    FindingBound::InvalidJson});
        return;
    }
    if (result != JsonLine::Element) {
        batch.log.push_back(LogLine{QtDebugMsg, skippedLine(result, prepared) + filePlace(file, fileLine),
                                    FindingBound::SkippedJson});
        return;
    }

    const QStringView name = stripQuotes(json.name());
    element *target = scenario ? findAnyElement(model, name) : findPtr(model.nodes, name);
    if (!target) {
        ++batch.unusable;
        batch.log.push_back(LogLine{
            QtWarningMsg,
            (scenario ? QStringLiteral("name not found, is no valid node or element: ")
                      : QStringLiteral("name not found, is no valid node: "))
                + quotedInput(name) + filePlace(file, fileLine),
            FindingBound::NameNotFound});
        return;
    }

    const size_t firstUpdate = batch.updates.size();
    const std::vector<JsonLine::Member> &members = json.members();
    thread_local std::vector<QStringView> pieces;
    bool piecesSplit = false;
    // A line read in place whose only commas separate its members has a ":"
    // in every piece: the diagnostic has nothing to find.
    bool piecesPlain = false;
    if (scenario && !json.usedDocument()) {
        const QStringView body = prepared.body;
        size_t commas = 0;
        for (const QChar c : body)
            commas += c.unicode() == ',';
        piecesPlain = commas + 1 == members.size();
    }
    QString converted;
    for (size_t index = 0; index < members.size(); ++index) {
        ++batch.counted;
        converted.clear();
        const QStringView rawKey = protectedKey(members[index].key, converted);
        const QStringView keyView = stripQuotes(rawKey);
        if (equalsNoCase(keyView, "name") || equalsNoCase(keyView, "type"))
            continue;
        if (scenario && !piecesPlain)
            checkPiece(prepared, index, pieces, piecesSplit, batch, filePlace(file, fileLine));
        // A key changed above names another member, usually none.
        const JsonLine::Member *member =
            converted.isNull() ? &members[index] : json.find(rawKey);
        QString value = memberValue(member, scenario);
        const bool text = !(member && member->kind == JsonLine::Number);
        if (text)
            commasInParentheses(value);
        const QString *key;
        if (scenario) {
            if (text)
                singleQuotes(value);
            key = equalsNoCase(keyView, "compressor") ? &keyDriven : &threadKeys().get(keyView);
        } else {
            key = &threadKeys().get(keyView);
        }
        const bool checkEmpty = scenario && value.isEmpty();
        batch.add(*key, std::move(value), checkEmpty);
    }
    batch.endLine(target, firstUpdate);
}

// Writes the batches' log lines in file order, as far as `bound` admits
// them; after the first invalid line of a file (counted in `invalid` over
// all blocks) the scenario reader's line that tells so.
void writeValuesLog(const std::vector<PropertyBatch> &batches, bool scenario, int &invalid,
                    FindingBound &bound)
{
    for (const PropertyBatch &batch : batches) {
        for (const LogLine &line : batch.log) {
            if (bound.admit(line.kind, line.type))
                writeLogLine(line);
            if (scenario && line.type == QtWarningMsg && line.text.startsWith(problemPrefix)) {
                if (invalid == 0)
                    qWarning().noquote() << "Severe JSON problem! Input line invalid, ignored!";
                ++invalid;
            }
        }
    }
}

struct ValuesResult
{
    QString file;
    double readMs = 0;
    double parseMs = 0;
    qint64 counted = 0;
    qint64 unusable = 0;
    int invalid = 0;
    qint64 firstUndecodable = 0;
    bool latin1 = false;
    QString encoding;
};

ValuesResult readValuesJsn(QTextStream *stream, NetData &model, ValuesFile kind)
{
    const bool scenario = kind == ValuesFile::Scenario;
    const QString what = deviceName(stream->device());
    const int threads = scenario ? jsnThreads : defaultTeam;
    ValuesResult out;
    bool first = true;

    LineBlockReader reader(stream);
    FindingBound bound(what);
    std::vector<PropertyBatch> batches;
    const auto parse = [&model, kind, &what](qsizetype fileLine, QStringView line, PropertyBatch &batch) {
        parseValuesJsnLine(line, fileLine, what, batch, model, kind);
    };
    const qint64 parseNs = parseBlocks(
        reader, threads, batches, parse, [&](int team, const std::vector<RangeError> &errors) {
        if (first) {
            qDebug().noquote() << (scenario ? QStringLiteral("TarvoReader::readScenariofileJsn [%1 threads]")
                                            : QStringLiteral("TarvoReader::readGasParmsJsn [%1 threads]"))
                                      .arg(team);
            first = false;
        }
        writeValuesLog(batches, scenario, out.invalid, bound);
        reportFailures(what, errors);
        out.unusable += reportRefusedLines(what, reader, &bound);
        if (scenario)
            resolveEmptyValues(batches, &TarvoReader::isScenarioProperty);
        reportFailures(what, applyPropertyBatches(batches, threads));
        out.counted += countedProperties(batches);
        out.unusable += unusableLines(batches) + qint64(errors.size());
    });
    bound.close();
    out.file = what;
    out.firstUndecodable = reader.firstUndecodableLine();
    out.latin1 = reader.readAsLatin1();
    out.encoding = reader.encodingName();
    out.readMs = reader.readMs();
    out.parseMs = parseNs * 1e-6;
    return out;
}

} // namespace

// ---------------------------------------------------------------------------

int TarvoReader::readTopoAndScenJsn(const QString &geomPath, const QString &scenPath,
                                    const QString &gasPath)
{
    qDebug().nospace() << "starting  readTopoAndScenJsn with " << geomPath << ", " << scenPath
                       << ", " << gasPath;
    if (!geomPath.isEmpty()) {
        const QString path = geomPath + QStringLiteral(".jsn");
        RegularFile file(path);
        if (!openRegularFile(file, QIODevice::ReadOnly | QIODevice::Text)) {
            TarvoMsg::info(QStringLiteral("readTopoAndScen: cannot read ") + path + QStringLiteral(" (")
                           + unopenedFile(path).words + QStringLiteral(")"));
            return 0;
        }
        readGeomJsn(&file, QString(), QString());
    }
    if (!scenPath.isEmpty())
        readScenarioJsn(scenPath, gasPath);
    if (tarvoGeneralProps::get(QStringLiteral("BRESK mode")).compare(QLatin1String("on"), Qt::CaseInsensitive) == 0)
        convertUnitConvention(QStringLiteral("bresk"), QStringLiteral("from"), *m_model);
    return 1;
}

void TarvoReader::readGeomJsn(QIODevice *device, const QString &incTypes, const QString &incProps)
{
    const IncludePatterns patterns{incTypes, incProps};
    const QString file = deviceName(device);
    qDebug().nospace() << "starting readGeomJsn with incTypes=" << incTypes
                       << " and incProps=" << incProps;
    bool reported = false;

    QTextStream stream(device);
    LineBlockReader reader(&stream);
    FindingBound bound(file);
    std::vector<GeomJsnBatch> batches;
    const auto parse = [&patterns](qsizetype fileLine, QStringView line, GeomJsnBatch &batch) {
        parseGeomJsnLine(line, fileLine, batch, patterns);
    };
    const qint64 parseNs = parseBlocks(
        reader, jsnThreads, batches, parse, [&](int, const std::vector<RangeError> &errors) {
        reportFailures(file, errors);
        qint64 unusable = qint64(errors.size()) + reportRefusedLines(file, reader, &bound);
        qint64 replaced = 0;
        qint64 twoNames = 0;
        // In file order on this thread: a later element of the same name
        // replaces an earlier one.
        for (GeomJsnBatch &batch : batches) {
            for (GeomJsnRecord &rec : batch.records) {
                const QString place = filePlace(file, rec.fileLine);
                switch (rec.kind) {
                case GeomJsnRecord::Invalid:
                    ++unusable;
                    if (bound.admit(FindingBound::InvalidJson, QtWarningMsg))
                        qWarning().noquote() << problemPrefix + rec.line + place;
                    if (!reported) {
                        reported = true;
                        TarvoMsg::info(QStringLiteral("!!!! Severe JSON problem with line: ") + rec.line
                                       + QStringLiteral("\nCheck console for info!") + place);
                    }
                    break;
                case GeomJsnRecord::Skipped:
                    if (bound.admit(FindingBound::SkippedJson, QtDebugMsg))
                        qDebug().noquote() << rec.line + place;
                    break;
                case GeomJsnRecord::Element: {
                    if (!rec.earlierName.isNull()) {
                        ++twoNames;
                        const QString *name = findPtr(rec.ele, keyName);
                        if (bound.admit(FindingBound::TwoNames, QtWarningMsg))
                            tellTwoNames(rec.earlierName, name ? *name : QString(), file, rec.fileLine);
                    }
                    bool replacedOne = false;
                    if (m_model->addElement(std::move(rec.ele), file, rec.fileLine, replacedOne,
                                            !bound.full(FindingBound::Replaced),
                                            !bound.full(FindingBound::UnknownType))
                        == NetData::NoType) {
                        ++unusable;
                        if (bound.admit(FindingBound::UnknownType, QtInfoMsg))
                            TarvoMsg::consoleRaw(
                                QStringLiteral("ERROR: Type %1 of element %2 not known! Element will be erased!")
                                    .arg(quotedInput(rec.type), quotedInput(rec.name))
                                + place);
                    } else if (replacedOne) {
                        ++replaced;
                        bound.admit(FindingBound::Replaced, QtWarningMsg);
                    }
                    break;
                }
                }
            }
        }
        countUnusable(file, unusable);
        countReplacements(file, replaced, twoNames);
    });
    bound.close();
    noteDecoding(file, reader.firstUndecodableLine(), reader.readAsLatin1(), reader.encodingName());
    device->close();
    TarvoMsg::debug(QStringLiteral("### To read elements of geom.jsn file took %1s")
                        .arg(reader.readMs() * 0.001, 0, 'g'));
    TarvoMsg::debug(QStringLiteral("### To read elements of geom buffer took %1s")
                        .arg(parseNs * 1e-9, 0, 'g'));
}

int TarvoReader::readScenarioJsn(const QString &scenPath, const QString &gasPath)
{
    qDebug().nospace() << "starting readScenarioJsn with " << scenPath << " , " << gasPath;
    {
        RegularFile file(scenPath + QStringLiteral(".jsn"));
        if (!openRegularFile(file, QIODevice::ReadOnly | QIODevice::Text)) {
            const QString path = scenPath + QStringLiteral(".jsn");
            TarvoMsg::info(QStringLiteral("readScen: cannot read scen file ") + path + QStringLiteral(" (")
                           + unopenedFile(path).words + QStringLiteral(")"));
            return 0;
        }
        QTextStream stream(&file);
        readScenariofileJsn(&stream);
        file.close();
    }

    if (!gasPath.isEmpty()) {
        RegularFile jsonGas(gasPath + QStringLiteral(".jsn"));
        FileCheck jsonWhy;
        if (openRegularFile(jsonGas, QIODevice::ReadOnly | QIODevice::Text, &jsonWhy)) {
            readGasJsn(&jsonGas);
        } else {
            RegularFile plainGas(gasPath);
            const bool opened = openRegularFile(plainGas, QIODevice::ReadOnly | QIODevice::Text);
            if (opened && readGas(&plainGas) == 0)
                qDebug() << "readScen: cannot find or read JSON gas file, but could read via readGas-function";
            else
                // A JSON gas file that is there but cannot be read says why.
                TarvoMsg::info(QStringLiteral("readScen: cannot find or read a gas file ") + gasPath
                               + QStringLiteral(".jsn")
                               + (jsonWhy.present() ? QStringLiteral(" (") + jsonWhy.words + QLatin1Char(')')
                                                    : QString()));
        }
    }

    // A companion file: reported missing, reported unreadable, or announced
    // and read.
    auto companion = [this](const QString &path, const QString &missing, const QString &unreadable,
                            const QString &loaded) {
        RegularFile file(path);
        if (!openRegularFile(file, QIODevice::ReadOnly | QIODevice::Text)) {
            const FileCheck check = unopenedFile(path);
            if (check.present())
                TarvoMsg::console(unreadable + path + QStringLiteral(": ") + check.words);
            else
                TarvoMsg::console(missing + path);
            return;
        }
        TarvoMsg::console(loaded);
        QTextStream stream(&file);
        readScenariofileJsn(&stream);
        file.close();
    };

    companion(companionPath(scenPath, QStringLiteral(".fix.jsn")),
              QStringLiteral("There is no scenario fixes file "),
              QStringLiteral("Could not read .fix.jsn file "),
              QStringLiteral("Fixes for scenario are loaded!"));
    emit readGlobalParameters(companionPath(scenPath, QStringLiteral(".scen.cfg.jsn")));
    companion(companionPath(scenPath, QStringLiteral(".res.jsn")),
              QStringLiteral("There is no scenario .res.jsn file "),
              QStringLiteral("Could not read .res.jsn file "),
              QStringLiteral("Results for scenario are loaded!"));

    const QString gasparPath = companionPath(scenPath, QStringLiteral(".gaspar.jsn"));
    if (!QFileInfo::exists(gasparPath)) {
        TarvoMsg::console(QStringLiteral("Could not find .gaspar.jsn file ") + gasparPath);
        TarvoMsg::console(QStringLiteral("Usually this happens if gas percentages etc. were not computed before."));
    } else if (readGasParamsJsn(gasparPath) != 1) {
        TarvoMsg::console(QStringLiteral("Could not read .gaspar.jsn file ") + gasparPath + QStringLiteral(": ")
                          + checkFile(gasparPath).words);
    } else {
        TarvoMsg::console(QStringLiteral("Previously saved gas percentages etc. loaded!"));
    }
    return 1;
}

int TarvoReader::readScenariofileJsnByPath(const QString &path)
{
    return readScenarioPath(path, [this](QTextStream *stream) { readScenariofileJsn(stream); });
}

int TarvoReader::readScenariofileJsn(QTextStream *stream)
{
    qDebug().noquote() << "DEBUG: TarvoReaderJsn::readScenariofileJsn";
    const ValuesResult r = readValuesJsn(stream, *m_model, ValuesFile::Scenario);
    countUnusable(r.file, r.unusable);
    noteDecoding(r.file, r.firstUndecodable, r.latin1, r.encoding);
    TarvoMsg::debug(QStringLiteral("### To read elements of scenario jsn file took %1s")
                        .arg(r.readMs * 0.001, 0, 'g'));
    TarvoMsg::consoleRaw(QStringLiteral("### To read elements of scenario jsn buffer took %1 [sec] for %2 properties")
                             .arg(r.parseMs * 0.001, 0, 'g')
                             .arg(r.counted));
    if (r.invalid > 0)
        TarvoMsg::message(TarvoMsg::MsgWarning,
                          QStringLiteral("Severe JSON problem! \nInvalid input line(s) ignored! Check console for info!"));
    return 1;
}

int TarvoReader::readGasJsn(QIODevice *device)
{
    if (!m_gasTable)
        return -1;
    const QString file = deviceName(device);
    QString text;
    std::vector<QStringView> lines;
    readGasDevice(device, text, lines);
    m_gasTable->clear();

    JsonLine &json = lineParser();
    bool reported = false;
    for (size_t index = 0; index < lines.size(); ++index) {
        const QStringView line = lines[index].trimmed();
        const QString place = filePlace(file, qsizetype(index) + 1);
        if (line.isEmpty())
            continue;
        Prepared prepared;
        if (!prepare(line, TrailingComma::Keep, prepared))
            continue;
        const JsonLine::Result result = json.parse(prepared.body);
        if (result == JsonLine::Invalid) {
            const QString wrapped = prepared.quoted();
            qWarning().noquote() << problemPrefix + wrapped + place;
            if (!reported) {
                reported = true;
                TarvoMsg::info(QStringLiteral("Severe JSON problem! Input invalid! Check console for info!") + place);
            }
            continue;
        }
        if (result != JsonLine::Element) {
            qDebug().noquote() << skippedLine(result, prepared) + place;
            continue;
        }
        QString setName = json.name().toString();
        element props;
        for (const JsonLine::Member &m : json.members()) {
            QString value = memberValue(&m, true);
            const QStringView key = stripQuotes(m.key);
            if (equalsNoCase(key, "name")) {
                setName = value;
                continue;
            }
            props[internKey(key.toString())] = std::move(value);
        }
        if (setName.isEmpty()) {
            const QString wrapped = prepared.quoted();
            TarvoMsg::info(QStringLiteral("Warning: TarvoReader::readGasJsn(): wrong line: ") + wrapped + place);
            qWarning().noquote() << QStringLiteral("TarvoReader::readGas(): wrong line: ") + wrapped + place;
            continue;
        }
        (*m_gasTable)[setName] = std::move(props);
    }
    if (m_gasTable->empty())
        qWarning() << "Warning: TarvoReader::readGasJsn(): no valid gas data";
    return 0;
}

int TarvoReader::readGasParamsJsn(const QString &path)
{
    TarvoMsg::debug(QStringLiteral("DEBUG: TarvoReader::readGasParamsJsn"));
    RegularFile file(path);
    if (!openRegularFile(file, QIODevice::ReadOnly | QIODevice::Text)) {
        unopenedFile(path);
        return 0;
    }
    QTextStream stream(&file);
    const ValuesResult r = readValuesJsn(&stream, *m_model, ValuesFile::GasParameters);
    countUnusable(r.file, r.unusable);
    noteDecoding(r.file, r.firstUndecodable, r.latin1, r.encoding);
    file.close();
    TarvoMsg::debug(QStringLiteral("### To read elements of gasparam jsn file took %1s")
                        .arg(r.readMs * 0.001, 0, 'g'));
    TarvoMsg::consoleRaw(
        QStringLiteral("### To read elements of gas parameter jsn buffer took %1 [sec] for %2 properties")
            .arg(r.parseMs * 0.001, 0, 'g')
            .arg(r.counted));
    return 1;
}
