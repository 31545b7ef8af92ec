/*
 * Shows real message boxes and input dialogs and checks their looks, their answers and the log
 * lines they leave. The calls under test block in a modal event loop, so a dialog test first arms
 * whenModal() with a function and then makes the call. The function runs inside the dialog's loop,
 * copies what it sees into local variables and ends the dialog; the checks follow once the call
 * has returned. BoxCloser does this for the hold test, where several boxes appear. When a worker
 * thread asks for a box, the GUI thread has to keep handling events meanwhile.
 */
#include "services/tarvoenv.h"
#include "services/tarvomsg.h"

#include "logcapture.h"

#include <QtTest>
#include <QSemaphore>
#include <QtWidgets>

#include <atomic>
#include <functional>
#include <memory>

// Message boxes and the small input dialogs, shown for real (no TARVO_BATCH).
// Every box is inspected and closed from a timer on the GUI thread.

using namespace TarvoMsg;

namespace {

const char kLogo[] = ":/iconsVORN/icons VORN/logo_tarvo_blatt_noBack.png";

using LogLine = LogCapture::Line;

// Calls act with the next modal widget as soon as one is shown.
void whenModal(std::function<void(QWidget*)> act)
{
    // To be armed before the modal call, which does not return until the dialog is closed. The
    // timer lives on the GUI thread and fires in the dialog's own event loop.
    QTimer* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        // Stopped before act runs, because act may handle events and the timer could then start it
        // a second time. The timer is inside its own signal here, so it is deleted later and not
        // at once.
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start();
}

// Answers every message box as it is shown (a question with Yes, any other
// box with Ok) and notes "title: text" of each: the box's show event is the
// moment, the answer is given from the box's own event loop.
class BoxCloser : public QObject
{
public:
    // Installed on the application, the filter sees the events of all objects on the GUI thread,
    // so a box need not be known in advance. The list belongs to the caller and must outlive this
    // object.
    explicit BoxCloser(QStringList* shown) : m_shown(shown) { qApp->installEventFilter(this); }
    ~BoxCloser() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                *m_shown << box->windowTitle() + QStringLiteral(": ") + box->text();
                QPointer<QMessageBox> guard(box);
                // Ending the box inside its show event would come before exec() has entered its
                // loop, so there would be no loop to leave yet. The queued call runs from that
                // loop, and the guard covers a box deleted before then.
                QMetaObject::invokeMethod(box, [guard] {
                    if (guard)
                        guard->done(guard->icon() == QMessageBox::Question ? QMessageBox::Yes
                                                                           : QMessageBox::Ok);
                }, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    QStringList* m_shown;
};

// Ways to end a box or dialog.
enum class End { Ok, Cancel, Yes, No, Escape, Close };

// A click needs the button to exist, as button() gives null for one the box lacks, so the tables
// pair each way of ending with a fitting box. Escape and close() leave the choice to Qt, which
// takes the box's escape button.
void endBox(QMessageBox* box, End how)
{
    switch (how) {
    case End::Ok: box->button(QMessageBox::Ok)->click(); break;
    case End::Cancel: box->button(QMessageBox::Cancel)->click(); break;
    case End::Yes: box->button(QMessageBox::Yes)->click(); break;
    case End::No: box->button(QMessageBox::No)->click(); break;
    case End::Escape: QTest::keyClick(box, Qt::Key_Escape); break;
    case End::Close: box->close(); break;
    }
}

void endDialog(QDialog* dlg, End how)
{
    // The button box is found by its type among the children, so this works for each of the input
    // dialogs. Yes and No have no place in them and fail the test.
    QDialogButtonBox* buttons = dlg->findChild<QDialogButtonBox*>();
    switch (how) {
    case End::Ok: buttons->button(QDialogButtonBox::Ok)->click(); break;
    case End::Cancel: buttons->button(QDialogButtonBox::Cancel)->click(); break;
    case End::Escape: QTest::keyClick(dlg, Qt::Key_Escape); break;
    case End::Close: dlg->close(); break;
    default: QFAIL("not a dialog button");
    }
}

// What a box looked like.
struct SeenBox
{
    // Stays false if no box came up, which the tests check before they compare the other fields.
    bool shown = false;
    bool onGuiThread = false;
    QString title;
    QString text;
    int icon = -1;
    int buttons = 0;
    int defaultButton = 0;
    QWidget* parent = nullptr;
    bool logoIcon = false;
};

// Taken while the box is open, because nothing can be read from it after the call under test has
// returned.
SeenBox inspect(QMessageBox* box)
{
    SeenBox s;
    s.shown = true;
    s.onGuiThread = QThread::currentThread() == qApp->thread() && box->thread() == qApp->thread();
    s.title = box->windowTitle();
    s.text = box->text();
    s.icon = box->icon();
    s.buttons = int(box->standardButtons());
    s.defaultButton = box->defaultButton() ? int(box->standardButton(box->defaultButton())) : 0;
    s.parent = box->parentWidget();
    s.logoIcon = !box->windowIcon().pixmap(16).isNull();
    return s;
}

// The icon checks are made only when this holds, since a test program built without these
// resources would have no icon to show.
bool logoEmbedded()
{
    return QFile::exists(QString::fromLatin1(kLogo));
}

} // namespace

// Lets addColumn and QFETCH use End as a column type. The macro must stand at global scope, hence
// after the unnamed namespace is closed.
Q_DECLARE_METATYPE(End)

class tst_tarvomsggui : public QObject
{
    Q_OBJECT

    std::unique_ptr<LogCapture> m_log;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void messageBox_data();
    void messageBox();
    void unknownKindShowsNothing_data();
    void unknownKindShowsNothing();
    void batchOtherThanOneShowsBox_data();
    void batchOtherThanOneShowsBox();
    void boxFromWorker_data();
    void boxFromWorker();
    void runInThreadToGuiThread();
    void boxHold_data();
    void boxHold();

    void getItem_data();
    void getItem();
    void askYesNo_data();
    void askYesNo();
    void askYesNoShownWhenBatch();
    void getText_data();
    void getText();
    void getMultiLineText_data();
    void getMultiLineText();
};

// If TARVO_BATCH were 1, message() would open no box and the functions armed to inspect one would
// wait in vain. TARVO_CUSTOM is simply removed, as the tests do not need its earlier value.
void tst_tarvomsggui::initTestCase()
{
    QVERIFY(!qEnvironmentVariableIsSet("TARVO_BATCH"));
    qunsetenv("TARVO_CUSTOM");
    QVERIFY(guiAllowed());
}

void tst_tarvomsggui::init()
{
    // The remark ignored below would upset the tests that compare the exact number of log lines.
    m_log = std::make_unique<LogCapture>();
    // The offscreen platform's own remark on every shown window.
    m_log->ignore(QStringLiteral("This plugin does not support propagateSizeHints()"));
}

void tst_tarvomsggui::cleanup()
{
    m_log.reset();
    qunsetenv("TARVO_BATCH");
    qunsetenv("TARVO_CUSTOM");
    setQuietMode(false);
}

// Kinds 0 to 2 have one Ok button and return 0 however they are closed. Only a question returns
// the button's value, and there Escape or closing counts as Cancel. Warnings and critical messages
// are logged although their box is shown; information and questions are not.
void tst_tarvomsggui::messageBox_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<End>("end");
    QTest::addColumn<bool>("withParent");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("logType"); // -1: no log line

    const int ok = QMessageBox::Ok;
    const int ync = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    QTest::newRow("information") << 0 << End::Ok << false << "Information" << int(QMessageBox::Information)
                                 << ok << ok << 0 << -1;
    QTest::newRow("information with parent") << 0 << End::Escape << true << "Information"
                                             << int(QMessageBox::Information) << ok << ok << 0 << -1;
    QTest::newRow("warning") << 1 << End::Ok << false << "Warning" << int(QMessageBox::Warning) << ok << ok
                             << 0 << int(QtWarningMsg);
    QTest::newRow("critical") << 2 << End::Close << false << "Critical" << int(QMessageBox::Critical) << ok
                              << ok << 0 << int(QtCriticalMsg);
    const int cancel = QMessageBox::Cancel;
    QTest::newRow("question yes") << 3 << End::Yes << false << "Question" << int(QMessageBox::Question) << ync
                                  << cancel << int(QMessageBox::Yes) << -1;
    QTest::newRow("question no") << 3 << End::No << false << "Question" << int(QMessageBox::Question) << ync
                                 << cancel << int(QMessageBox::No) << -1;
    QTest::newRow("question cancel") << 3 << End::Cancel << false << "Question" << int(QMessageBox::Question)
                                     << ync << cancel << cancel << -1;
    QTest::newRow("question escape") << 3 << End::Escape << false << "Question" << int(QMessageBox::Question)
                                     << ync << cancel << cancel << -1;
    QTest::newRow("question closed") << 3 << End::Close << true << "Question" << int(QMessageBox::Question)
                                     << ync << cancel << cancel << -1;
}

void tst_tarvomsggui::messageBox()
{
    QFETCH(int, kind);
    QFETCH(End, end);
    QFETCH(bool, withParent);
    QFETCH(QString, title);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, result);
    QFETCH(int, logType);

    // Never shown; it serves as the box's parent and, after the call, as the place to look for a
    // box left behind.
    QWidget parent;
    const QString text = QStringLiteral("Element \"n1\" has no x");
    SeenBox seen;
    whenModal([&](QWidget* w) {
        QMessageBox* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        seen = inspect(box);
        endBox(box, end);
    });
    const int got = message(kind, text, withParent ? &parent : nullptr);

    QVERIFY(seen.shown);
    QCOMPARE(got, result);
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.text, text);
    QCOMPARE(seen.icon, icon);
    QCOMPARE(seen.buttons, buttons);
    QCOMPARE(seen.defaultButton, defaultButton);
    QCOMPARE(seen.parent, withParent ? &parent : nullptr);
    if (logoEmbedded())
        QVERIFY(seen.logoIcon);
    // The box is gone after the call.
    QCOMPARE(parent.findChildren<QMessageBox*>().size(), 0);

    const QList<LogLine> log = m_log->take();
    if (logType < 0) {
        // The description may be built even when the check holds, so first() must not be reached
        // with an empty list.
        QVERIFY2(log.isEmpty(), log.isEmpty() ? "" : qPrintable(log.first().text));
    } else {
        QCOMPARE(log.size(), 1);
        QCOMPARE(int(log.at(0).type), logType);
        QCOMPARE(log.at(0).text, text); // unquoted
    }
}

void tst_tarvomsggui::unknownKindShowsNothing_data()
{
    // 4 is the first number past the known kinds, -1 lies just below them and 100 far above.
    QTest::addColumn<int>("kind");
    QTest::newRow("4") << 4;
    QTest::newRow("-1") << -1;
    QTest::newRow("100") << 100;
}

void tst_tarvomsggui::unknownKindShowsNothing()
{
    QFETCH(int, kind);
    bool shown = false;
    // whenModal() would not do here: it waits for a box, and with none its timer would live on
    // into the next test. This timer ends with the function.
    QTimer guard; // closes a box that should not be there
    guard.setInterval(10);
    connect(&guard, &QTimer::timeout, [&shown] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            shown = true;
            w->close();
        }
    });
    guard.start();
    QCOMPARE(message(kind, QStringLiteral("odd")), 0);
    QVERIFY(!shown);
    QCOMPARE(m_log->take().size(), 0);
}

void tst_tarvomsggui::batchOtherThanOneShowsBox_data()
{
    QTest::addColumn<QString>("batch");
    QTest::addColumn<QString>("custom");
    QTest::newRow("blank before 1") << " 1" << "";
    QTest::newRow("yes") << "yes" << "";
    QTest::newRow("true") << "true" << "";
    QTest::newRow("01") << "01" << "";
    QTest::newRow("custom 0") << "" << "0";
}

// Suppression takes exactly the text 1, so with each of these values the box must really open. The
// log line shows it as well: its text is unquoted, as for a shown box, not quoted as for a
// suppressed one.
void tst_tarvomsggui::batchOtherThanOneShowsBox()
{
    QFETCH(QString, batch);
    QFETCH(QString, custom);
    qputenv("TARVO_BATCH", batch.toUtf8());
    qputenv("TARVO_CUSTOM", custom.toUtf8());
    SeenBox seen;
    whenModal([&](QWidget* w) {
        QMessageBox* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        seen = inspect(box);
        endBox(box, End::Ok);
    });
    QCOMPARE(message(MsgWarning, QStringLiteral("look out")), 0);
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QStringLiteral("Warning"));
    const QList<LogLine> log = m_log->take();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).type, QtWarningMsg);
    QCOMPARE(log.at(0).text, QStringLiteral("look out"));
}

void tst_tarvomsggui::boxFromWorker_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<End>("end");
    QTest::addColumn<int>("result");
    QTest::newRow("warning") << 1 << End::Ok << 0;
    QTest::newRow("question no") << 3 << End::No << int(QMessageBox::No);
    QTest::newRow("question closed") << 3 << End::Close << int(QMessageBox::Cancel);
}

void tst_tarvomsggui::boxFromWorker()
{
    QFETCH(int, kind);
    QFETCH(End, end);
    QFETCH(int, result);

    std::atomic<bool> returned{false};
    std::atomic<int> got{-1};
    // The worker's return, which must not come while its box is open: the
    // box holds on until it comes (a worker that did not wait returns at
    // once) or, for a waiting worker, until a while has passed.
    QSemaphore workerReturned;
    QThread* worker = QThread::create([&] {
        got = message(kind, QStringLiteral("from worker"));
        returned = true;
        workerReturned.release();
    });
    SeenBox seen;
    bool workerWaited = false;
    whenModal([&](QWidget* w) {
        QMessageBox* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        seen = inspect(box);
        // For a waiting worker nobody releases the semaphore, so tryAcquire fails after 500 ms
        // while returned is still false, and workerWaited becomes true. A worker that went on
        // would release it, and the result would be false.
        workerWaited = !workerReturned.tryAcquire(1, 500) && !returned;
        endBox(box, end);
    });
    // The box function is armed before the worker starts. The macro below keeps handling events
    // while it polls; a plain wait() first would block the GUI thread that has to show the box,
    // and both threads would stand still.
    worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(returned.load(), 60000);
    QVERIFY(worker->wait(60000));
    delete worker;

    QVERIFY(seen.shown);
    QVERIFY(seen.onGuiThread);
    QVERIFY(workerWaited);
    QCOMPARE(seen.text, QStringLiteral("from worker"));
    QCOMPARE(got.load(), result);
}

// The same rule seen from a worker: it hands a function to the GUI thread and must be held until
// that function is done.
void tst_tarvomsggui::runInThreadToGuiThread()
{
    std::atomic<QThread*> ranIn{nullptr};
    std::atomic<bool> finishedBeforeReturn{false};
    std::atomic<bool> returned{false};
    // The call holds on until its caller has returned, which must not come
    // while it runs (see tst_tarvomsg::runInThreadOtherThread).
    QSemaphore callerReturned;
    QThread* worker = QThread::create([&] {
        std::atomic<bool> finished{false};
        runInThread([&] {
            ranIn = QThread::currentThread();
            callerReturned.tryAcquire(1, 500);
            finished = true;
        }, qApp->thread());
        // Read before the release, since otherwise the function could finish in between and hide a
        // caller that did not wait.
        finishedBeforeReturn = finished.load();
        callerReturned.release();
        returned = true;
    });
    worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(returned.load(), 60000);
    QVERIFY(worker->wait(60000));
    delete worker;
    QCOMPARE(ranIn.load(), qApp->thread());
    QVERIFY(finishedBeforeReturn);
}

// The preset is matched by exact text, case included; without a match the first item is current.
// Cancel, Escape and closing give an empty string, whatever was selected.
void tst_tarvomsggui::getItem_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<End>("end");
    QTest::addColumn<QString>("current"); // when the dialog opens
    QTest::addColumn<QString>("result");

    QTest::newRow("second item") << "beta" << End::Ok << "beta" << "beta";
    QTest::newRow("empty preset") << "" << End::Ok << "alpha" << "alpha";
    QTest::newRow("case differs") << "BETA" << End::Ok << "alpha" << "alpha";
    QTest::newRow("no match") << "delta" << End::Ok << "alpha" << "alpha";
    QTest::newRow("duplicate takes first") << "gamma" << End::Ok << "gamma" << "gamma";
    QTest::newRow("cancelled") << "beta" << End::Cancel << "beta" << "";
    QTest::newRow("escape") << "beta" << End::Escape << "beta" << "";
    QTest::newRow("closed") << "gamma" << End::Close << "gamma" << "";
}

void tst_tarvomsggui::getItem()
{
    QFETCH(QString, preset);
    QFETCH(End, end);
    QFETCH(QString, current);
    QFETCH(QString, result);

    const QStringList items{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma"),
                            QStringLiteral("gamma")};
    QString title, label, seenCurrent;
    int seenIndex = -1;
    QStringList seenItems;
    bool logo = false;
    whenModal([&](QWidget* w) {
        QDialog* dlg = qobject_cast<QDialog*>(w);
        QVERIFY(dlg);
        title = dlg->windowTitle();
        logo = !dlg->windowIcon().pixmap(16).isNull();
        QLabel* l = dlg->findChild<QLabel*>();
        QVERIFY(l);
        label = l->text();
        QComboBox* combo = dlg->findChild<QComboBox*>();
        QVERIFY(combo);
        seenCurrent = combo->currentText();
        seenIndex = combo->currentIndex();
        for (int i = 0; i < combo->count(); ++i)
            seenItems << combo->itemText(i);
        endDialog(dlg, end);
    });
    const QString got = TarvoMsg::getItem(nullptr, QStringLiteral("Choose"), QStringLiteral("Scenario:"),
                                          items, preset);
    QCOMPARE(title, QStringLiteral("Choose"));
    QCOMPARE(label, QStringLiteral("Scenario:"));
    QCOMPARE(seenItems, items);
    QCOMPARE(seenCurrent, current);
    // gamma stands at 2 and 3 in the list and reads the same in both places, so only the index
    // shows that the first one was taken.
    if (current == QLatin1String("gamma"))
        QCOMPARE(seenIndex, 2);
    if (logoEmbedded())
        QVERIFY(logo);
    QCOMPARE(got, result);
    // The dialog was given no parent, so it counts as a top-level widget; zero means that it was
    // destroyed and not merely hidden.
    QCOMPARE(QApplication::topLevelWidgets().count(), 0);
}

// Without a Cancel button Qt takes No for Escape and for closing the window, so both give false.
void tst_tarvomsggui::askYesNo_data()
{
    QTest::addColumn<End>("end");
    QTest::addColumn<bool>("result");
    QTest::newRow("yes") << End::Yes << true;
    QTest::newRow("no") << End::No << false;
    QTest::newRow("escape") << End::Escape << false;
    QTest::newRow("closed") << End::Close << false;
}

void tst_tarvomsggui::askYesNo()
{
    QFETCH(End, end);
    QFETCH(bool, result);
    SeenBox seen;
    whenModal([&](QWidget* w) {
        QMessageBox* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        seen = inspect(box);
        endBox(box, end);
    });
    // This box differs from the question of message(): it has only Yes and No, with Yes as default
    // instead of Cancel, and the answer is a bool.
    QCOMPARE(TarvoMsg::askYesNo(nullptr, QStringLiteral("Remove layer?")), result);
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QStringLiteral("Question"));
    QCOMPARE(seen.text, QStringLiteral("Remove layer?"));
    QCOMPARE(seen.icon, int(QMessageBox::Question));
    QCOMPARE(seen.buttons, int(QMessageBox::Yes | QMessageBox::No));
    QCOMPARE(seen.defaultButton, int(QMessageBox::Yes));
    if (logoEmbedded())
        QVERIFY(seen.logoIcon);
}

void tst_tarvomsggui::askYesNoShownWhenBatch()
{
    // The yes/no question and the input dialogs are always shown.
    qputenv("TARVO_BATCH", "1");
    // Both reasons are set together; either alone would make message() skip its box.
    setQuietMode(true);
    bool shown = false;
    whenModal([&](QWidget* w) {
        QMessageBox* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        shown = true;
        endBox(box, End::Yes);
    });
    QVERIFY(TarvoMsg::askYesNo(nullptr, QStringLiteral("Sure?")));
    QVERIFY(shown);
}

// Ok returns the line as it stands, even when it was cleared. Cancel and Escape give an empty
// string and drop what was typed, so the result alone does not tell a cleared line from a
// cancelled dialog.
void tst_tarvomsggui::getText_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("typed"); // null: keep the preset
    QTest::addColumn<End>("end");
    QTest::addColumn<QString>("result");

    QTest::newRow("preset accepted") << "layer 1" << "names are unique" << QString() << End::Ok << "layer 1";
    QTest::newRow("edited") << "layer 1" << "" << "my layer" << End::Ok << "my layer";
    QTest::newRow("cleared") << "layer 1" << "" << "" << End::Ok << "";
    QTest::newRow("cancelled") << "layer 1" << "hint" << "my layer" << End::Cancel << "";
    QTest::newRow("escape") << "layer 1" << "" << QString() << End::Escape << "";
}

void tst_tarvomsggui::getText()
{
    QFETCH(QString, preset);
    QFETCH(QString, hint);
    QFETCH(QString, typed);
    QFETCH(End, end);
    QFETCH(QString, result);

    QString title, label, seenPreset, seenHint;
    QList<QWidget*> order;
    bool hintRed = false;
    whenModal([&](QWidget* w) {
        QDialog* dlg = qobject_cast<QDialog*>(w);
        QVERIFY(dlg);
        title = dlg->windowTitle();
        QLayout* layout = dlg->layout();
        QVERIFY(layout);
        // The entries are used by position below, so their number is checked first: label, line,
        // buttons and, last, the hint.
        QCOMPARE(layout->count(), 4);
        for (int i = 0; i < layout->count(); ++i)
            order << layout->itemAt(i)->widget();
        QLabel* l = qobject_cast<QLabel*>(order.at(0));
        QLineEdit* line = qobject_cast<QLineEdit*>(order.at(1));
        QVERIFY(qobject_cast<QDialogButtonBox*>(order.at(2)));
        QLabel* h = qobject_cast<QLabel*>(order.at(3));
        QVERIFY(l && line && h);
        label = l->text();
        seenPreset = line->text();
        seenHint = h->text();
        const QPalette pal = h->palette();
        // A label draws its text with its foreground role, so the red counts only if that role is
        // WindowText. All three colour groups are tested, so that the hint stays red in an
        // inactive or disabled window.
        hintRed = h->foregroundRole() == QPalette::WindowText;
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            hintRed = hintRed && pal.color(g, QPalette::WindowText) == QColor(Qt::red);
        // isNull() and not isEmpty(), so that an empty text still replaces the preset.
        if (!typed.isNull())
            line->setText(typed);
        endDialog(dlg, end);
    });
    const QString got = TarvoMsg::getText(nullptr, QStringLiteral("New layer"), QStringLiteral("Name:"),
                                          preset, hint);
    QCOMPARE(title, QStringLiteral("New layer"));
    QCOMPARE(label, QStringLiteral("Name:"));
    QCOMPARE(seenPreset, preset);
    QCOMPARE(seenHint, hint);
    QVERIFY(hintRed);
    QCOMPARE(got, result);
}

// Cancel and Escape give back the preset, not an empty string as getText() does, so an abandoned
// edit changes nothing for the caller. Accepted text keeps its blank lines and its last newline.
void tst_tarvomsggui::getMultiLineText_data()
{
    QTest::addColumn<QString>("typed"); // null: keep the preset
    QTest::addColumn<End>("end");
    QTest::addColumn<QString>("result");

    const QString preset = QStringLiteral("a = 1\nb = 2");
    QTest::newRow("preset accepted") << QString() << End::Ok << preset;
    QTest::newRow("edited") << "x = 3\n\ny = 4\n" << End::Ok << "x = 3\n\ny = 4\n";
    QTest::newRow("cleared") << "" << End::Ok << "";
    QTest::newRow("cancelled after edit") << "x = 3" << End::Cancel << preset;
    QTest::newRow("escape") << "x = 3" << End::Escape << preset;
}

void tst_tarvomsggui::getMultiLineText()
{
    QFETCH(QString, typed);
    QFETCH(End, end);
    QFETCH(QString, result);

    const QString preset = QStringLiteral("a = 1\nb = 2");
    QString title, label, seenPreset;
    // Starts as true, so the check at the end fails unless the function below ran and found no
    // single-line field.
    bool hasLine = true;
    whenModal([&](QWidget* w) {
        QDialog* dlg = qobject_cast<QDialog*>(w);
        QVERIFY(dlg);
        title = dlg->windowTitle();
        QCOMPARE(dlg->layout()->count(), 3);
        QLabel* l = qobject_cast<QLabel*>(dlg->layout()->itemAt(0)->widget());
        QPlainTextEdit* edit = qobject_cast<QPlainTextEdit*>(dlg->layout()->itemAt(1)->widget());
        QVERIFY(l && edit);
        QVERIFY(qobject_cast<QDialogButtonBox*>(dlg->layout()->itemAt(2)->widget()));
        hasLine = dlg->findChild<QLineEdit*>() != nullptr;
        label = l->text();
        seenPreset = edit->toPlainText();
        if (!typed.isNull())
            edit->setPlainText(typed);
        endDialog(dlg, end);
    });
    const QString got = TarvoMsg::getMultiLineText(nullptr, QStringLiteral("Formula"),
                                                   QStringLiteral("Expression:"), preset);
    QCOMPARE(title, QStringLiteral("Formula"));
    QCOMPARE(label, QStringLiteral("Expression:"));
    QCOMPARE(seenPreset, preset);
    QVERIFY(!hasLine);
    QCOMPARE(got, result);
}

// While a hold lives, boxes are kept (their texts logged at once); a
// released hold shows them in order, an unreleased one drops them; a
// question is asked all the same, and an inner hold keeps its own.
void tst_tarvomsggui::boxHold_data()
{
    QTest::addColumn<bool>("release");
    QTest::addColumn<bool>("nested");
    QTest::newRow("released") << true << false;
    QTest::newRow("dropped") << false << false;
    // The inner hold ends without a release, so its box must reach neither the outer hold nor the
    // screen.
    QTest::newRow("inner hold dropped, outer released") << true << true;
}

void tst_tarvomsggui::boxHold()
{
    QFETCH(bool, release);
    QFETCH(bool, nested);
    QStringList shown;
    // Releasing a hold can show several boxes one after another, more than the single one
    // whenModal() handles. The closer is declared outside the block so that it is still there when
    // the hold ends.
    BoxCloser closer(&shown);

    {
        BoxHold hold;
        QCOMPARE(message(MsgWarning, QStringLiteral("first")), 0);
        QCOMPARE(message(MsgCritical, QStringLiteral("second")), 0);
        if (nested) {
            BoxHold inner;
            message(MsgInformation, QStringLiteral("inner"));
            QCOMPARE(inner.texts(), QStringList{QStringLiteral("inner")});
        }
        // A question needs its answer now, so it is not kept and overtakes the two boxes already
        // held. The Yes comes from BoxCloser.
        QCOMPARE(message(MsgQuestion, QStringLiteral("asked?")), int(QMessageBox::Yes));
        QCOMPARE(shown, QStringList{QStringLiteral("Question: asked?")});
        QCOMPARE(hold.texts(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        // Taking the lines also empties the capture, so the check after the block sees only what
        // the release or the hold's end adds.
        const QList<LogLine> lines = m_log->take();
        QVERIFY(lines.contains(LogLine{QtWarningMsg, QStringLiteral("first")}));
        QVERIFY(lines.contains(LogLine{QtCriticalMsg, QStringLiteral("second")}));
        shown.clear();
        if (release)
            hold.release();
    }
    // Order and kind survive the hold: the warning comes before the critical message, each under
    // the title of its own kind.
    const QStringList expected =
        release ? QStringList{QStringLiteral("Warning: first"), QStringLiteral("Critical: second")} : QStringList();
    QCOMPARE(shown, expected);
    // Shown boxes are not logged twice.
    QCOMPARE(m_log->take().size(), 0);
    // Without a hold a box shows at once.
    shown.clear();
    message(MsgWarning, QStringLiteral("after"));
    QCOMPARE(shown, QStringList{QStringLiteral("Warning: after")});
    m_log->take();
}

QTEST_MAIN(tst_tarvomsggui)
#include "tst_tarvomsggui.moc"
