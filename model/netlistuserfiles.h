#pragma once
// Readers of the two optional user files that add element templates and
// element types to the registry of NetListProperties.  Both run once, inside
// the guarded block of the NetListProperties constructor; each stops by
// throwing a QString, which that constructor catches and logs.

#include <QString>

class NetListProperties;

// "netlist_templates.csv": lines "type;key;value" set template values.
// Throws a text when the file cannot be opened or holds an invalid line (the
// lines before it stay in effect).
void readTemplates(const QString &path, NetListProperties &props);

// "TestNewTarvoTypes.json": {"types": [{"kind", "short", "long", "template"}]}
// registers custom types and their templates.  Throws a text when the file
// cannot be opened; problems in its contents are logged and passed over.
void readCustomTypes(const QString &path, NetListProperties &props);
