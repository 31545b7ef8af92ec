#pragma once
// Role: the parallel parse-then-apply loop shared by the network file readers.
//
// The design is safe by construction:
//  1. A file is read in blocks of whole lines (LineBlockReader), so that the
//     text in memory stays small next to the model it fills.
//  2. The lines of a block are parsed by a team of workers (parseLines).
//     Workers only read the model; each fills records of its own contiguous
//     range of lines, so the records of all ranges, taken in range order, are
//     in file order.  No exception leaves the parallel region: a failure ends
//     the range it happened in and is handed back as text.
//  3. The records are applied (applyPropertyBatches): every element belongs
//     to exactly one worker, which applies that element's updates in file
//     order.  No container is changed by two threads, and for one element and
//     key the later line of the file wins, whatever the scheduling.
//  Everything that has to talk to the user, the catalogue or the log is done
//  on the calling thread between these steps.

#include "findingbound.h"
#include "model/element.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QTextStream;

namespace ParallelLines {

// ---------------------------------------------------------------------------
// Reading

// Hands out the text of a stream in blocks of whole lines.  A block is split
// at "\n", keeping empty parts; the views stay valid until the next call of
// next().
//
// Decoding.  A stream on a device (that nothing has read from yet) is decoded
// here as QTextStream decodes it: a Unicode byte-order mark chooses UTF-8,
// UTF-16 or UTF-32, otherwise the stream's codec (by default the locale's
// encoding) is used; a valid text reads exactly as through the stream.  Bytes
// that are not valid in that encoding never silently become U+FFFD, which
// would make two different names one:
//  - UTF-8 text that holds no well-formed multi-byte UTF-8 sequence anywhere
//    (none before its first invalid line, none after it) is taken for
//    Latin-1 and read as Latin-1 from its start (every byte one character,
//    so different bytes stay different names);
//  - otherwise the text is UTF-8: a line holding bytes that do not decode is
//    handed out empty (so the line numbers stay) and listed in
//    refusedLines(); every other line reads as UTF-8.
// The choice holds for the whole file and is made once, when the first
// invalid line is met: only then are the bytes after it looked through (up
// to the first multi-byte sequence), and a device that can seek is read on
// from where it stood; the bytes of one that cannot are kept for the blocks
// that follow.
// A stream without a device (on a string) holds text already; it is taken as
// it is.
//
// Long lines.  A line longer than `maxLine` (bytes of UTF-8 text, characters
// otherwise) is never held whole: it is handed out empty (so the line numbers
// stay) and listed in longLines() with its length.  On a file that can seek,
// a line that grows past 64 MiB (or past `maxLine` when that is less) is
// first measured by reading on without keeping what is read, then read again
// when it is short enough; so a refused line costs at most about 64 MiB (two
// blocks of that size) of memory, however long it is.  On other devices, and
// for text that is not UTF-8, a refused line costs at most `maxLine` of text.
class LineBlockReader
{
public:
    // Longest line held by default: 512 MiB.
    static constexpr qint64 defaultMaxLine = qint64(1) << 29;

    explicit LineBlockReader(QTextStream *stream, int blockChars = 1 << 21,
                             qint64 maxLine = defaultMaxLine);
    ~LineBlockReader();
    LineBlockReader(const LineBlockReader &) = delete;
    LineBlockReader &operator=(const LineBlockReader &) = delete;

    // Fills `lines` with the next block; false when the stream is exhausted
    // (then `lines` is empty).  The last block ends with the part after the
    // last "\n" (empty when the text ends with "\n").
    bool next(std::vector<QStringView> &lines);

    // Milliseconds spent reading and decoding so far.
    double readMs() const { return m_readNs * 1e-6; }

    // The first line (counted from 1) holding bytes that are not valid in the
    // encoding the text was decoded in; 0 while all decoded cleanly.
    qsizetype firstUndecodableLine() const { return m_firstBad; }
    // Whether the text, not being valid UTF-8, is read as Latin-1.
    bool readAsLatin1() const { return m_latin1; }
    // Lines of the last block handed out empty because they did not decode
    // (line numbers in the file, rising).
    const std::vector<qsizetype> &refusedLines() const { return m_refused; }
    // Name of the encoding the text was decoded in (after the first next()).
    QString encodingName() const;

    // A line too long to be held, handed out empty.
    struct LongLine
    {
        qsizetype line;  // line of the file, counted from 1
        qint64 length;   // its length (bytes of UTF-8 text, characters otherwise)
    };
    // Lines of the last block handed out empty because they were too long.
    const std::vector<LongLine> &longLines() const { return m_long; }
    // The longest line held (the constructor's `maxLine`).
    qint64 maxLine() const { return m_maxLine; }
    // Whether lengths of lines count bytes (text read here as UTF-8 bytes)
    // rather than characters.
    bool countsBytes() const { return m_utf8; }
    // Whether the last block has been handed out: it ends with the part
    // after the last "\n" (empty when the text ends with "\n").
    bool lastBlockOut() const { return m_done; }

private:
    bool nextChars(std::vector<QStringView> &lines);
    bool nextUtf8(std::vector<QStringView> &lines);
    void start();
    bool readText(int chars, QString &text);
    qint64 skipLine(qint64 held, bool &ended);
    void growBlock();
    void decodeUtf8Lines(qsizetype firstLine);
    QByteArray readBytes(qint64 maxSize);
    bool utf8From(qsizetype offset);
    void refuseUndecodedLines(qsizetype firstLine);

    QTextStream *m_stream;
    int m_blockChars;
    const int m_initialBlockChars;
    const qint64 m_maxLine;
    std::vector<LongLine> m_long;
    QByteArray m_rest; // bytes after the line end that ended a refused line
    QString m_block;
    QString m_carry;
    QByteArray m_bytes;
    QByteArray m_byteCarry;
    bool m_done = false;
    bool m_started = false;
    bool m_utf8 = false;       // decoded here as UTF-8, line by line where needed
    bool m_latin1 = false;
    bool m_nonAscii = false;   // the text is UTF-8: a multi-byte sequence seen or found ahead (a byte-order mark counts)
    QByteArray m_ahead;        // bytes looked through on a device that cannot seek; read from m_aheadAt on
    qsizetype m_aheadAt = 0;
    bool m_lost = false;       // the device could not return after looking ahead: nothing more is read
    bool m_checkLines = false; // some characters did not decode: look at every line
    qsizetype m_firstBad = 0;
    qsizetype m_linesOut = 0;  // lines handed out so far
    std::vector<qsizetype> m_refused;
    struct Decoder;
    std::unique_ptr<Decoder> m_decoder; // device, codec and converter state
    qint64 m_readNs = 0;
};


// ---------------------------------------------------------------------------
// Parallel parse

// A failure while parsing a block.
struct RangeError
{
    qsizetype line;   // line of the file (counted from 1) that failed; 0: not known
    QString what;
};

// Number of ranges the lines of a block are cut into for a team of `threads`
// (0: the OpenMP default team): several per worker, so that uneven lines
// still keep every worker busy.
qsizetype rangeCount(qsizetype lines, int threads);

// Runs work(range, begin, end) for the `ranges` contiguous ranges of
// [0, count) on a team of `threads` workers (0: the OpenMP default team),
// handing out ranges dynamically.  An exception thrown by work ends its range
// and is stored in errors[range] (line 0: not known); `errors` must hold
// `ranges` entries.  Returns the team size that ran.
int runRanges(qsizetype count, qsizetype ranges, int threads,
              const std::function<void(qsizetype range, qsizetype begin, qsizetype end)> &work,
              std::vector<RangeError> &errors);

// Runs parse(fileLine, line, batch) for every line, with `threads` workers;
// `firstLine` is the line number in the file of lines[0] (counted from 1), so
// fileLine = firstLine + the line's index in the block.
// `batches` gets one entry per range, in line order; entries kept from an
// earlier block are emptied with their clear(), which should keep their
// storage for the next block.  `parse` may only read
// shared data and write its batch.  A line whose parse throws ends its range;
// the failures come back in line order.  Returns the team size that ran.
template <class Batch, class ParseFn>
int parseLines(const std::vector<QStringView> &lines, qsizetype firstLine, int threads,
               std::vector<Batch> &batches, std::vector<RangeError> &errors, ParseFn parse)
{
    const qsizetype count = qsizetype(lines.size());
    const qsizetype ranges = rangeCount(count, threads);
    batches.resize(size_t(ranges));
    for (Batch &b : batches)
        b.clear();
    std::vector<RangeError> rangeErrors(size_t(ranges), RangeError{0, QString()});
    const int team = runRanges(
        count, ranges, threads,
        [&](qsizetype range, qsizetype begin, qsizetype end) {
            Batch &batch = batches[size_t(range)];
            qsizetype i = begin;
            try {
                for (; i < end; ++i)
                    parse(firstLine + i, lines[size_t(i)], batch);
            } catch (const std::exception &e) {
                rangeErrors[size_t(range)] = RangeError{firstLine + i, QString::fromUtf8(e.what())};
            } catch (...) {
                rangeErrors[size_t(range)] = RangeError{firstLine + i, QStringLiteral("unknown exception")};
            }
        },
        rangeErrors);
    for (RangeError &e : rangeErrors)
        if (!e.what.isNull())
            errors.push_back(std::move(e));
    return team;
}

// Reads the stream block by block: the lines of each block are parsed as by
// parseLines (parse gets the line's number in the file, counted from 1), then
// apply(team, errors) takes the block's batches on the calling thread.  Returns the nanoseconds spent parsing and applying; the
// reader times the reading itself.
template <class Batch, class ParseFn, class ApplyFn>
qint64 parseBlocks(LineBlockReader &reader, int threads, std::vector<Batch> &batches, ParseFn parse,
                   ApplyFn apply)
{
    std::vector<QStringView> lines;
    QElapsedTimer timer;
    qint64 ns = 0;
    qsizetype firstLine = 1;
    while (reader.next(lines)) {
        timer.start();
        std::vector<RangeError> errors;
        const int team = parseLines(lines, firstLine, threads, batches, errors, parse);
        apply(team, errors);
        firstLine += qsizetype(lines.size());
        ns += timer.nsecsElapsed();
    }
    return ns;
}

// ---------------------------------------------------------------------------
// Shared keys

// A per-thread front of the process-wide key pool (internKey, model/keys.h):
// each thread has one (threadKeys()).  A spelling seen before is answered
// from the cache without the pool's lock; a new spelling is asked from the
// pool once, in the stripe of this thread (internKeyOfThisThread), so every
// key text in the model is one of the pool's, and the texts one worker
// copies are never counted by another worker at the same time.
class KeyCache
{
public:
    const QString &get(QStringView spelling);

private:
    std::vector<QString> m_keys;
    QHash<QStringView, size_t> m_index;
    size_t m_hint = 0;
};

// The key cache of the calling thread.
KeyCache &threadKeys();

// ---------------------------------------------------------------------------
// Property updates of existing elements (scenario-like files)

struct PropertyUpdate
{
    QString key;        // shared key text
    QString value;      // moved into the model
    bool checkEmpty;    // empty value: kept only when the scenario test holds
};

struct LineUpdates
{
    element *target;
    quint32 first;      // index of the first update in PropertyBatch::updates
    quint32 count;
};

// A log line found by a worker; written later, on the calling thread, in file
// order.  Lines of a bounded kind are written as their file's bound allows.
struct LogLine
{
    QtMsgType type;
    QString text;
    FindingBound::Kind kind = FindingBound::Unbounded;
};

// Records of one range of lines.
struct PropertyBatch
{
    std::vector<LineUpdates> lines;
    std::vector<PropertyUpdate> updates;
    std::vector<LogLine> log;
    qint64 counted = 0;   // property fields counted by the reader's rules
    qint64 unusable = 0;  // lines that could not be used

    // Adds an update of the current line; call endLine once for the line.
    void add(const QString &key, QString &&value, bool checkEmpty)
    {
        updates.push_back(PropertyUpdate{key, std::move(value), checkEmpty});
    }
    // Empties the records, keeping their storage.
    void clear()
    {
        lines.clear();
        updates.clear();
        log.clear();
        counted = 0;
        unusable = 0;
    }
    // Closes the line whose updates start at `first`.
    void endLine(element *target, size_t first)
    {
        if (updates.size() > first)
            lines.push_back(LineUpdates{target, quint32(first), quint32(updates.size() - first)});
    }
};

// Writes one log line at its level, without quotes (calling thread).
void writeLogLine(const LogLine &line);

// Writes the batches' log lines in file order (calling thread), those of a
// bounded kind only as far as `bound` (when given) admits them.
void writeLog(const std::vector<PropertyBatch> &batches, FindingBound *bound = nullptr);

// Sum of the batches' counters.
qint64 countedProperties(const std::vector<PropertyBatch> &batches);
// Sum of the batches' unusable lines.
qint64 unusableLines(const std::vector<PropertyBatch> &batches);

// Decides, on the calling thread, which empty values are stored:
// keepEmpty(element type, key) is asked once per distinct pair.
void resolveEmptyValues(std::vector<PropertyBatch> &batches,
                        const std::function<bool(const QString &, const QString &)> &keepEmpty);

// Applies the updates to their elements with `threads` workers (0: the
// OpenMP default team): an existing key (any letter case) gets the new value,
// a missing key is inserted.  Every element is handled by one worker, in file
// order.  Updates whose checkEmpty flag is still set are skipped (see
// resolveEmptyValues).  Failures come back as texts.
QStringList applyPropertyBatches(std::vector<PropertyBatch> &batches, int threads);

} // namespace ParallelLines
