#pragma once
// Characteristic data of one compressor (with the drive that drives it) or of
// one drive: what the characteristic database holds for it, the
// least-squares fits made from that, and the evaluators the diagrams call.
//
// The constructor fills the record completely; afterwards it is only read.
// Readers and fits report success as 0 and failure as another code; the
// constructor turns their results into the two availability flags.
//
// Thread safety: built on one thread; afterwards every evaluator only reads
// the record and may run on any thread.  Their warnings reach the user only
// on the GUI thread, at most once per record and text; on any other thread
// an evaluator reports nothing.

#include <QString>
#include <QStringList>

#include <array>
#include <set>
#include <vector>

class element;
class NetData;

class TarvoCharactData
{
public:
    // Database path, source tag ("txtTARVO"), the element whose
    // characteristics are wanted and the model that holds it.  Reads the
    // element's "cchar", "echar", "model", "driven", "name" and "type" and the
    // model's edges; changes neither.
    TarvoCharactData(const QString &dataFile, const QString &sourceTag, const element &ele,
                     const NetData &net);
    ~TarvoCharactData();
    TarvoCharactData(const TarvoCharactData &) = delete;
    TarvoCharactData &operator=(const TarvoCharactData &) = delete;

    // The names of the characteristics the record of `ele` looks up, as
    // construction steps 1 to 3 make them: `cchar` (for a drive element its
    // drive characteristic) and `echar`, both "T-GEN-"/"P-GEN-" names for a
    // generic model.
    struct Names
    {
        QString cchar;
        QString echar;
        bool driveElement = false;
        bool operator==(const Names &o) const { return cchar == o.cchar && echar == o.echar; }
    };
    static Names characteristicNames(const element &ele, const NetData &net);

    // The file of the generic models beside `dataFile`: its directory as
    // written ("." for a bare name) without a final "..", then
    // "/generic_daten.txt".  Nothing is resolved.
    static QString genericFilePath(const QString &dataFile);

    // --- readers of the characteristic database -----------------------------
    // Each looks up the name stored in the record (`cchar` for T and K,
    // `echar` for drives).

    // T section: 0 found (also when incomplete), 1 no such file, 99 not found.
    int readTurboCompressor(const QString &path);
    // K section: 0 found, 1 no such file, 99 not found.
    int readPistonCompressor(const QString &path);
    // Drive section P, M, E or S: 0 found with correct rows, else 1.
    int readDrive(const QString &path);
    // The line with everything from its first "!" on removed, trimmed, inner
    // white space runs made one blank.
    static QString stripComment(const QString &line);

    // --- fits -----------------------------------------------------------------
    // Head and efficiency polynomials of a T map; 0 or a failure code.
    int interpolateCompressor();
    // Head and flow ranges over the map's entries and surge points.
    void findHeadRange();
    void findFlowRange();
    // 0 when at least three surge pairs are complete, else 1.
    int checkSurgeLine();
    // Drive value lists, ranges and polynomials; 0 or a failure code.
    int interpolateDrive();

    // --- evaluators -----------------------------------------------------------
    // Head [kJ/kg] and efficiency of a fitted T map at speed n [1/min] and
    // volumetric flow Q [m^3/s].
    double getHad(double n, double Q) const;
    double getEff(double n, double Q) const;
    // Drive power [MW] at speed n [1/min] and ambient temperature T [degree
    // Celsius]; 1e30 when no drive is available.
    double getDrivePow(double n, double T) const;
    // Power [MW] of an S drive with flag "A" for a steam consumption [kW];
    // 1e30 otherwise.
    double getDrivePow_fromCons(double cons) const;
    // Consumption [kW] for a drive power [kW]; 0 when no drive is available.
    double getDriveCons(double pow) const;
    // Smallest and largest drive power [MW].
    void getDrivePowRange(double &min, double &max) const;

    // --- general --------------------------------------------------------------
    bool compAvailable = false;
    bool driveAvailable = false;
    QString dataFile;
    QString sourceTag;
    QString cchar;
    QString echar;
    QString compType;
    QString outDir;
    QString infoText;
    // Why the part of the element's own kind is not available: the section,
    // the file and line where known, and what is wrong; for an element
    // without a characteristic name, that it names none.  Empty when it is
    // available.  The constructor shows no message for it: whoever reports
    // that the record cannot be shown tells it, once.
    QString reason;
    // Why the drive of an available compressor is not available, in the
    // words of `reason`; empty otherwise.  It is among the notes too.
    QString driveReason;
    // Doubtful points of the tables that did not stop the fits (rows padded
    // with 0, rows beyond the 100th, tables that do not determine their
    // fit, a compressor's drive that could not be read), each naming its
    // section.  Shown together as one warning at the end of construction.
    // A refused record has none.
    QStringList notes;
    // How well each fit's points pin it: the condition number of its basis
    // over its points with every variable shifted to the middle of its range
    // and scaled by half of it (columns scaled to unit length); 0 when the
    // fit was not made.  A determined fit above conditionBound gets a note,
    // as does a map fit that draws an efficiency outside (0, 1] or a head
    // below 0 on a measured speed line.
    double effCondition = 0;
    double headCondition = 0;
    double powCondition = 0;
    double consCondition = 0;
    static const double conditionBound;

    // --- compressor (T and K) -------------------------------------------------
    double revmin = 0;
    double revmax = 0;
    double eff = 0;
    double vol = 0;
    double rr = 0;
    double torque = 0;
    double ratmax = 0;
    int numOfRev = 0;
    int numOfEff = 0;
    std::vector<double> revs;
    std::vector<double> surgeHeads;
    std::vector<double> surgeFlows;
    std::vector<double> effs;
    // numOfEff rows of numOfRev values each.
    std::vector<std::vector<double>> heads;
    std::vector<std::vector<double>> flows;
    int nExp = 0;
    int nDummyEntries = 0;
    double headMin = 0;
    double headMax = 0;
    double flowMin = 0;
    double flowMax = 0;
    std::array<double, 9> headCoef{};
    std::array<double, 9> effCoef{};

    // --- drive ----------------------------------------------------------------
    QString driveType;
    QString driveTypeOrig;
    QString driveFlag;
    double Fcmin = 0;
    double Fcstart = 0;
    std::vector<std::vector<double>> driveRows;
    std::array<double, 9> powCoef{};
    std::array<double, 3> consCoef{};
    double powMin = 0;
    double powMax = 0;
    double consMin = 0;
    double consMax = 0;
    double rpmMin = 0;
    double rpmMax = 0;
    int numOfPow = 0;
    std::vector<double> powValues;
    std::vector<double> consValues;
    int numOfRpm = 0;
    std::vector<double> rpmValues;
    int numOfTemp = 0;
    std::vector<double> tempValues;

private:
    void build(const QString &dataFile, const QString &sourceTag, const element &ele, const NetData &net);
    // The drive section from the data file, else from the generic file;
    // true when one of them gave it.  A section refused in the data file
    // leaves its reason, or a note when the generic file's is used.
    bool readDriveOrGeneric(const QString &genericFile);
    // Adds the note that a fit's table leaves `columns - rank` directions
    // open; `detail` says why when it is known.
    void noteUndetermined(const QString &section, const QString &fit, int rank, int columns,
                          const QString &detail);
    // Adds the note that a fit of full rank is barely determined by its
    // table when `condition` exceeds conditionBound.
    void noteBarelyDetermined(const QString &section, const QString &fit, double condition);
    // Adds the note that a fit of full rank is barely determined by its
    // table, `detail` saying what shows it.
    void noteBarelyDetermined(const QString &section, const QString &detail);
    // What a fitted T map draws that cannot be on the speed lines the table
    // measured, between the first and the last point of each: the worst
    // efficiency outside (0, 1] (`efficiency`) or head below 0, with its
    // place; an empty text when there is none.
    QString turboDrawnProblem(bool efficiency) const;
    // The first reason wins: the data file's problem is not hidden by the
    // generic file's.
    void setReason(const QString &text);
    // The record is refused for `why` (unless an earlier reason stands):
    // its notes go with it.
    void refuse(const QString &why);
    // "Could not find <what>: <name>" and the files that were read for it.
    QString missingText(const char *what, const QString &name, const QString &genericFile) const;
    // A refusal of the T map last read, given as "<section>, file <path>"
    // and the rest, with the first line of the map that did not read as
    // written named first when it comes no later than the refusal's line.
    QString withFirstReadProblem(const QString &why) const;
    // Speeds of a T map must increase; an empty text when they do.
    QString turboAxesProblem() const;
    // What makes a T map unfit to be fitted before any fit is tried: speeds
    // that do not increase, an efficiency outside (0, 1]; an empty text when
    // there is nothing.
    QString turboTableProblem() const;
    // A map of one or two speeds can never be drawn: said so, whichever fit
    // or check failed first; an empty text for three speeds or more.
    QString turboSpeedProblem() const;
    // The surge check failed: what the map has.
    QString turboSurgeProblem() const;
    // What a failed fit code means for the user.
    QString turboFitProblem(int code) const;
    QString driveFitProblem(int code) const;

    // File of the T map last read, and the line numbers (from 1) of its speed
    // line and efficiency rows.
    QString m_tablePath;
    long m_speedLine = 0;
    std::vector<long> m_rowLines;
    // The first line of the T map last read that did not read as written
    // ("line 186: 3 values expected, 1 given"); empty when there is none.
    // A refusal of the map names it first: it is often the cause.
    QString m_firstReadProblem;
    // The lines of a section's own form after the "/" that closed it, up to
    // the first line of another form (the next header, a text): meant for
    // the section, not read.  `heads` names the first of them when they are
    // lines of the head of a T map ("the speed line", "the surge line");
    // the others are rows.
    struct LinesAfterClose
    {
        std::vector<long> lines;
        QStringList heads;
        bool empty() const { return lines.empty(); }
    };
    // How the T or K section last read ended at a "/" standing as a word of
    // its own: the line of that "/" (0: the section ended otherwise),
    // whether values stood before it on its line and were read, the lines
    // of the section's form after it, and, when it closed the section
    // before the values it needs, where ("before its surge line", "after 3
    // of its 7 values"): such a section is refused; and when words before
    // the "/" that looked like a row were not read, the word that is no
    // number ("4,25 is not a number (decimal comma?)").
    struct SectionClose
    {
        long line = 0;
        bool afterValues = false;
        LinesAfterClose strayLines;
        QString before;
        QString wordsNotRead;
    };
    SectionClose m_close;
    // The section ended by a "/" that cut it short or left rows after it,
    // told at the end of a refusal of the T or K section: the "/" line and
    // the rows not read; empty otherwise.
    QString closeSuffix() const;
    // False, with the record refused, when the T or K section last read was
    // closed by a "/" before the values it needs; `tableHead` is the
    // "<section>, file <path>, " pattern, `what` "map" or "section".
    bool closedBeforeValues(const QString &tableHead, const char *what);
    // A "/" after words that make no row closed the section at `line`: the
    // words are not read, and the log says so; when they may have been meant
    // as a row (two or more, a number first), a note names the word that is
    // no number, and what is wrong with it is returned; else an empty text.
    QString noteWordsNotRead(const QString &section, const QString &path, long line, const QStringList &words);
    // A note for the rows after the "/" that closed a section that is shown.
    void noteRowsAfterClose(const QString &section, const QString &path, long line,
                            const LinesAfterClose &rows);
    // The first token of the T or K section last read that is not a whole
    // finite decimal number, with its line ("line 12: 6,61 is not a number
    // (decimal comma?)"); empty when there is none.  It refuses the record.
    QString m_badToken;

    // While the constructor runs, the readers' messages go to the log only:
    // the record's one refusal or its one warning tells the user what
    // matters.  Called on their own, the readers show them.
    bool m_building = false;
    void tell(const QString &text) const;
    // A doubtful point found by a reader: shown as `text` when called on
    // its own; while the constructor runs, logged as `text` and kept as the
    // note `note`.
    void tellDoubt(const QString &text, const QString &note);

    // Shows `text` as an information message when called on the GUI thread
    // and this record has not shown it before; on any other thread, and
    // without an application object, nothing.
    void warnOnce(const QString &text) const;

    // Texts the evaluators have shown (touched on the GUI thread only).
    mutable std::set<QString> m_shownWarnings;
};
