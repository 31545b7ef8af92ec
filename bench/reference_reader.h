#pragma once
// A straightforward reader of the text network files, kept beside the load
// benchmark as its yardstick: every file is read whole, split into lines and
// fields with QString::split and inserted into ordered maps with a plain
// case-insensitive comparator; no shared keys, no threads.  Its program
// (reference_reader) reads the same files with either reader and prints the
// same figures, so that every comparison is a ratio of one session.

#include <QString>

#include <map>

namespace Reference {

struct Less
{
    bool operator()(const QString &a, const QString &b) const
    {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    }
};

using Element = std::map<QString, QString, Less>;
using Elements = std::map<QString, Element, Less>;

struct Model
{
    Elements nodes;
    Elements edges;
    Elements others;
};

// Geometry file: one element a line, "type, key=value, ...".  False when the
// file cannot be opened.
bool readGeom(const QString &path, Model &model);

// Scenario-like file: "name=<element>, key=value, ..." for existing elements.
bool readValues(const QString &path, Model &model);

} // namespace Reference
