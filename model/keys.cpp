#include "keys.h"

#include <QHash>

#include <array>
#include <atomic>
#include <mutex>
#include <shared_mutex>

std::map<QString, QStringList> favoriteProps;
std::map<QString, QStringList> scenarioProps;

namespace {

// Stripes of a spelling: enough for the readers' teams.
constexpr int keyStripes = 16;

// The readers' workers intern keys concurrently.  A standard shared mutex
// (a pthread read-write lock) rather than QReadWriteLock: the thread
// sanitizer sees its ordering, which Qt's uninstrumented lock hides.
struct KeyPool {
    std::shared_mutex lock;
    QHash<QString, std::array<QString, keyStripes>> keys;
};

KeyPool &keyPool()
{
    static KeyPool pool;
    return pool;
}

int stripeOfThisThread()
{
    static std::atomic<int> next{0};
    thread_local const int stripe = next.fetch_add(1, std::memory_order_relaxed) % keyStripes;
    return stripe;
}

QString internStripe(const QString &key, int stripe)
{
    KeyPool &pool = keyPool();
    {
        std::shared_lock<std::shared_mutex> read(pool.lock);
        const auto it = pool.keys.constFind(key);
        if (it != pool.keys.constEnd() && !it.value()[size_t(stripe)].isNull())
            return it.value()[size_t(stripe)];
    }
    std::unique_lock<std::shared_mutex> write(pool.lock);
    QString &slot = pool.keys[key][size_t(stripe)];
    // A private copy, so that a key taken from a larger text (a line of a
    // file) does not keep that text alive, and each stripe has its own count.
    if (slot.isNull())
        slot = QString(key.constData(), key.size());
    return slot;
}

} // namespace

QString internKey(const QString &key)
{
    return internStripe(key, 0);
}

QString internKeyOfThisThread(const QString &key)
{
    return internStripe(key, stripeOfThisThread());
}

bool isPooledKey(const QString &text)
{
    KeyPool &pool = keyPool();
    std::shared_lock<std::shared_mutex> read(pool.lock);
    const auto it = pool.keys.constFind(text);
    if (it == pool.keys.constEnd())
        return false;
    for (const QString &stripe : it.value())
        if (!stripe.isNull() && stripe.constData() == text.constData())
            return true;
    return false;
}
