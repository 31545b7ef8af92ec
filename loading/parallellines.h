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

#include "model/element.h"
#include "services/findingbound.h"
#include "services/lineblockreader.h"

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

namespace ParallelLines {

// ---------------------------------------------------------------------------
// Reading: the file is read in blocks of whole lines by the door's line
// reader (services/lineblockreader.h).

using ::LineBlockReader;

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
    qint64 ignoredFields = 0; // fields ignored for a second "=" outside parentheses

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
        ignoredFields = 0;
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
