#include "modeldisposal.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The contents of the containers of one hand-over.
using Batch = std::vector<elements>;

class Worker
{
public:
    Worker() = default;
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // At the process's exit: what is queued is freed before the thread ends,
    // so nothing is left to a thread that outlives the program's statics.
    ~Worker()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    // False when the thread could not be started (the batch stays with the
    // caller).
    bool post(std::unique_ptr<Batch> &batch)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_thread.joinable()) {
                try {
                    m_thread = std::thread([this] { run(); });
                } catch (const std::system_error &) {
                    return false;
                }
            }
            m_queue.push_back(std::move(batch));
            ++m_posted;
        }
        m_wake.notify_all();
        return true;
    }

    void waitUntilFreed()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const unsigned long long target = m_posted;
        m_freedChanged.wait(lock, [&] { return m_freed >= target; });
    }

    void hold(bool on)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_holds += on ? 1 : -1;
        }
        m_wake.notify_all();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            // At the exit a hold no longer counts: everything is freed.
            m_wake.wait(lock, [&] {
                return m_stopping || (!m_queue.empty() && m_holds == 0);
            });
            if (m_queue.empty())
                return; // stopping, and everything is freed
            std::unique_ptr<Batch> batch = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            batch.reset();
            lock.lock();
            ++m_freed;
            m_freedChanged.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_freedChanged;
    std::deque<std::unique_ptr<Batch>> m_queue;
    unsigned long long m_posted = 0;
    unsigned long long m_freed = 0;
    int m_holds = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

// Made by the first use, so it is destroyed (and the thread joined) after
// everything constructed before that use is still there.
Worker &worker()
{
    static Worker instance;
    return instance;
}

} // namespace

void ModelDisposal::discard(std::initializer_list<elements *> containers)
{
    auto batch = std::make_unique<Batch>();
    batch->reserve(containers.size());
    for (elements *container : containers) {
        if (!container || container->empty())
            continue;
        batch->emplace_back();
        batch->back().swapContents(*container);
    }
    if (batch->empty())
        return;
    if (!worker().post(batch))
        batch.reset();
}

void ModelDisposal::waitUntilFreed()
{
    worker().waitUntilFreed();
}

ModelDisposal::Hold::Hold()
{
    worker().hold(true);
}

ModelDisposal::Hold::~Hold()
{
    worker().hold(false);
}
