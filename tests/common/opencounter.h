#pragma once
// Counts the opens of one file while it lives, whoever opens it (inotify):
// a picture reader opens its file each time it decodes it, so the count of
// a style-sheet picture's private copy is the count of its decodes where
// nothing else opens it.  DecodeCounter tells a decoding from a reading of
// the header alone (Qt reads the size of an image's picture for every
// widget it styles).

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

// Hands each event waiting on the inotify descriptor `fd` to `take`; false
// when events were lost (the queue overflowed).
template <typename Take>
inline bool takeInotifyEvents(int fd, Take take)
{
    bool lost = false;
    alignas(struct inotify_event) char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (char *p = buffer; p < buffer + n;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(p);
            p += sizeof(struct inotify_event) + event->len;
            if (event->mask & IN_Q_OVERFLOW)
                lost = true;
            else
                take(*event);
        }
    }
    return !lost;
}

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
        if (!takeInotifyEvents(m_fd, [this](const struct inotify_event &event) {
                if (event.mask & IN_OPEN)
                    ++m_count;
            }))
            m_lost = true;
        return m_lost ? -1 : m_count;
    }

private:
    int m_fd = -1;
    int m_watch = -1;
    int m_count = 0;
    bool m_lost = false;
};

// Counts the decodings of one file while it lives: the opens after which the
// file was read in many pieces.  A picture reader that only reads the
// header reads one piece or two (a buffer of 16 KiB), one that decodes the
// picture reads all of it; the file must be large enough (a megabyte) for
// the two to differ.  Each read is seen once: the file and its folder are
// watched both, so that no event is the same as the one before it (inotify
// merges those).
class DecodeCounter
{
public:
    // Opens after which more than this many reads were seen are decodings.
    static constexpr int kDecodingReads = 16;

    explicit DecodeCounter(const QString &path)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        const QFileInfo info(path);
        const uint32_t mask = IN_OPEN | IN_ACCESS | IN_CLOSE;
        if (m_fd >= 0) {
            m_file = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), mask);
            m_folder = ::inotify_add_watch(m_fd, QFile::encodeName(info.absolutePath()).constData(), mask);
        }
    }
    ~DecodeCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DecodeCounter(const DecodeCounter &) = delete;
    DecodeCounter &operator=(const DecodeCounter &) = delete;

    bool isValid() const { return m_fd >= 0 && m_file >= 0 && m_folder >= 0; }
    // The decodings so far; -1 when events were lost.
    int decodings()
    {
        if (!takeInotifyEvents(m_fd, [this](const struct inotify_event &event) { take(event); }))
            m_lost = true;
        return m_lost ? -1 : m_decodings;
    }

private:
    int m_fd = -1;
    int m_file = -1;
    int m_folder = -1;
    int m_open = 0;
    int m_reads = 0;
    int m_decodings = 0;
    bool m_lost = false;

    void take(const struct inotify_event &event)
    {
        if (event.wd != m_file)
            return;
        if (event.mask & IN_OPEN) {
            ++m_open;
        } else if (event.mask & IN_ACCESS) {
            ++m_reads;
        } else if ((event.mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) && --m_open <= 0) {
            if (m_reads > kDecodingReads)
                ++m_decodings;
            m_open = 0;
            m_reads = 0;
        }
    }
};
