// The drawing benchmark (bench/tarvo_draw) on small workspaces: it runs every
// phase to the end and prints a real time for each phase that ran, also on a
// topology whose network check removes an edge to a missing node.

#include "testfiles.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString tool = QStringLiteral(TARVO_BINARY_DIR "/bench/tarvo_draw");
const QString demo = QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1");

} // namespace

class TestTarvoDraw : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyPhaseTimed_data();
    void everyPhaseTimed();

private:
    QTemporaryDir m_ws;
};

void TestTarvoDraw::initTestCase()
{
    QVERIFY2(QFileInfo(tool).isExecutable(), qPrintable(tool));
    QVERIFY(m_ws.isValid());
    // P9 runs to a node that is not there: the network check removes it.
    QVERIFY(writeFile(m_ws.path() + "/broken/broken.geom",
                      "n, name=A, x=0, y=0\n"
                      "n, name=B, x=1, y=0\n"
                      "n, name=C, x=1, y=1\n"
                      "p, name=P1, node1=A, node2=B\n"
                      "p, name=P2, node1=B, node2=C\n"
                      "p, name=P9, node1=A, node2=NX\n"));
}

void TestTarvoDraw::everyPhaseTimed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("elements");
    QTest::newRow("demo") << demo + "/scen1/scen1.scen" << -1;
    QTest::newRow("edge to a missing node") << m_ws.path() + "/broken/broken.geom" << 5;
}

void TestTarvoDraw::everyPhaseTimed()
{
    QFETCH(QString, file);
    QFETCH(int, elements);
    QProcess p;
    p.start(tool, {"--size", "400x300", file});
    QVERIFY(p.waitForFinished(240000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 0, qPrintable(err));

    QMap<QString, double> figures;
    static const QRegularExpression line(QStringLiteral("^(\\w+): (-?[\\d.]+)$"));
    for (const QString &l : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = line.match(l);
        QVERIFY2(m.hasMatch(), qPrintable(l));
        figures.insert(m.captured(1), m.captured(2).toDouble());
    }
    if (elements >= 0)
        QCOMPARE(figures.value("elements"), double(elements));
    for (const char *phase : {"read_ms", "first_draw_ms", "restyle_ms", "zoom_ms", "pan_ms",
                              "pick_ms", "rect_ms", "clear_ms", "open_ms"}) {
        QVERIFY2(figures.contains(phase), phase);
        QVERIFY2(figures.value(phase) >= 0, qPrintable(QString("%1: %2").arg(phase).arg(figures.value(phase))));
    }
}

QTEST_MAIN(TestTarvoDraw)
#include "tst_tarvodraw.moc"
