// Evaluation of formula expressions: references are replaced by the current
// value texts of the model, the resulting equation is evaluated by the one
// process-wide muParserX parser, which also carries the system's own
// functions (isnull, isnotnull, nonull, pow, atan, sgn, nodetype).
#include "formulaeval.h"

#include "model/element.h"
#include "formulas.h"
#include "model/netdata.h"
#include "model/netmetadata.h"

#include <muparserx/mpOprtCmplx.h>
#include <muparserx/mpOprtPostfixCommon.h>
#include <muparserx/mpParser.h>

#include <QLatin1String>
#include <QVector>

#include <cmath>
#include <exception>
#include <iostream>
#include <limits>
#include <new>
#include <string>

namespace {

const QString nullMarker = QStringLiteral("_null_");

// ---------------------------------------------------------------------------
// The system's own parser functions.

class MyIsNull : public mup::ICallback
{
public:
    MyIsNull() : mup::ICallback(mup::cmFUNC, "isnull", 1) {}
    mup::IToken *Clone() const override { return new MyIsNull(*this); }
    void Eval(mup::ptr_val_type &ret, const mup::ptr_val_type *arg, int) override
    {
        *ret = mup::bool_type(arg[0]->GetString() == "_null_");
    }
    const mup::char_type *GetDesc() const override
    {
        return "isnull(x) - checking for non-existing value (_isnull_)";
    }
};

class MyIsNotNull : public mup::ICallback
{
public:
    MyIsNotNull() : mup::ICallback(mup::cmFUNC, "isnotnull", 1) {}
    mup::IToken *Clone() const override { return new MyIsNotNull(*this); }
    void Eval(mup::ptr_val_type &ret, const mup::ptr_val_type *arg, int) override
    {
        *ret = mup::bool_type(arg[0]->GetString() != "_null_");
    }
    const mup::char_type *GetDesc() const override
    {
        return "isnotnull(x) - checking for existing value (not _isnull_)";
    }
};

class MyNoNull : public mup::ICallback
{
public:
    MyNoNull() : mup::ICallback(mup::cmFUNC, "nonull", 1) {}
    mup::IToken *Clone() const override { return new MyNoNull(*this); }
    void Eval(mup::ptr_val_type &ret, const mup::ptr_val_type *arg, int) override
    {
        const mup::string_type text = arg[0]->GetString();
        *ret = text == "_null_" ? mup::string_type() : text;
    }
    const mup::char_type *GetDesc() const override
    {
        return "nonull(x) - convert _isnull_ to empty string";
    }
};

class MyPow : public mup::ICallback
{
public:
    MyPow() : mup::ICallback(mup::cmFUNC, "pow", 2) {}
    mup::IToken *Clone() const override { return new MyPow(*this); }
    void Eval(mup::ptr_val_type &ret, const mup::ptr_val_type *arg, int) override
    {
        *ret = mup::float_type(std::pow(arg[0]->GetFloat(), arg[1]->GetFloat()));
    }
    const mup::char_type *GetDesc() const override
    {
        return "pow(x,y) - the standard pow function x^y";
    }
};

class MyAtan : public mup::ICallback
{
public:
    MyAtan() : mup::ICallback(mup::cmFUNC, "atan", 1) {}
    mup::IToken *Clone() const override { return new MyAtan(*this); }
    void Eval(mup::ptr_val_type &ret, const mup::ptr_val_type *arg, int) override
    {
        *ret = mup::float_type(std::atan(arg[0]->GetFloat()));
    }
    const mup::char_type *GetDesc() const override
    {
        return "atan(x) - the standard arcus tangens function";
    }
};

class MySgn : public mup::ICallback
{
public:
    MySgn() : mup::ICallback(mup::cmFUNC, "sgn", 1) {}
    mup::IToken *Clone() const override { return new MySgn(*this); }
    void Eval(mup::ptr_val_type &ret, const mup::ptr_val_type *arg, int) override
    {
        const mup::float_type x = arg[0]->GetFloat();
        mup::int_type sign = 0;
        if (x < 0)
            sign = -1;
        else if (x > 0)
            sign = 1;
        *ret = sign;
    }
    const mup::char_type *GetDesc() const override { return "sgn(x) - sign function"; }
};

class MyNodeType : public mup::ICallback
{
public:
    MyNodeType() : mup::ICallback(mup::cmFUNC, "nodetype", 2) {}
    mup::IToken *Clone() const override { return new MyNodeType(*this); }
    void Eval(mup::ptr_val_type &ret, const mup::ptr_val_type *arg, int) override
    {
        const mup::float_type x = arg[0]->GetFloat();
        const mup::float_type y = arg[1]->GetFloat();
        mup::int_type type = 0;
        if (x > 0)
            type = 2;
        else if (y > 0)
            type = -1;
        else if (y < 0)
            type = 1;
        *ret = type;
    }
    const mup::char_type *GetDesc() const override
    {
        return "nodetype(x) - determination of type of node";
    }
};

// ---------------------------------------------------------------------------
// Bounds on matrix sizes.  The library allocates the matrices of eye(),
// zeros(), ones() and of matrix products without any limit, so that a short
// formula such as eye(30000) takes gigabytes and minutes, and eye(100000)
// ends the process with an allocation failure.  Formulas compute property
// values; no sensible one needs a large matrix.

// Most elements an evaluation may put into one matrix.
constexpr double maxMatrixElements = 10000;

[[noreturn]] void refuseMatrix(const std::string &what, double elements)
{
    throw mup::ParserError(what + " would create a matrix of "
                               + QString::number(elements, 'g', 6).toStdString()
                               + " elements, at most "
                               + QString::number(maxMatrixElements, 'g', 6).toStdString()
                               + " are allowed.",
                           mup::ecDOMAIN_ERROR);
}

// One of the library's matrix-creating functions (eye, zeros, ones: one
// argument n for n x n, or rows and columns), refused before the library
// allocates when the matrix would be too large.  Arguments that are no
// numbers are left to the library, which reports them.
class BoundedMatrixFun : public mup::ICallback
{
public:
    explicit BoundedMatrixFun(const mup::ptr_cal_type &library)
        : mup::ICallback(mup::cmFUNC, library->GetIdent().c_str(), library->GetArgc()),
          m_library(library)
    {
    }
    mup::IToken *Clone() const override { return new BoundedMatrixFun(*this); }
    void Eval(mup::ptr_val_type &ret, const mup::ptr_val_type *arg, int argc) override
    {
        if (argc == 1 || argc == 2) {
            double rows = 0;
            double cols = 0;
            if (dimension(*arg[0], rows) && dimension(*arg[argc - 1], cols)) {
                // Negative sizes count by their magnitude: the library
                // multiplies them.
                const double elements = rows * cols;
                if (!(elements <= maxMatrixElements))
                    refuseMatrix(GetIdent() + "()", elements);
            }
        }
        m_library->SetNumArgsPresent(argc);
        m_library->Eval(ret, arg, argc);
    }
    const mup::char_type *GetDesc() const override { return m_library->GetDesc(); }

private:
    static bool dimension(const mup::IValue &value, double &out)
    {
        const mup::char_type type = value.GetType();
        if (type != 'i' && type != 'f')
            return false;
        out = std::fabs(value.GetFloat());
        return true;
    }

    mup::ptr_cal_type m_library;
};

// The library's multiplication, refused for a product of two matrices whose
// result would be too large (a column of 10000 times a row of 10000 would
// make 10^8 elements) or where one of them is empty.
class BoundedMul : public mup::IOprtBin
{
public:
    BoundedMul()
        : mup::IOprtBin("*", mup::OprtMulCmplx().GetPri(), mup::OprtMulCmplx().GetAssociativity()),
          m_library(new mup::OprtMulCmplx)
    {
    }
    mup::IToken *Clone() const override { return new BoundedMul(*this); }
    void Eval(mup::ptr_val_type &ret, const mup::ptr_val_type *arg, int argc) override
    {
        if (argc == 2 && arg[0]->GetType() == 'm' && arg[1]->GetType() == 'm') {
            // The library's product of two matrices reads past the end of
            // one without rows or columns (an assertion ends the process).
            if (arg[0]->GetRows() == 0 || arg[0]->GetCols() == 0 || arg[1]->GetRows() == 0
                || arg[1]->GetCols() == 0)
                throw mup::ParserError("The matrix product of an empty matrix is not defined.",
                                       mup::ecDOMAIN_ERROR);
            const double elements = std::fabs(double(arg[0]->GetRows()))
                                    * std::fabs(double(arg[1]->GetCols()));
            if (!(elements <= maxMatrixElements))
                refuseMatrix("The matrix product", elements);
        }
        m_library->Eval(ret, arg, argc);
    }
    const mup::char_type *GetDesc() const override { return m_library->GetDesc(); }

private:
    mup::TokenPtr<mup::IOprtBin> m_library;
};

// Replaces the library's matrix-creating functions and its multiplication by
// their bounded forms.
void boundMatrixSizes(mup::ParserX *parser)
{
    for (const char *name : {"eye", "zeros", "ones"}) {
        const auto it = parser->GetFunDef().find(name);
        if (it == parser->GetFunDef().end())
            continue;
        mup::ICallback *library = it->second->AsICallback();
        if (!library)
            continue;
        mup::ptr_cal_type copy(static_cast<mup::ICallback *>(library->Clone()));
        copy->SetParent(parser);
        parser->RemoveFun(name);
        parser->DefineFun(mup::ptr_cal_type(new BoundedMatrixFun(copy)));
    }
    if (parser->IsOprtDefined("*")) {
        parser->RemoveOprt("*");
        parser->DefineOprt(mup::TokenPtr<mup::IOprtBin>(new BoundedMul));
    }
}

// The library's factorial multiplies its way up to the argument, so that
// 1e12! runs for hours.  Above 170 the result is beyond the largest double,
// infinity, which is what the library's loop would end with; it is given at
// once.  Everything else (negative, fractional, non-numbers) stays with the
// library and its errors.
class BoundedFact : public mup::IOprtPostfix
{
public:
    BoundedFact() : mup::IOprtPostfix("!"), m_library(new mup::OprtFact) {}
    mup::IToken *Clone() const override { return new BoundedFact(*this); }
    void Eval(mup::ptr_val_type &ret, const mup::ptr_val_type *arg, int argc) override
    {
        if (argc == 1) {
            const mup::char_type type = arg[0]->GetType();
            // Compared as a double: the library's own integer test converts
            // to a 64-bit integer, which is undefined beyond its range.
            if (type == 'i' || type == 'f') {
                const double v = arg[0]->GetFloat();
                if (v > 170 && v == std::floor(v)) {
                    *ret = std::numeric_limits<mup::float_type>::infinity();
                    return;
                }
            }
        }
        m_library->Eval(ret, arg, argc);
    }
    const mup::char_type *GetDesc() const override { return m_library->GetDesc(); }

private:
    mup::TokenPtr<mup::IOprtPostfix> m_library;
};

void boundFactorial(mup::ParserX *parser)
{
    if (!parser->IsPostfixOprtDefined("!"))
        return;
    parser->RemovePostfixOprt("!");
    parser->DefinePostfixOprt(mup::TokenPtr<mup::IOprtPostfix>(new BoundedFact));
}

// Hands `fun` to the parser unless the library already has a function of
// that name (the library's own one is kept).
void defineUnlessPresent(mup::ParserX *parser, mup::ICallback *fun)
{
    mup::ptr_cal_type owned(fun);
    if (!parser->IsFunDefined(fun->GetIdent()))
        parser->DefineFun(owned);
}

// Storage of the process-wide parser, destroyed at process exit.
struct ParserHolder
{
    alignas(mup::ParserX) unsigned char storage[sizeof(mup::ParserX)];
    mup::ParserX *parser;

    ParserHolder() : parser(reinterpret_cast<mup::ParserX *>(storage))
    {
        createFormulaParser(parser);
    }
    ~ParserHolder() { parser->~ParserX(); }
};

// Separators of the evaluation: the expression is cut into tokens at each of
// them.  (The renaming of template expressions uses a set of its own.)
inline bool isEvalSeparator(QChar c)
{
    switch (c.unicode()) {
    case '*': case '/': case '+': case '-': case '(': case ')': case '?': case '=':
    case '<': case '>': case '!': case ',': case ':': case '|': case '\'': case '"':
        return true;
    default:
        return false;
    }
}

// The value text of a reference token, given as its two non-empty pieces
// at "@" (property key, element name).  `before`/`after` are the
// separators around the token, QChar() where there is none.
QString referenceValue(const QStringList &pieces, QChar before, QChar after, NetData *model)
{
    const QString key = pieces.at(0).trimmed();
    QString name = pieces.at(1).trimmed();
    Formulas::decodeOperators(name);

    const element *ele = model->getElement(name);
    const QString *value = ele ? findPtr(*ele, key) : nullptr;
    if (value && !value->isEmpty())
        return *value;

    const QChar quote(QLatin1Char('"'));
    if (!after.isNull() && after != quote)
        return QStringLiteral("0");
    if (!before.isNull() && before != quote)
        return QStringLiteral("0");

    NetMetaData *meta = model->metaData ? model->metaData : NetMetaData::instance();
    if (!value) {
        if (meta && meta->isResultParm(key))
            return QStringLiteral("0");
        return nullMarker;
    }

    // The property exists with an empty value.
    if (const QString *unit = findPtr(*ele, key + QStringLiteral(".unit"))) {
        if (*unit != QLatin1String("list") && *unit != QLatin1String("text")) {
            if (const QString *def = findPtr(*ele, key + QStringLiteral(".default")))
                return *def;
        }
        return QString();
    }
    const QString def = meta ? meta->getDefaultValue(key) : QString();
    if (!def.isEmpty())
        return def;
    return QStringLiteral("\"\"");
}

// Text of an integer result.  The library reports every whole-valued double
// as an integer, also values far outside the 64-bit range (and infinities):
// those are written as floating-point values.
QString integerResultText(const mup::IValue &value)
{
    const double f = value.GetFloat();
    // 2^63: doubles in [-2^63, 2^63) convert to a 64-bit integer exactly.
    const double limit = 9223372036854775808.0;
    if (std::isfinite(f) && f >= -limit && f < limit)
        return QString::number(static_cast<qint64>(f));
    return QString::number(f, 'g', 16);
}

// The three lines of an evaluation error, on standard error (the log file).
void reportEvaluationError(const QString &expression, const QString &equation,
                           const std::string &message, int code)
{
    std::cerr << "Equation before: " << expression.toStdString() << '\n'
              << "and after value-insert: " << equation.toStdString() << '\n'
              << message << " (Errc: " << code << ")"
              << "\n\n";
    std::cerr.flush();
}

} // namespace

void createFormulaParser(mup::ParserX *parser)
{
    // Common, unit, complex, string and matrix packages (mask 55).
    new (parser) mup::ParserX(mup::pckCOMMON | mup::pckUNIT | mup::pckCOMPLEX | mup::pckSTRING
                              | mup::pckMATRIX);
    defineUnlessPresent(parser, new MyIsNull);
    defineUnlessPresent(parser, new MyIsNotNull);
    defineUnlessPresent(parser, new MyNoNull);
    defineUnlessPresent(parser, new MyPow);
    defineUnlessPresent(parser, new MyAtan);
    defineUnlessPresent(parser, new MySgn);
    defineUnlessPresent(parser, new MyNodeType);
    boundMatrixSizes(parser);
    boundFactorial(parser);
}

mup::ParserX *formulaParser()
{
    static ParserHolder holder;
    return holder.parser;
}

int evaluateFormula(QString expression, QString &equation, QString &result, NetData *model)
{
    mup::ParserX *parser = formulaParser();

    // Logical operators stay separators; a single bar belongs to a name.
    expression.replace(QLatin1String("&&"), QLatin1String("'"));
    expression.replace(QLatin1String("|"), QLatin1String("&#124;"));
    expression.replace(QLatin1String("&#124;&#124;"), QLatin1String("||"));

    // Tokens and the separators between them: separator k stands between
    // token k and token k+1.
    QVector<QStringRef> tokens;
    QVector<QChar> separators;
    int start = 0;
    for (int i = 0; i < expression.size(); ++i) {
        const QChar c = expression.at(i);
        if (isEvalSeparator(c)) {
            tokens.append(expression.midRef(start, i - start));
            separators.append(c);
            start = i + 1;
        }
    }
    tokens.append(expression.midRef(start));

    QString built;
    built.reserve(expression.size() + 32);
    for (int k = 0; k < tokens.size(); ++k) {
        if (k > 0)
            built += separators.at(k - 1);
        const QStringRef &token = tokens.at(k);
        const QStringList pieces = token.contains(QLatin1Char('@'))
                                       ? token.toString().split(QLatin1Char('@'), Qt::SkipEmptyParts)
                                       : QStringList();
        if (pieces.size() == 2) {
            const QChar after = k < separators.size() ? separators.at(k) : QChar();
            const QChar before = k > 0 ? separators.at(k - 1) : QChar();
            built += referenceValue(pieces, before, after, model);
        } else {
            built += token.trimmed();
        }
    }

    built.replace(QLatin1String("'"), QLatin1String("&&"));
    equation = built.toLower();

    try {
        parser->SetExpr(equation.toStdString());
        const mup::IValue &value = parser->Eval();
        switch (value.GetType()) {
        case 'b':
            result = value.GetBool() ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case 'f':
            result = QString::number(value.GetFloat(), 'g', 16);
            break;
        case 'i':
            result = integerResultText(value);
            break;
        case 's':
            result = QString::fromStdString(value.GetString());
            result.replace(QLatin1String("&#124;"), QLatin1String("|"));
            break;
        default:
            // Complex numbers, matrices: no text form.
            break;
        }
    } catch (const mup::ParserError &error) {
        reportEvaluationError(expression, equation, error.GetMsg(),
                              static_cast<int>(error.GetCode()));
        return 1;
    } catch (const std::exception &error) {
        // The library lets other exceptions through on short, valid input
        // (a matrix of negative size gives std::length_error, memory
        // exhaustion std::bad_alloc).  Uncaught they would end the viewer
        // while a workspace with such a formula opens; they are reported
        // like a parser error, with the code -1.
        reportEvaluationError(expression, equation, error.what(), -1);
        return 1;
    } catch (...) {
        reportEvaluationError(expression, equation, "unknown error", -1);
        return 1;
    }
    return 0;
}
