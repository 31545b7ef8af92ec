#pragma once
// The data steps of opening a workspace: from the opened file to a complete
// model in a view's data side, without any window.  The main window runs its
// own steps (plot as central widget, panning button, docks, title, status
// bar) around this one call; the headless load tool calls it alone.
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

// Resolves `fileName` into `workspace` (replacing it) and, when the file
// gives a case, reads everything into the model of `control`:
//  1. the workspace root's per-user general settings over the current ones,
//  2. the case configuration and, unless the case has no scenario, the
//     scenario configuration,
//  3. the working directory of `control`,
//  4. all formula and constraint tables cleared, the model reset,
//  5. topology and scenario with its companion files (JSON lines unless the
//     workspace was opened from a text-format file),
//  6. initGraph, the workspace's formulas and constraints, the cycle test,
//  7. with a scenario: the result file and the formulas of category
//     "results".
// Returns false when the file gives no case ("Invalid Workspace"): then the
// workspace is the invalid one, and the model and `control` are untouched.
bool openWorkspace(const QString &fileName, TarvoWorkspace &workspace, NetDataControl &control,
                   OpenWorkspaceTimes *times = nullptr);
