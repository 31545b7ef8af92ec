/*
 * Caps how many log lines each kind of finding may produce and sums up the rest. Callers ask
 * before writing: admit() counts a finding and answers whether its lines go out, while within()
 * and full() only look at the count. The first finding of a kind also fixes the level that close()
 * later uses for that kind's closing line. The destructor calls close(), so the closing lines
 * appear at the latest when the object goes out of scope.
 */
#include "findingbound.h"

#include "services/tarvomsg.h"

#include <QDebug>

namespace {

// What a finding of each kind is counted as and what its lines say, for the
// closing line; `stamped`: its console lines carry the time in the window.
struct KindText
{
    const char *counted;
    const char *text;
    bool stamped;
};

// Indexed by Kind, so the rows must keep the order of the enum; a kind added there without a row
// here still compiles and shifts or empties the texts.
const KindText kindText[FindingBound::KindCount] = {
    {"", "", false},
    {"lines", "ERROR: Line holds no element! Line will be ignored", false},
    {"lines", "ERROR: Type of element not known! Element will be ignored", false},
    {"lines", "Overwriting existing element", false},
    {"lines", "Line names its element twice: the last name holds", false},
    {"lines", "ERROR: Line does not decode! Line will be ignored", false},
    {"lines", "line does not begin with name=..., ignored", false},
    {"lines", "name not found, is no valid node or element", false},
    {"lines", "Problem with JSON", false},
    {"lines", "JSON line without element or properties skipped", false},
    {"lines", "PROBLEM with valList", false},
    {"fields", "Field holds a second \"=\" outside parentheses and is ignored", false},
    {"edges", "ERROR for edge ... Edge will be erased!", true},
    {"nodes", "ERROR for current node: Could not find property name! Node will be erased!", true},
    {"nodes", "Node ... did not possess x- or y-value. Set to 0.", true},
    {"drives", "Drive ... Drive is excluded!", true},
    {"drives", "Drive ... did not possess x- or y-value. Set to (...).", true},
    {"lines", "Assembled subnet ...! Skipped!", true},
    {"lines", "Problem with assembled subnet ...", true},
    {"lines", "pinList sizes not consistent, pinList contains non-net nodes or This pin is new and needs saving", true},
    {"values", "Value refused unread: not a colour as the viewer writes one; the key keeps its default", false},
};

} // namespace

FindingBound::FindingBound(const QString &file) : m_file(file) {}

FindingBound::~FindingBound()
{
    close();
}

bool FindingBound::admit(Kind kind, QtMsgType level)
{
    // Unbounded has no counter in use, and a value outside the enum would index past the arrays.
    if (kind <= Unbounded || kind >= KindCount)
        return true;
    if (m_count[kind] == 0)
        m_level[kind] = level;
    // Counting goes on past the bound, since close() needs the total: the 200th finding gives
    // true, the 201st false.
    return ++m_count[kind] <= perKind;
}

bool FindingBound::within(const FindingBound *bound, Kind kind)
{
    return !bound || !bound->full(kind);
}

bool FindingBound::admitConsole(FindingBound *bound, Kind kind)
{
    return !bound || bound->admit(kind, QtInfoMsg);
}

bool FindingBound::full(Kind kind) const
{
    // Uses >= where admit() uses <=, because it asks about the finding still to come: at a count
    // of 200 the next is refused.
    return kind > Unbounded && kind < KindCount && m_count[kind] >= perKind;
}

void FindingBound::close()
{
    if (m_closed)
        return;
    m_closed = true;
    for (int kind = Unbounded + 1; kind < KindCount; ++kind) {
        // Exactly 200 findings were all written, so nothing is left to tell; 201 give "1 more".
        if (m_count[kind] <= perKind)
            continue;
        const KindText &what = kindText[kind];
        // The number goes in first and the three texts in one call, so a "%1" within the file name
        // is not taken for a place marker.
        const QString text = QStringLiteral("... and %1 more such %2 in %3: %4")
                                 .arg(m_count[kind] - perKind)
                                 .arg(QLatin1String(what.counted), m_file, QLatin1String(what.text));
        switch (m_level[kind]) {
        case QtDebugMsg:
            qDebug().noquote() << text;
            break;
        case QtInfoMsg:
            // The lines of this kind were console lines.
            if (what.stamped)
                TarvoMsg::console(text);
            else
                TarvoMsg::consoleRaw(text);
            break;
        default:
            qWarning().noquote() << text;
            break;
        }
    }
}
