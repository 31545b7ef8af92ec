// Openings of hostile workspaces: pipes and devices standing as the files the
// opening reads, a line too long to hold in each kind of file it reads,
// configuration files that cannot be read or are not valid JSON, and paths
// that the encoding of file names cannot show.  The openings
// that could block run in a child process (opendriver), so that a fault makes
// a row fail instead of hanging the test.

#include "logcapture.h"
#include "loading/netdatacontrol.h"
#include "loading/openworkspace.h"
#include "loading/tarvoworkspace.h"
#include "model/netdata.h"
#include "services/fileaccess.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString demoRoot = QStringLiteral(TARVO_SOURCE_DIR "/examples/demo");
const QString fixtureCase = QStringLiteral(TARVO_TEST_DATA "/openroad/ws/caseA");

// Copies a tree; every folder is open to everyone, so that the driver can
// read it as another user.
bool copyTreeOpenToAll(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to) || ::chmod(QFile::encodeName(to).constData(), 0777) != 0)
        return false;
    for (const QFileInfo &fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        if (fi.isDir() ? !copyTreeOpenToAll(fi.filePath(), target) : !QFile::copy(fi.filePath(), target))
            return false;
        if (!fi.isDir() && !QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                              | QFile::ReadOther))
            return false;
    }
    return true;
}

// A copy of the demo workspace in a folder open to everyone, below /tmp
// (a home of the test may not be open to the driver's user).
class DemoCopy
{
public:
    DemoCopy()
        : m_dir(QStringLiteral("/tmp/tarvo-hostile-XXXXXX"))
    {
        m_valid = m_dir.isValid() && ::chmod(QFile::encodeName(m_dir.path()).constData(), 0777) == 0
                  && copyTreeOpenToAll(demoRoot, m_dir.path() + QStringLiteral("/demo"));
    }
    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString caseDir() const { return m_dir.path() + QStringLiteral("/demo/case1/"); }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

// What the driver said about one opening.
struct Opening
{
    bool finished = false;
    bool noUser = false;
    QString out;
    QString err;

    QString field(const char *tag) const
    {
        for (const QString &line : out.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String(tag)))
                return line.mid(int(qstrlen(tag))).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        return QStringLiteral("<none>");
    }
    QStringList boxes() const
    {
        QStringList texts;
        for (const QString &line : out.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("BOX:")))
                texts << line.mid(4);
        return texts;
    }
};

// Opens `file` in the driver, as a user that file permissions apply to.  A
// driver that has not ended after two minutes is stopped: the opening hung.
Opening openInDriver(const QString &home, const QString &file)
{
    QProcess driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("TARVO_BATCH"), QStringLiteral("1"));
    driver.setProcessEnvironment(env);
    driver.start(QStringLiteral(OPENDRIVER_PATH), {file});
    Opening o;
    o.finished = driver.waitForFinished(120000);
    if (!o.finished) {
        driver.kill();
        driver.waitForFinished();
    }
    o.out = QString::fromUtf8(driver.readAllStandardOutput());
    o.err = QString::fromUtf8(driver.readAllStandardError());
    o.noUser = o.out.startsWith(QStringLiteral("NO-USER"));
    return o;
}

// A line of `length` zero bytes after `line` lines of `path` (at its end when
// the file has fewer), in a sparse file: it costs neither disk nor memory.
bool insertLongLine(const QString &path, int line, qint64 length)
{
    QByteArray text = readFile(path);
    int at = 0;
    for (int i = 0; i < line && at >= 0; ++i) {
        at = text.indexOf('\n', at);
        if (at >= 0)
            ++at;
    }
    const bool atEnd = at < 0 || at >= text.size();
    const QByteArray head = atEnd ? text : text.left(at);
    const QByteArray tail = atEnd ? QByteArray() : "\n" + text.mid(at);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (atEnd && !head.isEmpty() && !head.endsWith('\n'))
        return false;
    return f.write(head) == head.size() && f.resize(head.size() + length) && f.seek(head.size() + length)
           && f.write(tail) == tail.size();
}

} // namespace

class TestHostileInputs : public QObject
{
    Q_OBJECT

private slots:
    void specialFilesAreNotOpened_data();
    void specialFilesAreNotOpened();
    void lineTooLongToHold_data();
    void lineTooLongToHold();
    void unreadableConfigurationIsToldOnce_data();
    void unreadableConfigurationIsToldOnce();
    void pathThatCannotBeRepresented_data();
    void pathThatCannotBeRepresented();
};

void TestHostileInputs::specialFilesAreNotOpened_data()
{
    // A pipe without a writer (opening it for reading would wait for one) or
    // a link to /dev/zero (endless) in the place of each file the opening of
    // the demo reads.  Paths below the demo's case1 folder.
    QTest::addColumn<QString>("opened"); // the file opened
    QTest::addColumn<QString>("file");   // the file replaced
    QTest::addColumn<QString>("kind");   // "pipe" or "zero"
    QTest::addColumn<int>("outcome");    // 0 listed in the warning, 1 topology refused, 2 no case

    const QString text = QStringLiteral("scen1/scen1.scen");
    const QString json = QStringLiteral("scen1/scen1.scen.jsn");
    // The case configuration is the ".cfg" file that the listing of the case
    // folder finds; without one (demo.geom.cfg removed) it is the case
    // folder's name + ".geom.cfg".
    const QStringList both = {"scen1/scenconfig.jsn", "scen1/solverconfig.jsn", "case1.geom.cfg",
                              "../workspace.formulas", "demo.formulas", "scen1/new_constraints.csv"};
    for (const QString &file : both) {
        QTest::addRow("text: %s", qPrintable(file)) << text << file << "pipe" << 0;
        QTest::addRow("JSON lines: %s", qPrintable(file)) << json << file << "pipe" << 0;
    }
    // The case configuration by the name the user gave it, as the listing
    // of the case folder finds it.
    const QStringList configs = QDir(demoRoot + QStringLiteral("/case1"))
                                    .entryList({QStringLiteral("*.geom.cfg")}, QDir::Files, QDir::Name);
    QVERIFY(!configs.isEmpty());
    for (const QString &file : configs) {
        QTest::addRow("text: %s", qPrintable(file)) << text << file << "pipe" << 0;
        QTest::addRow("JSON lines: %s", qPrintable(file)) << json << file << "pipe" << 0;
    }
    for (const char *file : {"scen1/scen1.res", "scen1/scen1.fix", "scen1/scen1.gaspar", "scen1/scen1.res.sub"}) {
        QTest::addRow("text: %s", file) << text << file << "pipe" << 0;
        QTest::addRow("JSON lines: %s.jsn", file) << json << QString::fromLatin1(file) + ".jsn" << "pipe" << 0;
    }
    QTest::newRow("text: results link to /dev/zero") << text << "scen1/scen1.res" << "zero" << 0;
    QTest::newRow("JSON lines: results link to /dev/zero") << json << "scen1/scen1.res.jsn" << "zero" << 0;
    QTest::newRow("text: scenario file") << text << "scen1/scen1.scen" << "pipe" << 2;
    QTest::newRow("JSON lines: scenario file") << json << "scen1/scen1.scen.jsn" << "pipe" << 2;
    QTest::newRow("text: topology") << text << "demo.geom" << "pipe" << 1;
    QTest::newRow("JSON lines: topology") << json << "demo.geom.jsn" << "pipe" << 1;
    QTest::newRow("JSON lines: topology links to /dev/zero") << json << "demo.geom.jsn" << "zero" << 1;
}

void TestHostileInputs::specialFilesAreNotOpened()
{
    QFETCH(QString, opened);
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(int, outcome);

    DemoCopy dir;
    QVERIFY(dir.isValid());
    const QString caseDir = dir.caseDir();
    const QString target = QDir::cleanPath(caseDir + file);
    QVERIFY(!QFile::exists(target) || QFile::remove(target));
    if (file == QLatin1String("case1.geom.cfg"))
        QVERIFY(QFile::remove(caseDir + QStringLiteral("demo.geom.cfg")));
    if (kind == QLatin1String("pipe"))
        QVERIFY(::mkfifo(QFile::encodeName(target).constData(), 0644) == 0);
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), target));

    const Opening o = openInDriver(dir.path(), caseDir + opened);
    QVERIFY2(o.finished, "the opening did not end");
    if (o.noUser)
        QSKIP("the driver cannot become a user that file permissions apply to");
    const QString why = QDir::toNativeSeparators(target) + QStringLiteral(" is not a regular file");
    switch (outcome) {
    case 0:
        QCOMPARE(o.field("OPENED:"), QStringLiteral("1"));
        QCOMPARE(o.field("USABLE:"), QStringLiteral("1"));
        QVERIFY2(o.field("WARNING:").contains(why), qPrintable(o.field("WARNING:")));
        QVERIFY(o.field("ELEMENTS:").toInt() > 100);
        break;
    case 1:
        QCOMPARE(o.field("OPENED:"), QStringLiteral("1"));
        QCOMPARE(o.field("USABLE:"), QStringLiteral("0"));
        QVERIFY2(o.field("FAILURE:").contains(why), qPrintable(o.field("FAILURE:")));
        break;
    default:
        QCOMPARE(o.field("OPENED:"), QStringLiteral("0"));
        QVERIFY2(o.field("FAILURE:").contains(QStringLiteral("is not a regular file")),
                 qPrintable(o.field("FAILURE:")));
        break;
    }
    // A file that is not there is not a box of its own either, nor is a
    // name made up in place of the file's own.
    QCOMPARE(o.boxes(), QStringList());
    QVERIFY2(!o.err.contains(QStringLiteral("Case config file does not exist")), qPrintable(o.err.right(3000)));
}

void TestHostileInputs::lineTooLongToHold_data()
{
    // A line of `length` zero bytes (sparse) after `line` lines of a file of
    // the demo (paths below its case1 folder): refused with its place and
    // length, the rest of the file read, the memory of the opening bounded.
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");      // lines before it
    QTest::addColumn<qint64>("length");

    const QString text = QStringLiteral("scen1/scen1.scen");
    const QString json = QStringLiteral("scen1/scen1.scen.jsn");
    // 1.125 GiB, more than a text can hold: the network files.
    const qint64 overGibibyte = qint64(1) << 30 | qint64(1) << 27;
    QTest::newRow("topology, first line") << text << "demo.geom" << 0 << overGibibyte;
    QTest::newRow("topology, middle") << text << "demo.geom" << 40 << overGibibyte;
    QTest::newRow("topology, last line") << text << "demo.geom" << 100000 << overGibibyte;
    QTest::newRow("JSON-lines topology, middle") << json << "demo.geom.jsn" << 40 << overGibibyte;
    QTest::newRow("JSON-lines topology, last line") << json << "demo.geom.jsn" << 100000 << overGibibyte;
    QTest::newRow("results, middle") << text << "scen1/scen1.res" << 3 << overGibibyte;
    QTest::newRow("JSON-lines results, middle") << json << "scen1/scen1.res.jsn" << 3 << overGibibyte;
    QTest::newRow("scenario, middle") << text << "scen1/scen1.scen" << 3 << overGibibyte;

    // 600 MiB, over the bound of a line, as the first line of each other
    // kind of file the opening reads line by line: the formulas of the
    // workspace, of the topology and of a sub-network template, the
    // template's constraints and topology, the scenario's constraints, the
    // case configuration and the gas file.  Taken from the demo's folders.
    const qint64 mebibytes600 = qint64(600) << 20;
    const QDir root(demoRoot);
    const auto add = [&](const QString &folder, const QString &pattern, const QString &opened) {
        const QDir dir(root.filePath(folder));
        const QStringList names = dir.entryList({pattern}, QDir::Files, QDir::Name);
        QVERIFY2(!names.isEmpty(), qPrintable(dir.filePath(pattern)));
        for (const QString &name : names) {
            const QString file = QDir(root.filePath(QStringLiteral("case1"))).relativeFilePath(dir.filePath(name));
            QTest::addRow("600 MiB: %s", qPrintable(file)) << opened << file << 0 << mebibytes600;
        }
    };
    add(QStringLiteral("."), QStringLiteral("*.formulas"), text);
    add(QStringLiteral("case1"), QStringLiteral("*.formulas"), text);
    add(QStringLiteral("case1"), QStringLiteral("*.geom.cfg"), text);
    add(QStringLiteral("case1/scen1"), QStringLiteral("new_constraints.csv"), text);
    add(QStringLiteral("case1/scen1"), QStringLiteral("*.gaspar"), text);
    add(QStringLiteral("case1/scen1"), QStringLiteral("*.gaspar.jsn"), json);
    add(QStringLiteral("net_subassemblies"), QStringLiteral("*.formulas"), text);
    add(QStringLiteral("net_subassemblies"), QStringLiteral("*.geom.csv"), text);
    add(QStringLiteral("net_subassemblies"), QStringLiteral("*.geom"), text);
}

void TestHostileInputs::lineTooLongToHold()
{
    QFETCH(QString, opened);
    QFETCH(QString, file);
    QFETCH(int, line);
    QFETCH(qint64, length);

    DemoCopy dir;
    QVERIFY(dir.isValid());
    const QString caseDir = dir.caseDir();

    // The elements of the demo as it stands, opened once for each file opened.
    static QHash<QString, int> wholeElements;
    if (!wholeElements.contains(opened)) {
        const Opening whole = openInDriver(dir.path(), caseDir + opened);
        QVERIFY(whole.finished);
        if (whole.noUser)
            QSKIP("the driver cannot become a user that file permissions apply to");
        wholeElements.insert(opened, whole.field("ELEMENTS:").toInt());
    }
    const int elements = wholeElements.value(opened);
    QVERIFY(elements > 100);

    const QString target = QDir::cleanPath(caseDir + file);
    const int lines = readFile(target).count('\n');
    QVERIFY(insertLongLine(target, line, length));

    const Opening o = openInDriver(dir.path(), caseDir + opened);
    QVERIFY2(o.finished, "the opening did not end");
    QVERIFY2(o.field("OPENED:") == QLatin1String("1"), qPrintable(o.err.right(3000)));
    QCOMPARE(o.field("USABLE:"), QStringLiteral("1"));
    QCOMPARE(o.field("ELEMENTS:").toInt(), elements);
    // The line is never held whole: far less than its length, or a text of
    // it, would take.
    const qint64 peakKiB = o.field("MAXRSS:").toLongLong();
    QVERIFY2(peakKiB > 0 && peakKiB < 1500 * 1024, qPrintable(o.field("MAXRSS:")));
    QVERIFY2(o.field("WARNING:").contains(QDir::toNativeSeparators(target) + QStringLiteral(": 1 line")),
             qPrintable(o.field("WARNING:")));
    const int place = std::min(line, lines) + 1;
    const QString told = QStringLiteral("ERROR: Line is too long to be read: %1 bytes, more than 536870912! "
                                        "Line will be ignored (%2:%3)")
                             .arg(length)
                             .arg(target)
                             .arg(place);
    QVERIFY2(o.err.contains(told), qPrintable(o.err.right(3000)));
}

void TestHostileInputs::unreadableConfigurationIsToldOnce_data()
{
    // A configuration file that is there but cannot be read (of mode 000, a
    // pipe, not valid JSON, too large) is listed in the one warning after the
    // opening and gives no box of its own; its settings are not taken for
    // defaults: the scenario's older text configuration serves when there is
    // one.  Without the unified pair and the older file, the missing
    // configuration still gets its box.
    QTest::addColumn<QString>("change");  // what is done to the copy, "<fault>:<file below scen1>" for a JSON fault
    QTest::addColumn<QString>("listed");  // below case1, "" for none
    QTest::addColumn<QString>("reason");  // a pattern of why it is listed, "" for any
    QTest::addColumn<QString>("scenario"); // the scenario configuration taken: workDir|version used
    QTest::addColumn<QStringList>("boxes");
    // The demo's own, or a scenario's defaults when no configuration could be read.
    const QJsonObject demoConfig =
        QJsonDocument::fromJson(readFile(demoRoot + QStringLiteral("/case1/scen1/scenconfig.jsn"))).object();
    const QString unified = QStringLiteral("scen1|") + demoConfig.value(QLatin1String("TarvoVersion_used")).toString();
    QVERIFY(unified.size() > 6);
    const QString none = QStringLiteral("scen1|not known");
    QTest::newRow("case configuration of mode 000") << "cfg000" << "demo.geom.cfg" << "" << unified << QStringList();
    QTest::newRow("scenconfig.jsn of mode 000") << "scenconfig000" << "scen1/scenconfig.jsn" << "" << none
                                                << QStringList();
    QTest::newRow("solverconfig.jsn of mode 000") << "solverconfig000" << "scen1/solverconfig.jsn" << "" << none
                                                  << QStringList();
    QTest::newRow("scenconfig.jsn a pipe") << "scenconfigfifo" << "scen1/scenconfig.jsn" << "" << none
                                           << QStringList();
    QTest::newRow("older scenario configuration of mode 000, no pair")
        << "legacy000" << "scen1/scen1.scen.cfg" << "" << none << QStringList();
    QTest::newRow("no scenario configuration at all")
        << "nopair" << "" << "" << none
        << QStringList{QStringLiteral("Scenario config file does not exist: %1/case1/scen1/scen1.scen.cfg")};

    // Each JSON configuration file of the scenario folder with a stray byte,
    // cut short, or larger than a file read whole may be.
    const QString invalid = QStringLiteral("is not valid JSON \\(at byte (\\d+): [^)]+\\)");
    const QString large = QStringLiteral("is too large to be read: %1 bytes, more than %2 bytes")
                              .arg(wholeFileLimit + 1)
                              .arg(wholeFileLimit);
    const QStringList files = QDir(demoRoot + QStringLiteral("/case1/scen1"))
                                  .entryList({QStringLiteral("*config.jsn")}, QDir::Files, QDir::Name);
    QVERIFY(files.contains(QStringLiteral("scenconfig.jsn")) && files.contains(QStringLiteral("solverconfig.jsn")));
    for (const QString &file : files) {
        const QString listed = QStringLiteral("scen1/") + file;
        QTest::addRow("%s with a stray byte", qPrintable(file)) << "stray:" + file << listed << invalid << none
                                                                << QStringList();
        QTest::addRow("%s cut short", qPrintable(file)) << "cut:" + file << listed << invalid << none << QStringList();
        QTest::addRow("%s too large", qPrintable(file)) << "large:" + file << listed << large << none << QStringList();
        QTest::addRow("%s with a stray byte, older configuration there", qPrintable(file))
            << "stray+text:" + file << listed << invalid << QStringLiteral("scen1|from text") << QStringList();
    }
}

void TestHostileInputs::unreadableConfigurationIsToldOnce()
{
    QFETCH(QString, change);
    QFETCH(QString, listed);
    QFETCH(QString, reason);
    QFETCH(QString, scenario);
    QFETCH(QStringList, boxes);

    DemoCopy dir;
    QVERIFY(dir.isValid());
    const QString caseDir = dir.caseDir();
    const QString scen = caseDir + QStringLiteral("scen1/");
    const auto noRead = [](const QString &path) { return ::chmod(QFile::encodeName(path).constData(), 0) == 0; };
    qint64 strayAt = -1; // where the stray byte went
    if (change == QLatin1String("cfg000")) {
        QVERIFY(noRead(caseDir + QStringLiteral("demo.geom.cfg")));
    } else if (change == QLatin1String("scenconfig000")) {
        QVERIFY(noRead(scen + QStringLiteral("scenconfig.jsn")));
    } else if (change == QLatin1String("solverconfig000")) {
        QVERIFY(noRead(scen + QStringLiteral("solverconfig.jsn")));
    } else if (change == QLatin1String("scenconfigfifo")) {
        QVERIFY(QFile::remove(scen + QStringLiteral("scenconfig.jsn")));
        QVERIFY(::mkfifo(QFile::encodeName(scen + QStringLiteral("scenconfig.jsn")).constData(), 0644) == 0);
    } else if (change == QLatin1String("legacy000")) {
        QVERIFY(QFile::remove(scen + QStringLiteral("scenconfig.jsn")));
        QVERIFY(writeFile(scen + QStringLiteral("scen1.scen.cfg"), "scen1\nscen1.scen\n"));
        QVERIFY(noRead(scen + QStringLiteral("scen1.scen.cfg")));
    } else if (change == QLatin1String("nopair")) {
        QVERIFY(QFile::remove(scen + QStringLiteral("scenconfig.jsn")));
    } else {
        const int colon = change.indexOf(QLatin1Char(':'));
        const QString fault = change.left(colon);
        const QString path = scen + change.mid(colon + 1);
        QByteArray bytes = readFile(path);
        QVERIFY(bytes.size() > 100);
        if (fault.startsWith(QLatin1String("stray"))) {
            // A byte no JSON value begins with, in place of the blank after
            // the first member's colon.
            strayAt = bytes.indexOf(": ") + 1;
            QVERIFY(strayAt > 0);
            bytes[int(strayAt)] = '%';
        } else if (fault == QLatin1String("cut")) {
            bytes.truncate(bytes.size() / 2);
        }
        QVERIFY(writeFile(path, bytes));
        if (fault == QLatin1String("large")) {
            // Made larger than the bound, as a sparse file.
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(wholeFileLimit + 1));
        }
        if (fault.endsWith(QLatin1String("+text"))) {
            // The older text configuration: workDir, scenFile, 26 lines of
            // solver settings, pyFile, logFile, resRoot, comprDatabase,
            // statusFile, tamb, then named settings.
            QVERIFY(writeFile(scen + QStringLiteral("scen1.scen.cfg"),
                              "scen1\nscen1.scen\n" + QByteArray(26, '\n')
                                  + "run.py\nrun.log\nscen1\n../verdichter_daten.txt\nrun.stat\n268.15\n"
                                    "TarvoVersion_used=from text\n"));
        }
    }

    const Opening o = openInDriver(dir.path(), scen + QStringLiteral("scen1.scen"));
    QVERIFY(o.finished);
    if (o.noUser)
        QSKIP("the driver cannot become a user that file permissions apply to");
    QCOMPARE(o.field("USABLE:"), QStringLiteral("1"));
    QStringList expected;
    for (const QString &b : boxes)
        expected << b.arg(dir.path() + QStringLiteral("/demo"));
    QCOMPARE(o.boxes(), expected);
    const QString warning = o.field("WARNING:");
    if (listed.isEmpty()) {
        QVERIFY2(!warning.contains(QStringLiteral("could not be read")), qPrintable(warning));
    } else {
        const QString name = QDir::toNativeSeparators(caseDir + listed) + QLatin1Char(' ');
        QVERIFY2(warning.contains(name), qPrintable(warning));
        if (!reason.isEmpty()) {
            const QRegularExpression told(QRegularExpression::escape(name) + reason);
            const QRegularExpressionMatch m = told.match(warning);
            QVERIFY2(m.hasMatch(), qPrintable(warning));
            // The offset names the stray byte.
            if (strayAt >= 0)
                QVERIFY2(qAbs(m.captured(1).toLongLong() - strayAt) <= 1, qPrintable(warning));
        }
    }
    // A file that could not be read is not taken for one without keys.
    QVERIFY2(!o.err.contains(QStringLiteral("\"workDir\" does not exist")), qPrintable(o.err.right(3000)));
    QCOMPARE(o.field("SCENCONFIG:"), scenario);
}

void TestHostileInputs::pathThatCannotBeRepresented_data()
{
    // The opened file's path, below a scratch folder that holds a copy of a
    // small workspace as ws/caseA (sA its scenario); `rename` gives one of
    // its parts a name as raw bytes first.
    QTest::addColumn<QByteArray>("rename"); // "part=bytes", "" for none
    QTest::addColumn<QByteArray>("file");   // raw bytes of the path opened, below the scratch folder
    QTest::addColumn<QString>("words");     // what follows "the file ", "" when it opens

    const QString cannot = QStringLiteral("cannot be represented: a folder or file name on its path holds bytes "
                                          "that are not valid in the encoding of file names (shown as \uFFFD)");
    QTest::newRow("workspace folder") << QByteArray("ws=Fall\xe4") << QByteArray("Fall\xe4/caseA/sA/sA.scen")
                                      << cannot;
    QTest::newRow("case folder") << QByteArray("ws/caseA=case\xe4") << QByteArray("ws/case\xe4/sA/sA.scen")
                                 << cannot;
    QTest::newRow("scenario folder") << QByteArray("ws/caseA/sA=s\xff") << QByteArray("ws/caseA/s\xff/sA.scen")
                                     << cannot;
    QTest::newRow("file name") << QByteArray("ws/caseA/sA/sA.scen=s\xe4.scen")
                               << QByteArray("ws/caseA/sA/s\xe4.scen") << cannot;
    QTest::newRow("topology opened") << QByteArray("ws=W\x80") << QByteArray("W\x80/caseA/caseA.geom") << cannot;
    // Valid names are not affected.
    QTest::newRow("folder with a blank") << QByteArray("ws=my ws") << QByteArray("my ws/caseA/sA/sA.scen")
                                         << QString();
    QTest::newRow("folder with a line end") << QByteArray("ws=my\nws") << QByteArray("my\nws/caseA/sA/sA.scen")
                                            << QString();
    QTest::newRow("folder in UTF-8") << QByteArray("ws=Fall\xc3\xa4") << QByteArray("Fall\xc3\xa4/caseA/sA/sA.scen")
                                     << QString();
    QTest::newRow("missing file whose name holds U+FFFD")
        << QByteArray() << QByteArray("ws/caseA/sA/s\xef\xbf\xbd.scen") << QStringLiteral("does not exist");
}

void TestHostileInputs::pathThatCannotBeRepresented()
{
    QFETCH(QByteArray, rename);
    QFETCH(QByteArray, file);
    QFETCH(QString, words);

    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path()) + '/';
    QVERIFY(copyTreeOpenToAll(fixtureCase, dir.path() + QStringLiteral("/ws/caseA")));
    if (!rename.isEmpty()) {
        const int eq = rename.indexOf('=');
        const QByteArray from = root + rename.left(eq);
        const QByteArray to = from.left(from.lastIndexOf('/') + 1) + rename.mid(eq + 1);
        QVERIFY(::rename(from.constData(), to.constData()) == 0);
    }
    // The path as the program gets it from the command line or a file dialog.
    const QString path = QFile::decodeName(root + file);

    NetData net;
    NetDataControl control(&net, QString());
    TarvoWorkspace workspace;
    LogCapture log;
    OpenWorkspaceTimes times;
    const bool opened = openWorkspace(path, workspace, control, &times);
    if (words.isEmpty()) {
        QVERIFY2(opened && times.topologyRead, qPrintable(times.failure));
        QVERIFY(!net.nodes.empty());
    } else {
        QVERIFY(!opened);
        QCOMPARE(times.failure, QStringLiteral("Could not open %1:\nthe file %2.")
                                    .arg(QDir::toNativeSeparators(path), words));
    }
}

QTEST_GUILESS_MAIN(TestHostileInputs)
#include "tst_hostileinputs.moc"
