#pragma once

// Small free helpers shared by the readers, the sub-network assembler, the
// plot, the docks and the main window.

#include <QChar>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

class QWidget;

// " (FILE:LINE)": a reader's finding about a line of a file ends its log line
// with this place (the path as the file was opened, the line counted from 1
// in the file).  Empty when the file is not known (a device without a name).
QString filePlace(const QString &file, qint64 line);

// Input text as a message or a log line quotes it: control characters shown
// as \0, \t, \r, \n or \xNN (so a NUL cannot cut the line short of its
// place), and at most `maxChars` characters, a longer text ending in
// "… (N characters)" with its whole length.  `wholeLength`, when given, is
// the length of the input of which `text` is the beginning.
constexpr qsizetype quotedInputChars = 200;
QString quotedInput(QStringView text, qsizetype maxChars = quotedInputChars, qsizetype wholeLength = -1);

// Trims white space, then removes one leading and one trailing quote
// character (" or '), each independently.
void cleanCsvField(QString &field);

// Replaces `from` by `to` wherever it stands inside parentheses. "(" opens,
// ")" closes; there is no nesting count. Safe to call from any thread.
void replaceInParentheses(QString &text, QChar from, QChar to);

// True unless the whole name consists of A-Z, a-z, 0-9 and - | _ + * ^ /.
bool isInvalidName(const QString &name);

// The template folder "net_subassemblies" one, two or three levels above
// dir (the first found wins), or dir itself when there is none. The last
// question and answer are remembered.
QString findSubassembliesDir(const QString &dir);

// Moves a new top-level window beside the farthest top-level window whose
// title starts with the same four characters, plus offset. Without force
// a window with no such neighbour away from the origin stays where it is.
void cascadeWindow(QWidget *widget, bool force, QPoint offset);

// Sets the application's override cursor; destroying the returned guard
// restores it. Guards may nest.
std::unique_ptr<QObject> waitCursor(Qt::CursorShape shape = Qt::WaitCursor);

// Opens homeDir()/docs/html/<page>[#fragment] in the desktop's browser.
void openHelpPage(const QString &page, const QString &fragment = QString());

// The text before each "|" of a sub-network path: a|b|c gives a, a|b.
QStringList subnetPathPrefixes(const QString &path);

// Cumulative joins of the non-empty parts, without the whole path:
// a|b|c gives a, a|b.
QStringList splitPathPrefixes(const QString &path);

// The general setting "use comma" equals "1".
bool useComma();

// A value of a table as written to a file or the clipboard: with `comma`
// (the setting "use comma") set and the text a number, its decimal point as
// a comma ("1.5" gives "1,5", "-2.5e-05" gives "-2,5e-05"); any other text
// as it stands, points included ("demo.geom_nodename.png", "1.2.3").
QString valueWithDecimalComma(const QString &value, bool comma);
