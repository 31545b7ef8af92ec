#pragma once
// The bound of every picture the viewer decodes from a file, and of the size
// it draws one at.  A picture file of a few hundred KB may claim 20000 x 20000
// pixels: decoded, that is 1.6 GB, and scaled again on top of it.  The size a
// picture claims is read from its header before it is decoded, and a picture
// past the bound is refused with its size, never decoded.
//
// Figures of text boxes, icons of the drawing settings, images of style
// sheets, pictures held in a drawing ("data:" URIs): every picture read from
// a file goes through examinePicture (decodePicture, decodeExamined, cleanSvg).

#include "services/fileaccess.h"

#include <QSize>
#include <QStringList>

#include <functional>

class QByteArray;
class QImage;

// A decoded picture: at most this many pixels a side ...
constexpr int maxPictureSide = 16384;
// ... and at most this many bytes as 32-bit pixels (8192 x 8192, 256 MiB).
constexpr qint64 maxPictureBytes = qint64(256) << 20;
// A picture is drawn at most this many pixels a side (4096 x 4096 is 64 MiB
// as 32-bit pixels, more than any screen shows).
constexpr int maxDrawnSide = 4096;
// A symbol of the plot (a node's marker, an element's drawing) is drawn at
// most this many pixels a side: each kind of symbol is kept as a picture of
// its size.  The bound of the plot settings' own symbol sizes.
constexpr int maxSymbolSide = 1000;
// A JPEG is decoded in at most this many scans.  Its decoder goes over
// every block of the picture at each scan, however few bytes the scan
// holds: a few hundred KB repeating one scan 2000 times keep it busy for a
// minute and a half at 8192 x 8192 pixels (45 ms a scan).  A sequential
// picture has a scan for each group of up to four components; the
// progressive scripts of libjpeg, which cameras, editors and jpegtran
// write, have 6 scans for grey, 10 for colour and 18 for CMYK, other
// encoders as many.  The format would allow a scan for every bit of every
// coefficient, thousands, which no encoder writes.  100 passes every real
// picture with room to spare (and is where libtiff stops the JPEG pictures
// a TIFF holds); at the bound of pixels it is a few seconds of decoding.
constexpr int maxJpegScans = 100;

// Whether a picture of `size` pixels may be decoded: readable(), or
// FileCheck::TooLarge with its size ("is too large to be drawn: 20000 x 20000
// pixels, more than ...").
FileCheck checkPictureSize(const QSize &size);

// What the bytes of a picture are, read from their content alone: nothing is
// decoded.  The format is told by the content, never by a file's name, and
// only formats whose header tells the size the reader will make are taken:
// PNG (its IHDR), JPEG (its frame header; and its scans are counted, at
// most maxJpegScans), GIF (its screen, or its frames
// where the screen gives no size),
// BMP, ICO and CUR (every picture of the directory, by the PNG or bitmap
// header each one really has, not by the size the directory claims; the
// icon engine decodes all of them, so they are bounded together), PBM,
// PGM and PPM, TIFF (its first directory, the picture its reader decodes,
// each size by the first field that lists it, as that reader takes it),
// and SVG drawings, made self-contained first (cleanSvg: every
// picture a drawing holds in a "data:" URI is examined the same way, and
// left out when it may not be decoded; the drawing's own pixels and the
// pictures it holds are bounded together).  The picture readers must take
// the bytes for the same format as this examination does, or they are
// refused.  (Of the other formats that hold several pictures, a GIF's
// frames and a TIFF's further directories are not decoded by the icon
// engine; ICNS, MNG and WebP are not read, their size not being read.)
struct PictureExam
{
    FileCheck check;     // readable(): may be decoded; otherwise why not
    QByteArray format;   // the picture reader to decode it with ("png", "jpeg", "gif", "bmp", "ico",
                         // "pbm", "pgm", "ppm", "tiff", "svg")
    QSize size;          // the size it decodes to (an icon: its largest picture)
    int pictures = 1;    // the pictures it holds (an icon: every picture of its directory)
    int scans = 0;       // a JPEG: the scans it is decoded in, each over the whole picture
    // Bytes of 32-bit pixels decoded at its own size: every picture of an
    // icon; a drawing's own pixels with the pictures it holds (heldBytes).
    qint64 pixelBytes = 0;
    qint64 heldBytes = 0; // a drawing: the pictures it holds, at every depth
    QByteArray bytes;    // what is handed to the reader: a drawing self-contained, other formats as they are
    bool drawing = false; // an SVG drawing
    bool namesOtherFiles = false; // the drawing named files (left out)
    QStringList dropped; // what was left out of the drawing, each in words
};

// The examination of the picture in `bytes`, read from `path`.  A refusal,
// and what was left out of a drawing, is told for `path` the way the door
// tells a file it could not read (noteUnreadable while a workspace is read,
// else a console line).
PictureExam examinePicture(const QByteArray &bytes, const QString &path);

// Decodes the picture in `bytes`, read from `path`, after examining it
// (examinePicture): a picture larger than the bound, one whose size cannot be
// read before it is decoded, or one in another format, is refused and not
// decoded; it is decoded once, by the reader of the format its content
// tells.  False when the picture was refused or could not be decoded; `why`
// (when given) then tells why, and the file is noted (noteUnreadable).
//
// `decodeAt` (when given) is asked, with the size the picture claims (within
// the bound), for the size to decode it at: the reader then decodes it
// straight to that size (a PNG row by row, a JPEG scaled in the decoder, an
// SVG drawing rendered at it), so a large picture drawn small never lies in
// memory at its own size.  Left unchanged, the picture's own size.  A refusal
// it returns is told like the others and nothing is decoded.
using DecodeAt = std::function<FileCheck(const QSize &own, QSize &decoded)>;
bool decodePicture(const QByteArray &bytes, const QString &path, QImage &image, FileCheck *why = nullptr,
                   const DecodeAt &decodeAt = DecodeAt());

// decodePicture of a picture already examined (examinePicture): the drawing
// of an SVG is the self-contained one the examination made, so it is cleaned
// once for the decoding and for any renderer the caller makes of exam.bytes.
// A refusal of the examination is noted again (noteUnreadable keeps one line
// per file).
bool decodeExamined(const PictureExam &exam, const QString &path, QImage &image, FileCheck *why = nullptr,
                    const DecodeAt &decodeAt = DecodeAt());

// The state of one examination that goes into pictures held inside pictures:
// how deep it is, and how many bytes of pixels the pictures examined so far
// decode to together.
struct PictureNesting
{
    int depth = 0;
    qint64 pixelBytes = 0;
};

// The deepest a drawing is taken inside drawings ("data:" pictures).
constexpr int maxPictureDepth = 4;

// examinePicture without telling anything, within `nesting`: a picture held
// inside another adds its pixels to the pictures before it, which may not
// pass maxPictureBytes together; a drawing adds its own pixels to those of
// the pictures it holds.  `nesting.depth` is the number of drawings the
// picture lies in (cleanSvg counts one more for the pictures it examines).
PictureExam examinePictureBytes(const QByteArray &bytes, PictureNesting &nesting);

// The size a picture is drawn at: `wanted` made as small as needed for its
// longer side to be at most maxDrawnSide, keeping its shape (a negative side
// counts as 0).  `clamped` (when given) tells whether it was cut.
QSize boundedDrawnSize(const QSize &wanted, bool *clamped = nullptr);
