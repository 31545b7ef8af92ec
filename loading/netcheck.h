#pragma once
// Check and repair of a freshly read network before it is drawn.
//
// Both passes look at "nodes" and "edges" only; text boxes and assembled
// sub-networks are neither examined nor changed.  Findings go to console
// lines; checkNetData adds one warning box that shows the beginning of its
// findings.  The repair writes the lines of the first FindingBound::perKind
// elements of each kind of finding and one line with the number of the
// others; its counts of removed elements count them all.  GUI thread only;
// nothing throws.

class NetData;
class element;

// Reports inconsistent names and types, empty property keys and dangling
// "drive"/"driven"/"entry"/"exit" references; removes properties whose key
// is empty.  Adds an empty "name"/"type" where an element lacks one.
// True when it found nothing.
bool checkNetData(NetData &netData);

// Removes the edges, nodes and drives that cannot be drawn and gives nodes
// and drives without coordinates a position.  `removed` (when given) gets
// the number of elements removed.
void repairNetData(NetData &netData, int *removed = nullptr);

// True when the edge may stay; checks (and completes) both end nodes.
bool checkEdge(element &edge, NetData &netData);

// True when the node may stay; completes the missing coordinates of a node
// that is not a drive.
bool checkNode(element &node);

// True when the drive (a node of type "d") may stay; places a drive that
// lacks a coordinate.
bool checkDrive(element &drive, NetData &netData);
