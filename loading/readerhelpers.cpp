/*
 * Turns a device into lines for the network readers, reports what could not be read or stored, and
 * looks up elements and include patterns. Text flows from a QIODevice through a QTextStream and a
 * LineBlockReader in readDeviceLines, which hands blocks of line views to a callback;
 * readGasDevice builds on it to gather a whole file in one string. Nothing is kept here between
 * calls: device, text and compiled pattern belong to the caller.
 */
#include "readerhelpers.h"
#include "services/fileaccess.h"

#include "model/netdata.h"
#include "services/tarvomsg.h"
#include "services/utilities.h"

#include <QDebug>
#include <QFile>
#include <QFileDevice>
#include <QTextStream>

namespace ReaderHelpers {

QString deviceName(QIODevice *device)
{
    if (auto *file = qobject_cast<QFileDevice *>(device))
        return file->fileName();
    return QString();
}

void reportFailures(const QString &what, const std::vector<ParallelLines::RangeError> &errors)
{
    for (const ParallelLines::RangeError &e : errors) {
        QString text = QStringLiteral("ERROR: %1: reading stopped in a part of the file: %2")
                           .arg(what, e.what);
        // The place is added just when the range names a line; at 0 or less the message goes out
        // without one.
        if (e.line > 0)
            text += filePlace(what, e.line);
        qWarning().noquote() << text;
        TarvoMsg::consoleRaw(text);
    }
}

void reportFailures(const QString &what, const QStringList &failures)
{
    for (const QString &f : failures) {
        const QString text =
            QStringLiteral("ERROR: %1: values of a part of the file were not stored: %2").arg(what, f);
        qWarning().noquote() << text;
        TarvoMsg::consoleRaw(text);
    }
}

void tellTwoNames(const QString &earlier, const QString &last, const QString &file, qint64 line)
{
    qWarning().noquote() << QStringLiteral("Line names its element twice, %1 and then %2: the last name holds")
                                .arg(quotedInput(earlier), quotedInput(last))
                                + filePlace(file, line);
}

void readDeviceLines(QIODevice *device, const std::function<void(const std::vector<QStringView> &)> &take)
{
    const QString file = deviceName(device);
    QTextStream stream(device);
    ParallelLines::LineBlockReader reader(&stream);
    FindingBound bound(file);
    UnusableFileLines unusable;
    unusable.file = file;
    std::vector<QStringView> block;
    while (reader.next(block)) {
        unusable.lines += reportRefusedLines(file, reader, &bound);
        take(block);
    }
    unusable.firstUndecodable = reader.firstUndecodableLine();
    unusable.latin1 = reader.readAsLatin1();
    if (!file.isEmpty() && (unusable.lines > 0 || unusable.firstUndecodable > 0))
        noteUnusableLines(unusable);
}

void readGasDevice(QIODevice *device, QString &text, std::vector<QStringView> &lines)
{
    qDebug() << "started reading gasfile" << deviceName(device);
    // Through the line reader, as every network file: a line too long to
    // hold is passed over, never read whole.
    text.clear();
    bool first = true;
    readDeviceLines(device, [&](const std::vector<QStringView> &block) {
        for (const QStringView line : block) {
            // The newline goes in front of a line, and the flag outlives the block: blocks {a, b}
            // and {c} join to three lines with no newline at the end.
            if (!first)
                text += QLatin1Char('\n');
            text += line;
            first = false;
        }
    });
    // The views are cut when the text is complete, because appending can move its buffer and would
    // leave earlier views dangling. For the same reason the caller must keep `text` unchanged
    // while it uses `lines`.
    lines.clear();
    const QStringView all(text);
    qsizetype start = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i] == QLatin1Char('\n')) {
            lines.push_back(all.mid(start, i - start));
            start = i + 1;
        }
    }
    // What follows the last newline is a line too, so an empty text still gives one empty line.
    lines.push_back(all.mid(start));
    device->close();
}

int readScenarioPath(const QString &path, const std::function<void(QTextStream *)> &read)
{
    RegularFile file(path);
    if (!openRegularFile(file, QIODevice::ReadOnly | QIODevice::Text)) {
        // An optional file that is absent and one that is there but cannot
        // be read are told apart.
        TarvoMsg::console(QStringLiteral(" ==> reading scenario files: cannot read file ") + path
                          + QStringLiteral(" (") + unopenedFile(path).words + QStringLiteral(")"));
        return 0;
    }
    QTextStream stream(&file);
    read(&stream);
    file.close();
    return 1;
}

element *findAnyElement(NetData &model, QStringView name)
{
    element *target = findPtr(model.nodes, name);
    if (!target)
        target = findPtr(model.edges, name);
    if (!target)
        target = findPtr(model.assembledSubnets, name);
    if (!target)
        target = findPtr(model.tBoxes, name);
    return target;
}

bool accepted(std::unique_ptr<QRegExp> &re, const QString &pattern, const QString &text)
{
    if (pattern.isEmpty())
        return true;
    // Compiled once and kept: later calls with the same `re` ignore their `pattern` unless it is
    // empty, so one `re` must stay with one pattern.
    if (!re)
        re = std::make_unique<QRegExp>(pattern, Qt::CaseInsensitive, QRegExp::RegExp);
    return text.indexOf(*re) != -1;
}

} // namespace ReaderHelpers
