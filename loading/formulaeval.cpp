#include "formulaeval.h"

#include <muparserx/mpParser.h>

#include <new>

void createFormulaParser(mup::ParserX *parser)
{
    new (parser) mup::ParserX(mup::pckALL_NON_COMPLEX);
}

mup::ParserX *formulaParser()
{
    return nullptr;
}

int evaluateFormula(QString, QString &, QString &, NetData *)
{
    return 1;
}
