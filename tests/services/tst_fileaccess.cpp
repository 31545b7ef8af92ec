// The door through which every file is read: nothing but a regular file is
// opened or read (also when the name is given to a pipe while it is read),
// a file larger than the bound is refused with its size, text lines are
// decoded and bounded as the network readers do, and what could not be read
// is listed for the warning after an opening.  Values of an INI file that
// QSettings would unpack reach it only as colours written as it writes them.

#include "filesizelimit.h"
#include "testfiles.h"
#include "envoverride.h"
#include "withoutproc.h"
#include "childwatch.h"
#include "logcapture.h"
#include "storedvalues.h"
#include "plot/plotsettings.h"
#include "services/fileaccess.h"

#include <QColor>
#include <QDataStream>
#include <QJsonDocument>
#include <QPolygon>
#include <QRegularExpression>
#include <QSettings>
#include <QTextCodec>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

// Every opening of a file by name in this process passes here first, the
// door's and any library's: a test names one path and counts how often it
// is opened for reading, so a pipe or device that the door looked at but
// never opened can be told from one it opened and then refused.
namespace {

std::atomic<bool> g_watching{false};
char g_watched[4096];
std::atomic<int> g_readingOpens{0};

void noteOpen(const char *path, int flags)
{
    if (!g_watching.load() || !path || (flags & O_PATH))
        return;
    if ((flags & O_ACCMODE) != O_WRONLY && std::strcmp(path, g_watched) == 0)
        ++g_readingOpens;
}

mode_t modeArgument(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : mode_t(0);
}

template <class Fn>
Fn nextOpen(const char *name)
{
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char *, int, ...);
using OpenAtFn = int (*)(int, const char *, int, ...);

} // namespace

extern "C" {

__attribute__((visibility("default"))) int open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    noteOpen(path, flags);
    static const OpenFn real = nextOpen<OpenFn>("open");
    return real(path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    noteOpen(path, flags);
    static const OpenFn real = nextOpen<OpenFn>("open64");
    return real(path, flags, mode);
}

__attribute__((visibility("default"))) int openat(int dir, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    noteOpen(path, flags);
    static const OpenAtFn real = nextOpen<OpenAtFn>("openat");
    return real(dir, path, flags, mode);
}

__attribute__((visibility("default"))) int openat64(int dir, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    noteOpen(path, flags);
    static const OpenAtFn real = nextOpen<OpenAtFn>("openat64");
    return real(dir, path, flags, mode);
}

} // extern "C"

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

// The roads and the check that only looks.
std::vector<std::pair<QString, Road>> roadsAndCheck()
{
    auto all = roads();
    all.emplace_back(QStringLiteral("checkFile"), [](const QString &path, FileCheck &why) {
        why = checkFile(path);
        return why.readable();
    });
    return all;
}

Road roadNamed(const QString &name)
{
    for (const auto &r : roadsAndCheck())
        if (r.first == name)
            return r.second;
    return Road();
}

// Counts the openings of `path` for reading while it lives.
class OpenWatch
{
public:
    explicit OpenWatch(const QString &path)
    {
        const QByteArray native = QFile::encodeName(path);
        qstrncpy(g_watched, native.constData(), sizeof g_watched);
        g_readingOpens = 0;
        g_watching = true;
    }
    ~OpenWatch() { g_watching = false; }
    int readingOpens() const { return g_readingOpens.load(); }
};

// A program waiting to write into a pipe: a thread blocked in its opening
// for writing, which returns as soon as anything opens the pipe for reading.
class WaitingWriter
{
public:
    explicit WaitingWriter(const QString &fifo) : m_fifo(QFile::encodeName(fifo))
    {
        m_thread = std::thread([this] {
            m_tid = pid_t(::syscall(SYS_gettid));
            const int fd = ::open(m_fifo.constData(), O_WRONLY | O_CLOEXEC);
            m_released = true;
            if (fd >= 0)
                ::close(fd);
        });
    }
    ~WaitingWriter()
    {
        // Lets it go, if nothing did.
        const int fd = ::open(m_fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_thread.join();
        if (fd >= 0)
            ::close(fd);
    }
    // Whether it is still blocked in its opening, as the system tells.  A
    // writer let go is runnable (or has run on) at once, so this needs no
    // waiting.
    bool waiting() const
    {
        if (m_released || m_tid == 0)
            return false;
        char name[64];
        std::snprintf(name, sizeof name, "/proc/self/task/%d/syscall", int(m_tid.load()));
        const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        char text[32] = {};
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (n <= 0)
            return false;
        const long call = std::strtol(text, nullptr, 10);
#ifdef SYS_open
        if (call == SYS_open)
            return !m_released;
#endif
        return call == SYS_openat && !m_released;
    }

private:
    QByteArray m_fifo;
    std::thread m_thread;
    std::atomic<pid_t> m_tid{0};
    std::atomic<bool> m_released{false};
};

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

// ---- values QSettings would unpack ----------------------------------------

namespace {

QByteArray colourPayload()
{
    return streamedVariant(QVariant::fromValue(QColor(0x12, 0x34, 0x56)));
}

// A crafted value: how the file spells it, whether the door refuses it and
// a word of what it is said to be (its type when it passes).
struct CraftedValue
{
    const char *name;
    QByteArray text;
    bool refused;
    QString said;
};

std::vector<CraftedValue> craftedValues()
{
    const QByteArray colour = colourPayload();
    const QByteArray polygon = bigEndian32(QMetaType::QPolygon) + bigEndian32(quint32(1) << 28);
    QByteArray badModel = colour;
    badModel[4] = char(9);
    return {
        {"polygon of 2^28 points", storedValueText(polygon), true, QStringLiteral("QPolygon")},
        {"lists nested 200,000 deep", storedValueText(nestedListsStream(200000)), true, QStringLiteral("QVariantList")},
        {"list of 2^31-1 items", storedValueText(bigEndian32(QMetaType::QVariantList) + bigEndian32(0x7fffffff)), true,
         QStringLiteral("QVariantList")},
        {"map whose count lies", storedValueText(bigEndian32(QMetaType::QVariantMap) + bigEndian32(0x7fffffff)), true,
         QStringLiteral("QVariantMap")},
        {"text whose length lies", storedValueText(bigEndian32(QMetaType::QString) + bigEndian32(0x7ffffffe)), true,
         QStringLiteral("QString")},
        {"bytes whose length lies", storedValueText(bigEndian32(QMetaType::QByteArray) + bigEndian32(0x7fffffff)), true,
         QStringLiteral("QByteArray")},
        {"number", storedValueText(streamedVariant(QVariant(7))), true, QStringLiteral("int")},
        {"point", storedValueText(streamedVariant(QVariant(QPoint(1, 2)))), true, QStringLiteral("QPoint")},
        {"text", storedValueText(streamedVariant(QVariant(QStringLiteral("red")))), true, QStringLiteral("QString")},
        {"unknown type", storedValueText(bigEndian32(0x7ffffff0) + bigEndian32(4)), true, QStringLiteral("unknown type")},
        {"nothing inside", "@Variant()", true, QStringLiteral("too short")},
        {"colour one byte too long", storedValueText(colour + '\0'), true, QStringLiteral("colour of 16 bytes")},
        {"colour one byte short", storedValueText(colour.left(colour.size() - 1)), true,
         QStringLiteral("colour of 14 bytes")},
        {"date and time", storedValueText(bigEndian32(0x7fffffff) + bigEndian32(0x7fffffff), "@DateTime("), true,
         QStringLiteral("date and time")},
        {"polygon in quotes", '"' + storedValueText(polygon) + '"', true, QStringLiteral("QPolygon")},
        {"polygon spelled with a hex escape", "\\x40" + storedValueText(polygon).mid(1), true, QStringLiteral("QPolygon")},
        {"polygon spelled with an octal escape", "\\100" + storedValueText(polygon).mid(1), true,
         QStringLiteral("QPolygon")},
        {"polygon carried over a line break", "@Vari\\\nant" + storedValueText(polygon).mid(8), true,
         QStringLiteral("QPolygon")},
        {"polygon with blanks around", "  " + storedValueText(polygon) + " \t", true, QStringLiteral("QPolygon")},
        {"polygon in a list", "x, " + storedValueText(polygon), true, QStringLiteral("list")},
        {"colour in a list", storedValueText(colour) + ", x", true, QStringLiteral("list")},
        // What passes: colours as QSettings writes them, and the forms that
        // unpack no stream.
        {"colour as QSettings writes it", storedValueText(colour), false, QStringLiteral("QColor")},
        {"colour in quotes", '"' + storedValueText(colour) + '"', false, QStringLiteral("QColor")},
        {"colour of no colour", storedValueText(streamedVariant(QVariant::fromValue(QColor()))), false, QStringLiteral("QColor")},
        {"colour of no known colour model", storedValueText(badModel), false, QStringLiteral("QColor")},
        {"byte array", "@ByteArray(\\0\\xff@Variant\\x28)", false, QStringLiteral("QByteArray")},
        {"text form", "@String(@Variant(x))", false, QStringLiteral("QString")},
        {"rectangle", "@Rect(1 2 3 4)", false, QStringLiteral("QRect")},
        {"size", "@Size(1 2)", false, QStringLiteral("QSize")},
        {"point form", "@Point(1 2)", false, QStringLiteral("QPoint")},
        {"escaped at sign", "@@Variant(\\0\\0\\0\\x45)", false, QStringLiteral("QString")},
        {"not closed", "@Variant(\\0\\0\\0\\x45", false, QStringLiteral("QString")},
    };
}

// Every key the plot settings store, as the record writes them.
QStringList plotSettingsKeys(const QString &folder)
{
    const QString path = folder + QStringLiteral("/keys.ini");
    PlotSettings().writeIni(path);
    IniFileReader ini(path);
    return ini.isOpen() ? ini.settings().allKeys() : QStringList();
}

// The child: each key of the plot settings holding the crafted value named
// by TARVO_INI_VALUE, each in a file of its own read through the door.  One
// line per key: key, refused count, refused key, line, what it was said
// to be, whether QSettings holds the key, its type, whether the key after
// it was read, the recorder's note.
int tellCraftedValues()
{
    const QByteArray name = qgetenv("TARVO_INI_VALUE");
    QTemporaryDir dir;
    const QStringList keys = plotSettingsKeys(dir.path());
    for (const CraftedValue &v : craftedValues()) {
        if (name != v.name)
            continue;
        for (const QString &key : keys) {
            const int slash = key.indexOf(QLatin1Char('/'));
            const QByteArray group = slash < 0 ? QByteArray("General") : key.left(slash).toLatin1();
            const QByteArray own = key.mid(slash + 1).toLatin1();
            const QString path = dir.filePath(QStringLiteral("plotsettings.ini"));
            if (!writeFile(path, "; crafted\nfiller=1\n[" + group + "]\n" + own + '=' + v.text + "\nafter=2\n"))
                return 2;
            UnreadableFilesRecorder recorder;
            IniFileReader ini(path);
            if (!ini.isOpen())
                return 3;
            const QString after = slash < 0 ? QStringLiteral("after") : key.left(slash) + QStringLiteral("/after");
            const QStringList all = ini.settings().allKeys();
            const QVariant value = ini.settings().value(key);
            const std::vector<RefusedIniValue> &refused = ini.refusedValues();
            const std::vector<UnusableFileLines> noted = recorder.unusableLines();
            QStringList fields{key, QString::number(refused.size()),
                               refused.empty() ? QString() : refused.front().key,
                               refused.empty() ? QString() : QString::number(refused.front().line),
                               refused.empty() ? QString() : refused.front().words,
                               all.contains(key) ? QStringLiteral("held") : QStringLiteral("absent"),
                               QString::fromLatin1(value.typeName()),
                               all.contains(after) ? QStringLiteral("after") : QStringLiteral("no after"),
                               noted.empty() ? QString() : noted.front().refusedValueNotes.join(QLatin1Char('|'))};
            std::printf("KEY\t%s\n", fields.join(QLatin1Char('\t')).toUtf8().constData());
            std::fflush(stdout);
        }
    }
    return 0;
}

} // namespace

class TestFileAccess : public QObject
{
    Q_OBJECT

private slots:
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
    void noRegularFileIsOpened_data();
    void noRegularFileIsOpened();
    void swappedWithAPipeWhileRead_data();
    void swappedWithAPipeWhileRead();
    void longLineOnEveryDecodingPath_data();
    void longLineOnEveryDecodingPath();
    void unpackedValuesOnlyColours_data();
    void unpackedValuesOnlyColours();
    void refusedValuesAsQSettingsFindsThem();
    void refusedValueToldOnce();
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
    if (stands == QLatin1String("regular file"))
        QVERIFY(writeFile(path, "x=1\n"));
    else if (stands == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (stands == QLatin1String("pipe"))
        QVERIFY(makeFifo(path));
    else if (stands == QLatin1String("socket"))
        QVERIFY(makeSocket(path));
    else if (stands == QLatin1String("link to /dev/zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));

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

void TestFileAccess::noRegularFileIsOpened_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("stands"); // what stands at the path
    const QStringList things = {
        QStringLiteral("pipe with a waiting writer"),
        QStringLiteral("link to a pipe with a waiting writer"),
        QStringLiteral("/dev/null"),
        QStringLiteral("link to /dev/null"),
        QStringLiteral("link to /dev/zero"),
    };
    for (const auto &road : roadsAndCheck())
        for (const QString &thing : things)
            QTest::addRow("%s: %s", qPrintable(road.first), qPrintable(thing)) << road.first << thing;
}

// What is no regular file is refused on a look at its name, never opened:
// a program waiting to write into a pipe goes on waiting (opening the pipe
// for reading would let it write into nothing and lose its output), and a
// device is not opened at all.
void TestFileAccess::noRegularFileIsOpened()
{
    QFETCH(QString, road);
    QFETCH(QString, stands);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("scen1.res"));
    std::unique_ptr<WaitingWriter> writer;
    if (stands.contains(QLatin1String("pipe"))) {
        const QString fifo = stands.startsWith(QLatin1String("link")) ? dir.filePath(QStringLiteral("pipe")) : path;
        QVERIFY(makeFifo(fifo));
        if (fifo != path)
            QVERIFY(QFile::link(fifo, path));
        writer = std::make_unique<WaitingWriter>(fifo);
        QTRY_VERIFY(writer->waiting());
    } else if (stands.startsWith(QLatin1String("link to "))) {
        QVERIFY(QFile::link(stands.mid(8), path));
    } else {
        path = stands;
    }

    FileCheck why;
    bool blocked = false;
    bool read = false;
    int opens = 0;
    {
        OpenWatch watch(path);
        read = runUnblocked(roadNamed(road), path, why, blocked);
        opens = watch.readingOpens();
    }
    QVERIFY2(!blocked, "the door blocked in the opening");
    QVERIFY(!read);
    QCOMPARE(int(why.kind), int(FileCheck::NotRegular));
    QCOMPARE(why.words, QStringLiteral("is not a regular file (a device, pipe or socket)"));
    if (writer)
        QVERIFY2(writer->waiting(), "the program writing into the pipe was let go: the door opened the pipe");
    QVERIFY2(opens == 0, qPrintable(QStringLiteral("opened for reading %1 times").arg(opens)));
}

void TestFileAccess::swappedWithAPipeWhileRead_data()
{
    QTest::addColumn<QString>("road");
    for (const auto &road : roadsAndCheck())
        if (road.first != QLatin1String("checkFile"))
            QTest::newRow(qPrintable(road.first)) << road.first;
}

// A regular file and a pipe without a writer exchange their names over and
// over while the door reads the name: every reading either reads the regular
// file or refuses a pipe; none blocks in the opening of the pipe nor reads
// it as an empty file.  A door that opened the name after a look at it
// (or blocking) would, within some thousand readings, find the pipe where it
// looked at the file.  A watchdog ends a blocked reading by opening the pipe
// for writing, and fails the row.
void TestFileAccess::swappedWithAPipeWhileRead()
{
    QFETCH(QString, road);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("scen1.res"));
    const QString other = dir.filePath(QStringLiteral("scen1.res.pipe"));
    QVERIFY(writeFile(path, "x=1\n"));
    QVERIFY(makeFifo(other));
    const QByteArray a = QFile::encodeName(path);
    const QByteArray b = QFile::encodeName(other);
    const auto exchange = [&] {
        return ::syscall(SYS_renameat2, AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), 2 /* RENAME_EXCHANGE */);
    };
    if (exchange() != 0)
        QSKIP("the file system cannot exchange two names");

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop)
            exchange();
    });
    constexpr int readings = 20000;
    std::atomic<int> done{0};
    std::atomic<bool> finished{false};
    QString wrong;
    const Road run = roadNamed(road);
    std::thread reader([&] {
        QElapsedTimer spent;
        spent.start();
        // Bounded in time too: a slow machine still ends the row quickly.
        for (int i = 0; i < readings && !stop && spent.elapsed() < 8000; ++i) {
            FileCheck why;
            if (!run(path, why) && why.kind != FileCheck::NotRegular && wrong.isEmpty())
                wrong = QStringLiteral("reading %1: %2 (%3)").arg(i + 1).arg(why.words).arg(int(why.kind));
            ++done;
        }
        finished = true;
    });

    // The watchdog: no reading ended for a long while means one is blocked.
    int seen = -1;
    QElapsedTimer still;
    still.start();
    bool blocked = false;
    while (!finished) {
        QThread::yieldCurrentThread();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (done != seen) {
            seen = done;
            still.restart();
        } else if (still.elapsed() > 10000) {
            blocked = true;
            break;
        }
    }
    stop = true;
    swapper.join();
    if (blocked) {
        // Whichever name is the pipe now: opening it for writing lets the
        // reading go on, closing it gives the reading its end.
        for (const QByteArray &name : {a, b}) {
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    }
    reader.join();
    QVERIFY2(!blocked, qPrintable(QStringLiteral("the door blocked in reading %1").arg(seen + 1)));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestFileAccess::longLineOnEveryDecodingPath_data()
{
    QTest::addColumn<QByteArray>("encoding"); // the encoding the file is written in
    QTest::addColumn<QByteArray>("mark");     // its byte-order mark
    QTest::addColumn<QByteArray>("given");    // the encoding given to the reader ("": none, the locale's)
    QTest::addColumn<QString>("after");       // a line after the long one
    const QString umlaut = QStringLiteral("F\u00e4lle");
    const QString euro = QStringLiteral("F\u00e4lle \u20ac");
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << QByteArray() << QByteArray("UTF-8") << euro;
    QTest::newRow("UTF-8 with a byte-order mark")
        << QByteArray("UTF-8") << QByteArray("\xef\xbb\xbf") << QByteArray() << euro;
    QTest::newRow("Latin-1, not being UTF-8")
        << QByteArray("ISO-8859-1") << QByteArray() << QByteArray("UTF-8") << umlaut;
    QTest::newRow("UTF-16LE with a byte-order mark")
        << QByteArray("UTF-16LE") << QByteArray("\xff\xfe") << QByteArray() << euro;
    QTest::newRow("UTF-16BE with a byte-order mark")
        << QByteArray("UTF-16BE") << QByteArray("\xfe\xff") << QByteArray() << euro;
    QTest::newRow("UTF-16LE named, without a mark")
        << QByteArray("UTF-16LE") << QByteArray() << QByteArray("UTF-16LE") << euro;
    QTest::newRow("UTF-32LE with a byte-order mark")
        << QByteArray("UTF-32LE") << QByteArray("\xff\xfe\0\0", 4) << QByteArray() << euro;
    QTest::newRow("UTF-32BE with a byte-order mark")
        << QByteArray("UTF-32BE") << QByteArray("\0\0\xfe\xff", 4) << QByteArray() << euro;
    QTest::newRow("Windows-1252") << QByteArray("Windows-1252") << QByteArray() << QByteArray("Windows-1252")
                                  << euro;
    QTest::newRow("the locale's") << QTextCodec::codecForLocale()->name() << QByteArray() << QByteArray()
                                  << QStringLiteral("Faelle");
}

// A line longer than the bound is refused by its bytes, before any of it is
// decoded, in every encoding the door reads (a line of 1.5 MiB against a
// bound of 1 MiB here): handed out empty and told with its length in bytes,
// and the lines after it read with their numbers.
void TestFileAccess::longLineOnEveryDecodingPath()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, mark);
    QFETCH(QByteArray, given);
    QFETCH(QString, after);
    QTextCodec *codec = QTextCodec::codecForName(encoding);
    QVERIFY(codec);
    const auto encode = [codec](const QString &text) {
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        return codec->fromUnicode(text.constData(), text.size(), &state);
    };
    const qint64 bound = qint64(1) << 20;
    const qint64 length = qint64(3) << 19;
    const int perChar = encode(QStringLiteral("x")).size();
    const QByteArray longLine = encode(QString(int(length / perChar), QLatin1Char('x')));
    QCOMPARE(qint64(longLine.size()), length);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("net.formulas"));
    QVERIFY(writeFile(path, mark + encode(QStringLiteral("first\n")) + longLine
                                + encode(QStringLiteral("\n") + after + QStringLiteral("\r\nlast\n"))));

    UnreadableFilesRecorder recorder;
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^ERROR: Line is too long to be read: %1 bytes, more "
                                                           "than %2! Line will be ignored \\(.*:2\\)$")
                                                .arg(length)
                                                .arg(bound)));
    QStringList lines;
    {
        TextFileReader in(path, given.isEmpty() ? nullptr : given.constData(), bound);
        QVERIFY(in.isOpen());
        QString line;
        while (in.readLine(line)) {
            lines << line;
            QCOMPARE(in.lineNumber(), qsizetype(lines.size()));
        }
        QCOMPARE(in.refusedLines(), qint64(1));
    }
    QCOMPARE(lines, (QStringList{QStringLiteral("first"), QString(), after, QStringLiteral("last")}));
    QCOMPARE(recorder.unusableLines().size(), size_t(1));
    QCOMPARE(recorder.unusableLines().front().lines, qint64(1));
}


void TestFileAccess::unpackedValuesOnlyColours_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("said");
    for (const CraftedValue &v : craftedValues())
        QTest::newRow(v.name) << QByteArray(v.name) << v.refused << v.said;
}

// Each crafted value under each key of the plot settings: a value QSettings
// would unpack reaches it only when it is a colour as it writes one; any
// other is refused with its key and line, its key reads as missing and the
// rest of the file is read.  In a child: QSettings unpacking one of them
// dies, or swells past the bound.
void TestFileAccess::unpackedValuesOnlyColours()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, refused);
    QFETCH(QString, said);

    QTemporaryDir dir;
    const QStringList keys = plotSettingsKeys(dir.path());
    QVERIFY(keys.contains(QStringLiteral("gridMajorColor")));
    QVERIFY(keys.contains(QStringLiteral("color_options/bgrColor")));

    WatchedChild child;
    child.program = QCoreApplication::applicationFilePath();
    child.environment.insert(QStringLiteral("TARVO_INI_VALUE"), QString::fromLatin1(name));
    WatchLimits limits;
    limits.memoryKiB = qint64(1024) * 1024;
    runWatched({&child}, limits);
    QVERIFY2(child.succeeded(), qPrintable(child.summary() + QLatin1Char('\n') + child.err.right(2000)));

    QStringList told;
    for (const QString &line : child.out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("KEY\t")))
            told << line.mid(4);
    QCOMPARE(told.size(), keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        const QStringList f = told.at(i).split(QLatin1Char('\t'));
        QCOMPARE(f.size(), 9);
        const QString &key = keys.at(i);
        QCOMPARE(f.at(0), key);
        QCOMPARE(f.at(7), QStringLiteral("after"));
        if (refused) {
            QCOMPARE(f.at(1), QStringLiteral("1"));
            QCOMPARE(f.at(2), key);
            QCOMPARE(f.at(3), QStringLiteral("4"));
            QVERIFY2(f.at(4).contains(said), qPrintable(f.at(4)));
            QCOMPARE(f.at(5), QStringLiteral("absent"));
            QCOMPARE(f.at(8), QStringLiteral("%1 at line 4 (%2)").arg(key, f.at(4)));
        } else {
            QCOMPARE(f.at(1), QStringLiteral("0"));
            QCOMPARE(f.at(5), QStringLiteral("held"));
            QCOMPARE(f.at(6), said);
            QCOMPARE(f.at(8), QString());
        }
    }
}

// Files of random pieces of QSettings' syntax (quotes, escapes, comments,
// sections, lists, line breaks of every kind) with numbers stored as
// variants among them, which are harmless to unpack: every key whose value
// QSettings unpacks to a number, read from the file as it stands, is a key
// the door refuses, and through the door no number is unpacked at all.
void TestFileAccess::refusedValuesAsQSettingsFindsThem()
{
    const QByteArray number = storedValueText(streamedVariant(QVariant(7)));
    const QByteArray colour = storedValueText(colourPayload());
    const std::vector<QByteArray> pieces = {
        "a", "k", "x1", "=", "=", "\"", "\\", ";", ",", ", ", " ", "\t", "\n", "\n", "\r", "\r\n", "\n\r", "[",
        "]", "[g]\n", "[General]\n", "[%General]\n", "[a%2Fb]\n", "\\\n", "\\\r\n", "@", "@@", "\\x40", "\\100",
        "\\x", "\\0", "%2F", "%U0041", "Variant(", "@Variant(", ")", number, number, number, colour,
        "\n" + QByteArray("n=") + number + "\n", "\nq=\"" + number + "\"\n", "\nl=y, " + number + "\n",
    };
    std::mt19937 random(20240611);
    std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 40);
    QTemporaryDir dir;
    LogCapture quiet; // each refused value is logged
    int unpackedSomewhere = 0;
    for (int round = 0; round < 1500; ++round) {
        QByteArray text;
        for (int n = length(random); n > 0; --n)
            text += pieces[piece(random)];
        // A file of its own per round: QSettings keeps what it read by name.
        const QString path = dir.filePath(QStringLiteral("r%1.ini").arg(round));
        QVERIFY(writeFile(path, text));
        const auto numbersIn = [](const QSettings &s) {
            QStringList keys;
            for (const QString &key : s.allKeys()) {
                const QVariant v = s.value(key);
                bool number = v.userType() == QMetaType::Int;
                if (v.userType() == QMetaType::QVariantList)
                    for (const QVariant &item : v.toList())
                        number = number || item.userType() == QMetaType::Int;
                if (number)
                    keys << key;
            }
            return keys;
        };
        const QSettings plain(path, QSettings::IniFormat);
        const QStringList unpacked = numbersIn(plain);
        unpackedSomewhere += unpacked.isEmpty() ? 0 : 1;

        IniFileReader ini(path);
        QVERIFY(ini.isOpen());
        QStringList refused;
        for (const RefusedIniValue &r : ini.refusedValues())
            refused << r.key;
        for (const QString &key : unpacked)
            QVERIFY2(refused.contains(key), qPrintable(QStringLiteral("%1 in:\n%2").arg(key, QString::fromLatin1(text))));
        QVERIFY2(numbersIn(ini.settings()).isEmpty(), qPrintable(QString::fromLatin1(text)));
    }
    // The rounds did reach QSettings' unpacking.
    QVERIFY(unpackedSomewhere > 100);
}

// A file read twice within one opening tells each refused value once, with
// the file, the key and the line; the log bounds its lines.
void TestFileAccess::refusedValueToldOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plotsettings.ini"));
    const QByteArray number = storedValueText(streamedVariant(QVariant(7)));
    QVERIFY(writeFile(path, "[General]\ngridMajorColor=" + number + "\n\n[color_options]\nbgrColor=" + number
                                + "\nlastColor=3\n"));
    UnreadableFilesRecorder recorder;
    for (int i = 0; i < 2; ++i) {
        IniFileReader ini(path);
        QVERIFY(ini.isOpen());
        QCOMPARE(ini.settings().allKeys(), QStringList{QStringLiteral("color_options/lastColor")});
    }
    const std::vector<UnusableFileLines> noted = recorder.unusableLines();
    QCOMPARE(noted.size(), size_t(1));
    QCOMPARE(noted.front().file, path);
    QCOMPARE(noted.front().lines, qint64(0));
    QCOMPARE(noted.front().refusedValues, qint64(2));
    QCOMPARE(noted.front().refusedValueNotes,
             (QStringList{QStringLiteral("gridMajorColor at line 2 (a stored int)"),
                          QStringLiteral("color_options/bgrColor at line 5 (a stored int)")}));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("TARVO_INI_VALUE"))
        return tellCraftedValues();
    TestFileAccess test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_fileaccess.moc"
