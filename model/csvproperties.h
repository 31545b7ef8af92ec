#pragma once

#include <QString>
#include <QStringList>

#include <map>

// The attribute catalogue: reads the semicolon-separated attribute table
// ("Attribute.csv") and classifies its rows into geometry, scenario, result,
// gas-parameter and visualisation properties and into per-type property lists.
// Built once while the metadata catalogue is constructed, read-only afterwards.
class CSVProperties
{
public:
    // Field indices of a row, counted after the attribute name.
    enum COLUMN {
        USAGE = 0,        // element types the property applies to
        KIND = 1,         // "number", "string" or "ID"
        DESCRIPTION = 2,
        REQUIRED = 3,     // "yes" / "no"
        DEFAULTVALUE = 4,
        UNIT = 5,
        NATIVE = 6,       // "ja" / "nein"
        GEOM = 7,         // geometry flag
        SCEN = 8,         // scenario flag
        RESULT = 9,       // result flag
        RELEASE = 10,
        CHANGENOTE = 11,
        GEOM_JSN = 12,    // stands in ".geom.jsn"
        SCEN_JSN = 13,    // ".scen.jsn"
        SCENCFG_JSN = 14, // ".scen.cfg.jsn"
        GASPAR_JSN = 15,  // ".gaspar.jsn": gas-percentage file
        RES_JSN = 16,     // ".res.jsn"
        RESSUB_JSN = 17,  // ".res.sub.jsn"
        DB_GEOM = 18,
        DB_SCEN = 19,
        DB_SCENCFG = 20,
        DB_GASPAR = 21,
        DB_RES = 22,
        DB_RESSUB = 23,
        DB_FIELD = 24,
        UNUSED = 25,
        DB_ADD = 26,
        REMARK = 27,
        COLUMN_COUNT = 28
    };

    // Reads and classifies the table at path; a file that cannot be opened is
    // logged and leaves the catalogue empty. Throws nothing.
    explicit CSVProperties(const QString &path);

    // The field of the named row at index col; empty when the table has no
    // such row or the row is shorter.
    QString getField(const QString &name, COLUMN col) const;

    QStringList getPropsOfType(const QString &type) const;
    bool isPropOfType(const QString &type, const QString &name) const;

    bool isGeomParm(const QString &name) const { return sortedContains(geomParms, name); }
    bool isScenParm(const QString &name) const { return sortedContains(scenParms, name); }
    bool isResultParm(const QString &name) const { return sortedContains(resultParms, name); }
    bool isVisParm(const QString &name) const { return sortedContains(visParms, name); }

    QStringList getGeomParms() const { return geomParms; }
    QStringList getScenParms() const { return scenParms; }
    QStringList getResultParms() const { return resultParms; }
    QStringList getGasParms() const { return gasParms; }
    QStringList getVisParms() const { return visParms; }

    void addGeomParms(const QStringList &names);
    void addResultParms(const QStringList &names);

    // The name of the file actually read; empty when none could be opened.
    QString getSource() const { return source; }
    // Number of distinct rows read.
    int rowCount() const { return int(rows.size()); }

    // The type keys a usage expression gives, in order (may repeat).
    static QStringList evaluateUsage(const QString &expression);

    // Sorting and bisection without regard to case.
    static void sortNoCase(QStringList &list);
    static bool sortedContains(const QStringList &sorted, const QString &name);

    struct NoCaseLess {
        bool operator()(const QString &a, const QString &b) const
        {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        }
    };

private:
    void readFile(const QString &path);
    void classify();

    QString source;
    QStringList allParms;
    QStringList geomParms;
    QStringList scenParms;
    QStringList resultParms;
    QStringList gasParms;
    QStringList visParms;
    std::map<QString, QStringList, NoCaseLess> rows;
    std::map<QString, QStringList, NoCaseLess> propsByType;
};
