// Sub-network building and update.

#include "plot/subnetupdateimpl.h"

void SubnetUpdateImpl::update_subnets(bool full)
{
    Q_UNUSED(full)
}

void SubnetUpdateImpl::build_subnets()
{
}

void SubnetUpdateImpl::update_subnets_noRebuild(bool full)
{
    Q_UNUSED(full)
}

void SubnetUpdateImpl::update_subnets_old(bool full)
{
    Q_UNUSED(full)
}

void SubnetUpdateImpl::update_subnets_light()
{
}
