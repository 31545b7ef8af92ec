// The parallel line machinery of the readers: reading in blocks of whole
// lines, parsing ranges of lines with failures kept inside the region, shared
// keys, and applying updates in file order.

#include "model/keys.h"
#include "loading/parallellines.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextStream>
#include <QtTest>

#include <cstring>
#include <stdexcept>
#include <thread>

using namespace ParallelLines;

namespace {

struct IndexBatch
{
    std::vector<qsizetype> indices;
    void clear() { indices.clear(); }
};

// Lines "element,key,value" into property updates of `targets`.
void parseUpdate(QStringView line, PropertyBatch &batch, std::vector<element> &targets)
{
    const auto parts = line.split(QLatin1Char(','));
    if (parts.size() != 3)
        return;
    const size_t first = batch.updates.size();
    const QStringView value = parts.at(2);
    batch.add(threadKeys().get(parts.at(1)), value.toString(), value.isEmpty());
    batch.endLine(&targets[size_t(parts.at(0).toInt())], first);
}

// A device that can only be read on, as a pipe or a socket: no seeking back.
class OneWayDevice : public QIODevice
{
public:
    explicit OneWayDevice(const QByteArray &bytes) : m_bytes(bytes) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_at + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_bytes.size() - m_at);
        std::memcpy(data, m_bytes.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_at = 0;
};

// The lines a reader hands out, and the long lines it refused.
struct ReadLines
{
    QStringList lines;
    QList<QPair<qint64, qint64>> refused; // line, length
};

ReadLines readAll(LineBlockReader &reader)
{
    ReadLines out;
    std::vector<QStringView> lines;
    while (reader.next(lines)) {
        for (QStringView l : lines)
            out.lines << l.toString();
        for (const LineBlockReader::LongLine &l : reader.longLines())
            out.refused << qMakePair(qint64(l.line), l.length);
    }
    return out;
}

// Peak resident memory of this process since the last resetPeakMemory(), in
// MiB; -1 when the system does not tell.
qint64 peakMemoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    return -1;
}

// A sanitizer's allocator keeps freed blocks in quarantine and adds its own
// shadow memory: the peak then says nothing about what the reader holds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TST_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TST_SANITIZED_HEAP 1
#endif
#endif

// Whether the peak is reset and can be measured for the reader alone.
bool resetPeakMemory()
{
#ifdef TST_SANITIZED_HEAP
    return false;
#endif
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace

class TestParallelLines : public QObject
{
    Q_OBJECT

private slots:
    void blocks_data();
    void blocks();
    void rangesKeepOrderAndFailures_data();
    void rangesKeepOrderAndFailures();
    void blocksNumberFileLines();
    void sharedKeys();
    void applyInFileOrder_data();
    void applyInFileOrder();
    void emptyValues();
    void encodingFromTheWholeFile_data();
    void encodingFromTheWholeFile();
    void longLinesRefused_data();
    void longLinesRefused();
    void carriageReturnsOnEveryDecodingPath_data();
    void carriageReturnsOnEveryDecodingPath();
    void lineOfMoreThanAGibibyte_data();
    void lineOfMoreThanAGibibyte();
};

void TestParallelLines::blocks_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("one newline") << QStringLiteral("\n");
    QTest::newRow("no final newline") << QStringLiteral("a\nb");
    QTest::newRow("final newline") << QStringLiteral("a\n\nb\n");
    QString many;
    for (int i = 0; i < 5000; ++i)
        many += QStringLiteral("line %1 with some text\n").arg(i);
    QTest::newRow("many blocks") << many;
    QTest::newRow("line longer than a block") << QStringLiteral("x\n") + QString(5000, QLatin1Char('y'))
                                                     + QStringLiteral("\nz");
    QTest::newRow("non-ASCII") << QStringLiteral("\u00e4\u00f6\u00fc\n\u4e2d\u6587\n") + many;
}

void TestParallelLines::blocks()
{
    QFETCH(QString, text);
    QString copy = text;
    QTextStream stream(&copy, QIODevice::ReadOnly);
    LineBlockReader reader(&stream, 1024);
    QStringList got;
    std::vector<QStringView> lines;
    int blocks = 0;
    while (reader.next(lines)) {
        ++blocks;
        for (QStringView l : lines)
            got << l.toString();
    }
    QVERIFY(!reader.next(lines));
    QVERIFY(lines.empty());
    QCOMPARE(got, text.split(QLatin1Char('\n')));
    if (text.size() > 4096)
        QVERIFY(blocks > 1);
}

void TestParallelLines::rangesKeepOrderAndFailures_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("default team") << 0;
}

void TestParallelLines::rangesKeepOrderAndFailures()
{
    QFETCH(int, threads);
    QStringList text;
    for (int i = 0; i < 10000; ++i)
        text << (i == 4321 || i == 8000 ? QStringLiteral("throw") : QString::number(i));
    std::vector<QStringView> lines;
    for (const QString &t : text)
        lines.emplace_back(t);

    // The block starts at line 101 of its file: lines and failures carry
    // their line numbers in the file.
    const qsizetype first = 101;
    std::vector<IndexBatch> batches;
    std::vector<RangeError> errors;
    const int team = parseLines(lines, first, threads, batches, errors,
                                [](qsizetype fileLine, QStringView line, IndexBatch &batch) {
                                    if (line == QLatin1String("throw"))
                                        throw std::runtime_error("bad line");
                                    batch.indices.push_back(fileLine - first);
                                });
    QVERIFY(team >= 1);
    if (threads > 0)
        QVERIFY(team <= threads);
    QCOMPARE(errors.size(), size_t(2));
    QCOMPARE(errors[0].line, first + 4321);
    QCOMPARE(errors[1].line, first + 8000);
    QCOMPARE(errors[0].what, QStringLiteral("bad line"));

    // Every line before a failure in its range is parsed, in line order; the
    // rest of that range is dropped, the other ranges are complete.
    std::vector<qsizetype> all;
    for (const IndexBatch &b : batches)
        all.insert(all.end(), b.indices.begin(), b.indices.end());
    QVERIFY(std::is_sorted(all.begin(), all.end()));
    QVERIFY(std::find(all.begin(), all.end(), 4320) != all.end());
    QVERIFY(std::find(all.begin(), all.end(), 4321) == all.end());
    QVERIFY(std::find(all.begin(), all.end(), 9999) != all.end());
    QVERIFY(all.size() < 9998);

    // A second block reuses the batches.
    lines.resize(10);
    errors.clear();
    parseLines(lines, 1, threads, batches, errors,
               [](qsizetype fileLine, QStringView, IndexBatch &batch) { batch.indices.push_back(fileLine); });
    all.clear();
    for (const IndexBatch &b : batches)
        all.insert(all.end(), b.indices.begin(), b.indices.end());
    QCOMPARE(all.size(), size_t(10));
}

// Over many blocks, every line and every failure is told its line number in
// the file, counted from 1, as an editor shows it.
void TestParallelLines::blocksNumberFileLines()
{
    QString text;
    for (int i = 1; i <= 3000; ++i)
        text += (i == 2500 ? QStringLiteral("throw") : QStringLiteral("L%1").arg(i)) + QLatin1Char('\n');
    QTextStream stream(&text, QIODevice::ReadOnly);
    LineBlockReader reader(&stream, 1024);
    struct Numbered
    {
        std::vector<std::pair<qsizetype, QString>> lines;
        void clear() { lines.clear(); }
    };
    std::vector<Numbered> batches;
    std::vector<std::pair<qsizetype, QString>> seen;
    std::vector<RangeError> failures;
    int blocks = 0;
    parseBlocks(
        reader, 2, batches,
        [](qsizetype fileLine, QStringView line, Numbered &batch) {
            if (line == QLatin1String("throw"))
                throw std::runtime_error("bad line");
            batch.lines.emplace_back(fileLine, line.toString());
        },
        [&](int, const std::vector<RangeError> &errors) {
            ++blocks;
            for (const Numbered &b : batches)
                seen.insert(seen.end(), b.lines.begin(), b.lines.end());
            failures.insert(failures.end(), errors.begin(), errors.end());
        });
    QVERIFY(blocks > 1);
    QCOMPARE(failures.size(), size_t(1));
    QCOMPARE(failures[0].line, qsizetype(2500));
    QVERIFY(seen.size() > 2000);
    for (const auto &l : seen) {
        if (!l.second.isEmpty()) // the part after the last "\n"
            QCOMPARE(l.second, QStringLiteral("L%1").arg(l.first));
    }
}

void TestParallelLines::sharedKeys()
{
    KeyCache cache;
    const QString a = QStringLiteral("pressure");
    const QString line = QStringLiteral("xpressurex");
    const QStringView inLine = QStringView(line).mid(1, 8);
    const QString first = cache.get(inLine);
    const QString second = cache.get(a);
    QCOMPARE(first, a);
    QCOMPARE(first.constData(), second.constData()); // one shared text
    QVERIFY(first.constData() != inLine.data());     // a copy: the line is not kept
    const QString upper = cache.get(QStringLiteral("PRESSURE"));
    QCOMPARE(upper, QStringLiteral("PRESSURE")); // the spelling is kept
    // Every cache fronts the one process-wide pool: the texts are the pool's,
    // and a thread's caches hand out the same text for a spelling.
    QVERIFY(isPooledKey(first));
    QVERIFY(!isPooledKey(QString(a.constData(), a.size())));
    KeyCache other;
    QCOMPARE(other.get(a).constData(), first.constData());
    QCOMPARE(&threadKeys(), &threadKeys());
    // Another thread takes the pool's text of its own stripe: equal, but
    // with a reference count of its own.
    QString fromWorker;
    std::thread([&fromWorker, &a] { fromWorker = threadKeys().get(a); }).join();
    QCOMPARE(fromWorker, a);
    QVERIFY(isPooledKey(fromWorker));
    QVERIFY(fromWorker.constData() != first.constData());
}

void TestParallelLines::applyInFileOrder_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("eight") << 8;
}

void TestParallelLines::applyInFileOrder()
{
    QFETCH(int, threads);
    std::vector<element> targets(7);
    std::vector<element> expected(7);
    QStringList text;
    for (int i = 0; i < 30000; ++i) {
        const int e = (i * 7919) % 7;
        // Keys in changing letter case: one property per key, first spelling.
        const QString key = (i % 3 ? QStringLiteral("k%1") : QStringLiteral("K%1")).arg(i % 13);
        text << QStringLiteral("%1,%2,%3").arg(e).arg(key).arg(i);
        expected[size_t(e)][key] = QString::number(i);
    }
    std::vector<QStringView> lines;
    for (const QString &t : text)
        lines.emplace_back(t);
    std::vector<PropertyBatch> batches;
    std::vector<RangeError> errors;
    parseLines(lines, 1, threads, batches, errors,
               [&targets](qsizetype, QStringView line, PropertyBatch &batch) {
                   parseUpdate(line, batch, targets);
               });
    QVERIFY(errors.empty());
    QVERIFY(applyPropertyBatches(batches, threads).isEmpty());
    for (size_t e = 0; e < targets.size(); ++e) {
        QCOMPARE(targets[e].size(), expected[e].size());
        auto it = expected[e].begin();
        for (const auto &p : targets[e]) {
            QCOMPARE(p.first, it->first);
            QCOMPARE(p.second, it->second);
            ++it;
        }
    }
}

void TestParallelLines::emptyValues()
{
    std::vector<element> targets(2);
    targets[0][keyType] = QStringLiteral("n");
    targets[1][keyType] = QStringLiteral("p");
    targets[0][QStringLiteral("keep")] = QStringLiteral("old");
    targets[0][QStringLiteral("drop")] = QStringLiteral("old");
    const QStringList text = {"0,keep,", "0,drop,", "1,keep,", "1,KEEP,", "0,Keep,", "0,new,"};
    std::vector<QStringView> lines;
    for (const QString &t : text)
        lines.emplace_back(t);
    std::vector<PropertyBatch> batches;
    std::vector<RangeError> errors;
    parseLines(lines, 1, 2, batches, errors, [&targets](qsizetype, QStringView line, PropertyBatch &batch) {
        parseUpdate(line, batch, targets);
    });
    QStringList asked;
    resolveEmptyValues(batches, [&asked](const QString &type, const QString &key) {
        asked << type + QLatin1Char('/') + key;
        return key.compare(QLatin1String("keep"), Qt::CaseInsensitive) == 0
               || key == QLatin1String("new");
    });
    // One question per element type and key (letter case of the key aside).
    QCOMPARE(asked, (QStringList{"n/keep", "n/drop", "p/keep", "n/new"}));
    applyPropertyBatches(batches, 2);
    QCOMPARE(targets[0].at(QStringLiteral("keep")), QString());
    QCOMPARE(targets[0].at(QStringLiteral("drop")), QStringLiteral("old"));
    QCOMPARE(targets[0].at(QStringLiteral("new")), QString());
    QCOMPARE(targets[1].at(QStringLiteral("keep")), QString());
    QCOMPARE(countedProperties(batches), qint64(0));
}

// The encoding of a file is chosen from all of its bytes, once: a file in
// which any bytes form a multi-byte UTF-8 sequence is UTF-8 and only its
// lines that do not decode are handed out empty; a file without one is read
// as Latin-1.  The first invalid line may stand in the first block and the
// UTF-8 far behind it, or the other way round; the device may seek or not.
void TestParallelLines::encodingFromTheWholeFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("latin1");
    QTest::addColumn<QList<qsizetype>>("refused"); // lines handed out empty

    // ASCII lines over some blocks of 1024 characters and two device reads
    // of 32 KiB.
    QByteArray filler;
    for (int i = 0; filler.size() < 80000; ++i)
        filler += "filler line " + QByteArray::number(i) + '\n';
    const qsizetype fillerLines = filler.count('\n');
    const QByteArray oe("\xc3\xb6"); // one multi-byte sequence

    QTest::newRow("byte on line 1, UTF-8 blocks later")
        << "it\x92s\n" + filler + "K" + oe + "ln\n" << false << QList<qsizetype>{1};
    QTest::newRow("byte in a late block, UTF-8 after it")
        << filler + "it\x92s\n" + oe + "\n" << false << QList<qsizetype>{fillerLines + 1};
    QTest::newRow("UTF-8 first, byte blocks later")
        << oe + "\n" + filler + "it\x92s\n" << false << QList<qsizetype>{fillerLines + 2};
    QTest::newRow("UTF-8 on the invalid line itself") << "\x92" + oe + "\n" + filler << false
                                                      << QList<qsizetype>{1};
    QTest::newRow("last line without a line end") << "a\n" + filler + "K" + oe + "ln\nit\x92s" << false
                                                  << QList<qsizetype>{fillerLines + 3};
    // A sequence cut by the end of the first 32 KiB piece read ahead (the
    // first block read takes the first 32 KiB).
    QByteArray cut = "it\x92s\n" + filler;
    cut.insert(65535 - 1, '\n');
    cut.insert(65535, oe);
    QTest::newRow("sequence cut between two reads") << cut << false << QList<qsizetype>{1};
    QTest::newRow("four-byte sequence") << "\x92\n" + filler + "\xf0\x9f\x98\x80\n" << false << QList<qsizetype>{1};
    QTest::newRow("shortest three-byte sequence") << "\x92\n" + filler + "\xe0\xa0\x80\n" << false
                                                  << QList<qsizetype>{1};
    QTest::newRow("broken sequence, then a whole one")
        << "\x92\n" + filler + "\xe4" + oe + "\n" << false << QList<qsizetype>{1, fillerLines + 2};

    QTest::newRow("Latin-1 from line 1") << "it\x92s\n" + filler + "K\xf6ln\n" << true << QList<qsizetype>();
    QTest::newRow("Latin-1 in a late block") << filler + "K\xf6ln\n\xe4" << true << QList<qsizetype>();
    // Byte strings that are no UTF-8 character: overlong forms, surrogates,
    // beyond U+10FFFF, lone continuation bytes, a sequence cut by the end.
    QTest::newRow("nothing that decodes")
        << "\xc0\xaf \xc1\xbf \xe0\x80\xaf\n" + filler + "\xed\xa0\x80 \xf4\x90\x80\x80 \xf5\x80\x80\x80 \x80\xbf\n\xe2\x82"
        << true << QList<qsizetype>();
}

namespace {

// A device that cannot seek, over bytes.
class PipeDevice : public QIODevice
{
public:
    explicit PipeDevice(const QByteArray &data) : m_data(data) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_data.size() - m_at + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_data.size() - m_at);
        memcpy(out, m_data.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_at = 0;
};

} // namespace

void TestParallelLines::encodingFromTheWholeFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, latin1);
    QFETCH(QList<qsizetype>, refused);

    // What the lines should read.
    QStringList expected;
    const QList<QByteArray> raw = content.split('\n');
    for (int i = 0; i < raw.size(); ++i) {
        if (latin1)
            expected << QString::fromLatin1(raw[i]);
        else
            expected << (refused.contains(i + 1) ? QString() : QString::fromUtf8(raw[i]));
    }

    for (const bool seekable : {true, false}) {
        QBuffer buffer(&content);
        PipeDevice pipe(content);
        QIODevice *device = &buffer;
        if (seekable)
            QVERIFY(buffer.open(QIODevice::ReadOnly));
        else
            device = &pipe;
        QTextStream stream(device);
        LineBlockReader reader(&stream, 1024);
        QStringList got;
        QList<qsizetype> gotRefused;
        std::vector<QStringView> lines;
        int blocks = 0;
        while (reader.next(lines)) {
            ++blocks;
            for (const QStringView l : lines)
                got << l.toString();
            gotRefused.append(QList<qsizetype>(reader.refusedLines().begin(), reader.refusedLines().end()));
        }
        const QByteArray what = seekable ? "seekable" : "sequential";
        QVERIFY2(blocks > 2, what);
        QVERIFY2(reader.readAsLatin1() == latin1,
                 what + (latin1 ? ": read as UTF-8, not as Latin-1" : ": read as Latin-1, not as UTF-8"));
        QVERIFY2(got == expected, what + ": lines differ");
        QVERIFY2(gotRefused == refused, what + ": other lines refused");
        QVERIFY2(reader.encodingName() == (latin1 ? QStringLiteral("Latin-1") : QStringLiteral("UTF-8")), what);
        // The first line that is not UTF-8 is told in both encodings.
        QVERIFY2(reader.firstUndecodableLine() > 0, what);
        if (!latin1)
            QVERIFY2(reader.firstUndecodableLine() == refused.first(), what);
    }
}

QTEST_GUILESS_MAIN(TestParallelLines)
void TestParallelLines::longLinesRefused_data()
{
    // A line longer than the reader's limit (40,000 here, so that the case
    // stays small) is handed out empty, with its line number and length;
    // a line of exactly the limit is held.  Every road: a file that can
    // seek (UTF-8, measured first), a device that cannot (UTF-8, passed
    // over), a file of "\r\n" line ends opened as text, and text in another
    // encoding (characters, passed over).
    QTest::addColumn<QString>("device"); // "file", "one-way", "crlf" or "latin1"
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<QPair<qint64, qint64>>>("refused");

    const qint64 limit = 40000;
    const QByteArray longLine(100000, 'x');
    const QByteArray atLimit(int(limit), 'y');
    const QByteArray overLimit(int(limit + 1), 'z');
    using Refused = QList<QPair<qint64, qint64>>;
    for (const QString &device : {QStringLiteral("file"), QStringLiteral("one-way"), QStringLiteral("crlf"),
                                  QStringLiteral("latin1")}) {
        const QByteArray name = device.toLatin1();
        const char *d = name.constData();
        QTest::addRow("%s: first line", d) << device << longLine + "\na\nb\n" << QStringList{"", "a", "b", ""}
                                           << Refused{{1, 100000}};
        QTest::addRow("%s: middle line", d) << device << "a\n" + longLine + "\nb\n"
                                            << QStringList{"a", "", "b", ""} << Refused{{2, 100000}};
        QTest::addRow("%s: last line, no line end", d) << device << "a\nb\n" + longLine
                                                       << QStringList{"a", "b", ""} << Refused{{3, 100000}};
        QTest::addRow("%s: two in a row", d) << device << "a\n" + longLine + "\n" + longLine + "\nb"
                                             << QStringList{"a", "", "", "b"}
                                             << Refused{{2, 100000}, {3, 100000}};
        QTest::addRow("%s: the limit is held, one more is not", d)
            << device << "a\n" + atLimit + "\n" + overLimit + "\nb\n"
            << QStringList{"a", QString::fromLatin1(atLimit), "", "b", ""} << Refused{{3, limit + 1}};
        QTest::addRow("%s: only a long line", d) << device << longLine << QStringList{""}
                                                 << Refused{{1, 100000}};
        // A byte that does not decode before the long line, and the first
        // UTF-8 character after it: the encoding is looked for past the long
        // line, whose bytes a device that cannot seek has then handed over.
        if (device != QLatin1String("latin1"))
            QTest::addRow("%s: a stray byte before, UTF-8 after", d)
                << device << "\x92\n" + longLine + "\nb\n\xc3\xb6\n"
                << QStringList{"", "", "b", QStringLiteral("\u00f6"), ""} << Refused{{2, 100000}};
    }
}

void TestParallelLines::longLinesRefused()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, lines);
    using Refused = QList<QPair<qint64, qint64>>;
    QFETCH(Refused, refused);

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("lines.txt")));
    OneWayDevice oneWay(text);
    QIODevice *source = &oneWay;
    if (device != QLatin1String("one-way")) {
        const bool crlf = device == QLatin1String("crlf");
        const QByteArray bytes = crlf ? QByteArray(text).replace("\n", "\r\n") : text;
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
        file.close();
        QVERIFY(file.open(crlf ? QIODevice::ReadOnly | QIODevice::Text : QIODevice::ReadOnly));
        source = &file;
    }
    QTextStream stream(source);
    stream.setCodec(device == QLatin1String("latin1") ? "ISO-8859-1" : "UTF-8");
    LineBlockReader reader(&stream, 1024, 40000);
    const ReadLines got = readAll(reader);
    QCOMPARE(got.lines, lines);
    QCOMPARE(got.refused, refused);
}

void TestParallelLines::carriageReturnsOnEveryDecodingPath_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("mark");
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << QByteArray();
    QTest::newRow("UTF-16LE with a byte-order mark") << QByteArray("UTF-16LE") << QByteArray("\xff\xfe");
    QTest::newRow("UTF-16BE with a byte-order mark") << QByteArray("UTF-16BE") << QByteArray("\xfe\xff");
    QTest::newRow("UTF-32LE with a byte-order mark") << QByteArray("UTF-32LE") << QByteArray("\xff\xfe\0\0", 4);
    QTest::newRow("Windows-1252") << QByteArray("Windows-1252") << QByteArray();
}

// A file of "\r\n" line ends opened as text, as the network readers open
// theirs, reads the same lines in every encoding: the device drops carriage
// returns byte by byte, which would cut the characters of UTF-16 and UTF-32
// text apart.
void TestParallelLines::carriageReturnsOnEveryDecodingPath()
{
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, mark);
    QTextCodec *textCodec = QTextCodec::codecForName(codec);
    QVERIFY(textCodec);
    const QString text = QStringLiteral("name=a\r\nF\u00e4lle\r\n\r\n\u0d0a\u0a0d=b");
    QTextCodec::ConverterState quiet(QTextCodec::IgnoreHeader);
    QByteArray bytes = mark + textCodec->fromUnicode(text.constData(), text.size(), &quiet);
    QStringList expected{QStringLiteral("name=a"), QStringLiteral("F\u00e4lle"), QString(),
                         QStringLiteral("\u0d0a\u0a0d=b")};
    if (!textCodec->canEncode(QChar(0x0d0a))) {
        // Not in this encoding: a line of plain text instead.
        const QString plain = QStringLiteral("name=a\r\nF\u00e4lle\r\n\r\nc=b");
        QTextCodec::ConverterState again(QTextCodec::IgnoreHeader);
        bytes = mark + textCodec->fromUnicode(plain.constData(), plain.size(), &again);
        expected.last() = QStringLiteral("c=b");
    }
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("lines.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream stream(&file);
    stream.setCodec(codec.constData());
    LineBlockReader reader(&stream, 1024);
    const ReadLines got = readAll(reader);
    QCOMPARE(got.lines, expected);
    QVERIFY(got.refused.isEmpty());
}

void TestParallelLines::lineOfMoreThanAGibibyte_data()
{
    // A line of 1.1 GiB in a sparse file (no disk and no memory spent on it):
    // refused at the default limit without being held nor decoded, in the
    // encodings the readers meet.
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<qint64>("line");
    QTest::newRow("first line") << QByteArray("UTF-8") << QByteArray() << QByteArray("\nb\n")
                                << QStringList{"", "b", ""} << qint64(1);
    QTest::newRow("middle line") << QByteArray("UTF-8") << QByteArray("a\n") << QByteArray("\nb\n")
                                 << QStringList{"a", "", "b", ""} << qint64(2);
    QTest::newRow("last line") << QByteArray("UTF-8") << QByteArray("a\n") << QByteArray()
                               << QStringList{"a", ""} << qint64(2);
    // Every other way of decoding: the line is measured in bytes before any
    // of it is decoded.
    struct Other
    {
        const char *name;
        QByteArray codec;
        QByteArray mark;
    };
    const Other others[] = {
        {"UTF-16LE with a byte-order mark", "UTF-16LE", QByteArray("\xff\xfe")},
        {"UTF-16BE with a byte-order mark", "UTF-16BE", QByteArray("\xfe\xff")},
        {"UTF-32LE with a byte-order mark", "UTF-32LE", QByteArray("\xff\xfe\0\0", 4)},
        {"UTF-32BE with a byte-order mark", "UTF-32BE", QByteArray("\0\0\xfe\xff", 4)},
        {"Windows-1252", "Windows-1252", QByteArray()},
        {"ISO-8859-1", "ISO-8859-1", QByteArray()},
        {"the locale's", QTextCodec::codecForLocale()->name(), QByteArray()},
    };
    for (const Other &o : others) {
        QTextCodec *codec = QTextCodec::codecForName(o.codec);
        QVERIFY(codec);
        QTextCodec::ConverterState head(QTextCodec::IgnoreHeader);
        QTextCodec::ConverterState tail(QTextCodec::IgnoreHeader);
        QTest::newRow(o.name) << o.codec << o.mark + codec->fromUnicode(QStringLiteral("a\n").constData(), 2, &head)
                              << codec->fromUnicode(QStringLiteral("\nb\n").constData(), 3, &tail)
                              << QStringList{"a", "", "b", ""} << qint64(2);
    }
}

void TestParallelLines::lineOfMoreThanAGibibyte()
{
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, tail);
    QFETCH(QStringList, lines);
    QFETCH(qint64, line);

    const qint64 length = qint64(1) << 30 | qint64(1) << 27; // 1.125 GiB
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("long.txt")));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QCOMPARE(file.write(head), qint64(head.size()));
    QVERIFY(file.resize(head.size() + length));
    QVERIFY(file.seek(head.size() + length));
    QCOMPARE(file.write(tail), qint64(tail.size()));
    QVERIFY(file.seek(0));

    const bool measured = resetPeakMemory();
    QTextStream stream(&file);
    stream.setCodec(codec.constData());
    LineBlockReader reader(&stream);
    const ReadLines got = readAll(reader);
    QCOMPARE(got.lines, lines);
    QCOMPARE(got.refused, (QList<QPair<qint64, qint64>>{{line, length}}));

    // A line on a file is measured before more than 64 MiB of it are held:
    // the whole reading stays below 256 MiB, in every encoding.
    if (measured) {
        const qint64 peak = peakMemoryMiB();
        QVERIFY2(peak < 256, qPrintable(QStringLiteral("peak memory %1 MiB").arg(peak)));
    }
}

#include "tst_parallellines.moc"
