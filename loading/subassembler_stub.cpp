// Placeholder bodies of the sub-network assembler; replaced by the real
// expansion.  The constructor is complete; the expansion leaves the model
// as it is.
#include "subassembler.h"

#include "netdata.h"
#include "templatecacheset.h"

SubAssembler::SubAssembler(NetData *network, Formulas *formulas, Constraints *constraints,
                           QString *path)
    : QObject(nullptr),
      network(network),
      formulas(formulas),
      constraints(constraints),
      path(path),
      cacheSet(SubAssemblyCache(path ? *path : QString())),
      nodes(&network->nodes),
      edges(&network->edges),
      tBoxes(&network->tBoxes),
      assembledSubnets(&network->assembledSubnets)
{
}

SubAssembler::~SubAssembler() = default;

void SubAssembler::createElesOfAssembledSubnets(bool) {}

int SubAssembler::createEleOfAssembledSubnet(element &, QStringList, bool, bool)
{
    return 1;
}
