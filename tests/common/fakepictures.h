#pragma once
// Pictures made for tests: small pictures of one colour, pictures in any
// format Qt writes, and PNG pieces written by hand, so that a small file can
// claim a size far past what may be decoded.

#include "services/picturebound.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

// `image` in `format` ("png", "jpg" ...); empty when Qt cannot write it so.
inline QByteArray encodedPicture(const QImage &image, const QByteArray &format = "png")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    return writer.write(image) ? bytes : QByteArray();
}

// A PNG of `side` x `side` pixels, all of `color`.
inline QByteArray pngOf(const QColor &color, int side = 8)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    return encodedPicture(image);
}

// A picture of `width` x `height` pixels, a gradient from `from` to `to`
// (as a photograph or a wallpaper is: a JPEG of it is small on disk, large
// decoded), in `format`.
inline QByteArray gradientPicture(int width, int height, const QByteArray &format, const QColor &from = Qt::darkBlue,
                                  const QColor &to = Qt::cyan)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const double t = height > 1 ? double(y) / (height - 1) : 0.0;
        const QRgb rgb = qRgb(int(from.red() + t * (to.red() - from.red())), int(from.green() + t * (to.green() - from.green())),
                              int(from.blue() + t * (to.blue() - from.blue())));
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::fill(line, line + width, rgb);
    }
    return encodedPicture(image, format);
}

// The CRC-32 of PNG chunks.
inline quint32 pngCrc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A 1 x 1 PNG whose header claims `w` x `h` pixels (its checksum made
// right).  Decoding it would fail: a refusal that names its size was made
// from the header alone.
inline QByteArray pngClaiming(int w, int h)
{
    QByteArray png = pngOf(Qt::red, 1);
    // Signature (8), length (4), "IHDR" (4), width, height ...
    auto put = [&png](int at, quint32 v) {
        for (int k = 0; k < 4; ++k)
            png[at + k] = char((v >> (24 - 8 * k)) & 0xFF);
    };
    put(16, quint32(w));
    put(20, quint32(h));
    put(29, pngCrc32(png.mid(12, 17)));
    return png;
}

// ---- pictures that claim one size and decode to another ----------------
// Each is a few bytes whose header claims `w` x `h` pixels; decoding it
// would fail or make a picture of the size claimed.  A refusal that names
// the size claimed was made from the header alone.

inline QImage smallPicture()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

inline void putLittle(QByteArray &b, int at, quint32 v, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        b[at + k] = char((v >> (8 * k)) & 0xFF);
}

inline void putBig(QByteArray &b, int at, quint32 v, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        b[at + k] = char((v >> (8 * (bytes - 1 - k))) & 0xFF);
}

// A JPEG whose frame header claims w x h.
inline QByteArray jpegClaiming(int w, int h)
{
    QByteArray jpeg = encodedPicture(smallPicture(), "jpeg");
    for (int i = 2; i + 9 < jpeg.size(); ++i)
        if (quint8(jpeg[i]) == 0xFF && (quint8(jpeg[i + 1]) == 0xC0 || quint8(jpeg[i + 1]) == 0xC2)) {
            putBig(jpeg, i + 5, quint32(h), 2);
            putBig(jpeg, i + 7, quint32(w), 2);
            return jpeg;
        }
    return QByteArray();
}

// A progressive JPEG of a small textured picture of `size` (grey when
// `grey`), as libjpeg's script of scans writes it (10 scans for colour, 6
// for grey).
inline QByteArray progressiveJpeg(const QSize &size = QSize(16, 16), bool grey = false)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (y * 53) % 256, ((x + y) * 19) % 256));
    if (grey)
        image = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    return writer.write(image) ? bytes : QByteArray();
}

// The JPEG `jpeg` (whose coded data has every 0xFF stuffed, as libjpeg
// writes it) made to have `scans` scans, where it has fewer, by repeating
// its last scan, a refinement of the coefficients: the decoder takes each
// repetition over the whole picture again.  Empty when `jpeg` has more.
inline QByteArray withScans(const QByteArray &jpeg, int scans)
{
    const QByteArray sos("\xFF\xDA", 2);
    const QByteArray end("\xFF\xD9", 2);
    const int last = jpeg.lastIndexOf(sos);
    const int has = jpeg.count(sos);
    if (last < 0 || !jpeg.endsWith(end) || has > scans)
        return QByteArray();
    const QByteArray scan = jpeg.mid(last, jpeg.size() - end.size() - last);
    return jpeg.left(jpeg.size() - end.size()) + scan.repeated(scans - has) + end;
}

// A progressive JPEG of 16 x 16 pixels decoded in `scans` scans.
inline QByteArray jpegOfScans(int scans)
{
    return withScans(progressiveJpeg(), scans);
}

// A GIF of one pixel's data whose screen is sw x sh and whose one frame is
// fw x fh at (0, 0).
inline QByteArray gifClaiming(int sw, int sh, int fw, int fh)
{
    QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                   "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                   35);
    putLittle(gif, 6, quint32(sw), 2);
    putLittle(gif, 8, quint32(sh), 2);
    putLittle(gif, 24, quint32(fw), 2);
    putLittle(gif, 26, quint32(fh), 2);
    return gif;
}

// A BMP whose header claims w x h (a negative h: stored top-down).
inline QByteArray bmpClaiming(int w, int h)
{
    QByteArray bmp = encodedPicture(smallPicture(), "bmp");
    putLittle(bmp, 18, quint32(w), 4);
    putLittle(bmp, 22, quint32(h), 4);
    return bmp;
}

// A PBM, PGM or PPM (`magic` "P1" ... "P6") whose header claims w x h.
inline QByteArray pnmClaiming(const QByteArray &magic, int w, int h)
{
    return magic + "\n# made for a test\n" + QByteArray::number(w) + ' ' + QByteArray::number(h)
           + (magic == "P1" || magic == "P4" ? "\n" : "\n255\n") + QByteArray(16, '\0');
}

// An icon (type 1) or cursor (type 2) whose directory lists one picture of
// dirW x dirH (256 and more: listed as 0), holding `inside` (a PNG, or a
// bitmap without its file header).
inline QByteArray iconHolding(int dirW, int dirH, const QByteArray &inside, int type = 1)
{
    QByteArray ico(6 + 16, '\0');
    putLittle(ico, 2, quint32(type), 2);
    putLittle(ico, 4, 1, 2);
    ico[6] = char(dirW >= 256 ? 0 : dirW);
    ico[7] = char(dirH >= 256 ? 0 : dirH);
    putLittle(ico, 10, 1, 2);  // planes
    putLittle(ico, 12, 32, 2); // bits per pixel
    putLittle(ico, 14, quint32(inside.size()), 4);
    putLittle(ico, 18, 22, 4); // where the picture begins
    return ico + inside;
}

// The bitmap of an icon picture whose header claims w x h (its height
// counts the mask too: 2 h).
inline QByteArray iconBitmapClaiming(int w, int h)
{
    QByteArray dib(40 + 64, '\0');
    putLittle(dib, 0, 40, 4);
    putLittle(dib, 4, quint32(w), 4);
    putLittle(dib, 8, quint32(2 * h), 4);
    putLittle(dib, 12, 1, 2);
    putLittle(dib, 14, 32, 2);
    return dib;
}

// An SVG drawing of `size` (its attributes) that holds `inside` as the
// picture of an <image> in a "data:" URI of `mime`.
inline QByteArray svgHolding(const QByteArray &inside, const QByteArray &mime = "image/png",
                             const QByteArray &size = "width=\"64\" height=\"64\"")
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " + size
           + "><rect width=\"10\" height=\"10\" fill=\"red\"/><image x=\"0\" y=\"0\" width=\"64\" height=\"64\" "
             "xlink:href=\"data:"
           + mime + ";base64," + inside.toBase64() + "\"/></svg>";
}

// An SVG drawing that claims w x h pixels itself.
inline QByteArray svgClaiming(int w, int h)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + QByteArray::number(w) + "\" height=\""
           + QByteArray::number(h) + "\"><rect width=\"10\" height=\"10\" fill=\"red\"/></svg>";
}

struct ClaimingPicture
{
    const char *name;
    const char *format; // the reader that takes it ("" none: refused by its format)
    QByteArray bytes;
    QString claimed; // the size named by its refusal ("20000 x 20000")
};

// A TIFF whose first directory claims `w` x `h` pixels (width and height as
// LONG values, in the byte order `bigEndian` names) and holds no strips.
inline QByteArray tiffClaiming(int w, int h, bool bigEndian = false)
{
    QByteArray b(8 + 2 + 2 * 12 + 4, '\0');
    const auto put = [&](int at, quint32 v, int bytes) {
        if (bigEndian)
            putBig(b, at, v, bytes);
        else
            putLittle(b, at, v, bytes);
    };
    b[0] = b[1] = bigEndian ? 'M' : 'I';
    put(2, 42, 2);
    put(4, 8, 4);
    put(8, 2, 2);
    int at = 10;
    for (const auto &field : {std::make_pair(256u, quint32(w)), std::make_pair(257u, quint32(h))}) {
        put(at, field.first, 2);
        put(at + 2, 4, 2); // LONG
        put(at + 4, 1, 4);
        put(at + 8, field.second, 4);
        at += 12;
    }
    return b;
}

// A TIFF of one strip of 8-bit grey pixels (`strip` as stored, compressed
// with `compression`: 1 none, 8 deflate), in little-endian order, whose
// first directory lists the sizes `sizes` one after the other, each as an
// ImageWidth and an ImageLength field (the strip's rows: the first
// ImageLength, as the TIFF reader takes it).
inline QByteArray tiffListing(const std::vector<std::pair<quint32, quint32>> &sizes, const QByteArray &strip,
                              int compression = 1)
{
    std::vector<std::pair<quint32, quint32>> fields; // tag, LONG value
    for (const auto &size : sizes) {
        fields.emplace_back(256u, size.first);
        fields.emplace_back(257u, size.second);
    }
    const quint32 stripAt = 8;
    const quint32 dirAt = stripAt + quint32(strip.size() + strip.size() % 2);
    fields.insert(fields.end(), {{258u, 8u}, {259u, quint32(compression)}, {262u, 1u}, {273u, stripAt}, {277u, 1u},
                                 {278u, sizes.empty() ? 1u : sizes.front().second}, {279u, quint32(strip.size())}});
    QByteArray b("II*\0", 4);
    b += QByteArray(4, '\0');
    putLittle(b, 4, dirAt, 4);
    b += strip;
    if (strip.size() % 2)
        b += '\0';
    QByteArray dir(2 + 12 * int(fields.size()) + 4, '\0');
    putLittle(dir, 0, quint32(fields.size()), 2);
    for (int k = 0; k < int(fields.size()); ++k) {
        putLittle(dir, 2 + 12 * k, fields[size_t(k)].first, 2);
        putLittle(dir, 4 + 12 * k, 4, 2); // LONG
        putLittle(dir, 6 + 12 * k, 1, 4);
        putLittle(dir, 10 + 12 * k, fields[size_t(k)].second, 4);
    }
    return b + dir;
}

// An icon (type 1) or cursor (type 2) whose directory lists each of
// `inside` (PNGs) as 16 x 16.
inline QByteArray iconHoldingAll(const std::vector<QByteArray> &inside, int type = 1)
{
    const int count = int(inside.size());
    QByteArray ico(6 + 16 * count, '\0');
    putLittle(ico, 2, quint32(type), 2);
    putLittle(ico, 4, quint32(count), 2);
    quint32 at = quint32(ico.size());
    for (int k = 0; k < count; ++k) {
        const int entry = 6 + 16 * k;
        ico[entry] = ico[entry + 1] = char(16);
        putLittle(ico, entry + 4, 1, 2);
        putLittle(ico, entry + 6, 32, 2);
        putLittle(ico, entry + 8, quint32(inside[size_t(k)].size()), 4);
        putLittle(ico, entry + 12, at, 4);
        at += quint32(inside[size_t(k)].size());
    }
    for (const QByteArray &picture : inside)
        ico += picture;
    return ico;
}

// Every container a picture of the viewer comes in, each claiming or
// holding a picture past the bound, in every way its header may differ
// from its directory or its name.
inline std::vector<ClaimingPicture> claimingPictures()
{
    const QString big = QStringLiteral("20000 x 20000");
    const QString icon = QStringLiteral("16384 x 16384");
    return {
        {"PNG", "png", pngClaiming(20000, 20000), big},
        {"JPEG", "jpeg", jpegClaiming(20000, 20000), big},
        // Its decoder goes over the whole picture at each scan.
        {"JPEG of more scans than the bound", "jpeg", jpegOfScans(maxJpegScans + 1),
         QStringLiteral("%1 scans of 16 x 16 pixels").arg(maxJpegScans + 1)},
        {"GIF screen", "gif", gifClaiming(20000, 20000, 1, 1), big},
        {"GIF of no screen size, taking its frame's", "gif", gifClaiming(0, 0, 20000, 20000), big},
        {"GIF of no screen width", "gif", gifClaiming(0, 5, 20000, 20000), QStringLiteral("20000 x 5")},
        {"BMP", "bmp", bmpClaiming(20000, 20000), big},
        {"BMP stored top-down", "bmp", bmpClaiming(20000, -20000), big},
        {"PBM", "pbm", pnmClaiming("P4", 20000, 20000), big},
        {"PGM", "pgm", pnmClaiming("P5", 20000, 20000), big},
        {"PPM", "ppm", pnmClaiming("P6", 20000, 20000), big},
        {"PPM as text", "ppm", pnmClaiming("P3", 20000, 20000), big},
        {"ICO listing 16 x 16, holding a PNG", "ico", iconHolding(16, 16, pngClaiming(16384, 16384)), icon},
        {"ICO listing 16 x 16, holding a bitmap", "ico", iconHolding(16, 16, iconBitmapClaiming(16384, 16384)), icon},
        {"CUR listing 16 x 16, holding a PNG", "ico", iconHolding(16, 16, pngClaiming(16384, 16384), 2), icon},
        // Sides whose product passes 64 bits as bytes of pixels.
        {"ICO listing 16 x 16, holding a PNG of the largest sides", "ico",
         iconHolding(16, 16, pngClaiming(std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::max())),
         QStringLiteral("2147483647 x 2147483647")},
        {"SVG", "svg", svgClaiming(20000, 20000), big},
        {"TIFF", "tiff", tiffClaiming(20000, 20000), big},
        {"TIFF in big-endian order", "tiff", tiffClaiming(20000, 20000, true), big},
        // The reader takes the first of two sizes a directory lists.
        {"TIFF listing its size twice, the first past the bound", "tiff",
         tiffListing({{20000, 20000}, {16, 16}}, QByteArray(256, '\0')), big},
        // Every picture of an icon is decoded by the icon engine: within the
        // bound each, past it together.
        {"ICO of five pictures of 4096 x 4096", "ico", iconHoldingAll(std::vector<QByteArray>(5, pngClaiming(4096, 4096))),
         QStringLiteral("5 pictures of up to 4096 x 4096 pixels, 320 MiB of pixels together")},
        {"CUR of five pictures of 4096 x 4096", "ico",
         iconHoldingAll(std::vector<QByteArray>(5, pngClaiming(4096, 4096)), 2),
         QStringLiteral("5 pictures of up to 4096 x 4096 pixels, 320 MiB of pixels together")},
    };
}
