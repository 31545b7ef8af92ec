#pragma once
// Role: the formula engine and the constraint records of one network view.
//
// A formula line of a formula file (or of a sub-network template) becomes a
// FormulaRecord in `Formulas`; a constraint line becomes one in
// `Constraints`.  Both keep file records and template records apart so that
// the data side of a view can empty them independently.
//
// GUI thread only.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <map>
#include <set>

class NetData;

// One formula or constraint line.  A formula line fills the first five
// fields, a constraint line all seven.
struct FormulaRecord
{
    QString category;
    QString elementName;
    QString propertyName;
    QString expression;
    QString orderKey;
    QString constraintArg1;
    QString constraintArg2;
};

// Orders keys with QString::compare without regard to case: keys that
// differ only in letter case are one entry.
struct FormulaKeyLess
{
    bool operator()(const QString &a, const QString &b) const
    {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    }
};

// Records by key (see the file reading for how a key is made).
using FormulaMap = std::map<QString, FormulaRecord, FormulaKeyLess>;
// Element-name map of a template instantiation (template name -> name in
// the network), keys compared without regard to case.
using FormulaNameMap = std::map<QString, QString, FormulaKeyLess>;
// Normalised reference -> keys (small letters) of the formulas reading it.
using FormulaDependencies = std::map<QString, std::set<QString>>;

class Formulas : public QObject
{
    Q_OBJECT
public:
    // Empty maps and paths, no dependencies, scannedFormulaCount 0.
    explicit Formulas(NetData *netData);
    ~Formulas() override;

    Formulas(const Formulas &) = delete;
    Formulas &operator=(const Formulas &) = delete;

    // --- Files --------------------------------------------------------

    // Reads a formula (constraintMode false) or constraint (true) file into
    // `target`.  Returns 0 when the whole file was read, 1 when it could not
    // be opened (reported as a console line), 2 when a faulty line stopped
    // the reading (records before it stay in the map).
    static int readFormulasFile(bool constraintMode, FormulaMap *target, const QString &filePath,
                                const QString &namePrefixToReplace, const QString &replacingPrefix,
                                const FormulaNameMap *nameMap);

    // The work of readFormulasFile on a file's text; `fileName` only names
    // the file in messages.  0 at the end of the text, 2 after a faulty line.
    static int parseFormulas(bool constraintMode, FormulaMap *target, const QString &fileName,
                             const QString &text, const QString &namePrefixToReplace,
                             const QString &replacingPrefix, const FormulaNameMap *nameMap);
    // The same on bytes, decoded as a text stream decodes them.
    static int parseFormulas(bool constraintMode, FormulaMap *target, const QString &fileName,
                             const QByteArray &bytes, const QString &namePrefixToReplace,
                             const QString &replacingPrefix, const FormulaNameMap *nameMap);

    // The record under `key` in templateFormulas, else in fileFormulas, else
    // null.
    FormulaRecord *findFormula(const QString &key);

    // Element names inside expressions: operator characters <-> entities.
    static void encodeOperators(QString &text);
    static void decodeOperators(QString &text);

    // --- Application and dependencies ----------------------------------

    // Applies the formulas of `category` ("all" for every category; else a
    // regular expression matched against the whole category).  With
    // `references` non-empty only the formulas depending on them.
    void applyFormulas(const QString &category, bool bothMaps, bool noSignal,
                       const QStringList &references);

    // Keys (small letters) of the formulas that depend on the references.
    QStringList collectDependentFormulas(const QStringList &references);

    // Rebuilds `dependencies` from both maps.
    void scanDependencies();

    // Scans, searches dependency cycles and reports them.
    void checkCycles();

    // Empties `dependencies`; scannedFormulaCount stays.
    void clearDependencies();

    // Formulas of the workspace formula file and of the topology's file.
    FormulaMap fileFormulas;
    // Formulas of the sub-network templates (filled by SubAssembler).
    FormulaMap templateFormulas;
    // The topology's formula file, set whether or not it exists.
    QString topologyFormulaFile;
    // The workspace formula file.
    QString workspaceFormulaFile;
    // The view's model; not owned.
    NetData *netData;
    FormulaDependencies dependencies;
    // Formulas in both maps at the last dependency scan.
    quint64 scannedFormulaCount = 0;

signals:
    // After a run that selected formulas; true when a formula of a
    // geometry-like category was applied.
    void subnetUpdateRequest(bool full);
};

class Constraints
{
public:
    Constraints();
    ~Constraints();

    // Constraint lines of the scenario's constraint file.
    FormulaMap fileConstraints;
    // Constraint lines of the sub-network templates (filled by SubAssembler).
    FormulaMap templateConstraints;
    // The scenario's constraint file, set whether or not it exists.
    QString constraintFile;
};
