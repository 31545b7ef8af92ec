// Opens one workspace file again and again in one main window (offscreen)
// and prints the memory after each tenth opening, so that what an opening
// leaves behind shows as growth: resident set, heap in use and the number
// of characteristic-window lists the window holds.
//
//   tarvo_reopen [--runs N] FILE

#include "app/tarvoviewer.h"
#include "benchsupport.h"
#include "charact/tarvostackedwidget.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("TARVO_BATCH", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(bench::quietHandler);

    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    int runs = 30;
    const int at = args.indexOf(QStringLiteral("--runs"));
    if (at >= 0 && at + 1 < args.size()) {
        runs = args.at(at + 1).toInt();
        args.erase(args.begin() + at, args.begin() + at + 2);
    }
    if (args.size() != 1 || runs < 1) {
        std::fprintf(stderr, "usage: tarvo_reopen [--runs N] FILE\n");
        return 1;
    }
    const QString file = args.first();

    TarvoViewer window;
    for (int i = 1; i <= runs; ++i) {
        window.openFile(file);
        QCoreApplication::processEvents();
        if (i == 1 || i % 10 == 0 || i == runs)
            std::printf("openings %d rss_mb %.1f heap_mb %.1f char_window_lists %d\n", i, bench::rssMb(),
                        bench::heapInUseMb(), int(window.findChildren<TarvoStackedWidget *>().size()));
    }
    return 0;
}
