// Sub-network symbols, labels and colours.

#include "plot/subnetupdateimpl.h"

void SubnetUpdateImpl::updateSubnetLabels()
{
}
