/*
 * Tests how the program finds its home directory, user folder, user name and user files, and what
 * it reports about its build. The executable has two roles: main normally hands over to Qt Test,
 * but with --print-env it prints the cached values and ends. initTestCase fixes this process's
 * cached home to a temporary folder, and the userFile tests then create and remove files in it.
 * The uncached readers are tested in this process by changing the environment and putting it back,
 * while cachedValues starts a child for each row, because a process can fix its cached values
 * once.
 */
#include "services/tarvoenv.h"

#include <QtTest>

#include <cstdio>
#include <cstring>

// Environment, user files and build information.
//
// The cached values (home directory, user folder, user name) are fixed by the
// first call of a process; configurations other than this process's own are
// checked in a child process of this executable started with --print-env.

namespace {

// Child mode: prints the cached values, changes the environment, prints them
// again (they must not change).
int printEnv()
{
    // These first calls must come before the qputenv calls below, as they fix the values;
    // otherwise the child would report the changed environment from the start.
    const QString home = homeDir();
    const QString user = userDir();
    const QString name = userName();
    qputenv("TARVOHOME", "/changed/later");
    qputenv("USERNAME", "changedlater");
    qputenv("USER", "changedlater");
    // cachedValues reads these by position: 0 to 2 from before the change, 3 to 5 from after it.
    // There is no newline after the last one, so splitting gives exactly six parts.
    const QStringList lines{home, user, name, homeDir(), userDir(), userName()};
    const QByteArray out = lines.join(QLatin1Char('\n')).toUtf8();
    fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

// Gives a variable the state a test row asks for. A null variant removes it; any other value is
// written as UTF-8, which lets the rows tell "not set" from "set but empty".
void setOrUnset(const char* name, const QVariant& value)
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value.toString().toUtf8());
}

} // namespace

// Qt Test runs the private slots in the order declared here, initTestCase first, and feeds each
// test the rows of the slot with the same name plus _data. The order matters, since the userFile
// tests share m_home and one relies on the files of the one before being gone. The folder is
// deleted together with this object.
class tst_tarvoenv : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase();

    void readHomeDir_data();
    void readHomeDir();
    void readUserName_data();
    void readUserName();
    void cachedValues_data();
    void cachedValues();

    void userFilePrefersUserFolder();
    void userFileFallsBackToEmbedded();
    void userFileSeesNewFiles();

    void buildInformation();
    void buildTimeText();
    void commitId_data();
    void commitId();
    void quietMode();
};

void tst_tarvoenv::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The userFile tests write into this folder, and nothing else creates it.
    QVERIFY(QDir(m_home.path()).mkdir(QStringLiteral("user")));
    // As the start-up does: TARVOHOME is set before the first call.
    qputenv("TARVOHOME", m_home.path().toUtf8());
    // The first calls in this process: from here on the cached home is the temporary folder,
    // whatever later tests do to TARVOHOME.
    QCOMPARE(homeDir(), m_home.path());
    QCOMPARE(userDir(), m_home.path() + QStringLiteral("/user"));
}

void tst_tarvoenv::readHomeDir_data()
{
    QTest::addColumn<QVariant>("tarvohome"); // null: not set
    QTest::addColumn<QString>("expected");

    QTest::newRow("windows path") << QVariant(QStringLiteral("C:\\Prog\\App"))
                                  << QStringLiteral("C:/Prog/App");
    QTest::newRow("unix path") << QVariant(QStringLiteral("/opt/tarvo")) << QStringLiteral("/opt/tarvo");
    // Backslashes are turned one by one and double separators are not merged: D:\a/b\\c becomes
    // D:/a/b//c.
    QTest::newRow("mixed separators") << QVariant(QStringLiteral("D:\\a/b\\\\c"))
                                      << QStringLiteral("D:/a/b//c");
    QTest::newRow("utf-8") << QVariant(QStringLiteral("/home/j\u00f6rg/T\u00e4rvo"))
                           << QStringLiteral("/home/j\u00f6rg/T\u00e4rvo");
    // Not a null variant, so setOrUnset sets the variable here and removes it in the next row;
    // both must give an empty home.
    QTest::newRow("empty") << QVariant(QString(QLatin1String(""))) << QString();
    QTest::newRow("not set") << QVariant() << QString();
}

void tst_tarvoenv::readHomeDir()
{
    QFETCH(QVariant, tarvohome);
    QFETCH(QString, expected);
    const QByteArray saved = qgetenv("TARVOHOME");
    setOrUnset("TARVOHOME", tarvohome);
    // The leading :: is needed, because inside the class the plain name means the test slot.
    const QString got = ::readHomeDir();
    // Put back before the comparison, since a failing QCOMPARE leaves the function at once and
    // would hand the changed variable to later tests.
    qputenv("TARVOHOME", saved);
    QCOMPARE(got, expected);
    // The cached value of this process is untouched.
    QCOMPARE(homeDir(), m_home.path());
}

void tst_tarvoenv::readUserName_data()
{
    QTest::addColumn<QVariant>("username"); // null: not set
    QTest::addColumn<QVariant>("user");
    QTest::addColumn<QString>("expected");

    QTest::newRow("USERNAME wins") << QVariant(QStringLiteral("bob")) << QVariant(QStringLiteral("anna"))
                                   << QStringLiteral("bob");
    // An empty USERNAME counts as missing, so USER is used: the result is anna, not an empty name.
    QTest::newRow("USERNAME empty") << QVariant(QString(QLatin1String(""))) << QVariant(QStringLiteral("anna"))
                                    << QStringLiteral("anna");
    QTest::newRow("USERNAME unset") << QVariant() << QVariant(QStringLiteral("anna")) << QStringLiteral("anna");
    QTest::newRow("only USERNAME") << QVariant(QStringLiteral("bob")) << QVariant() << QStringLiteral("bob");
    QTest::newRow("neither") << QVariant() << QVariant() << QString();
    QTest::newRow("both empty") << QVariant(QString(QLatin1String(""))) << QVariant(QString(QLatin1String("")))
                                << QString();
}

void tst_tarvoenv::readUserName()
{
    QFETCH(QVariant, username);
    QFETCH(QVariant, user);
    QFETCH(QString, expected);
    // qgetenv gives an empty array both for an unset and for an empty variable, so whether each
    // was set is noted separately to restore it exactly.
    const bool hadUsername = qEnvironmentVariableIsSet("USERNAME");
    const bool hadUser = qEnvironmentVariableIsSet("USER");
    const QByteArray savedUsername = qgetenv("USERNAME");
    const QByteArray savedUser = qgetenv("USER");
    setOrUnset("USERNAME", username);
    setOrUnset("USER", user);
    const QString got = ::readUserName();
    if (hadUsername) qputenv("USERNAME", savedUsername); else qunsetenv("USERNAME");
    if (hadUser) qputenv("USER", savedUser); else qunsetenv("USER");
    QCOMPARE(got, expected);
}

void tst_tarvoenv::cachedValues_data()
{
    QTest::addColumn<QVariant>("tarvohome");
    QTest::addColumn<QVariant>("username");
    QTest::addColumn<QVariant>("user");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("userFolder");
    QTest::addColumn<QString>("name");

    QTest::newRow("windows home") << QVariant(QStringLiteral("C:\\Prog\\App")) << QVariant()
                                  << QVariant(QStringLiteral("anna")) << QStringLiteral("C:/Prog/App")
                                  << QStringLiteral("C:/Prog/App/user") << QStringLiteral("anna");
    // The user folder is the home with /user appended, even when the home is empty, which gives
    // /user.
    QTest::newRow("home not set") << QVariant() << QVariant(QStringLiteral("bob")) << QVariant()
                                  << QString() << QStringLiteral("/user") << QStringLiteral("bob");
    QTest::newRow("no user name") << QVariant(QStringLiteral("/opt/t\u00e4rvo")) << QVariant() << QVariant()
                                  << QStringLiteral("/opt/t\u00e4rvo") << QStringLiteral("/opt/t\u00e4rvo/user")
                                  << QString();
    QTest::newRow("USERNAME empty") << QVariant(QStringLiteral("/opt/x")) << QVariant(QString(QLatin1String("")))
                                    << QVariant(QStringLiteral("anna")) << QStringLiteral("/opt/x")
                                    << QStringLiteral("/opt/x/user") << QStringLiteral("anna");
}

void tst_tarvoenv::cachedValues()
{
    QFETCH(QVariant, tarvohome);
    QFETCH(QVariant, username);
    QFETCH(QVariant, user);
    QFETCH(QString, home);
    QFETCH(QString, userFolder);
    QFETCH(QString, name);

    // The child gets a full copy of this environment, including the TARVOHOME set by initTestCase,
    // so variables that a row leaves unset must be removed explicitly.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const std::pair<const char*, QVariant> vars[] = {
        {"TARVOHOME", tarvohome}, {"USERNAME", username}, {"USER", user}};
    for (const auto& v : vars) {
        if (v.second.isNull())
            env.remove(QString::fromLatin1(v.first));
        else
            env.insert(QString::fromLatin1(v.first), v.second.toString());
    }
    QProcess child;
    child.setProcessEnvironment(env);
    // Runs this same executable again; main sees the argument and calls printEnv instead of the
    // tests.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-env")});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Empty parts are kept by split, so the row without a user name still yields six lines, with
    // the third and sixth empty.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.at(0), home);
    QCOMPARE(lines.at(1), userFolder);
    QCOMPARE(lines.at(2), name);
    // A later change of the environment is not seen.
    QCOMPARE(lines.at(3), home);
    QCOMPARE(lines.at(4), userFolder);
    QCOMPARE(lines.at(5), name);
}

void tst_tarvoenv::userFilePrefersUserFolder()
{
    const QString path = m_home.path() + QStringLiteral("/user/favorites.txt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("mine\n");
    f.close();
    QCOMPARE(userFile(QStringLiteral("favorites.txt")), path);

    // An embedded default exists too; the user's copy still wins.
    const QString tsoil = m_home.path() + QStringLiteral("/user/tsoil_tamb.txt");
    // Any content will do, as userFile is judged by the path it returns; the copy just has to
    // carry the name of an embedded file.
    QVERIFY(QFile::copy(path, tsoil));
    QCOMPARE(userFile(QStringLiteral("tsoil_tamb.txt")), tsoil);
    // Both files must go, because the next test asks for the same two names and expects the
    // embedded paths.
    QVERIFY(QFile::remove(tsoil));
    QVERIFY(QFile::remove(path));
}

void tst_tarvoenv::userFileFallsBackToEmbedded()
{
    QCOMPARE(userFile(QStringLiteral("favorites.txt")), QStringLiteral(":/user/favorites.txt"));

    // The embedded path is given whether or not such a file is embedded.
    QCOMPARE(userFile(QStringLiteral("netlist_templates.csv")),
             QStringLiteral(":/user/netlist_templates.csv"));
    QVERIFY(!QFile::exists(QStringLiteral(":/user/netlist_templates.csv")));

    const QString embedded = userFile(QStringLiteral("tsoil_tamb.txt"));
    QCOMPARE(embedded, QStringLiteral(":/user/tsoil_tamb.txt"));
    QVERIFY(QFile::exists(embedded));

    // A folder of that name is not a user file.
    QVERIFY(QDir(m_home.path() + QStringLiteral("/user")).mkdir(QStringLiteral("scenprops.txt")));
    // A mere check that the path exists would wrongly pick the folder. It stays in m_home, but no
    // later test asks for this name.
    QCOMPARE(userFile(QStringLiteral("scenprops.txt")), QStringLiteral(":/user/scenprops.txt"));
}

// Asks for the same name before, during and after the life of a user copy, so a lookup that
// remembered its first answer would fail. An empty file is enough to count.
void tst_tarvoenv::userFileSeesNewFiles()
{
    const QString name = QStringLiteral("Attribute.csv");
    QCOMPARE(userFile(name), QStringLiteral(":/user/Attribute.csv"));
    const QString path = m_home.path() + QStringLiteral("/user/") + name;
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QCOMPARE(userFile(name), path);
    QVERIFY(QFile::remove(path));
    QCOMPARE(userFile(name), QStringLiteral(":/user/Attribute.csv"));
}

void tst_tarvoenv::buildInformation()
{
    // These are fixed texts, so a build with other flags, version or git state needs new
    // expectations here.
    QCOMPARE(makeBuildFlags(), QStringLiteral("(64bit Qt5 AUA CNO SEL CONC NoMasters NOVariants)"));
    QCOMPARE(buildFlags(), makeBuildFlags());
    QCOMPARE(gitState(), QStringLiteral("DIRTY"));
    QCOMPARE(gitRef(), QStringLiteral("refs/heads/develop"));
    QCOMPARE(versionText(), QStringLiteral("4.8.6"));
    QCOMPARE(versionString(), QStringLiteral("4.8.6"));
    // One process-wide text.
    QCOMPARE(&versionString(), &versionString());
}

void tst_tarvoenv::buildTimeText()
{
    const QDateTime t = buildTime();
    QVERIFY(t.isValid());
    // Checked separately because comparing two QDateTime values compares moments, and would also
    // pass for an equal time kept in another time zone.
    QCOMPARE(t.timeSpec(), Qt::LocalTime);
    QCOMPARE(t, QDateTime(QDate(2023, 8, 4), QTime(18, 6, 7), Qt::LocalTime));
    QCOMPARE(t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), QStringLiteral("2023-08-04 18:06:07"));
    // As the About box shows it.
    QCOMPARE(QLocale(QLocale::English, QLocale::UnitedStates)
                 .toString(t, QStringLiteral("MMM d yyyy hh:mm:ss")),
             QStringLiteral("Aug 4 2023 18:06:07"));
}

// Lengths from 0 to 40 cut the id to that many characters. Larger and negative ones give all 40,
// so 41 and -1 both expect 40.
void tst_tarvoenv::commitId_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("expectedLength");

    QTest::newRow("about box") << 10 << 10;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("39") << 39 << 39;
    QTest::newRow("40") << 40 << 40;
    QTest::newRow("more") << 41 << 40;
    QTest::newRow("negative") << -1 << 40;
    // The test turns -2 into a call without an argument, so it never reaches commitId as a length.
    QTest::newRow("default") << -2 << 40; // -2: call without argument
}

void tst_tarvoenv::commitId()
{
    QFETCH(int, n);
    QFETCH(int, expectedLength);
    const QString full = ::commitId();
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$")).match(full).hasMatch(), qPrintable(full));
    // TARVO_GIT_COMMIT has to be defined as a string literal when this test is compiled, and must
    // name the same commit as the code under test.
    QCOMPARE(full, QStringLiteral(TARVO_GIT_COMMIT));
    const QString got = n == -2 ? ::commitId() : ::commitId(n);
    QCOMPARE(got.size(), expectedLength);
    QCOMPARE(got, full.left(expectedLength));
}

void tst_tarvoenv::quietMode()
{
    QCOMPARE(::quietMode(), false); // false at start
    setQuietMode(true);
    QCOMPARE(::quietMode(), true);
    // Setting it twice and clearing it once shows a plain flag, neither toggled nor counted. The
    // test also leaves the mode off again.
    setQuietMode(true);
    QCOMPARE(::quietMode(), true);
    setQuietMode(false);
    QCOMPARE(::quietMode(), false);
}

int main(int argc, char** argv)
{
    // Has to come before QTest::qExec, which would reject the unknown option, and before anything
    // that could read the cached values.
    if (argc > 1 && std::strcmp(argv[1], "--print-env") == 0)
        return printEnv();
    // cachedValues needs the application object for applicationFilePath.
    QCoreApplication app(argc, argv);
    tst_tarvoenv tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_tarvoenv.moc"
