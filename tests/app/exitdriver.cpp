// Starts as the viewer does (standard streams on the log file), builds the
// main window, writes one line to the log and chooses File > Exit, so that
// tst_tarvoviewer can watch from outside how the process ends.

#include "app/tarvoviewer.h"
#include "services/startup.h"

#include <QAction>
#include <QApplication>
#include <QDebug>

int main(int argc, char *argv[])
{
    ensureStandardStreamsOpen();
    QApplication app(argc, argv);
    startupCrashCheck();
    TarvoViewer viewer;
    qInfo("exit driver: the last line before Exit");
    auto *exitAction = viewer.findChild<QAction *>(QStringLiteral("actionExit"));
    if (exitAction)
        exitAction->trigger();
    // Reached only when Exit did not end the process.
    qInfo("exit driver: still running after Exit");
    return 3;
}
