#pragma once
// Element-type registry, element templates and per-property tables (long
// names, defaults, minima, maxima or allowed values) of the catalogue.

#include "element.h"

#include <QString>
#include <QStringList>

#include <map>

class NetListProperties
{
public:
    // Text to text, keys compared without regard to case.
    using NameMap = std::map<QString, QString, CaseInsensitiveLess>;
    // Type short name (without regard to case) -> keys of its template.
    using TemplatePropMap = std::map<QString, QStringList, CaseInsensitiveLess>;

    // Built-in templates, type registry, the user's template and custom type
    // files, long names, template property lists.  The property settings are
    // filled afterwards by initUserPropMaps().
    NetListProperties();

    // Short names of the node / edge types, in map order.
    QStringList getNodeTypes() const;
    QStringList getEdgeTypes() const;
    // Short names of the types that have a template.
    QStringList getElementTypes() const;

    // Long name of a type short name; an empty text and a critical log line
    // when no kind holds the name.
    QString getTypeLongName(const QString &shortName) const;

    bool isNodeType(const QString &shortName) const;
    bool isEdgeType(const QString &shortName) const;
    bool isBoxType(const QString &shortName) const;
    bool isSubassemblyType(const QString &shortName) const;

    // Allowed values of a property for an element type, from its max/allowed
    // rule; empty when the property has no list of allowed values.
    QStringList getAllowedValues(QString propName, const QString &typeShortName) const;
    // Default value text of a property, or an empty text.
    QString getDefaultValue(QString propName) const;
    // Whether the type's template has the property.
    bool hasTemplateProp(const QString &typeShortName, const QString &propName) const;

    // Long name to show for a property key (the key itself when unknown;
    // "transient " in front for a ".transient" key).
    QString getPropLongName(const QString &key) const;
    // Property key of a long name, or the argument unchanged.
    QString getPropShortName(const QString &longName) const;

    // Empties and refills the built-in minima, defaults and maxima.
    void initUserPropMaps();
    // Replaces one property's minimum and maximum (trimmed) and default.
    void setPropRange(const QString &key, const QString &min, const QString &def,
                      const QString &max);

    // Members, read directly by the catalogue.
    elements templates;
    NameMap nodeTypes;
    NameMap nodeTypesByLong;
    NameMap edgeTypes;
    NameMap edgeTypesByLong;
    NameMap boxTypes;
    NameMap boxTypesByLong;
    NameMap subassemblyTypes;
    NameMap subassemblyTypesByLong;
    NameMap propShortNames;
    NameMap propLongNames;
    NameMap propDefaults;
    NameMap propMinima;
    NameMap propMaxima;
    QStringList elementTypes;
    TemplatePropMap templateProps;

private:
    void initTemplates();
    void initTypeNames();
    // The user's element templates file and custom element types file.
    void readUserFiles();
    void initLongNames();
    void initTemplateProps();
};
