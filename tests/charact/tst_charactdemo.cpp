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
#include <QtTest>

using namespace CharactFields;

namespace {

const QString demoRoot = QStringLiteral(TARVO_SOURCE_DIR "/examples/demo");

} // namespace

class TestCharactDemo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everySectionFound_data();
    void everySectionFound();
};

void TestCharactDemo::initTestCase()
{
    tarvoGeneralProps::load(QString(), QString());
}

void TestCharactDemo::everySectionFound_data()
{
    QTest::addColumn<QString>("file");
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

            LogCapture log;
            TarvoCharactData data(database, QStringLiteral("txtTARVO"), ele, net);
            QVERIFY2(infoMessages(log).isEmpty(), qPrintable(entry.first + ": " + infoMessages(log).join("; ")));
            QVERIFY2(data.driveAvailable, qPrintable(entry.first));
            QCOMPARE(data.compAvailable, type == QLatin1String("c"));
        }
    }
    QStringList expected{"C_main", "C_stor", "CS2|C_A", "CS2|C_B", "CS2|DA", "CS2|DB", "D_main", "D_stor"};
    named.sort();
    expected.sort();
    QCOMPARE(named, expected);
}

QTEST_MAIN(TestCharactDemo)
#include "tst_charactdemo.moc"
