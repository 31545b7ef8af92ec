/*
 * Tests the unit conversion functions and the flow parameter prompts behind them, mostly from data
 * tables. A row flows through QFETCH into convertValueText(), after which three things are
 * compared: the returned text, the prompts that opened and the information messages logged.
 * Prompts are modal and would block the test, so a PromptAnswerer has to exist before a call that
 * may open one, and a LogCapture before a call whose messages are checked. Direct calls to
 * convertValue(), askFlowParameters() and unescapeText() cover details that the text interface
 * hides.
 */
#include <QtTest>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include "logcapture.h"
#include "services/tarvomsg.h"
#include "services/unitconversion.h"
#include "services/units.h"

// Unit conversion.  Messages go to the log (no boxes in batch mode); the
// gas-parameter prompts are always shown and are answered from a timer.

namespace {

// Texts of the information lines (the messages), quotes removed.
QStringList infos(const LogCapture &log)
{
    QStringList out;
    for (QString t : log.texts(QtInfoMsg)) {
        // A QString streamed into a Qt message is logged between double quotes, so one outer pair
        // is taken off. The size test keeps a text that is a single quote character from being
        // treated as a pair.
        if (t.size() >= 2 && t.startsWith('"') && t.endsWith('"'))
            t = t.mid(1, t.size() - 2);
        out << t;
    }
    return out;
}

// Answers the modal prompts that open while it lives, in order: a null
// answer cancels the prompt.  Records each prompt's title and label.
class PromptAnswerer
{
public:
    // A modal dialog runs its own event loop inside the tested call, so the timer still fires and
    // poll() reaches the dialog while the caller is blocked. Answers are taken from a copy of the
    // list, so the caller can use the same list again.
    explicit PromptAnswerer(const QStringList &answers) : m_answers(answers)
    {
        // The lambda holds this; the connection ends with its sender m_timer, a member of the same
        // object, so poll() is not called after destruction.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(5);
    }
    QStringList asked;

private:
    void poll()
    {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Most ticks find no dialog and do nothing. accept() and reject() hide the dialog, so the
        // visibility test also keeps one prompt from using up two answers.
        if (!dlg || !dlg->isVisible())
            return;
        QString label;
        // A dialog may hold several labels; the first one with text is taken as the question.
        for (QLabel *l : dlg->findChildren<QLabel *>()) {
            if (!l->text().isEmpty()) {
                label = l->text();
                break;
            }
        }
        asked << dlg->windowTitle() + QLatin1Char('|') + label;
        // When the answers run out, a null string cancels the prompt. An unexpected prompt
        // therefore shows up in asked as a failed comparison instead of hanging the test.
        const QString answer = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        // Null and empty differ here: an empty but non-null answer would be typed in and accepted.
        if (answer.isNull()) {
            dlg->reject();
            return;
        }
        // A text answer requires a dialog with a QLineEdit, as the result is used unchecked;
        // cancelling does not.
        dlg->findChild<QLineEdit *>()->setText(answer);
        dlg->accept();
    }
    QStringList m_answers;
    QTimer m_timer;
};

// Written as poll() records a prompt: window title, a bar, then the label text, including its
// trailing space.
const QString askH = QStringLiteral("Enter Hm*muinv|Hm*muinv [MJ/kg]: ");
const QString askCV = QStringLiteral("Enter CV|CV [kWh/m^3]: ");

} // namespace

// Qt Test pairs each test slot with the slot of the same name plus _data and runs it once per row;
// the other slots run once.
class tst_unitconversion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unitClasses();
    void convertText_data();
    void convertText();
    void convertValuePair();
    void prompts_data();
    void prompts();
    void askFlowParametersDirect();
    void unescape_data();
    void unescape();
};

// Qt Test calls this slot before the others, so the unit tables are filled for the whole run. The
// two comparisons stop the run early if the tables are not usable.
void tst_unitconversion::initTestCase()
{
    initUnitTables();
    QCOMPARE(defaultUnitName(QStringLiteral("pset")), QStringLiteral("bar"));
    QCOMPARE(defaultUnitName(QStringLiteral("t")), QStringLiteral("K"));
}

void tst_unitconversion::unitClasses()
{
    QCOMPARE(flowUnitRegExp().pattern().size(), 54);
    QCOMPARE(lengthUnitRegExp().pattern(), QStringLiteral("^m$|^km$|^cm$|^mm$|^mum$"));
    QCOMPARE(pressureUnitRegExp().pattern(), QStringLiteral("^bar$|^barg$"));
    QCOMPARE(temperatureUnitRegExp().pattern(), QStringLiteral("^K$|^C$"));

    // Each class is tried with units it must accept in mixed case and with near misses. The
    // anchors around each alternative reject partial matches such as "bars" or "mbar", and also "m
    // " with its trailing space.
    const struct {
        QRegularExpression re;
        QStringList in;
        QStringList out;
    } classes[] = {
        {lengthUnitRegExp(), {"m", "M", "KM", "cm", "mm", "mum"}, {"um", "mm2", "", "m "}},
        {flowUnitRegExp(), {"kg/s", "T/H", "1000nm^3/h", "Nm^3/h", "kw", "mW", "GW"}, {"kg", "kg/sx", "Nm3/h", "1000Nm^3"}},
        {pressureUnitRegExp(), {"bar", "BARG"}, {"[bar]", "bars", "mbar"}},
        {temperatureUnitRegExp(), {"k", "C"}, {"degC", "KK"}},
    };
    for (const auto &c : classes) {
        QVERIFY(c.re.isValid());
        // Ignoring case means that "mW" is read as MW and "M" as metre, so the spelling cannot
        // tell a milli from a mega prefix.
        QVERIFY(c.re.patternOptions() & QRegularExpression::CaseInsensitiveOption);
        for (const QString &u : c.in)
            QVERIFY2(c.re.match(u).hasMatch(), qPrintable(u));
        for (const QString &u : c.out)
            QVERIFY2(!c.re.match(u).hasMatch(), qPrintable(u));
    }
}

// In these rows a negative H or CV means "not given". No row may lead to a prompt, because
// convertText() demands that none opens.
void tst_unitconversion::convertText_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<double>("H");
    QTest::addColumn<double>("CV");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("message"); // "" for none

    // Passing through typed parameters turns the integer -1 into a double and the literals into
    // QString, which the column types require.
    auto row = [](const char *name, const QString &v, const QString &f, const QString &t, double h, double cv,
                  const QString &e, const QString &m = QString()) {
        QTest::newRow(name) << v << f << t << h << cv << e << m;
    };

    // Pressure and temperature.
    row("bar to barg", "5", "bar", "barg", -1, -1, "3.98675");
    // 1 - 1.01325 is not exact in binary, and 16 significant digits make the rounding error
    // visible.
    row("bar to barg, 16 digits", "1", "bar", "barg", -1, -1, "-0.01324999999999998");
    row("barg to bar", "1.5", "BARG", "Bar", -1, -1, "2.51325");
    row("C to K", "20", "C", "K", -1, -1, "293.15");
    row("K to C", "273.15", "k", "c", -1, -1, "0");
    // Length.
    row("km to m", "0.25", "km", "m", -1, -1, "250");
    row("mm to m", "3", "mm", "m", -1, -1, "0.003");
    row("m to mum", "1", "m", "mum", -1, -1, "1000000");
    row("KM to CM", "2", "KM", "CM", -1, -1, "200000");
    // 5 mum is 5e-6 m and thus 5e-9 km; numbers this small come out in exponent form, while
    // 1000000 above stays plain.
    row("mum to km", "5", "mum", "km", -1, -1, "5e-09");
    row("cm to mm", "1.5", "cm", "mm", -1, -1, "15");
    // Flow without parameters.
    row("kg/s to t/h, trimmed", " 7 ", "kg/s", "t/h", -1, -1, "25.2");
    // 1 kg/s is 3.6 t/h, so 10 / 3.6 gives 2.777777777777778.
    row("t/h to kg/s", "10", "t/h", "kg/s", -1, -1, "2.777777777777778");
    row("kW to MW", "1", "kW", "MW", -1, -1, "0.001");
    row("GW to kW", "1", "GW", "kw", -1, -1, "1000000");
    row("1000Nm^3/h to Nm^3/h", "5", "1000nm^3/h", "NM^3/H", -1, -1, "5000");
    // Flow with parameters given.
    row("kg/s to MW", "2", "kg/s", "MW", 50, -1, "100");
    row("MW to kg/s", "100", "MW", "kg/s", 50, -1, "2");
    row("Nm^3/h to kW", "3600", "Nm^3/h", "kW", -1, 10, "36000");
    // Mass goes to volume by way of power: 1 kg/s * 50 MJ/kg = 50 MW = 50000 kW, and 50000 / 10
    // kWh/m^3 = 5000 Nm^3/h. The next row runs the same path backwards.
    row("kg/s to Nm^3/h", "1", "kg/s", "Nm^3/h", 50, 10, "5000");
    row("Nm^3/h to kg/s", "1", "Nm^3/h", "kg/s", 50, 10, "0.0002");
    // 2 GW is 2000000 kW; divided by 10 this is 200000 Nm^3/h, or 200 in thousands.
    row("GW to 1000Nm^3/h", "2", "GW", "1000Nm^3/h", -1, 10, "200");
    // Zero is refused just where the formula uses the parameter; kW to MW needs neither.
    row("unused zero ignored", "1", "kW", "MW", 0, 0, "0.001");
    // Refused flow parameters.
    row("zero Hm*muinv", "1", "kg/s", "MW", 0, -1, "1",
        "Flow: val= 1; Invalid Hm*muinv 0 or CV 1 submitted!");
    // The message shows Hm*muinv 1 although -1 was passed: a negative parameter that the
    // conversion does not need is replaced by 1.
    row("zero CV", "1", "kW", "Nm^3/h", -1, 0, "1", "Flow: val= 1; Invalid Hm*muinv 1 or CV 0 submitted!");
    row("infinite Hm*muinv", "1", "kg/s", "MW", qInf(), -1, "1",
        "Flow: val= 1; Invalid Hm*muinv inf or CV 1 submitted!");
    row("not-a-number CV", "1", "MW", "Nm^3/h", -1, qQNaN(), "1",
        "Flow: val= 1; Invalid Hm*muinv 1 or CV nan submitted!");
    // Both values count as not given, but kg/s to t/h needs neither, so no prompt opens and the
    // result is 1 * 3.6.
    row("negative given is asked", "1", "kg/s", "t/h", -5, -7, "3.6");
    // Unsupported.
    row("t/h to MW", "1", "t/h", "MW", 50, 10, "1",
        "Flow: val= 1; This combination of units (t/h --> MW) is not supported!");
    // Giving both parameters does not help, as t/h converts to kg/s but has no formula to volume
    // or power units.
    row("t/h to Nm^3/h", "1", "t/h", "Nm^3/h", 50, 10, "1",
        "Flow: val= 1; This combination of units (t/h --> Nm^3/h) is not supported!");
    row("bar to K", "5", "bar", "K", -1, -1, "5",
        "Pressure: val= 5; This combination of units (bar --> K) is not supported!");
    row("m to kg/s", "5", "m", "kg/s", -1, -1, "5",
        "Length: val= 5; This combination of units (m --> kg/s) is not supported!");
    row("kg/s to bar", "5", "kg/s", "bar", -1, -1, "5",
        "Flow: val= 5; This combination of units (kg/s --> bar) is not supported!");
    // The message rounds the number to six digits, while the returned text keeps the input digit
    // for digit.
    row("C to bar", "123456789", "C", "bar", -1, -1, "123456789",
        "Temperature: val= 1.23457e+08; This combination of units (C --> bar) is not supported!");
    // The word before the colon names the class of the source unit. An unknown source unit has no
    // class, so the message starts with a space.
    row("unknown from unit", "5", "[bar]", "barg", -1, -1, "5", " val= 5; Unit [bar] not supported for barg!");
    row("unknown both", "5", "psi", "bar", -1, -1, "5", " val= 5; Unit psi not supported for bar!");
    // Left alone without message.
    row("same unit", "5.000", "bar", "BAR", -1, -1, "5.000");
    row("empty from unit", "5", "", "bar", -1, -1, "5");
    row("empty to unit", "5", "bar", "", -1, -1, "5");
    row("formula", "f(5)", "bar", "barg", -1, -1, "f(5)");
    // Text that is not converted comes back untouched, outer spaces included, whereas " 7 " above
    // is trimmed because it is converted.
    row("parenthesis anywhere", " 5 ( ", "bar", "barg", -1, -1, " 5 ( ");
    row("empty text", "", "bar", "barg", -1, -1, "");
    row("spaces only", "   ", "bar", "barg", -1, -1, "   ");
    row("no number", "abc", "bar", "barg", -1, -1, "abc");
    row("no number, spaces kept", " 12abc ", "bar", "barg", -1, -1, " 12abc ");
    row("decimal comma", "1,5", "bar", "barg", -1, -1, "1,5");
}

void tst_unitconversion::convertText()
{
    QFETCH(QString, value);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(double, H);
    QFETCH(double, CV);
    QFETCH(QString, expected);
    QFETCH(QString, message);

    LogCapture log;
    // With no answers to give, this object serves as a guard: a prompt would be cancelled and
    // recorded, and the check on asked would fail.
    PromptAnswerer noPrompt({});
    QCOMPARE(convertValueText(value, from, to, H, CV), expected);
    QCOMPARE(noPrompt.asked, QStringList());
    QCOMPARE(infos(log), message.isEmpty() ? QStringList() : QStringList{message});
}

// The second member of the pair tells whether a conversion took place. It is false for equal units
// as well as for refusals, and the value then comes back unchanged.
void tst_unitconversion::convertValuePair()
{
    LogCapture log;
    const auto ok = convertValue(5, QStringLiteral("bar"), QStringLiteral("barg"), -1, -1);
    QCOMPARE(ok.first, 5 - 1.01325);
    QVERIFY(ok.second);
    const auto same = convertValue(5, QStringLiteral("m"), QStringLiteral("M"), -1, -1);
    QCOMPARE(same.first, 5.0);
    QVERIFY(!same.second);
    const auto refused = convertValue(7.5, QStringLiteral("bar"), QStringLiteral("K"), -1, -1);
    QCOMPARE(refused.first, 7.5);
    QVERIFY(!refused.second);
    const auto noFormula = convertValue(7.5, QStringLiteral("t/h"), QStringLiteral("GW"), 1, 1);
    QCOMPARE(noFormula.first, 7.5);
    QVERIFY(!noFormula.second);
    // The two refusals log one message each; the successful conversion and the equal units log
    // none.
    QCOMPARE(infos(log).size(), 2);
}

void tst_unitconversion::prompts_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<double>("H");
    QTest::addColumn<double>("CV");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("expected"); // result of the value 2
    QTest::addColumn<QString>("message");

    // The numbers are written as -1.0 because << stores a value under its own C++ type, and an int
    // would not match a double column.
    QTest::newRow("energy units ask nothing")
        << "kW" << "MW" << -1.0 << -1.0 << QStringList() << QStringList() << "0.002" << QString();
    QTest::newRow("kg/s to MW asks Hm*muinv only")
        << "kg/s" << "MW" << -1.0 << -1.0 << QStringList{"50"} << QStringList{askH} << "100" << QString();
    // 2 Nm^3/h * 10 kWh/m^3 = 20 kW = 0.02 MW, and 0.02 / 50 MJ/kg = 0.0004 kg/s. Swapped answers
    // would give another result, so the order matters.
    QTest::newRow("Nm^3/h to kg/s asks both, Hm*muinv first")
        << "Nm^3/h" << "kg/s" << -1.0 << -1.0 << QStringList{"50", "10"} << QStringList{askH, askCV}
        << "0.0004" << QString();
    QTest::newRow("given Hm*muinv is not asked")
        << "kg/s" << "Nm^3/h" << 50.0 << -1.0 << QStringList{"10"} << QStringList{askCV} << "10000" << QString();
    QTest::newRow("MW to Nm^3/h asks CV only")
        << "MW" << "Nm^3/h" << -1.0 << -1.0 << QStringList{"10"} << QStringList{askCV} << "200" << QString();
    // A negative argument triggers the prompt, but a negative answer is final: it is refused
    // without asking again.
    QTest::newRow("negative answer")
        << "kg/s" << "MW" << -1.0 << -1.0 << QStringList{"-3"} << QStringList{askH} << "2"
        << "Flow: val= 2; Invalid Hm*muinv -3 or CV 1 submitted!";
    // The list holds one null string, which cancels the prompt. Cancelling yields 0, which is then
    // refused like a typed zero.
    QTest::newRow("cancelled prompt")
        << "kg/s" << "MW" << -1.0 << -1.0 << QStringList{QString()} << QStringList{askH} << "2"
        << "Flow: val= 2; Invalid Hm*muinv 0 or CV 1 submitted!";
    QTest::newRow("answer that is no number")
        << "MW" << "kg/s" << -1.0 << -1.0 << QStringList{"fifty"} << QStringList{askH} << "2"
        << "Flow: val= 2; Invalid Hm*muinv 0 or CV 1 submitted!";
    QTest::newRow("infinite answer")
        << "kg/s" << "GW" << -1.0 << -1.0 << QStringList{"inf"} << QStringList{askH} << "2"
        << "Flow: val= 2; Invalid Hm*muinv inf or CV 1 submitted!";
    QTest::newRow("zero CV answer")
        << "Nm^3/h" << "kg/s" << -1.0 << -1.0 << QStringList{"50", "0"} << QStringList{askH, askCV} << "2"
        << "Flow: val= 2; Invalid Hm*muinv 50 or CV 0 submitted!";
    QTest::newRow("no formula asks nothing")
        << "t/h" << "GW" << -1.0 << -1.0 << QStringList() << QStringList() << "2"
        << "Flow: val= 2; This combination of units (t/h --> GW) is not supported!";
}

void tst_unitconversion::prompts()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(double, H);
    QFETCH(double, CV);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, asked);
    QFETCH(QString, expected);
    QFETCH(QString, message);

    // Nothing is remembered: the same conversion asks again.
    for (int round = 0; round < 2; ++round) {
        LogCapture log;
        // Each round gets a new answerer and a new log, so the second round must show the same
        // prompts and messages as the first.
        PromptAnswerer answerer(answers);
        QCOMPARE(convertValueText(QStringLiteral("2"), from, to, H, CV), expected);
        QCOMPARE(answerer.asked, asked);
        QCOMPARE(infos(log), message.isEmpty() ? QStringList() : QStringList{message});
    }
}

void tst_unitconversion::askFlowParametersDirect()
{
    double h = -1, cv = -1;
    {
        // The inner block ends this answerer before the next one starts. Two living at once would
        // both poll, and the one without answers could cancel the prompt meant for the other.
        PromptAnswerer none({});
        askFlowParameters(h, cv, QStringLiteral("kW"), QStringLiteral("GW"));
        QCOMPARE(h, 1.0);
        QCOMPARE(cv, 1.0);
        // Zero is not negative, so it counts as given and is kept even though this conversion uses
        // both parameters; refusing it is left to the conversion.
        h = 0;
        cv = 7;
        askFlowParameters(h, cv, QStringLiteral("kg/s"), QStringLiteral("Nm^3/h"));
        QCOMPARE(h, 0.0);
        QCOMPARE(cv, 7.0);
        QCOMPARE(none.asked, QStringList());
    }

    PromptAnswerer answers({QStringLiteral(" 2.5 ")});
    h = -1;
    cv = -1;
    // Power to volume needs CV alone: h becomes 1 without a prompt, and the spaces around the
    // typed number are accepted.
    askFlowParameters(h, cv, QStringLiteral("GW"), QStringLiteral("1000Nm^3/h"));
    QCOMPARE(h, 1.0);
    QCOMPARE(cv, 2.5);
    QCOMPARE(answers.asked, QStringList{askCV});
}

void tst_unitconversion::unescape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("quote") << "a$'b" << "a\"b";
    QTest::newRow("backslash") << "C:$/dir" << "C:\\dir";
    // The first dollar has no partner and stays; the second forms a pair with the quote mark.
    QTest::newRow("dollar before quote") << "$$'" << "$\"";
    QTest::newRow("both") << "$'x$/y$'" << "\"x\\y\"";
    // The slash belongs to the dollar, so the quote mark behind it is left as an ordinary
    // character.
    QTest::newRow("quote first, then backslash") << "$/'" << "\\'";
    QTest::newRow("no new pairs") << "$'/" << "\"/";
    QTest::newRow("dollar alone") << "$" << "$";
    QTest::newRow("plain") << "plain" << "plain";
    QTest::newRow("empty") << "" << "";
}

void tst_unitconversion::unescape()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(unescapeText(text), expected);
}

// The dialogs and QApplication::activeModalWidget() need a QApplication, which QTEST_MAIN creates
// in a build with Qt Widgets. The moc include below is required because the Q_OBJECT class is
// defined in a source file.
QTEST_MAIN(tst_unitconversion)
#include "tst_unitconversion.moc"
