// libFuzzer harness of the reader "svgsymbols" (see fuzztargets.cpp).
#include "fuzzcommon.h"
#include "fuzztargets.h"

TARVO_FUZZ_HARNESS(svgsymbols)
