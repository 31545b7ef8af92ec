// The viewer's entry point, run as the real program: the start-up redirects
// both streams into the log before the main window is built, the window reads
// its settings and hands the first command-line file on, and a fatal signal
// that reaches the running viewer leaves the marker, the header line and the
// trace with the signal number as exit status.

#include "testfiles.h"

#include <QtTest>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

#include <signal.h>
#include <sys/types.h>

namespace {

const QString kFirstFile = QStringLiteral("/no/such/ws/case/first.geom");
const QString kSecondFile = QStringLiteral("/no/such/ws/case/second.geom");

// Index of the first line at or after `from` that starts with `prefix`, or -1.
int findLine(const QStringList &lines, const QString &prefix, int from = 0)
{
    for (int i = qMax(0, from); i < lines.size(); ++i)
        if (lines.at(i).startsWith(prefix))
            return i;
    return -1;
}

} // namespace

class tst_main : public QObject
{
    Q_OBJECT

private slots:
    void runningViewerLogsAndCatchesFatalSignal()
    {
        const QString viewer = QStringLiteral(TARVOVIEWER_PATH);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // Qt names the per-user data directory after the executable.
        const QString dataDir = home.path() + QStringLiteral("/TarvoViewer");
        const QString logPath = dataDir + QStringLiteral("/TarvoViewer.log");

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TARVO_BATCH"), QStringLiteral("1"));
        env.insert(QStringLiteral("TARVOHOME"), QStringLiteral("/inherited/value"));
        p.setProcessEnvironment(env);
        p.start(viewer, {kFirstFile, kSecondFile});
        QVERIFY(p.waitForStarted(30000));

        // The constructor has returned once the command-line file was handed on.
        const QString openLine = QStringLiteral("opening file ");
        QTRY_VERIFY_WITH_TIMEOUT(QString::fromUtf8(readFile(logPath)).contains(openLine), 120000);
        QCOMPARE(p.state(), QProcess::Running);

        const QStringList lines = QString::fromUtf8(readFile(logPath)).split(QLatin1Char('\n'));
        // The catalogue, the settings and the opening request all reach the log.
        const int catalogue = findLine(lines, QStringLiteral("CSVProperties: "));
        const int trying = findLine(lines, QStringLiteral("Trying to (re)load general settings file "));
        const int loaded = findLine(lines, QStringLiteral("Loaded "), trying);
        const int opened = findLine(lines, openLine);
        QVERIFY2(catalogue >= 0, qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY2(catalogue < trying, qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY2(trying < loaded, qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY2(lines.at(loaded).endsWith(QStringLiteral(" settings from general settings file.")),
                 qPrintable(lines.at(loaded)));
        QVERIFY2(loaded < opened, qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(lines.at(opened).contains(QLatin1Char('"') + kFirstFile + QLatin1Char('"')));
        QCOMPARE(findLine(lines, openLine, opened + 1), -1);
        QVERIFY(!QString::fromUtf8(readFile(logPath)).contains(kSecondFile));
        QVERIFY(!QFileInfo::exists(dataDir + QStringLiteral("/crash")));

        // A fault delivered to the running viewer.
        QCOMPARE(::kill(pid_t(p.processId()), SIGSEGV), 0);
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 11);
        QVERIFY(QFileInfo::exists(dataDir + QStringLiteral("/crash")));
        const QStringList after = QString::fromUtf8(readFile(logPath)).split(QLatin1Char('\n'));
        const int header = after.indexOf(QStringLiteral("signalHandler detected signal 11"));
        QVERIFY2(header > opened, qPrintable(after.join(QLatin1Char('\n'))));
        QVERIFY(after.value(header + 1).startsWith(QStringLiteral("SymInit: ")));
        QVERIFY2(findLine(after, QStringLiteral("OS-Version: "), header) == header + 2,
                 qPrintable(after.mid(header).join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(tst_main)
#include "tst_main.moc"
