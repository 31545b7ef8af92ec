#pragma once
// Classification of property keys: the viewer's category of a key, favourite
// and scenario properties per element type (from the user files
// "favorites.txt" and "scenprops.txt"), edit locks of value-table cells and
// the tests for hidden, reserved, internal, derived-result and meta keys.
//
// Type words of the favourite and scenario maps compare case-sensitively
// ("ALL" stands for every type); keys compare without regard to case.
//
// Thread safety: after the catalogue is built (which runs the two readers)
// every test only reads; the kept regular expressions are built exactly once
// and may be matched from several threads at once.

#include <QString>
#include <QStringList>

#include <map>

// The main window's edit mode, 0 to 5: 0 locks every value-table cell, 5
// none; 1 and 2 lock geometry properties, 3 every other property; any other
// value behaves as 4 (only results, derived results, "type", "node1",
// "node2" and the internal keys are locked).
using EditMode = int;

// "hidden", "scenario", "geometry", "results" or "extra"; a trailing
// ".deactivated" of the key is ignored.
QString getPropCategory(const QString &type, const QString &key);

// Favourite of the type (for "ALL", in any letter case: whether any list
// names the key).
bool isFavoriteProp(const QString &type, const QString &key);
// Scenario property of the type; a trailing ".transient" is ignored by the
// list lookups.  For "ALL": whether any list names the key.
bool isScenarioProp(const QString &type, const QString &key);
// Whether a value-table cell of the key is locked in the mode.
bool isReadOnlyProp(EditMode mode, const QString &key);

bool isHiddenProp(const QString &key);
bool isReservedKey(const QString &key);
bool isPlotItemKey(const QString &key);
// An internal key or a derived result.
bool isInternalProp(const QString &key);
// Begins with "diff_", "WT_", "Wtrans_" or ends with "_prev", ".fromSolver",
// ".min", ".max" (letter case ignored).
bool isDerivedResultProp(const QString &key);
// Result / visualisation parameter of the attribute catalogue.
bool isResultProp(const QString &key);
bool isVisProp(const QString &key);
// The meta-properties expression matches somewhere in the key.
bool isMetaProp(const QString &key);
// Ends (case-sensitively) with ".unit", ".minval", ".maxval", ".default",
// ".cat", ".rules", ".text", ".tooltip", ".source" or ".comment".
bool hasMetaSuffix(const QString &key);

// Expression texts: every listed key (escaped) as one alternative "^key$";
// empty when no list names a key.
QString favoritesPattern();
QString scenPropsPattern();
QString internalPropsPattern();
QString metaPropsPattern();

// Read "favorites.txt" / "scenprops.txt" (userFile) into favoriteProps /
// scenarioProps.  A missing file or a file with an invalid line leaves the
// map empty, with a log line.
void readFavorites();
void readScenProps();

// The reader behind both: the file `fileName` (through userFile), one
// "type;key" pair per line, into `map`; `messagePrefix` starts its log lines.
void readTypeKeyFile(const QString &fileName, std::map<QString, QStringList> &map,
                     const QString &messagePrefix);
