#pragma once
// One case of a workspace: a network (geometry file with its configuration)
// in a directory below the workspace root, with its scenarios.

#include <QJsonObject>
#include <QString>
#include <map>
#include <memory>
#include <vector>

class TarvoScenario;
class TarvoGasParams;

class TarvoCase
{
public:
    explicit TarvoCase(const QString &root);
    ~TarvoCase();
    TarvoCase(const TarvoCase &) = delete;
    TarvoCase &operator=(const TarvoCase &) = delete;

    void setDefaults();
    void init(const QString &caseDirName);
    TarvoScenario *addScenario(const QString &scenDirName);

    QString caseDir() const;
    QString scenarioDir() const;
    QString scenarioFilePath() const;
    QString geomFilePath() const;
    QString compressorDataPath() const;
    bool hasNoScenario() const;

    // Case configuration: 0 when the file was opened, -1 when it was not.
    int readCaseConfig();
    int readCaseConfigFile(const QString &path);
    // Scenario configuration of the current scenario: 0 read, -1 missing.
    int readScenarioConfig(TarvoGasParams &gasParams);

    QString configFile;
    QString workDir;
    QString rootDir;
    QString geomFile;
    QString favFile;
    bool configFlag = false;
    QJsonObject jsonConfig;
    std::vector<TarvoScenario *> scenarios;          // creation order
    std::map<QString, TarvoScenario *> scenarioMap;  // by workDir at creation
    TarvoScenario *currentScenario = nullptr;

private:
    // Every scenario this case made, also one whose map entry a later
    // scenario of the same name replaced.
    std::vector<std::unique_ptr<TarvoScenario>> m_owned;
};
