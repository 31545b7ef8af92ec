#pragma once
// Pictures made for tests: small pictures of one colour, pictures in any
// format Qt writes, and PNG pieces written by hand, so that a small file can
// claim a size far past what may be decoded.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>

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
