#pragma once
// The images a style sheet names.  Qt loads every url() of a style sheet
// itself, by its path and with a blocking open, whenever a widget is styled:
// a pipe of that name would block the window, a device such as /dev/zero
// would be read for ever.  Before a style sheet is handed to Qt, each of its
// images is therefore read through the door (bounded, regular files only)
// and decoded within the bound of pictures, and its url() is pointed at a
// private copy that Qt may open; a built-in resource (":/...") stays as it
// is.  An image that cannot be used is left out (its url() emptied) and told.

#include "services/fileaccess.h"

#include <QString>

#include <vector>

struct SafeStyleSheet
{
    QString text;                        // the style sheet to hand to Qt
    std::vector<UnreadableFile> refused; // the images left out, and why
};

// The style sheet `sheet` with every url() made safe.  A relative image name
// is taken from the working directory, as Qt takes it.  Escapes and quotes
// are read as Qt's style-sheet parser reads them, so no spelling of url()
// passes unseen; a sheet in which one would (it should not happen) is
// refused whole: the text is then "" and the refusal names `sheetFile`.
SafeStyleSheet makeStyleSheetSafe(const QString &sheet, const QString &sheetFile);

// makeStyleSheetSafe, with the images left out told in a warning that names
// the style sheet `sheetFile`; the text to hand to Qt.
QString styleSheetWithSafeImages(const QString &sheet, const QString &sheetFile);
