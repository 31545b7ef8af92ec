#pragma once
// Helpers shared by the text and the JSON-lines flavours of TarvoReader
// (tarvoreader.cpp, tarvoreaderjsn.cpp) and the netlist reader.  Internal to
// the readers.

#include "model/element.h"
#include "model/keys.h"
#include "parallellines.h"

#include <QRegExp>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

class NetData;
class QIODevice;
class QTextStream;

namespace ReaderHelpers {

inline bool equalsNoCase(QStringView a, const char *literal)
{
    return compareKeys(a, literal) == 0;
}

// The file name of a device, for log lines; empty for other devices.
QString deviceName(QIODevice *device);

// Double quotes of a value of two or more characters become single quotes.
inline void singleQuotes(QString &value)
{
    if (value.size() >= 2 && value.contains(QLatin1Char('"')))
        value.replace(QLatin1Char('"'), QLatin1Char('\''));
}

// Reports failures of the parallel parse or apply of a file, one error line
// each (log and console).
void reportFailures(const QString &what, const std::vector<ParallelLines::RangeError> &errors);
void reportFailures(const QString &what, const QStringList &failures);

// Tells the lines a block refused (services/lineblockreader.h).
using ::reportRefusedLines;

// Tells that a topology line named its element twice, first `earlier`, then
// `last`, which holds.
void tellTwoNames(const QString &earlier, const QString &last, const QString &file, qint64 line);

// Reads the lines of a device through the network readers' line reader,
// handing each block to `take`: a line too long to hold, or one that does
// not decode, comes as an empty line, is told (within the bound of the
// device's file) and noted for the warning after an opening.
void readDeviceLines(QIODevice *device, const std::function<void(const std::vector<QStringView> &)> &take);

// Reads a gas file whole: its text into `text`, the lines into `lines`
// (views into `text`); closes the device.
void readGasDevice(QIODevice *device, QString &text, std::vector<QStringView> &lines);

// Opens a scenario-like file and hands its stream to `read`: 1 read, 0 not
// readable (told on the console).
int readScenarioPath(const QString &path, const std::function<void(QTextStream *)> &read);

// The element of a name among all kinds, in the order of NetData::findElement
// (nodes, edges, assembled sub-networks, t-boxes); null when none.
element *findAnyElement(NetData &model, QStringView name);

// Include patterns of a topology reading: types and keys are kept when the
// case-insensitive pattern is found in them; an empty pattern keeps all.
struct IncludePatterns
{
    QString types;
    QString props;
};

// Records of one range of topology lines, with the range's own compiled
// include patterns.
template <class Record>
struct TopologyBatch
{
    std::vector<Record> records;
    // One copy per batch: a QRegExp must not be used by two threads at once.
    std::unique_ptr<QRegExp> incTypes;
    std::unique_ptr<QRegExp> incProps;

    void clear() { records.clear(); }
};

// Whether `text` passes `pattern`.  `re` is the caller's compiled copy, made
// on first use: a QRegExp must not be used by two threads at once.
bool accepted(std::unique_ptr<QRegExp> &re, const QString &pattern, const QString &text);
inline bool accepted(std::unique_ptr<QRegExp> &re, const QString &pattern, QStringView text)
{
    return pattern.isEmpty() || accepted(re, pattern, text.toString());
}

} // namespace ReaderHelpers
