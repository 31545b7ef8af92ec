/*
 * Turns a characteristic record into texts that a table-driven test can compare, so that an
 * expectation is written as "revmin=6000" in a data row. checkFields cuts each entry at its first
 * "=", gets the record's value through field, which formats numbers with num, vectors with list
 * and tables with rows, and compares the two texts exactly. infoMessages does the same service for
 * a captured log: it picks the information lines and takes off their quoting with unquoted. The
 * one thing kept between calls is the name table inside field, built on first use.
 */
#pragma once
// Fields of a characteristic record as texts, for table-driven checks, and
// the information messages of a log capture as the user would read them.

#include "charact/tarvocharactdata.h"
#include "logcapture.h"

#include <QString>
#include <QStringList>
#include <QtTest>

#include <functional>
#include <map>
#include <vector>

namespace CharactFields {

inline QString num(double v)
{
    // Fifteen significant digits bring a double read from a short decimal text back as that text:
    // 0.05 gives "0.05" without a tail of binary rounding. Large values take the exponent form,
    // such as 1e+200.
    return QString::number(v, 'g', 15);
}

inline QString list(const std::vector<double> &values)
{
    QStringList out;
    for (double v : values)
        out << num(v);
    // An empty vector gives an empty text, so an entry such as "revs=" expects no values.
    return out.join(QLatin1Char(' '));
}

inline QString rows(const std::vector<std::vector<double>> &table)
{
    QStringList out;
    for (const std::vector<double> &row : table)
        out << list(row);
    // Rows may differ in length: {{1, 2}, {3}} gives "1 2 | 3".
    return out.join(QStringLiteral(" | "));
}

// The field of that name as text; `known` false for an unknown name.
inline QString field(const TarvoCharactData &d, const QString &name, bool &known)
{
    using F = std::function<QString(const TarvoCharactData &)>;
    // Names are matched with their letter case. A field added to the record can be named in a test
    // once it has an entry here.
    static const std::map<QString, F> fields = {
        {"revmin", [](const TarvoCharactData &x) { return num(x.revmin); }},
        {"revmax", [](const TarvoCharactData &x) { return num(x.revmax); }},
        {"eff", [](const TarvoCharactData &x) { return num(x.eff); }},
        {"vol", [](const TarvoCharactData &x) { return num(x.vol); }},
        {"rr", [](const TarvoCharactData &x) { return num(x.rr); }},
        {"torque", [](const TarvoCharactData &x) { return num(x.torque); }},
        {"ratmax", [](const TarvoCharactData &x) { return num(x.ratmax); }},
        {"numOfRev", [](const TarvoCharactData &x) { return QString::number(x.numOfRev); }},
        {"numOfEff", [](const TarvoCharactData &x) { return QString::number(x.numOfEff); }},
        {"revs", [](const TarvoCharactData &x) { return list(x.revs); }},
        {"surgeHeads", [](const TarvoCharactData &x) { return list(x.surgeHeads); }},
        {"surgeFlows", [](const TarvoCharactData &x) { return list(x.surgeFlows); }},
        {"effs", [](const TarvoCharactData &x) { return list(x.effs); }},
        {"heads", [](const TarvoCharactData &x) { return rows(x.heads); }},
        {"flows", [](const TarvoCharactData &x) { return rows(x.flows); }},
        {"infoText", [](const TarvoCharactData &x) { return x.infoText; }},
        {"cchar", [](const TarvoCharactData &x) { return x.cchar; }},
        {"echar", [](const TarvoCharactData &x) { return x.echar; }},
        {"compType", [](const TarvoCharactData &x) { return x.compType; }},
        {"driveType", [](const TarvoCharactData &x) { return x.driveType; }},
        {"driveTypeOrig", [](const TarvoCharactData &x) { return x.driveTypeOrig; }},
        {"driveFlag", [](const TarvoCharactData &x) { return x.driveFlag; }},
        {"Fcmin", [](const TarvoCharactData &x) { return num(x.Fcmin); }},
        {"Fcstart", [](const TarvoCharactData &x) { return num(x.Fcstart); }},
        {"driveRows", [](const TarvoCharactData &x) { return rows(x.driveRows); }},
        {"compAvailable", [](const TarvoCharactData &x) { return QString::number(x.compAvailable); }},
        {"driveAvailable", [](const TarvoCharactData &x) { return QString::number(x.driveAvailable); }},
        {"headMin", [](const TarvoCharactData &x) { return num(x.headMin); }},
        {"headMax", [](const TarvoCharactData &x) { return num(x.headMax); }},
        {"flowMin", [](const TarvoCharactData &x) { return num(x.flowMin); }},
        {"flowMax", [](const TarvoCharactData &x) { return num(x.flowMax); }},
        {"nExp", [](const TarvoCharactData &x) { return QString::number(x.nExp); }},
        {"nDummyEntries", [](const TarvoCharactData &x) { return QString::number(x.nDummyEntries); }},
        {"powMin", [](const TarvoCharactData &x) { return num(x.powMin); }},
        {"powMax", [](const TarvoCharactData &x) { return num(x.powMax); }},
        {"consMin", [](const TarvoCharactData &x) { return num(x.consMin); }},
        {"consMax", [](const TarvoCharactData &x) { return num(x.consMax); }},
        {"rpmMin", [](const TarvoCharactData &x) { return num(x.rpmMin); }},
        {"rpmMax", [](const TarvoCharactData &x) { return num(x.rpmMax); }},
        {"numOfPow", [](const TarvoCharactData &x) { return QString::number(x.numOfPow); }},
        {"powValues", [](const TarvoCharactData &x) { return list(x.powValues); }},
        {"consValues", [](const TarvoCharactData &x) { return list(x.consValues); }},
        {"numOfRpm", [](const TarvoCharactData &x) { return QString::number(x.numOfRpm); }},
        {"rpmValues", [](const TarvoCharactData &x) { return list(x.rpmValues); }},
        {"numOfTemp", [](const TarvoCharactData &x) { return QString::number(x.numOfTemp); }},
        {"tempValues", [](const TarvoCharactData &x) { return list(x.tempValues); }},
        {"reason", [](const TarvoCharactData &x) { return x.reason; }},
        {"driveReason", [](const TarvoCharactData &x) { return x.driveReason; }},
        {"notes", [](const TarvoCharactData &x) { return x.notes.join(QStringLiteral(" | ")); }},
    };
    const auto it = fields.find(name);
    // An unknown name returns the same empty text as an empty field, so a caller has to look at
    // `known` to tell them apart.
    known = it != fields.end();
    return known ? it->second(d) : QString();
}

// Checks "field=text" entries; `{file}` in a text stands for `path`.
inline void checkFields(const TarvoCharactData &d, const QStringList &expected,
                        const QString &path = QString())
{
    // QVERIFY2 and QFAIL return from this helper, not from the test that called it: the first
    // mismatch ends the check and is recorded, and the caller goes on with its next statement.
    for (const QString &e : expected) {
        // The first "=" divides the entry, so the expected text may hold further ones.
        const int eq = e.indexOf(QLatin1Char('='));
        const QString name = e.left(eq);
        bool known = false;
        const QString actual = field(d, name, known);
        QVERIFY2(known, qPrintable(QStringLiteral("unknown field ") + name));
        QString want = e.mid(eq + 1);
        // The replacement is made on the expected text, since the record's messages hold the real
        // path.
        want.replace(QStringLiteral("{file}"), path);
        if (actual != want)
            QFAIL(qPrintable(QStringLiteral("%1: \"%2\", expected \"%3\"").arg(name, actual, want)));
    }
}

// A log line of a quoted text (as the message functions write it) turned
// back into the text.
inline QString unquoted(const QString &line)
{
    // A line without both quotes comes back unchanged. The size check keeps a single quote
    // character from counting as the opening and the closing one.
    if (line.size() < 2 || !line.startsWith(QLatin1Char('"')) || !line.endsWith(QLatin1Char('"')))
        return line;
    QString out;
    for (int i = 1; i < line.size() - 1; ++i) {
        QChar c = line.at(i);
        if (c == QLatin1Char('\\') && i + 1 < line.size() - 1) {
            const QChar n = line.at(++i);
            c = n == QLatin1Char('n') ? QChar('\n') : n == QLatin1Char('t') ? QChar('\t')
                : n == QLatin1Char('r')                                     ? QChar('\r')
                                                                            : n;
        }
        out += c;
    }
    return out;
}

// The information messages, in order.
inline QStringList infoMessages(const LogCapture &log)
{
    // Other levels are left out. A test that compares the whole list therefore also fails on one
    // message too many or on a changed order.
    QStringList out;
    for (const LogCapture::Line &l : log.lines)
        if (l.type == QtInfoMsg)
            out << unquoted(l.text);
    return out;
}

} // namespace CharactFields
