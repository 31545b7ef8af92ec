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

bool openWorkspace(const QString &fileName, TarvoWorkspace &workspace, NetDataControl &control,
                   OpenWorkspaceTimes *times)
{
    OpenWorkspaceTimes local;
    OpenWorkspaceTimes &t = times ? *times : local;
    t = OpenWorkspaceTimes();

    QElapsedTimer total;
    total.start();

    workspace = TarvoWorkspace::fromScenFile(fileName);
    TarvoCase *currentCase = workspace.currentCase;
    if (!currentCase || currentCase == TarvoWorkspace::emptyCase()) {
        t.readMs = t.totalMs = total.elapsed();
        return false;
    }

    tarvoGeneralProps::load(workspace.root(), QString());

    currentCase->readCaseConfig();
    const bool withScenario = !currentCase->hasNoScenario();
    if (withScenario) {
        TarvoGasParams gasParams;
        currentCase->readScenarioConfig(gasParams);
    }

    control.setPath(workspace.workDir());

    TarvoReader reader(control.netData, nullptr, nullptr, true, false, !workspace.textFormat, true);
    const QString geomPath = currentCase->geomFilePath();
    const QString scenPath = withScenario ? currentCase->scenarioFilePath() : QString();

    control.clearFormulas(true, true, true, true);
    // Always reset once the file gave a case: a model read on top of the
    // previous network would mix the two.
    control.resetGraph();

    t.topologyRead = reader.readTopoAndScen(geomPath, scenPath, QString()) == 1;
    t.readMs = total.elapsed();

    QElapsedTimer stage;
    stage.start();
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
    t.totalMs = total.elapsed();
    qDebug() << "workspace data loaded in" << t.totalMs << "ms";
    return true;
}
