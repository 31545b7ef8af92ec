#include "formulas.h"

Formulas::Formulas(NetData *netData)
    : QObject(nullptr), netData(netData)
{
}

Formulas::~Formulas() = default;

Constraints::Constraints() = default;

Constraints::~Constraints() = default;
