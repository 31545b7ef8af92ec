// The evaluators' warnings where boxes may be shown: once per record and
// text on the GUI thread, never from the tasks that render a spectrogram
// while the GUI thread waits for them.

#include "charact/tarvocharactdata.h"
#include "logcapture.h"
#include "model/element.h"
#include "model/netdata.h"
#include "services/tarvoenv.h"
#include "services/tarvomsg.h"

#include <QtConcurrent>
#include <QThreadPool>
#include <QtTest>

#include <memory>

namespace {

const QString drives = QStringLiteral(TARVO_TEST_DATA "/charact/drives.txt");

// Calls the evaluators of an S drive with flag b, which warn, and counts the
// missing values they give.
int evaluate(const TarvoCharactData &d, int from, int to)
{
    int missing = 0;
    for (int i = from; i < to; ++i) {
        if (d.getDrivePow_fromCons(10.0 * i) == 1e30)
            ++missing;
        if (d.getDrivePow(1000 + i, 15) == 20.0)
            ++missing;
    }
    return missing;
}

} // namespace

class TestCharactWarnings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void onceOnTheGuiThread();
    void noneFromWorkerTasks();

private:
    std::unique_ptr<TarvoCharactData> steamDriveFlagB();
    NetData m_net;
};

void TestCharactWarnings::initTestCase()
{
    QCOMPARE(qgetenv("TARVO_BATCH"), QByteArray());
}

void TestCharactWarnings::cleanupTestCase()
{
    setQuietMode(false);
}

// Built in quiet mode: its fit warns about the flag.
std::unique_ptr<TarvoCharactData> TestCharactWarnings::steamDriveFlagB()
{
    element e;
    e.insertUnique(QStringLiteral("type"), QStringLiteral("d"));
    e.insertUnique(QStringLiteral("echar"), QStringLiteral("S3"));
    setQuietMode(true);
    auto d = std::make_unique<TarvoCharactData>(drives, QStringLiteral("txtTARVO"), e, m_net);
    return d;
}

// In quiet mode, so that the one message becomes a log line.
void TestCharactWarnings::onceOnTheGuiThread()
{
    auto d = steamDriveFlagB();
    QVERIFY(d->driveAvailable);
    QCOMPARE(d->driveFlag, QStringLiteral("b"));
    LogCapture log;
    QCOMPARE(evaluate(*d, 0, 1001), 2002);
    QCOMPARE(log.count(QtInfoMsg, QString()), 2);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("warning: drive S3 has unknown type or unsupported driveFlag")), 1);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("warning: for drive S3, use getDrivePow_fromCons instead!")), 1);
}

// Boxes are allowed; a message requested from a task would wait for the GUI
// thread, which waits for the tasks.
void TestCharactWarnings::noneFromWorkerTasks()
{
    auto d = steamDriveFlagB();
    QVERIFY(d->driveAvailable);
    setQuietMode(false);
    QVERIFY(TarvoMsg::guiAllowed());
    LogCapture log;
    QList<QFuture<int>> tasks;
    for (int t = 0; t < 4; ++t)
        tasks << QtConcurrent::run(evaluate, std::cref(*d), t * 1001, (t + 1) * 1001);
    // Waiting on a future that has not started yet runs its task on this
    // thread, which may show the box; the pool's own wait runs nothing here.
    QThreadPool::globalInstance()->waitForDone();
    int missing = 0;
    for (QFuture<int> &task : tasks) {
        QVERIFY(task.isFinished());
        missing += task.result();
    }
    QCOMPARE(missing, 4 * 2002);
    QCOMPARE(log.count(), 0);
}

QTEST_MAIN(TestCharactWarnings)
#include "tst_charactwarnings.moc"
