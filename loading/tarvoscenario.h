#pragma once
// One scenario of a case: its directory name, file names and configuration
// values, read from the unified pair "solverconfig.jsn" + "scenconfig.jsn" or
// from the legacy "*.scen.cfg" file.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <map>

class TarvoGasParams;

// What the solver reported about its last run; "not available" after reset.
struct TarvoSolverInfo
{
    qint64 iterations = -1;
    qint64 evaluations = 0;
    double duration = -1.0;
    qint32 status = -1;
    bool converged = false;
    bool available = true;
    bool warnings = false;
    bool errors = false;
    QString text = QStringLiteral("Solver info not available.");
};

class TarvoScenario
{
public:
    TarvoScenario();
    ~TarvoScenario() = default;
    TarvoScenario(const TarvoScenario &) = delete;
    TarvoScenario &operator=(const TarvoScenario &) = delete;

    void setDefaults();
    void resetSolverInfo();

    // 0 when the unified pair or the legacy file was read, -1 when neither
    // could be opened.
    int readScenConfig(const QString &configPath, TarvoGasParams &gasParams);
    // true when "solverconfig.jsn" and "scenconfig.jsn" beside configPath were
    // both opened and read.
    bool readUnifiedScenConfig(const QString &configPath, TarvoGasParams &gasParams);
    void fromJson(const QJsonObject &obj);
    static void fromJsonKey(const QJsonObject &obj, const QString &key, QString &field);
    // The one-line legacy form; always 0.
    int readScenConfigLine(const QString &line, const QString &configPath, TarvoGasParams &gasParams);

    QString configFile;
    QString workDir;
    QString scenFile;
    QString gasFile;
    QString auxFile;
    QString comprDatabase;
    QString pyFile;
    QString logFile;
    QString resRoot;
    QString statusFile;
    QString versionUsed;
    std::map<QString, QString> generalProps;
    QStringList resultFiles;
    TarvoSolverInfo solverInfo;

private:
    // Sets workDir to the name of the directory holding configPath when they
    // differ; returns true when a correction was made.
    bool correctWorkDir(const QString &configPath);
    // The directory check with its message; a `line` of the file (from 1)
    // that held the directory name ends the message with its place.
    void checkScenarioDir(const QString &configPath, qsizetype line = 0);
    void readPositional(int index, const QString &text, TarvoGasParams &gasParams);
    // One key=value item; false when the text holds no "=".
    bool readItem(const QString &text, TarvoGasParams &gasParams);
};
