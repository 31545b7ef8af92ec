// The demo workspace's characteristic database: every compressor and drive
// that names a characteristic finds it, opened from either file form and
// either scenario, as the main window builds the data.

#include "charact/tarvocharactdata.h"
#include "charactfields.h"
#include "loading/netdatacontrol.h"
#include "loading/openworkspace.h"
#include "loading/tarvoworkspace.h"
#include "logcapture.h"
#include "model/netdata.h"
#include "services/tarvoenv.h"
#include "services/tarvogeneralprops.h"

#include <QFileInfo>

#include <cmath>
#include <QtTest>

using namespace CharactFields;

namespace {

// TARVO_SOURCE_DIR is joined in at compile time, so the demo is found whatever directory the test
// is run from.
const QString demoRoot = QStringLiteral(TARVO_SOURCE_DIR "/examples/demo");

} // namespace

// everySectionFound runs once per workspace file: it opens the workspace, builds a characteristic
// record for each compressor and drive, and passes both to checkWorkingPoint.
class TestCharactDemo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everySectionFound_data();
    void everySectionFound();

private:
    // A failed check in here only ends this function or one of its lambdas, so the caller has to
    // ask QTest::currentTestFailed() afterwards.
    void checkWorkingPoint(const QString &name, const element &ele, const TarvoCharactData &data);
};

// A running unit's working point lies inside its characteristics and agrees
// with their fits.
void TestCharactDemo::checkWorkingPoint(const QString &name, const element &ele, const TarvoCharactData &d)
{
    // A missing "rev" reads as 0 and counts as standing still.
    const double rev = ele.getDouble(QStringLiteral("rev"), 0);
    if (rev <= 0)
        return; // no results, or the unit stands still
    // qFail records the failure without leaving, so a missing key yields 0.0 and the later checks
    // still run.
    auto value = [&](const char *key) {
        const QString *v = findPtr(ele, QLatin1String(key));
        if (!v)
            QTest::qFail(qPrintable(name + ": no " + key), __FILE__, __LINE__);
        return v ? v->toDouble() : 0.0;
    };
    auto within = [&](double x, double lo, double hi, const char *what) {
        QVERIFY2(x >= lo && x <= hi,
                 qPrintable(QStringLiteral("%1: %2 %3 outside %4..%5").arg(name, what).arg(x).arg(lo).arg(hi)));
    };
    // The tolerance is relative: 0.02 around a fit of 50 accepts 49 to 51, and a fit of 0 accepts
    // 0 alone.
    auto close = [&](double x, double expected, double tolerance, const char *what) {
        QVERIFY2(std::abs(x - expected) <= tolerance * std::abs(expected),
                 qPrintable(QStringLiteral("%1: %2 %3, fit %4").arg(name, what).arg(x).arg(expected)));
    };
    const bool compressor = ele.value(QStringLiteral("type")).compare(QLatin1String("c"), Qt::CaseInsensitive) == 0;
    if (compressor) {
        within(rev, d.revmin, d.revmax, "rev");
        // perf, cons and Tamb.fromDrive only have to be present; their values are not compared.
        const double qvol = value("qvol");
        (void)value("perf");
        (void)value("cons");
        (void)value("Tamb.fromDrive");
        if (d.compType.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0) {
            const double had = value("had");
            within(had, d.headMin, d.headMax, "had");
            within(qvol, d.flowMin, d.flowMax, "qvol");
            close(had, d.getHad(rev, qvol), 0.02, "had");
            close(value("eta"), d.getEff(rev, qvol), 0.02, "eta");
        } else {
            // rev is per minute and qvol per second: vol 0.5 at rev 600 gives 5.
            close(qvol, d.vol * rev / 60, 1e-3, "qvol");
            QVERIFY(d.torque <= 0 && d.ratmax > 0);
            within(value("Prat"), 1, d.ratmax, "Prat");
        }
        return;
    }
    const double perf = value("perf");
    const double cons = value("cons");
    // The element holds kelvin, the record's temperatures are in degrees Celsius: 288.15 becomes
    // 15.
    const double tamb = value("Tamb") - 273.15;
    (void)value("powmaxdrive");
    // Type S takes its power from the consumption, not from speed and temperature, so it returns
    // before those checks.
    if (d.driveType.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0) {
        within(1000 * cons, d.consMin, d.consMax, "cons");
        within(1000 * value("consdrive"), d.consMin, d.consMax, "consdrive");
        // The argument is in kW but the result in MW, so perf is compared unscaled.
        close(perf, d.getDrivePow_fromCons(1000 * cons), 0.01, "perf");
        close(value("powdrive"), d.getDrivePow_fromCons(1000 * value("consdrive")), 0.01, "powdrive");
        return;
    }
    within(rev, d.rpmMin, d.rpmMax, "rev");
    within(1000 * perf, d.powMin, d.powMax, "perf");
    // Only type P has a temperature axis; a type M record holds the single temperature 0, which a
    // real Tamb would miss.
    if (d.driveType.compare(QLatin1String("P"), Qt::CaseInsensitive) == 0)
        within(tamb, d.tempValues.front(), d.tempValues.back(), "Tamb");
    const double powdrive = value("powdrive");
    close(powdrive, d.getDrivePow(rev, tamb), 0.01, "powdrive");
    QVERIFY2(perf <= powdrive, qPrintable(name));
    // getDriveCons takes and returns kW: perf 2.5 is asked as 2500, and the answer is scaled back
    // to MW.
    close(cons, 0.001 * d.getDriveCons(1000 * perf), 0.01, "cons");
    close(value("consdrive"), cons, 1e-9, "consdrive");
}

void TestCharactDemo::initTestCase()
{
    tarvoGeneralProps::load(QString(), QString());
}

void TestCharactDemo::everySectionFound_data()
{
    QTest::addColumn<QString>("file");
    // The suffix is appended to the whole name, demo.geom.jsn for instance; two forms by three
    // files make six rows.
    for (const char *form : {"", ".jsn"}) {
        const QString suffix = QLatin1String(form);
        const QString kind = suffix.isEmpty() ? QStringLiteral("text ") : QStringLiteral("json lines ");
        QTest::newRow(qPrintable(kind + "geometry")) << demoRoot + "/case1/demo.geom" + suffix;
        QTest::newRow(qPrintable(kind + "scen1")) << demoRoot + "/case1/scen1/scen1.scen" + suffix;
        QTest::newRow(qPrintable(kind + "scen2")) << demoRoot + "/case1/scen2/scen2.scen" + suffix;
    }
}

void TestCharactDemo::everySectionFound()
{
    QFETCH(QString, file);

    // control keeps to this net by pointer, so net is declared first and destroyed last.
    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    QVERIFY(openWorkspace(file, workspace, control));
    const QString database = workspace.compressorDataFile(userFile(QStringLiteral("verdichter_daten.txt")));
    QCOMPARE(database,
             QFileInfo(demoRoot + QStringLiteral("/case1/verdichter_daten.txt")).canonicalFilePath());

    // Compressors and drives of the network, the template's included.
    QStringList named;
    for (const elements *container : {&net.edges, &net.nodes}) {
        for (const auto &entry : *container) {
            const element &ele = entry.second;
            const QString type = ele.value(QStringLiteral("type")).toLower();
            if (type != QLatin1String("c") && type != QLatin1String("d"))
                continue;
            QVERIFY2(findPtr(ele, QStringLiteral("echar")), qPrintable(entry.first + " names no drive"));
            named << entry.first;

            // A new capture per unit ties each message to the unit whose record is being built.
            LogCapture log;
            TarvoCharactData data(database, QStringLiteral("txtTARVO"), ele, net);
            QVERIFY2(infoMessages(log).isEmpty(), qPrintable(entry.first + ": " + infoMessages(log).join("; ")));
            // Compressors need their drive too, whereas compAvailable below must be false for a
            // plain drive.
            QVERIFY2(data.driveAvailable, qPrintable(entry.first));
            // Well-posed tables: no note about what they leave open.
            QCOMPARE(data.notes, QStringList());
            QCOMPARE(data.compAvailable, type == QLatin1String("c"));
            checkWorkingPoint(entry.first, ele, data);
            // Stops at the first bad unit, since the failed check returned only from
            // checkWorkingPoint.
            if (QTest::currentTestFailed())
                return;
        }
    }
    // Sorting both lists makes the container order irrelevant, while a missing, extra or repeated
    // unit still fails.
    QStringList expected{"C_main", "C_stor", "CS2|C_A", "CS2|C_B", "CS2|DA", "CS2|DB", "D_main", "D_stor"};
    named.sort();
    expected.sort();
    QCOMPARE(named, expected);
}

QTEST_MAIN(TestCharactDemo)
#include "tst_charactdemo.moc"
