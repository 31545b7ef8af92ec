// The least-squares fits of the characteristic record and its evaluators,
// compared with values of exact rational least squares
// (tests/data/charact/fits_exact.py wrote fits_exact.txt from fits.txt),
// with polynomials the fits must reproduce, and with the per-speed fits a map
// of three speeds comes down to.

#include "charact/tarvocharactdata.h"
#include "charactfields.h"
#include "logcapture.h"
#include "model/element.h"
#include "model/netdata.h"

#include <QFile>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

using namespace CharactFields;

namespace {

const QString dataDir = QStringLiteral(TARVO_TEST_DATA "/charact/");

// |actual - expected| <= tolerance |expected|.
bool near(double actual, double expected, double tolerance)
{
    return std::abs(actual - expected) <= tolerance * std::abs(expected);
}

#define QCOMPARE_REL(actual, expected, tolerance)                                                  \
    QVERIFY2(near((actual), (expected), (tolerance)),                                              \
             qPrintable(QStringLiteral("%1 vs %2").arg((actual), 0, 'g', 17).arg((expected), 0, 'g', 17)))

// The exact values, by "<section> <what> <x> <y>".
std::map<QString, double> exactValues()
{
    std::map<QString, double> out;
    QFile f(dataDir + QStringLiteral("fits_exact.txt"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    while (!f.atEnd()) {
        const QStringList parts = QString::fromUtf8(f.readLine()).simplified().split(QLatin1Char(' '));
        if (parts.size() == 5)
            out[parts.mid(0, 4).join(QLatin1Char(' '))] = parts.at(4).toDouble();
    }
    return out;
}

// Solves the 3x3 normal equations of a quadratic through the points in long
// double: c0 + c1 x + c2 x^2.
std::array<long double, 3> quadraticFit(const std::vector<double> &xs, const std::vector<double> &ys)
{
    long double m[3][4] = {};
    for (size_t k = 0; k < xs.size(); ++k) {
        const long double b[3] = {1.0L, xs[k], (long double)xs[k] * xs[k]};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                m[i][j] += b[i] * b[j];
            m[i][3] += b[i] * ys[k];
        }
    }
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            if (r == c)
                continue;
            const long double f = m[r][c] / m[c][c];
            for (int j = 0; j < 4; ++j)
                m[r][j] -= f * m[c][j];
        }
    }
    return {m[0][3] / m[0][0], m[1][3] / m[1][1], m[2][3] / m[2][2]};
}

double poly9(const std::array<double, 9> &c, double x, double y)
{
    return (c[0] + c[1] * x + c[2] * x * x) + (c[3] + c[4] * x + c[5] * x * x) * y
           + (c[6] + c[7] * x + c[8] * x * x) * y * y;
}

} // namespace

class TestCharactFits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mapValues_data();
    void mapValues();
    void mapRanges_data();
    void mapRanges();
    void threeSpeedsFitEachSpeedAlone();
    void knownPolynomial_data();
    void knownPolynomial();
    void mapCases_data();
    void mapCases();
    void powerOverSpeedAndTemperature();
    void drives_data();
    void drives();
    void steamScanByBruteForce();
    void evaluatorMessages();
    void rankDeficientFits_data();
    void rankDeficientFits();
    void undeterminedMapIsToldOnce();
    void barelyDeterminedMapIsTold_data();
    void barelyDeterminedMapIsTold();
    void conditionNumbers_data();
    void conditionNumbers();
    void fitNotes_data();
    void fitNotes();

private:
    // The record of an element naming these characteristics in `file`.
    std::unique_ptr<TarvoCharactData> record(const QString &file, const QString &cchar, const QString &echar,
                                             const QString &type = QStringLiteral("c"));
    NetData m_net;
    std::map<QString, double> m_exact;
};

void TestCharactFits::initTestCase()
{
    m_exact = exactValues();
    QVERIFY(m_exact.size() > 30);
}

std::unique_ptr<TarvoCharactData> TestCharactFits::record(const QString &file, const QString &cchar,
                                                          const QString &echar, const QString &type)
{
    element e;
    e.insertUnique(QStringLiteral("name"), QStringLiteral("X1"));
    e.insertUnique(QStringLiteral("type"), type);
    if (!cchar.isEmpty())
        e.insertUnique(QStringLiteral("cchar"), cchar);
    if (!echar.isEmpty())
        e.insertUnique(QStringLiteral("echar"), echar);
    return std::make_unique<TarvoCharactData>(dataDir + file, QStringLiteral("txtTARVO"), e, m_net);
}

// ---------------------------------------------------------------------------

void TestCharactFits::mapValues_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<double>("n");
    QTest::addColumn<double>("q");
    QTest::addColumn<double>("eff");
    QTest::addColumn<double>("had");
    for (const auto &entry : m_exact) {
        const QStringList key = entry.first.split(QLatin1Char(' '));
        if (key.at(1) != QLatin1String("eff"))
            continue;
        const QString hadKey = QStringList{key.at(0), "had", key.at(2), key.at(3)}.join(QLatin1Char(' '));
        QTest::newRow(qPrintable(entry.first)) << key.at(0) << key.at(2).toDouble() << key.at(3).toDouble()
                                               << entry.second << m_exact.at(hadKey);
    }
}

// Correct double-precision decompositions of these raw systems differ by up
// to about 1e-6 in efficiencies and 2e-8 in heads.
void TestCharactFits::mapValues()
{
    QFETCH(QString, section);
    QFETCH(double, n);
    QFETCH(double, q);
    QFETCH(double, eff);
    QFETCH(double, had);
    auto d = record(QStringLiteral("fits.txt"), section, QString());
    QVERIFY(d->compAvailable);
    QCOMPARE_REL(d->getEff(n, q), eff, 5e-6);
    QCOMPARE_REL(d->getHad(n, q), had, 2e-7);
}

void TestCharactFits::mapRanges_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("full map")
        << "T1"
        << QStringList{"nDummyEntries=0", "nExp=15", "headMin=16", "headMax=59", "flowMin=1.667", "flowMax=6.8"};
    // The entry "0 0" has no point and no part in the ranges.
    QTest::newRow("entry of head and flow 0")
        << "T1Z"
        << QStringList{"nDummyEntries=1", "nExp=14", "headMin=19.11", "headMax=59", "flowMin=1.667", "flowMax=6.8"};
    // A head of 0 alone: no point for the fits, but in the ranges.
    QTest::newRow("entry of head 0") << "T1H"
                                     << QStringList{"nDummyEntries=1", "nExp=14", "headMin=0", "flowMax=6.8"};
}

void TestCharactFits::mapRanges()
{
    QFETCH(QString, section);
    QFETCH(QStringList, fields);
    auto d = record(QStringLiteral("fits.txt"), section, QString());
    QVERIFY(d->compAvailable);
    checkFields(*d, fields);
}

// With three speeds, a quadratic in the speed takes any three values: the
// nine-term fit falls apart into one quadratic in the flow per speed.
void TestCharactFits::threeSpeedsFitEachSpeedAlone()
{
    for (const char *section : {"T1", "T1Z"}) {
        auto d = record(QStringLiteral("fits.txt"), QLatin1String(section), QString());
        QVERIFY(d->compAvailable);
        QCOMPARE(d->numOfRev, 3);
        for (int i = 0; i < 3; ++i) {
            std::vector<double> q, eff, head;
            for (int j = 0; j < d->numOfEff; ++j) {
                if (d->heads[j][i] == 0 || d->flows[j][i] == 0)
                    continue;
                q.push_back(d->flows[j][i]);
                eff.push_back(d->effs[j]);
                head.push_back(d->heads[j][i]);
            }
            const auto effFit = quadraticFit(q, eff);
            q.push_back(d->surgeFlows[i]);
            head.push_back(d->surgeHeads[i]);
            const auto headFit = quadraticFit(q, head);
            // Over the speed's own flows, surge point included.
            const double n = d->revs[i];
            const double from = *std::min_element(q.begin(), q.end());
            const double to = *std::max_element(q.begin(), q.end());
            for (double flow = from; flow <= to; flow += (to - from) / 20) {
                const double e = double(effFit[0] + effFit[1] * flow + effFit[2] * flow * flow);
                const double h = double(headFit[0] + headFit[1] * flow + headFit[2] * flow * flow);
                QCOMPARE_REL(d->getEff(n, flow), e, 5e-6);
                QCOMPARE_REL(d->getHad(n, flow), h, 2e-7);
            }
        }
    }
}

// ---------------------------------------------------------------------------

void TestCharactFits::knownPolynomial_data()
{
    QTest::addColumn<bool>("scaled");
    QTest::newRow("speeds and flows of a machine") << false;
    QTest::newRow("speeds and flows in 1..3") << true;
}

// Heads taken from a polynomial of the basis, three speeds by five flows and
// the surge points: the fit gives them back.
void TestCharactFits::knownPolynomial()
{
    QFETCH(bool, scaled);
    const std::array<double, 9> known = scaled
        ? std::array<double, 9>{1.5, -2.25, 0.75, 3.125, -1.5, 0.625, -0.875, 0.375, -0.0625}
        : std::array<double, 9>{12.0, 2.1e-3, 3.3e-7, 4.5, -5.2e-4, 6.1e-8, -0.72, 8.3e-5, -9.1e-9};
    const std::vector<double> revs = scaled ? std::vector<double>{1, 2, 3} : std::vector<double>{6000, 7500, 9000};

    auto d = record(QStringLiteral("none.txt"), QString(), QString());
    d->numOfRev = 3;
    d->numOfEff = 5;
    d->revs = revs;
    double lo = 1e300, hi = -1e300;
    for (int j = 0; j < 5; ++j) {
        d->effs.push_back(0.7 + 0.02 * j);
        std::vector<double> h, q;
        for (int i = 0; i < 3; ++i) {
            const double flow = scaled ? 1.0 + 0.5 * j : 2.0 + 0.8 * j + 0.3 * i;
            q.push_back(flow);
            h.push_back(poly9(known, revs[size_t(i)], flow));
            lo = std::min(lo, h.back());
            hi = std::max(hi, h.back());
        }
        d->heads.push_back(h);
        d->flows.push_back(q);
    }
    for (int i = 0; i < 3; ++i) {
        const double flow = scaled ? 1.25 : 1.6 + 0.2 * i;
        d->surgeFlows.push_back(flow);
        d->surgeHeads.push_back(poly9(known, revs[size_t(i)], flow));
    }
    QCOMPARE(d->interpolateCompressor(), 0);

    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 3; ++i)
            QVERIFY(std::abs(d->getHad(revs[size_t(i)], d->flows[j][i]) - d->heads[j][i]) <= 1e-6 * (hi - lo));
    if (scaled) {
        for (int k = 0; k < 9; ++k)
            QVERIFY2(std::abs(d->headCoef[k] - known[k]) <= 1e-10,
                     qPrintable(QStringLiteral("coefficient %1: %2").arg(k).arg(d->headCoef[k], 0, 'g', 17)));
    }
}

void TestCharactFits::mapCases_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("fitCode");
    QTest::addColumn<int>("surgeCode");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("six points for nine coefficients") << "T32" << 99 << 0 << QStringList{"nExp=6", "nDummyEntries=0"};
    QTest::newRow("surge pair 0 0") << "TS0" << 91 << 1 << QStringList{"nExp=12"};
    QTest::newRow("speeds whose squares overflow") << "TBIG" << -2 << 0 << QStringList{"nExp=12"};
    QTest::newRow("no entry with a point") << "TNONE" << 1 << 0 << QStringList{"nExp=0", "nDummyEntries=3"};
    QTest::newRow("two speeds: two surge pairs") << "TTWO" << 0 << 1 << QStringList{"nExp=10"};
    // Four speeds: ten points and four surge points.
    QTest::newRow("four speeds, two entries without a point")
        << "T43" << 0 << 0 << QStringList{"nExp=10", "nDummyEntries=2", "headMin=0", "flowMin=1.39"};
}

// The constructor's fits and checks; the drive is read only for an available
// compressor.
void TestCharactFits::mapCases()
{
    QFETCH(QString, section);
    QFETCH(int, fitCode);
    QFETCH(int, surgeCode);
    QFETCH(QStringList, fields);
    LogCapture log;
    auto d = record(QStringLiteral("fitcases.txt"), section, QStringLiteral("M1"));
    const bool available = fitCode == 0 && surgeCode == 0;
    QCOMPARE(d->compAvailable, available);
    QCOMPARE(d->driveAvailable, available);
    QCOMPARE(infoMessages(log), QStringList());
    checkFields(*d, fields);
    QCOMPARE(d->interpolateCompressor(), fitCode);
    QCOMPARE(d->checkSurgeLine(), surgeCode);
}

// ---------------------------------------------------------------------------

void TestCharactFits::powerOverSpeedAndTemperature()
{
    auto d = record(QStringLiteral("fits.txt"), QString(), QStringLiteral("P1"), QStringLiteral("d"));
    QVERIFY(d->driveAvailable);
    checkFields(*d, {"numOfPow=4", "powValues=1000 2000 3000 4000", "consValues=320 560 800 1050", "powMin=1000",
                     "powMax=4000", "consMin=320", "consMax=1050", "numOfRpm=3", "rpmValues=5000 6500 8000",
                     "rpmMin=5000", "rpmMax=8000", "numOfTemp=3", "tempValues=-10 15 30", "revmin=0",
                     "revmax=15000"});
    // A square system: the nine table values come back, in MW.
    const double speeds[] = {5000, 6500, 8000};
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < 3; ++i)
            QCOMPARE_REL(d->getDrivePow(speeds[i], d->driveRows[3 + t][0]), 0.001 * d->driveRows[3 + t][1 + i], 5e-6);
    QCOMPARE_REL(d->getDrivePow(6500, 15), 4.85, 5e-6);
    QCOMPARE_REL(d->getDrivePow(7000, 20), m_exact.at("P1 pow 7000 20"), 5e-6);
    QCOMPARE_REL(d->getDrivePow(7000, 20), 5.012222222, 5e-6);
    double lo = 0, hi = 0;
    d->getDrivePowRange(lo, hi);
    QCOMPARE_REL(lo, 3.6, 5e-6);
    QCOMPARE_REL(hi, 6.0, 5e-6);
    QCOMPARE_REL(d->consCoef[0], 87.5, 1e-8);
    QCOMPARE_REL(d->consCoef[1], 0.2305, 1e-8);
    QCOMPARE_REL(d->consCoef[2], 2.5e-6, 1e-8);
    QCOMPARE_REL(d->getDriveCons(2500), 679.375, 1e-8);
    QCOMPARE_REL(d->getDriveCons(4000), m_exact.at("P1 cons 4000 0"), 1e-8);
}

void TestCharactFits::drives_data()
{
    QTest::addColumn<QString>("echar");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("messages");
    const QStringList none;
    QTest::newRow("M") << "M1" << true
                       << QStringList{"numOfTemp=1", "tempValues=0", "rpmMin=1000", "rpmMax=3000", "powMin=100",
                                      "consMax=240"}
                       << none;
    QTest::newRow("S with flag: limits and scan")
        << "SR" << true << QStringList{"powMin=100", "powMax=300", "consMin=100", "consMax=300"} << none;
    QTest::newRow("S with flag: power below its limit throughout")
        << "SLOW" << false << QStringList{"consMin=10000000000", "consMax=-10000000000"} << none;
    QTest::newRow("S with flag: power above its limit at once")
        << "SHIGH" << false << QStringList{"consMin=0", "consMax=-10000000000"} << none;
    QTest::newRow("S with flag b") << "S3" << true << QStringList{"powMin=1000", "powMax=20000"}
                                   << QStringList{"WARNING - Only driveFlag=A supported currently!"};
    QTest::newRow("S without flag")
        << "SP" << true
        << QStringList{"powMin=0", "powMax=0", "consMin=0", "consMax=0", "rpmMax=0", "numOfPow=0", "powValues="}
        << none;
    QTest::newRow("E with flag a: fitted as P") << "E2" << true << QStringList{"driveType=P", "numOfTemp=3"} << none;
    QTest::newRow("E without flag: fitted as M") << "E3" << true << QStringList{"driveType=M", "numOfTemp=1"} << none;
}

void TestCharactFits::drives()
{
    QFETCH(QString, echar);
    QFETCH(bool, available);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, messages);
    LogCapture log;
    auto d = record(QStringLiteral("fitdrives.txt"), QString(), echar, QStringLiteral("d"));
    QCOMPARE(d->driveAvailable, available);
    checkFields(*d, fields);
    QCOMPARE(infoMessages(log), messages);
    if (!available)
        return;

    const QChar type = d->driveType.at(0).toUpper();
    if (type == QLatin1Char('M')) {
        // Power over speed alone; the range evaluates eleven speeds.
        const double c0 = d->powCoef[0], c1 = d->powCoef[1], c2 = d->powCoef[2];
        QCOMPARE_REL(d->getDrivePow(2000, 40), 0.001 * (c0 + c1 * 2000 + c2 * 4e6), 1e-14);
        QCOMPARE(d->getDrivePow(2000, 40), d->getDrivePow(2000, -40));
        QCOMPARE_REL(d->getDrivePow(2000, 0), 0.9, 1e-6);
        double lo = 0, hi = 0;
        d->getDrivePowRange(lo, hi);
        double wantLo = 1e10, wantHi = -1e10;
        for (int i = 0; i <= 10; ++i) {
            const double p = d->getDrivePow(1000 + i * 200.0, 0);
            wantLo = std::min(wantLo, p);
            wantHi = std::max(wantHi, p);
        }
        QCOMPARE(lo, wantLo);
        QCOMPARE(hi, wantHi);
        QCOMPARE_REL(d->getDriveCons(250), d->consCoef[0] + 250 * d->consCoef[1] + 62500 * d->consCoef[2], 1e-14);
    } else if (type == QLatin1Char('S') && !d->driveFlag.isEmpty()) {
        double lo = 0, hi = 0;
        d->getDrivePowRange(lo, hi);
        QCOMPARE(lo, 0.001 * d->powMin);
        QCOMPARE(hi, 0.001 * d->powMax);
        QCOMPARE(d->getDriveCons(150), 0.0);
    }
}

// The scan of an S drive with flag against a brute-force search: steam
// consumptions of 0 to 200000 kW in steps of 100.
void TestCharactFits::steamScanByBruteForce()
{
    auto d = record(QStringLiteral("fitdrives.txt"), QString(), QStringLiteral("S1"), QStringLiteral("d"));
    QVERIFY(d->driveAvailable);
    double lo = 1e10, hi = -1e10;
    for (int k = 0; k <= 2000; ++k) {
        const double c = 100.0 * k;
        const double p = 0.2 * c;
        if (p >= 1000 && p <= 20000) {
            lo = std::min(lo, c);
            hi = std::max(hi, c);
        }
    }
    QCOMPARE(lo, 5000.0);
    QCOMPARE(hi, 100000.0);
    QCOMPARE(d->consMin, lo);
    QCOMPARE(d->consMax, hi);
    QCOMPARE(d->getDrivePow_fromCons(50000), 10.0);
    QCOMPARE(d->getDriveCons(1500), 0.0);
}

// The evaluators' warnings: one per record and text, in MW where they give a
// value.
void TestCharactFits::evaluatorMessages()
{
    auto s1 = record(QStringLiteral("fitdrives.txt"), QString(), QStringLiteral("S1"), QStringLiteral("d"));
    auto s3 = record(QStringLiteral("fitdrives.txt"), QString(), QStringLiteral("S3"), QStringLiteral("d"));
    auto sp = record(QStringLiteral("fitdrives.txt"), QString(), QStringLiteral("SP"), QStringLiteral("d"));
    auto low = record(QStringLiteral("fitdrives.txt"), QString(), QStringLiteral("SLOW"), QStringLiteral("d"));
    LogCapture log;

    QCOMPARE(s1->getDrivePow(3000, 15), 20.0);
    QCOMPARE(s1->getDrivePow(4000, 15), 20.0);
    QCOMPARE(s3->getDrivePow_fromCons(1000), 1e30);
    QCOMPARE(s3->getDrivePow_fromCons(2000), 1e30);
    QCOMPARE(sp->getDrivePow(3000, 15), 0.0);
    QCOMPARE(sp->getDrivePow_fromCons(3000), 1e30);
    QCOMPARE_REL(sp->getDriveCons(2000), 7000.0, 1e-9);
    // Nothing is available: the missing-value marks, no message.
    QCOMPARE(low->getDrivePow(3000, 15), 1e30);
    QCOMPARE(low->getDrivePow_fromCons(3000), 1e30);
    QCOMPARE(low->getDriveCons(3000), 0.0);

    QCOMPARE(infoMessages(log), QStringList({"warning: for drive S1, use getDrivePow_fromCons instead!",
                                             "warning: drive S3 has unknown type or unsupported driveFlag",
                                             "warning: for drive SP, use getDrivePow_fromCons instead!",
                                             "warning: drive SP has unknown type or unsupported driveFlag"}));
}

// ---------------------------------------------------------------------------
// Tables that do not determine every coefficient.  The fit is the
// least-squares solution whose coefficients, scaled by the lengths of their
// basis columns, have the smallest norm.  The expected values come from that
// solution computed independently in rational arithmetic (a full-rank
// factorisation of the column-scaled basis matrix, column lengths to 60
// digits); at measured speeds and temperatures every least-squares solution
// agrees, elsewhere the value is the one of that smallest solution.

void TestCharactFits::rankDeficientFits_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVector<QPointF>>("at");
    QTest::addColumn<QVector<double>>("expected");
    QTest::addColumn<QString>("told");

    QTest::newRow("gas turbine, temperature row 20 repeated")
        << "P" << QVector<QPointF>{{5000, 20}, {5000, -10}, {5000, 0}, {6500, 40}}
        << QVector<double>{19.254101110229975, 23.633754956383822, 17.732971803683142, 42.233492686580313}
        << "P_GT: the table does not determine the characteristic (power over speed and temperature: two "
           "distinct temperatures)";
    QTest::newRow("motor, speeds 1000 1000 2000")
        << "M" << QVector<QPointF>{{1500, 0}, {1000, 0}, {2000, 0}, {500, 0}}
        << QVector<double>{0.89732142857142856, 0.650, 1.200, 0.45803571428571428}
        << "M_EM: the table does not determine the characteristic (power over speed: two distinct speeds)";
    QTest::newRow("consumption, power value 100 repeated")
        << "C" << QVector<QPointF>{{100, 0}, {200, 0}, {300, 0}}
        << QVector<double>{65, 109.81643356643356, 170}
        << "S_ST: the table does not determine the characteristic (consumption over power: two distinct power "
           "values)";
}

void TestCharactFits::rankDeficientFits()
{
    QFETCH(QString, kind);
    QFETCH(QVector<QPointF>, at);
    QFETCH(QVector<double>, expected);
    QFETCH(QString, told);

    // The tables go straight to the fit: the readers refuse speeds and
    // temperatures that do not increase.
    auto d = record(QStringLiteral("none.txt"), QString(), QString());
    if (kind == QLatin1String("P")) {
        d->echar = QStringLiteral("P_GT");
        d->driveType = QStringLiteral("P");
        d->driveRows = {{500, 5000, 10000, 15000, 20000, 25000},
                        {4500, 17000, 30500, 43500, 56500, 70000},
                        {4000, 5000, 6000, 7000, 7500},
                        {-10, 19605, 23634, 25648, 25648, 24893},
                        {20, 15972, 19254, 20895, 20895, 20279},
                        {20, 15972, 19254, 20895, 20895, 20279}};
    } else if (kind == QLatin1String("M")) {
        d->echar = QStringLiteral("M_EM");
        d->driveType = QStringLiteral("M");
        d->driveRows = {{10, 200, 400}, {14, 215, 425}, {1000, 1000, 2000}, {600, 700, 1200}};
    } else {
        d->echar = QStringLiteral("S_ST");
        d->driveType = QStringLiteral("S");
        d->driveRows = {{100, 100, 300}, {60, 70, 170}};
    }
    QCOMPARE(d->interpolateDrive(), 0);
    d->driveAvailable = true;
    for (int k = 0; k < at.size(); ++k) {
        const double got = kind == QLatin1String("C") ? d->getDriveCons(at[k].x()) : d->getDrivePow(at[k].x(), at[k].y());
        QCOMPARE_REL(got, expected[k], 1e-9);
    }
    QCOMPARE(d->notes.size(), 1);
    QVERIFY2(d->notes.front().startsWith(told), qPrintable(d->notes.front()));
}

// A map whose speed 4500 has points at two flows: the efficiency fit is the
// smallest one (independent values as above), the head fit (with the surge
// point, three flows) is determined; one warning names the record.
void TestCharactFits::undeterminedMapIsToldOnce()
{
    LogCapture log;
    auto d = record(QStringLiteral("fitcases.txt"), QStringLiteral("TTHIN"), QString());
    QVERIFY(d->compAvailable);
    const struct
    {
        double n, q, eff;
    } expected[] = {{4500, 0.588, 0.77100000000000002},
                    {4500, 0.8, 0.81587636500318628},
                    {5000, 0.9, 0.81600492322820362},
                    {6500, 1.3, 0.82010000000000005}};
    for (const auto &e : expected)
        QCOMPARE_REL(d->getEff(e.n, e.q), e.eff, 1e-9);
    const QStringList warnings = log.texts(QtWarningMsg);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.front().contains(QLatin1String(
                 "TTHIN: the table does not determine the characteristic (efficiency: speed 4500: two distinct "
                 "flows)")),
             qPrintable(warnings.front()));
}

// 3 x 3 maps whose rows 1 and 2 close in on each other at one speed: full
// rank, but the fit swings far between the points.  One warning names the
// record once its fit draws an efficiency outside (0, 1] on a measured speed
// line (the gap of 1000 reaches 1.11 between its points at 26000 and 40000);
// the well-posed controls stay silent.
void TestCharactFits::barelyDeterminedMapIsTold_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<bool>("told");
    QTest::addColumn<double>("lowest");  // fitted efficiency over the map
    QTest::addColumn<double>("highest"); // rectangle, to two digits
    QTest::newRow("well-posed control") << "TWELL" << false << 0.13 << 0.87;
    QTest::newRow("well-posed control, m^3/s") << "TWELLS" << false << 0.13 << 0.87;
    QTest::newRow("gap 1000") << "TGAP1000" << true << -0.44 << 1.1;
    QTest::newRow("gap 300") << "TGAP300" << true << -3.1 << 1.8;
    QTest::newRow("gap 1") << "TGAP1" << true << -1200.0 << 300.0;
    QTest::newRow("gap 0.01") << "TGAP0_01" << true << -1.2e5 << 3.0e4;
    QTest::newRow("0.001 m^3/s apart") << "TGAPS" << true << -95.0 << 26.0;
}

void TestCharactFits::barelyDeterminedMapIsTold()
{
    QFETCH(QString, section);
    QFETCH(bool, told);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    LogCapture log;
    auto d = record(QStringLiteral("conditioning.txt"), section, QString());
    QVERIFY(d->compAvailable);
    double lo = 1e300;
    double hi = -1e300;
    for (int i = 0; i <= 100; ++i) {
        for (int j = 0; j <= 100; ++j) {
            const double v = d->getEff(d->revmin + i * (d->revmax - d->revmin) / 100,
                                       d->flowMin + j * (d->flowMax - d->flowMin) / 100);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    QVERIFY2(near(lo, lowest, 0.05), qPrintable(QString::number(lo)));
    QVERIFY2(near(hi, highest, 0.05), qPrintable(QString::number(hi)));
    const QStringList warnings = log.texts(QtWarningMsg);
    if (!told) {
        QCOMPARE(warnings, QStringList());
        return;
    }
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.front().contains(section + QStringLiteral(": the table barely determines the characteristic "
                                                                "(efficiency: the fit reaches ")),
             qPrintable(warnings.front()));
}

// The measure behind the second sign: the condition number on the centred
// and scaled basis, from the well-posed tables (demo and control) to the
// swinging ones.  It does not grow with the offset of the ranges: the
// control in other flow units has the same numbers.
void TestCharactFits::conditionNumbers_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<double>("eff");
    QTest::addColumn<double>("head");
    QTest::newRow("demo T_RB38") << "../../../examples/demo/case1/verdichter_daten.txt" << "T_RB38" << 14.64 << 12.6;
    QTest::newRow("demo T_RF24") << "../../../examples/demo/case1/verdichter_daten.txt" << "T_RF24" << 11.03 << 10.1;
    QTest::newRow("TWELL") << "conditioning.txt" << "TWELL" << 25.44 << 18.9;
    QTest::newRow("TWELLS") << "conditioning.txt" << "TWELLS" << 25.44 << 18.9;
    QTest::newRow("TGAP1000") << "conditioning.txt" << "TGAP1000" << 94.87 << 19.9;
    QTest::newRow("TGAP300") << "conditioning.txt" << "TGAP300" << 311.7 << 20.6;
    QTest::newRow("TGAP1") << "conditioning.txt" << "TGAP1" << 9.317e4 << 21.0;
    QTest::newRow("TGAPS") << "conditioning.txt" << "TGAPS" << 7765.0 << 21.0;
}

void TestCharactFits::conditionNumbers()
{
    QFETCH(QString, file);
    QFETCH(QString, section);
    QFETCH(double, eff);
    QFETCH(double, head);
    auto d = record(file, section, QString());
    QVERIFY(d->compAvailable);
    QVERIFY2(near(d->effCondition, eff, 0.01), qPrintable(QString::number(d->effCondition)));
    QVERIFY2(near(d->headCondition, head, 0.01), qPrintable(QString::number(d->headCondition)));
    QCOMPARE(d->effCondition > TarvoCharactData::conditionBound, section.startsWith(QLatin1String("TGAP"))
                                                                     && section != QLatin1String("TGAP1000"));
}

// Each fit is judged by what the map draws of it on the speed lines the
// table measured, between the first and the last point of each line: an
// efficiency outside (0, 1] or a head below 0 there is told, whatever the
// conditioning; tables that are well posed but narrow or far from 0 (an
// affinity-scaled map, a motor running 2970 to 3000 1/min) are not.  The
// note reaches the user as the one warning of the record.  Each row also
// logs its fitted efficiency range on the measured lines, its conditions and
// its coefficients.
void TestCharactFits::fitNotes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("told"); // the notes, each from the section name on

    const QString demo = QStringLiteral("../../../examples/demo/case1/verdichter_daten.txt");
    const QString barely = QStringLiteral(": the table barely determines the characteristic (");
    const QStringList none;
    QTest::newRow("gap at the middle speed: above 1 between 1.2 and 1.8")
        << "fitnotes.txt" << "TGAPHI"
        << QStringList{"TGAPHI" + barely
                       + "efficiency: the fit reaches 1.14 on speed 7500 at 1.52 m^3/s, between the table's points "
                         "at 1.2 and 1.8 m^3/s, outside (0, 1])"};
    QTest::newRow("gap at the first speed: below 0")
        << "fitnotes.txt" << "TGAPLOW"
        << QStringList{"TGAPLOW" + barely
                       + "efficiency: the fit reaches -0.355 on speed 6000 at 1.45 m^3/s, between the table's "
                         "points at 1.02 and 1.9 m^3/s, outside (0, 1])"};
    QTest::newRow("gap at the last speed: head below 0")
        << "fitnotes.txt" << "THEADNEG"
        << QStringList{"THEADNEG" + barely
                       + "head: the fit falls to -5 kJ/kg on speed 9000 at 1.90 m^3/s, between the table's points "
                         "at 1.4 and 2.3 m^3/s)"};
    // Sane on every measured line, but the speeds pin nothing between them.
    QTest::newRow("speeds 7490 and 7500 with the lines of 7500 and 9000")
        << "fitnotes.txt" << "TNEARSPEEDS"
        << QStringList{"TNEARSPEEDS" + barely + "efficiency: condition number",
                       "TNEARSPEEDS" + barely + "head: condition number"};
    QTest::newRow("gap 3000: a fit within (0, 1]") << "conditioning.txt" << "TGAP3000" << none;
    QTest::newRow("gap 1000: 1.11")
        << "conditioning.txt" << "TGAP1000"
        << QStringList{"TGAP1000" + barely + "efficiency: the fit reaches 1.11 on speed 7500 at 32741 m^3/s, "
                                             "between the table's points at 26000 and 40000 m^3/s"};
    QTest::newRow("gap 300") << "conditioning.txt" << "TGAP300"
                             << QStringList{"TGAP300" + barely + "efficiency: the fit reaches 1.81"};
    QTest::newRow("gap 1") << "conditioning.txt" << "TGAP1"
                           << QStringList{"TGAP1" + barely + "efficiency: the fit reaches 301"};
    QTest::newRow("gap 0.01") << "conditioning.txt" << "TGAP0_01"
                              << QStringList{"TGAP0_01" + barely + "efficiency: the fit reaches 3e+04"};
    QTest::newRow("0.001 m^3/s apart") << "conditioning.txt" << "TGAPS"
                                       << QStringList{"TGAPS" + barely + "efficiency: the fit reaches 25.8"};
    QTest::newRow("well-posed control") << "conditioning.txt" << "TWELL" << none;
    QTest::newRow("well-posed control, m^3/s") << "conditioning.txt" << "TWELLS" << none;
    QTest::newRow("affinity-scaled map, 95 to 105 % speed") << "fitnotes.txt" << "TAFFINITY" << none;
    QTest::newRow("demo T_RB38") << demo << "T_RB38" << none;
    QTest::newRow("demo T_RF24") << demo << "T_RF24" << none;
    QTest::newRow("rank-deficient map")
        << "fitcases.txt" << "TTHIN"
        << QStringList{"TTHIN: the table does not determine the characteristic (efficiency: speed 4500: two distinct "
                       "flows)"};
    QTest::newRow("motor 2970 to 3000 1/min, linear limit") << "fitnotes.txt" << "M_NARROW" << none;
    QTest::newRow("gas turbine 2970 to 3000 1/min") << "fitnotes.txt" << "P_NARROW" << none;
    QTest::newRow("demo P_GT25") << demo << "P_GT25" << none;
    QTest::newRow("demo M_EM12") << demo << "M_EM12" << none;
    QTest::newRow("demo E_GE16") << demo << "E_GE16" << none;
}

void TestCharactFits::fitNotes()
{
    QFETCH(QString, file);
    QFETCH(QString, section);
    QFETCH(QStringList, told);
    const bool map = section.startsWith(QLatin1Char('T'));
    std::unique_ptr<TarvoCharactData> d;
    QStringList warnings;
    {
        LogCapture log;
        d = map ? record(file, section, QString()) : record(file, QString(), section, QStringLiteral("d"));
        warnings = log.texts(QtWarningMsg);
    }
    QVERIFY(map ? d->compAvailable : d->driveAvailable);

    // The case as measured, first: fitted efficiency range on the measured
    // lines (sampled finely, an independent look at the judgement), lowest
    // head there, conditions, whether it is noted, coefficients.
    const QString noted = d->notes.isEmpty() ? QStringLiteral("no") : QStringLiteral("yes");
    QString coefficients;
    for (double c : map ? d->effCoef : d->powCoef)
        coefficients += QString::number(c, 'g', 17) + QLatin1Char(' ');
    bool drawsAbsurd = false;
    if (map) {
        for (double c : d->headCoef)
            coefficients += QString::number(c, 'g', 17) + QLatin1Char(' ');
        double effLo = 1e300, effHi = -1e300, headLo = 1e300;
        for (int i = 0; i < d->numOfRev; ++i) {
            const double n = d->revs[size_t(i)];
            std::vector<double> q;
            for (int j = 0; j < d->numOfEff; ++j)
                if (d->heads[j][i] != 0 && d->flows[j][i] != 0)
                    q.push_back(d->flows[j][i]);
            if (q.empty())
                continue;
            const double from = *std::min_element(q.begin(), q.end());
            const double to = *std::max_element(q.begin(), q.end());
            const double headFrom = std::min(from, d->surgeFlows[size_t(i)]);
            for (int k = 0; k <= 4000; ++k) {
                const double flow = from + k * (to - from) / 4000;
                effLo = std::min(effLo, d->getEff(n, flow));
                effHi = std::max(effHi, d->getEff(n, flow));
                headLo = std::min(headLo, d->getHad(n, headFrom + k * (to - headFrom) / 4000));
            }
        }
        drawsAbsurd = !(effLo > 0 && effHi <= 1) || headLo < 0;
        qInfo().noquote() << QStringLiteral("case %1: efficiency on the measured lines %2 .. %3, lowest head %4; "
                                            "centred condition efficiency %5, head %6; noted %7; coefficients %8")
                                 .arg(section)
                                 .arg(effLo, 0, 'f', 3)
                                 .arg(effHi, 0, 'f', 3)
                                 .arg(headLo, 0, 'g', 3)
                                 .arg(d->effCondition, 0, 'g', 3)
                                 .arg(d->headCondition, 0, 'g', 3)
                                 .arg(noted, coefficients);
    } else {
        qInfo().noquote() << QStringLiteral("case %1: condition power %2, consumption %3; noted %4; coefficients %5")
                                 .arg(section)
                                 .arg(d->powCondition, 0, 'g', 3)
                                 .arg(d->consCondition, 0, 'g', 3)
                                 .arg(noted, coefficients);
    }

    // The notes, and the one warning that carries them to the user.
    QCOMPARE(d->notes.size(), told.size());
    for (int k = 0; k < told.size(); ++k)
        QVERIFY2(d->notes.at(k).startsWith(told.at(k)), qPrintable(d->notes.at(k)));
    if (told.isEmpty()) {
        QCOMPARE(warnings, QStringList());
    } else {
        QCOMPARE(warnings.size(), 1);
        for (const QString &note : d->notes)
            QVERIFY2(warnings.front().contains(note), qPrintable(warnings.front()));
    }
    const QString notes = told.join(QLatin1Char('\n'));
    QCOMPARE(drawsAbsurd,
             notes.contains(QLatin1String("the fit reaches")) || notes.contains(QLatin1String("the fit falls")));
}

QTEST_MAIN(TestCharactFits)
#include "tst_charactfits.moc"
