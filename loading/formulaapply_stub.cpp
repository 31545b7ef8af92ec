// Placeholder bodies for applying formulas and for their dependencies;
// replaced by the real engine.  They apply nothing and report nothing.
#include "formulas.h"

void Formulas::applyFormulas(const QString &, bool, bool, const QStringList &) {}

QStringList Formulas::collectDependentFormulas(const QStringList &)
{
    return {};
}

void Formulas::scanDependencies() {}

void Formulas::checkCycles() {}

void Formulas::clearDependencies()
{
    dependencies.clear();
}
