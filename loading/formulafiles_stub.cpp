// Placeholder bodies for reading formula and constraint files; replaced by
// the real reader.  Reads nothing and reports nothing: every file counts as
// "not read" (1), so no caller applies or announces anything.
#include "formulas.h"

int Formulas::readFormulasFile(bool, FormulaMap *, const QString &, const QString &,
                               const QString &, const FormulaNameMap *)
{
    return 1;
}

int Formulas::parseFormulas(bool, FormulaMap *, const QString &, const QByteArray &,
                            const QString &, const QString &, const FormulaNameMap *)
{
    return 0;
}

FormulaRecord *Formulas::findFormula(const QString &)
{
    return nullptr;
}

void Formulas::encodeOperators(QString &) {}

void Formulas::decodeOperators(QString &) {}
