// With message boxes allowed, every kind of characteristic spectrogram is
// rendered by the plot library's worker tasks while the GUI thread waits for
// them.  A box requested from such a task would wait for the GUI thread for
// ever; a watchdog ends the test as a failure instead of letting it hang,
// and any box that opens is recorded and closed.

#include "charact/tarvocharactdata.h"
#include "charact/tarvoplot2d.h"
#include "charactrecords.h"
#include "services/tarvoenv.h"
#include "services/tarvomsg.h"

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <qwt_plot_spectrogram.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace CharactRecords;

namespace {

// Ends the process with a failure when it is not stopped in time.
class Watchdog
{
public:
    Watchdog(int seconds, QString what) : m_what(std::move(what))
    {
        m_thread = std::thread([this, seconds] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_stopped; })) {
                std::fprintf(stderr, "FAIL! watchdog: %s did not finish within %d s (a message box "
                                     "requested from a rendering task?)\n",
                             qPrintable(m_what), seconds);
                std::fflush(stderr);
                std::_Exit(1);
            }
        });
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    QString m_what;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stopped = false;
    std::thread m_thread;
};

// Records every message box shown and closes it.
class BoxCloser : public QObject
{
public:
    BoxCloser() { qApp->installEventFilter(this); }
    ~BoxCloser() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                texts << box->text();
                QTimer::singleShot(0, box, &QMessageBox::reject);
            }
        }
        return false;
    }
};

} // namespace

class TestSpectrogramThreads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void replotWithBoxesAllowed_data();
    void replotWithBoxesAllowed();
};

void TestSpectrogramThreads::initTestCase()
{
    QCOMPARE(qgetenv("TARVO_BATCH"), QByteArray());
    setQuietMode(false);
    QVERIFY(TarvoMsg::guiAllowed());
}

void TestSpectrogramThreads::cleanupTestCase()
{
    setQuietMode(false);
}

void TestSpectrogramThreads::replotWithBoxesAllowed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QString>("mode");

    const QStringList t1{"name=C1", "type=c", "cchar=T1", "echar=P1"};
    QTest::newRow("T efficiency") << "fits.txt" << t1 << "eff";
    QTest::newRow("T head") << "fits.txt" << t1 << "Had";
    struct Drive
    {
        const char *tag;
        const char *file;
        const char *echar;
    };
    const Drive drives[] = {
        {"P", "fits.txt", "P1"},          {"M", "fitdrives.txt", "M1"},
        {"E as P", "fitdrives.txt", "E2"}, {"E as M", "fitdrives.txt", "E3"},
        {"S flag a", "fitdrives.txt", "S1"}, {"S flag b", "fitdrives.txt", "S3"},
    };
    for (const Drive &drive : drives) {
        const QStringList props{"name=D1", "type=d", QStringLiteral("echar=") + drive.echar};
        for (const char *mode : {"drivePow", "driveCons"})
            QTest::addRow("%s %s", drive.tag, mode) << QString::fromLatin1(drive.file) << props << QString::fromLatin1(mode);
    }
}

void TestSpectrogramThreads::replotWithBoxesAllowed()
{
    QFETCH(QString, file);
    QFETCH(QStringList, props);
    QFETCH(QString, mode);
    const auto d = recordOf(file, props); // built quietly: its fit may warn
    QVERIFY(d->compAvailable || d->driveAvailable);
    QVERIFY(TarvoMsg::guiAllowed());

    BoxCloser boxes;
    {
        Watchdog watchdog(60, QString::fromLatin1(QTest::currentDataTag()));
        TarvoPlot2D plot(element(), d.get(), mode);
        QCOMPARE(plot.spectrogram()->renderThreadCount(), 0u);
        plot.resize(800, 600);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        for (bool contours : {false, true}) {
            plot.showContour(contours);
            plot.replot();
            const QPixmap image = plot.grab();
            QVERIFY(!image.isNull());
        }
        QCoreApplication::processEvents();
    }
    QCOMPARE(boxes.texts, QStringList());
}

QTEST_MAIN(TestSpectrogramThreads)
#include "tst_spectrogramthreads.moc"
