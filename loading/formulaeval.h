#pragma once
// Role: evaluates one expression against the model (formulas, search, value tables).
//
// An expression names properties of elements as key@element (element names
// with operator characters written as entities, see Formulas::encodeOperators).
// evaluateFormula puts the current value texts in place of the references,
// hands the resulting equation to the one process-wide muParserX parser and
// returns the value as text.
//
// The parser is shared by the whole process: evaluations must not overlap
// (all callers run on the GUI thread).

#include <QString>

class NetData;

namespace mup {
class ParserX;
}

// Builds the parser in place: `parser` points to uninitialised storage for
// one mup::ParserX, which is constructed there with the common, unit,
// complex, string and matrix packages, and then given the system's own
// functions (isnull, isnotnull, nonull, pow, atan, sgn, nodetype), each only
// where the library does not define that name already.  The library's eye,
// zeros, ones and its multiplication are replaced by forms that refuse, as a
// parser error, to create a matrix of more than 10000 elements.
void createFormulaParser(mup::ParserX *parser);

// The process-wide parser, created on first use (thread-safe creation),
// destroyed at process exit.
mup::ParserX *formulaParser();

// Evaluates `expression` against `model` (required).  Returns 0 after a
// successful evaluation with the value as text in `result` (left unchanged
// for value types without a text form, such as complex numbers or
// matrices); 1 when the parser reported an error or the evaluation failed
// otherwise (code -1 in the report), `result` then left as the caller gave
// it and the error written to standard error.  In both cases
// `equation` holds the expression after value insertion, as handed to the
// parser.
int evaluateFormula(QString expression, QString &equation, QString &result, NetData *model);
