#pragma once
// The data steps of opening a workspace: from the opened file to a complete
// model in a view's data side, without any window.  The main window runs its
// own steps (plot as central widget, panning button, docks, title, status
// bar) between these calls; the headless tools call openWorkspace, which
// runs them all in the window's order.
//
// GUI thread only.

#include "model/netdata.h"
#include "services/fileaccess.h"
#include "tarvoreader.h"
#include "tarvoworkspace.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <vector>

class NetDataControl;

// Milliseconds spent in the stages of one opening, and whether its topology
// file could be read.
struct OpenWorkspaceTimes
{
    bool topologyRead = false; // false: the topology file could not be read or gave no element
    QString failure;       // why the opening failed, in words naming the file; "" when it did not
    QString topologyFile;  // the topology file the reading tried
    std::vector<TarvoReader::UnusableLines> unusable; // lines the readers could not use, per file
    std::vector<UnreadableFile> unreadable; // files that are there but could not be read
    int removedByCheck = 0; // elements the network check and repair removed
    qint64 readMs = 0;     // resolution, settings, configuration, topology, scenario, companions
    qint64 initMs = 0;     // initGraph
    qint64 formulasMs = 0; // formula and constraint files, cycle test
    qint64 resultsMs = 0;  // result file and the "results" formulas
    qint64 totalMs = 0;
};

// Resolves `fileName` into a workspace of its own and moves it into
// `workspace` only when the file gives a case.  False when it gives none
// ("Invalid Workspace"): `workspace` is then left exactly as it was, so what
// still shows its network goes on reading the right case, and `refusal`
// (when given) says why in words naming the file.
bool resolveWorkspace(const QString &fileName, TarvoWorkspace &workspace, QString *refusal = nullptr);

// The workspace root's per-user general settings over the current ones.
void readUserSettings(const TarvoWorkspace &workspace);

// The case configuration and, unless the case has no scenario, the
// scenario configuration (its gas parameters are not kept).
void readWorkspaceConfig(TarvoWorkspace &workspace);

// One opening read into objects of its own, before anything on screen
// changes: the resolved workspace with its configuration, and the topology
// and scenario (with its companion files) in a model of its own.
struct NetworkReading
{
    TarvoWorkspace workspace;
    NetData model;
    QString topologyFile; // the file the topology was read from
    bool usable = false;  // the topology was read and gave at least one element
    QString failure;      // when not usable or no case: why, in words naming the file
    std::vector<TarvoReader::UnusableLines> unusable;
    std::vector<UnreadableFile> unreadable; // files that are there but could not be read
    qint64 readMs = 0;

    // Filled by completeNetwork: the model completed on a data side of its
    // own, which holds its formula and constraint records, and what the
    // completion asked of a view, told to the view that shows it.
    std::unique_ptr<NetDataControl> completed;
    int removedByCheck = 0;
    QStringList inserted;        // elements the sub-network expansion inserted, in order
    bool subnetUpdate = false;   // the formulas asked for a sub-network update
    bool fullSubnetUpdate = false;
    qint64 initMs = 0;
    qint64 formulasMs = 0;
    qint64 resultsMs = 0;

    NetworkReading();
    ~NetworkReading();
};

// Resolves `fileName`, reads the per-user settings of its root, its
// configuration, topology and scenario into `reading`.  False when the file
// gives no case ("Invalid Workspace"; `reading.failure` says why).  When the
// reading is not usable the whole store of general settings is as it was
// before (values, categories, types, defaults, allowed values; keys the new
// root's file added are gone).
bool readNetwork(const QString &fileName, NetworkReading &reading);

// Completes a usable reading without touching any view: on a data side of
// its own, in the reading's working directory, the sub-network expansion
// (its template files), the formulas of category "all", the network check
// and repair, the formula and constraint files, the cycle test and, with a
// scenario, the result file and the formulas of category "results".  Every
// file of the network is read here, so that installing it reads none.  The
// files that could not be read and the lines that could not be used join
// the reading's.  Nothing for a reading that is not usable or is complete.
void completeNetwork(NetworkReading &reading);

// Moves a usable reading into `workspace` and the model of `control`, whose
// working directory is already set; completes it first when it is not yet
// (completeNetwork).  The formula and constraint tables are cleared and the
// view reset, the completed model takes the place of the shown one with its
// formula and constraint records, and the view draws it (drawGraph), told
// of the elements the expansion inserted and of the sub-network update the
// formulas asked for.  Reads no file of the network.  Fills the stage
// times, the unusable lines, the unreadable files and the elements the
// network check removed of `times`.
void installNetwork(NetworkReading &reading, TarvoWorkspace &workspace, NetDataControl &control,
                    OpenWorkspaceTimes *times = nullptr);

// Adds the values of settings files refused unread of `from` (a recorder's
// unusable lines) to the unusable lines `to`: each value is told once, also
// when its file was read twice.
void addRefusedValues(std::vector<TarvoReader::UnusableLines> &to, const std::vector<UnusableFileLines> &from);

// Appends to `to` the files of `from` it does not list yet.
void addUnreadable(std::vector<UnreadableFile> &to, const std::vector<UnreadableFile> &from);

// The text of the one warning after an opening whose readers skipped lines
// or found files they could not read, or whose network check removed
// elements: each unreadable file with the reason, each file with its count
// of skipped lines, the count of removed elements and where the log is.
// "" when there is none of these.
QString unusableLinesWarning(const std::vector<TarvoReader::UnusableLines> &unusable,
                             const std::vector<UnreadableFile> &unreadable = {}, int removedByCheck = 0);

// The whole opening without a window: resolveWorkspace, readUserSettings,
// readWorkspaceConfig, completeNetwork, the working directory of `control`,
// then installNetwork.  Returns false when the file gives no case: then the
// workspace, the model and `control` are untouched and times->failure says
// why.  A topology that cannot
// be read or gives no element also leaves them untouched; times->topologyRead
// is then false and times->failure says why.
bool openWorkspace(const QString &fileName, TarvoWorkspace &workspace, NetDataControl &control,
                   OpenWorkspaceTimes *times = nullptr);
