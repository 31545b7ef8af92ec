#include "fuzztargets.h"

#include "app/viewfuncdialog.h"
#include "charact/compressormap.h"
#include "charact/drivediagram.h"
#include "charact/spectrogramdata.h"
#include "charact/tarvocharactdata.h"
#include "docks/tarvonetobjectcats.h"
#include "docks/tarvovectable.h"
#include "model/csvproperties.h"
#include "model/element.h"
#include "loading/formulaeval.h"
#include "loading/formulas.h"
#include "fuzzcommon.h"
#include "model/netdata.h"
#include "loading/netdatacontrol.h"
#include "model/netlistproperties.h"
#include "loading/netlistreader.h"
#include "loading/openworkspace.h"
#include "model/propclass.h"
#include "loading/tarvocase.h"
#include "services/tarvoenv.h"
#include "loading/tarvogasparams.h"
#include "services/tarvogeneralprops.h"
#include "loading/tarvoreader.h"
#include "loading/tarvoscenario.h"
#include "loading/tarvoworkspace.h"
#include "plot/netplot.h"
#include "plot/netsvgmarker.h"
#include "plot/netsvgstore.h"
#include "plot/netupdate.h"
#include "plot/netviscontrol.h"
#include "plot/plotsettings.h"
#include "plot/qwtfastplot.h"
#include "plot/selection.h"
#include "plot/subnetupdateimpl.h"

#include <qwt_plot_canvas.h>
#include <qwt_scale_map.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <sys/stat.h>

#include <algorithm>

#include <initializer_list>
#include <map>
#include <utility>

namespace Fuzz {

namespace {

// --- helpers -----------------------------------------------------------------

// The first byte '!' of a topology input chooses include patterns, so the
// filtering paths of the readers are reached too.
void patternsOf(const QByteArray &input, QString &incTypes, QString &incProps)
{
    if (input.startsWith('!')) {
        incTypes = QStringLiteral("n|p|sub");
        incProps = QStringLiteral("name|type|node|x|y");
    }
}

// Opens `buffer` for reading `input` as text.
void openInput(QBuffer &buffer, const QByteArray &input)
{
    buffer.setData(input);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
}

element makeElement(std::initializer_list<std::pair<const char *, const char *>> props)
{
    element e;
    for (const auto &p : props)
        e.insertUnique(QString::fromUtf8(p.first), QString::fromUtf8(p.second));
    return e;
}

// Nodes A, B, C with pressures and coordinates, the pipe P from A to B and
// the compressor K from B to C.
void fillModel(NetData &net)
{
    net.addElement(makeElement({{"name", "A"}, {"type", "n"}, {"p", "50"}, {"x", "0"}, {"y", "0"}}));
    net.addElement(makeElement({{"name", "B"}, {"type", "n"}, {"p", "48.5"}, {"x", "10"}, {"y", "0"}}));
    net.addElement(makeElement({{"name", "C"}, {"type", "n"}, {"p", ""}, {"x", "20"}, {"y", "5"}}));
    net.addElement(makeElement({{"name", "P"}, {"type", "p"}, {"node1", "A"}, {"node2", "B"},
                                {"L", "1000"}, {"D", "0.6"}, {"q", "-12"}}));
    net.addElement(makeElement({{"name", "K"}, {"type", "c"}, {"node1", "B"}, {"node2", "C"},
                                {"state", "on"}, {"text", "a string"}}));
}

void loadSettings()
{
    tarvoGeneralProps::load(QString(), QString());
}

// --- user files ----------------------------------------------------------------

// "generalsettings.csv" and the per-user "generalsettings_<user>.csv" of a
// workspace root, through tarvoGeneralProps::load.
void runGeneralSettings(const QByteArray &input)
{
    const QString path = writeFile(QStringLiteral("generalsettings.csv"), input);
    tarvoGeneralProps::load(QString(), path);
    writeFile(QStringLiteral("root/generalsettings_") + userName() + QStringLiteral(".csv"), input);
    tarvoGeneralProps::load(scratchDir() + QStringLiteral("/root"), QString());
    (void)tarvoGeneralProps::get(QStringLiteral("perform label placement"));
    for (const auto &entry : tarvoGeneralProps::values())
        (void)tarvoGeneralProps::get(entry.first);
    loadSettings();   // the next input starts from the built-in settings
}

// "Attribute.csv" through the CSVProperties constructor and its lookups.
void runAttributes(const QByteArray &input)
{
    const QString path = writeFile(QStringLiteral("Attribute.csv"), input);
    CSVProperties props(path);
    static const char *const types[] = {"n", "p", "c", "r", "sub", "tBox", "ALL", ""};
    for (const char *type : types) {
        const QStringList keys = props.getPropsOfType(QString::fromLatin1(type));
        for (const QString &key : keys) {
            (void)props.isPropOfType(QString::fromLatin1(type), key);
            for (int col = 0; col < CSVProperties::COLUMN_COUNT; ++col)
                (void)props.getField(key, CSVProperties::COLUMN(col));
        }
    }
    for (const QString &name : props.getGeomParms())
        (void)props.isGeomParm(name);
    (void)props.getScenParms();
    (void)props.getResultParms();
    (void)props.getGasParms();
    (void)props.getVisParms();
}

void queryTypes(const NetListProperties &props)
{
    for (const QString &type : props.getElementTypes()) {
        (void)props.getTypeLongName(type);
        (void)props.isNodeType(type);
        (void)props.isEdgeType(type);
    }
}

// "netlist_templates.csv" of the user folder, read by the NetListProperties
// constructor as the program reads it.
void runTemplates(const QByteArray &input)
{
    writeFile(QStringLiteral("user/netlist_templates.csv"), input);
    removePath(QStringLiteral("user/TestNewTarvoTypes.json"));
    NetListProperties props;
    queryTypes(props);
}

// The custom element types file "TestNewTarvoTypes.json" of the user folder,
// read by the NetListProperties constructor after an empty templates file.
void runCustomTypes(const QByteArray &input)
{
    writeFile(QStringLiteral("user/netlist_templates.csv"), QByteArray());
    writeFile(QStringLiteral("user/TestNewTarvoTypes.json"), input);
    NetListProperties props;
    queryTypes(props);
}

// "favorites.txt" (the same format as "scenprops.txt") through
// readTypeKeyFile.
void runFavorites(const QByteArray &input)
{
    writeFile(QStringLiteral("user/favorites.txt"), input);
    std::map<QString, QStringList> map;
    readTypeKeyFile(QStringLiteral("favorites.txt"), map, QStringLiteral("favorites"));
}

// "tsoil_tamb.txt" of the user folder through SoilTempTable::readFile.
void runTsoil(const QByteArray &input)
{
    writeFile(QStringLiteral("user/tsoil_tamb.txt"), input);
    SoilTempTable table;   // reads the file
    if (table.ambientTemps.size() != table.soilTemps.size())
        __builtin_trap();
}

// --- configuration ---------------------------------------------------------------

// A case configuration "*.geom.cfg" through TarvoCase::readCaseConfigFile.
void runCaseConfig(const QByteArray &input)
{
    const QString path = writeFile(QStringLiteral("ws/case1/case1.geom.cfg"), input);
    TarvoCase c(scratchDir() + QStringLiteral("/ws"));
    c.readCaseConfigFile(path);
    (void)c.geomFilePath();
}

// The scenario configuration through TarvoScenario::readScenConfig; parts:
// the legacy "*.scen.cfg", "solverconfig.jsn" and "scenconfig.jsn", the last
// two written only when not empty (so both the unified pair and the legacy
// fallback are reached).
void runScenConfig(const QByteArray &input)
{
    const QList<QByteArray> parts = split(input, 3);
    removePath(QStringLiteral("scfg"));
    const QString cfg = writeFile(QStringLiteral("scfg/s1/s1.scen.cfg"), parts.at(0));
    if (!parts.at(1).isEmpty())
        writeFile(QStringLiteral("scfg/s1/solverconfig.jsn"), parts.at(1));
    if (!parts.at(2).isEmpty())
        writeFile(QStringLiteral("scfg/s1/scenconfig.jsn"), parts.at(2));
    TarvoGasParams gas;
    TarvoScenario scen;
    scen.readScenConfig(cfg, gas);
}

// "solverconfig.jsn" through TarvoGasParams::readFromFile.
void runSolverConfig(const QByteArray &input)
{
    writeFile(QStringLiteral("solver/solverconfig.jsn"), input);
    TarvoGasParams gas;
    gas.readFromFile(scratchDir() + QStringLiteral("/solver"));
}

// --- network files -----------------------------------------------------------------

// A sub-assembly template geometry through readNetlist.
void runNetlist(const QByteArray &input)
{
    QString incTypes, incProps;
    patternsOf(input, incTypes, incProps);
    QBuffer buffer;
    openInput(buffer, input);
    NetData net;
    readNetlist(net, &buffer, incTypes, incProps);
}

// A topology through TarvoReader::readGeom, or in JSON-lines form through
// readGeomJsn.
void readTopology(const QByteArray &input, bool json)
{
    QString incTypes, incProps;
    patternsOf(input, incTypes, incProps);
    QBuffer buffer;
    openInput(buffer, input);
    NetData net;
    TarvoReader reader(&net, nullptr, nullptr, true, false, json);
    if (json)
        reader.readGeomJsn(&buffer, incTypes, incProps);
    else
        reader.readGeom(&buffer, incTypes, incProps);
}

void runGeom(const QByteArray &input)
{
    readTopology(input, false);
}

// A text topology with its scenario through TarvoReader::readTopoAndScen;
// parts: "net.geom", "net.scen" and the companions ".fix", ".gaspar", ".res"
// (each written only when not empty), then the result file ".res.sub" read
// like a scenario file, as the opening does.
void readTopoAndScenario(const QByteArray &input, bool json)
{
    const QString ext = json ? QStringLiteral(".jsn") : QString();
    const QList<QByteArray> parts = split(input, 6);
    const QString dir = json ? QStringLiteral("scenjsn") : QStringLiteral("scen");
    removePath(dir);
    writeFile(dir + QStringLiteral("/net.geom") + ext, parts.at(0));
    writeFile(dir + QStringLiteral("/s/net.scen") + ext, parts.at(1));
    static const char *const companions[] = {".fix", ".gaspar", ".res", ".res.sub"};
    for (int i = 0; i < 4; ++i)
        if (!parts.at(2 + i).isEmpty())
            writeFile(dir + QStringLiteral("/s/net") + QLatin1String(companions[i]) + ext, parts.at(2 + i));
    NetData net;
    GasTable gas;
    TarvoReader reader(&net, &gas, nullptr, true, false, json);
    // The callers give the paths of the text flavour.
    const QString geom = scratchDir() + QLatin1Char('/') + dir + QStringLiteral("/net.geom");
    const QString scen = scratchDir() + QLatin1Char('/') + dir + QStringLiteral("/s/net.scen");
    reader.readTopoAndScen(geom, scen, QString());
    reader.readScenariofileByPath(TarvoReader::resultSubPath(scen));
}

void runScen(const QByteArray &input)
{
    readTopoAndScenario(input, false);
}

// A gas file through TarvoReader::readGas, or in JSON-lines form through
// readGasJsn.
void readGasTable(const QByteArray &input, bool json)
{
    QBuffer buffer;
    openInput(buffer, input);
    NetData net;
    GasTable gas;
    TarvoReader reader(&net, &gas, nullptr, true, false, json);
    if (json)
        reader.readGasJsn(&buffer);
    else
        reader.readGas(&buffer);
}

void runGas(const QByteArray &input)
{
    readGasTable(input, false);
}

void runGeomJsn(const QByteArray &input)
{
    readTopology(input, true);
}

// The JSON-lines form of runScen (".jsn" files; parts as there).
void runScenJsn(const QByteArray &input)
{
    readTopoAndScenario(input, true);
}

void runGasJsn(const QByteArray &input)
{
    readGasTable(input, true);
}

// ".gaspar.jsn" through TarvoReader::readGasParamsJsn, after a small
// topology.
void runGasparJsn(const QByteArray &input)
{
    const QString path = writeFile(QStringLiteral("gaspar/net.gaspar.jsn"), input);
    NetData net;
    fillModel(net);
    TarvoReader reader(&net, nullptr, nullptr, true, false, true);
    reader.readGasParamsJsn(path);
}

// --- formulas --------------------------------------------------------------------

// Formula and constraint files through Formulas::parseFormulas.  The first
// byte picks constraint mode (bit 0) and the template form (bit 1: prefix
// "SUB" replaced by an instance name, with a name map).
void runFormulaFile(const QByteArray &input)
{
    if (input.isEmpty())
        return;
    const char mode = input.at(0);
    const bool constraintMode = mode & 1;
    const QByteArray bytes = input.mid(1);
    FormulaMap map;
    FormulaNameMap names;
    names.emplace(QStringLiteral("C_A"), QStringLiteral("CS2|C_A"));
    names.emplace(QStringLiteral("IN"), QStringLiteral("N_in"));
    if (mode & 2)
        Formulas::parseFormulas(constraintMode, &map, QStringLiteral("tpl.formulas"), bytes,
                                QStringLiteral("SUB"), QStringLiteral("CS2"), &names);
    else
        Formulas::parseFormulas(constraintMode, &map, QStringLiteral("mem.formulas"), bytes,
                                QString(), QString(), nullptr);
    for (auto &entry : map) {
        QString text = entry.second.expression;
        Formulas::encodeOperators(text);
        Formulas::decodeOperators(text);
    }
}

NetData *expressionModel = nullptr;

void setUpExpression()
{
    expressionModel = new NetData;
    fillModel(*expressionModel);
}

// An expression through evaluateFormula, as the value tables and the formula
// search evaluate them.
void runExpression(const QByteArray &input)
{
    if (input.size() > 4096)
        return;
    QString equation;
    QString result = QStringLiteral("unchanged");
    evaluateFormula(QString::fromUtf8(input), equation, result, expressionModel);
}

// A formula file applied to a small network: readFormulasFile, applyFormulas
// for "all", the dependency scan and the cycle test (whose dump goes beside
// the topology's formula file), then a run for dependent formulas.
void runFormulaApply(const QByteArray &input)
{
    if (input.size() > 16384)
        return;
    const QString path = writeFile(QStringLiteral("apply/net.formulas"), input);
    NetData net;
    fillModel(net);
    Formulas formulas(&net);
    formulas.topologyFormulaFile = path;
    Formulas::readFormulasFile(false, &formulas.fileFormulas, path, QString(), QString(), nullptr);
    formulas.applyFormulas(QStringLiteral("all"), true, false, QStringList());
    formulas.scanDependencies();
    formulas.checkCycles();
    formulas.applyFormulas(QStringLiteral("results"), true, true,
                           QStringList{QStringLiteral("p@A"), QStringLiteral("q@P")});
    (void)formulas.collectDependentFormulas(QStringList{QStringLiteral("p@B")});
}

// --- whole workspace ------------------------------------------------------------

// A workspace opened as the main window opens it (openWorkspace): topology,
// sub-network template, expansion, formulas, network check and repair.
// Parts: the topology "case1/net.geom", the template "net_subassemblies/tpl.geom",
// its formulas "tpl.formulas", its constraints "tpl.geom.csv", the
// scenario "case1/s1/s1.scen" (no scenario when empty) and a second template
// "net_subassemblies/tpl2.geom" (templates that use each other).  Template files are
// cached by path for the life of the process, so every run gets a workspace
// directory of its own (removed afterwards).
void runWorkspace(const QByteArray &input)
{
    static quint64 run = 0;
    const QList<QByteArray> parts = split(input, 6);
    const QString ws = QStringLiteral("ws%1").arg(++run);
    const QString geom = writeFile(ws + QStringLiteral("/case1/net.geom"), parts.at(0));
    const bool withScenario = !parts.at(4).isEmpty();
    writeFile(ws + QStringLiteral("/case1/net.geom.cfg"),
              QByteArray("1\ncase1\nnet.geom\n") + (withScenario ? "1\ns1\n" : "0\n"));
    writeFile(ws + QStringLiteral("/net_subassemblies/tpl.geom"), parts.at(1));
    writeFile(ws + QStringLiteral("/net_subassemblies/tpl.formulas"), parts.at(2));
    writeFile(ws + QStringLiteral("/net_subassemblies/tpl.geom.csv"), parts.at(3));
    if (!parts.at(5).isEmpty())
        writeFile(ws + QStringLiteral("/net_subassemblies/tpl2.geom"), parts.at(5));
    QString opened = geom;
    if (withScenario) {
        opened = writeFile(ws + QStringLiteral("/case1/s1/s1.scen"), parts.at(4));
        writeFile(ws + QStringLiteral("/case1/s1/s1.scen.cfg"), QByteArray("s1\ns1.scen\n"));
    }
    {
        NetData net;
        NetDataControl control(&net, QString());
        TarvoWorkspace workspace;
        openWorkspace(opened, workspace, control);
    }
    removePath(ws);
}

// --- characteristic database -----------------------------------------------

NetData *charactModel = nullptr;
std::vector<const element *> charactElements;

// Compressors of a T, a K and a generic map, and a drive of each letter (the
// generic drive through the compressor it drives).  Every element holds a
// working point, so the working-point texts and candidates are computed too.
void setUpCharact()
{
    charactModel = new NetData;
    NetData &net = *charactModel;
    auto add = [&net](std::initializer_list<std::pair<const char *, const char *>> props) {
        element e = makeElement(props);
        for (const auto &p : {std::make_pair("rev", "5000"), std::make_pair("Tamb", "288.15"),
                              std::make_pair("perf", "10"), std::make_pair("powdrive", "12"),
                              std::make_pair("cons", "1.5"), std::make_pair("consdrive", "2"),
                              std::make_pair("qvol", "3"), std::make_pair("Mt", "4"),
                              std::make_pair("had", "30"), std::make_pair("q", "20")})
            e.insertUnique(QString::fromLatin1(p.first), QString::fromLatin1(p.second));
        net.addElement(e);
    };
    add({{"name", "C_T"}, {"type", "c"}, {"cchar", "T1"}, {"echar", "P1"}});
    add({{"name", "C_K"}, {"type", "c"}, {"cchar", "K1"}, {"echar", "M1"}});
    add({{"name", "CG_c"}, {"type", "c"}, {"model", "generic"}});
    add({{"name", "D_P"}, {"type", "d"}, {"echar", "P1"}});
    add({{"name", "D_M"}, {"type", "d"}, {"echar", "M1"}});
    add({{"name", "D_E"}, {"type", "d"}, {"echar", "E2"}});
    add({{"name", "D_S"}, {"type", "d"}, {"echar", "S3"}});
    add({{"name", "DG_d"}, {"type", "d"}, {"driven", "CG_c"}});
    for (const char *name : {"C_T", "C_K", "CG_c", "D_P", "D_M", "D_E", "D_S", "DG_d"})
        charactElements.push_back(net.getElement(QString::fromLatin1(name)));
}

// Samples a spectrogram of the record on a 12 x 12 grid of its intervals, as
// the plot library's raster does (value() on points of the x and y ranges).
void sampleSpectrogram(const TarvoCharactData &d, const char *mode)
{
    const SpectrogramData raster(&d, QString::fromLatin1(mode));
    const QwtInterval x = raster.interval(Qt::XAxis);
    const QwtInterval y = raster.interval(Qt::YAxis);
    (void)raster.interval(Qt::ZAxis);
    if (!x.isValid() || !y.isValid())
        return;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            (void)raster.value(x.minValue() + i * x.width() / 11, y.minValue() + j * y.width() / 11);
}

// What the characteristic window computes of a record before it draws: the
// compressor map layers (axes, speed lines, the line of best efficiency, the
// cells of constant efficiency, the piston limit), the drive diagrams
// (ranges, scales, fitted lines and consumption, data rows, working-point
// candidates and texts) and the spectrograms of every mode.  Speeds and cells
// are capped so that one input stays fast.
void charactComputations(const TarvoCharactData &d, const element &ele)
{
    if (d.compAvailable) {
        if (d.compType.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0) {
            (void)d.getHad(d.revmin, d.flowMin);
            (void)d.getEff(d.revmax, d.flowMax);
            (void)CompressorMap::turboAxes(d, true, 30, 20);
            const int speeds = std::min<int>(d.revs.size(), 6);
            for (int k = 0; k < speeds; ++k)
                (void)CompressorMap::speedLine(d, k);
            (void)CompressorMap::bestEfficiencyCurve(d);
            const int rows = std::min<int>(d.effs.size(), 4);
            for (int row = 0; row < rows; ++row)
                for (int j = 0; j + 1 < speeds; ++j)
                    if (CompressorMap::isCompleteCell(d, row, j))
                        (void)CompressorMap::constEfficiencyPoints(d, row, j);
            (void)CompressorMap::turboWorkPointText(ele, d);
            sampleSpectrogram(d, "eff");
            sampleSpectrogram(d, "Had");
        } else {
            const CompressorMap::PistonLimit limit = CompressorMap::pistonLimit(d);
            (void)CompressorMap::pistonAxes(d);
            const double flow = CompressorMap::pistonWorkPointFlow(ele);
            const double value = CompressorMap::pistonWorkPointValue(ele, limit);
            (void)CompressorMap::pistonWorkPointText(flow, value, limit);
        }
    }
    if (d.driveAvailable) {
        double lo = 0, hi = 0;
        d.getDrivePowRange(lo, hi);
        (void)d.getDrivePow(d.rpmMax, 15);
        (void)d.getDriveCons(d.powMax);
        (void)d.getDrivePow_fromCons(d.consMin);
        for (bool workPoint : {false, true}) {
            const DriveDiagram::Range power = DriveDiagram::powerRange(d, ele, workPoint);
            (void)DriveDiagram::driveLinesScales(d, ele, power);
            (void)DriveDiagram::lineLabelAlignment(DriveDiagram::PowerLimit, lo, power);
            const DriveDiagram::Scales cons = DriveDiagram::consPerfRanges(d, ele, workPoint);
            (void)DriveDiagram::consPerfScales(cons);
            (void)DriveDiagram::consLabelAlignment(hi, cons.y);
        }
        (void)DriveDiagram::fittedLines(d);
        (void)DriveDiagram::fittedConsumption(d);
        (void)DriveDiagram::dataRows(d);
        const DriveDiagram::Candidates c = DriveDiagram::workingPointCandidates(d, ele);
        (void)DriveDiagram::candidateLabel(d, ele, DriveDiagram::PowerLimit, c.limit);
        (void)DriveDiagram::candidateLabel(d, ele, DriveDiagram::PowerNeeded, c.needed);
        (void)DriveDiagram::consPerfLabel(DriveDiagram::consPerfWorkingPoint(ele));
        (void)DriveDiagram::workingPointText(d, ele);
        sampleSpectrogram(d, "drivePow");
        sampleSpectrogram(d, "driveCons");
    }
}

// The database "verdichter_daten.txt" and, when the input has a second part,
// "generic_daten.txt" beside it, through the TarvoCharactData constructor for
// every element of the model; then what the window computes of each record.
void runCharact(const QByteArray &input)
{
    const QList<QByteArray> parts = split(input, 2);
    const QString data = writeFile(QStringLiteral("charact/verdichter_daten.txt"), parts.at(0));
    if (parts.at(1).isEmpty())
        removePath(QStringLiteral("charact/generic_daten.txt"));
    else
        writeFile(QStringLiteral("charact/generic_daten.txt"), parts.at(1));
    for (const element *ele : charactElements) {
        const TarvoCharactData d(data, QStringLiteral("txtTARVO"), *ele, *charactModel);
        charactComputations(d, *ele);
    }
}

// --- view files -----------------------------------------------------------------

// One network view for the process, as the main window shows it: nodes and
// pipes, a compressor with its drive, a plain sub-network "MS1" and a
// template instance "V".  The view's work folder is <scratch>/view.  It is
// never destroyed: the harness runs the same view over and over, as a user
// reopens files in one window.
struct View
{
    NetData net;
    NetVisControl *control = nullptr;
    viewFuncDialog *dialog = nullptr;
    QString workDir;

    View()
    {
        auto node = [&](const char *name, const char *x, const char *y, const char *p) {
            net.addElement(makeElement({{"name", name}, {"type", "n"}, {"x", x}, {"y", y}, {"p", p}}));
        };
        auto edge = [&](const char *name, const char *type, const char *n1, const char *n2, const char *q) {
            net.addElement(makeElement({{"name", name}, {"type", type}, {"node1", n1}, {"node2", n2},
                                        {"q", q}, {"L", "1000"}, {"D", "0.6"}}));
        };
        node("A", "0", "0", "50");
        node("B", "1000", "0", "48");
        node("C", "2000", "500", "60");
        node("MS1|a", "400", "200", "49");
        node("MS1|b", "600", "200", "49");
        node("V|x", "1400", "800", "");
        node("V|y", "1500", "800", "");
        edge("P1", "p", "A", "MS1|a", "12");
        edge("MS1|p", "p", "MS1|a", "MS1|b", "12");
        edge("P2", "p", "MS1|b", "B", "-3");
        edge("K1", "c", "B", "C", "9");
        edge("V|e", "p", "V|x", "V|y", "1");
        net.addElement(makeElement({{"name", "TB"}, {"type", "tBox"}, {"x", "100"}, {"y", "900"},
                                    {"text", "box"}}));
        net.assembledSubnets[QStringLiteral("V")] =
            makeElement({{"name", "V"}, {"type", "sub"}, {"variant", "tpl"}, {"pins", "B;C"},
                         {"x", "1400"}, {"y", "800"}, {"width", "200"}});

        workDir = scratchDir() + QStringLiteral("/view");
        QDir().mkpath(workDir);
        control = new NetVisControl(&net, workDir);
        control->netPlot()->resize(480, 360);
        control->netPlot()->show();
        control->netPlot()->settings.templateSize[QStringLiteral("sub")] = 10;
        control->initGraph();
        dialog = new viewFuncDialog(&net, &control->netPlot()->settings, workDir);
    }

    // Redraws the whole view from its settings as an apply of the Configure
    // Draw dialog does, then paints it into an image.
    void redraw()
    {
        NetUpdate &update = control->netUpdate();
        update.updatePlot(true, 1, 4);
        update.pixtest(-1, true);
        update.update_subnets(true);
        update.zoomini(true, false);
        paint();
    }

    void paint()
    {
        QwtPlot *plot = control->netPlot()->plot;
        plot->replot();
        QImage image(plot->canvas()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        plot->canvas()->render(&painter);
    }
};

View *view = nullptr;

void setUpView()
{
    loadSettings();
    view = new View;
}

// "plotsettings.ini" of the case folder through PlotSettings::readIni into
// the view's settings, as an opening reads it; then the Configure Draw
// dialog's form from the settings and a redraw with them.  The settings start
// from their defaults for every input.
void runPlotSettings(const QByteArray &input)
{
    const QString path = writeFile(QStringLiteral("view/plotsettings.ini"), input);
    PlotSettings &settings = view->control->netPlot()->settings;
    settings.setDefaults();
    settings.readIni(path);
    view->dialog->updateFormFromSettings();
    view->redraw();
    // The settings written back and read again.
    settings.writeIni(scratchDir() + QStringLiteral("/view/plotsettings_out.ini"));
    settings.readIni(scratchDir() + QStringLiteral("/view/plotsettings_out.ini"));
}

// "vfd.csv" of the case folder as an opening of the main window reads it:
// the template table reset, the file read by viewFuncDialog::readVfdFile, the
// value ranges reset and the table applied; then a redraw with the settings.
void runVfd(const QByteArray &input)
{
    const QString path = writeFile(QStringLiteral("view/vfd.csv"), input);
    view->control->netPlot()->settings.setDefaults();
    viewFuncDialog &dialog = *view->dialog;
    dialog.vfdFile = path;
    dialog.resetTemplateTable();
    dialog.readVfdFile(path);
    dialog.on_pushButton_resetMinMaxCurrent_clicked();
    dialog.on_pushButton_apply_clicked();
    view->redraw();
    dialog.restyleRequested = false;
    dialog.rebuildRequested = false;
}

// "svg_symbols.csv" of the view's folder with the SVG files it names.  Parts:
// the table, then two SVG files that the table reaches as "@/a.svg" and
// "@/b.svg" ("@/" stands for a folder of this input's own, as the drawing
// keeps every file it has parsed by path).  "%/" stands for a folder of fixed
// entries: "dir.svg" (a folder), "huge.svg" (a sparse file of 1 GiB),
// "empty.svg" and "fifo.svg" (a named pipe).  The table is read by
// readSvgSymbols, the sub-networks are drawn with their symbols and painted;
// every file of the table is also set on a marker of its own and painted.
QString svgFixtureDir;

void setUpSvgSymbols()
{
    setUpView();
    svgFixtureDir = scratchDir() + QStringLiteral("/svgfix");
    QDir().mkpath(svgFixtureDir + QStringLiteral("/dir.svg"));
    QFile huge(svgFixtureDir + QStringLiteral("/huge.svg"));
    if (huge.open(QIODevice::WriteOnly))
        huge.resize(qint64(1) << 30);
    writeFile(QStringLiteral("svgfix/empty.svg"), QByteArray());
    const QByteArray fifo = QFile::encodeName(svgFixtureDir + QStringLiteral("/fifo.svg"));
    (void)mkfifo(fifo.constData(), 0600);
}

void runSvgSymbols(const QByteArray &input)
{
    static quint64 run = 0;
    const QList<QByteArray> parts = split(input, 3);
    const QString own = QStringLiteral("svg%1").arg(++run);
    const QString ownDir = writeFile(own + QStringLiteral("/a.svg"), parts.at(1)).section(QLatin1Char('/'), 0, -2);
    writeFile(own + QStringLiteral("/b.svg"), parts.at(2));
    QByteArray table = parts.at(0);
    table.replace("@/", QFile::encodeName(ownDir + QLatin1Char('/')));
    table.replace("%/", QFile::encodeName(svgFixtureDir + QLatin1Char('/')));
    writeFile(QStringLiteral("view/svg_symbols.csv"), table);

    auto *drawer = dynamic_cast<SubnetUpdateImpl *>(view->control->subnetUpdate());
    if (!drawer)
        __builtin_trap();
    drawer->readSvgSymbols();
    view->control->netUpdate().update_subnets(true);
    view->paint();

    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const QwtScaleMap map;
    for (const auto &symbol : drawer->svgSymbols) {
        NetSVGMarker marker;
        marker.size = 40;
        marker.rotationMode = 1;
        marker.endPoint2 = QPointF(1, 1);
        marker.setSymbol(symbol.second);
        marker.draw(&painter, map, map, QRectF(0, 0, 64, 64));
    }
    painter.end();
    // Contents are kept per path for the process; this input's go.
    NetSVGStore.entries.clear();
    removePath(own);
}

// --- categories -------------------------------------------------------------------

// The categories dock and a value table window over a small network, once
// per process (a value table is never closed here, as the main window keeps
// its own).
struct Categories
{
    NetData net;
    Selection *selection = nullptr;
    TarvoNetObjectCats *dock = nullptr;
    TarvoVecTable *table = nullptr;

    Categories()
    {
        fillModel(net);
        net.addElement(makeElement({{"name", "P_B2"}, {"type", "p"}, {"node1", "B"}, {"node2", "C"},
                                    {"L", "20"}, {"D", "0.8"}}));
        selection = new Selection(&net);
        dock = new TarvoNetObjectCats;
        const QString dir = scratchDir() + QStringLiteral("/cats");
        QDir().mkpath(dir);
        table = new TarvoVecTable(dir, &net, 0, selection);
        QObject::connect(dock, &TarvoNetObjectCats::catChanged, table, &TarvoVecTable::on_updateCats);
    }
};

Categories *categories = nullptr;

void setUpCategories()
{
    loadSettings();
    categories = new Categories;
}

// "catdef.csv" through TarvoNetObjectCats::readCategoriesFile, whose map goes
// to the value table window; the table then shows every category, so the
// regular expressions and formulas of each are applied to the network.
void runCatdef(const QByteArray &input)
{
    const QString path = writeFile(QStringLiteral("cats/catdef.csv"), input);
    TarvoNetObjectCats &dock = *categories->dock;
    dock.setCategoriesFile(path);
    dock.readCategoriesFile();
    const CatMap map = dock.tableToCatMap();
    int shown = 0;
    for (auto it = map.cbegin(); it != map.cend() && shown < 16; ++it, ++shown)
        categories->table->on_showCat(it.key());
}

} // namespace

const std::vector<Target> &targets()
{
    static const std::vector<Target> all = {
        {"generalsettings", loadSettings, runGeneralSettings},
        {"attributes", nullptr, runAttributes},
        {"templates", nullptr, runTemplates},
        {"customtypes", nullptr, runCustomTypes},
        {"favorites", nullptr, runFavorites},
        {"tsoil", nullptr, runTsoil},
        {"caseconfig", loadSettings, runCaseConfig},
        {"scenconfig", loadSettings, runScenConfig},
        {"solverconfig", nullptr, runSolverConfig},
        {"netlist", nullptr, runNetlist},
        {"geom", loadSettings, runGeom},
        {"scen", loadSettings, runScen},
        {"gas", loadSettings, runGas},
        {"geomjsn", loadSettings, runGeomJsn},
        {"scenjsn", loadSettings, runScenJsn},
        {"gasjsn", loadSettings, runGasJsn},
        {"gasparjsn", loadSettings, runGasparJsn},
        {"formulafile", nullptr, runFormulaFile},
        {"expression", setUpExpression, runExpression},
        {"formulaapply", loadSettings, runFormulaApply},
        {"workspace", loadSettings, runWorkspace},
        {"charact", setUpCharact, runCharact},
        {"plotsettings", setUpView, runPlotSettings},
        {"vfd", setUpView, runVfd},
        {"svgsymbols", setUpSvgSymbols, runSvgSymbols},
        {"catdef", setUpCategories, runCatdef},
    };
    return all;
}

const Target *findTarget(const QString &name)
{
    for (const Target &t : targets())
        if (name == QLatin1String(t.name))
            return &t;
    return nullptr;
}

} // namespace Fuzz
