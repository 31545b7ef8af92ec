// Selection look of one sub-network.

#include "plot/subnetupdateimpl.h"

void SubnetUpdateImpl::updateSubnetSelection(QString name, bool full)
{
    Q_UNUSED(name)
    Q_UNUSED(full)
}
