#pragma once
// Shared set-up of the libFuzzer harnesses.
//
// Every harness feeds the bytes of one input to a reader's real entry point.
// The process is prepared once (fuzzInit from LLVMFuzzerInitialize):
//  - TARVO_BATCH=1 and QT_QPA_PLATFORM=offscreen, so no message box is shown;
//  - a private scratch directory in RAM (/dev/shm when present) that is also
//    TARVOHOME, so user files ("tsoil_tamb.txt", "favorites.txt" ...) can be
//    written to <scratch>/user/ and are found by userFile();
//  - a QApplication (offscreen), which the message functions expect;
//  - the Qt log is silenced unless FUZZ_VERBOSE=1 (it only costs time).
// Readers that want a path get the bytes written to a file of the scratch
// directory first (writeFile).

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace Fuzz {

// Prepares the process (see above); only the first call counts.  A
// QApplication is made only when there is no application object yet.
void init(int *argc = nullptr, char ***argv = nullptr);

// The scratch directory (also TARVOHOME) and its "user" folder.
QString scratchDir();
QString userDir();

// Writes `bytes` to scratchDir()/name (sub-directories are made) and returns
// the absolute path.
QString writeFile(const QString &name, const QByteArray &bytes);
QString writeFile(const QString &name, const uint8_t *data, size_t size);

// Removes scratchDir()/name (a file or a whole directory).
void removePath(const QString &name);

// The input as a byte array (deep copy).
QByteArray bytes(const uint8_t *data, size_t size);

// Splits the input at the separator line "\n#@@#\n" into at most `parts`
// pieces (the last piece keeps any further separators); missing pieces are
// empty.
QList<QByteArray> split(const QByteArray &input, int parts);

// The separator used by split().
extern const char *const separator;

} // namespace Fuzz

