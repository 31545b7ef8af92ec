/*
 * Sorts property keys into classes such as hidden, scenario, geometry, results or read-only. The
 * answers come from key lists, regular expressions, the NetMetaData catalogue and two maps from
 * type word to keys, which readFavorites and readScenProps fill from user files. The catalogue
 * calls both readers while it is being built, so the queries on those maps fetch it first, and the
 * readers themselves must not. For the type "ALL" the maps are searched through one expression,
 * for other types by direct lookup.
 */
#include "propclass.h"
#include "services/fileaccess.h"

#include "keys.h"
#include "netmetadata.h"
#include "services/tarvoenv.h"
#include "services/utilities.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <map>

namespace {

const QString typeAll = QStringLiteral("ALL");

// An entry of a per-type map; a missing type word counts as an empty list
// (the lookup never creates an entry).
const QStringList *entryOf(const std::map<QString, QStringList> &map, const QString &typeWord)
{
    const auto it = map.find(typeWord);
    return it == map.end() ? nullptr : &it->second;
}

// The type word must match exactly, case included, whereas the key is compared without regard to
// case.
bool listHolds(const std::map<QString, QStringList> &map, const QString &typeWord, const QString &key)
{
    const QStringList *list = entryOf(map, typeWord);
    return list && list->contains(key, Qt::CaseInsensitive);
}

// "|^key1$|^key2$..." over the map in type-word order, without the leading
// "|".  Keys come from user files and are escaped, so that each alternative
// matches exactly that key.
QString patternOf(const std::map<QString, QStringList> &map)
{
    // Keys "a.b" under "ALL" and "c" under "p" give "^a\.b$|^c$". No keys give an empty text,
    // which callers must handle themselves, as an empty expression matches any key.
    QString pattern;
    for (const auto &entry : map) {
        for (const QString &key : entry.second) {
            pattern += QLatin1String("|^");
            pattern += QRegularExpression::escape(key);
            pattern += QLatin1Char('$');
        }
    }
    if (!pattern.isEmpty())
        pattern.remove(0, 1);
    return pattern;
}

// A kept expression, compiled before it is shared between threads.
QRegularExpression keptExpression(const QString &pattern)
{
    QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    re.optimize();
    return re;
}

const QRegularExpression &internalPropsExpression()
{
    static const QRegularExpression re = keptExpression(internalPropsPattern());
    return re;
}

const QRegularExpression &metaPropsExpression()
{
    static const QRegularExpression re = keptExpression(metaPropsPattern());
    return re;
}

// The scenario expression of "ALL", built at the first query from the map as
// the catalogue's construction left it.  An empty expression matches no key.
struct ScenarioAllExpression {
    QRegularExpression re;
    bool empty;
};

const ScenarioAllExpression &scenarioAllExpression()
{
    static const ScenarioAllExpression kept = [] {
        const QString pattern = scenPropsPattern();
        return ScenarioAllExpression{keptExpression(pattern), pattern.isEmpty()};
    }();
    return kept;
}

bool endsWithCI(const QString &key, QLatin1String ending)
{
    return key.endsWith(ending, Qt::CaseInsensitive);
}

} // namespace

// Any line of another shape than "type;key" drops the whole file.
void readTypeKeyFile(const QString &fileName, std::map<QString, QStringList> &map,
                     const QString &messagePrefix)
{
    // Clearing first makes a repeated call replace the old entries, and a missing file leaves the
    // map empty.
    map.clear();
    const QString path = userFile(fileName);
    TextFileReader in(path);
    if (!in.isOpen()) {
        // A file that is there but cannot be read (a pipe ...) says why:
        // "not found" would be false.
        const QString why = in.check().present() ? QLatin1Char(' ') + in.check().words : QStringLiteral(" not found!");
        qWarning() << QString(messagePrefix + path + why);
        return;
    }
    QString line;
    while (in.readLine(line)) {
        const qint64 lineNumber = in.lineNumber();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(QLatin1Char(';'));
        if (parts.size() != 2) {
            qCritical() << QString(messagePrefix + path
                                   + QStringLiteral(" contains at least one invalid line! Data not used!")
                                   + filePlace(path, lineNumber));
            map.clear();
            return;
        }
        // Lines with the same type word add up in file order, so "p;x" and "p;y" both end up under
        // "p".
        map[parts.at(0).trimmed()].append(internKey(parts.at(1).trimmed()));
    }
}

// Both anchors on each alternative demand the whole key, so "CONN2" does not match; ignoring case
// is left to the compiled expression.
QString internalPropsPattern()
{
    return QStringLiteral(
        "^CMP_NODES$|^CMP_EDGES$|^CMP_SUBS$|^NLEN$|^CONN$|^passivityStatus$|^isSearchResult$");
}

// The first alternative is tied to the start of the key and the others to its end: "x.unit"
// matches, "x.unit.y" does not.
QString metaPropsPattern()
{
    return QStringLiteral("^iconmode\\.|\\.default$|\\.minval$|\\.maxval$|\\.unit$|\\.cat$|\\.rules$"
                          "|\\.formula$|\\.text$|\\.tooltip$");
}

QString favoritesPattern()
{
    return patternOf(favoriteProps);
}

QString scenPropsPattern()
{
    return patternOf(scenarioProps);
}

bool isHiddenProp(const QString &key)
{
    return hiddenProps.contains(key, Qt::CaseInsensitive);
}

bool isReservedKey(const QString &key)
{
    return reservedKeys.contains(key, Qt::CaseInsensitive);
}

bool isPlotItemKey(const QString &key)
{
    return plotItemKeys.contains(key, Qt::CaseInsensitive);
}

bool isDerivedResultProp(const QString &key)
{
    for (const QString &prefix : derivedResultPrefixes) {
        if (key.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    }
    for (const QString &suffix : derivedResultSuffixes) {
        if (key.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    // The ending must close the key, so this accepts "x.max" but not "x.maxval".
    return endsWithCI(key, QLatin1String(".min")) || endsWithCI(key, QLatin1String(".max"));
}

bool isInternalProp(const QString &key)
{
    return internalProps.contains(key, Qt::CaseInsensitive) || isDerivedResultProp(key);
}

bool isResultProp(const QString &key)
{
    return NetMetaData::instance()->isResultParm(key);
}

bool isVisProp(const QString &key)
{
    return NetMetaData::instance()->isVisParm(key);
}

bool isMetaProp(const QString &key)
{
    return metaPropsExpression().match(key).hasMatch();
}

// Differs from isMetaProp: case counts, ".source" and ".comment" are included, and ".formula" and
// the "iconmode." start are not. So "x.UNIT" is a meta property there but has no meta suffix here.
bool hasMetaSuffix(const QString &key)
{
    static const char *const suffixes[] = {".unit", ".minval", ".maxval", ".default", ".cat",
                                           ".rules", ".text", ".tooltip", ".source", ".comment"};
    for (const char *suffix : suffixes) {
        if (key.endsWith(QLatin1String(suffix), Qt::CaseSensitive))
            return true;
    }
    return false;
}

// For "ALL" a key counts when it is listed under whatever type word; for another type its own
// list, the "ALL" list and then the attribute catalogue decide.
bool isScenarioProp(const QString &type, const QString &key)
{
    // The catalogue's construction fills the maps; make sure it has run.
    const NetMetaData *meta = NetMetaData::instance();

    if (type.compare(typeAll, Qt::CaseInsensitive) == 0) {
        const ScenarioAllExpression &all = scenarioAllExpression();
        return !all.empty && all.re.match(key).hasMatch();
    }

    QString name = key;
    // The lists are searched without the ten characters of ".transient", so "x.transient" is found
    // through "x".
    if (endsWithCI(name, QLatin1String(".transient")))
        name.chop(10);
    if (listHolds(scenarioProps, typeAll, name) || listHolds(scenarioProps, type, name))
        return true;
    // Reached only by keys in neither list; the catalogue must know the key as a scenario
    // parameter and also as a property of this type.
    return meta->isScenParm(key) && meta->isPropertyOfType(type, key);
}

bool isFavoriteProp(const QString &type, const QString &key)
{
    // Called for its effect alone: if this is the first query, the construction fills
    // favoriteProps, which would otherwise not have been read yet.
    NetMetaData::instance();

    if (type.compare(typeAll, Qt::CaseInsensitive) == 0) {
        // The expression follows the favourites as they are now.  Compiling
        // it costs far more than building its text, so each thread keeps the
        // last one it compiled and reuses it while the text is the same.
        const QString pattern = favoritesPattern();
        if (pattern.isEmpty())
            return false;
        thread_local QString lastPattern;
        thread_local QRegularExpression lastExpression;
        // lastPattern starts empty and pattern is not empty here, so the first call in each thread
        // compiles.
        if (pattern != lastPattern) {
            lastExpression = QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
            lastPattern = pattern;
        }
        return lastExpression.match(key).hasMatch();
    }
    return listHolds(favoriteProps, typeAll, key) || listHolds(favoriteProps, type, key);
}

// The first test that holds decides, so a key that is both scenario and geometry is "scenario".
// The twelve characters of ".deactivated" are cut before the tests, which puts "x.deactivated" in
// the class of "x".
QString getPropCategory(const QString &type, const QString &key)
{
    QString name = key;
    if (endsWithCI(name, QLatin1String(".deactivated")))
        name.chop(12);

    if (isHiddenProp(name))
        return QStringLiteral("hidden");
    if (isScenarioProp(type, name))
        return QStringLiteral("scenario");
    const NetMetaData *meta = NetMetaData::instance();
    if (meta->isGeomParm(name))
        return QStringLiteral("geometry");
    if (meta->isResultParm(name) || isDerivedResultProp(name))
        return QStringLiteral("results");
    return QStringLiteral("extra");
}

// Modes 5 and 0 decide at once, everything editable or nothing. Modes 1 and 2 lock the geometry
// keys and mode 3 locks all the others; keys that get past this, and those in other modes, still
// face the common locks on results, type and node keys and internal names.
bool isReadOnlyProp(EditMode mode, const QString &key)
{
    if (mode == 5)
        return false;
    if (mode == 0)
        return true;
    const NetMetaData *meta = NetMetaData::instance();
    if ((mode == 1 || mode == 2) && meta->isGeomParm(key))
        return true;
    if (mode == 3 && !meta->isGeomParm(key))
        return true;
    if (meta->isResultParm(key) || isDerivedResultProp(key))
        return true;
    if (key.compare(keyType, Qt::CaseInsensitive) == 0 || key.compare(keyNode1, Qt::CaseInsensitive) == 0
        || key.compare(keyNode2, Qt::CaseInsensitive) == 0)
        return true;
    return internalPropsExpression().match(key).hasMatch();
}

// The map has no lock here, so it must not be refilled while another thread queries favourites.
void readFavorites()
{
    readTypeKeyFile(QStringLiteral("favorites.txt"), favoriteProps, QStringLiteral("Favorites file "));
}

// The "ALL" expression is kept from its first use, so a later reread would change the answers for
// single types but not those for "ALL".
void readScenProps()
{
    readTypeKeyFile(QStringLiteral("scenprops.txt"), scenarioProps,
                    QStringLiteral("File with scenario properties "));
}
