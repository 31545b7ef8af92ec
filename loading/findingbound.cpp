/*
 * Caps how many lines of each kind get reported for one input and sums up the rest. Callers ask
 * admit() before each line; it counts refused lines too, and close() turns the surplus into one
 * closing line per kind, at the latest from the destructor.
 */
#include "findingbound.h"

#include "services/tarvomsg.h"

#include <QDebug>

namespace {

// What the lines of each kind say, for the closing line.
const char *const kindText[FindingBound::KindCount] = {
    "",
    "ERROR: Line holds no element! Line will be ignored",
    "ERROR: Type of element not known! Element will be ignored",
    "Overwriting existing element",
    "Line names its element twice: the last name holds",
    "ERROR: Line does not decode! Line will be ignored",
    "line does not begin with name=..., ignored",
    "name not found, is no valid node or element",
    "Problem with JSON",
    "JSON line without element or properties skipped",
    "PROBLEM with valList",
};

} // namespace

FindingBound::FindingBound(const QString &file) : m_file(file) {}

FindingBound::~FindingBound()
{
    close();
}

bool FindingBound::admit(Kind kind, QtMsgType level)
{
    // Unbounded and out-of-range kinds pass uncounted, which also keeps the array indexes below
    // valid.
    if (kind <= Unbounded || kind >= KindCount)
        return true;
    // The first line of a kind sets the level of its closing line.
    if (m_count[kind] == 0)
        m_level[kind] = level;
    return ++m_count[kind] <= perKind;
}

bool FindingBound::full(Kind kind) const
{
    // Already true once perKind lines were admitted, when the next admit() would refuse; asking
    // counts nothing.
    return kind > Unbounded && kind < KindCount && m_count[kind] >= perKind;
}

void FindingBound::close()
{
    if (m_closed)
        return;
    // Makes the destructor's call print nothing after an explicit close().
    m_closed = true;
    for (int kind = Unbounded + 1; kind < KindCount; ++kind) {
        if (m_count[kind] <= perKind)
            continue;
        // With perKind + 3 lines counted, this reports 3.
        const QString text = QStringLiteral("... and %1 more such lines in %2: %3")
                                 .arg(m_count[kind] - perKind)
                                 .arg(m_file, QLatin1String(kindText[kind]));
        switch (m_level[kind]) {
        case QtDebugMsg:
            qDebug().noquote() << text;
            break;
        case QtInfoMsg:
            // The lines of this kind were console lines.
            TarvoMsg::consoleRaw(text);
            break;
        default:
            qWarning().noquote() << text;
            break;
        }
    }
}
