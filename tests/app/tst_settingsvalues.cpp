// A case whose "plotsettings.ini" holds values that QSettings would unpack
// trusting their counts (a polygon of 2^28 points, lists nested 200,000
// deep, a list of 2^31-1 items): the viewer started on the case and File >
// Open of it with a network shown both live, the network opens, and one
// warning names the file and the key, which keeps its default; a colour
// as the viewer writes it is still read, and "Apply and Save" afterwards
// saves.  Each road runs in a child process (this executable again) under
// the watchdog, so a road that dies fails its row instead of the test.

#include "app/tarvoviewer.h"
#include "plot/netplot.h"
#include "plot/netviscontrol.h"
#include "services/tarvomsg.h"

#include "filemenu.h"
#include "roadchild.h"
#include "storedvalues.h"
#include "testfiles.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using namespace roadchild;

QByteArray colourText(const QColor &c)
{
    return storedValueText(streamedVariant(QVariant::fromValue(c)));
}

const QColor kWellFormed(0x12, 0x34, 0x56);

struct Crafted
{
    const char *name;
    const char *key;       // "group/key" below the top level
    QByteArray text;       // the value as the file spells it
    bool refused;
};

std::vector<Crafted> craftedFiles()
{
    const QByteArray polygon = storedValueText(bigEndian32(QMetaType::QPolygon) + bigEndian32(quint32(1) << 28));
    return {
        {"polygon of 2^28 points as the major grid colour", "gridMajorColor", polygon, true},
        {"lists nested 200,000 deep as the major grid colour", "gridMajorColor",
         storedValueText(nestedListsStream(200000)), true},
        {"list of 2^31-1 items as the colour function", "colorFunc",
         storedValueText(bigEndian32(QMetaType::QVariantList) + bigEndian32(0x7fffffff)), true},
        {"polygon as the background colour", "color_options/bgrColor", polygon, true},
        {"colour as the viewer writes it", "gridMajorColor", colourText(kWellFormed), false},
    };
}

// The demo's own settings file with `key` holding `text`.
QByteArray craftedSettings(const QByteArray &demo, const QString &key, const QByteArray &text)
{
    const int slash = key.indexOf(QLatin1Char('/'));
    const QByteArray section = slash < 0 ? QByteArray("[General]") : '[' + key.left(slash).toLatin1() + ']';
    const QByteArray own = key.mid(slash + 1).toLatin1() + '=';
    QList<QByteArray> lines = demo.split('\n');
    bool inSection = false;
    for (QByteArray &line : lines) {
        if (line.startsWith('['))
            inSection = line == section;
        else if (inSection && line.startsWith(own))
            line = own + text;
    }
    return lines.join('\n');
}

const QString kShown = QStringLiteral("shown");   // the workspace shown first on the File > Open road
const QString kCaseFile = QStringLiteral("demo/case1/plotsettings.ini");

// ---- the child ---------------------------------------------------------

int runRoad(char *program)
{
    boundAddressSpace();
    const QString root = QString::fromUtf8(qgetenv("TARVO_SETTINGS_ROW"));
    const bool menu = qgetenv("TARVO_SETTINGS_ROAD") == "file menu";
    const QString crafted = root + QLatin1Char('/') + scenario();
    const QString first = menu ? root + QLatin1Char('/') + kShown + QStringLiteral("/case1/scen1/scen1.scen") : crafted;
    QByteArray firstArgument = QFile::encodeName(first);
    int argc = 2;
    char *argv[] = {program, firstArgument.data(), nullptr};
    QApplication app(argc, argv);
    TarvoMsg::BoxHold boxes;
    {
        tell("STEP:", QStringLiteral("window on the command line"));
        TarvoViewer viewer;
        tell("TITLE:", viewer.windowTitle());
        if (menu) {
            tell("SHOWN:", QString::number(viewer.netData.nodes.size()));
            tell("STEP:", QStringLiteral("File > Open"));
            openThroughFileMenu(viewer, crafted);
            tell("TITLE:", viewer.windowTitle());
        }
        tell("NODES:", QString::number(viewer.netData.nodes.size()));
        const PlotSettings &s = viewer.netVis.netPlot()->settings;
        tell("GRID:", s.gridMajorColor.name());
        tell("BACKGROUND:", s.bgrColor.name());
        tell("COLORFUNC:", s.colorFunc);
        tell("STEP:", QStringLiteral("Apply and Save"));
        const QString ini = root + QLatin1Char('/') + kCaseFile;
        const QByteArray before = readFile(ini);
        if (auto *button = viewer.findChild<QPushButton *>(QStringLiteral("pushButton_applyAndSave")))
            button->click();
        else
            tell("MISSING:", QStringLiteral("pushButton_applyAndSave"));
        tell("SAVED:", readFile(ini) != before ? QStringLiteral("yes") : QStringLiteral("no"));
        tell("STEP:", QStringLiteral("closing"));
    }
    tellBoxes(boxes);
    tell("STEP:", QStringLiteral("end"));
    return 0;
}

} // namespace

class TestSettingsValues : public QObject
{
    Q_OBJECT

private slots:
    void craftedSettingsFile_data();
    void craftedSettingsFile();
};

void TestSettingsValues::craftedSettingsFile_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("road");
    for (const Crafted &c : craftedFiles())
        for (const char *road : {"command line", "file menu"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(c.name), QLatin1String(road))))
                << QString::fromLatin1(c.key) << c.text << c.refused << QString::fromLatin1(road);
}

void TestSettingsValues::craftedSettingsFile()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, text);
    QFETCH(bool, refused);
    QFETCH(QString, road);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    QVERIFY(makeRoadFolder(root));
    QVERIFY(copyWritableTree(demoDir(), root + QLatin1Char('/') + kShown));
    const QString ini = root + QLatin1Char('/') + kCaseFile;
    const QByteArray demo = readFile(ini);
    const QByteArray crafted = craftedSettings(demo, key, text);
    QVERIFY(crafted != demo);
    QVERIFY(writeFile(ini, crafted));

    RoadReport r;
    r.child = roadChild(root);
    r.child.environment.insert(QStringLiteral("TARVO_SETTINGS_ROW"), root);
    r.child.environment.insert(QStringLiteral("TARVO_SETTINGS_ROAD"), road);
    WatchLimits limits;
    limits.memoryKiB = kMemoryKiB;
    runWatched({&r.child}, limits);
    QVERIFY2(r.child.succeeded() && r.lastStep() == QLatin1String("end"),
             qPrintable(QStringLiteral("%1 at step \"%2\"\n%3").arg(r.child.summary(), r.lastStep(), r.tail())));

    // The crafted workspace is the one shown, with its network.
    const QStringList titles = r.tagged("TITLE:");
    QVERIFY(!titles.isEmpty());
    QVERIFY2(titles.last().contains(QStringLiteral("Workspace: ") + root + QStringLiteral("/demo")),
             qPrintable(titles.last()));
    if (road == QLatin1String("file menu")) {
        QVERIFY2(titles.first().contains(QStringLiteral("Workspace: ") + root + QLatin1Char('/') + kShown),
                 qPrintable(titles.first()));
        QCOMPARE(r.tagged("SHOWN:"), r.tagged("NODES:"));
    }
    QVERIFY(r.tagged("NODES:").value(0).toInt() > 0);
    QCOMPARE(r.tagged("SAVED:"), QStringList{QStringLiteral("yes")});

    // One warning names the file and the key; its value keeps the default.
    QStringList told;
    for (const QString &box : r.told("BOX:"))
        if (box.contains(QStringLiteral("plotsettings.ini")))
            told << box;
    if (!refused) {
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('\n'))));
        QCOMPARE(r.tagged("GRID:"), QStringList{kWellFormed.name()});
        return;
    }
    QCOMPARE(told.size(), 1);
    const QString warning = told.first();
    QVERIFY2(warning.contains(ini + QStringLiteral(": a value was refused unread")), qPrintable(warning));
    QVERIFY2(warning.contains(key + QStringLiteral(" at line ")), qPrintable(warning));
    QCOMPARE(warning.count(key + QStringLiteral(" at line ")), 1);
    if (key == QLatin1String("gridMajorColor"))
        QCOMPARE(r.tagged("GRID:"), QStringList{QStringLiteral("#c0c0c0")});
    else if (key == QLatin1String("colorFunc")) // the form's choice of the property "x" may be spelled "X"
        QCOMPARE(r.tagged("COLORFUNC:").value(0).toLower(), QStringLiteral("x"));
    else
        QCOMPARE(r.tagged("BACKGROUND:"), QStringList{QStringLiteral("#ffffff")});
}

int main(int argc, char **argv)
{
    return roadTestMain<TestSettingsValues>(argc, argv, "TARVO_SETTINGS_ROW", runRoad);
}

#include "tst_settingsvalues.moc"
