// Solver parameters ("solverconfig.jsn") and the soil-temperature table
// ("tsoil_tamb.txt", built in or from the user folder).

#include "logcapture.h"
#include "services/tarvoenv.h"
#include "loading/tarvogasparams.h"
#include "services/fileaccess.h"
#include "testfiles.h"
#include "unreadablekinds.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const char *const faultText = "tsoil_tamb.txt contains at least one invalid line! Data not used!";

QList<double> numbers(const QString &text)
{
    QList<double> out;
    for (const QString &t : text.split(' ', Qt::SkipEmptyParts))
        out << t.toDouble();
    return out;
}

} // namespace

class TestGasParams : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaults();
    void builtinSoilTable();
    void soilTable_data();
    void soilTable();
    void soilTableNotReadable_data();
    void soilTableNotReadable();
    void solverConfig_data();
    void solverConfig();
    void solverConfigNotJson_data();
    void solverConfigNotJson();
    void solverConfigMissing();

private:
    QTemporaryDir m_home;
    QString userTsoil() const { return m_home.path() + "/user/tsoil_tamb.txt"; }
    void removeUserTsoil()
    {
        QFile::setPermissions(userTsoil(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(userTsoil());
    }
};

void TestGasParams::initTestCase()
{
    // Before the first user-file lookup of the process, which fixes the home.
    qputenv("TARVOHOME", m_home.path().toUtf8());
    QVERIFY(QDir().mkpath(m_home.path() + "/user"));
    QCOMPARE(userDir(), m_home.path() + "/user");
}

void TestGasParams::defaults()
{
    removeUserTsoil();
    const auto check = [](const TarvoGasParams &g) {
        QCOMPARE(g.ntype_gasLaw, 1);
        QCOMPARE(g.ntype_gasLaw_names, (QStringList{"aga", "dc92", "papay", "", ""}));
        QCOMPARE(g.ntype_temperature_names, (QStringList{"off", "auto", "fast", "exact"}));
        QCOMPARE(g.legacyLine23_names, (QStringList{"qust", "isoeuler"}));
        QVERIFY(!g.ntype_transient && g.ntype_steady);
        QCOMPARE(g.timeIntegration_end, 3600.0);
        QCOMPARE(g.REG_PAR_stalled_tol, 1e-10);
        QCOMPARE(g.REG_PAR_eps2, 1e-6);
        QCOMPARE(g.tsoil, 283.15);
        QCOMPARE(g.tamb, 285.15);
        QCOMPARE(g.legacyLine16, QString("<none>"));
        QCOMPARE(g.legacyLine27, 15);
        QCOMPARE(g.solveType, QString("Solve: auto ignore"));
        QCOMPARE(g.delta_flap, 0.01);
        QVERIFY(g.source.empty() && g.comment.empty());
    };
    TarvoGasParams g;
    check(g);
    if (QTest::currentTestFailed())
        return;

    // A record filled by a reading returns to the same values.
    g.ntype_gasLaw = 3;
    g.ntype_gasLaw_names.clear();
    g.ntype_transient = true;
    g.tamb = 0;
    g.legacyLine16 = QStringLiteral("line16");
    g.solveType.clear();
    g.source[QStringLiteral("tsoil")] = QStringLiteral("station");
    g.setDefaults();
    check(g);
}

void TestGasParams::builtinSoilTable()
{
    removeUserTsoil();
    LogCapture log;
    SoilTempTable t;
    QCOMPARE(t.coefficients, (QList<double>{6.0, 0.254, 0.0118, 0.0003}));
    QCOMPARE(t.ambientTemps, (QList<double>{-14.0, 0.0, 10.0, 20.0}));
    QCOMPARE(t.soilTemps, (QList<double>{4.0, 6.0, 10.0, 18.0}));
    QCOMPARE(log.count(QtInfoMsg, faultText), 0);
    // The polynomial reproduces the table.
    for (int i = 0; i < t.ambientTemps.size(); ++i) {
        double v = 0, x = 1;
        for (double c : t.coefficients) {
            v += c * x;
            x *= t.ambientTemps[i];
        }
        QVERIFY(qAbs(v - t.soilTemps[i]) < 0.2);
    }
}

void TestGasParams::soilTable_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("faultLine"); // -1: no fault
    QTest::addColumn<QString>("coefficients");
    QTest::addColumn<QString>("ambient");
    QTest::addColumn<QString>("soil");

    const QByteArray head = "Degree\n1\nCoefficients\n5\n0.5\ntamb_degC ; tsoil_degC\n";
    QTest::newRow("user file replaces the built-in one") << head + "1 ; 2\n3;4\n" << -1 << "5 0.5" << "1 3" << "2 4";
    QTest::newRow("no pairs") << head << -1 << "5 0.5" << "" << "";
    QTest::newRow("empty and bare ; lines skipped") << head + "1 ; 2\n\n;\n3 ; 4" << -1 << "5 0.5" << "1 3" << "2 4";
    QTest::newRow("no number gives 0") << head + "a ; 3\n" << -1 << "5 0.5" << "0" << "3";
    QTest::newRow("CR LF") << QByteArray("Degree\r\n0\r\nCoefficients\r\n7\r\ntamb_degC ; tsoil_degC\r\n1 ; 2\r\n")
                           << -1 << "7" << "1" << "2";
    QTest::newRow("degree no number: one coefficient")
        << QByteArray("Degree\nx\nCoefficients\n7\ntamb_degC ; tsoil_degC\n") << -1 << "7" << "" << "";
    QTest::newRow("words around the keys") << QByteArray("# Degree of fit\n0\nthe Coefficients:\n7\n"
                                                         "pairs: tamb_degC ; tsoil_degC (C)\n")
                                           << -1 << "7" << "" << "";

    QTest::newRow("negative degree") << QByteArray("Degree\n-1\nCoefficients\ntamb_degC ; tsoil_degC\n") << 2
                                     << "" << "" << "";
    QTest::newRow("three numbers in a pair") << head + "1 ; 2 ; 3\n" << 7 << "" << "" << "";
    QTest::newRow("blanks only") << head + "1 ; 2\n   \n" << 8 << "" << "" << "";
    QTest::newRow("header without blanks") << QByteArray("Degree\n0\nCoefficients\n7\ntamb_degC;tsoil_degC\n")
                                           << 5 << "" << "" << "";
    QTest::newRow("no Degree") << QByteArray("degree\n0\nCoefficients\n7\ntamb_degC ; tsoil_degC\n") << 1
                               << "" << "" << "";
    QTest::newRow("empty degree line") << QByteArray("Degree\n\nCoefficients\n7\ntamb_degC ; tsoil_degC\n") << 2
                                       << "" << "" << "";
    QTest::newRow("empty coefficient line") << QByteArray("Degree\n1\nCoefficients\n7\n\ntamb_degC ; tsoil_degC\n")
                                            << 5 << "" << "" << "";
    QTest::newRow("file ends among the coefficients") << QByteArray("Degree\n3\nCoefficients\n7\n") << 5
                                                      << "" << "" << "";
    QTest::newRow("huge degree") << QByteArray("Degree\n2147483647\nCoefficients\n7\n") << 5 << "" << "" << "";
    QTest::newRow("empty file") << QByteArray() << 1 << "" << "" << "";
}

void TestGasParams::soilTable()
{
    QFETCH(QByteArray, content);
    QFETCH(int, faultLine);
    QFETCH(QString, coefficients);
    QFETCH(QString, ambient);
    QFETCH(QString, soil);
    removeUserTsoil();
    {
        QFile f(userTsoil());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QCOMPARE(userFile("tsoil_tamb.txt"), userTsoil());

    LogCapture log;
    TarvoGasParams g;   // reads the table, then takes its defaults
    QCOMPARE(log.count(QtInfoMsg, faultText), faultLine >= 0 ? 1 : 0);
    if (faultLine > 0) { // the message names the faulty line of the file
        const QString place = QStringLiteral(" (%1:%2)").arg(userTsoil()).arg(faultLine);
        QVERIFY2(log.count(QtInfoMsg, faultText + place) == 1,
                 qPrintable(log.texts(QtInfoMsg, faultText).join(QLatin1Char('\n'))));
    }
    QCOMPARE(g.coefficients, numbers(coefficients));
    QCOMPARE(g.ambientTemps, numbers(ambient));
    QCOMPARE(g.soilTemps, numbers(soil));
    QCOMPARE(g.tsoil, 283.15);
    removeUserTsoil();
}

// A user table that is there but cannot be read holds no invalid line: the
// message names the file and says why, once; while an opening lists such
// files for its one warning, the list tells it instead.
void TestGasParams::soilTableNotReadable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("words");
    QTest::addColumn<bool>("opening");
    QList<UnreadableKind> kinds = unreadableKinds(true).mid(0, 2);
    kinds << UnreadableKind{QStringLiteral("no read permission"), QStringLiteral("cannot be read (")};
    for (const UnreadableKind &k : kinds)
        for (bool opening : {false, true})
            QTest::addRow("%s%s", qPrintable(k.name), opening ? ", during an opening" : "")
                << k.name << k.words << opening;
}

void TestGasParams::soilTableNotReadable()
{
    QFETCH(QString, kind);
    QFETCH(QString, words);
    QFETCH(bool, opening);
    removeUserTsoil();
    if (kind == "no read permission") {
        QVERIFY(writeFile(userTsoil(), "Degree\n0\n"));
        QFile::setPermissions(userTsoil(), QFileDevice::WriteOwner);
        QFile probe(userTsoil());
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("permissions do not bind this user");
    } else {
        QVERIFY(makeUnreadable(userTsoil(), kind, 0));
    }
    QCOMPARE(userFile("tsoil_tamb.txt"), userTsoil());

    const QString told = "tsoil_tamb.txt could not be read: " + userTsoil() + " " + words;
    std::unique_ptr<UnreadableFilesRecorder> recorder;
    if (opening)
        recorder = std::make_unique<UnreadableFilesRecorder>();
    LogCapture log;
    TarvoGasParams g;
    QCOMPARE(log.count(QtInfoMsg, faultText), 0);
    QCOMPARE(log.count(QtInfoMsg, "tsoil_tamb.txt"), opening ? 0 : 1);
    QCOMPARE(log.count(QtInfoMsg, told), opening ? 0 : 1);
    if (opening) {
        QCOMPARE(log.count(QtWarningMsg, told), 1);
        QCOMPARE(recorder->files().size(), size_t(1));
        QCOMPARE(recorder->files().front().file, userTsoil());
        QVERIFY(recorder->files().front().reason.startsWith(words));
    }
    QVERIFY(g.coefficients.isEmpty());
    QVERIFY(g.ambientTemps.isEmpty());
    QCOMPARE(g.tsoil, 283.15);
    removeUserTsoil();
}

void TestGasParams::solverConfig_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("checks");   // field=value

    QTest::newRow("members of every type")
        << QByteArray("{\"ntype_gasLaw\": 2, \"ntype_transient\": true, \"ntype_steady\": false,"
                      " \"timeIntegration_end\": 7200.5, \"REG_PAR_eps2\": 3e-6, \"ntype_HTC\": 0,"
                      " \"HTC_value\": 4, \"tsoil\": 280, \"tamb\": 270.5, \"solveType\": \"Solve: exact\","
                      " \"delta_flap\": 0.5, \"CompAdvanced\": 1, \"source\": {\"tsoil\": \"station\", \"n\": 3},"
                      " \"comment\": {\"x\": \"y\"}, \"unknown\": 1}")
        << QStringList{"ntype_gasLaw=2", "ntype_transient=1", "ntype_steady=0", "timeIntegration_end=7200.5",
                       "REG_PAR_eps2=3e-06", "ntype_HTC=0", "HTC_value=4", "tsoil=280", "tamb=270.5",
                       "solveType=Solve: exact", "delta_flap=0.5", "CompAdvanced=1", "source.tsoil=station",
                       "source.n=", "comment.x=y"};
    QTest::newRow("wrong JSON types keep the values")
        << QByteArray("{\"ntype_transient\": 1, \"tamb\": \"300\", \"ntype_gasLaw\": \"3\", \"solveType\": 5,"
                      " \"source\": \"text\"}")
        << QStringList{"ntype_transient=0", "tamb=285.15", "ntype_gasLaw=1", "solveType=Solve: auto ignore",
                       "source.size=0"};
    QTest::newRow("integer with a fraction keeps the value")
        << QByteArray("{\"ntype_gasMix\": 2.5, \"ntype_linsolver\": 1e12}")
        << QStringList{"ntype_gasMix=1", "ntype_linsolver=0"};
}

// A file that is not valid JSON is refused, saying where the parser stopped,
// and is never taken for a file of defaults.
void TestGasParams::solverConfigNotJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("offset");
    QTest::newRow("cut short") << QByteArray("{\"tsoil\": 280,") << 14;
    QTest::newRow("stray byte") << QByteArray("{\"tsoil\": 280}x") << 14;
    QTest::newRow("empty file") << QByteArray() << 0;
}

void TestGasParams::solverConfigNotJson()
{
    QFETCH(QByteArray, json);
    QFETCH(int, offset);
    QTemporaryDir dir;
    const QString path = dir.path() + "/solverconfig.jsn";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(json);
    f.close();

    UnreadableFilesRecorder recorder;
    LogCapture log;
    TarvoGasParams g;
    QVERIFY(!g.readFromFile(dir.path()));
    const QString words = QStringLiteral("is not valid JSON (at byte %1: ").arg(offset);
    QCOMPARE(log.count(QtCriticalMsg, "TarvoGasParams::readFromFile: cannot open file " + path + ": " + words), 1);
    QCOMPARE(recorder.files().size(), size_t(1));
    QCOMPARE(recorder.files().front().file, path);
    QVERIFY2(recorder.files().front().reason.startsWith(words), qPrintable(recorder.files().front().reason));
    QCOMPARE(g.tsoil, 283.15);
}

void TestGasParams::solverConfig()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, checks);
    removeUserTsoil();
    QTemporaryDir dir;
    QFile f(dir.path() + "/solverconfig.jsn");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(json);
    f.close();

    TarvoGasParams g;
    g.source["kept"] = "k";
    QVERIFY(g.readFromFile(dir.path()));
    auto text = [&g](const QString &name) -> QString {
        if (name == "source.size")
            return QString::number(g.source.size() - 1);
        if (name.startsWith("source.")) {
            const auto it = g.source.find(name.mid(7));
            return it == g.source.end() ? "<none>" : it->second;
        }
        if (name.startsWith("comment."))
            return g.comment.count(name.mid(8)) ? g.comment.at(name.mid(8)) : "<none>";
        const QMap<QString, double> n = {
            {"ntype_gasLaw", g.ntype_gasLaw}, {"ntype_gasMix", g.ntype_gasMix}, {"ntype_linsolver", g.ntype_linsolver},
            {"ntype_transient", g.ntype_transient}, {"ntype_steady", g.ntype_steady},
            {"timeIntegration_end", g.timeIntegration_end}, {"REG_PAR_eps2", g.REG_PAR_eps2},
            {"ntype_HTC", g.ntype_HTC}, {"HTC_value", g.HTC_value}, {"tsoil", g.tsoil}, {"tamb", g.tamb},
            {"delta_flap", g.delta_flap}, {"CompAdvanced", g.CompAdvanced}};
        if (name == "solveType")
            return g.solveType;
        return n.contains(name) ? QString::number(n[name], 'g', 16) : "<unknown>";
    };
    for (const QString &c : checks) {
        const int eq = c.indexOf('=');
        QCOMPARE(text(c.left(eq)), c.mid(eq + 1));
    }
    QCOMPARE(g.source.at("kept"), QString("k"));
}

void TestGasParams::solverConfigMissing()
{
    QTemporaryDir dir;
    TarvoGasParams g;
    LogCapture log;
    QVERIFY(!g.readFromFile(dir.path()));
    QCOMPARE(log.count(QtCriticalMsg, "TarvoGasParams::readFromFile: cannot open file"), 1);
    QCOMPARE(g.tsoil, 283.15);
}

QTEST_GUILESS_MAIN(TestGasParams)
#include "tst_gasparams.moc"
