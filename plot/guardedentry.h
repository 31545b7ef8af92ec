#pragma once
// Entries of the drawing that are reached from signals, timers, the event
// loop or a view's owner must let no exception out: Qt cannot carry one
// through its event loop, and a half-finished redraw must not take the
// program down.  guardedEntry runs the body of such an entry; an exception
// becomes one critical log line naming the entry and the body simply ends.

#include <QtGlobal>

#include <exception>

// Runs f(); true when it returned normally.  On an exception: the critical
// log line "<entry>: <message>" (or "unknown exception"), then false.
template <typename F>
bool guardedEntry(const char *entry, F &&f) noexcept
{
    try {
        f();
        return true;
    } catch (const std::exception &e) {
        qCritical("%s: %s", entry, e.what());
    } catch (...) {
        qCritical("%s: unknown exception", entry);
    }
    return false;
}
