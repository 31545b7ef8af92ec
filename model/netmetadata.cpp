/*
 * Creates the single catalogue of element types and properties. The attribute table and the type
 * registry are built as members; the constructor body then fills in the property settings, the
 * node and edge quantity lists, the missing fallback parameters and the user's favourite and
 * scenario lists. Those last two go into maps outside the object, which the property
 * classification reads. A query about a property of a type asks the registry first and then the
 * attribute table.
 */
#include "netmetadata.h"

#include "propclass.h"
#include "services/tarvoenv.h"

#include <QDebug>
#include <QElapsedTimer>

QString PropertyFormats::formatTableValue(const QString &key, const QString &value) const
{
    Q_UNUSED(key)
    return value;
}

QString PropertyFormats::formatLabelValue(const QString &key, const QString &value) const
{
    Q_UNUSED(key)
    return value;
}

// Nothing that runs during the construction may call instance() again, because re-entering the
// initialisation of a local static is undefined behaviour.
NetMetaData *NetMetaData::instance()
{
    // Built on the first caller's thread; concurrent first callers wait.
    static NetMetaData catalogue(userFile(QStringLiteral("Attribute.csv")));
    return &catalogue;
}

// The reference members are bound to maps inside netListProps, which is declared before them and
// so already exists; a copied object would still refer to the maps of its source.
NetMetaData::NetMetaData(const QString &attributeFile)
    : csvProps(attributeFile),
      netListProps(),
      propertyFormats(),
      nodeTypes(netListProps.nodeTypes),
      nodeTypesByLong(netListProps.nodeTypesByLong),
      edgeTypes(netListProps.edgeTypes),
      edgeTypesByLong(netListProps.edgeTypesByLong),
      boxTypes(netListProps.boxTypes),
      boxTypesByLong(netListProps.boxTypesByLong),
      subassemblyTypes(netListProps.subassemblyTypes),
      subassemblyTypesByLong(netListProps.subassemblyTypesByLong)
{
    // The time covers the body only, since the members are constructed before it starts.
    QElapsedTimer timer;
    timer.start();

    netListProps.initUserPropMaps();
    initNodeEdgeFunctions();
    addFallbackParms();
    readFavoritesStep();
    readScenPropsStep();

    qDebug() << QStringLiteral("NetMetaData: init in %1s")
                    .arg(QString::number(timer.elapsed() / 1000.0, 'g', 6));
}

// For example, fallback keys "a", "b" where only "b" has a long name give the list "b", "a"; the
// spelling of "b" then comes from the long-name table and that of "a" from the fallback list.
void NetMetaData::initNodeEdgeFunctions()
{
    qDebug() << "using hardcoded values for nodeFunctions and edgeFunctions";

    const QStringList &nodeFallbacks = fallbackNodeFunctions();
    const QStringList &edgeFallbacks = fallbackEdgeFunctions();

    // Keys with a long name first, in the order of the long names.
    for (const auto &entry : netListProps.propShortNames) {
        const QString &key = entry.second;
        if (nodeFallbacks.contains(key, Qt::CaseInsensitive))
            nodeFunctions.append(key);
        if (edgeFallbacks.contains(key, Qt::CaseInsensitive))
            edgeFunctions.append(key);
    }

    // Then every fallback key still missing, in fallback order.
    for (const QString &key : nodeFallbacks) {
        if (!nodeFunctions.contains(key, Qt::CaseInsensitive)) {
            qWarning() << "WARNING: fallback nodeFunc" << key << "is missing an internal LongName!";
            nodeFunctions.append(key);
        }
    }
    for (const QString &key : edgeFallbacks) {
        if (!edgeFunctions.contains(key, Qt::CaseInsensitive)) {
            qWarning() << "WARNING: fallback edgeFunc" << key << "is missing an internal LongName!";
            edgeFunctions.append(key);
        }
    }
}

void NetMetaData::addFallbackParms()
{
    // Every test of a step sees the list as it was before the step.
    QStringList missingResults;
    for (const QString &key : fallbackResultParms()) {
        if (!csvProps.isResultParm(key)) {
            qDebug() << "INFO: adding missing result parameter" << key << "from Fallbacks";
            missingResults.append(key);
        }
    }
    csvProps.addResultParms(missingResults);

    QStringList missingGeom;
    for (const QString &key : fallbackGeomParms()) {
        if (!csvProps.isGeomParm(key)) {
            qDebug() << "INFO: adding missing geom parameter" << key << "from Fallbacks";
            missingGeom.append(key);
        }
    }
    csvProps.addGeomParms(missingGeom);
}

void NetMetaData::readFavoritesStep()
{
    // The user's favourite properties ("favorites.txt").
    readFavorites();
}

void NetMetaData::readScenPropsStep()
{
    // The user's scenario properties ("scenprops.txt").
    readScenProps();
}

bool NetMetaData::isPropertyOfType(const QString &type, const QString &prop) const
{
    // A type without a template fails the first test, so the attribute table alone decides for it.
    return netListProps.hasTemplateProp(type, prop) || csvProps.isPropOfType(type, prop);
}
