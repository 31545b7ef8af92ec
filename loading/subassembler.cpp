/*
 * Expands assembled sub-networks: for an instance it loads the template named by its variant and
 * writes the template's nodes, edges and nested instances into the network, renamed, scaled,
 * turned and moved into place. createElesOfAssembledSubnets runs over the instances and retries a
 * failing one with the variant "default" before erasing it; createEleOfAssembledSubnet does one
 * instance and calls itself for nested ones. Inside an expansion the order matters: properties,
 * then pins and their name map, then placement, then formulas, nodes, edges and nested instances,
 * as the later steps use the earlier results. The expansion path stops recursion, while the run's
 * flag, bound and list of failed files keep messages from repeating.
 */
#include "subassembler.h"

#include "services/findingbound.h"
#include "formulas.h"
#include "model/keys.h"
#include "model/netdata.h"
#include "model/propclass.h"
#include "services/tarvomsg.h"
#include "templatecacheset.h"
#include "services/utilities.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <cmath>
#include <utility>

namespace {

const QString keyPins = QStringLiteral("pins");
const QString keyVariant = QStringLiteral("variant");
const QString keyWidth = QStringLiteral("width");
const QString keyRotation = QStringLiteral("rotation");
const QString keyDoSave = QStringLiteral("doSave");
const QString valueFalse = QStringLiteral("false");
const QString templateSelf = QStringLiteral("SUB");

bool containsText(const QStringList &list, const QString &text)
{
    return list.contains(text, Qt::CaseInsensitive);
}

// Keys of the template's own element that never overwrite the instance's.
bool keepsInstanceValue(const QString &key)
{
    // The icon is set on the instance just before the template's properties are copied, and width,
    // rotation and position belong to the single instance; without this list the copy would
    // replace them with the template's own values.
    static const QStringList kept = {QStringLiteral("icon"),     QStringLiteral("constraints"),
                                     QStringLiteral("rotation"), QStringLiteral("width"),
                                     QStringLiteral("x"),        QStringLiteral("y"),
                                     QStringLiteral("h")};
    return isReservedKey(key) || containsText(kept, key);
}

// Keys a merge into an existing node leaves alone.
bool skippedInMerge(const QString &key)
{
    // The anchors make the whole key count, so visSize is still merged although it begins with
    // vis.
    static const QRegularExpression re(QStringLiteral("^vis$|^vis.ele$|^doSave$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(key).hasMatch();
}

QString number16(double value)
{
    // Sixteen significant digits keep nearly the full precision of a double and still write 0.1 as
    // 0.1, where seventeen would give 0.10000000000000001.
    return QString::number(value, 'g', 16);
}

// The name in the network of a template name: the mapped pin, else the
// instance prefix in front.
QString mappedName(const FormulaNameMap &pinMap, const QString &prefix, const QString &value)
{
    // The map's keys carry the prefix as well. With prefix "X1|" and an entry from "X1|in" to
    // "net5", the template name "in" becomes "net5", while "m", which is no pin, becomes "X1|m".
    const auto it = pinMap.find(prefix + value);
    return it != pinMap.end() ? it->second : prefix + value;
}

// Cosine and sine of a turn in degrees; whole quarter turns are exact, so a
// sub-network turned by 90 degrees gets no rounding residue in its
// coordinates.
void turnOf(double degrees, double &c, double &s)
{
    if (std::isfinite(degrees) && std::fmod(degrees, 90.0) == 0.0) {
        // Adding 4 before the second remainder brings negative turns into 0 to 3: -90 gives -1,
        // then 3, and so cosine 0 and sine -1.
        const long long quarter = ((std::llround(degrees / 90.0) % 4) + 4) % 4;
        static const double cs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        c = cs[quarter][0];
        s = cs[quarter][1];
        return;
    }
    const double rad = degrees * M_PI / 180.0;
    c = std::cos(rad);
    s = std::sin(rad);
}

// Removes the last entry of the expansion path when the expansion of one
// instance ends, however it ends.
class PathEntry
{
public:
    // Holds a reference to the list, so the list must outlive the entry. Entries have to end in
    // the reverse order of their creation, because the destructor takes off whatever stands last;
    // nested calls give that order by themselves.
    PathEntry(QStringList &path, const QString &base) : m_path(path) { m_path.append(base); }
    ~PathEntry() { m_path.removeLast(); }
    PathEntry(const PathEntry &) = delete;
    PathEntry &operator=(const PathEntry &) = delete;

private:
    QStringList &m_path;
};

} // namespace

// `network` must not be null, since its containers are taken by address here, and it has to
// outlive the assembler. `formulas`, `constraints` and `path` may be null: they are tested before
// use, and a missing path counts as an empty one.
SubAssembler::SubAssembler(NetData *network, Formulas *formulas, Constraints *constraints,
                           QString *path)
    : QObject(nullptr),
      network(network),
      formulas(formulas),
      constraints(constraints),
      path(path),
      cacheSet(SubAssemblyCache(path ? *path : QString())),
      nodes(&network->nodes),
      edges(&network->edges),
      tBoxes(&network->tBoxes),
      assembledSubnets(&network->assembledSubnets)
{
}

SubAssembler::~SubAssembler() = default;

void SubAssembler::createElesOfAssembledSubnets(bool applyDefaults)
{
    QElapsedTimer timer;
    timer.start();
    // The path may have changed since the last run, so the cache set is fetched anew. Failures
    // noted by an earlier run are dropped too, which gives a template file repaired in between
    // another try.
    cacheSet = SubAssemblyCache(path ? *path : QString());
    expansionPath.clear();
    failedTemplateFiles.clear();
    pinsAdded = false;
    FindingBound bound(QStringLiteral("the sub-network expansion"));
    // The run's state ends with the run, also when it ends by an exception.
    struct RunScope
    {
        SubAssembler &assembler;
        ~RunScope()
        {
            assembler.inRun = false;
            assembler.runBound = nullptr;
        }
    } scope{*this};
    runBound = &bound;
    inRun = true;
    // A template file's text is parsed for each instance: its message box is
    // shown once, after the run.
    TarvoMsg::BoxHold boxes;

    // Nested expansions add and replace entries, and a failing instance is
    // removed: the instances are collected by name and looked up again.
    QStringList names;
    // The entry SUB stands for a template's own element and not for an instance, so it is not
    // expanded.
    for (const auto &entry : *assembledSubnets)
        if (compareKeys(entry.first, templateSelf) != 0)
            names << entry.first;
    const int count = names.size();
    emit updateProgress(QStringLiteral("Creating Subnets"), 0, 0, count);

    int replaced = 0;
    int erased = 0;
    for (int i = 0; i < count; ++i) {
        emit updateProgress(QStringLiteral("Creating Subnets (%1/%2)").arg(i + 1).arg(count), 1, 0,
                            0);
        element *instance = findPtr(*assembledSubnets, names.at(i));
        if (!instance)
            continue;
        // The pin list is copied before the first attempt because the expansion writes to this
        // property; the retry with "default" then starts from the same list.
        const QString *pinsValue = findPtr(*instance, keyPins);
        const QStringList pins = pinsValue ? pinsValue->split(QLatin1Char(';')) : QStringList();

        if (createEleOfAssembledSubnet(*instance, pins, applyDefaults, true) == 0)
            continue;

        // The pointer from before the attempt may be stale, as nested expansions can replace
        // entries, so the instance is fetched by name again before it is changed.
        instance = findPtr(*assembledSubnets, names.at(i));
        if (!instance)
            continue;
        (*instance)[keyVariant] = QStringLiteral("default");
        if (createEleOfAssembledSubnet(*instance, pins, applyDefaults, true) == 0) {
            ++replaced;
            continue;
        }

        instance = findPtr(*assembledSubnets, names.at(i));
        if (!instance)
            continue;
        const QString name = instance->value(keyName);
        if (FindingBound::admitConsole(runBound, FindingBound::SubnetErased))
            TarvoMsg::console(QStringLiteral("Problem with assembled subnet ") + name
                              + QStringLiteral("! It will be erased!"));
        // The name property can differ from the key the instance is stored under. If erasing by
        // the property removes nothing, the collected key is used, so that the failing instance
        // does not stay in the network.
        if (assembledSubnets->erase(name) == 0)
            assembledSubnets->erase(names.at(i));
        ++erased;
    }

    // The run's state is cleared before the bound is closed, so nothing reports through a closed
    // bound. RunScope does the same again at the end of the function, which changes nothing then
    // but covers an exception on the way.
    inRun = false;
    runBound = nullptr;
    bound.close();
    boxes.release();
    if (pinsAdded)
        TarvoMsg::message(TarvoMsg::MsgWarning,
                          QStringLiteral("Pin nodes have been added to net! Save manually!"));
    if (replaced > 0 || erased > 0)
        TarvoMsg::message(TarvoMsg::MsgWarning,
                          QStringLiteral("%1 assembled subnets had to be replaced with default,\n"
                                         "%2 assembled subnets had to be erased! See log for details!")
                              .arg(replaced)
                              .arg(erased));

    const double seconds = timer.elapsed() * 0.001;
    TarvoMsg::debug(QStringLiteral("     before rebuild %1 sec.\n").arg(seconds));
    TarvoMsg::console(QStringLiteral("### createElesOfAssembledSubnets: %1 sec.\n").arg(seconds));
}

// Returns 0 when the instance was expanded and 1 when it was skipped; a skipped instance may
// already carry some of the template's properties. `pins` names the network nodes in the order of
// the template's pins. `uniquePins` is true for instances of the network itself and false for
// nested ones, whose pins take prefixed names. `instance` may lie in assembledSubnets and is used
// again after nested expansions have added entries there, so the container must keep references to
// its entries valid.
int SubAssembler::createEleOfAssembledSubnet(element &instance, QStringList pins,
                                             bool applyDefaults, bool uniquePins)
{
    // Checks and template files.
    const QString name = instance.value(keyName);
    if (name.isEmpty()) {
        if (FindingBound::admitConsole(runBound, FindingBound::SubnetSkipped))
            TarvoMsg::console(QStringLiteral("Assembled subnet: name empty! Skipped!"));
        return 1;
    }
    const QString variant = instance.value(keyVariant);
    if (variant.isEmpty()) {
        if (FindingBound::admitConsole(runBound, FindingBound::SubnetSkipped))
            TarvoMsg::console(QStringLiteral("Assembled subnet: variant empty for ") + name
                              + QStringLiteral("! Skipped!"));
        return 1;
    }

    const QString workDir = path ? *path : QString();
    if (!cacheSet)
        cacheSet = SubAssemblyCache(workDir);
    if (!cacheSet) {
        if (FindingBound::admitConsole(runBound, FindingBound::SubnetSkipped))
            TarvoMsg::console(QStringLiteral("Error - could not find subassembly: ") + variant
                              + QStringLiteral(".geom"));
        return 1;
    }
    const QString base = findSubassembliesDir(workDir) + QLatin1Char('/') + variant;

    // A template that contains itself, directly or through others, would
    // expand without end.
    if (expansionPath.contains(base)) {
        // Example: if A contains B and B contains A, the path holds the bases of A and B when A
        // comes up again, and that inner instance is skipped. Two instances of one template side
        // by side are no cycle, since the entry of the first is gone when the second starts.
        if (FindingBound::admitConsole(runBound, FindingBound::SubnetSkipped))
            TarvoMsg::console(QStringLiteral("Assembled subnet ") + name + QStringLiteral(": template ")
                              + variant + QStringLiteral(" contains itself! Skipped!"));
        return 1;
    }
    const PathEntry onPath(expansionPath, base);

    // The cache hands out a reference that stays valid while nested
    // expansions load further templates.
    const QString geomFile = base + QStringLiteral(".geom");
    const NetData *loaded = templateFile(cacheSet->geomCache, geomFile);
    if (!loaded)
        return 1;
    const NetData &tmpl = *loaded;

    if (QFile::exists(base + QStringLiteral(".svg")))
        instance[QStringLiteral("icon")] = variant + QStringLiteral(".svg");

    // The prefix keeps the elements of several instances apart: "m" becomes "X1|m" in X1 and
    // "X2|m" in X2. An instance named SUB gets no prefix, so its elements keep the template's
    // names.
    const QString prefix = name == templateSelf ? QString() : name + QLatin1Char('|');

    // Properties from the template's own element.
    const element *self = findPtr(tmpl.assembledSubnets, templateSelf);
    if (!self) {
        // Told once a run, as a template that cannot be read.
        if (inRun)
            failedTemplateFiles.insert(geomFile);
        if (FindingBound::admitConsole(runBound, FindingBound::SubnetSkipped))
            TarvoMsg::console(QStringLiteral("Assembled subnet ") + name + QStringLiteral(": template ")
                              + variant + QStringLiteral(" has no element SUB! Skipped!"));
        return 1;
    }
    for (const auto &property : *self) {
        QString key = property.first;
        const QString &value = property.second;
        // A key such as "r.default" is stored under its full name in any case. With
        // `applyDefaults` its value also goes to "r", provided the instance has no "r" yet.
        // Chopping 8 characters removes ".default". Keys without the ending overwrite the
        // instance's value unless keepsInstanceValue protects them.
        if (key.endsWith(QLatin1String(".default"))) {
            instance[key] = value;
            key.chop(8);
            if (!applyDefaults || findPtr(instance, key))
                continue;
        }
        if (!keepsInstanceValue(key))
            instance[key] = value;
    }

    // Pins.
    const QString templatePinsValue = instance.value(keyPins);
    const QStringList templatePins =
        templatePinsValue.isEmpty() ? QStringList() : templatePinsValue.split(QLatin1Char(';'));
    if (templatePins.isEmpty()) {
        if (FindingBound::admitConsole(runBound, FindingBound::SubnetSkipped))
            TarvoMsg::console(
                QStringLiteral("Problem with creating assembledsubnet: loaded pins empty! Skipped!"));
        return 1;
    }

    // Nothing below fails, so the template constraints are taken only now:
    // a failed attempt leaves none behind.
    const QString constraintFile = base + QStringLiteral(".geom.csv");
    if (const QString *constraintText = templateFile(cacheSet->constrCache, constraintFile)) {
        instance[QStringLiteral("constraints")] = constraintFile;
        if (constraints)
            Formulas::parseFormulas(true, &constraints->templateConstraints, constraintFile,
                                    *constraintText, templateSelf + QLatin1Char('|'), prefix,
                                    nullptr);
    }

    // Pins are matched by position, so a list of another length cannot be used and is built anew
    // below. An empty list is the normal case of an instance without pins yet and is not reported.
    if (pins.size() != templatePins.size()) {
        if (!pins.isEmpty() && uniquePins
            && FindingBound::admitConsole(runBound, FindingBound::SubnetPins))
            TarvoMsg::console(QStringLiteral("Assembled subnet ") + prefix
                              + QStringLiteral(": pinList sizes not consistent! reset tried!"));
        pins.clear();
    }
    if (pins.isEmpty()) {
        // For a template pin "in", an instance of the network gets "in" if that name is free and
        // otherwise a copy name such as "in_Copy1"; a nested instance under "X1|B" gets "X1|B|in".
        for (const QString &pin : templatePins)
            pins << (uniquePins ? uniqueCopyName(*network, pin) : prefix + pin);
    }
    instance[keyPins] = pins.join(QLatin1Char(';'));

    FormulaNameMap pinMap;
    // Both lists have the same length from here on, which the indexing relies on.
    for (int i = 0; i < templatePins.size(); ++i)
        pinMap[prefix + templatePins.at(i)] = pins.at(i);

    // A property whose whole value is the name of a template pin now points to the network node of
    // that pin. The instance's name is left out, as it must stay the name even when a pin is
    // called the same.
    for (auto &property : instance) {
        if (compareKeys(property.first, keyName) == 0)
            continue;
        const auto it = pinMap.find(prefix + property.second);
        if (it != pinMap.end())
            property.second = it->second;
    }

    // Placement values.
    double cx = 0;
    // The centre of the template's pins is the point that will land on the instance's position.
    // The list is not empty here, because an empty one has ended the expansion above, so the
    // division is defined.
    double cy = 0;
    for (const QString &pin : templatePins) {
        if (const element *node = findPtr(tmpl.nodes, pin)) {
            cx += node->getDouble(keyX, 0);
            cy += node->getDouble(keyY, 0);
        }
    }
    cx /= templatePins.size();
    cy /= templatePins.size();

    double xMin = 1e30, xMax = -1e30, yMin = 1e30, yMax = -1e30;
    for (const auto &entry : tmpl.nodes) {
        const double x = entry.second.getDouble(keyX, 0);
        const double y = entry.second.getDouble(keyY, 0);
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
    }
    // Without template nodes the start values remain and both extents come out as -2e30; they fail
    // the tests for a positive extent below, and the scale stays 1.
    const double tw = xMax - xMin;
    const double th = yMax - yMin;

    double w = instance.getDouble(keyWidth, 0);
    bool warnPins = false;

    if (pins.size() > 1) {
        // The first two pins fix width and rotation when both exist in the network, and they
        // override what the instance had stored. Further pins count in the mean position alone.
        if (network->getElement(pins.at(0)) && network->getElement(pins.at(1))) {
            const element *first = findPtr(*nodes, pins.at(0));
            const element *second = findPtr(*nodes, pins.at(1));
            const double x0 = first ? first->getDouble(keyX, 0) : 0;
            const double y0 = first ? first->getDouble(keyY, 0) : 0;
            const double x1 = second ? second->getDouble(keyX, 0) : 0;
            const double y1 = second ? second->getDouble(keyY, 0) : 0;

            w = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
            double turn;
            // Pins in line with an axis get an exact multiple of 90, which turnOf then handles
            // without rounding. From (0,0) to (0,5) the turn is 90, from (5,0) to (0,0) it is 180;
            // the slanted line from (0,0) to (5,5) gives 45 through atan2.
            if (std::fabs(x0 - x1) < 1e-10)
                turn = y0 > y1 ? -90 : 90;
            else if (std::fabs(y0 - y1) < 1e-10)
                turn = x0 > x1 ? 180 : 0;
            else
                turn = std::atan2(y1 - y0, x1 - x0) * 180 / M_PI;
            instance[keyWidth] = number16(w);
            instance[keyRotation] = number16(turn);

            double sumX = 0;
            double sumY = 0;
            int found = 0;
            for (const QString &pin : pins) {
                if (!network->getElement(pin))
                    continue;
                const element *node = findPtr(*nodes, pin);
                sumX += node ? node->getDouble(keyX, 0) : 0;
                sumY += node ? node->getDouble(keyY, 0) : 0;
                ++found;
            }
            if (found > 0) {
                // The mean of the pins found becomes the instance's position. It is the
                // counterpart of the template's pin centre, so the two centres coincide after the
                // placement.
                instance[keyX] = number16(sumX / found);
                instance[keyY] = number16(sumY / found);
            }
        } else {
            // Without both pins in the network there is nothing to measure, so the instance's
            // stored width, rotation and position place it, and missing pins are created with the
            // template's nodes.
            if (FindingBound::admitConsole(runBound, FindingBound::SubnetPins))
                TarvoMsg::console(QStringLiteral("pinList contains non-net nodes: ")
                                  + pins.join(QLatin1Char(';')));
            warnPins = true;
        }
    }

    // The scale takes the template's extent along x, or along y when all its
    // nodes share one x; a template without extent keeps its size.
    double scale = 1;
    if (tw > 0)
        scale = w / tw;
    else if (th > 0)
        scale = w / th;
    const double originX = instance.getDouble(keyX, 0);
    const double originY = instance.getDouble(keyY, 0);
    const double rotation = instance.getDouble(keyRotation, 0);
    double cosT;
    double sinT;
    turnOf(rotation, cosT, sinT);
    // Turns an offset from the pin centre by the rotation, then shifts it to the instance's
    // position. The offset has to be scaled already.
    auto placeX = [&](double u, double v) { return originX + u * cosT - v * sinT; };
    auto placeY = [&](double u, double v) { return originY + u * sinT + v * cosT; };

    // Formulas.
    const QString formulaFile = base + QStringLiteral(".formulas");
    const QString *formulaText = templateFile(cacheSet->formulaCache, formulaFile);
    // A formula file that does not load does not end the expansion; nodes and edges are still
    // built. The pin map is passed along, so this has to follow the building of the pins.
    if (formulas && formulaText)
        Formulas::parseFormulas(false, &formulas->templateFormulas, formulaFile, *formulaText,
                                templateSelf + QLatin1Char('|'), prefix, &pinMap);

    // Nodes of the template.
    static const QStringList renamedNodeKeys = {keyName, keyGasnode, keyDriven};
    for (const auto &entry : tmpl.nodes) {
        const QString &t = entry.first;
        const element &e = entry.second;
        const QString n = mappedName(pinMap, prefix, t);
        // A pin that the network already has belongs to the network and keeps its values and
        // position; a pin it lacks goes on and is created like the other nodes.
        if (containsText(templatePins, t) && network->getElement(n))
            continue;

        element node;
        for (const auto &property : e) {
            const QString &key = property.first;
            // The values under these keys are names inside the template and have to be translated;
            // other values are copied as they are, and size and plot settings are left behind.
            if (containsText(renamedNodeKeys, key))
                node[key] = mappedName(pinMap, prefix, property.second);
            else if (compareKeys(key, keyVisSize) != 0 && !isPlotItemKey(key))
                node[key] = property.second;
        }

        // Pins already in the network were passed over above, so a match here is a newly made pin.
        // It gets no doSave mark, while inner nodes are marked "false", since an expansion makes
        // them again from the template.
        if (containsText(pins, n)) {
            if (FindingBound::admitConsole(runBound, FindingBound::SubnetPins))
                TarvoMsg::console(QStringLiteral("This pin is new and needs saving: ") + n);
            warnPins = true;
        } else {
            node[keyDoSave] = valueFalse;
        }
        node[keyVis] = valueAuto;

        // Example: with the pin centre at x = 5, scale 2.5, rotation 90 and the instance at
        // (100,100), a node at x = 10 on the centre's y gets u = 12.5 and v = 0, and so lands at
        // (100, 112.5).
        const double u = (e.getDouble(keyX, 0) - cx) * scale;
        const double v = (e.getDouble(keyY, 0) - cy) * scale;
        node[keyX] = number16(placeX(u, v));
        node[keyY] = number16(placeY(u, v));
        node[QStringLiteral("H")] = QStringLiteral("0");

        // A node that is already there keeps its non-empty values and takes the template's where
        // it has none or an empty one. Its position is overwritten regardless, so that it follows
        // the instance when that is moved. The signal goes out for new nodes alone.
        if (element *existing = findPtr(*nodes, n)) {
            for (const auto &property : node) {
                const QString &key = property.first;
                if (skippedInMerge(key))
                    continue;
                if (compareKeys(key, keyX) == 0 || compareKeys(key, keyY) == 0) {
                    (*existing)[key] = property.second;
                } else {
                    QString *old = findPtr(*existing, key);
                    if (!old)
                        existing->emplace(key, property.second);
                    else if (old->isEmpty())
                        *old = property.second;
                }
            }
        } else {
            nodes->emplace(n, std::move(node));
            emit elementInserted(n);
        }
    }

    // Pins of an instance of the network are to be saved with it, so a mark against saving is
    // removed, also from pins that existed before. Nested instances skip this, as their pins are
    // inner nodes of the parent.
    if (uniquePins) {
        for (const QString &pin : pins)
            if (element *pinElement = network->getElement(pin))
                pinElement->erase(keyDoSave);
    }

    // Nested names, edges and nested sub-networks.
    if (QString *nested = findPtr(instance, QStringLiteral("subassemblies"))) {
        // The nested names are brought in line with the prefixed instances created below: "B1;B2"
        // in X1 becomes "X1|B1;X1|B2".
        QStringList names = nested->split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &nestedName : names)
            nestedName.prepend(prefix);
        *nested = names.join(QLatin1Char(';'));
    }

    static const QStringList renamedEdgeKeys = {keyName,
                                                keyNode1,
                                                keyNode2,
                                                QStringLiteral("entry"),
                                                QStringLiteral("exit"),
                                                QStringLiteral("drive")};
    for (const auto &entry : tmpl.edges) {
        const QString edgeName = prefix + entry.first;
        element edge;
        for (const auto &property : entry.second) {
            const QString &key = property.first;
            // Translating the end nodes is what connects the sub-network to the outside: an end at
            // the pin "in" becomes the network's node, an end at the inner node "m" becomes
            // "X1|m".
            if (containsText(renamedEdgeKeys, key))
                edge[key] = mappedName(pinMap, prefix, property.second);
            else if (!isPlotItemKey(key))
                edge[key] = property.second;
        }
        // Set after the copy, because the copied name has gone through the pin map and could have
        // become a pin's name; the edge must carry the name it is stored under.
        edge[keyName] = edgeName;
        edge[keyDoSave] = valueFalse;
        edge[keyVis] = valueAuto;

        // Unlike a node, an existing edge is replaced as a whole, so values changed on it do not
        // outlast the next expansion.
        if (element *existing = findPtr(*edges, edgeName))
            *existing = std::move(edge);
        else
            edges->emplace(edgeName, std::move(edge));
        emit elementInserted(edgeName);
    }

    // SUB itself is one entry and was found above, so a second entry is needed for nested
    // instances.
    if (tmpl.assembledSubnets.size() > 1) {
        for (const auto &entry : tmpl.assembledSubnets) {
            const QString ownName = entry.second.value(keyName);
            if (entry.first.isEmpty() || ownName.isEmpty() || ownName == templateSelf)
                continue;

            element nestedInstance;
            for (const auto &property : entry.second)
                if (!isPlotItemKey(property.first))
                    nestedInstance[property.first] = property.second;
            const QString nestedName =
                name != templateSelf ? name + QLatin1Char('|') + ownName : ownName;
            nestedInstance[keyName] = nestedName;

            const double u = scale * entry.second.getDouble(keyX, 0);
            const double v = scale * entry.second.getDouble(keyY, 0);
            nestedInstance[keyX] = number16(placeX(u, v));
            nestedInstance[keyY] = number16(placeY(u, v));
            // Width scales with the parent and turns add up: width 4 at scale 2.5 becomes 10, and
            // a turn of 90 inside a parent turned by 90 becomes 180. If the nested instance's
            // first two pins are in the network, its own expansion measures both values anew.
            nestedInstance[keyWidth] =
                QString::number(entry.second.getDouble(keyWidth, 0) * scale, 'g', 8);
            nestedInstance[keyRotation] =
                QString::number(rotation + entry.second.getDouble(keyRotation, 0), 'g', 8);
            nestedInstance[keyVis] = valueAuto;
            nestedInstance[keyDoSave] = valueFalse;

            QStringList nestedPins = entry.second.value(keyPins).split(QLatin1Char(';'));
            for (QString &pin : nestedPins)
                pin.prepend(name + QLatin1Char('|'));
            nestedInstance[keyPins] = nestedPins.join(QLatin1Char(';'));

            // The nested instance stays a local until its expansion succeeds, so a failed one does
            // not enter assembledSubnets. It is not retried with "default", and the parent carries
            // on without it.
            if (createEleOfAssembledSubnet(nestedInstance, nestedPins, applyDefaults, false) == 0) {
                (*assembledSubnets)[nestedName] = std::move(nestedInstance);
            } else {
                if (FindingBound::admitConsole(runBound, FindingBound::SubnetErased))
                    TarvoMsg::console(
                        QStringLiteral("### in createEleOfAssembledSubnet: Problem with assembled subnet ")
                        + nestedName);
            }
        }
    }

    // Formula order.
    const QString refEle = instance.value(QStringLiteral("refEle"));
    if (!refEle.isEmpty()) {
        QStringList references;
        // Items have the form key@element, and those without exactly one "@" are dropped. In
        // instance X1, "R@m;V@SUB" becomes "R@X1|m;V@X1".
        for (const QString &item : refEle.split(QLatin1Char(';'))) {
            const QStringList parts = item.split(QLatin1Char('@'));
            if (parts.size() != 2)
                continue;
            QString target;
            if (parts.at(1) == templateSelf)
                target = name;
            else
                target = mappedName(pinMap, prefix, parts.at(1));
            references << parts.at(0) + QLatin1Char('@') + target;
        }
        instance[QStringLiteral("refEle")] = references.join(QLatin1Char(';'));

        if (formulas) {
            int order = 0;
            for (const QString &reference : references) {
                const auto it = formulas->templateFormulas.find(reference);
                if (it == formulas->templateFormulas.end())
                    continue;
                // The first number is the nesting depth, counted by the bars in the reference, the
                // second its place in the list; "R@X1|m" as the first gives "s001n0000,R@X1|m".
                // Padding with zeros makes a text comparison follow the numbers, up to depth 999
                // and place 9999. References without a formula use up no number.
                it->second.orderKey = QStringLiteral("s%1n%2,")
                                          .arg(reference.count(QLatin1Char('|')), 3, 10,
                                               QLatin1Char('0'))
                                          .arg(order, 4, 10, QLatin1Char('0'))
                                      + reference;
                ++order;
            }
        }
    }

    if (warnPins && inRun)
        pinsAdded = true; // the run warns once, at its end
    else if (warnPins)
        TarvoMsg::message(TarvoMsg::MsgWarning,
                          QStringLiteral("Pin nodes have been added to net! Save manually!"));
    return 0;
}

// Returns a pointer into the cache, or null when the file did not load. `lastLoadFailed` speaks of
// the latest get, so it must be read before the cache is asked for another file. Within a run a
// failed file is not tried again; outside a run each call asks the cache anew.
template <typename T>
const T *SubAssembler::templateFile(TemplateCache<T> &cache, const QString &file)
{
    if (inRun && failedTemplateFiles.contains(file))
        return nullptr;
    const T &value = cache.get(file);
    if (!cache.lastLoadFailed)
        return &value;
    if (inRun)
        failedTemplateFiles.insert(file);
    return nullptr;
}

// Returns `name` itself if it is free, else the next free copy name: "R" leads to "R_Copy1", and
// "R_Copy3" goes on to "R_Copy4" instead of "R_Copy3_Copy1". The name is not reserved, so the
// element has to be inserted before the same name is asked for again.
QString uniqueCopyName(const NetData &model, const QString &name)
{
    static const QString copyTag = QStringLiteral("_Copy");
    QString base = name;
    qint64 counter = 0;
    const QStringList parts = name.split(copyTag, Qt::SkipEmptyParts, Qt::CaseInsensitive);
    // A name counts as a copy when text stands before the tag and a whole number after the last
    // one. "R_Copy" gives a single part and "R_Copyx" no number, so both are kept whole as the
    // base.
    if (parts.size() >= 2) {
        bool ok = false;
        const qint64 n = parts.last().toLongLong(&ok, 10);
        if (ok) {
            counter = n;
            base = parts.first();
        }
    }
    for (;;) {
        QString candidate = counter == 0 ? base : base + copyTag + QString::number(counter);
        if (candidate.startsWith(QLatin1Char('0')) || isInvalidName(candidate)) {
            qWarning() << "Name is empty or contains forbidden characters!";
            // The base is replaced as well, so if "element" is taken, the next rounds try
            // "element_Copy1" and onward and do not meet the refused name again.
            candidate = base = QStringLiteral("element");
        }
        if (!model.getElement(candidate))
            return candidate;
        ++counter;
    }
}
