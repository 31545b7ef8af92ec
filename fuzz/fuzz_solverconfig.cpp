// libFuzzer harness of the reader "solverconfig" (see fuzztargets.cpp).
#include "fuzzcommon.h"
#include "fuzztargets.h"

TARVO_FUZZ_HARNESS(solverconfig)
