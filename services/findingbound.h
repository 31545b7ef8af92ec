#pragma once
// Bounds the log lines of the findings in one file (or one pass over the
// model, such as the network check): of each kind of finding the first
// `perKind` are written, the others only counted, and close() writes one
// line per kind that went past the bound:
//   "... and N more such lines in FILE: <what the lines say>"
// so that a file of a million bad lines costs a few hundred lines of log.
// A finding of the network check is one element, with all the lines it
// writes; its closing line counts elements ("... and N more such edges in
// the network check: ...").  The counts the readers and the repair keep for
// the warning after an opening are not affected: they count every finding.
//
// Used on the calling thread only.

#include <QString>
#include <QtGlobal>

class FindingBound
{
public:
    enum Kind {
        Unbounded = 0,   // always written
        NoElement,       // topology line without type and properties
        UnknownType,     // topology element of an unknown type (or without name)
        Replaced,        // topology element that replaced one of the same name
        TwoNames,        // topology line that named its element twice
        Undecodable,     // line whose bytes do not decode
        NotNameLine,     // scenario-like line not beginning with name=...
        NameNotFound,    // scenario-like line naming no element
        InvalidJson,     // JSON-lines line that is not valid JSON
        SkippedJson,     // JSON-lines line without element or properties
        ValueList,       // piece of a JSON-lines value list that holds no ":"
        SecondEquals,    // key=value field with a second "=" outside parentheses
        // Network check and repair, one finding per element:
        EdgeRemoved,     // edge removed: its reasons and "... edge was: "
        NodeRemoved,     // node without name removed: its lines and "... node was: "
        NodeCompleted,   // node given x and/or y "0"
        DriveRemoved,    // drive excluded: its reason and "... drive was: "
        DrivePlaced,     // drive given coordinates, with its reason
        // Sub-network expansion, one finding per console line:
        SubnetSkipped,   // an attempt to expand an instance given up
        SubnetErased,    // an instance (or a nested one) not created
        SubnetPins,      // an instance's pins reset, missing or new
        // Settings files:
        RefusedValue,    // a value that would be unpacked unchecked, refused unread
        KindCount
    };

    // Lines written of each kind in one file.
    static constexpr qint64 perKind = 200;

    // `file`: where the findings are, as the closing lines name it.
    explicit FindingBound(const QString &file);
    ~FindingBound();
    FindingBound(const FindingBound &) = delete;
    FindingBound &operator=(const FindingBound &) = delete;

    // Counts one finding of `kind`, whose line would be written at `level`;
    // true when its line is to be written.
    bool admit(Kind kind, QtMsgType level);
    // True when the next finding of `kind` is past the bound.
    bool full(Kind kind) const;
    // Writes the line for each kind past the bound, once (the destructor
    // calls it too).
    void close();

    // For code that runs with or without a bound (null): whether the lines
    // of a finding of `kind` are written, without counting it (for a finding
    // counted once its outcome is known, whose reasons come first) ...
    static bool within(const FindingBound *bound, Kind kind);
    // ... and counting one finding of `kind` whose lines are console lines.
    static bool admitConsole(FindingBound *bound, Kind kind);

private:
    QString m_file;
    qint64 m_count[KindCount] = {};
    QtMsgType m_level[KindCount] = {};
    bool m_closed = false;
};
