/*
 * Pins the built-in attribute table to exact content, so that an edit to the CSV which changes its
 * layout, order, counts, flags or units makes a test fail. Two paths lead to the data: the helpers
 * embeddedLines and dataRows decode and split the raw text themselves, while other tests ask
 * CSVProperties about the same table. Both paths are held to the same numbers, for example 48
 * geometry and 206 scenario attributes, so the reader is checked against a plain split of the
 * file. The two data-driven tests take their inputs from the matching _data slot.
 */
#include <QtTest>

#include "model/csvproperties.h"
#include "services/units.h"

#include <QTextCodec>

// Structure of the embedded default attribute table ":/user/Attribute.csv".

namespace {

// The leading colon makes this a Qt resource path, so the table comes from Qt's resource system
// and not from the working directory.
const QString embeddedFile = QStringLiteral(":/user/Attribute.csv");
// Six adjacent column titles, matched as one run of text with their semicolons, so reordering or
// renaming one of these columns breaks the match.
const char *const marker = "GEOM;SCEN;SCENCFG;GASPAR;RES;RESSUB";

// The attribute names, in file order.
const QStringList expectedNames = {
    "act", "act.state", "active", "aFNB", "angrNetzbetreiber", "angrNetzbetreiber.comment",
    "angrNetzbetreiber.source", "AnLNum", "Autom", "Bez", "CB_info", "Cchar", "Cchar%   (% = Zahl)",
    "cmix", "condition", "CONF", "CONF.comment", "CONF.source", "CONN", "cons", "Consdrive",
    "control", "correctP", "cpA", "cpB", "cpC", "CTO", "CTO.comment", "CTO.source", "cv", "CVTO",
    "CVTO.comment", "CVTO.source", "D", "dec_generic", "Des", "doList", "driven", "Echar",
    "Echar% (%= Zahl)", "EFFCS", "EFFDRIVE", "EFFDRIVE.comment", "EFFDRIVE.source", "EIC", "Eig",
    "Entry", "eta", "ETA.comment", "ETA.GENERIC", "ETA.source", "etamin", "etamin.fromSolver",
    "Exit", "exit.source", "gasmix", "gasmix.comment", "gasmix.source", "gasnode",
    "gasnode.fromSolver", "GeoLat", "GeoLong", "H", "Had", "had_qMax.fromSolver", "HADMAX",
    "hadMin.fromSolver", "Hm", "htc", "hydrogen-sulfide", "IJahr", "Info:anteil",
    "Info:anteil.comment", "Info:anteil.source", "Info:bzk", "Info:bzk.comment", "Info:bzk.source",
    "Info:efp", "Info:efp.comment", "Info:efp.source", "Info:ENT_MAX", "Info:ENT_MAX.comment",
    "Info:ENT_MAX.source", "Info:ent_min", "Info:ent_min.comment", "Info:ent_min.source",
    "Info:ENT_MOD", "Info:ENT_MOD.comment", "Info:ENT_MOD.source", "Info:FEST", "Info:FEST.comment",
    "Info:FEST.source", "Info:FG", "Info:FG.comment", "Info:FG.source", "Info:fi_feld",
    "Info:fi_feld.comment", "Info:fi_feld.source", "Info:FI_REG", "Info:FI_REG.comment",
    "Info:FI_REG.source", "Info:frei", "Info:frei.comment", "Info:frei.source", "Info:geb",
    "Info:geb.comment", "Info:geb.source", "Info:geli", "Info:geli.comment", "Info:geli.source",
    "Info:kap", "Info:kap.comment", "Info:kap.source", "Info:mgko", "Info:mgko.comment",
    "Info:mgko.source", "Info:mgko_bzk", "Info:mgko_bzk.comment", "Info:mgko_bzk.source",
    "Info:mgko_geb", "Info:mgko_geb.comment", "Info:mgko_geb.source", "Info:mn", "Info:mn.comment",
    "Info:mn.source", "Info:MS", "Info:MS.comment", "Info:MS.source", "Info:msr",
    "Info:msr.comment", "Info:msr.source", "Info:mst", "Info:mst.comment", "Info:mst.source",
    "Info:unt", "Info:unt.comment", "Info:unt.source", "Info:vorzuhalten",
    "Info:vorzuhalten.comment", "Info:vorzuhalten.source", "isHangingNode", "isStarNode", "k",
    "KTyp", "l", "LName", "LNum", "m", "M.L", "M.L.comment", "M.L.source", "m.out", "M.U",
    "M.U.comment", "M.U.source", "m_prev.fromSolver", "mdrive", "meetings", "MG", "MMAX",
    "MMAX.comment", "MMAX.source", "MODE", "MODE.fromSolver", "model", "model.source", "ModVar",
    "muinv", "name", "NEPID18", "NEPID", "node1", "node2", "numInFlow", "NurPlan", "nVNB",
    "obj_type", "P", "P.gauge", "P.L", "P.L.comment", "P.L.source", "P.U", "P.U.comment",
    "P.U.source", "P_in", "P_out", "passivityStatus", "Pc", "Pcool", "Perf", "PH", "PIMIN",
    "PIMIN.comment", "PIMIN.source", "pins", "PL", "PNPipe", "PO", "POMAX", "POMAX.comment",
    "POMAX.source", "POMIN", "POMIN.comment", "POMIN.source", "pow.out", "Pow.residual", "Powdrive",
    "power", "POWERMAX", "POWERMAX.comment", "POWERMAX.source", "powset", "powset.comment",
    "powset.source", "Prat", "Pratmax", "PRMAX", "PRMAX.comment", "PRMAX.source", "profile", "PSET",
    "PSET.comment", "PSET.deactivated", "PSET.source", "pslope", "pslope_per_l", "Q", "Q.out",
    "Q.residual", "q_hadMin.fromSolver", "Qg", "QH", "qMax.fromSolver", "Qmin", "Qr", "qset",
    "Qvol", "qvol_dist", "QVOLH", "QVOLMAX", "QVOLMAX.comment", "QVOLMAX.source", "RE",
    "RE.comment", "RE.source", "REPD", "REPD.comment", "REPD.source", "residual", "rev", "revmax",
    "revmin", "rho", "RHO.GENERIC", "rho.rel", "Richtung", "Richtung.comment", "Richtung.source",
    "RIN", "RIN.comment", "RIN.source", "RIN_MU", "rotation", "ROUT", "ROUT.comment", "ROUT.source",
    "ROUT_MU", "Schemaplan", "score", "SM", "SM.comment", "sm.fromSolver", "SM.source", "SM_34",
    "solver_info", "special", "SPI", "SPI.comment", "SPI.source", "SPO", "SPO.comment",
    "spo.fromSolver", "SPO.source", "SPow", "STATE", "STATE.comment", "state.fromSolver",
    "STATE.source", "steamcomp", "steamcomp.comment", "steamcomp.source", "T", "T.degC", "T.U",
    "T.U.comment", "T.U.source", "TAMB", "TAMB.comment", "Tamb.fromDrive", "TAMB.source", "Tc",
    "Teilnetz", "Messort", "TSET", "TSET.comment", "TSET.source", "tslope", "tsoil", "UmstBer",
    "UmstJ", "UmstSchr", "UmstTag", "Update", "v", "V.s", "variant", "vioB", "vis", "vis.size",
    "vis.size.comment", "vis.size.source", "vis.source", "vmin", "W", "Web", "whom", "whom.comment",
    "whom.source", "width", "x", "x_argon", "x_carbon-dioxide", "x_carbon-monoxide", "x_ethane",
    "x_helium", "x_hydrogen", "x_hydrogen-sulfide", "x_iso-butane", "x_iso-pentane", "x_methane",
    "x_n-butane", "x_n-decane", "x_n-heptane", "x_n-hexane", "x_n-nonane", "x_n-octane",
    "x_n-pentane", "x_nitrogen", "x_oxygen", "x_propane", "x_water", "xmark", "xqset",
    "xqset_units", "xscore", "y", "z", "Zuornd", "Zone",
};

// Lines of the embedded file, decoded as Windows-1252; each line must end in CR LF.
QStringList embeddedLines()
{
    QFile file(embeddedFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The codec is named explicitly so that the result does not depend on the locale of the
    // machine running the test.
    const QString text = QTextCodec::codecForName("Windows-1252")->toUnicode(file.readAll());
    // A missing final CR LF gives the same empty list as a failed open. Callers then see no rows
    // at all, and the exact row counts in the tests report it.
    if (!text.endsWith(QLatin1String("\r\n")))
        return {};
    // Splitting on the pair leaves a lone CR or LF inside its line, where headerAndLineEnds finds
    // it: "a\nb\r\n" stays one line. The text after the last pair is empty, so the list starts out
    // one entry too long.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast(); // after the final line end
    return lines;
}

// Fields of the data rows after the name, by name; file order in names.
struct Table {
    // Parallel to rows: names.at(i) belongs to rows.at(i), so both lists must grow together.
    QStringList names;
    QList<QStringList> rows;
};

// Splits each data row and drops its first two fields, so that the CSVProperties column constants
// can index a row directly. In ";act;NOT( node );..." field 0 is empty, field 1 is the name, and
// field 2 becomes index 0 of the stored row.
Table dataRows()
{
    Table t;
    const QStringList lines = embeddedLines();
    // The first 12 lines are the header, ending with the marker line. On a shorter or empty list
    // mid() returns nothing, and the table stays empty.
    for (const QString &line : lines.mid(12)) {
        const QStringList fields = line.split(QLatin1Char(';'));
        // value() gives an empty string for a line with too few fields, where at() would assert;
        // rowShape is the test that reports the wrong shape.
        t.names << fields.value(1);
        t.rows << fields.mid(2);
    }
    return t;
}

// Counts the rows whose field equals value, ignoring case, so "Ja" counts as "ja". A row too short
// for index is compared as an empty string.
int countField(const Table &t, int index, const QString &value)
{
    int n = 0;
    for (const QStringList &row : t.rows)
        n += row.value(index).compare(value, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return n;
}

} // namespace

// Qt Test runs the private slots as tests, except that a slot ending in _data only supplies rows
// to the test of the same name. Each test loads the table for itself, so none depends on another
// having run before it.
class tst_attributecatalogue : public QObject
{
    Q_OBJECT
private slots:
    void headerAndLineEnds();
    void rowShape();
    void namesInOrderAndDistinct();
    void kindsAndFlags();
    void usageExpressions();
    void readerLists();
    void tellingRows_data();
    void tellingRows();
    void textDecoding();
    void unitsAgreeWithUnitTables();
    void physicalRows_data();
    void physicalRows();
};

void tst_attributecatalogue::headerAndLineEnds()
{
    const QStringList lines = embeddedLines();
    // 12 header lines plus 360 attribute rows. This comes first because a failed QCOMPARE leaves
    // the function, which keeps the at() calls below within range.
    QCOMPARE(lines.size(), 12 + 360);
    for (int i = 0; i < 11; ++i)
        QVERIFY2(!lines.at(i).contains(QLatin1String(marker)), qPrintable(lines.at(i)));
    // Index 11 is the twelfth line; with the loop above, this makes it the first line that holds
    // the marker, directly before the data.
    QVERIFY(lines.at(11).contains(QLatin1String(marker)));
    // The marker line lists the usage words, the kinds and the six file endings.
    for (const char *word : {"node", "compressor", "SUB", "alle", "global", "number", "string", "ID",
                             ".geom.jsn", ".scen.jsn", ".scen.cfg.jsn", ".gaspar.jsn", ".res.jsn",
                             ".res.sub.jsn"})
        QVERIFY2(lines.at(11).contains(QLatin1String(word)), word);
    for (const QString &line : lines)
        QVERIFY(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
}

void tst_attributecatalogue::rowShape()
{
    const QStringList lines = embeddedLines();
    for (const QString &line : lines.mid(12)) {
        const QStringList fields = line.split(QLatin1Char(';'));
        // 30 fields mean exactly 29 semicolons. The split knows no quoting, so a semicolon inside
        // a description would raise the count and fail here. The check must precede the at() calls
        // that follow.
        QVERIFY2(fields.size() == 30, qPrintable(line));
        QVERIFY2(fields.at(0).isEmpty(), qPrintable(line));
        QVERIFY2(!fields.at(1).trimmed().isEmpty(), qPrintable(line));
        // The column constants count from the field after the name, hence the offset of 2 on an
        // unshortened line.
        QVERIFY2(fields.at(2 + CSVProperties::DEFAULTVALUE).isEmpty(), qPrintable(line));
        QVERIFY2(fields.at(2 + CSVProperties::UNUSED).isEmpty(), qPrintable(line));
        QVERIFY2(!fields.at(2 + CSVProperties::DESCRIPTION).isEmpty(), qPrintable(line));
        // No field may carry surrounding blanks, because other tests compare fields such as usage
        // and unit exactly.
        for (const QString &f : fields)
            QVERIFY2(f == f.trimmed(), qPrintable(line));
    }
}

void tst_attributecatalogue::namesInOrderAndDistinct()
{
    const Table t = dataRows();
    QCOMPARE(expectedNames.size(), 360);
    // Order matters as well as content. The file is not strictly alphabetical, for example NEPID18
    // stands before NEPID, so expectedNames must not be sorted.
    QCOMPARE(t.names, expectedNames);
    // Names must stay distinct even when case is ignored, since lookups accept another case:
    // readerLists finds STATE as "state". A pair such as "abc" and "ABC" would fold to one entry
    // and leave the set below 360.
    QSet<QString> folded;
    for (const QString &name : t.names)
        folded.insert(name.toLower());
    QCOMPARE(folded.size(), 360);
}

void tst_attributecatalogue::kindsAndFlags()
{
    const Table t = dataRows();
    // The three kinds add up to the whole table, 188 + 169 + 3 = 360, so no row can hold a fourth
    // kind or none.
    QCOMPARE(countField(t, CSVProperties::KIND, "number"), 188);
    QCOMPARE(countField(t, CSVProperties::KIND, "string"), 169);
    QCOMPARE(countField(t, CSVProperties::KIND, "ID"), 3);
    QCOMPARE(countField(t, CSVProperties::GEOM, "ja"), 48);
    QCOMPARE(countField(t, CSVProperties::SCEN, "ja"), 206);
    QCOMPARE(countField(t, CSVProperties::RESULT, "ja"), 101);
    QCOMPARE(countField(t, CSVProperties::GASPAR_JSN, "ja"), 29);
    // Counts names that begin with "vis" in any case; readerLists expects these same five names
    // from getVisParms.
    int vis = 0;
    for (const QString &name : t.names)
        vis += name.startsWith(QLatin1String("vis"), Qt::CaseInsensitive) ? 1 : 0;
    QCOMPARE(vis, 5);
    // Every flag field holds "ja", "nein" or "-".
    for (const QStringList &row : t.rows) {
        // Columns 12 to 23 are addressed by number, so a column inserted before or among them
        // means revising this list. Unlike countField, contains() is case-sensitive, so "Ja" fails
        // here.
        for (int i : {int(CSVProperties::NATIVE), int(CSVProperties::GEOM), int(CSVProperties::SCEN),
                      int(CSVProperties::RESULT), 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                      int(CSVProperties::DB_ADD)})
            QVERIFY2(QStringList({"ja", "nein", "-"}).contains(row.at(i)), qPrintable(row.join(';')));
        // This column uses English words, unlike the "ja" and "nein" of the flags above.
        QVERIFY(QStringList({"yes", "no"}).contains(row.at(CSVProperties::REQUIRED)));
    }
}

void tst_attributecatalogue::usageExpressions()
{
    // How many rows carry each usage expression. The key is the literal text, blanks inside the
    // brackets included, so "NOT(node)" would count as a different expression. The counts add up
    // to 360, which means that a new attribute always changes one of them.
    const QMap<QString, int> expected = {
        {"node", 171}, {"compressor OR regulator OR SUB", 28}, {"compressor OR SUB", 23}, {"SUB", 21},
        {"NOT( node )", 19}, {"alle", 18}, {"compressor", 13}, {"pipe", 9}, {"drive OR SUB", 8},
        {"resistor", 7}, {"compressor OR drive", 6}, {"compressor OR regulator", 6},
        {"regulator OR SUB", 6}, {"heater OR regulator OR valve OR SUB", 4}, {"cooler OR SUB", 3},
        {"regulator", 3}, {"drive", 2}, {"global", 2}, {"NOT( node OR drive OR SUB )", 2},
        {"compressor OR drive OR SUB", 2}, {"valve OR SUB", 1}, {"node OR pipe OR valve", 1},
        {"NOT( drive )", 1}, {"NOT( SUB )", 1}, {"node OR pipe", 1}, {"node OR pipe OR regulator", 1},
        {"NOT( drive OR SUB )", 1}};
    // Guards the literal above: a key entered twice would collapse into one map entry and make the
    // size fall short of 27.
    QCOMPARE(expected.size(), 27);
    QMap<QString, int> found;
    for (const QStringList &row : dataRows().rows)
        ++found[row.at(CSVProperties::USAGE)];
    // Comparing whole maps also catches an expression that occurs in the file but is not expected.
    QCOMPARE(found, expected);
}

void tst_attributecatalogue::readerLists()
{
    // From here the same table is read through CSVProperties; the four list sizes repeat the "ja"
    // counts of kindsAndFlags.
    const CSVProperties props(embeddedFile);
    QCOMPARE(props.rowCount(), 360);
    QCOMPARE(props.getGeomParms().size(), 48);
    QCOMPARE(props.getScenParms().size(), 206);
    QCOMPARE(props.getResultParms().size(), 101);
    QCOMPARE(props.getGasParms().size(), 29);
    QCOMPARE(props.getVisParms(), (QStringList{"vis", "vis.size", "vis.size.comment", "vis.size.source", "vis.source"}));

    // Number of attributes per type code, which follows from the usage counts. For "n" it is 171
    // node rows, 18 "alle" rows, three "node OR ..." rows, and the three NOT rows that do not name
    // node: 171 + 18 + 3 + 3 = 195. "ALL" gives just the 18 "alle" rows.
    const QList<QPair<QString, int>> lengths = {
        {"n", 195}, {"p", 54}, {"v", 48}, {"r", 90}, {"f", 42}, {"s", 42}, {"g", 49},
        {"k", 45}, {"w", 46}, {"d", 56}, {"c", 120}, {"sub", 134}, {"ALL", 18}};
    for (const auto &l : lengths)
        QVERIFY2(props.getPropsOfType(l.first).size() == l.second, qPrintable(l.first));

    // The two "global" attributes, htc and tsoil, belong to no node; htc is found under "tBox"
    // instead.
    QVERIFY(!props.isPropOfType("n", "htc"));
    QVERIFY(!props.isPropOfType("n", "tsoil"));
    QVERIFY(props.isPropOfType("tBox", "htc"));
    QVERIFY(props.isPropOfType("p", "node1"));
    // The usage of node1 is "NOT( node OR drive OR SUB )", so a pipe has it and a drive does not.
    QVERIFY(!props.isPropOfType("d", "node1"));
    QVERIFY(props.isPropOfType("sub", "vis"));
    QVERIFY(!props.isPropOfType("n", "act"));
    // The table spells these names STATE and x, so both calls also prove that the lookup ignores
    // case.
    QVERIFY(props.isScenParm("state"));
    QVERIFY(props.isGeomParm("X"));
}

// One attribute for each typical combination of usage, kind, unit and file kinds. Flags and
// endings are complete: a letter or ending left out asserts that the table does not set it.
void tst_attributecatalogue::tellingRows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("usage");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("required");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("flags");  // g s r x: geometry, scenario, result, gas
    QTest::addColumn<QString>("endings"); // file kinds set, in column order

    QTest::newRow("name") << "name" << "alle" << "ID" << "yes" << "" << "g" << ".geom.jsn";
    QTest::newRow("x") << "x" << "node" << "number" << "yes" << "" << "g" << ".geom.jsn";
    QTest::newRow("node1") << "node1" << "NOT( node OR drive OR SUB )" << "number" << "yes" << "" << "g" << ".geom.jsn";
    QTest::newRow("act") << "act" << "NOT( node )" << "string" << "no" << "" << "s" << ".scen.jsn";
    QTest::newRow("active") << "active" << "alle" << "number" << "no" << "" << "r" << ".res.jsn .res.sub.jsn";
    // Pressure settings are in barg, while the result P below is in bar.
    QTest::newRow("PSET") << "PSET" << "node" << "number" << "no" << "barg" << "s" << ".scen.jsn";
    QTest::newRow("PSET.deactivated") << "PSET.deactivated" << "node" << "number" << "no" << "barg" << "s" << ".scen.jsn";
    QTest::newRow("P") << "P" << "node" << "number" << "no" << "bar" << "r" << ".res.jsn";
    QTest::newRow("Q") << "Q" << "NOT( node )" << "number" << "no" << "1000Nm^3/h" << "r" << ".res.jsn .res.sub.jsn";
    QTest::newRow("x_methane") << "x_methane" << "node" << "number" << "no" << "" << "rx" << ".gaspar.jsn .res.sub.jsn";
    QTest::newRow("htc") << "htc" << "global" << "number" << "no" << "" << "s" << ".scen.cfg.jsn";
    QTest::newRow("tsoil") << "tsoil" << "global" << "number" << "no" << "C" << "s" << ".scen.cfg.jsn";
    QTest::newRow("vis") << "vis" << "alle" << "string" << "no" << "" << "s" << ".scen.jsn";
}

void tst_attributecatalogue::tellingRows()
{
    QFETCH(QString, name);
    QFETCH(QString, usage);
    QFETCH(QString, kind);
    QFETCH(QString, required);
    QFETCH(QString, unit);
    QFETCH(QString, flags);
    QFETCH(QString, endings);

    const CSVProperties props(embeddedFile);
    QCOMPARE(props.getField(name, CSVProperties::USAGE), usage);
    QCOMPARE(props.getField(name, CSVProperties::KIND), kind);
    QCOMPARE(props.getField(name, CSVProperties::REQUIRED), required);
    QCOMPARE(props.getField(name, CSVProperties::UNIT), unit);
    // Each flag is compared in both directions, so flags "g" also requires that the attribute is
    // no scenario, result or gas attribute.
    QCOMPARE(props.isGeomParm(name), flags.contains('g'));
    QCOMPARE(props.isScenParm(name), flags.contains('s'));
    QCOMPARE(props.isResultParm(name), flags.contains('r'));
    QCOMPARE(props.getGasParms().contains(name), flags.contains('x'));

    const QStringList allEndings = {".geom.jsn", ".scen.jsn", ".scen.cfg.jsn", ".gaspar.jsn", ".res.jsn", ".res.sub.jsn"};
    QStringList set;
    // Relies on six consecutive column constants starting at GEOM_JSN, in the same order as
    // allEndings. For x_methane, offsets 3 and 5 are set, which gives ".gaspar.jsn .res.sub.jsn".
    for (int i = 0; i < allEndings.size(); ++i)
        if (props.getField(name, CSVProperties::COLUMN(CSVProperties::GEOM_JSN + i)) == "ja")
            set << allEndings.at(i);
    QCOMPARE(set.join(' '), endings);
}

void tst_attributecatalogue::textDecoding()
{
    const CSVProperties props(embeddedFile);
    // The two escaped bytes are the UTF-8 form of u umlaut, so the test does not depend on the
    // encoding of this source file. The second escape ends before the m, which is not a hex digit.
    QVERIFY(props.getField("Eig", CSVProperties::DESCRIPTION).contains(QString::fromUtf8("Eigent\xc3\xbcmer")));
    // The degree sign is the single byte B0 in Windows-1252. Read as UTF-8, that byte alone would
    // be invalid, so this fails if the reader uses the wrong codec.
    QCOMPARE(props.getField("GeoLat", CSVProperties::UNIT), QString(QChar(0xB0)));
}

void tst_attributecatalogue::unitsAgreeWithUnitTables()
{
    // The unit column states a value as the network files give it: wherever
    // the unit tables know the key, that is the key's convention unit, and a
    // dimensionless key has no unit or "-".
    initUnitTables();
    // htc carries its unit in the description (its unit column is empty), W
    // is the Wobbe index of a node (the tables' "w" is a machine's specific
    // work), cpA to cpC are polynomial coefficients with their own units.
    const QStringList ownUnits = {"htc", "W", "cpA", "cpB", "cpC"};
    const Table t = dataRows();
    // Mismatches are collected rather than checked one by one, so that a single run reports all of
    // them.
    QStringList mismatches;
    for (int i = 0; i < t.names.size(); ++i) {
        const QString &name = t.names.at(i);
        const QString convention = conventionUnitName(name);
        // An empty convention unit means that the unit tables do not know the key, which leaves
        // nothing to compare.
        if (convention.isEmpty() || ownUnits.contains(name))
            continue;
        const QString unit = t.rows.at(i).at(CSVProperties::UNIT);
        // The tables write "1" for a dimensionless quantity, but the CSV leaves the unit empty or
        // puts "-"; a literal "1" in the CSV would be reported.
        const bool agrees = convention == QLatin1String("1") ? (unit.isEmpty() || unit == QLatin1String("-"))
                                                             : unit == convention;
        // Reads as name, unit in the file, then convention unit.
        if (!agrees)
            mismatches << name + ": " + unit + " / " + convention;
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join("; ")));
}

// Pairs each unit with a word that must occur in the description, so that a unit and the text
// explaining it cannot drift apart unnoticed.
void tst_attributecatalogue::physicalRows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("word"); // the description names the quantity

    // Hm times muinv is the heating value per mass that the flow conversion uses.
    QTest::newRow("Hm") << "Hm" << "MJ/mol" << "heating value";
    // The unit is that of an inverse molar mass. Multiplied with Hm it gives MJ/mol * mol/kg =
    // MJ/kg.
    QTest::newRow("muinv") << "muinv" << "mol/kg" << "molar mass";
    QTest::newRow("cv") << "cv" << "kWh/m^3" << "calorific value";
    QTest::newRow("D") << "D" << "m" << "diameter";
    QTest::newRow("l") << "l" << "m" << "length";
    QTest::newRow("k") << "k" << "mm" << "roughness";
    QTest::newRow("pslope") << "pslope" << "bar" << "pressure drop";
    QTest::newRow("pslope_per_l") << "pslope_per_l" << "bar/km" << "length";
    QTest::newRow("power") << "power" << "MW" << "power";
    QTest::newRow("Qvol") << "Qvol" << "m^3/s" << "operating volume flow";
    QTest::newRow("T") << "T" << "K" << "temperature";
    QTest::newRow("TSET") << "TSET" << "C" << "temperature";
    // The unit is expected in the description here, which covers the exception made for htc in
    // unitsAgreeWithUnitTables.
    QTest::newRow("htc") << "htc" << "" << "W/(m^2 K)";
}

void tst_attributecatalogue::physicalRows()
{
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(QString, word);
    const CSVProperties props(embeddedFile);
    QCOMPARE(props.getField(name, CSVProperties::UNIT), unit);
    const QString description = props.getField(name, CSVProperties::DESCRIPTION);
    // The word may stand anywhere in the description and in any case; on failure the full text is
    // printed.
    QVERIFY2(description.contains(word, Qt::CaseInsensitive), qPrintable(description));
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_attributecatalogue)
#include "tst_attributecatalogue.moc"
