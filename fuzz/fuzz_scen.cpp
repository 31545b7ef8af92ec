// libFuzzer harness of the reader "scen" (see fuzztargets.cpp).
#include "fuzzcommon.h"
#include "fuzztargets.h"

TARVO_FUZZ_HARNESS(scen)
