#pragma once

// Writing a whole file so that a failure never costs the previous one: the
// content goes into a QSaveFile beside the target, the buffered data are
// flushed and the device's (and a text stream's) error checked, and only
// then does the save file replace the target.  QSaveFile::commit alone does
// not notice a failed flush of buffered data (a full disk, a file-size
// limit) and would put an empty or cut-off file in place of the old one.
//
// Every function returns true when the new file is in place.  On failure it
// returns false, leaves the previous file (or its absence) as it was, and
// sets *error, when given, to the reason as the system gave it, and
// *failedAt, when given, to the step that failed.  Callers report the
// failure in their own words.  Any thread; the callbacks run on the calling
// thread.
//
// The content is written into a device of the helper's that passes every
// write on to the save file and takes a write that did not go through whole
// (a short count, which QTextStream and the document writers drop) as a
// failure; before the commit the file's size is checked against what was
// handed over.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>

class QTextStream;

// The step at which a write failed: the save file could not be opened
// (nothing was written), or the content could not be made, written or put
// in place.
enum class SafeWriteStep { Open, Write };

// Opens the save file with WriteOnly plus `extraMode` (such as
// QIODevice::Text), lets `produce` write the content into it, then flushes,
// checks and commits.  `produce` returns false when it could not make the
// content (an image writer or painter that failed); nothing is written then.
bool writeFileSafely(const QString &path, const std::function<bool(QIODevice &device)> &produce,
                     QString *error = nullptr, QIODevice::OpenMode extraMode = QIODevice::NotOpen,
                     SafeWriteStep *failedAt = nullptr);

// The same for text: `produce` writes into a QTextStream on the save file
// (text mode, codec `codec`); the stream is flushed and its status checked
// before the file is.
bool writeTextFileSafely(const QString &path, const std::function<void(QTextStream &out)> &produce,
                         QString *error = nullptr, const char *codec = "UTF-8",
                         SafeWriteStep *failedAt = nullptr);

// Writes `bytes` as the whole file.
bool writeBytesSafely(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                      QIODevice::OpenMode extraMode = QIODevice::NotOpen);
