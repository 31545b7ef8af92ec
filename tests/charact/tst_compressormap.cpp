// What the compressor maps compute before they draw, without a widget: the
// axes of turbo and piston maps, the best efficiency per speed and overall
// against a search of their own over the same samples, the points of
// constant efficiency, the working-point texts and the default names of the
// map exports.

#include "charact/compressormap.h"
#include "charact/tarvocharactdata.h"
#include "charactrecords.h"
#include "logcapture.h"
#include "model/element.h"
#include "services/units.h"

#include <QtTest>

#include <cmath>

using namespace CharactRecords;

namespace {

// The four limits become one text, "xMin..xMax yMin..yMax" with four decimals, so a data row
// states them in one column and a failing comparison prints them together.
QString axesText(const CompressorMap::Axes &a)
{
    // Magnitudes below 1e-12 are printed as 0.0; a rounding rest such as -1e-17 would otherwise
    // read "-0.0000" and differ from the expected "0.0000".
    auto n = [](double v) { return QString::number(std::abs(v) < 1e-12 ? 0.0 : v, 'f', 4); };
    return n(a.xMin) + ".." + n(a.xMax) + " " + n(a.yMin) + ".." + n(a.yMax);
}

} // namespace

// Qt Test runs a slot named x_data() before x() and then calls x() once per row, so both names of
// a pair must change together. The column names and types in x_data() must also match the QFETCH
// lines in x().
class TestCompressorMap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void turboAxes_data();
    void turboAxes();
    void bestEfficiencyPerSpeed_data();
    void bestEfficiencyPerSpeed();
    void speedWithoutSampleRightOfSurge();
    void bestEfficiencyOverall();
    void constEfficiencyPoints_data();
    void constEfficiencyPoints();
    void pistonLimit_data();
    void pistonLimit();
    void pistonWorkPoint_data();
    void pistonWorkPoint();
    void turboWorkPointText_data();
    void turboWorkPointText();
    void drivePowerOfTheText_data();
    void drivePowerOfTheText();
    void exportNames_data();
    void exportNames();
};

void TestCompressorMap::initTestCase()
{
    // Qt Test calls this slot before the tests, so the unit tables are set up before a text
    // converts a value, such as 298.15 K to 25 C.
    initUnitTables();
}

void TestCompressorMap::turboAxes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("workPoint");
    QTest::addColumn<double>("head");
    QTest::addColumn<double>("flow");
    QTest::addColumn<QString>("axes");

    // T1: heads 16..59 kJ/kg, flows 1.667..6.8 m^3/s.
    QTest::newRow("T1") << "T1" << true << -1.0 << -1.0 << "1.4670..7.0000 13.8500..65.4500";
    QTest::newRow("with 0 entries both start at 0") << "T1Z" << true << -1.0 << -1.0
                                                    << "0.0000..7.0000 0.0000..64.9835";
    // Both coordinates are 0 here, and the point is ignored. A head of 0 with a positive flow does
    // count, as a later row shows.
    QTest::newRow("working point (0, 0) does not widen") << "T1" << true << 0.0 << 0.0
                                                         << "1.4670..7.0000 13.8500..65.4500";
    QTest::newRow("working point inside") << "T1" << true << 40.0 << 3.0 << "1.4670..7.0000 13.8500..65.4500";
    // The range is widened first and the margins follow from the wider range: heads 16..70 span
    // 54, giving 16 - 2.7 = 13.3 and 70 + 8.1 = 78.1.
    QTest::newRow("working point above") << "T1" << true << 70.0 << 8.0 << "1.4670..8.2000 13.3000..78.1000";
    QTest::newRow("working point below") << "T1" << true << 10.0 << 0.5 << "0.3000..7.0000 7.5500..66.3500";
    // Head 0 becomes the lower bound because the flow is not 0: the span is 59, so the axis runs
    // from -2.95 to 59 + 8.85 = 67.85.
    QTest::newRow("head 0, flow above") << "T1" << true << 0.0 << 8.0 << "1.4670..8.2000 -2.9500..67.8500";
    QTest::newRow("working point off") << "T1" << false << 70.0 << 8.0 << "1.4670..7.0000 13.8500..65.4500";
    // One negative coordinate discards the whole point: the flow of 8 lies beyond 6.8 but does not
    // widen its axis either.
    QTest::newRow("negative head") << "T1" << true << -1.0 << 8.0 << "1.4670..7.0000 13.8500..65.4500";
    QTest::newRow("negative flow") << "T1" << true << 70.0 << -0.5 << "1.4670..7.0000 13.8500..65.4500";
}

void TestCompressorMap::turboAxes()
{
    QFETCH(QString, key);
    QFETCH(bool, workPoint);
    QFETCH(double, head);
    QFETCH(double, flow);
    QFETCH(QString, axes);
    const auto d = record(key);
    QVERIFY(d && d->compAvailable);
    QCOMPARE(axesText(CompressorMap::turboAxes(*d, workPoint, head, flow)), axes);
}

void TestCompressorMap::bestEfficiencyPerSpeed_data()
{
    QTest::addColumn<int>("speed");
    for (int j = 0; j < 3; ++j)
        QTest::addRow("speed %d", j) << j;
}

// The speed line samples the flow range 1001 times; its best sample is the
// first with the greatest efficiency right of the surge flow.
void TestCompressorMap::bestEfficiencyPerSpeed()
{
    QFETCH(int, speed);
    const auto d = record(QStringLiteral("T1"));
    const double n = d->revs[size_t(speed)];
    const CompressorMap::SpeedLine line = CompressorMap::speedLine(*d, speed);
    QCOMPARE(line.points.size(), 1001);
    // The first sample is the range's start itself; the last is reached by steps and may differ
    // from flowMax in its final bits.
    QCOMPARE(line.points.front().x(), d->flowMin);
    QVERIFY(qFuzzyCompare(line.points.back().x(), d->flowMax));
    QCOMPARE(line.points[500].y(), d->getHad(n, line.points[500].x()));

    int bestIndex = -1;
    for (int k = 0; k <= 1000; ++k) {
        const double q = line.points[k].x();
        // A sample exactly at the surge flow is left out too; only flows strictly greater take
        // part.
        if (q <= d->surgeFlows[size_t(speed)])
            continue;
        // The strict comparison keeps the first of several samples with equal efficiency. A ">="
        // would pick the last one and could disagree with qBest on a flat maximum.
        if (bestIndex < 0 || d->getEff(n, q) > d->getEff(n, line.points[bestIndex].x()))
            bestIndex = k;
    }
    // Guards the index below: bestIndex stays -1 if no sample lies right of the surge flow.
    QVERIFY(bestIndex > 0);
    QCOMPARE(line.qBest, line.points[bestIndex].x());
    QCOMPARE(line.etaBest, d->getEff(n, line.qBest));
    QVERIFY(line.qBest > d->surgeFlows[size_t(speed)]);
    // The search and the speed line use the same evaluator, so both could agree on a useless
    // value; this bound demands a plausible efficiency for the fixture.
    QVERIFY(line.etaBest > 0.5 && line.etaBest < 1.0);
}

void TestCompressorMap::speedWithoutSampleRightOfSurge()
{
    auto d = record(QStringLiteral("T1"));
    d->surgeFlows[1] = d->flowMax; // no sample lies strictly right of it
    const CompressorMap::SpeedLine line = CompressorMap::speedLine(*d, 1);
    // With no candidate left, both results keep the marker -1e10, while the line itself still has
    // its 1001 points. Code that draws the best point has to check for the marker first.
    QCOMPARE(line.qBest, -1e10);
    QCOMPARE(line.etaBest, -1e10);
    QCOMPARE(line.points.size(), 1001);
}

// 51 speeds from revmin to revmax, each at the flow of its best sample
// among 1000 (the flow maximum itself is not sampled).
void TestCompressorMap::bestEfficiencyOverall()
{
    const auto d = record(QStringLiteral("T1"));
    const QVector<QPointF> curve = CompressorMap::bestEfficiencyCurve(*d);
    QCOMPARE(curve.size(), 51);
    for (int k = 0; k <= 50; ++k) {
        // k = 0 gives revmin and k = 50 gives revmax, so 50 steps make 51 speeds.
        const double n = d->revmin + k * (d->revmax - d->revmin) / 50;
        double best = -1e10;
        double qBest = -1e10;
        // Unlike the search on a single speed line, this one does not consult the surge flows:
        // each of the 1000 flows is a candidate.
        for (int m = 0; m < 1000; ++m) {
            const double q = d->flowMin + m * (d->flowMax - d->flowMin) / 1000;
            if (d->getEff(n, q) > best) {
                best = d->getEff(n, q);
                qBest = q;
            }
        }
        // QCOMPARE allows a tiny relative difference between doubles, far less than one step of a
        // thousandth of the flow range. Agreement therefore means that the same sample was chosen.
        QCOMPARE(curve[k].x(), qBest);
        QCOMPARE(curve[k].y(), d->getHad(n, qBest));
        QVERIFY(curve[k].x() < d->flowMax);
    }
}

void TestCompressorMap::constEfficiencyPoints_data()
{
    // A row is one efficiency of the record; a cell lies between the speeds with the indices cell
    // and cell + 1.
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("cell");
    QTest::addColumn<bool>("complete");

    QTest::newRow("T1 row 0 cell 0") << "T1" << 0 << 0 << true;
    QTest::newRow("T1 row 2 cell 1") << "T1" << 2 << 1 << true;
    QTest::newRow("T1 last row, last cell") << "T1" << 4 << 1 << true;
    // Cells 0 and 1 share the speed between them. As cell 1 of this row is complete, the head of 0
    // must belong to the first speed.
    QTest::newRow("head 0: incomplete") << "T1H" << 4 << 0 << false;
    QTest::newRow("head 0, next cell complete") << "T1H" << 4 << 1 << true;
    QTest::newRow("0 entry: incomplete") << "T1Z" << 4 << 0 << false;
    // The record has three speeds and so the cells 0 and 1; cell 2 would need revs[3].
    QTest::newRow("beyond the speeds: incomplete") << "T1" << 0 << 2 << false;
}

// Each cell is sampled 51 x 51 times; a hit lies within 0.001 of the row's
// efficiency and stands at the fitted head.
void TestCompressorMap::constEfficiencyPoints()
{
    QFETCH(QString, key);
    QFETCH(int, row);
    QFETCH(int, cell);
    QFETCH(bool, complete);
    const auto d = recordOf(QStringLiteral("fits.txt"), QStringList{"name=C1", "type=c", "cchar=" + key});
    QVERIFY(d->compAvailable);
    QCOMPARE(CompressorMap::isCompleteCell(*d, row, cell), complete);
    const QVector<QPointF> hits = CompressorMap::constEfficiencyPoints(*d, row, cell);
    // An incomplete cell must give no points. The return also keeps the code below from reading a
    // speed or flow index that the record may not have, as for cell 2 of T1.
    if (!complete) {
        QVERIFY(hits.isEmpty());
        return;
    }
    QVector<QPointF> expected;
    const double n0 = d->revs[size_t(cell)], n1 = d->revs[size_t(cell) + 1];
    const double q0 = d->flows[size_t(row)][size_t(cell)], q1 = d->flows[size_t(row)][size_t(cell) + 1];
    // The speed is the outer loop and the flow the inner one. The lists are compared element by
    // element, so swapping the loops would fail even with the same set of points.
    for (int k = 0; k <= 50; ++k)
        for (int m = 0; m <= 50; ++m) {
            // Speed and flow are interpolated independently between the cell's two ends, for
            // example n = n0 + 25 * (n1 - n0) / 50 halfway.
            const double n = n0 + k * (n1 - n0) / 50;
            const double q = q0 + m * (q1 - q0) / 50;
            if (std::abs(d->getEff(n, q) - d->effs[size_t(row)]) < 0.001)
                expected << QPointF(q, d->getHad(n, q));
        }
    QCOMPARE(hits, expected);
    // Two empty lists would also be equal, so the comparison above proves something only if there
    // are hits.
    QVERIFY(!hits.isEmpty());
}

void TestCompressorMap::pistonLimit_data()
{
    // Each line holds seven numbers separated by single spaces, in the order of the field names
    // given here; the test splits it by position.
    QTest::addColumn<QString>("line"); // revmin revmax vol rr torque ratmax eff
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("axes");

    // A positive torque decides, even though a pressure ratio of 3.5 is set too. The left axis
    // runs from -10% to 110% of the limit, here -2.5 to 27.5. The flow axis adds a tenth of the
    // greatest flow on both sides: 0.25 - 0.0833 = 0.1667 and 0.8333 + 0.0833 = 0.9167.
    QTest::newRow("torque") << "300 1000 0.05 1.0 25.0 3.5 0.85" << "Mt kNm Mt [kNm] 25"
                            << "0.1667..0.9167 -2.5000..27.5000";
    QTest::newRow("pressure ratio") << "300 1000 0.05 1.0 0 3.5 0.85" << "Prat 1 Prat [1] 3.5"
                                    << "0.1667..0.9167 -0.3500..3.8500";
    // Without torque, the sign of ratmax chooses the limit: positive means a pressure ratio,
    // otherwise its negated value is a pressure difference, so -5 becomes 5 bar.
    QTest::newRow("pressure difference") << "300 1000 0.05 1.0 0 -5 0.85" << "Pdif bar Pdif [bar] 5"
                                         << "0.1667..0.9167 -0.5000..5.5000";
    QTest::newRow("no limit: left axis 0..0") << "300 1000 0.05 1.0 0 0 0.85" << "Pdif bar Pdif [bar] 0"
                                              << "0.1667..0.9167 0.0000..0.0000";
    // Only a torque above 0 counts; -1 is treated like 0 and the ratio takes over.
    QTest::newRow("negative torque: ratio") << "300 1000 0.05 1.0 -1 2 0.85" << "Prat 1 Prat [1] 2"
                                            << "0.1667..0.9167 -0.2000..2.2000";
}

void TestCompressorMap::pistonLimit()
{
    QFETCH(QString, line);
    QFETCH(QString, limit);
    QFETCH(QString, axes);
    auto d = record(QStringLiteral("K1"));
    const QStringList v = line.split(QLatin1Char(' '));
    d->revmin = v[0].toDouble();
    d->revmax = v[1].toDouble();
    d->vol = v[2].toDouble();
    d->rr = v[3].toDouble();
    d->torque = v[4].toDouble();
    d->ratmax = v[5].toDouble();
    d->eff = v[6].toDouble();
    const CompressorMap::PistonLimit l = CompressorMap::pistonLimit(*d);
    QCOMPARE(QStringList({l.name, l.unit, l.title, QString::number(l.value)}).join(QLatin1Char(' ')), limit);
    QCOMPARE(axesText(CompressorMap::pistonAxes(*d)), axes);
    // Volume per revolution times revolutions per minute, divided by 60: 0.05 * 300 / 60 = 0.25
    // m^3/s. The numbers are fixed here, so each data row must keep vol 0.05 and speeds 300 and
    // 1000.
    QCOMPARE(CompressorMap::pistonFlowMin(*d), 0.05 * 300 / 60);
    QCOMPARE(CompressorMap::pistonFlowMax(*d), 0.05 * 1000 / 60);
}

void TestCompressorMap::pistonWorkPoint_data()
{
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QString>("text");

    // K1: torque 40, so the limit is "Mt".
    QTest::newRow("both") << QStringList{"qvol=1.5", "Mt=12.25"}
                          << "Working point: QVol: 1.5 [m^3/s], Mt: 12.25 [kNm]";
    QTest::newRow("keys of another case") << QStringList{"QVOL=2", "mt=3"}
                                          << "Working point: QVol: 2 [m^3/s], Mt: 3 [kNm]";
    // A missing property and one that is no number both count as 0, so the text is complete in
    // either case.
    QTest::newRow("absent: 0") << QStringList() << "Working point: QVol: 0 [m^3/s], Mt: 0 [kNm]";
    QTest::newRow("negative and no number") << QStringList{"qvol=-0.5", "Mt=abc"}
                                            << "Working point: QVol: -0.5 [m^3/s], Mt: 0 [kNm]";
    // Numbers are printed with six significant digits, and larger ones switch to exponent form.
    QTest::newRow("six digits") << QStringList{"qvol=1.23456789", "Mt=1234567"}
                                << "Working point: QVol: 1.23457 [m^3/s], Mt: 1.23457e+06 [kNm]";
}

void TestCompressorMap::pistonWorkPoint()
{
    QFETCH(QStringList, props);
    QFETCH(QString, text);
    const auto d = record(QStringLiteral("K1"));
    const element ele = elementOf(QStringList{"name=C2", "type=c"} + props);
    const CompressorMap::PistonLimit limit = CompressorMap::pistonLimit(*d);
    const double q = CompressorMap::pistonWorkPointFlow(ele);
    // The limit selects the property to read, "Mt" for K1, so it has to be determined before the
    // working point's value.
    const double y = CompressorMap::pistonWorkPointValue(ele, limit);
    QCOMPARE(CompressorMap::pistonWorkPointText(q, y, limit), text);
}

void TestCompressorMap::turboWorkPointText_data()
{
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QString>("text");

    const QString start = "Working point information: ";
    QTest::newRow("nothing") << QStringList() << start;
    QTest::newRow("flow and head") << QStringList{"qvol=3.5", "had=40"} << start + "qvol: 3.5 m^3/s, had: 40 kJ/kg";
    // The properties are given in shuffled order; the text follows a fixed order that starts with
    // qvol and ends with q.
    QTest::newRow("every property in its order")
        << QStringList{"q=120", "eta=0.81", "cons=1.5", "perf=12", "rev=7000", "had=40", "qvol=3.5"}
        << start + "qvol: 3.5 m^3/s, had: 40 kJ/kg, rev: 7000 1/min, perf: 12 MW, cons: 1.5 MW, eta: 0.81 , "
                   "q: 120 1000Nm^3/h";
    QTest::newRow("keys of another case") << QStringList{"QVOL=2", "Had=30"} << start + "qvol: 2 m^3/s, had: 30 kJ/kg";
    // The unit 1 is dropped but the blank before it stays, hence "0.8 " with a trailing space.
    // Properties after qvol carry their own leading ", ", even when qvol is absent.
    QTest::newRow("efficiency keeps its value without the unit 1") << QStringList{"eta=0.8"}
                                                                   << start + ", eta: 0.8 ";
    // 298.15 K - 273.15 = 25 C.
    QTest::newRow("ambient temperature in degree Celsius") << QStringList{"Tamb.fromDrive=298.15"}
                                                           << start + "\nDrive settings: Tamb: 25 C";
    QTest::newRow("empty value stays empty") << QStringList{"qvol="} << start + "qvol:  m^3/s";
    QTest::newRow("a value in brackets stays") << QStringList{"had=(n/a)"} << start + ", had: (n/a) kJ/kg";
}

// Texts of a map without drive, on properties that need no gas parameters.
void TestCompressorMap::turboWorkPointText()
{
    QFETCH(QStringList, props);
    QFETCH(QString, text);
    const auto d = record(QStringLiteral("T1Z"));
    QVERIFY(!d->driveAvailable);
    const element ele = elementOf(QStringList{"name=C1", "type=c", "cchar=T1Z"} + props);
    // Kept to check that composing the text, including its unit conversions, leaves the element
    // unchanged.
    const element before = ele;
    LogCapture log;
    QCOMPARE(CompressorMap::turboWorkPointText(ele, *d), text);
    QCOMPARE(ele, before);
    QCOMPARE(log.findings(), QStringList());
}

void TestCompressorMap::drivePowerOfTheText_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QString>("route"); // speed, cons or unknown
    QTest::addColumn<QString>("tail");

    QTest::newRow("P drive at speed and temperature")
        << "T1" << QStringList{"rev=7000", "Tamb.fromDrive=288.15"} << "speed" << "";
    QTest::newRow("with the drive's maximum") << "T1" << QStringList{"rev=7000", "Tamb.fromDrive=288.15", "powmaxdrive=9.5"}
                                              << "speed" << ", powmaxdrive: 9.5 [MW]";
    // The speed route needs both a numeric rev and a numeric Tamb.fromDrive; a missing, empty or
    // unreadable one gives "not known".
    QTest::newRow("no ambient temperature: not known") << "T1" << QStringList{"rev=7000"} << "unknown" << "";
    QTest::newRow("no speed: not known") << "T1" << QStringList{"Tamb.fromDrive=288.15"} << "unknown" << "";
    QTest::newRow("speed no number: not known") << "T1" << QStringList{"rev=abc", "Tamb.fromDrive=288.15"}
                                                << "unknown" << "";
    QTest::newRow("empty temperature: not known") << "T1" << QStringList{"rev=7000", "Tamb.fromDrive="} << "unknown"
                                                  << "";
    QTest::newRow("S drive flag a from the consumption") << "S1a" << QStringList{"cons=2.5"} << "cons" << "";
    // For this drive, speed and temperature do not replace the consumption.
    QTest::newRow("S drive flag a without consumption") << "S1a" << QStringList{"rev=7000", "Tamb.fromDrive=288.15"}
                                                        << "unknown" << "";
}

// The drive part of the turbo text: the power at the working point, or "not
// known" without evaluating anything when its inputs are missing.
void TestCompressorMap::drivePowerOfTheText()
{
    QFETCH(QString, key);
    QFETCH(QStringList, props);
    QFETCH(QString, route);
    QFETCH(QString, tail);
    const auto d = record(key);
    QVERIFY(d->driveAvailable);
    const element ele = elementOf(QStringList{"name=C1", "type=c"} + props);
    const QString text = CompressorMap::turboWorkPointText(ele, *d);
    QString power = QStringLiteral("not known");
    if (route == QLatin1String("speed")) {
        // The literals repeat the rows' rev=7000 and Tamb.fromDrive=288.15, that is 15 C; a
        // "speed" row with other values would need its own numbers here.
        const double p = d->getDrivePow(7000, 288.15 - 273.15);
        QVERIFY(p > 0 && p < 100);
        power = QString::number(p, 'g', 6);
    } else if (route == QLatin1String("cons")) {
        // The property is in MW and the evaluator takes kW: 2.5 MW are 2500.
        const double p = d->getDrivePow_fromCons(2500);
        // The bound also rejects 1e30, which getDrivePow_fromCons gives for a missing power.
        QVERIFY(p > 0 && p < 100);
        power = QString::number(p, 'g', 6);
    }
    // Only the end of the text is compared, since the working-point properties before it are
    // covered by the test above.
    QVERIFY2(text.endsWith(", powdrive(Tamb): " + power + " [MW]" + tail), qPrintable(text));
}

void TestCompressorMap::exportNames_data()
{
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("unattended");

    // Both names are built as name_mode_Rpm with "|" replaced by two underscores. The dialog's
    // name has no extension, the unattended one ends in ".png".
    QTest::newRow("a|b mode x") << QStringList{"name=a|b", "mode=x"} << "/out/a__b_x_Rpm" << "/dir/a__b_x_Rpm.png";
    // Only the unattended name loses the prefix "c_", and only in lower case, as the next row
    // shows.
    QTest::newRow("c_K1 mode x") << QStringList{"name=c_K1", "mode=x"} << "/out/c_K1_x_Rpm" << "/dir/K1_x_Rpm.png";
    QTest::newRow("C_K1 keeps its prefix") << QStringList{"name=C_K1", "mode=x"} << "/out/C_K1_x_Rpm"
                                           << "/dir/C_K1_x_Rpm.png";
    // An empty mode leaves its two separators side by side: "C1" + "_" + "" + "_Rpm".
    QTest::newRow("no mode") << QStringList{"name=C1"} << "/out/C1__Rpm" << "/dir/C1__Rpm.png";
    QTest::newRow("| in the mode") << QStringList{"name=c_C1", "mode=a|b"} << "/out/c_C1_a__b_Rpm"
                                   << "/dir/C1_a__b_Rpm.png";
}

void TestCompressorMap::exportNames()
{
    QFETCH(QStringList, props);
    QFETCH(QString, dialog);
    QFETCH(QString, unattended);
    const element ele = elementOf(props);
    const element before = ele;
    QCOMPARE(CompressorMap::rpmExportName(QStringLiteral("/out"), ele), dialog);
    QCOMPARE(CompressorMap::rpmAutoExportName(QStringLiteral("/dir"), ele), unattended);
    QCOMPARE(ele, before);
}

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after it;
// without it the class's meta-object code would be missing.
QTEST_MAIN(TestCompressorMap)
#include "tst_compressormap.moc"
