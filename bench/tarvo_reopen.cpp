// Opens one workspace file again and again in one main window (offscreen)
// and prints the memory after each tenth opening, so that what an opening
// leaves behind shows as growth: resident set, heap in use and the number
// of characteristic-window lists the window holds.
//
// With --alternate SMALL each run opens FILE and then SMALL, and the memory
// is printed after every pair, once the given-up models are freed: resident
// set, the resident set after the allocator has returned its free pages
// (malloc_trim; without it the allocator may keep them for the next model)
// and heap in use.  After a large and a small network the memory should come
// back to the level of the first pair.
//
// With --times every opening prints the time its openFile took, then the
// resident set and heap in use ("opening I open_ms T rss_mb R heap_mb H"):
// the openings after the first are the user's road of opening a network
// while another is shown, whose discarding falls into that opening.
//
//   tarvo_reopen [--runs N] [--times] [--alternate SMALL] FILE

#include "app/tarvoviewer.h"
#include "benchsupport.h"
#include "charact/tarvostackedwidget.h"
#include "model/modeldisposal.h"

#include <QApplication>
#include <QElapsedTimer>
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
    const bool times = args.removeAll(QStringLiteral("--times")) > 0;
    QString small;
    const int alt = args.indexOf(QStringLiteral("--alternate"));
    if (alt >= 0 && alt + 1 < args.size()) {
        small = args.at(alt + 1);
        args.erase(args.begin() + alt, args.begin() + alt + 2);
    }
    if (args.size() != 1 || runs < 1) {
        std::fprintf(stderr, "usage: tarvo_reopen [--runs N] [--times] [--alternate SMALL] FILE\n");
        return 1;
    }
    const QString file = args.first();

    TarvoViewer window;
    if (!small.isEmpty()) {
        for (int i = 1; i <= runs; ++i) {
            window.openFile(file);
            QCoreApplication::processEvents();
            window.openFile(small);
            QCoreApplication::processEvents();
            ModelDisposal::waitUntilFreed();
            const double rss = bench::rssMb();
            malloc_trim(0);
            std::printf("pairs %d rss_mb %.1f trimmed_rss_mb %.1f heap_mb %.1f\n", i, rss, bench::rssMb(),
                        bench::heapInUseMb());
            std::fflush(stdout);
        }
        return 0;
    }
    for (int i = 1; i <= runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        window.openFile(file);
        if (times)
            std::printf("opening %d open_ms %.1f rss_mb %.1f heap_mb %.1f\n", i,
                        double(timer.nsecsElapsed()) / 1e6, bench::rssMb(), bench::heapInUseMb());
        QCoreApplication::processEvents();
        if (i == 1 || i % 10 == 0 || i == runs)
            std::printf("openings %d rss_mb %.1f heap_mb %.1f char_window_lists %d\n", i, bench::rssMb(),
                        bench::heapInUseMb(), int(window.findChildren<TarvoStackedWidget *>().size()));
    }
    return 0;
}
