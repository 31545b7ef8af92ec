#pragma once
// The values of an INI file as QSettings (Qt 5, IniFormat, no INI codec)
// reads them, looked at before QSettings sees them.
//
// QSettings unpacks a value written "@Variant(...)" or "@DateTime(...)" with
// QDataStream and trusts every count in it: a few bytes may ask for a list
// of two thousand million items, a polygon of 2^28 points or lists nested
// until the stack runs out.  The only such values the viewer writes are
// colours, so a value QSettings would unpack is let through only when it is
// a colour exactly as QSettings writes one; every other is refused: its line
// is blanked in the bytes handed on (the line numbers stay), and it is told
// with its key and line.
//
// The file is read by QSettings' own rules: a line ends at a line break or
// at a ';' outside quotes, a quoted part and a backslash carry it over line
// breaks; "[section]" lines name the group of the keys after them; a key is
// unescaped (%XX, %UXXXX, '\' for '/'); a value is unescaped (C escapes,
// \x and octal of any length) and split at ',' outside quotes into a list.
// Of the "@Type(...)" forms only @Variant and @DateTime unpack a stream:
// @ByteArray and @String are plain texts, @Rect, @Size and @Point a few
// integers, @Invalid() nothing, "@@" an '@'.

#include <QByteArray>
#include <QString>

#include <vector>

struct RefusedIniValue
{
    QString key;    // as QSettings names it ("group/key" below the top level)
    qint64 line = 0; // the line of the file where it starts, counted from 1
    QString words;  // what it is instead of a colour as the viewer writes it
    // The value's text as the file holds it (from after the '=' to the end
    // of its line, without the blanks around it), to be written back as it
    // stands; empty when it would not stand on a line of its own.
    QByteArray text;
};

// `bytes` with the line of every value QSettings would unpack blanked,
// unless it is a colour as QSettings writes one; `refused` gets them in the
// order of the file.
QByteArray iniWithoutUnpackedValues(const QByteArray &bytes, std::vector<RefusedIniValue> *refused);

// Whether QSettings would unpack the value text `value` (unescaped, one
// item) with QDataStream.
bool iniValueUnpacks(const QString &value);
