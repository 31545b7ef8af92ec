// Evaluation of expressions over a tiny network: the equation after value
// insertion, the result text per result type, and the error report.

#include "model/element.h"
#include "elementfixtures.h"
#include "loading/formulaeval.h"
#include "model/netdata.h"
#include "model/netmetadata.h"
#include "stderrcapture.h"

#include <muparserx/mpParser.h>

#include <QtTest>

#include <iostream>
#include <limits>

namespace {

// Preset for the result argument. A row that still finds it afterwards proves that evaluateFormula
// wrote no result. An empty string could not show that, because rows such as emp@N7 have "" as
// their proper result.
const QString untouched = QStringLiteral("<untouched>");

// Error code not checked (the row's message depends on the library).
const int anyCode = std::numeric_limits<int>::min();

// Runs one evaluation with standard error captured; returns what was written
// there.
QString evaluateCapturingStderr(const QString &expression, QString &equation, QString &result,
                                NetData *model, int &rc)
{
    // The capture has to exist before the evaluation starts, and its text is read while it is
    // still alive: the return value is built before the local object is destroyed.
    StderrCapture capture;
    rc = evaluateFormula(expression, equation, result, model);
    // Pushes out what the stream may still hold, so that the text read next is complete.
    std::cerr.flush();
    return capture.text();
}

} // namespace

// Qt Test runs initTestCase first and then the other slots in the order of their declaration,
// calling each _data slot before the test of the same name. The rows therefore depend on the
// elements that initTestCase puts into the shared network.
class TestFormulaEval : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void evaluate_data();
    void evaluate();
    void errorReport_data();
    void errorReport();
    void ownFunctions();

private:
    NetData net;
    // Set in initTestCase, before evaluate_data builds a row from it.
    QString resultKey; // a result parameter of the catalogue
};

void TestFormulaEval::initTestCase()
{
    // The network's own catalogue is preferred; the common instance steps in when the network
    // holds none.
    NetMetaData *meta = net.metaData ? net.metaData : NetMetaData::instance();
    const QStringList resultParms = meta->getResultParms();
    // Missing result parameters read as 0: take "p" when the catalogue lists
    // it, else its first result parameter.
    resultKey = meta->isResultParm(QStringLiteral("p")) ? QStringLiteral("p")
                                                        : resultParms.value(0);
    // value(0) gives an empty string for an empty list, so a catalogue without result parameters
    // ends here with a clear message. A failure in this slot makes Qt Test skip the remaining
    // tests.
    QVERIFY2(!resultKey.isEmpty(), "the catalogue lists no result parameter");
    // These keys must be unknown to the catalogue. If "zz" were a result parameter, a quoted
    // reference to it would give 0 instead of _null_; if "emp" had a default, that default could
    // replace the expected empty text.
    for (const char *key : {"val", "txt", "emp", "uu", "ll", "zz", "flow", "tt", "big"}) {
        QVERIFY2(!meta->isResultParm(QString::fromLatin1(key)), key);
        QVERIFY2(meta->getDefaultValue(QString::fromLatin1(key)).isEmpty(), key);
    }
    QVERIFY(!meta->isResultParm(QStringLiteral("vis")));
    // The counterpart: "vis" needs a catalogue default. The row for the empty property expects
    // "auto", the lower-cased form of this value.
    QCOMPARE(meta->getDefaultValue(QStringLiteral("vis")), QStringLiteral("AUTO"));

    // N7 carries one property per case: a number, a text in capitals, empty values with and
    // without unit and default, and a whole number too large for 64 bits. Changing a value here
    // changes the expected equations below.
    QCOMPARE(net.addElement(makeElement({{"name", "N7"}, {"type", "n"}, {"val", "2.5"},
                                         {"txt", "ABC"}, {"emp", ""}, {"uu", ""}, {"uu.unit", "bar"},
                                         {"uu.default", "7"}, {"ll", ""}, {"ll.unit", "list"},
                                         {"ll.default", "x"}, {"vis", ""}, {"big", "-1e30"}})),
             NetData::Node);
    QCOMPARE(net.addElement(makeElement({{"name", "N8"}, {"type", "n"}, {"val", "1"}})), NetData::Node);
    // The bar belongs to the name, so references to this node show that a single bar is not taken
    // for an operator.
    QCOMPARE(net.addElement(makeElement({{"name", "S1|K7"}, {"type", "n"}, {"val", "3"}})),
             NetData::Node);
    // N7 and N8 are added before the edge that names them. The dot in "A.1" is an operator
    // character, so expressions have to write the name as A&#46;1. The bar in the value of "tt"
    // must come through unchanged.
    QCOMPARE(net.addElement(makeElement({{"name", "A.1"}, {"type", "p"}, {"node1", "N7"},
                                         {"node2", "N8"}, {"flow", "4"}, {"tt", "x|y"}})),
             NetData::Edge);
}

// Each row gives the input, the equation after value insertion and the result text. The expected
// equation has to be written in lower case and without the blanks between operands, as "val@N7 +
// 1" becomes "2.5+1".
void TestFormulaEval::evaluate_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("equation");
    QTest::addColumn<QString>("result");

    // References and missing values.
    QTest::newRow("value plus number") << "val@N7 + 1" << "2.5+1" << "3.5";
    QTest::newRow("missing property next to an operator") << "zz@N7*2" << "0*2" << "0";
    // Next to an operator an empty value counts as 0. The same reference standing alone becomes an
    // empty text, see the row without any default.
    QTest::newRow("empty property next to an operator") << "emp@N7+1" << "0+1" << "1";
    QTest::newRow("missing element after an operator") << "1+val@NONE" << "1+0" << "1";
    QTest::newRow("quoted missing property is null") << "isnull(\"zz@N7\")"
                                                     << "isnull(\"_null_\")" << "1";
    QTest::newRow("quoted existing property is not null")
        << "isnotnull(\"val@N7\")" << "isnotnull(\"2.5\")" << "1";
    // nonull turns the marker _null_ into the empty text, so the result is empty although the
    // equation still shows the marker.
    QTest::newRow("nonull of a missing property") << "nonull(\"zz@N7\")" << "nonull(\"_null_\")"
                                                  << "";
    QTest::newRow("quoted missing element") << "\"val@NONE\"" << "\"_null_\"" << "_null_";
    // Unlike other missing properties, a missing result parameter reads as 0 even between quotes.
    QTest::newRow("quoted missing result parameter")
        << "\"" + resultKey + "@N7\"" << "\"0\"" << "0";
    QTest::newRow("key and name in other letter case") << "VAL@n7*2" << "2.5*2" << "5";

    // Empty properties between quotes: unit default, list unit, catalogue
    // default, the empty text.
    QTest::newRow("empty value with unit and default") << "\"uu@N7\"" << "\"7\"" << "7";
    // With the unit "list" the element's own default "x" is not used and the value stays empty,
    // whereas "uu" with the unit "bar" takes its default 7.
    QTest::newRow("empty value with list unit") << "\"ll@N7\"" << "\"\"" << "";
    QTest::newRow("empty value with catalogue default") << "\"vis@N7\"" << "\"auto\"" << "auto";
    QTest::newRow("empty value without any default") << "emp@N7" << "\"\"" << "";

    // Lower-casing: text values compare after it.
    QTest::newRow("comparison after lower-casing") << "\"txt@N7\"==\"abc\""
                                                   << "\"abc\"==\"abc\"" << "1";
    // Both sides are lower-cased before the comparison, so a literal in capitals matches too.
    QTest::newRow("literal text lower-cased too") << "\"txt@N7\"==\"ABC\""
                                                  << "\"abc\"==\"abc\"" << "1";

    // Element names with operator characters and bars.
    QTest::newRow("entity-encoded dot") << "flow@A&#46;1*2" << "4*2" << "8";
    QTest::newRow("bar in an element name") << "val@S1|K7+1" << "3+1" << "4";
    QTest::newRow("bar inside a value") << "\"tt@A&#46;1\"" << "\"x|y\"" << "x|y";
    // A bar in a literal text travels through the equation as &#124; and is a plain bar again in
    // the result.
    QTest::newRow("bar inside a literal text") << "\"a|B\"" << "\"a&#124;b\"" << "a|b";

    // Logical operators.
    QTest::newRow("logical and") << "val@N7>1 && flow@A&#46;1<5" << "2.5>1&&4<5" << "1";
    // The double bar is the operator and the single one is part of the name S1|K7: 2.5<1 is false,
    // 3>2 is true, which gives 1.
    QTest::newRow("logical or") << "val@N7<1||val@S1|K7>2" << "2.5<1||3>2" << "1";
    QTest::newRow("false condition") << "val@N7<1" << "2.5<1" << "0";

    // Result types.
    QTest::newRow("integer") << "7*6" << "7*6" << "42";
    // Two whole operands do not mean integer division. The text has 16 significant digits, as in
    // the atan and pow rows.
    QTest::newRow("floating point") << "1/3" << "1/3" << "0.3333333333333333";
    // Beyond the 64-bit range a whole value is written with an exponent, while 2^62 below still
    // gets all its digits.
    QTest::newRow("whole -1e30 from the model") << "big@N7*1" << "-1e30*1" << "-1e+30";
    QTest::newRow("whole 1e25") << "1e25" << "1e25" << "1e+25";
    QTest::newRow("whole value inside 64 bits") << "2^62" << "2^62" << "4611686018427387904";
    // The evaluation succeeds with return code 0, yet a complex value has no result text, so the
    // preset stays. The same holds for a whole matrix.
    QTest::newRow("complex result leaves the output") << "sqrt(-1)" << "sqrt(-1)" << untouched;

    // The system's own functions.
    QTest::newRow("sgn negative") << "sgn(-3)" << "sgn(-3)" << "-1";
    QTest::newRow("sgn zero") << "sgn(0)" << "sgn(0)" << "0";
    QTest::newRow("sgn of a text") << "sgn(\"txt@N7\")" << "sgn(\"abc\")" << "0";
    QTest::newRow("nodetype negative y") << "nodetype(0,-2)" << "nodetype(0,-2)" << "1";
    // The positive first argument decides here; with 0 in its place, the same second argument
    // gives -1 in the next row.
    QTest::newRow("nodetype positive x") << "nodetype(1,5)" << "nodetype(1,5)" << "2";
    QTest::newRow("nodetype positive y") << "nodetype(0,5)" << "nodetype(0,5)" << "-1";
    QTest::newRow("nodetype zero") << "nodetype(0,0)" << "nodetype(0,0)" << "0";
    QTest::newRow("atan") << "atan(1)*4" << "atan(1)*4" << "3.141592653589793";
    QTest::newRow("pow") << "pow(2,0.5)" << "pow(2,0.5)" << "1.414213562373095";

    // Matrices up to the size bound, and the multiplication that carries the
    // bound on matrix products.
    QTest::newRow("matrix result leaves the output") << "eye(100)" << "eye(100)" << untouched;
    // Indexes start at 0, so [99,99] is the last of 100 * 100 = 10000 elements, exactly the
    // allowed number.
    QTest::newRow("element of the largest square") << "eye(100)[99,99]" << "eye(100)[99,99]"
                                                   << "1";
    QTest::newRow("element of the longest column") << "ones(10000,1)[9999,0]"
                                                    << "ones(10000,1)[9999,0]" << "1";
    // A column of 100 times a row of 100 gives 100 * 100 = 10000 elements, which is just accepted
    // as a product.
    QTest::newRow("largest matrix product") << "(ones(100,1)*ones(1,100))[99,99]"
                                            << "(ones(100,1)*ones(1,100))[99,99]" << "1";
    // Bounding matrix products must not disturb the product of a matrix and a number: the diagonal
    // element 1 becomes 3.
    QTest::newRow("matrix times number") << "(eye(2)*3)[1,1]" << "(eye(2)*3)[1,1]" << "3";
    // The multiplication has to keep its place between power and sum: 4^2 is 16, times 3 is 48,
    // plus 2 is 50.
    QTest::newRow("precedence of the multiplication") << "2+3*4^2" << "2+3*4^2" << "50";

    // The factorial, whose loop is cut short where the result can only be
    // infinite (1e12! used to run for hours).
    QTest::newRow("factorial") << "5!" << "5!" << "120";
    QTest::newRow("largest finite factorial") << "170!" << "170!" << "7.257415615307994e+306";
    // Infinity is a regular result with return code 0, not an error. 170! is the last factorial a
    // double can hold.
    QTest::newRow("factorial beyond doubles") << "171!" << "171!" << "inf";
    // The sign applies after the factorial, hence -inf. With parentheses, as in (-3)! of the error
    // rows, the argument itself is negative and is refused.
    QTest::newRow("factorial of a huge number") << "-9223372775808!" << "-9223372775808!" << "-inf";
    QTest::newRow("factorial beyond 64-bit integers") << "-1e3!-1e33!" << "-1e3!-1e33!" << "-inf";
}

void TestFormulaEval::evaluate()
{
    QFETCH(QString, expression);
    QFETCH(QString, equation);
    QFETCH(QString, result);

    QString gotEquation;
    QString gotResult = untouched;
    int rc = -1;
    const QString err = evaluateCapturingStderr(expression, gotEquation, gotResult, &net, rc);
    QVERIFY2(rc == 0, qPrintable(err));
    // A successful evaluation must write nothing to standard error, even when it leaves the result
    // alone.
    QVERIFY(err.isEmpty());
    QCOMPARE(gotEquation, equation);
    QCOMPARE(gotResult, result);
}

// The rows end in a refused evaluation. An empty message or anyCode leaves that part of the report
// unchecked, for texts and codes that belong to the library.
void TestFormulaEval::errorReport_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("prepared"); // the expression after the bar and && rewriting
    QTest::addColumn<QString>("equation");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("code");

    QTest::newRow("undefined function")
        << "Foo(val@N7)" << "Foo(val@N7)" << "foo(2.5)"
        << "Undefined token \"foo\" found at position 0." << int(mup::ecUNASSIGNABLE_TOKEN);
    // The bar of the name is already encoded in the first report line. The missing value becomes
    // _null_ without quotes, which the parser reads as an unknown token.
    QTest::newRow("unquoted missing reference")
        << "zz@S1|K7" << "zz@S1&#124;K7" << "_null_"
        << "Undefined token \"_null_\" found at position 0." << int(mup::ecUNASSIGNABLE_TOKEN);
    QTest::newRow("number where a text is needed inside an own function")
        << "isnull(val@N7)" << "isnull(val@N7)" << "isnull(2.5)" << QString() << anyCode;
    // In the prepared text the operator && stands as a single quote character; the equation shows
    // && again and has lost the blanks.
    QTest::newRow("incomplete expression")
        << "val@N7 && " << "val@N7 ' " << "2.5&&" << QString() << anyCode;

    // Matrices above 10000 elements are refused before they are allocated
    // (eye(100000) used to end the process with std::bad_alloc, zeros(1e12)
    // with std::length_error, eye(30000) took gigabytes).
    QTest::newRow("huge unit matrix")
        << "eye(100000)" << "eye(100000)" << "eye(100000)"
        << "eye() would create a matrix of 1e+10 elements, at most 10000 are allowed."
        << int(mup::ecDOMAIN_ERROR);
    QTest::newRow("large unit matrix")
        << "EYE(30000)" << "EYE(30000)" << "eye(30000)"
        << "eye() would create a matrix of 9e+08 elements, at most 10000 are allowed."
        << int(mup::ecDOMAIN_ERROR);
    // The element count 1e24 does not fit into 64 bits, so it must not wrap round to a small
    // number that would pass the bound.
    QTest::newRow("zeros beyond any vector")
        << "zeros(1e12)" << "zeros(1e12)" << "zeros(1e12)"
        << "zeros() would create a matrix of 1e+24 elements, at most 10000 are allowed."
        << int(mup::ecDOMAIN_ERROR);
    // The smallest size above the bound; 10000 elements in one column are accepted in
    // evaluate_data.
    QTest::newRow("one element too many")
        << "ones(10001,1)" << "ones(10001,1)" << "ones(10001,1)"
        << "ones() would create a matrix of 10001 elements, at most 10000 are allowed."
        << int(mup::ecDOMAIN_ERROR);
    QTest::newRow("negative sizes count by magnitude")
        << "ones(-200,-200)" << "ones(-200,-200)" << "ones(-200,-200)"
        << "ones() would create a matrix of 40000 elements, at most 10000 are allowed."
        << int(mup::ecDOMAIN_ERROR);
    // Each factor has 10000 elements and is allowed by itself. The product would have 10000 *
    // 10000 = 1e8, so it needs a check of its own.
    QTest::newRow("column times row")
        << "ones(10000,1)*ones(1,10000)" << "ones(10000,1)*ones(1,10000)"
        << "ones(10000,1)*ones(1,10000)"
        << "The matrix product would create a matrix of 1e+08 elements, at most 10000 are "
           "allowed."
        << int(mup::ecDOMAIN_ERROR);

    QTest::newRow("factorial of a negative number")
        << "(-3)!" << "(-3)!" << "(-3)!"
        << "The value passed as argument to function/operator \"!\" is not part of its domain."
        << int(mup::ecDOMAIN_ERROR);

    // A product with an empty matrix made the library fail an assertion,
    // which ends the process.
    QTest::newRow("product with an empty unit matrix")
        << "eye(1)*eye(0)" << "eye(1)*eye(0)" << "eye(1)*eye(0)"
        << "The matrix product of an empty matrix is not defined."
        << int(mup::ecDOMAIN_ERROR);
    // The inner sizes match (2x0 times 0x2), but the product is refused all the same, before the
    // sum is reached.
    QTest::newRow("product of empty matrices")
        << "zeros(2,0)*zeros(0,2)+1" << "zeros(2,0)*zeros(0,2)+1" << "zeros(2,0)*zeros(0,2)+1"
        << "The matrix product of an empty matrix is not defined."
        << int(mup::ecDOMAIN_ERROR);

    // An exception of the library that is no parser error (here
    // std::length_error) is reported the same way, with the code -1.
    QTest::newRow("library exception")
        << "ones(-1,5)" << "ones(-1,5)" << "ones(-1,5)" << QString() << -1;
}

void TestFormulaEval::errorReport()
{
    QFETCH(QString, expression);
    QFETCH(QString, prepared);
    QFETCH(QString, equation);
    QFETCH(QString, message);
    QFETCH(int, code);

    QString gotEquation;
    QString gotResult = untouched;
    int rc = -1;
    const QString err = evaluateCapturingStderr(expression, gotEquation, gotResult, &net, rc);
    QCOMPARE(rc, 1);
    // On failure the result argument stays as the caller left it, while the equation is still
    // handed out for the report.
    QCOMPARE(gotResult, untouched);
    QCOMPARE(gotEquation, equation);

    const QStringList lines = err.split(QLatin1Char('\n'));
    // Checked before the lines are read, since at() needs a valid index.
    QCOMPARE(lines.size(), 5); // three lines, an empty one, and the end
    QCOMPARE(lines.at(0), QStringLiteral("Equation before: ") + prepared);
    QCOMPARE(lines.at(1), QStringLiteral("and after value-insert: ") + equation);
    // The optional minus sign is needed for the code -1 of exceptions that are no parser errors.
    QVERIFY2(lines.at(2).contains(QRegularExpression(QStringLiteral(".+ \\(Errc: -?\\d+\\)$"))),
             qPrintable(lines.at(2)));
    // Separate from the message check, so that a row can fix the code alone, as "library
    // exception" does.
    if (code != anyCode)
        QVERIFY2(lines.at(2).endsWith(QStringLiteral(" (Errc: %1)").arg(code)),
                 qPrintable(lines.at(2)));
    if (!message.isEmpty())
        QCOMPARE(lines.at(2), message + QStringLiteral(" (Errc: %1)").arg(code));
    QVERIFY(lines.at(3).isEmpty());
    QVERIFY(lines.at(4).isEmpty());

    // The parser serves the next evaluation as before.
    QString nextResult;
    // Evaluations share one parser, so a failed expression must leave nothing behind in it: 2.5*2
    // still gives 5.
    QCOMPARE(evaluateFormula(QStringLiteral("val@N7*2"), gotEquation, nextResult, &net), 0);
    QCOMPARE(nextResult, QStringLiteral("5"));
}

void TestFormulaEval::ownFunctions()
{
    mup::ParserX *parser = formulaParser();
    QVERIFY(parser);
    // Repeated calls hand out the same parser object, with its functions already defined.
    QCOMPARE(formulaParser(), parser);
    for (const char *name : {"isnull", "isnotnull", "nonull", "pow", "atan", "sgn", "nodetype"})
        QVERIFY2(parser->IsFunDefined(name), name);

    // A second parser built the same way has the same functions; the
    // library's own "pow" is kept where it exists.
    alignas(mup::ParserX) unsigned char storage[sizeof(mup::ParserX)];
    // createFormulaParser has to construct the parser in this memory, so the buffer needs the size
    // and alignment of the class and no parser may exist in it before the call.
    mup::ParserX *other = reinterpret_cast<mup::ParserX *>(storage);
    createFormulaParser(other);
    other->SetExpr("pow(2,3)");
    QCOMPARE(other->Eval().GetFloat(), 8.0);
    other->SetExpr("isnull(\"_null_\")");
    QVERIFY(other->Eval().GetBool());
    // Its matrices are bounded too.
    QVERIFY_EXCEPTION_THROWN((other->SetExpr("eye(101)"), other->Eval()), mup::ParserError);
    // The inner parentheses keep the comma expression one macro argument. The factors have 10000
    // and 2 elements, the product would have 20000.
    QVERIFY_EXCEPTION_THROWN((other->SetExpr("ones(10000,1)*ones(1,2)"), other->Eval()),
                             mup::ParserError);
    // After two refused expressions the parser still works, and a product of whole numbers stays
    // an integer.
    other->SetExpr("2*3");
    QCOMPARE(other->Eval().GetInteger(), mup::int_type(6));
    // The object lives in a plain array, so nothing else ends its life; delete would be wrong for
    // this memory.
    other->~ParserX();
}

QTEST_GUILESS_MAIN(TestFormulaEval)
#include "tst_formulaeval.moc"
