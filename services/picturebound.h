#pragma once
// The bound of every picture the viewer decodes from a file, and of the size
// it draws one at.  A picture file of a few hundred KB may claim 20000 x 20000
// pixels: decoded, that is 1.6 GB, and scaled again on top of it.  The size a
// picture claims is read from its header before it is decoded, and a picture
// past the bound is refused with its size, never decoded.
//
// Figures of text boxes, icons of the drawing settings, images of style
// sheets: every picture read from a file goes through readPicture or
// decodePicture.

#include "services/fileaccess.h"

#include <QSize>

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

// Whether a picture of `size` pixels may be decoded: readable(), or
// FileCheck::TooLarge with its size ("is too large to be drawn: 20000 x 20000
// pixels, more than ...").
FileCheck checkPictureSize(const QSize &size);

// Decodes the picture in `bytes`, read from `path` (whose suffix names the
// format when the content does not tell it), after reading its size from its
// header: a picture larger than the bound, or one whose size cannot be read
// before it is decoded, is refused and not decoded.  An SVG drawing is made
// self-contained before it is parsed (selfContainedPicture: what it names is
// dropped and told), for the SVG reader would open a file it names itself,
// with a blocking open; one that still names a file is refused.  False when the picture was refused or could not be
// decoded; `why` (when given) then tells why, and the file is noted
// (noteUnreadable).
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

// Reads the picture file `path` through the door (readWholeFile) and decodes
// it with decodePicture.
bool readPicture(const QString &path, QImage &image, FileCheck *why = nullptr);

// Whether the SVG text `bytes` names a file outside itself that the SVG
// reader would open: an <image> whose link is not a "data:" URI.
bool svgNamesOtherFiles(const QByteArray &bytes);

// The size a picture is drawn at: `wanted` with each side bounded by
// maxDrawnSide (a negative side counts as 0).  `clamped` (when given) tells
// whether a side was cut.
QSize boundedDrawnSize(const QSize &wanted, bool *clamped = nullptr);
