#pragma once
// A named cache from key to loaded value.
//
// Each key is loaded once by the cache's loader and then served from memory.
// get() hands out a reference into `entries`; entries are never removed one by
// one, so a reference stays valid while further entries are added and as long
// as the cache (or the cache its entries were moved into) lives.
//
// Keys compare with case (QString's own order): "A.geom" and "a.geom" are two
// entries.  A failed load is never stored: the next get() of that key calls
// the loader again.  Failed loads return the fallback value stored under the
// empty key, which the first failure creates (and which counts as an entry).
//
// GUI thread only; nothing is locked.

#include <QDebug>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <map>
#include <utility>

template <typename T>
class TemplateCache
{
public:
    // Loads the value of a key; the bool is true when loading succeeded.
    using Loader = std::function<std::pair<T, bool>(const QString &key)>;

    // A cache whose loader always fails with an empty value (to be replaced
    // through `loader`).
    explicit TemplateCache(const QString &cacheName)
        : name(cacheName), loader([](const QString &) { return std::pair<T, bool>(T(), false); })
    {
    }

    TemplateCache(const QString &cacheName, Loader cacheLoader)
        : name(cacheName), loader(std::move(cacheLoader))
    {
    }

    // Takes over the entries (references into them stay valid) and the
    // loader; copies name, hit count and failure flag.
    TemplateCache(TemplateCache &&other)
        : entries(std::move(other.entries)),
          name(other.name),
          loader(std::move(other.loader)),
          hits(other.hits),
          lastLoadFailed(other.lastLoadFailed)
    {
    }

    TemplateCache(const TemplateCache &) = delete;
    TemplateCache &operator=(const TemplateCache &) = delete;
    TemplateCache &operator=(TemplateCache &&) = delete;

    // The value of `key`: the stored one (counted as a hit), else the
    // loader's, which is then stored.  When the loader fails, the fallback
    // value under the empty key is returned, nothing is stored for `key` and
    // `lastLoadFailed` is set.  A cache without loader throws
    // std::bad_function_call.
    T &get(const QString &key)
    {
        lastLoadFailed = false;
        const auto found = entries.find(key);
        if (found != entries.end()) {
            ++hits;
            return found->second;
        }

        std::pair<T, bool> loaded = loader(key);
        lastLoadFailed = !loaded.second;
        if (lastLoadFailed) {
            auto fallback = entries.find(QString());
            if (fallback == entries.end())
                fallback = entries.emplace(QString(), T()).first;
            return fallback->second;
        }

        qDebug().noquote() << QStringLiteral("%1 [%2 hits]: adding new entry [%3] %4")
                                  .arg(name)
                                  .arg(hits)
                                  .arg(entries.size() + 1)
                                  .arg(key);
        return entries.emplace(key, std::move(loaded.first)).first->second;
    }

    // Loaded values by key (case-sensitive order), the fallback under "".
    std::map<QString, T> entries;
    // Used in the log line only.
    QString name;
    // Replaceable after construction.
    Loader loader;
    // get() calls answered from `entries`.
    quint32 hits = 0;
    // The last get() called the loader and the loader failed.
    bool lastLoadFailed = false;
};
