#include "services/startup.h"
#include "tarvoviewer.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    ensureStandardStreamsOpen();
    QApplication app(argc, argv);
    startupCrashCheck();
    // The window is built (and shown) by its constructor; it is destroyed
    // before the application object when the event loop has returned.
    TarvoViewer viewer;
    return app.exec();
}
