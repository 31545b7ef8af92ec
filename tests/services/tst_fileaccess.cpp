// The door through which every file is read: nothing but a regular file is
// read (also when the name is given to a pipe after a caller looked at it),
// a file larger than the bound is refused with its size, text lines are
// decoded and bounded as the network readers do, and what could not be read
// is listed for the warning after an opening.

#include "filesizelimit.h"
#include "testfiles.h"
#include "envoverride.h"
#include "withoutproc.h"
#include "services/fileaccess.h"

#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// One road through the door: true when it read the file, `why` tells why not.
using Road = std::function<bool(const QString &path, FileCheck &why)>;

std::vector<std::pair<QString, Road>> roads()
{
    return {
        {QStringLiteral("openRegularFile"),
         [](const QString &path, FileCheck &why) {
             RegularFile file(path);
             const bool opened = openRegularFile(file, QIODevice::ReadOnly, &why);
             // The opened file keeps its name.
             return opened && file.fileName() == path && file.readAll() == "x=1\n";
         }},
        {QStringLiteral("readWholeFile"),
         [](const QString &path, FileCheck &why) {
             QByteArray bytes;
             return readWholeFile(path, bytes, &why) && bytes == "x=1\n";
         }},
        {QStringLiteral("readJsonFile"),
         [](const QString &path, FileCheck &why) {
             QJsonDocument doc;
             // The regular file holds no JSON: it is read, then refused as such.
             return !readJsonFile(path, doc, &why) && why.kind == FileCheck::Malformed;
         }},
        {QStringLiteral("TextFileReader"),
         [](const QString &path, FileCheck &why) {
             TextFileReader in(path);
             why = in.check();
             return in.isOpen() && in.readLine() == QStringLiteral("x=1") && in.atEnd();
         }},
        {QStringLiteral("IniFileReader"),
         [](const QString &path, FileCheck &why) {
             IniFileReader ini(path);
             why = ini.check();
             return ini.isOpen() && ini.settings().value(QStringLiteral("x")).toString() == QStringLiteral("1");
         }},
    };
}

// Runs `road` on a worker; when it has not come back after a while it is
// blocked in the opening of a pipe, which is then opened for writing, so that
// the worker (and the test) ends.  False in `blocked` then.
bool runUnblocked(const Road &road, const QString &path, FileCheck &why, bool &blocked)
{
    std::atomic<bool> done{false};
    bool result = false;
    QFuture<void> run = QtConcurrent::run([&] {
        result = road(path, why);
        done = true;
    });
    QDeadlineTimer deadline(20000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    blocked = !done;
    if (blocked) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        run.waitForFinished();
        if (fd >= 0)
            ::close(fd);
    }
    run.waitForFinished();
    return result;
}

bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool makeSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

} // namespace

class TestFileAccess : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { setBeforeOpenHook(nullptr); }

    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void fileLargerThanTheBound_data();
    void fileLargerThanTheBound();
    void textLines_data();
    void textLines();
    void refusedLinesAreListed();
    void notJsonIsListedWithItsPlace();
    void iniReadOnAFullDisk();
    void iniFilesKeepTheirOwnKeys_data();
    void iniFilesKeepTheirOwnKeys();
};

void TestFileAccess::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("stands");     // what stands at the path when the door opens it
    QTest::addColumn<int>("kind");           // FileCheck::Kind the door tells
    const std::vector<std::pair<QString, int>> things = {
        {QStringLiteral("regular file"), FileCheck::Readable},
        {QStringLiteral("nothing"), FileCheck::Absent},
        {QStringLiteral("folder"), FileCheck::Directory},
        {QStringLiteral("pipe"), FileCheck::NotRegular},
        {QStringLiteral("socket"), FileCheck::NotRegular},
        {QStringLiteral("link to /dev/zero"), FileCheck::NotRegular},
        // A regular file when the caller looked, a pipe when the door opens it.
        {QStringLiteral("pipe swapped in after the look"), FileCheck::NotRegular},
    };
    for (const auto &road : roads())
        for (const auto &thing : things)
            QTest::addRow("%s: %s", qPrintable(road.first), qPrintable(thing.first))
                << road.first << thing.first << thing.second;
}

void TestFileAccess::onlyRegularFilesAreRead()
{
    QFETCH(QString, road);
    QFETCH(QString, stands);
    QFETCH(int, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    if (stands == QLatin1String("regular file") || stands.startsWith(QLatin1String("pipe swapped")))
        QVERIFY(writeFile(path, "x=1\n"));
    else if (stands == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (stands == QLatin1String("pipe"))
        QVERIFY(makeFifo(path));
    else if (stands == QLatin1String("socket"))
        QVERIFY(makeSocket(path));
    else if (stands == QLatin1String("link to /dev/zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));

    if (stands.startsWith(QLatin1String("pipe swapped"))) {
        QVERIFY(checkFile(path).readable());
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        QVERIFY(makeFifo(fifo));
        setBeforeOpenHook([fifo, path](const QString &opened) {
            if (opened == path)
                ::rename(QFile::encodeName(fifo).constData(), QFile::encodeName(path).constData());
        });
    }

    Road run;
    for (const auto &r : roads())
        if (r.first == road)
            run = r.second;
    FileCheck why;
    bool blocked = false;
    const bool read = runUnblocked(run, path, why, blocked);
    QVERIFY2(!blocked, "the door blocked in the opening");
    if (kind == FileCheck::Readable) {
        QVERIFY2(read, qPrintable(why.words));
        return;
    }
    QVERIFY(!read);
    QCOMPARE(int(why.kind), kind);
    if (kind == FileCheck::NotRegular)
        QCOMPARE(why.words, QStringLiteral("is not a regular file (a device, pipe or socket)"));
}

void TestFileAccess::fileLargerThanTheBound_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<bool>("read");
    QTest::newRow("at the bound") << qint64(4096) << qint64(4096) << true;
    QTest::newRow("one byte over") << qint64(4097) << qint64(4096) << false;
    // Sparse: refused by its size, never read (it would take seconds and
    // gigabytes).
    QTest::newRow("6 GiB against the default bound") << (qint64(6) << 30) << wholeFileLimit << false;
}

void TestFileAccess::fileLargerThanTheBound()
{
    QFETCH(qint64, size);
    QFETCH(qint64, bound);
    QFETCH(bool, read);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.jsn"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(size));
    }
    UnreadableFilesRecorder recorder;
    QByteArray bytes;
    FileCheck why;
    QCOMPARE(readWholeFile(path, bytes, &why, bound), read);
    if (read) {
        QCOMPARE(qint64(bytes.size()), size);
        QVERIFY(recorder.files().empty());
        return;
    }
    QVERIFY(bytes.isEmpty());
    QCOMPARE(int(why.kind), int(FileCheck::TooLarge));
    const QString words = QStringLiteral("is too large to be read: %1 bytes, more than %2 bytes").arg(size).arg(bound);
    QCOMPARE(why.words, words);
    QCOMPARE(recorder.files().size(), size_t(1));
    QCOMPARE(recorder.files().front().reason, words);

    IniFileReader ini(path, bound);
    QVERIFY(!ini.isOpen());
    QCOMPARE(ini.check().words, words);
}

void TestFileAccess::textLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<qint64>("refused");

    QTest::newRow("empty file") << QByteArray() << QStringList() << qint64(0);
    QTest::newRow("one empty line") << QByteArray("\n") << QStringList{""} << qint64(0);
    QTest::newRow("no line end at the end") << QByteArray("a\nb") << QStringList{"a", "b"} << qint64(0);
    QTest::newRow("line end at the end") << QByteArray("a\n\nb\n") << QStringList{"a", "", "b"} << qint64(0);
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"} << qint64(0);
    QTest::newRow("UTF-8") << QByteArray("F\xc3\xa4lle\n") << QStringList{QStringLiteral("F\u00e4lle")} << qint64(0);
    // Not UTF-8 anywhere: every byte one character, no two names made one.
    QTest::newRow("Latin-1") << QByteArray("F\xe4lle\nM\xfc\n")
                             << QStringList{QStringLiteral("F\u00e4lle"), QStringLiteral("M\u00fc")} << qint64(0);
    // UTF-8 elsewhere: the line that does not decode is handed out empty.
    QTest::newRow("a line that does not decode") << QByteArray("\xc3\xa4\nF\xe4lle\nb\n")
                                                  << QStringList{QStringLiteral("\u00e4"), "", "b"} << qint64(1);
    // Longer than the bound of this reader (32 bytes): handed out empty.
    QTest::newRow("line too long") << QByteArray("a\n" + QByteArray(100, 'x') + "\nb\n")
                                   << QStringList{"a", "", "b"} << qint64(1);
}

void TestFileAccess::textLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(qint64, refused);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    QVERIFY(writeFile(path, bytes));

    TextFileReader in(path, "UTF-8", 32);
    QVERIFY(in.isOpen());
    QStringList read;
    QString line;
    while (in.readLine(line)) {
        read << line;
        QCOMPARE(in.lineNumber(), qsizetype(read.size()));
    }
    QCOMPARE(read, lines);
    QCOMPARE(in.refusedLines(), refused);
    QVERIFY(in.readLine().isNull());
}

void TestFileAccess::refusedLinesAreListed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.formulas"));
    // A line of 600 MiB (sparse) between two short ones.
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const qint64 length = qint64(600) << 20;
        QVERIFY(f.write("a\n") == 2);
        QVERIFY(f.resize(2 + length));
        QVERIFY(f.seek(2 + length));
        QVERIFY(f.write("\nb\n") == 3);
    }
    UnreadableFilesRecorder recorder;
    QString text;
    {
        TextFileReader in(path);
        text = in.readAll();
    }
    QCOMPARE(text, QStringLiteral("a\n\nb"));
    const std::vector<UnusableFileLines> listed = recorder.unusableLines();
    QCOMPARE(listed.size(), size_t(1));
    QCOMPARE(listed.front().file, path);
    QCOMPARE(listed.front().lines, qint64(1));
    QVERIFY(recorder.files().empty());
}

void TestFileAccess::notJsonIsListedWithItsPlace()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("solverconfig.jsn"));
    QVERIFY(writeFile(path, "{\"tsoil\": 280}x"));
    UnreadableFilesRecorder recorder;
    QJsonDocument doc;
    FileCheck why;
    QVERIFY(!readJsonFile(path, doc, &why));
    QVERIFY(doc.isNull());
    QCOMPARE(why.words, QStringLiteral("is not valid JSON (at byte 14: garbage at the end of the document)"));
    QCOMPARE(recorder.files().size(), size_t(1));
    QCOMPARE(recorder.files().front().reason, why.words);

    // An absent file is no news.
    QVERIFY(!readJsonFile(dir.filePath(QStringLiteral("scenconfig.jsn")), doc, &why));
    QCOMPARE(int(why.kind), int(FileCheck::Absent));
    QCOMPARE(recorder.files().size(), size_t(1));
}

// On a full disk no private copy can be written: the keys are read all the
// same, from the file the door opened.
void TestFileAccess::iniReadOnAFullDisk()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plotsettings.ini"));
    QVERIFY(writeFile(path, "[color_options]\nbgrColor=#fffacd\n[General]\nlegendPos=2\n"));
    FileSizeLimit fullDisk(0);
    QVERIFY(fullDisk.isSet());
    IniFileReader ini(path);
    QVERIFY(ini.isOpen());
    QCOMPARE(ini.settings().value(QStringLiteral("color_options/bgrColor")).toString(), QStringLiteral("#fffacd"));
    QCOMPARE(ini.settings().value(QStringLiteral("legendPos")).toInt(), 2);
}

// Where no file can be written for the settings reader (a full disk, a
// temporary folder that is missing or is a file) and where /proc is not
// there, two settings files of one size and one time each give their own
// keys, however often and in whatever order they are read.
void TestFileAccess::iniFilesKeepTheirOwnKeys_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("withoutProc");
    for (const char *condition : {"a temporary folder", "a full disk", "TMPDIR a missing folder", "TMPDIR a file"}) {
        QTest::addRow("%s", condition) << QString::fromLatin1(condition) << false;
        QTest::addRow("%s, without /proc", condition) << QString::fromLatin1(condition) << true;
    }
}

void TestFileAccess::iniFilesKeepTheirOwnKeys()
{
    QFETCH(QString, condition);
    QFETCH(bool, withoutProc);
    if (withoutProc)
        TARVO_RUN_ROW_WITHOUT_PROC();

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString a = dir.filePath(QStringLiteral("caseA/plotsettings.ini"));
    const QString b = dir.filePath(QStringLiteral("caseB/plotsettings.ini"));
    // Of one size, with every way of the format: groups, %General, escapes,
    // quotes, lists, a variant.
    const auto text = [](char c) {
        return QByteArray("[General]\nlegendPos=Q\nquoted=\"Q, =Q\"\nlist=Q1, Q2\nescaped=\\tQ\n"
                          "[%General]\nown=Q\n[color_options]\nbgrColor=#QQQQQQ\n"
                          "size=@Size(1 2)\n[user]\nmine=Q\n")
            .replace('Q', c);
    };
    QVERIFY(writeFile(a, text('a')));
    QVERIFY(writeFile(b, text('b')));
    QVERIFY(setModificationTime(a, 1600000000) && setModificationTime(b, 1600000000));
    const QString missing = dir.filePath(QStringLiteral("no such folder"));
    const QString aFile = dir.filePath(QStringLiteral("a file"));
    QVERIFY(writeFile(aFile, "x"));

    std::unique_ptr<FileSizeLimit> fullDisk;
    std::unique_ptr<EnvOverride> tmpdir;
    if (condition == QLatin1String("a full disk")) {
        fullDisk.reset(new FileSizeLimit(0));
        QVERIFY(fullDisk->isSet());
    } else if (condition == QLatin1String("TMPDIR a missing folder")) {
        tmpdir.reset(new EnvOverride("TMPDIR", QFile::encodeName(missing)));
    } else if (condition == QLatin1String("TMPDIR a file")) {
        tmpdir.reset(new EnvOverride("TMPDIR", QFile::encodeName(aFile)));
    }
    const QStringList rootBefore = QDir(QStringLiteral("/")).entryList(QDir::Files);

    for (const QString &path : {a, b, a, b, b, a}) {
        const QString c = path == a ? QStringLiteral("a") : QStringLiteral("b");
        IniFileReader ini(path);
        QVERIFY2(ini.isOpen(), qPrintable(path + QLatin1Char(' ') + ini.check().words));
        QSettings &s = ini.settings();
        const QVariantMap expected{
            {QStringLiteral("legendPos"), c},
            {QStringLiteral("quoted"), QString(c + QStringLiteral(", =") + c)},
            {QStringLiteral("list"), QStringList{c + QLatin1Char('1'), c + QLatin1Char('2')}},
            {QStringLiteral("escaped"), QString(QLatin1Char('\t') + c)},
            {QStringLiteral("General/own"), c},
            {QStringLiteral("color_options/bgrColor"), QString(QLatin1Char('#') + c.repeated(6))},
            {QStringLiteral("color_options/size"), QSize(1, 2)},
            {QStringLiteral("user/mine"), c},
        };
        QVariantMap got;
        for (const QString &key : s.allKeys())
            got.insert(key, s.value(key));
        QCOMPARE(got, expected);
        // No copy of the file is put anywhere, not even at the root of the
        // file system, where a missing temporary folder would lead.
        const QStringList root = QDir(QStringLiteral("/")).entryList(QDir::Files);
        for (const QString &name : root) {
            if (!rootBefore.contains(name))
                QVERIFY2(readFile(QLatin1Char('/') + name) != text(c.at(0).toLatin1()),
                         qPrintable(QStringLiteral("a copy at /") + name));
        }
    }
    QVERIFY(!QFileInfo::exists(missing));
}

QTEST_GUILESS_MAIN(TestFileAccess)
#include "tst_fileaccess.moc"
