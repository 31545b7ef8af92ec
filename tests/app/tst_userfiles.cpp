// The user files (the user folder of the home directory) that are there but
// cannot be read: each file the window and the first opening read from the
// user folder, found by a run without such files, is in turn a pipe without
// a writer, a link to /dev/zero and a file over the door's bound.  The user
// is told once, in a box, with the file and why (the door's words); nothing
// blocks, and the window and the opening go on.
//
// Every row runs in a child process (this executable started again with
// TARVO_USERFILES_ROW set) under a watchdog: the child builds the window,
// opens the demo scenario and tells what the door opened ("READ:<path>") and
// the boxes asked for ("BOX:<text>", kept by a hold, never shown).

#include "app/tarvoviewer.h"
#include "services/fileaccess.h"
#include "services/tarvomsg.h"

#include "testfiles.h"
#include "unreadablekinds.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace {

const QString kDemo = QStringLiteral(TARVO_SOURCE_DIR "/examples/demo");
const QString kUserData = QStringLiteral(TARVO_TEST_DATA "/userfiles");
// Below a row's folder: the home (TARVOHOME) with its user folder, and the
// workspace the child opens.
const QString kUserDir = QStringLiteral("home/user");
const QString kScenario = QStringLiteral("demo/case1/scen1/scen1.scen");

constexpr int kWatchdogMs = 90000;

// The files a user folder may hold: the embedded defaults (found by walking
// them) and the user's element templates and custom element types, which
// have none.
bool makeUserFolder(const QString &userDir)
{
    if (!QDir().mkpath(userDir))
        return false;
    QDirIterator it(QStringLiteral(":/user"), QDir::Files);
    while (it.hasNext()) {
        it.next();
        if (!writeFile(userDir + QLatin1Char('/') + it.fileName(), readFile(it.filePath())))
            return false;
    }
    for (const char *name : {"netlist_templates.csv", "TestNewTarvoTypes.json"})
        if (!QFile::copy(kUserData + QLatin1Char('/') + QLatin1String(name), userDir + QLatin1Char('/') + QLatin1String(name)))
            return false;
    return true;
}

// Whether the door reads the file in one piece (refused by its size) or line
// by line (a line over the bound is refused).
bool readWhole(const QString &name)
{
    return name.endsWith(QLatin1String(".qss")) || name.endsWith(QLatin1String(".json"));
}

struct Row
{
    QString file; // below the user folder; "" for the run without unreadable files
    QString kind;
    QString words;
    bool opening = true; // the child opens the demo after building the window
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QProcess> process;
    std::unique_ptr<QTimer> watchdog;
    bool hung = false;
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::NormalExit;
    QString out;
    QString err;

    QString path() const { return dir->path() + QLatin1Char('/') + kUserDir + QLatin1Char('/') + file; }
    QStringList tagged(const char *tag) const
    {
        QStringList values;
        for (const QString &line : out.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String(tag)))
                values << line.mid(int(qstrlen(tag))).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        return values;
    }
};

// Runs the rows' children, at most as many at once as there are cores.
void runRows(std::vector<Row *> rows)
{
    const int bound = qMax(2, QThread::idealThreadCount());
    QEventLoop loop;
    size_t next = 0;
    int running = 0;
    std::function<void()> startMore;
    const auto finished = [&] {
        --running;
        startMore();
        if (running == 0 && next == rows.size())
            loop.quit();
    };
    startMore = [&] {
        while (running < bound && next < rows.size()) {
            Row &r = *rows[next++];
            r.process = std::make_unique<QProcess>();
            QProcess *p = r.process.get();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            const QString home = r.dir->path() + QStringLiteral("/home");
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("TARVO_BATCH"), QStringLiteral("1"));
            env.insert(QStringLiteral("TARVOHOME"), home);
            env.insert(QStringLiteral("HOME"), home);
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
            env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/share"));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
            env.insert(QStringLiteral("TARVO_USERFILES_ROW"), r.dir->path() + QLatin1Char('/') + kScenario);
            env.insert(QStringLiteral("TARVO_USERFILES_OPEN"), r.opening ? QStringLiteral("1") : QStringLiteral("0"));
            p->setProcessEnvironment(env);
            r.watchdog = std::make_unique<QTimer>();
            r.watchdog->setSingleShot(true);
            QObject::connect(r.watchdog.get(), &QTimer::timeout, p, [&r, p] {
                r.hung = true;
                p->kill();
            });
            QObject::connect(p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                             [&r, p, finished](int code, QProcess::ExitStatus status) {
                                 r.watchdog->stop();
                                 r.exitCode = code;
                                 r.status = status;
                                 r.out = QString::fromUtf8(p->readAllStandardOutput());
                                 r.err = QString::fromUtf8(p->readAllStandardError());
                                 finished();
                             });
            QObject::connect(p, &QProcess::errorOccurred, &loop, [&r, p, finished](QProcess::ProcessError e) {
                if (e != QProcess::FailedToStart)
                    return;
                r.err = QStringLiteral("could not start: ") + p->errorString();
                finished();
            });
            ++running;
            p->start(QCoreApplication::applicationFilePath(), QStringList());
            r.watchdog->start(kWatchdogMs);
        }
    };
    startMore();
    if (running > 0)
        loop.exec();
}

// ---- the child ---------------------------------------------------------

void tell(const char *tag, QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    std::printf("%s%s\n", tag, text.toUtf8().constData());
    std::fflush(stdout);
}

int runRow(char *program)
{
    int argc = 1;
    char *argv[] = {program, nullptr};
    QApplication app(argc, argv);
    setBeforeOpenHook([](const QString &path) { tell("READ:", path); });
    TarvoMsg::BoxHold boxes;
    {
        tell("STEP:", QStringLiteral("window"));
        TarvoViewer viewer;
        tell("STEP:", QStringLiteral("opening"));
        if (qgetenv("TARVO_USERFILES_OPEN") == "1")
            viewer.openFile(QString::fromUtf8(qgetenv("TARVO_USERFILES_ROW")));
        tell("STATUS:", viewer.statusBar()->currentMessage());
    }
    for (const QString &text : boxes.texts())
        tell("BOX:", text);
    tell("STEP:", QStringLiteral("end"));
    setBeforeOpenHook(nullptr);
    return 0;
}

} // namespace

class TestUserFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void withoutUnreadableFiles();
    void unreadableUserFile_data();
    void unreadableUserFile();

private:
    Row m_plain;
    std::vector<std::unique_ptr<Row>> m_rows;
};

void TestUserFiles::initTestCase()
{
    m_plain.dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_plain.dir->isValid());
    QVERIFY(copyTree(kDemo, m_plain.dir->path() + QStringLiteral("/demo")));
    QVERIFY(makeUserFolder(m_plain.dir->path() + QLatin1Char('/') + kUserDir));
    runRows({&m_plain});
    QVERIFY2(!m_plain.hung && m_plain.exitCode == 0, qPrintable(m_plain.err.right(2000)));

    // The user files read on the way, each in turn of every kind; those the
    // window read need no opening after it.
    const QString userDir = m_plain.dir->path() + QLatin1Char('/') + kUserDir + QLatin1Char('/');
    QStringList read;
    QStringList readByWindow;
    bool opening = false;
    for (const QString &line : m_plain.out.split(QLatin1Char('\n'))) {
        opening = opening || line == QLatin1String("STEP:opening");
        if (!line.startsWith(QLatin1String("READ:") + userDir))
            continue;
        const QString file = line.mid(5 + userDir.size());
        if (!read.contains(file))
            read << file;
        if (!opening && !readByWindow.contains(file))
            readByWindow << file;
    }
    read.sort();
    QVERIFY2(read.contains(QStringLiteral("Attribute.csv")), qPrintable(read.join(' ')));
    QVERIFY2(read.contains(QStringLiteral("TestNewTarvoTypes.json")), qPrintable(read.join(' ')));
    QVERIFY2(read.contains(QStringLiteral("tsoil_tamb.txt")), qPrintable(read.join(' ')));
    std::vector<Row *> children;
    for (const QString &file : read) {
        const bool whole = readWhole(file);
        for (const UnreadableKind &kind : unreadableKinds(whole)) {
            auto row = std::make_unique<Row>();
            row->file = file;
            row->kind = kind.name;
            row->words = kind.words;
            row->opening = !readByWindow.contains(file);
            row->dir = std::make_unique<QTemporaryDir>();
            QVERIFY(row->dir->isValid());
            QVERIFY(copyTree(kDemo, row->dir->path() + QStringLiteral("/demo")));
            QVERIFY(makeUserFolder(row->dir->path() + QLatin1Char('/') + kUserDir));
            QVERIFY2(makeUnreadable(row->path(), kind.name,
                                    whole ? wholeFileLimit : TextFileReader::defaultMaxLine),
                     qPrintable(row->path()));
            children.push_back(row.get());
            m_rows.push_back(std::move(row));
        }
    }
    runRows(children);
}

// Without such files the window says nothing of the user files.
void TestUserFiles::withoutUnreadableFiles()
{
    QCOMPARE(m_plain.tagged("STEP:").value(2), QStringLiteral("end"));
    QVERIFY(m_plain.tagged("STATUS:").value(0).startsWith(QStringLiteral("Startup finished in ")));
    const QString userDir = m_plain.dir->path() + QLatin1Char('/') + kUserDir;
    for (const QString &box : m_plain.tagged("BOX:"))
        QVERIFY2(!box.contains(userDir), qPrintable(box));
}

void TestUserFiles::unreadableUserFile_data()
{
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < m_rows.size(); ++i)
        QTest::addRow("%s as %s", qPrintable(m_rows[i]->file), qPrintable(m_rows[i]->kind)) << int(i);
}

void TestUserFiles::unreadableUserFile()
{
    QFETCH(int, index);
    const Row &r = *m_rows[size_t(index)];
    QVERIFY2(!r.hung, qPrintable("hung at " + r.tagged("STEP:").value(r.tagged("STEP:").size() - 1)));
    QVERIFY2(r.status == QProcess::NormalExit && r.exitCode == 0, qPrintable(r.err.right(2000)));
    QCOMPARE(r.tagged("STEP:").value(2), QStringLiteral("end"));

    // One box names the file, and says why in the door's words.
    const QString path = QDir::toNativeSeparators(r.path());
    const QStringList naming = r.tagged("BOX:").filter(path);
    QVERIFY2(naming.size() == 1, qPrintable(QStringLiteral("%1 boxes name %2:\n%3")
                                                .arg(naming.size())
                                                .arg(path, r.tagged("BOX:").join(QStringLiteral("\n----\n")))));
    bool withWords = false;
    for (const QString &line : naming.front().split(QLatin1Char('\n')))
        withWords = withWords || (line.contains(path) && line.contains(r.words));
    QVERIFY2(withWords, qPrintable(naming.front()));
    QVERIFY2(!naming.front().contains(QStringLiteral("not found")), qPrintable(naming.front()));
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("TARVO_USERFILES_ROW"))
        return runRow(argv[0]);
    QApplication app(argc, argv);
    TestUserFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_userfiles.moc"
