// The general settings store: built-in table, embedded default file, the
// settings file rules and the per-user overlay of a workspace.
//
// One configuration for the whole process: TARVOHOME is a fresh directory
// (so the embedded default file is used unless a test puts a file into its
// user folder) and the user name is "anna".

#include "services/tarvogeneralprops.h"
#include "services/tarvoenv.h"

#include "logcapture.h"
#include "testfiles.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <map>

namespace gp = tarvoGeneralProps;

namespace {

// Searches the table linearly and ignores case, so a name spelled as in the settings file finds
// its built-in entry. The result points into the table and is nullptr when nothing matches, so
// callers check it before use.
const gp::BuiltinSetting *findBuiltin(const QString &name)
{
    for (const auto &b : gp::builtinSettings())
        if (name.compare(QLatin1String(b.name), Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

// Optional column text: absent is distinct from empty.
const char *const kAbsent = "<absent>";

// Looks up with find, so asking for a missing name adds no entry. A stored empty text comes back
// as "" and a missing entry as kAbsent, a difference that gp::get does not show.
QString column(const gp::Column &c, const QString &name)
{
    const auto it = c.find(name);
    return it == c.end() ? QString::fromLatin1(kAbsent) : it->second;
}

} // namespace

// The settings store is shared by the whole process and survives from one test to the next. Each
// test therefore first brings it to a known state, with registerDefaults or with a load that has
// no directory, before it relies on stored values.
class tst_generalprops : public QObject
{
    Q_OBJECT

private:
    // The two directories keep the cases apart: m_home is TARVOHOME and may hold a user folder,
    // while m_workspace is the directory passed to load for the per-user overlay. Both are deleted
    // with the test object.
    QTemporaryDir m_home;
    QTemporaryDir m_workspace;
    // The name contains the user name, so "anna" here must match the USERNAME set in initTestCase;
    // otherwise the tests would write one file and load would look for another.
    QString perUserFile() const { return m_workspace.path() + "/generalsettings_anna.csv"; }

private slots:
    // Qt Test runs this once before all other slots, so the environment is in place before the
    // first load.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(m_workspace.isValid());
        qputenv("TARVOHOME", m_home.path().toUtf8());
        qputenv("USERNAME", "anna");
        // The file paths expected below are built from these two values, so a mismatch is reported
        // here and not as a puzzling failure in a later test.
        QCOMPARE(userName(), QStringLiteral("anna"));
        QCOMPARE(homeDir(), m_home.path());
    }

    // Qt Test calls this after each test function and also after each data row, so no row sees the
    // overlay file of the row before. It does not reset the store. A missing file does no harm,
    // because the result of remove is ignored.
    void cleanup() { QFile::remove(perUserFile()); }

    // ---- built-in table ---------------------------------------------------

    void builtinTableShape()
    {
        const auto &table = gp::builtinSettings();
        QCOMPARE(int(table.size()), 136);

        // The maps create a count of zero on first use of a key. Comparing whole maps below also
        // catches a type or category that is not expected; both sets of counts add up to 136, for
        // types 77 + 52 + 7.
        std::map<QString, int> perType, perCategory;
        QSet<QString> names;
        int withDefault = 0;
        for (const auto &b : table) {
            ++perType[b.type];
            ++perCategory[b.category];
            // Lookups in the store ignore case, so two names that differ only in capitals would
            // share one entry. Lowering them before the insert makes such a pair shrink the set
            // below 136.
            names.insert(QString::fromLatin1(b.name).toLower());
            if (gp::builtinHasDefault(b))
                ++withDefault;
            // Exactly the list settings carry allowed values, and a list's
            // value is one of its choices.
            const bool isList = qstrcmp(b.type, "list") == 0;
            QCOMPARE(qstrlen(b.allowed) > 0, isList);
            // split keeps empty parts, so an empty text can be a valid choice: the allowed text
            // ",var" gives "" and "var", which accepts the empty value of "prefix for variants".
            if (isList)
                QVERIFY2(QString::fromLatin1(b.allowed).split(',').contains(b.value), b.name);
        }
        QCOMPARE(names.size(), 136); // unique without regard to case
        QCOMPARE(perType, (std::map<QString, int>{{"string", 77}, {"list", 52}, {"bool", 7}}));
        QCOMPARE(withDefault, 76);
        const std::map<QString, int> categories{
            {"general", 9},         {"solver options", 34}, {"utrans options", 1}, {"zooming", 12},
            {"pre/post-processing", 4}, {"physics", 6},     {"selection", 12},     {"subnets", 19},
            {"report", 9},          {"mouse and keys", 3},  {"status bar", 5},     {"file operations", 4},
            {"variants", 1},        {"special", 17}};
        QCOMPARE(perCategory, categories);
    }

    void registerDefaultsColumns()
    {
        // Plants a key that is not in the table, to show that registerDefaults empties the store
        // before it fills it and does not merely overwrite the known names.
        gp::set("leftover", "x", "user keys", "", "", "");
        gp::registerDefaults();
        QCOMPARE(int(gp::values().size()), 136);
        QCOMPARE(int(gp::categories().size()), 136);
        QCOMPARE(int(gp::types().size()), 136);
        // This column has entries only for the 52 list settings, and the default column only for
        // the 76 settings with a default. The other names are absent there, not stored with an
        // empty text.
        QCOMPARE(int(gp::allowedValues().size()), 52);
        QCOMPARE(int(gp::defaultValues().size()), 76);
        // A null and an empty QString compare equal, so this check alone could not tell a removed
        // key from an empty value; the count of 136 above does that.
        QCOMPARE(gp::get("leftover"), QString());

        const QString ignored = "properties to be ignored while checking net";
        QCOMPARE(column(gp::defaultValues(), ignored), QString(kAbsent));
        QCOMPARE(column(gp::values(), "prefix for variants"), QString());
        QCOMPARE(column(gp::allowedValues(), "prefix for variants"), QString(",var"));
        QCOMPARE(column(gp::defaultValues(), "overwrite atan_fact"), QString()); // present, empty
        QCOMPARE(column(gp::defaultValues(), "molar gas constant"), QString("8.3144621"));
        QCOMPARE(column(gp::categories(), "UserKey_RectZoom"), QString("mouse and keys"));
        QCOMPARE(column(gp::types(), "use comma"), QString("bool"));
    }

    // ---- embedded default file -------------------------------------------

    void embeddedFileShape()
    {
        // Opened without the Text flag, so line ends arrive unchanged and the checks for "\r\n"
        // below see the real bytes.
        QFile f(":/user/generalsettings.csv");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        // With plain ASCII only, the fromLatin1 conversions below cannot change a character.
        for (char c : data)
            QVERIFY(uchar(c) < 0x80);
        QVERIFY(data.endsWith("\r\n"));
        // Equal counts mean that each "\n" has a "\r" before it, so cutting one character from
        // each line further down removes only the "\r".
        QCOMPARE(data.count('\n'), data.count("\r\n"));

        QList<QByteArray> lines = data.split('\n');
        lines.removeLast(); // after the final line end
        for (QByteArray &l : lines)
            l.chop(1); // the "\r"
        // Two comment lines at the top plus 142 setting lines.
        QCOMPARE(lines.size(), 144);
        QCOMPARE(lines.at(0), QByteArray("# format (besides comment lines) per LINE:"));
        QCOMPARE(lines.at(1),
                 QByteArray("# propname;category;type;current_value;default_value;allowed_values"));

        int userKeys = 0, withSemi = 0;
        QString previous;
        QSet<QString> builtinLines;
        for (int i = 2; i < lines.size(); ++i) {
            const QString line = QString::fromLatin1(lines.at(i));
            const QStringList f = line.split(';');
            // A raw semicolon inside a value would add a field and fail here, which is why such
            // values are written with $SEMI$.
            QCOMPARE(f.size(), 6);
            const QString name = f.at(0);
            // The comparison is strict, so it proves the sort order and also that no name occurs
            // twice, even in other capitals. The first setting has no predecessor and is skipped.
            if (!previous.isEmpty())
                QVERIFY2(QString::compare(previous, name, Qt::CaseInsensitive) < 0, qPrintable(name));
            previous = name;
            if (line.contains("$SEMI$")) {
                ++withSemi;
                QVERIFY2(name.startsWith("HTML "), qPrintable(name));
            }
            // User keys have no entry in the built-in table, so the comparisons below cannot apply
            // to them.
            if (f.at(1) == "user keys") {
                ++userKeys;
                QVERIFY(name.startsWith("viewfunc_"));
                continue;
            }
            const gp::BuiltinSetting *b = findBuiltin(name);
            // QVERIFY2 leaves the function when it fails, so b is not null in the lines that
            // follow.
            QVERIFY2(b, qPrintable(name));
            builtinLines.insert(name);
            QCOMPARE(f.at(1), QString(b->category));
            QCOMPARE(f.at(2), QString(b->type));
            QCOMPARE(f.at(5), QString(b->allowed));
            // A setting without a built-in default has an empty field in the file. The brush
            // styles are an exception: the file gives "1" as their default whatever the table
            // holds. The current value, field 3, is not compared, since it may differ on purpose,
            // as with "pixtest delay": 100 in the table, 20 in the file.
            QString expectedDefault = gp::builtinHasDefault(*b) ? QString(b->value) : QString();
            if (name.endsWith("selection brush style"))
                expectedDefault = "1";
            // The field is still in its raw file form here, so the expected text has to be escaped
            // the same way.
            QCOMPARE(f.at(4), expectedDefault.replace(";", "$SEMI$"));
        }
        // The 142 lines are 7 user keys and 135 built-in settings. That is one less than the
        // table's 136, and the last check names the setting left out.
        QCOMPARE(lines.size() - 2, 142);
        QCOMPARE(userKeys, 7);
        QCOMPARE(builtinLines.size(), 135);
        QCOMPARE(withSemi, 5);
        QVERIFY(!builtinLines.contains("scan for ensemble scenarios"));
    }

    // Values after registerDefaults alone, and after the embedded file.
    void valuesBeforeAndAfterEmbedded_data()
    {
        // "builtin" is the value expected after registerDefaults, "embedded" the one after the
        // embedded file has been read on top. Rows with equal texts guard settings that the file
        // must not change.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("builtin");
        QTest::addColumn<QString>("embedded");

        QTest::newRow("pixtest delay") << "pixtest delay" << "100" << "20";
        QTest::newRow("capitals") << "PIXTEST DELAY" << "100" << "20";
        QTest::newRow("panning") << "MousePattern_Panning" << "Left_Ctrl" << "RightButton";
        QTest::newRow("label placement") << "perform label placement" << "proximity" << "proximity";
        QTest::newRow("label msec") << "perform label placement msec" << "3000" << "1500";
        QTest::newRow("zoom factor") << "zoom to element: factor" << "4.0" << "10.0";
        QTest::newRow("smooth zoom steps") << "smooth zoom steps" << "10" << "20";
        QTest::newRow("brush style") << "subnet selection brush style" << "5" << "1";
        QTest::newRow("brush color") << "element selection brush color" << "#D0A9F5" << "#A75FEC";
        QTest::newRow("pen color") << "subnet selection pen color" << "red" << "black";
        QTest::newRow("flow control") << "subnet color flow control" << "yellow" << "#FFFF00";
        // The file has no line for this name, so the value registered from the table has to
        // survive the load.
        QTest::newRow("not in file") << "scan for ensemble scenarios" << "on" << "on";
        // The file holds this value with $SEMI$, so the row also shows that load turns the escapes
        // back into semicolons.
        QTest::newRow("semicolons") << "HTML p" << "font-size: 14px; font-family: courier;"
                                    << "font-size: 14px; font-family: courier;";
        QTest::newRow("empty value") << "prefix for variants" << "" << "";
        QTest::newRow("use comma") << "use comma" << "1" << "1";
        QTest::newRow("BRESK") << "BRESK mode" << "off" << "off";
        // Before the load this name is unknown, and get answers with an empty text; only the
        // file's "user keys" line creates it.
        QTest::newRow("user key") << "viewfunc_Druck" << ""
                                  << "pressure (gauge),0,0.0498953,98.8865,pipe diameter,1,"
                                     "pressure (gauge),1,--- fixed ---,1,";
        QTest::newRow("block formulas") << "block formulas" << "" << "";
        QTest::newRow("block update subnets") << "block update subnets" << "" << "";
        QTest::newRow("subnet label mode") << "subnet label mode" << "" << "";
    }

    void valuesBeforeAndAfterEmbedded()
    {
        QFETCH(QString, name);
        QFETCH(QString, builtin);
        QFETCH(QString, embedded);
        gp::registerDefaults();
        QCOMPARE(gp::get(name), builtin);
        // Two empty arguments select the general settings file. With no file in the user folder of
        // TARVOHOME, that is the embedded one.
        gp::load(QString(), QString());
        QCOMPARE(gp::get(name), embedded);
    }

    void loadEmbeddedDefault()
    {
        LogCapture log;
        gp::load(QString(), QString());
        QCOMPARE(log.texts(QtInfoMsg),
                 QStringList({"Trying to (re)load general settings file :/user/generalsettings.csv ...",
                              "Loaded 142 settings from general settings file."}));
        QVERIFY(log.texts(QtDebugMsg).isEmpty());
        // 136 built-in names plus the 7 user keys of the file. The log counts 142 because it
        // counts lines of the file, and one built-in setting has none.
        QCOMPARE(int(gp::values().size()), 143);
        // Default-value fields of the file replace the registered ones.
        QCOMPARE(column(gp::defaultValues(), "properties to be ignored while checking net"), QString());
        QCOMPARE(column(gp::defaultValues(), "MousePattern_Panning"), QString("Left_Ctrl"));
        QCOMPARE(column(gp::defaultValues(), "element selection brush style"), QString("1"));
        // With no line in the file, the default from the table stays.
        QCOMPARE(column(gp::defaultValues(), "scan for ensemble scenarios"), QString("on"));
        QCOMPARE(column(gp::categories(), "viewfunc_Fluss"), QString("user keys"));
        QCOMPARE(column(gp::types(), "viewfunc_Fluss"), QString());
    }

    void userFolderFileWins()
    {
        QVERIFY(QDir(m_home.path()).mkpath("user"));
        const QString path = m_home.path() + "/user/generalsettings.csv";
        // This single line stands in for the whole embedded file. The checks below show that
        // nothing is merged: "smooth zoom steps" stays at the built-in 10 instead of 20, and no
        // viewfunc_ keys appear.
        QVERIFY(writeFile(path, "pixtest delay;zooming;string;33;;\n"));
        LogCapture log;
        gp::load(QString(), QString());
        // Removed before the first check, because a failing QCOMPARE leaves the function at once.
        // cleanup does not know this file, and later loads would pick it up instead of the
        // embedded one.
        QFile::remove(path);
        QCOMPARE(log.texts(QtInfoMsg).value(0),
                 "Trying to (re)load general settings file " + path + " ...");
        QCOMPARE(gp::get("pixtest delay"), QString("33"));
        QCOMPARE(gp::get("smooth zoom steps"), QString("10")); // built-in, not the embedded file
        QCOMPARE(int(gp::values().size()), 136);
    }

    void explicitFileName()
    {
        QVERIFY(writeFile(m_workspace.path() + "/other.csv", "smooth zoom steps;zooming;string;4;;\n"));
        // Sets a value that is neither built-in nor in the file, so the 100 below can come only
        // from the reset inside load.
        gp::set("pixtest delay", "1");
        gp::load(QString(), m_workspace.path() + "/other.csv");
        QCOMPARE(gp::get("smooth zoom steps"), QString("4"));
        QCOMPARE(gp::get("pixtest delay"), QString("100")); // reset by registerDefaults
    }

    // ---- get and set --------------------------------------------------------

    void getNeverInserts()
    {
        gp::registerDefaults();
        QCOMPARE(gp::get("never stored"), QString());
        QCOMPARE(int(gp::values().size()), 136);
        // The category is not "user keys", so load accepts the line only for a name it already
        // knows. Had the get above inserted the name, the line would be stored and the warning
        // would be missing.
        QVERIFY(writeFile(perUserFile(), "never stored;general;string;1;;\n"));
        LogCapture log;
        gp::load(m_workspace.path(), QString());
        QCOMPARE(gp::get("never stored"), QString());
        QCOMPARE(log.texts(QtDebugMsg),
                 QStringList("tarvoGeneralProps: WARNING skipping unknown property \"never stored\""));
    }

    void setColumns()
    {
        gp::registerDefaults();
        // A value with four empty texts changes only the current value.
        gp::set("PERFORM LABEL PLACEMENT", "always", "", "", "", "");
        // The set above used capitals and this read does not, yet both reach the same entry.
        QCOMPARE(gp::get("perform label placement"), QString("always"));
        QCOMPARE(gp::values().find("perform label placement")->first,
                 QString("perform label placement")); // first spelling kept
        QCOMPARE(column(gp::categories(), "perform label placement"), QString("zooming"));
        QCOMPARE(column(gp::types(), "perform label placement"), QString("list"));
        QCOMPARE(column(gp::defaultValues(), "perform label placement"), QString("proximity"));
        QCOMPARE(column(gp::allowedValues(), "perform label placement"),
                 QString("always,proximity,wait,never"));
        gp::set("perform label placement", "proximity", "", "", "", "");
        QCOMPARE(gp::get("perform label placement"), QString("proximity"));

        // An empty value is stored; a new name gets only the columns given.
        gp::set("pixtest delay", "");
        QCOMPARE(column(gp::values(), "pixtest delay"), QString());
        // The empty category and default create no entries, so those columns report kAbsent, while
        // type and allowed values are stored.
        gp::set("New Name", "v", "", "string", "", "a,b");
        QCOMPARE(column(gp::values(), "new name"), QString("v"));
        QCOMPARE(column(gp::categories(), "new name"), QString(kAbsent));
        QCOMPARE(column(gp::types(), "new name"), QString("string"));
        QCOMPARE(column(gp::defaultValues(), "new name"), QString(kAbsent));
        QCOMPARE(column(gp::allowedValues(), "new name"), QString("a,b"));
    }

    // ---- settings file rules (per-user file of a workspace) ---------------

    void fileLines_data()
    {
        // Each row is loaded as a per-user file over freshly registered defaults. Rows whose line
        // is rejected therefore expect the built-in state: for "pixtest delay" the value 100 and
        // no default or allowed entry.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        // value, category, type, default, allowed; kAbsent for no entry
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<QStringList>("infoLines"); // between "Trying" and "Loaded"
        QTest::addColumn<QStringList>("debugLines");

        const QStringList none;
        // The file's field order is name, category, type, value, default, allowed. The empty last
        // field is stored as an empty text where there was no entry before; set, in contrast,
        // ignores empty texts in these columns.
        QTest::newRow("full line")
            << QByteArray("pixtest delay;zooming;string;55;100;\n") << "pixtest delay"
            << QStringList{"55", "zooming", "string", "100", ""} << 1 << none << none;
        // Spaces, tabs and the "\r" around each field are cut off, while blanks inside the name
        // stay.
        QTest::newRow("trimmed fields, CRLF")
            << QByteArray("  smooth zoom steps \t;  zooming ; string ;  7  ; 9 ;  \r\n")
            << "smooth zoom steps" << QStringList{"7", "zooming", "string", "9", ""} << 1 << none
            << none;
        QTest::newRow("capital name")
            << QByteArray("SMOOTH ZOOM STEPS;zooming;string;8;;\n") << "smooth zoom steps"
            << QStringList{"8", "zooming", "string", "", ""} << 1 << none << none;
        QTest::newRow("empty default replaces")
            << QByteArray("BRESK mode;special;list;on;;on,off\n") << "BRESK mode"
            << QStringList{"on", "special", "list", "", "on,off"} << 1 << none << none;
        QTest::newRow("seven fields")
            << QByteArray("pixtest delay;zooming;string;56;;;extra;more\n") << "pixtest delay"
            << QStringList{"56", "zooming", "string", "", ""} << 1 << none << none;
        // The trailing semicolon yields an empty fifth field, but six are required. The line is
        // reported, not counted, and its 57 is not stored.
        QTest::newRow("five fields")
            << QByteArray("pixtest delay;zooming;string;57;\n") << "pixtest delay"
            << QStringList{"100", "zooming", "string", kAbsent, kAbsent} << 0
            << QStringList("Line contains less than 6 entries! (%FILE:1)") << none;
        // A comment needs the # as its very first character. With a blank before it, the line is
        // treated as data with a single field.
        QTest::newRow("blank before #")
            << QByteArray(" # pixtest delay\n") << "pixtest delay"
            << QStringList{"100", "zooming", "string", kAbsent, kAbsent} << 0
            << QStringList("Line contains less than 6 entries! (%FILE:1)") << none;
        QTest::newRow("comments and empty lines")
            << QByteArray("# pixtest delay;zooming;string;1;;\n\n\r\n#\n") << "pixtest delay"
            << QStringList{"100", "zooming", "string", kAbsent, kAbsent} << 0 << none << none;
        // The line is split at the real semicolons first and the escapes are decoded afterwards,
        // in value, default and allowed values alike; the other order would produce extra fields.
        QTest::newRow("escaped semicolons")
            << QByteArray("HTML p;report;string;a$SEMI$b; c$SEMI$d ;e$SEMI$f$SEMI$\n") << "HTML p"
            << QStringList{"a;b", "report", "string", "c;d", "e;f;"} << 1 << none << none;
        QTest::newRow("escape only exact")
            << QByteArray("HTML p;report;string;a$semi$b;;\n") << "HTML p"
            << QStringList{"a$semi$b", "report", "string", "", ""} << 1 << none << none;
        QTest::newRow("escape not in name")
            << QByteArray("k$SEMI$x;user keys;;v;;\n") << "k$SEMI$x"
            << QStringList{"v", "user keys", "", "", ""} << 1 << none << none;
        QTest::newRow("unknown name")
            << QByteArray("no such setting;general;string;1;;\n") << "no such setting"
            << QStringList{kAbsent, kAbsent, kAbsent, kAbsent, kAbsent} << 0 << none
            << QStringList("tarvoGeneralProps: WARNING skipping unknown property \"no such setting\"");
        // The category is compared with regard to case, so "User keys" does not permit a new name.
        QTest::newRow("User keys capital")
            << QByteArray("my key;User keys;string;1;;\n") << "my key"
            << QStringList{kAbsent, kAbsent, kAbsent, kAbsent, kAbsent} << 0 << none
            << QStringList("tarvoGeneralProps: WARNING skipping unknown property \"my key\"");
        QTest::newRow("user key")
            << QByteArray("my key;user keys;string;v;d;a,b\n") << "my key"
            << QStringList{"v", "user keys", "string", "d", "a,b"} << 1 << none << none;
        QTest::newRow("block formulas user key")
            << QByteArray("block formulas;user keys;;true;;\n") << "block formulas"
            << QStringList{"true", "user keys", "", "", ""} << 1 << none << none;
        // For a name already known, the stored category wins over the one in the file. The value
        // is still taken and the line counted; only a debug message notes the difference.
        QTest::newRow("built-in as user key")
            << QByteArray("use comma;user keys;bool;0;;\n") << "use comma"
            << QStringList{"0", "general", "bool", "", ""} << 1 << none
            << QStringList("tarvoGeneralProps: using new default category \"general\" for \"use comma\"");
        // The first line creates k as a user key. The second then finds a known name, so it is
        // accepted although its category is "general", and the stored category "user keys"
        // remains.
        QTest::newRow("user key then its use")
            << QByteArray("k;user keys;;1;;\nk;general;;2;;\n") << "k"
            << QStringList{"2", "user keys", "", "", ""} << 2 << none
            << QStringList("tarvoGeneralProps: using new default category \"user keys\" for \"k\"");
        // The loaded count is the number of accepted lines, not of different names, hence 2 for
        // one setting.
        QTest::newRow("twice, last wins")
            << QByteArray("pixtest delay;zooming;string;1;;\npixtest delay;zooming;string;2;;\n")
            << "pixtest delay" << QStringList{"2", "zooming", "string", "", ""} << 2 << none << none;
        // Line numbers start at 1 and include accepted lines, so the short lines are 1 and 3. A
        // bad line does not stop the reading of the rest.
        QTest::newRow("short line among good ones")
            << QByteArray("a;b\npixtest delay;zooming;string;3;;\n;;\n") << "pixtest delay"
            << QStringList{"3", "zooming", "string", "", ""} << 1
            << QStringList{"Line contains less than 6 entries! (%FILE:1)",
                           "Line contains less than 6 entries! (%FILE:3)"}
            << none;
    }

    void fileLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(QStringList, columns);
        QFETCH(int, loaded);
        QFETCH(QStringList, infoLines);
        QFETCH(QStringList, debugLines);

        // A load with a directory does not reset the store, so without this call a row would still
        // see the values of the row before.
        gp::registerDefaults();
        QVERIFY(writeFile(perUserFile(), content));
        LogCapture log;
        // When a directory is given, the file name argument has no effect; the "Trying" message
        // checked below names the per-user file.
        gp::load(m_workspace.path(), "ignored.csv");

        QStringList expectedInfo;
        // A short line's message ends with the file and the line.
        for (QString &line : infoLines)
            line.replace(QStringLiteral("%FILE"), perUserFile());
        expectedInfo << "Trying to (re)load general settings file " + perUserFile() + " ..."
                     << infoLines
                     << QString("Loaded %1 settings from general settings file.").arg(loaded);
        QCOMPARE(log.texts(QtInfoMsg), expectedInfo);
        QCOMPARE(log.texts(QtDebugMsg), debugLines);

        // The order must match the "columns" texts of the rows: value, category, type, default,
        // allowed.
        const QStringList actual{column(gp::values(), name), column(gp::categories(), name),
                                 column(gp::types(), name), column(gp::defaultValues(), name),
                                 column(gp::allowedValues(), name)};
        QCOMPARE(actual, columns);
    }

    void perUserOverlayKeepsStore()
    {
        gp::registerDefaults();
        // Both changes are made only in memory. They must outlive the overlay load, which replaces
        // just the names its file mentions.
        gp::set("earlier key", "e", "user keys", "", "", "");
        gp::set("smooth zoom", "0");
        QVERIFY(writeFile(perUserFile(), "pixtest delay;zooming;string;42;;\nlater key;user keys;;l;;\n"));
        gp::load(m_workspace.path(), QString());
        QCOMPARE(gp::get("pixtest delay"), QString("42"));
        QCOMPARE(gp::get("later key"), QString("l"));
        QCOMPARE(gp::get("earlier key"), QString("e"));
        QCOMPARE(gp::get("smooth zoom"), QString("0"));
        QCOMPARE(gp::get("perform label placement"), QString("proximity"));

        // A second opening without a per-user file keeps everything.
        QFile::remove(perUserFile());
        gp::load(m_workspace.path(), QString());
        QCOMPARE(gp::get("later key"), QString("l"));
        QCOMPARE(gp::get("pixtest delay"), QString("42"));

        // Only a load without a directory starts afresh.
        gp::load(QString(), QString());
        QCOMPARE(gp::get("later key"), QString());
        QCOMPARE(gp::get("earlier key"), QString());
        // 20 is the embedded file's value, so neither the overlay's 42 nor the built-in 100 is
        // left.
        QCOMPARE(gp::get("pixtest delay"), QString("20"));
    }

    void missingOrUnreadableFile()
    {
        gp::load(QString(), QString());
        // 77 differs from both the built-in 100 and the embedded 20, so any hidden reset or reload
        // would show up in the comparisons below.
        gp::set("pixtest delay", "77");
        // These are copies, not references, so they keep the old state while load works on the
        // store.
        const gp::Column before = gp::values();
        const gp::Column beforeDefaults = gp::defaultValues();

        {
            LogCapture log;
            gp::load(m_workspace.path(), QString());
            QCOMPARE(log.texts(QtInfoMsg),
                     QStringList({"Trying to (re)load general settings file " + perUserFile() + " ...",
                                  "General settings file " + perUserFile() + " not found!"}));
        }
        QVERIFY(gp::values() == before);
        QVERIFY(gp::defaultValues() == beforeDefaults);

        // A directory under the file's name exists but cannot be read as a file.
        QVERIFY(QDir(m_workspace.path()).mkdir("generalsettings_anna.csv"));
        {
            LogCapture log;
            gp::load(m_workspace.path(), QString());
            // value(1) gives an empty text when there is no second message, so a missing message
            // fails the comparison instead of reading past the end of the list.
            QCOMPARE(log.texts(QtInfoMsg).value(1),
                     "General settings file " + perUserFile() + " is a directory, not a file!");
            QCOMPARE(log.texts(QtInfoMsg).size(), 2);
        }
        // cleanup removes a file, not a directory, so the directory is taken away here; otherwise
        // it would block the per-user file's name.
        QVERIFY(QDir(m_workspace.path()).rmdir("generalsettings_anna.csv"));
        QVERIFY(gp::values() == before);

        // Without a directory a missing file leaves the built-in values.
        {
            LogCapture log;
            gp::load(QString(), m_workspace.path() + "/missing.csv");
            QCOMPARE(log.texts(QtInfoMsg).value(1),
                     "General settings file " + m_workspace.path() + "/missing.csv not found!");
        }
        // The reset happens although the file is missing: 77 is gone and so are the user keys. The
        // embedded file is not used as a substitute, since that would give 20 and 143 entries.
        QCOMPARE(gp::get("pixtest delay"), QString("100"));
        QCOMPARE(int(gp::values().size()), 136);
    }
};

// QTEST_MAIN supplies main and runs the private slots. The .moc include after it is needed because
// the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(tst_generalprops)
#include "tst_generalprops.moc"
