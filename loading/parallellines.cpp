#include "parallellines.h"

#include "services/startup.h"

#include "model/keys.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFileDevice>
#include <QHash>
#include <QTextCodec>
#include <QTextStream>

#include <omp.h>

#include <algorithm>
#include <cstring>

namespace ParallelLines {

namespace {

// Worker that owns an element while updates are applied.
inline int ownerOf(const element *e, int team)
{
    const quint64 h = (quint64(quintptr(e)) >> 4) * Q_UINT64_C(0x9E3779B97F4A7C15);
    return int((h >> 32) % quint64(team));
}

// Records a failure inside a parallel region.  Never throws, so that no
// exception can leave the region from a handler: when even the message
// cannot be built, a static text (no allocation) takes its place.
void recordFailure(QString &slot, const char *what) noexcept
{
    try {
        slot = QString::fromUtf8(what);
    } catch (...) {
        slot = QStringLiteral("out of memory");
    }
}

// The workers a team of `threads` has (0: the OpenMP default team).
int teamSize(int threads)
{
    return threads > 0 ? threads : std::max(1, omp_get_max_threads());
}

} // namespace

// ---------------------------------------------------------------------------

qsizetype rangeCount(qsizetype lines, int threads)
{
    if (lines <= 0)
        return 0;
    const int team = teamSize(threads);
    const qsizetype byLines = std::max<qsizetype>(1, lines / 64);
    return std::min<qsizetype>(byLines, qsizetype(team) * 8);
}

int runRanges(qsizetype count, qsizetype ranges, int threads,
              const std::function<void(qsizetype, qsizetype, qsizetype)> &work,
              std::vector<RangeError> &errors)
{
    const int wanted = teamSize(threads);
    int team = 1;
#pragma omp parallel num_threads(wanted)
    {
        installThreadSignalStack(); // a crash on a worker still leaves its report
#pragma omp master
        team = omp_get_num_threads();
#pragma omp for schedule(dynamic, 1)
        for (qsizetype r = 0; r < ranges; ++r) {
            const qsizetype begin = count * r / ranges;
            const qsizetype end = count * (r + 1) / ranges;
            try {
                work(r, begin, end);
            } catch (const std::exception &e) {
                errors[size_t(r)].line = 0;
                recordFailure(errors[size_t(r)].what, e.what());
            } catch (...) {
                errors[size_t(r)].line = 0;
                recordFailure(errors[size_t(r)].what, "unknown exception");
            }
        }
    }
    return team;
}

// ---------------------------------------------------------------------------

KeyCache &threadKeys()
{
    thread_local KeyCache cache;
    return cache;
}

const QString &KeyCache::get(QStringView spelling)
{
    // Lines of a file mostly repeat their keys in the same order: try the key
    // after the last one first.
    const size_t n = m_keys.size();
    if (m_hint < n && QStringView(m_keys[m_hint]) == spelling)
        return m_keys[m_hint++];
    const auto it = m_index.constFind(spelling);
    if (it != m_index.constEnd()) {
        m_hint = it.value() + 1;
        return m_keys[it.value()];
    }
    m_keys.push_back(internKeyOfThisThread(spelling.toString()));
    // The view refers to the shared text, which does not move with the vector.
    m_index.insert(QStringView(m_keys.back()), n);
    m_hint = n + 1;
    return m_keys.back();
}

// ---------------------------------------------------------------------------

void writeLogLine(const LogLine &line)
{
    switch (line.type) {
    case QtDebugMsg:
        qDebug().noquote() << line.text;
        break;
    case QtInfoMsg:
        qInfo().noquote() << line.text;
        break;
    default:
        qWarning().noquote() << line.text;
        break;
    }
}

void writeLog(const std::vector<PropertyBatch> &batches, FindingBound *bound)
{
    for (const PropertyBatch &batch : batches)
        for (const LogLine &line : batch.log)
            if (!bound || bound->admit(line.kind, line.type))
                writeLogLine(line);
}

qint64 countedProperties(const std::vector<PropertyBatch> &batches)
{
    qint64 n = 0;
    for (const PropertyBatch &batch : batches)
        n += batch.counted;
    return n;
}

qint64 unusableLines(const std::vector<PropertyBatch> &batches)
{
    qint64 n = 0;
    for (const PropertyBatch &batch : batches)
        n += batch.unusable;
    return n;
}

void resolveEmptyValues(std::vector<PropertyBatch> &batches,
                        const std::function<bool(const QString &, const QString &)> &keepEmpty)
{
    QHash<QString, bool> decided;
    for (PropertyBatch &batch : batches) {
        for (const LineUpdates &line : batch.lines) {
            QString type;
            bool typeRead = false;
            for (quint32 k = line.first; k < line.first + line.count; ++k) {
                PropertyUpdate &u = batch.updates[k];
                if (!u.checkEmpty)
                    continue;
                if (!typeRead) {
                    type = line.target->value(keyType);
                    typeRead = true;
                }
                const QString id = type + QChar(0x1f) + u.key.toCaseFolded();
                auto it = decided.constFind(id);
                if (it == decided.constEnd())
                    it = decided.insert(id, keepEmpty(type, u.key));
                if (it.value())
                    u.checkEmpty = false;
            }
        }
    }
}

QStringList applyPropertyBatches(std::vector<PropertyBatch> &batches, int threads)
{
    const int wanted = teamSize(threads);
    std::vector<QString> failures(static_cast<size_t>(wanted));
#pragma omp parallel num_threads(wanted)
    {
        installThreadSignalStack(); // a crash on a worker still leaves its report
        const int me = omp_get_thread_num();
        const int team = omp_get_num_threads();
        try {
            for (PropertyBatch &batch : batches) {
                for (const LineUpdates &line : batch.lines) {
                    if (ownerOf(line.target, team) != me)
                        continue;
                    element &ele = *line.target;
                    for (quint32 k = line.first; k < line.first + line.count; ++k) {
                        PropertyUpdate &u = batch.updates[k];
                        if (u.checkEmpty)
                            continue;
                        // Moved: a key inserted here costs no reference
                        // count shared with the other workers.
                        ele[std::move(u.key)] = std::move(u.value);
                    }
                }
            }
        } catch (const std::exception &e) {
            recordFailure(failures[size_t(me)], e.what());
        } catch (...) {
            recordFailure(failures[size_t(me)], "unknown exception");
        }
    }
    QStringList out;
    for (const QString &f : failures)
        if (!f.isNull())
            out << f;
    return out;
}

} // namespace ParallelLines
