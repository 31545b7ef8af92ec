/*
 * Builds the file names and paths of one case below a workspace root and reads its line-based
 * configuration. init derives the names from the case directory and adds a placeholder scenario;
 * addScenario adds named ones and makes the newest current. Scenario paths, the compressor data
 * path and the scenario configuration go through currentScenario, so one of these two calls has to
 * come first. Paths are joined anew at every call and so follow a later change of workDir.
 */
#include "tarvocase.h"
#include "services/fileaccess.h"

#include "tarvogasparams.h"
#include "services/tarvogeneralprops.h"
#include "services/tarvomsg.h"
#include "tarvoscenario.h"
#include "services/utilities.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTextStream>

TarvoCase::TarvoCase(const QString &root)
    : rootDir(root)
{
    configFlag = false;
    setDefaults();
}

TarvoCase::~TarvoCase() = default;

void TarvoCase::setDefaults()
{
    configFile = QStringLiteral("test.geom.cfg");
    workDir = QStringLiteral(".");
    geomFile = QStringLiteral("test.geom");
    favFile = QStringLiteral("test.fav");
}

void TarvoCase::init(const QString &caseDirName)
{
    // "NetA" gives "NetA.geom" and "NetA.geom.cfg". The configuration name is built from geomFile,
    // so the order of these lines matters.
    workDir = caseDirName;
    geomFile = workDir + QStringLiteral(".geom");
    configFile = geomFile + QStringLiteral(".cfg");
    favFile.clear();

    m_owned.push_back(std::make_unique<TarvoScenario>());
    TarvoScenario *scenario = m_owned.back().get();
    scenarios.push_back(scenario);
    currentScenario = scenario;
    scenario->scenFile.clear();
    // This name is one that hasNoScenario looks for, which is how the placeholder is told from a
    // named scenario. It stays in the list when further scenarios are added.
    scenario->workDir = QStringLiteral("EMPTY");
    scenarioMap[scenario->workDir] = scenario;
}

TarvoScenario *TarvoCase::addScenario(const QString &scenDirName)
{
    // m_owned keeps the object alive while the other containers hold plain pointers. When m_owned
    // grows, the unique_ptrs move but the scenarios do not, so the returned pointer stays valid as
    // long as the case.
    m_owned.push_back(std::make_unique<TarvoScenario>());
    TarvoScenario *scenario = m_owned.back().get();
    scenarios.push_back(scenario);
    currentScenario = scenario;
    scenario->workDir = scenDirName;
    // The file names come from the case, not from the scenario: case "NetA" with scenario "S1"
    // gives "S1/NetA.scen".
    scenario->scenFile = workDir + QStringLiteral(".scen");
    scenario->configFile = workDir + QStringLiteral(".scen.cfg");
    scenarioMap[scenDirName] = scenario;
    return scenario;
}

QString TarvoCase::caseDir() const
{
    return rootDir + QLatin1Char('/') + workDir;
}

QString TarvoCase::scenarioDir() const
{
    return rootDir + QLatin1Char('/') + workDir + QLatin1Char('/') + currentScenario->workDir;
}

QString TarvoCase::scenarioFilePath() const
{
    return scenarioDir() + QLatin1Char('/') + currentScenario->scenFile;
}

QString TarvoCase::geomFilePath() const
{
    return caseDir() + QLatin1Char('/') + geomFile;
}

QString TarvoCase::compressorDataPath() const
{
    if (hasNoScenario())
        return caseDir() + QStringLiteral("/verdichter_daten.txt");
    const QString &db = currentScenario->comprDatabase;
    // A colon is taken as the sign of a path with a drive: "D:/data/c.txt" is returned as it
    // stands, while "c.txt" is looked for in the scenario directory.
    if (db.contains(QLatin1Char(':')))
        return db;
    return scenarioDir() + QLatin1Char('/') + db;
}

bool TarvoCase::hasNoScenario() const
{
    const QString &dir = currentScenario->workDir;
    return dir == QLatin1String("EMPTY") || dir == QLatin1String(".") || dir.isEmpty();
}

int TarvoCase::readCaseConfig()
{
    return readCaseConfigFile(caseDir() + QLatin1Char('/') + configFile);
}

int TarvoCase::readCaseConfigFile(const QString &path)
{
    const QString dirName = QFileInfo(path).absoluteDir().dirName();
    TextFileReader in(path);
    if (!in.isOpen()) {
        // "does not exist", or why a file that is there cannot be read.
        const FileCheck check = in.check();
        const QString text = QStringLiteral("Case config file %1: %2").arg(check.words, path);
        const bool off = tarvoGeneralProps::get(QStringLiteral("BRESK mode"))
                             .compare(QLatin1String("off"), Qt::CaseInsensitive) == 0;
        // A file that is there but unreadable is listed, with why, in the
        // one warning after the opening: no box of its own.
        const bool listed = check.present() && recordingUnreadable();
        if (off && !listed)
            TarvoMsg::message(1, text, nullptr);
        else
            TarvoMsg::console(text);
        // The directory name is taken over even without a file, so caseDir still fits the place
        // that was asked for; geomFile and the JSON settings keep their values.
        workDir = dirName;
        qDebug() << "Case workDir is now = " << workDir;
        return -1;
    }

    qsizetype lineNumber = 0; // lines read so far, for the place of a finding
    // Line 1 holds an integer that nothing uses; like a number read from the
    // stream it may follow blank lines. A first line that does not begin with
    // an integer is dropped all the same.
    while (!in.atEnd()) {
        ++lineNumber;
        if (!in.readLine().trimmed().isEmpty())
            break;
    }

    workDir = in.readLine().trimmed();
    ++lineNumber;
    if (dirName != workDir) {
        TarvoMsg::message(1,
                          QStringLiteral("Directory of geometry\n%1\nand config value for it\n%2\n"
                                         "did not match!\nCorrected! Perform a save yourself!")
                                  .arg(dirName, workDir)
                              + filePlace(path, lineNumber),
                          nullptr);
        // The directory on disk wins over the configured name, since the paths are built from
        // workDir. The file itself is not rewritten.
        workDir = dirName;
    }

    geomFile = in.readLine().trimmed();
    // The last two lines may be missing, and their fields then keep their values. A last line that
    // is no JSON object leaves an empty one.
    if (!in.atEnd())
        configFlag = in.readLine() == QLatin1String("1");
    if (!in.atEnd())
        jsonConfig = QJsonDocument::fromJson(in.readLine().toUtf8()).object();
    return 0;
}

int TarvoCase::readScenarioConfig(TarvoGasParams &gasParams)
{
    return currentScenario->readScenConfig(scenarioDir() + QLatin1Char('/') + currentScenario->configFile,
                                           gasParams);
}
