#include "netdatacontrol.h"

#include "netcheck.h"
#include "model/netdata.h"
#include "subassembler.h"
#include "tarvocase.h"
#include "services/tarvomsg.h"
#include "tarvoworkspace.h"

#include <QDebug>
#include <QFile>

NetDataControl::NetDataControl(NetData *netData, const QString &path)
    : netData(netData), workPath(path), formulas(netData), constraints(), subAssembler(nullptr)
{
    subAssembler = new SubAssembler(netData, &formulas, &constraints, &workPath);
}

NetDataControl::~NetDataControl()
{
    qDebug() << "~NetDataControl";
    delete subAssembler;
    subAssembler = nullptr;
}

void NetDataControl::setPath(const QString &path)
{
    workPath = path;
}

QString NetDataControl::path() const
{
    return workPath;
}

void NetDataControl::initGraph()
{
    subAssembler->createElesOfAssembledSubnets(true);
    formulas.applyFormulas(QStringLiteral("all"), true, false, QStringList());
    checkNetData(*netData);
    repairNetData(*netData, &removedByCheck);
}

void NetDataControl::resetGraph()
{
    netData->clear();
}

void NetDataControl::takeFormulasOf(NetDataControl &other)
{
    formulas.fileFormulas = std::move(other.formulas.fileFormulas);
    formulas.templateFormulas = std::move(other.formulas.templateFormulas);
    formulas.topologyFormulaFile = other.formulas.topologyFormulaFile;
    formulas.workspaceFormulaFile = other.formulas.workspaceFormulaFile;
    formulas.dependencies = std::move(other.formulas.dependencies);
    formulas.scannedFormulaCount = other.formulas.scannedFormulaCount;
    constraints.fileConstraints = std::move(other.constraints.fileConstraints);
    constraints.templateConstraints = std::move(other.constraints.templateConstraints);
    constraints.constraintFile = other.constraints.constraintFile;
    other.formulas.fileFormulas.clear();
    other.formulas.templateFormulas.clear();
    other.formulas.dependencies.clear();
    other.formulas.scannedFormulaCount = 0;
    other.constraints.fileConstraints.clear();
    other.constraints.templateConstraints.clear();
}

QString NetDataControl::topologyFormulaPath(const QString &geomFilePath)
{
    QString base = geomFilePath;
    if (base.endsWith(QLatin1String(".geom")))
        base.chop(5);
    else if (base.endsWith(QLatin1String(".net")))
        base.chop(4);
    return base + QStringLiteral(".formulas");
}

void NetDataControl::loadFormulasAndConstraints(TarvoWorkspace &workspace)
{
    formulas.fileFormulas.clear();
    constraints.fileConstraints.clear();

    TarvoCase *currentCase = workspace.currentCase;

    formulas.workspaceFormulaFile = workspace.root() + QStringLiteral("/workspace.formulas");
    if (QFile::exists(formulas.workspaceFormulaFile)) {
        if (Formulas::readFormulasFile(false, &formulas.fileFormulas, formulas.workspaceFormulaFile,
                                       QString(), QString(), nullptr) == 0) {
            formulas.applyFormulas(QStringLiteral("all"), true, false, QStringList());
            TarvoMsg::console(QStringLiteral("\nWorkspace formulas read and applied!\n"));
        }
    }

    formulas.topologyFormulaFile =
        topologyFormulaPath(currentCase ? currentCase->geomFilePath() : QString());
    if (QFile::exists(formulas.topologyFormulaFile)) {
        if (Formulas::readFormulasFile(false, &formulas.fileFormulas, formulas.topologyFormulaFile,
                                       QString(), QString(), nullptr) == 0) {
            formulas.applyFormulas(QStringLiteral("all"), true, false, QStringList());
            TarvoMsg::console(QStringLiteral("\nTopology formulas read and applied!\n"));
        }
    }

    formulas.clearDependencies();

    constraints.constraintFile = (currentCase ? currentCase->scenarioDir() : QString())
                                 + QStringLiteral("/new_constraints.csv");
    if (QFile::exists(constraints.constraintFile)) {
        Formulas::readFormulasFile(true, &constraints.fileConstraints, constraints.constraintFile,
                                   QString(), QString(), nullptr);
        TarvoMsg::console(QStringLiteral("\nGeneral constraints read!\n"));
    }
}

void NetDataControl::clearFormulas(bool fileFormulasFlag, bool fileConstraintsFlag,
                                   bool templateFormulasFlag, bool templateConstraintsFlag)
{
    if (fileFormulasFlag)
        formulas.fileFormulas.clear();
    if (fileConstraintsFlag)
        constraints.fileConstraints.clear();
    if (templateFormulasFlag)
        formulas.templateFormulas.clear();
    if (templateConstraintsFlag)
        constraints.templateConstraints.clear();
}
