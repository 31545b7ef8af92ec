// run.sh, the README's command that starts the viewer, called from a folder
// other than the project's: the file named relative to the caller's folder is
// the one the viewer is started on.  The script runs dry (TARVO_RUN_DRY=1):
// it prints the program and the file instead of building and starting them.

#include "testfiles.h"

#include <QtTest>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

class tst_runscript : public QObject
{
    Q_OBJECT

private slots:
    void fileOfTheCallersFolder_data();
    void fileOfTheCallersFolder();
};

void tst_runscript::fileOfTheCallersFolder_data()
{
    QTest::addColumn<QString>("argument");
    // The file the viewer must get, relative to the caller's folder; empty:
    // the demo of the project.
    QTest::addColumn<QString>("file");
    QTest::newRow("file in a subfolder") << "ws/my.scen" << "ws/my.scen";
    QTest::newRow("file beside the caller") << "top.geom" << "top.geom";
    QTest::newRow("./ and ..") << "./ws/../ws/case/c.geom" << "ws/case/c.geom";
    QTest::newRow("blanks in the name") << "ws/my case/a b.scen" << "ws/my case/a b.scen";
    QTest::newRow("absolute name") << "{caller}/ws/my.scen" << "ws/my.scen";
    QTest::newRow("no file: the demo") << "" << "";
}

void tst_runscript::fileOfTheCallersFolder()
{
    QFETCH(QString, argument);
    QFETCH(QString, file);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString caller = QDir(dir.path()).canonicalPath();
    for (const char *name : {"ws/my.scen", "top.geom", "ws/case/c.geom", "ws/my case/a b.scen"})
        QVERIFY(writeFile(caller + QLatin1Char('/') + QLatin1String(name), "n, name=A, x=0, y=0\n"));
    // A build folder that cannot be one: a script that would build stops at
    // once instead of touching a real build.
    const QString buildDir = caller + QStringLiteral("/not-a-folder");
    QVERIFY(writeFile(buildDir, ""));
    argument.replace(QStringLiteral("{caller}"), caller);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARVO_RUN_DRY"), QStringLiteral("1"));
    env.insert(QStringLiteral("BUILD_DIR"), buildDir);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(caller);
    QStringList args{QStringLiteral(TARVO_SOURCE_DIR "/run.sh")};
    if (!argument.isEmpty())
        args << argument;
    p.start(QStringLiteral("bash"), args);
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(err));
    const QStringList lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'),
                                                                                      Qt::SkipEmptyParts);
    const QString expected = file.isEmpty()
                                 ? QFileInfo(QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1/scen1/scen1.scen"))
                                       .canonicalFilePath()
                                 : caller + QLatin1Char('/') + file;
    QCOMPARE(lines, QStringList({buildDir + QStringLiteral("/TarvoViewer"), expected}));
}

QTEST_GUILESS_MAIN(tst_runscript)
#include "tst_runscript.moc"
