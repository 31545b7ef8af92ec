#pragma once
// Reader of the network files of one opening: the topology (geometry file),
// the scenario values, fixes, gas percentages and results, and a gas file,
// in their text flavour or (jsonMode) their JSON-lines flavour.  The reader
// only reads; it never writes a file.
//
// Threads: the reader is used on one thread (the GUI thread).  The
// scenario-like files and the topology are parsed by a team of two workers
// that only read the model; the parsed lines are then applied in file order,
// each element by one worker (see parallellines.h).  All messages are written
// by the calling thread.

#include "model/element.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <map>
#include <utility>
#include <vector>

class NetData;
class QIODevice;
class QTextStream;

// Gas sets by name (names compare without regard to case).
using GasTable = std::map<QString, element, CaseInsensitiveLess>;

class TarvoReader : public QObject
{
    Q_OBJECT
public:
    // A reader that fills `model` (not owned; must outlive the reader) and,
    // when given, `gasTable`.  `unusedContainer` and the flags `unused1`,
    // `unused2` and `unused4` are accepted and never read.
    TarvoReader(NetData *model, GasTable *gasTable, elements *unusedContainer = nullptr,
                bool unused1 = true, bool unused2 = false, bool jsonMode = false,
                bool unused4 = true);
    ~TarvoReader() override;

    bool jsonMode() const { return m_jsonMode; }

    // Lines of one file that the reader could not use (no element of a known
    // type in a topology line; no valid JSON; no element of that name for
    // the values of a scenario-like line; bytes that do not decode).  Blank
    // lines, comments and the braces of a JSON-lines file are not counted.
    // Beside them, what the user should know of the file's other lines.
    struct UnusableLines
    {
        QString file;
        qint64 lines = 0;
        qint64 replaced = 0;       // topology lines whose element replaced one of the same name
        qint64 twoNames = 0;       // topology lines naming their element twice (the last name holds)
        qint64 fields = 0;         // key=value fields ignored for a second "=" outside parentheses
        qint64 firstUndecodable = 0; // first line not valid in the file's encoding; 0: none
        bool latin1 = false;       // the file, not being UTF-8, was read as Latin-1
        qint64 refusedValues = 0;  // values of a settings file refused unread (services/inivalues.h)
        QStringList refusedValueNotes; // the first of them, "KEY at line N (what it is)"
    };
    // Every file read so far with something of the above to tell, in the
    // order first read; a file read twice adds up.
    const std::vector<UnusableLines> &unusableLines() const { return m_unusable; }
    // The unusable lines counted for `file` (0 when none).
    qint64 unusableLinesOf(const QString &file) const;

    // Geometry, then scenario with its companion files.  Returns 0 when the
    // geometry file cannot be opened (nothing read), else 1.
    int readTopoAndScen(const QString &geomPath, const QString &scenPath, const QString &gasPath);

    // Reads a geometry file from an open device and closes it.  Types and
    // keys are kept when the case-insensitive pattern is found in them; an
    // empty pattern keeps everything.
    void readGeom(QIODevice *device, const QString &incTypes, const QString &incProps);

    // Scenario file, the signal, gas file, fixes, gas percentages, results.
    // Always 1.
    int readScen(const QString &scenPath, const QString &gasPath);

    // One scenario-like file: 1 read, 0 not readable.
    int readScenariofileByPath(const QString &path);
    // One scenario-like file from a stream; always 1.
    int readScenariofile(QTextStream *stream);

    // Gas file into the gas table (emptied first): -1 without gas table, else 0.
    int readGas(QIODevice *device);

    // An empty value of `key` is stored for an element of `type`.
    static bool isScenarioProperty(const QString &type, const QString &key);

    // Companion files of a scenario file: the absolute directory of the
    // scenario file, "/", its complete base name and `suffix` (".fix",
    // ".gaspar", ".res", ".scen.cfg.jsn").
    static QString companionPath(const QString &scenPath, const QString &suffix);
    // The result file of the sub-networks: the scenario file's directory as
    // given, "/", its name up to the first dot and ".res.sub".
    static QString resultSubPath(const QString &scenPath);

    // JSON-lines flavour.
    int readTopoAndScenJsn(const QString &geomPath, const QString &scenPath, const QString &gasPath);
    void readGeomJsn(QIODevice *device, const QString &incTypes, const QString &incProps);
    int readScenarioJsn(const QString &scenPath, const QString &gasPath);
    int readScenariofileJsnByPath(const QString &path);
    int readScenariofileJsn(QTextStream *stream);
    int readGasJsn(QIODevice *device);
    int readGasParamsJsn(const QString &path);

signals:
    void readGlobalParameters(QString path);

private:
    void countUnusable(const QString &file, qint64 lines);
    void countIgnoredFields(const QString &file, qint64 fields);
    // Topology lines that replaced an element of the same name, and that
    // named their element twice.
    void countReplacements(const QString &file, qint64 replaced, qint64 twoNames);
    // The entry of `file` in the list, added when missing.
    UnusableLines &notesOf(const QString &file);
    // Tells how a file that did not decode cleanly was read, and keeps it
    // for the warning after the opening.
    void noteDecoding(const QString &file, qint64 firstUndecodable, bool latin1, const QString &encoding);

    NetData *m_model;
    GasTable *m_gasTable;
    bool m_jsonMode;
    std::vector<UnusableLines> m_unusable;
};

// Trims white space at both ends, then removes a leading and a trailing
// double or single quote, each end on its own.  The result is not trimmed
// again.
void stripQuotes(QString &text);
QStringView stripQuotes(QStringView text);

// Adds the property to the element.  A key the element holds already (in any
// letter case) throws element_insert_exception and changes nothing.
void insertUniqueProperty(element &ele, const QString &key, const QString &value);
void insertUniqueProperty(element &ele, const std::pair<QString, QString> &keyValue);

// Splits a key=value field at its one "=" outside parentheses ("(" opens a
// protected stretch, the next ")" closes it, no nesting).  False when the
// field holds no such "=" or more than one (see hasSecondEquals).  `keyProtectedEq` tells whether
// the key holds an "=" inside parentheses (which the readers store as ",").
bool splitPropertyField(QStringView field, QStringView &key, QStringView &value,
                        bool &keyProtectedEq);

// Whether a field holds a second "=" outside parentheses (note=a=b,
// c4=<img src=x.png>): the readers ignore such a field and tell it.
bool hasSecondEquals(QStringView field);
