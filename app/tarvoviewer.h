#pragma once

// The main window of the viewer. It owns the main network model, the main
// view on it and the workspace, carries the menus and the status bar with the
// About button, and opens a workspace from the Open dialog, a drop or the
// command line. After every opening it creates the docks that are missing,
// hands them the new workspace and wires them (setupDocks).

#include "loading/openworkspace.h"
#include "loading/tarvoworkspace.h"
#include "model/netdata.h"
#include "plot/netviscontrol.h"
#include "plot/plotsettings.h"
#include "services/fileaccess.h"

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QDragEnterEvent;
class QDropEvent;
class QMenu;
class QMessageBox;
class QPoint;
class TarvoEleInfoWidget;
class TarvoNetLayersEditor;
class TarvoNetObjectCats;
class TarvoPropViewer;
class TarvoSearch;
class TarvoStackedWidget;
class TarvoVecTable;
class viewFuncDialog;
class Ui_TarvoViewer;

class TarvoViewer : public QMainWindow
{
    Q_OBJECT

public:
    explicit TarvoViewer(QWidget *parent = nullptr);
    ~TarvoViewer() override;

    // The whole road of opening `fileName` (or applying it as the style
    // sheet when it ends with ".qss"). Never throws: an opening that ends in
    // an exception is logged as critical and told like a refused one (the
    // status bar, one box naming the file). Refused, with a log line, while
    // another opening runs.
    void openFile(QString fileName);
    // The data steps of an opening: the network read and completed by
    // openFile takes the place of the shown one, and the case's plot
    // settings (as openFile read them before; read now without such a
    // reading).
    void loadWorkspaceData();
    // Creates the missing docks, hands them the workspace's files and wires
    // them; run after every successful opening.  The files openFile read
    // before are applied from memory; without such a reading they are read
    // now.
    void setupDocks();

    // The docks' factories: each creates its dock with the window as
    // parent, places it, makes its connections and returns it.
    viewFuncDialog *createViewFuncDialog();
    TarvoPropViewer *createPropViewerDock();
    TarvoEleInfoWidget *createEleInfoDock();
    TarvoNetLayersEditor *createLayersEditorDock();
    TarvoNetObjectCats *createObjectCatsDock();
    TarvoSearch *createSearchDock();

    // The connections of the main plot made at every opening: the list of
    // characteristic windows' requests, the picker's element actions, its
    // picks into the current element and the current element into its
    // marker (the last three once).
    void connectPlotSignals();

    // The first widget of dockList whose type is T, or null; for the value
    // table, the first top-level widget of that type.
    template <typename T>
    T *findWidget() const
    {
        for (QWidget *w : dockList) {
            if (auto *found = qobject_cast<T *>(w))
                return found;
        }
        return nullptr;
    }

    // The file the command line asks to open: its second entry, "" when
    // there is none.
    static QString commandLineFile(const QStringList &arguments);
    // Where the Open dialog starts: the example scenario below the
    // application's directory, else its example folder, else the directory.
    static QString openStartLocation(const QString &applicationDir);
    // The title after an opening of `workspace`.
    static QString workspaceTitle(const TarvoWorkspace &workspace);
    // The warning after the window was built about the user files that are
    // there but could not be read, or whose lines could not all be used:
    // each file with why.  "" when there is none.
    static QString userFilesWarning(const std::vector<UnreadableFile> &unreadable,
                                    const std::vector<UnusableFileLines> &unusable);

    // Set while an opening runs.
    bool isOpening() const { return m_opening; }

    // A new window of the assembled sub-network `name`, whose picks and
    // element actions act as if made in the main plot; shown and activated.
    void openSubnetView(QString name);
    // The base window's popup menu with the docks' entries under "Dock
    // Widgets" and the tool bars' (texts ending in " Actions") under
    // "Toolbars", each sorted by code units.
    QMenu *createPopupMenu() override;
    // Regroups a popup menu as createPopupMenu describes; separators go.
    static void sortPopupMenu(QMenu *menu);


private:
    // Collects the user files (style sheet, attribute catalogue, templates,
    // favourites, general settings ...) that are there but cannot be read
    // while the window is built, for one warning at its end.
    std::unique_ptr<UnreadableFilesRecorder> m_startFiles;
    Ui_TarvoViewer *ui;

public:
    NetData netData;                          // the network of the main plot
    NetVisControl netVis;                     // the main view; owns the plot until it is placed
    TarvoWorkspace workspace;                 // its current case is the empty case until an opening
    QList<QWidget *> dockList;                // docks and dialogs made so far; owned by Qt parents
    TarvoStackedWidget *charWindowList = nullptr; // list of characteristic windows, made at the first opening

    // Shows a built About box; by default runs it modally. Tests replace it
    // to look at the box without blocking.
    std::function<void(QMessageBox *box)> aboutRunner;
    // Runs the shared context menu at a global position; by default
    // QMenu::exec. Tests replace it to read the menu without blocking.
    std::function<void(QMenu *menu, const QPoint &globalPos)> contextMenuRunner;

    // The shared context menu of the value table, the layers list and the
    // search dock, without parent (the caller owns it): the main view's
    // "View Properties", "Open Characteristics" when the current element
    // has characteristics, a separator, "Zoom and Center".
    QMenu *buildCustomContextMenu();

public slots:
    // Raises the open value table, or opens one on the main model and
    // wires it to the docks that exist.
    void on_actionElement_Table_triggered();
    // The shared context menu at the mouse cursor.
    void customContextMenu();

signals:
    void currentEleChanged(QString element);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

public slots:
    // Opens the characteristics of the element (the list's request).
    void openCharacteristicsOf(QString elename);
    // The picker's element actions: Show opens the sub-network's window,
    // ShowInfo shows a sub-network's information text, "open
    // characteristics" opens them.
    void elementAction(QString elename, NetPicker::EleAction action);

private slots:
    void on_actionMetadataTable_triggered();
    void on_actionAboutTarvo_triggered();
    void on_actionExit_triggered();
    void on_actionOpen_triggered();

private:
    // openFile's steps after the style-sheet test.
    void openWorkspaceFile(const QString &fileName);
    // An opening of `fileName` that ended in an exception, `why` in words:
    // "Invalid Workspace" in the status bar (not for a style sheet) and one
    // critical box.
    void tellStoppedOpening(const QString &fileName, bool styleSheet, const QString &why);
    // A style sheet file opened or dropped: applied when it can be read,
    // else told, and the style sheet in use stays.
    void applyStyleSheetFile(const QString &fileName);
    // The View menu's actions: those of the window's popup menu.
    void rebuildViewMenu();

    // Handlers of the current element and of the picker's element actions.
    // The property viewer shows the element of that name.
    void showPropsOfElement(QString eleName);
    // Only for EditProperties: the property viewer is shown and shows it.
    void showPropsOnAction(QString eleName, NetPicker::EleAction eleAction);
    // The element information shows the sub-network record of that name,
    // else the element of that name, else stays as it is.
    void showEleInfoOf(QString eleName);
    // After a search: a redraw only while the plot styles search results.
    void redrawAfterSearch();
    // The layers editor's property becomes the plot's layer property; the
    // plot is redrawn without its hidden elements.
    void applyLayerVisibility();
    // The selection outlines again, after the layers editor selected.
    void redrawSelection();
    // The Configure Draw dialog's handlers: the plot's colour bar is rebuilt;
    // the plot is redrawn as the dialog's flags ask, which are then cleared.
    void refreshColorScale();
    // Cancels the Configure Draw dialog's range task and waits for it.
    void stopRangeTask();
    void checkColorRangeAndRedraw(viewFuncDialog *dialog);
    // Gives a value table the main plot's settings, the categories and the
    // search dock as they are now, and wires it (once).
    void wireValueTable(TarvoVecTable *table);
    // After an opening: every open sub-network window shows the new
    // network, or closes where the new network has no such sub-network.
    void showNewNetworkInSubnetWindows();
    // The status line when no element has a value of the colour property
    // (after the last apply of the Configure Draw dialog); "" otherwise.
    QString colorValuesNote() const;

    // The files of the case an opening reads besides its network, read
    // before the network on screen is replaced and applied from memory
    // after it: the plot settings (read over a copy of the main plot's),
    // the view settings, the categories and the table of sub-network SVG
    // files.
    struct CaseFiles
    {
        PlotSettings plotSettings;
        bool plotSettingsThere = false;
        TextFileLines viewSettings; // its path empty when there is no such file
        TextFileLines categories;   // its path empty when there is no such file
        TextFileLines svgSymbols;
        std::vector<UnreadableFile> unreadable; // those that are there but could not be read
        std::vector<UnusableFileLines> unusable; // their lines and values that could not be used
    };
    // Reads the case files of `w` into `files`.
    void readCaseFiles(const TarvoWorkspace &w, CaseFiles &files);

    bool m_opening = false;
    // The reading of the opening under way, until loadWorkspaceData moves
    // it in; the lines its readers could not use, per file.
    std::unique_ptr<NetworkReading> m_reading;
    // Its case files, until setupDocks has applied them.
    std::unique_ptr<CaseFiles> m_caseFiles;
    std::vector<TarvoReader::UnusableLines> m_unusable;
    std::vector<UnreadableFile> m_unreadable; // files of the last opening that could not be read
    int m_removedByCheck = 0; // elements the last opening's network check removed
};

template <>
TarvoVecTable *TarvoViewer::findWidget<TarvoVecTable>() const;
