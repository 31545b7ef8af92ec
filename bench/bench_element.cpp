// Micro-benchmark of element lookups: lookups per second on an element of 40
// properties, for the lookup forms the readers and the plot use.
// Usage: bench_element [rounds]

#include "model/element.h"
#include "model/keys.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace {

// The list must keep "name", "type", "x" and "node2", because the literal lookups in main
// dereference what find returns for them.
const char *const propertyKeys[40] = {
    "name",   "type",    "node1",  "node2",  "x",         "y",          "H",      "P",
    "T",      "M",       "Q",      "D",      "L",         "k",          "vis",    "mode",
    "state",  "pset",    "qset",   "powset", "tset",      "CV",         "rho",    "z",
    "v",      "w",       "NLEN",   "CONN",   "P.u",       "P.l",        "m.u",    "m.l",
    "Q.out",  "mt.out",  "diff_P", "diff_T", "x_methane", "x_nitrogen", "act.pset", "vis.size"};

// Each lookup's result is added here; being volatile, it keeps the compiler from dropping lookups
// whose results nobody uses.
volatile quintptr sink = 0;

// Prints the rate and its inverse: 8000000 lookups in 400000000 ns give 20000000 lookups/s and 50
// ns each. A zero count or time prints 0 instead of dividing by it.
void report(const char *label, qint64 lookups, qint64 nsecs)
{
    const double perSecond = nsecs > 0 ? double(lookups) * 1e9 / double(nsecs) : 0.0;
    std::printf("%-34s %12.0f lookups/s  (%6.1f ns/lookup)\n", label, perSecond,
                lookups > 0 ? double(nsecs) / double(lookups) : 0.0);
}

// perRound must equal the number of lookups one call of body makes, or the figures are wrong. The
// time includes the loop and the call through std::function.
void run(const char *label, int rounds, int perRound, const std::function<void()> &body)
{
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < rounds; ++r)
        body();
    report(label, qint64(rounds) * perRound, timer.nsecsElapsed());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // An argument that is no number gives 0 rounds.
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200000;

    element ele;
    QStringList keys, upperKeys, missing;
    for (const char *k : propertyKeys) {
        const QString key = internKey(QString::fromLatin1(k));
        ele[key] = QStringLiteral("12.5");
        // A new string, not the interned key, so a lookup does not start from the stored key's own
        // data.
        keys << QString::fromLatin1(k);
        upperKeys << QString::fromLatin1(k).toUpper();
        missing << QString::fromLatin1(k) + QLatin1String("_none");
    }
    const int n = keys.size();
    // A line whose fields are looked up as parts of the text, as a reader does.
    const QString line = keys.join(QLatin1Char(';'));
    // The views point into the characters of line, which must stay alive and unchanged while they
    // are used.
    QVector<QStringView> views;
    for (const QStringRef &ref : line.splitRef(QLatin1Char(';')))
        views << QStringView(ref);

    std::printf("element of %d properties, %d rounds\n", int(ele.size()), rounds);
    run("findPtr, stored spelling", rounds, n, [&] {
        for (const QString &k : keys)
            sink = sink + quintptr(findPtr(ele, k));
    });
    run("findPtr, other letter case", rounds, n, [&] {
        for (const QString &k : upperKeys)
            sink = sink + quintptr(findPtr(ele, k));
    });
    run("findPtr, absent key", rounds, n, [&] {
        for (const QString &k : missing)
            sink = sink + quintptr(findPtr(ele, k));
    });
    run("findPtr, QStringView of a line", rounds, n, [&] {
        for (const QStringView &k : views)
            sink = sink + quintptr(findPtr(ele, k));
    });
    // Four lookups a round, as counted in the body, not n.
    run("find, literal", rounds, 4, [&] {
        sink = sink + quintptr(&*ele.find("name")) + quintptr(&*ele.find("type"))
               + quintptr(&*ele.find("x")) + quintptr(&*ele.find("node2"));
    });
    run("value (copy out)", rounds, n, [&] {
        for (const QString &k : keys)
            sink = sink + quintptr(ele.value(k).size());
    });
    // Runs about a quarter of the rounds, 50001 for 200000; the added one keeps at least one round
    // for small arguments. The rates stay comparable, since report divides by the lookups really
    // made.
    run("getDouble", rounds / 4 + 1, n, [&] {
        for (const QString &k : keys)
            sink = sink + quintptr(ele.getDouble(k, 0.0));
    });
    run("actValue", rounds / 4 + 1, n, [&] {
        for (const QString &k : keys)
            sink = sink + quintptr(actValue(ele, k).size());
    });
    return 0;
}
