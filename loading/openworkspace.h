#pragma once
// The data steps of opening a workspace: from the opened file to a complete
// model in a view's data side, without any window.  The main window runs its
// own steps (plot as central widget, panning button, docks, title, status
// bar) between these calls; the headless tools call openWorkspace, which
// runs them all in the window's order.
//
// GUI thread only.

#include <QString>
#include <QtGlobal>

class NetDataControl;
class TarvoWorkspace;

// Milliseconds spent in the stages of one opening, and whether its topology
// file could be read.
struct OpenWorkspaceTimes
{
    bool topologyRead = false; // false: the reader could not open the topology file
    qint64 readMs = 0;     // resolution, settings, configuration, topology, scenario, companions
    qint64 initMs = 0;     // initGraph
    qint64 formulasMs = 0; // formula and constraint files, cycle test
    qint64 resultsMs = 0;  // result file and the "results" formulas
    qint64 totalMs = 0;
};

// Resolves `fileName` into a workspace of its own and moves it into
// `workspace` only when the file gives a case.  False when it gives none
// ("Invalid Workspace"): `workspace` is then left exactly as it was, so what
// still shows its network goes on reading the right case.
bool resolveWorkspace(const QString &fileName, TarvoWorkspace &workspace);

// The workspace root's per-user general settings over the current ones.
void readUserSettings(const TarvoWorkspace &workspace);

// The case configuration and, unless the case has no scenario, the
// scenario configuration (its gas parameters are not kept).
void readWorkspaceConfig(TarvoWorkspace &workspace);

// Reads the workspace's network into the model of `control`, whose working
// directory is already set:
//  1. all formula and constraint tables cleared, the model reset,
//  2. topology and scenario with its companion files (JSON lines unless the
//     workspace was opened from a text-format file),
//  3. initGraph, the workspace's formulas and constraints, the cycle test,
//  4. with a scenario: the result file and the formulas of category
//     "results".
// Fills the stage times of `times` (readMs: the reading of step 2 only).
void readWorkspaceModel(TarvoWorkspace &workspace, NetDataControl &control,
                        OpenWorkspaceTimes *times = nullptr);

// The whole opening without a window: resolveWorkspace, readUserSettings,
// readWorkspaceConfig, the working directory of `control`, then
// readWorkspaceModel.  Returns false when the file gives no case: then the
// workspace, the model and `control` are untouched.
bool openWorkspace(const QString &fileName, TarvoWorkspace &workspace, NetDataControl &control,
                   OpenWorkspaceTimes *times = nullptr);
