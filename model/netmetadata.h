#pragma once
// The process-wide catalogue of element types and properties.
//
// NetMetaData aggregates the attribute catalogue (CSVProperties), the
// element-type registry with templates and property tables
// (NetListProperties), the value formatting (PropertyFormats) and the lists of
// node and edge quantities.  It is built once, by the first call of
// NetMetaData::instance(), and only read afterwards, except through
// setPropRange (GUI thread, never while a reader parses).  Every query only
// reads and may be called from several threads at once.

#include "csvproperties.h"
#include "netlistproperties.h"

#include <QString>
#include <QStringList>

// Display texts of property values.  Both operations return the value text
// unchanged, whatever the key.
class PropertyFormats
{
public:
    // For value-table cells and the property viewer.
    QString formatTableValue(const QString &key, const QString &value) const;
    // For plot labels, the search dock and the characteristic diagrams.
    QString formatLabelValue(const QString &key, const QString &value) const;
};

// The built-in fallback lists (model/fallbacklists.cpp), built on first use.
const QStringList &fallbackEdgeFunctions(); // 44 keys
const QStringList &fallbackNodeFunctions(); // 64 keys
const QStringList &fallbackGeomParms();     // 47 keys
const QStringList &fallbackResultParms();   // 128 keys

class NetMetaData
{
public:
    // The single catalogue.  The first call builds it from userFile("Attribute.csv");
    // concurrent first callers wait for that construction.  Destroyed at exit.
    static NetMetaData *instance();

    NetMetaData(const NetMetaData &) = delete;
    NetMetaData &operator=(const NetMetaData &) = delete;

    // Node and edge quantities.
    QStringList getNodeFunctions() const { return nodeFunctions; }
    QStringList getEdgeFunctions() const { return edgeFunctions; }
    bool isNodeFunction(const QString &key) const { return nodeFunctions.contains(key, Qt::CaseInsensitive); }
    bool isEdgeFunction(const QString &key) const { return edgeFunctions.contains(key, Qt::CaseInsensitive); }

    // Element-type registry.
    QStringList getElementTypes() const { return netListProps.getElementTypes(); }
    QString getTypeLongName(const QString &shortName) const { return netListProps.getTypeLongName(shortName); }
    bool isNodeType(const QString &shortName) const { return netListProps.isNodeType(shortName); }
    bool isEdgeType(const QString &shortName) const { return netListProps.isEdgeType(shortName); }
    bool isBoxType(const QString &shortName) const { return netListProps.isBoxType(shortName); }
    bool isSubassemblyType(const QString &shortName) const { return netListProps.isSubassemblyType(shortName); }

    // Attribute catalogue.
    QStringList getGeomParms() const { return csvProps.getGeomParms(); }
    QStringList getScenParms() const { return csvProps.getScenParms(); }
    QStringList getResultParms() const { return csvProps.getResultParms(); }
    QStringList getGasParms() const { return csvProps.getGasParms(); }
    QStringList getVisParms() const { return csvProps.getVisParms(); }
    bool isGeomParm(const QString &name) const { return csvProps.isGeomParm(name); }
    bool isScenParm(const QString &name) const { return csvProps.isScenParm(name); }
    bool isResultParm(const QString &name) const { return csvProps.isResultParm(name); }
    bool isVisParm(const QString &name) const { return csvProps.isVisParm(name); }
    QString getField(const QString &name, CSVProperties::COLUMN col) const { return csvProps.getField(name, col); }
    QStringList getPropsOfType(const QString &type) const { return csvProps.getPropsOfType(type); }

    // True when the type's template has the property, else what the attribute
    // catalogue says about the property and the type.
    bool isPropertyOfType(const QString &type, const QString &prop) const;

    // Property tables.
    QString getPropLongName(const QString &key) const { return netListProps.getPropLongName(key); }
    QString getPropShortName(const QString &longName) const { return netListProps.getPropShortName(longName); }
    // Long name -> key, ordered by long name without regard to case.
    const NetListProperties::NameMap &getPropLongNameMap() const { return netListProps.propShortNames; }
    QStringList getAllowedValues(const QString &prop, const QString &typeShortName) const
    {
        return netListProps.getAllowedValues(prop, typeShortName);
    }
    QString getDefaultValue(const QString &prop) const { return netListProps.getDefaultValue(prop); }

    // The one writer after construction (GUI thread only).
    void setPropRange(const QString &prop, const QString &min, const QString &def, const QString &max)
    {
        netListProps.setPropRange(prop, min, def, max);
    }

private:
    explicit NetMetaData(const QString &attributeFile);

    void initNodeEdgeFunctions();
    void addFallbackParms();
    // Steps of the construction that the property classification fills in.
    void readFavoritesStep();
    void readScenPropsStep();

    CSVProperties csvProps;
    NetListProperties netListProps;

public:
    const PropertyFormats propertyFormats;

private:
    QStringList nodeFunctions;
    QStringList edgeFunctions;

public:
    // Read-only views of the registry maps (short -> long and long -> short).
    const NetListProperties::NameMap &nodeTypes;
    const NetListProperties::NameMap &nodeTypesByLong;
    const NetListProperties::NameMap &edgeTypes;
    const NetListProperties::NameMap &edgeTypesByLong;
    const NetListProperties::NameMap &boxTypes;
    const NetListProperties::NameMap &boxTypesByLong;
    const NetListProperties::NameMap &subassemblyTypes;
    const NetListProperties::NameMap &subassemblyTypesByLong;
};
