/*
 * Loads a scenario's configuration into a TarvoScenario and the caller's TarvoGasParams. The JSON
 * files next to the given path are tried first, and the text file at that path is read only when
 * they fail. The text file holds either one value per line or all values on its first line,
 * separated by spaces. Both layouts use the same index-to-field mapping, followed by key=value
 * items. Whichever route is taken, workDir ends up as the name of the directory that holds the
 * config file.
 */
#include "tarvoscenario.h"
#include "services/fileaccess.h"

#include "tarvogasparams.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"
#include "services/utilities.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTextStream>

namespace {

// "BRESK mode" is "off" (any letter case); an unset mode is not "off".
bool breskModeOff()
{
    return tarvoGeneralProps::get(QStringLiteral("BRESK mode"))
               .compare(QLatin1String("off"), Qt::CaseInsensitive) == 0;
}

// Only the last character counts, so "1" and "11" are true, while "0", "true", an empty text and
// "1" followed by a blank are false.
bool readFlag(const QString &text)
{
    return text.endsWith(QLatin1Char('1'));
}

// Positional lines 4 to 27 of the legacy file that belong to the gas parameters.
void readGasParamLine(int index, const QString &text, TarvoGasParams &g)
{
    // Text that does not parse as a number becomes 0 instead of keeping the earlier value: an
    // empty line, or "1.5" for an int field, stores 0. Indices without a case are ignored.
    switch (index) {
    case 4: g.ntype_gasLaw = text.toInt(); break;
    case 5: g.ntype_hydraulicsFormula = text.toInt(); break;
    case 6: g.ntype_gasMix = text.toInt(); break;
    case 7: g.ntype_temperature = text.toInt(); break;
    case 8: g.ntype_transient = readFlag(text); break;
    case 9: g.ntype_steady = readFlag(text); break;
    case 10: g.timeIntegration_start = text.toDouble(); break;
    case 11: g.timeIntegration_end = text.toDouble(); break;
    case 12: g.timeIntegration_scal = text.toDouble(); break;
    case 13: g.ntype_nonlinsolver = text.toInt(); break;
    case 14: g.ntype_jacobian = text.toInt(); break;
    case 15: g.ntype_linsolver = text.toInt(); break;
    case 16: g.legacyLine16 = text; break;
    case 17: g.legacyLine17 = text.toInt(); break;
    case 18: g.legacyLine18 = text.toInt(); break;
    case 19: g.legacyLine19 = text.toInt(); break;
    case 20: g.legacyLine20 = text.toDouble(); break;
    case 21: g.legacyLine21 = text.toInt(); break;
    case 22: g.tsoil = text.toDouble(); break;
    case 23: g.legacyLine23 = text.toInt(); break;
    case 24: g.legacyLine24 = text.toDouble(); break;
    case 25: g.legacyLine25 = text.toInt(); break;
    case 26: g.legacyLine26 = text.toInt(); break;
    case 27: g.legacyLine27 = text.toInt(); break;
    default: break;
    }
}

} // namespace

TarvoScenario::TarvoScenario()
{
    setDefaults();
    generalProps.clear();
}

// generalProps is left alone here, so calling this on a filled object restores the names and
// solver info but keeps the collected properties.
void TarvoScenario::setDefaults()
{
    configFile = QStringLiteral("test.scen.cfg");
    workDir = QStringLiteral("EMPTY");
    scenFile = QStringLiteral("test.scen");
    gasFile.clear();
    auxFile.clear();
    comprDatabase = QStringLiteral("../verdichter_daten.txt");
    pyFile = QStringLiteral("tarvo_run.py");
    logFile = QStringLiteral("tarvo_run.log");
    resRoot = QStringLiteral("tarvo_run");
    statusFile = QStringLiteral("tarvo_run.stat");
    versionUsed = QStringLiteral("not known");
    resultFiles = QStringList{"boundsviolations.csv", "targetchecks.csv", "hydratewarnings.csv",
                              "QP_balances.csv", "supplyStatus.csv", "solverinfo.csv",
                              "additionalInfo.csv", "gasnodeInfo.csv", "regulatorInfo.csv"};
    resetSolverInfo();
}

void TarvoScenario::resetSolverInfo()
{
    solverInfo = TarvoSolverInfo();
}

// Compares only the last directory name, case-sensitively, and returns true only if workDir had to
// change. With workDir "netB" and a config in /data/netA, workDir becomes "netA" and the result is
// true.
bool TarvoScenario::correctWorkDir(const QString &configPath)
{
    const QString dirName = QFileInfo(configPath).absoluteDir().dirName();
    if (dirName == workDir)
        return false;
    workDir = dirName;
    return true;
}

// Call this only after workDir has been read, as a later assignment would undo the correction. A
// line of 0 or less means there is no position to show.
void TarvoScenario::checkScenarioDir(const QString &configPath, qsizetype line)
{
    // The correction is a side effect of the first operand and must stay in front: with the
    // operands swapped, workDir would remain wrong whenever BRESK mode is not "off". Only the
    // object in memory changes, hence the request to save.
    if (correctWorkDir(configPath) && breskModeOff())
        TarvoMsg::info(QStringLiteral("Directory of scenario and config value for it did not match!\n"
                                      "Corrected! Perform a save yourself!")
                       + (line > 0 ? filePlace(configPath, line) : QString()));
}

// The index counts from 0 and is shared by both text layouts, so moving a case changes how
// existing files of either kind are read. Index 33 is a gas parameter outside the block handled by
// readGasParamLine.
void TarvoScenario::readPositional(int index, const QString &text, TarvoGasParams &gasParams)
{
    switch (index) {
    case 0: workDir = text; break;
    case 1: scenFile = text; break;
    case 2: gasFile = text; break;
    case 3: auxFile = text; break;
    case 28: pyFile = text; break;
    case 29: logFile = text; break;
    case 30: resRoot = text; break;
    case 31: comprDatabase = text; break;
    case 32: statusFile = text; break;
    case 33: gasParams.tamb = text.toDouble(); break;
    default: readGasParamLine(index, text, gasParams); break;
    }
}

// Returns false only for text without "=", which the multi-line reader takes as the end of the
// items. An unknown key still counts as read and lands in generalProps. If a key occurs twice, the
// later value wins.
bool TarvoScenario::readItem(const QString &text, TarvoGasParams &g)
{
    const QStringList pieces = text.split(QLatin1Char('='));
    if (pieces.size() < 2)
        return false;
    const QString &key = pieces.at(0);
    const QString &value = pieces.at(1);

    // Each row pairs a key with a pointer to the member it fills, so another numeric key needs
    // only a new row. Without a row, its value would go to generalProps as text.
    struct DoubleItem { const char *key; double TarvoGasParams::*field; };
    static const DoubleItem doubles[] = {
        {"solver_simtol", &TarvoGasParams::solver_simtol},
        {"solver_opttol", &TarvoGasParams::solver_opttol},
        {"solver_mixtol", &TarvoGasParams::solver_mixtol},
        {"solver_transtol", &TarvoGasParams::solver_transtol},
        {"TARVO_HTC_value", &TarvoGasParams::HTC_value},
        {"FACT_OBJ_COMP_P", &TarvoGasParams::FACT_OBJ_COMP_P},
        {"FACT_OBJ_COMP_M", &TarvoGasParams::FACT_OBJ_COMP_M},
        {"FACT_OBJ_REG_P", &TarvoGasParams::FACT_OBJ_REG_P},
        {"FACT_OBJ_REG_M", &TarvoGasParams::FACT_OBJ_REG_M},
        {"REG_PAR_eps", &TarvoGasParams::REG_PAR_eps},
        {"REG_PAR_R0", &TarvoGasParams::REG_PAR_R0},
        {"REG_PAR_Preg", &TarvoGasParams::REG_PAR_Preg},
        {"REG_PAR_Rlam", &TarvoGasParams::REG_PAR_Rlam},
        {"REG_PAR_atan_fact", &TarvoGasParams::REG_PAR_atan_fact},
        {"REG_PAR_stalled_tol", &TarvoGasParams::REG_PAR_stalled_tol},
    };
    struct IntItem { const char *key; int TarvoGasParams::*field; };
    static const IntItem ints[] = {
        {"TARVO_ntype_HTC", &TarvoGasParams::ntype_HTC},
        {"CompThermo", &TarvoGasParams::CompThermo},
        {"CompAdvanced", &TarvoGasParams::CompAdvanced},
    };

    for (const DoubleItem &item : doubles) {
        if (key == QLatin1String(item.key)) {
            g.*item.field = value.toDouble();
            return true;
        }
    }
    for (const IntItem &item : ints) {
        if (key == QLatin1String(item.key)) {
            g.*item.field = value.toInt();
            return true;
        }
    }
    if (key == QLatin1String("TarvoVersion_used"))
        versionUsed = value;
    else
        generalProps[key] = value;
    return true;
}

// Returns 0 once a configuration was read, even a short one, and -1 only if neither the JSON files
// nor the text file could be opened.
int TarvoScenario::readScenConfig(const QString &configPath, TarvoGasParams &gasParams)
{
    if (readUnifiedScenConfig(configPath, gasParams))
        return 0;

    TextFileReader in(configPath);
    if (!in.isOpen()) {
        // "does not exist", or why a file that is there cannot be read.
        const FileCheck check = in.check();
        const QString text = QStringLiteral("Scenario config file %1: %2").arg(check.words, configPath);
        // The configuration is there but unreadable (this file, or one of the
        // pair, which the reading above could not open): the one warning
        // after the opening lists it with why, so no box of its own.
        const QString dir = QFileInfo(configPath).absolutePath();
        // A path counts as unreadable if it is present but cannot be read now, or if an earlier
        // attempt already noted it.
        const auto unreadable = [](const QString &path) {
            const FileCheck c = checkFile(path);
            return (c.present() && !c.readable()) || notedUnreadable(path);
        };
        const bool listed = recordingUnreadable()
                            && (check.present() || unreadable(dir + QStringLiteral("/solverconfig.jsn"))
                                || unreadable(dir + QStringLiteral("/scenconfig.jsn")));
        if (breskModeOff() && !listed)
            TarvoMsg::message(1, text, nullptr);
        else
            TarvoMsg::console(text);
        // workDir is set even on failure, so it names the right directory although the other
        // fields were not read.
        workDir = QFileInfo(configPath).absoluteDir().dirName();
        qDebug() << "Scenario workDir is now = " << workDir;
        return -1;
    }

    qDebug() << "Reading scenario config file: " << configPath;
    const QString line0 = in.readLine();   // null, read as empty, when the file is empty

    // The key on the very first line marks the single-line layout; otherwise that line holds just
    // workDir.
    if (line0.contains(QLatin1String("TarvoVersion_used")))
        return readScenConfigLine(line0, configPath, gasParams);

    workDir = line0;
    checkScenarioDir(configPath, 1);

    // A file of one line leaves the other fields untouched. With more lines, the gaps are
    // overwritten: a file of 10 lines fills indices 0 to 9, then sets timeIntegration_end to 0 and
    // resRoot to empty.
    if (!in.atEnd()) {
        // Lines 1 to 30 are always taken; a missing line reads as empty text.
        for (int i = 1; i <= 30; ++i)
            readPositional(i, in.readLine(), gasParams);
        // These three keep their values if the file ends early. They are still positional, so
        // key=value items can start only at index 34, the 35th line.
        for (int i = 31; i <= 33 && !in.atEnd(); ++i)
            readPositional(i, in.readLine(), gasParams);
    }
    while (!in.atEnd()) {
        if (!readItem(in.readLine(), gasParams))
            break;
    }
    return 0;
}

int TarvoScenario::readScenConfigLine(const QString &line, const QString &configPath,
                                      TarvoGasParams &gasParams)
{
    // Every single space separates, so two in a row stand for an empty value: "netA test.scen
    // aux" leaves gasFile empty and puts "aux" into auxFile.
    const QStringList fields = line.split(QLatin1Char(' '));
    const int n = fields.size();

    // A line shorter than the positional fields is read up to its end; the
    // fields after it keep their values.
    const int positional = qMin(n, 31);
    for (int i = 0; i < positional; ++i) {
        readPositional(i, fields.at(i), gasParams);
        if (i == 0)
            checkScenarioDir(configPath, 1);
    }
    if (n < 31) {
        // The whole configuration stands on the file's first line.
        TarvoMsg::info(QStringLiteral("Scenario config file was read with errors, default values kept: %1")
                           .arg(configPath)
                       + filePlace(configPath, 1));
        return 0;
    }

    // The index carries on into the item loop below. With 36 fields, 31 to 33 are positional and
    // 34 and 35 are items; with 32 fields, only comprDatabase is read here.
    int i = 31;
    for (; i <= 33 && i < n; ++i)
        readPositional(i, fields.at(i), gasParams);

    for (; i < n; ++i) {
        const QString &field = fields.at(i);
        const QStringList pieces = field.split(QLatin1Char('='));
        if (pieces.size() < 2)
            break;
        // The version may contain spaces, which the split has cut apart, so the remaining fields
        // are joined again: "TarvoVersion_used=2.1 beta 3" gives "2.1 beta 3". It therefore has to
        // be the last item, since whatever follows becomes part of it.
        if (pieces.at(0) == QLatin1String("TarvoVersion_used")) {
            QString version = pieces.at(1);
            for (int j = i + 1; j < n; ++j)
                version += QLatin1Char(' ') + fields.at(j);
            versionUsed = version;
            break;
        }
        readItem(field, gasParams);
    }
    return 0;
}

// Only the directory of configPath is used, not its file name. On false, gasParams may already
// have been changed by the first step, and the text reader then writes over it.
bool TarvoScenario::readUnifiedScenConfig(const QString &configPath, TarvoGasParams &gasParams)
{
    const QString dir = QFileInfo(configPath).absolutePath();
    if (!gasParams.readFromFile(dir))
        return false;

    const QString path = dir + QStringLiteral("/scenconfig.jsn");
    // Not valid JSON, or no object: listed with why, never read as a file
    // without keys.
    QJsonObject object;
    FileCheck why;
    if (!readJsonObject(path, object, &why)) {
        qWarning().noquote() << "readUnifiedScenConfig: cannot open file" << path + QStringLiteral(":") << why.words;
        return false;
    }
    fromJson(object);
    checkScenarioDir(configPath);
    return true;
}

// A missing key is reported and leaves the field as it was. A value that is not a string also
// leaves it, but without a warning.
void TarvoScenario::fromJsonKey(const QJsonObject &obj, const QString &key, QString &field)
{
    const auto it = obj.constFind(key);
    if (it == obj.constEnd()) {
        qWarning() << "TarvoScenario::fromJson: key" << key << "does not exist";
        return;
    }
    if (it.value().isString())
        field = it.value().toString();
}

// Without a workDir key the earlier value stays, such as "EMPTY" from setDefaults, and the
// directory check that follows replaces it.
void TarvoScenario::fromJson(const QJsonObject &obj)
{
    fromJsonKey(obj, QStringLiteral("workDir"), workDir);
    fromJsonKey(obj, QStringLiteral("scenFile"), scenFile);
    fromJsonKey(obj, QStringLiteral("gasFile"), gasFile);
    fromJsonKey(obj, QStringLiteral("pyFile"), pyFile);
    fromJsonKey(obj, QStringLiteral("logFile"), logFile);
    fromJsonKey(obj, QStringLiteral("resRoot"), resRoot);
    fromJsonKey(obj, QStringLiteral("comprDatabase"), comprDatabase);
    fromJsonKey(obj, QStringLiteral("statusFile"), statusFile);
    fromJsonKey(obj, QStringLiteral("TarvoVersion_used"), versionUsed);

    // If GeneralProps is missing or not an object, this is an empty object and the loop does
    // nothing. Entries are merged into the existing ones, and a value that is not a string is
    // stored as empty text: {"a":"x","b":5} gives "x" for a and nothing for b.
    const QJsonObject props = obj.value(QLatin1String("GeneralProps")).toObject();
    for (auto it = props.begin(); it != props.end(); ++it)
        generalProps[it.key()] = it.value().isString() ? it.value().toString() : QString();
}
