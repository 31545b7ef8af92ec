#include "keys.h"

#include <QReadWriteLock>
#include <QSet>

std::map<QString, QStringList> favoriteProps;
std::map<QString, QStringList> scenarioProps;

namespace {

struct KeyPool {
    QReadWriteLock lock;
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
        QReadLocker read(&pool.lock);
        const auto it = pool.keys.constFind(key);
        if (it != pool.keys.constEnd())
            return *it;
    }
    QWriteLocker write(&pool.lock);
    const auto it = pool.keys.constFind(key);
    if (it != pool.keys.constEnd())
        return *it;
    // Store a private copy, so that a key taken from a larger text (a line of
    // a file) does not keep that text alive.
    QString stored(key.constData(), key.size());
    pool.keys.insert(stored);
    return stored;
}
