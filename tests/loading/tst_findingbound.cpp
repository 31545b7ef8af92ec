// The bound on the log lines of the readers' findings: of each kind of
// finding in one file the first FindingBound::perKind are logged, then one
// line tells how many more there were; the counts kept for the warning after
// the opening stay exact.  Every kind, in both file forms, at and past the
// bound.

#include "logcapture.h"
#include "model/netdata.h"
#include "testfiles.h"
#include "services/findingbound.h"
#include "loading/tarvoreader.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// Makes the line of the i-th finding.
using LineMaker = std::function<QByteArray(int)>;

struct Case
{
    bool json = false;
    QString file;        // "geom" or "res": the file that holds the findings
    LineMaker line;      // one finding
    QString marker;      // what each logged line of the finding holds
    QString kindText;    // what the closing line says of the kind
    QString counted;     // "lines", "replaced", "twoNames" or "" (not counted)
};

QByteArray num(int i)
{
    return QByteArray::number(i);
}

} // namespace

Q_DECLARE_METATYPE(LineMaker)

class TestFindingBound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void boundPerKindAndFile_data();
    void boundPerKindAndFile();
    void kindsAndFilesAreBoundApart();
};

void TestFindingBound::initTestCase()
{
    // The readers decode in the locale's encoding.
    QCOMPARE(qgetenv("LC_ALL"), QByteArray("C.UTF-8"));
}

void TestFindingBound::boundPerKindAndFile_data()
{
    QTest::addColumn<bool>("json");
    QTest::addColumn<QString>("file");
    QTest::addColumn<LineMaker>("line");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("kindText");
    QTest::addColumn<QString>("counted");
    QTest::addColumn<int>("past"); // findings past the bound

    const QList<QPair<const char *, Case>> cases = {
        {"text topology, line without element",
         {false, "geom", [](int i) { return "word" + num(i) + "\n"; },
          "ERROR: Line holds no element! Line will be ignored: ",
          "ERROR: Line holds no element! Line will be ignored", "lines"}},
        {"text topology, unknown type",
         {false, "geom", [](int i) { return "zz, name=Z" + num(i) + "\n"; }, "ERROR: Type zz of element",
          "ERROR: Type of element not known! Element will be ignored", "lines"}},
        {"text topology, replaced element",
         {false, "geom", [](int i) { return "n, name=A, x=" + num(i) + ", y=0\n"; },
          "Overwriting existing element", "Overwriting existing element", "replaced"}},
        {"text topology, two names",
         {false, "geom", [](int i) { return "n, name=X" + num(i) + ", name=Y" + num(i) + ", x=0, y=0\n"; },
          "Line names its element twice", "Line names its element twice: the last name holds", "twoNames"}},
        {"text topology, undecodable line",
         {false, "geom", [](int i) { return "n, name=B\xff" + num(i) + ", x=0, y=0\n"; },
          "ERROR: Line is not valid UTF-8! Line will be ignored",
          "ERROR: Line does not decode! Line will be ignored", "lines"}},
        {"text results, line without name=",
         {false, "res", [](int i) { return "foo=" + num(i) + ", p=1\n"; }, "line does not begin with name=",
          "line does not begin with name=..., ignored", "lines"}},
        {"text results, absent element",
         {false, "res", [](int i) { return "name=Absent_" + num(i) + ", p=1\n"; }, "name not found, is no valid",
          "name not found, is no valid node or element", "lines"}},
        {"JSON topology, invalid line",
         {true, "geom", [](int i) { return ",\"X" + num(i) + "\": {\"obj_type\": \"n\", oops}\n"; },
          "Problem with JSON at", "Problem with JSON",
          "lines"}},
        {"JSON topology, line without properties",
         {true, "geom", [](int i) { return ",\"X" + num(i) + "\": {}\n"; }, "JSON line without",
          "JSON line without element or properties skipped", ""}},
        {"JSON topology, unknown type",
         {true, "geom", [](int i) { return ",\"Z" + num(i) + "\": {\"obj_type\": \"zz\"}\n"; },
          "ERROR: Type zz of element", "ERROR: Type of element not known! Element will be ignored", "lines"}},
        {"JSON topology, replaced element",
         {true, "geom", [](int i) { return ",\"A\": {\"obj_type\": \"n\", \"x\": " + num(i) + ", \"y\": 0}\n"; },
          "Overwriting existing element", "Overwriting existing element", "replaced"}},
        {"JSON results, absent element",
         {true, "res", [](int i) { return ",\"Absent_" + num(i) + "\": {\"p\": 1}\n"; },
          "name not found, is no valid", "name not found, is no valid node or element", "lines"}},
        {"JSON results, invalid line",
         {true, "res", [](int i) { return ",\"A\": {\"p\": " + num(i) + "x}\n"; }, "Problem with JSON at",
          "Problem with JSON", "lines"}},
    };
    for (const auto &c : cases) {
        for (const int past : {0, 7}) {
            QTest::addRow("%s, %s", c.first, past ? "past the bound" : "at the bound")
                << c.second.json << c.second.file << c.second.line << c.second.marker << c.second.kindText
                << c.second.counted << past;
        }
    }
}

void TestFindingBound::boundPerKindAndFile()
{
    QFETCH(bool, json);
    QFETCH(QString, file);
    QFETCH(LineMaker, line);
    QFETCH(QString, marker);
    QFETCH(QString, kindText);
    QFETCH(QString, counted);
    QFETCH(int, past);

    const int findings = int(FindingBound::perKind) + past;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A node A; a name with a valid multi-byte character makes the topology
    // UTF-8, so that a line with a stray byte is refused, not read as Latin-1.
    QByteArray geom = json ? "{\n\"A\": {\"obj_type\": \"n\", \"x\": 0, \"y\": 0}\n,\"\xc3\x84\": {\"obj_type\": \"n\"}\n"
                           : "n, name=A, x=0, y=0\nn, name=\xc3\x84\n";
    QByteArray res = json ? "{\n\"A\": {\"p\": 1}\n" : "name=A, p=1\n";
    QByteArray &target = file == QLatin1String("geom") ? geom : res;
    const int firstLine = target.count('\n') + 1; // file line of the first finding
    for (int i = 0; i < findings; ++i)
        target += line(i);
    if (json) {
        geom += "}\n";
        res += "}\n";
    }
    const QString ext = json ? QStringLiteral(".jsn") : QString();
    const QString geomPath = dir.filePath(QStringLiteral("c.geom"));
    const QString scenPath = dir.filePath(QStringLiteral("s.scen"));
    QVERIFY(writeFile(geomPath + ext, geom));
    QVERIFY(writeFile(scenPath + ext, json ? "{\n\"A\": {\"pset\": 60}\n}\n" : "name=A, pset=60\n"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("s.res")) + ext, res));
    const QString findingsFile = (file == QLatin1String("geom") ? geomPath : dir.filePath(QStringLiteral("s.res"))) + ext;

    NetData model;
    LogCapture log;
    TarvoReader reader(&model, nullptr, nullptr, true, false, json);
    QCOMPARE(reader.readTopoAndScen(geomPath, scenPath, QString()), 1);

    // The first perKind findings are logged, in file order; the rest are not.
    QStringList logged;
    for (const LogCapture::Line &l : log.lines)
        if (l.text.contains(marker) && !l.text.startsWith(QLatin1String("... and ")))
            logged << l.text;
    QCOMPARE(logged.size(), int(FindingBound::perKind));
    const auto place = [&](int i) { return QStringLiteral("%1:%2)").arg(findingsFile).arg(firstLine + i); };
    QVERIFY2(logged.first().endsWith(place(0)), qPrintable(logged.first()));
    QVERIFY2(logged.last().endsWith(place(int(FindingBound::perKind) - 1)), qPrintable(logged.last()));
    // A missing type's warning of the model is bound with its line.
    QVERIFY(log.count(QtWarningMsg, QStringLiteral("NetData::addElement failed")) <= int(FindingBound::perKind));

    // One line for the rest, naming the file and the kind.
    QStringList closing;
    for (const LogCapture::Line &l : log.lines)
        if (l.text.contains(QStringLiteral("more such lines in")))
            closing << l.text;
    if (past == 0) {
        QCOMPARE(closing, QStringList());
    } else {
        QCOMPARE(closing, QStringList(QStringLiteral("... and %1 more such lines in %2: %3")
                                          .arg(past)
                                          .arg(findingsFile, kindText)));
    }

    // The counts of the warning after the opening are exact.
    const TarvoReader::UnusableLines *notes = nullptr;
    for (const TarvoReader::UnusableLines &u : reader.unusableLines())
        if (u.file == findingsFile)
            notes = &u;
    if (counted.isEmpty()) {
        QVERIFY(!notes || (notes->lines == 0 && notes->replaced == 0));
    } else {
        QVERIFY(notes);
        const qint64 n = counted == QLatin1String("lines") ? notes->lines
                         : counted == QLatin1String("replaced") ? notes->replaced
                                                                 : notes->twoNames;
        QCOMPARE(n, qint64(findings));
    }
    // Replacements past the bound still replace: the last line holds.
    if (counted == QLatin1String("replaced"))
        QCOMPARE(model.nodes.at(QStringLiteral("A")).value(QStringLiteral("x")), QString::number(findings - 1));
}

// Each kind and each file has a bound of its own: a topology full of unknown
// types and of replacements, and a result file full of absent names, log
// the first perKind of each.
void TestFindingBound::kindsAndFilesAreBoundApart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const int findings = int(FindingBound::perKind) + 3;
    QByteArray geom = "n, name=A, x=0, y=0\n";
    QByteArray res;
    for (int i = 0; i < findings; ++i) {
        geom += "zz, name=Z" + num(i) + "\nn, name=A, x=" + num(i) + ", y=0\n";
        res += "name=Absent_" + num(i) + ", p=1\n";
    }
    QVERIFY(writeFile(dir.filePath(QStringLiteral("c.geom")), geom));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("s.scen")), res));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("s.res")), res));

    NetData model;
    LogCapture log;
    TarvoReader reader(&model, nullptr);
    QCOMPARE(reader.readTopoAndScen(dir.filePath(QStringLiteral("c.geom")), dir.filePath(QStringLiteral("s.scen")),
                                    QString()),
             1);
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("ERROR: Type zz of element")), int(FindingBound::perKind));
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("Overwriting existing element \"A\"")),
             int(FindingBound::perKind));
    for (const char *name : {"s.scen", "s.res"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("name not found, is no valid node or element: Absent_0 (")
                                           + path + QLatin1Char(':')),
                 1);
        QCOMPARE(log.count(QtDebugMsg, QStringLiteral("... and 3 more such lines in ") + path), 1);
    }
    QCOMPARE(log.count(QtInfoMsg, QStringLiteral("more such lines in ")), 1);    // the unknown types
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("more such lines in ")), 1); // the replacements
}

QTEST_GUILESS_MAIN(TestFindingBound)
#include "tst_findingbound.moc"
