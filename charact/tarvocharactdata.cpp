#include "tarvocharactdata.h"

#include "model/element.h"
#include "model/netdata.h"
#include "services/tarvomsg.h"
#include "svd.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

// Lines examined by each search of the compressor readers.
constexpr long kLineLimit = 1000000;
// Efficiency rows a T map holds.
constexpr int kMaxEffRows = 100;

// Length of the decimal number at the start of `text` ([+-] digits [. digits]
// [e [+-] digits], at least one mantissa digit), 0 when there is none.
int numberPrefixLength(QStringView text)
{
    const int n = int(text.size());
    int i = 0;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    int digits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 0x80) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 0x80) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    int end = i;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        int expDigits = 0;
        while (j < n && text[j].isDigit() && text[j].unicode() < 0x80) {
            ++j;
            ++expDigits;
        }
        if (expDigits > 0)
            end = j;
    }
    return end;
}

// The value of a number text already checked by numberPrefixLength.  Qt's
// conversion uses "." whatever the process locale says.
double numberValue(QStringView text)
{
    return text.toString().toDouble();
}

// Compressor tables: the leading number of a token ("12x" is 12), 0 when the
// token has none or its number is not finite.
double leadingNumber(QStringView token)
{
    const int len = numberPrefixLength(token);
    if (len == 0)
        return 0;
    const double v = numberValue(token.left(len));
    return std::isfinite(v) ? v : 0;
}

// Drive tables: true when the whole token is a finite decimal number.
bool completeNumber(QStringView token, double &value)
{
    const int len = numberPrefixLength(token);
    if (len == 0 || len != token.size())
        return false;
    value = numberValue(token);
    return std::isfinite(value);
}

// One line after another, of any length, without its line end (LF or CR LF).
class LineSource
{
public:
    explicit LineSource(QFile &file, bool localEncoding = false)
        : m_file(file), m_local(localEncoding)
    {
    }

    bool next(QString &line)
    {
        if (m_file.atEnd())
            return false;
        QByteArray bytes = m_file.readLine();
        if (bytes.isEmpty() && m_file.atEnd())
            return false;
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        line = m_local ? QString::fromLocal8Bit(bytes) : QString::fromUtf8(bytes);
        ++m_number;
        return true;
    }

    // Number of the line last returned, from 1.
    long number() const { return m_number; }

private:
    QFile &m_file;
    bool m_local;
    long m_number = 0;
};

// T header: the text before the first "!" (the whole line when "!" leads or
// is absent), trimmed.
bool isTurboHeader(const QString &line, const QString &name)
{
    const int bang = line.indexOf(QLatin1Char('!'));
    const QString head = bang > 0 ? line.left(bang) : line;
    return head.trimmed().compare(name, Qt::CaseInsensitive) == 0;
}

// K header: the whole line, trimmed.
bool isPistonHeader(const QString &line, const QString &name)
{
    return line.trimmed().compare(name, Qt::CaseInsensitive) == 0;
}

QStringList tokensOf(const QString &stripped)
{
    return stripped.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool equalsNoCase(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The lines of a compressor section after its header: every line holding a
// "!" goes whole to the info text.
class SectionLines
{
public:
    SectionLines(LineSource &source, QString &infoText) : m_source(source), m_info(infoText) {}

    // The next line with its comment removed, whatever it holds; false at the
    // end of the file.
    bool nextAny(QString &stripped)
    {
        QString line;
        if (!m_source.next(line))
            return false;
        if (line.contains(QLatin1Char('!'))) {
            m_info += line;
            m_info += QLatin1Char('\n');
        }
        stripped = TarvoCharactData::stripComment(line);
        return true;
    }

    // The next line that is not empty after removing its comment, searched
    // within kLineLimit lines; false at the end of the file or the limit.
    bool nextData(QString &stripped)
    {
        for (long n = 0; n < kLineLimit; ++n) {
            if (!nextAny(stripped))
                return false;
            if (!stripped.isEmpty())
                return true;
        }
        return false;
    }

    long lineNumber() const { return m_source.number(); }

private:
    LineSource &m_source;
    QString &m_info;
};

// A token that spells a number which is not finite ("nan", "inf", 1e999):
// read as 0 like any token without a number, but worth a word.
bool notFiniteNumber(QStringView token)
{
    QStringView t = token;
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')))
        t = t.mid(1);
    if (t.startsWith(QLatin1String("nan"), Qt::CaseInsensitive)
        || t.startsWith(QLatin1String("inf"), Qt::CaseInsensitive))
        return true;
    const int len = numberPrefixLength(token);
    return len > 0 && !std::isfinite(numberValue(token.left(len)));
}

// Where a compressor table line came from, for the notes about it.
struct TableLine
{
    const QString &section;
    const QString &path;
    long number;
};

// The numbers of a compressor table line.  Missing ones read as 0, with a
// log line and a note that name the file and the line; tokens spelling a
// number that is not finite read as 0 with a note.
std::vector<double> lineValues(const QString &stripped, int count, const TableLine &at, QStringList &notes)
{
    const QStringList tokens = tokensOf(stripped);
    std::vector<double> values(size_t(count), 0.0);
    const int given = int(tokens.size());
    for (int i = 0; i < count && i < given; ++i) {
        values[size_t(i)] = leadingNumber(tokens.at(i));
        if (notFiniteNumber(tokens.at(i)))
            notes << QStringLiteral("%1, file %2, line %3: %4 is not a finite number; read as 0")
                         .arg(at.section, at.path)
                         .arg(at.number)
                         .arg(tokens.at(i));
    }
    if (given < count) {
        const QString text = QStringLiteral("file %1, line %2: %3 values expected, %4 given; "
                                            "the missing values read as 0")
                                 .arg(at.path)
                                 .arg(at.number)
                                 .arg(count)
                                 .arg(given);
        qWarning().noquote() << QStringLiteral("Characteristic ") + text;
        notes << at.section + QStringLiteral(", ") + text;
    }
    return values;
}

} // namespace

// ---------------------------------------------------------------------------

TarvoCharactData::TarvoCharactData(const QString &dataFile_, const QString &sourceTag_,
                                   const element &ele, const NetData &net)
{
    build(dataFile_, sourceTag_, ele, net);
    if (!notes.isEmpty()) {
        // One warning for the whole record; a long list is cut.
        constexpr int kShown = 12;
        QStringList shown = notes.mid(0, kShown);
        if (notes.size() > kShown)
            shown << QStringLiteral("... and %1 more").arg(notes.size() - kShown);
        TarvoMsg::message(TarvoMsg::MsgWarning, shown.join(QLatin1Char('\n')));
    }
}

void TarvoCharactData::build(const QString &dataFile_, const QString &sourceTag_, const element &ele,
                             const NetData &net)
{
    // 1. The names of the characteristics.
    cchar = ele.value(QStringLiteral("cchar"));
    echar = ele.value(QStringLiteral("echar"));

    // 2. Generic models: the element's own "model", else that of the edge it
    // drives.
    bool generic = false;
    if (const QString *model = findPtr(ele, QStringLiteral("model")))
        generic = equalsNoCase(*model, "generic");
    if (!generic) {
        if (const QString *driven = findPtr(ele, QStringLiteral("driven"))) {
            if (const element *edge = findPtr(net.edges, *driven)) {
                if (const QString *model = findPtr(*edge, QStringLiteral("model")))
                    generic = equalsNoCase(*model, "generic");
            }
        }
    }
    if (generic) {
        QString base = ele.value(QStringLiteral("name"));
        base.chop(2);
        cchar = QStringLiteral("T-GEN-") + base;
        echar = QStringLiteral("P-GEN-") + base;
    }

    // 3. A drive element is looked up through its drive characteristic.
    if (const QString *type = findPtr(ele, QStringLiteral("type")))
        if (equalsNoCase(*type, "d"))
            cchar = echar;

    // 4., 5.
    const QString genericFile = genericFilePath(dataFile_);
    dataFile = dataFile_;
    sourceTag = sourceTag_;

    // 6.
    if (cchar.isEmpty())
        return;

    // 7.
    compType = cchar.left(1);
    driveType = echar.left(1);

    // 8.
    const QChar letter = compType.at(0).toUpper();
    if (letter == QLatin1Char('T')) {
        if (readTurboCompressor(dataFile) != 0 && readTurboCompressor(genericFile) != 0) {
            TarvoMsg::info(QStringLiteral("Could not find section: %1").arg(cchar));
            setReason(QStringLiteral("Could not find section: %1").arg(cchar));
            return;
        }
        const QString axes = turboAxesProblem();
        if (!axes.isEmpty()) {
            TarvoMsg::info(axes);
            setReason(axes);
            return;
        }
        const int code = interpolateCompressor();
        if (code != 0) {
            setReason(turboFitProblem(code));
            return;
        }
        findHeadRange();
        findFlowRange();
        if (checkSurgeLine() != 0) {
            setReason(QStringLiteral("%1, file %2: fewer than three speeds have a surge point with head and "
                                     "flow; the map cannot be drawn")
                          .arg(cchar, m_tablePath));
            return;
        }
        compAvailable = true;
    } else if (letter == QLatin1Char('K')) {
        if (readPistonCompressor(dataFile) != 0 && readPistonCompressor(genericFile) != 0) {
            TarvoMsg::info(QStringLiteral("Could not find section: %1").arg(cchar));
            setReason(QStringLiteral("Could not find section: %1").arg(cchar));
            return;
        }
        compAvailable = true;
    } else if (letter == QLatin1Char('P') || letter == QLatin1Char('M') || letter == QLatin1Char('E')
               || letter == QLatin1Char('S')) {
        if (readDrive(dataFile) != 0 && readDrive(genericFile) != 0) {
            TarvoMsg::info(QStringLiteral("Could not find drive: %1").arg(echar));
            setReason(QStringLiteral("Could not find drive: %1").arg(echar));
            return;
        }
        const int code = interpolateDrive();
        if (code == 0) {
            revmin = 0;
            revmax = 15000;
            driveAvailable = true;
        } else {
            setReason(driveFitProblem(code));
        }
        return;
    } else {
        TarvoMsg::info(QStringLiteral("warning: element ") + cchar
                       + QStringLiteral(" has wrong or unsupported type"));
        setReason(QStringLiteral("warning: element ") + cchar + QStringLiteral(" has wrong or unsupported type"));
        return;
    }

    // 9. The drive of a compressor; the readers' messages stand alone.
    if (readDrive(dataFile) != 0 && readDrive(genericFile) != 0)
        return;
    if (interpolateDrive() == 0)
        driveAvailable = true;
}

TarvoCharactData::~TarvoCharactData() = default;

QString TarvoCharactData::genericFilePath(const QString &dataFile)
{
    const int slash = dataFile.lastIndexOf(QLatin1Char('/'));
    QString dir = slash < 0 ? QStringLiteral(".") : dataFile.left(slash);
    if (dir.endsWith(QLatin1String("..")))
        dir.chop(2);
    return dir + QStringLiteral("/generic_daten.txt");
}

QString TarvoCharactData::stripComment(const QString &line)
{
    const int bang = line.indexOf(QLatin1Char('!'));
    return (bang < 0 ? line : line.left(bang)).simplified();
}

// ---------------------------------------------------------------------------
// Readers

int TarvoCharactData::readTurboCompressor(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        TarvoMsg::info(QStringLiteral("Could not open file: %1").arg(path));
        return 1;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 99;
    LineSource source(file);
    QString line;
    bool found = false;
    for (long n = 0; n < kLineLimit && source.next(line); ++n) {
        if (isTurboHeader(line, cchar)) {
            found = true;
            break;
        }
    }
    if (!found)
        return 99;

    // The section is found: whatever follows counts as read.
    infoText.clear();
    revmin = revmax = eff = 0;
    numOfRev = numOfEff = 0;
    revs.clear();
    surgeHeads.clear();
    surgeFlows.clear();
    effs.clear();
    heads.clear();
    flows.clear();
    m_tablePath = path;
    m_speedLine = 0;
    m_rowLines.clear();

    SectionLines lines(source, infoText);
    QString data;
    // The next data line of the head of the section; a line holding "/" ends
    // the section here, so that a map cut short never reads on into the next
    // one.
    auto nextHeadLine = [&lines, &data]() { return lines.nextData(data) && !data.contains(QLatin1Char('/')); };
    auto at = [&]() { return TableLine{cchar, path, lines.lineNumber()}; };

    // Parameter line.
    if (!nextHeadLine())
        return 0;
    {
        const std::vector<double> v = lineValues(data, 3, at(), notes);
        revmin = v[0];
        revmax = v[1];
        eff = v[2];
    }

    // Speed line: as many speeds as it holds.
    if (!nextHeadLine())
        return 0;
    {
        const QStringList tokens = tokensOf(data);
        numOfRev = int(tokens.size());
        m_speedLine = lines.lineNumber();
        revs = lineValues(data, numOfRev, at(), notes);
    }
    surgeHeads.assign(size_t(numOfRev), 0.0);
    surgeFlows.assign(size_t(numOfRev), 0.0);

    // Surge line: one head and flow pair per speed.
    if (!nextHeadLine())
        return 0;
    {
        const std::vector<double> v = lineValues(data, 2 * numOfRev, at(), notes);
        for (int i = 0; i < numOfRev; ++i) {
            surgeHeads[size_t(i)] = v[size_t(2 * i)];
            surgeFlows[size_t(i)] = v[size_t(2 * i + 1)];
        }
    }

    // Efficiency rows up to a line holding "/".
    bool tooMany = false;
    for (long n = 0; n < kLineLimit; ++n) {
        if (!lines.nextAny(data))
            break;
        if (data.contains(QLatin1Char('/')))
            break;
        if (data.isEmpty())
            continue;
        if (numOfEff == kMaxEffRows) {
            if (!tooMany) {
                const QString text = QStringLiteral("section %1 in file %2 holds more than %3 "
                                                    "efficiency rows; the rows from line %4 on are ignored")
                                         .arg(cchar, path)
                                         .arg(kMaxEffRows)
                                         .arg(lines.lineNumber());
                qWarning().noquote() << QStringLiteral("Characteristic ") + text;
                notes << cchar + QStringLiteral(": ") + text;
            }
            tooMany = true;
            continue;
        }
        const std::vector<double> v = lineValues(data, 1 + 2 * numOfRev, at(), notes);
        effs.push_back(v[0]);
        std::vector<double> h(static_cast<size_t>(numOfRev), 0.0);
        std::vector<double> q(static_cast<size_t>(numOfRev), 0.0);
        for (int i = 0; i < numOfRev; ++i) {
            h[size_t(i)] = v[size_t(1 + 2 * i)];
            q[size_t(i)] = v[size_t(2 + 2 * i)];
        }
        heads.push_back(std::move(h));
        flows.push_back(std::move(q));
        m_rowLines.push_back(lines.lineNumber());
        ++numOfEff;
    }
    return 0;
}

int TarvoCharactData::readPistonCompressor(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        TarvoMsg::info(QStringLiteral("Could not open file: %1").arg(path));
        return 1;
    }
    QFile file(path);
    bool found = false;
    LineSource source(file);
    if (file.open(QIODevice::ReadOnly)) {
        QString line;
        for (long n = 0; n < kLineLimit && source.next(line); ++n) {
            if (isPistonHeader(line, cchar)) {
                found = true;
                break;
            }
        }
    }
    if (!found) {
        TarvoMsg::info(QStringLiteral("Could not find section: %1").arg(cchar));
        return 99;
    }

    infoText.clear();
    revmin = revmax = vol = rr = torque = ratmax = eff = 0;
    SectionLines lines(source, infoText);
    QString data;
    if (!lines.nextData(data) || data.contains(QLatin1Char('/')))
        return 0;
    const std::vector<double> v = lineValues(data, 7, TableLine{cchar, path, lines.lineNumber()}, notes);
    revmin = v[0];
    revmax = v[1];
    vol = v[2];
    rr = v[3];
    torque = v[4];
    ratmax = v[5];
    eff = v[6];
    return 0;
}

int TarvoCharactData::readDrive(const QString &path)
{
    // Nothing of an earlier read survives into this one.
    driveRows.clear();
    driveFlag.clear();
    Fcmin = 0;
    Fcstart = 0;

    const QString letterText = echar.left(1);
    driveType = letterText;
    if (letterText.isEmpty())
        return 1;
    const QChar letter = letterText.at(0).toUpper();
    if (letter != QLatin1Char('P') && letter != QLatin1Char('M') && letter != QLatin1Char('E')
        && letter != QLatin1Char('S')) {
        TarvoMsg::info(QStringLiteral("warning: drive ") + echar + QStringLiteral(" has unknown type"));
        return 1;
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        TarvoMsg::info(QStringLiteral("cannot open ") + path);
        return 1;
    }
    LineSource source(file, true);
    QString line;

    // Header and its parameters.
    QStringList header;
    while (source.next(line)) {
        const QStringList tokens = tokensOf(stripComment(line));
        if (!tokens.isEmpty() && tokens.at(0).compare(echar, Qt::CaseInsensitive) == 0) {
            header = tokens;
            break;
        }
    }
    if (header.isEmpty())
        return 1;
    if (header.size() > 1) {
        bool accepted = false;
        const QString &flag = header.at(1);
        if (letter == QLatin1Char('P')) {
            double fcmin = 0, fcstart = 0;
            accepted = header.size() == 4 && equalsNoCase(flag, "s")
                       && completeNumber(header.at(2), fcmin) && completeNumber(header.at(3), fcstart);
            if (accepted) {
                Fcmin = fcmin;
                Fcstart = fcstart;
            }
        } else if (letter == QLatin1Char('E')) {
            accepted = header.size() == 2 && equalsNoCase(flag, "a");
        } else if (letter == QLatin1Char('S')) {
            accepted = header.size() == 2 && (equalsNoCase(flag, "a") || equalsNoCase(flag, "b"));
        }
        if (accepted)
            driveFlag = flag;
        else
            TarvoMsg::info(QStringLiteral("unsupported parameters: ") + header.join(QLatin1Char(' ')));
    }

    // Rows up to "/" or the end of the file.
    std::vector<long> rowLines;
    while (source.next(line)) {
        const QString stripped = stripComment(line);
        if (stripped.isEmpty())
            continue;
        const QStringList tokens = tokensOf(stripped);
        if (tokens.at(0) == QLatin1String("/"))
            break;
        std::vector<double> row;
        row.reserve(size_t(tokens.size()));
        for (const QString &t : tokens) {
            double v = 0;
            if (!completeNumber(t, v)) {
                const QString text = QStringLiteral("warning: wrong data in line ") + stripped
                    + QStringLiteral("\nin File ") + path;
                TarvoMsg::info(text);
                setReason(QStringLiteral("%1, file %2, line %3: %4 is not a finite number")
                              .arg(echar, path)
                              .arg(source.number())
                              .arg(t));
                driveRows.clear();
                return 1;
            }
            row.push_back(v);
        }
        driveRows.push_back(std::move(row));
        rowLines.push_back(source.number());
    }

    // Effective type.
    driveTypeOrig = letterText;
    if (letter == QLatin1Char('E'))
        driveType = driveFlag.isEmpty() ? QStringLiteral("M") : QStringLiteral("P");
    const QChar type = driveType.at(0).toUpper();

    const QString structure = QStringLiteral("warning: wrong data structure in section ") + echar;
    const QString dimensions = QStringLiteral("warning: too small data dimensions in section ") + echar;
    QString problem;
    const size_t rows = driveRows.size();
    auto len = [this](size_t row) { return driveRows[row].size(); };
    if (type == QLatin1Char('P')) {
        if (rows < 6) {
            problem = QStringLiteral("warning: too short section ") + echar;
        } else {
            const size_t m = len(2);
            for (size_t r = 3; r < rows && problem.isEmpty(); ++r)
                if (len(r) != m + 1)
                    problem = structure;
            if (problem.isEmpty() && len(0) != len(1))
                problem = structure;
            if (problem.isEmpty() && (len(0) < 3 || len(2) < 3))
                problem = dimensions;
        }
    } else if (type == QLatin1Char('M')) {
        if (rows != 4 || len(0) != len(1) || len(2) != len(3))
            problem = structure;
        else if (len(0) < 3 || len(2) < 3)
            problem = dimensions;
    } else if (driveFlag.isEmpty()) { // S without flag
        if (rows != 2 || len(0) != len(1))
            problem = structure;
        else if (len(0) < 3)
            problem = dimensions;
    } else { // S with flag
        if (rows != 1 || len(0) != 5)
            problem = structure;
    }
    if (!problem.isEmpty()) {
        TarvoMsg::info(problem);
        setReason(QStringLiteral("%1, file %2: ").arg(echar, path) + problem);
        driveRows.clear();
        return 1;
    }

    // The axes the diagrams draw must increase: the power values of the
    // consumption line, the speeds and the temperatures of the power table.
    auto increasing = [&](const std::vector<double> &values, size_t row, const char *what) {
        for (size_t i = 1; i < values.size(); ++i) {
            if (!(values[i] > values[i - 1])) {
                problem = QStringLiteral("%1, file %2, line %3: the %4 must increase, but %5 follows %6")
                              .arg(echar, path)
                              .arg(row < rowLines.size() ? rowLines[row] : 0)
                              .arg(QLatin1String(what))
                              .arg(values[i])
                              .arg(values[i - 1]);
                return false;
            }
        }
        return true;
    };
    if (type == QLatin1Char('P') || type == QLatin1Char('M') || driveFlag.isEmpty())
        increasing(driveRows[0], 0, "power values");
    if (problem.isEmpty() && (type == QLatin1Char('P') || type == QLatin1Char('M')))
        increasing(driveRows[2], 2, "speeds");
    if (problem.isEmpty() && type == QLatin1Char('P')) {
        for (size_t r = 4; r < rows && problem.isEmpty(); ++r)
            if (!(driveRows[r].front() > driveRows[r - 1].front()))
                problem = QStringLiteral("%1, file %2, line %3: the temperatures must increase, but %4 follows %5")
                              .arg(echar, path)
                              .arg(r < rowLines.size() ? rowLines[r] : 0)
                              .arg(driveRows[r].front())
                              .arg(driveRows[r - 1].front());
    }
    if (!problem.isEmpty()) {
        TarvoMsg::info(problem);
        setReason(problem);
        driveRows.clear();
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Fits

namespace {

// The nine basis values at (x, y): 1, x, x^2, y, y x, y x^2, y^2, y^2 x,
// y^2 x^2.
std::vector<double> basis9(double x, double y)
{
    const double x2 = x * x;
    const double y2 = y * y;
    return {1.0, x, x2, y, y * x, y * x2, y2, y2 * x, y2 * x2};
}

std::vector<double> basis3(double x)
{
    return {1.0, x, x * x};
}

double poly9(const std::array<double, 9> &c, double x, double y)
{
    return (c[0] + c[1] * x + c[2] * x * x) + (c[3] + c[4] * x + c[5] * x * x) * y
           + (c[6] + c[7] * x + c[8] * x * x) * y * y;
}

double poly3(const double *c, double x)
{
    return c[0] + c[1] * x + c[2] * x * x;
}

// Least squares: the coefficients of the system rows `a` and values `b`
// through the pseudo-inverse; its code, or -2 when a coefficient is not
// finite.  The columns are scaled to unit length first, so that the cut of
// small singular values compares like with like (a speed squared and a
// constant differ by eight orders of magnitude); the coefficients are mapped
// back.  When the rows do not determine every coefficient, the result is the
// least-squares solution whose scaled coefficients have the smallest norm,
// and `rank` tells how many directions the rows determine.
int leastSquares(const SvdMatrix &a, const std::vector<double> &b, int columns, std::vector<double> &coef,
                 int &rank)
{
    rank = 0;
    std::vector<double> scale(size_t(std::max(columns, 0)), 1.0);
    SvdMatrix scaled = a;
    for (int c = 0; c < columns; ++c) {
        double largest = 0.0;
        for (const std::vector<double> &row : a)
            if (size_t(c) < row.size())
                largest = std::max(largest, std::abs(row[size_t(c)]));
        if (!(largest > 0.0) || !std::isfinite(largest))
            continue;
        // Length without overflow: the entries divided by the largest first.
        double sum = 0.0;
        for (const std::vector<double> &row : a)
            if (size_t(c) < row.size()) {
                const double r = row[size_t(c)] / largest;
                sum += r * r;
            }
        scale[size_t(c)] = largest * std::sqrt(sum);
        for (std::vector<double> &row : scaled)
            if (size_t(c) < row.size())
                row[size_t(c)] /= scale[size_t(c)];
    }
    SvdMatrix p;
    const int code = pseudoInverse(int(a.size()), columns, scaled, p, &rank);
    if (code != 0)
        return code;
    coef.assign(size_t(columns), 0.0);
    for (int i = 0; i < columns; ++i) {
        double sum = 0.0;
        for (size_t k = 0; k < b.size(); ++k)
            sum += p[size_t(i)][k] * b[k];
        sum /= scale[size_t(i)];
        if (!std::isfinite(sum))
            return -2;
        coef[size_t(i)] = sum;
    }
    return 0;
}

// Number of different values among `values`.
int distinctCount(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return int(std::unique(values.begin(), values.end()) - values.begin());
}

// "two distinct temperatures" and the like.
QString distinctText(int count, const char *singular, const char *plural)
{
    static const char *const words[] = {"no", "one", "two"};
    const QString number = count >= 0 && count < 3 ? QLatin1String(words[count]) : QString::number(count);
    return QStringLiteral("%1 distinct %2").arg(number, QLatin1String(count == 1 ? singular : plural));
}

bool isLetter(const QString &type, char letter)
{
    return !type.isEmpty() && type.at(0).toUpper() == QLatin1Char(letter);
}

} // namespace

int TarvoCharactData::interpolateCompressor()
{
    // The table as far as its lists reach.
    size_t speeds = std::min({size_t(std::max(numOfRev, 0)), revs.size(), surgeHeads.size(), surgeFlows.size()});
    size_t rows = std::min({size_t(std::max(numOfEff, 0)), effs.size(), heads.size(), flows.size()});
    for (size_t j = 0; j < rows; ++j)
        speeds = std::min({speeds, heads[j].size(), flows[j].size()});

    // 1. Entries with a head or a flow of 0 have no point.
    auto isDummy = [this](size_t j, size_t i) { return heads[j][i] == 0.0 || flows[j][i] == 0.0; };
    nDummyEntries = 0;
    for (size_t j = 0; j < rows; ++j)
        for (size_t i = 0; i < speeds; ++i)
            if (isDummy(j, i))
                ++nDummyEntries;
    nExp = int(speeds * rows) - nDummyEntries;
    if (nExp < 1)
        return 1;

    // 2., 3. The entries speed by speed, row by row; the head system adds the
    // surge point of every speed.
    SvdMatrix effRows;
    std::vector<double> effValues;
    std::vector<double> headValues;
    for (size_t i = 0; i < speeds; ++i) {
        for (size_t j = 0; j < rows; ++j) {
            if (isDummy(j, i))
                continue;
            effRows.push_back(basis9(revs[i], flows[j][i]));
            effValues.push_back(effs[j]);
            headValues.push_back(heads[j][i]);
        }
    }
    SvdMatrix headRows = effRows;
    for (size_t i = 0; i < speeds; ++i) {
        if (surgeHeads[i] == 0.0 || surgeFlows[i] == 0.0)
            continue;
        headRows.push_back(basis9(revs[i], surgeFlows[i]));
        headValues.push_back(surgeHeads[i]);
    }
    if (headRows.size() - effRows.size() < size_t(std::max(numOfRev, 0)))
        return 91;

    // 4., 5.
    std::vector<double> effFit;
    std::vector<double> headFit;
    int effRank = 0;
    int headRank = 0;
    int code = leastSquares(effRows, effValues, 9, effFit, effRank);
    if (code != 0)
        return code;
    code = leastSquares(headRows, headValues, 9, headFit, headRank);
    if (code != 0)
        return code;
    if (effRank < 9 || headRank < 9) {
        // Which speeds have too few points of their own.
        QStringList thin;
        for (size_t i = 0; i < speeds; ++i) {
            std::vector<double> q;
            for (size_t j = 0; j < rows; ++j)
                if (!isDummy(j, i))
                    q.push_back(flows[j][i]);
            const int distinct = distinctCount(q);
            if (distinct < 3)
                thin << QStringLiteral("speed %1: %2").arg(revs[i]).arg(distinctText(distinct, "flow", "flows"));
        }
        std::vector<double> used;
        for (size_t i = 0; i < speeds; ++i)
            used.push_back(revs[i]);
        const int speedCount = distinctCount(used);
        QString detail = speedCount < 3 ? distinctText(speedCount, "speed", "speeds")
                                        : thin.isEmpty() ? QString() : thin.join(QStringLiteral(", "));
        if (effRank < 9)
            noteUndetermined(cchar, QStringLiteral("efficiency"), effRank, 9, detail);
        if (headRank < 9)
            noteUndetermined(cchar, QStringLiteral("head"), headRank, 9, speedCount < 3 ? detail : QString());
    }
    std::copy(effFit.begin(), effFit.end(), effCoef.begin());
    std::copy(headFit.begin(), headFit.end(), headCoef.begin());
    return 0;
}

// Over the grid entries, except those whose head and flow are both 0, and
// over every surge pair.
void TarvoCharactData::findHeadRange()
{
    headMin = 1e10;
    headMax = -1e10;
    for (size_t j = 0; j < heads.size() && j < flows.size(); ++j) {
        for (size_t i = 0; i < heads[j].size() && i < flows[j].size(); ++i) {
            if (heads[j][i] == 0.0 && flows[j][i] == 0.0)
                continue;
            headMin = std::min(headMin, heads[j][i]);
            headMax = std::max(headMax, heads[j][i]);
        }
    }
    for (double h : surgeHeads) {
        headMin = std::min(headMin, h);
        headMax = std::max(headMax, h);
    }
}

void TarvoCharactData::findFlowRange()
{
    flowMin = 1e10;
    flowMax = -1e10;
    for (size_t j = 0; j < heads.size() && j < flows.size(); ++j) {
        for (size_t i = 0; i < heads[j].size() && i < flows[j].size(); ++i) {
            if (heads[j][i] == 0.0 && flows[j][i] == 0.0)
                continue;
            flowMin = std::min(flowMin, flows[j][i]);
            flowMax = std::max(flowMax, flows[j][i]);
        }
    }
    for (double q : surgeFlows) {
        flowMin = std::min(flowMin, q);
        flowMax = std::max(flowMax, q);
    }
}

int TarvoCharactData::checkSurgeLine()
{
    int complete = 0;
    for (size_t i = 0; i < surgeHeads.size() && i < surgeFlows.size(); ++i)
        if (surgeHeads[i] != 0.0 && surgeFlows[i] != 0.0)
            ++complete;
    return complete < 3 ? 1 : 0;
}

int TarvoCharactData::interpolateDrive()
{
    if (driveRows.empty())
        return 1;
    const bool steam = isLetter(driveType, 'S');

    // S with flag: limits and coefficients from the file, the consumption
    // range scanned.
    if (steam && !driveFlag.isEmpty()) {
        if (driveFlag.compare(QLatin1String("A"), Qt::CaseInsensitive) != 0)
            TarvoMsg::info(QStringLiteral("WARNING - Only driveFlag=A supported currently!"));
        const std::vector<double> &row = driveRows.front();
        if (row.size() < 5)
            return 1;
        consCoef = {0.0, 0.0, 0.0};
        powMin = row[0];
        powMax = row[1];
        powCoef = {};
        powCoef[0] = row[2];
        powCoef[1] = row[3];
        powCoef[2] = row[4];
        consMin = 1e10;
        consMax = -1e10;
        for (int k = 0; k <= 2000; ++k) {
            const double c = 100.0 * k;
            const double p = poly3(powCoef.data(), c);
            if (p < powMin)
                continue;
            consMin = std::min(consMin, c);
            if (p > powMax)
                break;
            consMax = std::max(consMax, c);
        }
        // No steam consumption gives a power within the limits.
        return consMin > consMax ? 1 : 0;
    }

    const bool full = isLetter(driveType, 'P');
    const bool single = isLetter(driveType, 'M');
    if (full || single) {
        // Rows as the reader checked them; a record changed since then fails.
        const size_t rowCount = driveRows.size();
        if (rowCount < 4)
            return 1;
        const std::vector<double> &powRow = driveRows[0];
        const std::vector<double> &consRow = driveRows[1];
        const std::vector<double> &rpmRow = driveRows[2];
        if (powRow.empty() || consRow.size() != powRow.size() || rpmRow.empty())
            return 1;
        for (size_t r = 3; r < rowCount; ++r)
            if (driveRows[r].size() < rpmRow.size() + (full ? 1 : 0))
                return 1;

        numOfPow = int(powRow.size());
        powValues = powRow;
        consValues = consRow;
        powMin = consMin = 1e10;
        powMax = consMax = -1e10;
        for (double p : powRow) {
            powMin = std::min(powMin, p);
            powMax = std::max(powMax, p);
        }
        for (double c : consRow) {
            consMin = std::min(consMin, c);
            consMax = std::max(consMax, c);
        }
        rpmValues = rpmRow;
        numOfRpm = int(rpmRow.size());
        rpmMin = rpmRow.front();
        rpmMax = rpmRow.back();

        SvdMatrix system;
        std::vector<double> values;
        std::vector<double> fit;
        if (full) {
            numOfTemp = int(rowCount - 3);
            tempValues.clear();
            for (size_t r = 3; r < rowCount; ++r)
                tempValues.push_back(driveRows[r].front());
            for (size_t i = 0; i < rpmRow.size(); ++i) {
                for (size_t r = 3; r < rowCount; ++r) {
                    system.push_back(basis9(rpmRow[i], driveRows[r].front()));
                    values.push_back(driveRows[r][i + 1]);
                }
            }
            int rank = 0;
            const int code = leastSquares(system, values, 9, fit, rank);
            if (code != 0)
                return code;
            std::copy(fit.begin(), fit.end(), powCoef.begin());
            if (rank < 9) {
                const int speedCount = distinctCount(rpmRow);
                const int tempCount = distinctCount(tempValues);
                QStringList detail;
                if (speedCount < 3)
                    detail << distinctText(speedCount, "speed", "speeds");
                if (tempCount < 3)
                    detail << distinctText(tempCount, "temperature", "temperatures");
                noteUndetermined(echar, QStringLiteral("power over speed and temperature"), rank, 9,
                                 detail.join(QStringLiteral(", ")));
            }
        } else {
            numOfTemp = 1;
            tempValues.assign(1, 0.0);
            for (size_t i = 0; i < rpmRow.size(); ++i) {
                system.push_back(basis3(rpmRow[i]));
                values.push_back(driveRows[3][i]);
            }
            int rank = 0;
            const int code = leastSquares(system, values, 3, fit, rank);
            if (code != 0)
                return code;
            powCoef = {};
            std::copy(fit.begin(), fit.end(), powCoef.begin());
            if (rank < 3)
                noteUndetermined(echar, QStringLiteral("power over speed"), rank, 3,
                                 distinctText(distinctCount(rpmRow), "speed", "speeds"));
        }
    } else if (!steam) {
        // No consumption rows for another type.
        return 9999;
    }

    // Consumption over power (P, M, S without flag).
    if (driveRows.size() < 2 || driveRows[1].size() < driveRows[0].size())
        return 1;
    SvdMatrix system;
    std::vector<double> values;
    for (size_t j = 0; j < driveRows[0].size(); ++j) {
        system.push_back(basis3(driveRows[0][j]));
        values.push_back(driveRows[1][j]);
    }
    std::vector<double> fit;
    int rank = 0;
    const int code = leastSquares(system, values, 3, fit, rank);
    if (code != 0)
        return code;
    std::copy(fit.begin(), fit.end(), consCoef.begin());
    if (rank < 3)
        noteUndetermined(echar, QStringLiteral("consumption over power"), rank, 3,
                         distinctText(distinctCount(driveRows[0]), "power value", "power values"));
    return 0;
}

// ---------------------------------------------------------------------------
// Evaluators

QString TarvoCharactData::turboAxesProblem() const
{
    for (size_t i = 1; i < revs.size(); ++i) {
        if (!(revs[i] > revs[i - 1]))
            return QStringLiteral("%1, file %2, line %3: the speeds must increase, but %4 follows %5")
                .arg(cchar, m_tablePath)
                .arg(m_speedLine)
                .arg(revs[i])
                .arg(revs[i - 1]);
    }
    return QString();
}

QString TarvoCharactData::turboFitProblem(int code) const
{
    const QString head = QStringLiteral("%1, file %2: ").arg(cchar, m_tablePath);
    switch (code) {
    case 1:
        return head + QStringLiteral("the map has no entry with a head and a flow");
    case 91:
        for (size_t i = 0; i < surgeHeads.size() && i < surgeFlows.size() && i < revs.size(); ++i)
            if (surgeHeads[i] == 0.0 || surgeFlows[i] == 0.0)
                return head + QStringLiteral("the surge point of speed %1 has no head or no flow").arg(revs[i]);
        return head + QStringLiteral("a surge point has no head or no flow");
    case 99:
        return head + QStringLiteral("the map has %1 points with a head and a flow; the fit needs at least 9")
                          .arg(nExp);
    default:
        break;
    }
    // Values the fit cannot use: name the largest and its line.
    double largest = 0.0;
    long line = m_speedLine;
    for (double n : revs)
        largest = std::max(largest, std::abs(n));
    for (size_t j = 0; j < heads.size() && j < flows.size(); ++j) {
        for (size_t i = 0; i < heads[j].size() && i < flows[j].size(); ++i) {
            const double v = std::max(std::abs(heads[j][i]), std::abs(flows[j][i]));
            if (v > largest) {
                largest = v;
                line = j < m_rowLines.size() ? m_rowLines[j] : 0;
            }
        }
    }
    return head + QStringLiteral("the map cannot be fitted: its values are too large (%1 on line %2)")
                      .arg(largest)
                      .arg(line);
}

QString TarvoCharactData::driveFitProblem(int code) const
{
    const QString head = QStringLiteral("%1: ").arg(echar);
    if (code == -2)
        return head + QStringLiteral("the drive table cannot be fitted: its values are too large");
    if (isLetter(driveType, 'S') && !driveFlag.isEmpty())
        return head + QStringLiteral("no steam consumption from 0 to 200000 kW gives a power between %1 and %2 kW")
                          .arg(powMin)
                          .arg(powMax);
    return head + QStringLiteral("the drive table cannot be fitted (code %1)").arg(code);
}

void TarvoCharactData::setReason(const QString &text)
{
    if (reason.isEmpty())
        reason = text;
}

void TarvoCharactData::noteUndetermined(const QString &section, const QString &fit, int rank, int columns,
                                        const QString &detail)
{
    QString text = section + QStringLiteral(": the table does not determine the characteristic (%1: %2)")
                       .arg(fit, detail.isEmpty() ? QStringLiteral("its points fix %1 of %2 coefficients")
                                                        .arg(rank)
                                                        .arg(columns)
                                                  : detail);
    text += QStringLiteral("; the least-squares fit with the smallest coefficients is drawn");
    notes << text;
}

void TarvoCharactData::warnOnce(const QString &text) const
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    if (m_shownWarnings.insert(text).second)
        TarvoMsg::info(text);
}

double TarvoCharactData::getHad(double n, double Q) const
{
    return poly9(headCoef, n, Q);
}

double TarvoCharactData::getEff(double n, double Q) const
{
    return poly9(effCoef, n, Q);
}

double TarvoCharactData::getDrivePow(double n, double T) const
{
    if (!driveAvailable)
        return 1e30;
    if (isLetter(driveType, 'P'))
        return 0.001 * poly9(powCoef, n, T);
    if (isLetter(driveType, 'M'))
        return 0.001 * poly3(powCoef.data(), n);
    if (isLetter(driveType, 'S')) {
        warnOnce(QStringLiteral("warning: for drive ") + echar
                 + QStringLiteral(", use getDrivePow_fromCons instead!"));
        return 0.001 * powMax;
    }
    warnOnce(QStringLiteral("warning: drive ") + echar + QStringLiteral(" has unknown type"));
    return 1e30;
}

double TarvoCharactData::getDrivePow_fromCons(double cons) const
{
    if (!driveAvailable)
        return 1e30;
    if (isLetter(driveType, 'S') && driveFlag.compare(QLatin1String("A"), Qt::CaseInsensitive) == 0)
        return 0.001 * poly3(powCoef.data(), cons);
    warnOnce(QStringLiteral("warning: drive ") + echar
             + QStringLiteral(" has unknown type or unsupported driveFlag"));
    return 1e30;
}

double TarvoCharactData::getDriveCons(double pow) const
{
    if (!driveAvailable)
        return 0;
    if (isLetter(driveType, 'P') || isLetter(driveType, 'M') || isLetter(driveType, 'S'))
        return poly3(consCoef.data(), pow);
    warnOnce(QStringLiteral("warning: drive ") + echar + QStringLiteral(" has unknown type"));
    return 0;
}

void TarvoCharactData::getDrivePowRange(double &min, double &max) const
{
    if (isLetter(driveType, 'S')) {
        min = 0.001 * powMin;
        max = 0.001 * powMax;
        return;
    }
    min = 1e10;
    max = -1e10;
    const double tFirst = tempValues.empty() ? 0.0 : tempValues.front();
    const double tLast = tempValues.empty() ? 0.0 : tempValues.back();
    for (int i = 0; i <= 10; ++i) {
        const double n = rpmMin + i * (rpmMax - rpmMin) / 10.0;
        for (int j = 0; j <= 10; ++j) {
            const double T = tFirst + j * (tLast - tFirst) / 10.0;
            const double p = getDrivePow(n, T);
            min = std::min(min, p);
            max = std::max(max, p);
        }
    }
}
