#pragma once
// The data half of one network view: binds a model to its formulas,
// constraints and sub-network assembler, and knows the view's working
// directory.
//
// GUI thread only.

#include "formulas.h"

#include <QString>

class NetData;
class SubAssembler;
class TarvoWorkspace;

class NetDataControl
{
public:
    // Stores the model (not owned; must outlive the control) and the working
    // directory, and creates the assembler.
    NetDataControl(NetData *netData, const QString &path);
    virtual ~NetDataControl();

    NetDataControl(const NetDataControl &) = delete;
    NetDataControl &operator=(const NetDataControl &) = delete;

    // Replaces the working directory (the assembler sees the new one).
    virtual void setPath(const QString &path);
    // Completes a freshly read model: sub-network expansion, formulas of
    // category "all", network check and repair (removedByCheck tells how
    // many elements the repair removed).
    virtual void initGraph();
    // Empties the model's four containers.
    virtual void resetGraph();
    // Shows a model completed elsewhere (initGraph's data half done on
    // another control); nothing here, a view draws it.
    virtual void drawGraph() {}
    // Takes over the formula and constraint records of `other`, whose model
    // this control's model was swapped with, and their file names.
    void takeFormulasOf(NetDataControl &other);

    // The working directory.
    QString path() const;

    // Reads the workspace's and the topology's formula files (each applied
    // with category "all" when it read without fault) and the scenario's
    // constraint file.
    void loadFormulasAndConstraints(TarvoWorkspace &workspace);

    // Empties the selected record maps; dependencies and paths stay.
    void clearFormulas(bool fileFormulasFlag, bool fileConstraintsFlag,
                       bool templateFormulasFlag, bool templateConstraintsFlag);

    // The topology's formula file of a geometry file: a trailing ".geom",
    // else ".net", replaced by ".formulas" (case respected); any other name
    // gets ".formulas" appended.
    static QString topologyFormulaPath(const QString &geomFilePath);

    NetData *netData;
    QString workPath;
    Formulas formulas;
    Constraints constraints;
    SubAssembler *subAssembler;
    int removedByCheck = 0; // elements the last initGraph's network repair removed
};
