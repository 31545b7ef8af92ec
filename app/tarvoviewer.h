#pragma once

// The main window of the viewer. It owns the main network model and the
// workspace, carries the menus and the status bar, and opens the file named
// on the command line.

#include "model/netdata.h"
#include "loading/tarvoworkspace.h"

#include <QList>
#include <QMainWindow>

class Ui_TarvoViewer;

class TarvoViewer : public QMainWindow
{
    Q_OBJECT

public:
    explicit TarvoViewer(QWidget *parent = nullptr);
    ~TarvoViewer() override;

    // Opens a geometry or scenario file (or applies a style sheet).
    void openFile(const QString &fileName);

private:
    Ui_TarvoViewer *ui;
    NetData netData;              // the network of the main plot
    TarvoWorkspace workspace;     // empty until a file is opened
    QList<QWidget *> dockList;    // docks and dialogs made so far; owned by Qt parents
};
