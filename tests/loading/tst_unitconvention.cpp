// Conversion of a whole model from and to the BRESK unit convention: which
// properties convert (only those with a ".source" companion and a bar or K
// default unit), what stays, and the refused names and directions.

#include "loading/unitconvention.h"

#include "elementfixtures.h"
#include "logcapture.h"
#include "model/element.h"
#include "model/netdata.h"
#include "services/units.h"

#include <QtTest>

namespace {

// Texts of the information lines (the messages), quotes removed.
QStringList infos(const LogCapture &log)
{
    QStringList out;
    for (QString t : log.texts(QtInfoMsg)) {
        // The length check keeps a text of a single quote character from being treated as a quoted
        // pair.
        if (t.size() >= 2 && t.startsWith('"') && t.endsWith('"'))
            t = t.mid(1, t.size() - 2);
        out << t;
    }
    return out;
}

} // namespace

// The conversion looks up the default units of the properties, so initTestCase fills the unit
// tables first; Qt Test runs it once, before the other slots.
class tst_unitconvention : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initUnitTables(); }
    void convention_data();
    void convention();
    void conventionRefusals();
};

void tst_unitconvention::convention_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("consoleWord");
    QTest::addColumn<QStringList>("expected"); // name:key=value after the conversion

    // Worked values: pset 5 + 1.01325 = 6.01325 and tset 20 + 273.15 = 293.15. N1:qset and
    // S1:t.degc have companions too but stay, as their units are neither bar nor K.
    const QStringList fromValues{
        "N1:pset=6.01325", "N1:tset=293.15", "N1:qset=5", "N1:pset.source=x", "N2:pset=5",
        "N2:act.pset=1.01325", "N3:p=f(x)", "N3:t=abc", "N3:l=5", "E1:t=293.15", "E1:pslope=1.01325",
        "T1:pset=2.01325", "S1:tamb=273.15", "S1:t.degc=20"};
    QTest::newRow("from") << "bresk" << "from" << "Converting FROM bresk data now ..." << fromValues;
    // Name and direction are accepted in either case. The message repeats the name as typed, while
    // the direction is written in capitals for both rows.
    QTest::newRow("FROM in capitals") << "BRESK" << "FROM" << "Converting FROM BRESK data now ..." << fromValues;
    // The reverse subtracts: 5 - 1.01325 = 3.98675 and 20 - 273.15 = -253.15. The long value of T1
    // is 1 - 1.01325 as a double prints it, so the comparison is of exact text.
    QTest::newRow("to") << "bresk" << "To" << "Converting TO bresk data now ..."
                        << QStringList{"N1:pset=3.98675", "N1:tset=-253.15", "N1:qset=5", "N1:pset.source=x",
                                       "N2:pset=5", "N2:act.pset=-1.01325", "N3:p=f(x)", "N3:t=abc",
                                       "N3:l=5", "E1:t=-253.15", "E1:pslope=-1.01325", "T1:pset=-0.01324999999999998",
                                       "S1:tamb=-273.15", "S1:t.degc=20"};
}

void tst_unitconvention::convention()
{
    QFETCH(QString, name);
    QFETCH(QString, direction);
    QFETCH(QString, consoleWord);
    QFETCH(QStringList, expected);

    NetData net;
    // The companion of tset is written in capitals and must still be found.
    net.addElement(makeElement({{"name", "N1"}, {"type", "n"}, {"pset", "5"}, {"pset.source", "x"},
                                {"tset", "20"}, {"TSET.SOURCE", "x"}, {"qset", "5"}, {"qset.source", "x"}}));
    // Without a companion nothing changes; "act." keys use the unit of the key.
    net.addElement(makeElement({{"name", "N2"}, {"type", "n"}, {"pset", "5"}, {"act.pset", "0"},
                                {"act.pset.source", "x"}}));
    // Formulas, non-numbers and other units stay.
    net.addElement(makeElement({{"name", "N3"}, {"type", "n"}, {"p", "f(x)"}, {"p.source", "x"}, {"t", "abc"},
                                {"t.source", "x"}, {"l", "5"}, {"l.source", "x"}}));
    net.addElement(makeElement({{"name", "E1"}, {"type", "p"}, {"t", "20"}, {"t.source", "x"},
                                {"pslope", "0"}, {"pslope.source", "x"}}));
    net.addElement(makeElement({{"name", "T1"}, {"type", "tBox"}, {"pset", "1"}, {"pset.source", "x"}}));
    net.addElement(makeElement({{"name", "S1"}, {"type", "sub"}, {"tamb", "0"}, {"tamb.source", "x"},
                                {"t.degc", "20"}, {"t.degc.source", "x"}}));

    LogCapture log;
    QCOMPARE(convertUnitConvention(name, direction, net), 0);

    const QStringList &console = log.console;
    QCOMPARE(console.size(), 2);
    // Only the end of the console line is compared, since the part before the message is of no
    // interest here.
    QVERIFY(console.at(0).endsWith(QStringLiteral(": </i>") + consoleWord));
    QVERIFY(console.at(1).endsWith(QLatin1String(": </i>Conversion finished!")));
    QCOMPARE(infos(log), (QStringList{consoleWord, "Conversion finished!"}));

    for (const QString &item : expected) {
        const QString eleName = item.section(':', 0, 0);
        // An item such as "N1:pset.source=x" splits at the first colon into the element and the
        // rest, then at the first equals sign into key and value.
        const QString key = item.section(':', 1).section('=', 0, 0);
        const QString value = item.section('=', 1);
        const element *e = net.getElement(eleName);
        QVERIFY(e);
        QCOMPARE(e->value(key), value);
    }
}

void tst_unitconvention::conventionRefusals()
{
    NetData net;
    net.addElement(makeElement({{"name", "N1"}, {"type", "n"}, {"pset", "5"}, {"pset.source", "x"}}));

    LogCapture log;
    // An unknown convention gives -1 without a message, so a caller can tell it from a known
    // convention with a bad direction, which gives 1 and one message.
    QCOMPARE(convertUnitConvention(QStringLiteral("other"), QStringLiteral("from"), net), -1);
    QVERIFY(log.lines.isEmpty());
    QCOMPARE(convertUnitConvention(QStringLiteral("bresk"), QStringLiteral("sideways"), net), 1);
    QCOMPARE(infos(log), QStringList{QStringLiteral("Direction sideways not known!")});
    // The refusal must come before any value is touched.
    QCOMPARE(net.nodes.at(QStringLiteral("N1")).value(QStringLiteral("pset")), QStringLiteral("5"));

    // A network without elements is no error.
    NetData empty;
    QCOMPARE(convertUnitConvention(QStringLiteral("Bresk"), QStringLiteral("to"), empty), 0);
}

QTEST_MAIN(tst_unitconvention)
#include "tst_unitconvention.moc"
