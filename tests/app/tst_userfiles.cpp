// The user files (the user folder of the home directory) that are there but
// cannot be read: each file the window and the first opening read from the
// user folder, found by a run without such files, is in turn a pipe without
// a writer, a link to /dev/zero and a file over the door's bound.  The user
// is told once, in a box, with the file and why (the door's words); nothing
// blocks, and the window and the opening go on.
//
// Every row runs in a child process (this executable started again with
// TARVO_USERFILES_ROW set) under the watchdog of childwatch.h: the child builds the window,
// opens the demo scenario and tells what the door opened ("READ:<path>") and
// the boxes asked for ("BOX:<text>", kept by a hold, never shown).

#include "app/tarvoviewer.h"
#include "services/fileaccess.h"
#include "services/tarvomsg.h"

#include "roadchild.h"
#include "testfiles.h"
#include "unreadablekinds.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

namespace {

using namespace roadchild;

const QString kUserData = QStringLiteral(TARVO_TEST_DATA "/userfiles");
// Below a row's folder (roadchild.h): the home (TARVOHOME) with its user
// folder, and the workspace the child opens.
const QString kUserDir = userDir();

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

struct Row : RoadReport
{
    QString file; // below the user folder; "" for the run without unreadable files
    QString kind;
    QString words;
    bool opening = true; // the child opens the demo after building the window
    std::unique_ptr<QTemporaryDir> dir;

    QString path() const { return dir->path() + QLatin1Char('/') + kUserDir + QLatin1Char('/') + file; }
};

// Runs the rows' children, at most as many at once as there are cores.
void runRows(const std::vector<Row *> &rows)
{
    std::vector<WatchedChild *> children;
    for (Row *r : rows) {
        r->child = roadChild(r->dir->path());
        r->child.environment.insert(QStringLiteral("TARVO_USERFILES_ROW"), r->dir->path() + QLatin1Char('/') + scenario());
        r->child.environment.insert(QStringLiteral("TARVO_USERFILES_OPEN"), r->opening ? QStringLiteral("1") : QStringLiteral("0"));
        children.push_back(&r->child);
    }
    runWatched(children);
}

// ---- the child ---------------------------------------------------------

int runRow(char *program)
{
    RoadApplication app(program);
    TellOpens opens;
    TarvoMsg::BoxHold boxes;
    {
        tell("STEP:", QStringLiteral("window"));
        TarvoViewer viewer;
        tell("STEP:", QStringLiteral("opening"));
        if (qgetenv("TARVO_USERFILES_OPEN") == "1")
            viewer.openFile(QString::fromUtf8(qgetenv("TARVO_USERFILES_ROW")));
        tell("STATUS:", viewer.statusBar()->currentMessage());
    }
    tellBoxes(boxes);
    tell("STEP:", QStringLiteral("end"));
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
    QVERIFY(copyWritableTree(demoDir(), m_plain.dir->path() + QStringLiteral("/demo")));
    QVERIFY(makeUserFolder(m_plain.dir->path() + QLatin1Char('/') + kUserDir));
    runRows({&m_plain});
    QVERIFY2(!m_plain.child.killedByWatchdog() && m_plain.child.exitCode == 0, qPrintable(m_plain.child.err.right(2000)));

    // The user files read on the way, each in turn of every kind; those the
    // window read need no opening after it.
    const QString userDir = m_plain.dir->path() + QLatin1Char('/') + kUserDir + QLatin1Char('/');
    QStringList read;
    QStringList readByWindow;
    bool opening = false;
    for (const QString &line : m_plain.child.out.split(QLatin1Char('\n'))) {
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
            QVERIFY(copyWritableTree(demoDir(), row->dir->path() + QStringLiteral("/demo")));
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
    QCOMPARE(m_plain.told("STEP:").value(2), QStringLiteral("end"));
    QVERIFY(m_plain.told("STATUS:").value(0).startsWith(QStringLiteral("Startup finished in ")));
    const QString userDir = m_plain.dir->path() + QLatin1Char('/') + kUserDir;
    for (const QString &box : m_plain.told("BOX:"))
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
    QVERIFY2(!r.child.killedByWatchdog(), qPrintable("hung at " + r.told("STEP:").value(r.told("STEP:").size() - 1)));
    QVERIFY2(r.child.status == QProcess::NormalExit && r.child.exitCode == 0, qPrintable(r.child.err.right(2000)));
    QCOMPARE(r.told("STEP:").value(2), QStringLiteral("end"));

    // One box names the file, and says why in the door's words.
    const QString path = QDir::toNativeSeparators(r.path());
    const QStringList naming = r.told("BOX:").filter(path);
    QVERIFY2(naming.size() == 1, qPrintable(QStringLiteral("%1 boxes name %2:\n%3")
                                                .arg(naming.size())
                                                .arg(path, r.told("BOX:").join(QStringLiteral("\n----\n")))));
    bool withWords = false;
    for (const QString &line : naming.front().split(QLatin1Char('\n')))
        withWords = withWords || (line.contains(path) && line.contains(r.words));
    QVERIFY2(withWords, qPrintable(naming.front()));
    QVERIFY2(!naming.front().contains(QStringLiteral("not found")), qPrintable(naming.front()));
}

int main(int argc, char **argv)
{
    return roadTestMain<TestUserFiles>(argc, argv, "TARVO_USERFILES_ROW", runRow);
}

#include "tst_userfiles.moc"
