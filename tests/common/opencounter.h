#pragma once
// Counts the opens of one file while it lives, whoever opens it (inotify):
// a picture reader opens its file each time it decodes it, so the count of
// a style-sheet picture's private copy is the count of its decodes.

#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

class OpenCounter
{
public:
    explicit OpenCounter(const QString &path)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Closes too: inotify merges an event with the one before it when
        // they are the same, so opens alone would count as one.
        if (m_fd >= 0)
            m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE);
    }
    ~OpenCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenCounter(const OpenCounter &) = delete;
    OpenCounter &operator=(const OpenCounter &) = delete;

    bool isValid() const { return m_fd >= 0 && m_watch >= 0; }
    // The opens so far; -1 when events were lost.
    int count()
    {
        alignas(struct inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (char *p = buffer; p < buffer + n;) {
                const auto *event = reinterpret_cast<const struct inotify_event *>(p);
                if (event->mask & IN_Q_OVERFLOW)
                    m_lost = true;
                else if (event->mask & IN_OPEN)
                    ++m_count;
                p += sizeof(struct inotify_event) + event->len;
            }
        }
        return m_lost ? -1 : m_count;
    }

private:
    int m_fd = -1;
    int m_watch = -1;
    int m_count = 0;
    bool m_lost = false;
};
