// The start-up crash check, seen from outside: each case runs the driver
// crashdriver_startup in its own application data directory and looks at
// the log, the crash log, the marker and what the next start shows.

#include "testfiles.h"

#include <QtTest>

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>

namespace {

const QString kHeaderPrefix = QStringLiteral("signalHandler detected signal ");
const QString kNoticeText = QStringLiteral(
    "It seems that the application crashed last time. Please report the logfile to the developers:\\n");

struct Run
{
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QStringList out; // the driver's own standard output (before the redirection)
};

// Fails unless the lines of `log` hold each of `expected`, whole and in this
// order.
void checkLinesInOrder(const QString &log, const QStringList &expected)
{
    const QStringList lines = log.split(QLatin1Char('\n'));
    int at = 0;
    for (const QString &e : expected) {
        const int i = lines.indexOf(e, at);
        QVERIFY2(i >= 0, qPrintable(e + QStringLiteral(" missing in:\n") + log));
        at = i + 1;
    }
}

// Index of the first line at or after `from` that contains `needle`, or -1.
int findLine(const QStringList &lines, const QString &needle, int from = 0)
{
    for (int i = qMax(0, from); i < lines.size(); ++i)
        if (lines.at(i).contains(needle))
            return i;
    return -1;
}

// How a crashed driver ended: `status` >= 0 is the exit status itself (not
// death by a signal); -1 is std::terminate's abort, death by SIGABRT, which
// QProcess reports as the exit code of a crash.
void checkEnd(const Run &r, int status)
{
    if (status < 0) {
        QCOMPARE(r.exitStatus, QProcess::CrashExit);
        QCOMPARE(r.exitCode, int(SIGABRT));
    } else {
        QCOMPARE(r.exitStatus, QProcess::NormalExit);
        QCOMPARE(r.exitCode, status);
    }
}

// The lines of a stack trace: module lines (image path, module name) and
// frame lines (source form or address form; the function is the last group).
const QRegularExpression kModuleLine(QStringLiteral(
    R"(^(.+):([^:]+) \(0x[0-9a-f]+\), size: \d+ \(result: -?\d+\), SymType: '[^']*', PDB: '[^']*'(, fileVersion: \d+\.\d+\.\d+\.\d+)?$)"));
const QRegularExpression kFrameLine(QStringLiteral(
    R"(^(?:.+ \(\d+\)|0x[0-9a-f]+ \(.+\): \(filename not available\)): (.+)$)"));

} // namespace

class tst_startup : public QObject
{
    Q_OBJECT

private:
    QString driver() const { return QStringLiteral(CRASHDRIVER_PATH); }
    // Qt names the per-user data directory after the executable.
    QString dataDir(const QTemporaryDir &home) const
    {
        return home.path() + QLatin1Char('/') + QFileInfo(driver()).completeBaseName();
    }
    QString logPath(const QTemporaryDir &h) const { return dataDir(h) + QStringLiteral("/TarvoViewer.log"); }
    QString crashLogPath(const QTemporaryDir &h) const { return dataDir(h) + QStringLiteral("/TarvoViewerCrash.log"); }
    QString markerPath(const QTemporaryDir &h) const { return dataDir(h) + QStringLiteral("/crash"); }

    // `closedStreams`: shell redirections that close standard descriptors of
    // the driver before it starts ("1>&- 2>&-"); QProcess cannot do that.
    QProcessEnvironment environment(const QTemporaryDir &home) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TARVO_BATCH"), QStringLiteral("1")); // the notice shows anyway
        env.insert(QStringLiteral("TARVOHOME"), QStringLiteral("/inherited/value"));
        return env;
    }

    Run runDriver(const QTemporaryDir &home, const QString &mode, const QString &closedStreams = QString())
    {
        QProcess p;
        p.setProcessEnvironment(environment(home));
        p.setProcessChannelMode(QProcess::SeparateChannels);
        if (closedStreams.isEmpty())
            p.start(driver(), {mode});
        else
            p.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$1\" ") + closedStreams, driver(), mode});
        Run r;
        if (!p.waitForStarted(30000) || !p.waitForFinished(240000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exitCode = p.exitCode();
        r.exitStatus = p.exitStatus();
        r.out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return r;
    }

    void makeDataDir(const QTemporaryDir &home) { QVERIFY(QDir().mkpath(dataDir(home))); }

    struct CrashLog
    {
        QString text;
        QStringList lines;
        int header = -1; // index of the handler's header line
    };

    // Runs the driver in `mode` to its fatal end and reads the log; fails the
    // test unless `home` is usable, the driver ended with `status`, left the
    // marker and logged the line `header`.
    void runToCrash(const QTemporaryDir &home, const QString &mode, int status, const QString &header,
                    CrashLog &c)
    {
        QVERIFY(home.isValid());
        const Run r = runDriver(home, mode);
        checkEnd(r, status);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QFileInfo::exists(markerPath(home)));
        c.text = QString::fromUtf8(readFile(logPath(home)));
        c.lines = c.text.split(QLatin1Char('\n'));
        c.header = c.lines.indexOf(header);
        QVERIFY2(c.header >= 0, qPrintable(c.text.right(4000)));
    }

private slots:
    void firstStartCreatesLog()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(!QFileInfo::exists(dataDir(home)));

        const Run r = runDriver(home, QStringLiteral("normal"));
        QCOMPARE(r.exitStatus, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out.join(QLatin1Char('\n'))));
        QVERIFY(QFileInfo(dataDir(home)).isDir());
        QVERIFY(!QFileInfo::exists(crashLogPath(home)));
        QVERIFY(!QFileInfo::exists(markerPath(home)));

        // Both streams share the log: every line is there, whole and in order.
        const QString log = QString::fromUtf8(readFile(logPath(home)));
        checkLinesInOrder(log, {QStringLiteral("stdout line 1"), QStringLiteral("stderr line 2"),
                                QStringLiteral("qdebug line 3"), QStringLiteral("cout line 4")});
        if (QTest::currentTestFailed())
            return;
        const QStringList lines = log.split(QLatin1Char('\n'));
        // TARVOHOME names the program's directory, not the inherited value.
        QVERIFY(lines.contains(QStringLiteral("TARVOHOME=") + QFileInfo(driver()).absolutePath()));

        // A second normal start shows no notice and truncates the log.
        QVERIFY(writeFile(logPath(home), "left from the last run\n"));
        const Run again = runDriver(home, QStringLiteral("normal"));
        QCOMPARE(again.exitCode, 0);
        QVERIFY(again.out.isEmpty());
        QVERIFY(!QString::fromUtf8(readFile(logPath(home))).contains(QStringLiteral("left from the last run")));
    }

    // A data folder that cannot be made: the start-up says so once, with
    // the reason, and later messages do not point to a log that is not
    // there.  (A file in the folder's place stops root as well.)
    void unwritableLogIsToldOnce()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString blocker = home.path() + QStringLiteral("/data");
        QVERIFY(writeFile(blocker, "a file where the data folder would be\n"));
        QProcessEnvironment env = environment(home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), blocker);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(driver(), {QStringLiteral("pointer")});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const QString log = blocker + QStringLiteral("/crashdriver_startup/TarvoViewer.log");
        const QString problem = QStringLiteral("The log file %1 cannot be written (%2 is a file, not a folder).")
                                    .arg(log, blocker);
        QVERIFY2(out.contains(QStringLiteral("LOG-PROBLEM:") + problem), qPrintable(out));
        // Told once, at start.
        QCOMPARE(err.count(problem), 1);
        QVERIFY(err.contains(QStringLiteral("This run keeps no log")));
        // Where a message would point to the log, it says there is none.
        const QString pointer = out.section(QStringLiteral("POINTER:"), 1).section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(pointer.contains(QStringLiteral("on the standard error output only: this run keeps no log.")),
                 qPrintable(pointer));
        QVERIFY(!pointer.contains(QStringLiteral("TarvoViewer.log")));
        QVERIFY(!QFileInfo::exists(log));

        // With a log, the same message names it.
        QTemporaryDir usable;
        const Run r = runDriver(usable, QStringLiteral("pointer"));
        QCOMPARE(r.exitCode, 0);
        QVERIFY(readFile(logPath(usable)).contains("POINTER:"));
        QVERIFY(readFile(logPath(usable)).contains(("in the log " + logPath(usable)).toUtf8()));
        QVERIFY(readFile(logPath(usable)).contains("LOG-PROBLEM:\n"));
    }

    // A log that cannot be written further (a full disk; here a file size
    // limit, SIGXFSZ ignored): the failed write is told once, the log keeps
    // whole lines, every finding of the opening is either there or on
    // standard error, whole and once, and the warning after the opening does
    // not point to the log.  The result file names 150 absent elements, and
    // the network check removes one pipe.
    void fullLogGoesToStandardError_data()
    {
        QTest::addColumn<bool>("json");
        QTest::addColumn<QString>("full"); // "start": at the first lines; "findings": among them; "": never
        for (const bool json : {false, true}) {
            const char *form = json ? "JSON lines" : "text";
            QTest::addRow("%s, full from the start", form) << json << "start";
            QTest::addRow("%s, full among the findings", form) << json << "findings";
            QTest::addRow("%s, room enough", form) << json << "";
        }
    }

    void fullLogGoesToStandardError()
    {
        QFETCH(bool, json);
        QFETCH(QString, full);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const int findings = 150;
        const QString ext = json ? QStringLiteral(".jsn") : QString();
        const QString ws = home.path() + QStringLiteral("/ws/c/");
        QByteArray results;
        if (json) {
            QVERIFY(writeFile(ws + "c.geom.jsn", "{\n\"A\": {\"obj_type\": \"n\", \"x\": 0, \"y\": 0}\n"
                                                 ",\"B\": {\"obj_type\": \"n\", \"x\": 9, \"y\": 0}\n"
                                                 ",\"P\": {\"obj_type\": \"p\", \"node1\": \"A\", \"node2\": \"Z\"}\n}\n"));
            QVERIFY(writeFile(ws + "s/s.scen.jsn", "{\n\"A\": {\"pset\": 60}\n}\n"));
            results = "{\n";
            for (int i = 0; i < findings; ++i)
                results += (i ? "," : "") + QByteArray("\"Absent_") + QByteArray::number(i) + "\": {\"p\": 1}\n";
            results += "}\n";
        } else {
            QVERIFY(writeFile(ws + "c.geom", "n, name=A, x=0, y=0\nn, name=B, x=9, y=0\np, name=P, node1=A, node2=Z\n"));
            QVERIFY(writeFile(ws + "s/s.scen", "name=A, pset=60\n"));
            for (int i = 0; i < findings; ++i)
                results += "name=Absent_" + QByteArray::number(i) + ", p=1\n";
        }
        QVERIFY(writeFile(ws + "s/s.res" + ext, results));
        const QString finding = QStringLiteral("name not found, is no valid node or element: Absent_%1 (");

        struct Outcome
        {
            QString out, err, log;
        };
        const auto run = [&](qint64 limit, Outcome &o) {
            QDir(dataDir(home)).removeRecursively();
            QProcess p;
            p.setProcessEnvironment(environment(home));
            p.start(driver(), {QStringLiteral("full-log"), QString::number(limit), ws + "s/s.scen" + ext});
            QVERIFY(p.waitForFinished(240000));
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            QCOMPARE(p.exitCode(), 0);
            o.out = QString::fromUtf8(p.readAllStandardOutput());
            o.err = QString::fromUtf8(p.readAllStandardError());
            o.log = QString::fromUtf8(readFile(logPath(home)));
        };

        Outcome o;
        qint64 limit = qint64(1) << 30;
        if (full == QLatin1String("start")) {
            limit = 20; // within the start-up's first lines
        } else if (full == QLatin1String("findings")) {
            // In the middle of a finding's line half-way through.
            run(limit, o);
            if (QTest::currentTestFailed())
                return;
            const int at = o.log.indexOf(finding.arg(findings / 2));
            QVERIFY2(at > 0, qPrintable(o.log.right(3000)));
            limit = o.log.left(at).toUtf8().size() + 10;
        }
        run(limit, o);
        if (QTest::currentTestFailed())
            return;
        const auto field = [&o](const QString &tag) {
            return o.out.section(QLatin1Char('\n') + tag, 1).section(QLatin1Char('\n'), 0, 0);
        };
        o.out.prepend(QLatin1Char('\n'));
        const QString warning = field(QStringLiteral("WARNING:"));
        QVERIFY2(warning.contains(QStringLiteral("%1 lines").arg(findings)), qPrintable(o.out));
        // The pipe P to a missing node is removed by the network check.
        QVERIFY2(warning.contains(QStringLiteral("1 element was removed by the network check.")), qPrintable(o.out));

        // The log holds whole lines only, within the limit.
        QVERIFY(o.log.toUtf8().size() <= limit);
        QVERIFY2(o.log.isEmpty() || o.log.endsWith(QLatin1Char('\n')), qPrintable(o.log.right(300)));
        // Each finding once, whole, in the log or on standard error.
        const QStringList lines = o.log.split(QLatin1Char('\n')) + o.err.split(QLatin1Char('\n'));
        for (int i = 0; i < findings; ++i) {
            const QStringList found = lines.filter(finding.arg(i));
            QVERIFY2(found.size() == 1, qPrintable(finding.arg(i) + QStringLiteral(" is there %1 times").arg(found.size())));
            QVERIFY2(found.first().startsWith(finding.arg(i)) && found.first().endsWith(QLatin1Char(')')),
                     qPrintable(found.first()));
        }

        const QString problem = QStringLiteral("The log file %1 could not be written further (File too large).")
                                    .arg(logPath(home));
        if (full.isEmpty()) {
            QCOMPARE(field(QStringLiteral("LOG-STOPPED:")), QStringLiteral("0"));
            QCOMPARE(o.err.count(problem), 0);
            QVERIFY2(warning.contains(QStringLiteral("Each of them is in the log ") + logPath(home)), qPrintable(warning));
            QVERIFY(o.log.contains(finding.arg(findings - 1)));
        } else {
            QCOMPARE(field(QStringLiteral("LOG-STOPPED:")), QStringLiteral("1"));
            QCOMPARE(field(QStringLiteral("LOG-PROBLEM:")), problem);
            // Told once, on standard error.
            QCOMPARE(o.err.count(problem), 1);
            QVERIFY2(!warning.contains(QStringLiteral("in the log")) && !warning.contains(QStringLiteral("TarvoViewer.log")),
                     qPrintable(warning));
            QVERIFY2(warning.contains(QStringLiteral("on the standard error output")), qPrintable(warning));
            // The later findings are on standard error.
            QVERIFY(!o.log.contains(finding.arg(findings - 1)));
        }
    }

    // A second viewer started while the first runs empties the shared log;
    // the first one's later lines then follow the second one's, and the log
    // holds no hole of NUL bytes (the first one's old write offset).
    void secondStartKeepsLogWhole()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess first;
        first.setProcessEnvironment(environment(home));
        first.start(driver(), {QStringLiteral("wait")});
        QVERIFY(first.waitForStarted(30000));
        // The first one has written its long line and waits.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(logPath(home)).contains("waiting ...."), 240000);

        const Run second = runDriver(home, QStringLiteral("normal"));
        QCOMPARE(second.exitCode, 0);
        first.write("go\n");
        first.closeWriteChannel();
        QVERIFY(first.waitForFinished(240000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);

        const QByteArray bytes = readFile(logPath(home));
        QVERIFY2(!bytes.contains('\0'), qPrintable(QString::fromLatin1(bytes.toHex())));
        const QString log = QString::fromUtf8(bytes);
        QVERIFY2(!log.contains(QStringLiteral("waiting")), qPrintable(log));
        checkLinesInOrder(log, {QStringLiteral("stdout line 1"), QStringLiteral("stderr line 2"),
                                QStringLiteral("qdebug line 3"), QStringLiteral("cout line 4"),
                                QStringLiteral("after the wait"),
                                QStringLiteral("after the wait, stderr")});
    }

    // Closed standard descriptors at the start must not let the log or Qt's
    // own descriptors take their place: every line still reaches the log.
    void closedStandardStreamsStillLog_data()
    {
        QTest::addColumn<QString>("closed");
        QTest::newRow("output and error closed") << "1>&- 2>&-";
        QTest::newRow("all three closed") << "0<&- 1>&- 2>&-";
    }

    void closedStandardStreamsStillLog()
    {
        QFETCH(QString, closed);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const Run r = runDriver(home, QStringLiteral("normal"), closed);
        QCOMPARE(r.exitStatus, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 0);

        const QString log = QString::fromUtf8(readFile(logPath(home)));
        checkLinesInOrder(log, {QStringLiteral("stdout line 1"), QStringLiteral("stderr line 2"),
                                QStringLiteral("qdebug line 3"), QStringLiteral("cout line 4"),
                                QStringLiteral("TARVOHOME=") + QFileInfo(driver()).absolutePath()});
        if (QTest::currentTestFailed())
            return;
        // Nothing but text: no wake-up counter of the event loop in the log.
        for (const QChar c : log)
            QVERIFY2(c == QLatin1Char('\n') || c.isPrint(), qPrintable(log.toUtf8().toHex()));
    }

    void fatalEndLeavesMarkerAndTrace_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("status"); // -1: aborted (SIGABRT)
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("function"); // demangled, as a frame line names it
                                               // (an optimiser's clone suffix may follow)

        const QString segv = kHeaderPrefix + QStringLiteral("11");
        QTest::newRow("segmentation fault") << "segv" << 11 << segv << "crashWithSegv()";
        QTest::newRow("integer division by zero") << "fpe" << 8 << kHeaderPrefix + QStringLiteral("8")
                                                  << "crashWithFpe()";
        QTest::newRow("uncaught exception") << "throw" << -1 << "terminate called" << "crashWithThrow()";
        QTest::newRow("stack overflow") << "overflow" << 11 << segv << "recurseForever(int)";
        QTest::newRow("fault on a worker thread") << "thread-segv" << 11 << segv << "crashWithSegv()";
        QTest::newRow("stack overflow on a worker thread") << "thread-overflow" << 11 << segv
                                                           << "recurseForever(int)";
    }

    void fatalEndLeavesMarkerAndTrace()
    {
        QFETCH(QString, mode);
        QFETCH(int, status);
        QFETCH(QString, header);
        QFETCH(QString, function);

        QTemporaryDir home;
        CrashLog c;
        runToCrash(home, mode, status, header, c);
        if (QTest::currentTestFailed())
            return;
        const QString &log = c.text;
        const QStringList &lines = c.lines;
        const int h = c.header;

        // The log ends with the header line and the stack trace.
        QCOMPARE(findLine(lines, QStringLiteral("cout line 4")) < h, true);
        const int symInit = findLine(lines, QStringLiteral("SymInit: Symbol-SearchPath: '"), h);
        QVERIFY2(symInit > h, qPrintable(log.right(4000)));
        const int os = findLine(lines, QStringLiteral("OS-Version: "), symInit);
        QVERIFY2(os > symInit, qPrintable(log.right(4000)));
        QCOMPARE(symInit, h + 1);
        QCOMPARE(os, h + 2);

        // Then one line per module, then one line per frame, and nothing
        // after the trace (the log ends with the last frame line).
        QVERIFY(log.endsWith(QLatin1Char('\n')));
        const QStringList trace = lines.mid(os + 1, lines.size() - os - 2);
        int i = 0;
        bool driverModule = false;
        bool libcModule = false;
        for (; i < trace.size(); ++i) {
            const QRegularExpressionMatch m = kModuleLine.match(trace.at(i));
            if (!m.hasMatch())
                break;
            driverModule = driverModule
                || (m.captured(2) == QFileInfo(driver()).fileName()
                    && QFileInfo(m.captured(1)).canonicalFilePath() == QFileInfo(driver()).canonicalFilePath());
            libcModule = libcModule || m.captured(2).startsWith(QLatin1String("libc.so"));
        }
        QVERIFY2(driverModule, qPrintable(trace.mid(0, i).join(QLatin1Char('\n'))));
        QVERIFY2(libcModule, qPrintable(trace.mid(0, i).join(QLatin1Char('\n'))));
        QVERIFY2(i < trace.size(), "no frame lines after the module lines");
        const QRegularExpression driverFunction(QStringLiteral("(?:^|::)")
                                                + QRegularExpression::escape(function)
                                                + QStringLiteral(R"((?: \[clone [^\]]+\])*$)"));
        bool named = false;
        for (; i < trace.size(); ++i) {
            const QRegularExpressionMatch m = kFrameLine.match(trace.at(i));
            QVERIFY2(m.hasMatch(), qPrintable(QStringLiteral("not a frame line: ") + trace.at(i)));
            named = named || driverFunction.match(m.captured(1)).hasMatch();
        }
        QVERIFY2(named, qPrintable(function + QStringLiteral(" missing in:\n") + log.right(4000)));

        // The next start: one notice naming the crash log, the opening
        // request for it, the marker gone and a fresh log.
        const Run next = runDriver(home, QStringLiteral("normal"));
        QCOMPARE(next.exitCode, 0);
        QCOMPARE(next.out.filter(QStringLiteral("NOTICE-TITLE:")),
                 QStringList{QStringLiteral("NOTICE-TITLE:Crash detected")});
        QVERIFY(next.out.contains(QStringLiteral("NOTICE-TEXT:") + kNoticeText + crashLogPath(home)));
        QVERIFY(next.out.contains(QStringLiteral("OPEN-URL:")
                                  + QUrl::fromLocalFile(crashLogPath(home)).toString()));
        QVERIFY(!QFileInfo::exists(markerPath(home)));
        QVERIFY(QString::fromUtf8(readFile(crashLogPath(home))).split(QLatin1Char('\n')).contains(header));
        const QString fresh = QString::fromUtf8(readFile(logPath(home)));
        QVERIFY(fresh.contains(QStringLiteral("stdout line 1")));
        QVERIFY(!fresh.contains(header));

        // A marker causes exactly one notice.
        const Run third = runDriver(home, QStringLiteral("normal"));
        QVERIFY(third.out.isEmpty());
    }

    // A fault inside the crash report itself (here in the system version
    // query, right after the "SymInit:" line) ends the process the way the
    // report would have: with the signal number as status, or by abort.
    void faultInsideReport_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("status"); // -1: aborted (SIGABRT)
        QTest::addColumn<QString>("header");

        QTest::newRow("segmentation fault") << "segv-in-report" << 11 << kHeaderPrefix + QStringLiteral("11");
        QTest::newRow("integer division by zero") << "fpe-in-report" << 8 << kHeaderPrefix + QStringLiteral("8");
        QTest::newRow("fault on a worker thread") << "thread-segv-in-report" << 11
                                                  << kHeaderPrefix + QStringLiteral("11");
        QTest::newRow("uncaught exception") << "throw-in-report" << -1 << "terminate called";
    }

    void faultInsideReport()
    {
        QFETCH(QString, mode);
        QFETCH(int, status);
        QFETCH(QString, header);

        QTemporaryDir home;
        CrashLog c;
        runToCrash(home, mode, status, header, c);
        if (QTest::currentTestFailed())
            return;
        const QString &log = c.text;
        const QStringList &lines = c.lines;
        const int h = c.header;

        // The report began and stopped at the fault.
        QVERIFY2(lines.value(h + 1).startsWith(QLatin1String("SymInit: Symbol-SearchPath: '")), qPrintable(log));
        QCOMPARE(findLine(lines, QStringLiteral("OS-Version: "), h), -1);
    }

    void crashLogReplacesOlderOne()
    {
        QTemporaryDir home;
        makeDataDir(home);
        QVERIFY(writeFile(markerPath(home), ""));
        QVERIFY(writeFile(logPath(home), "log of the crashed run\n"));
        QVERIFY(writeFile(crashLogPath(home), "log of an earlier crash\n"));

        const Run r = runDriver(home, QStringLiteral("normal"));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.filter(QStringLiteral("NOTICE-TITLE:")).size(), 1);
        QCOMPARE(QString::fromUtf8(readFile(crashLogPath(home))), QStringLiteral("log of the crashed run\n"));
        QVERIFY(!QFileInfo::exists(markerPath(home)));
    }

    // The notice names a file only when it holds the crashed run's log: the
    // crash log when the log became it, else the log itself, which then
    // keeps that log ahead of the new run's lines; with no log of that run
    // it says so, names no older crash log and opens nothing.
    void crashNoticeNamesThisCrashsLog_data()
    {
        QTest::addColumn<bool>("log");           // the crashed run left its log
        QTest::addColumn<QString>("crashLog");   // what stands at the crash log's path
        QTest::addColumn<QString>("named");      // "crash log", "log" or "" (none)

        QTest::newRow("log becomes the crash log") << true << "file" << "crash log";
        QTest::newRow("no log, older crash log") << false << "file" << "";
        QTest::newRow("no log, no crash log") << false << "" << "";
        QTest::newRow("crash log cannot be replaced") << true << "folder" << "log";
        QTest::newRow("no log, crash log cannot be replaced") << false << "folder" << "";
    }

    void crashNoticeNamesThisCrashsLog()
    {
        QFETCH(bool, log);
        QFETCH(QString, crashLog);
        QFETCH(QString, named);
        QTemporaryDir home;
        makeDataDir(home);
        QVERIFY(writeFile(markerPath(home), ""));
        const QByteArray crashed = "log of the crashed run\n";
        const QByteArray earlier = "log of an earlier crash\n";
        if (log)
            QVERIFY(writeFile(logPath(home), crashed));
        const QString inFolder = crashLogPath(home) + QStringLiteral("/kept");
        if (crashLog == QLatin1String("file"))
            QVERIFY(writeFile(crashLogPath(home), earlier));
        else if (crashLog == QLatin1String("folder"))
            QVERIFY(writeFile(inFolder, earlier));

        const Run r = runDriver(home, QStringLiteral("normal"));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.filter(QStringLiteral("NOTICE-TITLE:")),
                 QStringList{QStringLiteral("NOTICE-TITLE:Crash detected")});
        const QStringList notice = r.out.filter(QStringLiteral("NOTICE-TEXT:"));
        QCOMPARE(notice.size(), 1);
        const QStringList opened = r.out.filter(QStringLiteral("OPEN-URL:"));
        const QString fresh = QString::fromUtf8(readFile(logPath(home)));
        QVERIFY(fresh.contains(QStringLiteral("stdout line 1")));
        QVERIFY(!QFileInfo::exists(markerPath(home)));

        if (named == QLatin1String("crash log")) {
            QCOMPARE(notice.at(0), QStringLiteral("NOTICE-TEXT:") + kNoticeText + crashLogPath(home));
            QCOMPARE(opened, QStringList{QStringLiteral("OPEN-URL:")
                                         + QUrl::fromLocalFile(crashLogPath(home)).toString()});
            QCOMPARE(readFile(crashLogPath(home)), crashed);
            QVERIFY(!fresh.contains(QString::fromUtf8(crashed)));
        } else if (named == QLatin1String("log")) {
            // The log's path, why it is not the crash log, and the crashed
            // run's lines still at its head.
            QVERIFY2(notice.at(0).startsWith(QStringLiteral("NOTICE-TEXT:") + kNoticeText + logPath(home)
                                             + QStringLiteral("\\n(It could not be renamed to ")
                                             + crashLogPath(home) + QStringLiteral(": ")),
                     qPrintable(notice.at(0)));
            QCOMPARE(opened, QStringList{QStringLiteral("OPEN-URL:")
                                         + QUrl::fromLocalFile(logPath(home)).toString()});
            QVERIFY2(fresh.startsWith(QString::fromUtf8(crashed)), qPrintable(fresh));
        } else {
            QCOMPARE(notice.at(0), QStringLiteral("NOTICE-TEXT:It seems that the application crashed last "
                                                  "time. Its log file %1 was not found, so there is no "
                                                  "log to report.")
                                       .arg(logPath(home)));
            QVERIFY(!notice.at(0).contains(crashLogPath(home)));
            QCOMPARE(opened, QStringList());
        }
        // An older crash log is never touched by a start that cannot replace it.
        if (crashLog == QLatin1String("file") && named != QLatin1String("crash log"))
            QCOMPARE(readFile(crashLogPath(home)), earlier);
        if (crashLog == QLatin1String("folder"))
            QCOMPARE(readFile(inFolder), earlier);
    }
};

QTEST_GUILESS_MAIN(tst_startup)
#include "tst_startup.moc"
