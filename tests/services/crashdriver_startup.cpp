// Runs the start-up of the viewer (without its main window) and then ends
// the way the first argument asks, so that tst_startup can watch the log
// file, the crash marker and the notice of the next start from outside.
//
// Before the streams are redirected, the driver reports on its own standard
// output what the start-up showed: "NOTICE-TITLE:", "NOTICE-TEXT:" (line
// breaks written as \n) for the crash notice, which it closes itself, and
// "OPEN-URL:" for the request to open the crash log, which it captures so
// that no desktop program is started.
//
// A crash mode with the suffix "-in-report" ("segv-in-report", ...) also makes
// the crash report itself fault once it has begun.
//
// The mode "pointer" reports, as "POINTER:", the warning an opening with a
// skipped line would show (it names the log, or says there is none), and,
// as "LOG-PROBLEM:", why the log cannot be written ("" when it can).
//
// The mode "wait" logs a long line, then waits for a line on its standard
// input (the test starts a second viewer meanwhile) and logs two more.
//
// The mode "full-log LIMIT FILE" runs under a file size limit of LIMIT bytes
// (SIGXFSZ ignored, so a write past it fails as on a full disk), opens the
// workspace FILE without a window as the viewer does, lets the event loop run
// once and reports, on the standard output it was started with, "WARNING:"
// (the warning after the opening), "LOG-STOPPED:" (1 or 0) and
// "LOG-PROBLEM:".

#include "loading/netdatacontrol.h"
#include "loading/openworkspace.h"
#include "loading/tarvoworkspace.h"
#include "model/netdata.h"
#include "services/tarvogeneralprops.h"
#include "services/platform/platformapi.h"
#include "services/startup.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <thread>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Where reports go: standard output as the driver was started (in the
// mode "full-log" a copy of it kept before the start-up).
int g_reportFd = -1;

void report(const char *tag, QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    if (g_reportFd >= 0) {
        const QByteArray line = QByteArray(tag) + text.toUtf8() + '\n';
        (void)!::write(g_reportFd, line.constData(), size_t(line.size()));
        return;
    }
    std::printf("%s%s\n", tag, text.toUtf8().constData());
    std::fflush(stdout);
}

// Opens `file` as the viewer does, without a window, and reports the warning
// after the opening and the state of the log.
void openUnderFullLog(const QString &file)
{
    tarvoGeneralProps::load(QString(), QString());
    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    OpenWorkspaceTimes times;
    openWorkspace(file, workspace, control, &times);
    QCoreApplication::processEvents();
    report("WARNING:", unusableLinesWarning(times.unusable, times.unreadable, times.removedByCheck));
    report("LOG-STOPPED:", logWritingStopped() ? QStringLiteral("1") : QStringLiteral("0"));
    report("LOG-PROBLEM:", logFileProblem());
}

class UrlCatcher : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl &url) { report("OPEN-URL:", url.toString()); }
};

__attribute__((noinline)) void crashWithSegv()
{
    volatile int *volatile p = nullptr;
    *p = 42;
}

volatile int g_sink = 0;

__attribute__((noinline)) void crashWithFpe()
{
    volatile int zero = 0;
    volatile int one = 1;
    g_sink = one / zero; // integer division traps on x86; floating point would not
}

__attribute__((noinline)) void crashWithThrow()
{
    throw std::runtime_error("nobody catches this");
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int recurseForever(int depth)
{
    volatile char pad[256];
    pad[depth % 256] = char(depth);
    return recurseForever(depth + 1) + pad[0];
}
#pragma GCC diagnostic pop

// Makes the crash report fault right after its "SymInit:" line: the system
// version query dereferences a null pointer inside the fatal handler.
bool faultingOsVersion(OsVersionInfo *)
{
    volatile int *volatile p = nullptr;
    *p = 1;
    return false;
}

PlatformApi g_faultingApi;

void makeReportFault()
{
    g_faultingApi = platformApi();
    g_faultingApi.osVersion = faultingOsVersion;
    setPlatformApi(&g_faultingApi);
}

void onWorker(void (*body)())
{
    std::thread worker([body] {
        installThreadSignalStack();
        body();
    });
    worker.join();
}

} // namespace

int main(int argc, char *argv[])
{
    // A crash must not leave a core file behind in the test tree.
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    ensureStandardStreamsOpen(); // as the viewer's main() does
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("normal");

    if (mode == QLatin1String("full-log")) {
        if (argc < 4)
            return 2;
        g_reportFd = ::dup(STDOUT_FILENO);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = rlim_t(QByteArray(argv[2]).toLongLong());
        struct rlimit fileSize = {limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
            return 4;
    }

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");

    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [] {
        const QWidgetList tops = QApplication::topLevelWidgets();
        for (QWidget *w : tops) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box && box->isVisible()) {
                report("NOTICE-TITLE:", box->windowTitle());
                report("NOTICE-TEXT:", box->text());
                box->done(QMessageBox::Ok);
            }
        }
    });
    closer.start();
    startupCrashCheck();
    closer.stop();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    // From here on both streams write into the log file.
    std::printf("stdout line 1\n");
    std::fprintf(stderr, "stderr line 2\n");
    qDebug() << "qdebug line 3";
    std::cout << "cout line 4" << std::endl;
    std::fprintf(stderr, "TARVOHOME=%s\n", qgetenv("TARVOHOME").constData());

    if (mode == QLatin1String("pointer")) {
        report("POINTER:", unusableLinesWarning({TarvoReader::UnusableLines{QStringLiteral("x.scen"), 1}}));
        report("LOG-PROBLEM:", logFileProblem());
    }

    if (mode == QLatin1String("full-log"))
        openUnderFullLog(QString::fromLocal8Bit(argv[3]));

    if (mode == QLatin1String("wait")) {
        std::printf("waiting %s\n", QByteArray(300, '.').constData());
        std::fflush(stdout);
        char answer[16];
        if (!std::fgets(answer, sizeof(answer), stdin))
            return 3;
        std::printf("after the wait\n");
        std::fprintf(stderr, "after the wait, stderr\n");
    }

    QString crash = mode;
    if (crash.endsWith(QLatin1String("-in-report"))) {
        crash.chop(int(sizeof("-in-report")) - 1);
        makeReportFault();
    }
    if (crash == QLatin1String("segv"))
        crashWithSegv();
    else if (crash == QLatin1String("fpe"))
        crashWithFpe();
    else if (crash == QLatin1String("throw"))
        crashWithThrow();
    else if (crash == QLatin1String("overflow"))
        recurseForever(0);
    else if (crash == QLatin1String("thread-segv"))
        onWorker(crashWithSegv);
    else if (crash == QLatin1String("thread-overflow"))
        onWorker([] { recurseForever(0); });

    // One round through the event loop: the posted quit wakes the loop
    // through Qt's own descriptor, which must not be one of the streams now
    // writing into the log.
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}

#include "crashdriver_startup.moc"
