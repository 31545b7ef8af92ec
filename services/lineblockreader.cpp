#include "lineblockreader.h"

#include "services/utilities.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFileDevice>
#include <QTextCodec>
#include <QTextStream>

#include <algorithm>
#include <cstring>

namespace {

// Appends the lines of text[0, end) split at "\n"; the part after the last
// "\n" is appended only when `withTail` is set.
void splitLines(const QString &text, qsizetype end, bool withTail, std::vector<QStringView> &lines)
{
    const QChar *data = text.constData();
    qsizetype start = 0;
    for (qsizetype i = 0; i < end; ++i) {
        if (data[i].unicode() == '\n') {
            lines.emplace_back(data + start, i - start);
            start = i + 1;
        }
    }
    if (withTail)
        lines.emplace_back(data + start, end - start);
}

inline bool isLineEnd(char c) { return c == '\n'; }
inline bool isLineEnd(QChar c) { return c.unicode() == '\n'; }
inline void appendLineEnd(QByteArray &text) { text.append('\n'); }
inline void appendLineEnd(QString &text) { text.append(QLatin1Char('\n')); }

// Lines of a block longer than `maxLine` lose their text (so the line
// numbers stay) and are listed in `out`; `firstLine` is the number of the
// block's first line.  A block that grew to hold one long line may have
// taken in a further one whole.
template <class Text>
void dropLongLines(Text &text, qint64 maxLine, qsizetype firstLine,
                   std::vector<LineBlockReader::LongLine> &out)
{
    if (text.size() <= maxLine)
        return;
    const auto *data = text.constData();
    const qsizetype n = text.size();
    Text rebuilt;
    bool any = false;
    qsizetype start = 0;
    qsizetype line = firstLine;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && !isLineEnd(data[i]))
            continue;
        const qsizetype length = i - start;
        if (length > maxLine) {
            if (!any) {
                rebuilt = text.left(int(start));
                any = true;
            }
            out.push_back(LineBlockReader::LongLine{line, qint64(length)});
        } else if (any) {
            rebuilt.append(data + start, int(length));
        }
        if (any && i < n)
            appendLineEnd(rebuilt);
        start = i + 1;
        ++line;
    }
    if (any)
        text = rebuilt;
}

// Where the first line end `end` (the bytes of "\n" in the text's encoding)
// begins in data[0, n), which begins with a whole character: only at a
// multiple of the line end's size; -1 when there is none.
qsizetype findLineEnd(const char *data, qsizetype n, const QByteArray &end)
{
    const qsizetype unit = end.size();
    if (unit == 1) {
        const void *at = std::memchr(data, end[0], size_t(n));
        return at ? static_cast<const char *>(at) - data : -1;
    }
    // The one byte of the line end that is not zero is looked for.
    qsizetype key = 0;
    while (key < unit - 1 && end[int(key)] == 0)
        ++key;
    qsizetype from = key;
    while (from < n) {
        const void *hit = std::memchr(data + from, end[int(key)], size_t(n - from));
        if (!hit)
            return -1;
        const qsizetype at = static_cast<const char *>(hit) - data - key;
        if (at % unit == 0 && at + unit <= n && std::memcmp(data + at, end.constData(), size_t(unit)) == 0)
            return at;
        from = at + key + 1;
    }
    return -1;
}

// Where the last line end begins in data[0, n) that begins at or after the
// character holding byte `from`; -1 when there is none.
qsizetype findLastLineEnd(const char *data, qsizetype from, qsizetype n, const QByteArray &end)
{
    const qsizetype unit = end.size();
    const qsizetype low = from - from % unit;
    qsizetype key = 0;
    while (key < unit - 1 && end[int(key)] == 0)
        ++key;
    qsizetype to = n; // looked for below this byte
    while (to > low + key) {
        const void *hit = ::memrchr(data + low + key, end[int(key)], size_t(to - low - key));
        if (!hit)
            return -1;
        const qsizetype at = static_cast<const char *>(hit) - data - key;
        if (at % unit == 0 && at + unit <= n && std::memcmp(data + at, end.constData(), size_t(unit)) == 0)
            return at;
        to = at + key;
    }
    return -1;
}

// Lines of a block of bytes longer than `maxLine` bytes lose their bytes (so
// the line numbers stay) and are listed in `out`, with their length in
// bytes; `end` is the line end of the text's encoding.
void dropLongByteLines(QByteArray &bytes, const QByteArray &end, qint64 maxLine, qsizetype firstLine,
                       std::vector<LineBlockReader::LongLine> &out)
{
    if (bytes.size() <= maxLine)
        return;
    const char *data = bytes.constData();
    const qsizetype n = bytes.size();
    QByteArray rebuilt;
    bool any = false;
    qsizetype start = 0;
    qsizetype line = firstLine;
    for (;;) {
        const qsizetype found = findLineEnd(data + start, n - start, end);
        const qsizetype stop = found < 0 ? n : start + found;
        const qsizetype length = stop - start;
        if (length > maxLine) {
            if (!any) {
                rebuilt = bytes.left(int(start));
                any = true;
            }
            out.push_back(LineBlockReader::LongLine{line, qint64(length)});
        } else if (any) {
            rebuilt.append(data + start, int(length));
        }
        if (found < 0)
            break;
        if (any)
            rebuilt.append(end);
        start = stop + end.size();
        ++line;
    }
    if (any)
        bytes = rebuilt;
}

// The bytes of "\n" in the encoding of `codec`, as it decodes them after
// `head` (the first bytes of the text: a byte-order mark there sets the
// byte order of UTF-16 and UTF-32); empty when no sequence of bytes of one
// character decodes to "\n" alone, so that line ends cannot be found among
// the bytes.
QByteArray lineEndOf(QTextCodec *codec, const QByteArray &head)
{
    QTextCodec::ConverterState quiet(QTextCodec::IgnoreHeader);
    const QByteArray own = codec->fromUnicode(QStringLiteral("\n").constData(), 1, &quiet);
    const QByteArray candidates[] = {own,
                                     QByteArray("\n", 1),
                                     QByteArray("\n\0", 2),
                                     QByteArray("\0\n", 2),
                                     QByteArray("\n\0\0\0", 4),
                                     QByteArray("\0\0\0\n", 4)};
    QByteArray mark;
    if (head.startsWith(QByteArray("\xff\xfe\0\0", 4)) || head.startsWith(QByteArray("\0\0\xfe\xff", 4)))
        mark = head.left(4);
    else if (head.startsWith("\xff\xfe") || head.startsWith("\xfe\xff"))
        mark = head.left(2);
    for (const QByteArray &prefix : {mark, QByteArray()}) {
        for (const QByteArray &end : candidates) {
            if (end.isEmpty() || (end.size() != 1 && end.size() != 2 && end.size() != 4))
                continue;
            QTextCodec::ConverterState state;
            QString text = codec->toUnicode((prefix + end).constData(), prefix.size() + end.size(), &state);
            if (text.startsWith(QChar(QChar::ByteOrderMark)))
                text.remove(0, 1);
            if (text == QLatin1String("\n") && state.invalidChars == 0 && state.remainingChars == 0)
                return end;
        }
        if (mark.isEmpty())
            break;
    }
    return QByteArray();
}

// Characters taken from the stream at a time: small enough to be served from
// the heap and reused, so that reading adds no fresh pages per block.
constexpr int readPiece = 1 << 15;

// A block grows to hold one long line up to this size; a line that may be
// held is shorter than half of it (LineBlockReader::maxLine).
constexpr int largestBlock = 1 << 30;

// A line gathered to this size on a file that can seek is measured before
// more of it is held.
constexpr qint64 measureFrom = qint64(1) << 26;

// Bytes read at a time while a long line is measured or passed over.
constexpr int skipPiece = 1 << 20;


// Looks through bytes, piece after piece, for one well-formed multi-byte
// UTF-8 sequence, as QTextCodec's UTF-8 decoder takes them (no overlong
// forms, no surrogates, nothing above U+10FFFF).  A sequence may be cut
// between two pieces.
class MultiByteFinder
{
public:
    // True once a sequence is found (in this piece or an earlier one).
    bool feed(const char *data, qsizetype size)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(data);
        const unsigned char *const end = p + size;
        while (!m_found && p < end) {
            if (m_need == 0) {
                // Plain ASCII is passed over eight bytes at a time.
                while (end - p >= 8) {
                    quint64 word;
                    memcpy(&word, p, 8);
                    if (word & Q_UINT64_C(0x8080808080808080))
                        break;
                    p += 8;
                }
                if (p == end)
                    break;
            }
            const unsigned char b = *p++;
            if (m_need > 0) {
                if (b >= m_low && b <= m_high) {
                    m_low = 0x80;
                    m_high = 0xbf;
                    m_found = --m_need == 0;
                    continue;
                }
                // Not a continuation: the sequence is broken, and this byte
                // may begin one of its own.
                m_need = 0;
                m_low = 0x80;
                m_high = 0xbf;
            }
            if (b < 0xc2 || b > 0xf4)
                continue;
            if (b <= 0xdf) {
                m_need = 1;
            } else if (b <= 0xef) {
                m_need = 2;
                if (b == 0xe0)
                    m_low = 0xa0;
                else if (b == 0xed)
                    m_high = 0x9f;
            } else {
                m_need = 3;
                if (b == 0xf0)
                    m_low = 0x90;
                else if (b == 0xf4)
                    m_high = 0x8f;
            }
        }
        return m_found;
    }

private:
    int m_need = 0;            // continuation bytes still wanted
    unsigned char m_low = 0x80; // range of the next continuation byte
    unsigned char m_high = 0xbf;
    bool m_found = false;
};

} // namespace

// ---------------------------------------------------------------------------

struct LineBlockReader::Decoder
{
    QIODevice *device = nullptr;
    QTextCodec *codec = nullptr;
    QTextCodec::ConverterState state;
    // Carriage returns are taken out of the decoded text, as a device opened
    // as text takes them out of 8-bit text.
    bool dropCarriageReturns = false;
};

LineBlockReader::LineBlockReader(QTextStream *stream, int blockChars, qint64 maxLine)
    : m_stream(stream)
    , m_blockChars(std::max(blockChars, 1024))
    , m_initialBlockChars(m_blockChars)
    , m_maxLine(std::clamp<qint64>(maxLine, 1, largestBlock / 2))
{
}

LineBlockReader::~LineBlockReader() = default;

QString LineBlockReader::encodingName() const
{
    if (m_latin1)
        return QStringLiteral("Latin-1");
    if (m_decoder && m_decoder->codec)
        return QString::fromLatin1(m_decoder->codec->name());
    return QString();
}

void LineBlockReader::start()
{
    m_started = true;
    QIODevice *device = m_stream ? m_stream->device() : nullptr;
    if (!device)
        return;
    // The choice QTextStream makes: a byte-order mark names the encoding,
    // otherwise the stream's codec.
    QTextCodec *codec = m_stream->codec();
    if (m_stream->autoDetectUnicode())
        codec = QTextCodec::codecForUtfText(device->peek(4), codec);
    if (!codec)
        return;
    m_decoder = std::make_unique<Decoder>();
    m_decoder->device = device;
    m_decoder->codec = codec;
    m_utf8 = codec->mibEnum() == 106;
    m_lineEnd = m_utf8 ? QByteArray("\n") : lineEndOf(codec, device->peek(4));
    // A device opened as text drops every carriage-return byte, also those
    // inside the characters of UTF-16 or UTF-32 text, whose bytes then no
    // longer pair up: such text is read as bytes and loses its carriage
    // returns once decoded.
    if (m_lineEnd.size() > 1 && device->isTextModeEnabled()) {
        device->setTextModeEnabled(false);
        m_decoder->dropCarriageReturns = true;
    }
}

bool LineBlockReader::readText(int chars, QString &text)
{
    if (!m_decoder) {
        text = m_stream->read(chars);
        return !text.isEmpty();
    }
    const QByteArray bytes = m_decoder->device->read(chars);
    if (bytes.isEmpty())
        return false;
    // Bytes of a character cut by the end of the piece stay in the state.
    const int invalidBefore = m_decoder->state.invalidChars;
    text = m_decoder->codec->toUnicode(bytes.constData(), bytes.size(), &m_decoder->state);
    if (m_decoder->state.invalidChars != invalidBefore)
        m_checkLines = true;
    return true;
}

bool LineBlockReader::next(std::vector<QStringView> &lines)
{
    lines.clear();
    m_refused.clear();
    m_long.clear();
    if (m_done || !m_stream)
        return false;
    if (!m_started)
        start();
    QElapsedTimer timer;
    timer.start();
    const bool more = m_lineEnd.isEmpty() ? nextChars(lines) : nextBytes(lines);
    m_linesOut += qsizetype(lines.size());
    m_readNs += timer.nsecsElapsed();
    return more;
}

// Lines holding U+FFFD in text whose decoding met invalid bytes are handed
// out empty: the codec replaced those bytes, and which of them it replaced
// only the line's characters still tell.
void LineBlockReader::refuseUndecodedLines(qsizetype firstLine)
{
    if (!m_checkLines)
        return;
    QChar *data = m_block.data();
    const qsizetype n = m_block.size();
    qsizetype start = 0;
    qsizetype line = firstLine;
    QString rebuilt;
    bool any = false;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && data[i].unicode() != '\n')
            continue;
        const QStringView text(data + start, i - start);
        if (text.contains(QChar(QChar::ReplacementCharacter))) {
            if (!any) {
                rebuilt = QString(data, int(start));
                any = true;
            }
            if (m_firstBad == 0)
                m_firstBad = line;
            m_refused.push_back(line);
        } else if (any) {
            rebuilt.append(text);
        }
        if (any && i < n)
            rebuilt.append(QLatin1Char('\n'));
        start = i + 1;
        ++line;
    }
    if (any)
        m_block = rebuilt;
}

bool LineBlockReader::nextChars(std::vector<QStringView> &lines)
{
    // resize(0) keeps the storage of the previous block: the pages of a block
    // are touched once per file, not once per block.  A block grown for a
    // long line starts small again, so that no later block holds a line
    // longer than maxLine.
    m_blockChars = m_initialBlockChars;
    m_block.resize(0);
    m_block.append(m_carry);
    m_carry.resize(0);
    const qsizetype firstLine = m_linesOut + 1;
    bool searchAll = false; // the block begins with a line end to be found
    for (;;) {
        const qsizetype searchFrom = searchAll ? 0 : m_block.size();
        searchAll = false;
        bool atEnd = false;
        while (m_block.size() < m_blockChars) {
            QString piece;
            if (!readText(readPiece, piece)) {
                atEnd = true;
                break;
            }
            m_block.append(piece);
        }
        if (atEnd) {
            // What follows the last "\n" is the last line (empty after a
            // final "\n", as a split keeping empty parts gives).
            m_done = true;
            if (m_decoder && m_decoder->state.remainingChars > 0) {
                // The text ends inside a character.
                m_checkLines = true;
                m_block.append(QChar(QChar::ReplacementCharacter));
            }
            dropLongLines(m_block, m_maxLine, firstLine, m_long);
            refuseUndecodedLines(firstLine);
            splitLines(m_block, m_block.size(), true, lines);
            return true;
        }
        const QChar *data = m_block.constData();
        qsizetype lastNewline = -1;
        for (qsizetype i = m_block.size() - 1; i >= searchFrom; --i) {
            if (data[i].unicode() == '\n') {
                lastNewline = i;
                break;
            }
        }
        if (lastNewline < 0 && m_block.size() > m_maxLine) {
            // Too long to be held: the block's text is all of this line so far
            // (it is the block's first line).  The rest of it is passed over;
            // the line is handed out empty.
            qint64 length = m_block.size();
            m_block.resize(0);
            QString piece;
            while (readText(readPiece, piece)) {
                const int end = piece.indexOf(QLatin1Char('\n'));
                if (end >= 0) {
                    length += end;
                    m_block.append(QLatin1Char('\n'));
                    m_block.append(QStringView(piece).mid(end + 1));
                    searchAll = true;
                    break;
                }
                length += piece.size();
            }
            m_long.push_back(LongLine{firstLine, length});
            m_blockChars = m_initialBlockChars;
            continue;
        }
        if (lastNewline < 0) {
            // One line longer than a block: read on.
            growBlock();
            continue;
        }
        m_carry.append(data + lastNewline + 1, int(m_block.size() - lastNewline - 1));
        m_block.truncate(int(lastNewline + 1));
        dropLongLines(m_block, m_maxLine, firstLine, m_long);
        refuseUndecodedLines(firstLine);
        splitLines(m_block, m_block.size(), false, lines);
        return true;
    }
}

// Bytes are gathered up to a line end of the text's encoding (in UTF-8 a
// "\n" byte is never part of another character, in UTF-16 and UTF-32 the line
// end begins at a character) and decoded as a block, so the length of a line
// is known in bytes before any of it is decoded.
bool LineBlockReader::nextBytes(std::vector<QStringView> &lines)
{
    m_blockChars = m_initialBlockChars; // see nextChars
    m_bytes.resize(0);
    m_bytes.append(m_byteCarry);
    m_byteCarry.resize(0);
    bool atEnd = false;
    bool measured = false; // the line being gathered is known to be short enough
    qsizetype searchFrom = m_bytes.size(); // the carry holds no line end
    for (;;) {
        while (m_bytes.size() < m_blockChars) {
            const QByteArray piece = readBytes(readPiece);
            if (piece.isEmpty()) {
                atEnd = true;
                break;
            }
            m_bytes.append(piece);
        }
        if (atEnd)
            break;
        const qsizetype lastNewline = findLastLineEnd(m_bytes.constData(), searchFrom, m_bytes.size(), m_lineEnd);
        if (lastNewline >= 0) {
            const qsizetype after = lastNewline + m_lineEnd.size();
            m_byteCarry.append(m_bytes.constData() + after, int(m_bytes.size() - after));
            m_bytes.truncate(int(after));
            break;
        }
        // One line longer than a block: the block's bytes are all of this
        // line so far (it is the block's first line).
        const qint64 held = m_bytes.size();
        const bool canMeasure = !measured && !m_decoder->device->isSequential();
        if (held > m_maxLine || (canMeasure && held >= std::min(measureFrom, m_maxLine))) {
            bool ended = false;
            qint64 length = 0;
            if (canMeasure) {
                // Read on to its end without keeping what is read; a line
                // short enough is then read again.
                const qint64 at = m_decoder->device->pos();
                length = skipLine(held, ended);
                if (length <= m_maxLine && m_decoder->device->seek(at)) {
                    m_rest.clear();
                    measured = true;
                    searchFrom = m_bytes.size();
                    growBlock();
                    continue;
                }
            } else {
                length = skipLine(held, ended);
            }
            // Too long to be held: handed out empty, and reading goes on
            // after its line end.
            m_long.push_back(LongLine{m_linesOut + 1, length});
            m_bytes.resize(0);
            if (m_bytes.capacity() > 16 * readPiece * 64)
                m_bytes = QByteArray();
            m_blockChars = m_initialBlockChars;
            measured = false;
            if (!ended) {
                atEnd = true;
                break;
            }
            m_bytes.append(m_lineEnd);
            m_bytes.append(m_rest);
            m_rest.clear();
            searchFrom = 0;
            continue;
        }
        // Read on.
        searchFrom = m_bytes.size();
        growBlock();
    }
    m_done = atEnd;

    const qsizetype firstLine = m_linesOut + 1;
    dropLongByteLines(m_bytes, m_lineEnd, m_maxLine, firstLine, m_long);
    decodeBlock(firstLine, atEnd);
    // The bytes of a very long line are not kept for the next block: the
    // parse of the line should not find them beside its text.
    if (m_bytes.capacity() > 16 * readPiece * 64)
        m_bytes = QByteArray();
    splitLines(m_block, m_block.size(), atEnd, lines);
    return true;
}

void LineBlockReader::decodeBlock(qsizetype firstLine, bool atEnd)
{
    if (!m_utf8) {
        // Another encoding: lines that do not decode are found by their
        // characters, as on the way through the stream.
        QTextCodec::ConverterState &state = m_decoder->state;
        const int invalidBefore = state.invalidChars;
        m_block = m_decoder->codec->toUnicode(m_bytes.constData(), m_bytes.size(), &state);
        if (state.invalidChars != invalidBefore)
            m_checkLines = true;
        if (atEnd && state.remainingChars > 0) {
            // The text ends inside a character.
            m_checkLines = true;
            m_block.append(QChar(QChar::ReplacementCharacter));
        }
        if (m_decoder->dropCarriageReturns && m_block.contains(QLatin1Char('\r')))
            m_block.remove(QLatin1Char('\r'));
        refuseUndecodedLines(firstLine);
        return;
    }
    if (m_latin1) {
        m_block = QString::fromLatin1(m_bytes.constData(), m_bytes.size());
    } else {
        QTextCodec::ConverterState &state = m_decoder->state;
        const int invalidBefore = state.invalidChars;
        m_block = m_decoder->codec->toUnicode(m_bytes.constData(), m_bytes.size(), &state);
        if (state.invalidChars != invalidBefore || (atEnd && state.remainingChars > 0))
            decodeUtf8Lines(firstLine);
        else if (m_block.size() != m_bytes.size())
            m_nonAscii = true; // every character beyond ASCII takes more bytes than UTF-16 units
    }
}

void LineBlockReader::growBlock()
{
    m_blockChars = int(std::min<qint64>(qint64(m_blockChars) * 2, largestBlock));
}

// Reads on in the line whose first `held` bytes were gathered, without
// keeping what it reads, up to and including its line end: returns the
// line's length in bytes; `ended` tells whether a line end was found (else
// the file ended), and m_rest holds the bytes read after it.
qint64 LineBlockReader::skipLine(qint64 held, bool &ended)
{
    const qsizetype unit = m_lineEnd.size();
    // Bytes of a character cut by the end of what was gathered.
    QByteArray part = m_bytes.right(int(held % unit));
    qint64 length = held - part.size();
    ended = false;
    m_rest.clear();
    for (;;) {
        // Through readBytes: bytes looked through ahead come first.
        QByteArray piece = readBytes(skipPiece);
        if (piece.isEmpty())
            return length + part.size();
        if (!part.isEmpty()) {
            piece.prepend(part);
            part.clear();
        }
        const qsizetype n = piece.size();
        const qsizetype whole = n - n % unit;
        const qsizetype k = findLineEnd(piece.constData(), whole, m_lineEnd);
        if (k >= 0) {
            m_rest = piece.mid(int(k + unit));
            ended = true;
            return length + k;
        }
        length += whole;
        part = piece.mid(int(whole));
    }
}

void LineBlockReader::decodeUtf8Lines(qsizetype firstLine)
{
    const char *data = m_bytes.constData();
    const qsizetype n = m_bytes.size();
    QString rebuilt;
    qsizetype start = 0;
    qsizetype line = firstLine;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && data[i] != '\n')
            continue;
        // The byte-order mark belongs to the first line of the file only.
        QTextCodec::ConverterState state(line == 1 ? QTextCodec::DefaultConversion
                                                   : QTextCodec::IgnoreHeader);
        const int size = int(i - start);
        QString text = m_decoder->codec->toUnicode(data + start, size, &state);
        if (state.invalidChars > 0 || state.remainingChars > 0) {
            if (m_firstBad == 0) {
                m_firstBad = line;
                if (!m_nonAscii && !utf8From(start)) {
                    // Nothing but ASCII before and no UTF-8 sequence in the
                    // whole file: the text is Latin-1, from its start (the
                    // lines before read the same either way).
                    m_latin1 = true;
                    m_block = QString::fromLatin1(m_bytes.constData(), m_bytes.size());
                    return;
                }
                m_nonAscii = true;
            }
            m_refused.push_back(line);
            text.clear();
        } else if (text.size() != size) {
            m_nonAscii = true;
        }
        rebuilt.append(text);
        if (i < n)
            rebuilt.append(QLatin1Char('\n'));
        start = i + 1;
        ++line;
    }
    m_block = rebuilt;
}

// The device's next bytes; those looked through ahead come first.
QByteArray LineBlockReader::readBytes(qint64 maxSize)
{
    if (m_lost)
        return QByteArray();
    if (m_ahead.isEmpty())
        return m_decoder->device->read(maxSize);
    const qsizetype n = std::min<qsizetype>(maxSize, m_ahead.size() - m_aheadAt);
    const QByteArray piece(m_ahead.constData() + m_aheadAt, int(n));
    m_aheadAt += n;
    if (m_aheadAt == m_ahead.size()) {
        m_ahead = QByteArray();
        m_aheadAt = 0;
    }
    return piece;
}

// Whether the bytes of the block from `offset` on, or any byte the file
// holds after the block, form a multi-byte UTF-8 sequence.  Stops at the
// first one; the device is left where it stood.
bool LineBlockReader::utf8From(qsizetype offset)
{
    MultiByteFinder finder;
    if (finder.feed(m_bytes.constData() + offset, m_bytes.size() - offset)
        || finder.feed(m_byteCarry.constData(), m_byteCarry.size())
        || finder.feed(m_ahead.constData() + m_aheadAt, m_ahead.size() - m_aheadAt))
        return true;
    QIODevice *device = m_decoder->device;
    const bool seekable = !device->isSequential();
    const qint64 pos = seekable ? device->pos() : 0;
    bool found = false;
    for (;;) {
        const QByteArray piece = device->read(readPiece);
        if (piece.isEmpty())
            break;
        if (!seekable)
            m_ahead.append(piece);
        if (finder.feed(piece.constData(), piece.size())) {
            found = true;
            break;
        }
    }
    if (seekable && !device->seek(pos)) {
        const auto *file = qobject_cast<QFileDevice *>(device);
        qWarning().noquote() << QStringLiteral("WARNING: Cannot return to byte %1 of %2; the rest of it is not read")
                                    .arg(pos)
                                    .arg(file ? file->fileName() : QStringLiteral("the text"));
        m_lost = true;
    }
    return found;
}

// ---------------------------------------------------------------------------

qint64 reportRefusedLines(const QString &file, const LineBlockReader &reader,
                          FindingBound *bound)
{
    const std::vector<LineBlockReader::LongLine> &tooLong = reader.longLines();
    for (const LineBlockReader::LongLine &l : tooLong)
        qWarning().noquote() << QStringLiteral("ERROR: Line is too long to be read: %1 %2, more than %3! "
                                               "Line will be ignored")
                                    .arg(l.length)
                                    .arg(reader.countsBytes() ? QStringLiteral("bytes")
                                                              : QStringLiteral("characters"))
                                    .arg(reader.maxLine())
                                    + filePlace(file, l.line);
    const std::vector<qsizetype> &refused = reader.refusedLines();
    if (refused.empty())
        return qint64(tooLong.size());
    const QString text = QStringLiteral("ERROR: Line is not valid %1! Line will be ignored").arg(reader.encodingName());
    for (const qsizetype line : refused)
        if (!bound || bound->admit(FindingBound::Undecodable, QtWarningMsg))
            qWarning().noquote() << text + filePlace(file, line);
    return qint64(refused.size() + tooLong.size());
}
