// The plot settings record: reading the INI file with its three rules for a
// missing key, the colour and number conversions, writing (absColor always
// false, other keys kept, failures reported) and the template maps.

#include "plot/plotsettings.h"

#include "envoverride.h"
#include "filesizelimit.h"
#include "logcapture.h"
#include "storedvalues.h"
#include "testfiles.h"
#include "withoutproc.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// The record's fields by name, for the tables below.
QVariant field(const PlotSettings &s, const QString &name)
{
    // Built on the first call and kept for the rest of the run. Each getter wraps its field in a
    // QVariant of the field's own type, so a table row must give its expected value in a type that
    // compares equal, such as a QString for a text or a QColor for a colour. Several fields are
    // not listed, layerProp and absNodeColor among them; a row can name a field once it has an
    // entry here.
    static const std::map<QString, std::function<QVariant(const PlotSettings &)>> fields{
        {"edgeShowFlow", [](const PlotSettings &p) { return QVariant(p.edgeShowFlow); }},
        {"colorFunc", [](const PlotSettings &p) { return QVariant(p.colorFunc); }},
        {"widthFunc", [](const PlotSettings &p) { return QVariant(p.widthFunc); }},
        {"nodeColorFunc", [](const PlotSettings &p) { return QVariant(p.nodeColorFunc); }},
        {"nodeSizeFunc", [](const PlotSettings &p) { return QVariant(p.nodeSizeFunc); }},
        {"colorScalePos", [](const PlotSettings &p) { return QVariant(p.colorScalePos); }},
        {"legendPos", [](const PlotSettings &p) { return QVariant(p.legendPos); }},
        {"nodeMag", [](const PlotSettings &p) { return QVariant(p.nodeMag); }},
        {"edgeMag", [](const PlotSettings &p) { return QVariant(p.edgeMag); }},
        {"edgeConst", [](const PlotSettings &p) { return QVariant(p.edgeConst); }},
        {"symMag", [](const PlotSettings &p) { return QVariant(p.symMag); }},
        {"arrowMag", [](const PlotSettings &p) { return QVariant(p.arrowMag); }},
        {"labelMag", [](const PlotSettings &p) { return QVariant(p.labelMag); }},
        {"labelMargin", [](const PlotSettings &p) { return QVariant(p.labelMargin); }},
        {"saturation", [](const PlotSettings &p) { return QVariant(p.saturation); }},
        {"lightness", [](const PlotSettings &p) { return QVariant(p.lightness); }},
        {"firstColor", [](const PlotSettings &p) { return QVariant(p.firstColor); }},
        {"lastColor", [](const PlotSettings &p) { return QVariant(p.lastColor); }},
        {"logFactor", [](const PlotSettings &p) { return QVariant(p.logFactor); }},
        {"bgrColor", [](const PlotSettings &p) { return QVariant(p.bgrColor); }},
        {"edgeLabelsColor", [](const PlotSettings &p) { return QVariant(p.edgeLabelsColor); }},
        {"nodeLabelsColor", [](const PlotSettings &p) { return QVariant(p.nodeLabelsColor); }},
        {"edgeColorInactive", [](const PlotSettings &p) { return QVariant(p.edgeColorInactive); }},
        {"edgeColorNoFlow", [](const PlotSettings &p) { return QVariant(p.edgeColorNoFlow); }},
        {"gridMajorColor", [](const PlotSettings &p) { return QVariant(p.gridMajorColor); }},
        {"gridMinorColor", [](const PlotSettings &p) { return QVariant(p.gridMinorColor); }},
        {"absColor", [](const PlotSettings &p) { return QVariant(p.absColor); }},
        {"absWidth", [](const PlotSettings &p) { return QVariant(p.absWidth); }},
        {"logScaleColor", [](const PlotSettings &p) { return QVariant(p.logScaleColor); }},
        {"fixAxesRatio", [](const PlotSettings &p) { return QVariant(p.fixAxesRatio); }},
        {"minVal_edgeColor", [](const PlotSettings &p) { return QVariant(p.minVal_edgeColor); }},
        {"maxVal_edgeColor", [](const PlotSettings &p) { return QVariant(p.maxVal_edgeColor); }},
        {"maxVal_nodeSize", [](const PlotSettings &p) { return QVariant(p.maxVal_nodeSize); }},
        {"minVal_Width", [](const PlotSettings &p) { return QVariant(p.minVal_Width); }},
        {"label_mode", [](const PlotSettings &p) { return QVariant(p.label_mode); }},
        {"zoomFact", [](const PlotSettings &p) { return QVariant(p.zoomFact); }},
        {"alphaSubnet", [](const PlotSettings &p) { return QVariant(p.alphaSubnet); }},
    };
    // An unlisted name yields a marker text instead of an invalid QVariant. A misspelt name in a
    // table row then differs from the expected value and shows up by name in the failure message.
    const auto it = fields.find(name);
    return it != fields.end() ? it->second(s) : QVariant(QStringLiteral("<unknown field>"));
}

// The ten colour options set to values that differ from the defaults.
void changeColorOptions(PlotSettings &p)
{
    // These values are repeated in changedColorOptions below as the expected result, so a change
    // here has to be made there too. They are small and all different, so two options swapped by
    // the reading would be noticed.
    p.saturation = 11;
    p.lightness = 12;
    p.firstColor = 13;
    p.lastColor = 14;
    p.edgeShowFlow = "flowflag";
    p.bgrColor = QColor(1, 2, 3);
    p.edgeLabelsColor = QColor(4, 5, 6);
    p.nodeLabelsColor = QColor(7, 8, 9);
    p.edgeColorInactive = QColor(10, 11, 12);
    p.edgeColorNoFlow = QColor(13, 14, 15);
}

// Counterpart of changeColorOptions, by field name: what field() must return when a reading has
// left the ten options untouched.
const QVariantMap changedColorOptions{
    {"saturation", 11},
    {"lightness", 12},
    {"firstColor", 13},
    {"lastColor", 14},
    {"edgeShowFlow", QString("flowflag")},
    {"bgrColor", QColor(1, 2, 3)},
    {"edgeLabelsColor", QColor(4, 5, 6)},
    {"nodeLabelsColor", QColor(7, 8, 9)},
    {"edgeColorInactive", QColor(10, 11, 12)},
    {"edgeColorNoFlow", QColor(13, 14, 15)},
};

using Preset = std::function<void(PlotSettings &)>;

// An 11-text template row.
QStringList templateRow(const QString &shortName, const QString &size = "12")
{
    // The position gives the meaning: long name, short name, size, a text the tests do not look
    // at, then contents, colour, background colour, background alpha, border colour, border alpha
    // and font. templates() checks the fixed texts map by map, for example "128" in
    // templateBgrAlpha and "Arial,8" in templateFont. Adding or dropping a text makes the row one
    // that setTemplatesSizeLabel refuses.
    return {"long " + shortName, shortName, size, "1", "name", "black", "white",
            "128",               "gray",    "255", "Arial,8"};
}

// The file as QSettings writes it: the keys and groups of the viewer's
// settings file set through QSettings on the file, which keeps its other
// keys.  What the viewer writes must read back the same and, where QSettings
// is deterministic, match it byte for byte.
void writeThroughQSettings(const PlotSettings &p, const QString &path)
{
    // The changes reach the disk at the latest when this object is destroyed at the end of the
    // function, so the caller can read the file as soon as the call returns.
    QSettings s(path, QSettings::IniFormat);
    // The result is compared with the viewer's file byte for byte, and the order of the keys is
    // part of that comparison. Keep the sequence of these calls, even where it looks arbitrary, in
    // step with what writeIni produces.
    s.setValue("colorFunc", p.colorFunc);
    s.setValue("widthFunc", p.widthFunc);
    s.setValue("nodeColorFunc", p.nodeColorFunc);
    s.setValue("nodeSizeFunc", p.nodeSizeFunc);
    s.setValue("colorScalePos", p.colorScalePos);
    s.setValue("legendPos", p.legendPos);
    // Inside the group the keys become "magnitudes/nodeMag" and so on, which the file holds under
    // a [magnitudes] section. The group must be closed before the next one is opened, or the
    // colour options would be nested below it.
    s.beginGroup("magnitudes");
    s.setValue("nodeMag", p.nodeMag);
    s.setValue("edgeMag", p.edgeMag);
    s.setValue("edgeConst", p.edgeConst);
    s.setValue("labelMargin", p.labelMargin);
    s.setValue("labelMag", p.labelMag);
    s.setValue("arrowMag", p.arrowMag);
    s.setValue("symMag", p.symMag);
    s.endGroup();
    s.beginGroup("color_options");
    s.setValue("saturation", p.saturation);
    s.setValue("nodeLabelsColor", p.nodeLabelsColor);
    s.setValue("lightness", p.lightness);
    s.setValue("edgeLabelsColor", p.edgeLabelsColor);
    s.setValue("firstColor", p.firstColor);
    s.setValue("bgrColor", p.bgrColor);
    s.setValue("lastColor", p.lastColor);
    s.setValue("edgeColorInactive", p.edgeColorInactive);
    s.setValue("edgeShowFlow", p.edgeShowFlow);
    s.setValue("edgeColorNoFlow", p.edgeColorNoFlow);
    s.endGroup();
    // The two grid colours stand at the top level, outside color_options. That also puts them
    // under another rule when the key is missing: a grid colour becomes invalid, while a colour
    // option keeps the value the record had.
    s.setValue("gridMajorColor", p.gridMajorColor);
    s.setValue("gridMinorColor", p.gridMinorColor);
    // The record's own absColor is deliberately not used, since the viewer stores false whatever
    // the field holds.
    s.setValue("absColor", false);
    s.setValue("absWidth", p.absWidth);
    s.setValue("absNodeColor", p.absNodeColor);
    s.setValue("absNodeSize", p.absNodeSize);
    s.setValue("logScaleColor", p.logScaleColor);
    s.setValue("logScaleWidth", p.logScaleWidth);
    s.setValue("logScaleNodeColor", p.logScaleNodeColor);
    s.setValue("logScaleNodeSize", p.logScaleNodeSize);
    s.setValue("logFactor", p.logFactor);
    s.setValue("minVal_edgeColor", p.minVal_edgeColor);
    s.setValue("maxVal_edgeColor", p.maxVal_edgeColor);
    s.setValue("minVal_nodeColor", p.minVal_nodeColor);
    s.setValue("maxVal_nodeColor", p.maxVal_nodeColor);
    s.setValue("minVal_nodeSize", p.minVal_nodeSize);
    s.setValue("maxVal_nodeSize", p.maxVal_nodeSize);
    s.setValue("minVal_Width", p.minVal_Width);
    s.setValue("maxVal_Width", p.maxVal_Width);
    s.setValue("label_mode", p.label_mode);
    s.setValue("fixAxesRatio", p.fixAxesRatio);
    s.setValue("showXYaxes", p.showXYaxes);
    s.setValue("zoomFact", p.zoomFact);
    s.setValue("alphaSubnet", p.alphaSubnet);
    s.setValue("layerProp", p.layerProp);
}

// A copy of the file under a new name: QSettings keeps the values it set on
// a path in memory and may answer from them instead of from the file, so
// what a file reads back as is read from a copy that no QSettings has seen.
QString freshCopy(const QString &path)
{
    // The counter runs over the whole test program, so no two calls share a name: "a.ini" may
    // become "a.ini.copy1" and then "a.ini.copy2". This matters twice, because QFile::copy does
    // not overwrite an existing file and a repeated name could be answered from QSettings' memory.
    static int n = 0;
    const QString copy = path + QStringLiteral(".copy%1").arg(++n);
    QFile::copy(path, copy);
    return copy;
}

// Every key of an INI file with its value as QSettings reads it.
QVariantMap iniValues(const QString &path)
{
    // Keys come back as "group/key", and those of the [General] section without a prefix. Plain
    // values arrive as texts, while a stored colour arrives as a QColor, which the callers use to
    // tell the colour keys from the rest.
    QSettings s(freshCopy(path), QSettings::IniFormat);
    QVariantMap values;
    for (const QString &key : s.allKeys())
        values.insert(key, s.value(key));
    return values;
}


// "@Variant(...)" of `v` as QSettings writes it, with `extraBytes` zero
// bytes after its stream.
QByteArray variantText(const QVariant &v, int extraBytes = 0)
{
    // With no extra bytes this is the form QSettings itself would store. One extra byte leaves the
    // value readable as a stream but makes it longer than a genuine one, which the refusal test
    // relies on.
    return storedValueText(streamedVariant(v) + QByteArray(extraBytes, '\0'));
}

// The stored values of a record with every one changed from its default
// (within the ranges the reading holds), as value texts by key.
std::map<QString, QByteArray> changedValueTexts(const QVariantMap &defaults)
{
    // The keys and the kinds of values are taken from the defaults themselves, so a newly stored
    // key is covered without an edit here. The kind is found by trying the most specific reading
    // first: colour, flag, integer, other number, and lastly plain text.
    std::map<QString, QByteArray> texts;
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        const QVariant &v = it.value();
        QByteArray text;
        // Colours must be taken out first, because a QColor also converts to a text such as
        // "#214365" and would otherwise end up as "changed".
        if (v.userType() == QMetaType::QColor) {
            text = variantText(QColor(0x21, 0x43, 0x65));
        } else if (v.toString() == QLatin1String("true") || v.toString() == QLatin1String("false")) {
            text = v.toString() == QLatin1String("true") ? "false" : "true";
        } else {
            // An integer text also parses as a double, so isInt is looked at first. A positive
            // integer goes down by one and any other goes up: 255 becomes 254 and 0 becomes 1,
            // which keeps a default lying on its upper or lower bound inside the range. A double
            // such as 1.5 becomes 2. The range defaults need their own case, since adding 0.5 to
            // 1e30 gives 1e30 again; they become 5 and -5.
            bool isInt = false, isDouble = false;
            const int i = v.toString().toInt(&isInt);
            const double d = v.toString().toDouble(&isDouble);
            if (isInt)
                text = QByteArray::number(i > 0 ? i - 1 : i + 1);
            else if (isDouble)
                text = QByteArray::number(std::abs(d) >= 1e30 ? (d < 0 ? -5.0 : 5.0) : d + 0.5);
            else
                text = "changed";
        }
        texts[it.key()] = text;
    }
    return texts;
}

// An INI text of `texts` (keys "group/key" in sections of their group).
QByteArray iniOf(const std::map<QString, QByteArray> &texts)
{
    // Collecting by section first keeps the keys of one group together, so each section header is
    // written once however the keys are sorted.
    std::map<QString, QByteArray> sections;
    for (const auto &t : texts) {
        // The split is at the first slash: "magnitudes/nodeMag" with the text 6 becomes
        // "nodeMag=6" under [magnitudes], and "colorFunc" goes under [General]. The value text is
        // copied as it is, so it must already be in the escaped form of the file.
        const int slash = t.first.indexOf(QLatin1Char('/'));
        const QString section = slash < 0 ? QStringLiteral("General") : t.first.left(slash);
        sections[section] += t.first.mid(slash + 1).toLatin1() + '=' + t.second + '\n';
    }
    QByteArray out;
    for (const auto &s : sections)
        out += '[' + s.first.toLatin1() + "]\n" + s.second;
    return out;
}

} // namespace

// QTest::addColumn and QFETCH carry the values in QVariants, which needs these types registered.
// The macro specialises a Qt template and therefore has to stand outside the unnamed namespace,
// after the Preset alias.
Q_DECLARE_METATYPE(Preset)
Q_DECLARE_METATYPE(PlotSettings::TemplateRows)
Q_DECLARE_METATYPE(PlotSettings::TemplateTexts)

class tst_plotsettings : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests and removed with the test object. Files of one test stay there for the
    // following ones, so names must not collide, and a test that needs an absent output file has
    // to remove it first.
    QTemporaryDir dir;

    // Gives a path only; nothing is created. A name may therefore also stand for a file that must
    // not exist.
    QString iniPath(const QString &name) const { return dir.filePath(name); }

private slots:
    // QtTest runs this slot before the others and skips them if it fails, so the tests need not
    // check the shared folder again.
    void initTestCase() { QVERIFY(dir.isValid()); }

    void freshRecord()
    {
        // A record is complete without any file. The ranges start at -1e30 and 1e30, which are
        // also the limits readIni clamps a stored range to.
        PlotSettings p;
        QCOMPARE(p.minVal_edgeColor, -1e30);
        QCOMPARE(p.maxVal_edgeColor, 1e30);
        QCOMPARE(p.minVal_nodeColor, -1e30);
        QCOMPARE(p.maxVal_nodeColor, 1e30);
        QCOMPARE(p.minVal_Width, -1e30);
        QCOMPARE(p.maxVal_Width, 1e30);
        QCOMPARE(p.minVal_nodeSize, -1e30);
        QCOMPARE(p.maxVal_nodeSize, 1e30);
        QVERIFY(p.templateRows.empty());

        // setDefaults restores the scalars and leaves the maps alone.
        p.setTemplatesSizeLabel({{"a", templateRow("a")}}, {});
        // Both fields are moved off their defaults first; otherwise the checks below would pass
        // even if setDefaults did nothing.
        p.colorFunc = "other";
        p.zoomFact = 3;
        p.setDefaults();
        QCOMPARE(p.colorFunc, QString("x"));
        QCOMPARE(p.zoomFact, 1.5);
        // The entry made above is still there after setDefaults, so a caller who wants the
        // templates gone as well has to call clearTemplates.
        QCOMPARE(int(p.templateSize.size()), 1);
        p.clearTemplates();
        QVERIFY(p.templateSize.empty());
        QVERIFY(p.templateRows.empty());
    }

    void readFile_data()
    {
        // A row holds the bytes of the file, a change made to the record before the reading, and
        // the fields to check afterwards. The change is what separates the rules for a missing
        // key: it shows whether the old value was kept or replaced.
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<Preset>("preset");
        QTest::addColumn<QVariantMap>("expected");

        const Preset none = [](PlotSettings &) {};

        // The record holds "before", and the file has a [General] section without colorFunc. The
        // field must become "x": a top-level key that is missing resets its field instead of
        // leaving what an earlier file set.
        QTest::newRow("missing top-level text gives the default")
            << QByteArray("[General]\nwidthFunc=w\n")
            << Preset([](PlotSettings &p) { p.colorFunc = "before"; })
            << QVariantMap{{"colorFunc", QString("x")}, {"widthFunc", QString("w")}};
        QTest::newRow("missing top-level numbers and flags give their defaults")
            << QByteArray("[General]\ncolorFunc=q\n")
            << Preset([](PlotSettings &p) {
                   // Every value set here differs from the default expected below, for example
                   // legendPos 3 against 0. If the reading skipped a missing key, the preset value
                   // would remain and the row would fail.
                   p.legendPos = 3;
                   p.absWidth = false;
                   p.zoomFact = 4;
                   p.label_mode = "no label";
                   p.maxVal_nodeSize = 5;
               })
            << QVariantMap{{"legendPos", 0},
                           {"absWidth", true},
                           {"zoomFact", 1.5},
                           {"label_mode", QString("selected properties")},
                           {"maxVal_nodeSize", 1e30}};
        // The opposite rule to the top-level keys: nodeMag is absent, so the record's 9 stays and
        // no default is put in. symMag=3 is there to show that the section was read at all.
        QTest::newRow("missing magnitude keeps its value")
            << QByteArray("[magnitudes]\nsymMag=3\n")
            << Preset([](PlotSettings &p) { p.nodeMag = 9; })
            << QVariantMap{{"nodeMag", 9}, {"symMag", 3}};
        // One integer and two doubles. The fractions 2.5 and 0.25 would be lost if either double
        // were read as an integer.
        QTest::newRow("magnitudes read")
            << QByteArray("[magnitudes]\nnodeMag=7\nedgeMag=2.5\nedgeConst=0.25\n") << none
            << QVariantMap{{"nodeMag", 7}, {"edgeMag", 2.5}, {"edgeConst", 0.25}};
        // The colour options follow the rule of the magnitudes. With the whole group absent, none
        // of the ten may change.
        QTest::newRow("no colour options group keeps all ten")
            << QByteArray("[General]\ncolorFunc=x\n") << Preset(changeColorOptions)
            << changedColorOptions;
        // Key names are matched with their letter case. "Saturation" and "BGRCOLOR" count as
        // missing, so saturation keeps 11 and bgrColor keeps its preset colour, while lightness,
        // spelt as expected, is read as 20 from the same group.
        QTest::newRow("colour option in other letter case is not read")
            << QByteArray("[color_options]\nSaturation=10\nlightness=20\nBGRCOLOR=red\n")
            << Preset(changeColorOptions)
            << QVariantMap{{"saturation", 11}, {"lightness", 20}, {"bgrColor", QColor(1, 2, 3)}};
        // Hand-written colours are accepted as well as stored ones. The last key is present with
        // an empty value, which is not the same as missing: the field becomes an empty text. The
        // null QString expected here compares equal to an empty one.
        QTest::newRow("colour options as names and hex texts")
            << QByteArray("[color_options]\nbgrColor=red\nedgeColorNoFlow=#102030\nedgeShowFlow=\n")
            << none
            << QVariantMap{{"bgrColor", QColor(Qt::red)},
                           {"edgeColorNoFlow", QColor(0x10, 0x20, 0x30)},
                           {"edgeShowFlow", QString()}};
        // The third rule: a missing grid colour gives neither a default nor the old value but an
        // invalid QColor.
        QTest::newRow("missing grid colour is invalid")
            << QByteArray("[General]\ngridMinorColor=#123456\n") << none
            << QVariantMap{{"gridMajorColor", QColor()}, {"gridMinorColor", QColor(0x12, 0x34, 0x56)}};
        // Stored colours whose kind byte (after the type 0x43) is 0x31, no
        // kind of colour, are no colour; a stored RGB colour is read.
        QTest::newRow("stored colour of no known kind is invalid")
            << QByteArray("[General]\n"
                          "gridMajorColor=@Variant(\\0\\0\\0\\x43\\x31\\xff\\xff\\xc0\\xc0\\xc0\\xc0\\xc0\\xc0\\0\\0)\n"
                          "gridMinorColor=@Variant(\\0\\0\\0\\x43\\x1\\xff\\xff\\xd3\\xd3\\xd3\\xd3\\xd3\\xd3\\0\\0)\n"
                          "[color_options]\n"
                          "bgrColor=@Variant(\\0\\0\\0\\x43\\x7f\\xff\\xff\\0\\0\\0\\0\\0\\0\\0\\0)\n")
            << none
            << QVariantMap{{"gridMajorColor", QColor()},
                           {"gridMinorColor", QColor(0xd3, 0xd3, 0xd3)},
                           {"bgrColor", QColor()}};
        // A key that is present but cannot be converted gives 0, not its default. This holds for
        // an empty text too, and for 7.5 under an integer key, which is not cut down to 7.
        QTest::newRow("malformed numbers give 0")
            << QByteArray("[General]\ncolorScalePos=abc\nlogFactor=1.2.3\nalphaSubnet=7.5\n"
                          "[magnitudes]\nedgeMag=x1\nnodeMag=\n")
            << none
            << QVariantMap{{"colorScalePos", 0},
                           {"logFactor", 0.0},
                           {"alphaSubnet", 0},
                           {"edgeMag", 0.0},
                           {"nodeMag", 0}};
        // An unreadable colour gives an invalid QColor; "#12" has too few digits to be one. A flag
        // that is neither true nor false reads as false, although fixAxesRatio=maybe is a key that
        // is present. The two valid flags beside it differ from each other so that a fixed answer
        // cannot pass.
        QTest::newRow("malformed colour is invalid, malformed flag false")
            << QByteArray("[General]\ngridMajorColor=notacolour\nfixAxesRatio=maybe\n"
                          "absWidth=false\nlogScaleColor=true\n"
                          "[color_options]\nbgrColor=#12\n")
            << none
            << QVariantMap{{"gridMajorColor", QColor()},
                           {"fixAxesRatio", false},
                           {"absWidth", false},
                           {"logScaleColor", true},
                           {"bgrColor", QColor()}};
        // The ranges are ordered differently in the file and in the record. Three distinct values
        // under three different ranges reveal a pair that was mixed up.
        QTest::newRow("ranges in the file's order")
            << QByteArray("[General]\nminVal_edgeColor=-2\nmaxVal_nodeSize=40\nminVal_Width=0.5\n")
            << none
            << QVariantMap{{"minVal_edgeColor", -2.0},
                           {"maxVal_nodeSize", 40.0},
                           {"minVal_Width", 0.5}};
    }

    void readFile()
    {
        QFETCH(QByteArray, ini);
        QFETCH(Preset, preset);
        QFETCH(QVariantMap, expected);

        // The file is named after the row, with blanks replaced, so each row reads a path that no
        // other row has used and QSettings cannot answer from memory.
        const QString path = iniPath(QString("read_%1.ini").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(writeFile(path, ini));
        PlotSettings p;
        // The preset has to come before readIni, since it plays the part of the values an earlier
        // file left in the record.
        preset(p);
        p.readIni(path);
        // Only the fields named in the row are compared, so a row need not list what it does not
        // care about.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(field(p, it.key()) == it.value(),
                     qPrintable(it.key() + ": " + field(p, it.key()).toString() + " instead of "
                                + it.value().toString()));
    }

    // A number outside the range that makes sense for its key is replaced by
    // the nearer bound (a double that is no number by the default), with one
    // warning naming the file, the key and the value used.
    void readFileClamps_data()
    {
        // A row names a single field to check, but the warnings are compared as a whole. Other
        // keys in its file must therefore be in range, or the row fails on an additional message.
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<Preset>("preset");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("warning"); // after "<path>: "; empty: none

        const Preset none = [](PlotSettings &) {};
        // The value still fits an int, so it is parsed as a number and then clamped. One digit
        // more would not convert and would fall under the rule for malformed numbers instead.
        QTest::newRow("node marker at the integer limit")
            << QByteArray("[magnitudes]\nnodeMag=2147483647\n") << none << "nodeMag" << QVariant(1000)
            << "magnitudes/nodeMag = 2147483647 is outside the range 0 to 1000; 1000 is used";
        QTest::newRow("negative symbol size")
            << QByteArray("[magnitudes]\nsymMag=-5\n") << none << "symMag" << QVariant(0)
            << "magnitudes/symMag = -5 is outside the range 0 to 1000; 0 is used";
        // The lower bound of arrowMag is -1 where the other sizes have 0, because -1 has a meaning
        // of its own. It must come through unchanged and without a warning.
        QTest::newRow("arrow size -1 means no arrows")
            << QByteArray("[magnitudes]\narrowMag=-1\n") << none << "arrowMag" << QVariant(-1) << "";
        QTest::newRow("arrow size below -1")
            << QByteArray("[magnitudes]\narrowMag=-7\n") << none << "arrowMag" << QVariant(-1)
            << "magnitudes/arrowMag = -7 is outside the range -1 to 1000; -1 is used";
        // The range starts at 1, so 0 is already too small here, unlike for the marker and symbol
        // sizes.
        QTest::newRow("label font of 0 points")
            << QByteArray("[magnitudes]\nlabelMag=0\n") << none << "labelMag" << QVariant(1)
            << "magnitudes/labelMag = 0 is outside the range 1 to 200; 1 is used";
        QTest::newRow("label margin")
            << QByteArray("[magnitudes]\nlabelMargin=100000\n") << none << "labelMargin" << QVariant(1000)
            << "magnitudes/labelMargin = 100000 is outside the range 0 to 1000; 1000 is used";
        // Doubles appear in the warning in short form, so the file's 1e300 is reported as 1e+300.
        QTest::newRow("huge edge factor")
            << QByteArray("[magnitudes]\nedgeMag=1e300\n") << none << "edgeMag" << QVariant(100.0)
            << "magnitudes/edgeMag = 1e+300 is outside the range 0 to 100; 100 is used";
        QTest::newRow("negative edge constant")
            << QByteArray("[magnitudes]\nedgeConst=-2\n") << none << "edgeConst" << QVariant(0.0)
            << "magnitudes/edgeConst = -2 is outside the range 0 to 100; 0 is used";
        // A hue is clamped, not wrapped around the colour circle: 400 becomes 359 and not 40. The
        // next row shows the same for -1, which becomes 0 and not 359.
        QTest::newRow("hue above 359")
            << QByteArray("[color_options]\nfirstColor=400\n") << none << "firstColor" << QVariant(359)
            << "color_options/firstColor = 400 is outside the range 0 to 359; 359 is used";
        QTest::newRow("negative hue")
            << QByteArray("[color_options]\nlastColor=-1\n") << none << "lastColor" << QVariant(0)
            << "color_options/lastColor = -1 is outside the range 0 to 359; 0 is used";
        QTest::newRow("saturation above 255")
            << QByteArray("[color_options]\nsaturation=256\n") << none << "saturation" << QVariant(255)
            << "color_options/saturation = 256 is outside the range 0 to 255; 255 is used";
        QTest::newRow("lightness below 0")
            << QByteArray("[color_options]\nlightness=-3\n") << none << "lightness" << QVariant(0)
            << "color_options/lightness = -3 is outside the range 0 to 255; 0 is used";
        // This range reaches below zero, from -15 to 15, so negative factors such as -3.25 are
        // valid.
        QTest::newRow("log factor")
            << QByteArray("[General]\nlogFactor=99\n") << none << "logFactor" << QVariant(15.0)
            << "logFactor = 99 is outside the range -15 to 15; 15 is used";
        // -1e30 and 1e30 are both the defaults and the limits of a range, so a stored value can
        // never lie further out than an unset one.
        QTest::newRow("range beyond the sentinel")
            << QByteArray("[General]\nminVal_edgeColor=-1e300\n") << none << "minVal_edgeColor"
            << QVariant(-1e30) << "minVal_edgeColor = -1e+300 is outside the range -1e+30 to 1e+30; -1e+30 is used";
        // "nan" converts to a double but has no nearer bound, so the default of the key is taken.
        // For an upper limit that is 1e30, which here happens to be a bound as well.
        QTest::newRow("range that is no number")
            << QByteArray("[General]\nmaxVal_edgeColor=nan\n") << none << "maxVal_edgeColor"
            << QVariant(1e30) << "maxVal_edgeColor = nan is outside the range -1e+30 to 1e+30; 1e+30 is used";
        // The lower bound is just above 1. A factor of 1, which would not zoom at all, is
        // therefore out of range like the 0.5 used here.
        QTest::newRow("zoom factor that zooms out")
            << QByteArray("[General]\nzoomFact=0.5\n") << none << "zoomFact" << QVariant(1.01)
            << "zoomFact = 0.5 is outside the range 1.01 to 10; 1.01 is used";
        QTest::newRow("subnet alpha")
            << QByteArray("[General]\nalphaSubnet=300\n") << none << "alphaSubnet" << QVariant(255)
            << "alphaSubnet = 300 is outside the range 0 to 255; 255 is used";
        // Both bounds belong to the range. nodeMag sits on its upper one and edgeConst on its
        // lower one; the latter is checked through the absence of any warning.
        QTest::newRow("bounds themselves are kept")
            << QByteArray("[magnitudes]\nnodeMag=1000\nedgeConst=0\n") << none << "nodeMag"
            << QVariant(1000) << "";
        // legendPos has no range, so even a number as odd as 17 reaches the record unchanged and
        // without a message.
        QTest::newRow("any legend position is kept")
            << QByteArray("[General]\nlegendPos=17\n") << none << "legendPos" << QVariant(17) << "";
        // The clamping looks at values coming from the file, not at the record. nodeMag is missing
        // from the file and keeps its 5000, although the same number in the file would become
        // 1000.
        QTest::newRow("a value the file does not hold is not checked")
            << QByteArray("[magnitudes]\nsymMag=3\n")
            << Preset([](PlotSettings &p) { p.nodeMag = 5000; }) << "nodeMag" << QVariant(5000) << "";
    }

    void readFileClamps()
    {
        QFETCH(QByteArray, ini);
        QFETCH(Preset, preset);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        QFETCH(QString, warning);

        // A file of its own per row: QSettings keeps a file's contents while
        // its size and time stamp look unchanged, and two rows' files can
        // differ in one character written within the same second.
        const QString path =
            iniPath(QString("clamp_%1.ini").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(writeFile(path, ini));
        PlotSettings p;
        preset(p);
        // Started directly before the reading, so the messages collected below come from this
        // readIni call.
        LogCapture log;
        p.readIni(path);
        QVERIFY2(field(p, key) == expected,
                 qPrintable(key + ": " + field(p, key).toString() + " instead of " + expected.toString()));
        const QStringList warnings = log.texts(QtWarningMsg);
        // A row without a warning text demands silence, not merely the absence of a particular
        // message.
        if (warning.isEmpty()) {
            QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
        } else {
            // The whole list is compared, so a second warning or one about another key fails too.
            // The same text must also reach the console.
            QCOMPARE(warnings, QStringList{path + ": " + warning});
            QCOMPARE(log.consoleTexts(), QStringList{path + ": " + warning});
        }
    }

    void missingFileLeavesRecord()
    {
        // Neither the folder nor the file exists. colorFunc is the telling field: an existing file
        // without that key would reset it to "x", whereas a missing file must leave "before" in
        // place. nodeMag would be kept in both cases.
        const QString path = iniPath("absent/plotsettings.ini");
        PlotSettings p;
        p.colorFunc = "before";
        p.nodeMag = 17;
        LogCapture log;
        p.readIni(path);
        QCOMPARE(p.colorFunc, QString("before"));
        QCOMPARE(p.nodeMag, 17);
        // A missing file is an ordinary situation, such as a first start, and is told as a debug
        // message, once, and not as a warning.
        QCOMPARE(log.count(QtDebugMsg, "### Plot Settings file " + path + " not found!"), 1);
    }

    // Every stored field comes back; the fields that are never stored keep
    // their defaults in the record that reads the file.
    void writeAndReadBack()
    {
        PlotSettings w;
        // Every value should differ from its default, because a field that was not stored would
        // otherwise come back right by accident. The numbers must also lie within the ranges of
        // readIni, for example labelMag from 1 to 200 and lastColor up to 359, or they would be
        // clamped on the way back.
        w.edgeShowFlow = "qflag";
        w.colorFunc = "p";
        w.widthFunc = "q";
        w.nodeColorFunc = "t";
        w.nodeSizeFunc = "pset";
        w.colorScalePos = 3;
        w.legendPos = 4;
        w.nodeMag = 6;
        // One of the fields that the file does not hold. It is set here, like minZoomSize,
        // fullSize and the templates below, to show that the reading record does not receive it.
        w.minNodeSize = 3;
        w.edgeMag = 0.75;
        w.edgeConst = 2.5;
        w.labelMargin = 12;
        w.labelMag = 9;
        w.arrowMag = 7;
        w.symMag = 33;
        w.saturation = 100;
        w.lightness = 200;
        w.firstColor = 10;
        w.lastColor = 300;
        w.logFactor = -3.25;
        w.bgrColor = QColor(250, 240, 230);
        w.edgeLabelsColor = QColor(Qt::blue);
        w.nodeLabelsColor = QColor(Qt::darkGreen);
        w.edgeColorInactive = QColor(Qt::yellow);
        w.edgeColorNoFlow = QColor(1, 2, 3);
        w.gridMajorColor = QColor(Qt::red);
        w.gridMinorColor = QColor(Qt::cyan);
        // Set to true so that the false found afterwards can only come from the writing.
        w.absColor = true;
        w.absWidth = false;
        w.absNodeColor = false;
        w.absNodeSize = false;
        w.logScaleColor = true;
        w.logScaleWidth = true;
        w.logScaleNodeColor = true;
        w.logScaleNodeSize = true;
        w.minVal_edgeColor = -1.5;
        w.maxVal_edgeColor = 2.5;
        w.minVal_nodeColor = -3.5;
        w.maxVal_nodeColor = 4.5;
        w.minVal_Width = -5.5;
        w.maxVal_Width = 6.5;
        w.minVal_nodeSize = -7.5;
        // The sum is 0.30000000000000004 in binary doubles, a number with a long decimal form.
        // QCOMPARE allows doubles a tiny difference; the exact digits are held by the byte
        // comparison in writeMatchesQSettings.
        w.maxVal_nodeSize = 0.1 + 0.2;
        w.label_mode = "name only";
        w.fixAxesRatio = false;
        w.showXYaxes = true;
        w.zoomFact = 2.0;
        w.minZoomSize = QSizeF(1, 2);
        w.fullSize = QSizeF(3, 4);
        w.alphaSubnet = 50;
        // An unquoted comma makes QSettings read a value as a list. The text comes back whole only
        // if the writer quotes it.
        w.layerProp = "my, layer";
        w.setTemplatesSizeLabel({{"a", templateRow("a")}}, {});

        const QString path = iniPath("roundtrip.ini");
        LogCapture log;
        w.writeIni(path);
        QCOMPARE(log.count(QtWarningMsg, "Could not write"), 0);

        // A new record, not w itself, so whatever the file does not supply shows up as a default.
        PlotSettings r;
        r.readIni(path);
        QCOMPARE(r.edgeShowFlow, w.edgeShowFlow);
        QCOMPARE(r.colorFunc, w.colorFunc);
        QCOMPARE(r.widthFunc, w.widthFunc);
        QCOMPARE(r.nodeColorFunc, w.nodeColorFunc);
        QCOMPARE(r.nodeSizeFunc, w.nodeSizeFunc);
        QCOMPARE(r.colorScalePos, w.colorScalePos);
        QCOMPARE(r.legendPos, w.legendPos);
        QCOMPARE(r.nodeMag, w.nodeMag);
        QCOMPARE(r.edgeMag, w.edgeMag);
        QCOMPARE(r.edgeConst, w.edgeConst);
        QCOMPARE(r.labelMargin, w.labelMargin);
        QCOMPARE(r.labelMag, w.labelMag);
        QCOMPARE(r.arrowMag, w.arrowMag);
        QCOMPARE(r.symMag, w.symMag);
        QCOMPARE(r.saturation, w.saturation);
        QCOMPARE(r.lightness, w.lightness);
        QCOMPARE(r.firstColor, w.firstColor);
        QCOMPARE(r.lastColor, w.lastColor);
        QCOMPARE(r.logFactor, w.logFactor);
        QCOMPARE(r.bgrColor, w.bgrColor);
        QCOMPARE(r.edgeLabelsColor, w.edgeLabelsColor);
        QCOMPARE(r.nodeLabelsColor, w.nodeLabelsColor);
        QCOMPARE(r.edgeColorInactive, w.edgeColorInactive);
        QCOMPARE(r.edgeColorNoFlow, w.edgeColorNoFlow);
        QCOMPARE(r.gridMajorColor, w.gridMajorColor);
        QCOMPARE(r.gridMinorColor, w.gridMinorColor);
        QCOMPARE(r.absColor, false); // always written as false
        QCOMPARE(r.absWidth, w.absWidth);
        QCOMPARE(r.absNodeColor, w.absNodeColor);
        QCOMPARE(r.absNodeSize, w.absNodeSize);
        QCOMPARE(r.logScaleColor, w.logScaleColor);
        QCOMPARE(r.logScaleWidth, w.logScaleWidth);
        QCOMPARE(r.logScaleNodeColor, w.logScaleNodeColor);
        QCOMPARE(r.logScaleNodeSize, w.logScaleNodeSize);
        // The file holds the ranges in another order than the record.
        QCOMPARE(r.minVal_edgeColor, w.minVal_edgeColor);
        QCOMPARE(r.maxVal_edgeColor, w.maxVal_edgeColor);
        QCOMPARE(r.minVal_nodeColor, w.minVal_nodeColor);
        QCOMPARE(r.maxVal_nodeColor, w.maxVal_nodeColor);
        QCOMPARE(r.minVal_Width, w.minVal_Width);
        QCOMPARE(r.maxVal_Width, w.maxVal_Width);
        QCOMPARE(r.minVal_nodeSize, w.minVal_nodeSize);
        QCOMPARE(r.maxVal_nodeSize, w.maxVal_nodeSize);
        QCOMPARE(r.label_mode, w.label_mode);
        QCOMPARE(r.fixAxesRatio, w.fixAxesRatio);
        QCOMPARE(r.showXYaxes, w.showXYaxes);
        QCOMPARE(r.zoomFact, w.zoomFact);
        QCOMPARE(r.alphaSubnet, w.alphaSubnet);
        QCOMPARE(r.layerProp, w.layerProp);
        // Never stored.
        QCOMPARE(r.minNodeSize, 1);
        QCOMPARE(r.minZoomSize, QSizeF(10, 10));
        QCOMPARE(r.fullSize, QSizeF(10000, 10000));
        QVERIFY(r.templateRows.empty());

        // Looks at the file directly, past readIni, to separate what was stored from what the
        // reading makes of it.
        QSettings file(path, QSettings::IniFormat);
        QCOMPARE(file.value("absColor").toString(), QString("false"));
        QCOMPARE(file.value("magnitudes/nodeMag").toString(), QString("6"));
        // The colour must be stored as a typed value and not as a text such as "#faf0e6"; a text
        // would come back with the type of a string.
        QVERIFY(file.value("color_options/bgrColor").type() == QVariant::Color);
        QVERIFY(!file.contains("minNodeSize"));
    }

    // Every stored key (taken from what the record writes) holding a value
    // that QSettings would unpack and that is no colour as it writes one:
    // the key keeps its default, every other key is read.  A colour as
    // QSettings writes it is read under each colour key.  (These values are
    // harmless to unpack; those that are not are the door's test.)
    void refusedValuesKeepDefaults_data()
    {
        // The last column tells whether the value must be refused or, for a genuine colour under a
        // colour key, accepted.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("refused");
        const QString path = iniPath("keys-default.ini");
        // A default record is written and its keys are listed, so a key added to the writer gets
        // its rows without an edit here.
        PlotSettings().writeIni(path);
        const QVariantMap defaults = iniValues(path);
        // Guards the generated table. If the file came out empty or a section were missing, the
        // loop below would make fewer rows and the test would still pass. The four names cover the
        // three sections and both places where colours are stored.
        for (const char *key : {"colorFunc", "gridMajorColor", "magnitudes/nodeMag", "color_options/bgrColor"})
            QVERIFY(defaults.contains(QLatin1String(key)));
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
            // Three rows per key, and a fourth for colour keys. The number and the point are
            // well-formed values of a wrong type; the long colour has the right type but one byte
            // too many.
            const QByteArray key = it.key().toLatin1();
            QTest::newRow(key + " number") << it.key() << variantText(QVariant(7)) << true;
            QTest::newRow(key + " colour one byte too long")
                << it.key() << variantText(QVariant::fromValue(QColor(1, 2, 3)), 1) << true;
            QTest::newRow(key + " point") << it.key() << variantText(QVariant(QPoint(1, 2))) << true;
            // The same colour without the surplus byte has to be accepted, so the refusal cannot
            // simply cover every packed value.
            if (it.value().userType() == QMetaType::QColor)
                QTest::newRow(key + " colour") << it.key() << variantText(QVariant::fromValue(QColor(1, 2, 3)))
                                               << false;
        }
    }

    void refusedValuesKeepDefaults()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, text);
        QFETCH(bool, refused);

        const QString defaultsPath = iniPath("keys-default.ini");
        PlotSettings().writeIni(defaultsPath);
        const QVariantMap defaults = iniValues(defaultsPath);
        // Every key is moved off its default. A refused key that falls back to the default can
        // then be told from one that was read, and a neighbour lost along with it would show as
        // well.
        std::map<QString, QByteArray> texts = changedValueTexts(defaults);

        // What the changed file reads as, without the crafted value.
        const QString changedPath = iniPath("changed.ini");
        QVERIFY(writeFile(changedPath, iniOf(texts)));
        PlotSettings changed;
        changed.readIni(changedPath);
        const QString changedOut = iniPath("changed-out.ini");
        // writeIni keeps the foreign keys of a file it finds, so a leftover from the previous row
        // could slip into the result.
        QFile::remove(changedOut);
        changed.writeIni(changedOut);
        // The expectation is taken from a written file and not from the texts above, because the
        // round trip changes some of them: absColor is given as true but is stored as false.
        QVariantMap expected = iniValues(changedOut);

        // Exactly one text is replaced. The crafted file is otherwise the same as the changed one,
        // so any other difference in the result is caused by this value.
        texts[key] = text;
        const QString path = iniPath("crafted.ini");
        QVERIFY(writeFile(path, iniOf(texts)));
        LogCapture log;
        PlotSettings p = changed; // what an earlier opening left
        // The record still holds the changed values, which makes refused differ from missing: a
        // refused magnitude goes back to its default, although a missing one would keep the
        // record's value, and a refused grid colour gets its default instead of an invalid colour.
        p.readIni(path);
        const QString out = iniPath("crafted-out.ini");
        QFile::remove(out);
        p.writeIni(out);
        // The refused key is expected at its default, the accepted colour as the one given in the
        // row; the other entries stay as computed above.
        if (refused)
            expected[key] = defaults.value(key);
        else
            expected[key] = QVariant::fromValue(QColor(1, 2, 3));
        const QVariantMap got = iniValues(out);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(got.value(it.key()) == it.value(),
                     qPrintable(QStringLiteral("%1: %2, expected %3")
                                    .arg(it.key(), got.value(it.key()).toString(), it.value().toString())));
        // The loop above only finds missing or wrong keys. Comparing the sizes also finds a key
        // that should not be there.
        QCOMPARE(got.size(), expected.size());
        // Told in the log with the file, the key and its line.
        const QStringList told = log.texts(QtWarningMsg, path + QStringLiteral(": the value of ") + key + " at line");
        // One refused value gives one warning, and an accepted colour gives none.
        QCOMPARE(told.size(), refused ? 1 : 0);
    }

    // "Apply and Save" over a file with refused values: a key the record
    // writes takes the record's value, any other keeps the text the file
    // held, unless that text does not stand on a line of its own (an open
    // quote running to the end), which is left out.
    void writeKeepsRefusedTexts()
    {
        const QString path = iniPath("refused-keep.ini");
        // A packed number, which the reading refuses under any key. It stands below in four places
        // that have to be treated differently.
        const QByteArray number = variantText(QVariant(7));
        // gridMajorColor is a key the record writes. "mine" holds the value in quotes with blanks
        // around it, and "kept" holds it as the second item of a list. "last" opens a quote that
        // is never closed, and the file ends without a line break.
        QVERIFY(writeFile(path, "[General]\ngridMajorColor=" + number + "\nmine=  \"" + number
                                    + "\" \n[other]\nkept=x, " + number + "\nlast=\"" + number));
        PlotSettings p;
        p.gridMajorColor = QColor(9, 8, 7);
        p.writeIni(path);
        // The leading "::" is needed: inside the class, readFile names the test slot, which hides
        // the helper function of the same name.
        const QByteArray written = ::readFile(path);
        // The blanks between the equals sign and the quote are dropped, while the one after the
        // closing quote stays. From the quote onwards the text is as it was.
        QVERIFY2(written.contains("\nmine=\"" + number + "\" \n"), written.constData());
        QVERIFY2(written.contains("[other]\nkept=x, " + number + '\n'), written.constData());
        // An unclosed quote would take in whatever the writer puts after it, so this text cannot
        // be carried over on its own.
        QVERIFY2(!written.contains("last="), written.constData());
        PlotSettings q;
        // Reading the file again shows that the record's own colour has taken the place of the
        // refused value under that key.
        q.readIni(path);
        QCOMPARE(q.gridMajorColor, QColor(9, 8, 7));
    }

    void writeKeepsOtherKeys()
    {
        const QString path = iniPath("keep.ini");
        // The foreign keys stand in three places: beside the viewer's own top-level keys, in a
        // section the viewer does not know, and inside [magnitudes], which it writes itself. The
        // last would be lost if the writer replaced sections as a whole.
        QVERIFY(writeFile(path, "[General]\nmyKey=keep me\ncolorFunc=old\n"
                                "[extra]\nfoo=1\n[magnitudes]\nown=2\n"));
        PlotSettings p;
        p.colorFunc = "new";
        p.writeIni(path);
        QSettings file(path, QSettings::IniFormat);
        QCOMPARE(file.value("myKey").toString(), QString("keep me"));
        QCOMPARE(file.value("extra/foo").toString(), QString("1"));
        QCOMPARE(file.value("magnitudes/own").toString(), QString("2"));
        QCOMPARE(file.value("colorFunc").toString(), QString("new"));
    }

    // Two cases whose settings files have one size and one time (unpacked
    // from one archive): where the settings reader can write no file of its
    // own and where /proc is not there, each case shows its own colours and
    // legend, and "Apply and Save" keeps the user's own keys of its file and
    // takes none of the other's.
    void twoCasesKeepTheirOwnSettings_data()
    {
        QTest::addColumn<QString>("tmpdir"); // "": as it is; else what TMPDIR names
        QTest::addColumn<bool>("withoutProc");
        // Three settings of TMPDIR, each with and without /proc, give six rows. The empty text
        // stands for leaving the variable alone, and the other two texts are compared literally in
        // the test to choose the override.
        for (const char *tmpdir : {"", "a missing folder", "a file"}) {
            const QString name = *tmpdir ? QStringLiteral("TMPDIR %1").arg(tmpdir) : QStringLiteral("TMPDIR as it is");
            QTest::newRow(qPrintable(name)) << QString::fromLatin1(tmpdir) << false;
            QTest::newRow(qPrintable(name + ", without /proc")) << QString::fromLatin1(tmpdir) << true;
        }
    }

    void twoCasesKeepTheirOwnSettings()
    {
        QFETCH(QString, tmpdir);
        QFETCH(bool, withoutProc);
        if (withoutProc)
            TARVO_RUN_ROW_WITHOUT_PROC();

        // Each row gets a folder of its own, so the paths of the two cases are new to QSettings
        // every time.
        QTemporaryDir cases;
        QVERIFY(cases.isValid());
        const QString a = cases.filePath("caseA/plotsettings.ini");
        const QString b = cases.filePath("caseB/plotsettings.ini");
        // The two files must keep exactly the same length. They differ in single characters and in
        // the equally long colours #ff0000 and #00ff00; a longer value in one of them would give
        // the sizes away and the test would lose its point.
        QVERIFY(writeFile(a, "[General]\ncolorFunc=pa\nlegendPos=1\n[color_options]\nbgrColor=#ff0000\n"
                             "[user]\nmine=a\n"));
        QVERIFY(writeFile(b, "[General]\ncolorFunc=pb\nlegendPos=2\n[color_options]\nbgrColor=#00ff00\n"
                             "[user]\nmine=b\n"));
        // Equal times complete the likeness. Together with equal sizes they leave the path and the
        // contents as the means to tell the files apart.
        QVERIFY(setModificationTime(a, 1600000000) && setModificationTime(b, 1600000000));
        const QString aFile = cases.filePath("a file");
        QVERIFY(writeFile(aFile, "x"));
        // Held by a pointer because the override is made only in some rows and has to end before
        // the function does. The missing folder is really never created, and "a file" names a
        // plain file where a folder is expected.
        std::unique_ptr<EnvOverride> env;
        if (tmpdir == "a missing folder")
            env.reset(new EnvOverride("TMPDIR", QFile::encodeName(cases.filePath("no such folder"))));
        else if (tmpdir == "a file")
            env.reset(new EnvOverride("TMPDIR", QFile::encodeName(aFile)));

        PlotSettings caseA;
        caseA.readIni(a);
        // The order matters: case A is read first, so anything remembered from it could wrongly
        // turn up in case B.
        PlotSettings caseB;
        caseB.readIni(b);
        // Copies of what was read, taken before caseB is changed and written, so the checks at the
        // end see the state after the reading.
        const PlotSettings shownA = caseA;
        const PlotSettings shownB = caseB;

        // "Apply and Save" in case B.
        caseB.nodeMag = 9;
        caseB.writeIni(b);
        // Puts TMPDIR back before the results are looked at, so the checks run in the normal
        // environment.
        env.reset();
        const QVariantMap saved = iniValues(b);
        // "user/mine" is no field of the record. It has to come from the file being written, and
        // an "a" here would mean that the keys of the other case had been taken over.
        QCOMPARE(saved.value("user/mine").toString(), QString("b"));
        QCOMPARE(saved.value("colorFunc").toString(), QString("pb"));
        QCOMPARE(saved.value("legendPos").toString(), QString("2"));
        QCOMPARE(saved.value("magnitudes/nodeMag").toString(), QString("9"));
        QCOMPARE(saved.value("color_options/bgrColor").value<QColor>(), QColor("#00ff00"));
        // What each case showed.
        QCOMPARE(shownA.colorFunc, QString("pa"));
        QCOMPARE(shownA.legendPos, 1);
        QCOMPARE(shownA.bgrColor, QColor("#ff0000"));
        QCOMPARE(shownB.colorFunc, QString("pb"));
        QCOMPARE(shownB.legendPos, 2);
        QCOMPARE(shownB.bgrColor, QColor("#00ff00"));
        // Case A's file is as it was.
        PlotSettings again;
        again.readIni(a);
        QCOMPARE(again.colorFunc, QString("pa"));
        QCOMPARE(again.bgrColor, QColor("#ff0000"));
    }

    void writeMatchesQSettings_data()
    {
        // A null array means that there is no file beforehand, which the test tells by isNull(); a
        // file with no contents would need an empty but non-null array.
        QTest::addColumn<QByteArray>("existing"); // the file before; null: none
        QTest::addColumn<QVariantMap>("extra");   // keys QSettings adds to it first
        QTest::addColumn<Preset>("change");

        const Preset none = [](PlotSettings &) {};
        QTest::newRow("defaults, new file") << QByteArray() << QVariantMap() << none;
        QTest::newRow("texts QSettings escapes")
            << QByteArray() << QVariantMap() << Preset([](PlotSettings &p) {
                   // Contains the characters with a meaning in an INI file: semicolon, equals
                   // sign, comma, quote and backslash.
                   p.colorFunc = "p;q=1, \"quoted\" back\\slash";
                   // Blanks at the ends would be trimmed when the file is read, so this text has
                   // to be quoted although it holds no special character.
                   p.widthFunc = " blanks at both ends ";
                   // QSettings marks its typed values with a leading "@". A plain text that starts
                   // with one must be escaped, or it would be taken for such a value.
                   p.nodeColorFunc = "@ELE";
                   // Characters outside ASCII, the usual control characters, and two cases for the
                   // hexadecimal escapes: character 1 is followed by "1ab" and character 0x7f by
                   // "F". These are hex digits themselves, so written plainly after the escape
                   // they would be read as part of its number.
                   p.nodeSizeFunc = QString::fromUtf8("K\xc3\xa4se \xe4\xb8\xad\t\n\r") + QChar(1)
                                    + "1ab" + QChar(0x7f) + "F";
                   // A zero character in the middle must not end the text.
                   p.label_mode = QString("nul") + QChar(0) + "inside";
                   p.layerProp = "my, layer";
                   p.edgeShowFlow = "";
               });
        QTest::newRow("numbers and colours")
            << QByteArray() << QVariantMap() << Preset([](PlotSettings &p) {
                   // Needs its full number of digits in the file; a shortened 0.3 would differ in
                   // the byte comparison below.
                   p.edgeMag = 0.1 + 0.2;
                   p.edgeConst = -1e-300;
                   p.logFactor = -7.25;
                   // Several numbers here lie outside the ranges of readIni on purpose. Writing
                   // does not clamp, so nodeMag is stored as the largest int, and both files then
                   // have to read back as the same clamped value.
                   p.minVal_edgeColor = std::numeric_limits<double>::lowest();
                   p.maxVal_nodeSize = 123456789012.5;
                   p.colorScalePos = -3;
                   p.nodeMag = std::numeric_limits<int>::max();
                   // The colours cover the kinds a QColor can have: invalid, RGB with and without
                   // alpha, HSV, CMYK and HSL. A stored colour records its kind, so converting
                   // everything to RGB first would change the bytes.
                   p.bgrColor = QColor();
                   p.edgeLabelsColor = QColor(1, 2, 3, 4);
                   p.nodeLabelsColor = QColor::fromHsv(200, 100, 50);
                   p.edgeColorInactive = QColor::fromCmyk(1, 2, 3, 4);
                   p.edgeColorNoFlow = QColor(Qt::transparent);
                   p.gridMajorColor = QColor::fromHsl(10, 20, 30, 40);
                   p.gridMinorColor = QColor::fromRgbF(0.1, 0.2, 0.3);
                   p.absWidth = false;
                   p.logScaleNodeSize = true;
               });
        QFont font("Sans Serif", 9);
        font.setBold(true);
        // The foreign keys come as lists of no, one and several items, typed values such as fonts
        // and dates, raw bytes with a zero in them, and an invalid value. Names are tested too:
        // one with a blank, one with non-ASCII letters, nested groups, and a group called General,
        // which clashes with the section name for top-level keys.
        QTest::newRow("other keys of every kind kept")
            << QByteArray()
            << QVariantMap{{"list", QStringList{"a", "b, c", ""}},
                           {"oneItem", QStringList{"x"}},
                           {"emptyList", QStringList{}},
                           {"variants", QVariantList{1, "a", 2.5}},
                           {"oneVariant", QVariantList{7}},
                           {"font", font},
                           {"rect", QRect(1, -2, 3, 4)},
                           {"size", QSize(5, 6)},
                           {"point", QPoint(-7, 8)},
                           {"bytes", QByteArray("\0\x01\xff )", 5)},
                           {"when", QDateTime(QDate(2026, 12, 13), QTime(14, 0), Qt::UTC)},
                           {"nothing", QVariant()},
                           {"key with blank", "v"},
                           {QString::fromUtf8("\xc3\xbc/\xe4\xb8\xad"), "unicode key and group"},
                           {"group/sub/key", "nested"},
                           {"General/x", "group called General"},
                           {"magnitudes/own", 2},
                           {"color_options/zz", QColor(Qt::red)},
                           {"Zeta", "upper case first"}}
            << none;
        // A file as an editor might leave it: Windows line ends, a comment, a doubled key, a line
        // without an equals sign, keys out of order, and a last line without a line break.
        // Whatever QSettings makes of it when rewriting is what the viewer has to match.
        QTest::newRow("hand-written file")
            << QByteArray("; a comment\r\n[magnitudes]\r\nsymMag=3\r\nown = spaced \r\n"
                          "[General]\r\nzz=last\r\naa=first\r\ncolorFunc=old\r\n"
                          "colorFunc=twice\r\nno equals sign\r\nlist=a,b , c\r\n"
                          "quoted=\"x, y\"\r\nesc=\\x41\\n\r\n[extra]\r\nfoo=1")
            << QVariantMap() << Preset([](PlotSettings &p) { p.symMag = 30; });
    }

    // A file written by the viewer reads back as one written through
    // QSettings, and holds the same bytes, for a new file, for a file of
    // other keys and for a rewrite of either.
    void writeMatchesQSettings()
    {
        QFETCH(QByteArray, existing);
        QFETCH(QVariantMap, extra);
        QFETCH(Preset, change);
        QTemporaryDir files;
        QVERIFY(files.isValid());
        // The two files have the same name in different folders, so each writer works on its own
        // path and neither sees the other's result.
        const QString byQt = files.filePath("qsettings/plotsettings.ini");
        const QString byViewer = files.filePath("viewer/plotsettings.ini");
        for (const QString &path : {byQt, byViewer}) {
            // Both writers make a missing folder.
            if (!existing.isNull() || !extra.isEmpty())
                QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            // Both writers must start from identical contents, so the existing bytes and the
            // additional keys go into both files before either writer runs.
            if (!existing.isNull())
                QVERIFY(writeFile(path, existing));
            if (!extra.isEmpty()) {
                // The object is gone at the end of this block, which brings the additional keys to
                // the disk before the file is used further.
                QSettings s(path, QSettings::IniFormat);
                for (auto it = extra.cbegin(); it != extra.cend(); ++it)
                    s.setValue(it.key(), it.value());
            }
        }
        PlotSettings p;
        change(p);
        // The first round writes a new file or merges into the prepared one; the second rewrites
        // what the first produced, with two fields changed, so the writer also has to cope with
        // its own output.
        for (int round = 0; round < 2; ++round) {
            writeThroughQSettings(p, byQt);
            LogCapture log;
            p.writeIni(byViewer);
            QCOMPARE(log.count(QtWarningMsg, "Could not write"), 0);
            // Latin-1 gives each byte a character of its own, so comparing the strings is as
            // strict as comparing the bytes, and a failure prints readable text.
            QCOMPARE(QString::fromLatin1(::readFile(byViewer)), QString::fromLatin1(::readFile(byQt)));
            const QVariantMap values = iniValues(byViewer);
            // Also compares the files as QSettings understands them, with all keys and values,
            // foreign ones included.
            QCOMPARE(values, iniValues(byQt));
            // Two equal files could still have lost the same key, so the foreign keys are compared
            // with the values originally given. They are compared as texts because a number such
            // as 2 comes back from the file as the text "2".
            for (auto it = extra.cbegin(); it != extra.cend(); ++it)
                QCOMPARE(values.value(it.key()).toString(), it.value().toString());

            PlotSettings fromQt, fromViewer;
            // The copies are needed because writeThroughQSettings has used byQt through QSettings,
            // which could answer from its memory.
            fromQt.readIni(freshCopy(byQt));
            fromViewer.readIni(freshCopy(byViewer));
            for (const char *name : {"edgeShowFlow", "colorFunc", "widthFunc", "nodeColorFunc",
                                     "nodeSizeFunc", "colorScalePos", "nodeMag", "edgeMag",
                                     "edgeConst", "symMag", "logFactor", "bgrColor",
                                     "edgeLabelsColor", "nodeLabelsColor", "edgeColorInactive",
                                     "edgeColorNoFlow", "gridMajorColor", "gridMinorColor",
                                     "absWidth", "minVal_edgeColor", "maxVal_nodeSize", "label_mode"})
                QCOMPARE(field(fromViewer, name), field(fromQt, name));
            // The loop above only shows that the two readings agree with each other. These three
            // texts are compared with the record that was written, among them the ones with
            // control characters and with the zero character.
            QCOMPARE(fromViewer.layerProp, p.layerProp);
            QCOMPARE(fromViewer.label_mode, p.label_mode);
            QCOMPARE(fromViewer.nodeSizeFunc, p.nodeSizeFunc);
            // The second round replaces the files the first one wrote.
            p.colorFunc = "second round";
            p.saturation = 99;
        }
    }

    // Rows differ in where the writing fails: the folder cannot be made, the target cannot be
    // replaced, the old contents cannot be read, or the space runs out.
    void writeFailureReported_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("limit"); // file-size limit while writing; -1: none
        QTest::addColumn<QString>("reason");
        const QString base = dir.filePath("unwritable");
        QVERIFY(QDir().mkpath(base));

        QVERIFY(writeFile(base + "/afile", "x"));
        QTest::newRow("folder is a file") << base + "/afile/plotsettings.ini" << qint64(-1)
                                          << "Not a directory";
        // A folder that carries the name of the settings file itself, so the path exists but
        // cannot be written as a file.
        QVERIFY(QDir().mkpath(base + "/adir/plotsettings.ini"));
        QTest::newRow("target is a folder") << base + "/adir/plotsettings.ini" << qint64(-1) << "";
        // The permission bits bind everyone but the superuser.
        if (geteuid() != 0) {
            QVERIFY(QDir().mkpath(base + "/readonly"));
            // Without the write permission the folder can still be entered and listed, but no file
            // can be created in it.
            QVERIFY(QFile::setPermissions(base + "/readonly",
                                          QFile::ReadOwner | QFile::ExeOwner));
            QTest::newRow("read-only folder") << base + "/readonly/plotsettings.ini" << qint64(-1)
                                              << "";
            // Its other keys cannot be kept: it is left as it is.
            const QString unreadable = base + "/unreadable/plotsettings.ini";
            QVERIFY(writeFile(unreadable, "[General]\nmine=1\n"));
            // Leaves the owner the right to write but not to read. The writer could overwrite the
            // file but would lose "mine=1", so it has to refuse.
            QVERIFY(QFile::setPermissions(unreadable, QFile::WriteOwner));
            QTest::newRow("file that cannot be read") << unreadable << qint64(-1)
                                                      << "the file could not be read";
        }
        // The file opens, but nothing or only its beginning can be written.
        QTest::newRow("full disk") << base + "/full/plotsettings.ini" << qint64(0)
                                   << "File too large";
        // The limits of 0, 100 and 1200 bytes stop the writing at the very beginning, early on and
        // late. Each must be smaller than the file of a default record, which the test checks
        // before it sets the limit.
        QTest::newRow("full disk part-way")
            << base + "/part/plotsettings.ini" << qint64(100) << "File too large";
        QTest::newRow("full disk near the end")
            << base + "/end/plotsettings.ini" << qint64(1200) << "File too large";
    }

    // A file that cannot be written whole is reported, with the reason, and
    // the previous file stays as it was.
    void writeFailureReported()
    {
        QFETCH(QString, path);
        QFETCH(qint64, limit);
        QFETCH(QString, reason);
        PlotSettings p;
        // Makes the new contents longer than the default file written first. As that one exceeds
        // the limit, the new one does as well, and the writing is bound to fail.
        p.colorFunc = "a property name long enough to make the file larger than before";
        QByteArray previous;
        if (limit >= 0) {
            // Its folder is made by the writer, as QSettings made it.
            PlotSettings old;
            // The previous file is written while no limit is in force. Only the rows with a limit
            // have one, so the check for an unchanged file applies to those.
            old.writeIni(path);
            previous = ::readFile(path);
            // Confirms that the limit falls inside the file. Should the stored settings ever
            // shrink below 1200 bytes, this fails instead of letting the last row succeed in
            // writing.
            QVERIFY(previous.size() > limit + 1);
        }
        LogCapture log;
        {
            // The limit applies to writeIni alone. It ends with this block, before the results are
            // read and before QtTest writes its own output.
            std::unique_ptr<FileSizeLimit> fullDisk;
            if (limit >= 0) {
                fullDisk.reset(new FileSizeLimit(limit));
                QVERIFY(fullDisk->isSet());
            }
            p.writeIni(path);
        }
        // Exactly one warning, so the failure is neither passed over nor reported again by a later
        // step.
        QCOMPARE(log.count(QtWarningMsg, "Could not write " + path + ": " + reason), 1);
        if (limit >= 0) {
            QCOMPARE(::readFile(path), previous);
            // No other file may remain in the folder, such as a half-written one left behind by
            // the failed attempt.
            QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files),
                     QStringList{"plotsettings.ini"});
        }
    }

    void templates_data()
    {
        // The three lists belong together by position: the first entry of sizes and of iconFiles
        // describes the first name in mapped. rowCount is separate, because refused rows still
        // count in templateRows.
        QTest::addColumn<PlotSettings::TemplateRows>("rows");
        QTest::addColumn<PlotSettings::TemplateTexts>("icons");
        QTest::addColumn<QStringList>("mapped");   // short names in the maps
        QTest::addColumn<QList<int>>("sizes");      // their sizes
        QTest::addColumn<QStringList>("iconFiles"); // their icons
        QTest::addColumn<int>("rowCount");          // entries of templateRows
        QTest::addColumn<int>("messages");

        QStringList shortB = templateRow("b");
        // Leaves ten texts instead of eleven by dropping the font.
        shortB.removeLast();
        // The rows are gone through in the order of their names, not in the order listed here. "a"
        // is taken, "b" is refused with a message, and "c" after it is no longer looked at,
        // although it is well formed and has an icon. templateRows still holds all three.
        QTest::newRow("short row stops the rest")
            << PlotSettings::TemplateRows{{"c", templateRow("c", "3")},
                                          {"a", templateRow("a", "1")},
                                          {"b", shortB}}
            << PlotSettings::TemplateTexts{{"a", "a.svg"}, {"c", "c.svg"}} << QStringList{"a"}
            << QList<int>{1} << QStringList{"a.svg"} << 3 << 1;
        // A negative size such as -2 is taken as it is. "a" has no icon and still gets an entry in
        // the icon map, with an empty text.
        QTest::newRow("all rows well formed")
            << PlotSettings::TemplateRows{{"b", templateRow("b", "3")},
                                          {"a", templateRow("a", "-2")}}
            << PlotSettings::TemplateTexts{{"b", "b.svg"}} << QStringList{"a", "b"}
            << QList<int>{-2, 3} << QStringList{"", "b.svg"} << 2 << 0;
        // A size that cannot be converted, or is empty, gives 0 and does not make the row a bad
        // one, so there is no message. Blanks around a number do no harm: " 14 " is 14.
        QTest::newRow("sizes that are no number give 0")
            << PlotSettings::TemplateRows{{"a", templateRow("a", "big")},
                                          {"b", templateRow("b", "")},
                                          {"c", templateRow("c", " 14 ")}}
            << PlotSettings::TemplateTexts{} << QStringList{"a", "b", "c"}
            << QList<int>{0, 0, 14} << QStringList{"", "", ""} << 3 << 0;
        // "Comp" and "COMP" fall together into one entry, with the size 5 of the row given first
        // and not the 6 of the second. The icon given under "comp" is found for it as well.
        QTest::newRow("short names differing in case are one key")
            << PlotSettings::TemplateRows{{"Comp", templateRow("Comp", "5")},
                                          {"COMP", templateRow("COMP", "6")}}
            << PlotSettings::TemplateTexts{{"comp", "c.svg"}} << QStringList{"comp"}
            << QList<int>{5} << QStringList{"c.svg"} << 1 << 0;
        // The number of texts has to be exactly eleven. A row of twelve is refused like a short
        // one, yet stays in templateRows.
        QTest::newRow("longer row is refused too")
            << PlotSettings::TemplateRows{{"a", templateRow("a") << "extra"}}
            << PlotSettings::TemplateTexts{} << QStringList{} << QList<int>{} << QStringList{}
            << 1 << 1;
    }

    void templates()
    {
        QFETCH(PlotSettings::TemplateRows, rows);
        QFETCH(PlotSettings::TemplateTexts, icons);
        QFETCH(QStringList, mapped);
        QFETCH(QList<int>, sizes);
        QFETCH(QStringList, iconFiles);
        QFETCH(int, rowCount);
        QFETCH(int, messages);

        PlotSettings p;
        // Entries of an earlier call go.
        p.setTemplatesSizeLabel({{"old", templateRow("old")}}, {{"old", "old.svg"}});
        LogCapture log;
        // The call replaces the maps instead of adding to them. If "old" had survived, the sizes
        // compared below would be one too large.
        p.setTemplatesSizeLabel(rows, icons);
        QCOMPARE(log.count(QtInfoMsg, "Wrong templatesSizeLabel list! Skipped!"), messages);
        QCOMPARE(int(p.templateRows.size()), rowCount);

        // The eight maps with text values share a type and can be checked in one loop;
        // templateSize holds ints and is checked on its own. All nine must have the same number of
        // entries, so a refused row may not leave a part of itself in any of them.
        const std::vector<const PlotSettings::TemplateTexts *> texts{
            &p.templateContents, &p.templateColor,     &p.templateBgrColor, &p.templateBgrAlpha,
            &p.templateBordColor, &p.templateBordAlpha, &p.templateFont,     &p.templateIcon};
        for (const auto *m : texts)
            QCOMPARE(int(m->size()), mapped.size());
        QCOMPARE(int(p.templateSize.size()), mapped.size());
        for (int i = 0; i < mapped.size(); ++i) {
            // The maps are looked up by the short name in capitals, while the rows above give it
            // in small or mixed letters.
            const QString key = mapped.at(i).toUpper();
            QVERIFY2(p.templateSize.count(key) == 1, qPrintable(key));
            QCOMPARE(p.templateSize.at(key), sizes.at(i));
            QCOMPARE(p.templateIcon.at(key), iconFiles.at(i));
            // From here on the values are the fixed texts of templateRow. Since they differ from
            // one another, two columns put into each other's map would be found.
            QCOMPARE(p.templateContents.at(key), QString("name"));
            QCOMPARE(p.templateColor.at(key), QString("black"));
            QCOMPARE(p.templateBgrColor.at(key), QString("white"));
            QCOMPARE(p.templateBgrAlpha.at(key), QString("128"));
            QCOMPARE(p.templateBordColor.at(key), QString("gray"));
            QCOMPARE(p.templateBordAlpha.at(key), QString("255"));
            QCOMPARE(p.templateFont.at(key), QString("Arial,8"));
        }
    }
};

// Supplies main() with an application object and runs the slots above. As the class with Q_OBJECT
// is defined in a .cpp file, the generated .moc has to be included after it.
QTEST_MAIN(tst_plotsettings)
#include "tst_plotsettings.moc"
