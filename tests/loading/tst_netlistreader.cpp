// Reading sub-assembly template geometries: which lines become which
// elements, and which broken lines are reported or skipped.

#include "logcapture.h"

#include "model/element.h"
#include "model/netdata.h"
#include "loading/netlistreader.h"

#include <QBuffer>
#include <QFile>
#include <QtTest>

namespace {

// One line per element: "<container>/<name>: key=value key=value ..." in the
// model's own order.
QStringList dump(const NetData &net)
{
    // The result is compared as a whole list, so the order counts: first by container, then by
    // element within it, then by property.
    QStringList out;
    for (const elements *container : net.containersOf(NetData::AllTypes)) {
        for (const auto &entry : *container) {
            QStringList props;
            // Name and type are ordinary properties and show up in the list too; the element's key
            // in the container is printed separately before the colon.
            for (const auto &prop : entry.second)
                props << prop.first + QLatin1Char('=') + prop.second;
            out << container->name() + QLatin1Char('/') + entry.first + QStringLiteral(": ")
                    + props.join(QLatin1Char(' '));
        }
    }
    return out;
}

// The console line of a refused element; read from a file, it ends with the
// file and the line.
QString erased(const QString &type, const QString &name, const QString &file = QString(), int line = 0)
{
    // The two-argument form of arg replaces both places in one pass, so a percent sign in a type
    // or name is not taken for another place.
    const QString text = QStringLiteral("ERROR: Type %1 of element %2 not known! Element will be erased!")
                             .arg(type, name);
    // With file and line the text gets a suffix such as " (<data
    // folder>/bad/netlist_broken.geom:5)". Without a file the line number is ignored.
    return file.isEmpty() ? text
                          : text + QStringLiteral(" (%1/%2:%3)").arg(QStringLiteral(TARVO_TEST_DATA), file).arg(line);
}

} // namespace

class TestNetlistReader : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void leavesDeviceOpen();
};

// The expected lists are written in the order of dump, not in that of the input lines.
void TestNetlistReader::read_data()
{
    // Either `file` (below tests/data) or the inline `text` is read.
    QTest::addColumn<QString>("file");
    // Used when the file column is empty; the row "empty device" leaves both empty.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("incTypes");
    QTest::addColumn<QString>("incProps");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("console");

    const QStringList none;

    QTest::newRow("empty device") << QString() << QByteArray() << QString() << QString() << none
                                  << none;
    // The line names no vis, so the reader adds vis=AUTO.
    QTest::newRow("node with coordinates")
        << QString() << QByteArray("n, name=A, x=1, y=2") << QString() << QString()
        << QStringList{"nodes/A: name=A type=n vis=AUTO x=1 y=2"} << none;
    QTest::newRow("vis from the line wins")
        << QString() << QByteArray("n, name=A, vis=OFF") << QString() << QString()
        << QStringList{"nodes/A: name=A type=n vis=OFF"} << none;
    // Keys are matched without regard to case. X=2 therefore changes the x already there, and
    // TYPE=d replaces the type n taken from the first field.
    QTest::newRow("later field overwrites, first spelling kept")
        << QString() << QByteArray("n, name=A, x=1, X=2, TYPE=d") << QString() << QString()
        << QStringList{"nodes/A: name=A type=d vis=AUTO x=2"} << none;
    QTest::newRow("compressor key stored as driven")
        << QString() << QByteArray("d, name=D1, COMPRESSOR=C1") << QString() << QString()
        << QStringList{"nodes/D1: driven=C1 name=D1 type=d vis=AUTO"} << none;
    // "junk" has no equals sign and "a=b=c" has two, so both are dropped, as are the empty fields.
    // "k=" has exactly one and is kept with an empty value.
    QTest::newRow("odd fields ignored, empty value kept")
        << QString() << QByteArray("n, name=A, junk, a=b=c, k=, ,,x=3") << QString() << QString()
        << QStringList{"nodes/A: k= name=A type=n vis=AUTO x=3"} << none;
    // Type, key and value may all be quoted. Only the outermost pair goes: "'x'" in double quotes
    // keeps its single ones.
    QTest::newRow("quotes: one pair stripped, inner kept")
        << QString() << QByteArray("\"n\", 'name'=\"A\", note=\"say \"hi\"\", q=\"'x'\"")
        << QString() << QString()
        << QStringList{"nodes/A: name=A note=say \"hi\" q='x' type=n vis=AUTO"} << none;
    // Equals signs inside parentheses do not count, so f=(x=1) is one key with the value (x=1) and
    // is not dropped like a=b=c above.
    QTest::newRow("equals inside parentheses")
        << QString() << QByteArray("n, name=A, f=(x=1), g=max(2=3)") << QString() << QString()
        << QStringList{"nodes/A: f=(x=1) g=max(2=3) name=A type=n vis=AUTO"} << none;
    QTest::newRow("blanks around keys and values")
        << QString() << QByteArray("  n ,  name = A ,  x = 1  ") << QString() << QString()
        << QStringList{"nodes/A: name=A type=n vis=AUTO x=1"} << none;
    // A # or * in the first column skips the line silently. With a blank before it, the line is
    // read as an element of type "#n" and refused with a message.
    QTest::newRow("comment markers only in the first column")
        << QString() << QByteArray("# n, name=A\n*n, name=B\n #n, name=C\n") << QString()
        << QString() << none << QStringList{erased("#n", "C")};
    // The type pattern is applied before the type is judged: the same line as above, once filtered
    // out, causes no message.
    QTest::newRow("blank-hash line excluded by the type pattern")
        << QString() << QByteArray(" #n, name=C\nn, name=D\n") << QStringLiteral("^n$") << QString()
        << QStringList{"nodes/D: name=D type=n vis=AUTO"} << none;
    QTest::newRow("type only, no message")
        << QString() << QByteArray("n\nn,\n,,n,\n") << QString() << QString() << none << none;
    // A known type without a name is refused with the same message, in which the name is then
    // empty.
    QTest::newRow("unknown type and missing name")
        << QString() << QByteArray("zz, name=Q\n\"zz\" , name=R\nn, x=5\n") << QString()
        << QString() << none << QStringList{erased("zz", "Q"), erased("zz", "R"), erased("n", "")};
    // "N|BOX" finds n and tBox, but not p. The pattern is not anchored, so a part of the type is
    // enough.
    QTest::newRow("type pattern is a case-insensitive substring")
        << QString() << QByteArray("n, name=A\np, name=P, node1=A, node2=A\ntBox, name=T\n")
        << QStringLiteral("N|BOX") << QString()
        << QStringList{"nodes/A: name=A type=n vis=AUTO", "tBoxes/T: name=T type=tBox vis=AUTO"}
        << none;
    // Here y and xy are dropped because the anchored pattern admits just name and x; type and vis
    // pass without matching.
    QTest::newRow("property pattern keeps type and vis")
        << QString() << QByteArray("n, name=A, x=1, y=2, xy=3") << QString()
        << QStringLiteral("^NAME$|^x$") << QStringList{"nodes/A: name=A type=n vis=AUTO x=1"}
        << none;
    // The pattern "x" does not match "name", so the name is lost and the element is refused as if
    // the line had none.
    QTest::newRow("property pattern dropping the name")
        << QString() << QByteArray("n, name=A, x=1") << QString() << QStringLiteral("x")
        << none << QStringList{erased("n", "")};
    // SUB comes first in the text but third in the result, since the containers decide the order.
    // Edge P is accepted although node B does not exist: the reader does not check the ends.
    QTest::newRow("all kinds")
        << QString()
        << QByteArray("sub, name=SUB, pins=A;B\nn, name=A\np, name=P, node1=A, node2=B\n"
                      "tBox, name=T\n")
        << QString() << QString()
        << QStringList{"nodes/A: name=A type=n vis=AUTO",
                       "edges/P: name=P node1=A node2=B type=p vis=AUTO",
                       "assembledSubnets/SUB: name=SUB pins=A;B type=sub vis=AUTO",
                       "tBoxes/T: name=T type=tBox vis=AUTO"}
        << none;

    // Adjacent literals without a comma form one string, as in the entries for R1 and SUB. A comma
    // forgotten between two entries would merge two elements.
    QTest::newRow("template file")
        << QStringLiteral("netlist_template.geom") << QByteArray() << QString() << QString()
        << QStringList{"nodes/D1: driven=R1 gasnode=IN name=D1 type=d vis=AUTO x=20 y=10",
                       "nodes/IN: name=IN type=n vis=AUTO x=0 y=0",
                       "nodes/OUT: name=OUT type=n vis=AUTO x=40 y=0",
                       "edges/R1: name=R1 node1=IN node2=OUT note=a \"quoted\" word "
                       "pset=max(50=1) type=r vis=AUTO",
                       "assembledSubnets/SUB: name=SUB pins=IN;OUT state.default=on type=sub "
                       "vis=AUTO width=40",
                       "tBoxes/T1: name=T1 text=Regulator station type=tBox vis=AUTO"}
        << none;
    // A carriage return left on the last field would show here as part of the values of x.
    QTest::newRow("windows line ends")
        << QStringLiteral("netlist_crlf.geom") << QByteArray() << QString() << QString()
        << QStringList{"nodes/A: name=A type=n vis=AUTO x=1", "nodes/B: name=B type=n vis=AUTO x=2"}
        << none;
    QTest::newRow("broken lines")
        << QStringLiteral("bad/netlist_broken.geom") << QByteArray() << QString() << QString()
        << QStringList{"nodes/GOOD: name=GOOD type=n vis=AUTO y=9",
                       "edges/P1: name=P1 node1=GOOD node2=GOOD type=p vis=AUTO"}
        << QStringList{erased("zz", "Q1", "bad/netlist_broken.geom", 5),
                       erased("n", "", "bad/netlist_broken.geom", 6),
                       erased("# n", "HIDDEN", "bad/netlist_broken.geom", 7),
                       erased("zz", "Q2", "bad/netlist_broken.geom", 8)};
}

void TestNetlistReader::read()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(QString, incTypes);
    QFETCH(QString, incProps);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, console);

    // Holds either kind of device through the base class and deletes it at the end of the row.
    QScopedPointer<QIODevice> device;
    if (file.isEmpty()) {
        auto *buffer = new QBuffer;
        // The data must be set before opening; QBuffer ignores setData while it is open.
        buffer->setData(text);
        device.reset(buffer);
    } else {
        device.reset(new QFile(QStringLiteral(TARVO_TEST_DATA "/") + file));
    }
    // Text mode turns Windows line ends into plain ones while reading.
    QVERIFY(device->open(QIODevice::ReadOnly | QIODevice::Text));

    NetData net;
    LogCapture log;
    readNetlist(net, device.data(), incTypes, incProps);

    QCOMPARE(dump(net), expected);
    // Compares the complete console output, so an unexpected additional message fails the row as
    // well.
    QCOMPARE(log.consoleTexts(), console);
}

// The reader borrows the device: opening and closing it is the caller's task.
void TestNetlistReader::leavesDeviceOpen()
{
    QBuffer buffer;
    buffer.setData("n, name=A\n");
    QVERIFY(buffer.open(QIODevice::ReadOnly | QIODevice::Text));
    NetData net;
    readNetlist(net, &buffer, QString(), QString());
    QVERIFY(buffer.isOpen());
    // The cast makes both sides an int, as QCOMPARE needs the same type on each.
    QCOMPARE(int(net.nodes.size()), 1);
}

QTEST_MAIN(TestNetlistReader)
#include "tst_netlistreader.moc"
