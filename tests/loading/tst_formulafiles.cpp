// Formula and constraint files: the records, keys and order keys a line
// gives, the lines that stop the reading, the renaming of template
// expressions to the names of a sub-network instance, and the entity
// convention for element names.

#include "loading/formulas.h"
#include "logcapture.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// One record as "key => category|element|property|expression|orderKey|arg1|arg2".
QStringList dump(const FormulaMap &map)
{
    // The entries come in the order of the map's keys, not in that of the lines, so expected lists
    // must be written in key order.
    QStringList out;
    for (const auto &entry : map) {
        const FormulaRecord &r = entry.second;
        // Empty fields leave neighbouring bars, such as the "||" at the end of a formula record.
        // Bars inside element names are not escaped: results|S1|K7|p means the element S1|K7 and
        // the property p.
        out << entry.first + QStringLiteral(" => ")
                   + QStringList{r.category, r.elementName, r.propertyName, r.expression,
                                 r.orderKey, r.constraintArg1, r.constraintArg2}
                         .join(QLatin1Char('|'));
    }
    return out;
}

// A message fragment as the log shows it (information lines are logged
// quoted, with escaped line ends).
QString logged(const QString &fragment)
{
    QString out;
    {
        // The inner block ends the life of the stream, so that its output is complete in the
        // string before it is used.
        QDebug d(&out);
        // Without nospace() a blank could follow the closing quote, and cutting one character from
        // each end would leave that quote in place.
        d.nospace() << fragment;
    }
    return out.mid(1, out.size() - 2);
}

} // namespace

// The tests work from the inside out: text given in memory, then renaming and encoding, then a
// file on disk, and finally the lookup. They share no state; each function builds its own map.
class TestFormulaFiles : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void templateRenaming_data();
    void templateRenaming();
    void entities_data();
    void entities();
    void readFile();
    void findFormula();
};

// Formula keys have the form property@element. The first row shows the categories: geometry,
// scenario, extra and constraints are kept, anything else becomes results, also "Geometry",
// because the letter case counts. The order key is "a", the ten-digit number of the record and the
// key.
void TestFormulaFiles::parse_data()
{
    // Selects the kind of file. Formula lines need four fields and get an order key. Constraint
    // lines need six, get keys with a running number in front, such as "c0,p@K7", leave the order
    // key empty and fill the two arguments.
    QTest::addColumn<bool>("constraintMode");
    QTest::addColumn<QByteArray>("text");
    // 0 when the whole text was read, 2 when a line stopped the reading; 1 stands for a missing
    // file, see readFile().
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QString>("message"); // fragment of the stop message, empty: none

    // --- formula mode ----------------------------------------------------
    QTest::newRow("categories")
        << false
        << QByteArray("geometry;K1;x;5\nGeometry;K2;x;5\nscenario;K3;x;1\nextra;K4;x;1\n"
                      "constraints;K5;x;1\nanything;K6;x;1\n")
        << 0
        << QStringList{"x@K1 => geometry|K1|x|5|a0000000000,x@K1||",
                       "x@K2 => results|K2|x|5|a0000000001,x@K2||",
                       "x@K3 => scenario|K3|x|1|a0000000002,x@K3||",
                       "x@K4 => extra|K4|x|1|a0000000003,x@K4||",
                       "x@K5 => constraints|K5|x|1|a0000000004,x@K5||",
                       "x@K6 => results|K6|x|1|a0000000005,x@K6||"}
        << QString();
    // The header, comments and empty lines take no number, so K7 gets 0. The element name loses
    // its blanks, but the property keeps them and the key becomes " p@K7". Fields after the fourth
    // are dropped, and the last line needs no line end.
    QTest::newRow("skipped lines, trimmed name, untrimmed key and expression")
        << false
        << QByteArray("category;element;property;expression\n"
                      "#category;element;property;expression\n"
                      "\n"
                      "# a comment;K1;p;1\n"
                      "results;  K7 ; p; q@K8 + 1 ;extra;fields\r\n"
                      "results;K8;q;2")
        << 0
        << QStringList{" p@K7 => results|K7| p| q@K8 + 1 |a0000000000, p@K7||",
                       "q@K8 => results|K8|q|2|a0000000001,q@K8||"}
        << QString();
    // "k7;P" is the same key as "K7;p", since letter case does not matter. The second record is
    // dropped but uses up number 1, so K8 gets number 2.
    QTest::newRow("first record of a key wins, yet the line counts")
        << false << QByteArray("results;K7;p;1\nresults;k7;P;2\nresults;K8;p;3\n") << 0
        << QStringList{"p@K7 => results|K7|p|1|a0000000000,p@K7||",
                       "p@K8 => results|K8|p|3|a0000000002,p@K8||"}
        << QString();
    // The record before the faulty line stays in the map, and the line after it is not read any
    // more.
    QTest::newRow("three fields stop the reading")
        << false << QByteArray("results;K1;p;1\nresults;K2;p\nresults;K3;p;3\n") << 2
        << QStringList{"p@K1 => results|K1|p|1|a0000000000,p@K1||"}
        << QStringLiteral("### Format of line in formulas file\nmem.formulas\n"
                          "not correct (<4 entries)! Stopped!\n\nLine was: results;K2;p (mem.formulas:2)");
    QTest::newRow("the stop names the line in the file, comments and empty lines counted")
        << false << QByteArray("# note\n\ncategory;element;property;expression\nresults;K1;p;1\nresults;K2\n") << 2
        << QStringList{"p@K1 => results|K1|p|1|a0000000000,p@K1||"}
        << QStringLiteral("Line was: results;K2 (mem.formulas:5)");
    // A comment must have its # in the first column. With a blank in front the line counts as a
    // record with one field and stops the reading.
    QTest::newRow("blank before # is no comment")
        << false << QByteArray(" #word\nresults;K3;p;3\n") << 2 << QStringList()
        << QStringLiteral("(<4 entries)! Stopped!\n\nLine was:  #word (mem.formulas:1)");
    // The name consists of blanks and is empty after trimming, so the line is refused although it
    // has all four fields.
    QTest::newRow("empty element name")
        << false << QByteArray("results;K1;p;1\nresults;  ;p;1\n") << 2
        << QStringList{"p@K1 => results|K1|p|1|a0000000000,p@K1||"}
        << QStringLiteral("### Empty element name in constraints file\nmem.formulas\n! Stopped!"
                          "\n\nLine was: results;  ;p;1 (mem.formulas:2)");

    // --- constraint mode -------------------------------------------------
    QTest::newRow("constraint records and comments")
        << true
        << QByteArray("#category;element;property;expression;min;max\n"
                      "#constraints;K7;p;1;2;3\n"
                      "#word\n"
                      "constraints; K8 ;q;q@K8>1;a;b;ignored\n")
        << 0
        << QStringList{"c0,p@K7 => #constraints|K7|p|1||2|3",
                       "c1,q@K8 => constraints|K8|q|q@K8>1||a|b"}
        << QString();
    // A wrong category stops the reading in constraint mode, whereas formula mode turns unknown
    // categories into results. The accepted names are constraints and #constraints, the latter
    // being stored as a record and not skipped as a comment.
    QTest::newRow("constraint category other than constraints")
        << true << QByteArray("constraints;K1;p;1;2;3\nlimits;K7;p;1;2;3\n") << 2
        << QStringList{"c0,p@K1 => constraints|K1|p|1||2|3"}
        << QStringLiteral("### Format of line in constraints file mem.formulas not correct "
                          "(first entry: constraints w/o trailing #)! Stopped! (mem.formulas:2)");
    // Five fields would be enough for a formula but not for a constraint, which needs both
    // arguments, even if they are empty.
    QTest::newRow("constraint line with five fields")
        << true << QByteArray("constraints;K7;p;1;2\n") << 2 << QStringList()
        << QStringLiteral("### Format of line in constraints file\nmem.formulas\n"
                          "not correct (<6 entries)! Stopped!\n\nLine was: constraints;K7;p;1;2 (mem.formulas:1)");
    QTest::newRow("constraint category in other letter case")
        << true << QByteArray("Constraints;K7;p;1;2;3\n") << 2 << QStringList()
        << QStringLiteral("(first entry: constraints w/o trailing #)");
}

void TestFormulaFiles::parse()
{
    QFETCH(bool, constraintMode);
    QFETCH(QByteArray, text);
    QFETCH(int, result);
    QFETCH(QStringList, records);
    QFETCH(QString, message);

    // Installed before the parsing, so that messages logged while reading are caught.
    LogCapture log;
    FormulaMap map;
    // Empty replacement texts and no name map mean an ordinary file: names stay as written, and
    // formula records get order keys.
    QCOMPARE(Formulas::parseFormulas(constraintMode, &map, QStringLiteral("mem.formulas"), text,
                                     QString(), QString(), nullptr),
             result);
    // Compared after a stop as well, which fixes that the records read so far are kept.
    QCOMPARE(dump(map), records);

    const QStringList infos = log.texts(QtInfoMsg);
    if (message.isEmpty()) {
        QVERIFY2(infos.isEmpty(), qPrintable(infos.join(QLatin1Char('\n'))));
    } else {
        // A stop gives exactly one message, because reading ends at the first faulty line.
        QCOMPARE(infos.size(), 1);
        // The log holds the quoted form with escaped line ends, so the expected fragment has to go
        // through logged() first.
        QVERIFY2(infos.first().contains(logged(message)), qPrintable(infos.first()));
    }
}

// The template's own name becomes the name of the instance, and its other elements get the
// instance prefix. Both texts carry the bar at their end: with "T|" and "S1|", the element T
// becomes S1 and K7 becomes S1|K7. Records of a template have no order key.
void TestFormulaFiles::templateRenaming_data()
{
    QTest::addColumn<bool>("constraintMode");
    QTest::addColumn<QString>("toReplace");
    QTest::addColumn<QString>("replacing");
    QTest::addColumn<QStringList>("nameMap"); // old=new pairs
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("records");

    QTest::newRow("template name and element names")
        << false << "T|" << "S1|" << QStringList()
        << QByteArray("results;T;q;p@K7+q@T\nresults;K7;p;1\nresults;t;r;1\n")
        << QStringList{"p@S1|K7 => results|S1|K7|p|1|||", "q@S1 => results|S1|q|p@S1|K7+q@S1|||",
                       "r@S1 => results|S1|r|1|||"};
    // SUB2 begins with the template name but is another element. It has to become S1|SUB2, not
    // S12, both as a name and inside expressions.
    QTest::newRow("element named like the template plus more")
        << false << "SUB|" << "S1|" << QStringList()
        << QByteArray("results;SUB2;q;q@SUB2+p@SUB\nresults;SUB;r;p@SUB2*x@SUB\n")
        << QStringList{"q@S1|SUB2 => results|S1|SUB2|q|q@S1|SUB2+p@S1|||",
                       "r@S1 => results|S1|r|p@S1|SUB2*x@S1|||"};
    // The template name has to be recognised whatever follows it. In x@SUB|K the name is already a
    // full path, so its first part is exchanged and no second prefix is added.
    QTest::newRow("template reference before a blank, a bar, && and at the end")
        << false << "SUB|" << "S1|" << QStringList()
        << QByteArray("results;K;q;q@SUB + 1\nresults;K;r;x@SUB|K&&y@SUB\n")
        << QStringList{"q@S1|K => results|S1|K|q|q@S1 + 1|||",
                       "r@S1|K => results|S1|K|r|x@S1|K&&y@S1|||"};
    // The dot in the prefix is an operator character. The element name and the key keep it plain,
    // while references inside the expression carry &#46;, otherwise the name would fall apart when
    // evaluated.
    QTest::newRow("encoded instance prefix")
        << false << "SUB|" << "A.1|" << QStringList()
        << QByteArray("results;K7;p;p@K7+q@SUB\n")
        << QStringList{"p@A.1|K7 => results|A.1|K7|p|p@A&#46;1|K7+q@A&#46;1|||"};
    // The map is keyed by the full name in the instance: pin1 is found as S1|pin1 and gives N5.
    // pin10 must not match pin1, PIN1 must, and the dot of N.6 is encoded on insertion. The last
    // pair maps a name to itself with an encoded bar, which ends up as a plain bar.
    QTest::newRow("pins of the name map")
        << false << "SUB|" << "S1|"
        << QStringList{"S1|pin1=N5", "S1|pin2=N.6", "S1|same=S1&#124;same"}
        << QByteArray("results;K;p;p@pin1*2+p@pin10+p@PIN1\n"
                      "results;K;q;\"p@pin2\"+p@pin1\n"
                      "results;K;r;p@same\n")
        << QStringList{"p@S1|K => results|S1|K|p|p@N5*2+p@S1|pin10+p@N5|||",
                       "q@S1|K => results|S1|K|q|\"p@N&#46;6\"+p@N5|||",
                       "r@S1|K => results|S1|K|r|p@S1|same|||"};
    QTest::newRow("pin names with regular expression characters")
        << false << "SUB|" << "S1|" << QStringList{"S1|a[1]=N7", "S1|b(2)=N$1\\"}
        << QByteArray("results;K;p;p@a[1]+p@a1+p@b(2)+p@b2\n")
        << QStringList{"p@S1|K => results|S1|K|p|p@N7+p@S1|a1+p@N$1\\+p@S1|b2|||"};
    // Constraint keys carry the renamed element after their running number. The second line ends
    // in two empty fields, which still count towards the six.
    QTest::newRow("constraints of a template")
        << true << "SUB|" << "S1|" << QStringList()
        << QByteArray("constraints;SUB;p;p@K7<p@SUB;1;2\nconstraints;K7;p;1;;\n")
        << QStringList{"c0,p@S1 => constraints|S1|p|p@S1|K7<p@S1||1|2",
                       "c1,p@S1|K7 => constraints|S1|K7|p|1|||"};
}

void TestFormulaFiles::templateRenaming()
{
    QFETCH(bool, constraintMode);
    QFETCH(QString, toReplace);
    QFETCH(QString, replacing);
    QFETCH(QStringList, nameMap);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, records);

    FormulaNameMap names;
    // Each pair is split at its first equals sign; whatever follows belongs to the new name.
    for (const QString &pair : nameMap)
        names.emplace(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));

    LogCapture log;
    FormulaMap map;
    // Rows without pairs pass a null pointer, so renaming must also work with no name map at all.
    QCOMPARE(Formulas::parseFormulas(constraintMode, &map, QStringLiteral("tpl.formulas"), text,
                                     toReplace, replacing, nameMap.isEmpty() ? nullptr : &names),
             0);
    QCOMPARE(dump(map), records);
    // Renaming must succeed silently; an information line would mean a refused line.
    QVERIFY(log.texts(QtInfoMsg).isEmpty());
}

void TestFormulaFiles::entities_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<QString>("decoded");

    // Encoding leaves the bar alone, because it separates the parts of an element name.
    QTest::newRow("dot and bar") << "A.1|B" << "A&#46;1|B" << "A.1|B";
    QTest::newRow("all operators") << "<>*+-./" << "&lt;&gt;&#42;&#43;&#45;&#46;&#47;"
                                   << "<>*+-./";
    QTest::newRow("no operator") << "K7_a" << "K7_a" << "K7_a";
}

void TestFormulaFiles::entities()
{
    QFETCH(QString, plain);
    QFETCH(QString, encoded);
    QFETCH(QString, decoded);

    QString text = plain;
    Formulas::encodeOperators(text);
    QCOMPARE(text, encoded);
    // Decoding works on the text just encoded, in place, so the row also proves that the round
    // trip returns the plain name.
    Formulas::decodeOperators(text);
    QCOMPARE(text, decoded);

    // Decoding also resolves &#124;, although encoding leaves bars as they are. Names that reach
    // it with an encoded bar, as in prepared expressions, come back readable.
    QString withBar = QStringLiteral("A&#46;1&#124;B");
    Formulas::decodeOperators(withBar);
    QCOMPARE(withBar, QStringLiteral("A.1|B"));
}

void TestFormulaFiles::readFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // A missing file: console line, result 1, map unchanged.
    {
        // The block ends this capture before the second one below starts, so the two sets of
        // messages stay apart.
        LogCapture log;
        FormulaMap map;
        // An entry put in beforehand shows that a missing file neither clears the map nor adds to
        // it.
        map.emplace(QStringLiteral("x@K"), FormulaRecord());
        const QString missing = dir.path() + QStringLiteral("/none.formulas");
        QCOMPARE(Formulas::readFormulasFile(false, &map, missing, QString(), QString(), nullptr), 1);
        QCOMPARE(map.size(), size_t(1));
        // This message goes to the console, unlike the stop messages, which are information lines
        // of the log.
        QCOMPARE(log.consoleCount(QStringLiteral("### File containing formulas ") + missing
                                  + QStringLiteral(" not found!")),
                 1);
    }

    // An existing file with Windows line ends; messages name its path.
    const QString path = dir.path() + QStringLiteral("/workspace.formulas");
    // The carriage returns must not end up in the expressions: the records below end in "*2" and
    // "3". The third line has two fields and causes the result 2.
    QVERIFY(writeFile(path, "scenario;K1;p;q@K2*2\r\nresults;K2;q;3\r\nresults;K3\r\n"));
    LogCapture log;
    FormulaMap map;
    QCOMPARE(Formulas::readFormulasFile(false, &map, path, QString(), QString(), nullptr), 2);
    QCOMPARE(dump(map), (QStringList{"p@K1 => scenario|K1|p|q@K2*2|a0000000000,p@K1||",
                                     "q@K2 => results|K2|q|3|a0000000001,q@K2||"}));
    const QStringList infos = log.texts(QtInfoMsg);
    QCOMPARE(infos.size(), 1);
    // The message has to contain the path as it was passed in, so that the user can find the file.
    QVERIFY2(infos.first().contains(logged(path + QStringLiteral("\nnot correct (<4 entries)"))),
             qPrintable(infos.first()));
}

void TestFormulaFiles::findFormula()
{
    // The lookup works on the two maps alone, so no network is needed.
    Formulas formulas(nullptr);
    FormulaRecord fromFile;
    fromFile.expression = QStringLiteral("file");
    FormulaRecord fromTemplate;
    fromTemplate.expression = QStringLiteral("template");
    formulas.fileFormulas.emplace(QStringLiteral("p@K1"), fromFile);
    formulas.fileFormulas.emplace(QStringLiteral("q@K1"), fromFile);
    // Same key as p@K1 but in other letter case, so the two maps compete for it.
    formulas.templateFormulas.emplace(QStringLiteral("P@k1"), fromTemplate);

    QVERIFY(formulas.findFormula(QStringLiteral("p@K1")));
    // The template's formula wins over the one from the file, whatever the letter case of the
    // stored key.
    QCOMPARE(formulas.findFormula(QStringLiteral("p@K1"))->expression, QStringLiteral("template"));
    // q@K1 exists in the file map alone, so the lookup falls back to it.
    QCOMPARE(formulas.findFormula(QStringLiteral("Q@k1"))->expression, QStringLiteral("file"));
    // An unknown key gives a null pointer, so callers have to test the result before they use it.
    QVERIFY(!formulas.findFormula(QStringLiteral("r@K1")));
}

QTEST_GUILESS_MAIN(TestFormulaFiles)
#include "tst_formulafiles.moc"
