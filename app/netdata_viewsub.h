#pragma once
// A window that shows one assembled sub-network of the main network on its
// own: the sub-network's elements are copied out of the main model into a
// model of the window, drawn by a view of its own under a copy of the main
// plot's settings, with a small tool bar for the label mode, the axis ratio,
// the full view and a grid.
//
// The window's Qt parent is the main plot widget (it is a separate
// top-level window that the main plot owns); it deletes itself when closed.
// Every entry reached from a signal lets no exception out.

#include "model/netdata.h"

#include <QMainWindow>
#include <QSize>
#include <QString>

#include <memory>

class NetPicker;
class NetVisControl;
class QAction;
class QActionGroup;
class QCheckBox;
class QCloseEvent;
class QShowEvent;
class QToolBar;
class QToolButton;
class Ui_NetData_viewSub;

// Copies into `out` the elements of the sub-network `name` of `main`: every
// edge whose name, "node1" or "node2" begins with name + "|" (without regard
// to case) with both its end nodes, every node whose name begins so (also
// one that no edge ends at, such as a drive), and every assembled
// sub-network whose name begins so.  Text boxes are not copied; node names that `main` does
// not hold are skipped.  Properties are written over those `out` holds.
void collectSubnetElements(const NetData &main, const QString &name, NetData &out);

class NetData_viewSub : public QMainWindow
{
    Q_OBJECT

public:
    // The size every new window starts with: 400 x 300 at program start,
    // then the size of the last window closed.
    static QSize subnetWindowSize;

    NetData_viewSub(QString name, NetVisControl *mainView);
    ~NetData_viewSub() override;

    // The own view's picker; the main window forwards its signals.
    NetPicker *picker();

    // Collects the elements again and redraws them (the settings are not
    // copied again).  No item of the window triggers it.
    void on_actionUpdatePlot();

    // The main window opened another network: the window shows the new
    // network's elements under its own settings, coloured on the colour
    // range the new network's values give (the main plot's, as at the
    // window's opening).  Closes the window, and returns false, when the new
    // network has no sub-network of the window's name.
    bool showNewNetwork();

    // The tool bar's entries, connected by setupToolbar (the form has no
    // such objects).
    // A non-empty state becomes the label mode; an empty one advances it.
    void on_actionConfigure_View_triggered(QString state = QString());
    void on_actionShow_Grid_toggled(int isOn = 0);
    void on_actionReset_View_to_Full_Size_triggered();
    // Checked: independent axes; unchecked: the ratio is kept.
    void on_actionToggle_Independency_of_Axes_toggled(bool arg1 = false);

    // --- parts, read by tests -------------------------------------------------
    QString subnet() const { return subnetName; }
    NetVisControl *ownView() const { return m_ownView.get(); }
    const NetData &ownModel() const { return ownNetData; }
    QToolBar *toolBar() const { return m_toolBar; }
    QToolButton *labelModeButton() const { return m_labelModeButton; }
    QActionGroup *labelModeGroup() const { return m_labelModeGroup; }
    QAction *axesAction() const { return m_axesAction; }
    QAction *fullSizeAction() const { return m_fullSizeAction; }
    QCheckBox *gridBox() const { return m_gridBox; }

protected:
    // The first showing fits the view to the window's real canvas.
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setupToolbar();
    void setupNet();
    // Redraws after the label mode changed.
    void relabel();
    // The colour range of the own settings from the main view's model.
    void takeColorRange();

    Ui_NetData_viewSub *ui;
    QString subnetName;
    NetVisControl *mainView;
    NetData ownNetData;
    std::unique_ptr<NetVisControl> m_ownView;

    QToolBar *m_toolBar = nullptr;
    QActionGroup *m_labelModeGroup = nullptr;
    QToolButton *m_labelModeButton = nullptr;
    QAction *m_selectedPropertiesAction = nullptr;
    QAction *m_nameOnlyAction = nullptr;
    QAction *m_noLabelAction = nullptr;
    QAction *m_axesAction = nullptr;
    QAction *m_fullSizeAction = nullptr;
    QCheckBox *m_gridBox = nullptr;
    bool m_shownOnce = false;
};
