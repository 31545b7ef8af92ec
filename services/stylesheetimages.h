#pragma once
// Style sheets that name files or carry text.  Qt acts on a style sheet by
// itself whenever a widget is styled: it loads every url() by its path with
// a blocking open (a pipe of that name would block the window, a device such
// as /dev/zero would be read for ever; an empty name makes the image reader
// try ".png", ".bmp" ... in the working folder), and it sets each
// "qproperty-" declaration as a property of the widget, so that a text
// becomes a label's text, read as rich text that may load images by their
// path.  Before a style sheet is handed to Qt it is therefore read
// declaration by declaration, as Qt's style-sheet parser reads it, and
// rebuilt:
//  - an image is read through the door (bounded, regular files only) and
//    decoded within the bound of pictures, and its url() is pointed at a
//    private copy that Qt may open; a built-in resource (":/...") stays as it
//    is; a relative name is taken beside the style sheet;
//  - a declaration whose image cannot be used, an empty url(), a URL of
//    another scheme, a "qproperty-" declaration that is not known to take
//    only sizes, numbers or layout choices, an "@import" and any other
//    at-rule but "@media" and "@charset" are left out whole;
//  - comments are dropped.
// Each thing left out is told once: the image with why, or the declaration
// with why.
//
// Qt keeps a background or border image of a style sheet decoded in its
// pixmap cache and takes it from there for each widget the rule styles; a
// picture larger than the room left in the cache (10 MB by default) is
// decoded again for every widget, each keeping its own copy: a wallpaper
// behind every widget of the window took minutes and gigabytes.  The cache
// is therefore given room for the pictures of the sheet in use.  The
// picture of an image or icon is not taken from that cache: Qt decodes it
// into an icon for each declaration that names it and keeps it there, and
// puts the icon's copies scaled to each size it is drawn at in the cache.
// What Qt decodes of a sheet's pictures in all is held to the bound of one
// picture (maxPictureBytes).

#include "services/fileaccess.h"

#include <QString>

#include <vector>

struct SafeStyleSheet
{
    QString text;                        // the style sheet to hand to Qt
    // What was left out, and why: the path of an image, or the text of a
    // declaration or rule.
    std::vector<UnreadableFile> refused;
    // What Qt decodes of the pictures it names, as 32-bit pixels, and keeps
    // while the sheet is in use: a background or border image, or a
    // widget's pixmap, once however often it is named (Qt keeps it in its
    // pixmap cache); the picture of an image or an icon once for every
    // declaration that names it (each is decoded into its own icon), and
    // besides the pixmap when the same file is a background too.  Built-in
    // resources are not counted.  At most maxPictureBytes: a picture that
    // would pass it is left out and told.
    qint64 pictureBytes = 0;
    // The room the pixmap cache is given for the sheet (at most
    // pictureBytes): each picture once, a pixmap to be kept there, an
    // icon's picture for its copies scaled to the sizes it is drawn at.
    qint64 cacheBytes = 0;
};

// The style sheet `sheet` made safe.  A relative image name is taken from
// the folder of `sheetFile` (from the working directory when `sheetFile` is
// ""). Escapes and quotes are read as Qt's style-sheet parser reads them, so
// no spelling of url() or of a property passes unseen; a sheet in which one
// would (it should not happen) is refused whole: the text is then "" and the
// refusal names `sheetFile`.
SafeStyleSheet makeStyleSheetSafe(const QString &sheet, const QString &sheetFile);

// makeStyleSheetSafe, with what was left out told in a warning that names
// the style sheet `sheetFile`; the text to hand to Qt, at once: the pixmap
// cache is already sized for its pictures (sizePixmapCacheFor).
QString styleSheetWithSafeImages(const QString &sheet, const QString &sheetFile);

// Gives Qt's pixmap cache its default room and room for `cacheBytes` of
// style-sheet pictures on top (SafeStyleSheet::cacheBytes of the sheet about
// to be set; the room of an earlier sheet's pictures goes).
void sizePixmapCacheFor(qint64 cacheBytes);

// The folder below `tempFolder` that holds this process's private copies of
// style-sheet images is named "tarvo-sheet-<process id>-XXXXXX" and holds
// only files named after their bytes (40 hexadecimal digits and a suffix).
// Removes such folders of processes that are no longer running (a viewer
// that was killed leaves its copies behind): only the copies in them, and the
// folder when nothing else is in it.  Returns the folders removed.  Called
// once per process before the first style sheet is made safe.
QStringList removeLeftOverStyleSheetCopies(const QString &tempFolder);
