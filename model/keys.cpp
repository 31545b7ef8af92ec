#include "keys.h"

#include <QSet>

#include <mutex>
#include <shared_mutex>

std::map<QString, QStringList> favoriteProps;
std::map<QString, QStringList> scenarioProps;

namespace {

// The readers' workers intern keys concurrently.  A standard shared mutex
// (a pthread read-write lock) rather than QReadWriteLock: the thread
// sanitizer sees its ordering, which Qt's uninstrumented lock hides.
struct KeyPool {
    std::shared_mutex lock;
    QSet<QString> keys;
};

KeyPool &keyPool()
{
    static KeyPool pool;
    return pool;
}

} // namespace

QString internKey(const QString &key)
{
    KeyPool &pool = keyPool();
    {
        std::shared_lock<std::shared_mutex> read(pool.lock);
        const auto it = pool.keys.constFind(key);
        if (it != pool.keys.constEnd())
            return *it;
    }
    std::unique_lock<std::shared_mutex> write(pool.lock);
    const auto it = pool.keys.constFind(key);
    if (it != pool.keys.constEnd())
        return *it;
    // Store a private copy, so that a key taken from a larger text (a line of
    // a file) does not keep that text alive.
    QString stored(key.constData(), key.size());
    pool.keys.insert(stored);
    return stored;
}
