// The value ranges of all properties: the one-pass computation over a
// snapshot equals the plain scans of the model (the reference below) on the
// demo and on a small fixture; "All Values" on the GUI thread; the task on
// the thread pool held at its start by the seam: only the last start's result
// reaches the dialog, a range the user set while it ran stays, openings in
// quick succession, the model's search marks
// rewritten while it runs, the window destroyed and Exit taken while it runs.

#include "app/tarvoviewer.h"
#include "app/valueranges.h"
#include "app/viewfuncdialog.h"

#include "elementfixtures.h"
#include "logcapture.h"
#include "model/netdata.h"
#include "model/netmetadata.h"
#include "services/units.h"
#include "wiringcheck.h"

#include <QtTest>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

const QString kDemoScen = QStringLiteral(TARVO_SOURCE_DIR "/examples/demo/case1/scen1/scen1.scen");
const QString kGaugeLong = QStringLiteral("pressure (gauge)");

// The plain scans, one per catalogued property: the reference.
ValueRangeMaps referenceRanges(const NetData &model)
{
    const NetMetaData &meta = *model.metaData;
    ValueRangeMaps out;
    for (const auto &entry : meta.getPropLongNameMap()) {
        double lo = 0;
        double hi = 0;
        if (meta.isEdgeFunction(entry.second))
            model.minMaxEdges(entry.second, lo, hi, false);
        else
            model.minMaxNodes(entry.second, lo, hi, false);
        lo -= std::max(1e-5, std::abs(lo)) * 1e-5;
        hi += std::max(1e-5, std::abs(hi)) * 1e-5;
        out.userMinValues[entry.first] = lo;
        out.userMaxValues[entry.first] = hi;
        out.absValues[entry.first] = false;
        out.dataMinValues[entry.first] = lo;
        out.dataMaxValues[entry.first] = hi;
    }
    return out;
}

// Equal maps, or the first difference.
QString difference(const ValueRangeMaps &a, const ValueRangeMaps &b)
{
    const std::pair<const std::map<QString, double> *, const std::map<QString, double> *> maps[] = {
        {&a.userMinValues, &b.userMinValues},
        {&a.userMaxValues, &b.userMaxValues},
        {&a.dataMinValues, &b.dataMinValues},
        {&a.dataMaxValues, &b.dataMaxValues}};
    for (const auto &m : maps) {
        if (m.first->size() != m.second->size())
            return QStringLiteral("sizes %1 and %2").arg(m.first->size()).arg(m.second->size());
        for (const auto &e : *m.first) {
            const auto other = m.second->find(e.first);
            if (other == m.second->end())
                return e.first + QStringLiteral(" missing");
            if (other->second != e.second)
                return QStringLiteral("%1: %2 and %3")
                    .arg(e.first)
                    .arg(e.second, 0, 'g', 17)
                    .arg(other->second, 0, 'g', 17);
        }
    }
    if (a.absValues != b.absValues)
        return QStringLiteral("absolute-value flags");
    return QString();
}

// Nodes n1..n3 and pipes p1 (n1-n2), p2 (n2-n3) with the properties given
// as "element:key=value".
void fillModel(NetData &model, const QStringList &values)
{
    for (const char *n : {"n1", "n2", "n3"})
        model.addElement(makeElement({{"name", n}, {"type", "n"}, {"x", "0"}, {"y", "0"}}));
    model.addElement(makeElement({{"name", "p1"}, {"type", "p"}, {"node1", "n1"}, {"node2", "n2"}}));
    model.addElement(makeElement({{"name", "p2"}, {"type", "p"}, {"node1", "n2"}, {"node2", "n3"}}));
    for (const QString &v : values) {
        const QString name = v.section(QLatin1Char(':'), 0, 0);
        const QString key = v.section(QLatin1Char(':'), 1).section(QLatin1Char('='), 0, 0);
        const QString value = v.section(QLatin1Char('='), 1);
        element *e = findPtr(model.nodes, name);
        if (!e)
            e = findPtr(model.edges, name);
        QVERIFY2(e, qPrintable(name));
        e->insertUnique(key, value);
    }
}

double rangeOf(const ValueRangeMaps &maps, const QString &longName, bool max)
{
    const auto &m = max ? maps.dataMaxValues : maps.dataMinValues;
    const auto it = m.find(longName);
    return it == m.end() ? std::nan("") : it->second;
}

} // namespace

class tst_valueranges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initUnitTables();
        NetMetaData::instance();
    }
    void cleanup() { viewFuncDialog::holdRangeTasks(false); }

    void equalsReference_data();
    void equalsReference();
    void equalsReferenceOnTheDemo();
    void cancelled();
    void allValues();
    void lastStartOnly();
    void userRangeSurvivesTask_data();
    void userRangeSurvivesTask();
    void quickOpenings();
    void searchMarksWhileRunning();
    void windowDestroyedWhileRunning();
    void exitWhileRunning();
};

void tst_valueranges::equalsReference_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("longName");
    QTest::addColumn<double>("lo"); // NaN: not checked beyond the reference
    QTest::addColumn<double>("hi");

    const double nan = std::nan("");
    QTest::newRow("no values: inverted") << QStringList{} << kGaugeLong << 1e30 - 1e25
                                         << -1e30 + 1e25;
    QTest::newRow("a single 0") << QStringList{"n2:P.gauge=0"} << kGaugeLong << -1e-10 << 1e-10;
    QTest::newRow("a single 200") << QStringList{"n3:P.gauge=200"} << kGaugeLong << 199.998
                                  << 200.002;
    // Edge functions: an edge without the key takes its nodes' mean, an
    // edge with a text that is no number gives nothing.
    QTest::newRow("edge lacking the key")
        << QStringList{"n1:Q=10", "n2:Q=20", "n3:Q=40"} << "volume flow (edges)" << 15 - 15e-5
        << 30 + 30e-5;
    QTest::newRow("edge's own value and no number")
        << QStringList{"n1:Q=10", "n2:Q=20", "n3:Q=40", "p1:Q=-5", "p2:Q=high"}
        << "volume flow (edges)" << -5 - 5e-5 << -5 + 5e-5;
    QTest::newRow("one end without value")
        << QStringList{"n1:Q=10", "n2:Q=20"} << "volume flow (edges)" << 15 - 15e-5 << 15 + 15e-5;
    QTest::newRow("out of range and letter case")
        << QStringList{"n1:p.GAUGE=5", "n2:P.gauge=1e25", "n3:P.Gauge=-7"} << kGaugeLong
        << -7 - 7e-5 << 5 + 5e-5;
    QTest::newRow("other properties") << QStringList{"n1:D=3", "p1:L=1000", "p2:L=10"}
                                      << "pipe diameter" << nan << nan;
}

void tst_valueranges::equalsReference()
{
    QFETCH(QStringList, values);
    QFETCH(QString, longName);
    QFETCH(double, lo);
    QFETCH(double, hi);
    NetData model;
    fillModel(model, values);
    ValueRangeMaps maps;
    QVERIFY(computeValueRanges(ValueRangeInput::fromModel(model, *model.metaData), maps));
    const QString diff = difference(maps, referenceRanges(model));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(maps.dataMinValues.size(), model.metaData->getPropLongNameMap().size());
    if (!std::isnan(lo)) {
        QVERIFY2(std::abs(rangeOf(maps, longName, false) - lo) <= 1e-9 * std::max(1.0, std::abs(lo)),
                 qPrintable(QString::number(rangeOf(maps, longName, false), 'g', 17)));
        QVERIFY2(std::abs(rangeOf(maps, longName, true) - hi) <= 1e-9 * std::max(1.0, std::abs(hi)),
                 qPrintable(QString::number(rangeOf(maps, longName, true), 'g', 17)));
    }
}

void tst_valueranges::equalsReferenceOnTheDemo()
{
    WiringCheck check;
    TarvoViewer window;
    window.openFile(kDemoScen);
    QVERIFY(window.netData.nodes.size() > 10);
    ValueRangeMaps maps;
    QVERIFY(computeValueRanges(ValueRangeInput::fromModel(window.netData, *window.netData.metaData),
                               maps));
    const QString diff = difference(maps, referenceRanges(window.netData));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The demo has results: the pressure's range is no inverted one.
    QVERIFY(rangeOf(maps, QStringLiteral("pressure"), false) < rangeOf(maps, QStringLiteral("pressure"), true));
    QVERIFY_WIRED(check);
}

void tst_valueranges::cancelled()
{
    NetData model;
    fillModel(model, {"n1:P.gauge=3"});
    const std::atomic<bool> cancel{true};
    ValueRangeMaps maps;
    QVERIFY(!computeValueRanges(ValueRangeInput::fromModel(model, *model.metaData), maps, &cancel));
}

void tst_valueranges::allValues()
{
    // "All Values" computes at once and shows the colour property's range.
    WiringCheck check;
    LogCapture log;
    NetData model;
    fillModel(model, {"n1:P.gauge=3", "n2:P.gauge=9"});
    PlotSettings settings;
    viewFuncDialog dialog(&model, &settings, QString());
    findPtr(model.nodes, QStringLiteral("n3"))->insertUnique(QStringLiteral("P.gauge"), QStringLiteral("200"));
    findPtr(model.edges, QStringLiteral("p1"))->insertUnique(QStringLiteral("D"), QStringLiteral("4"));
    dialog.findChild<QPushButton *>(QStringLiteral("pushButton_resetMinMaxAll"))->click();
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("labelColor_max"))->text(), QStringLiteral("200.002"));
    QCOMPARE(settings.maxVal_edgeColor, 200.002);
    QCOMPARE(dialog.dataMaxValues.at(QStringLiteral("pipe diameter")), 4 + 4e-5);
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("resetMinMaxColorFuncValues finished in ")), 1);
    QVERIFY_WIRED(check);
}

void tst_valueranges::lastStartOnly()
{
    WiringCheck check;
    LogCapture log;
    NetData model;
    fillModel(model, {"n1:P.gauge=3", "n2:P.gauge=9"});
    PlotSettings settings;
    viewFuncDialog dialog(&model, &settings, QString());
    QLabel *maxLabel = dialog.findChild<QLabel *>(QStringLiteral("labelColor_max"));
    QCOMPARE(maxLabel->text(), QStringLiteral("9.00009"));

    viewFuncDialog::holdRangeTasks(true);
    dialog.startRangeTask();
    QVERIFY(dialog.rangeTaskRunning());
    // The model changes after the snapshot; a second start cancels the first.
    findPtr(model.nodes, QStringLiteral("n3"))->insertUnique(QStringLiteral("P.gauge"), QStringLiteral("200"));
    dialog.startRangeTask();
    QVERIFY(dialog.rangeTaskRunning());
    // The first task has ended (the second start waited for it) and the
    // second one waits at the hold: whatever was posted meanwhile is
    // delivered now, and nothing may change the range.
    QTRY_COMPARE(viewFuncDialog::rangeTasksHeld(), 1);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(maxLabel->text(), QStringLiteral("9.00009"));
    viewFuncDialog::holdRangeTasks(false);
    QTRY_COMPARE(maxLabel->text(), QStringLiteral("200.002"));
    QCOMPARE(settings.maxVal_edgeColor, 200.002);
    QTRY_VERIFY(!dialog.rangeTaskRunning());
    QCoreApplication::processEvents();
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("resetMinMaxColorFuncValues finished in ")), 1);
    QVERIFY_WIRED(check);
}

void tst_valueranges::userRangeSurvivesTask_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("min"); // the fields after the task
    QTest::addColumn<QString>("max");
    QTest::addColumn<bool>("absolute");

    QTest::newRow("typed") << "typed" << "1" << "5" << false;
    // The data range shown when the task started.
    QTest::newRow("reset to the data") << "reset" << "2.99997" << "9.00009" << false;
    // The range of the absolute values, which the task does not compute.
    QTest::newRow("absolute values") << "absolute" << "2.99997" << "200.002" << true;
}

// While the task runs the user sets the colour range; its result brings the
// data range of the new values but leaves the user's range, flag and
// fields; the other properties take the task's ranges.
void tst_valueranges::userRangeSurvivesTask()
{
    QFETCH(QString, how);
    QFETCH(QString, min);
    QFETCH(QString, max);
    QFETCH(bool, absolute);
    WiringCheck check;
    LogCapture log;
    NetData model;
    fillModel(model, {"n1:P.gauge=3", "n2:P.gauge=9", "p1:D=0.5"});
    PlotSettings settings;
    viewFuncDialog dialog(&model, &settings, QString());
    auto *minEdit = dialog.findChild<QLineEdit *>(QStringLiteral("colorMin_lineEdit"));
    auto *maxEdit = dialog.findChild<QLineEdit *>(QStringLiteral("colorMax_lineEdit"));
    QLabel *minLabel = dialog.findChild<QLabel *>(QStringLiteral("labelColor_min"));
    QCOMPARE(maxEdit->text(), QStringLiteral("9.00009"));

    findPtr(model.nodes, QStringLiteral("n3"))->insertUnique(QStringLiteral("P.gauge"), QStringLiteral("-200"));
    (*findPtr(model.edges, QStringLiteral("p1")))[QStringLiteral("D")] = QStringLiteral("0.7");
    viewFuncDialog::holdRangeTasks(true);
    dialog.startRangeTask();
    QVERIFY(dialog.rangeTaskRunning());
    if (how == QLatin1String("typed")) {
        minEdit->clear();
        QTest::keyClicks(minEdit, QStringLiteral("1"));
        maxEdit->clear();
        QTest::keyClicks(maxEdit, QStringLiteral("5"));
    } else if (how == QLatin1String("reset")) {
        dialog.findChild<QToolButton *>(QStringLiteral("toolButton_ResetMin"))->click();
        dialog.findChild<QToolButton *>(QStringLiteral("toolButton_ResetMax"))->click();
    } else {
        dialog.findChild<QCheckBox *>(QStringLiteral("absColor_checkBox"))->click();
    }
    viewFuncDialog::holdRangeTasks(false);
    QTRY_COMPARE(minLabel->text(), QStringLiteral("-200.002"));
    QTRY_VERIFY(!dialog.rangeTaskRunning());
    QCoreApplication::processEvents();
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("resetMinMaxColorFuncValues finished in ")), 1);

    QCOMPARE(minEdit->text(), min);
    QCOMPARE(maxEdit->text(), max);
    QCOMPARE(dialog.userMinValues.at(kGaugeLong), min.toDouble());
    QCOMPARE(dialog.userMaxValues.at(kGaugeLong), max.toDouble());
    QCOMPARE(dialog.absValues.at(kGaugeLong), absolute);
    QCOMPARE(settings.minVal_edgeColor, min.toDouble());
    QCOMPARE(settings.maxVal_edgeColor, max.toDouble());
    QCOMPARE(dialog.dataMinValues.at(kGaugeLong), -200.002);
    // Not set by the user: the task's range.
    QCOMPARE(dialog.userMaxValues.at(QStringLiteral("pipe diameter")), 0.7 + 0.7e-5);

    // The next task takes over every range again.
    dialog.startRangeTask();
    QTRY_VERIFY(!dialog.rangeTaskRunning());
    QCoreApplication::processEvents();
    QCOMPARE(dialog.userMinValues.at(kGaugeLong), -200.002);
    QCOMPARE(dialog.absValues.at(kGaugeLong), false);
    QCOMPARE(minEdit->text(), QStringLiteral("-200.002"));
    QVERIFY_WIRED(check);
}

void tst_valueranges::quickOpenings()
{
    WiringCheck check;
    LogCapture log;
    TarvoViewer window;
    viewFuncDialog::holdRangeTasks(true);
    window.openFile(kDemoScen);
    viewFuncDialog *dialog = window.findWidget<viewFuncDialog>();
    QVERIFY(dialog);
    QVERIFY(dialog->rangeTaskRunning());
    window.openFile(kDemoScen);
    window.openFile(kDemoScen);
    QVERIFY(dialog->rangeTaskRunning());
    viewFuncDialog::holdRangeTasks(false);
    QTRY_VERIFY(!dialog->rangeTaskRunning());
    QTRY_COMPARE(log.count(QtDebugMsg, QStringLiteral("resetMinMaxColorFuncValues finished in ")), 1);
    const double hi = dialog->dataMaxValues.at(QStringLiteral("pressure"));
    QCOMPARE(hi, referenceRanges(window.netData).dataMaxValues.at(QStringLiteral("pressure")));
    QVERIFY_WIRED(check);
}

void tst_valueranges::searchMarksWhileRunning()
{
    // The search rewrites "isSearchResult" on every element it visits while
    // the task may run: the task reads its snapshot only.
    WiringCheck check;
    LogCapture log;
    TarvoViewer window;
    viewFuncDialog::holdRangeTasks(true);
    window.openFile(kDemoScen);
    viewFuncDialog *dialog = window.findWidget<viewFuncDialog>();
    QVERIFY(dialog && dialog->rangeTaskRunning());
    const ValueRangeMaps expected = referenceRanges(window.netData);
    viewFuncDialog::holdRangeTasks(false);
    for (int round = 0; round < 20 && dialog->rangeTaskRunning(); ++round) {
        for (elements *list : {&window.netData.nodes, &window.netData.edges}) {
            for (auto &e : *list) {
                // The opening's own search has marked some elements already.
                e.second.erase(QStringLiteral("isSearchResult"));
                if (round % 2 == 0)
                    e.second.insertUnique(QStringLiteral("isSearchResult"), QStringLiteral("1"));
            }
        }
    }
    QTRY_VERIFY(!dialog->rangeTaskRunning());
    QTRY_COMPARE(log.count(QtDebugMsg, QStringLiteral("resetMinMaxColorFuncValues finished in ")), 1);
    QCOMPARE(dialog->dataMaxValues.at(QStringLiteral("pressure")),
             expected.dataMaxValues.at(QStringLiteral("pressure")));
    QVERIFY_WIRED(check);
}

void tst_valueranges::windowDestroyedWhileRunning()
{
    WiringCheck check;
    LogCapture log;
    viewFuncDialog::holdRangeTasks(true);
    {
        TarvoViewer window;
        window.openFile(kDemoScen);
        QVERIFY(window.findWidget<viewFuncDialog>()->rangeTaskRunning());
    }
    viewFuncDialog::holdRangeTasks(false);
    // Once the pool is done, anything a task posted is in the queue.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("resetMinMaxColorFuncValues finished in ")), 0);
    QVERIFY_WIRED(check);
}

void tst_valueranges::exitWhileRunning()
{
    // Exit ends the process at once; the held task must not keep it alive.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--exit-while-ranging")});
    QVERIFY(p.waitForFinished(120000));
    const QByteArray output = p.readAll();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("range task held, taking Exit"), output.constData());
}

// The subprocess of exitWhileRunning: a window whose range task is held
// when Exit is taken.
static int exitWhileRanging(int argc, char **argv)
{
    QApplication app(argc, argv);
    TarvoViewer window;
    viewFuncDialog::holdRangeTasks(true);
    window.openFile(kDemoScen);
    viewFuncDialog *dialog = window.findWidget<viewFuncDialog>();
    if (!dialog || !dialog->rangeTaskRunning())
        return 4;
    std::printf("range task held, taking Exit\n");
    std::fflush(stdout);
    window.findChild<QAction *>(QStringLiteral("actionExit"))->trigger();
    return 3; // Exit did not end the process
}

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--exit-while-ranging") == 0)
        return exitWhileRanging(1, argv);
    QApplication app(argc, argv);
    tst_valueranges test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_valueranges.moc"
