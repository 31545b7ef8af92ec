// libFuzzer harness of the reader "scenconfig" (see fuzztargets.cpp).
#include "fuzzcommon.h"
#include "fuzztargets.h"

TARVO_FUZZ_HARNESS(scenconfig)
