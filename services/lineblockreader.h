#pragma once
// Reads a text in blocks of whole lines, decoded by one rule and with every
// line bounded: the line reader below the door's TextFileReader and the
// network readers.

#include "services/findingbound.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

class QTextStream;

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
// Long lines.  A line longer than `maxLine` bytes (of the text as it is
// stored, in whatever encoding) is never held whole nor decoded: it is handed
// out empty (so the line numbers stay) and listed in longLines() with its
// length in bytes.  The bytes are gathered up to a line end of the text's
// encoding ("\n" in it: one byte in UTF-8 and the 8-bit encodings, two in
// UTF-16, four in UTF-32) and only whole lines are decoded.  On a file that
// can seek, a line that grows past 64 MiB (or past `maxLine` when that is
// less) is first measured by reading on without keeping what is read, then
// read again when it is short enough; so a refused line costs at most about
// 64 MiB (two blocks of that size) of memory, however long it is.  On other
// devices a refused line costs at most `maxLine` bytes.  (Text of a stream
// without a device, or in an encoding whose line end cannot be found among
// its bytes, is bounded by characters.)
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
    // Whether lengths of lines count bytes (text read here from its bytes)
    // rather than characters.
    bool countsBytes() const { return !m_lineEnd.isEmpty(); }
    // Whether the last block has been handed out: it ends with the part
    // after the last "\n" (empty when the text ends with "\n").
    bool lastBlockOut() const { return m_done; }

private:
    bool nextChars(std::vector<QStringView> &lines);
    bool nextBytes(std::vector<QStringView> &lines);
    void decodeBlock(qsizetype firstLine, bool atEnd);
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
    QByteArray m_lineEnd;      // "\n" in the text's encoding, when read from its bytes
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

// Tells, one log line each (as far as `bound`, when given, admits them), the
// lines of the block just read that were ignored because their bytes do not
// decode or they were too long to be held (with their length); returns their
// number.
qint64 reportRefusedLines(const QString &file, const LineBlockReader &reader, FindingBound *bound = nullptr);
