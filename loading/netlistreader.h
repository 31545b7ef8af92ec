#pragma once
// Reader of the geometry of a sub-assembly template (a ".geom" file of the
// folder "net_subassemblies"): one element a line, the type first, then
// key=value properties, all separated by ",".

#include <QString>

class NetData;
class QIODevice;

// Reads the open device line by line into `net` (NetData::addElement, so a
// later element of the same name replaces an earlier one).  Lines starting
// with "#" or "*" are comments.  `incTypes` and `incProps` are
// case-insensitive regular expressions that a type or a key must contain to
// be read; an empty pattern reads everything.  An element that the model
// refuses (unknown type, no name) is reported as a console line and dropped.
// Leaves the device open; throws nothing of its own.
void readNetlist(NetData &net, QIODevice *device, const QString &incTypes,
                 const QString &incProps);
