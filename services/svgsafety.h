#pragma once
// Drawings that name files.
//
// An SVG drawing may name other files: an <image> by its path, a <use> of a
// shape in another file, a style sheet in a processing instruction, entities
// of its document type.  The SVG renderer and the SVG image plugin open such
// a name themselves, with a blocking open the door never sees (a pipe of
// that name would hang the viewer, /dev/zero fill its memory).  So every
// drawing is made self-contained before a renderer or an image reader sees
// it: whatever would make it read something else is dropped, and the drop
// is told.  Picture bytes of other formats (PNG, JPEG, GIF, TIFF, ...) name
// no files and pass unchanged.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct PictureNesting;

struct SvgCleaning
{
    QByteArray bytes;    // what may be handed to a renderer or an image reader
    bool drawing = false; // the bytes were read as XML (a drawing)
    bool refused = false; // nothing of it may be drawn; `bytes` is empty
    bool namesOtherFiles = false; // something dropped named what is outside the drawing
    QStringList dropped;  // what was dropped or refused, each in words
    QByteArray outermost; // the drawing's outermost element alone, empty (what its size is read from)
};

// The self-contained form of `bytes`.  Bytes that are XML (as the SVG
// renderer's own parser would read them) are rewritten without:
//  - an <image> whose reference is not a "data:" URI;
//  - any other element whose reference (href, xlink:href, any prefix) is not
//    a fragment of the drawing itself ("#id"), but for a link (<a>), which
//    loads nothing and only loses its reference;
//  - processing instructions (a style sheet by name), the document type with
//    its entity declarations (internal entities are replaced by their text as
//    the parser reads them), references to entities it could not replace;
//  - a <style> that imports another style sheet.
// Refused whole: compressed (gzip) drawings, a document type that declares
// external entities or entities made of entities, and XML that breaks off
// after its first element (the renderer would have acted on the start).
// Bytes that are not XML at all are handed back unchanged.
// A picture an <image> holds in a "data:" URI is examined as a picture file
// is (examinePictureBytes: its format by its content, its size by its real
// header, nested drawings cleaned in turn) before any reader sees it: one
// that may not be decoded is left out with its <image>, and told; one kept
// is written back as the very bytes examined.  The pictures of one drawing
// may not pass the picture bound together.
SvgCleaning cleanSvg(const QByteArray &bytes);

// cleanSvg for a drawing held inside a picture being examined: its pictures
// add to `nesting`.
SvgCleaning cleanSvg(const QByteArray &bytes, PictureNesting &nesting);

// Tells what `cleaning` dropped or refused, for `file`, the way the door
// tells a file it could not read: in the list of the warning after the
// opening while one is being read, else as a console line.  Nothing when
// nothing was dropped.
void tellSvgCleaning(const SvgCleaning &cleaning, const QString &file);

// cleanSvg(bytes).bytes; what was dropped is told for `file` the way the
// door tells a file it could not read: in the list of the warning after the
// opening while one is being read, else as a console line.
QByteArray selfContainedPicture(const QByteArray &bytes, const QString &file);
