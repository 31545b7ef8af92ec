// What the drive diagrams show, without a widget: label placement, power
// range and axis scales, fitted lines, data points, working-point candidates
// with their labels and the working-point text, on the fixture drives.

#include "charact/drivediagram.h"
#include "charact/tarvocharactdata.h"
#include "charactrecords.h"
#include "logcapture.h"
#include "services/units.h"

#include <QtTest>

using namespace CharactRecords;
using namespace DriveDiagram;

namespace {

// The comparison is exact: an alignment combined with a horizontal flag, such as AlignTop |
// AlignHCenter, reads "other" and fails the row.
QString alignmentName(Qt::Alignment a)
{
    if (a == Qt::AlignTop)
        return QStringLiteral("above");
    if (a == Qt::AlignBottom)
        return QStringLiteral("below");
    return QStringLiteral("other");
}

// An empty list gives an empty text, so a row without points still differs from a row that does
// not exist. Coordinates are printed with up to six significant digits.
QString points(const QVector<QPointF> &list)
{
    QStringList out;
    for (const QPointF &p : list)
        out << QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y());
    return out.join(QLatin1Char(' '));
}

// A candidate that is not drawn is reduced to "-", so its name and coordinates are not compared.
QString candidate(const Candidate &c)
{
    if (!c.isDrawn())
        return QStringLiteral("-");
    return QStringLiteral("%1 (%2,%3)").arg(c.name).arg(c.x).arg(c.y);
}

} // namespace

// Several slots have the same name as a function of namespace DriveDiagram and hide it inside the
// class despite the using directive. Those functions must be called with the DriveDiagram::
// prefix, otherwise the name finds the slot.
class TestDriveDiagram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lineLabelPlacement_data();
    void lineLabelPlacement();
    void consLabelPlacement_data();
    void consLabelPlacement();
    void linesScales_data();
    void linesScales();
    void consPerfScales_data();
    void consPerfScales();
    void fittedLines_data();
    void fittedLines();
    void missingPowerGivesNoLineAndOneWarning();
    void fittedConsumption();
    void dataRows_data();
    void dataRows();
    void candidates_data();
    void candidates();
    void candidateLabels_data();
    void candidateLabels();
    void consPerfWorkingPoint_data();
    void consPerfWorkingPoint();
    void workingPointText_data();
    void workingPointText();
};

void TestDriveDiagram::initTestCase()
{
    // Has to come before the tests, whose texts convert units, such as Tamb from 288.15 K to 15 C.
    initUnitTables();
}

// The placement depends on r = (y - min) / (max - min). From 0.8 upwards the label goes below the
// point, up to 0.2 it goes above; both bounds are inclusive. Between them the kind decides: limit
// above, needed below, so the two labels point away from each other.
void TestDriveDiagram::lineLabelPlacement_data()
{
    // The kind travels as an int and is cast back to PointKind in the test, so the enum needs no
    // registration as a meta type.
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<QString>("expected");
    // Near the edges the kind makes no difference, so both kinds share these rows and their
    // expectations.
    for (int kind : {PowerLimit, PowerNeeded}) {
        const char *k = kind == PowerLimit ? "limit" : "needed";
        QTest::addRow("%s near the top", k) << kind << 95.0 << 0.0 << 100.0 << "below";
        QTest::addRow("%s at r 0.8", k) << kind << 80.0 << 0.0 << 100.0 << "below";
        QTest::addRow("%s above the range", k) << kind << 150.0 << 0.0 << 100.0 << "below";
        // This range does not start at 0: r = (105 - 100) / 100 = 0.05. An implementation that
        // forgot to subtract min would get 1.05 and answer "below".
        QTest::addRow("%s near the bottom", k) << kind << 105.0 << 100.0 << 200.0 << "above";
        QTest::addRow("%s at r 0.2", k) << kind << 20.0 << 0.0 << 100.0 << "above";
        QTest::addRow("%s below the range", k) << kind << -10.0 << 0.0 << 100.0 << "above";
    }
    QTest::newRow("limit between") << int(PowerLimit) << 50.0 << 0.0 << 100.0 << "above";
    QTest::newRow("needed between") << int(PowerNeeded) << 50.0 << 0.0 << 100.0 << "below";
    QTest::newRow("limit just under 0.8") << int(PowerLimit) << 79.9 << 0.0 << 100.0 << "above";
    QTest::newRow("needed just over 0.2") << int(PowerNeeded) << 20.1 << 0.0 << 100.0 << "below";
    // An empty range gives 0/0: neither bound holds.
    QTest::newRow("limit, range 0/0") << int(PowerLimit) << 7.0 << 7.0 << 7.0 << "above";
    QTest::newRow("needed, range 0/0") << int(PowerNeeded) << 7.0 << 7.0 << 7.0 << "below";
}

void TestDriveDiagram::lineLabelPlacement()
{
    QFETCH(int, kind);
    QFETCH(double, y);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(QString, expected);
    QCOMPARE(alignmentName(lineLabelAlignment(PointKind(kind), y, Range{min, max})), expected);
}

// With a single label per point there is no kind: r of at least 0.8 puts it below, everything else
// above, including the undefined r of an empty range.
void TestDriveDiagram::consLabelPlacement_data()
{
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<QString>("expected");
    QTest::newRow("top") << 90.0 << 0.0 << 100.0 << "below";
    QTest::newRow("r 0.8") << 80.0 << 0.0 << 100.0 << "below";
    QTest::newRow("middle") << 50.0 << 0.0 << 100.0 << "above";
    QTest::newRow("bottom") << 5.0 << 0.0 << 100.0 << "above";
    QTest::newRow("0/0") << 3.0 << 3.0 << 3.0 << "above";
}

void TestDriveDiagram::consLabelPlacement()
{
    QFETCH(double, y);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(QString, expected);
    QCOMPARE(alignmentName(consLabelAlignment(y, Range{min, max})), expected);
}

// The speed axis gets half of d on the left and a whole d on the right, where d is 5% of the speed
// range. For P1, d = 0.05 * 3000 = 150, giving 5000 - 75 = 4925 and 8000 + 150 = 8150.
void TestDriveDiagram::linesScales_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<bool>("workPoint");
    // Expected scales; NaN stands for "the fitted power range with its margin".
    QTest::addColumn<double>("xMin");
    QTest::addColumn<double>("xMax");
    QTest::addColumn<double>("pMin");
    QTest::addColumn<double>("pMax");

    const double nan = qQNaN();
    // P1: speeds 5000..8000, d = 150.
    QTest::newRow("P fitted range") << "P1" << QStringList() << true << 4925.0 << 8150.0 << nan << nan;
    // Properties are in MW and the diagram in kW, so powdrive=10 lifts the upper end to 10000
    // while the lower end stays as fitted.
    QTest::newRow("P widened by powdrive") << "P1" << QStringList{"powdrive=10"} << true << 4925.0 << 8150.0 << nan
                                           << 10000.0;
    // A value below the range lowers its minimum in the same way: 0.5 MW is 500 kW.
    QTest::newRow("P widened by perf") << "P1" << QStringList{"perf=0.5"} << true << 4925.0 << 8150.0 << 500.0
                                       << nan;
    // Zero and negative powers are ignored, so they cannot pull the axis down to 0.
    QTest::newRow("P not widened by 0 or less") << "P1" << QStringList{"powdrive=0", "perf=-20"} << true << 4925.0
                                                << 8150.0 << nan << nan;
    QTest::newRow("P not widened without working point")
        << "P1" << QStringList{"powdrive=10", "perf=0.5"} << false << 4925.0 << 8150.0 << nan << nan;
    // M1: speeds 1000..3000, d = 100.
    QTest::newRow("M") << "M1" << QStringList() << true << 950.0 << 3100.0 << nan << nan;
    // S1: consumption 5000..100000 kW, power 1000..20000 kW.
    QTest::newRow("S") << "S1a" << QStringList() << true << 4500.0 << 100500.0 << 1000.0 << 20000.0;
    // A steam drive has consumption on the x axis, with a fixed margin of 500 kW: 150 MW gives
    // 150000 + 500 = 150500.
    QTest::newRow("S consdrive beyond") << "S1a" << QStringList{"consdrive=150"} << true << 4500.0 << 150500.0
                                        << 1000.0 << 20000.0;
    QTest::newRow("S consdrive within") << "S1a" << QStringList{"consdrive=50"} << true << 4500.0 << 100500.0
                                        << 1000.0 << 20000.0;
    // The sign is not dropped: -150 neither extends the axis to the left nor counts as 150.
    QTest::newRow("S consdrive negative") << "S1a" << QStringList{"consdrive=-150"} << true << 4500.0 << 100500.0
                                          << 1000.0 << 20000.0;
    QTest::newRow("S widened by powdrive") << "S1a" << QStringList{"powdrive=30"} << true << 4500.0 << 100500.0
                                           << 1000.0 << 30000.0;
}

void TestDriveDiagram::linesScales()
{
    QFETCH(QString, key);
    QFETCH(QStringList, props);
    QFETCH(bool, workPoint);
    QFETCH(double, xMin);
    QFETCH(double, xMax);
    QFETCH(double, pMin);
    QFETCH(double, pMax);
    // The recipe's own properties select the record and come first; the row's properties describe
    // the working point.
    const element ele = elementOf(recordRecipe(key).props + props);
    auto d = recordOf(recordRecipe(key).file, ele);
    QVERIFY(d && d->driveAvailable);

    double fitMin = 0, fitMax = 0;
    // The evaluator gives the range in MW, hence the factor 1000 below. Taking it from the record
    // keeps results of the fit out of the data table.
    d->getDrivePowRange(fitMin, fitMax);
    const Range power = powerRange(*d, ele, workPoint);
    QCOMPARE(power.min, qIsNaN(pMin) ? 1000 * fitMin : pMin);
    QCOMPARE(power.max, qIsNaN(pMax) ? 1000 * fitMax : pMax);

    const Scales s = driveLinesScales(*d, ele, power);
    QCOMPARE(s.x.min, xMin);
    QCOMPARE(s.x.max, xMax);
    const bool steam = hasSteamLayout(*d);
    // The power axis has equal margins on both sides: 500 kW for a steam drive, otherwise 5% of
    // the range after widening. The margin therefore grows with a working point outside the fitted
    // range.
    const double margin = steam ? 500 : 0.05 * (power.max - power.min);
    QCOMPARE(s.y.min, power.min - margin);
    QCOMPARE(s.y.max, power.max + margin);
}

void TestDriveDiagram::consPerfScales_data()
{
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<bool>("workPoint");
    QTest::addColumn<QString>("expected"); // "xMin xMax yMin yMax" of the scales
    // P1: powers 1000..4000, consumptions 320..1050 (d = 36.5).
    QTest::newRow("record") << QStringList() << true << "950 4050 283.5 1086.5";
    // The power axis has a fixed margin of 50, the consumption axis one of 5% of its range. With
    // cons=2 the range is 320..2000, d = 84, and the axis runs from 236 to 2084.
    QTest::newRow("widened up") << QStringList{"perf=5", "cons=2"} << true << "950 5050 236 2084";
    // Negative values do widen these ranges, unlike the power range of the line diagram: cons=-0.1
    // gives -100..1050, d = 57.5 and so -157.5..1107.5.
    QTest::newRow("widened by negatives") << QStringList{"perf=-1", "cons=-0.1"} << true
                                          << "-1050 4050 -157.5 1107.5";
    QTest::newRow("no working point") << QStringList{"perf=5", "cons=2"} << false << "950 4050 283.5 1086.5";
}

void TestDriveDiagram::consPerfScales()
{
    QFETCH(QStringList, props);
    QFETCH(bool, workPoint);
    QFETCH(QString, expected);
    const element ele = elementOf(recordRecipe("P1").props + props);
    auto d = recordOf(recordRecipe("P1").file, ele);
    QVERIFY(d);
    const Scales s = DriveDiagram::consPerfScales(consPerfRanges(*d, ele, workPoint));
    // The numbers are compared as text, so the last bits of the margin calculation do not matter.
    QCOMPARE(QStringLiteral("%1 %2 %3 %4").arg(s.x.min).arg(s.x.max).arg(s.y.min).arg(s.y.max), expected);
}

void TestDriveDiagram::fittedLines_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("xFirst");
    QTest::addColumn<double>("xLast");
    QTest::newRow("P: one per temperature") << "P1" << 3 << 5000.0 << 8000.0;
    QTest::newRow("E read as P") << "E2" << 3 << 5000.0 << 8000.0;
    QTest::newRow("M: one") << "M1" << 1 << 1000.0 << 3000.0;
    QTest::newRow("E read as M") << "E3" << 1 << 1000.0 << 3000.0;
    // The x values of this line are consumptions in kW, not speeds.
    QTest::newRow("S flag a: over the consumption") << "S1a" << 1 << 5000.0 << 100000.0;
}

void TestDriveDiagram::fittedLines()
{
    QFETCH(QString, key);
    QFETCH(int, lines);
    QFETCH(double, xFirst);
    QFETCH(double, xLast);
    auto d = record(key);
    QVERIFY(d && d->driveAvailable);
    const std::vector<QVector<QPointF>> fitted = DriveDiagram::fittedLines(*d);
    QCOMPARE(int(fitted.size()), lines);
    for (size_t t = 0; t < fitted.size(); ++t) {
        const QVector<QPointF> &line = fitted[t];
        QCOMPARE(line.size(), 1001);
        QCOMPARE(line.front().x(), xFirst);
        QCOMPARE(line.back().x(), xLast);
        // Samples evenly spaced; powers in kW from the evaluator's MW.
        const QPointF &mid = line[500];
        QVERIFY(qFuzzyCompare(mid.x(), (xFirst + xLast) / 2));
        // The line's index is also the index of its temperature. A steam drive has one line and is
        // evaluated from the consumption instead.
        const double expected = hasSteamLayout(*d) ? d->getDrivePow_fromCons(mid.x())
                                                   : d->getDrivePow(mid.x(), d->tempValues[t]);
        QCOMPARE(mid.y(), 1000 * expected);
    }
}

void TestDriveDiagram::missingPowerGivesNoLineAndOneWarning()
{
    // The S drive of flag b has no power from the consumption: each sample
    // is the missing value, so no point is drawn and the user is told once.
    auto d = record("S3b");
    QVERIFY(d && d->driveAvailable);
    // The capture starts after the record is built, so messages from loading and fitting are not
    // counted.
    LogCapture log;
    const std::vector<QVector<QPointF>> fitted = DriveDiagram::fittedLines(*d);
    // The line stays in the list but is empty, so drawing code must cope with a line without
    // points.
    QCOMPARE(int(fitted.size()), 1);
    QVERIFY(fitted.front().isEmpty());
    // All 1001 samples ask for the missing power, yet a single message is logged.
    QCOMPARE(log.count(QtInfoMsg, "unsupported driveFlag"), 1);
}

void TestDriveDiagram::fittedConsumption()
{
    auto d = record("P1");
    QVERIFY(d);
    const QVector<QPointF> line = DriveDiagram::fittedConsumption(*d);
    QCOMPARE(line.size(), 1001);
    // The x axis is the power in kW, over the range 1000..4000 of P1's consumption data.
    QCOMPARE(line.front(), QPointF(1000, d->getDriveCons(1000)));
    QCOMPARE(line.back(), QPointF(4000, d->getDriveCons(4000)));
    // A record without power values has no consumption curve; the result must be empty, not a line
    // of missing values.
    d->numOfPow = 0;
    QVERIFY(DriveDiagram::fittedConsumption(*d).isEmpty());
}

void TestDriveDiagram::dataRows_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("rows"); // points of each row
    QTest::addColumn<QStringList>("labels"); // "T = %1" of each row, "-" for none
    // These are the powers in kW at three speeds, one text per temperature; the first value of
    // each row of the record is left out.
    const QStringList fromSecond = {"(5000,4200) (6500,5200) (8000,6000)", "(5000,3900) (6500,4850) (8000,5600)",
                                    "(5000,3600) (6500,4500) (8000,5200)"};
    QTest::newRow("P: from the second value") << "P1" << fromSecond << QStringList{"-10", "15", "30"};
    QTest::newRow("E read as P: as P") << "E2" << fromSecond << QStringList{"-10", "15", "30"};
    // A drive without temperature rows has a single row that starts at its first value and carries
    // no label.
    QTest::newRow("M: from the first value") << "M1" << QStringList{"(1000,500) (2000,900) (3000,1100)"}
                                             << QStringList{"-"};
    QTest::newRow("E read as M: as M") << "E3" << QStringList{"(1000,500) (2000,900) (3000,1100)"}
                                       << QStringList{"-"};
    QTest::newRow("S: none") << "S1a" << QStringList() << QStringList();
}

void TestDriveDiagram::dataRows()
{
    QFETCH(QString, key);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, labels);
    auto d = record(key);
    QVERIFY(d && d->driveAvailable);
    const std::vector<DataRow> got = DriveDiagram::dataRows(*d);
    QStringList gotRows, gotLabels;
    for (const DataRow &r : got) {
        gotRows << points(r.points);
        gotLabels << (r.hasLabel ? QString::number(r.temperature) : QStringLiteral("-"));
        if (r.hasLabel)
            QCOMPARE(r.labelAt, QPointF(d->rpmMax, 1000 * d->getDrivePow(d->rpmMax, r.temperature)));
    }
    QCOMPARE(gotRows, rows);
    QCOMPARE(gotLabels, labels);
}

void TestDriveDiagram::candidates_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("needed");
    // Both points share the speed as x, and their powers are converted to kW: powdrive=5 is drawn
    // at 5000.
    QTest::newRow("P both") << "P1" << QStringList{"rev=6000", "powdrive=5", "perf=4"} << "powdrive (6000,5000)"
                            << "perf (6000,4000)";
    // Without a speed above 0 neither point has an x, so both are dropped although their powers
    // are given.
    QTest::newRow("P without rev") << "P1" << QStringList{"powdrive=5", "perf=4"} << "-" << "-";
    QTest::newRow("P rev 0") << "P1" << QStringList{"rev=0", "powdrive=5", "perf=4"} << "-" << "-";
    // With a valid speed the points are independent: a power of 0 or less removes only its own
    // point.
    QTest::newRow("P powdrive 0") << "P1" << QStringList{"rev=6000", "powdrive=0", "perf=4"} << "-"
                                  << "perf (6000,4000)";
    QTest::newRow("P perf negative") << "P1" << QStringList{"rev=6000", "powdrive=5", "perf=-4"}
                                     << "powdrive (6000,5000)" << "-";
    QTest::newRow("M as P") << "M1" << QStringList{"rev=2000", "powdrive=1"} << "powdrive (2000,1000)" << "-";
    // If consdrive or powdrive is missing, the limit is still drawn, at the upper ends of the
    // record's consumption and power (100000 and 20000 kW), and its name says that it is not
    // known.
    QTest::newRow("S without consdrive") << "S1a" << QStringList{"powdrive=8"} << "powdrive NOT KNOWN! (100000,20000)"
                                         << "-";
    QTest::newRow("S without powdrive") << "S1a" << QStringList{"consdrive=50"}
                                        << "powdrive NOT KNOWN! (100000,20000)" << "-";
    QTest::newRow("S both") << "S1a" << QStringList{"consdrive=50", "powdrive=8", "cons=40", "perf=7"}
                            << "powdrive (50000,8000)" << "perf (40000,7000)";
    // A powdrive that is present but 0 differs from a missing one: the point is dropped instead of
    // moving to the corner. Likewise cons=0 drops the needed point although perf is given.
    QTest::newRow("S powdrive 0") << "S1a" << QStringList{"consdrive=50", "powdrive=0", "cons=0", "perf=7"} << "-"
                                  << "-";
}

void TestDriveDiagram::candidates()
{
    QFETCH(QString, key);
    QFETCH(QStringList, props);
    QFETCH(QString, limit);
    QFETCH(QString, needed);
    const element ele = elementOf(recordRecipe(key).props + props);
    auto d = recordOf(recordRecipe(key).file, ele);
    QVERIFY(d);
    const Candidates c = workingPointCandidates(*d, ele);
    QCOMPARE(candidate(c.limit), limit);
    QCOMPARE(candidate(c.needed), needed);
}

void TestDriveDiagram::candidateLabels_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("needed");
    QTest::newRow("P") << "P1" << QStringList{"rev=6000", "powdrive=5", "perf=4", "Tamb=288.15"}
                       << "(Rpm,powdrive,T)=\n(6000,5000,15)" << "(Rpm,perf,T)=\n(6000,4000,15)";
    // A missing temperature does not suppress the label; "not known" takes its place.
    QTest::newRow("P without Tamb") << "P1" << QStringList{"rev=6000", "powdrive=5", "perf=4"}
                                    << "(Rpm,powdrive,T)=\n(6000,5000,not known)"
                                    << "(Rpm,perf,T)=\n(6000,4000,not known)";
    QTest::newRow("S") << "S1a" << QStringList{"consdrive=50", "powdrive=8", "cons=40", "perf=7"}
                       << "(Consdrive,powdrive)=\n(50000,8000)" << "(Cons,perf)=\n(40000,7000)";
    // The candidate's name goes into the label's heading, so the replaced position is recognisable
    // in the diagram.
    QTest::newRow("S not known") << "S1a" << QStringList{"cons=40", "perf=7"}
                                 << "(Consdrive,powdrive NOT KNOWN!)=\n(100000,20000)"
                                 << "(Cons,perf)=\n(40000,7000)";
}

void TestDriveDiagram::candidateLabels()
{
    QFETCH(QString, key);
    QFETCH(QStringList, props);
    QFETCH(QString, limit);
    QFETCH(QString, needed);
    const element ele = elementOf(recordRecipe(key).props + props);
    auto d = recordOf(recordRecipe(key).file, ele);
    QVERIFY(d);
    const Candidates c = workingPointCandidates(*d, ele);
    // The kind passed has to belong to the candidate, since it decides the wording: powdrive for
    // the limit, perf for the needed power.
    QCOMPARE(candidateLabel(*d, ele, PowerLimit, c.limit), limit);
    QCOMPARE(candidateLabel(*d, ele, PowerNeeded, c.needed), needed);
}

void TestDriveDiagram::consPerfWorkingPoint_data()
{
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("label");
    QTest::newRow("both") << QStringList{"perf=2", "cons=0.5"} << "(2000,500)" << "(perf,cons)=\n(2000,500)";
    // Zero is a valid position here, unlike in the line diagram, where a power of 0 drops the
    // point.
    QTest::newRow("zero drawn") << QStringList{"perf=0", "cons=0"} << "(0,0)" << "(perf,cons)=\n(0,0)";
    // One negative or missing value is enough to drop the point, as it needs both coordinates.
    QTest::newRow("negative left out") << QStringList{"perf=2", "cons=-0.5"} << "-" << "";
    QTest::newRow("without cons") << QStringList{"perf=2"} << "-" << "";
}

void TestDriveDiagram::consPerfWorkingPoint()
{
    QFETCH(QStringList, props);
    QFETCH(QString, point);
    QFETCH(QString, label);
    const element ele = elementOf(props);
    const Candidate c = DriveDiagram::consPerfWorkingPoint(ele);
    QCOMPARE(c.isDrawn() ? QStringLiteral("(%1,%2)").arg(c.x).arg(c.y) : QStringLiteral("-"), point);
    // An undrawn point has no label to check, so the empty label in such rows is not compared.
    if (c.isDrawn())
        QCOMPARE(consPerfLabel(c), label);
}

void TestDriveDiagram::workingPointText_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("props");
    QTest::addColumn<QString>("expected"); // after "Working point information: "

    // @POW stands for the fitted power, which the test fills in from the record. It is evaluated
    // at 6000 1/min and 15 C, so a row using it must have rev=6000 and Tamb=288.15.
    QTest::newRow("P full") << "P1"
                            << QStringList{"rev=6000", "perf=4", "powdrive=5", "cons=1.5", "Tamb=288.15",
                                           "powmaxdrive=6.5"}
                            << "rev: 6000 1/min, perf: 4 MW, powdrive: 5 MW, cons: 1.5 MW\nSettings: Tamb: 15 C, "
                               "powdrive(Tamb): @POW [MW], powmaxdrive: 6.5 [MW]";
    QTest::newRow("P without powmaxdrive") << "P1" << QStringList{"rev=6000", "Tamb=288.15"}
                                           << "rev: 6000 1/min\nSettings: Tamb: 15 C, powdrive(Tamb): @POW [MW]";
    QTest::newRow("P without Tamb") << "P1" << QStringList{"rev=6000"}
                                    << "rev: 6000 1/min, powdrive(Tamb): not known";
    // Text that is no number is shown unconverted, and the power that depends on it is reported as
    // not known.
    QTest::newRow("P Tamb no number") << "P1" << QStringList{"rev=6000", "Tamb=warm"}
                                      << "rev: 6000 1/min\nSettings: Tamb: warm C, powdrive(Tamb): not known";
    QTest::newRow("P without rev") << "P1" << QStringList{"Tamb=288.15"}
                                   << "\nSettings: Tamb: 15 C, powdrive(Tamb): not known";
    QTest::newRow("S a full") << "S1a"
                              << QStringList{"powdrive=8", "cons=40", "Consdrive=50", "powmaxdrive=19"}
                              << ", powdrive: 8 MW, cons: 40 MW, powdrive: 8 [MW], consdrive: 50 [MW], "
                                 "powmaxdrive: 19 [MW]";
    QTest::newRow("S a without Consdrive") << "S1a" << QStringList{"powdrive=8"}
                                           << ", powdrive: 8 MW, powdrive: 8 [MW], consdrive: 1e+10 [MW]";
    // With no powdrive property, the power is computed from the consumption: the fixture gives 8
    // MW for 40 MW.
    QTest::newRow("S a power from cons") << "S1a" << QStringList{"cons=40"}
                                         << ", cons: 40 MW, powdrive: 8 [MW], consdrive: 1e+10 [MW]";
    // Consdrive alone does not give a power; it takes powdrive or cons.
    QTest::newRow("S a power not known") << "S1a" << QStringList{"Consdrive=50"}
                                         << ", powdrive: not known, consdrive: 50 [MW]";
}

void TestDriveDiagram::workingPointText()
{
    QFETCH(QString, key);
    QFETCH(QStringList, props);
    // QFETCH makes a local copy, so the placeholder can be replaced in it without touching the
    // data row.
    QFETCH(QString, expected);
    const element ele = elementOf(recordRecipe(key).props + props);
    auto d = recordOf(recordRecipe(key).file, ele);
    QVERIFY(d);
    const element original = ele;
    QString text = DriveDiagram::workingPointText(*d, ele);
    // The common beginning is checked once and then cut off, so that the rows list only what
    // follows it.
    QVERIFY(text.startsWith(QStringLiteral("Working point information: ")));
    text.remove(0, int(strlen("Working point information: ")));
    // The fitted power at 6000 1/min and 15 degree Celsius.
    expected.replace(QStringLiteral("@POW"), QString::number(d->getDrivePow(6000, 15)));
    QCOMPARE(text, expected);
}

// The moc output included below needs the complete class definition, so it has to stay after the
// class.
QTEST_MAIN(TestDriveDiagram)
#include "tst_drivediagram.moc"
