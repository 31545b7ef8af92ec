#include "openworkspace.h"

#include "netdatacontrol.h"
#include "subassembler.h"
#include "tarvocase.h"
#include "tarvogasparams.h"
#include "services/tarvogeneralprops.h"
#include "tarvoreader.h"
#include "tarvoscenario.h"
#include "tarvoworkspace.h"

#include "services/startup.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <utility>

bool resolveWorkspace(const QString &fileName, TarvoWorkspace &workspace, QString *refusal)
{
    QString why;
    TarvoWorkspace resolved = TarvoWorkspace::fromScenFile(fileName, &why);
    const TarvoCase *currentCase = resolved.currentCase;
    if (!currentCase || currentCase == TarvoWorkspace::emptyCase()) {
        if (refusal)
            *refusal = QStringLiteral("Could not open %1:\nthe file %2.")
                           .arg(QDir::toNativeSeparators(fileName),
                                why.isEmpty() ? QStringLiteral("gives no case of a workspace") : why);
        return false;
    }
    workspace = std::move(resolved);
    return true;
}

void readUserSettings(const TarvoWorkspace &workspace)
{
    tarvoGeneralProps::load(workspace.root(), QString());
}

void readWorkspaceConfig(TarvoWorkspace &workspace)
{
    TarvoCase *currentCase = workspace.currentCase;
    currentCase->readCaseConfig();
    if (!currentCase->hasNoScenario()) {
        TarvoGasParams gasParams;
        currentCase->readScenarioConfig(gasParams);
    }
}

namespace {

// The sum of the four containers.
size_t elementCount(const NetData &model)
{
    return model.nodes.size() + model.edges.size() + model.tBoxes.size() + model.assembledSubnets.size();
}

void addUnusable(std::vector<TarvoReader::UnusableLines> &to,
                 const std::vector<TarvoReader::UnusableLines> &from)
{
    for (const TarvoReader::UnusableLines &u : from) {
        auto same = std::find_if(to.begin(), to.end(),
                                 [&u](const TarvoReader::UnusableLines &t) { return t.file == u.file; });
        if (same != to.end()) {
            same->lines += u.lines;
            same->replaced += u.replaced;
            same->twoNames += u.twoNames;
            same->fields += u.fields;
            addRefusedValues(same->refusedValues, same->refusedValueNotes, u.refusedValues, u.refusedValueNotes);
            if (same->firstUndecodable == 0) {
                same->firstUndecodable = u.firstUndecodable;
                same->latin1 = u.latin1;
            }
        } else
            to.push_back(u);
    }
}

// The lines of files read through the door that could not be used, as the
// readers count theirs.
void addUnusable(std::vector<TarvoReader::UnusableLines> &to, const std::vector<UnusableFileLines> &from)
{
    std::vector<TarvoReader::UnusableLines> lines;
    for (const UnusableFileLines &f : from) {
        TarvoReader::UnusableLines u;
        u.file = f.file;
        u.lines = f.lines;
        u.fields = f.fields;
        u.firstUndecodable = f.firstUndecodable;
        u.latin1 = f.latin1;
        u.refusedValues = f.refusedValues;
        u.refusedValueNotes = f.refusedValueNotes;
        lines.push_back(u);
    }
    addUnusable(to, lines);
}

} // namespace

void addRefusedValues(std::vector<TarvoReader::UnusableLines> &to, const std::vector<UnusableFileLines> &from)
{
    std::vector<UnusableFileLines> refused;
    for (const UnusableFileLines &f : from) {
        if (f.refusedValues == 0)
            continue;
        UnusableFileLines values;
        values.file = f.file;
        values.refusedValues = f.refusedValues;
        values.refusedValueNotes = f.refusedValueNotes;
        refused.push_back(values);
    }
    addUnusable(to, refused);
}

void addUnreadable(std::vector<UnreadableFile> &to, const std::vector<UnreadableFile> &from)
{
    for (const UnreadableFile &f : from)
        if (std::none_of(to.begin(), to.end(), [&f](const UnreadableFile &t) { return t.file == f.file; }))
            to.push_back(f);
}

namespace {

QString linesText(qint64 n)
{
    return n == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(n);
}

// What the warning after an opening says of one file: its skipped lines, its
// lines that replaced an element of the same name or named theirs twice, and
// how it was read when it did not decode cleanly.
QString fileNotes(const TarvoReader::UnusableLines &u)
{
    QStringList notes;
    if (u.lines > 0)
        notes << linesText(u.lines);
    if (u.replaced > 0)
        notes << linesText(u.replaced) + QStringLiteral(" replaced an element of the same name");
    if (u.twoNames > 0)
        notes << linesText(u.twoNames) + QStringLiteral(" named their element twice (the last name holds)");
    if (u.fields > 0)
        notes << (u.fields == 1 ? QStringLiteral("1 field with a second \"=\" outside parentheses was ignored")
                                : QStringLiteral("%1 fields with a second \"=\" outside parentheses were ignored")
                                      .arg(u.fields));
    if (u.refusedValues > 0) {
        QString values = u.refusedValueNotes.join(QStringLiteral(", "));
        if (u.refusedValues > u.refusedValueNotes.size())
            values += QStringLiteral(" and %1 more").arg(u.refusedValues - u.refusedValueNotes.size());
        notes << (u.refusedValues == 1 ? QStringLiteral("a value was refused unread, not being a colour as "
                                                        "the viewer writes one, and its key keeps its default: %1")
                                       : QStringLiteral("%1 values were refused unread, not being colours as "
                                                        "the viewer writes them, and their keys keep their "
                                                        "defaults: %2")
                                             .arg(u.refusedValues))
                         .arg(values);
    }
    if (u.firstUndecodable > 0)
        notes << (u.latin1 ? QStringLiteral("not UTF-8 (first at line %1), read as Latin-1")
                           : QStringLiteral("lines that do not decode (first at line %1) were skipped"))
                     .arg(u.firstUndecodable);
    return notes.join(QStringLiteral("; "));
}

// Where the log is, for a message whose details are there; when the log
// cannot be written, that instead.
QString logPointer(const QString &what)
{
    const QString problem = logFileProblem();
    if (problem.isEmpty())
        return QStringLiteral("%1 in the log %2").arg(what, QDir::toNativeSeparators(logFilePath()));
    if (logWritingStopped())
        return QStringLiteral("%1 on the standard error output: the log could not be written further.").arg(what);
    return QStringLiteral("%1 on the standard error output only: this run keeps no log.").arg(what);
}

} // namespace

bool readNetwork(const QString &fileName, NetworkReading &reading)
{
    QElapsedTimer timer;
    timer.start();
    if (!resolveWorkspace(fileName, reading.workspace, &reading.failure))
        return false;

    // The per-user settings of the new root apply to its reading; a reading
    // that fails gives back the whole store as it was, also the keys that
    // file added and the categories, types, defaults and allowed values it
    // overwrote.
    const tarvoGeneralProps::Store settingsBefore = tarvoGeneralProps::snapshot();
    UnreadableFilesRecorder unreadable;
    readUserSettings(reading.workspace);
    readWorkspaceConfig(reading.workspace);

    TarvoCase *currentCase = reading.workspace.currentCase;
    const QString geomPath = currentCase->geomFilePath();
    const QString scenPath = currentCase->hasNoScenario() ? QString() : currentCase->scenarioFilePath();
    const bool jsonMode = !reading.workspace.textFormat;
    // The JSON-lines reader adds ".jsn" to the names it is given.
    reading.topologyFile = jsonMode ? geomPath + QStringLiteral(".jsn") : geomPath;

    const QString opening = QStringLiteral("Could not open %1:\nthe topology file %2 ")
                                .arg(QDir::toNativeSeparators(fileName),
                                     QDir::toNativeSeparators(reading.topologyFile));
    // A directory is refused before the reader could take it for an empty
    // file, a pipe before it could block on it.
    const FileCheck topology = checkFile(reading.topologyFile);
    QString reason = topology.kind == FileCheck::Directory || topology.kind == FileCheck::NotRegular
                         ? topology.words
                         : QString();
    if (reason.isEmpty()) {
        TarvoReader reader(&reading.model, nullptr, nullptr, true, false, jsonMode, true);
        if (reader.readTopoAndScen(geomPath, scenPath, QString()) != 1) {
            reason = checkFile(reading.topologyFile).words;
            if (reason.isEmpty())
                reason = QStringLiteral("could not be read");
        } else if (elementCount(reading.model) == 0) {
            const qint64 unusable = reader.unusableLinesOf(reading.topologyFile);
            if (QFileInfo(reading.topologyFile).size() == 0)
                reason = QStringLiteral("is empty: it holds no element of a network");
            else if (unusable == 0)
                reason = QStringLiteral("holds no element of a network (only blank lines and comments)");
            else
                reason = QStringLiteral("holds no element of a network: %1 could not be used.\n%2")
                             .arg(linesText(unusable), logPointer(QStringLiteral("Each of them is")));
        }
        reading.unusable = reader.unusableLines();
    }
    addUnusable(reading.unusable, unreadable.unusableLines());
    reading.usable = reason.isEmpty();
    reading.unreadable = unreadable.files();
    if (!reading.usable) {
        reading.failure = opening + reason;
        tarvoGeneralProps::restore(settingsBefore);
    }
    reading.readMs = timer.elapsed();
    return true;
}

NetworkReading::NetworkReading() = default;
NetworkReading::~NetworkReading() = default;

void completeNetwork(NetworkReading &reading)
{
    if (!reading.usable || reading.completed)
        return;
    QElapsedTimer stage;
    stage.start();
    // The templates, formula, constraint and result files are listed like
    // those of the reading.
    UnreadableFilesRecorder unreadable;
    TarvoWorkspace &workspace = reading.workspace;
    TarvoCase *currentCase = workspace.currentCase;
    const QString scenPath = currentCase->hasNoScenario() ? QString() : currentCase->scenarioFilePath();

    auto data = std::make_unique<NetDataControl>(&reading.model, workspace.workDir());
    const QMetaObject::Connection inserted = QObject::connect(
        data->subAssembler, &SubAssembler::elementInserted, [&reading](QString name) { reading.inserted << name; });
    const QMetaObject::Connection update =
        QObject::connect(&data->formulas, &Formulas::subnetUpdateRequest, [&reading](bool full) {
            reading.subnetUpdate = true;
            reading.fullSubnetUpdate = reading.fullSubnetUpdate || full;
        });

    data->initGraph();
    reading.removedByCheck = data->removedByCheck;
    reading.initMs = stage.restart();

    data->loadFormulasAndConstraints(workspace);
    data->formulas.checkCycles();
    reading.formulasMs = stage.restart();

    if (!scenPath.isEmpty()) {
        TarvoReader reader(&reading.model, nullptr, nullptr, true, false, !workspace.textFormat, true);
        reader.readScenariofileByPath(TarvoReader::resultSubPath(scenPath));
        addUnusable(reading.unusable, reader.unusableLines());
        data->formulas.applyFormulas(QStringLiteral("results"), true, false, QStringList());
    }
    QObject::disconnect(inserted);
    QObject::disconnect(update);
    addUnreadable(reading.unreadable, unreadable.files());
    addUnusable(reading.unusable, unreadable.unusableLines());
    reading.resultsMs = stage.elapsed();
    reading.completed = std::move(data);
}

void installNetwork(NetworkReading &reading, TarvoWorkspace &workspace, NetDataControl &control,
                    OpenWorkspaceTimes *times)
{
    OpenWorkspaceTimes local;
    OpenWorkspaceTimes &t = times ? *times : local;

    completeNetwork(reading);
    QElapsedTimer stage;
    stage.start();
    workspace = std::move(reading.workspace);

    control.clearFormulas(true, true, true, true);
    // The shown network goes as a whole: a model read on top of it would mix
    // the two.
    control.resetGraph();
    control.netData->swap(reading.model);
    reading.model.clear();
    control.takeFormulasOf(*reading.completed);
    reading.completed.reset();
    control.removedByCheck = reading.removedByCheck;
    t.topologyRead = true;
    t.topologyFile = reading.topologyFile;
    t.unusable = reading.unusable;
    t.unreadable = reading.unreadable;
    t.removedByCheck = reading.removedByCheck;
    t.readMs = reading.readMs + stage.restart();

    // What the completion asked of a view, in its order: the inserted
    // elements before the drawing, the sub-network update after it.
    for (const QString &name : qAsConst(reading.inserted))
        emit control.subAssembler->elementInserted(name);
    control.drawGraph();
    if (reading.subnetUpdate)
        emit control.formulas.subnetUpdateRequest(reading.fullSubnetUpdate);
    t.initMs = reading.initMs + stage.elapsed();
    t.formulasMs = reading.formulasMs;
    t.resultsMs = reading.resultsMs;
}

QString unusableLinesWarning(const std::vector<TarvoReader::UnusableLines> &unusable,
                             const std::vector<UnreadableFile> &unreadable, int removedByCheck)
{
    if (unusable.empty() && unreadable.empty() && removedByCheck <= 0)
        return QString();
    QString text;
    if (!unreadable.empty()) {
        text = QStringLiteral("The network was opened, but some of its files could not be read:\n");
        for (const UnreadableFile &f : unreadable)
            text += QStringLiteral("\n%1 %2").arg(QDir::toNativeSeparators(f.file), f.reason);
    }
    if (!unusable.empty()) {
        const bool skipped = std::any_of(unusable.begin(), unusable.end(), [](const TarvoReader::UnusableLines &u) {
            return u.lines > 0 || u.refusedValues > 0;
        });
        const QString what = skipped ? QStringLiteral("some lines of its files could not be used and were skipped")
                                     : QStringLiteral("some lines of its files are worth a look");
        text += text.isEmpty() ? QStringLiteral("The network was opened, but %1:\n").arg(what)
                               : QStringLiteral("\n\nBesides, %1:\n").arg(what);
        for (const TarvoReader::UnusableLines &u : unusable)
            text += QStringLiteral("\n%1: %2").arg(QDir::toNativeSeparators(u.file), fileNotes(u));
    }
    if (removedByCheck > 0) {
        const QString removed = removedByCheck == 1
                                    ? QStringLiteral("1 element was removed by the network check")
                                    : QStringLiteral("%1 elements were removed by the network check").arg(removedByCheck);
        text += text.isEmpty() ? QStringLiteral("The network was opened, but %1.").arg(removed)
                               : QStringLiteral("\n\nBesides, %1.").arg(removed);
    }
    if (!unusable.empty() || removedByCheck > 0)
        text += QStringLiteral("\n\n") + logPointer(QStringLiteral("Each of them is"));
    return text;
}

bool openWorkspace(const QString &fileName, TarvoWorkspace &workspace, NetDataControl &control,
                   OpenWorkspaceTimes *times)
{
    OpenWorkspaceTimes local;
    OpenWorkspaceTimes &t = times ? *times : local;
    t = OpenWorkspaceTimes();

    QElapsedTimer total;
    total.start();

    NetworkReading reading;
    if (!readNetwork(fileName, reading)) {
        t.failure = reading.failure;
        t.readMs = t.totalMs = total.elapsed();
        qWarning().noquote() << reading.failure;
        return false;
    }
    if (!reading.usable) {
        t.failure = reading.failure;
        t.topologyFile = reading.topologyFile;
        t.unusable = reading.unusable;
        t.unreadable = reading.unreadable;
        t.readMs = t.totalMs = total.elapsed();
        qWarning().noquote() << reading.failure;
        return true;
    }
    completeNetwork(reading);
    control.setPath(reading.workspace.workDir());
    installNetwork(reading, workspace, control, &t);
    t.totalMs = total.elapsed();
    qDebug() << "workspace data loaded in" << t.totalMs << "ms";
    return true;
}
