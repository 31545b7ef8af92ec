// The value ranges of all drawing properties of the Configure Draw dialog:
// computed at once on the GUI thread ("All Values"), or after an opening by
// one task on the global thread pool over a snapshot of the model.
//
// The task shares with the GUI thread only its RangeTask record, through a
// std::mutex and std::atomic flags; its result reaches the dialog by a queued
// call without arguments, which takes the result of the last start only.  At
// most one task runs: a start, the dialog's end and the main window's
// opening and end cancel it and wait for it.

#include "viewfuncdialog.h"
#include "ui_viewfuncdialog.h"

#include "valueranges.h"

#include "services/startup.h"
#include "services/tarvomsg.h"

#include <QComboBox>
#include <QDebug>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

struct viewFuncDialog::RangeTask
{
    viewFuncDialog *dialog = nullptr; // alive until the task has ended
    quint64 generation = 0;
    ValueRangeInput input;
    std::atomic<bool> cancel{false};

    std::mutex mutex; // guards what follows
    std::condition_variable ended;
    bool finished = false;
    bool hasResult = false;
    bool taken = false;
    ValueRangeMaps result;
    qint64 elapsedMs = 0;
    QString failure;
};

namespace {

// Tasks waiting for a pool thread: the hand-over from the GUI thread goes
// through this queue's mutex, which the thread checkers see.
std::mutex &queueMutex()
{
    static std::mutex m;
    return m;
}
std::deque<std::shared_ptr<viewFuncDialog::RangeTask>> &queue()
{
    static std::deque<std::shared_ptr<viewFuncDialog::RangeTask>> q;
    return q;
}

// The hold of the tests.
std::mutex holdMutex;
std::condition_variable holdChanged;
bool holding = false;
int waitingAtHold = 0;

void runNextRangeTask()
{
    installThreadSignalStack();
    std::shared_ptr<viewFuncDialog::RangeTask> task;
    {
        std::lock_guard<std::mutex> lock(queueMutex());
        if (queue().empty())
            return;
        task = queue().front();
        queue().pop_front();
    }
    {
        std::unique_lock<std::mutex> lock(holdMutex);
        ++waitingAtHold;
        holdChanged.wait(lock, [&] { return !holding || task->cancel.load(); });
        --waitingAtHold;
    }

    QElapsedTimer timer;
    timer.start();
    ValueRangeMaps maps;
    bool complete = false;
    QString failure;
    if (!task->cancel.load()) {
        try {
            complete = computeValueRanges(task->input, maps, &task->cancel);
        } catch (const std::exception &e) {
            failure = QString::fromLocal8Bit(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown exception");
        }
    }

    bool post = false;
    {
        std::lock_guard<std::mutex> lock(task->mutex);
        task->elapsedMs = timer.elapsed();
        task->failure = failure;
        if (complete && failure.isEmpty() && !task->cancel.load()) {
            task->result = std::move(maps);
            task->hasResult = true;
        }
        post = (task->hasResult || !failure.isEmpty()) && !task->cancel.load();
    }
    // Posted before the end is told: the dialog waits for the end before
    // it goes, and a call posted to a dialog that is gone is dropped.
    if (post)
        QMetaObject::invokeMethod(task->dialog, "takeRangeResult", Qt::QueuedConnection);
    {
        std::lock_guard<std::mutex> lock(task->mutex);
        task->finished = true;
    }
    task->ended.notify_all();
}

} // namespace

void viewFuncDialog::takeRangeMaps(const ValueRangeMaps &maps)
{
    for (const auto &e : maps.userMinValues)
        userMinValues[e.first] = e.second;
    for (const auto &e : maps.userMaxValues)
        userMaxValues[e.first] = e.second;
    for (const auto &e : maps.absValues)
        absValues[e.first] = e.second;
    for (const auto &e : maps.dataMinValues)
        dataMinValues[e.first] = e.second;
    for (const auto &e : maps.dataMaxValues)
        dataMaxValues[e.first] = e.second;
}

void viewFuncDialog::resetMinMaxColorFuncValues()
{
    QElapsedTimer timer;
    timer.start();
    ValueRangeMaps maps;
    computeValueRanges(ValueRangeInput::fromModel(*netData, *metaData), maps);
    takeRangeMaps(maps);
    showResetColorRange();
    TarvoMsg::debug(
        QStringLiteral("resetMinMaxColorFuncValues finished in %1 ms").arg(timer.elapsed()));
}

void viewFuncDialog::startRangeTask()
{
    cancelRangeTask();
    rangesSetByUser.clear();
    auto task = std::make_shared<RangeTask>();
    task->dialog = this;
    task->generation = ++rangeGeneration;
    task->input = ValueRangeInput::fromModel(*netData, *metaData);
    rangeTask = task;
    {
        std::lock_guard<std::mutex> lock(queueMutex());
        queue().push_back(task);
    }
    QThreadPool::globalInstance()->start([] { runNextRangeTask(); });
}

void viewFuncDialog::cancelRangeTask()
{
    const std::shared_ptr<RangeTask> task = rangeTask;
    if (!task)
        return;
    task->cancel.store(true);
    {
        // Wakes a held task; the lock orders the flag before its wait test.
        std::lock_guard<std::mutex> lock(holdMutex);
    }
    holdChanged.notify_all();
    std::unique_lock<std::mutex> lock(task->mutex);
    task->ended.wait(lock, [&] { return task->finished; });
}

bool viewFuncDialog::rangeTaskRunning() const
{
    if (!rangeTask)
        return false;
    std::lock_guard<std::mutex> lock(rangeTask->mutex);
    return !rangeTask->finished;
}

void viewFuncDialog::holdRangeTasks(bool hold)
{
    {
        std::lock_guard<std::mutex> lock(holdMutex);
        holding = hold;
    }
    holdChanged.notify_all();
}

int viewFuncDialog::rangeTasksHeld()
{
    std::lock_guard<std::mutex> lock(holdMutex);
    return waitingAtHold;
}

void viewFuncDialog::takeRangeResult()
{
    const std::shared_ptr<RangeTask> task = rangeTask;
    if (!task || task->generation != rangeGeneration)
        return;
    ValueRangeMaps maps;
    qint64 ms = 0;
    QString failure;
    {
        std::lock_guard<std::mutex> lock(task->mutex);
        if (task->taken || !(task->hasResult || !task->failure.isEmpty()))
            return;
        task->taken = true;
        maps = std::move(task->result);
        ms = task->elapsedMs;
        failure = task->failure;
    }
    if (!failure.isEmpty()) {
        qCritical().noquote() << "resetMinMaxColorFuncValues failed:" << failure;
        return;
    }
    // A range the user set while the task ran stays, with its
    // absolute-value flag; its data range is taken.
    for (const QString &name : rangesSetByUser) {
        maps.userMinValues.erase(name);
        maps.userMaxValues.erase(name);
        maps.absValues.erase(name);
    }
    takeRangeMaps(maps);
    const QString current = ui->color_comboBox->currentText();
    if (rangesSetByUser.count(current) != 0) {
        const auto lo = dataMinValues.find(current);
        const auto hi = dataMaxValues.find(current);
        if (lo != dataMinValues.end() && hi != dataMaxValues.end())
            showDataRange(lo->second, hi->second);
    } else {
        showResetColorRange();
    }
    TarvoMsg::debug(QStringLiteral("resetMinMaxColorFuncValues finished in %1 ms").arg(ms));
}
