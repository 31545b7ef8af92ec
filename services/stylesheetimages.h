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

#include "services/fileaccess.h"

#include <QString>

#include <vector>

struct SafeStyleSheet
{
    QString text;                        // the style sheet to hand to Qt
    // What was left out, and why: the path of an image, or the text of a
    // declaration or rule.
    std::vector<UnreadableFile> refused;
};

// The style sheet `sheet` made safe.  A relative image name is taken from
// the folder of `sheetFile` (from the working directory when `sheetFile` is
// ""). Escapes and quotes are read as Qt's style-sheet parser reads them, so
// no spelling of url() or of a property passes unseen; a sheet in which one
// would (it should not happen) is refused whole: the text is then "" and the
// refusal names `sheetFile`.
SafeStyleSheet makeStyleSheetSafe(const QString &sheet, const QString &sheetFile);

// makeStyleSheetSafe, with what was left out told in a warning that names
// the style sheet `sheetFile`; the text to hand to Qt.
QString styleSheetWithSafeImages(const QString &sheet, const QString &sheetFile);

// The folder below `tempFolder` that holds this process's private copies of
// style-sheet images is named "tarvo-sheet-<process id>-XXXXXX" and holds
// only files named after their bytes (40 hexadecimal digits and a suffix).
// Removes such folders of processes that are no longer running (a viewer
// that was killed leaves its copies behind): only the copies in them, and the
// folder when nothing else is in it.  Returns the folders removed.  Called
// once per process before the first style sheet is made safe.
QStringList removeLeftOverStyleSheetCopies(const QString &tempFolder);
