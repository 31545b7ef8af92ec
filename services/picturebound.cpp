#include "picturebound.h"

#include "services/svgsafety.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdlib>
#include <limits>

namespace {

QString mebibytes(qint64 bytes)
{
    return QStringLiteral("%1 MiB").arg(bytes >> 20);
}

FileCheck malformed(const QString &words)
{
    return FileCheck::refused(FileCheck::Malformed, words);
}

// ---- sizes read from headers ------------------------------------------------
// Each reader looks at the bytes from `at` on, and gives the size the
// format's reader makes of them; false when the header is cut short or not
// what the format's reader takes.  Sides are kept as 64-bit numbers: a header
// may claim more than an int holds.

struct Side2
{
    qint64 w = 0;
    qint64 h = 0;
};

quint32 byteAt(const QByteArray &b, qint64 at)
{
    return quint8(b.at(int(at)));
}

quint32 be16(const QByteArray &b, qint64 at)
{
    return (byteAt(b, at) << 8) | byteAt(b, at + 1);
}

quint32 be32(const QByteArray &b, qint64 at)
{
    return (be16(b, at) << 16) | be16(b, at + 2);
}

quint32 le16(const QByteArray &b, qint64 at)
{
    return byteAt(b, at) | (byteAt(b, at + 1) << 8);
}

quint32 le32(const QByteArray &b, qint64 at)
{
    return le16(b, at) | (le16(b, at + 2) << 16);
}

// A signed 32-bit side taken as its magnitude (a bitmap stored top-down has a
// negative height).
qint64 magnitude(quint32 v)
{
    return std::llabs(qint64(qint32(v)));
}

bool has(const QByteArray &b, qint64 at, qint64 count)
{
    return at >= 0 && count >= 0 && at + count <= b.size();
}

const QByteArray &pngSignature()
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    return signature;
}

// The first chunk of a PNG is its header: width and height as decoded.
bool pngSize(const QByteArray &b, qint64 at, Side2 &size)
{
    if (!has(b, at, 24) || b.mid(int(at), 8) != pngSignature())
        return false;
    if (be32(b, at + 8) != 13 || b.mid(int(at + 12), 4) != "IHDR")
        return false;
    size = {be32(b, at + 16), be32(b, at + 20)};
    return true;
}

// The scans of a JPEG from `at` on (after its frame header), as its
// decoder finds them: after a segment it skips whatever comes before the
// next marker, so a scan's coded data is passed over up to a 0xFF followed
// by anything but a stuffed 0 or a restart marker (0xFF fill bytes before a
// marker are part of it); a segment is passed over by its length (a scan by
// its header's, its coded data then as above); the end of the picture ends
// it (what follows, another picture appended, is not decoded).  A length
// below 2 is passed over as the decoder does, by its two bytes.  One pass
// through the bytes, never past their end.
qint64 jpegScans(const QByteArray &b, qint64 at)
{
    const char *const data = b.constData();
    const qint64 n = b.size();
    qint64 scans = 0;
    qint64 i = at;
    while (i < n) {
        const void *const next = std::memchr(data + i, 0xFF, size_t(n - i));
        if (!next)
            break;
        i = static_cast<const char *>(next) - data;
        while (i < n && byteAt(b, i) == 0xFF)
            ++i;
        if (i >= n)
            break;
        const quint32 marker = byteAt(b, i++);
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // a stuffed byte of coded data, or a marker without length
        if (marker == 0xD8 || marker == 0xD9)
            break; // the end, or a second start, which the decoder stops at
        if (marker == 0xDA)
            ++scans;
        if (!has(b, i, 2))
            break;
        i += std::max<quint32>(be16(b, i), 2);
    }
    return scans;
}

// The frame header (SOFn) of a JPEG, found through the segments before it,
// and the scans after it (jpegScans).  Bytes between segments, which the
// decoder would skip, are not taken before the frame header: what is read
// here is what the decoder reads.
bool jpegSize(const QByteArray &b, Side2 &size, qint64 &scans)
{
    qint64 i = 2;
    const qint64 n = b.size();
    while (i < n) {
        if (byteAt(b, i) != 0xFF)
            return false;
        while (i < n && byteAt(b, i) == 0xFF)
            ++i;
        if (i >= n)
            return false;
        const quint32 marker = byteAt(b, i++);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // no length
        if (marker == 0xD9 || marker == 0xDA || !has(b, i, 2))
            return false; // the end, or image data, before a frame header
        const quint32 length = be16(b, i);
        if (length < 2)
            return false;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (!has(b, i, 7))
                return false;
            size = {be16(b, i + 5), be16(b, i + 3)};
            scans = jpegScans(b, i + length);
            return true;
        }
        i += length;
    }
    return false;
}

// A GIF: its logical screen, which the reader cuts every frame to; a side
// of the screen given as 0 takes the frame's instead (here: the farthest any
// frame reaches on that side).
bool gifSize(const QByteArray &b, Side2 &size)
{
    const qint64 n = b.size();
    if (n < 13)
        return false;
    const qint64 screenW = le16(b, 6);
    const qint64 screenH = le16(b, 8);
    qint64 w = screenW;
    qint64 h = screenH;
    qint64 i = 13;
    const quint32 flags = byteAt(b, 10);
    if (flags & 0x80)
        i += qint64(3) << ((flags & 7) + 1);
    const auto skipBlocks = [&]() {
        while (i < n) {
            const quint32 length = byteAt(b, i++);
            if (length == 0)
                return;
            i += length;
        }
    };
    while (i < n) {
        const quint32 kind = byteAt(b, i++);
        if (kind == 0x3B)
            break;
        if (kind == 0x21) {
            ++i; // the extension's label
            skipBlocks();
        } else if (kind == 0x2C) {
            if (!has(b, i, 9))
                break;
            if (screenW == 0)
                w = std::max<qint64>(w, qint64(le16(b, i)) + le16(b, i + 4));
            if (screenH == 0)
                h = std::max<qint64>(h, qint64(le16(b, i + 2)) + le16(b, i + 6));
            const quint32 local = byteAt(b, i + 8);
            i += 9;
            if (local & 0x80)
                i += qint64(3) << ((local & 7) + 1);
            ++i; // the code size
            skipBlocks();
        } else {
            break; // the reader stops here too
        }
    }
    size = {w, h};
    return true;
}

// The bitmap header at `at` (after a file header, or inside an icon).
bool dibSize(const QByteArray &b, qint64 at, Side2 &size)
{
    if (!has(b, at, 4))
        return false;
    const quint32 header = le32(b, at);
    if (header == 12) {
        if (!has(b, at, 8))
            return false;
        size = {le16(b, at + 4), le16(b, at + 6)};
        return true;
    }
    if (header < 16 || !has(b, at, 12))
        return false;
    size = {magnitude(le32(b, at + 4)), magnitude(le32(b, at + 8))};
    return true;
}

// The bytes of 32-bit pixels of a picture of `size`, at most `most`.  Sides
// of up to 32 bits each: their product alone may pass 64 bits.
qint64 pixelBytesAtMost(const Side2 &size, qint64 most)
{
    if (size.w <= 0 || size.h <= 0)
        return 0;
    if (size.w > most / 4 / size.h)
        return most;
    return size.w * size.h * 4;
}

// An icon or cursor: every picture its directory lists, each by what it
// really holds (a PNG by its own header; a bitmap as large as the directory
// or its own header says, whichever is larger).  Its size holds the largest
// side of them all, `count` and `pixelBytes` the pictures and the bytes of
// 32-bit pixels they decode to together (the icon engine decodes every one
// of them); false when one of them cannot be read.
bool iconSize(const QByteArray &b, Side2 &size, qint64 &count, qint64 &pixelBytes)
{
    if (!has(b, 0, 6))
        return false;
    count = le16(b, 4);
    if (count == 0 || !has(b, 6, 16 * count))
        return false;
    Side2 largest;
    pixelBytes = 0;
    // Each picture's bytes and their sum held at `most`: no sum of two
    // passes 64 bits.
    const qint64 most = std::numeric_limits<qint64>::max() / 2;
    for (qint64 k = 0; k < count; ++k) {
        const qint64 entry = 6 + 16 * k;
        const qint64 listedW = byteAt(b, entry) ? byteAt(b, entry) : 256;
        const qint64 listedH = byteAt(b, entry + 1) ? byteAt(b, entry + 1) : 256;
        const qint64 offset = le32(b, entry + 12);
        Side2 one;
        if (has(b, offset, 8) && b.mid(int(offset), 8) == pngSignature()) {
            if (!pngSize(b, offset, one))
                return false;
        } else {
            if (!dibSize(b, offset, one))
                return false;
            one = {std::max(listedW, one.w), std::max(listedH, one.h / 2)};
        }
        largest = {std::max(largest.w, one.w), std::max(largest.h, one.h)};
        pixelBytes = std::min(pixelBytes + pixelBytesAtMost(one, most), most);
    }
    size = largest;
    return true;
}

// PBM, PGM, PPM: the width and height after the magic number, blanks and
// comments skipped as the reader skips them.
bool pnmSize(const QByteArray &b, Side2 &size)
{
    qint64 i = 2;
    const qint64 n = b.size();
    const auto number = [&](qint64 &value) {
        for (;;) {
            while (i < n && std::isspace(int(byteAt(b, i))))
                ++i;
            if (i < n && byteAt(b, i) == '#') {
                while (i < n && byteAt(b, i) != '\n' && byteAt(b, i) != '\r')
                    ++i;
                continue;
            }
            break;
        }
        if (i >= n || !std::isdigit(int(byteAt(b, i))))
            return false;
        value = 0;
        while (i < n && std::isdigit(int(byteAt(b, i)))) {
            value = std::min<qint64>(value * 10 + (byteAt(b, i) - '0'), std::numeric_limits<qint32>::max());
            ++i;
        }
        return true;
    };
    return number(size.w) && number(size.h);
}

// The first directory of a TIFF (the picture its reader decodes): its
// ImageWidth and ImageLength fields, in the file's byte order.  A field
// listed twice is taken the first time, as the TIFF reader takes it (it
// ignores the later ones); a first one the reader would not take as one
// number is not read.
bool tiffSize(const QByteArray &b, Side2 &size)
{
    if (!has(b, 0, 8))
        return false;
    const bool little = b.startsWith("II");
    const auto u16 = [&](qint64 at) { return little ? le16(b, at) : be16(b, at); };
    const auto u32 = [&](qint64 at) { return little ? le32(b, at) : be32(b, at); };
    const qint64 dir = u32(4);
    if (!has(b, dir, 2))
        return false;
    const qint64 entries = u16(dir);
    qint64 w = -1;
    qint64 h = -1;
    for (qint64 k = 0; k < entries; ++k) {
        const qint64 at = dir + 2 + 12 * k;
        if (!has(b, at, 12))
            return false;
        const quint32 tag = u16(at);
        const quint32 type = u16(at + 2);
        if (tag != 256 && tag != 257)
            continue;
        qint64 &side = tag == 256 ? w : h;
        if (side >= 0)
            continue; // listed again: not read
        if (u32(at + 4) != 1)
            return false;
        // A SHORT stands first in the value field, a LONG fills it.
        if (type == 3)
            side = u16(at + 8);
        else if (type == 4)
            side = u32(at + 8);
        else
            return false;
    }
    if (w < 0 || h < 0)
        return false;
    size = {w, h};
    return true;
}

// The format the content begins with, of those whose size is read here;
// "" for any other content.
QByteArray formatByContent(const QByteArray &b)
{
    if (b.startsWith(pngSignature()))
        return "png";
    if (b.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    if (b.startsWith("GIF87a") || b.startsWith("GIF89a"))
        return "gif";
    if (b.startsWith("BM"))
        return "bmp";
    if (b.startsWith(QByteArray("\0\0\1\0", 4)))
        return "ico";
    if (b.startsWith(QByteArray("\0\0\2\0", 4)))
        return "cur";
    if (b.startsWith(QByteArray("II*\0", 4)) || b.startsWith(QByteArray("MM\0*", 4)))
        return "tiff";
    if (b.size() > 2 && b.at(0) == 'P' && b.at(1) >= '1' && b.at(1) <= '6' && std::isspace(int(byteAt(b, 2))))
        return b.at(1) == '1' || b.at(1) == '4' ? "pbm" : b.at(1) == '2' || b.at(1) == '5' ? "pgm" : "ppm";
    return QByteArray();
}

// The names the picture readers give a format (a cursor is read by the
// icon reader, a JPEG may be named "jpg").
bool sameFormat(const QByteArray &ours, const QByteArray &readers)
{
    if (ours == readers)
        return true;
    if (ours == "jpeg")
        return readers == "jpg";
    if (ours == "tiff")
        return readers == "tif";
    if (ours == "ico" || ours == "cur")
        return readers == "ico" || readers == "cur";
    return false;
}

// The format the picture readers take `bytes` for, as they do when handed
// them without a name ("data:" pictures of a drawing); nothing decoded.
QByteArray readersFormat(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QByteArray();
    return QImageReader::imageFormat(&buffer).toLower();
}

// The size the SVG reader gives a drawing: read from its outermost element
// alone, so nothing it holds is decoded for it.
QSize drawingSize(const QByteArray &outermost)
{
    QBuffer buffer;
    buffer.setData(outermost);
    if (!buffer.open(QIODevice::ReadOnly))
        return QSize();
    QImageReader reader(&buffer, "svg");
    reader.setAutoDetectImageFormat(false);
    return reader.size();
}

QSize boundedQSize(const Side2 &s)
{
    const qint64 most = std::numeric_limits<int>::max();
    return QSize(int(std::min(s.w, most)), int(std::min(s.h, most)));
}

// Tells what `exam` refused or left out, for `path`, as the door tells a
// file it could not read.
void tell(const QString &path, const PictureExam &exam)
{
    if (!exam.dropped.isEmpty()) {
        SvgCleaning cleaning;
        cleaning.drawing = true;
        cleaning.namesOtherFiles = exam.namesOtherFiles;
        cleaning.dropped = exam.dropped;
        tellSvgCleaning(cleaning, path);
    }
}

} // namespace

FileCheck checkPictureSize(const QSize &size)
{
    const qint64 w = size.width();
    const qint64 h = size.height();
    if (w < 0 || h < 0)
        return malformed(QStringLiteral("does not tell its size in pixels"));
    if (w > maxPictureSide || h > maxPictureSide || w * h * 4 > maxPictureBytes)
        return FileCheck::refused(FileCheck::TooLarge,
                                  QStringLiteral("is too large to be drawn: %1 x %2 pixels, more than %3 pixels a side "
                                                 "or %4 of pixels")
                                      .arg(w)
                                      .arg(h)
                                      .arg(maxPictureSide)
                                      .arg(mebibytes(maxPictureBytes)));
    return FileCheck();
}

PictureExam examinePictureBytes(const QByteArray &bytes, PictureNesting &nesting)
{
    PictureExam exam;
    if (bytes.startsWith("\x1f\x8b")) {
        exam.check = malformed(QStringLiteral("is a compressed SVG drawing, which is not read"));
        return exam;
    }
    const QByteArray readers = readersFormat(bytes);
    QByteArray format = formatByContent(bytes);
    if (format.isEmpty()) {
        if (readers.isEmpty()) {
            exam.check = malformed(QStringLiteral("is no picture the viewer can read"));
            return exam;
        }
        if (readers != "svg") {
            exam.check = malformed(QStringLiteral("is a picture in the format %1, whose size cannot be read before it "
                                                  "is decoded, which is not read")
                                       .arg(QString::fromLatin1(readers)));
            return exam;
        }
        // A drawing: made self-contained, the pictures it holds examined
        // within the same nesting (cleanSvg counts them one drawing deeper).
        exam.drawing = true;
        exam.format = "svg";
        if (nesting.depth >= maxPictureDepth) {
            exam.check = malformed(QStringLiteral("is a drawing inside %1 drawings, deeper than is read")
                                       .arg(nesting.depth));
            return exam;
        }
        const qint64 before = nesting.pixelBytes;
        const SvgCleaning cleaning = cleanSvg(bytes, nesting);
        exam.heldBytes = nesting.pixelBytes - before;
        exam.dropped = cleaning.dropped;
        exam.namesOtherFiles = cleaning.namesOtherFiles;
        if (cleaning.refused || !cleaning.drawing || cleaning.bytes.isEmpty()) {
            exam.check = malformed(cleaning.refused && !cleaning.dropped.isEmpty()
                                       ? QStringLiteral("is not drawn: ") + cleaning.dropped.first()
                                       : QStringLiteral("is no picture the viewer can read"));
            return exam;
        }
        exam.bytes = cleaning.bytes;
        exam.size = drawingSize(cleaning.outermost);
    } else {
        if (!sameFormat(format, readers)) {
            exam.check = malformed(QStringLiteral("begins as a picture in the format %1, which the picture readers "
                                                  "do not take it for")
                                       .arg(QString::fromLatin1(format)));
            return exam;
        }
        Side2 size;
        bool read = false;
        qint64 pictures = 1;
        qint64 scans = 0;
        qint64 iconBytes = 0;
        if (format == "png")
            read = pngSize(bytes, 0, size);
        else if (format == "jpeg")
            read = jpegSize(bytes, size, scans);
        else if (format == "gif")
            read = gifSize(bytes, size);
        else if (format == "bmp")
            read = has(bytes, 0, 14) && dibSize(bytes, 14, size);
        else if (format == "ico" || format == "cur")
            read = iconSize(bytes, size, pictures, iconBytes);
        else if (format == "tiff")
            read = tiffSize(bytes, size);
        else
            read = pnmSize(bytes, size);
        exam.format = format == "cur" ? QByteArray("ico") : format;
        exam.bytes = bytes;
        if (!read) {
            exam.check = malformed(QStringLiteral("does not tell its size in pixels before it is decoded"));
            return exam;
        }
        exam.size = boundedQSize(size);
        exam.pictures = int(pictures);
        exam.pixelBytes = iconBytes;
        exam.scans = int(std::min<qint64>(scans, std::numeric_limits<int>::max()));
    }
    if (!exam.size.isValid() || exam.size.isEmpty()) {
        exam.check = malformed(QStringLiteral("does not tell its size in pixels before it is decoded"));
        return exam;
    }
    exam.check = checkPictureSize(exam.size);
    if (!exam.check.readable())
        return exam;
    // The decoder goes over the whole picture at each scan.
    if (exam.scans > maxJpegScans) {
        exam.check = FileCheck::refused(FileCheck::TooLarge,
                                        QStringLiteral("is too large to be drawn: %1 scans of %2 x %3 pixels, more "
                                                       "than %4 scans")
                                            .arg(exam.scans)
                                            .arg(exam.size.width())
                                            .arg(exam.size.height())
                                            .arg(maxJpegScans));
        return exam;
    }
    // The pictures of an icon are decoded together by the icon engine.
    if (exam.pictures > 1 && exam.pixelBytes > maxPictureBytes) {
        exam.check = FileCheck::refused(
            FileCheck::TooLarge,
            QStringLiteral("is too large to be drawn: %1 pictures of up to %2 x %3 pixels, %4 of pixels together, "
                           "more than %5")
                .arg(exam.pictures)
                .arg(exam.size.width())
                .arg(exam.size.height())
                .arg(mebibytes(exam.pixelBytes))
                .arg(mebibytes(maxPictureBytes)));
        return exam;
    }
    // A drawing is decoded together with the pictures it holds, a picture
    // held in a drawing with the pictures before it.
    const qint64 own = exam.pictures > 1 ? exam.pixelBytes : qint64(exam.size.width()) * exam.size.height() * 4;
    if (nesting.pixelBytes + own > maxPictureBytes) {
        exam.check = FileCheck::refused(
            FileCheck::TooLarge,
            (exam.heldBytes > 0 ? QStringLiteral("is too large to be drawn with the pictures it holds: %1 x %2 pixels "
                                                 "and %3 of pictures, more than %4 of pixels together")
                                      .arg(exam.size.width())
                                      .arg(exam.size.height())
                                      .arg(mebibytes(exam.heldBytes))
                                : QStringLiteral("is too large to be drawn with the pictures before it: %1 x %2 pixels, "
                                                 "more than %3 of pixels together")
                                      .arg(exam.size.width())
                                      .arg(exam.size.height()))
                .arg(mebibytes(maxPictureBytes)));
        return exam;
    }
    nesting.pixelBytes += own;
    exam.pixelBytes = own + exam.heldBytes;
    return exam;
}

PictureExam examinePicture(const QByteArray &bytes, const QString &path)
{
    PictureNesting nesting;
    PictureExam exam = examinePictureBytes(bytes, nesting);
    tell(path, exam);
    if (!exam.check.readable())
        noteUnreadable(path, exam.check);
    return exam;
}

bool decodePicture(const QByteArray &bytes, const QString &path, QImage &image, FileCheck *why,
                   const DecodeAt &decodeAt)
{
    PictureNesting nesting;
    const PictureExam exam = examinePictureBytes(bytes, nesting);
    tell(path, exam);
    return decodeExamined(exam, path, image, why, decodeAt);
}

bool decodeExamined(const PictureExam &exam, const QString &path, QImage &image, FileCheck *why,
                    const DecodeAt &decodeAt)
{
    image = QImage();
    const auto fail = [why, &path](const FileCheck &check) {
        noteUnreadable(path, check);
        if (why)
            *why = check;
        return false;
    };
    if (!exam.check.readable())
        return fail(exam.check);
    // Decoded once, by the reader of the format the content tells.
    QBuffer buffer;
    buffer.setData(exam.bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return fail(FileCheck::refused(FileCheck::Unreadable, QStringLiteral("could not be read")));
    QImageReader reader(&buffer, exam.format);
    reader.setAutoDetectImageFormat(false);
    QSize decodedSize = exam.size;
    if (decodeAt) {
        const FileCheck mine = decodeAt(exam.size, decodedSize);
        if (!mine.readable())
            return fail(mine);
    }
    if (decodedSize != exam.size && !decodedSize.isEmpty())
        reader.setScaledSize(decodedSize);
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull())
        return fail(malformed(QStringLiteral("could not be decoded (%1)").arg(reader.errorString())));
    // What the examination read is what the reader made; a picture that came
    // out larger all the same is not handed on.
    const FileCheck after = checkPictureSize(decoded.size());
    if (!after.readable())
        return fail(after);
    image = decoded;
    if (why)
        *why = FileCheck();
    return true;
}

QSize boundedDrawnSize(const QSize &wanted, bool *clamped)
{
    const int w = std::max(0, wanted.width());
    const int h = std::max(0, wanted.height());
    // Cut as a whole, so that the picture keeps its shape: the longer side
    // comes to the bound, the other one in proportion (at least 1 pixel
    // where it was any).
    const int longer = std::max(w, h);
    QSize bounded(w, h);
    if (longer > maxDrawnSide) {
        const auto cut = [longer](int side) {
            return side == 0 ? 0 : std::max(1, int(qint64(side) * maxDrawnSide / longer));
        };
        bounded = QSize(cut(w), cut(h));
    }
    if (clamped)
        *clamped = bounded.width() != w || bounded.height() != h;
    return bounded;
}
