/*
 * Checks what becomes of messages when no box may be shown: which lines reach the Qt log, stderr
 * and the logger's signal, and what the calls return. The process must be started with
 * TARVO_BATCH=1; init() makes a fresh log capture and cleanup() puts the environment and the quiet
 * flag back, so a test may change both. The executable is also its own child program: two tests
 * start it again with an argument that main() turns into a run without widgets, and compare its
 * output. Further tests cover runInThread() and the BoxHold objects that collect boxes on the GUI
 * thread.
 */
#include "services/tarvoenv.h"
#include "services/tarvomsg.h"

#include "logcapture.h"
#include "stderrcapture.h"

#include <QtTest>
#include <QApplication>
#include <QSemaphore>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <unistd.h>

// Messages with boxes suppressed (TARVO_BATCH=1 in this process), console and
// debug lines, the logger, runInThread between threads, and messages asked
// for before the application object exists or after it is gone (child
// processes of this executable).

using namespace TarvoMsg;

namespace {

using LogLine = LogCapture::Line;

// A null variant removes the variable and any other value sets it, an empty text included, so a
// table row can tell an unset variable from an empty one.
void setOrUnset(const char* name, const QVariant& value)
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value.toString().toUtf8());
}

// Child modes. Boxes are allowed by the environment, but no widget application
// is there to show them: every message must end in the log.
int childNoApp(int argc, char** argv)
{
    int results[2];
    results[0] = message(MsgWarning, QStringLiteral("early warning"));
    results[1] = message(MsgQuestion, QStringLiteral("early question"));
    info(QStringLiteral("early info"));
    {
        // Making and destroying an application gives the third case: a message after the object is
        // gone, not merely before it exists.
        QApplication app(argc, argv);
        Q_UNUSED(app)
    }
    const int late = message(MsgCritical, QStringLiteral("late critical"));
    printf("%d %d %d\n", results[0], results[1], late);
    return 0;
}

// An application object exists here, so finding one is not enough: message() has to notice that it
// cannot show widgets. The parent expects 0 from both calls.
int childCoreApp(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int r1 = message(MsgWarning, QStringLiteral("core warning"));
    const int r2 = message(MsgQuestion, QStringLiteral("core question"));
    printf("%d %d\n", r1, r2);
    return 0;
}

} // namespace

// QtTest runs initTestCase() once, then init() and cleanup() around each test function and each
// row of its _data table, so the log capture and the box count start afresh for every row.
class tst_tarvomsg : public QObject
{
    Q_OBJECT

    QByteArray m_batch;
    std::unique_ptr<LogCapture> m_log;
    QTimer m_boxGuard;
    int m_unexpectedBoxes = 0;

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void guiAllowed_data();
    void guiAllowed();
    void suppressedMessage_data();
    void suppressedMessage();
    void suppressedByEachReason_data();
    void suppressedByEachReason();
    void suppressedFromWorker();
    void infoLine();

    void consoleLine();
    void consoleRawLine();
    void debugLine();
    void loggerIsOne();

    void runInThreadDirect();
    void runInThreadOtherThread();
    void boxHoldsReleasedOutOfOrder();
    void boxHoldKeepsOnlyGuiThreadMessages();
    void boxHoldKeepsEachBoxOnce();

    void noApplicationFallsBackToLog();
    void coreApplicationFallsBackToLog();
};

void tst_tarvomsg::initTestCase()
{
    m_batch = qgetenv("TARVO_BATCH");
    // The tests rely on boxes being suppressed from the start. A failure here ends the run before
    // one of them could open a box and wait for an answer.
    QCOMPARE(m_batch, QByteArray("1"));
    // A box that should not appear is closed and counted, never waited for.
    m_boxGuard.setInterval(20);
    // A modal box runs its own event loop inside the call under test, and this timer still fires
    // in that loop. Closing the box there lets the call return.
    connect(&m_boxGuard, &QTimer::timeout, this, [this] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            ++m_unexpectedBoxes;
            w->close();
        }
    });
    m_boxGuard.start();
}

void tst_tarvomsg::init()
{
    m_unexpectedBoxes = 0;
    m_log = std::make_unique<LogCapture>();
}

void tst_tarvomsg::cleanup()
{
    // State is put back before the comparison below, because a failing QCOMPARE returns at once
    // and would leave the next test with a changed environment.
    m_log.reset();
    qputenv("TARVO_BATCH", m_batch);
    qunsetenv("TARVO_CUSTOM");
    setQuietMode(false);
    QCOMPARE(m_unexpectedBoxes, 0);
}

void tst_tarvomsg::cleanupTestCase()
{
    m_boxGuard.stop();
}

// Only the exact text 1 in either variable, or the quiet flag, forbids boxes. Near misses are not
// trimmed or converted: a blank beside the 1, 01, yes and true all leave boxes allowed. A 0 does
// not override the quiet flag.
void tst_tarvomsg::guiAllowed_data()
{
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<QVariant>("batch"); // null: not set
    QTest::addColumn<QVariant>("custom");
    QTest::addColumn<bool>("expected");

    const QVariant unset;
    auto v = [](const char* s) { return QVariant(QString::fromLatin1(s)); };
    QTest::newRow("nothing set") << false << unset << unset << true;
    QTest::newRow("quiet") << true << unset << unset << false;
    QTest::newRow("batch 1") << false << v("1") << unset << false;
    QTest::newRow("custom 1") << false << unset << v("1") << false;
    QTest::newRow("batch and custom 1") << false << v("1") << v("1") << false;
    QTest::newRow("quiet, others 0") << true << v("0") << v("0") << false;
    QTest::newRow("batch empty") << false << v("") << unset << true;
    QTest::newRow("batch blank 1") << false << v(" 1") << unset << true;
    QTest::newRow("batch 1 blank") << false << v("1 ") << unset << true;
    QTest::newRow("batch 01") << false << v("01") << unset << true;
    QTest::newRow("batch yes") << false << v("yes") << unset << true;
    QTest::newRow("batch true") << false << v("true") << unset << true;
    QTest::newRow("batch 0") << false << v("0") << unset << true;
    QTest::newRow("custom 01") << false << unset << v("01") << true;
    QTest::newRow("custom true, batch 0") << false << v("0") << v("true") << true;
}

void tst_tarvomsg::guiAllowed()
{
    QFETCH(bool, quiet);
    QFETCH(QVariant, batch);
    QFETCH(QVariant, custom);
    QFETCH(bool, expected);
    setQuietMode(quiet);
    setOrUnset("TARVO_BATCH", batch);
    setOrUnset("TARVO_CUSTOM", custom);
    QCOMPARE(TarvoMsg::guiAllowed(), expected);
}

// Kinds 0, 1 and 2 go to the Qt log, each with its own severity, as quoted and escaped text. A
// question (3) and numbers outside the known kinds go to stderr instead, as plain text with a
// newline added, and leave the Qt log empty.
void tst_tarvomsg::suppressedMessage_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("logType"); // -1: nothing in the Qt log
    QTest::addColumn<QString>("logText");
    QTest::addColumn<QByteArray>("stderrText");

    // The text holds quotes, a tab, a backslash, two non-ASCII letters and a newline. In the log
    // it must become one quoted line, with the letters kept as they are and the rest of these
    // escaped.
    const QString special = QString::fromUtf8("say \"hi\"\tnow\\ Gr\u00fc\u00dfe\n");
    const QString quoted = QString::fromUtf8("\"say \\\"hi\\\"\\tnow\\\\ Gr\u00fc\u00dfe\\n\"");
    QTest::newRow("information") << 0 << QStringLiteral("all fine") << int(QtInfoMsg)
                                 << QStringLiteral("\"all fine\"") << QByteArray();
    QTest::newRow("warning") << 1 << QStringLiteral("look out") << int(QtWarningMsg)
                             << QStringLiteral("\"look out\"") << QByteArray();
    QTest::newRow("critical") << 2 << QStringLiteral("broken") << int(QtCriticalMsg)
                              << QStringLiteral("\"broken\"") << QByteArray();
    QTest::newRow("warning escaped") << 1 << special << int(QtWarningMsg) << quoted << QByteArray();
    QTest::newRow("critical escaped") << 2 << special << int(QtCriticalMsg) << quoted << QByteArray();
    QTest::newRow("question") << 3 << QString::fromUtf8("Delete \"n1\"? Gr\u00fc\u00dfe") << -1 << QString()
                              << QString::fromUtf8("Delete \"n1\"? Gr\u00fc\u00dfe\n").toLocal8Bit();
    QTest::newRow("unknown kind") << 7 << QStringLiteral("odd") << -1 << QString() << QByteArray("odd\n");
    QTest::newRow("negative kind") << -1 << QStringLiteral("odd") << -1 << QString() << QByteArray("odd\n");
}

void tst_tarvomsg::suppressedMessage()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(int, logType);
    QFETCH(QString, logText);
    QFETCH(QByteArray, stderrText);

    StderrCapture err;
    const int result = message(kind, text, nullptr);
    const QByteArray written = err.take();
    QCOMPARE(result, 0);
    QCOMPARE(written, stderrText);
    const QList<LogLine> log = m_log->take();
    if (logType < 0) {
        QCOMPARE(log.size(), 0);
    } else {
        QCOMPARE(log.size(), 1);
        QCOMPARE(int(log.at(0).type), logType);
        QCOMPARE(log.at(0).text, logText);
    }
}

// Each row switches on a single reason and unsets the others, since the TARVO_BATCH=1 of this
// process would otherwise hide a reason that has no effect.
void tst_tarvomsg::suppressedByEachReason_data()
{
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<QVariant>("batch");
    QTest::addColumn<QVariant>("custom");

    QTest::newRow("quiet flag") << true << QVariant() << QVariant();
    QTest::newRow("TARVO_BATCH") << false << QVariant(QStringLiteral("1")) << QVariant();
    QTest::newRow("TARVO_CUSTOM") << false << QVariant() << QVariant(QStringLiteral("1"));
}

void tst_tarvomsg::suppressedByEachReason()
{
    QFETCH(bool, quiet);
    QFETCH(QVariant, batch);
    QFETCH(QVariant, custom);
    setQuietMode(quiet);
    setOrUnset("TARVO_BATCH", batch);
    setOrUnset("TARVO_CUSTOM", custom);

    QCOMPARE(message(MsgWarning, QStringLiteral("w")), 0);
    QCOMPARE(message(MsgInformation, QStringLiteral("i")), 0);
    // Captured only around the question. Three messages are sent but two log lines are expected,
    // as the question goes to stderr; the log keeps the order of the calls.
    StderrCapture err;
    QCOMPARE(message(MsgQuestion, QStringLiteral("q?")), 0);
    QCOMPARE(err.take(), QByteArray("q?\n"));
    const QList<LogLine> log = m_log->take();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).type, QtWarningMsg);
    QCOMPARE(log.at(0).text, QStringLiteral("\"w\""));
    QCOMPARE(log.at(1).type, QtInfoMsg);
    QCOMPARE(log.at(1).text, QStringLiteral("\"i\""));
}

void tst_tarvomsg::suppressedFromWorker()
{
    // No box means no round trip to the GUI thread: this thread may block.
    std::atomic<int> result{-1};
    QThread* worker = QThread::create([&result] {
        result = message(MsgCritical, QStringLiteral("from worker"));
    });
    worker->start();
    // This waits without handling events, so a message that needed the GUI thread could never
    // finish. The limit of 30 seconds turns that into a failure instead of a hang.
    QVERIFY(worker->wait(30000));
    delete worker;
    QCOMPARE(result.load(), 0);
    const QList<LogLine> log = m_log->take();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).type, QtCriticalMsg);
    QCOMPARE(log.at(0).text, QStringLiteral("\"from worker\""));
}

// info() quotes and escapes its text just as a suppressed information message does: the text gets
// a pair of outer quotes, and each inner quote a backslash.
void tst_tarvomsg::infoLine()
{
    TarvoMsg::info(QStringLiteral("loaded \"x\""));
    const QList<LogLine> log = m_log->take();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).type, QtInfoMsg);
    QCOMPARE(log.at(0).text, QStringLiteral("\"loaded \\\"x\\\"\""));
}

// One call reaches two places in two forms: the signal carries the text behind an italic HTML time
// stamp, and the log gets the bare text.
void tst_tarvomsg::consoleLine()
{
    QSignalSpy spy(logger(), &TarvoLogger::msgConsole);
    const QDateTime before = QDateTime::currentDateTime();
    console(QStringLiteral("reading \"a.geom\""));
    const QDateTime after = QDateTime::currentDateTime();

    QCOMPARE(spy.count(), 1);
    const QString line = spy.at(0).at(0).toString();
    const QRegularExpression form(QStringLiteral(
        "^<i>(\\d{4}-\\d\\d-\\d\\d, \\d\\d:\\d\\d:\\d\\d): </i>reading \"a\\.geom\"$"));
    const QRegularExpressionMatch m = form.match(line);
    QVERIFY2(m.hasMatch(), qPrintable(line));
    const QDateTime stamp = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd, hh:mm:ss"));
    QVERIFY(stamp.isValid());
    // The stamp has whole seconds only, so the lower bound drops its milliseconds. A call begun at
    // 12:00:05.700 is stamped 12:00:05, which is before the start but not before 12:00:05.000.
    QVERIFY(stamp >= before.addMSecs(-before.time().msec()));
    QVERIFY(stamp <= after);

    const QList<LogLine> log = m_log->take();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).type, QtInfoMsg);
    QCOMPARE(log.at(0).text, QStringLiteral("reading \"a.geom\"")); // unquoted, no stamp
}

void tst_tarvomsg::consoleRawLine()
{
    QSignalSpy spy(logger(), &TarvoLogger::msgConsole);
    consoleRaw(QStringLiteral("  42% \"scen\"\t"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("  42% \"scen\"\t"));
    const QList<LogLine> log = m_log->take();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).type, QtInfoMsg);
    QCOMPARE(log.at(0).text, QStringLiteral("  42% \"scen\"\t"));
}

void tst_tarvomsg::debugLine()
{
    QSignalSpy spy(logger(), &TarvoLogger::msgConsole);
    TarvoMsg::debug(QStringLiteral("took \"12\" ms"));
    QCOMPARE(spy.count(), 0);
    const QList<LogLine> log = m_log->take();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).type, QtDebugMsg);
    QCOMPARE(log.at(0).text, QStringLiteral("took \"12\" ms"));
}

// There is one logger for all threads. It has no parent, so no other QObject deletes it, and a
// call from a worker must hand back the pointer already seen here.
void tst_tarvomsg::loggerIsOne()
{
    TarvoLogger* here = logger();
    QVERIFY(here);
    QCOMPARE(logger(), here);
    QCOMPARE(here->parent(), nullptr);
    std::atomic<TarvoLogger*> there{nullptr};
    QThread* worker = QThread::create([&there] { there = logger(); });
    worker->start();
    QVERIFY(worker->wait(30000));
    delete worker;
    QCOMPARE(there.load(), here);
}

// With the current thread or null as target, the function runs directly inside the call. The
// pointer is cleared in between so that the second check cannot pass on the first run's value.
void tst_tarvomsg::runInThreadDirect()
{
    QThread* ranIn = nullptr;
    runInThread([&ranIn] { ranIn = QThread::currentThread(); }, QThread::currentThread());
    QCOMPARE(ranIn, QThread::currentThread()); // ran before the call returned
    ranIn = nullptr;
    runInThread([&ranIn] { ranIn = QThread::currentThread(); }, nullptr);
    QCOMPARE(ranIn, QThread::currentThread());
}

void tst_tarvomsg::runInThreadOtherThread()
{
    QThread target;
    // QVERIFY and QCOMPARE return early on failure, and a QThread must not be destroyed while it
    // runs. Being declared after target, this object is destroyed before it and stops the thread
    // on every way out.
    struct Stop {
        QThread& t;
        ~Stop() { t.quit(); t.wait(); }
    } stop{target};
    target.start();
    // The thread makes its event dispatcher once it runs.
    QTRY_VERIFY(QAbstractEventDispatcher::instance(&target) != nullptr);
    QThread* ranIn = nullptr;
    std::atomic<bool> finished{false};
    // The call holds on until the caller has returned, which must not come
    // while it runs: a caller that did not wait returns first and finds the
    // call unfinished.  (A waiting caller lets the call go on after a while.)
    QSemaphore callerReturned;
    // With a waiting caller nobody releases the semaphore, so tryAcquire gives up after 500 ms,
    // finished becomes true and only then does runInThread() return. With a caller that does not
    // wait, the copy below is taken as false before the release lets the function go on.
    runInThread([&] {
        ranIn = QThread::currentThread();
        callerReturned.tryAcquire(1, 500);
        finished = true;
    }, &target);
    const bool finishedAtReturn = finished;
    callerReturned.release();
    QCOMPARE(ranIn, &target);
    QVERIFY(finishedAtReturn);
}

// Holds released or destroyed out of order: a message goes to the
// innermost hold still active, never to one released or gone, and to none
// once all have ended.
void tst_tarvomsg::boxHoldsReleasedOutOfOrder()
{
    // Boxes are suppressed in this process, yet the holds are expected to collect the texts:
    // holding does not depend on boxes being allowed.
    LogCapture log;
    {
        auto outer = std::make_unique<BoxHold>();
        auto inner = std::make_unique<BoxHold>();
        outer->release();
        message(MsgWarning, QStringLiteral("outer released"));
        QCOMPARE(inner->texts(), QStringList{QStringLiteral("outer released")});
        // With the outer hold released and the inner one gone, nothing is left to take the next
        // message; the released hold must not come back into use.
        inner.reset();
        message(MsgWarning, QStringLiteral("inner gone"));
        QCOMPARE(outer->texts(), QStringList());
    }
    {
        auto outer = std::make_unique<BoxHold>();
        auto inner = std::make_unique<BoxHold>();
        outer.reset(); // destroyed while the inner one lives
        message(MsgWarning, QStringLiteral("outer gone"));
        QCOMPARE(inner->texts(), QStringList{QStringLiteral("outer gone")});
        inner.reset();
        BoxHold next;
        message(MsgWarning, QStringLiteral("new hold"));
        QCOMPARE(next.texts(), QStringList{QStringLiteral("new hold")});
    }
    message(MsgWarning, QStringLiteral("no hold"));
    // Each message is logged once whether a hold took it or not, so holding changes only what
    // becomes of the box.
    for (const char* text : {"outer released", "inner gone", "outer gone", "new hold", "no hold"})
        QCOMPARE(log.count(QtWarningMsg, QString::fromLatin1(text)), 1);
}

// A hold belongs to the GUI thread: another thread's messages are not kept
// by it (so a failed step on the GUI thread cannot drop them), and a hold
// made on another thread keeps nothing.
void tst_tarvomsg::boxHoldKeepsOnlyGuiThreadMessages()
{
    LogCapture log;
    BoxHold hold;
    // Starts with a filler text, so that the empty list expected later proves that the worker
    // really wrote its result.
    QStringList keptByWorkerHold = {QStringLiteral("untouched")};
    // A plain thread, whose join a thread sanitizer sees.
    std::thread worker([&] {
        message(MsgWarning, QStringLiteral("from a worker"));
        BoxHold own;
        message(MsgCritical, QStringLiteral("under the worker's hold"));
        keptByWorkerHold = own.texts();
    });
    worker.join();
    QCOMPARE(hold.texts(), QStringList());
    QCOMPARE(keptByWorkerHold, QStringList());
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("from a worker")), 1);
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("under the worker's hold")), 1);
    message(MsgWarning, QStringLiteral("from the GUI thread"));
    QCOMPARE(hold.texts(), QStringList{QStringLiteral("from the GUI thread")});
}

// The same box asked for again under a hold is logged again but kept once;
// an inner hold released hands its boxes to the outer one, which keeps them
// once too.
void tst_tarvomsg::boxHoldKeepsEachBoxOnce()
{
    LogCapture log;
    BoxHold outer;
    message(MsgWarning, QStringLiteral("first"));
    {
        BoxHold inner;
        for (int i = 0; i < 3; ++i)
            message(MsgWarning, QStringLiteral("same"));
        message(MsgInformation, QStringLiteral("same"));
        message(MsgWarning, QStringLiteral("first"));
        // Kind and text together identify a box: the three equal warnings count as one, but the
        // information with the same text is a second entry. "first" is kept here although the
        // outer hold already has it.
        QCOMPARE(inner.texts(), (QStringList{"same", "same", "first"}));
        inner.release();
    }
    // The outer hold had "first"; of the three boxes handed over it adds the two "same" entries
    // and skips the second "first".
    QCOMPARE(outer.texts(), (QStringList{"first", "same", "same"}));
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("same")), 3);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("same")), 1);
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("first")), 2);
}

// The child would inherit TARVO_BATCH=1 from this process. Both variables are removed so that the
// lack of an application, not suppression, is what keeps boxes away.
void tst_tarvomsg::noApplicationFallsBackToLog()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TARVO_BATCH"));
    env.remove(QStringLiteral("TARVO_CUSTOM"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--no-app")});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray err = child.readAllStandardError();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 0, err.constData());
    QCOMPARE(child.readAllStandardOutput(), QByteArray("0 0 0\n"));
    QVERIFY2(err.contains("\"early warning\"\n"), err.constData());
    QVERIFY2(err.contains("\nearly question\n"), err.constData());
    QVERIFY2(err.contains("\"early info\"\n"), err.constData());
    QVERIFY2(err.contains("\"late critical\"\n"), err.constData());
}

void tst_tarvomsg::coreApplicationFallsBackToLog()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TARVO_BATCH"));
    env.remove(QStringLiteral("TARVO_CUSTOM"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--core-app")});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray err = child.readAllStandardError();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 0, err.constData());
    QCOMPARE(child.readAllStandardOutput(), QByteArray("0 0\n"));
    QVERIFY2(err.contains("\"core warning\"\n"), err.constData());
    QVERIFY2(err.contains("core question\n"), err.constData());
}

// The child modes must be picked before the QApplication is made, because their point is to run
// without one. They return before qExec(), so QtTest does not see their arguments.
int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--no-app") == 0)
        return childNoApp(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--core-app") == 0)
        return childCoreApp(argc, argv);
    QApplication app(argc, argv);
    tst_tarvomsg tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_tarvomsg.moc"
