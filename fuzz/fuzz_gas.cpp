// libFuzzer harness of the reader "gas" (see fuzztargets.cpp).
#include "fuzzcommon.h"
#include "fuzztargets.h"

TARVO_FUZZ_HARNESS(gas)
