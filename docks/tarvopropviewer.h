#pragma once
// The property viewer: a dock that shows every property of one element as a
// tree of property groups ("favorites", "scenario", "geometry", "results",
// "extra"), with the value in the display unit and that unit, and copies
// selected cells to the clipboard.  The main window hands it the current
// element; a hidden dock ignores that, so it costs nothing while closed.

#include <QDockWidget>
#include <QString>

class element;
class Ui_TarvoPropViewer;

class TarvoPropViewer : public QDockWidget
{
    Q_OBJECT

public:
    explicit TarvoPropViewer(QWidget *parent = nullptr);
    ~TarvoPropViewer() override;

public slots:
    // Fills the tree with the element's properties; a null element clears
    // it.  Does nothing while the dock is hidden.
    void showCurrentEleContents(const element *ele);
    // Copies the selected cells: per group, cells of one row separated by a
    // tab, rows by a line feed; the groups in the code-unit order of their
    // names, each ended by a line feed.
    void on_actionCopy_triggered();
    // After an opening the element shown belongs to a discarded model: when
    // the dock shows one, it is cleared as for a null element, also while
    // the dock is hidden.
    void forgetElement();

private:
    Ui_TarvoPropViewer *ui;
    QString eleName; // the element shown; empty at the start
};
