// Readers of the characteristic database: T, K and drive sections.

#include "tarvocharactdata.h"
#include "tarvocharactdata_p.h"

#include "services/fileaccess.h"
#include "services/utilities.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

using CharactDetail::equalsNoCase;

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

// One line after another without its line end (LF or CR LF).  A line longer
// than the readers' bound (TextFileReader::defaultMaxLine) is never held: it
// reads as an empty line, and the log names it with its length.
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
        QByteArray bytes;
        qint64 length = 0;
        bool read = false;
        // In pieces, so that a line too long is passed over, not held: past
        // 64 MiB a line is only measured, and read again when it may be held.
        constexpr qint64 held = qint64(1) << 26;
        const qint64 start = m_file.pos();
        char piece[1 << 16];
        for (;;) {
            const qint64 n = m_file.readLine(piece, sizeof piece);
            if (n <= 0)
                break;
            read = true;
            length += n;
            if (length <= held)
                bytes.append(piece, int(n));
            else if (!bytes.isEmpty())
                bytes = QByteArray();
            if (piece[n - 1] == '\n')
                break;
        }
        if (!read)
            return false;
        if (length > held && length <= TextFileReader::defaultMaxLine + 2 && !m_file.isSequential()) {
            const qint64 end = m_file.pos();
            if (m_file.seek(start))
                bytes = m_file.read(length);
            m_file.seek(end);
        }
        ++m_number;
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        if (length > TextFileReader::defaultMaxLine + 2) {
            qWarning().noquote() << QStringLiteral("ERROR: Line is too long to be read: %1 bytes, more than %2! "
                                                   "Line will be ignored")
                                        .arg(length)
                                        .arg(TextFileReader::defaultMaxLine)
                                    + filePlace(m_file.fileName(), m_number);
            line.clear();
            return true;
        }
        line = m_local ? QString::fromLocal8Bit(bytes) : QString::fromUtf8(bytes);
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

// The words of a line (comment removed) up to a "/" standing as a word of
// its own, which closes the section after them; `closes` tells whether the
// line holds one.  A "/" inside a word ("#N/A", "m3/rev") closes nothing:
// such a word is a value that is not a number.
QStringList valuesBeforeSlash(const QString &stripped, bool &closes)
{
    QStringList tokens = tokensOf(stripped);
    const int slash = int(tokens.indexOf(QStringLiteral("/")));
    closes = slash >= 0;
    if (closes)
        tokens = tokens.mid(0, slash);
    return tokens;
}

// True when the line has words and the first `count` of them are whole
// finite decimal numbers: a line of a compressor table that needs `count`
// values (words after them are not used).
bool makesLine(const QStringList &words, int count)
{
    if (words.isEmpty() || words.size() < count)
        return false;
    double v = 0;
    for (int i = 0; i < count; ++i)
        if (!completeNumber(words.at(i), v))
            return false;
    return true;
}

// True when every word of the line is a whole finite decimal number.
bool allNumbers(const QStringList &words)
{
    return makesLine(words, int(words.size()));
}

// The words before a "/" are numbers only, but fewer than the `count` the
// line needs: the "/" cut the line short.
bool cutShort(const QStringList &words, int count)
{
    return !words.isEmpty() && words.size() < count && allNumbers(words);
}

// Words before a "/" that are two or more numbers are a row of the table,
// however many its place needs: it is read as the same line without its
// "/" is read (a row short of values is told, or refuses its record).  A
// "/" alone, after one word, or after words that are not all numbers
// closes the section without them.
bool rowBeforeSlash(const QStringList &words)
{
    return words.size() >= 2 && allNumbers(words);
}

// The line of the next section's header: its name, alone (a T or K
// header) or with the parameters a drive's header takes ("P2 s 0.3 0.9",
// "E2 a", "S3 b").  Read in a section without its closing "/", it shows
// that the section ran into the next one.
bool nextSectionHeader(const QStringList &words)
{
    if (words.isEmpty())
        return false;
    const QString &name = words.front();
    const QChar letter = name.at(0).toUpper();
    if (!QStringLiteral("TKPMES").contains(letter))
        return false;
    if (words.size() == 1)
        return true;
    const QString &flag = words.at(1);
    double v = 0;
    if (letter == QLatin1Char('P'))
        return words.size() == 4 && equalsNoCase(flag, "s") && completeNumber(words.at(2), v)
            && completeNumber(words.at(3), v);
    if (letter == QLatin1Char('E'))
        return words.size() == 2 && equalsNoCase(flag, "a");
    if (letter == QLatin1Char('S'))
        return words.size() == 2 && (equalsNoCase(flag, "a") || equalsNoCase(flag, "b"));
    return false;
}

// What a refusal for a value that is no number adds when that line is the
// header of another section than `section`: the section ran into it
// (`missing`: "no \"/\" closes the map").  Its own name again is a header
// written twice, not the next section.
QString ranIntoNextSection(const QStringList &words, const QString &section, const char *missing)
{
    if (!nextSectionHeader(words) || words.front().compare(section, Qt::CaseInsensitive) == 0)
        return QString();
    return QStringLiteral("; %1 before %2, the name of the next section").arg(QLatin1String(missing), words.front());
}

// A line whose words before its "/" make no line of its section only closes
// the section: its words are not read, and the log says so.
void logWordsNotRead(const QString &path, long line, const QStringList &words)
{
    if (words.isEmpty())
        return;
    qDebug().noquote() << QStringLiteral("Characteristic file %1, line %2: the \"/\" there closes the section; "
                                         "the words before it are not read: %3")
                              .arg(path)
                              .arg(line)
                              .arg(words.join(QLatin1Char(' ')));
}

// After a "/" has closed a section: the lines of the section's own form that
// follow it, up to the first line of another form (the next section's
// header, a text, a section named with a number), meant for the section and
// not read.  `form` tells for the words of a line whether it is one: null
// when not, "" for a row, or the name of a head line of a T map ("the speed
// line"), which come first.  Blank and comment lines are passed over; the
// lines are only looked at.
template <typename Form>
void linesAfterClose(LineSource &source, Form form, std::vector<long> &lines, QStringList &heads)
{
    QString line;
    for (long n = 0; n < kLineLimit && source.next(line); ++n) {
        const QStringList tokens = tokensOf(TarvoCharactData::stripComment(line));
        if (tokens.isEmpty())
            continue;
        const char *kind = form(tokens);
        if (!kind)
            break;
        lines.push_back(source.number());
        if (*kind)
            heads << QLatin1String(kind);
    }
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

// A token that spells a number which is not finite ("nan", "inf", 1e999).
bool notFiniteNumber(QStringView token)
{
    QStringView t = token;
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')))
        t = t.mid(1);
    if (t.startsWith(QLatin1String("nan"), Qt::CaseInsensitive)
        || t.startsWith(QLatin1String("inf"), Qt::CaseInsensitive))
        return true;
    const int len = numberPrefixLength(token);
    return len > 0 && len == token.size() && !std::isfinite(numberValue(token));
}

// What is wrong with a token that is not a whole finite decimal number, the
// token as written: "6,61 is not a number (decimal comma?)".
QString tokenProblem(const QString &token)
{
    static const QRegularExpression decimalComma(QStringLiteral("[0-9],[0-9]"));
    QString text = token
        + (notFiniteNumber(token) ? QStringLiteral(" is not a finite number") : QStringLiteral(" is not a number"));
    if (decimalComma.match(token).hasMatch())
        text += QStringLiteral(" (decimal comma?)");
    return text;
}

// Words before a closing "/" that make no row but may have been meant as
// one: two or more that begin with a number, with a word that is no number
// ("0.760 4,25 ...", "1000 kW", "2019 remeasured").  What is wrong with the
// first of those words, so that they are not lost without a word; empty
// for a closing line ("/", "end /", "0 /", "*** /").
QString rowLikeProblem(const QStringList &words)
{
    if (words.size() < 2 || numberPrefixLength(words.front()) == 0)
        return QString();
    double v = 0;
    for (const QString &w : words)
        if (!completeNumber(w, v))
            return tokenProblem(w);
    return QString();
}

// Where a compressor table line came from, for the notes about it.  When
// `firstProblem` is given and still empty, the first problem of the line is
// put there as well ("line 186: 3 values expected, 1 given").  When
// `badToken` is given and still empty, the first token that is not a whole
// finite decimal number is put there ("line 12: 6,61 is not a number
// (decimal comma?)"); such a token refuses the record, so that no value is
// ever read as another.  `leadingEfficiency`: the line's first token is the
// efficiency of a map row and is named so.
struct TableLine
{
    const QString &section;
    const QString &path;
    long number;
    QString *firstProblem = nullptr;
    QString *badToken = nullptr;
    bool leadingEfficiency = false;
};

// The numbers of a compressor table line, from its words before a "/" of
// its own.  Missing ones read as 0, with a log line and a note that name the
// file and the line.  Words after the values the line needs are not used,
// whatever they hold (a unit, a "%"): the log says so.
std::vector<double> lineValues(const QStringList &tokens, int count, const TableLine &at, QStringList &notes)
{
    std::vector<double> values(size_t(count), 0.0);
    const int given = int(tokens.size());
    // A line with a token that is not a number tells that first; its count
    // of values adds nothing (a header written twice is such a line).
    bool badHere = false;
    for (int i = 0; i < count && i < given; ++i) {
        double v = 0;
        if (completeNumber(tokens.at(i), v)) {
            values[size_t(i)] = v;
            continue;
        }
        values[size_t(i)] = leadingNumber(tokens.at(i));
        if (at.badToken && at.badToken->isEmpty()) {
            *at.badToken = QStringLiteral("line %1: %2%3")
                               .arg(at.number)
                               .arg(i == 0 && at.leadingEfficiency ? QStringLiteral("the efficiency ") : QString(),
                                    tokenProblem(tokens.at(i)));
            badHere = true;
        }
    }
    if (given > count)
        qDebug().noquote() << QStringLiteral("Characteristic file %1, line %2: not read after the %3 values the "
                                             "line needs: %4")
                                  .arg(at.path)
                                  .arg(at.number)
                                  .arg(count)
                                  .arg(QStringList(tokens.mid(count)).join(QLatin1Char(' ')));
    if (given < count) {
        const QString text = QStringLiteral("file %1, line %2: %3 values expected, %4 given; "
                                            "the missing values read as 0")
                                 .arg(at.path)
                                 .arg(at.number)
                                 .arg(count)
                                 .arg(given);
        qWarning().noquote() << QStringLiteral("Characteristic ") + text;
        notes << at.section + QStringLiteral(", ") + text;
        if (at.firstProblem && at.firstProblem->isEmpty() && !badHere)
            *at.firstProblem =
                QStringLiteral("line %1: %2 values expected, %3 given").arg(at.number).arg(count).arg(given);
    }
    return values;
}

// "line 71", "lines 71 and 72", "lines 71, 72, 73, 74, 75 and 3 more".
QString linesText(const std::vector<long> &lines)
{
    constexpr size_t kNamed = 5;
    if (lines.size() == 1)
        return QStringLiteral("line %1").arg(lines.front());
    QStringList named;
    for (size_t i = 0; i < lines.size() && i < kNamed; ++i)
        named << QString::number(lines[i]);
    QString last;
    if (lines.size() > kNamed)
        last = QStringLiteral("%1 more").arg(lines.size() - kNamed);
    else
        last = named.takeLast();
    return QStringLiteral("lines %1 and %2").arg(named.join(QStringLiteral(", ")), last);
}

// What the lines after a closing "/" are: "the row after it on line 71 is
// not read", "the speed line, the surge line and the 7 rows after it on
// lines 59, 60, 61, 62, 63 and 4 more are not read".  `heads` names the
// first lines when they are head lines of a map; the others are rows.
QString rowsAfterText(const std::vector<long> &lines, const QStringList &heads = QStringList())
{
    QStringList parts = heads;
    const size_t rows = lines.size() - size_t(heads.size());
    if (rows == 1)
        parts << QStringLiteral("the row");
    else if (rows > 1)
        parts << QStringLiteral("the %1 rows").arg(rows);
    QString what = parts.takeLast();
    if (!parts.isEmpty())
        what = parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + what;
    const QString verb = lines.size() == 1 ? QStringLiteral("is not read") : QStringLiteral("are not read");
    return QStringLiteral("%1 after it on %2 %3").arg(what, linesText(lines), verb);
}

} // namespace

QString TarvoCharactData::stripComment(const QString &line)
{
    const int bang = line.indexOf(QLatin1Char('!'));
    return (bang < 0 ? line : line.left(bang)).simplified();
}

QString TarvoCharactData::closeSuffix() const
{
    if (m_close.line == 0
        || (!m_close.afterValues && m_close.strayLines.empty() && m_close.before.isEmpty()
            && m_close.wordsNotRead.isEmpty()))
        return QString();
    QString text = QStringLiteral("; the section ends at the \"/\" on line %1").arg(m_close.line);
    if (!m_close.wordsNotRead.isEmpty())
        text += QStringLiteral("; the words before it are not read as a row: ") + m_close.wordsNotRead;
    if (!m_close.strayLines.empty())
        text += QStringLiteral("; ") + rowsAfterText(m_close.strayLines.lines, m_close.strayLines.heads);
    return text;
}

void TarvoCharactData::noteRowsAfterClose(const QString &section, const QString &path, long line,
                                          const LinesAfterClose &rows)
{
    if (rows.empty())
        return;
    const QString text = QStringLiteral("%1, file %2, line %3: the \"/\" there closes the section; %4")
                             .arg(section, path)
                             .arg(line)
                             .arg(rowsAfterText(rows.lines, rows.heads));
    tellDoubt(text, text);
}

QString TarvoCharactData::noteWordsNotRead(const QString &section, const QString &path, long line,
                                           const QStringList &words)
{
    logWordsNotRead(path, line, words);
    const QString problem = rowLikeProblem(words);
    if (problem.isEmpty())
        return problem;
    const QString text = QStringLiteral("%1, file %2, line %3: the words before its \"/\" are not read as a row: %4")
                             .arg(section, path)
                             .arg(line)
                             .arg(problem);
    tellDoubt(text, text);
    return problem;
}

// ---------------------------------------------------------------------------
// Readers

int TarvoCharactData::readTurboCompressor(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        tell(QStringLiteral("Could not open file: %1").arg(path));
        return 1;
    }
    RegularFile file(path);
    FileCheck why;
    if (!openRegularFile(file, QIODevice::ReadOnly, &why)) {
        // There but not readable (a pipe ...): read as a file without the
        // section, and said with why.
        tell(QStringLiteral("Could not open file: %1 (%2)").arg(path, why.words));
        return 99;
    }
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
    m_firstReadProblem.clear();
    m_badToken.clear();

    m_close = SectionClose();

    SectionLines lines(source, infoText);
    QString data;
    QStringList words;
    bool closes = false;
    // The next data line of the head of the section, its words before a "/"
    // of its own.
    auto nextHeadLine = [&]() {
        if (!lines.nextData(data))
            return false;
        words = valuesBeforeSlash(data, closes);
        return true;
    };
    // The section closed by the "/" of the line last read, `next` the line
    // the map expected after it (0 its parameter line, 1 its speed line, 2
    // its surge line, 3 its rows): the lines of the map's form after it are
    // looked for, and when the head of the map is not complete, where the
    // "/" closed it is kept ("before its surge line"): the map is refused
    // for it.
    auto closeHere = [&](int next, const QString &before) {
        m_close.line = lines.lineNumber();
        m_close.afterValues = !words.isEmpty();
        m_close.before = before;
        int speeds = numOfRev;
        auto form = [&next, &speeds](const QStringList &t) -> const char * {
            switch (next) {
            case 0:
                if (!makesLine(t, 3))
                    return nullptr;
                next = 1;
                return "the parameter line";
            case 1:
                if (!allNumbers(t))
                    return nullptr;
                speeds = int(t.size());
                next = 2;
                return "the speed line";
            case 2:
                if (!makesLine(t, 2 * speeds))
                    return nullptr;
                next = 3;
                return "the surge line";
            default:
                return makesLine(t, 1 + 2 * speeds) ? "" : nullptr;
            }
        };
        linesAfterClose(source, form, m_close.strayLines.lines, m_close.strayLines.heads);
        if (before.isEmpty())
            noteRowsAfterClose(cchar, path, m_close.line, m_close.strayLines);
        return 0;
    };
    // A line whose words before its "/" make no `line` of the map (`need`
    // values, numbers) only closes it: its words are not read.  Cut short
    // after some numbers, the map lacks the rest of that line ("after 2 of
    // the 3 values of its parameter line") and goes on after it; else it
    // lacks the whole line (`missing`).
    auto closeWithout = [&](int stage, int need, const char *missing, const char *cutLine) {
        const bool cut = cutShort(words, need);
        QString before = cut ? QStringLiteral("after %1 of the %2 values of %3")
                                   .arg(words.size())
                                   .arg(need)
                                   .arg(QLatin1String(cutLine))
                             : QStringLiteral("before ") + QLatin1String(missing);
        const QString problem = rowLikeProblem(words);
        if (!problem.isEmpty())
            before += QStringLiteral("; ") + problem;
        logWordsNotRead(path, lines.lineNumber(), words);
        words.clear();
        return closeHere(cut ? qMin(stage + 1, 3) : stage, before);
    };
    auto at = [&](bool leadingEfficiency = false) {
        return TableLine{cchar, path, lines.lineNumber(), &m_firstReadProblem, &m_badToken, leadingEfficiency};
    };
    // The values of the line last read.  When that line is the next
    // section's header, the map has run into it: no "/" closed it.
    auto valuesOf = [&](int count, bool leadingEfficiency = false) {
        const bool clean = m_badToken.isEmpty();
        std::vector<double> v = lineValues(words, count, at(leadingEfficiency), notes);
        if (clean && !m_badToken.isEmpty())
            m_badToken += ranIntoNextSection(words, cchar, "no \"/\" closes the map");
        return v;
    };

    // Parameter line.
    if (!nextHeadLine())
        return 0;
    if (closes && !makesLine(words, 3))
        return closeWithout(0, 3, "its parameter line", "its parameter line");
    {
        const std::vector<double> v = valuesOf(3);
        revmin = v[0];
        revmax = v[1];
        eff = v[2];
    }
    if (closes)
        return closeHere(1, QStringLiteral("before its speed line"));

    // Speed line: as many speeds as it holds.
    if (!nextHeadLine())
        return 0;
    if (closes && !allNumbers(words))
        return closeWithout(1, 1, "its speed line", "its speed line");
    numOfRev = int(words.size());
    m_speedLine = lines.lineNumber();
    revs = valuesOf(numOfRev);
    surgeHeads.assign(size_t(numOfRev), 0.0);
    surgeFlows.assign(size_t(numOfRev), 0.0);
    if (closes)
        return closeHere(2, QStringLiteral("before its surge line"));

    // Surge line: one head and flow pair per speed.
    if (!nextHeadLine())
        return 0;
    if (closes && !makesLine(words, 2 * numOfRev))
        return closeWithout(2, 2 * numOfRev, "its surge line", "its surge line");
    {
        const std::vector<double> v = valuesOf(2 * numOfRev);
        for (int i = 0; i < numOfRev; ++i) {
            surgeHeads[size_t(i)] = v[size_t(2 * i)];
            surgeFlows[size_t(i)] = v[size_t(2 * i + 1)];
        }
    }
    if (closes)
        return closeHere(3, QStringLiteral("before its efficiency rows"));

    // Efficiency rows up to a "/" of its own, after the values of its line.
    bool tooMany = false;
    for (long n = 0; n < kLineLimit; ++n) {
        if (!lines.nextAny(data))
            break;
        words = valuesBeforeSlash(data, closes);
        // A "/" after words that make no row ("end /", "0 /") closes the
        // map as a "/" alone does; two or more numbers before it are a row,
        // a short one read as it is without its "/".
        if (closes && !makesLine(words, 1 + 2 * numOfRev) && !rowBeforeSlash(words)) {
            if (numOfEff == 0)
                return closeWithout(3, 1 + 2 * numOfRev, "its efficiency rows", "its first efficiency row");
            m_close.wordsNotRead = noteWordsNotRead(cchar, path, lines.lineNumber(), words);
            words.clear();
            return closeHere(3, QString());
        }
        if (words.isEmpty())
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
        } else {
            const std::vector<double> v = valuesOf(1 + 2 * numOfRev, true);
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
        if (closes)
            return closeHere(3, QString());
    }
    return 0;
}

int TarvoCharactData::readPistonCompressor(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        tell(QStringLiteral("Could not open file: %1").arg(path));
        return 1;
    }
    RegularFile file(path);
    bool found = false;
    LineSource source(file);
    FileCheck why;
    if (!openRegularFile(file, QIODevice::ReadOnly, &why)) {
        tell(QStringLiteral("Could not open file: %1 (%2)").arg(path, why.words));
    } else {
        QString line;
        for (long n = 0; n < kLineLimit && source.next(line); ++n) {
            if (isPistonHeader(line, cchar)) {
                found = true;
                break;
            }
        }
    }
    if (!found) {
        tell(QStringLiteral("Could not find section: %1").arg(cchar));
        return 99;
    }

    infoText.clear();
    revmin = revmax = vol = rr = torque = ratmax = eff = 0;
    m_tablePath = path;
    m_firstReadProblem.clear();
    m_badToken.clear();
    m_close = SectionClose();
    SectionLines lines(source, infoText);
    QString data;
    if (!lines.nextData(data))
        return 0;
    // The section is this one line; a "/" of its own on it closes it after
    // the values before it.  Words before the "/" that are not the seven
    // values ("end /", "0 /", a line cut short by its "/") are not read and
    // leave the section without values: it is refused for that.
    bool closes = false;
    QStringList words = valuesBeforeSlash(data, closes);
    const long valueLine = lines.lineNumber();
    if (closes) {
        m_close.line = lines.lineNumber();
        const bool whole = makesLine(words, 7);
        if (!whole) {
            m_close.before = cutShort(words, 7) ? QStringLiteral("after %1 of its 7 values").arg(words.size())
                                                : QStringLiteral("before its values");
            const QString problem = rowLikeProblem(words);
            if (!problem.isEmpty())
                m_close.before += QStringLiteral("; ") + problem;
            logWordsNotRead(path, valueLine, words);
            words.clear();
        }
        m_close.afterValues = whole;
        auto form = [](const QStringList &t) -> const char * { return makesLine(t, 7) ? "" : nullptr; };
        linesAfterClose(source, form, m_close.strayLines.lines, m_close.strayLines.heads);
        if (!whole)
            return 0;
        noteRowsAfterClose(cchar, path, m_close.line, m_close.strayLines);
    }
    const std::vector<double> v =
        lineValues(words, 7, TableLine{cchar, path, valueLine, &m_firstReadProblem, &m_badToken}, notes);
    // A section without its line runs into the next section's header.
    if (!m_badToken.isEmpty())
        m_badToken += ranIntoNextSection(words, cchar, "the section has no values");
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
        const QString text = QStringLiteral("warning: drive ") + echar + QStringLiteral(" has unknown type");
        tell(text);
        setReason(text);
        return 1;
    }

    RegularFile file(path);
    FileCheck unopened;
    if (!openRegularFile(file, QIODevice::ReadOnly | QIODevice::Text, &unopened)) {
        // The door's words when the file is there but cannot be read.
        tell(QStringLiteral("cannot open ") + path
             + (unopened.present() ? QStringLiteral(" (") + unopened.words + QLatin1Char(')') : QString()));
        return 1;
    }
    LineSource source(file, true);
    QString line;

    // Header and its parameters.
    QStringList header;
    long headerLine = 0;
    while (source.next(line)) {
        const QStringList tokens = tokensOf(stripComment(line));
        if (!tokens.isEmpty() && tokens.at(0).compare(echar, Qt::CaseInsensitive) == 0) {
            header = tokens;
            headerLine = source.number();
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
            tellDoubt(QStringLiteral("unsupported parameters: ") + header.join(QLatin1Char(' ')),
                      QStringLiteral("%1, file %2, line %3: unsupported parameters: %4; read without them")
                          .arg(echar, path)
                          .arg(headerLine)
                          .arg(header.mid(1).join(QLatin1Char(' '))));
    }

    // What a row of the section needs at its place `k` (from 0), by the
    // rows before it: the values of a row that may stand there, at least.
    // Past the rows a section holds, a row of the form of its last ones.
    const QChar effective =
        letter == QLatin1Char('E') ? (driveFlag.isEmpty() ? QLatin1Char('M') : QLatin1Char('P')) : letter;
    const bool steamWithFlag = effective == QLatin1Char('S') && !driveFlag.isEmpty();
    auto rowNeeds = [&](size_t k) -> int {
        auto lengthOf = [&](size_t r) { return int(driveRows[r].size()); };
        if (steamWithFlag)
            return 5;
        if (k == 0)
            return 3;
        if (k == 1)
            return lengthOf(0);
        if (effective == QLatin1Char('S'))
            return lengthOf(1);
        if (k == 2)
            return 3;
        if (effective == QLatin1Char('P'))
            return lengthOf(2) + 1;
        return k == 3 ? lengthOf(2) : lengthOf(3);
    };

    // Rows up to a "/" of its own or the end of the file; a "/" after the
    // values of a row closes the section after them, also after a row short
    // of values, which is read as it is without its "/".  A "/" after words
    // that make no row ("end /", "0 /") closes it as a "/" alone does: its
    // words are not read.
    std::vector<long> rowLines;
    long closeLine = 0;
    bool closedAfterValues = false;
    LinesAfterClose rowsAfter;
    QString closingWords;
    while (source.next(line)) {
        const QString stripped = stripComment(line);
        if (stripped.isEmpty())
            continue;
        bool closes = false;
        QStringList tokens = valuesBeforeSlash(stripped, closes);
        if (closes && !rowBeforeSlash(tokens)
            && !(allNumbers(tokens) && tokens.size() >= rowNeeds(driveRows.size()))) {
            closingWords = noteWordsNotRead(echar, path, source.number(), tokens);
            tokens.clear();
        }
        if (!tokens.isEmpty()) {
            std::vector<double> row;
            row.reserve(size_t(tokens.size()));
            for (const QString &t : tokens) {
                double v = 0;
                if (!completeNumber(t, v)) {
                    const QString text = QStringLiteral("warning: wrong data in line ") + stripped
                        + QStringLiteral("\nin File ") + path;
                    tell(text);
                    setReason(QStringLiteral("%1, file %2, line %3: ").arg(echar, path).arg(source.number())
                              + tokenProblem(t) + ranIntoNextSection(tokens, echar, "no \"/\" closes the section"));
                    driveRows.clear();
                    return 1;
                }
                row.push_back(v);
            }
            driveRows.push_back(std::move(row));
            rowLines.push_back(source.number());
        }
        if (closes) {
            closeLine = source.number();
            closedAfterValues = !tokens.isEmpty();
            // After the "/", rows of a drive's form: numbers only, as many
            // as its shortest row holds at least.
            const int shortest = steamWithFlag ? 5 : 3;
            auto form = [shortest](const QStringList &t) -> const char * {
                return allNumbers(t) && t.size() >= shortest ? "" : nullptr;
            };
            linesAfterClose(source, form, rowsAfter.lines, rowsAfter.heads);
            break;
        }
    }
    // A section cut short by its "/" (after the values of a row, before any
    // row, after words that looked like a row, or with rows after it) names
    // that line when it is refused.
    QString cut;
    if (closeLine > 0 && (closedAfterValues || driveRows.empty() || !rowsAfter.empty() || !closingWords.isEmpty())) {
        cut = QStringLiteral("; the section ends at the \"/\" on line %1").arg(closeLine);
        if (!closingWords.isEmpty())
            cut += QStringLiteral("; the words before it are not read as a row: ") + closingWords;
        if (!rowsAfter.empty())
            cut += QStringLiteral("; ") + rowsAfterText(rowsAfter.lines);
    }

    // Effective type.
    driveTypeOrig = letterText;
    if (letter == QLatin1Char('E'))
        driveType = driveFlag.isEmpty() ? QStringLiteral("M") : QStringLiteral("P");
    const QChar type = driveType.at(0).toUpper();

    const QString structure = QStringLiteral("warning: wrong data structure in section ") + echar;
    const QString dimensions = QStringLiteral("warning: too small data dimensions in section ") + echar;
    QString problem;
    // Why, for the user: what the section has against what it needs.
    QString why;
    const size_t rows = driveRows.size();
    auto len = [this](size_t row) { return driveRows[row].size(); };
    if (type == QLatin1Char('P')) {
        if (rows < 6) {
            problem = QStringLiteral("warning: too short section ") + echar;
            // Power over speed and temperature is quadratic in both: three
            // temperature lines at least.
            static const char *const counts[] = {"no temperature line", "one temperature line",
                                                 "two temperature lines"};
            why = rows >= 3 ? QStringLiteral("the section has %1; a drive of type P needs at least three")
                                  .arg(QLatin1String(counts[rows - 3]))
                            : QStringLiteral("the section has %1; a drive of type P needs a row of power "
                                             "values, one of consumption values, one of speeds and at least three "
                                             "temperature lines")
                                  .arg(rows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(rows));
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
        tell(problem);
        setReason(QStringLiteral("%1, file %2, line %3: ").arg(echar, path).arg(headerLine)
                  + (why.isEmpty() ? problem : why) + cut);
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
        tell(problem);
        setReason(problem + cut);
        driveRows.clear();
        return 1;
    }
    noteRowsAfterClose(echar, path, closeLine, rowsAfter);
    return 0;
}
