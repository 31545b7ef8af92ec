#include "openworkspace.h"

#include "netdatacontrol.h"
#include "tarvocase.h"
#include "tarvogasparams.h"
#include "services/tarvogeneralprops.h"
#include "tarvoreader.h"
#include "tarvoscenario.h"
#include "tarvoworkspace.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QStringList>

#include <utility>

bool resolveWorkspace(const QString &fileName, TarvoWorkspace &workspace)
{
    TarvoWorkspace resolved = TarvoWorkspace::fromScenFile(fileName);
    const TarvoCase *currentCase = resolved.currentCase;
    if (!currentCase || currentCase == TarvoWorkspace::emptyCase())
        return false;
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

void readWorkspaceModel(TarvoWorkspace &workspace, NetDataControl &control, OpenWorkspaceTimes *times)
{
    OpenWorkspaceTimes local;
    OpenWorkspaceTimes &t = times ? *times : local;

    TarvoCase *currentCase = workspace.currentCase;
    const bool withScenario = !currentCase->hasNoScenario();

    QElapsedTimer stage;
    stage.start();
    TarvoReader reader(control.netData, nullptr, nullptr, true, false, !workspace.textFormat, true);
    const QString geomPath = currentCase->geomFilePath();
    const QString scenPath = withScenario ? currentCase->scenarioFilePath() : QString();

    control.clearFormulas(true, true, true, true);
    // Always reset once the file gave a case: a model read on top of the
    // previous network would mix the two.
    control.resetGraph();

    t.topologyRead = reader.readTopoAndScen(geomPath, scenPath, QString()) == 1;
    t.readMs = stage.restart();

    control.initGraph();
    t.initMs = stage.restart();

    control.loadFormulasAndConstraints(workspace);
    control.formulas.checkCycles();
    t.formulasMs = stage.restart();

    if (!scenPath.isEmpty()) {
        reader.readScenariofileByPath(TarvoReader::resultSubPath(scenPath));
        control.formulas.applyFormulas(QStringLiteral("results"), true, false, QStringList());
    }
    t.resultsMs = stage.elapsed();
}

bool openWorkspace(const QString &fileName, TarvoWorkspace &workspace, NetDataControl &control,
                   OpenWorkspaceTimes *times)
{
    OpenWorkspaceTimes local;
    OpenWorkspaceTimes &t = times ? *times : local;
    t = OpenWorkspaceTimes();

    QElapsedTimer total;
    total.start();

    if (!resolveWorkspace(fileName, workspace)) {
        t.readMs = t.totalMs = total.elapsed();
        return false;
    }
    readUserSettings(workspace);
    readWorkspaceConfig(workspace);
    control.setPath(workspace.workDir());
    const qint64 beforeModel = total.elapsed();

    readWorkspaceModel(workspace, control, &t);
    t.readMs += beforeModel;
    t.totalMs = total.elapsed();
    qDebug() << "workspace data loaded in" << t.totalMs << "ms";
    return true;
}
