// Sub-network pins, states and symbol files.

#include "plot/subnetupdateimpl.h"

void SubnetUpdateImpl::readSvgSymbols()
{
}

void SubnetUpdateImpl::updatePins(bool full, SubnetRecordMap &L, SubnetRecordMap *records)
{
    Q_UNUSED(full)
    Q_UNUSED(L)
    Q_UNUSED(records)
}

void SubnetUpdateImpl::controlMode(QString path, SubnetRecord &R)
{
    Q_UNUSED(path)
    Q_UNUSED(R)
}

void SubnetUpdateImpl::subnetStateSummary(QString path, SubnetRecord &R)
{
    Q_UNUSED(path)
    Q_UNUSED(R)
}

QPen SubnetUpdateImpl::pinPen(const element &edge)
{
    Q_UNUSED(edge)
    return QPen();
}

void SubnetUpdateImpl::applySvgSymbolFiles(SubnetRecordMap &L)
{
    Q_UNUSED(L)
}

void SubnetUpdateImpl::subnetIcon(SubnetRecordMap &L)
{
    Q_UNUSED(L)
}
